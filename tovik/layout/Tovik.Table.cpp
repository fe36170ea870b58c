/*
 * Builds the slot grid of a table from its rows and cells, then computes column widths, row
 * heights and edge positions on it. While rows arrive, slots covered by spans are filled with
 * placeholders, so a cell's index in its row is its column. Finish fixes the counts and creates
 * the columns, so the width routines have nothing to work on before it. The automatic layout reads
 * the columns' minimum and maximum widths, which Finish leaves at 0, so they have to be filled in
 * first. Edges are derived from widths and heights and go stale when those change.
 */
#include "Tovik.Table.h"

#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kEdgeLimit = 10'000'000;

bool IsAuto(const TTovikCssLength& length) {
    return length.IsPredefined();
}

bool IsPercent(const TTovikCssLength& length) {
    return !length.IsPredefined() && length.Units() == cssUnitsPercentage;
}

// The cell struct has no member initialisers, so rows are padded with a cell that went through
// Init: its spans have to be 1, and its null Box is what marks the slot as empty.
TTovikTableCell Placeholder() {
    TTovikTableCell cell;
    cell.Init();
    return cell;
}

} // namespace

// ---- Records ----

void TTovikTableRow::InitWithRow(float height, TTovikRenderItem* box, const TTovikCssLength& cssHeight) {
    Height = height;
    Top = Bottom = MinHeight = 0;
    Box = box;
    CssHeight = cssHeight;
}

void TTovikTableColumn::InitWithWidths(float minWidth, float maxWidth) {
    MinWidth = minWidth;
    MaxWidth = maxWidth;
    Width = Left = Right = PercentOutline = 0;
    // A predefined value makes IsAuto true, which is how TakeCellWidths recognises a column that
    // has no width yet.
    CssWidth = TTovikCssLength::PredefValue(0);
}

void TTovikTableCell::Init() {
    Box = nullptr;
    ColSpan = RowSpan = 1;
    MinWidth = MaxWidth = WidthOutline = 0;
    Borders.Init();
    CssWidth = CssHeight = TTovikCssLength::PredefValue(0);
}

// ---- Unit routines ----

TTovikCssLength ClampCssSize(const TTovikCssLength& length) {
    TTovikCssLength result = length;
    if (length.IsPredefined() || length.Units() == cssUnitsCalc)
        return result;
    const float value = length.Val();
    // NaN fails both comparisons below and would otherwise be returned unchanged.
    if (std::isnan(value))
        result.SetValue(0, length.Units());
    else if (value >= kEdgeLimit)
        result.SetValue(kEdgeLimit, length.Units());
    else if (value < -kEdgeLimit)
        result.SetValue(-kEdgeLimit, length.Units());
    return result;
}

float RoundEdge(float value) {
    if (value >= kEdgeLimit)
        return kEdgeLimit;
    if (value < -kEdgeLimit)
        return -kEdgeLimit;
    if (std::isnan(value))
        return 0;
    // Halves go to the even neighbour, independent of the floating-point rounding mode.
    const float below = std::floor(value);
    // The fraction lies in 0 to 1 for negative values too, as floor goes downward: -2.5 gives -3
    // and 0.5.
    const float fraction = value - below;
    if (fraction > 0.5f)
        return below + 1;
    if (fraction < 0.5f)
        return below;
    // On an exact half the even one of below and below + 1 wins: 2.5 gives 2, 3.5 gives 4, and
    // -2.5 gives -2.
    return std::fmod(below, 2.0f) == 0 ? below : below + 1;
}

// ---- Building ----

int32_t TTovikTableGrid::SlotBound() const {
    // The inner max avoids a division by zero before the first row; the outer one leaves each row
    // a slot even beyond 1,000,000 rows. With 300 rows the bound is 3,333.
    const auto rows = static_cast<int32_t>(std::max<std::size_t>(1, m_cellRows.size()));
    return std::max(1, kTovikTableMaxCells / rows);
}

void TTovikTableGrid::CutRows(int32_t bound) {
    const auto limit = static_cast<std::size_t>(bound);
    for (TTovikTableCellList& row : m_cellRows) {
        if (row.size() <= limit)
            continue;
        row.resize(limit);
        // Memory goes back once a row uses less than half of it, so that a bound falling slot by
        // slot does not copy the rows over and over.
        if (row.capacity() / 2 > limit)
            row.shrink_to_fit();
    }
    m_longestRow = std::min(m_longestRow, limit);
    // Spans beyond the cut only ever padded slots that are cut too.
    if (m_rowSpanEnds.size() > limit) {
        // Safe to drop because IsRowSpanned treats a column past the end of this list as not
        // spanned.
        m_rowSpanEnds.resize(limit);
        if (m_rowSpanEnds.capacity() / 2 > limit)
            m_rowSpanEnds.shrink_to_fit();
    }
}

