#include "Tovik.GridItem.h"

#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The cell probes one placement may charge, and the largest occupancy matrix marked.
constexpr int64_t kPlacementBudget = 10000000;
constexpr int64_t kMaxOccupancyCells = 10000000;
// Auto-placed rows stop at a limit between these.
constexpr int32_t kMinRowLimit = 1000;
constexpr int32_t kMaxRowLimit = 100000;
// Line values: a line counted from the end is -100000 - N.
constexpr int32_t kFromEndBase = -100000;
constexpr int32_t kLastFromEnd = -100001;
constexpr int32_t kMaxFromEnd = 1001;

int32_t RoundedLine(float value) {
    // Clamped before the conversion: a float outside the int range does not convert.
    return static_cast<int32_t>(TovikRound(std::clamp(value, -1e6f, 1e6f)));
}

// The placement work of one AutoPlace call.
class TPlacer {
public:
    TPlacer(TTovikGridTracks& columns, TTovikGridTracks& rows, TTovikGridOccupancy& occupancy)
        : m_columns(columns), m_rows(rows), m_occupancy(occupancy) {}

    static void ResolveAxis(int32_t& start, int32_t& end, int32_t n) {
        for (int32_t* value : {&start, &end})
            if (*value <= kLastFromEnd)
                *value = std::max(0, n - kLastFromEnd + *value);
        if (start >= 0 && end < 0)
            end = start + std::abs(end);
        else if (end >= 0 && start < 0)
            start = std::max(0, end - std::abs(start));
        else if (start >= 0 && end >= 0 && end < start)
            std::swap(start, end);
        if (start >= 0) {
            start = std::min(start, kTovikGridMaxTracks - 1);
            end = std::min(end, kTovikGridMaxTracks);
            if (end <= start)
                end = start + 1;
        }
    }

    static int32_t SpanOf(int32_t start, int32_t end) {
        if (start <= -2)
            return -start;
        if (start == -1)
            return std::max(1, -end);
        return end - start;
    }

    bool Charge(int64_t a, int64_t b) {
        if (a * b > m_budget)
            return false;
        m_budget -= a * b;
        return true;
    }

    void Occupy(const TTovikGridPlacement& p) {
        GrowTracks(m_columns, p.ColumnEnd);
        GrowTracks(m_rows, p.RowEnd);
        const int64_t cells = static_cast<int64_t>(std::max(m_occupancy.RowCount, p.RowEnd)) *
                              std::max(m_occupancy.ColCount, p.ColumnEnd);
        if (cells <= kMaxOccupancyCells && Charge(p.RowEnd - p.RowStart, p.ColumnEnd - p.ColumnStart))
            m_occupancy.Mark(p.RowStart, p.ColumnStart, p.RowEnd, p.ColumnEnd);
    }

    bool Taken(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) const {
        return m_occupancy.IsOccupied(rowStart, colStart, rowEnd, colEnd);
    }

private:
    TTovikGridTracks& m_columns;
    TTovikGridTracks& m_rows;
    TTovikGridOccupancy& m_occupancy;
    int64_t m_budget = kPlacementBudget;
};

// A track sizing value that needs no item to resolve.
bool IsFixed(const TTovikCssLength& v, bool definite) {
    return !v.IsPredefined() && v.Units() != cssUnitsFr && !(v.PercentRelative() && !definite);
}

// A sizing value in pixels against the available size, never negative and never beyond the
// limits of every pixel length.
float Resolve(const TTovikCssLength& v, float available) {
    return std::max(0.0f, v.CalcPercent(available));
}

bool IsFlexible(const TTovikGridTrack& track) {
    return track.GrowthLimit >= kTovikGridFlexibleLimit;
}

void ItemArea(const TTovikGridItem& item, bool columns, int32_t n, int32_t& s, int32_t& e) {
    s = std::max(0, columns ? item.Placement.ColumnStart : item.Placement.RowStart);
    e = std::min(n, columns ? item.Placement.ColumnEnd : item.Placement.RowEnd);
}

} // namespace

TTovikGridItem::TTovikGridItem(TTovikRenderItem* box, int32_t index) : Box(box), Index(index) {
    Placement.Init();
}

// ---- Occupancy ----

void TTovikGridOccupancy::Clear() {
    Cells.clear();
    Cells.shrink_to_fit();
    RowCount = ColCount = RowCapacity = ColCapacity = 0;
}

