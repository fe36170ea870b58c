#include "Tovik.FlexItem.h"

#include "Tovik.Element.h"
#include "Tovik.RenderFlex.h"

#include <algorithm>
#include <cmath>

namespace {

using TCb = TTovikContainingBlockContext;

// The largest factor x 1000 kept: the style admits factors up to 10^9, and the sums of many items
// must stay well inside 64 bits.
constexpr double kMaxScaledFactor = 1e12;

// A flex factor x 1000, rounded with halves to even; fallback for a negative or undefined factor.
int64_t ScaledFactor(float factor, int64_t fallback) {
    if (!(factor >= 0))
        return fallback;
    return static_cast<int64_t>(TovikRound(std::min(static_cast<double>(factor) * 1000, kMaxScaledFactor)));
}

// A flex basis that counts as a length: not a keyword and not negative.
bool BasisIsLength(const TTovikCssLength& basis) {
    return !basis.IsPredefined() && !(basis.Val() < 0 && basis.Units() != cssUnitsCalc);
}

// The layouts that find an item's sizes before it is laid out at them only measure it. A row reads
// only widths of them.
constexpr uint32_t kMeasureContent = TCb::kSizeModeContent | TCb::kSizeModeMeasure;
constexpr uint32_t kMeasureContentWidths = kMeasureContent | TCb::kSizeModeWidthsOnly;
// The width an item's max-content width is measured in: wider than any content that does not fill
// the width it is given.
constexpr float kUnlimitedWidth = 1e6f;

TCb Measuring(const TCb& cb) {
    TCb result = cb;
    result.SizeMode |= TCb::kSizeModeMeasure;
    return result;
}

// A measure of which only widths are read (the answer, the box's width).
TCb MeasuringWidths(const TCb& cb) {
    TCb result = cb;
    result.SizeMode |= TCb::kSizeModeMeasure | TCb::kSizeModeWidthsOnly;
    return result;
}

// The line's layout of an item at its main size only measures it when placing it lays it out again.
uint32_t MeasureFlag(const TTovikFlexItem& item) {
    return item.PlaceLaysOutAgain() ? TCb::kSizeModeMeasure : 0;
}

// The alignments that keep the item's own cross size (RenderCrossFromCss); the rest stretch it.
bool AlignsWithoutStretch(int32_t align) {
    switch (align) {
    case faBaseline:
    case faCenter:
    case faStart:
    case faEnd:
    case faFlexStart:
    case faFlexEnd:
        return true;
    default:
        return false;
    }
}

// The box takes an exact width and height as its content box, whatever its content: a block
// container (RenderBlock's sizing) of content-box sizing, without an aspect ratio, that is no list
// item (whose marker image may make it taller).
bool TakesExactSize(const TTovikRenderItem& box) {
    const TTovikCssProperties& css = box.Css();
    return dynamic_cast<const TTovikRenderBlock*>(&box) != nullptr && css.BoxSizing != bxBorderBox &&
           !(css.Rare().AspectRatio > 0) && css.Display != tdListItem;
}

// A stretched item's cross size (CSS Flexbox §9.4, step 11): the line's, clamped by the item's min
// and max cross sizes. size and the lengths measure the same box (the border box for box-sizing
// border-box); a percentage of a container whose size is not definite sets no limit.
float ClampStretched(float size, const TTovikCssLength& minSize, const TTovikCssLength& maxSize,
                     const TTovikTypedPixel& containing, bool vertical) {
    const auto limits = [&containing](const TTovikCssLength& length) {
        return !length.IsPredefined() && (containing.ValueType != cbcAuto || !length.PercentRelative());
    };
    const uint64_t before = TovikPercentResolutions();
    if (limits(maxSize))
        size = std::min(size, maxSize.CalcPercent(containing.Value));
    if (limits(minSize))
        size = std::max(size, minSize.CalcPercent(containing.Value));
    if (vertical)
        TovikCountHeightPercentagesSince(before);
    return size;
}

} // namespace

// ---- TTovikFlexItem ----

TTovikFlexItem::TTovikFlexItem(TTovikRenderItem* box) : Box(box) {
    MaxSize.Init(0);
    AutoMarginMainStart.Init(0);
    AutoMarginMainEnd.Init(0);
}

TTovikFlexItem::~TTovikFlexItem() = default;

bool TTovikFlexItem::BorderBox() const {
    return Box->Css().BoxSizing == bxBorderBox;
}

float TTovikFlexItem::Measure(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    const TTovikMargins margins = Box->Margins;
    const TTovikMargins paddings = Box->Paddings;
    const TTovikMargins borders = Box->Borders;
    const float answer = Box->Render(0, 0, cb, fmt, false);
    const float measuredOutlines = Box->ContentOffsetWidth();
    Box->Margins = margins;
    Box->Paddings = paddings;
    Box->Borders = borders;
    return answer - measuredOutlines + Box->ContentOffsetWidth();
}

