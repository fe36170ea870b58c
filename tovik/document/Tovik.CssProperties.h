// The computed style of one element: the record that layout, painting and the host read field by
// field. Every element owns one, created with the element; computing the style fills it from the
// element's own declaration block, the parent's computed style and the initial values.
//
// Keyword fields hold the index of their value in the property's keyword list; the enumerations of
// Tovik.Keywords.h name those indexes, and the document and layout compare the fields with them.
// Lengths keep their unit until computing converts the font- and viewport-relative ones to pixels.
#pragma once

#include "Tovik.Background.h"
#include "Tovik.Borders.h"
#include "Tovik.CssLength.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The bits of the text-decoration-line field.
inline constexpr uint32_t kTovikDecorationUnderline = 1;
inline constexpr uint32_t kTovikDecorationOverline = 2;
inline constexpr uint32_t kTovikDecorationLineThrough = 4;

// Four computed lengths of the box sides, in the order of the margins and paddings.
struct TTovikCssMargins {
    TTovikCssLength Left;
    TTovikCssLength Right;
    TTovikCssLength Top;
    TTovikCssLength Bottom;
};

// The four insets of a positioned box, in their own order.
struct TTovikCssOffsets {
    TTovikCssLength Left;
    TTovikCssLength Top;
    TTovikCssLength Right;
    TTovikCssLength Bottom;
};

// One transform function: 0 translate (TranslateX, TranslateY), 1 scale (Values a and b the
// factors), 2 rotate (a the angle in degrees, clockwise), 3 skew (a and b the angles in degrees),
// 4 matrix (a to f). Values a kind does not use are 0.
struct TTovikTransformOp {
    uint8_t Kind;
    TTovikCssLength TranslateX;
    TTovikCssLength TranslateY;
    float Values[6];
    bool operator==(const TTovikTransformOp&) const = default;
};
using TTovikTransformOps = std::vector<TTovikTransformOp>;
// The arguments of one transform function.
using TTovikArgArray = std::vector<std::string>;

// ---- Transform lists and lenient numbers ----
// The transform and transform-origin declarations are kept as text and read here, leniently: on
// the declared text rather than CSS tokens, accepting numbers written with a leading point,
// skipping what is not understood, never failing. Numbers are read with a point as the decimal
// separator whatever the process locale.

// The text without bytes up to 32 at both ends, read as a decimal number with an optional sign,
// digits with a point and an optional exponent (".5", "-.5" and "+.5" included), which must fill
// the whole text. False (value 0) for anything else: empty text, "inf", "nan", hexadecimal, a
// number beyond the float range.
bool ParseLenientFloat(std::string_view text, float& value);
// Splits the trimmed text into its leading number (a sign, digits and points, then an exponent
// only when "e" or "E" is followed by a digit or by a sign and a digit, so "2em" gives "2") and the
// rest, the unit, lower-cased and trimmed.
void SplitNumberUnit(std::string_view text, std::string& number, std::string& unit);
// A length: the number with its unit; no unit, "none" or a unit not in the unit list gives px,
// "%" a percentage; 0 px when the number part is not a number.
TTovikCssLength ParseTransformLen(std::string_view text);
// The trimmed text as a number; 0 when it is none (so "50%" gives 0).
float ParseTransformNumber(std::string_view text);
// An angle in degrees from deg (or no unit), rad, turn or grad; 0 when the number part is not a
// number.
float ParseTransformAngle(std::string_view text);
// The arguments of a function: the text cut at the commas outside parentheses, each piece trimmed,
// empty pieces dropped.
TTovikArgArray SplitTransformArgs(std::string_view text);
// The transform functions of a transform text in order. 3-D functions that act in the plane
// become their 2-D equivalents; other 3-D functions, unknown names and functions short of their
// arguments add nothing. A missing closing parenthesis ends the arguments at the end of the text.
TTovikTransformOps ParseTransformOps(std::string_view text);
// left and top give 0%, right and bottom 100%, center 50%, anything else ParseTransformLen.
TTovikCssLength ParseOriginComponent(std::string_view word);
// The transform origin of a transform-origin text: one or two words (space or tab separated, any
// further words ignored) in either order when a keyword tells the axis; 50% for an axis not given.
void ParseTransformOrigin(std::string_view text, TTovikCssLength& x, TTovikCssLength& y);

