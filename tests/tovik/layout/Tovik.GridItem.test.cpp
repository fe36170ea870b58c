/*
 * Checks grid layout in the order a layout pass uses it. Template sizes become tracks, and style
 * values become encoded line numbers in each item's Placement. TovikGridAutoPlace then overwrites
 * those numbers with resolved ranges and appends the tracks the items need. SizeTracks turns the
 * items' contributions into a base size and start offset per track, and JustifyTracks shifts those
 * offsets, so it has to run after sizing. The sizing tests skip placement and write resolved
 * ranges into the items by hand. Most tests are tables of named cases, each run on freshly built
 * tracks.
 */
#include "Tovik.GridItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TTovikCssLength Px(float value) {
    return TTovikCssLength::Create(value, cssUnitsPx);
}
TTovikCssLength Fr(float value) {
    return TTovikCssLength::Create(value, cssUnitsFr);
}
TTovikCssLength Percent(float value) {
    return TTovikCssLength::Create(value, cssUnitsPercentage);
}
TTovikCssLength Number(float value) {
    return TTovikCssLength::Create(value, cssUnitsNone);
}
// As a grid line this encodes to -1, the same value as a span of one track.
const TTovikCssLength kAuto = TTovikCssLength::PredefValue(0);

// Goes through the real template parser, so the minmax marker and the limit of 1000 tracks apply
// to these lists too.
TTovikGridTracks Tracks(const std::vector<TTovikCssLength>& sizes) {
    TTovikGridTracks tracks;
    TovikGridExplicitTracks(&sizes, tracks);
    return tracks;
}

// An item with its four line values as the style gives them (GridLine of each).
std::unique_ptr<TTovikGridItem> Item(TTovikCssLength rowStart, TTovikCssLength rowEnd, TTovikCssLength columnStart,
                                     TTovikCssLength columnEnd) {
    auto item = std::make_unique<TTovikGridItem>(nullptr, 0);
    // Before placement the four fields hold encoded lines, where a negative value is a span or a
    // line counted from the end, not a track index.
    item->Placement = {GridLine(rowStart), GridLine(rowEnd), GridLine(columnStart), GridLine(columnEnd)};
    return item;
}

std::unique_ptr<TTovikGridItem> Auto() {
    return Item(kAuto, kAuto, kAuto, kAuto);
}

