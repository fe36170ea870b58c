#include "Tovik.RenderFlex.h"

#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.HtmlTag.h"

#include <algorithm>
#include <utility>

namespace {

using TCb = TTovikContainingBlockContext;

// The width a max-content measure lays content out in: wider than any content that does not fill
// the width it is given.
constexpr float kUnlimitedWidth = 1e6f;
// A content that asks this much less than its room fits it whatever rounding the room went through.
constexpr float kFitMargin = 0.01f;

bool IsAbsoluteOrFixed(const TTovikCssProperties& css) {
    return css.Position == epAbsolute || css.Position == epFixed;
}

// The height lowered to cb's max height, then raised to its min height.
float ClampHeight(float height, const TCb& cb) {
    if (cb.MaxHeight.ValueType != cbcNone)
        height = std::min(height, cb.MaxHeight.Value);
    if (cb.MinHeight.ValueType != cbcNone)
        height = std::max(height, cb.MinHeight.Value);
    return height;
}

std::unique_ptr<TTovikRenderNode> MakeFlex(TTovikElement* element) {
    return std::make_unique<TTovikRenderFlex>(element);
}

// box, or the box its Init answers in its place (box is then freed).
std::unique_ptr<TTovikRenderNode> Initialised(std::unique_ptr<TTovikRenderNode> box, TTovikRenderNode* parent) {
    box->Parent = parent;
    if (std::unique_ptr<TTovikRenderNode> replacement = box->Init())
        return replacement;
    return box;
}

} // namespace

float TovikGapVal(const TTovikCssLength& gap) {
    return gap.IsPredefined() || !(gap.Val() > 0) ? 0 : gap.Val();
}

void TovikConvertInlines(TTovikRenderBlock& container) {
    if (container.Element != nullptr)
        container.Element->AddRender(&container);
    TTovikDocument* document = container.Element != nullptr ? container.Element->GetDocument() : nullptr;
    TTovikRenderNodeList result;
    TTovikRenderNodeList pending;
    // An anonymous block of element's around boxes, initialised.
    const auto wrap = [&](TTovikElement* element, TTovikRenderNodeList boxes) {
        if (document == nullptr) {
            for (std::unique_ptr<TTovikRenderNode>& box : boxes)
                result.push_back(Initialised(std::move(box), &container));
            return;
        }
        TTovikElement* anonymous = document->RegisterElement(TTovikHtmlTag::CreateAnonymous(element, "display: block"));
        auto block = std::make_unique<TTovikRenderBlock>(anonymous);
        // The block's own initialisation initialises the boxes it holds.
        for (std::unique_ptr<TTovikRenderNode>& box : boxes)
            block->AddChild(std::move(box));
        result.push_back(Initialised(std::move(block), &container));
    };
    const auto flush = [&] {
        while (!pending.empty() && pending.back()->Element != nullptr && pending.back()->Element->IsSpace())
            pending.pop_back();
        if (!pending.empty())
            wrap(container.Element, std::move(pending));
        pending.clear();
    };
    for (std::unique_ptr<TTovikRenderNode>& child : container.TakeChildren()) {
        const TTovikElement* element = child->Element;
        if (element != nullptr && element->Css().Display == tdInlineText) {
            if (!(pending.empty() && element->IsWhiteSpace()))
                pending.push_back(std::move(child));
            continue;
        }
        flush();
        if (element != nullptr && element->IsBlockBox())
            result.push_back(Initialised(std::move(child), &container));
        else if (element != nullptr) {
            // The box's element is read before the list moves into the call: the order in which a
            // call's arguments are evaluated is unspecified.
            TTovikElement* owner = child->Element;
            TTovikRenderNodeList own;
            own.push_back(std::move(child));
            wrap(owner, std::move(own));
        }
    }
    flush();
    for (std::unique_ptr<TTovikRenderNode>& box : result)
        container.AddChild(std::move(box));
}

void InitRenderFlex() {
    g_tovikRenderFlexClass = MakeFlex;
}