// Per-layer background lists: the target cleared and given every entry of the source in order; a
// null source leaves the target empty.
void CopyIntVec(const std::vector<int32_t>* source, std::vector<int32_t>& target);
void CopyLengthVec(const std::vector<TTovikCssLength>* source, std::vector<TTovikCssLength>& target);
void CopySizeVec(const std::vector<TTovikCssSize>* source, std::vector<TTovikCssSize>& target);

struct TCalcContext;
class TTovikContainer;
class TTovikDocument;
class TTovikElement;
class TTovikHtmlTag;

// The sizes behind relative units while one element's style is computed: built once per
// computation, and by the helpers that run outside one.
struct TComputeContext {
    // The container of the element's document, or null.
    TTovikContainer* Container;
    // The root element's computed font size, or the container's default size, or 16.
    float RootFontSize;
    // As the container answers them (all zero without one); their width and height are the
    // viewport of vw, vh, vmin, vmax and the container units.
    TTovikMediaFeatures MediaFeatures;
    // Set to true whenever a length is converted with that viewport size (the document's
    // StylesReadViewport); may be null.
    bool* ViewportRead = nullptr;
};

// Fills the context for an element: its document's container, the media features and the root font
// size (the topmost ancestor's computed size once it has a positive one; for the root itself, and
// before that, the container's default size, or 16 without a container).
void InitComputeContext(const TTovikElement* element, TComputeContext& context);
// A length in pixels: em, ex and ch from the metrics, rem from the root font size, the viewport and
// container units from the media features, the absolute units at 96 px per inch; a keyword gives 0
// and every other unit (none, %, px, fr, calc) its number. Not-a-number gives 0 and the result is
// kept within +-1e7.
float CtxToPixels(const TTovikCssLength& length, const TTovikFontMetrics& metrics, const TComputeContext& context);
// Rewrites a length in an absolute, font-relative or viewport-relative unit as a px length; keywords
// and lengths in none, %, px, fr or calc stay (a px length beyond +-1e7 is limited to it).
void CtxCvtUnits(TTovikCssLength& length, const TTovikFontMetrics& metrics, const TComputeContext& context);

// An owning pointer that copies what it points to when it is copied, so that a computed style
// copies as a whole.
template <typename T>
class TTovikDeepPtr : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;
    using std::unique_ptr<T>::operator=;
    TTovikDeepPtr() = default;
    TTovikDeepPtr(std::unique_ptr<T> pointer) noexcept : std::unique_ptr<T>(std::move(pointer)) {}
    TTovikDeepPtr(const TTovikDeepPtr& other) : std::unique_ptr<T>(other ? std::make_unique<T>(*other) : nullptr) {}
    TTovikDeepPtr(TTovikDeepPtr&&) noexcept = default;
    TTovikDeepPtr& operator=(TTovikDeepPtr&&) noexcept = default;
    TTovikDeepPtr& operator=(const TTovikDeepPtr&) = delete;
};

// The fields of a computed style that most elements leave at their initial values (transforms,
// generated content, the cursor, list images, emphasis marks, the outline, table spacing, z-index and
// the flex and grid item and container values): kept apart from the record and shared between
// records whose values are equal, as the borders are, so that an element with a style of its own
// does not carry them.
struct TTovikRareCss : TTovikPooled {
    TTovikCssLength BorderSpacingX;
    TTovikCssLength BorderSpacingY;
    TTovikCssLength TextDecorationThickness;
    TTovikCssLength ZIndex;
    TTovikCssLength FlexBasis;
    TTovikCssLength RowGap;
    TTovikCssLength ColumnGap;
    // The track lists; null when none is declared.
    TTovikDeepPtr<std::vector<TTovikCssLength>> GridTemplateColumns;
    TTovikDeepPtr<std::vector<TTovikCssLength>> GridTemplateRows;
    TTovikCssLength GridColumnStart;
    TTovikCssLength GridColumnEnd;
    TTovikCssLength GridRowStart;
    TTovikCssLength GridRowEnd;
    float OutlineWidth = 0;
    uint8_t OutlineStyle = tbsNone;
    TTovikWebColor OutlineColor{};
    TTovikWebColor TextEmphasisColor{};
    float FlexGrow = 0;
    float FlexShrink = 1;
    float AspectRatio = 0; // 0: none
    int32_t Order = 0;
    std::string TextEmphasisStyle;
    uint32_t TextEmphasisPosition = 0;
    std::string ListStyleImage;
    std::string ListStyleImageBaseUrl;
    std::string Content;
    std::string Cursor;
    std::string Transform;
    std::string TransformOrigin;
    TTovikTransformOps TransformOps;
    TTovikCssLength TransformOriginX;
    TTovikCssLength TransformOriginY;

