// The small value records that every layer of the engine passes around: rectangles, margins,
// sizes, points, font metrics, the media features a document is evaluated against, the
// containing-block context and the helper records of layout, a few shared enumerations and
// constants, and the test that refuses binary content with its exception class.
//
// All records are plain values (copied on assignment, no heap data). Every length is a
// single-precision float in CSS pixels.
#pragma once

#include "Tovik.Keywords.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string_view>

class TTovikRenderItem;

// Rounds to the nearest integer with halves to the even neighbour (0.5 gives 0, 1.5 and 2.5 give
// 2), the rounding of the engine's pixel and colour arithmetic. It relies on the default
// floating-point rounding mode, which the engine never changes.
inline float TovikRound(float value) {
    return std::nearbyint(value);
}
inline double TovikRound(double value) {
    return std::nearbyint(value);
}

struct TTovikMargins {
    float Left;
    float Right;
    float Top;
    float Bottom;

    float Width() const { return Left + Right; }
    float Height() const { return Top + Bottom; }
    void Init() { Left = Right = Top = Bottom = 0; }
};

// A rectangle: the box geometry of every layout and drawing layer.
struct TTovikPosition {
    float X;
    float Y;
    float Width;
    float Height;

    static TTovikPosition Create(float x, float y, float width, float height) { return {x, y, width, height}; }
    float Right() const { return X + Width; }
    float Bottom() const { return Y + Height; }
    void MoveTo(float x, float y) {
        X = x;
        Y = y;
    }
    void Clear() { X = Y = Width = Height = 0; }
    // Edges that only touch count as intersecting; a NaN anywhere gives false.
    bool DoesIntersect(const TTovikPosition& other) const;
    // The left and top edges are inside, the right and bottom edges outside.
    bool IsPointInside(float x, float y) const;
    // Rounds the right and bottom edges and the corner (halves to even) and derives the size from
    // them, so the rounded rectangle keeps its rounded edges rather than its rounded size.
    void DoRound();
    // Grows the rectangle by the margins on every side.
    void AddMargins(const TTovikMargins& margins);
    // Shrinks the rectangle by the margins on every side.
    void SubMargins(const TTovikMargins& margins);
};

struct TTovikSize {
    float Width;
    float Height;

    static TTovikSize Create(float width, float height) { return {width, height}; }
};

struct TTovikPointF {
    float X;
    float Y;

    static TTovikPointF Create(float x, float y) { return {x, y}; }
};

// The metrics of a font, filled by the canvas when it creates the font.
struct TTovikFontMetrics {
    float FontSize; // the font's size in pixels (the em)
    float Height;   // ascent + descent + leading
    float Ascent;
    float Descent;    // positive, below the baseline
    float XHeight;    // the ex unit; vertical-align: middle uses half of it
    float ChWidth;    // the ch unit
    float SubShift;   // how far vertical-align: sub lowers the baseline
    float SuperShift; // how far vertical-align: super raises the baseline
    bool DrawSpaces;  // a text element made only of white space is still drawn

    // The baseline's distance above the bottom of the font's line box.
    float Baseline() const { return Descent; }
    // Sets the sub and super shifts from the ascent; called after the other fields are filled.
    void CalcShifts() {
        SubShift = 0.25f * Ascent;
        SuperShift = 0.35f * Ascent;
    }
};

// What media queries are evaluated against; the host container fills it.
struct TTovikMediaFeatures {
    uint8_t MediaType; // the media type code of the media-query unit (0 none)
    float Width;       // the viewport in CSS pixels
    float Height;
    float DeviceWidth; // the screen
    float DeviceHeight;
    int32_t Color;      // bits per colour component
    int32_t ColorIndex; // entries of the colour lookup table
    int32_t Monochrome; // bits per pixel of a monochrome device
    float Resolution;   // dots per CSS inch
    bool PrefersDark;   // the colour scheme asked for is dark

    void Init() { *this = {}; }
};

// The kind of a containing-block size value.
enum TTovikCbcValueType : uint8_t {
    cbcAbsolute,   // a resolved pixel value
    cbcPercentage, // a value that came from a percentage of the containing block
    cbcAuto,
    cbcNone,
};

struct TTovikTypedPixel {
    float Value;
    TTovikCbcValueType ValueType;

    static TTovikTypedPixel Create(float value, TTovikCbcValueType valueType) { return {value, valueType}; }
};

// The sizes a box is laid out in, passed down the render tree during layout. The layout code that
// derives the context of a child sets its ContextIndex to the parent's index plus one.
struct TTovikContainingBlockContext {
    static constexpr uint32_t kSizeModeExactWidth = 1;  // a child takes Width as its width
    static constexpr uint32_t kSizeModeExactHeight = 2; // a child takes Height as its height
    static constexpr uint32_t kSizeModeContent = 4;     // content sizing; carried into derived contexts
    // A measuring layout: the caller lays the box out again without this flag before its own layout
    // ends, so that no box keeps a measuring layout as its last one. Carried into derived contexts.
    // A box with a formatting context of its own remembers its measuring layouts for the pass
    // (TTovikRenderItem::Render).
    static constexpr uint32_t kSizeModeMeasure = 8;
    // A measuring layout whose caller reads only widths: the answer, the width of the box and its
    // minimum content width, never a height, a baseline or where the content lies. A flex row then
    // finds its answer from its items' measures alone, without laying them out at their flexed
    // sizes. Always set with kSizeModeMeasure; carried into derived contexts, and dropped by layouts
    // whose widths follow heights (flex columns, formatting contexts holding floats).
    static constexpr uint32_t kSizeModeWidthsOnly = 32;
    // The box these sizes belong to is measured for its content without a width of its own: its
    // width waits on the content, and a percentage of it is cyclic. Set and cleared where the
    // context of a box's content is derived; carried into the contexts derived from it.
    static constexpr uint32_t kSizeModeWidthFollowsContent = 64;
    static constexpr uint32_t kSizeModeCarried =
        kSizeModeContent | kSizeModeMeasure | kSizeModeWidthsOnly | kSizeModeWidthFollowsContent;

