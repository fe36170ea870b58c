/*
 * Turns an element's declarations, its parent's computed style and the initial values into the
 * record that layout and painting read. Compute drives the steps in a fixed order: keywords and
 * text colour, the display fix-up, the font, then the lengths that depend on font metrics. The
 * rarely set fields and the borders live in two reference-counted groups that records may share,
 * so the steps write them through RareW and BordersW, which copy a shared group first. Finally
 * ShareGroups swaps a freshly made group for an equal one held elsewhere. The parent must be
 * computed beforehand, since inherited values come from its record.
 */
#include "Tovik.CssProperties.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using C = TTovikCssProperties;
using R = TTovikRareCss;

// Points a style's ComputeContextRef at a context for the lifetime of the scope, and resets it
// afterwards, also when an exception passes: the context lives on the stack of Compute.
class TComputeContextScope {
public:
    TComputeContextScope(TTovikCssProperties& css, TComputeContext& context)
        : m_css(css), m_previous(css.ComputeContextRef) {
        m_css.ComputeContextRef = &context;
    }
    ~TComputeContextScope() { m_css.ComputeContextRef = m_previous; }
    TComputeContextScope(const TComputeContextScope&) = delete;
    TComputeContextScope& operator=(const TComputeContextScope&) = delete;

private:
    TTovikCssProperties& m_css;
    // Taken in the initialiser list, before the constructor body overwrites ComputeContextRef.
    // Restoring this value rather than null keeps an outer scope on the same record working if two
    // of them nest.
    TComputeContext* const m_previous;
};

// A keyword property stored in a byte field. Values carry flags above their low byte (the
// alignment values mark first and last baseline, safe and unsafe there); the field keeps the low
// byte, the keyword itself.
uint8_t LowByte(int32_t value) {
    // For example 0x0203 is stored as 0x03: the flag in the second byte is dropped and the keyword
    // index stays.
    return static_cast<uint8_t>(value & 0xFF);
}

// Reads a keyword through the integer getter and narrows it to the byte that the record stores.
// The field argument is a member pointer or a callable that finds the same value in the parent's
// style.
template <typename TField>
uint8_t ByteProperty(const TTovikHtmlTag* element, int32_t id, bool inherited, int32_t initial, TField field) {
    return LowByte(element->GetPropertyInt(id, inherited, initial, field));
}

// A range test, so it relies on the table part values staying contiguous in TTovikDisplay, from
// tdTableCaption to tdTableRowGroup. A new value placed between them would be turned into a block
// by FixUpDisplay.
bool IsTablePart(TTovikDisplay display) {
    return display >= tdTableCaption && display <= tdTableRowGroup;
}

// One border side: its colour, style and width properties and its place in the record.
struct TBorderSide {
    int32_t ColorId;
    int32_t StyleId;
    int32_t WidthId;
    TTovikCssBorder TTovikCssBorders::*Side;
};
// In the order the sides are read.
const TBorderSide kBorderSides[] = {
    {tsid_border_left_color, tsid_border_left_style, tsid_border_left_width, &TTovikCssBorders::Left},
    {tsid_border_right_color, tsid_border_right_style, tsid_border_right_width, &TTovikCssBorders::Right},
    {tsid_border_top_color, tsid_border_top_style, tsid_border_top_width, &TTovikCssBorders::Top},
    {tsid_border_bottom_color, tsid_border_bottom_style, tsid_border_bottom_width, &TTovikCssBorders::Bottom},
};

// Reads lengths of a group (the margins, paddings, offsets or corner radii) in the order given, none
// of them inherited; readGroup finds the same group in the parent's computed style.
template <typename TGroup, typename TReadGroup>
void ReadLengths(const TTovikHtmlTag* element, TGroup& group, TReadGroup readGroup, const TTovikCssLength& initial,
                 std::initializer_list<std::pair<int32_t, TTovikCssLength TGroup::*>> fields) {
    // Plain variables, not a structured binding: clang 14 cannot capture those in a lambda.
    for (const auto& entry : fields) {
        const auto field = entry.second;
        // The same member pointer selects both the target and the parent's value, so an inherited
        // left margin comes from the parent's left margin and not from another side.
        group.*field = element->GetPropertyLength(entry.first, false, initial,
                                                  [&](const C& css) { return readGroup(css).*field; });
    }
}

