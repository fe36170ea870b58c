// The model of one table's grid and the arithmetic of table layout, free of boxes and painting. The
// table box walks its rows and cells into a TTovikTableGrid (BeginRow, AddCell, EndRowGroup, then
// Finish once), which turns them into columns; during layout the grid distributes widths over the
// columns, computes the table width for auto and fixed layout, places the column and row edges and
// stretches the rows to a required height. The grid holds render boxes only as references: it never
// calls them and never frees them.
//
// Sizes are CSS pixels in single precision; column and row indexes start at 0. A CSS length counts
// as auto when it holds a keyword, as a percentage when its unit is percent, and as fixed otherwise.
//
// Limits: the extra columns that spans add to a table stay below 1,000,000; rows count times columns
// count is at most 1,000,000, and so is the number of slots any row holds while the grid is built
// (no row grows beyond 1,000,000 div the rows so far); every clamped length and every edge lies in
// [-10,000,000, 10,000,000].
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TTovikRenderItem;

// The most cells a grid holds, and the most columns spans may add to it.
constexpr int32_t kTovikTableMaxCells = 1'000'000;

// One grid row.
struct TTovikTableRow {
    float Height;    // set by the table box, then by CalcRowsHeight
    float Top;       // y of the top edge in table content coordinates
    float Bottom;    // y of the bottom edge
    float MinHeight; // the height before CalcRowsHeight stretched it
    TTovikRenderItem* Box;
    TTovikCssLength CssHeight; // the row's computed height, clamped

    void InitWithRow(float height, TTovikRenderItem* box, const TTovikCssLength& cssHeight);
};

// One grid column.
struct TTovikTableColumn {
    float MinWidth; // the narrowest width the column's cells allow
    float MaxWidth; // the width the cells want without wrapping
    float Width;    // the assigned width
    float Left;     // x of the edges in table content coordinates
    float Right;
    TTovikCssLength CssWidth; // auto until a cell or a col element gives one
    // The horizontal paddings and borders of the cell whose percentage width the column took: the
    // percentage sizes the cell's content box.
    float PercentOutline;

    void InitWithWidths(float minWidth, float maxWidth);
};

// One grid slot: a cell, or a placeholder (no box) for a slot covered by a span or padding at the
// end of a short row.
struct TTovikTableCell {
    TTovikRenderItem* Box;
    int32_t ColSpan; // at least 1
    int32_t RowSpan; // at least 1
    float MinWidth;  // the cell's minimum and maximum outer widths, measured by the table box
    float MaxWidth;
    TTovikMargins Borders; // the cell box's border widths
    TTovikCssLength CssWidth;
    float WidthOutline; // the horizontal paddings and borders outside the box its width sizes
    TTovikCssLength CssHeight;

    // An empty placeholder: no box, spans 1, sizes 0, lengths auto.
    void Init();
};

// Which width field of a column a distribution reads and writes.
enum TTovikColumnField : uint8_t { cfMinWidth, cfMaxWidth, cfWidth };

using TTovikTableCellList = std::vector<TTovikTableCell>;

class TTovikTableGrid {
public:
    TTovikTableGrid() = default;
    TTovikTableGrid(const TTovikTableGrid&) = delete;
    TTovikTableGrid& operator=(const TTovikTableGrid&) = delete;

    // ---- Building, in order: rows (each BeginRow then its cells' AddCell), EndRowGroup around
    // each row group, Finish once ----
    void BeginRow(TTovikRenderItem* box, const TTovikCssLength& cssHeight);
    // Adds a cell to the last row; nothing without a row.
    void AddCell(TTovikRenderItem* box, int32_t colSpan, int32_t rowSpan, const TTovikCssLength& cssWidth,
                 const TTovikCssLength& cssHeight, const TTovikMargins& borders, float widthOutline = 0);
    bool IsRowSpanned(int32_t row, int32_t column) const;
    // Closes the rows collected since the group began: no row span reaches beyond them.
    void EndRowGroup();
    // Fixes the column count (cut so that the grid holds at most 1,000,000 cells), pads the short
    // rows and builds the columns with the widths their cells give (TakeCellWidths).
    void Finish();
    // Gives each column without a width the width of its first single-column cell that has one,
    // in row order (again, after the table box changed the cells' widths).
    void TakeCellWidths();