void TTovikTableGrid::BeginRow(TTovikRenderItem* box, const TTovikCssLength& cssHeight) {
    m_cellRows.emplace_back();
    TTovikTableRow row;
    row.InitWithRow(0, box, ClampCssSize(cssHeight));
    // m_rows and m_cellRows grow together here, so one index addresses a row's record and its
    // slots.
    m_rows.push_back(row);
    // Finish keeps at most 1,000,000 div rows count columns; keeping that bound while building
    // holds the memory of a grid with huge spans to the cells it will keep.
    const int32_t bound = SlotBound();
    // The spans crossing the cut are shortened by Finish, against the final column count.
    if (m_longestRow > static_cast<std::size_t>(bound))
        CutRows(bound);
}

bool TTovikTableGrid::IsRowSpanned(int32_t row, int32_t column) const {
    // The stored end is exclusive: an entry of 5 covers rows up to 4, and row 5 is free again.
    return column >= 0 && static_cast<std::size_t>(column) < m_rowSpanEnds.size() && row < m_rowSpanEnds[column];
}

void TTovikTableGrid::AddCell(TTovikRenderItem* box, int32_t colSpan, int32_t rowSpan, const TTovikCssLength& cssWidth,
                              const TTovikCssLength& cssHeight, const TTovikMargins& borders, float widthOutline) {
    if (m_cellRows.empty())
        return;
    const auto r = static_cast<int32_t>(m_cellRows.size() - 1);
    TTovikTableCellList& row = m_cellRows.back();
    // A cell added to a row whose group has ended already stays inside that group too.
    if (r < m_groupStart)
        rowSpan = std::min(rowSpan, m_groupStart - r);
    // All cells of the table draw on one budget of extra columns. If two cells each ask for
    // 600,000, the first uses 599,999 of it and the second is cut to 400,001; after that every
    // cell gets a span of 1.
    const int32_t span = std::max(1, std::min(colSpan, kTovikTableMaxCells - m_extraSpanUsed));
    m_extraSpanUsed += span - 1;

    const auto bound = static_cast<std::size_t>(SlotBound());
    // The slots covered by row spans from above are padded, up to the bound.
    std::size_t c = row.size();
    while (c < bound && IsRowSpanned(r, static_cast<int32_t>(c)))
        ++c;
    // A cell that would start beyond the bound lies beyond the columns Finish keeps.
    if (c >= bound) {
        // The cell is dropped, but its row is still padded to the bound, so that the row's length
        // reflects the columns it reached.
        row.resize(bound, Placeholder());
        m_longestRow = std::max(m_longestRow, row.size());
        return;
    }
    // The span is cut to the slots left below the bound; c is less than bound here, so at least
    // one remains.
    const auto kept = static_cast<int32_t>(std::min(static_cast<std::size_t>(span), bound - c));
    // The row grows geometrically: reserving its exact new size here would copy the whole row for
    // every cell, which makes a row of many cells quadratic.
    row.resize(c, Placeholder());

    TTovikTableCell cell;
    cell.Box = box;
    cell.ColSpan = kept;
    // A cell covers at least its own row, whatever its caller gives.
    cell.RowSpan = std::max(1, rowSpan);
    cell.MinWidth = cell.MaxWidth = 0;
    cell.Borders = borders;
    cell.CssWidth = ClampCssSize(cssWidth);
    cell.WidthOutline = widthOutline;
    cell.CssHeight = ClampCssSize(cssHeight);
    row.push_back(cell);
    // The cell sits in its first slot and placeholders take the other columns it spans, which
    // keeps the next cell's index equal to its column.
    row.resize(row.size() + static_cast<std::size_t>(kept - 1), Placeholder());
    m_longestRow = std::max(m_longestRow, row.size());

    if (rowSpan > 1) {
        const std::size_t end = c + static_cast<std::size_t>(kept);
        if (m_rowSpanEnds.size() < end)
            m_rowSpanEnds.resize(end, 0);
        // The sum is formed in 64 bits because a huge rowSpan would overflow int32_t. Row 2 with a
        // rowSpan of 3 gives 5, so rows 3 and 4 skip these columns.
        const int32_t until = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(r) + rowSpan));
        // The larger end is kept, so a shorter span cannot uncover slots that an earlier, longer
        // one still holds.
        for (std::size_t k = c; k < end; ++k)
            m_rowSpanEnds[k] = std::max(m_rowSpanEnds[k], until);
        m_rowSpanEndsMax = std::max(m_rowSpanEndsMax, until);
    }
}