// A group of a computed style for writing: a copy of it, in the current pool, unless the record
// alone holds it (the initial groups are always held by their statics as well).
template <typename T>
T& WritableGroup(std::shared_ptr<T>& group) {
    // A count of 1 means that the record is the sole holder and may write in place. During Compute
    // the local copies of the old groups raise the count, so the first write clones the group;
    // later writes find the clone unshared and go on filling it.
    if (group.use_count() != 1)
        group = std::allocate_shared<T>(TTovikPoolAllocator<T>(), *group);
    return *group;
}

// After a computation made group anew: takes the group that the record held before, the parent's
// or the document's last one (null where there is none) instead when it is equal, and makes the
// result the document's last one.
template <typename T>
void ShareEqualGroup(std::shared_ptr<T>& group, const std::shared_ptr<T>& before, const std::shared_ptr<T>* parent,
                     std::shared_ptr<T>* last) {
    // Still the same pointer means that no step replaced the group, so there is nothing to
    // compare, and the document's last group is left as it was.
    if (group == before)
        return;
    // Tried in order of preference: the record's own former group, the parent's, then the
    // document's last. Both a null candidate and a candidate holding a null group are skipped, and
    // the comparison is by content. The cast gives the braced list one element type, without which
    // it could not be deduced.
    for (const std::shared_ptr<T>* candidate : {&before, parent, static_cast<const std::shared_ptr<T>*>(last)})
        if (candidate != nullptr && *candidate != nullptr && **candidate == *group) {
            // Dropping the new copy here releases it, as the record was its holder, and leaves one
            // group serving several records.
            group = *candidate;
            break;
        }
    // Stored also when no equal group was found, so that the next element computed can match this
    // one. The document now holds a reference too, which makes a later RareW or BordersW call copy
    // the group instead of changing it under other records.
    if (last != nullptr)
        *last = group;
}

// Has no unit, so unit conversion leaves it alone; as a border width it becomes 0 px in
// SnapBorderWidth.
const TTovikCssLength kZero = TTovikCssLength::Create(0, cssUnitsNone);
const TTovikCssLength kMediumBorder = TTovikCssLength::Create(BorderWidthMediumValue, cssUnitsPx);

} // namespace

// ShareEqualGroup replaces one group with another on the strength of this result, so a field added
// to TTovikRareCss must be compared here as well. If it were left out, an element could silently
// take another element's value for it.
bool TTovikRareCss::operator==(const TTovikRareCss& other) const {
    // The track pointers are deep-copied with the group, so two equal lists sit at different
    // addresses and comparing the pointers would report a difference. Two nulls are equal; a null
    // and an empty list are not.
    const auto sameTracks = [](const TTovikDeepPtr<std::vector<TTovikCssLength>>& a,
                               const TTovikDeepPtr<std::vector<TTovikCssLength>>& b) {
        return a == nullptr ? b == nullptr : b != nullptr && *a == *b;
    };
    return BorderSpacingX == other.BorderSpacingX && BorderSpacingY == other.BorderSpacingY &&
           TextDecorationThickness == other.TextDecorationThickness && ZIndex == other.ZIndex &&
           FlexBasis == other.FlexBasis && RowGap == other.RowGap && ColumnGap == other.ColumnGap &&
           sameTracks(GridTemplateColumns, other.GridTemplateColumns) &&
           sameTracks(GridTemplateRows, other.GridTemplateRows) && GridColumnStart == other.GridColumnStart &&
           GridColumnEnd == other.GridColumnEnd && GridRowStart == other.GridRowStart &&
           GridRowEnd == other.GridRowEnd && OutlineWidth == other.OutlineWidth && OutlineStyle == other.OutlineStyle &&
           OutlineColor == other.OutlineColor && TextEmphasisColor == other.TextEmphasisColor &&
           FlexGrow == other.FlexGrow && FlexShrink == other.FlexShrink && AspectRatio == other.AspectRatio &&
           Order == other.Order && TextEmphasisStyle == other.TextEmphasisStyle &&
           TextEmphasisPosition == other.TextEmphasisPosition && ListStyleImage == other.ListStyleImage &&
           ListStyleImageBaseUrl == other.ListStyleImageBaseUrl && Content == other.Content && Cursor == other.Cursor &&
           Transform == other.Transform && TransformOrigin == other.TransformOrigin &&
           TransformOps == other.TransformOps && TransformOriginX == other.TransformOriginX &&
           TransformOriginY == other.TransformOriginY;
}

