#include "Tovik.Table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TABLE_TEST_ASAN 1
#endif
#ifdef TABLE_TEST_ASAN
// The AddressSanitizer runtime's count of the bytes allocated and not yet freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Distinct non-null box references; the grid never looks through them.
TTovikRenderItem* FakeBox(std::uintptr_t n) {
    return reinterpret_cast<TTovikRenderItem*>(n * 16);
}

const TTovikCssLength kAuto = TTovikCssLength::PredefValue(0);

TTovikCssLength Px(float v) {
    return TTovikCssLength::Create(v, cssUnitsPx);
}

TTovikCssLength Pct(float v) {
    return TTovikCssLength::Create(v, cssUnitsPercentage);
}

void AddCell(TTovikTableGrid& grid, std::uintptr_t box, int32_t colSpan = 1, int32_t rowSpan = 1,
             TTovikCssLength width = kAuto, TTovikMargins borders = {}) {
    grid.AddCell(FakeBox(box), colSpan, rowSpan, width, kAuto, borders);
}

// The column of the cell whose box is box in row, or -1.
int32_t ColumnOf(const TTovikTableGrid& grid, int32_t row, std::uintptr_t box) {
    const TTovikTableCellList& cells = grid.CellRow(static_cast<std::size_t>(row));
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k].Box == FakeBox(box))
            return static_cast<int32_t>(k);
    return -1;
}

// A finished grid of columns with the given min and max widths and CSS widths (one row of cells).
struct TColumnSpec {
    float Min, Max;
    TTovikCssLength Css;
};

void MakeColumns(TTovikTableGrid& grid, const std::vector<TColumnSpec>& specs) {
    grid.BeginRow(nullptr, kAuto);
    for (std::size_t i = 0; i < specs.size(); ++i)
        AddCell(grid, i + 1);
    grid.Finish();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        TTovikTableColumn* c = grid.GetColumnPtr(static_cast<int32_t>(i));
        c->MinWidth = specs[i].Min;
        c->MaxWidth = specs[i].Max;
        c->CssWidth = specs[i].Css;
    }
}

std::vector<float> Widths(const TTovikTableGrid& grid) {
    std::vector<float> widths;
    for (int32_t i = 0; i < grid.ColumnsCount(); ++i)
        widths.push_back(grid.GetColumn(i).Width);
    return widths;
}

TEST(TTovikTableGrid, SpansPlaceCellsAndStayInsideTheirGroups) {
    TTovikTableGrid grid;
    // Group 1: a cell over columns 0-1 spanning two rows pushes row 1's first cell to column 2; a
    // row span of 10 is cut at the end of the three-row group.
    grid.EndRowGroup();
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1, 2, 2);
    AddCell(grid, 2, 1, 10);
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 3);
    grid.BeginRow(nullptr, kAuto);
    grid.EndRowGroup();
    // Group 2: not covered by the spans above.
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 4);
    grid.EndRowGroup();
    grid.Finish();

    EXPECT_EQ(grid.RowsCount(), 4);
    EXPECT_EQ(grid.ColumnsCount(), 4);
    EXPECT_EQ(ColumnOf(grid, 1, 3), 3); // columns 0-1 and 2 are covered in row 1
    EXPECT_EQ(grid.GetCell(2, 0)->RowSpan, 3);
    EXPECT_EQ(ColumnOf(grid, 3, 4), 0);
    EXPECT_EQ(grid.GetCell(1, 0)->Box, nullptr); // a span's placeholder
    EXPECT_EQ(grid.GetCell(3, 2)->Box, nullptr); // padding of a short row
    EXPECT_EQ(grid.GetCell(4, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, 4), nullptr);
    EXPECT_EQ(grid.GetCell(-1, 0), nullptr);
}

