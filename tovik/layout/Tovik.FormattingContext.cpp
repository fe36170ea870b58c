#include "Tovik.FormattingContext.h"

#include "Tovik.RenderItem.h"

#include <algorithm>

namespace {

const std::vector<TTovikFloatedBox> kNoFloats;

bool Covers(const TTovikFloatedBox& box, float y) {
    return box.Pos.Y <= y && y < box.Pos.Bottom();
}

// Removes the entries drop accepts; true when any went.
template <typename TPredicate>
bool RemoveFloats(std::vector<TTovikFloatedBox>& list, TPredicate drop) {
    const auto end = std::remove_if(list.begin(), list.end(), drop);
    const bool removed = end != list.end();
    list.erase(end, list.end());
    return removed;
}

} // namespace

bool IsFloatInside(const TTovikRenderItem* floatBox, const TTovikRenderItem* box) {
    if (floatBox == nullptr || box == nullptr)
        return false;
    const TTovikRenderNode* target = box;
    for (const TTovikRenderNode* node = floatBox->Parent; node != nullptr; node = node->Parent)
        if (node == target)
            return true;
    return false;
}

void TTovikFormattingContext::AddFloat(const TTovikFloatedBox& floatedBox) {
    TTovikFloatedBox box = floatedBox;
    box.Pos.X += CurrentLeft;
    box.Pos.Y += CurrentTop;
    if (box.FloatSide == efLeft) {
        // Before the first float whose right edge is smaller: equal edges keep their arrival order.
        const auto at = std::find_if(LeftFloats.begin(), LeftFloats.end(), [&box](const TTovikFloatedBox& other) {
            return other.Pos.Right() < box.Pos.Right();
        });
        LeftFloats.insert(at, box);
        m_leftBottom = std::max(m_leftBottom, box.Pos.Bottom());
        LineLeftCache.Invalidate();
    } else if (box.FloatSide == efRight) {
        const auto at = std::find_if(RightFloats.begin(), RightFloats.end(),
                                     [&box](const TTovikFloatedBox& other) { return other.Pos.X > box.Pos.X; });
        RightFloats.insert(at, box);
        m_rightBottom = std::max(m_rightBottom, box.Pos.Bottom());
        LineRightCache.Invalidate();
    }
}

void TTovikFormattingContext::ClearFloats(int32_t context) {
    const auto drop = [context](const TTovikFloatedBox& box) { return box.Context >= context; };
    if (RemoveFloats(LeftFloats, drop))
        LineLeftCache.Invalidate();
    if (RemoveFloats(RightFloats, drop))
        LineRightCache.Invalidate();
    RecomputeBottoms();
}

void TTovikFormattingContext::ClearFloatsOf(const TTovikRenderItem* box) {
    const auto drop = [box](const TTovikFloatedBox& floated) { return IsFloatInside(floated.Item, box); };
    if (RemoveFloats(LeftFloats, drop))
        LineLeftCache.Invalidate();
    if (RemoveFloats(RightFloats, drop))
        LineRightCache.Invalidate();
    RecomputeBottoms();
}

float TTovikFormattingContext::GetFloatsHeight(TTovikElementFloat side) const {
    float height = CurrentTop;
    for (const std::vector<TTovikFloatedBox>* list : {&LeftFloats, &RightFloats})
        for (const TTovikFloatedBox& box : *list)
            if (side == efNone)
                height = std::max(height, box.Pos.Bottom());
            else if ((side == efLeft && (box.ClearFloats == ecLeft || box.ClearFloats == ecBoth)) ||
                     (side == efRight && (box.ClearFloats == ecRight || box.ClearFloats == ecBoth)))
                height = std::max(height, box.Pos.Y);
    return height - CurrentTop;
}

float TTovikFormattingContext::GetLeftFloatsHeight() const {
    float height = 0;
    for (const TTovikFloatedBox& box : LeftFloats)
        height = std::max(height, box.Pos.Bottom());
    return height - CurrentTop;
}

float TTovikFormattingContext::GetRightFloatsHeight() const {
    float height = 0;
    for (const TTovikFloatedBox& box : RightFloats)
        height = std::max(height, box.Pos.Bottom());
    return height - CurrentTop;
}

float TTovikFormattingContext::GetLineLeft(float y) {
    const float key = y + CurrentTop;
    if (!LineLeftCache.IsValid || LineLeftCache.Key != key) {
        float edge = 0;
        // The list is ordered by right edge, so the first float covering key reaches furthest.
        for (const TTovikFloatedBox& box : key < m_leftBottom ? LeftFloats : kNoFloats)
            if (Covers(box, key)) {
                edge = box.Pos.Right();
                break;
            }
        LineLeftCache.SetValue(key, edge);
    }
    return std::max(0.0f, LineLeftCache.Value - CurrentLeft);
}