void FinalizeRenderFlex() {
    g_tovikRenderFlexClass = nullptr;
}

TTovikRenderFlex::~TTovikRenderFlex() = default;

std::unique_ptr<TTovikRenderNode> TTovikRenderFlex::Init() {
    TovikConvertInlines(*this);
    return nullptr;
}

std::unique_ptr<TTovikRenderItem> TTovikRenderFlex::Clone() const {
    return std::make_unique<TTovikRenderFlex>(Element);
}

std::vector<std::unique_ptr<TTovikFlexLine>>
TTovikRenderFlex::GetLines(float m, const TCb& cb, TTovikFormattingContext* fmt, bool isRow, bool singleLine) {
    const TTovikCssProperties& css = Css();
    const bool reverseMain = isRow ? css.FlexDirection == fdRowReverse : css.FlexDirection == fdColumnReverse;
    const bool wrapReverse = css.FlexWrap == fwWrapReverse;
    const float gap = TovikGapVal(isRow ? css.Rare().ColumnGap : css.Rare().RowGap);

    std::vector<std::unique_ptr<TTovikFlexItem>> items;
    bool sameOrder = true;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* child = ChildItem(i);
        if (IsAbsoluteOrFixed(child->Css()))
            continue;
        std::unique_ptr<TTovikFlexItem> item;
        if (isRow)
            item = std::make_unique<TTovikFlexItemRow>(child);
        else
            item = std::make_unique<TTovikFlexItemColumn>(child);
        item->Index = static_cast<int32_t>(items.size());
        item->Init(cb, fmt, css.AlignItems);
        if (!items.empty() && item->Order != items.front()->Order)
            sameOrder = false;
        items.push_back(std::move(item));
    }
    if (!sameOrder)
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });

    std::vector<std::unique_ptr<TTovikFlexLine>> lines;
    auto line = std::make_unique<TTovikFlexLine>(reverseMain, wrapReverse);
    line->Gap = gap;
    const auto startLine = [&] {
        lines.push_back(std::move(line));
        line = std::make_unique<TTovikFlexLine>(reverseMain, wrapReverse);
        line->Gap = gap;
    };
    for (std::unique_ptr<TTovikFlexItem>& item : items) {
        // A line break ends the line whatever flex-wrap says, and is no item itself.
        if (item->Box->Element != nullptr && item->Box->Element->IsBreak()) {
            if (!line->Items.empty())
                startLine();
            item.reset();
            continue;
        }
        if (!line->Items.empty() && !singleLine && gap + line->MainSize + item->MainSize > m + 0.01f)
            startLine();
        if (!line->Items.empty()) {
            line->MainSize += gap;
            line->BaseSize += gap;
        }
        line->MainSize += item->MainSize;
        line->BaseSize += item->BaseSize;
        if (!item->AutoMarginMainStart.IsDefault())
            ++line->NumAutoMarginMainStart;
        if (!item->AutoMarginMainEnd.IsDefault())
            ++line->NumAutoMarginMainEnd;
        line->Items.push_back(std::move(item));
    }
    if (!line->Items.empty())
        lines.push_back(std::move(line));
    return lines;
}

// The state of one layout of the flex container's content, shared by the steps of _RenderContent.
struct TTovikRenderFlex::TFlexPass {
    bool IsRow = false;
    bool Reverse = false;
    bool BorderBox = false;
    // The container's borders and paddings in height.
    float VerticalOutlines = 0;
    bool SingleLine = false;
    // The main size the items are laid out in; 0 while a column of auto height does not know it.
    float M = 0;
    // A column of auto height: its main size follows from its lines.
    bool AutoHeightColumn = false;
    // What _RenderContent answers: a row's summed flex base sizes, a column's cross size.
    float Result = 0;
    // The lines' cross sizes and the gaps between them, and the largest main size of a line.
    float CrossSum = 0;
    float LargestMain = 0;
    float LineCount = 0;
    float CrossGap = 0;
    // The cross space the lines leave free in the container.
    float FreeSpace = 0;
};