float TTovikFlexItem::ItemOutlineWidth() const {
    const float margins = Box->Margins.Left + Box->Margins.Right;
    return BorderBox() ? margins : margins + Box->Borders.Width() + Box->Paddings.Width();
}

float TTovikFlexItem::ItemOutlineHeight() const {
    const float margins = Box->Margins.Top + Box->Margins.Bottom;
    return BorderBox() ? margins : margins + Box->Borders.Height() + Box->Paddings.Height();
}

void TTovikFlexItem::Init(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt, int32_t alignItems) {
    const TTovikCssProperties& css = Box->Css();
    Grow = ScaledFactor(css.Rare().FlexGrow, 0);
    Shrink = ScaledFactor(css.Rare().FlexShrink, 1000);
    Box->CalcOutlines(cb.RenderWidth.Value);
    Order = css.Rare().Order;
    Align = css.AlignSelf != faAuto ? css.AlignSelf : alignItems;
    DirectionSpecificInit(cb, fmt);
    MainSize = BaseSize;
    if (MainSize < MinSize)
        MainSize = MinSize;
    else if (!MaxSize.IsDefault() && MainSize > MaxSize.Value)
        MainSize = MaxSize.Value;
    Frozen = false;
}

int TTovikFlexItem::CompareTo(const TTovikFlexItem& other) const {
    if (Order != other.Order)
        return Order < other.Order ? -1 : 1;
    if (Index != other.Index)
        return Index < other.Index ? -1 : 1;
    return 0;
}

void TTovikFlexItem::RenderCrossFromCss(TTovikFlexLine&, const TTovikContainingBlockContext&,
                                        TTovikFormattingContext*) {}

bool TTovikFlexItem::PlaceLaysOutAgain() const {
    // Auto cross margins place the box as it is (ApplyCrossAutoMargins).
    if (AutoMarginCrossStart || AutoMarginCrossEnd)
        return false;
    return AlignsWithoutStretch(Align) ? CrossFromCssLaysOutAgain() : StretchLaysOutAgain();
}

void TTovikFlexItem::Place(float p, TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                           TTovikFormattingContext* fmt) {
    ApplyMainAutoMargins();
    SetMainPosition(p);
    if (ApplyCrossAutoMargins(line.CrossStart, line.CrossSize))
        return;
    if (AlignsWithoutStretch(Align))
        RenderCrossFromCss(line, cb, fmt);
    const auto atStart = [&] { SetCrossPosition(line.CrossStart); };
    const auto atEnd = [&] { SetCrossPosition(line.CrossStart + line.CrossSize - GetElCrossSize()); };
    switch (Align) {
    case faBaseline:
        AlignBaseline(line, cb, fmt);
        break;
    case faCenter:
        SetCrossPosition(line.CrossStart + line.CrossSize / 2 - GetElCrossSize() / 2);
        break;
    case faStart:
        atStart();
        break;
    case faEnd:
        atEnd();
        break;
    case faFlexStart:
        line.WrapReverse ? atEnd() : atStart();
        break;
    case faFlexEnd:
        line.WrapReverse ? atStart() : atEnd();
        break;
    default:
        AlignStretch(line, cb, fmt);
        break;
    }
}

// ---- Rows: main axis x, cross axis y ----

void TTovikFlexItemRow::ApplyMainAutoMargins() {
    if (!AutoMarginMainStart.IsDefault()) {
        Box->Pos.X += AutoMarginMainStart.Value - Box->Margins.Left;
        Box->Margins.Left = AutoMarginMainStart.Value;
    }
    if (!AutoMarginMainEnd.IsDefault())
        Box->Margins.Right = AutoMarginMainEnd.Value;
}

bool TTovikFlexItemRow::ApplyCrossAutoMargins(float crossStart, float crossSize) {
    const int flags = (AutoMarginCrossStart ? 1 : 0) + (AutoMarginCrossEnd ? 1 : 0);
    if (flags == 0)
        return false;
    const float share = std::max(0.0f, (crossSize - GetElCrossSize()) / static_cast<float>(flags));
    if (AutoMarginCrossStart)
        Box->Margins.Top = share;
    if (AutoMarginCrossEnd)
        Box->Margins.Bottom = share;
    Box->Pos.Y = crossStart + Box->ContentOffsetTop();
    return true;
}

void TTovikFlexItemRow::SetMainPosition(float position) {
    Box->Pos.X = position + Box->ContentOffsetLeft();
}

