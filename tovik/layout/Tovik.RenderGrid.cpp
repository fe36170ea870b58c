#include "Tovik.RenderGrid.h"

#include "Tovik.Element.h"
#include "Tovik.FlexItem.h"
#include "Tovik.RenderFlex.h"

#include <algorithm>

namespace {

using TCb = TTovikContainingBlockContext;

// A height that stands for "no height" in the item cache.
constexpr float kNoHeight = -1e9f;
// The items' content-size layouts that size the tracks only measure them: every item is laid out
// in its cell afterwards.
constexpr int32_t kMeasureContent = TCb::kSizeModeContent | TCb::kSizeModeMeasure;
// The width an item's max-content contribution is measured in: wider than any content that does
// not fill the width it is given.
constexpr float kUnlimitedWidth = 1e6f;

std::unique_ptr<TTovikRenderNode> MakeGrid(TTovikElement* element) {
    return std::make_unique<TTovikRenderGrid>(element);
}

// The item outlines: margins, plus borders and paddings for box-sizing content-box.
float ItemOutlineWidth(const TTovikRenderItem& box) {
    const float margins = box.Margins.Left + box.Margins.Right;
    return box.Css().BoxSizing == bxBorderBox ? margins : margins + box.Borders.Width() + box.Paddings.Width();
}

float ItemOutlineHeight(const TTovikRenderItem& box) {
    const float margins = box.Margins.Top + box.Margins.Bottom;
    return box.Css().BoxSizing == bxBorderBox ? margins : margins + box.Borders.Height() + box.Paddings.Height();
}

// The alignment forced by auto margins: start when only the end margin is auto, end when only the
// start one is, centre when both are.
int32_t AutoMarginAlign(bool startAuto, bool endAuto) {
    if (!startAuto)
        return faStart;
    return endAuto ? faCenter : faEnd;
}

// The used alignment of an item: its own, else the container's, with normal meaning stretch.
int32_t UsedAlign(uint8_t self, uint8_t container) {
    const int32_t value = self != faAuto ? self : container;
    return value == faNormal ? faStretch : value;
}

float AlignOffset(int32_t align, float cell, float outer) {
    switch (align) {
    case faCenter:
        return 0.5f * (cell - outer);
    case faEnd:
    case faSelfEnd:
    case faFlexEnd:
        return cell - outer;
    default:
        return 0;
    }
}

} // namespace

void InitRenderGrid() {
    g_tovikRenderGridClass = MakeGrid;
}

void FinalizeRenderGrid() {
    g_tovikRenderGridClass = nullptr;
}

TTovikRenderGrid::~TTovikRenderGrid() = default;

std::unique_ptr<TTovikRenderNode> TTovikRenderGrid::Init() {
    TovikConvertInlines(*this);
    return nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderGrid::Clone() const {
    return std::make_unique<TTovikRenderGrid>(Element);
}

void TTovikRenderGrid::CollectItems() {
    if (!Items)
        Items = std::make_unique<TTovikGridItems>();
    Items->clear();
    const TTovikCssProperties& container = Css();
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        const TTovikCssProperties& css = child->Css();
        if (css.Display == tdNone)
            continue;
        auto item = std::make_unique<TTovikGridItem>(child, static_cast<int32_t>(i));
        item->Placement.ColumnStart = GridLine(css.Rare().GridColumnStart);
        item->Placement.ColumnEnd = GridLine(css.Rare().GridColumnEnd);
        item->Placement.RowStart = GridLine(css.Rare().GridRowStart);
        item->Placement.RowEnd = GridLine(css.Rare().GridRowEnd);
        item->Justify = UsedAlign(css.JustifySelf, container.JustifyItems);
        item->Align = UsedAlign(css.AlignSelf, container.AlignItems);
        const bool leftAuto = css.Margins.Left.IsPredefined();
        const bool rightAuto = css.Margins.Right.IsPredefined();
        const bool topAuto = css.Margins.Top.IsPredefined();
        const bool bottomAuto = css.Margins.Bottom.IsPredefined();
        item->AutoMarginH = leftAuto || rightAuto;
        item->AutoMarginV = topAuto || bottomAuto;
        item->StretchWidth = item->Justify == faStretch && !item->AutoMarginH;
        item->StretchHeight = css.Height.IsPredefined() && item->Align == faStretch && !item->AutoMarginV;
        if (item->AutoMarginV)
            item->Align = AutoMarginAlign(topAuto, bottomAuto);
        if (item->AutoMarginH)
            item->Justify = AutoMarginAlign(leftAuto, rightAuto);
        Items->push_back(std::move(item));
    }
}

