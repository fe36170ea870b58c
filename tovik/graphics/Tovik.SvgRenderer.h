// The engine's SVG renderer: TTovikSvgRendererBase holds one parsed SVG document with its indexes
// (elements by id, paint servers, style rules, SMIL animations), reads attributes the way rendering
// sees them (animated values first), parses every SVG value (numbers, lengths, lists, colours,
// transforms, references) and emits geometry and paint through abstract back-end operations that a
// subclass carries out on a drawing surface. The class itself never draws.
//
// Nothing here raises on bad input: unreadable numbers read as 0, unreadable colours and transforms
// give false or the identity, every number is kept within -1e15 to 1e15, and references to unknown
// ids are ignored.
#pragma once

#include "Tovik.Matrix.h"
#include "Tovik.SimpleXml.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.WebColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using TTovikSingleArray = std::vector<float>;

// The resolved presentation state of one element, copied from parent to child. A new record holds
// the default state that a document starts from.
struct TTovikSvgState {
    TTovikWebColor FillColor = TTovikWebColor::Black();
    TTovikWebColor StrokeColor = TTovikWebColor::Black();
    TTovikWebColor Color = TTovikWebColor::Black(); // the value currentColor resolves to
    float StrokeWidth = 1;
    uint8_t LineCap = 0;         // 0 butt, 1 round, 2 square
    uint8_t LineJoin = 0;        // 0 miter, 1 round, 2 bevel
    TTovikSingleArray DashArray; // dash and gap lengths; empty: a solid stroke
    float DashOffset = 0;
    float Opacity = 1;   // the element's own group opacity, not inherited
    bool Hidden = false; // visibility is hidden or collapse
    float FillOpacity = 1;
    float StrokeOpacity = 1;
    bool HasFill = true;
    bool HasStroke = false;
    bool EvenOddFill = false;
    std::string FontFamily = "sans-serif"; // a single family name
    float FontSize = 16;
    int32_t FontWeight = 400; // 100 to 900
    bool Italic = false;
    float LetterSpacing = 0;
    uint8_t TextAnchor = 0;       // 0 start, 1 end, 2 middle
    int32_t TextDecoration = 0;   // bits: 1 underline, 2 overline, 4 line-through
    std::string FillRef;          // the id of the fill's paint server; empty for a colour fill
    std::string StrokeRef;        // the id of the stroke's paint server
    uint8_t BlendMode = 0;        // TovikSvgBlendModeCode
    bool PreserveSpace = false;   // xml:space is preserve
    bool StrokeFirst = false;     // paint-order puts the stroke before the fill
    float BaselineShift = 0;      // added to the y of text; negative raises it
    uint8_t DominantBaseline = 0; // TovikSvgDominantBaselineCode
    std::string MarkerStart;      // the marker properties as written, such as url(#arrow)
    std::string MarkerMid;
    std::string MarkerEnd;
};

// The mix-blend-mode code of a keyword, compared exactly: 0 normal (and every unknown text), then
// multiply, screen, overlay, darken, lighten, color-dodge, color-burn, hard-light, soft-light,
// difference, exclusion, hue, saturation, color and luminosity (1 to 15): the values of
// TTovikBlendMode.
uint8_t TovikSvgBlendModeCode(std::string_view keyword);
// The dominant-baseline code of a keyword in any letter case: 1 hanging, 2 middle, 3 central,
// 4 mathematical, 5 ideographic, 6 text-before-edge or text-top, 7 text-after-edge or text-bottom,
// 0 everything else (auto, alphabetic, ...).
uint8_t TovikSvgDominantBaselineCode(std::string_view keyword);

// One colour stop of a gradient; the stop opacity is already multiplied into the colour's alpha.
struct TTovikSvgGradientStop {
    float Offset; // 0 to 1
    TTovikWebColor Color;
};

// A parsed linearGradient or radialGradient element, with the values a gradient has when its
// element gives none.
struct TTovikSvgGradient {
    std::string Id;
    bool IsRadial = false;
    float X1 = 0, Y1 = 0, X2 = 1, Y2 = 0; // the linear gradient's vector
    float Cx = 0.5f, Cy = 0.5f, R = 0.5f; // the radial gradient's end circle
    float Fx = -1, Fy = -1;               // the focal point; -1 when not given
    std::vector<TTovikSvgGradientStop> Stops;
    bool UserSpaceUnits = false; // gradientUnits is userSpaceOnUse
    std::string Href;            // the id this gradient inherits from, without "#"
    std::string TransformText;   // gradientTransform as written
    bool HasUnits = false;
    bool HasGeometry = false;
    bool HasTransform = false;
    uint8_t Spread = 0; // 0 pad, 1 repeat, 2 reflect
    bool HasSpread = false;
};