TEST(TTovikTableGrid, EmptyTableHasNoColumnsAndRangeOperationsDoNothing) {
    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    grid.BeginRow(nullptr, kAuto);
    grid.Finish();
    EXPECT_EQ(grid.RowsCount(), 2);
    EXPECT_EQ(grid.ColumnsCount(), 0);
    grid.DistributeWidth(10, 0, 0);
    grid.DistributeMinWidth(10, 0, 0);
    grid.DistributeBeyondMax(10, 0, 0);
    float minW = 1;
    float maxW = 1;
    // Without columns a table takes the width it is given, none when it stops at its content.
    EXPECT_EQ(grid.CalcTableWidth(500, false, false, minW, maxW), 500);
    EXPECT_EQ(grid.CalcTableWidth(500, true, false, minW, maxW), 0);
    EXPECT_EQ(grid.CalcTableWidth(500, false, true, minW, maxW), 500);
}

TEST(TTovikTableGrid, ExtraColumnsFromSpansStayBelowTheLimit) {
    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1, 999'999); // 999,998 extra columns, cut to 500,000 by the second row
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 2, 5); // only 2 extra columns left
    AddCell(grid, 3, 5);
    AddCell(grid, 4, 5);
    grid.Finish();
    EXPECT_EQ(grid.ColumnsCount(), 500'000);
    EXPECT_EQ(grid.GetCell(0, 0)->ColSpan, 500'000);
    EXPECT_EQ(grid.GetCell(0, 1)->ColSpan, 2);
    EXPECT_EQ(grid.GetCell(2, 1)->ColSpan, 1);
    EXPECT_EQ(grid.GetCell(3, 1)->ColSpan, 1);
}

TEST(TTovikTableGrid, WideGridIsCutToAMillionCells) {
    // Three rows, the widest with 400,000 columns: 333,333 columns remain; the cell across the cut
    // loses the columns beyond it.
    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1, 333'330);
    AddCell(grid, 2, 66'670);
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 3);
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 4);
    grid.Finish();
    EXPECT_EQ(grid.ColumnsCount(), 333'333);
    EXPECT_EQ(grid.GetCell(333'330, 0)->ColSpan, 3);
    for (int32_t r = 0; r < grid.RowsCount(); ++r)
        EXPECT_EQ(grid.CellRow(static_cast<std::size_t>(r)).size(), 333'333u);
}

TEST(TTovikTableGrid, HugeSpansKeepTheCellLimitWhileBuilding) {
    // A cell of colspan 1000 and rowspan 65534 followed by 65,533 one-cell rows: without the bound
    // every row would be padded with 1000 placeholders (65 million slots) before Finish cut the grid
    // to 15 columns.
    constexpr int32_t kRows = 65'534;
#ifdef TABLE_TEST_ASAN
    const std::size_t before = __sanitizer_get_current_allocated_bytes();
#endif
    std::size_t mostBytes = 0;
    TTovikTableGrid grid;
    grid.EndRowGroup();
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1, 1000, kRows);
    std::size_t mostSlots = 0;
    for (int32_t r = 1; r < kRows; ++r) {
        grid.BeginRow(nullptr, kAuto);
        AddCell(grid, static_cast<std::uintptr_t>(r) + 1);
        if (r % 256 != 0 && r != kRows - 1)
            continue;
        std::size_t slots = 0;
        for (std::size_t i = 0; i < grid.CellRowsCount(); ++i) {
            ASSERT_LE(grid.CellRow(i).size(), std::max<std::size_t>(1, 1'000'000 / grid.CellRowsCount()));
            slots += grid.CellRow(i).size();
        }
        mostSlots = std::max(mostSlots, slots);
#ifdef TABLE_TEST_ASAN
        mostBytes = std::max(mostBytes, __sanitizer_get_current_allocated_bytes() - before);
#endif
    }
    grid.EndRowGroup();
    // A million slots at most (about 120 MB), far below the gigabytes of the unbounded grid.
    EXPECT_LT(mostBytes, std::size_t{200} << 20);
    grid.Finish();
    EXPECT_LE(mostSlots, 1'000'000u);
    EXPECT_EQ(grid.ColumnsCount(), 15);
    EXPECT_EQ(grid.RowsCount(), kRows);
    const TTovikTableCell* big = grid.GetCell(0, 0);
    EXPECT_EQ(big->ColSpan, 15);
    EXPECT_EQ(big->RowSpan, kRows);
    // Every one-cell row lands at column 1000, beyond the cut.
    for (int32_t r = 1; r < kRows; r += 4099)
        for (int32_t k = 0; k < 15; ++k)
            EXPECT_EQ(grid.GetCell(k, r)->Box, nullptr);
}

TEST(TTovikTableGrid, ARowOfManyCellsGrowsGeometrically) {
    // A row that were grown to its exact size for every cell would be copied whole for each one:
    // 100,000 cells in one row would move five billion cell records. Geometric growth moves the
    // row a few dozen times, spans included; a row that moves more often stops the test at once.
    constexpr int32_t kCells = 100'000;
    constexpr int kMaxMoves = 64;
    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    int moves = 0;
    const TTovikTableCell* storage = nullptr;
    for (int32_t i = 0; i < kCells && moves <= kMaxMoves; ++i) {
        AddCell(grid, static_cast<std::uintptr_t>(i) + 1, i % 7 == 0 ? 2 : 1);
        if (grid.CellRow(0).data() != storage) {
            storage = grid.CellRow(0).data();
            ++moves;
        }
    }
    ASSERT_LE(moves, kMaxMoves);
    grid.Finish();
    EXPECT_EQ(grid.ColumnsCount(), kCells + (kCells + 6) / 7);
    EXPECT_EQ(grid.GetCell(grid.ColumnsCount() - 1, 0)->Box, FakeBox(kCells));
}

TEST(TTovikTableGrid, FinishTakesCellWidths) {
    TTovikTableGrid grid;
    for (int i = 0; i < 3; ++i) {
        grid.BeginRow(nullptr, kAuto);
        AddCell(grid, 1, 1, 1, i == 0 ? kAuto : Px(static_cast<float>(10 * i)));
    }
    // A spanning cell gives no column width.
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 9, 2, 1, Px(99));
    grid.Finish();
    EXPECT_EQ(grid.GetColumn(0).CssWidth.Val(), 10); // the first sized cell in row order
    EXPECT_TRUE(grid.GetColumn(1).CssWidth.IsPredefined());
    // Taken again after a cell's width changed, and only from the cells.
    grid.GetCell(0, 1)->CssWidth = Px(15);
    grid.GetColumnPtr(1)->CssWidth = Px(40);
    grid.TakeCellWidths();
    EXPECT_EQ(grid.GetColumn(0).CssWidth.Val(), 15);
    EXPECT_TRUE(grid.GetColumn(1).CssWidth.IsPredefined());
}

TEST(TTovikTableGrid, Distributions) {
    {
        TTovikTableGrid grid;
        MakeColumns(grid, {{0, 30, kAuto}, {0, 10, kAuto}});
        grid.DistributeMinWidth(10, 0, 1);
        EXPECT_EQ(grid.GetColumn(0).MinWidth, 7.5f);
        EXPECT_EQ(grid.GetColumn(1).MinWidth, 2.5f);
        grid.DistributeMinWidth(10, 1, 2); // out of range
        EXPECT_EQ(grid.GetColumn(1).MinWidth, 2.5f);
    }
    {
        TTovikTableGrid grid;
        MakeColumns(grid, {{0, 0, kAuto}, {0, 0, kAuto}});
        grid.DistributeMaxWidth(10, 0, 1);
        EXPECT_EQ(grid.GetColumn(0).MaxWidth, 5);
        EXPECT_EQ(grid.GetColumn(1).MaxWidth, 5);
        EXPECT_EQ(grid.GetColumnField(0, 7), 0);
    }
    {
        // Narrowing stops at the minimum widths; what the auto columns cannot give, all give.
        TTovikTableGrid grid;
        MakeColumns(grid, {{10, 20, kAuto}, {10, 20, Px(30)}});
        grid.GetColumnPtr(0)->Width = 15;
        grid.GetColumnPtr(1)->Width = 30;
        grid.DistributeWidth(-10, 0, 1);
        EXPECT_EQ(Widths(grid), (std::vector<float>{10, 27.5f}));
    }
    {
        // Beyond the maximum widths by max width, auto columns only.
        TTovikTableGrid grid;
        MakeColumns(grid, {{0, 30, kAuto}, {0, 50, Px(50)}, {0, 10, kAuto}});
        grid.DistributeBeyondMax(40, 0, 2);
        EXPECT_EQ(Widths(grid), (std::vector<float>{30, 0, 10}));
    }
}

TEST(TTovikTableGrid, TableWidth) {
    struct TCase {
        const char* name;
        std::vector<TColumnSpec> columns;
        float available;
        bool stopAtMax, fixed;
        std::vector<float> widths;
        float result;
        bool hasPercent;
    };
    const TCase cases[] = {
        {"auto: room between min and max shared by (max - min)",
         {{50, 150, kAuto}, {50, 350, kAuto}},
         300,
         false,
         false,
         {100, 200},
         300,
         false},
        {"auto: stops at the maximum widths",
         {{50, 150, kAuto}, {50, 350, kAuto}},
         1000,
         true,
         false,
         {150, 350},
         500,
         false},
        {"auto: grows past the maximum widths by max width",
         {{50, 150, kAuto}, {50, 350, kAuto}},
         1000,
         false,
         false,
         {300, 700},
         1000,
         false},
        {"auto: percentages beyond 100 renormalised",
         {{0, 0, Pct(60)}, {0, 0, Pct(60)}, {0, 0, Px(100)}},
         500,
         false,
         false,
         {200, 200, 100},
         500,
         true},
        {"auto: a renormalised percentage keeps its minimum width",
         {{150, 150, Pct(50)}, {0, 0, Pct(50)}, {0, 0, Px(100)}},
         200,
         false,
         false,
         {150, 150, 100},
         400,
         true},
        {"fixed: auto columns share what is left",
         {{0, 0, kAuto}, {0, 0, Px(100)}, {0, 0, Pct(20)}},
         500,
         false,
         true,
         {300, 100, 100},
         500,
         true},
        {"fixed: columns wider than the available width widen the table to their sum",
         {{0, 0, Px(400)}, {0, 0, Pct(40)}},
         500,
         false,
         true,
         {400, 200},
         600,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikTableGrid grid;
        MakeColumns(grid, c.columns);
        float minW = -1;
        float maxW = -1;
        EXPECT_NEAR(grid.CalcTableWidth(c.available, c.stopAtMax, c.fixed, minW, maxW), c.result, 1e-3);
        const std::vector<float> widths = Widths(grid);
        ASSERT_EQ(widths.size(), c.widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-3) << i;
        EXPECT_EQ(grid.HasPercent(), c.hasPercent);
        EXPECT_EQ(minW, c.fixed ? c.result : minW);
    }
}

TEST(TTovikTableGrid, EdgesRoundButColumnsKeepTheUnroundedX) {
    EXPECT_EQ(RoundEdge(2.5f), 2);
    EXPECT_EQ(RoundEdge(3.5f), 4);
    EXPECT_EQ(RoundEdge(-2.5f), -2);
    EXPECT_EQ(RoundEdge(2.6f), 3);
    EXPECT_EQ(RoundEdge(1e9f), 10'000'000);
    EXPECT_EQ(RoundEdge(-1e9f), -10'000'000);
    EXPECT_EQ(ClampCssSize(Px(2e7f)).Val(), 10'000'000);
    EXPECT_EQ(ClampCssSize(Pct(-2e7f)).Units(), cssUnitsPercentage);
    EXPECT_EQ(ClampCssSize(Pct(-2e7f)).Val(), -10'000'000);

    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1);
    AddCell(grid, 2);
    grid.BeginRow(nullptr, kAuto);
    grid.Finish();
    for (int32_t i = 0; i < 2; ++i) {
        grid.GetColumnPtr(i)->Width = 10.4f;
        grid.GetRowPtr(i)->Height = 10.4f;
    }
    grid.CalcHorizontalPositions(bcSeparate, 2);
    grid.CalcVerticalPositions(bcSeparate, 2);
    EXPECT_EQ(grid.GetColumn(0).Left, 2);
    EXPECT_EQ(grid.GetColumn(0).Right, 12);
    EXPECT_EQ(grid.GetColumn(1).Left, 14);
    EXPECT_EQ(grid.GetColumn(1).Right, 25);
    EXPECT_EQ(grid.GetRow(0).Top, 2);
    EXPECT_EQ(grid.GetRow(0).Bottom, 12);
    EXPECT_EQ(grid.GetRow(1).Top, 14);
    EXPECT_EQ(grid.GetRow(1).Bottom, 24);
}

TEST(TTovikTableGrid, CollapsedEdgesMeetAtTheGridLines) {
    TTovikTableGrid grid;
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 1, 1, 1, kAuto, {2, 4, 2, 4});
    AddCell(grid, 2, 1, 1, kAuto, {2, 4, 2, 4});
    grid.BeginRow(nullptr, kAuto);
    AddCell(grid, 3, 1, 1, kAuto, {2, 4, 2, 4});
    grid.Finish();
    for (int32_t i = 0; i < 2; ++i) {
        grid.GetColumnPtr(i)->Width = 20;
        grid.GetRowPtr(i)->Height = 10;
    }
    // The collapsed borders lie centred on the lines, inside the tracks: no spacing, no overlap.
    grid.CalcHorizontalPositions(bcCollapse, 5);
    grid.CalcVerticalPositions(bcCollapse, 5);
    EXPECT_EQ(grid.GetColumn(0).Left, 0);
    EXPECT_EQ(grid.GetColumn(0).Right, 20);
    EXPECT_EQ(grid.GetColumn(1).Left, 20);
    EXPECT_EQ(grid.GetColumn(1).Right, 40);
    EXPECT_EQ(grid.GetRow(0).Top, 0);
    EXPECT_EQ(grid.GetRow(1).Top, 10);
}

TEST(TTovikTableGrid, RowsStretchToTheRequiredHeight) {
    struct TCase {
        const char* name;
        std::vector<float> heights;
        std::vector<TTovikCssLength> css;
        float required;
        std::vector<float> expected;
    };
    const TCase cases[] = {
        {"a fixed height raises its row; the rest goes to the auto rows",
         {10, 10, 10},
         {Px(30), kAuto, kAuto},
         100,
         {30, 35, 35}},
        {"percentage rows first, then the auto rows", {10, 10}, {Pct(50), kAuto}, 100, {50, 50}},
        {"without auto rows every row gets a share", {10, 10}, {Px(10), Px(20)}, 60, {25, 35}},
        {"percentages asking for too much give back from the last row up", {10, 10}, {Pct(80), Pct(80)}, 100, {80, 20}},
        {"nothing to do when the rows are tall enough", {60, 60}, {kAuto, Pct(10)}, 100, {60, 60}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikTableGrid grid;
        for (std::size_t i = 0; i < c.heights.size(); ++i)
            grid.BeginRow(nullptr, c.css[i]);
        grid.Finish();
        for (std::size_t i = 0; i < c.heights.size(); ++i)
            grid.GetRowPtr(static_cast<int32_t>(i))->Height = c.heights[i];
        grid.CalcRowsHeight(c.required);
        std::vector<float> heights;
        for (int32_t i = 0; i < grid.RowsCount(); ++i)
            heights.push_back(grid.GetRow(i).Height);
        EXPECT_EQ(heights, c.expected);
    }
}

} // namespace