// Clips both records of a row span: the per-column ends, so that cells of the next group are not
// pushed aside, and the RowSpan of the cells themselves. In a group of rows 0 to 2, a cell in row
// 1 with a RowSpan of 5 is left with 2. It has to run before the next group's first BeginRow,
// since all rows from m_groupStart on are taken as one group.
void TTovikTableGrid::EndRowGroup() {
    const auto n = static_cast<int32_t>(m_cellRows.size());
    if (m_rowSpanEndsMax > n) {
        for (int32_t& end : m_rowSpanEnds)
            end = std::min(end, n);
        m_rowSpanEndsMax = n;
    }
    for (int32_t i = m_groupStart; i < n; ++i)
        for (TTovikTableCell& cell : m_cellRows[i])
            if (static_cast<int64_t>(i) + cell.RowSpan > n)
                cell.RowSpan = n - i;
    m_groupStart = n;
}

void TTovikTableGrid::Finish() {
    m_rowsCount = static_cast<int32_t>(m_cellRows.size());
    m_columnsCount = 0;
    for (const TTovikTableCellList& row : m_cellRows)
        m_columnsCount = std::max(m_columnsCount, static_cast<int32_t>(row.size()));
    // The same limit as SlotBound, applied to the final row count: 300 rows keep at most 3,333
    // columns.
    if (m_rowsCount > 0 && kTovikTableMaxCells / m_rowsCount < m_columnsCount)
        m_columnsCount = std::max(1, kTovikTableMaxCells / m_rowsCount);
    // Rows cut while building kept the spans of their cells: every span ends at the last column.
    for (TTovikTableCellList& row : m_cellRows) {
        const std::size_t kept = std::min(row.size(), static_cast<std::size_t>(m_columnsCount));
        // Only slots that survive the cut are adjusted. With 4 columns, a cell at column 2
        // spanning 5 is shortened to 2.
        for (std::size_t k = 0; k < kept; ++k)
            if (static_cast<int64_t>(k) + row[k].ColSpan > m_columnsCount)
                row[k].ColSpan = m_columnsCount - static_cast<int32_t>(k);
        // Afterwards every row has exactly m_columnsCount slots, which lets TakeCellWidths index
        // the slots without checks.
        row.resize(static_cast<std::size_t>(m_columnsCount), Placeholder());
    }

    m_columns.assign(static_cast<std::size_t>(m_columnsCount), TTovikTableColumn{});
    for (TTovikTableColumn& column : m_columns)
        column.InitWithWidths(0, 0);
    TakeCellWidths();
}

// Starts by resetting every column to auto, so a width written to a column directly does not
// survive another call. Rows are walked from the top and a column that has a width is skipped, so
// the uppermost suitable cell decides.
void TTovikTableGrid::TakeCellWidths() {
    for (TTovikTableColumn& column : m_columns) {
        column.CssWidth = TTovikCssLength::PredefValue(0);
        column.PercentOutline = 0;
    }
    for (int32_t l = 0; l < m_rowsCount; ++l)
        for (int32_t k = 0; k < m_columnsCount; ++k) {
            const TTovikTableCell& cell = m_cellRows[l][k];
            TTovikTableColumn& column = m_columns[k];
            if (cell.Box == nullptr || cell.ColSpan >= 2 || IsAuto(cell.CssWidth) || !IsAuto(column.CssWidth))
                continue;
            column.CssWidth = cell.CssWidth;
            // The outline must come from the same cell as the percentage, because CalcTableWidth
            // adds the two together in the fixed layout.
            column.PercentOutline = IsPercent(cell.CssWidth) ? cell.WidthOutline : 0;
        }
}

// ---- Access ----

TTovikTableCell* TTovikTableGrid::GetCell(int32_t column, int32_t row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_cellRows.size() || column < 0 ||
        static_cast<std::size_t>(column) >= m_cellRows[row].size())
        return nullptr;
    return &m_cellRows[row][column];
}

const TTovikTableCell* TTovikTableGrid::GetCell(int32_t column, int32_t row) const {
    // The cast only shares the lookup; the function it calls modifies nothing.
    return const_cast<TTovikTableGrid*>(this)->GetCell(column, row);
}