    // Every field alike, the track lists by their contents.
    bool operator==(const TTovikRareCss& other) const;
};

// The background of an element that declares none: no image, a transparent colour and one entry
// of the initial value in every layer list. Shared by every document and thread.
const std::shared_ptr<const TTovikBackground>& TovikInitialBackground();

class TTovikCssProperties {
public:
    TTovikCssProperties() = default;
    // A copy, for an element that writes to a record it shared (shared records are never in the
    // middle of Compute, so the compute context copied is null): the background and the rarely set
    // fields stay shared until one of the two writes them.
    TTovikCssProperties(const TTovikCssProperties&) = default;
    TTovikCssProperties& operator=(const TTovikCssProperties&) = delete;

    // Computes the style of element from its own declaration block, its parent's computed style and
    // the initial values: reads every property, fixes the display up, makes the font, converts the
    // font- and viewport-relative lengths to pixels and fills the background, transform, flex and
    // grid data. Without a document no font is made.
    void Compute(TTovikHtmlTag* element, TTovikDocument* document);
    // The parts of Compute, each also usable on its own (outside Compute they build their own
    // context). ComputeFont fills the font family, size, weight, style and variant, the decoration
    // and emphasis fields, the font and its metrics.
    void ComputeFont(TTovikHtmlTag* element, TTovikDocument* document);
    void ComputeBackground(TTovikHtmlTag* element, TTovikDocument* document);
    // The container values of a flex or grid container, the item values of a child of one, and the
    // blockification of those items.
    void ComputeFlex(TTovikHtmlTag* element, TTovikDocument* document);
    void ComputeGrid(TTovikHtmlTag* element, TTovikDocument* document);

    // The context behind ComputeContextRef while Compute runs, else a new one for element.
    TComputeContext ContextFor(const TTovikElement* element) const;

    bool HasTransform() const { return !m_rare->TransformOps.empty(); }
    // The z-index rounded to an integer, halves to even: 0 for auto, and within +-2147483647.
    int32_t GetZIndex() const;
    // The computed font size in pixels.
    float GetFontSize() const { return FontSize.Val(); }
    void SetFontSize(float size) { FontSize = TTovikCssLength::Create(size, cssUnitsNone); }
    // The larger of the font's height and the used line height.
    float IntrinsicLineHeight() const;
    // Makes a border width whole device pixels: a width above 0 and below 1 becomes 1 px, any other
    // is rounded down. Keywords and percentages stay.
    void SnapBorderWidth(TTovikCssLength& width, const TTovikHtmlTag* element) const;
    // A colour property of element as its getter reads it, with currentColor resolved to this
    // style's Color (which Compute reads first).
    template <typename TField>
    TTovikWebColor GetColorProperty(const TTovikHtmlTag* element, int32_t id, bool inherited,
                                    const TTovikWebColor& defaultColor, TField field) const;

    // The fields in their declared order, with the values a new element has before its style is
    // first computed.
    TTovikElementPosition Position = epStatic;
    TTovikDisplay Display = tdInline;
    uint8_t Visibility = vsVisible;
    uint8_t UserSelect = usAuto;
    uint8_t TextAlign = taLeft;
    uint8_t Overflow = ovVisible;
    uint8_t OverflowX = ovVisible;
    uint8_t WhiteSpace = wsNormal;
    uint8_t BoxSizing = bxContentBox;
    uint8_t VerticalAlign = vaBaseline;
    TTovikElementFloat Float = efNone;
    TTovikElementClear Clear = ecNone;
    uint8_t TextTransform = tttNone;
    uint8_t OverflowWrap = owNormal;
    uint8_t BorderCollapse = bcSeparate;
    uint8_t TableLayout = tblAuto;
    uint8_t CaptionSide = capTop;
    uint8_t ListStyleType = lstNone;
    uint8_t ListStylePosition = lspOutside;
    uint8_t FontStyle = fsNormal;
    uint8_t FontVariant = fvNormal;
    uint8_t FlexDirection = fdRow;
    uint8_t FlexWrap = fwNowrap;
    uint8_t JustifyContent = fjFlexStart;
    uint8_t AlignItems = faStretch;
    uint8_t AlignSelf = faAuto;
    uint8_t AlignContent = acStretch;
    uint8_t JustifyItems = faNormal;
    uint8_t JustifySelf = faAuto;
    TTovikCssLength Width;
    TTovikCssLength Height;
    TTovikCssLength MinWidth;
    TTovikCssLength MinHeight;
    TTovikCssLength MaxWidth;
    TTovikCssLength MaxHeight;
    TTovikCssLength TextIndent;
    TTovikCssLength FontSize; // the size in pixels, without unit, once computed
    TTovikCssLength FontWeight;
    TTovikCssMargins Margins;
    TTovikCssMargins Paddings;
    TTovikCssOffsets Offsets;
    TTovikWebColor Color{};
    TTovikWebColor TextDecorationColor{};
    float Opacity = 1;
    uint32_t TextDecorationLine = 0;
    // The element's font, owned by the document's font cache; 0 for none.
    uint64_t Font = 0;
    std::string FontFamily;
    TTovikFontMetrics FontMetrics{};
    uint8_t TextDecorationStyle = tdsSolid;
    // Never null, and never written once set: computing a style replaces it, with the background
    // it held, its parent's or the initial one when the result equals that (as it does for most
    // elements), else with a new one. So elements without a background of their own hold no copy.
    std::shared_ptr<const TTovikBackground> Background{TovikInitialBackground()};
    TTovikCssLength LineHeight;
    float LineHeightPx = 0;
    // Set only while the style is being computed.
    TComputeContext* ComputeContextRef = nullptr;

