#include "Tovik.RenderFlex.h"

#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.HtmlTag.h"

#include <algorithm>
#include <utility>

namespace {

using TCb = TTovikContainingBlockContext;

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
    const float gap = TovikGapVal(isRow ? css.ColumnGap : css.RowGap);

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

float TTovikRenderFlex::_RenderContent(float x, float y, bool, const TCb& cb, TTovikFormattingContext* fmt) {
    const TTovikCssProperties& css = Css();
    const bool isRow = css.FlexDirection < fdColumn;
    const bool reverse = css.FlexDirection == fdRowReverse || css.FlexDirection == fdColumnReverse;
    const bool borderBox = css.BoxSizing == bxBorderBox;
    const float verticalOutlines = Borders.Height() + Paddings.Height();
    bool singleLine = css.FlexWrap == fwNowrap;
    float m = cb.RenderWidth.Value;
    bool autoHeightColumn = false;
    if (!isRow) {
        if (cb.Height.ValueType == cbcAuto) {
            // The main size is known only once the lines are built.
            autoHeightColumn = true;
            if (singleLine || cb.MaxHeight.ValueType == cbcNone) {
                m = 0;
                singleLine = true;
            } else {
                m = ClampHeight(cb.MaxHeight.Value, cb);
            }
        } else {
            m = ClampHeight(cb.Height.Value - (borderBox ? verticalOutlines : 0), cb);
        }
    }

    Lines = GetLines(m, cb, fmt, isRow, singleLine);
    if (autoHeightColumn) {
        float largest = 0;
        for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
            largest = std::max(largest, line->MainSize);
        m = ClampHeight(largest, cb);
    }

    IntrinsicMinWidth = 0;
    float result = 0;
    float crossSum = 0;
    float largestMain = 0;
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines) {
        if (isRow) {
            result += line->BaseSize;
            float minSum = line->TotalMainGap();
            for (const std::unique_ptr<TTovikFlexItem>& item : line->Items)
                if (singleLine)
                    minSum += item->MinSize;
                else
                    IntrinsicMinWidth = std::max(IntrinsicMinWidth, item->MinSize);
            if (singleLine)
                IntrinsicMinWidth = std::max(IntrinsicMinWidth, minSum);
        }
        line->Init(m, autoHeightColumn && line->MainSize == m, isRow, cb, fmt);
        crossSum += line->CrossSize;
        largestMain = std::max(largestMain, line->MainSize);
        if (reverse)
            std::reverse(line->Items.begin(), line->Items.end());
    }
    if (m == 0)
        m = largestMain;
    const auto lineCount = static_cast<float>(Lines.size());
    const float crossGap = TovikGapVal(isRow ? css.RowGap : css.ColumnGap);
    if (Lines.size() > 1)
        crossSum += (lineCount - 1) * crossGap;

    float freeSpace = 0;
    if (!isRow) {
        freeSpace = cb.RenderWidth.Value - crossSum;
        result = crossSum;
    } else if (cb.Height.ValueType == cbcAuto) {
        if (cb.MinHeight.ValueType != cbcNone && crossSum < cb.MinHeight.Value)
            freeSpace = cb.MinHeight.Value - crossSum;
    } else {
        freeSpace = ClampHeight(cb.Height.Value - (borderBox ? verticalOutlines : 0), cb) - crossSum;
    }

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
        if (i > 0 && crossGap > 0)
            offset += crossGap;
        Lines[i]->CrossStart = offset;
        offset += Lines[i]->CrossSize + between;
    }

    float height = 0;
    for (const std::unique_ptr<TTovikFlexLine>& line : Lines)
        height = std::max(height, line->CalculateItemsPosition(m, css.JustifyContent, isRow, cb, fmt));
    Pos.Height = height;

    // Positioned children only get their sizes here; the positioned-box pass places them.
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (IsAbsoluteOrFixed(ChildItem(i)->Css()))
            PlaceAtStaticPosition(ChildItem(i), 0, 0, cb, fmt);

    Pos.X = x + ContentOffsetLeft();
    Pos.Y = y + ContentOffsetTop();
    return result;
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
