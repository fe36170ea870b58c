#include "Tovik.RenderTable.h"

#include "Tovik.Background.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr float kLengthLimit = 10'000'000;
constexpr uint32_t kContentMode = TTovikContainingBlockContext::kSizeModeContent;
// The cells' layouts of step 2 only measure them: step 5 lays every cell out again.
constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;

std::unique_ptr<TTovikRenderNode> MakeTable(TTovikElement* element) {
    return std::make_unique<TTovikRenderTable>(element);
}

std::unique_ptr<TTovikRenderNode> MakeTablePart(TTovikElement* element) {
    return std::make_unique<TTovikRenderTablePart>(element);
}

std::unique_ptr<TTovikRenderNode> MakeTableRow(TTovikElement* element) {
    return std::make_unique<TTovikRenderTableRow>(element);
}

TTovikDisplay DisplayOf(const TTovikRenderNode* box) {
    return box->Element != nullptr ? box->Element->Css().Display : tdNone;
}

bool IsRowGroupDisplay(TTovikDisplay display) {
    return display == tdTableHeaderGroup || display == tdTableFooterGroup || display == tdTableRowGroup;
}

bool IsAutoLength(const TTovikCssLength& length) {
    return length.IsPredefined();
}

bool IsPercentLength(const TTovikCssLength& length) {
    return !length.IsPredefined() && length.Units() == cssUnitsPercentage;
}

bool IsFixedLength(const TTovikCssLength& length) {
    return !IsAutoLength(length) && !IsPercentLength(length);
}

// Gives the col width attribute of element to the columns index .. index + span - 1 that exist and
// have no width yet.
void ApplyWidth(TTovikTableGrid& grid, const TTovikElement* element, int32_t index, int32_t span) {
    const std::string attribute = element->GetAttr("width", "");
    std::string_view text = TovikTrim(attribute, " \n\r\t\f");
    if (text.empty())
        return;
    bool percent = false;
    if (text.back() == '%') {
        percent = true;
        text.remove_suffix(1);
    }
    double value = 0;
    if (!TovikParseStrictDecimal(TovikExtractFloat(text), value))
        return;
    const auto clamped = static_cast<float>(std::clamp<double>(value, -kLengthLimit, kLengthLimit));
    const TTovikCssLength width = TTovikCssLength::Create(clamped, percent ? cssUnitsPercentage : cssUnitsPx);
    for (int64_t k = index; k < static_cast<int64_t>(index) + span && k < grid.ColumnsCount(); ++k) {
        TTovikTableColumn* column = grid.GetColumnPtr(static_cast<int32_t>(k));
        if (column->CssWidth.IsPredefined())
            column->CssWidth = width;
    }
}

// The walk of the column parts (WalkColumnParts).
class TColumnWalk {
public:
    TColumnWalk(TTovikTableGrid& grid, TTovikColumnWalkMode mode, float captionOffset, uint64_t hdc, float x, float y,
                const TTovikPosition* clip)
        : m_grid(grid), m_mode(mode), m_captionOffset(captionOffset), m_hdc(hdc), m_x(x), m_y(y), m_clip(clip) {}

    void Scan(TTovikRenderItem* box) {
        for (std::size_t i = 0; i < box->ChildCount(); ++i) {
            TTovikRenderItem* child = box->ChildItem(i);
            const TTovikDisplay display = DisplayOf(child);
            if (display == tdTableColumnGroup)
                Group(child);
            else if (display == tdTableColumn)
                Column(child, false);
            else if (IsColumnWrapper(child))
                Scan(child);
        }
    }

private:
    void Group(TTovikRenderItem* group) {
        if (m_mode == cwmGroupBackgrounds) {
            DrawPartBackground(m_hdc, m_x, m_y, m_clip, group);
            return;
        }
        const int64_t start = m_index;
        bool any = false;
        for (std::size_t i = 0; i < group->ChildCount(); ++i)
            if (DisplayOf(group->Child(i)) == tdTableColumn) {
                Column(group->ChildItem(i), false);
                any = true;
            }
        // A group with col elements lies over its own columns (its span is not used); an empty one
        // is a column part of its own.
        if (!any)
            Column(group, true);
        else if (m_mode == cwmPlace)
            Place(group, start, m_index - start);
    }

