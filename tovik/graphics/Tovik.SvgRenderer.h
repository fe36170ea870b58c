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

// The limits that keep hostile documents bounded: use elements nest at most 10 deep, markers at most
// 4, and at most 100,000 elements are rendered inside nested use or marker content (below the first
// level) per rendering, one unit each; the content that use elements reach inside clip-path and mask
// content has a budget of the same size of its own, charged once per clip path and rendering.
inline constexpr int32_t kSvgMaxUseDepth = 10;
inline constexpr int32_t kSvgMaxMarkerDepth = 4;
inline constexpr int32_t kSvgElementBudget = 100000;
// The geometry one rendering draws at most, in path segments: every segment of path data and point
// lists drawn, and of clip outlines built and applied, counts one; so does every byte of text laid
// out, and every byte of attribute data beyond the first 256 of an element drawn inside nested use
// or marker content. An element whose geometry no longer fits is left out. Real pictures stay far
// below it (a detailed world map draws about a million segments, a map of 6,000 detailed pins about
// two million); it bounds documents that draw one large path or text over and over.
inline constexpr int64_t kSvgSegmentBudget = 32000000;
// The largest size in CSS pixels a document reports, so that callers may round it to an integer.
inline constexpr float kSvgMaxDocumentSize = 10000000;

// The miter limit of every stroke (SVG's initial stroke-miterlimit; the property is not read).
inline constexpr float kSvgMiterLimit = 4;
// The elements one rendering walks at most to measure what opacity groups hold (OpacityContent),
// twice the element budget: measuring an element costs less than drawing it, so measuring adds at
// most about the time of drawing again. Pictures whose groups nest a few deep stay far below it; past
// it, groups are as large as the clip.
inline constexpr int32_t kSvgMeasureBudget = 2 * kSvgElementBudget;

// The back-end's text decorations, as multiples of the font size.
inline constexpr float SvgDecorationThickness = 0.05f;
inline constexpr float SvgDecorationUnderlineOffset = 0.15f;

// One command of path data: its letter as written (upper case absolute, lower case relative) and
// every number that followed it, not grouped.
struct TTovikSvgPathCmd {
    char Command = 0;
    TTovikSingleArray Numbers;
};
using TTovikSvgPathCmdList = std::vector<TTovikSvgPathCmd>;

// One segment of an outline, in the coordinates it was emitted in: a move or line uses X1, Y1; a
// curve its two control points and its end point.
struct TTovikSvgPathSegment {
    enum TKind : uint8_t { pkMove, pkLine, pkCurve, pkClose };
    TKind Kind;
    float X1, Y1, X2, Y2, X3, Y3;
};
using TTovikSvgOutline = std::vector<TTovikSvgPathSegment>;

// The ends of a path and the points that fix its direction there, for placing markers.
struct TTovikSvgPathStats {
    float StartX = 0, StartY = 0; // the first point of a leading moveto
    float EndX = 0, EndY = 0;     // the current point after the last command
    float FirstX = 0, FirstY = 0; // the end of the first straight segment or the first control point
    float LastX = 0, LastY = 0;   // the point before the last straight segment or the last control
    bool Valid = false;           // at least one segment was seen
};

// The geometry data of a path (d) or of a polyline or polygon (points), parsed once per document
// and drawn every time the element is; an animated value is parsed again when it changes.
struct TTovikSvgShapeData {
    bool Empty = true;             // the attribute is empty
    TTovikSvgPathCmdList Commands; // the path data
    TTovikSvgPathStats Stats;      // the path's ends, for markers
    TTovikSingleArray Points;      // the point list
    int64_t Segments = 0;          // what drawing it costs of the segment budget
    std::string AnimatedText;      // the animated value it was parsed from, when animated
    bool Animated = false;
};

// The outline of a clip path or shape mask, built once per rendering and viewport.
struct TTovikSvgClipOutline {
    TTovikSvgOutline Segments;
    float ViewportWidth = 0;
    float ViewportHeight = 0;
    bool Usable = false; // false when the budget could not cover its content
};