const std::shared_ptr<TTovikCssBorders>& TTovikCssProperties::InitialBorders() {
    static const std::shared_ptr<TTovikCssBorders> initial = [] {
        // The static group outlives whichever pool is current at the first call, so it is made
        // with no pool in force.
        const TTovikPoolScope noPool(nullptr);
        return std::make_shared<TTovikCssBorders>();
    }();
    return initial;
}

const std::shared_ptr<TTovikRareCss>& TTovikCssProperties::InitialRare() {
    static const std::shared_ptr<TTovikRareCss> initial = [] {
        const TTovikPoolScope noPool(nullptr);
        return std::make_shared<TTovikRareCss>();
    }();
    return initial;
}

// The returned reference stays good for the rest of a Compute step, but one taken earlier from
// Rare() may still point at the old shared group. Take the writable reference first and read
// through it.
TTovikRareCss& TTovikCssProperties::RareW() {
    return WritableGroup(m_rare);
}

TTovikCssBorders& TTovikCssProperties::BordersW() {
    return WritableGroup(m_borders);
}

void TTovikCssProperties::ShareGroups(const TTovikHtmlTag* element, TTovikDocument* document,
                                      const std::shared_ptr<TTovikRareCss>& rareBefore,
                                      const std::shared_ptr<TTovikCssBorders>& bordersBefore) {
    // Null for an element without a parent; then just the former group and the document's last one
    // can be matched.
    const TTovikElement* parent = element->Parent();
    const C* parentCss = parent != nullptr ? &parent->Css() : nullptr;
    ShareEqualGroup(m_rare, rareBefore, parentCss != nullptr ? &parentCss->m_rare : nullptr,
                    document != nullptr ? &document->LastRareCss : nullptr);
    ShareEqualGroup(m_borders, bordersBefore, parentCss != nullptr ? &parentCss->m_borders : nullptr,
                    document != nullptr ? &document->LastBorders : nullptr);
}

int32_t TTovikCssProperties::GetZIndex() const {
    const TTovikCssLength& zIndex = m_rare->ZIndex;
    // The auto keyword has no usable number and counts as 0 here; code that must tell auto from a
    // declared 0 has to look at the ZIndex field itself.
    if (zIndex.IsPredefined())
        return 0;
    const double value = zIndex.Val();
    // Not-a-number fails both range comparisons below, and converting it to an integer would be
    // undefined.
    if (std::isnan(value))
        return 0;
    // The bound is 2^31, one more than the largest int32_t, so 3000000000 gives 2147483647.
    if (value >= 2147483648.0)
        return 2147483647;
    // The lower limit is -2147483647, not -2147483648, which keeps the range symmetric: negating a
    // result cannot overflow.
    if (value <= -2147483648.0)
        return -2147483647;
    // Rounding may still reach 2^31 from just below it; the result is limited before it becomes an
    // integer.
    return static_cast<int32_t>(std::clamp(TovikRound(value), -2147483647.0, 2147483647.0));
}

// Works for relative units as well, since the width is first converted with this style's
// FontMetrics; those must already be set. The result is in px whatever the unit was.
void TTovikCssProperties::SnapBorderWidth(TTovikCssLength& width, const TTovikHtmlTag* element) const {
    if (width.IsPredefined() || width.Units() == cssUnitsPercentage)
        return;
    // While Compute runs, ContextFor hands back the context already built, so the four border
    // sides do not each build one.
    const float pixels = CtxToPixels(width, FontMetrics, ContextFor(element));
    // So 0.4 becomes 1 and a thin border does not vanish, 2.7 becomes 2, and 0 stays 0.
    width = TTovikCssLength::Create(pixels > 0 && pixels < 1 ? 1 : std::floor(pixels), cssUnitsPx);
}

