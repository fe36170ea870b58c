// The flexible-box and grid part of the computed style: the values of a flex or grid container, the
// values of its items, and the blockification of those items, which is the last change computing
// makes to the display.
#include "Tovik.CssProperties.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"

#include <cmath>

namespace {

using C = TTovikCssProperties;

bool IsFlex(TTovikDisplay display) {
    return display == tdFlex || display == tdInlineFlex;
}

bool IsGrid(TTovikDisplay display) {
    return display == tdGrid || display == tdInlineGrid;
}

// The block-level form of an item's inline display. Only a grid item turns inline-grid into grid.
TTovikDisplay Blockified(TTovikDisplay display, bool gridItem) {
    // Values not named here come back unchanged, and so do the results, so applying this twice
    // gives the same as once.
    switch (display) {
    case tdInline:
    case tdInlineBlock:
        return tdBlock;
    case tdInlineTable:
        return tdTable;
    case tdInlineFlex:
        return tdFlex;
    case tdInlineGrid:
        return gridItem ? tdGrid : tdInlineGrid;
    default:
        return display;
    }
}

// The initial value of both gaps, and a plain zero without a unit.
const TTovikCssLength kZero = TTovikCssLength::Create(0, cssUnitsNone);

// A keyword property that is not inherited, in a byte field. Alignment values keep their keyword,
// the low byte, without their flags.
template <typename TField>
uint8_t KeywordByte(const TTovikHtmlTag* element, int32_t id, int32_t initial, TField field) {
    // Masking keeps the value within the byte field: 0x105, for instance, is stored as 0x05.
    return static_cast<uint8_t>(element->GetPropertyInt(id, false, initial, field) & 0xFF);
}

// The row and column gaps of a flex or grid container, converted.
void ReadGaps(TTovikCssProperties& css, const TTovikHtmlTag* element, const TComputeContext& context) {
    // Both gaps are read first and then converted in place with the element's FontMetrics, which
    // must be computed by then. ComputeFlex and ComputeGrid share this step and the two fields.
    TTovikRareCss& rare = css.RareW();
    rare.RowGap = element->GetPropertyLength(tsid_row_gap, false, kZero, TovikRareField<&TTovikRareCss::RowGap>);
    rare.ColumnGap =
        element->GetPropertyLength(tsid_column_gap, false, kZero, TovikRareField<&TTovikRareCss::ColumnGap>);
    CtxCvtUnits(rare.RowGap, css.FontMetrics, context);
    CtxCvtUnits(rare.ColumnGap, css.FontMetrics, context);
}

} // namespace

// Handles two separate roles: the element as a container, decided by its own Display, and as an
// item, decided by the parent's. One element can be both: an inline-flex box inside a flex box
// reads its container values and then becomes flex. The parent's Display must already be computed.
void TTovikCssProperties::ComputeFlex(TTovikHtmlTag* element, TTovikDocument*) {
    const TComputeContext context = ContextFor(element);
    if (IsFlex(Display)) {
        FlexDirection = KeywordByte(element, tsid_flex_direction, fdRow, &C::FlexDirection);
        FlexWrap = KeywordByte(element, tsid_flex_wrap, fwNowrap, &C::FlexWrap);
        JustifyContent = KeywordByte(element, tsid_justify_content, fjFlexStart, &C::JustifyContent);
        AlignItems = KeywordByte(element, tsid_align_items, faNormal, &C::AlignItems);
        AlignContent = KeywordByte(element, tsid_align_content, acStretch, &C::AlignContent);
        ReadGaps(*this, element, context);
    }
    // Read for each element, before the test for a flex parent. ComputeGrid reads it again with
    // the same arguments for grid items.
    AlignSelf = KeywordByte(element, tsid_align_self, faAuto, &C::AlignSelf);
    const TTovikElement* parent = element->Parent();
    // An element that is no flex item leaves here, with its item values and its Display untouched.
    if (parent == nullptr || !IsFlex(parent->Css().Display))
        return;
    TTovikRareCss& rare = RareW();
    rare.FlexGrow = element->GetPropertyFloat(tsid_flex_grow, false, 0, TovikRareField<&TTovikRareCss::FlexGrow>);
    rare.FlexShrink = element->GetPropertyFloat(tsid_flex_shrink, false, 1, TovikRareField<&TTovikRareCss::FlexShrink>);
    // The check below must come before the conversion, because it looks at the unit as declared. A
    // basis of 10 without a unit becomes auto, while 0 without a unit passes and stays a zero
    // length. Keywords are predefined values and are excluded first, so they are not taken for
    // numbers.
    rare.FlexBasis = element->GetPropertyLength(tsid_flex_basis, false, TTovikCssLength::PredefValue(fbAuto),
                                                TovikRareField<&TTovikRareCss::FlexBasis>);
    // A bare number other than 0 is no basis: auto.
    if (!rare.FlexBasis.IsPredefined() && rare.FlexBasis.Units() == cssUnitsNone && !(rare.FlexBasis.Val() == 0))
        rare.FlexBasis = TTovikCssLength::PredefValue(fbAuto);
    CtxCvtUnits(rare.FlexBasis, FontMetrics, context);
    // Done after the container values are read. The order does no harm to nested containers, as
    // IsFlex accepts both the inline and the block form.
    Display = Blockified(Display, false);
}