// What an element draws inside its opacity group, as a call that draws it: a back-end may make the
// call once beforehand, while it measures (OpacityContent). It refers to a callable that outlives it;
// an empty one stands for content that is not known.
class TTovikSvgContent {
public:
    TTovikSvgContent() = default;
    template <typename TDraw>
    explicit TTovikSvgContent(const TDraw& draw)
        : m_draw(&draw), m_call([](const void* d) { (*static_cast<const TDraw*>(d))(); }) {}
    explicit operator bool() const { return m_call != nullptr; }
    void operator()() const { m_call(m_draw); }

private:
    const void* m_draw = nullptr;
    void (*m_call)(const void*) = nullptr;
};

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

// The geometry attributes of a gradient, as bits of TTovikSvgGradient's Given and Fractions.
enum TTovikSvgGradientAttr : uint16_t {
    sgaX1 = 1 << 0,
    sgaY1 = 1 << 1,
    sgaX2 = 1 << 2,
    sgaY2 = 1 << 3,
    sgaCx = 1 << 4,
    sgaCy = 1 << 5,
    sgaR = 1 << 6,
    sgaFx = 1 << 7,
    sgaFy = 1 << 8,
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
    bool HasGeometry = false; // some geometry attribute (not fx or fy) was given
    // The geometry attributes given (TTovikSvgGradientAttr bits), each inherited on its own along
    // the href chain when not given.
    uint16_t Given = 0;
    // The coordinates that are fractions (a percentage, or a default such as x2 100 % and cx 50 %)
    // rather than plain numbers: in user space they are taken of the viewport.
    uint16_t Fractions = sgaX1 | sgaY1 | sgaX2 | sgaY2 | sgaCx | sgaCy | sgaR;
    bool HasTransform = false;
    uint8_t Spread = 0; // 0 pad, 1 repeat, 2 reflect
    bool HasSpread = false;
};

// A pattern element read for painting; a new record is cleared.
struct TTovikSvgPatternInfo {
    std::string ImageHref; // the image the pattern's content consists of, when it holds one
    float X = 0, Y = 0, Width = 0, Height = 0;
    // X, Y, Width and Height given as percentages (bits 1, 2, 4, 8): in user space they are taken of
    // the viewport.
    uint8_t Fractions = 0;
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
    int32_t ElementBudget = kSvgElementBudget;
    int32_t MarkerDepth = 0;
    int32_t ClipUseDepth = 0;
    // What the elements reached through use inside clip and mask content have left of their own
    // budget, and of the segment budget (kSvgSegmentBudget) what the rendering has left.
    int32_t ClipBudget = kSvgElementBudget;
    int64_t SegmentBudget = kSvgSegmentBudget;
    // Clip and mask content: an element was left out because a budget was spent; the inherited
    // visibility.
    bool ClipBudgetSpent = false;
    bool ClipHidden = false;
    // Where the geometry of clip and mask content goes while its outline is built; null otherwise.
    TTovikSvgOutline* OutlineSink = nullptr;
    // The parsed geometry of paths, polylines and polygons by element (kept with the document), and
    // the outlines of clip paths and shape masks by element (kept for one rendering).
    std::unordered_map<const TDOMElement*, TTovikSvgShapeData> ShapeDataCache;
    std::unordered_map<const TDOMElement*, TTovikSvgClipOutline> ClipOutlines;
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
    // While ApplyOpacity calls DoBeginOpacity: the mix-blend-mode of the element whose group opens
    // (0 normal), so that a back-end can composite the group with it. 0 at every other time.
    uint8_t OpacityBlendMode = 0;
    // While ApplyOpacity calls DoBeginOpacity: the group holds one shape without markers, whose
    // single DoFillAndStroke is all that is drawn in it, so that a back-end may apply the opacity to
    // that paint instead. False at every other time.
    bool OpacityForShape = false;
    // While ApplyOpacity calls DoBeginOpacity: what the element draws inside the group, which a
    // back-end may draw once beforehand with Measuring set, to learn where it paints and open the
    // group only there. Empty at every other time.
    TTovikSvgContent OpacityContent;
    // A back-end is measuring OpacityContent: it draws nothing, and the walk applies no clip paths
    // or masks (they only take away from what is drawn) and leaves every budget as the drawing finds
    // it. Each element walked uses one unit of MeasureBudget (kSvgMeasureBudget per rendering); once
    // it is spent the rest is skipped and the measure is of no use.
    bool Measuring = false;
    int32_t MeasureBudget = kSvgMeasureBudget;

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
    // Renders a text element with its tspans (the base lays the text out into runs).
    virtual void RenderText(const TDOMElement* node, const TTovikSvgState& state);
    // Drops the document and its indexes; the scratch map, the states and the counters stay.
    virtual void ClearDocument();

