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
    TComputeContext* const m_previous;
};

// A keyword property stored in a byte field. Values carry flags above their low byte (the
// alignment values mark first and last baseline, safe and unsafe there); the field keeps the low
// byte, the keyword itself.
uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

template <typename TField>
uint8_t ByteProperty(const TTovikHtmlTag* element, int32_t id, bool inherited, int32_t initial, TField field) {
    return LowByte(element->GetPropertyInt(id, inherited, initial, field));
}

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
        group.*field = element->GetPropertyLength(entry.first, false, initial,
                                                  [&](const C& css) { return readGroup(css).*field; });
    }
}

const TTovikCssLength kZero = TTovikCssLength::Create(0, cssUnitsNone);
const TTovikCssLength kMediumBorder = TTovikCssLength::Create(BorderWidthMediumValue, cssUnitsPx);

} // namespace

int32_t TTovikCssProperties::GetZIndex() const {
    if (ZIndex.IsPredefined())
        return 0;
    const double value = ZIndex.Val();
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647;
    // Rounding may still reach 2^31 from just below it; the result is limited before it becomes an
    // integer.
    return static_cast<int32_t>(std::clamp(TovikRound(value), -2147483647.0, 2147483647.0));
}

void TTovikCssProperties::SnapBorderWidth(TTovikCssLength& width, const TTovikHtmlTag* element) const {
    if (width.IsPredefined() || width.Units() == cssUnitsPercentage)
        return;
    const float pixels = CtxToPixels(width, FontMetrics, ContextFor(element));
    width = TTovikCssLength::Create(pixels > 0 && pixels < 1 ? 1 : std::floor(pixels), cssUnitsPx);
}

void TTovikCssProperties::Compute(TTovikHtmlTag* element, TTovikDocument* document) {
    TComputeContext context;
    InitComputeContext(element, context);
    const TComputeContextScope scope(*this, context);
    ComputeKeywords(element);
    FixUpDisplay(element);

    // The font first, so that em, ex and ch in every other length are those of the element's font.
    ComputeFont(element, document);
    element->OwnStyle.ResolveCalc(OwnCalcContext(context));

    ComputeBox(element, context);
    ComputeBorders(element, context);
    ComputeOutlineAndSpacing(element, context);
    ComputePlacement(element, context);
    ComputeTextAndLists(element, context);

    ComputeBackground(element, document);
    ComputeFlex(element, document);
    ComputeGrid(element, document);
}

void TTovikCssProperties::ComputeKeywords(const TTovikHtmlTag* element) {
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
    OverflowX = ByteProperty(element, tsid_overflow_x, false, Overflow, &C::OverflowX);
    TextAlign = ByteProperty(element, tsid_text_align, true, taLeft, &C::TextAlign);
    VerticalAlign = ByteProperty(element, tsid_vertical_align, false, vaBaseline, &C::VerticalAlign);
    TextTransform = ByteProperty(element, tsid_text_transform, true, tttNone, &C::TextTransform);
    WhiteSpace = ByteProperty(element, tsid_white_space, true, wsNormal, &C::WhiteSpace);
    OverflowWrap = ByteProperty(element, tsid_overflow_wrap, true, owNormal, &C::OverflowWrap);
    CaptionSide = ByteProperty(element, tsid_caption_side, true, capTop, &C::CaptionSide);
}

void TTovikCssProperties::FixUpDisplay(const TTovikHtmlTag* element) {
    // The display fix-up: positioned and floated boxes are block-level, replaced elements are
    // atomic inlines, and the root is block-level.
    if (Display == tdNone) {
        Float = efNone;
    } else if (Position == epAbsolute || Position == epFixed) {
        Float = efNone;
        if (Display == tdInlineTable)
            Display = tdTable;
        else if (Display == tdInline || Display == tdInlineBlock || IsTablePart(Display))
            Display = tdBlock;
    } else if (Float == efNone) {
        if (!element->IsRoot()) {
            if (element->IsReplaced() && Display == tdInline)
                Display = tdInlineBlock;
        } else if (Display == tdInlineTable) {
            Display = tdTable;
        } else if (Display == tdInline || Display == tdInlineBlock || Display == tdListItem || IsTablePart(Display)) {
            Display = tdBlock;
        }
    } else if (Display == tdInlineTable) {
        Display = tdTable;
    } else if (Display == tdInline || Display == tdInlineBlock || IsTablePart(Display)) {
        Display = tdBlock;
    }
}