float TTovikRenderFlex::_RenderContent(float x, float y, bool, const TCb& offered, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = Css();
    TFlexPass pass;
    pass.IsRow = css.FlexDirection < fdColumn;
    pass.Reverse = css.FlexDirection == fdRowReverse || css.FlexDirection == fdColumnReverse;
    pass.BorderBox = css.BoxSizing == bxBorderBox;
    pass.VerticalOutlines = Borders.Height() + Paddings.Height();
    pass.SingleLine = css.FlexWrap == fwNowrap;
    // The width of a column whose items may fall into several lines follows their heights (the
    // lines they fall into): its items are measured whole.
    TCb cb = offered;
    if (!pass.IsRow && (cb.SizeMode & TCb::kSizeModeWidthsOnly) != 0) {
        // Only widths are read of this layout: a column whose items fall into one line asks for its
        // widest item, whatever their heights.
        if (SingleLineColumn(cb)) {
            Lines.clear();
            const float answer = ColumnWidths(cb, fmt);
            if (fmt == nullptr || !fmt->HasFloats()) {
                IntrinsicMinWidth = 0;
                Pos.Height = 0;
                Pos.X = x + ContentOffsetLeft();
                Pos.Y = y + ContentOffsetTop();
                return answer;
            }
            fmt->ClearFloats(-1);
        }
        cb.SizeMode &= ~TCb::kSizeModeWidthsOnly;
    }
    AvailableMainSpace(pass, cb);
    // A column always shares out the room across its lines.
    if (!pass.IsRow)
        TovikNoteRoomDecision();

    Lines = GetLines(pass.M, cb, fmt, pass.IsRow, pass.SingleLine);
    if ((cb.SizeMode & TCb::kSizeModeWidthsOnly) != 0 && fmt != nullptr && fmt->HasFloats()) {
        // A float among the items places the content after it by heights: measured whole.
        cb.SizeMode &= ~TCb::kSizeModeWidthsOnly;
        fmt->ClearFloats(-1);
        Lines = GetLines(pass.M, cb, fmt, pass.IsRow, pass.SingleLine);
    }
    if ((cb.SizeMode & TCb::kSizeModeWidthsOnly) != 0) {
        // Only widths are read of this layout: a row's answer and minimum content width come from
        // its items' flex base sizes and minimum sizes, whatever lines they fall into and however
        // they flex there.
        IntrinsicMinWidth = 0;
        for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
            AddRowLineWidths(pass, *line);
        Pos.Height = 0;
        Pos.X = x + ContentOffsetLeft();
        Pos.Y = y + ContentOffsetTop();
        return pass.Result;
    }
    if (pass.IsRow && RoomDecides(pass))
        TovikNoteRoomDecision();
    else if (pass.IsRow)
        for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
            TovikNoteRoomSlack(pass.M - line->MainSize);
    // A column of auto height is as long as its longest line (CSS Flexbox §9.2, step 4).
    if (pass.AutoHeightColumn) {
        float largest = 0;
        for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
            largest = std::max(largest, line->MainSize);
        pass.M = ClampHeight(largest, cb);
    }

    SizeLines(pass, cb, fmt);
    if (pass.M == 0)
        pass.M = pass.LargestMain;
    FindCrossFreeSpace(pass, cb);
    AlignLines(pass);

    // The items along the main axis and in their lines (CSS Flexbox §9.5 and §9.6, steps 11 to 14).
    float height = 0;
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
        height = std::max(height, line->CalculateItemsPosition(pass.M, css.JustifyContent, pass.IsRow, cb, fmt));
    Pos.Height = height;
    // Relatively positioned items move from where they were placed, leaving the lines as they are.
    const float contentHeight =
        cb.Height.ValueType == cbcAuto
            ? -1
            : std::max(0.0f, ClampHeight(cb.Height.Value - (pass.BorderBox ? pass.VerticalOutlines : 0), cb));
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
        for (const std::unique_ptr<TTovikFlexItem>& item : line->Items)
            item->Box->ShiftPlacedItem(cb.RenderWidth.Value, contentHeight);

    // Positioned children only get their sizes here; the positioned-box pass places them.
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (IsAbsoluteOrFixed(ChildItem(i)->Css()))
            PlaceAtStaticPosition(ChildItem(i), 0, 0, cb, fmt);

    Pos.X = x + ContentOffsetLeft();
    Pos.Y = y + ContentOffsetTop();
    return pass.Result;
}