void TTovikGridOccupancy::EnsureSize(int32_t rows, int32_t cols) {
    RowCount = std::max(RowCount, rows);
    ColCount = std::max(ColCount, cols);
    if (RowCount <= RowCapacity && ColCount <= ColCapacity)
        return;
    const int32_t newRows = RowCount > RowCapacity ? std::max(RowCount, 2 * RowCapacity) : RowCapacity;
    const int32_t newCols = ColCount > ColCapacity ? std::max(ColCount, 2 * ColCapacity) : ColCapacity;
    std::vector<uint8_t> cells(static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newCols), 0);
    for (int32_t r = 0; r < RowCapacity; ++r)
        std::copy_n(Cells.begin() + static_cast<std::ptrdiff_t>(r) * ColCapacity, ColCapacity,
                    cells.begin() + static_cast<std::ptrdiff_t>(r) * newCols);
    Cells = std::move(cells);
    RowCapacity = newRows;
    ColCapacity = newCols;
}

void TTovikGridOccupancy::Mark(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) {
    EnsureSize(rowEnd, colEnd);
    for (int32_t r = std::max(0, rowStart); r < rowEnd; ++r)
        for (int32_t c = std::max(0, colStart); c < colEnd; ++c)
            Cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(ColCapacity) + static_cast<std::size_t>(c)] =
                1;
}

bool TTovikGridOccupancy::IsOccupied(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) const {
    const int32_t rEnd = std::min(rowEnd, RowCount);
    const int32_t cEnd = std::min(colEnd, ColCount);
    for (int32_t r = std::max(0, rowStart); r < rEnd; ++r)
        for (int32_t c = std::max(0, colStart); c < cEnd; ++c)
            if (Cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(ColCapacity) +
                      static_cast<std::size_t>(c)] != 0)
                return true;
    return false;
}

// ---- Lines and the explicit grid ----

int32_t GridLine(const TTovikCssLength& length) {
    if (length.IsPredefined())
        return -1;
    const int32_t number = RoundedLine(length.Val());
    if (length.Units() == cssUnitsFr)
        return number <= -1 ? kFromEndBase + std::max(number, -kMaxFromEnd) : -1;
    if (number >= 1)
        return std::min(number, kMaxFromEnd) - 1;
    if (number <= -1)
        return std::max(number, -kTovikGridMaxTracks);
    return -1;
}

void TovikGridExplicitTracks(const std::vector<TTovikCssLength>* list, TTovikGridTracks& tracks) {
    tracks.clear();
    if (list == nullptr)
        return;
    std::size_t i = 0;
    while (i < list->size() && tracks.size() < static_cast<std::size_t>(kTovikGridMaxTracks)) {
        const TTovikCssLength& entry = (*list)[i];
        TTovikGridTrack track;
        if (entry.IsPredefined() && entry.Predef() == kTovikGridMinMaxMarker && i + 2 < list->size()) {
            track.IsMinMax = true;
            track.MinSize = (*list)[i + 1];
            track.MaxSize = track.TrackSize = (*list)[i + 2];
            i += 3;
        } else {
            track.TrackSize = entry;
            i += 1;
        }
        tracks.push_back(track);
    }
}

void GrowTracks(TTovikGridTracks& tracks, int32_t count) {
    while (static_cast<int32_t>(tracks.size()) < count) {
        TTovikGridTrack track;
        track.TrackSize = TTovikCssLength::PredefValue(0);
        tracks.push_back(track);
    }
}

// ---- Placement ----