    void Column(TTovikRenderItem* column, bool isGroup) {
        if (m_mode == cwmGroupBackgrounds || m_mode == cwmColumnBackgrounds) {
            if (m_mode == cwmColumnBackgrounds && !isGroup)
                DrawPartBackground(m_hdc, m_x, m_y, m_clip, column);
            return;
        }
        const int32_t span = SpanAttr(column->Element, "span", 1000);
        if (m_mode == cwmWidth) {
            if (m_index < m_grid.ColumnsCount())
                ApplyWidth(m_grid, column->Element, static_cast<int32_t>(m_index), span);
        } else {
            Place(column, m_index, span);
        }
        m_index += span;
    }

    void Place(TTovikRenderItem* box, int64_t start, int64_t span) {
        box->Pos = {0, 0, 0, 0};
        const int32_t columns = m_grid.ColumnsCount();
        const int32_t rows = m_grid.RowsCount();
        if (start >= columns || rows == 0)
            return;
        const auto first = static_cast<int32_t>(start);
        const auto last = static_cast<int32_t>(std::min<int64_t>(columns, start + span) - 1);
        if (last < first)
            return;
        const TTovikTableColumn& left = *m_grid.GetColumnPtr(first);
        const TTovikTableRow& top = *m_grid.GetRowPtr(0);
        box->Pos = {left.Left, top.Top + m_captionOffset, m_grid.GetColumnPtr(last)->Right - left.Left,
                    m_grid.GetRowPtr(rows - 1)->Bottom - top.Top};
    }

    TTovikTableGrid& m_grid;
    TTovikColumnWalkMode m_mode;
    float m_captionOffset;
    uint64_t m_hdc;
    float m_x;
    float m_y;
    const TTovikPosition* m_clip;
    int64_t m_index = 0;
};

} // namespace

// ---- Unit routines ----

void InitRenderTable() {
    TovikRenderTableClass = MakeTable;
    TovikRenderTablePartClass = MakeTablePart;
    TovikRenderTableRowClass = MakeTableRow;
}

void FinalizeRenderTable() {
    TovikRenderTableClass = nullptr;
    TovikRenderTablePartClass = nullptr;
    TovikRenderTableRowClass = nullptr;
}

int32_t SpanAttr(const TTovikElement* element, std::string_view name, int32_t max) {
    if (element == nullptr)
        return 1;
    const std::string attribute = element->GetAttr(name, "1");
    std::string_view text = attribute;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        (attribute.front() == '+' && text.front() == '-'))
        value = 1;
    if (value < 2)
        value = 1;
    return std::min(value, max);
}

bool IsColumnWrapper(const TTovikRenderItem* box) {
    if (box->Element == nullptr || !box->Element->Anonymous || box->ChildCount() == 0)
        return false;
    for (std::size_t i = 0; i < box->ChildCount(); ++i) {
        const TTovikRenderItem* child = box->ChildItem(i);
        const TTovikDisplay display = DisplayOf(child);
        if (display != tdTableColumn && display != tdTableColumnGroup && !IsColumnWrapper(child))
            return false;
    }
    return true;
}

void WalkColumnParts(TTovikRenderTable& table, TTovikTableGrid& grid, TTovikColumnWalkMode mode, float captionOffset,
                     uint64_t hdc, float x, float y, const TTovikPosition* clip) {
    TColumnWalk(grid, mode, captionOffset, hdc, x, y, clip).Scan(&table);
}

