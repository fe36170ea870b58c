/*
 * Keeps the placed floats of a formatting context and answers how much room a line has at a given
 * height. Floats are stored in one frame, shifted by CurrentLeft and CurrentTop on the way in, and
 * queries shift their arguments the same way and shift the answer back. Each side has a list
 * ordered by bottom, and from both lists come the bands: a map from a height to the edges that
 * hold until the next key. The bands, the lists by top, the clear tops, the line caches and the
 * fit hints are derived, so a change to the lists must refresh them.
 */
#include "Tovik.FormattingContext.h"

#include "Tovik.RenderItem.h"

#include <algorithm>
#include <span>

namespace {

// The searches for a free band a context remembers.
constexpr std::size_t kMaxFitHints = 64;

// The range is half-open: a float from 10 to 30 covers 10 but not 30, and one without height
// covers nothing.
bool Covers(const TTovikFloatedBox& box, float y) {
    return box.Pos.Y <= y && y < box.Pos.Bottom();
}

// The floats of a list (ordered by bottom) that end below y: a query at y meets no other.
std::span<const TTovikFloatedBox> EndingBelow(const std::vector<TTovikFloatedBox>& list, float y) {
    // With bottoms 10, 20, 20 and 35, a query at 20 leaves only the last. The binary search needs
    // the list ordered by bottom.
    const auto first = std::upper_bound(list.begin(), list.end(), y,
                                        [](float at, const TTovikFloatedBox& box) { return at < box.Pos.Bottom(); });
    return {first, list.end()};
}

// Inserts box after the floats whose bottom is not below its own.
void InsertByBottom(std::vector<TTovikFloatedBox>& list, const TTovikFloatedBox& box) {
    const auto at =
        std::upper_bound(list.begin(), list.end(), box.Pos.Bottom(),
                         [](float bottom, const TTovikFloatedBox& other) { return bottom < other.Pos.Bottom(); });
    list.insert(at, box);
}

// Needed after floats move, since EndingBelow searches by bottom and LowestBottom reads only the
// last entry. The stable sort leaves floats with equal bottoms in their earlier order.
void SortByBottom(std::vector<TTovikFloatedBox>& list) {
    std::stable_sort(
        list.begin(), list.end(),
        [](const TTovikFloatedBox& a, const TTovikFloatedBox& b) { return a.Pos.Bottom() < b.Pos.Bottom(); });
}

// Removes the entries drop accepts; true when any went.
template <typename TPredicate>
bool RemoveFloats(std::vector<TTovikFloatedBox>& list, TPredicate drop) {
    // The remaining entries keep their relative order, so the list stays ordered by bottom without
    // another sort.
    const auto end = std::remove_if(list.begin(), list.end(), drop);
    const bool removed = end != list.end();
    list.erase(end, list.end());
    return removed;
}

bool ClearsSide(const TTovikFloatedBox& box, TTovikElementFloat side) {
    return (side == efLeft && (box.ClearFloats == ecLeft || box.ClearFloats == ecBoth)) ||
           (side == efRight && (box.ClearFloats == ecRight || box.ClearFloats == ecBoth));
}

// The lowest bottom of a list in the stored frame, or floor when it is empty or higher.
float LowestBottom(const std::vector<TTovikFloatedBox>& list, float floor) {
    return list.empty() ? floor : std::max(floor, list.back().Pos.Bottom());
}

} // namespace

// Walks up from the float's parent, so a float is not inside itself. A null argument answers
// false, which makes ClearFloatsOf and UpdateFloats leave the lists alone when given a null box.
bool IsFloatInside(const TTovikRenderItem* floatBox, const TTovikRenderItem* box) {
    if (floatBox == nullptr || box == nullptr)
        return false;
    const TTovikRenderNode* target = box;
    for (const TTovikRenderNode* node = floatBox->Parent; node != nullptr; node = node->Parent)
        if (node == target)
            return true;
    return false;
}