void TovikGridAutoPlace(TTovikGridItems& items, TTovikGridTracks& columns, TTovikGridTracks& rows,
                        TTovikGridOccupancy& occupancy) {
    occupancy.Clear();
    TPlacer placer(columns, rows, occupancy);
    const auto explicitColumns = static_cast<int32_t>(columns.size());
    const auto explicitRows = static_cast<int32_t>(rows.size());
    for (const std::unique_ptr<TTovikGridItem>& item : items) {
        TTovikGridPlacement& p = item->Placement;
        TPlacer::ResolveAxis(p.ColumnStart, p.ColumnEnd, explicitColumns);
        TPlacer::ResolveAxis(p.RowStart, p.RowEnd, explicitRows);
    }
    for (const std::unique_ptr<TTovikGridItem>& item : items)
        if (item->Placement.RowStart >= 0 && item->Placement.ColumnStart >= 0)
            placer.Occupy(item->Placement);

    const auto columnCount = [&] { return static_cast<int32_t>(columns.size()); };
    int32_t m = std::max(1, columnCount());
    // A definite row: the first free columns of that row, searched from column 0 for each item.
    for (const std::unique_ptr<TTovikGridItem>& item : items) {
        TTovikGridPlacement& p = item->Placement;
        if (p.RowStart < 0 || p.ColumnStart >= 0)
            continue;
        const int32_t span = TPlacer::SpanOf(p.ColumnStart, p.ColumnEnd);
        int32_t j = 0;
        while (j < m && placer.Charge(p.RowEnd - p.RowStart, span) && placer.Taken(p.RowStart, j, p.RowEnd, j + span))
            ++j;
        j = std::min(j, kTovikGridMaxTracks - span);
        p.ColumnStart = j;
        p.ColumnEnd = j + span;
        placer.Occupy(p);
        m = std::max(m, columnCount());
    }
    // No definite row: row by row from a cursor carried from one item to the next.
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    for (const std::unique_ptr<TTovikGridItem>& item : items) {
        TTovikGridPlacement& p = item->Placement;
        if (p.RowStart >= 0)
            continue;
        const int32_t cs = TPlacer::SpanOf(p.ColumnStart, p.ColumnEnd);
        const int32_t rs = TPlacer::SpanOf(p.RowStart, p.RowEnd);
        m = std::max(m, cs);
        const int32_t limit = std::clamp(10000000 / m, kMinRowLimit, kMaxRowLimit);
        int32_t r = cursorRow;
        int32_t j = 0;
        if (p.ColumnStart < 0) {
            j = cursorColumn;
            while (r + rs < limit) {
                while (j + cs <= m && placer.Charge(rs, cs) && placer.Taken(r, j, r + rs, j + cs))
                    ++j;
                if (j + cs <= m)
                    break;
                j = 0;
                ++r;
            }
            if (j + cs > m)
                j = 0;
        } else {
            j = p.ColumnStart;
            if (j < cursorColumn)
                r = cursorRow + 1;
            while (r + rs < limit && placer.Charge(rs, cs) && placer.Taken(r, j, r + rs, j + cs))
                ++r;
        }
        r = std::min(r, limit - rs);
        p.RowStart = r;
        p.RowEnd = r + rs;
        p.ColumnStart = j;
        p.ColumnEnd = j + cs;
        placer.Occupy(p);
        m = std::max(m, columnCount());
        cursorRow = r;
        cursorColumn = j;
    }
}

// ---- Track sizing ----