// A pattern element read for painting; a new record is cleared.
struct TTovikSvgPatternInfo {
    std::string ImageHref; // the image the pattern's content consists of, when it holds one
    float X = 0, Y = 0, Width = 0, Height = 0;
    bool HasViewBox = false;
    float ViewBoxX = 0, ViewBoxY = 0, ViewBoxWidth = 0, ViewBoxHeight = 0;
    float ImageX = 0, ImageY = 0, ImageWidth = 0, ImageHeight = 0;
    bool UserSpaceUnits = false;          // patternUnits is userSpaceOnUse
    bool ContentBoundingBoxUnits = false; // patternContentUnits is objectBoundingBox
    const TDOMElement* ContentNode = nullptr;
    bool HasContent = false;
    bool HasTransform = false;
    TTovikMatrix Transform = TTovikMatrix::Identity();

    // Clears the record: empty, 0 and false, the identity transform and no content node.
    void Init() { *this = TTovikSvgPatternInfo(); }
};

// The SVG renderer. A subclass supplies the drawing operations; the renderer holds at most one
// document at a time. The index maps stand empty while no document (or no such content) is loaded.
class TTovikSvgRendererBase {
public:
    TTovikSvgRendererBase() = default;
    // Frees the document with the renderer. Virtual calls made from here reach only the base
    // bodies, so a subclass frees the images it loaded in its own destructor.
    virtual ~TTovikSvgRendererBase() = default;
    TTovikSvgRendererBase(const TTovikSvgRendererBase&) = delete;
    TTovikSvgRendererBase& operator=(const TTovikSvgRendererBase&) = delete;

    std::unique_ptr<TXMLDocument> Document;
    const TDOMElement* Root = nullptr; // the document element; null without a document
    TTovikSvgState RootState;
    float ViewBoxX = 0;
    float ViewBoxY = 0;
    float ViewBoxWidth = 0;
    float ViewBoxHeight = 0;
    bool ExplicitSize = false;   // the root gave both a width and a height
    bool OverflowVisible = true; // false when the root's overflow is hidden
    std::unordered_map<std::string, std::unique_ptr<TTovikSvgGradient>> Gradients;
    std::unordered_map<std::string, TTovikSvgPatternInfo> PatternCache;
    std::unordered_map<std::string, const TDOMElement*> IdMap;
    std::unordered_map<std::string, std::string> StyleRules; // selector key to declaration text
    std::unordered_map<std::string, std::string> StyleMap;   // scratch map of one element's declarations
    int32_t UseDepth = 0;
    int32_t ElementBudget = 0;
    int32_t MarkerDepth = 0;
    int32_t ClipUseDepth = 0;
    bool GeometryEmitted = false;
    float ViewportWidth = 0; // the viewport percentages resolve against
    float ViewportHeight = 0;
    int32_t ImageSearchBudget = 0;
    std::string Language = "en"; // the user language for switch elements
    TTovikWebColor ContextFill = TTovikWebColor::Black();
    TTovikWebColor ContextStroke = TTovikWebColor::Black();
    bool HasContextFill = false;
    bool HasContextStroke = false;
    std::unique_ptr<TTovikSvgAnimationSet> Animations; // null when the document has none
    double AnimationTime = 0;                          // seconds
    bool AnimationTimeChanged = false;
    bool PaintServersAnimated = false;
    TTovikSvgState BaseState; // the document's default state, with the host's current colour

    // The drawing operations. Coordinates are in the current user space; a path is built with the
    // first four and consumed by DoFillAndStroke or DoClipPath.
    virtual void DoMoveTo(float x, float y) = 0;
    virtual void DoLineTo(float x, float y) = 0;
    virtual void DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    virtual void DoClosePath() = 0;
    // Saves and restores the surface's transformation and clip.
    virtual void DoSaveState() = 0;
    virtual void DoRestoreState() = 0;
    // Concatenates m onto the current transformation: later coordinates are mapped by m first.
    virtual void DoSetTransform(const TTovikMatrix& m) = 0;
    // Paints the path built since the last paint or clip with the state's fill and stroke, then
    // starts a new path.
    virtual void DoFillAndStroke(const TTovikSvgState& state) = 0;
    // A group composited with the opacity alpha.
    virtual void DoBeginOpacity(float alpha) = 0;
    virtual void DoEndOpacity() = 0;
    // Intersects the clip with the path built so far and starts a new path.
    virtual void DoClipPath(bool evenOdd) = 0;
    // Masks what follows with the image named by href, placed in the rectangle.
    virtual void DoBeginMask(const std::string& href, float x, float y, float width, float height) = 0;
    virtual void DoEndMask() = 0;
    virtual void DoDrawText(const std::string& text, float x, float y, const TTovikSvgState& state);
    // Draws one run of text; the base hands it to DoDrawText.
    virtual void DoRenderTextRun(const std::string& text, float x, float y, const TTovikSvgState& state);
    // The advance width of text in the state's font.
    virtual float DoMeasureTextRun(const std::string& text, const TTovikSvgState& state) = 0;
    virtual void DoDrawImage(const std::string& href, float x, float y, float width, float height);
    // Frees the images a subclass loaded for the document.
    virtual void DoClearImages();
    // Drops the document and its indexes; the scratch map, the states and the counters stay.
    virtual void ClearDocument();