bool TTovikRenderFlex::SingleLineColumn(const TCb& cb) const {
    const TTovikCssProperties& css = Css();
    if (css.FlexDirection < fdColumn ||
        !(css.FlexWrap == fwNowrap || (cb.Height.ValueType == cbcAuto && cb.MaxHeight.ValueType == cbcNone)))
        return false;
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikRenderItem* child = ChildItem(i);
        if (!IsAbsoluteOrFixed(child->Css()) && child->Element != nullptr && child->Element->IsBreak())
            return false;
    }
    return true;
}

float TTovikRenderFlex::ColumnWidths(const TCb& cb, TTovikFormattingContext* fmt) {
    float cross = 0;
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (!IsAbsoluteOrFixed(ChildItem(i)->Css()))
            cross = std::max(cross, TovikColumnItemWidth(*ChildItem(i), cb, fmt));
    // The line's cross size within the column's limits, as TTovikFlexLine::Init finds it.
    if (cb.Width.ValueType != cbcAuto)
        cross = std::min(cross, cb.Width.Value);
    if (cb.MaxWidth.ValueType != cbcNone)
        cross = std::min(cross, cb.MaxWidth.Value);
    return cross;
}

float TTovikRenderFlex::MeasureLimitedContent(float x, float y, bool secondPass, const TCb& measuring,
                                              TTovikFormattingContext* fmt) {
    if (measuring.Width.ValueType != cbcAuto || !SingleLineColumn(measuring))
        return TTovikRenderBlock::MeasureLimitedContent(x, y, secondPass, measuring, fmt);
    // The content measured for its widths alone in a room no content fills, its width waiting on
    // it: a percentage min-width or max-width inside is cyclic there and left out, as CSS leaves it
    // out of intrinsic sizes. The same measure whatever the room, remembered once for the pass.
    TCb unlimited =
        measuring.NewWidth(kUnlimitedWidth, TCb::kSizeModeContent | TCb::kSizeModeMeasure | TCb::kSizeModeWidthsOnly |
                                                TCb::kSizeModeWidthFollowsContent);
    unlimited.MinWidth.ValueType = cbcNone;
    unlimited.MaxWidth.ValueType = cbcNone;
    const uint64_t percentages = TovikPercentResolutions();
    const TTovikRoomCount room = TTovikRoomCount::Now();
    const float asked = _RenderContent(x, y, secondPass, unlimited, fmt);
    // Content that resolved no percentage and followed nothing of that room lays out alike in any
    // room as wide as it asks: every line and item it holds fits there too.
    const bool alike = !room.FollowedSince() && TovikPercentResolutions() == percentages;
    room.TakeBackSince();
    const float available = measuring.RenderWidth.Value;
    if (alike && asked + kFitMargin <= available) {
        TovikNoteRoomSlack(available - asked);
        return measuring.MaxWidth.ValueType != cbcNone ? std::min(asked, measuring.MaxWidth.Value) : asked;
    }
    if (fmt != nullptr)
        fmt->ClearFloats(-1);
    return _RenderContent(x, y, secondPass, measuring, fmt);
}