void TTovikFlexItemRow::SetCrossPosition(float position) {
    Box->Pos.Y = position + Box->ContentOffsetTop();
}

float TTovikFlexItemRow::GetElMainSize() const {
    return Box->MarginBoxWidth();
}

float TTovikFlexItemRow::GetElCrossSize() const {
    return Box->MarginBoxHeight();
}

void TTovikFlexItemRow::DirectionSpecificInit(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = Box->Css();
    const float w = cb.RenderWidth.Value;
    if (css.Margins.Left.IsPredefined())
        AutoMarginMainStart.SetValue(0);
    if (css.Margins.Right.IsPredefined())
        AutoMarginMainEnd.SetValue(0);
    AutoMarginCrossStart = css.Margins.Top.IsPredefined();
    AutoMarginCrossEnd = css.Margins.Bottom.IsPredefined();

    // The narrowest layout: as wide as the box's own margins, borders and paddings. That width is
    // the box's own whatever the room the container is offered, so nothing decided inside it
    // follows that room.
    float minContent = 0;
    bool minContentKnown = false;
    const auto layOutNarrowest = [&] {
        const TTovikRoomCount room = TTovikRoomCount::Now();
        minContent = Measure(cb.NewWidth(Box->ContentOffsetWidth(), kMeasureContentWidths), fmt);
        room.TakeBackSince();
        minContentKnown = true;
        return minContent;
    };
    if (!css.MinWidth.IsPredefined()) {
        MinSize = css.MinWidth.CalcPercent(w) + ItemOutlineWidth();
    } else {
        layOutNarrowest();
        // CSS Flexible Box Layout's automatic minimum size is the content's minimum width, never
        // more than the item's specified width: a width:100% item holding a long unbreakable line
        // stays as wide as its container, and its text wraps there; two width:100px items in a
        // 100px row shrink to 50 each.
        const bool ownContent = !css.Width.IsPredefined() && Box->IntrinsicMinWidth <= 0 && Box->ContentSize.Width >= 0;
        MinSize = Box->ContentOffsetWidth() + (ownContent ? Box->ContentSize.Width : Box->GetIntrinsicMinWidth());
        if (!css.Width.IsPredefined())
            MinSize = std::min(MinSize, css.Width.CalcPercent(w) + ItemOutlineWidth());
    }
    if (!css.MaxWidth.IsPredefined())
        MaxSize.SetValue(css.MaxWidth.CalcPercent(w) + ItemOutlineWidth());
    if (css.MinWidth.IsPredefined() && css.MinWidth.Predef() == skAuto)
        MaxSize.ClampMax(MinSize);

    const TTovikCssLength& basis = css.Rare().FlexBasis;
    const auto withinRow = [&] {
        Measure(cb.NewWidth(w, kMeasureContentWidths), fmt);
        return Box->MarginBoxWidth();
    };
    // The max-content width: the content with its lines as long as they are written. A layout within
    // the row that ended no line and placed no float for want of room is that already. Otherwise the
    // content is laid out with no limit on the width, unless it follows the width offered
    // (percentages, or boxes that fill the line such as right floats): such content has no width of
    // its own and keeps the one within the row. Each case costs at most one layout more, at one width
    // whatever the row's, so nested rows stay a bounded number of layouts per level.
    const auto maxContent = [&] {
        const TTovikRoomCount room = TTovikRoomCount::Now();
        const float within = withinRow();
        if (!room.FollowedSince() || TovikRoomPercentages() != room.Percentages)
            return within;
        const uint64_t percentages = TovikRoomPercentages();
        Measure(cb.NewWidth(kUnlimitedWidth, kMeasureContent), fmt);
        const float width = Box->MarginBoxWidth();
        return TovikRoomPercentages() == percentages && width < kUnlimitedWidth / 2 ? width : within;
    };
    // The width a content-mode layout answers already holds the box's margins, borders and
    // paddings: it is the outer size as it stands.
    if (BasisIsLength(basis)) {
        BaseSize = basis.CalcPercent(w) + ItemOutlineWidth();
    } else {
        switch (basis.IsPredefined() ? basis.Predef() : fbAuto) {
        case fbAuto:
            BaseSize = !css.Width.IsPredefined() ? css.Width.CalcPercent(w) + ItemOutlineWidth() : withinRow();
            break;
        case fbContent:
        case fbMaxContent:
            // content sizes the item by its max-content width (CSS Flexbox §9.2, step 3E), beyond
            // the row when its lines are longer.
            BaseSize = maxContent();
            break;
        case fbFitContent:
            // fit-content is the max-content width within the row's, never below the min-content.
            BaseSize = withinRow();
            break;
        case fbMinContent:
            BaseSize = minContentKnown ? minContent : layOutNarrowest();
            break;
        default:
            BaseSize = 0;
            break;
        }
    }
    ScaledShrink = static_cast<float>(Shrink) * (BaseSize - ItemOutlineWidth());
}