void DrawPartBackground(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderItem* box) {
    TTovikElement* element = box->Element;
    if (element == nullptr)
        return;
    const TTovikBackground* background = element->GetBackground(false);
    const TTovikPosition r{x + box->Pos.X, y + box->Pos.Y, box->Pos.Width, box->Pos.Height};
    if (background == nullptr || r.Width <= 0 || r.Height <= 0 || !box->PaintsSelf() ||
        (clip != nullptr && !r.DoesIntersect(*clip)))
        return;
    TTovikDocument* document = element->GetDocument();
    TTovikContainer* container = document != nullptr ? document->Container : nullptr;
    for (int32_t i = background->GetLayersNumber() - 1; i >= 0; --i) {
        TTovikBackgroundLayer layer{};
        if (!background->GetLayer(i, element, box, layer, clip, r))
            continue;
        layer.BorderBox.DoRound();
        layer.OriginBox.DoRound();
        layer.ClipBox.DoRound();
        background->DrawLayer(hdc, i, layer, container, element->Css().Color);
    }
}

// ---- Table parts and rows ----

std::unique_ptr<TTovikRenderItem> TTovikRenderTablePart::Clone() const {
    return std::make_unique<TTovikRenderTablePart>(Element);
}

std::string_view TTovikRenderTablePart::DumpKind() const {
    return "part";
}

std::unique_ptr<TTovikRenderItem> TTovikRenderTableRow::Clone() const {
    return std::make_unique<TTovikRenderTableRow>(Element);
}

std::string_view TTovikRenderTableRow::DumpKind() const {
    return "row";
}

void TTovikRenderTableRow::GetInlineBoxes(std::vector<TTovikPosition>& boxes) const {
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikRenderItem* cell = ChildItem(i);
        if (DisplayOf(cell) != tdTableCell)
            continue;
        const float left = cell->Pos.X - cell->Paddings.Left - cell->Borders.Left;
        const float width = cell->Pos.Width + cell->Paddings.Width() + cell->Borders.Width();
        boxes.push_back({left, cell->MarginBoxTop() - Paddings.Top - Borders.Top, width,
                         cell->MarginBoxHeight() + Paddings.Height() + Borders.Height()});
    }
}

// ---- The table ----

std::unique_ptr<TTovikRenderItem> TTovikRenderTable::Clone() const {
    return std::make_unique<TTovikRenderTable>(Element);
}

std::string_view TTovikRenderTable::DumpKind() const {
    return "table";
}

float TTovikRenderTable::GetDrawVerticalOffset() const {
    return Grid ? Grid->TopCaptionsHeight : 0;
}

float TTovikRenderTable::GetDrawBottomOffset() const {
    return Grid ? Grid->BottomCaptionsHeight : 0;
}

void TTovikRenderTable::ProcessSection(TTovikRenderItem* group) {
    Grid->EndRowGroup();
    for (std::size_t i = 0; i < group->ChildCount(); ++i)
        if (DisplayOf(group->Child(i)) == tdTableRow)
            ProcessRow(group->ChildItem(i));
    Grid->EndRowGroup();
}

void TTovikRenderTable::ProcessRow(TTovikRenderItem* row) {
    if (IsColumnWrapper(row))
        return;
    Grid->BeginRow(row, row->Css().Height);
    for (std::size_t i = 0; i < row->ChildCount(); ++i)
        if (DisplayOf(row->Child(i)) == tdTableCell)
            ProcessCell(row, i);
}

void TTovikRenderTable::ProcessCell(TTovikRenderItem* row, std::size_t index) {
    if (std::unique_ptr<TTovikRenderNode> replacement = row->Child(index)->Init())
        row->ReplaceChild(index, std::move(replacement));
    TTovikRenderItem* cell = row->ChildItem(index);
    const TTovikCssProperties& css = cell->Css();
    // A cell's width in pixels sizes its content box (unless border-box sizing): the column it
    // gives its width to takes the cell's horizontal paddings and borders too.
    TTovikCssLength width = css.Width;
    if (!width.IsPredefined() && (width.Units() == cssUnitsPx || width.Units() == cssUnitsNone) &&
        css.BoxSizing != bxBorderBox)
        width = TTovikCssLength::Create(width.Val() + cell->Paddings.Width() + cell->Borders.Width(), width.Units());
    Grid->AddCell(cell, SpanAttr(cell->Element, "colspan", 1000), SpanAttr(cell->Element, "rowspan", 65534), width,
                  css.Height, cell->Borders);
}