float TTovikTableGrid::GetColumnField(int32_t column, int32_t field) const {
    // The index is not checked here, so the caller must pass a valid column.
    const TTovikTableColumn& c = m_columns[column];
    switch (field) {
    case cfMinWidth:
        return c.MinWidth;
    case cfMaxWidth:
        return c.MaxWidth;
    case cfWidth:
        return c.Width;
    default:
        return 0;
    }
}

void TTovikTableGrid::SetColumnField(int32_t column, int32_t field, float value) {
    TTovikTableColumn& c = m_columns[column];
    switch (field) {
    case cfMinWidth:
        c.MinWidth = value;
        break;
    case cfMaxWidth:
        c.MaxWidth = value;
        break;
    case cfWidth:
        c.Width = value;
        break;
    default:
        break;
    }
}

bool TTovikTableGrid::InRange(int32_t start, int32_t end) const {
    // m_columnsCount is 0 until Finish has run and for a table without columns, so every range is
    // refused then and the callers never index an empty m_columns.
    return start >= 0 && start < m_columnsCount && end >= 0 && end < m_columnsCount;
}

// ---- Widths ----

void TTovikTableGrid::DistributeWidthByField(float width, int32_t start, int32_t end, int32_t field) {
    if (!InRange(start, end))
        return;
    float total = 0;
    // The weights are the maximum widths whichever field is being changed, and the total is taken
    // before the first write. When the field is cfMaxWidth itself, each column's weight is still
    // read before that column grows. Adding 100 over maximums of 30 and 10 gives 75 and 25; if all
    // are 0, the shares are equal.
    for (int32_t i = start; i <= end; ++i)
        total += m_columns[i].MaxWidth;
    float sum = 0;
    for (int32_t i = start; i <= end; ++i) {
        const float share =
            total == 0 ? width / static_cast<float>(end - start + 1) : m_columns[i].MaxWidth / total * width;
        SetColumnField(i, field, GetColumnField(i, field) + share);
        sum += share;
    }
    // Rounding can leave the shares short of width; the first column takes the difference.
    if (sum < width)
        SetColumnField(start, field, GetColumnField(start, field) + (width - sum));
}

void TTovikTableGrid::DistributeWidth(float width, int32_t start, int32_t end) {
    if (!InRange(start, end))
        return;
    std::vector<int32_t> columns;
    // Each pass handles one kind of column and hands on what it could not place, so fixed columns
    // are touched only in the last pass.
    for (int pass = 0; pass < 3; ++pass) {
        columns.clear();
        for (int32_t i = start; i <= end; ++i) {
            const TTovikCssLength& css = m_columns[i].CssWidth;
            if (pass == 2 || (pass == 0 && IsAuto(css)) || (pass == 1 && IsPercent(css)))
                columns.push_back(i);
        }
        if (columns.empty())
            continue;
        float total = 0;
        for (int32_t i : columns)
            total += m_columns[i].MaxWidth - m_columns[i].MinWidth;
        float added = 0;
        // Without room between minimum and maximum there are no weights to divide by, so the last
        // column of the pass takes the whole amount.
        if (total == 0) {
            m_columns[columns.back()].Width += width;
            added = width;
        } else {
            for (int32_t i : columns) {
                TTovikTableColumn& c = m_columns[i];
                const float share = (c.MaxWidth - c.MinWidth) / total * width;
                // When narrowing, a column stops at its minimum and counts only what it really
                // gave up. For -60 with widths 70 and 60, minimums of 50 and rooms of 100 and 50,
                // the shares would be -40 and -20, but only -20 and -10 are taken; the remaining
                // -30 goes to the next pass.
                if (c.Width + share < c.MinWidth) {
                    added += c.MinWidth - c.Width;
                    c.Width = c.MinWidth;
                } else {
                    c.Width += share;
                    added += share;
                }
            }
        }
        if (pass > 0 && added < width) {
            m_columns[columns.front()].Width += width - added;
            added = width;
        }
        if (added == width)
            return;
        width -= added;
    }
}