bool TTovikFlexItemRow::StretchLaysOutAgain() const {
    return Box->Css().Height.IsPredefined();
}

void TTovikFlexItemRow::AlignStretch(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                                     TTovikFormattingContext* fmt) {
    SetCrossPosition(line.CrossStart);
    if (StretchLaysOutAgain()) {
        const float bpH = BorderBox() ? Box->Borders.Width() + Box->Paddings.Width() : 0;
        const float bpV = BorderBox() ? Box->Borders.Height() + Box->Paddings.Height() : 0;
        const TTovikCssProperties& css = Box->Css();
        const float height = ClampStretched(line.CrossSize - Box->ContentOffsetHeight() + bpV, css.MinHeight,
                                            css.MaxHeight, cb.Height, true);
        Box->Render(
            Box->MarginBoxLeft(), Box->MarginBoxTop(),
            cb.NewWidthHeight(Box->Pos.Width + bpH, height, TCb::kSizeModeExactWidth | TCb::kSizeModeExactHeight), fmt,
            false);
    }
    ApplyMainAutoMargins();
}

void TTovikFlexItemRow::AlignBaseline(TTovikFlexLine& line, const TTovikContainingBlockContext&,
                                      TTovikFormattingContext*) {
    SetCrossPosition(line.FirstBaseline.GetOffsetFromTop(line.CrossSize) + line.CrossStart - Box->GetFirstBaseline());
}

// ---- Columns: main axis y, cross axis x ----

void TTovikFlexItemColumn::ApplyMainAutoMargins() {
    if (!AutoMarginMainStart.IsDefault()) {
        Box->Pos.Y += AutoMarginMainStart.Value - Box->Margins.Top;
        Box->Margins.Top = AutoMarginMainStart.Value;
    }
    if (!AutoMarginMainEnd.IsDefault())
        Box->Margins.Bottom = AutoMarginMainEnd.Value;
}

bool TTovikFlexItemColumn::ApplyCrossAutoMargins(float crossStart, float crossSize) {
    const int flags = (AutoMarginCrossStart ? 1 : 0) + (AutoMarginCrossEnd ? 1 : 0);
    if (flags == 0)
        return false;
    const float share = std::max(0.0f, (crossSize - GetElCrossSize()) / static_cast<float>(flags));
    if (AutoMarginCrossStart)
        Box->Margins.Left = share;
    if (AutoMarginCrossEnd)
        Box->Margins.Right = share;
    Box->Pos.X = crossStart + Box->ContentOffsetLeft();
    return true;
}

void TTovikFlexItemColumn::SetMainPosition(float position) {
    Box->Pos.Y = position + Box->ContentOffsetTop();
}

void TTovikFlexItemColumn::SetCrossPosition(float position) {
    Box->Pos.X = position + Box->ContentOffsetLeft();
}

float TTovikFlexItemColumn::GetElMainSize() const {
    return Box->MarginBoxHeight();
}

float TTovikFlexItemColumn::GetElCrossSize() const {
    return Box->MarginBoxWidth();
}