// The order of the steps matters: each relies on fields that earlier ones set. Font metrics feed
// the length conversions, Color feeds the border and outline colours, and Position and Float feed
// the display fix-up.
void TTovikCssProperties::Compute(TTovikHtmlTag* element, TTovikDocument* document) {
    TComputeContext context;
    InitComputeContext(element, context);
    const TComputeContextScope scope(*this, context);
    // Held until the end, so that the first write copies the fields and the result can go back to
    // sharing them when it is equal.
    const std::shared_ptr<TTovikRareCss> rare = m_rare;
    const std::shared_ptr<TTovikCssBorders> borders = m_borders;
    ComputeKeywords(element);
    FixUpDisplay(element);

    // The font first, so that em, ex and ch in every other length are those of the element's font.
    ComputeFont(element, document);
    // Conversion by CtxCvtUnits leaves calc lengths untouched, so they are resolved in the
    // element's own declarations before the steps below read them. It must follow ComputeFont,
    // because an em inside calc needs the element's font.
    element->OwnStyle.ResolveCalc(OwnCalcContext(context));

    ComputeBox(element, context);
    ComputeBorders(element, context);
    ComputeOutlineAndSpacing(element, context);
    ComputePlacement(element, context);
    ComputeTextAndLists(element, context);

    // These run after FixUpDisplay, as the flex and grid steps look at containers and their items
    // and may turn an item's display into a block-level one.
    ComputeBackground(element, document);
    ComputeFlex(element, document);
    ComputeGrid(element, document);
    // Comes last, after the steps that may write the groups. A write after it would find the group
    // shared and have to copy it again.
    ShareGroups(element, document, rare, borders);
}

void TTovikCssProperties::ComputeKeywords(const TTovikHtmlTag* element) {
    // Read before the other colours, because it is the default of the border and outline colours
    // and what currentColor resolves to.
    Color = element->GetPropertyColor(tsid_color, true, TTovikWebColor::Black(), &C::Color);
    Position = static_cast<TTovikElementPosition>(ByteProperty(element, tsid_position, false, epStatic, &C::Position));
    Display = static_cast<TTovikDisplay>(ByteProperty(element, tsid_display, false, tdInline, &C::Display));
    // inline-text belongs to text and space elements: a style sheet that gives it to an element
    // gets inline, so that no text box is made for something that is no text.
    if (Display == tdInlineText)
        Display = tdInline;
    Visibility = ByteProperty(element, tsid_visibility, true, vsVisible, &C::Visibility);
    UserSelect = ByteProperty(element, tsid_user_select, true, usAuto, &C::UserSelect);
    Float = static_cast<TTovikElementFloat>(ByteProperty(element, tsid_float, false, efNone, &C::Float));
    Clear = static_cast<TTovikElementClear>(ByteProperty(element, tsid_clear, false, ecNone, &C::Clear));
    BoxSizing = ByteProperty(element, tsid_box_sizing, false, bxContentBox, &C::BoxSizing);
    Overflow = ByteProperty(element, tsid_overflow, false, ovVisible, &C::Overflow);
    // Overflow, read just above, serves as the initial value: overflow hidden with no overflow-x
    // declared makes OverflowX hidden too.
    OverflowX = ByteProperty(element, tsid_overflow_x, false, Overflow, &C::OverflowX);
    TextAlign = ByteProperty(element, tsid_text_align, true, taLeft, &C::TextAlign);
    VerticalAlign = ByteProperty(element, tsid_vertical_align, false, vaBaseline, &C::VerticalAlign);
    TextTransform = ByteProperty(element, tsid_text_transform, true, tttNone, &C::TextTransform);
    WhiteSpace = ByteProperty(element, tsid_white_space, true, wsNormal, &C::WhiteSpace);
    OverflowWrap = ByteProperty(element, tsid_overflow_wrap, true, owNormal, &C::OverflowWrap);
    CaptionSide = ByteProperty(element, tsid_caption_side, true, capTop, &C::CaptionSide);
}