    // ---- Access ----
    int32_t RowsCount() const { return m_rowsCount; }
    int32_t ColumnsCount() const { return m_columnsCount; }
    // The cell record at (column, row); null when either index is out of range.
    TTovikTableCell* GetCell(int32_t column, int32_t row);
    const TTovikTableCell* GetCell(int32_t column, int32_t row) const;
    TTovikTableColumn GetColumn(int32_t i) const { return m_columns[i]; }
    void SetColumn(int32_t i, const TTovikTableColumn& column) { m_columns[i] = column; }
    TTovikTableColumn* GetColumnPtr(int32_t i) { return &m_columns[i]; }
    const TTovikTableColumn* GetColumnPtr(int32_t i) const { return &m_columns[i]; }
    TTovikTableRow GetRow(int32_t i) const { return m_rows[i]; }
    void SetRow(int32_t i, const TTovikTableRow& row) { m_rows[i] = row; }
    TTovikTableRow* GetRowPtr(int32_t i) { return &m_rows[i]; }
    const TTovikTableRow* GetRowPtr(int32_t i) const { return &m_rows[i]; }
    // The slots of row i as built so far (the rows count is only fixed by Finish).
    const TTovikTableCellList& CellRow(std::size_t i) const { return m_cellRows[i]; }
    std::size_t CellRowsCount() const { return m_cellRows.size(); }
    // The table's caption boxes in document order; the table box adds to it.
    std::vector<TTovikRenderItem*>& GetCaptions() { return m_captions; }
    const std::vector<TTovikRenderItem*>& GetCaptions() const { return m_captions; }

    float TopCaptionsHeight = 0;
    float BottomCaptionsHeight = 0;
    // Set by CalcTableWidth when a column width is a percentage.
    bool HasPercent() const { return m_hasPercent; }

    // ---- Widths ----
    // The column's field; fields outside the three read 0 and are not written.
    float GetColumnField(int32_t column, int32_t field) const;
    void SetColumnField(int32_t column, int32_t field, float value);
    // The range operations do nothing unless 0 <= start < columns count and 0 <= end < columns
    // count. Adds w to field over start..end, weighted by the columns' maximum widths.
    void DistributeWidthByField(float width, int32_t start, int32_t end, int32_t field);
    void DistributeMaxWidth(float width, int32_t start, int32_t end) {
        DistributeWidthByField(width, start, end, cfMaxWidth);
    }
    void DistributeMinWidth(float width, int32_t start, int32_t end) {
        DistributeWidthByField(width, start, end, cfMinWidth);
    }
    // Spreads w (negative narrows) over the columns' Width: the auto columns first, then the
    // percentage columns, then all, by their room between minimum and maximum.
    void DistributeWidth(float width, int32_t start, int32_t end);
    // Widens the auto columns past their maximum widths in proportion to them.
    void DistributeBeyondMax(float width, int32_t start, int32_t end);
    // Sets every column's Width for the width available to the columns, and answers the table's
    // content width (border spacing excluded); minWidth and maxWidth get the sums of the columns'.
    // isFixed follows the fixed table layout (CSS 2.1 §17.5.2.1: the auto columns share what the
    // others leave equally); otherwise the automatic layout (§17.5.2.2) grows the columns from
    // their minimum towards their maximum widths, and beyond them only to fill a table of known or
    // percentage width.
    float CalcTableWidth(float blockWidth, bool stopAtMax, bool isFixed, float& minWidth, float& maxWidth);

    // ---- Edges and heights ----
    // The edges of the columns (rows) from their widths (heights), with the border spacing between
    // them and at both ends. Collapsed borders lie centred on the grid lines, each cell holding
    // its halves, so neighbouring tracks meet without spacing (CSS 2.1 §17.6.2).
    void CalcHorizontalPositions(TTovikBorderCollapse collapse, float spacing);
    void CalcVerticalPositions(TTovikBorderCollapse collapse, float spacing);
    // Stretches the rows to fill height (CSS 2.1 §17.5.3): fixed heights first, then percentages,
    // then the rest shared by the auto rows. The second argument is not used.
    void CalcRowsHeight(float height, float unused = 0);

private:
    // The most slots a row may hold with the rows there are now.
    int32_t SlotBound() const;
    // Cuts every row to at most bound slots while building; the spans of cells crossing the cut
    // are shortened by Finish.
    void CutRows(int32_t bound);
    bool InRange(int32_t start, int32_t end) const;

    int32_t m_rowsCount = 0;
    int32_t m_columnsCount = 0;
    std::vector<TTovikTableCellList> m_cellRows;
    std::vector<TTovikTableColumn> m_columns;
    std::vector<TTovikTableRow> m_rows;
    std::vector<TTovikRenderItem*> m_captions;
    bool m_hasPercent = false;
    // Per column, the first row no longer covered by a row span reaching down in that column.
    std::vector<int32_t> m_rowSpanEnds;
    // The largest entry of the row-span ends (EndRowGroup skips its walk when none is open).
    int32_t m_rowSpanEndsMax = 0;
    int32_t m_groupStart = 0;
    int32_t m_extraSpanUsed = 0;
    // The longest row so far, in slots.
    std::size_t m_longestRow = 0;
};

// A copy of the length with a value beyond +-10,000,000 clamped to that (keywords, calc() and
// math functions are kept as they are; NaN becomes 0).
TTovikCssLength ClampCssSize(const TTovikCssLength& length);
// The value rounded to the nearest integer, halves to even, within +-10,000,000.
float RoundEdge(float value);