    static std::string_view TagOf(const TDOMElement* node);
    // The attribute as rendering sees it: the animated value when one exists (even an empty one),
    // else the element's first attribute of exactly that name, else defaultValue (also for an
    // empty attribute and a null node).
    std::string GetAttr(const TDOMElement* node, std::string_view name, std::string_view defaultValue) const;
    std::string GetHref(const TDOMElement* node) const { return GetAttr(node, "href", ""); }
    // Indexes the element and its subtree by the id attribute as written (not animated); the last
    // element of an id in document order wins. The text of style elements goes to ParseStyleElement
    // and gradient elements (also those directly inside defs) to ParseGradient, in document order.
    void BuildIdMap(const TDOMElement* node);
    // Parses every linearGradient and radialGradient child of a defs element.
    void CollectDefs(const TDOMElement* node);
    // Passes the element's transform to DoSetTransform when it has one.
    void ApplyNodeTransform(const TDOMElement* node);
    // Begins an opacity group when the state's opacity is below 1; pushed tells whether it did.
    void ApplyOpacity(const TTovikSvgState& state, bool& pushed);

    // Values. Every number read here lies within -1e15 to 1e15; unreadable text gives 0.

    // A number with an optional unit (px, cm, mm, in, pt, pc, em, rem; case-sensitive) or percent
    // sign, in user units; 50% gives 0.5 and em and rem count as 1 (the caller scales them).
    static float ParseSvgFloat(std::string_view text);
    // ParseSvgFloat for values that may be keywords: false, with value 0, when the text does not
    // start (after blanks) with a sign, a point or a digit.
    static bool TryParseSvgFloat(std::string_view text, float& value);
    // A length whose percentage is taken of reference.
    static float ParseSvgLength(std::string_view text, float reference);
    // The reference of percentages that are neither horizontal nor vertical: the viewport's
    // normalised diagonal.
    float PctDiagonal() const;
    // The text ends (trailing blanks aside) with "%" or with "em" in any case ("rem" included).
    static bool IsFontRelativeLength(std::string_view text);
    // A length whose em, rem and percentage are taken of fontSize.
    static float ParseSvgLengthEm(std::string_view text, float fontSize);
    // Up to four numbers separated by blanks or commas; missing ones give 0. Nothing is validated.
    static void ParseViewBox(std::string_view text, float& x, float& y, float& width, float& height);
    // Numbers separated by blanks, commas, signs or a second point; other characters (units, "%")
    // are skipped one at a time.
    static TTovikSingleArray ParseSvgFloatList(std::string_view text);
    // A dash array: empty for a negative entry or when no entry is above 0; an odd count is doubled.
    static TTovikSingleArray ParseDashArray(std::string_view text);
    // rgb() and rgba(), var() fallbacks, and the colour texts of TovikParseColorString; false for
    // "none" and what cannot be read.
    static bool ParseSvgColor(std::string_view text, TTovikWebColor& color);
    // An SVG transform list; the identity when nothing can be read. The entries of the result are
    // kept finite within -1e15 to 1e15.
    static TTovikMatrix ParseTransform(std::string_view text);
    // The element's transform; true when it differs from the identity by more than 0.0001.
    bool NodeTransform(const TDOMElement* node, TTovikMatrix& m) const;
    // The id inside url(#id), url('#id') or url(#'id'); empty without a "#".
    static std::string ExtractUrlId(std::string_view text);

    // Styling. The renderer's own small style engine: the rules of style elements with type, class
    // and id selectors (nothing more), style attributes and presentation attributes, with animated
    // values on top.