// Built like ComputeFlex, with container values chosen by the element's own Display and item
// values by the parent's. A parent's Display is either a flex or a grid kind, never both, so at
// most one of the two methods blockifies an item.
void TTovikCssProperties::ComputeGrid(TTovikHtmlTag* element, TTovikDocument*) {
    const TComputeContext context = ContextFor(element);
    if (IsGrid(Display)) {
        // A declared track list replaces the old one; without one the old list stays.
        const auto tracks = [&](int32_t id, std::unique_ptr<std::vector<TTovikCssLength>>& list) {
            const std::vector<TTovikCssLength>* declared = element->GetPropertyLengthVector(id, nullptr);
            if (declared == nullptr)
                return;
            // The declared list is const and stays with the style, so a copy is converted. The old
            // list is replaced only once each track of the new one is done.
            auto converted = std::make_unique<std::vector<TTovikCssLength>>(*declared);
            for (TTovikCssLength& track : *converted)
                CtxCvtUnits(track, FontMetrics, context);
            list = std::move(converted);
        };
        // With only columns declared, the call for the rows returns early and the row list is left
        // alone.
        if (element->GetPropertyLengthVector(tsid_grid_template_columns, nullptr) != nullptr ||
            element->GetPropertyLengthVector(tsid_grid_template_rows, nullptr) != nullptr) {
            TTovikRareCss& rare = RareW();
            tracks(tsid_grid_template_columns, rare.GridTemplateColumns);
            tracks(tsid_grid_template_rows, rare.GridTemplateRows);
        }
        // AlignItems, AlignContent and JustifyContent are the same fields that ComputeFlex fills,
        // with the same initial values. An element has one Display, so only one of the methods
        // writes them.
        JustifyItems = KeywordByte(element, tsid_justify_items, faNormal, &C::JustifyItems);
        AlignItems = KeywordByte(element, tsid_align_items, faNormal, &C::AlignItems);
        AlignContent = KeywordByte(element, tsid_align_content, acStretch, &C::AlignContent);
        JustifyContent = KeywordByte(element, tsid_justify_content, fjFlexStart, &C::JustifyContent);
        ReadGaps(*this, element, context);
    }
    const TTovikElement* parent = element->Parent();
    if (parent == nullptr || !IsGrid(parent->Css().Display))
        return;
    // The four grid lines share this starting value. Unlike the gaps and the flex basis, they are
    // stored as read, without unit conversion.
    const TTovikCssLength autoLine = TTovikCssLength::PredefValue(0);
    TTovikRareCss& rare = RareW();
    rare.GridColumnStart = element->GetPropertyLength(tsid_grid_column_start, false, autoLine,
                                                      TovikRareField<&TTovikRareCss::GridColumnStart>);
    rare.GridColumnEnd = element->GetPropertyLength(tsid_grid_column_end, false, autoLine,
                                                    TovikRareField<&TTovikRareCss::GridColumnEnd>);
    rare.GridRowStart =
        element->GetPropertyLength(tsid_grid_row_start, false, autoLine, TovikRareField<&TTovikRareCss::GridRowStart>);
    rare.GridRowEnd =
        element->GetPropertyLength(tsid_grid_row_end, false, autoLine, TovikRareField<&TTovikRareCss::GridRowEnd>);
    AlignSelf = KeywordByte(element, tsid_align_self, faAuto, &C::AlignSelf);
    JustifySelf = KeywordByte(element, tsid_justify_self, faAuto, &C::JustifySelf);
    // Passing true is what turns an inline-grid item into grid here, whereas under a flex parent
    // it stays inline-grid.
    Display = Blockified(Display, true);
}