    static std::string_view TagOf(const TDOMElement* node);
    // The attribute as rendering sees it: the animated value when one exists (even an empty one),
    // else the element's first attribute of exactly that name, else defaultValue (also for an
    // empty attribute and a null node).
    std::string GetAttr(const TDOMElement* node, std::string_view name, std::string_view defaultValue) const;
    std::string GetHref(const TDOMElement* node) const { return GetAttr(node, "href", ""); }
    // Indexes the element and its subtree by the id attribute as written (not animated); the first
    // element of an id in document order wins. The text of style elements goes to ParseStyleElement
    // and gradient elements (also those directly inside defs) to ParseGradient, in document order;
    // animation elements go to CollectAnimationElement with their parent as the default target.
    void BuildIdMap(const TDOMElement* node);
    // Parses every linearGradient and radialGradient child of a defs element.
    void CollectDefs(const TDOMElement* node);
    // The bytes of the element's attribute values beyond the first 256, not counting the path data
    // and point lists (those are parsed once and charged by their segments): what drawing it again
    // inside nested use or marker content costs of the segment budget besides its geometry.
    static int64_t ExtraAttributeBytes(const TDOMElement* node);
    // Takes count units of SegmentBudget; false, taking nothing, when fewer are left.
    bool ChargeSegments(int64_t count);
    // The parsed path data (d) or point list (points) of an element, parsed on first use.
    const TTovikSvgShapeData& ShapeData(const TDOMElement* node, std::string_view attribute);
    // Passes the element's transform to DoSetTransform when it has one.
    void ApplyNodeTransform(const TDOMElement* node);
    // Begins an opacity group when the state's opacity is below 1; pushed tells whether it did.
    // shape: the group is for a shape's paint alone (OpacityForShape); content: what the group will
    // hold (OpacityContent).
    void ApplyOpacity(const TTovikSvgState& state, bool& pushed, bool shape = false, TTovikSvgContent content = {});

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
    // offset clamped to 0 to 1 and to at least the offset before (unreadable gives 0) and their
    // colour and opacity from the attribute or else the style attribute (black and 1 when neither
    // gives one, opaque black when the colour cannot be read; currentColor is the colour inherited
    // along the stop's ancestors, else the host's).
    void ParseGradient(const TDOMElement* node, bool radial);
    // The value of the color property that an element inherits: its own, else its nearest
    // ancestor's, else the host's current colour.
    TTovikWebColor InheritedColor(const TDOMElement* node);
    // The parsed gradient of an id, parsing its element on first use when IdMap holds a gradient
    // under the id; false, with gradient null, otherwise.
    bool GradientById(std::string_view id, TTovikSvgGradient*& gradient);
    // The gradient of an id with what it lacks (units, each geometry attribute, transform, spread,
    // stops) taken from the gradients its href chain names, nearest first, following at most 10 references so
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

    // Documents: loading, size and the walk over the element tree.