// Takes a position relative to the current origin and stores a shifted copy. Only the cache of the
// float's own side is dropped, as the other side's edge cannot change. A box that floats to
// neither side is ignored.
void TTovikFormattingContext::AddFloat(const TTovikFloatedBox& floatedBox) {
    TTovikFloatedBox box = floatedBox;
    box.Pos.X += CurrentLeft;
    box.Pos.Y += CurrentTop;
    if (box.FloatSide == efLeft) {
        InsertByBottom(LeftFloats, box);
        LineLeftCache.Invalidate();
    } else if (box.FloatSide == efRight) {
        InsertByBottom(RightFloats, box);
        LineRightCache.Invalidate();
    } else {
        return;
    }
    // The bands and the clear tops can be updated in place here because a new float only tightens
    // edges and raises maxima. Removing or moving floats needs the full recomputation instead.
    AddToBands(box);
    if (ClearsSide(box, efLeft))
        m_clearLeftTop = std::max(m_clearLeftTop, box.Pos.Y);
    if (ClearsSide(box, efRight))
        m_clearRightTop = std::max(m_clearRightTop, box.Pos.Y);
}

// Drops the floats whose Context is equal to or greater than the given one, and keeps those with a
// lower number.
void TTovikFormattingContext::ClearFloats(int32_t context) {
    const auto drop = [context](const TTovikFloatedBox& box) { return box.Context >= context; };
    if (RemoveFloats(LeftFloats, drop))
        LineLeftCache.Invalidate();
    if (RemoveFloats(RightFloats, drop))
        LineRightCache.Invalidate();
    RecomputeClearTops();
    RebuildBands();
}

void TTovikFormattingContext::ClearFloatsOf(const TTovikRenderItem* box) {
    const auto drop = [box](const TTovikFloatedBox& floated) { return IsFloatInside(floated.Item, box); };
    if (RemoveFloats(LeftFloats, drop))
        LineLeftCache.Invalidate();
    if (RemoveFloats(RightFloats, drop))
        LineRightCache.Invalidate();
    RecomputeClearTops();
    RebuildBands();
}

// For efNone this is the lowest bottom on both sides; for a side it is the lowest top among floats
// that clear that side. The start value CurrentTop keeps the answer from being negative.
float TTovikFormattingContext::GetFloatsHeight(TTovikElementFloat side) const {
    float height = CurrentTop;
    if (side == efNone)
        height = LowestBottom(RightFloats, LowestBottom(LeftFloats, height));
    else
        height = std::max(height, side == efLeft ? m_clearLeftTop : m_clearRightTop);
    return height - CurrentTop;
}

// Unlike GetFloatsHeight, the floor is 0 in the stored frame, so the answer is negative when the
// floats end above the current origin.
float TTovikFormattingContext::GetLeftFloatsHeight() const {
    return LowestBottom(LeftFloats, 0) - CurrentTop;
}

float TTovikFormattingContext::GetRightFloatsHeight() const {
    return LowestBottom(RightFloats, 0) - CurrentTop;
}