namespace {

// What the gaps and the tracks' base sizes leave free of available.
float TrackFreeSpace(const TTovikGridTracks& tracks, float available, float gaps) {
    float sum = available - gaps;
    for (const TTovikGridTrack& track : tracks)
        sum -= track.BaseSize;
    return sum;
}

// Each track's base size and growth limit from its own sizing values (CSS Grid §12.4): an intrinsic
// minimum starts at 0, an intrinsic maximum at the base size, a flexible one without limit.
// Answers whether a track is flexible.
bool InitialiseTracks(TTovikGridTracks& tracks, float available, bool definite) {
    bool hasFlexible = false;
    for (TTovikGridTrack& track : tracks) {
        const TTovikCssLength& minV = track.MinSizing();
        const TTovikCssLength& maxV = track.MaxSizing();
        track.FlexFactor =
            !maxV.IsPredefined() && maxV.Units() == cssUnitsFr && maxV.Val() > 0 ? std::min(maxV.Val(), 1e7f) : 0;
        track.MinIntrinsic = !IsFixed(minV, definite);
        track.MaxIntrinsic = track.FlexFactor == 0 && !IsFixed(maxV, definite);
        track.BaseSize = track.MinIntrinsic ? 0 : Resolve(minV, available);
        if (track.FlexFactor > 0)
            track.GrowthLimit = kTovikGridFlexibleLimit;
        else if (track.MaxIntrinsic)
            track.GrowthLimit = track.BaseSize;
        else
            track.GrowthLimit = std::max(Resolve(maxV, available), track.BaseSize);
        if (track.FlexFactor > 0)
            hasFlexible = true;
    }
    return hasFlexible;
}

// The intrinsic tracks grow to hold their items' contributions (CSS Grid §12.5): items spanning one
// track first, then those spanning more. An item spanning a flexible track gives its minimum to the
// flexible tracks only. Differs from CSS Grid: what an item lacks is shared equally among the
// intrinsic tracks it spans, in one step per item, rather than by §12.5.1's distribution.
void ResolveIntrinsicTrackSizes(TTovikGridTracks& tracks, float g, const TTovikGridItems& items, bool columns) {
    const auto n = static_cast<int32_t>(tracks.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::unique_ptr<TTovikGridItem>& item : items) {
            int32_t s = 0;
            int32_t e = 0;
            ItemArea(*item, columns, n, s, e);
            if (s >= e || (pass == 0) != (e - s == 1))
                continue;
            const float minContribution = columns ? item->MinContribution : item->OuterHeight;
            const float maxContribution = columns ? item->MaxContribution : item->OuterHeight;
            float sumBase = static_cast<float>(e - s - 1) * g;
            float sumLimit = sumBase;
            int32_t countMin = 0;
            int32_t countMax = 0;
            int32_t countFlexMin = 0;
            bool spansFlexible = false;
            for (int32_t t = s; t < e; ++t) {
                const TTovikGridTrack& track = tracks[static_cast<std::size_t>(t)];
                sumBase += track.BaseSize;
                sumLimit += track.GrowthLimit;
                if (track.MinIntrinsic) {
                    ++countMin;
                    if (track.FlexFactor > 0)
                        ++countFlexMin;
                }
                if (track.MaxIntrinsic)
                    ++countMax;
                if (track.FlexFactor > 0)
                    spansFlexible = true;
            }
            const bool flexOnly = spansFlexible && pass == 1;
            if (flexOnly)
                countMin = countFlexMin;
            for (int32_t t = s; t < e; ++t) {
                TTovikGridTrack& track = tracks[static_cast<std::size_t>(t)];
                if (track.MinIntrinsic && sumBase < minContribution && (track.FlexFactor > 0 || !flexOnly))
                    track.BaseSize += (minContribution - sumBase) / static_cast<float>(countMin);
                if (track.MaxIntrinsic && sumLimit < maxContribution && !flexOnly)
                    track.GrowthLimit += (maxContribution - sumLimit) / static_cast<float>(countMax);
                track.GrowthLimit = std::max(track.GrowthLimit, track.BaseSize);
            }
        }
    }
}

// The tracks that are not flexible grow towards their growth limits (CSS Grid §12.6): all the way
// in an indefinite size, else by equal shares of the free space while it lasts.
void MaximiseTracks(TTovikGridTracks& tracks, float available, float gaps, bool definite) {
    const auto n = static_cast<int32_t>(tracks.size());
    if (!definite) {
        for (TTovikGridTrack& track : tracks)
            if (track.FlexFactor == 0)
                track.BaseSize = track.GrowthLimit;
    } else {
        float free = TrackFreeSpace(tracks, available, gaps);
        for (int32_t round = 0; round <= n; ++round) {
            int32_t k = 0;
            for (const TTovikGridTrack& track : tracks)
                if (track.FlexFactor == 0 && track.BaseSize < track.GrowthLimit)
                    ++k;
            if (k == 0 || free <= 0.01f)
                break;
            const float share = free / static_cast<float>(k);
            for (TTovikGridTrack& track : tracks) {
                if (track.FlexFactor != 0 || !(track.BaseSize < track.GrowthLimit))
                    continue;
                const float d = std::min(share, track.GrowthLimit - track.BaseSize);
                track.BaseSize += d;
                free -= d;
            }
        }
    }
}