std::unique_ptr<TTovikRenderNode> TTovikRenderTable::Init() {
    Grid = std::make_unique<TTovikTableGrid>();
    // Header groups form the first rows and footer groups the last, whatever their place.
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (DisplayOf(Child(i)) == tdTableHeaderGroup)
            ProcessSection(ChildItem(i));
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        const TTovikDisplay display = DisplayOf(Child(i));
        if (display == tdTableRowGroup) {
            ProcessSection(ChildItem(i));
        } else if (display == tdTableRow) {
            ProcessRow(ChildItem(i));
        } else if (display == tdTableCaption) {
            if (std::unique_ptr<TTovikRenderNode> replacement = Child(i)->Init())
                ReplaceChild(i, std::move(replacement));
            Grid->GetCaptions().push_back(ChildItem(i));
        }
    }
    for (std::size_t i = 0; i < ChildCount(); ++i)
        if (DisplayOf(Child(i)) == tdTableFooterGroup)
            ProcessSection(ChildItem(i));
    Grid->Finish();
    WalkColumnParts(*this, *Grid, cwmWidth, 0, 0, 0, 0, nullptr);

    const TTovikCssProperties& css = Css();
    if (css.BorderCollapse == bcSeparate) {
        BorderSpacingX = ToPixels(css.BorderSpacingX, 0);
        BorderSpacingY = ToPixels(css.BorderSpacingY, 0);
    } else {
        BorderSpacingX = BorderSpacingY = 0;
    }
    // Rows, row groups and column parts are neither initialised nor registered with their elements:
    // the table places and paints them.
    if (Element != nullptr)
        Element->AddRender(this);
    return nullptr;
}