    TTovikTypedPixel Width;       // the width available
    TTovikTypedPixel RenderWidth; // the width the box is laid out in
    TTovikTypedPixel MinWidth;
    TTovikTypedPixel MaxWidth;
    TTovikTypedPixel Height;
    TTovikTypedPixel MinHeight;
    TTovikTypedPixel MaxHeight;
    int32_t ContextIndex; // the depth of the context
    uint32_t SizeMode;    // kSizeMode* flags

    void Init();
    // A copy whose Width value is width, whose RenderWidth value keeps its distance from Width, and
    // whose SizeMode is mode plus this context's content-sizing and measuring flags. Value types stay.
    TTovikContainingBlockContext NewWidth(float width, uint32_t mode) const;
    // As NewWidth, and the Height value becomes height.
    TTovikContainingBlockContext NewWidthHeight(float width, float height, uint32_t mode) const;
};

// A one-entry memo of a pixel function, used by the float bookkeeping of layout.
struct TTovikPixelPixelCache {
    float Key;
    float Value;
    bool IsValid;
    bool IsDefault; // set by the caller when the cached value is the fall-back rather than a hit

    void Init() { *this = {}; }
    void Invalidate() { IsValid = IsDefault = false; }
    void SetValue(float key, float value) {
        Key = key;
        Value = value;
        IsValid = true;
    }
};

enum TTovikBaselineType : uint8_t {
    tbtNone,
    tbtFirst, // the value is an offset from the top of the box
    tbtLast,  // the value is an offset from the bottom of the box
};

struct TTovikBaseline {
    float Value;
    TTovikBaselineType BaselineType;

    void Init() { *this = {0, tbtNone}; }
    void SetValues(float value, TTovikBaselineType baselineType) {
        Value = value;
        BaselineType = baselineType;
    }
    float GetOffsetFromTop(float height) const { return BaselineType == tbtFirst ? Value : height - Value; }
    void CalcFromPositions(float top, float bottom) {
        if (BaselineType == tbtFirst)
            Value = -top;
        else if (BaselineType == tbtLast)
            Value = bottom;
    }
};

// A value with a "not set" marker; read the value from the Value field.
struct TTovikDefValue {
    float Value;
    bool IsDefaultValue;

    // Stores the value and marks it as the default.
    void Init(float value) {
        Value = value;
        IsDefaultValue = true;
    }
    void SetValue(float value) {
        Value = value;
        IsDefaultValue = false;
    }
    bool IsDefault() const { return IsDefaultValue; }
    // When the value is set and smaller than x, x becomes the value.
    void ClampMax(float& x) const {
        if (!IsDefaultValue && Value < x)
            x = Value;
    }
};

// One float kept by a block formatting context.
struct TTovikFloatedBox {
    TTovikPosition Pos;
    TTovikElementFloat FloatSide;
    TTovikElementClear ClearFloats;
    TTovikRenderItem* Item; // the render item of the float; not owned
    int32_t Context;        // the index of the containing-block context the float belongs to
    float MinWidth;
};

// The unit of a CSS length; the order is fixed (values index tables).
enum TTovikCssUnits : uint8_t {
    cssUnitsNone,
    cssUnitsPercentage,
    cssUnitsIn,
    cssUnitsCm,
    cssUnitsMm,
    cssUnitsEm,
    cssUnitsEx,
    cssUnitsPt,
    cssUnitsPc,
    cssUnitsPx,
    cssUnitsVw,
    cssUnitsVh,
    cssUnitsVmin,
    cssUnitsVmax,
    cssUnitsRem,
    cssUnitsCh,
    cssUnitsFr,
    cssUnitsCqw,
    cssUnitsCqh,
    cssUnitsCqi,
    cssUnitsCqb,
    cssUnitsCqmin,
    cssUnitsCqmax,
    cssUnitsCalc, // a calc(), min(), max() or clamp() expression
};

// The colour scheme the host chooses for a view.
// The document's quirks state, set by the HTML parser from the DOCTYPE and passed to style-sheet
// and selector parsing.
enum TTovikDocumentMode : uint8_t { tdmNoQuirks, tdmQuirks, tdmLimitedQuirks };

enum TTovikColorScheme : uint8_t { tcsAuto, tcsLight, tcsDark };

// When the view fires clicks.
enum TTovikClickTrigger : uint8_t { tctMouseUp, tctMouseDown };

// The border widths of the keywords of "thin;medium;thick", in that order.
inline constexpr float BorderWidthValues[3] = {1, 3, 5};
// The initial border width.
inline constexpr float BorderWidthMediumValue = 3;
// The percentages of the keywords of "left;right;top;bottom;center", in that order.
inline constexpr float BackgroundPositionPercentages[5] = {0, 100, 0, 100, 50};

// Raised by the view, with the message "Binary content", for text that fails TovikIsBinaryString.
class ETovikBinaryContent : public std::runtime_error {
public:
    ETovikBinaryContent() : std::runtime_error("Binary content") {}
};

// Whether text looks binary: true as soon as one of its first 4,096 bytes is below 9 or lies in
// 14-31. Tab, line feed, vertical tab, form feed, carriage return, printable ASCII, DEL and every
// byte of 128 or more pass; an empty text passes.
bool TovikIsBinaryString(std::string_view text);