    // Adds the rules of one style element to StyleRules under their keys: "#" and the id as written,
    // the lower-cased class name, or "@" and the lower-cased type (with its classes, "@rect.big").
    // Rules of one key are joined with ";" in document order. At-rules, and selectors with
    // pseudo-classes or attribute tests, add nothing; "!important" is dropped.
    void ParseStyleElement(std::string_view text);
    // The declaration text that applies to the element, later declarations overriding earlier ones:
    // its type rules, for each class its class rules and then its type-and-class rules, its id rules,
    // and last its style attribute.
    std::string ResolveNodeStyle(const TDOMElement* node) const;
    // Splits "name: value" declarations at ";" into map under the lower-cased name; a later
    // declaration replaces an earlier one, and pieces without ":" are ignored.
    static void PopulateStyleMap(std::unordered_map<std::string, std::string>& map, std::string_view declarations);
    // The map's value for name; empty when absent.
    static std::string StyleVal(const std::unordered_map<std::string, std::string>& map, std::string_view name);
    // The trimmed value of the last declaration of name (compared without case) in a declaration
    // text; empty when there is none.
    static std::string ParseStyleAttribute(std::string_view style, std::string_view name);
    // The element's resolved state: the parent's state with the element's presentation properties
    // applied. Opacity and mix-blend-mode start again from 1 and normal; every other property keeps
    // the parent's value unless the element sets a readable one. Uses StyleMap as scratch space.
    TTovikSvgState InheritState(const TDOMElement* node, const TTovikSvgState& parent);
    // The font shorthand: style and weight words, then a size (with an optional "/line-height"), then
    // the family list, which ends the shorthand. Without a size no family is read.
    static void ParseFontShorthand(std::string_view text, TTovikSvgState& state);
    // The first family of a font-family list, without quotes.
    static std::string NormalizeFontFamily(std::string_view text);
    // The character data under an element: its text nodes that hold more than blanks, and the text
    // of its child elements except desc, title and metadata, concatenated in order.
    std::string CollectAllText(const TDOMElement* node) const;

    // Paint servers: the gradients and patterns that fills and strokes name with url(#id). The
    // records are built once per id and kept until the document is cleared (or, when the
    // animations change paint servers, until the next evaluation).

    // Parses a gradient element into Gradients under its id as written (not animated). Elements
    // without an id are ignored, and the first gradient of an id stays in force. Stops take their
    // offset clamped to 0 to 1 (in document order, not forced to increase; unreadable gives 0) and
    // their colour and opacity from the attribute or else the style attribute (black and 1 when
    // neither gives one, opaque black when the colour cannot be read).
    void ParseGradient(const TDOMElement* node, bool radial);
    // The parsed gradient of an id, parsing its element on first use when IdMap holds a gradient
    // under the id; false, with gradient null, otherwise.
    bool GradientById(std::string_view id, TTovikSvgGradient*& gradient);
    // The gradient of an id with what it lacks (units, geometry, transform, spread, stops) taken
    // from the gradients its href chain names, nearest first, following at most 10 references so
    // that a looping chain ends. The merge is stored. Null when the id names no gradient or the
    // result has no stops.
    TTovikSvgGradient* ResolveGradientStops(std::string_view id);
    // IdMap holds the id and its element is a pattern.
    bool IsPatternFill(std::string_view id) const;
    // The record of a pattern, its attributes inherited along its href chain (at most 10 patterns,
    // a referring pattern overriding the ones it names). True when the pattern can be painted: its
    // tile has a positive size and it has content or an image. Records are cached per id, failures
    // included; an id that names no pattern gives false and a cleared record and is not cached.
    bool GetPatternInfo(std::string_view id, TTovikSvgPatternInfo& info);
    // The first image element in a pattern's content in document order, following use elements to
    // the element they name. The search goes at most 10 levels deep and visits at most 10,000
    // elements (counted from the call with depth 0); null when it finds none.
    const TDOMElement* FindImageElement(const TDOMElement* node, int32_t depth);
};

// The key under which a back-end caches the image of an href: the href itself, except for a
// "data:" href of more than 256 bytes, which becomes "data:", its length, ":" and its FNV-1a and
// djb2 hashes as 8 upper-case hexadecimal digits each.
std::string TovikImageCacheKey(std::string_view href);

// The guarded number conversion underneath every SVG number: an optional sign, digits, one point
// and an exponent, nothing else (0 otherwise); huge values give +-1e15 and tiny exponents 0 before
// the conversion is tried, so no text can overflow.
float SvgStrToFloat(std::string_view text);

// Expands the internal entities of a DOCTYPE in the text that follows it. doctypeStart is the
// offset of its "<!DOCTYPE", doctypeEnd that of its closing ">" (text.size() when there is none).
// Entity values are inserted literally and never expanded again by their own entity; the whole pass
// inserts at most 1,048,576 bytes and stops before the replacement that would exceed that. As each
// declaration scans the text after the DOCTYPE, the pass also stops before the declaration that
// would bring the bytes scanned in all beyond 268,435,456, which bounds the time hostile input takes.
void ExpandDoctypeEntities(std::string& text, std::size_t doctypeStart, std::size_t doctypeEnd);