float TTovikRenderTable::_Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                                 bool) {
    if (!Grid)
        return 0;
    TTovikTableGrid& grid = *Grid;
    const TTovikCssProperties& css = Css();
    TTovikContainingBlockContext ctx;
    CalculateContainingBlockContext(ctx, cb);
    const float availWidth = ctx.RenderWidth.Value;
    const TTovikCbcValueType widthType = ctx.Width.ValueType;
    const float sx = BorderSpacingX;
    const float sy = BorderSpacingY;
    const bool collapse = css.BorderCollapse == bcCollapse;
    const auto collapseMode = static_cast<TTovikBorderCollapse>(css.BorderCollapse);
    const int32_t columns = grid.ColumnsCount();
    const int32_t rows = grid.RowsCount();
    const bool quirks =
        Element != nullptr && Element->GetDocument() != nullptr && Element->GetDocument()->Mode == tdmQuirks;
    const auto column = [&grid](int32_t k) -> TTovikTableColumn& { return *grid.GetColumnPtr(k); };
    const auto row = [&grid](int32_t r) -> TTovikTableRow& { return *grid.GetRowPtr(r); };
    // Every cell with a box, row by row and within a row column by column.
    const auto forEachCell = [&](auto&& visit) {
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t k = 0; k < columns; ++k) {
                TTovikTableCell* cell = grid.GetCell(k, r);
                if (cell->Box != nullptr)
                    visit(*cell, k, r);
            }
    };
    // The same, column by column and within a column row by row.
    const auto forEachCellByColumn = [&](auto&& visit) {
        for (int32_t k = 0; k < columns; ++k)
            for (int32_t r = 0; r < rows; ++r) {
                TTovikTableCell* cell = grid.GetCell(k, r);
                if (cell->Box != nullptr)
                    visit(*cell, k, r);
            }
    };

    // 1. Horizontal spacing: shared borders give the columns room in the collapsing model (S <= 0).
    float spacingH = 0;
    if (!collapse) {
        spacingH = static_cast<float>(columns + 1) * sx;
    } else if (columns > 0) {
        spacingH =
            -std::min(column(0).BorderLeft, Borders.Left) - std::min(column(columns - 1).BorderRight, Borders.Right);
        for (int32_t k = 1; k < columns; ++k)
            spacingH -= std::min(column(k - 1).BorderRight, column(k).BorderLeft);
    }

    // 2. Cell widths: a one-column table of known width measures each cell with one layout.
    if (columns == 1 && widthType != cbcAuto) {
        forEachCell([&](TTovikTableCell& cell, int32_t, int32_t) {
            const float w = cell.Box->Render(0, 0, ctx.NewWidth(availWidth - spacingH, kMeasure), fmt, false);
            cell.MinWidth = cell.MaxWidth = w;
            cell.Box->Pos.Width = w - cell.Box->ContentOffsetWidth();
        });
    } else {
        forEachCell([&](TTovikTableCell& cell, int32_t k, int32_t) {
            TTovikRenderItem* box = cell.Box;
            const TTovikCssLength& width = column(k).CssWidth;
            if (IsFixedLength(width)) {
                const float w = width.Val();
                const float r = box->Render(0, 0, ctx.NewWidth(w, kMeasure), fmt, false);
                cell.MinWidth = cell.MaxWidth = std::max(w, r);
                box->Pos.Width = cell.MinWidth - box->ContentOffsetWidth();
            } else {
                cell.MinWidth =
                    box->Render(0, 0, ctx.NewWidth(box->ContentOffsetWidth(), kContentMode | kMeasure), fmt, false);
                cell.MaxWidth =
                    box->Render(0, 0, ctx.NewWidth(availWidth - spacingH, kContentMode | kMeasure), fmt, false);
            }
        });
    }

    // 3. Column widths from the single-column cells, then the spanning cells spread over theirs.
    for (int32_t k = 0; k < columns; ++k)
        column(k).MinWidth = column(k).MaxWidth = 0;
    forEachCell([&](TTovikTableCell& cell, int32_t k, int32_t) {
        if (cell.ColSpan > 1)
            return;
        column(k).MinWidth = std::max(column(k).MinWidth, cell.MinWidth);
        column(k).MaxWidth = std::max(column(k).MaxWidth, cell.MaxWidth);
    });
    forEachCellByColumn([&](TTovikTableCell& cell, int32_t k, int32_t) {
        if (cell.ColSpan <= 1)
            return;
        const int32_t last = std::min(k + cell.ColSpan - 1, columns - 1);
        float minSum = 0;
        float maxSum = 0;
        for (int32_t i = k; i <= last; ++i) {
            minSum += column(i).MinWidth;
            maxSum += column(i).MaxWidth;
        }
        if (cell.MinWidth > minSum)
            grid.DistributeMinWidth(cell.MinWidth - minSum, k, last);
        if (cell.MaxWidth > maxSum)
            grid.DistributeMaxWidth(cell.MaxWidth - maxSum, k, last);
    });

    // 4. The table width and the column edges.
    float minWidth = 0;
    float maxWidth = 0;
    // The fixed layout needs the table's own width; a table of auto width is laid out automatically.
    const bool fixedLayout = css.TableLayout == tblFixed && widthType != cbcAuto;
    float tableWidth =
        grid.CalcTableWidth(availWidth - spacingH, widthType == cbcAuto, fixedLayout, minWidth, maxWidth);
    tableWidth += spacingH;
    minWidth += spacingH;
    maxWidth += spacingH;
    grid.CalcHorizontalPositions(Borders, collapseMode, sx);

    // 5. Row heights: each cell laid out at the width of its columns.
    bool hasRowSpans = false;
    for (int32_t r = 0; r < rows; ++r) {
        TTovikTableRow& gridRow = row(r);
        gridRow.Height = 0;
        for (int32_t k = 0; k < columns; ++k) {
            TTovikTableCell& cell = *grid.GetCell(k, r);
            TTovikRenderItem* box = cell.Box;
            if (box == nullptr)
                continue;
            const int32_t last = std::min(k + cell.ColSpan - 1, columns - 1);
            const float cellWidth = column(last).Right - column(k).Left;
            float spanWidth = static_cast<float>(last - k) * sx;
            for (int32_t i = k; i <= last; ++i)
                spanWidth += column(i).Width;
            // The unrounded width only while it lies within one pixel above the rounded one.
            const float excess = spanWidth - cellWidth;
            const float layoutWidth = excess >= 0 && excess < 1 ? spanWidth : cellWidth;
            box->Render(column(k).Left, 0, ctx.NewWidth(layoutWidth, 0), fmt, true);
            box->Pos.Width = cellWidth - box->ContentOffsetWidth();
            const TTovikCssProperties& cellCss = box->Css();
            float h = IsFixedLength(cell.CssHeight) ? cell.CssHeight.Val() : 0;
            if (!quirks && cellCss.BoxSizing != bxBorderBox)
                h += box->ContentOffsetHeight();
            if (cell.RowSpan < 2)
                gridRow.Height = std::max({gridRow.Height, box->MarginBoxHeight(), h});
            else
                hasRowSpans = true;
        }
    }

    // 6. A cell spanning rows that are too short for it makes its last row taller.
    if (hasRowSpans)
        forEachCellByColumn([&](TTovikTableCell& cell, int32_t, int32_t r) {
            const int32_t last = std::min(r + cell.RowSpan - 1, rows - 1);
            if (last == r)
                return;
            float sum = 0;
            for (int32_t i = r; i <= last; ++i)
                sum += row(i).Height;
            if (sum < cell.Box->MarginBoxHeight())
                row(last).Height += cell.Box->MarginBoxHeight() - sum;
        });

    // 7. Vertical spacing, as the horizontal one.
    float spacingV = 0;
    if (!collapse) {
        spacingV = static_cast<float>(rows + 1) * sy;
    } else if (rows > 0) {
        spacingV = -std::min(row(0).BorderTop, Borders.Top) - std::min(row(rows - 1).BorderBottom, Borders.Bottom);
        for (int32_t r = 1; r < rows; ++r)
            spacingV -= std::min(row(r - 1).BorderBottom, row(r).BorderTop);
    }

    // 8. The rows fill the table's height (already net of its paddings and borders) or min-height.
    const float required = ctx.Height.ValueType != cbcAuto && ctx.Height.Value > 0 ? ctx.Height.Value : 0;
    const float minHeight = IsPercentLength(css.MinHeight) ? css.MinHeight.CalcPercent(cb.Height.Value)
                            : IsAutoLength(css.MinHeight)  ? 0
                                                           : ToPixels(css.MinHeight, 0);
    grid.CalcRowsHeight(std::max(required, minHeight) - spacingV);
    grid.CalcVerticalPositions(Borders, collapseMode, sy);

    // 9. The cells fill their rows; the table's bottom is the lowest bottom of a row holding or ending
    // a cell.
    float bottom = 0;
    forEachCellByColumn([&](TTovikTableCell& cell, int32_t, int32_t r) {
        TTovikRenderItem* box = cell.Box;
        const int32_t last = std::min(r + cell.RowSpan - 1, rows - 1);
        box->Pos.Y = box->ContentOffsetTop() + row(r).Top;
        box->Pos.Height = row(last).Bottom - row(r).Top - box->ContentOffsetHeight();
        bottom = std::max(bottom, row(last).Bottom);
        box->ApplyVerticalAlign();
    });

    // 10. The spacing below the last row.
    if (!collapse)
        bottom += sy;
    else if (rows > 0)
        bottom -= std::min(row(rows - 1).BorderBottom, Borders.Bottom);

    // 11. Captions above, at the table's border-box width from its outer border edge; everything
    // inside moves below them.
    const std::vector<TTovikRenderItem*>& captions = grid.GetCaptions();
    const TTovikContainingBlockContext captionCb = ctx.NewWidth(tableWidth + Borders.Left + Borders.Right, 0);
    float captionY = -Borders.Top;
    for (TTovikRenderItem* caption : captions) {
        if (caption->Css().CaptionSide == capBottom)
            continue;
        caption->Render(-Borders.Left, captionY, captionCb, fmt, false);
        captionY += caption->MarginBoxHeight();
    }
    const float captionTop = captionY + Borders.Top;
    grid.TopCaptionsHeight = captionTop;
    if (captionTop != 0)
        forEachCell([&](TTovikTableCell& cell, int32_t, int32_t) { cell.Box->Pos.Y += captionTop; });

    // 12. Captions below.
    float below = 0;
    for (TTovikRenderItem* caption : captions) {
        if (caption->Css().CaptionSide != capBottom)
            continue;
        caption->Render(-Borders.Left, captionTop + bottom + below, captionCb, fmt, false);
        below += caption->MarginBoxHeight();
    }
    grid.BottomCaptionsHeight = below;

    // 13. Row boxes over their cells.
    if (columns > 0)
        for (int32_t r = 0; r < rows; ++r) {
            const TTovikTableRow& gridRow = row(r);
            if (gridRow.Box == nullptr)
                continue;
            gridRow.Box->Pos = {column(0).Left, gridRow.Top + captionTop, column(columns - 1).Right - column(0).Left,
                                gridRow.Bottom - gridRow.Top};
        }

    // 14. Row groups over their rows.
    for (std::size_t i = 0; i < ChildCount(); ++i) {
        TTovikRenderItem* group = ChildItem(i);
        if (!IsRowGroupDisplay(DisplayOf(group)))
            continue;
        const TTovikRenderItem* first = nullptr;
        const TTovikRenderItem* last = nullptr;
        for (std::size_t j = 0; j < group->ChildCount(); ++j)
            if (DisplayOf(group->Child(j)) == tdTableRow) {
                if (first == nullptr)
                    first = group->ChildItem(j);
                last = group->ChildItem(j);
            }
        if (first != nullptr)
            group->Pos = {first->Pos.X, first->Pos.Y, first->Pos.Width, last->Pos.Bottom() - first->Pos.Y};
    }

    // 15. Column parts over their columns.
    WalkColumnParts(*this, grid, cwmPlace, captionTop, 0, 0, 0, nullptr);

    // 16. The table box.
    Pos.X = x + ContentOffsetLeft();
    Pos.Y = y + ContentOffsetTop();
    Pos.Width = tableWidth;
    Pos.Height = captionTop + bottom + below;

    // 17. A table not of absolute width reports no more than its content wants, unless a column is
    // a percentage.
    const bool shrink = widthType != cbcAbsolute && !grid.HasPercent();
    return ContentOffsetWidth() + (shrink ? std::min(tableWidth, maxWidth) : tableWidth);
}