void TTovikFlexItemColumn::DirectionSpecificInit(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = Box->Css();
    const float h = cb.Height.Value;
    const bool autoHeight = cb.Height.ValueType == cbcAuto;
    if (css.Margins.Top.IsPredefined())
        AutoMarginMainStart.SetValue(0);
    if (css.Margins.Bottom.IsPredefined())
        AutoMarginMainEnd.SetValue(0);
    AutoMarginCrossStart = css.Margins.Left.IsPredefined();
    AutoMarginCrossEnd = css.Margins.Right.IsPredefined();

    // The item's height at the width it is laid out at: a stretched item's in the container's
    // width, an item that is not stretched at the width it asks there (as TTovikFlexLine::Init
    // lays it out).
    const bool ownWidth = KeepsTheWidthItAsks();
    const auto fitContent = [&] {
        if (!ownWidth) {
            Box->Render(0, 0, Measuring(cb), fmt, false);
            return Box->MarginBoxHeight();
        }
        const float asked = Box->Render(0, 0, MeasuringWidths(cb), fmt, false);
        Box->Render(0, 0, cb.NewWidth(ExactWidth(asked), TCb::kSizeModeExactWidth | TCb::kSizeModeMeasure), fmt, false);
        return Box->MarginBoxHeight();
    };
    if (!css.MinHeight.IsPredefined()) {
        // A percentage of a container whose height waits on its items sets no minimum, as in a
        // block (CSS 2.1 §10.7: it is taken as 0).
        const bool resolves = !(css.MinHeight.PercentRelative() && autoHeight);
        MinSize = (resolves ? TovikHeightPercent(css.MinHeight, h) : 0) + ItemOutlineHeight();
    } else if (css.Height.IsPredefined() && (ownWidth || StretchedToTheRoom(cb))) {
        // CSS Flexible Box Layout's automatic minimum size of an item of auto height is its content's
        // height at the width it is given (its min-content height). An item that keeps the width it
        // asks, or a stretched item of a single-line column (given the container's width), is
        // measured at that width for its base size: that layout, remembered for the pass, tells
        // both, whatever room the container was measured in.
        MinSize = fitContent();
    } else {
        Measure(cb.NewWidth(cb.RenderWidth.Value, kMeasureContent), fmt);
        MinSize = Box->MarginBoxHeight();
        // As in a row: the content's height, never more than the item's specified height.
        if (!css.Height.IsPredefined() && Box->ContentSize.Height >= 0)
            MinSize = std::min(MinSize, Box->ContentOffsetHeight() + Box->ContentSize.Height);
    }
    if (!css.MaxHeight.IsPredefined() && !(css.MaxHeight.PercentRelative() && autoHeight))
        MaxSize.SetValue(TovikHeightPercent(css.MaxHeight, h) + ItemOutlineHeight());
    if (css.MinHeight.IsPredefined() && css.MinHeight.Predef() == skAuto)
        MaxSize.ClampMax(MinSize);

    const TTovikCssLength& basis = css.Rare().FlexBasis;
    if (BasisIsLength(basis)) {
        if (autoHeight && (basis.PercentRelative() || basis.Val() == 0))
            BaseSize = fitContent();
        else if (basis.PercentRelative())
            BaseSize = TovikHeightPercent(basis, h) + ItemOutlineHeight();
        else
            BaseSize = TovikRound(TovikHeightPercent(basis, h)) + ItemOutlineHeight();
    } else {
        switch (basis.IsPredefined() ? basis.Predef() : fbAuto) {
        case fbAuto:
            if (!css.Height.IsPredefined() && (!css.Height.PercentRelative() || !autoHeight))
                BaseSize = TovikHeightPercent(css.Height, h) + ItemOutlineHeight();
            else
                BaseSize = fitContent();
            break;
        case fbContent:
        case fbFitContent:
        case fbMaxContent:
            BaseSize = fitContent();
            break;
        case fbMinContent:
            BaseSize = MinSize;
            break;
        default:
            BaseSize = 0;
            break;
        }
    }
    ScaledShrink = static_cast<float>(Shrink) * (BaseSize - ItemOutlineHeight());
}

bool TTovikFlexItemColumn::KeepsTheWidthItAsks() const {
    return Box->Css().Width.IsPredefined() &&
           (AlignsWithoutStretch(Align) || AutoMarginCrossStart || AutoMarginCrossEnd);
}

float TTovikFlexItemColumn::ExactWidth(float asked) const {
    return asked - Box->ContentOffsetWidth() + (BorderBox() ? Box->Borders.Width() + Box->Paddings.Width() : 0);
}

bool TTovikFlexItemColumn::StretchedToTheRoom(const TTovikContainingBlockContext& cb) const {
    const auto* container = dynamic_cast<const TTovikRenderFlex*>(Box->ParentItem());
    return Box->Css().Width.IsPredefined() && !AlignsWithoutStretch(Align) && !Box->Css().Margins.Left.IsPredefined() &&
           !Box->Css().Margins.Right.IsPredefined() && container != nullptr && container->SingleLineColumn(cb);
}

float TTovikFlexItemColumn::StretchWidth(const TTovikFlexLine& line) const {
    const float bpH = BorderBox() ? Box->Borders.Width() + Box->Paddings.Width() : 0;
    return line.CrossSize - Box->ContentOffsetWidth() + bpH;
}

float TTovikFlexItemColumn::StretchHeight() const {
    const float bpV = BorderBox() ? Box->Borders.Height() + Box->Paddings.Height() : 0;
    return MainSize - Box->ContentOffsetHeight() + bpV;
}

void TTovikFlexItemColumn::AlignStretch(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                                        TTovikFormattingContext* fmt) {
    // A box with a width of its own keeps it; the others take the line's cross size within their
    // min and max widths.
    const TTovikCssProperties& css = Box->Css();
    const bool stretched = css.Width.IsPredefined();
    const uint32_t mode = stretched ? TCb::kSizeModeExactWidth | TCb::kSizeModeExactHeight : TCb::kSizeModeExactHeight;
    const float width = stretched ? ClampStretched(StretchWidth(line), css.MinWidth, css.MaxWidth, cb.Width, false)
                                  : StretchWidth(line);
    Box->Render(line.CrossStart, Box->MarginBoxTop(), cb.NewWidthHeight(width, StretchHeight(), mode), fmt, false);
    ApplyMainAutoMargins();
}