// Tests run by precedence: no box at all, then absolute or fixed position, then no float, then a
// float. Display values not named in a branch, such as one that is already a block, pass through
// unchanged.
void TTovikCssProperties::FixUpDisplay(const TTovikHtmlTag* element) {
    // The display fix-up: positioned and floated boxes are block-level, replaced elements are
    // atomic inlines, and the root is block-level.
    if (Display == tdNone) {
        Float = efNone;
    } else if (Position == epAbsolute || Position == epFixed) {
        // Absolute and fixed position win over float. An inline element with both float left and
        // position absolute ends up as a block with Float efNone.
        Float = efNone;
        // Inline tables are picked out first so that they become tables and keep their table
        // layout instead of turning into plain blocks.
        if (Display == tdInlineTable)
            Display = tdTable;
        else if (Display == tdInline || Display == tdInlineBlock || IsTablePart(Display))
            Display = tdBlock;
    } else if (Float == efNone) {
        if (!element->IsRoot()) {
            // An inline image, for instance, becomes an inline-block, so layout can give it a
            // width and height as one unit.
            if (element->IsReplaced() && Display == tdInline)
                Display = tdInlineBlock;
        } else if (Display == tdInlineTable) {
            Display = tdTable;
        } else if (Display == tdInline || Display == tdInlineBlock || Display == tdListItem || IsTablePart(Display)) {
            // The root is the one case where a list item also becomes a block; a floated or
            // absolutely positioned list item keeps its display.
            Display = tdBlock;
        }
    } else if (Display == tdInlineTable) {
        Display = tdTable;
    } else if (Display == tdInline || Display == tdInlineBlock || IsTablePart(Display)) {
        Display = tdBlock;
    }
}

void TTovikCssProperties::ComputeBox(const TTovikHtmlTag* element, const TComputeContext& context) {
    // Uses FontMetrics as ComputeFont left them: with a font size of 16, a width of 2em becomes 32
    // px.
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    // Stands for "not set" for the maximum sizes as well as for width, height and the minimum
    // sizes.
    const TTovikCssLength autoKeyword = TTovikCssLength::PredefValue(0);
    Width = element->GetPropertyLength(tsid_width, false, autoKeyword, &C::Width);
    Height = element->GetPropertyLength(tsid_height, false, autoKeyword, &C::Height);
    MinWidth = element->GetPropertyLength(tsid_min_width, false, autoKeyword, &C::MinWidth);
    MinHeight = element->GetPropertyLength(tsid_min_height, false, autoKeyword, &C::MinHeight);
    MaxWidth = element->GetPropertyLength(tsid_max_width, false, autoKeyword, &C::MaxWidth);
    MaxHeight = element->GetPropertyLength(tsid_max_height, false, autoKeyword, &C::MaxHeight);
    // Keywords and percentages come through unchanged; a percentage has to wait for layout, which
    // knows the containing size.
    for (TTovikCssLength* size : {&Width, &Height, &MinWidth, &MinHeight, &MaxWidth, &MaxHeight})
        convert(*size);

    ReadLengths(
        element, Margins, [](const C& css) -> const TTovikCssMargins& { return css.Margins; }, kZero,
        {{tsid_margin_left, &TTovikCssMargins::Left},
         {tsid_margin_right, &TTovikCssMargins::Right},
         {tsid_margin_top, &TTovikCssMargins::Top},
         {tsid_margin_bottom, &TTovikCssMargins::Bottom}});
    ReadLengths(element, Paddings, [](const C& css) -> const TTovikCssMargins& { return css.Paddings; }, kZero,
                {{tsid_padding_left, &TTovikCssMargins::Left},
                 {tsid_padding_right, &TTovikCssMargins::Right},
                 {tsid_padding_top, &TTovikCssMargins::Top},
                 {tsid_padding_bottom, &TTovikCssMargins::Bottom}});
    for (TTovikCssMargins* box : {&Margins, &Paddings})
        for (TTovikCssLength* side : {&box->Left, &box->Right, &box->Top, &box->Bottom})
            convert(*side);
}