void TTovikRenderGrid::DetermineExplicitGrid() {
    if (!ColumnTracks)
        ColumnTracks = std::make_unique<TTovikGridTracks>();
    if (!RowTracks)
        RowTracks = std::make_unique<TTovikGridTracks>();
    TovikGridExplicitTracks(Css().Rare().GridTemplateColumns.get(), *ColumnTracks);
    TovikGridExplicitTracks(Css().Rare().GridTemplateRows.get(), *RowTracks);
}

void TTovikRenderGrid::AutoPlace() {
    if (!Occupancy)
        Occupancy = std::make_unique<TTovikGridOccupancy>();
    TovikGridAutoPlace(*Items, *ColumnTracks, *RowTracks, *Occupancy);
}

float TTovikRenderGrid::RenderItem(TTovikGridItem& item, float width, float height, int32_t mode, bool withHeight,
                                   const TCb& cb, TTovikFormattingContext* fmt) {
    if (!withHeight)
        height = kNoHeight;
    if (item.CacheValid && item.CacheWidth == width && item.CacheHeight == height && item.CacheMode == mode)
        return item.CacheResult;
    const auto flags = static_cast<uint32_t>(mode);
    const TCb context = withHeight ? cb.NewWidthHeight(width, height, flags) : cb.NewWidth(width, flags);
    const float result = item.Box->Render(0, 0, context, fmt, false);
    item.CacheValid = true;
    item.CacheWidth = width;
    item.CacheHeight = height;
    item.CacheMode = mode;
    item.CacheResult = result;
    return result;
}

float TTovikRenderGrid::MaxContentContribution(TTovikGridItem& item, const TCb& cb, TTovikFormattingContext* fmt) {
    // CSS Grid §12.5 sizes intrinsic tracks from the items' max-content contributions: the margin
    // box laid out with no limit on the width. Measured so, it is the same whatever width the grid
    // is offered, and one layout of the item serves every layout of the grids around it.
    const uint64_t percentages = TovikPercentResolutions();
    RenderItem(item, kUnlimitedWidth, 0, kMeasureContent, false, cb, fmt);
    const float width = item.Box->MarginBoxWidth();
    if (TovikPercentResolutions() == percentages && width < kUnlimitedWidth / 2)
        return width;
    // Percentages resolved inside the measure may be of widths the content itself decided (a
    // nested grid's cells, a box of a width of its own), which no unlimited width changes: measured
    // again at twice that width, such content keeps its width, and the measure holds as well.
    if (width < kUnlimitedWidth / 2) {
        RenderItem(item, 2 * kUnlimitedWidth, 0, kMeasureContent, false, cb, fmt);
        if (item.Box->MarginBoxWidth() == width)
            return width;
    }
    // Content that follows the width offered (percentages of it, or boxes that fill the line such
    // as auto margins and right floats) has no size of its own without a limit: it is measured
    // within the width of the grid.
    RenderItem(item, cb.RenderWidth.Value - ItemOutlineWidth(*item.Box), 0, kMeasureContent, false, cb, fmt);
    return item.Box->MarginBoxWidth();
}