void TTovikCssProperties::ComputeBox(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    const TTovikCssLength autoKeyword = TTovikCssLength::PredefValue(0);
    Width = element->GetPropertyLength(tsid_width, false, autoKeyword, &C::Width);
    Height = element->GetPropertyLength(tsid_height, false, autoKeyword, &C::Height);
    MinWidth = element->GetPropertyLength(tsid_min_width, false, autoKeyword, &C::MinWidth);
    MinHeight = element->GetPropertyLength(tsid_min_height, false, autoKeyword, &C::MinHeight);
    MaxWidth = element->GetPropertyLength(tsid_max_width, false, autoKeyword, &C::MaxWidth);
    MaxHeight = element->GetPropertyLength(tsid_max_height, false, autoKeyword, &C::MaxHeight);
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
    // The border sides are read left, right, top, bottom (and stored left, top, right, bottom): all
    // colours, then all styles, then all widths.
    for (const TBorderSide& side : kBorderSides)
        (Borders.*side.Side).Color = GetColorProperty(element, side.ColorId, false, Color,
                                                      [&side](const C& css) { return (css.Borders.*side.Side).Color; });
    for (const TBorderSide& side : kBorderSides)
        (Borders.*side.Side).Style = static_cast<TTovikBorderStyle>(
            std::min<uint8_t>(ByteProperty(element, side.StyleId, false, tbsNone,
                                           [&side](const C& css) { return (css.Borders.*side.Side).Style; }),
                              tbsOutset));
    for (const TBorderSide& side : kBorderSides)
        (Borders.*side.Side).Width = element->GetPropertyLength(
            side.WidthId, false, kMediumBorder, [&side](const C& css) { return (css.Borders.*side.Side).Width; });
    for (TTovikCssBorder* side : {&Borders.Left, &Borders.Top, &Borders.Right, &Borders.Bottom}) {
        if (side->Style == tbsNone || side->Style == tbsHidden)
            side->Width = kZero;
        SnapBorderWidth(side->Width, element);
    }

    // The radii are read with bottom-left before bottom-right.
    using R = TTovikCssBorderRadius;
    R& radius = Borders.Radius;
    ReadLengths(element, radius, [](const C& css) -> const R& { return css.Borders.Radius; }, kZero,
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
    OutlineStyle = ByteProperty(element, tsid_outline_style, false, tbsNone, &C::OutlineStyle);
    if (OutlineStyle >= tbsDotted) {
        // An outline-width declared inherit takes the parent's used width.
        TTovikCssLength outlineWidth =
            element->GetPropertyLength(tsid_outline_width, false, kMediumBorder, [](const C& css) {
                return TTovikCssLength::Create(css.OutlineWidth, cssUnitsPx);
            });
        convert(outlineWidth);
        OutlineWidth = outlineWidth.Val();
    } else {
        OutlineWidth = 0;
    }
    OutlineColor = GetColorProperty(element, tsid_outline_color, false, Color, &C::OutlineColor);

    BorderCollapse = ByteProperty(element, tsid_border_collapse, true, bcSeparate, &C::BorderCollapse);
    TableLayout = ByteProperty(element, tsid_table_layout, false, tblAuto, &C::TableLayout);
    BorderSpacingX = element->GetPropertyLength(tsid__tovik_border_spacing_x, true, kZero, &C::BorderSpacingX);
    BorderSpacingY = element->GetPropertyLength(tsid__tovik_border_spacing_y, true, kZero, &C::BorderSpacingY);
    convert(BorderSpacingX);
    convert(BorderSpacingY);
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
    ZIndex = element->GetPropertyLength(tsid_z_index, false, autoKeyword, &C::ZIndex);

    // Content with a url() stays a token list, which keeps the base URL of its sheet.
    if (const TTovikPropertyValue& content = element->OwnStyle.GetProperty(tsid_content);
        content.Kind == pkTokenVec && !content.HasVar)
        Content = TovikCssGetRepr(content.TokenVec(), 0, -1, true);
    else
        Content = element->GetPropertyString(tsid_content, false, "", &C::Content);
    Cursor = element->GetPropertyString(tsid_cursor, true, "auto", &C::Cursor);
    Transform = element->GetPropertyString(tsid_transform, false, "", &C::Transform);
    TransformOps = ParseTransformOps(Transform);
    TransformOrigin = element->GetPropertyString(tsid_transform_origin, false, "", &C::TransformOrigin);
    ParseTransformOrigin(TransformOrigin, TransformOriginX, TransformOriginY);
}

void TTovikCssProperties::ComputeTextAndLists(const TTovikHtmlTag* element, const TComputeContext& context) {
    const auto convert = [this, &context](TTovikCssLength& length) { CtxCvtUnits(length, FontMetrics, context); };
    TextIndent = element->GetPropertyLength(tsid_text_indent, true, kZero, &C::TextIndent);
    convert(TextIndent);
    ComputeLineHeight(element, context);

    ListStyleType = ByteProperty(element, tsid_list_style_type, true, lstDisc, &C::ListStyleType);
    ListStylePosition = ByteProperty(element, tsid_list_style_position, true, lspOutside, &C::ListStylePosition);
    ListStyleImage = element->GetPropertyString(tsid_list_style_image, true, "", &C::ListStyleImage);
    if (!ListStyleImage.empty()) {
        ListStyleImageBaseUrl =
            element->GetPropertyString(tsid_list_style_image_baseurl, true, "", &C::ListStyleImageBaseUrl);
        if (context.Container != nullptr)
            context.Container->LoadImage(ListStyleImage, ListStyleImageBaseUrl, true);
    }

    Order = element->GetPropertyInt(tsid_order, false, 0, &C::Order);
    Opacity = element->GetPropertyFloat(tsid_opacity, false, 1, &C::Opacity);
    AspectRatio = element->GetPropertyFloat(tsid_aspect_ratio, false, 0, &C::AspectRatio);
    if (!(AspectRatio > 0))
        AspectRatio = 0;
    else
        AspectRatio = std::clamp(AspectRatio, 0.001f, 1000.0f);
}