    // The rarely set fields and the borders, never null; each shared with other records. RareW and
    // BordersW give them for writing, copied first unless this record alone holds them.
    const TTovikRareCss& Rare() const { return *m_rare; }
    TTovikRareCss& RareW();
    const TTovikCssBorders& Borders() const { return *m_borders; }
    TTovikCssBorders& BordersW();

private:
    // The default-constructed groups, shared by every document and thread.
    static const std::shared_ptr<TTovikRareCss>& InitialRare();
    static const std::shared_ptr<TTovikCssBorders>& InitialBorders();
    std::shared_ptr<TTovikRareCss> m_rare = InitialRare();
    std::shared_ptr<TTovikCssBorders> m_borders = InitialBorders();

    // After Compute: each group takes the one of before (what the record held), of the parent's
    // record or of the last record the document computed, when that one is equal.
    void ShareGroups(const TTovikHtmlTag* element, TTovikDocument* document,
                     const std::shared_ptr<TTovikRareCss>& rareBefore,
                     const std::shared_ptr<TTovikCssBorders>& bordersBefore);

    // The steps of Compute after the font: the keyword properties, the display fixed up for
    // position, float, replaced elements and the root; then, with the font known, the sizes,
    // margins and paddings, the borders and their radii, the outline and the table spacing, the
    // offsets, z-index, content, cursor and transform, and the text indent, line height, list
    // style, order, opacity and aspect ratio.
    void ComputeKeywords(const TTovikHtmlTag* element);
    void FixUpDisplay(const TTovikHtmlTag* element);
    void ComputeBox(const TTovikHtmlTag* element, const TComputeContext& context);
    void ComputeBorders(const TTovikHtmlTag* element, const TComputeContext& context);
    void ComputeOutlineAndSpacing(const TTovikHtmlTag* element, const TComputeContext& context);
    void ComputePlacement(const TTovikHtmlTag* element, const TComputeContext& context);
    void ComputeTextAndLists(const TTovikHtmlTag* element, const TComputeContext& context);
    // The steps of ComputeFont: the family and the size in pixels (returned, also stored); the
    // decoration fields, which inline descendants inherit; the emphasis fields; and the font with its
    // metrics from all of them (estimated metrics without a document).
    float ComputeFontSize(TTovikHtmlTag* element, const TComputeContext& context);
    void ComputeTextDecoration(const TTovikHtmlTag* element);
    void ComputeTextEmphasis(const TTovikHtmlTag* element);
    void MakeFont(TTovikDocument* document, float size);
    // LineHeight and LineHeightPx, once the font is made.
    void ComputeLineHeight(const TTovikHtmlTag* element, const TComputeContext& context);
    // The sizes behind the relative units of the element's own lengths: its font's em, ex and ch,
    // the root font size and the viewport.
    TCalcContext OwnCalcContext(const TComputeContext& context) const;
};

// The getters' field argument for a rarely set field: reads it from a parent's computed style.
template <auto Field>
inline constexpr auto TovikRareField = [](const TTovikCssProperties& css) -> const auto& {
    return css.Rare().*Field;
};