void TTovikCssProperties::ComputeBorders(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    // Held as one reference for the whole function. The getters below read inherited values from
    // the parent's record, not from this group while it is half filled.
    TTovikCssBorders& borders = BordersW();
    // The border sides are read left, right, top, bottom (and stored left, top, right, bottom): all
    // colours, then all styles, then all widths.
    for (const TBorderSide& side : kBorderSides)
        (borders.*side.Side).Color = GetColorProperty(
            element, side.ColorId, false, Color, [&side](const C& css) { return (css.Borders().*side.Side).Color; });
    // The index is capped at tbsOutset, so a larger one reads as outset and the cast stays within
    // the enumeration.
    for (const TBorderSide& side : kBorderSides)
        (borders.*side.Side).Style = static_cast<TTovikBorderStyle>(
            std::min<uint8_t>(ByteProperty(element, side.StyleId, false, tbsNone,
                                           [&side](const C& css) { return (css.Borders().*side.Side).Style; }),
                              tbsOutset));
    for (const TBorderSide& side : kBorderSides)
        (borders.*side.Side).Width = element->GetPropertyLength(
            side.WidthId, false, kMediumBorder, [&side](const C& css) { return (css.Borders().*side.Side).Width; });
    // Runs after both styles and widths are read, since a side with style none or hidden takes no
    // space whatever width it declares. Because medium is the initial width, skipping this would
    // give undecorated elements a border width.
    for (TTovikCssBorder* side : {&borders.Left, &borders.Top, &borders.Right, &borders.Bottom}) {
        if (side->Style == tbsNone || side->Style == tbsHidden)
            side->Width = kZero;
        // Also does the unit conversion for the widths, which were stored above in the unit they
        // were declared in.
        SnapBorderWidth(side->Width, element);
    }

    // The radii are read with bottom-left before bottom-right.
    using R = TTovikCssBorderRadius;
    // From here to the end of the function R names the radius struct and hides the file-wide R,
    // which is TTovikRareCss.
    R& radius = borders.Radius;
    ReadLengths(element, radius, [](const C& css) -> const R& { return css.Borders().Radius; }, kZero,
                {{tsid_border_top_left_radius_x, &R::TopLeftX},
                 {tsid_border_top_left_radius_y, &R::TopLeftY},
                 {tsid_border_top_right_radius_x, &R::TopRightX},
                 {tsid_border_top_right_radius_y, &R::TopRightY},
                 {tsid_border_bottom_left_radius_x, &R::BottomLeftX},
                 {tsid_border_bottom_left_radius_y, &R::BottomLeftY},
                 {tsid_border_bottom_right_radius_x, &R::BottomRightX},
                 {tsid_border_bottom_right_radius_y, &R::BottomRightY}});
    for (TTovikCssLength* corner :
         {&radius.TopLeftX, &radius.TopLeftY, &radius.TopRightX, &radius.TopRightY, &radius.BottomRightX,
          &radius.BottomRightY, &radius.BottomLeftX, &radius.BottomLeftY})
        convert(*corner);
}

void TTovikCssProperties::ComputeOutlineAndSpacing(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    TTovikRareCss& rare = RareW();
    rare.OutlineStyle = ByteProperty(element, tsid_outline_style, false, tbsNone, TovikRareField<&R::OutlineStyle>);
    // Relies on the enumeration placing the styles that draw nothing before tbsDotted.
    if (rare.OutlineStyle >= tbsDotted) {
        // An outline-width declared inherit takes the parent's used width.
        TTovikCssLength outlineWidth =
            element->GetPropertyLength(tsid_outline_width, false, kMediumBorder, [](const C& css) {
                return TTovikCssLength::Create(css.Rare().OutlineWidth, cssUnitsPx);
            });
        // Must come before the next line, which keeps the bare number and drops the unit: 2em at a
        // font size of 16 has to be stored as 32, not 2. Unlike border widths, the result is not
        // rounded to whole pixels.
        convert(outlineWidth);
        rare.OutlineWidth = outlineWidth.Val();
    } else {
        rare.OutlineWidth = 0;
    }
    rare.OutlineColor = GetColorProperty(element, tsid_outline_color, false, Color, TovikRareField<&R::OutlineColor>);

    BorderCollapse = ByteProperty(element, tsid_border_collapse, true, bcSeparate, &C::BorderCollapse);
    TableLayout = ByteProperty(element, tsid_table_layout, false, tblAuto, &C::TableLayout);
    // Spacing is inherited after conversion: a table with 2em at a font size of 16 hands 32 px
    // down, and a descendant with a larger font does not scale it again.
    rare.BorderSpacingX =
        element->GetPropertyLength(tsid__tovik_border_spacing_x, true, kZero, TovikRareField<&R::BorderSpacingX>);
    rare.BorderSpacingY =
        element->GetPropertyLength(tsid__tovik_border_spacing_y, true, kZero, TovikRareField<&R::BorderSpacingY>);
    convert(rare.BorderSpacingX);
    convert(rare.BorderSpacingY);
}