// Resolved tracks of one item, zero-based with the end excluded: {0, 1, 4, 5} is the first row and
// the fifth column. Comparing whole vectors of these needs the defaulted equality.
struct TArea {
    int32_t RowStart, RowEnd, ColumnStart, ColumnEnd;
    bool operator==(const TArea&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TArea;
// without it a failed comparison would not name the fields.
void PrintTo(const TArea& a, std::ostream* os) {
    *os << "rows " << a.RowStart << "-" << a.RowEnd << " columns " << a.ColumnStart << "-" << a.ColumnEnd;
}

// Meaningful only after TovikGridAutoPlace, which replaces the encoded lines by ranges. The order
// is that of the items, not of their position in the grid.
std::vector<TArea> Areas(const TTovikGridItems& items) {
    std::vector<TArea> areas;
    for (const auto& item : items)
        areas.push_back(
            {item->Placement.RowStart, item->Placement.RowEnd, item->Placement.ColumnStart, item->Placement.ColumnEnd});
    return areas;
}

// One integer carries three kinds of line. A positive number n becomes the index n - 1, with
// fractions cut off, so 2.5 gives 1. A negative number stays as a span, so -3 covers three tracks.
// A negative fr value counts lines from the end and is stored as -100000 - n, so -3fr gives
// -100003. Whatever names no line, such as 0, 0.4 or 2fr, falls back to -1 like auto. The limits
// keep the ranges apart: spans stop at -1000, far above the first end-counted value of -100001.
TEST(TTovikGridItem, GridLineValues) {
    const TTovikCssLength span = Number(-3);
    const struct {
        TTovikCssLength length;
        int32_t line;
    } cases[] = {
        {kAuto, -1},       {Number(1), 0},    {Number(2.5), 1},     {Number(5000), 1000},
        {Number(0), -1},   {Number(0.4), -1}, {span, -3},           {Number(-5000), -1000},
        {Fr(-1), -100001}, {Fr(-3), -100003}, {Fr(-5000), -101001}, {Fr(2), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridLine(c.length), c.line) << c.length.Val() << " unit " << int(c.length.Units());
}

TEST(TTovikGridItem, ExplicitTracksFromTemplates) {
    const TTovikCssLength marker = TTovikCssLength::PredefValue(kTovikGridMinMaxMarker);
    const TTovikGridTracks tracks = Tracks({Px(10), marker, Px(20), Fr(1), marker, Px(5)});
    // Six entries make four tracks: 10px, then the first marker with the two sizes after it as one
    // minmax track, then the second marker and 5px on their own.
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_FALSE(tracks[0].IsMinMax);
    EXPECT_TRUE(tracks[1].IsMinMax);
    EXPECT_EQ(tracks[1].MinSizing().Val(), 20);
    EXPECT_EQ(tracks[1].MaxSizing().Units(), cssUnitsFr);
    // A marker among the last two entries is a plain track holding the marker.
    EXPECT_FALSE(tracks[2].IsMinMax);
    EXPECT_EQ(tracks[2].TrackSize.Predef(), kTovikGridMinMaxMarker);
    EXPECT_EQ(tracks[3].TrackSize.Val(), 5);

    // Entries past the first 1000 are dropped rather than rejecting the whole list.
    EXPECT_EQ(Tracks(std::vector<TTovikCssLength>(1500, Px(1))).size(), 1000u);
}

TEST(TTovikGridItem, Placement) {
    struct TCase {
        const char* name;
        // Number of explicit 10px columns before placement; 0 leaves every column to be added by
        // the items.
        int32_t columns;
        // A function rather than a list, because the items are held by unique_ptr and a braced
        // list would have to copy them.
        std::vector<std::unique_ptr<TTovikGridItem>> (*items)();
        std::vector<TArea> areas;
        // Track counts after placement, explicit and added ones together.
        std::size_t columnTracks;
        std::size_t rowTracks;
    };
    const TCase cases[] = {
        {"grid-column: 3 / 1 swaps its lines",
         3,
         [] {
             TTovikGridItems items;
             items.push_back(Item(kAuto, kAuto, Number(3), Number(1)));
             return items;
         },
         {{0, 1, 0, 2}},
         3,
         1},
        {"a start line past the explicit grid adds auto columns",
         3,
         [] {
             TTovikGridItems items;
             items.push_back(Item(kAuto, kAuto, Number(5), kAuto));
             return items;
         },
         {{0, 1, 4, 5}},
         5,
         1},
        {"grid-column: -1 / auto starts at the last line",
         3,
         [] {
             TTovikGridItems items;
             items.push_back(Item(kAuto, kAuto, Fr(-1), kAuto));
             return items;
         },
         {{0, 1, 3, 4}},
         4,
         1},
        {"span 2 over one explicit column makes a second",
         1,
         [] {
             // The first item takes column 0 of row 0. The grid widens to two columns for the
             // span, but only one is left free in that row, so the span goes to row 1.
             TTovikGridItems items;
             items.push_back(Auto());
             items.push_back(Item(kAuto, kAuto, Number(-2), kAuto));
             return items;
         },
         {{0, 1, 0, 1}, {1, 2, 0, 2}},
         2,
         2},
        {"definite rows search from column 0 each",
         0,
         [] {
             // The third item has both its row and its column fixed and takes column 1 before the
             // others. The span of 2 then finds its first free pair at columns 2 to 4, and the
             // second item, searching from column 0 again, gets the cell the span could not use.
             TTovikGridItems items;
             items.push_back(Item(Number(1), kAuto, Number(-2), kAuto));
             items.push_back(Item(Number(1), kAuto, kAuto, kAuto));
             items.push_back(Item(Number(1), kAuto, Number(2), kAuto));
             return items;
         },
         {{0, 1, 2, 4}, {0, 1, 0, 1}, {0, 1, 1, 2}},
         4,
         1},
        {"a definite column left of the cursor goes to the next row",
         3,
         [] {
             // After two items the search stands at column 2, so column 0 lies behind it and the
             // third item opens row 1. The fourth continues from there, and the last cell of row 0
             // stays empty.
             TTovikGridItems items;
             items.push_back(Auto());
             items.push_back(Auto());
             items.push_back(Item(kAuto, kAuto, Number(1), kAuto));
             items.push_back(Auto());
             return items;
         },
         {{0, 1, 0, 1}, {0, 1, 1, 2}, {1, 2, 0, 1}, {1, 2, 1, 2}},
         3,
         2},
        {"a row line of 5000 clamps to the last index",
         1,
         [] {
             // GridLine limits the value to 1000, one past the last usable start, so placement
             // pulls the start back to 999 to keep the item within 1000 rows.
             TTovikGridItems items;
             items.push_back(Item(Number(5000), kAuto, kAuto, kAuto));
             return items;
         },
         {{999, 1000, 0, 1}},
         1,
         1000},
        {"lines counted from the end; a column left of the cursor moves down",
         4,
         [] {
             // A span of 2 ending at the last line, index 4, covers columns 2 to 4. The ninth line
             // from the end lies before the first line and is held at index 0, so the second item
             // covers column 0 only.
             TTovikGridItems items;
             items.push_back(Item(kAuto, kAuto, Number(-2), Fr(-1)));
             items.push_back(Item(kAuto, kAuto, Fr(-9), Number(2)));
             return items;
         },
         {{0, 1, 2, 4}, {1, 2, 0, 1}},
         4,
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikGridItems items = c.items();
        TTovikGridTracks columns = Tracks(std::vector<TTovikCssLength>(static_cast<std::size_t>(c.columns), Px(10)));
        // Starts empty, so each row counted below was added by placement.
        TTovikGridTracks rows;
        TTovikGridOccupancy occupancy;
        TovikGridAutoPlace(items, columns, rows, occupancy);
        EXPECT_EQ(Areas(items), c.areas);
        EXPECT_EQ(columns.size(), c.columnTracks);
        EXPECT_EQ(rows.size(), c.rowTracks);
    }
}

TEST(TTovikGridItem, PlacementWorkIsBounded) {
    // Each item spans all 1000 columns and probes every row above it: the budget runs out long
    // before the 20,000th; the rest are placed where the search stands, still inside the tracks.
    TTovikGridItems items;
    for (int i = 0; i < 20000; ++i)
        items.push_back(Item(kAuto, kAuto, Number(-1000), kAuto));
    TTovikGridTracks columns;
    TTovikGridTracks rows;
    TTovikGridOccupancy occupancy;
    TovikGridAutoPlace(items, columns, rows, occupancy);
    EXPECT_EQ(columns.size(), 1000u);
    // Fewer rows than items: since each item fills a whole row, some must overlap once the budget
    // is spent. The loop below therefore checks only that ranges lie inside the tracks, not that
    // they are disjoint.
    EXPECT_LE(rows.size(), 10000u);
    for (const auto& item : items) {
        const TTovikGridPlacement& p = item->Placement;
        // ASSERT rather than EXPECT, so a failure ends the test instead of being reported up to
        // 20,000 times.
        ASSERT_TRUE(p.ColumnStart == 0 && p.ColumnEnd == 1000);
        ASSERT_TRUE(p.RowStart >= 0 && p.RowEnd == p.RowStart + 1 && p.RowEnd <= static_cast<int32_t>(rows.size()));
    }
    // The first items still get rows of their own.
    EXPECT_EQ(items[1]->Placement.RowStart, 1);
    EXPECT_EQ(items[100]->Placement.RowStart, 100);
}

// Items over one track each, contributing min and max widths, or heights when rows.
TTovikGridItems Contributions(const std::vector<std::vector<float>>& spec) {
    // Each entry: start, end, min, max.
    TTovikGridItems items;
    for (const std::vector<float>& s : spec) {
        auto item = std::make_unique<TTovikGridItem>(nullptr, 0);
        // Rows and columns get the same range, so the item covers the same tracks whichever axis
        // is sized.
        item->Placement = {static_cast<int32_t>(s[0]), static_cast<int32_t>(s[1]), static_cast<int32_t>(s[0]),
                           static_cast<int32_t>(s[1])};
        item->MinContribution = s[2];
        item->MaxContribution = s[3];
        item->OuterHeight = s[3];
        items.push_back(std::move(item));
    }
    return items;
}

TEST(TTovikGridItem, TrackSizing) {
    struct TCase {
        const char* name;
        std::vector<TTovikCssLength> sizes;
        std::vector<std::vector<float>> items;
        float gap;
        float available;
        // Whether the available size counts; the indefinite cases pass 0 for it and size tracks
        // from their content.
        bool definite;
        bool stretch;
        // For the span over two auto tracks, the single-track item first gives bases of 20 and 0.
        // The span needs 60, less the gap of 10 and the 20 already there, so 30 is shared as 15
        // each: 35 and 15.
        std::vector<float> bases;
        // Each start is the previous start plus its base and the gap, as in 0 + 35 + 10 = 45.
        std::vector<float> starts;
    };
    // Flexible tracks share what is left after gaps and fixed tracks: (300 - 20) / 2 = 140. When a
    // share falls below an item's minimum, that track keeps the minimum and the rest is divided
    // again: 150 of 300 leaves 75 for each of the other two. Without a definite size, the largest
    // content per fr sets the unit: 30 / 1 beats 20 / 2, so 1fr and 2fr become 30 and 60.
    const TCase cases[] = {
        {"1fr 1fr in 300 with a gap of 20", {Fr(1), Fr(1)}, {}, 20, 300, true, true, {140, 140}, {0, 160}},
        {"0.5fr alone divides by 1", {Fr(0.5f)}, {}, 0, 200, true, true, {100}, {0}},
        {"an auto column stretches over the free space",
         {Px(100), kAuto},
         {{1, 2, 50, 50}},
         0,
         400,
         true,
         true,
         {100, 300},
         {0, 100}},
        {"without stretching it keeps its content",
         {Px(100), kAuto},
         {{1, 2, 50, 50}},
         0,
         400,
         true,
         false,
         {100, 50},
         {0, 100}},
        {"an fr column below its item's minimum keeps the minimum",
         {Fr(1), Fr(1), Fr(1)},
         {{0, 1, 150, 150}},
         0,
         300,
         true,
         true,
         {150, 75, 75},
         {0, 150, 225}},
        {"auto columns grow from their minimum towards their maximum",
         {kAuto, kAuto},
         {{0, 1, 32, 112}, {1, 2, 32, 112}},
         0,
         100,
         true,
         true,
         {50, 50},
         {0, 50}},
        {"a span over two auto tracks shares its excess",
         {kAuto, kAuto},
         {{0, 1, 20, 20}, {0, 2, 60, 60}},
         10,
         0,
         false,
         false,
         {35, 15},
         {0, 45}},
        {"indefinite: a percentage sizes like auto",
         {Percent(50), kAuto},
         {{0, 1, 30, 30}, {1, 2, 40, 40}},
         0,
         0,
         false,
         false,
         {30, 40},
         {0, 30}},
        {"definite: auto rows are not stretched",
         {kAuto, kAuto},
         {{0, 1, 30, 30}, {1, 2, 40, 40}},
         0,
         200,
         true,
         false,
         {30, 40},
         {0, 30}},
        {"indefinite fr tracks share the largest fr size",
         {Fr(1), Fr(2)},
         {{0, 1, 30, 30}, {1, 2, 20, 20}},
         0,
         0,
         false,
         false,
         {30, 60},
         {0, 30}},
        // A huge percentage resolves to the largest pixel length, not to a growth limit that marks a
        // flexible track; the fr column then gets nothing, and sizing ends.
        {"10000000% 1fr in 20,000", {Percent(1e7f), Fr(1)}, {}, 0, 20000, true, true, {1e7f, 0}, {0, 1e7f}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikGridTracks tracks = Tracks(c.sizes);
        const TTovikGridItems items = Contributions(c.items);
        SizeTracks(tracks, c.gap, items, true, c.available, c.definite, c.stretch);
        std::vector<float> bases;
        std::vector<float> starts;
        for (const TTovikGridTrack& track : tracks) {
            bases.push_back(track.BaseSize);
            starts.push_back(track.StartOffset);
        }
        // Compared exactly, since the expected sizes are all exact in float; a case yielding
        // thirds would need a tolerance.
        EXPECT_EQ(bases, c.bases);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(TTovikGridItem, JustifyingColumns) {
    // justify-content positions: flex-end 2, center 3, space-between 4, space-around 5, left 8,
    // right 9, space-evenly 10.
    const struct {
        const char* name;
        int32_t justify;
        // Tracks of 100 and 50 leave 250 of 400 free. Space-around gives each track 125, half on
        // either side, so the starts are 62.5 and 62.5 + 100 + 125 = 287.5. Space-evenly makes
        // three equal parts of 83.33.
        std::vector<float> starts;
    } cases[] = {
        {"center", 3, {125, 225}},
        {"flex-end", 2, {250, 350}},
        {"left is start", 8, {0, 100}},
        {"right is end", 9, {250, 350}},
        {"space-between", 4, {0, 350}},
        {"space-around", 5, {62.5, 287.5}},
        {"space-evenly", 10, {83.3333f, 266.6667f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikGridTracks tracks = Tracks({Px(100), Px(50)});
        // Has to come first: it sets the sizes and offsets from which the free space and the
        // shifts follow.
        SizeTracks(tracks, 0, {}, true, 400, true, false);
        JustifyTracks(tracks, 400, c.justify);
        EXPECT_NEAR(tracks[0].StartOffset, c.starts[0], 1e-3);
        EXPECT_NEAR(tracks[1].StartOffset, c.starts[1], 1e-3);
    }
    TTovikGridTracks one = Tracks({Px(100)});
    SizeTracks(one, 0, {}, true, 400, true, false);
    // With one track there is no gap between tracks to take the 300 free pixels, so the number of
    // gaps to divide by is zero.
    JustifyTracks(one, 400, 4);
    EXPECT_EQ(one[0].StartOffset, 0) << "space-between with one column moves nothing";
}

TEST(TTovikGridItem, TrackGeometry) {
    TTovikGridTracks tracks = Tracks({Px(10), Px(20), Px(30)});
    // The starts are 0, 15 and 35 and the last track ends at 70; pixel tracks keep their size
    // although the available size is 0.
    SizeTracks(tracks, 5, {}, true, 0, true, false);
    EXPECT_EQ(TrackPosition(tracks, 1), 15);
    // An index past the last track gives the end of the grid, 35 + 30.
    EXPECT_EQ(TrackPosition(tracks, 7), 70);
    EXPECT_EQ(TrackPosition({}, 2), 0);
    // A span includes the gaps inside it, 10 + 5 + 20 + 5 + 30, but none after its last track.
    EXPECT_EQ(TrackSpanSize(tracks, 0, 3), 70);
    // Ranges are cut to the existing tracks: -4 to 2 measures as 0 to 2, and 2 to 9 as the last
    // track alone.
    EXPECT_EQ(TrackSpanSize(tracks, -4, 2), 35);
    EXPECT_EQ(TrackSpanSize(tracks, 2, 9), 30);
    EXPECT_EQ(TrackSpanSize(tracks, 2, 2), 0);
}

} // namespace