void TTovikTableGrid::DistributeBeyondMax(float width, int32_t start, int32_t end) {
    if (!InRange(start, end))
        return;
    float total = 0;
    int32_t last = -1;
    for (int32_t i = start; i <= end; ++i)
        if (IsAuto(m_columns[i].CssWidth)) {
            total += m_columns[i].MaxWidth;
            last = i;
        }
    // With no auto column, or only auto columns of zero maximum width, there is no proportion to
    // follow, so the general distribution takes over.
    if (last < 0 || total <= 0) {
        DistributeWidth(width, start, end);
        return;
    }
    float sum = 0;
    for (int32_t i = start; i <= end; ++i)
        if (IsAuto(m_columns[i].CssWidth)) {
            // For 90 over maximums of 100 and 200 the shares are 30 and 60.
            const float share = m_columns[i].MaxWidth / total * width;
            m_columns[i].Width += share;
            sum += share;
        }
    if (sum < width)
        m_columns[last].Width += width - sum;
}

float TTovikTableGrid::CalcTableWidth(float blockWidth, bool stopAtMax, bool isFixed, float& minWidth,
                                      float& maxWidth) {
    minWidth = maxWidth = 0;
    m_hasPercent = false;
    const auto sumWidths = [this] {
        float sum = 0;
        // Summed anew on each use, because the column widths change between the steps below.
        for (const TTovikTableColumn& c : m_columns)
            sum += c.Width;
        return sum;
    };

    // The fixed table layout (CSS 2.1 §17.5.2.1): the columns take the widths of their col elements
    // or first-row cells, a cell's percentage its content box's; the rest share what is left; the
    // table is as wide as its width or its columns, whichever is wider.
    if (isFixed) {
        float sum = 0;
        int32_t autoCount = 0;
        for (TTovikTableColumn& c : m_columns) {
            if (IsAuto(c.CssWidth)) {
                c.Width = 0;
                ++autoCount;
                continue;
            }
            if (IsPercent(c.CssWidth)) {
                c.Width = c.CssWidth.CalcPercent(blockWidth) + c.PercentOutline;
                m_hasPercent = true;
            } else {
                c.Width = c.CssWidth.Val();
            }
            sum += c.Width;
        }
        // For a width of 600 with columns of 200, 25% with an outline of 10, and two auto ones,
        // the sum is 200 + 160 and each auto column gets 120. If the sum already reaches
        // blockWidth, the auto columns stay at 0.
        if (autoCount > 0 && sum < blockWidth)
            for (TTovikTableColumn& c : m_columns)
                if (IsAuto(c.CssWidth))
                    c.Width = (blockWidth - sum) / static_cast<float>(autoCount);
        const float width = std::max(blockWidth, sumWidths());
        minWidth = maxWidth = width;
        return width;
    }

    // A table without columns takes its width, or none when it has no width of its own.
    if (m_columns.empty())
        return stopAtMax ? 0 : std::max(0.0f, blockWidth);

    // Auto columns start at their minimum; autoMin and autoMax record how far they can still grow.
    // The other columns start at their own width, but never below their minimum.
    float autoMin = 0;
    float autoMax = 0;
    for (TTovikTableColumn& c : m_columns) {
        minWidth += c.MinWidth;
        maxWidth += c.MaxWidth;
        if (IsAuto(c.CssWidth)) {
            c.Width = c.MinWidth;
            autoMin += c.MinWidth;
            autoMax += c.MaxWidth;
        } else {
            c.Width = std::max(c.CssWidth.CalcPercent(blockWidth), c.MinWidth);
            if (IsPercent(c.CssWidth))
                m_hasPercent = true;
        }
    }
    float total = sumWidths();
    if (total == blockWidth)
        return total;
    const int32_t last = m_columnsCount - 1;
    if (blockWidth > total) {
        // The right side is the table's width with every auto column at its maximum. Take a fixed
        // column of 100 and auto columns of 50 to 150 and 50 to 100: total is 200 and the limit
        // 350. A blockWidth of 260 leaves 60 to spread, giving 90 and 70; one of 410 puts them at
        // 150 and 100 first, then adds 36 and 24 beyond.
        if (blockWidth < total - autoMin + autoMax) {
            DistributeWidth(blockWidth - total, 0, last);
        } else {
            for (TTovikTableColumn& c : m_columns)
                if (IsAuto(c.CssWidth))
                    c.Width = c.MaxWidth;
            total = sumWidths();
            // The table does not grow past its content.
            if (total == blockWidth || (stopAtMax && !m_hasPercent))
                return total;
            DistributeBeyondMax(blockWidth - total, 0, last);
        }
        return sumWidths();
    }

    // The columns do not fit: the percentages are renormalised to 100 and share the room left
    // beside the other columns, never squeezing a column below its minimum width.
    float fixedSum = 0;
    float pctSum = 0;
    for (const TTovikTableColumn& c : m_columns)
        if (IsPercent(c.CssWidth))
            pctSum += c.CssWidth.Val();
        else
            fixedSum += c.Width;
    // Without percentages nothing can give way, so the table stays wider than blockWidth.
    if (pctSum <= 0)
        return total;
    const float scale = 100 / pctSum;
    float avail = blockWidth - fixedSum;
    for (const TTovikTableColumn& c : m_columns) {
        if (!IsPercent(c.CssWidth))
            continue;
        const float p = scale * c.CssWidth.Val();
        // Raises the shared room until each column's part covers its minimum. With blockWidth 400,
        // 200 taken by the others, and columns of 90% and 60% with minimums of 60 and 100, p
        // becomes 60 and 40. The second column needs 250, so avail rises from 200 to 250, the
        // widths are 150 and 100, and the result is 450.
        if (p > 0)
            avail = std::max(avail, c.MinWidth * 100 / p);
    }
    float result = fixedSum;
    for (TTovikTableColumn& c : m_columns)
        if (IsPercent(c.CssWidth)) {
            c.Width = scale * c.CssWidth.Val() / 100 * avail;
            result += c.Width;
        }
    return result;
}