// The available main space (CSS Flexbox §9.2, step 2): a row's width; a column's height, within its
// min and max heights. A column of auto height lays its items out in one line when it has no max
// height or does not wrap (its main size is known only once the lines are built), else up to its
// max height.
void TTovikRenderFlex::AvailableMainSpace(TFlexPass& pass, const TCb& cb) const {
    pass.M = cb.RenderWidth.Value;
    if (!pass.IsRow) {
        if (cb.Height.ValueType == cbcAuto) {
            pass.AutoHeightColumn = true;
            if (pass.SingleLine || cb.MaxHeight.ValueType == cbcNone) {
                pass.M = 0;
                pass.SingleLine = true;
            } else {
                pass.M = ClampHeight(cb.MaxHeight.Value, cb);
            }
        } else {
            pass.M = ClampHeight(cb.Height.Value - (pass.BorderBox ? pass.VerticalOutlines : 0), cb);
        }
    }
}

// Each line resolves its items' flexible lengths and measures its cross size (CSS Flexbox §9.3 and
// §9.4, steps 6 to 8; a column of auto height as long as its longest line shares out nothing), and
// reverses its items for a reversed direction. A row sums its items' flex base sizes as its
// answer and finds its min-content width (§9.9.1): its widest item when it wraps, the sum of its
// items and gaps when it does not.
void TTovikRenderFlex::SizeLines(TFlexPass& pass, const TCb& cb, TTovikFormattingContext* fmt) {
    IntrinsicMinWidth = 0;
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines) {
        if (pass.IsRow)
            AddRowLineWidths(pass, *line);
        line->Init(pass.M, pass.AutoHeightColumn && line->MainSize == pass.M, pass.IsRow, cb, fmt);
        pass.CrossSum += line->CrossSize;
        pass.LargestMain = std::max(pass.LargestMain, line->MainSize);
        if (pass.Reverse)
            std::reverse(line->Items.begin(), line->Items.end());
    }
}

void TTovikRenderFlex::AddRowLineWidths(TFlexPass& pass, const TTovikFlexLine& line) {
    pass.Result += line.BaseSize;
    float minSum = line.TotalMainGap();
    for (const std::unique_ptr<TTovikFlexItem>& item : line.Items)
        if (pass.SingleLine)
            minSum += item->MinSize;
        else
            IntrinsicMinWidth = std::max(IntrinsicMinWidth, item->MinSize);
    if (pass.SingleLine)
        IntrinsicMinWidth = std::max(IntrinsicMinWidth, minSum);
}

// The room decides a row's layout when it wraps the items into lines, when the free space it
// leaves in a line is shared out (growing or shrinking items, auto margins) or places the items
// (any justification but to the start, a reversed row), or when the items overflow it. A row whose
// items keep their flex base sizes from the start of one line is laid out alike in any wider room.
bool TTovikRenderFlex::RoomDecides(const TFlexPass& pass) const {
    if (pass.Reverse || Lines.size() > 1)
        return true;
    switch (Css().JustifyContent) {
    case fjNormal:
    case fjFlexStart:
    case fjStart:
    case fjLeft:
    case fjStretch:
        break;
    default:
        return true;
    }
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines) {
        if (line->NumAutoMarginMainStart != 0 || line->NumAutoMarginMainEnd != 0)
            return true;
        // While the lines are built their main size holds the gaps.
        if (pass.M - line->MainSize < 0)
            return true;
        for (const std::unique_ptr<TTovikFlexItem>& item : line->Items)
            if (item->Grow != 0)
                return true;
    }
    return false;
}

// The cross space the lines and the gaps between them leave free: in a column, the container's
// width; in a row, its height within its min and max heights, or for a row of auto height what its
// min-height asks beyond the lines. A column answers its lines' cross size.
void TTovikRenderFlex::FindCrossFreeSpace(TFlexPass& pass, const TCb& cb) {
    const TTovikCssProperties& css = Css();
    pass.LineCount = static_cast<float>(Lines.size());
    pass.CrossGap = TovikGapVal(pass.IsRow ? css.Rare().RowGap : css.Rare().ColumnGap);
    if (Lines.size() > 1)
        pass.CrossSum += (pass.LineCount - 1) * pass.CrossGap;

    if (!pass.IsRow) {
        pass.FreeSpace = cb.RenderWidth.Value - pass.CrossSum;
        pass.Result = pass.CrossSum;
    } else if (cb.Height.ValueType == cbcAuto) {
        if (cb.MinHeight.ValueType != cbcNone && pass.CrossSum < cb.MinHeight.Value)
            pass.FreeSpace = cb.MinHeight.Value - pass.CrossSum;
    } else {
        pass.FreeSpace =
            ClampHeight(cb.Height.Value - (pass.BorderBox ? pass.VerticalOutlines : 0), cb) - pass.CrossSum;
    }
}

