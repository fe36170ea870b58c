// Fuzzes the table grid on its own: the input is a program of one-byte operations with their
// arguments (rows, cells with column and row spans and CSS sizes, group ends), run against a grid
// that is then finished and laid out (column widths, table width for auto or fixed layout, edges
// for separate or collapsed borders, row heights) as the table box drives it.
//
// It checks that every cell's covered range lies inside the grid, that no row holds more slots than
// the cell limit allows at any time, that the grid stays within a million cells, and that the
// widths, edges and heights are finite, the edges within +-10,000,000.
#include "FuzzSupport.h"
#include "Tovik.Table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

class TReader {
public:
    TReader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float Float() {
        const uint32_t bits = U32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A small value most of the time, any value now and then.
    float Size() {
        const uint8_t kind = Byte();
        return kind < 200 ? static_cast<float>(Byte()) : Float();
    }
    // A small span mostly, up to 65535 now and then, any value rarely.
    int32_t Span() {
        const uint8_t kind = Byte();
        if (kind < 240)
            return kind % 8;
        if (kind < 255)
            return static_cast<int32_t>(Byte()) << 8 | Byte();
        return I32();
    }
    TTovikCssLength Length() {
        switch (Byte() % 4) {
        case 0:
            return TTovikCssLength::PredefValue(0);
        case 1:
            return TTovikCssLength::Create(Size(), cssUnitsPx);
        case 2:
            return TTovikCssLength::Create(Size(), cssUnitsPercentage);
        default:
            return TTovikCssLength::CreateCalc(Size(), Size());
        }
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Distinct non-null box references; the grid never looks through them.
TTovikRenderItem* FakeBox(std::uintptr_t n) {
    return reinterpret_cast<TTovikRenderItem*>((n + 1) * 16);
}

bool FiniteEdge(float value) {
    return std::isfinite(value) && value >= -10'000'000.0f && value <= 10'000'000.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReader in(data, size);
    TTovikTableGrid grid;
    std::uintptr_t boxes = 0;
    int32_t ops = 0;
    // Building: at most a few thousand operations, so that one input stays quick.
    while (!in.AtEnd() && ops++ < 4096) {
        const uint8_t op = in.Byte() % 4;
        if (op == 0) {
            grid.BeginRow(nullptr, in.Length());
        } else if (op == 1 || op == 3) {
            const int32_t colSpan = in.Span();
            const int32_t rowSpan = in.Span();
            const TTovikCssLength width = in.Length();
            const TTovikMargins borders{in.Size(), in.Size(), in.Size(), in.Size()};
            grid.AddCell(FakeBox(boxes++), colSpan, rowSpan, width, in.Length(), borders);
        } else {
            grid.EndRowGroup();
        }
        const std::size_t rows = grid.CellRowsCount();
        if (rows > 0)
            Check(grid.CellRow(rows - 1).size() <=
                  static_cast<std::size_t>(std::max<std::size_t>(1, 1'000'000 / rows)));
        if (in.AtEnd() || ops == 4096) {
            // A row taller than the rows it ends before is cut at the group's end, as every row of a
            // table lies in a group.
            grid.EndRowGroup();
            break;
        }
    }
    std::size_t slots = 0;
    for (std::size_t i = 0; i < grid.CellRowsCount(); ++i) {
        Check(grid.CellRow(i).size() <= std::max<std::size_t>(1, 1'000'000 / grid.CellRowsCount()));
        slots += grid.CellRow(i).size();
    }
    Check(slots <= 1'000'000);
    grid.Finish();

    const int32_t rows = grid.RowsCount();
    const int32_t columns = grid.ColumnsCount();
    Check(static_cast<int64_t>(rows) * columns <= 1'000'000);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < columns; ++k) {
            const TTovikTableCell* cell = grid.GetCell(k, r);
            Check(cell != nullptr);
            if (cell->Box == nullptr)
                continue;
            Check(cell->ColSpan >= 1 && static_cast<int64_t>(k) + cell->ColSpan <= columns);
            Check(cell->RowSpan >= 1 && static_cast<int64_t>(r) + cell->RowSpan <= rows);
        }
    Check(grid.GetCell(columns, 0) == nullptr && grid.GetCell(0, rows) == nullptr);

    // Layout, as the table box drives it.
    for (int32_t k = 0; k < columns; ++k) {
        TTovikTableColumn* column = grid.GetColumnPtr(k);
        column->MinWidth = in.Size();
        column->MaxWidth = column->MinWidth + in.Size();
    }
    if (columns > 0) {
        const int32_t first = static_cast<int32_t>(in.Byte()) % columns;
        const int32_t last = std::min(columns - 1, first + in.Byte() % 8);
        grid.DistributeMinWidth(in.Size(), first, last);
        grid.DistributeMaxWidth(in.Size(), first, last);
    }
    const uint8_t mode = in.Byte();
    float minWidth = 0;
    float maxWidth = 0;
    grid.CalcTableWidth(in.Size(), (mode & 1) != 0, (mode & 2) != 0, minWidth, maxWidth);
    const auto collapse = (mode & 4) != 0 ? bcCollapse : bcSeparate;
    const float spacing = in.Size();
    grid.CalcHorizontalPositions(collapse, spacing);
    for (int32_t r = 0; r < rows; ++r)
        grid.GetRowPtr(r)->Height = in.Size();
    grid.CalcRowsHeight(in.Size());
    grid.CalcVerticalPositions(collapse, spacing);
    // Whatever the widths and heights (NaN and infinities included), the edges are finite.
    for (int32_t k = 0; k < columns; ++k) {
        const TTovikTableColumn& column = *grid.GetColumnPtr(k);
        Check(FiniteEdge(column.Left));
        Check(FiniteEdge(column.Right));
    }
    for (int32_t r = 0; r < rows; ++r) {
        const TTovikTableRow& row = *grid.GetRowPtr(r);
        Check(FiniteEdge(row.Top));
        Check(FiniteEdge(row.Bottom));
    }
    return 0;
}