void TTovikFlexItemColumn::AlignBaseline(TTovikFlexLine& line, const TTovikContainingBlockContext&,
                                         TTovikFormattingContext*) {
    // Baselines are not shared across columns.
    if (line.WrapReverse)
        SetCrossPosition(line.CrossStart + line.CrossSize - GetElCrossSize());
    else
        SetCrossPosition(line.CrossStart);
}

bool TTovikFlexItemColumn::CrossFromCssLaysOutAgain() const {
    return !Box->Css().Width.IsPredefined();
}

void TTovikFlexItemColumn::RenderCrossFromCss(TTovikFlexLine& line, const TTovikContainingBlockContext& cb,
                                              TTovikFormattingContext* fmt) {
    if (!CrossFromCssLaysOutAgain())
        return;
    Box->Render(Box->MarginBoxLeft(), Box->MarginBoxTop(),
                cb.NewWidthHeight(StretchWidth(line), StretchHeight(), TCb::kSizeModeExactHeight), fmt, false);
}

float TovikColumnItemWidth(TTovikRenderItem& box, const TTovikContainingBlockContext& cb,
                           TTovikFormattingContext* fmt) {
    const float asked = box.Render(0, 0, Measuring(cb), fmt, false) - box.ContentOffsetWidth();
    if (TakesExactSize(box))
        return std::max(asked, 0.0f) + box.ContentOffsetWidth();
    const bool borderBox = box.Css().BoxSizing == bxBorderBox;
    const float width = asked + (borderBox ? box.Borders.Width() + box.Paddings.Width() : 0);
    const float height =
        std::max(box.Pos.Height, 0.0f) + (borderBox ? box.Borders.Height() + box.Paddings.Height() : 0);
    box.Render(
        0, 0,
        cb.NewWidthHeight(width, height, TCb::kSizeModeExactWidth | TCb::kSizeModeExactHeight | TCb::kSizeModeMeasure),
        fmt, false);
    return box.MarginBoxWidth();
}

// ---- TTovikFlexLine ----

TTovikFlexLine::TTovikFlexLine(bool reverseMain, bool wrapReverse)
    : ReverseMain(reverseMain), WrapReverse(wrapReverse) {}

TTovikFlexLine::~TTovikFlexLine() = default;

float TTovikFlexLine::TotalMainGap() const {
    return Gap > 0 && Items.size() >= 2 ? static_cast<float>(Items.size() - 1) * Gap : 0;
}