// ---- Painting and point queries ----

namespace {

// A point of the table's content frame mapped into the frame of box's Pos: through its inverse
// transform when it has one.
void MapInto(const TTovikRenderItem* box, float& x, float& y) {
    if (box->Css().HasTransform())
        box->MapPointInverse(x, y);
}

// A table that clips its overflow answers no point outside its content box.
bool ClipsOut(const TTovikRenderItem& table, float x, float y) {
    return table.Css().Overflow != ovVisible && !table.Pos.IsPointInside(x, y);
}

} // namespace

void TTovikRenderTable::DrawChildren(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikDrawPhase phase,
                                     int32_t zIndex) {
    if (!Grid)
        return;
    TTovikTableGrid& grid = *Grid;
    const TTovikPointF scroll = ScrollOffset();
    const float ox = x + Pos.X - scroll.X;
    const float oy = y + Pos.Y - scroll.Y;
    for (TTovikRenderItem* caption : grid.GetCaptions()) {
        if (phase == dpBlockBoxes && caption->PaintsSelf())
            caption->Element->Draw(hdc, ox, oy, clip, caption);
        caption->DrawChildren(hdc, ox, oy, clip, phase, zIndex);
    }
    if (phase == dpBlockBoxes) {
        WalkColumnParts(*this, grid, cwmGroupBackgrounds, 0, hdc, ox, oy, clip);
        WalkColumnParts(*this, grid, cwmColumnBackgrounds, 0, hdc, ox, oy, clip);
        for (std::size_t i = 0; i < ChildCount(); ++i)
            if (IsRowGroupDisplay(DisplayOf(Child(i))))
                DrawPartBackground(hdc, ox, oy, clip, ChildItem(i));
        // A row paints its background once per cell rectangle (its GetInlineBoxes).
        for (int32_t r = 0; r < grid.RowsCount(); ++r) {
            TTovikRenderItem* row = grid.GetRowPtr(r)->Box;
            if (row != nullptr && row->PaintsSelf())
                row->Element->DrawBackground(hdc, ox, oy, clip, row);
        }
    }
    // A later cell paints over an earlier one where collapsed borders overlap.
    for (int32_t r = 0; r < grid.RowsCount(); ++r)
        for (int32_t k = 0; k < grid.ColumnsCount(); ++k) {
            TTovikRenderItem* cell = grid.GetCell(k, r)->Box;
            if (cell == nullptr)
                continue;
            if (phase == dpBlockBoxes && cell->PaintsSelf())
                cell->Element->Draw(hdc, ox, oy, clip, cell);
            cell->DrawChildren(hdc, ox, oy, clip, phase, zIndex);
        }
}