void TTovikCssProperties::ComputePlacement(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    const TTovikCssLength autoKeyword = TTovikCssLength::PredefValue(0);
    ReadLengths(element, Offsets, [](const C& css) -> const TTovikCssOffsets& { return css.Offsets; }, autoKeyword,
                {{tsid_left, &TTovikCssOffsets::Left},
                 {tsid_right, &TTovikCssOffsets::Right},
                 {tsid_top, &TTovikCssOffsets::Top},
                 {tsid_bottom, &TTovikCssOffsets::Bottom}});
    for (TTovikCssLength* offset : {&Offsets.Left, &Offsets.Right, &Offsets.Top, &Offsets.Bottom})
        convert(*offset);
    TTovikRareCss& rare = RareW();
    // Kept as a length so that auto survives as a keyword; GetZIndex makes the integer on demand.
    rare.ZIndex = element->GetPropertyLength(tsid_z_index, false, autoKeyword, TovikRareField<&R::ZIndex>);

    // Content with a url() stays a token list, which keeps the base URL of its sheet.
    if (const TTovikPropertyValue& content = element->OwnStyle.GetProperty(tsid_content);
        content.Kind == pkTokenVec && !content.HasVar)
        rare.Content = TovikCssGetRepr(content.TokenVec(), 0, -1, true);
    else
        rare.Content = element->GetPropertyString(tsid_content, false, "", TovikRareField<&R::Content>);
    rare.Cursor = element->GetPropertyString(tsid_cursor, true, "auto", TovikRareField<&R::Cursor>);
    rare.Transform = element->GetPropertyString(tsid_transform, false, "", TovikRareField<&R::Transform>);
    // Parsed once here, from the text just stored, so the two must be set together. HasTransform
    // looks at this list, so text in which no function is understood counts as no transform.
    rare.TransformOps = ParseTransformOps(rare.Transform);
    rare.TransformOrigin =
        element->GetPropertyString(tsid_transform_origin, false, "", TovikRareField<&R::TransformOrigin>);
    // Fills both axes even when the text is empty, in which case the origin is 50% 50%, the
    // centre.
    ParseTransformOrigin(rare.TransformOrigin, rare.TransformOriginX, rare.TransformOriginY);
}

void TTovikCssProperties::ComputeTextAndLists(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    TextIndent = element->GetPropertyLength(tsid_text_indent, true, kZero, &C::TextIndent);
    convert(TextIndent);
    // Needs the font to be made already, as the line height may depend on its size and metrics.
    ComputeLineHeight(element, context);

    // The initial value here is disc, while a record that has not been computed yet holds lstNone.
    ListStyleType = ByteProperty(element, tsid_list_style_type, true, lstDisc, &C::ListStyleType);
    ListStylePosition = ByteProperty(element, tsid_list_style_position, true, lspOutside, &C::ListStylePosition);
    TTovikRareCss& rare = RareW();
    rare.ListStyleImage =
        element->GetPropertyString(tsid_list_style_image, true, "", TovikRareField<&R::ListStyleImage>);
    if (!rare.ListStyleImage.empty()) {
        // Inherited along with the image, so that a relative image address is still resolved
        // against the base it was declared with when a descendant uses it.
        rare.ListStyleImageBaseUrl = element->GetPropertyString(tsid_list_style_image_baseurl, true, "",
                                                                TovikRareField<&R::ListStyleImageBaseUrl>);
        // The container is told of the image while styles are computed, ahead of painting. Without
        // a container the address is still recorded.
        if (context.Container != nullptr)
            context.Container->LoadImage(rare.ListStyleImage, rare.ListStyleImageBaseUrl, true);
    }

    rare.Order = element->GetPropertyInt(tsid_order, false, 0, TovikRareField<&R::Order>);
    Opacity = element->GetPropertyFloat(tsid_opacity, false, 1, &C::Opacity);
    rare.AspectRatio = element->GetPropertyFloat(tsid_aspect_ratio, false, 0, TovikRareField<&R::AspectRatio>);
    // Written as a negated comparison so that not-a-number lands here too, together with 0 and
    // negatives, and means no ratio. Other values are limited: 0.0001 becomes 0.001 and 5000
    // becomes 1000, which keeps sizes derived from the ratio within reason.
    if (!(rare.AspectRatio > 0))
        rare.AspectRatio = 0;
    else
        rare.AspectRatio = std::clamp(rare.AspectRatio, 0.001f, 1000.0f);
}