void TTovikFlexLine::Init(float m, bool skipDistribution, bool isRow, const TTovikContainingBlockContext& cb,
                          TTovikFormattingContext* fmt) {
    if (!skipDistribution)
        DistributeFreeSpace(m - TotalMainGap());
    MainSize = CrossSize = 0;
    FirstBaseline.SetValues(0, tbtNone);
    LastBaseline.SetValues(0, tbtNone);

    if (!isRow) {
        bool hasLimit = false;
        float limit = 0;
        if (cb.Width.ValueType != cbcAuto) {
            hasLimit = true;
            limit = cb.Width.Value;
        }
        if (cb.MaxWidth.ValueType != cbcNone) {
            limit = hasLimit ? std::min(limit, cb.MaxWidth.Value) : cb.MaxWidth.Value;
            hasLimit = true;
        }
        for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
            TTovikRenderItem* box = item->Box;
            // Of the measure that found the item's base size, only the width it asks is read here.
            const bool ownWidth = static_cast<const TTovikFlexItemColumn&>(*item).KeepsTheWidthItAsks();
            const float r = box->Render(0, 0, ownWidth ? MeasuringWidths(cb) : Measuring(cb), fmt, false);
            // The exact sizes of a border-box item hold its borders and paddings, as in AlignStretch.
            const float width =
                r - box->ContentOffsetWidth() + (item->BorderBox() ? box->Borders.Width() + box->Paddings.Width() : 0);
            const float height = item->MainSize - box->ContentOffsetHeight() +
                                 (item->BorderBox() ? box->Borders.Height() + box->Paddings.Height() : 0);
            if (item->PlaceLaysOutAgain() && TakesExactSize(*box)) {
                // Placing the item lays it out for good at its final width: a layout at this one
                // would only tell the sizes it was given.
                MainSize += std::max(height, 0.0f) + box->ContentOffsetHeight();
                CrossSize = std::max(CrossSize, std::max(width, 0.0f) + box->ContentOffsetWidth());
                continue;
            }
            box->Render(0, 0,
                        cb.NewWidthHeight(width, height,
                                          TTovikContainingBlockContext::kSizeModeExactWidth |
                                              TTovikContainingBlockContext::kSizeModeExactHeight | MeasureFlag(*item)),
                        fmt, false);
            MainSize += box->MarginBoxHeight();
            CrossSize = std::max(CrossSize, box->MarginBoxWidth());
        }
        if (hasLimit)
            CrossSize = std::min(CrossSize, limit);
        return;
    }

    bool hasLimit = false;
    float limit = 0;
    if (cb.Height.ValueType != cbcAuto) {
        hasLimit = true;
        limit = cb.Height.Value;
    }
    if (cb.MaxHeight.ValueType != cbcNone) {
        limit = hasLimit ? std::min(limit, cb.MaxHeight.Value) : cb.MaxHeight.Value;
        hasLimit = true;
    }
    if (hasLimit && cb.MinHeight.ValueType != cbcNone)
        limit = std::max(limit, cb.MinHeight.Value);
    float topmost = 0;
    float bottommost = 0;
    float tallest = 0;
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        TTovikRenderItem* box = item->Box;
        box->Render(0, 0,
                    cb.NewWidth(item->MainSize - item->ItemOutlineWidth(),
                                TTovikContainingBlockContext::kSizeModeExactWidth | MeasureFlag(*item)),
                    fmt, false);
        if (item->Align == faBaseline) {
            FirstBaseline.BaselineType = WrapReverse ? tbtLast : tbtFirst;
            const float b = -box->GetFirstBaseline();
            const float a = box->MarginBoxHeight() + b;
            topmost = std::min(topmost, b);
            bottommost = std::max(bottommost, a);
        } else {
            tallest = std::max(tallest, box->MarginBoxHeight());
        }
        MainSize += box->MarginBoxWidth();
    }
    CrossSize = std::max(bottommost - topmost, tallest);
    if (hasLimit)
        CrossSize = std::min(CrossSize, limit);
    if (FirstBaseline.BaselineType == tbtFirst)
        FirstBaseline.Value = -topmost;
    else if (FirstBaseline.BaselineType == tbtLast)
        FirstBaseline.Value = bottommost;
}

void TTovikFlexLine::DistributeFreeSpace(float freeSpace) {
    if (freeSpace <= MainSize - TotalMainGap())
        DistributeFreeSpaceShrink(freeSpace);
    else
        DistributeFreeSpaceGrow(freeSpace);
}

void TTovikFlexLine::DistributeFreeSpaceGrow(float freeSpace) {
    float initial = freeSpace;
    bool allFrozen = true;
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        if (item->Grow == 0 || item->MainSize < item->BaseSize) {
            item->Frozen = true;
            item->Violation = 1;
            initial -= item->MainSize;
        } else {
            initial -= item->BaseSize;
            allFrozen = false;
        }
    }
    if (allFrozen)
        return;
    // Every round freezes at least one item, so there are at most as many rounds as items.
    for (std::size_t round = 0; round <= Items.size(); ++round) {
        float remaining = freeSpace;
        int64_t growSum = 0;
        for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
            remaining -= item->Frozen ? item->MainSize : item->BaseSize;
            if (!item->Frozen)
                growSum += item->Grow;
        }
        // Factors summing to less than 1 take only that part of the initial free space.
        if (growSum < 1000)
            remaining = std::min(remaining, static_cast<float>(growSum) * initial / 1000);
        if (remaining != 0 && growSum > 0)
            for (const std::unique_ptr<TTovikFlexItem>& item : Items)
                if (!item->Frozen)
                    item->MainSize =
                        item->BaseSize + static_cast<float>(item->Grow) * remaining / static_cast<float>(growSum);
        if (FixMinMaxViolations())
            return;
    }
}

void TTovikFlexLine::DistributeFreeSpaceShrink(float freeSpace) {
    float initial = freeSpace;
    bool allFrozen = true;
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        if (item->Shrink == 0 || item->BaseSize < item->MainSize) {
            item->Frozen = true;
            item->Violation = 1;
            initial -= item->MainSize;
        } else {
            initial -= item->BaseSize;
            allFrozen = false;
        }
    }
    if (allFrozen)
        return;
    for (std::size_t round = 0; round <= Items.size(); ++round) {
        float remaining = freeSpace;
        int64_t shrinkSum = 0;
        float scaledSum = 0;
        for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
            remaining -= item->Frozen ? item->MainSize : item->BaseSize;
            if (!item->Frozen) {
                shrinkSum += item->Shrink;
                scaledSum += item->ScaledShrink;
            }
        }
        if (shrinkSum < 1000)
            remaining = std::max(remaining, static_cast<float>(shrinkSum) * initial / 1000);
        if (remaining != 0 && scaledSum != 0)
            for (const std::unique_ptr<TTovikFlexItem>& item : Items)
                if (!item->Frozen)
                    item->MainSize = item->BaseSize + remaining * item->ScaledShrink / scaledSum;
        if (FixMinMaxViolations())
            return;
    }
}