TTovikElement* TTovikRenderTable::GetChildByPoint(float x, float y, float clientX, float clientY, TTovikDrawPhase,
                                                  int32_t, TTovikRenderFilter filter, void* data) const {
    if (!Grid || ClipsOut(*this, x, y))
        return nullptr;
    const TTovikTableGrid& grid = *Grid;
    const TTovikPointF scroll = ScrollOffset();
    const float lx = x - Pos.X + scroll.X;
    const float ly = y - Pos.Y + scroll.Y;
    const std::vector<TTovikRenderItem*>& captions = grid.GetCaptions();
    for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
        float px = lx;
        float py = ly;
        MapInto(*it, px, py);
        if (TTovikElement* found = (*it)->GetElementByPoint(filter, data, px, py, clientX, clientY))
            return found;
    }
    for (int32_t r = grid.RowsCount() - 1; r >= 0; --r)
        for (int32_t k = grid.ColumnsCount() - 1; k >= 0; --k) {
            const TTovikRenderItem* cell = grid.GetCell(k, r)->Box;
            if (cell == nullptr)
                continue;
            float px = lx;
            float py = ly;
            MapInto(cell, px, py);
            if (TTovikElement* found = cell->GetElementByPoint(filter, data, px, py, clientX, clientY))
                return found;
            if (cell->IsPointInside(px, py) && (filter == nullptr || filter(data, cell)))
                return cell->Element;
        }
    return nullptr;
}