float TTovikFormattingContext::GetLineRight(float y, float defRight) {
    // The cache keeps the float's own left edge, not its minimum with the caller's right limit, so a
    // later query at the same y with a wider limit still sees the float.
    const float key = y + CurrentTop;
    const float right = defRight + CurrentLeft;
    if (LineRightCache.IsValid && LineRightCache.Key == key) {
        // A cached miss answers the caller's limit as given, not floored at 0.
        if (LineRightCache.IsDefault)
            return defRight;
        return std::max(0.0f, std::min(LineRightCache.Value, right) - CurrentLeft);
    }
    // The first float covering key has the smallest left edge.
    const TTovikFloatedBox* found = nullptr;
    for (const TTovikFloatedBox& box : key < m_rightBottom ? RightFloats : kNoFloats)
        if (Covers(box, key)) {
            found = &box;
            break;
        }
    LineRightCache.SetValue(key, found != nullptr ? found->Pos.X : 0);
    LineRightCache.IsDefault = found == nullptr;
    const float edge = found != nullptr ? std::min(right, found->Pos.X) : right;
    return std::max(0.0f, edge - CurrentLeft);
}

float TTovikFormattingContext::FindNextLineTop(float top, float width, float defRight) {
    const float key = top + CurrentTop;
    std::vector<float> candidates;
    for (const std::vector<TTovikFloatedBox>* list : {&LeftFloats, &RightFloats})
        for (const TTovikFloatedBox& box : *list) {
            if (box.Pos.Y >= key)
                candidates.push_back(box.Pos.Y);
            if (box.Pos.Bottom() >= key)
                candidates.push_back(box.Pos.Bottom());
        }
    if (candidates.empty())
        return top;
    std::sort(candidates.begin(), candidates.end());
    float result = candidates.back();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1])
            continue;
        float left = 0;
        float right = 0;
        GetLineLeftRight(candidates[i] - CurrentTop, defRight, left, right);
        if (right - left >= width) {
            result = candidates[i];
            break;
        }
    }
    return result - CurrentTop;
}

float TTovikFormattingContext::GetClearedTop(TTovikElementClear clear, TTovikElementFloat floatSide, float top) const {
    float height = 0;
    switch (clear) {
    case ecLeft:
        height = GetLeftFloatsHeight();
        break;
    case ecRight:
        height = GetRightFloatsHeight();
        break;
    case ecBoth:
        height = GetFloatsHeight(efNone);
        break;
    case ecNone:
        if (floatSide == efNone)
            return top;
        // A float starts no higher than the top of an earlier float that clears its side.
        height = GetFloatsHeight(floatSide);
        break;
    }
    return height != 0 && height > top ? height : top;
}

void TTovikFormattingContext::UpdateFloats(float dy, const TTovikRenderItem* parent) {
    for (auto [list, cache] : {std::pair{&LeftFloats, &LineLeftCache}, std::pair{&RightFloats, &LineRightCache}}) {
        bool moved = false;
        for (TTovikFloatedBox& box : *list)
            if (IsFloatInside(box.Item, parent)) {
                box.Pos.Y += dy;
                moved = true;
            }
        if (moved)
            cache->Invalidate();
    }
    RecomputeBottoms();
}

void TTovikFormattingContext::RecomputeBottoms() {
    m_leftBottom = m_rightBottom = kNoBottom;
    for (const TTovikFloatedBox& box : LeftFloats)
        m_leftBottom = std::max(m_leftBottom, box.Pos.Bottom());
    for (const TTovikFloatedBox& box : RightFloats)
        m_rightBottom = std::max(m_rightBottom, box.Pos.Bottom());
}

float TTovikFormattingContext::FindMinLeft(float y, int32_t context) const {
    const float key = y + CurrentTop;
    float min = CurrentLeft;
    for (const TTovikFloatedBox& box : key < m_leftBottom ? LeftFloats : kNoFloats)
        if (Covers(box, key) && box.Context == context)
            min += box.MinWidth;
    return min >= CurrentLeft ? min - CurrentLeft : 0;
}

float TTovikFormattingContext::FindMinRight(float y, float right, int32_t context) const {
    const float key = y + CurrentTop;
    float min = right + CurrentLeft;
    for (const TTovikFloatedBox& box : key < m_rightBottom ? RightFloats : kNoFloats)
        if (Covers(box, key) && box.Context == context)
            min -= box.MinWidth;
    return min >= CurrentLeft ? min - CurrentLeft : 0;
}