float TTovikFormattingContext::GetLineLeft(float y) {
    const float key = y + CurrentTop;
    // Key and value are both in the stored frame, so an entry survives a change of CurrentLeft or
    // CurrentTop. An edge of 120 reads as 90 with CurrentLeft 30, and as 0 with CurrentLeft 150.
    if (!LineLeftCache.IsValid || LineLeftCache.Key != key) {
        const TBand* band = BandAt(key);
        LineLeftCache.SetValue(key, band != nullptr && band->HasLeft ? band->LeftEdge : 0);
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
    const TBand* band = BandAt(key);
    const bool found = band != nullptr && band->HasRight;
    LineRightCache.SetValue(key, found ? band->RightEdge : 0);
    LineRightCache.IsDefault = !found;
    const float edge = found ? std::min(right, band->RightEdge) : right;
    return std::max(0.0f, edge - CurrentLeft);
}

// Narrows the room over the whole stretch from y to y + height: the band holding the top, then
// those starting before the end. A float that starts exactly at y + height does not count. The
// line caches are neither read nor written.
void TTovikFormattingContext::GetBandLeftRight(float y, float height, float defRight, float& left, float& right) const {
    const float top = y + CurrentTop;
    float leftEdge = 0;
    float rightEdge = defRight + CurrentLeft;
    bool found = false;
    const auto take = [&](const TBand& band) {
        if (band.HasLeft)
            leftEdge = std::max(leftEdge, band.LeftEdge);
        if (band.HasRight) {
            rightEdge = std::min(rightEdge, band.RightEdge);
            found = true;
        }
    };
    if (const TBand* band = BandAt(top))
        take(*band);
    if (height > 0)
        for (auto it = m_bands.upper_bound(top); it != m_bands.end() && it->first < top + height; ++it)
            take(it->second);
    left = std::max(0.0f, leftEdge - CurrentLeft);
    // As GetLineRight: the caller's limit as given when no float is beside the band.
    right = found ? std::max(0.0f, rightEdge - CurrentLeft) : defRight;
}

// Answers the first band start at or below top with at least width of room. The room at top itself
// is tested only if a band starts there. With left edges of 100 from 30, 60 from 50 and none from
// 80, a width of 220 within 300 searched from 20 gives 50, as 30 leaves only 200.
float TTovikFormattingContext::FindNextLineTop(float top, float width, float defRight, float height) {
    // The heights at or below top where a float starts or ends, in order.
    const float key = top + CurrentTop;
    // When no band starts at or below the key, the key lies beneath the stored floats and top is
    // kept.
    auto it = m_bands.lower_bound(key);
    if (it == m_bands.end())
        return top;
    // A hint does not record a height, so searches with a positive height must not use or store
    // one.
    const bool hinted = height <= 0 && defRight >= 0;
    if (hinted)
        for (const TFitHint& hint : m_fitHints)
            if (hint.From == key && hint.DefRight == defRight && hint.Left == CurrentLeft && hint.Width <= width &&
                hint.Found > it->first)
                it = m_bands.lower_bound(hint.Found);
    // The fallback is the last band, which starts where the lowest float ends and so holds no
    // edges.
    float found = std::prev(m_bands.end())->first;
    for (; it != m_bands.end(); ++it) {
        float left = 0;
        float right = 0;
        if (height > 0)
            GetBandLeftRight(it->first - CurrentTop, height, defRight, left, right);
        else
            GetLineLeftRight(it->first - CurrentTop, defRight, left, right);
        if (right - left >= width) {
            found = it->first;
            break;
        }
    }
    // An equal search overwrites its entry. Once the list is full, new searches are not
    // remembered, which costs time but does not change the answer.
    if (hinted) {
        const auto same = std::find_if(m_fitHints.begin(), m_fitHints.end(), [&](const TFitHint& hint) {
            return hint.From == key && hint.DefRight == defRight && hint.Left == CurrentLeft && hint.Width == width;
        });
        if (same != m_fitHints.end())
            same->Found = found;
        else if (m_fitHints.size() < kMaxFitHints)
            m_fitHints.push_back({key, defRight, CurrentLeft, width, found});
    }
    return found - CurrentTop;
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
    // A height of 0 counts as nothing to clear, so a negative top is not raised to 0. With floats
    // down to 50, a top of 20 becomes 50 and a top of 60 stays.
    return height != 0 && height > top ? height : top;
}

void TTovikFormattingContext::UpdateFloats(float dy, const TTovikRenderItem* parent) {
    bool anyMoved = false;
    for (auto [list, cache] : {std::pair{&LeftFloats, &LineLeftCache}, std::pair{&RightFloats, &LineRightCache}}) {
        bool moved = false;
        for (TTovikFloatedBox& box : *list)
            if (IsFloatInside(box.Item, parent)) {
                // Bottoms move along with the tops, so the list may be out of order until it is
                // sorted below.
                box.Pos.Y += dy;
                moved = true;
            }
        if (moved) {
            SortByBottom(*list);
            cache->Invalidate();
        }
        anyMoved = anyMoved || moved;
    }
    // Block layout asks this after every box whose top margin grew; most hold no float.
    if (!anyMoved)
        return;
    RecomputeClearTops();
    RebuildBands();
}

// Makes y a band start and returns it. A new band copies the edges of the one it cuts, so the
// answers at every height stay the same until the caller changes them.
std::map<float, TTovikFormattingContext::TBand>::iterator TTovikFormattingContext::SplitBand(float y) {
    auto it = m_bands.lower_bound(y);
    if (it != m_bands.end() && it->first == y)
        return it;
    const TBand covering = it != m_bands.begin() ? std::prev(it)->second : TBand{};
    return m_bands.emplace_hint(it, y, covering);
}

void TTovikFormattingContext::AddToBands(const TTovikFloatedBox& box) {
    std::vector<TMinWidthEntry>& byTop = box.FloatSide == efLeft ? m_leftByTop : m_rightByTop;
    const auto at = std::upper_bound(byTop.begin(), byTop.end(), box.Pos.Y,
                                     [](float y, const TMinWidthEntry& entry) { return y < entry.Top; });
    byTop.insert(at, {box.Pos.Y, box.Pos.Bottom(), box.MinWidth, box.Context});

    // A float without height starts and ends a band all the same: its top is a height where a
    // line may start.
    const float top = box.Pos.Y;
    const float bottom = std::max(top, box.Pos.Bottom());
    // Both ends are split before any edge is written; otherwise the band starting at bottom would
    // inherit this float's edge. Inserting into a map keeps the first iterator valid. A left float
    // from 10 to 50 with right edge 100, then one from 30 to 80 with edge 60, gives 100 from 10,
    // 100 from 30, 60 from 50 and none from 80.
    auto it = SplitBand(top);
    const auto end = SplitBand(bottom);
    for (; it != end; ++it) {
        TBand& band = it->second;
        if (box.FloatSide == efLeft) {
            band.LeftEdge = band.HasLeft ? std::max(band.LeftEdge, box.Pos.Right()) : box.Pos.Right();
            band.HasLeft = true;
        } else {
            band.RightEdge = band.HasRight ? std::min(band.RightEdge, box.Pos.X) : box.Pos.X;
            band.HasRight = true;
        }
    }
}

// A band keeps only the tightest edge per side, so a float cannot be taken out of it and the bands
// are built anew. The hints go too, since a removed or moved float may open room above a
// remembered height.
void TTovikFormattingContext::RebuildBands() {
    m_bands.clear();
    m_fitHints.clear();
    m_leftByTop.clear();
    m_rightByTop.clear();
    for (const std::vector<TTovikFloatedBox>* list : {&LeftFloats, &RightFloats})
        for (const TTovikFloatedBox& box : *list)
            AddToBands(box);
}

// Null means y is above the first band. Below the last key the last band is returned, which has
// neither edge.
const TTovikFormattingContext::TBand* TTovikFormattingContext::BandAt(float y) const {
    auto it = m_bands.upper_bound(y);
    if (it == m_bands.begin())
        return nullptr;
    return &std::prev(it)->second;
}

void TTovikFormattingContext::RecomputeClearTops() {
    // Starts from nothing because a maximum cannot be lowered when the float that set it leaves or
    // moves.
    m_clearLeftTop = m_clearRightTop = kNoTop;
    for (const std::vector<TTovikFloatedBox>* list : {&LeftFloats, &RightFloats})
        for (const TTovikFloatedBox& box : *list) {
            if (ClearsSide(box, efLeft))
                m_clearLeftTop = std::max(m_clearLeftTop, box.Pos.Y);
            if (ClearsSide(box, efRight))
                m_clearRightTop = std::max(m_clearRightTop, box.Pos.Y);
        }
}

// Sums MinWidth over the floats of one context that cover y. Such a float both ends below y and
// starts at or above it, so either group contains them all; the smaller is scanned and the other
// condition tested on each entry.
float TTovikFormattingContext::CoveringMinWidth(const std::vector<TTovikFloatedBox>& list,
                                                const std::vector<TMinWidthEntry>& byTop, float y,
                                                int32_t context) const {
    const std::span<const TTovikFloatedBox> endingBelow = EndingBelow(list, y);
    const auto startedEnd = std::upper_bound(byTop.begin(), byTop.end(), y,
                                             [](float at, const TMinWidthEntry& entry) { return at < entry.Top; });
    float sum = 0;
    if (endingBelow.size() <= static_cast<std::size_t>(startedEnd - byTop.begin())) {
        for (const TTovikFloatedBox& box : endingBelow)
            if (Covers(box, y) && box.Context == context)
                sum += box.MinWidth;
    } else {
        for (auto it = byTop.begin(); it != startedEnd; ++it)
            if (y < it->Bottom && it->Context == context)
                sum += it->MinWidth;
    }
    return sum;
}

float TTovikFormattingContext::FindMinLeft(float y, int32_t context) const {
    const float min = CurrentLeft + CoveringMinWidth(LeftFloats, m_leftByTop, y + CurrentTop, context);
    return min >= CurrentLeft ? min - CurrentLeft : 0;
}

// With right 300, CurrentLeft 20 and covering floats of 50 in sum, the stored limit is 270 and the
// answer 250. Floats wider than the room give 0 rather than a negative limit.
float TTovikFormattingContext::FindMinRight(float y, float right, int32_t context) const {
    const float min = right + CurrentLeft - CoveringMinWidth(RightFloats, m_rightByTop, y + CurrentTop, context);
    return min >= CurrentLeft ? min - CurrentLeft : 0;
}