bool TTovikFlexLine::FixMinMaxViolations() {
    float total = 0;
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        if (item->Frozen)
            continue;
        if (item->MainSize < item->MinSize) {
            total += item->MinSize - item->MainSize;
            item->MainSize = item->MinSize;
            item->Violation = 2;
        } else if (!item->MaxSize.IsDefault() && item->MainSize > item->MaxSize.Value) {
            total += item->MaxSize.Value - item->MainSize;
            item->MainSize = item->MaxSize.Value;
            item->Violation = 3;
        }
    }
    if (total == 0) {
        for (const std::unique_ptr<TTovikFlexItem>& item : Items)
            item->Frozen = true;
        return true;
    }
    const uint8_t kind = total > 0 ? 2 : 3;
    bool done = true;
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        if (item->Frozen)
            continue;
        if (item->Violation == kind) {
            item->Frozen = true;
        } else {
            item->Violation = 0;
            done = false;
        }
    }
    return done;
}

bool TTovikFlexLine::DistributeMainAutoMargins(float freeSpace) {
    if (!(freeSpace > 0) || (NumAutoMarginMainStart == 0 && NumAutoMarginMainEnd == 0))
        return false;
    const float share = freeSpace / static_cast<float>(NumAutoMarginMainStart + NumAutoMarginMainEnd);
    for (const std::unique_ptr<TTovikFlexItem>& item : Items) {
        if (!item->AutoMarginMainStart.IsDefault()) {
            item->AutoMarginMainStart.SetValue(share);
            item->MainSize += share;
        }
        if (!item->AutoMarginMainEnd.IsDefault()) {
            item->AutoMarginMainEnd.SetValue(share);
            item->MainSize += share;
        }
    }
    MainSize += freeSpace;
    return true;
}

float TTovikFlexLine::CalculateItemsPosition(float m, int32_t justifyContent, bool isRow,
                                             const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    float freeSpace = m - MainSize - TotalMainGap();
    DistributeMainAutoMargins(freeSpace);
    freeSpace = m - MainSize - TotalMainGap();

    const std::size_t count = Items.size();
    const auto n = static_cast<float>(count);
    int32_t j = justifyContent;
    if (j == fjSpaceBetween && (count == 1 || freeSpace < 0))
        j = fjFlexStart;
    else if ((j == fjSpaceAround || j == fjSpaceEvenly) && (count == 1 || freeSpace < 0))
        j = fjCenter;
    else if (!isRow && (j == fjLeft || j == fjRight))
        j = fjStart;

    float offset = 0;
    float spacing = 0;
    float before = 0;
    float remainder = 0;
    switch (j) {
    case fjFlexEnd:
        offset = ReverseMain ? 0 : freeSpace;
        break;
    case fjCenter:
        offset = freeSpace / 2;
        break;
    case fjSpaceBetween:
        if (count > 1) {
            spacing = freeSpace / (n - 1);
            remainder = freeSpace - (n - 1) * spacing;
        }
        break;
    case fjSpaceAround:
        spacing = freeSpace / (2 * n);
        before = spacing;
        remainder = freeSpace - n * spacing * 2;
        break;
    case fjStart:
    case fjLeft:
        offset = 0;
        break;
    case fjEnd:
    case fjRight:
        offset = freeSpace;
        break;
    case fjSpaceEvenly:
        before = freeSpace / (n + 1);
        remainder = freeSpace - (n + 1) * before;
        break;
    default: // normal, flex-start, stretch
        offset = ReverseMain ? freeSpace : 0;
        break;
    }

    // The remainder is what the even shares leave over; it is handed out a whole pixel at a time,
    // never its rounding noise.
    float bottom = 0;
    for (std::size_t i = 0; i < count; ++i) {
        TTovikFlexItem& item = *Items[i];
        offset += before;
        if (i > 0 && Gap > 0)
            offset += Gap;
        if (before > 0 && remainder >= 1) {
            offset += 1;
            remainder -= 1;
        }
        item.Place(offset, *this, cb, fmt);
        offset += item.GetElMainSize() + spacing;
        bottom = std::max(bottom, item.Box->MarginBoxBottom());
        if (spacing > 0 && remainder >= 1) {
            offset += 1;
            remainder -= 1;
        }
    }
    return bottom;
}
