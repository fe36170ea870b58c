// The records of grid layout and the routines that work on them alone: the placement of an item on
// grid lines, the item with its contributions and its one-entry layout cache, the track with its
// sizes, the occupancy matrix of auto-placement; the explicit grid from a template list, the
// placement of the items (line numbers, spans, lines counted from the end, auto-placement row by
// row under a work budget), the track sizing (a reduced form of the CSS Grid track sizing
// algorithm, §12), the distribution of free column space and the track geometry queries.
//
// The grid container (TTovikRenderGrid) fills the records from its children's style and layouts;
// nothing here lays a box out, so the routines run on records made by hand as well.
#pragma once

#include "Tovik.CssLength.h"

#include <cstdint>
#include <memory>
#include <vector>

class TTovikRenderItem;

// Grid line values: 0 to 1000 a line by 0-based index; -1 auto; -2 to -1000 a span of 2 to 1000
// tracks (-N is span N; span 1 is auto); -100001 and below the N-th line from the end as
// -100000 - N (N up to 1001).
struct TTovikGridPlacement {
    int32_t RowStart;
    int32_t RowEnd;
    int32_t ColumnStart;
    int32_t ColumnEnd;

    void Init() { RowStart = RowEnd = ColumnStart = ColumnEnd = -1; }
};

class TTovikGridItem {
public:
    TTovikGridItem(TTovikRenderItem* box, int32_t index);

    // The child box; not owned (null for an item made by hand).
    TTovikRenderItem* Box;
    TTovikGridPlacement Placement;
    // The child's position among the container's children.
    int32_t Index;
    // The smallest and largest margin-box width the item contributes to its columns.
    float MinContribution = 0;
    float MaxContribution = 0;
    // The margin-box height it contributes to its rows.
    float OuterHeight = 0;
    // MinContribution is a measured minimum.
    bool MinMeasured = false;
    // The used justify-self and align-self (TTovikFlexAlign positions).
    int32_t Justify = 0;
    int32_t Align = 0;
    // The item fills its cell's width (height).
    bool StretchWidth = false;
    bool StretchHeight = false;
    // margin-left or margin-right (margin-top or margin-bottom) is auto.
    bool AutoMarginH = false;
    bool AutoMarginV = false;
    // The last layout of the item: width, height, size mode and its result.
    bool CacheValid = false;
    float CacheWidth = 0;
    float CacheHeight = 0;
    float CacheResult = 0;
    int32_t CacheMode = 0;
};

using TTovikGridItems = std::vector<std::unique_ptr<TTovikGridItem>>;

struct TTovikGridTrack {
    // The sizing value; for a minmax track its maximum.
    TTovikCssLength TrackSize;
    TTovikCssLength MinSize;
    TTovikCssLength MaxSize;
    bool IsMinMax = false;
    float BaseSize = 0;
    // The start of the track from the start of the first track.
    float StartOffset = 0;
    // The upper size; kTovikGridFlexibleLimit marks a flexible track.
    float GrowthLimit = 0;
    // The fr value; 0 for a track that is not flexible.
    float FlexFactor = 0;
    // The minimum (maximum) is sized from the items.
    bool MinIntrinsic = false;
    bool MaxIntrinsic = false;

    const TTovikCssLength& MinSizing() const { return IsMinMax ? MinSize : TrackSize; }
    const TTovikCssLength& MaxSizing() const { return IsMinMax ? MaxSize : TrackSize; }
};

using TTovikGridTracks = std::vector<TTovikGridTrack>;

inline constexpr float kTovikGridFlexibleLimit = 1e9f;
// The keyword entry of a template list that precedes the minimum and maximum of a minmax() track.
inline constexpr int32_t kTovikGridMinMaxMarker = 32766;
// At most this many tracks per axis, explicit or implicit; line indexes run to it.
inline constexpr int32_t kTovikGridMaxTracks = 1000;

// The cells taken by placed items: row-major bytes, 1 = taken.
class TTovikGridOccupancy {
public:
    std::vector<uint8_t> Cells;
    // The extent in use and the extent allocated.
    int32_t RowCount = 0;
    int32_t ColCount = 0;
    int32_t RowCapacity = 0;
    int32_t ColCapacity = 0;

    void Clear();
    // The extent in use grows to at least rows x cols; the allocation grows by doubling, keeping
    // the cells' content.
    void EnsureSize(int32_t rows, int32_t cols);
    // Takes every cell of rows [rowStart, rowEnd) and columns [colStart, colEnd).
    void Mark(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd);
    // Whether some cell of the area inside the extent in use is taken; cells outside are free.
    bool IsOccupied(int32_t rowStart, int32_t colStart, int32_t rowEnd, int32_t colEnd) const;
};

// The line value of a computed grid-row-start, -end, grid-column-start or -end.
int32_t GridLine(const TTovikCssLength& length);
// Empties tracks and fills it from a template list (null: none): one track per entry, a minmax
// marker followed by two entries makes one minmax track; at most kTovikGridMaxTracks tracks.
void TovikGridExplicitTracks(const std::vector<TTovikCssLength>* list, TTovikGridTracks& tracks);
// Appends auto tracks until tracks holds at least count.
void GrowTracks(TTovikGridTracks& tracks, int32_t count);
// Resolves every item's placement against the explicit grid (columns and rows as they are on
// entry) and places the items without a definite row or column, growing the tracks to cover every
// item. The work is bounded by a budget of cell probes; once it is spent, searches stop where they
// stand.
void TovikGridAutoPlace(TTovikGridItems& items, TTovikGridTracks& columns, TTovikGridTracks& rows,
                        TTovikGridOccupancy& occupancy);
// Sizes the column tracks (columns true: contributions MinContribution and MaxContribution over
// ColumnStart-ColumnEnd) or the row tracks (OuterHeight over RowStart-RowEnd) against the
// available size; definite tells whether that size is known, stretch lets auto tracks take the
// free space. Sets BaseSize, StartOffset, GrowthLimit, FlexFactor and the two flags of each track.
void SizeTracks(TTovikGridTracks& tracks, float gap, const TTovikGridItems& items, bool columns, float available,
                bool definite, bool stretch);
// Moves the tracks by justify-content (its keyword position) within width.
void JustifyTracks(TTovikGridTracks& tracks, float width, int32_t justifyContent);
// The start of track index; past the list, the end of the last track (0 without tracks).
float TrackPosition(const TTovikGridTracks& tracks, int32_t index);
// The extent of tracks [start, end), clamped to the list.
float TrackSpanSize(const TTovikGridTracks& tracks, int32_t start, int32_t end);