bool TTovikRenderGrid::MeasureItems(const TCb& cb, TTovikFormattingContext* fmt, bool minOnly) {
    bool laidOut = false;
    const auto columnCount = static_cast<int32_t>(ColumnTracks->size());
    for (const std::unique_ptr<TTovikGridItem>& item : *Items) {
        if (minOnly) {
            if (!item->MinMeasured && item->MaxContribution > 0) {
                item->MinContribution =
                    std::min(RenderItem(*item, 0, 0, kMeasureContent, false, cb, fmt), item->MaxContribution);
                item->MinMeasured = true;
                laidOut = true;
            }
            continue;
        }
        item->MinContribution = item->MaxContribution = 0;
        item->MinMeasured = true;
        bool hasKeyword = false;
        bool hasFr = false;
        bool minIntrinsic = false;
        const int32_t end = std::min(item->Placement.ColumnEnd, columnCount);
        for (int32_t t = std::max(0, item->Placement.ColumnStart); t < end; ++t) {
            const TTovikGridTrack& track = (*ColumnTracks)[static_cast<std::size_t>(t)];
            hasKeyword = hasKeyword || track.MaxSizing().IsPredefined();
            hasFr = hasFr || (!track.MaxSizing().IsPredefined() && track.MaxSizing().Units() == cssUnitsFr);
            minIntrinsic = minIntrinsic || track.MinSizing().IsPredefined() || track.MinSizing().Units() == cssUnitsFr;
        }
        if (hasKeyword) {
            item->MaxContribution = item->MinContribution = MaxContentContribution(*item, cb, fmt);
            item->MinMeasured = false;
            laidOut = true;
        }
        if (minIntrinsic && (hasFr || !hasKeyword)) {
            const float m = RenderItem(*item, 0, 0, kMeasureContent, false, cb, fmt);
            if (hasKeyword)
                item->MinContribution = std::min(m, item->MaxContribution);
            else
                item->MinContribution = item->MaxContribution = m;
            item->MinMeasured = true;
            laidOut = true;
        }
    }
    return laidOut;
}

void TTovikRenderGrid::RenderItemInCell(TTovikGridItem& item, const TCb& cb, TTovikFormattingContext* fmt,
                                        bool rowsKnown) {
    const TTovikGridPlacement& p = item.Placement;
    const float cw = TrackSpanSize(*ColumnTracks, p.ColumnStart, p.ColumnEnd);
    const float ch = TrackSpanSize(*RowTracks, p.RowStart, p.RowEnd);
    const TTovikCssProperties& css = item.Box->Css();
    // Before the rows are known the layout only measures the item's height: the item is laid out
    // again once they are.
    int32_t mode = rowsKnown ? (item.StretchHeight ? TCb::kSizeModeExactHeight : 0) : TCb::kSizeModeMeasure;
    if (css.Width.IsPredefined())
        mode |= item.StretchWidth ? TCb::kSizeModeExactWidth : TCb::kSizeModeContent;
    const bool withHeight =
        rowsKnown && (item.StretchHeight || (!css.Height.IsPredefined() && css.Height.Units() != cssUnitsPx));
    RenderItem(item, cw - ItemOutlineWidth(*item.Box), ch - ItemOutlineHeight(*item.Box), mode, withHeight, cb, fmt);
}

void TTovikRenderGrid::PositionItems() {
    for (const std::unique_ptr<TTovikGridItem>& item : *Items) {
        const TTovikGridPlacement& p = item->Placement;
        TTovikRenderItem& box = *item->Box;
        const float cw = TrackSpanSize(*ColumnTracks, p.ColumnStart, p.ColumnEnd);
        const float ch = TrackSpanSize(*RowTracks, p.RowStart, p.RowEnd);
        const float ow = box.MarginBoxWidth();
        const float oh = box.MarginBoxHeight();
        // An item larger than its cell keeps to the cell's start whatever its auto margins say.
        const int32_t justify = item->AutoMarginH && cw < ow ? faStart : item->Justify;
        const int32_t align = item->AutoMarginV && ch < oh ? faStart : item->Align;
        box.Pos.X =
            TrackPosition(*ColumnTracks, p.ColumnStart) + box.ContentOffsetLeft() + AlignOffset(justify, cw, ow);
        box.Pos.Y = TrackPosition(*RowTracks, p.RowStart) + box.ContentOffsetTop() + AlignOffset(align, ch, oh);
    }
}