    // Loads a document from SVG text; false, with width and height 0, when the text holds no
    // document. An empty text keeps the document loaded before; any other failure leaves none.
    // width and height are the document's size in CSS pixels: its width and height, completed from
    // the view box's ratio, else 300 by 150; always finite, at most kSvgMaxDocumentSize.
    bool ParseSvg(std::string_view text, float& width, float& height);
    // The same on bytes; null data or a size below 1 gives false.
    bool ParseSvg(const void* data, int32_t size, float& width, float& height);
    // The root gave a width and a height above 0.
    bool HasExplicitSize() const { return ExplicitSize; }
    // The view box's width divided by its height (after the size defaults); 0 without a height. A
    // ratio is kept within 1e-7 to 1e7.
    float GetAspectRatio() const;
    // The colour that currentColor and the color property start from. A document loaded afterwards
    // starts from black again.
    void SetCurrentColor(const TTovikWebColor& color);
    // Renders the loaded document through the drawing operations at the current animation time.
    void RenderDocument();
    // The walk. state is the element's own resolved state, except for RenderGroup, which receives
    // the state of the element whose children it renders.
    void RenderElement(const TDOMElement* node, const TTovikSvgState& state);
    void RenderGroup(const TDOMElement* node, const TTovikSvgState& state);
    void RenderSwitch(const TDOMElement* node, const TTovikSvgState& state);
    void RenderUse(const TDOMElement* node, const TTovikSvgState& state);
    void RenderNestedSvg(const TDOMElement* node, const TTovikSvgState& state);
    // Draws content within the node's transform, clip and opacity group (a switch's choice, a nested
    // svg's children): the frame of TTovikSvgPaintScope without a mask.
    void DrawWithinFrame(const TDOMElement* node, const TTovikSvgState& state, TTovikSvgContent content);
    // The element's display is none: its display attribute, else its style attribute, else every
    // declaration that applies to it.
    bool IsDisplayNone(const TDOMElement* node) const;
    // A systemLanguage list (split at spaces and commas) names Language, a prefix of it before a
    // "-", or Language followed by "-" and more, in any letter case.
    bool LanguageMatches(std::string_view list) const;

    // Shapes and path data. Rounded corners, ellipses, quadratic curves and arcs reach the back-end
    // as cubic curves.

    void RenderRect(const TDOMElement* node, const TTovikSvgState& state);
    void RenderCircle(const TDOMElement* node, const TTovikSvgState& state);
    void RenderEllipse(const TDOMElement* node, const TTovikSvgState& state);
    void RenderLine(const TDOMElement* node, const TTovikSvgState& state);
    void RenderPath(const TDOMElement* node, const TTovikSvgState& state);
    void RenderPolyline(const TDOMElement* node, const TTovikSvgState& state, bool closed);
    // The commands of path data; what cannot be read is skipped, so it never fails.
    static TTovikSvgPathCmdList ParsePathData(std::string_view d);
    void EmitPathCommands(const TTovikSvgPathCmdList& list);
    // The segment budget a command list costs: one per segment, four per arc.
    static int64_t CountPathSegments(const TTovikSvgPathCmdList& list);
    // Outline points: to OutlineSink while a clip outline is built, else to the back-end.
    void EmitMoveTo(float x, float y);
    void EmitLineTo(float x, float y);
    void EmitCurveTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void EmitClosePath();
    static void ComputePathStats(const TTovikSvgPathCmdList& list, TTovikSvgPathStats& stats);
    // One elliptical arc from (x1, y1) to (x2, y2) as at most four cubic curves; a degenerate arc
    // becomes a line or nothing.
    void ArcToBezier(float x1, float y1, float rx, float ry, float angle, bool largeArc, bool sweep, float x2,
                     float y2);

    // Markers at the ends of lines, polylines and paths; angles in degrees.
    void RenderMarkers(const TDOMElement* node, const TTovikSvgState& state, float x0, float y0, float x1, float y1,
                       float startAngle, float endAngle);
    void RenderMarkerAt(const std::string& id, const TTovikSvgState& state, bool isStart, float x, float y, float angle,
                        float strokeWidth);

    // Clip paths and masks.

    // Intersects the clip with the outline of the element's clip path, when it names one.
    void ApplyClipPath(const TDOMElement* node);
    // Applies the element's mask: an image mask (pushed then tells the caller to end it) or, for a
    // mask of shapes, an even-odd clip to their outline.
    void ApplyMask(const TDOMElement* node, bool& pushed);
    // Emits the outline of an element (of its children for groups and uses) with every point mapped
    // by m. Elements with display none, and shapes whose visibility is hidden, emit nothing. Each
    // element reached through a use costs one unit of ClipBudget, and path data and point lists
    // their segments; once a budget is spent nothing more is emitted and ClipBudgetSpent is set.
    void EmitShapeGeometry(const TDOMElement* node, const TTovikMatrix& m);
    // Emits the outline of every child of a clipPath or mask element. The outline is built once per
    // rendering (and viewport) and emitted again from there. False, with nothing emitted, when the
    // budgets could not cover its content, or cannot cover emitting it once more.
    bool EmitClipContent(const TDOMElement* container);
    // An ellipse as four cubic curves from its rightmost point, through its lowest, not closed.
    void EmitBezierEllipse(float cx, float cy, float rx, float ry);