// The flexible tracks take their fr share (CSS Grid §12.7). In a definite size the fr size is
// found from the space the other tracks leave (§12.7.1): a flexible track whose share falls below
// its base keeps its base and stops being flexible, and every round takes at least one track out,
// so n + 1 rounds suffice. In an indefinite size the fr size is the largest base size per fr of a
// flexible track (a factor below 1 counting as 1). Differs from CSS Grid: there the items' max-content
// contributions enter the indefinite fr size too.
void ExpandFlexibleTracks(TTovikGridTracks& tracks, float available, float gaps, bool definite) {
    const auto n = static_cast<int32_t>(tracks.size());
    if (definite) {
        float frSize = 0;
        for (int32_t round = 0; round <= n; ++round) {
            float fixedSum = gaps;
            float flexSum = 0;
            for (const TTovikGridTrack& track : tracks)
                if (IsFlexible(track))
                    flexSum += track.FlexFactor;
                else
                    fixedSum += track.BaseSize;
            if (flexSum == 0)
                break;
            frSize = std::max(0.0f, available - fixedSum) / std::max(flexSum, 1.0f);
            bool changed = false;
            for (TTovikGridTrack& track : tracks) {
                if (IsFlexible(track) && track.FlexFactor * frSize < track.BaseSize) {
                    track.GrowthLimit = track.BaseSize;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
        for (TTovikGridTrack& track : tracks)
            if (IsFlexible(track))
                track.BaseSize = track.FlexFactor * frSize;
    } else {
        float frSize = 0;
        for (const TTovikGridTrack& track : tracks)
            if (track.FlexFactor > 0)
                frSize = std::max(frSize, track.BaseSize / std::max(track.FlexFactor, 1.0f));
        for (TTovikGridTrack& track : tracks)
            if (track.FlexFactor > 0)
                track.BaseSize = std::max(track.BaseSize, track.FlexFactor * frSize);
    }
}

// The tracks of intrinsic maximum share the free space equally (CSS Grid §12.8).
void StretchAutoTracks(TTovikGridTracks& tracks, float available, float gaps) {
    const float free = TrackFreeSpace(tracks, available, gaps);
    int32_t count = 0;
    for (const TTovikGridTrack& track : tracks)
        if (track.MaxIntrinsic)
            ++count;
    if (count > 0 && free > 0)
        for (TTovikGridTrack& track : tracks)
            if (track.MaxIntrinsic)
                track.BaseSize += free / static_cast<float>(count);
}

} // namespace

void SizeTracks(TTovikGridTracks& tracks, float gap, const TTovikGridItems& items, bool columns, float available,
                bool definite, bool stretch) {
    const auto n = static_cast<int32_t>(tracks.size());
    const float g = gap;
    const float gaps = n > 1 ? static_cast<float>(n - 1) * g : 0;
    // Percentages of rows are percentages of the grid's height.
    const uint64_t percentages = TovikPercentResolutions();
    const bool hasFlexible = InitialiseTracks(tracks, available, definite);
    if (!columns)
        TovikCountHeightPercentagesSince(percentages);
    ResolveIntrinsicTrackSizes(tracks, g, items, columns);
    MaximiseTracks(tracks, available, gaps, definite);
    if (hasFlexible)
        ExpandFlexibleTracks(tracks, available, gaps, definite);
    else if (definite && stretch)
        StretchAutoTracks(tracks, available, gaps);

    float p = 0;
    for (TTovikGridTrack& track : tracks) {
        track.StartOffset = p;
        p += track.BaseSize + g;
    }
}

void JustifyTracks(TTovikGridTracks& tracks, float width, int32_t justifyContent) {
    if (tracks.empty())
        return;
    const auto n = static_cast<int32_t>(tracks.size());
    const float free = width - TrackSpanSize(tracks, 0, n);
    if (!(free > 0))
        return;
    float offset = 0;
    float spacing = 0;
    switch (justifyContent) {
    case fjFlexEnd:
    case fjEnd:
    case fjRight:
        offset = free;
        break;
    case fjCenter:
        offset = free / 2;
        break;
    case fjSpaceBetween:
        spacing = n > 1 ? free / static_cast<float>(n - 1) : 0;
        break;
    case fjSpaceAround:
        spacing = free / static_cast<float>(n);
        offset = spacing / 2;
        break;
    case fjSpaceEvenly:
        spacing = free / static_cast<float>(n + 1);
        offset = spacing;
        break;
    default: // normal, flex-start, start, left, stretch
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        tracks[static_cast<std::size_t>(i)].StartOffset += offset + static_cast<float>(i) * spacing;
}

float TrackPosition(const TTovikGridTracks& tracks, int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(tracks.size()))
        return tracks[static_cast<std::size_t>(index)].StartOffset;
    if (tracks.empty())
        return 0;
    return tracks.back().StartOffset + tracks.back().BaseSize;
}

float TrackSpanSize(const TTovikGridTracks& tracks, int32_t start, int32_t end) {
    start = std::max(start, 0);
    end = std::min(end, static_cast<int32_t>(tracks.size()));
    if (start >= end)
        return 0;
    const TTovikGridTrack& last = tracks[static_cast<std::size_t>(end - 1)];
    return last.StartOffset + last.BaseSize - tracks[static_cast<std::size_t>(start)].StartOffset;
}