// Places the lines across the container by align-content (CSS Flexbox §9.4, step 9, for stretch,
// and §9.6 for the rest), wrap-reverse stacking them from the cross end. A single line of a
// container that does not wrap stretches; space-between falls back to flex-start, space-around and
// space-evenly to center, for one line or negative free space (CSS Flexbox §8.4).
void TTovikRenderFlex::AlignLines(TFlexPass& pass) {
    const TTovikCssProperties& css = Css();
    float freeSpace = pass.FreeSpace;
    const float lineCount = pass.LineCount;
    uint8_t alignContent = css.AlignContent;
    if (css.FlexWrap == fwNowrap && Lines.size() == 1)
        alignContent = acStretch;
    if (alignContent == acSpaceBetween && (Lines.size() == 1 || freeSpace < 0))
        alignContent = acFlexStart;
    if ((alignContent == acSpaceAround || alignContent == acSpaceEvenly) && (Lines.size() == 1 || freeSpace < 0))
        alignContent = acCenter;
    if (alignContent == acStretch && freeSpace > 0) {
        for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
            line->CrossSize += freeSpace / lineCount;
        freeSpace = 0;
    }
    const bool wrapReverse = css.FlexWrap == fwWrapReverse;
    if (wrapReverse)
        std::reverse(Lines.begin(), Lines.end());

    float offset = 0;
    float before = 0;
    float between = 0;
    switch (alignContent) {
    case acFlexEnd:
        offset = wrapReverse ? 0 : freeSpace;
        break;
    case acEnd:
        offset = freeSpace;
        break;
    case acCenter:
        offset = freeSpace / 2;
        break;
    case acSpaceBetween:
        if (Lines.size() > 1)
            between = freeSpace / (lineCount - 1);
        break;
    case acSpaceAround:
        before = between = freeSpace / (2 * lineCount);
        break;
    case acSpaceEvenly:
        before = freeSpace / (lineCount + 1);
        break;
    default: // flex-start, start, stretch
        offset = wrapReverse ? freeSpace : 0;
        break;
    }
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        offset += before;
        if (i > 0 && pass.CrossGap > 0)
            offset += pass.CrossGap;
        Lines[i]->CrossStart = offset;
        offset += Lines[i]->CrossSize + between;
    }
}

float TTovikRenderFlex::Baseline(bool last) const {
    if (Css().FlexDirection < fdColumn && !Lines.empty()) {
        const TTovikFlexLine& line = *Lines.front();
        const TTovikBaseline* first = last ? &line.LastBaseline : &line.FirstBaseline;
        const TTovikBaseline* second = last ? &line.FirstBaseline : &line.LastBaseline;
        for (const TTovikBaseline* baseline : {first, second})
            if (baseline->BaselineType != tbtNone)
                return baseline->GetOffsetFromTop(line.CrossSize) + line.CrossStart + ContentOffsetTop();
    }
    if (!Lines.empty() && !Lines.front()->Items.empty()) {
        const TTovikRenderItem* box = Lines.front()->Items.front()->Box;
        return ContentOffsetTop() + box->MarginBoxTop() + (last ? box->GetLastBaseline() : box->GetFirstBaseline());
    }
    return MarginBoxHeight();
}

float TTovikRenderFlex::_GetFirstBaseline() const {
    return Baseline(false);
}

float TTovikRenderFlex::_GetLastBaseline() const {
    return Baseline(true);
}