    // Text.

    // A text node's text with xml:space applied: with preserve, tabs and line breaks become spaces;
    // otherwise line breaks go, tabs become spaces and runs of spaces collapse.
    static std::string NormalizeTextNode(std::string_view text, bool preserve);
    // The text a text node contributes: normalised, without a space at the end of its chunk or a
    // space that repeats the one ending the text before it.
    std::string TextNodeContent(const TDOMNode* node, bool preserve) const;
    // The width of the text chunk that starts at node, up to the first tspan with an x attribute.
    float MeasureTextChunkWidth(const TDOMElement* node, const TTovikSvgState& state);
    // Lays out a chunk anchored by the state's text-anchor, from the pen position (x, y).
    void RenderTextChunk(const TDOMElement* node, const TTovikSvgState& state, float& x, float& y);
    void RenderTextChunkContents(const TDOMElement* node, const TTovikSvgState& state, float& x, float& y);
    // Places the characters of a tspan one by one at xs (and ys), the rest of the text after the
    // last placed one.
    void RenderTextPositioned(const TDOMElement* node, const TTovikSvgState& state, const TTovikSingleArray& xs,
                              const TTovikSingleArray& ys, float& endX, float dx, float dy, float& y);

    // Images and the animation hooks.

    void RenderImage(const TDOMElement* node, const TTovikSvgState& state);
    // Hands an animate (kind 0), animateTransform (1) or set (2) element to the animation set,
    // targeting target or the element its href names.
    void CollectAnimationElement(const TDOMElement* node, const TDOMElement* target, TTovikSvgAnimKind kind);
    // The underlying (not animated) value of a property or attribute, inherited properties taken
    // from the ancestors, else the property's initial value (the current colour for color).
    std::string AnimationUnderlying(const TDOMElement* node, std::string_view name);
    // Resolves the animations' targets and parses them; a document without a valid animation keeps
    // none.
    void FinishAnimations();
    // Computes the animated values for AnimationTime when it changed.
    void ApplyAnimationTime();
    // The document time in seconds (0 to 10,000,000; NaN gives 0), applied at the next rendering.
    void SetAnimationTime(double seconds);
    bool HasAnimations() const { return Animations != nullptr; }
    // The timing of the document's animations for the host's timer; null without animations.
    std::unique_ptr<TTovikSvgAnimTimeline> CreateAnimationTimeline() const;
};

// The drawing protocol around a painted element (shapes, groups, use, text, images): the state
// saved, then the element's transform, clip path, mask and opacity applied; End undoes them in
// reverse order. shape: the element is a shape that draws no markers, painted with one
// DoFillAndStroke. content: what the element then draws, the same drawing that follows the scope's
// creation (see OpacityContent).
class TTovikSvgPaintScope {
public:
    TTovikSvgPaintScope(TTovikSvgRendererBase& renderer, const TDOMElement* node, const TTovikSvgState& state,
                        bool shape, TTovikSvgContent content)
        : m_renderer(renderer) {
        renderer.DoSaveState();
        renderer.ApplyNodeTransform(node);
        renderer.ApplyClipPath(node);
        renderer.ApplyMask(node, m_mask);
        renderer.ApplyOpacity(state, m_opacity, shape, content);
    }
    void End() {
        if (m_opacity)
            m_renderer.DoEndOpacity();
        if (m_mask)
            m_renderer.DoEndMask();
        m_renderer.DoRestoreState();
    }

private:
    TTovikSvgRendererBase& m_renderer;
    bool m_mask = false;
    bool m_opacity = false;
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