TTovikElement* TTovikRenderTable::GetTextByPoint(float x, float y) const {
    if (IsSkipped() || !Grid || ClipsOut(*this, x, y))
        return nullptr;
    const TTovikTableGrid& grid = *Grid;
    const TTovikPointF scroll = ScrollOffset();
    const float lx = x - Pos.X + scroll.X;
    const float ly = y - Pos.Y + scroll.Y;
    const auto ask = [&](const TTovikRenderItem* box) {
        float px = lx;
        float py = ly;
        MapInto(box, px, py);
        return box->GetTextByPoint(px, py);
    };
    const std::vector<TTovikRenderItem*>& captions = grid.GetCaptions();
    for (auto it = captions.rbegin(); it != captions.rend(); ++it)
        if (TTovikElement* found = ask(*it))
            return found;
    for (int32_t r = grid.RowsCount() - 1; r >= 0; --r)
        for (int32_t k = grid.ColumnsCount() - 1; k >= 0; --k)
            if (const TTovikRenderItem* cell = grid.GetCell(k, r)->Box)
                if (TTovikElement* found = ask(cell))
                    return found;
    return nullptr;
}

void TTovikRenderTable::FindNearestText(float x, float y, TTovikNearestText& best) const {
    if (IsSkipped() || !Grid || ClipsOut(*this, x, y))
        return;
    const TTovikTableGrid& grid = *Grid;
    const TTovikPointF scroll = ScrollOffset();
    const float lx = x - Pos.X + scroll.X;
    const float ly = y - Pos.Y + scroll.Y;
    const auto search = [&](const TTovikRenderItem* box) {
        float px = lx;
        float py = ly;
        MapInto(box, px, py);
        box->FindNearestText(px, py, best);
    };
    for (const TTovikRenderItem* caption : grid.GetCaptions())
        search(caption);
    for (int32_t r = 0; r < grid.RowsCount(); ++r)
        for (int32_t k = 0; k < grid.ColumnsCount(); ++k)
            if (const TTovikRenderItem* cell = grid.GetCell(k, r)->Box)
                search(cell);
}