float TTovikRenderGrid::_RenderContent(float, float, bool, const TCb& cb, TTovikFormattingContext* fmt) {
    // The tracks share out the room.
    TovikNoteRoomDecision();
    const TTovikCssProperties& css = Css();
    const float width = cb.RenderWidth.Value;
    const bool rowsIndefinite = cb.Height.ValueType == cbcAuto && cb.MinHeight.ValueType == cbcNone;
    float height = 0;
    if (!rowsIndefinite) {
        height = cb.Height.ValueType == cbcAuto ? cb.MinHeight.Value : cb.Height.Value;
        if (css.BoxSizing == bxBorderBox)
            height -= Borders.Height() + Paddings.Height();
    }
    CollectItems();
    DetermineExplicitGrid();
    AutoPlace();

    const bool contentMode = (cb.SizeMode & TCb::kSizeModeContent) != 0;
    const bool stretchColumns = !contentMode && (css.JustifyContent == fjNormal || css.JustifyContent == fjFlexStart);
    const float columnGap = TovikGapVal(css.Rare().ColumnGap);
    const float rowGap = TovikGapVal(css.Rare().RowGap);
    const auto columnCount = static_cast<int32_t>(ColumnTracks->size());

    MeasureItems(cb, fmt, false);
    SizeTracks(*ColumnTracks, columnGap, *Items, true, width, true, stretchColumns);
    // Columns that overflow try again with the items' zero-width minimum.
    if (TrackSpanSize(*ColumnTracks, 0, columnCount) > width + 0.5f && MeasureItems(cb, fmt, true))
        SizeTracks(*ColumnTracks, columnGap, *Items, true, width, true, stretchColumns);
    if (!contentMode)
        JustifyTracks(*ColumnTracks, width, css.JustifyContent);
    if ((cb.SizeMode & TCb::kSizeModeWidthsOnly) != 0) {
        // Only widths are read of this layout: the answer is the columns' span, which the items'
        // contributions alone decide, whatever the items' layouts in their cells.
        Pos.Height = 0;
        return TrackSpanSize(*ColumnTracks, 0, columnCount);
    }

    for (const std::unique_ptr<TTovikGridItem>& item : *Items) {
        RenderItemInCell(*item, cb, fmt, false);
        item->OuterHeight = item->Box->MarginBoxHeight();
    }
    SizeTracks(*RowTracks, rowGap, *Items, false, height, !rowsIndefinite, false);
    bool again = false;
    for (const std::unique_ptr<TTovikGridItem>& item : *Items) {
        RenderItemInCell(*item, cb, fmt, true);
        const float outer = item->Box->MarginBoxHeight();
        if (outer > TrackSpanSize(*RowTracks, item->Placement.RowStart, item->Placement.RowEnd) + 0.01f) {
            item->OuterHeight = outer;
            again = true;
        }
    }
    if (again) {
        SizeTracks(*RowTracks, rowGap, *Items, false, height, !rowsIndefinite, false);
        for (const std::unique_ptr<TTovikGridItem>& item : *Items)
            RenderItemInCell(*item, cb, fmt, true);
    }
    PositionItems();
    // Relatively positioned items move from their places in their cells, leaving the tracks as
    // they are.
    for (const std::unique_ptr<TTovikGridItem>& item : *Items)
        item->Box->ShiftPlacedItem(width, cb.Height.ValueType == cbcAuto ? -1 : std::max(0.0f, height));
    Pos.Height = RowTracks->empty() ? 0 : RowTracks->back().StartOffset + RowTracks->back().BaseSize;
    return TrackSpanSize(*ColumnTracks, 0, columnCount);
}
