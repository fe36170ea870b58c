// The records in which a box's borders travel: the specified borders of the computed style
// (TTovikCssBorders, lengths still unresolved), the used borders handed to the canvas (TTovikBorders,
// widths in pixels), and the corner radii in both forms, with the operations that resolve, limit and
// adjust them. Everything here is a plain value record; nothing allocates.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>

// One specified side.
struct TTovikCssBorder {
    TTovikCssLength Width;
    TTovikBorderStyle Style;
    TTovikWebColor Color;
    bool operator==(const TTovikCssBorder&) const = default;
};

// The used corner radii in pixels, horizontal then vertical for each corner.
struct TTovikBorderRadiuses {
    float TopLeftX;
    float TopLeftY;
    float TopRightX;
    float TopRightY;
    float BottomRightX;
    float BottomRightY;
    float BottomLeftX;
    float BottomLeftY;

    void Init() { *this = {}; }
    // Every negative radius becomes 0 (a NaN stays).
    void FixValues();
    // FixValues(), then each corner on its own is scaled down, keeping its proportion, until it
    // fits into half the box in each direction. Corners are never compared with their neighbours.
    void FixValues(float width, float height);
    // Some radius is greater than 0.
    bool HasRadius() const;
    // Every horizontal radius grows by the margin of its side (left or right), every vertical one by
    // the margin of its side (top or bottom); then FixValues().
    void AddMargins(const TTovikMargins& margins);
    // The same with subtraction, so radii that would go negative become 0.
    void SubMargins(const TTovikMargins& margins);
};

// The specified corner radii, horizontal then vertical for each corner.
struct TTovikCssBorderRadius {
    TTovikCssLength TopLeftX;
    TTovikCssLength TopLeftY;
    TTovikCssLength TopRightX;
    TTovikCssLength TopRightY;
    TTovikCssLength BottomRightX;
    TTovikCssLength BottomRightY;
    TTovikCssLength BottomLeftX;
    TTovikCssLength BottomLeftY;

    // Each horizontal radius resolved against the box width and each vertical one against the
    // height (TTovikCssLength::CalcPercent), then limited with FixValues(width, height).
    TTovikBorderRadiuses CalcPercents(float width, float height) const;
    bool operator==(const TTovikCssBorderRadius&) const = default;
};

// The specified borders of a box.
struct TTovikCssBorders {
    TTovikCssBorder Left;
    TTovikCssBorder Top;
    TTovikCssBorder Right;
    TTovikCssBorder Bottom;
    TTovikCssBorderRadius Radius;

    // Some side's width has a Val other than 0 (a keyword width counts as 0).
    bool IsVisible() const;
    bool operator==(const TTovikCssBorders&) const = default;
};

// One used side.
struct TTovikBorder {
    float Width; // pixels
    TTovikBorderStyle Style;
    TTovikWebColor Color;

    // Width 0, style none, colour all zero (transparent black, no current-colour flag).
    void Init() { *this = {}; }
    // Width is the specified width's Val (the number, whatever its unit); style and colour copied.
    void InitFromCss(const TTovikCssBorder& border);
};

// The used borders of a box, handed to the canvas.
struct TTovikBorders {
    TTovikBorder Left;
    TTovikBorder Top;
    TTovikBorder Right;
    TTovikBorder Bottom;
    TTovikBorderRadiuses Radius;

    void Init() { *this = {}; }
    // Init, then the same width, style and colour on all four sides (radii 0).
    void InitUniform(float width, TTovikBorderStyle style, const TTovikWebColor& color);
    // Each side from the same side of the specified borders; the radii are not touched.
    void InitFromCss(const TTovikCssBorders& borders);
    // Some side has a width other than 0 (a NaN width counts as visible); styles are not looked at.
    bool IsVisible() const;
    // Turns inset and outset sides into solid ones of a darkened or lightened colour (alpha kept,
    // current-colour flag cleared): inset darkens the left and top sides and lightens the right and
    // bottom ones, outset the reverse. Darkening halves each of red, green and blue (c div 2);
    // lightening moves each halfway towards white (c + 127 - c div 2). Called on a copy before
    // drawing.
    void ResolveOutsetInset();
};