// ---- Edges and heights ----

void TTovikTableGrid::CalcHorizontalPositions(TTovikBorderCollapse collapse, float spacing) {
    const float gap = collapse == bcCollapse ? 0 : spacing;
    // The running x is not rounded: only the edges are.
    float x = gap;
    for (TTovikTableColumn& c : m_columns) {
        c.Left = RoundEdge(x);
        x += c.Width;
        c.Right = RoundEdge(x);
        x += gap;
    }
}

void TTovikTableGrid::CalcVerticalPositions(TTovikBorderCollapse collapse, float spacing) {
    const float gap = collapse == bcCollapse ? 0 : spacing;
    // Each row goes on from the rounded bottom of the one before.
    float y = gap;
    for (TTovikTableRow& row : m_rows) {
        row.Top = RoundEdge(y);
        row.Bottom = RoundEdge(y + row.Height);
        y = row.Bottom + gap;
    }
}

void TTovikTableGrid::CalcRowsHeight(float height, float) {
    float total = 0;
    for (TTovikTableRow& row : m_rows) {
        if (!IsAuto(row.CssHeight) && !IsPercent(row.CssHeight) && row.CssHeight.Val() > row.Height)
            row.Height = row.CssHeight.Val();
        // Recorded after a fixed height was applied, so the give-back at the end cannot push a row
        // below its content or its fixed height.
        row.MinHeight = row.Height;
        total += row.Height;
    }
    if (total >= height || m_rows.empty())
        return;
    float extra = height - total;
    int32_t autoCount = 0;
    // A percentage row never shrinks below MinHeight. For height 300 and three rows of 50, the
    // middle one at 50%, extra starts at 150; the middle row grows to 150, and the auto rows share
    // the remaining 50 and end at 75 each.
    for (TTovikTableRow& row : m_rows) {
        if (IsPercent(row.CssHeight)) {
            const float grown = std::max(TovikHeightPercent(row.CssHeight, height), row.MinHeight);
            extra -= grown - row.Height;
            row.Height = grown;
            // Later percentage rows keep their minimum height. autoCount may be incomplete after
            // this exit, but it is read only while extra is positive.
            if (extra <= 0)
                break;
        } else if (IsAuto(row.CssHeight)) {
            ++autoCount;
        }
    }
    if (extra > 0) {
        if (autoCount > 0) {
            for (TTovikTableRow& row : m_rows)
                if (IsAuto(row.CssHeight))
                    row.Height += extra / static_cast<float>(autoCount);
        } else {
            // Without auto rows the remainder is split equally over all rows, fixed ones included.
            for (TTovikTableRow& row : m_rows)
                row.Height += extra / static_cast<float>(m_rows.size());
        }
    } else if (extra < 0) {
        // The percentage rows asked for more than there is: taken back from the last row upward.
        float excess = -extra;
        // Only rows that grew above can give anything back. Two rows of 20 at 60% each in a height
        // of 200 both grow to 120, which is 40 too much, so the last one returns to 80. The
        // minimums add up to less than height, so there is enough to take back.
        for (auto it = m_rows.rbegin(); it != m_rows.rend() && excess > 0; ++it) {
            const float give = std::min(excess, it->Height - it->MinHeight);
            if (give > 0) {
                it->Height -= give;
                excess -= give;
            }
        }
    }
}
