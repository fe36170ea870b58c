#include "Tovik.RenderTable.h"

#include "Tovik.Background.h"
#include "Tovik.Borders.h"
#include "Tovik.Container.h"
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
// The cells' layouts of MeasureCells only measure them: RowHeights lays every cell out again.
constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;
constexpr uint32_t kMeasureWidths = kContentMode | kMeasure | TTovikContainingBlockContext::kSizeModeWidthsOnly;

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

// The room the border spacing takes across count columns (or down count rows). The separated
// borders model (CSS 2.1 §17.6.1) puts the spacing between neighbouring tracks and at both ends; in
// the collapsing model (§17.6.2) the tracks meet at the grid lines, where their borders lie.
float TrackSpacing(bool collapse, int32_t count, float spacing) {
    return collapse ? 0 : static_cast<float>(count + 1) * spacing;
}

enum TBorderSide : uint8_t { bsLeft, bsTop, bsRight, bsBottom };

const TTovikCssBorder& CssSide(const TTovikRenderItem& box, uint8_t side) {
    const TTovikCssBorders& borders = box.Css().Borders();
    switch (side) {
    case bsLeft:
        return borders.Left;
    case bsTop:
        return borders.Top;
    case bsRight:
        return borders.Right;
    default:
        return borders.Bottom;
    }
}

// Of two collapsed borders of equal width, the one of the higher rank wins (CSS 2.1 §17.6.2.1).
int StyleRank(TTovikBorderStyle style) {
    switch (style) {
    case tbsDouble:
        return 8;
    case tbsSolid:
        return 7;
    case tbsDashed:
        return 6;
    case tbsDotted:
        return 5;
    case tbsRidge:
        return 4;
    case tbsOutset:
        return 3;
    case tbsGroove:
        return 2;
    case tbsInset:
        return 1;
    default:
        return 0;
    }
}

// The conflict of the borders that meet on one side of a cell (CSS 2.1 §17.6.2.1): hidden
// suppresses every border there; otherwise the widest wins, then the style of the highest rank,
// then the border offered first (the caller offers the cell further left or up first, and the table
// last). None and zero widths never win.
class TBorderConflict {
public:
    void Offer(const TTovikRenderItem* box, uint8_t side) {
        if (m_hidden)
            return;
        const TTovikCssBorder& border = CssSide(*box, side);
        if (border.Style == tbsHidden) {
            m_hidden = true;
            m_winner = {};
            return;
        }
        const float width = border.Width.Val();
        if (border.Style == tbsNone || !(width > 0))
            return;
        if (m_winner.Owner == nullptr || width > m_winner.Width ||
            (width == m_winner.Width &&
             StyleRank(border.Style) > StyleRank(CssSide(*m_winner.Owner, m_winner.Side).Style)))
            m_winner = {box, side, width};
    }
    const TTovikCollapsedSide& Winner() const { return m_winner; }

private:
    TTovikCollapsedSide m_winner;
    bool m_hidden = false;
};

// The part of a collapsed border of width w that lies before its grid line (left or above it); the
// rest lies after it. Whole pixels go before, so that a 1 px border stays on one pixel.
float PartBefore(float w) {
    return std::floor(w / 2);
}

float PartAfter(float w) {
    return w - PartBefore(w);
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
    g_tovikRenderTableClass = MakeTable;
    g_tovikRenderTablePartClass = MakeTablePart;
    g_tovikRenderTableRowClass = MakeTableRow;
}

void FinalizeRenderTable() {
    g_tovikRenderTableClass = nullptr;
    g_tovikRenderTablePartClass = nullptr;
    g_tovikRenderTableRowClass = nullptr;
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
    // A cell's width sizes its content box (unless border-box sizing): the column it gives its
    // width to takes the cell's horizontal paddings and borders too, added to a width in pixels
    // here and to a percentage once the table's width is known.
    TTovikCssLength width = css.Width;
    const float outline = css.BoxSizing != bxBorderBox ? cell->Paddings.Width() + cell->Borders.Width() : 0;
    if (!width.IsPredefined() && (width.Units() == cssUnitsPx || width.Units() == cssUnitsNone))
        width = TTovikCssLength::Create(width.Val() + outline, width.Units());
    Grid->AddCell(cell, SpanAttr(cell->Element, "colspan", 1000), SpanAttr(cell->Element, "rowspan", 65534), width,
                  css.Height, cell->Borders, outline);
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
    if (Css().BorderCollapse == bcCollapse)
        CollapseBorders();
    WalkColumnParts(*this, *Grid, cwmWidth, 0, 0, 0, 0, nullptr);

    const TTovikCssProperties& css = Css();
    if (css.BorderCollapse == bcSeparate) {
        BorderSpacingX = ToPixels(css.Rare().BorderSpacingX, 0);
        BorderSpacingY = ToPixels(css.Rare().BorderSpacingY, 0);
    } else {
        BorderSpacingX = BorderSpacingY = 0;
    }
    // Rows, row groups and column parts are neither initialised nor registered with their elements:
    // the table places and paints them.
    if (Element != nullptr)
        Element->AddRender(this);
    return nullptr;
}

// The collapsing border model (CSS 2.1 §17.6.2): the borders that meet on each side of a cell
// resolve to one, centred on the grid line. Layout keeps to each cell the part of each border on
// its side of the line, and to the table the outer parts of the first row's outer cells at the
// sides and of the widest borders of the first and last rows above and below; the grid's columns
// and rows then run from line to line. A cell's width grows by its border parts, not its whole
// borders.
void TTovikRenderTable::CollapseBorders() {
    TTovikTableGrid& grid = *Grid;
    const int32_t rows = grid.RowsCount();
    const int32_t columns = grid.ColumnsCount();
    CollapsedCells.clear();
    if (rows == 0 || columns == 0)
        return;
    struct TPlace {
        TTovikTableCell* Cell;
        int32_t Column, Row, LastColumn, LastRow;
    };
    std::vector<TPlace> places;
    // The cell covering each slot (the first to claim it), -1 for none.
    std::vector<int32_t> owners(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), -1);
    const auto slot = [columns](int32_t k, int32_t r) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(k);
    };
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < columns; ++k) {
            TTovikTableCell* cell = grid.GetCell(k, r);
            if (cell->Box == nullptr)
                continue;
            const TPlace place{cell, k, r, std::min(k + cell->ColSpan - 1, columns - 1),
                               std::min(r + cell->RowSpan - 1, rows - 1)};
            for (int32_t rr = r; rr <= place.LastRow; ++rr)
                for (int32_t kk = k; kk <= place.LastColumn; ++kk)
                    if (owners[slot(kk, rr)] < 0)
                        owners[slot(kk, rr)] = static_cast<int32_t>(places.size());
            places.push_back(place);
        }
    if (places.empty())
        return;
    const auto boxAt = [&](int32_t k, int32_t r) -> const TTovikRenderItem* {
        const int32_t owner = owners[slot(k, r)];
        return owner < 0 ? nullptr : places[static_cast<std::size_t>(owner)].Cell->Box;
    };
    // Offers the distinct cells met along a line of slots, in order.
    const auto offerAlong = [&](TBorderConflict& conflict, uint8_t side, int32_t k0, int32_t r0, int32_t k1,
                                int32_t r1) {
        const TTovikRenderItem* last = nullptr;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t k = k0; k <= k1; ++k) {
                const TTovikRenderItem* box = boxAt(k, r);
                if (box != nullptr && box != last)
                    conflict.Offer(box, side);
                last = box;
            }
    };

    CollapsedCells.reserve(places.size());
    for (const TPlace& p : places) {
        TTovikRenderItem* box = p.Cell->Box;
        TBorderConflict left;
        TBorderConflict top;
        TBorderConflict right;
        TBorderConflict bottom;
        if (p.Column > 0)
            offerAlong(left, bsRight, p.Column - 1, p.Row, p.Column - 1, p.LastRow);
        left.Offer(box, bsLeft);
        if (p.Column == 0)
            left.Offer(this, bsLeft);
        if (p.Row > 0)
            offerAlong(top, bsBottom, p.Column, p.Row - 1, p.LastColumn, p.Row - 1);
        top.Offer(box, bsTop);
        if (p.Row == 0)
            top.Offer(this, bsTop);
        right.Offer(box, bsRight);
        if (p.LastColumn + 1 < columns)
            offerAlong(right, bsLeft, p.LastColumn + 1, p.Row, p.LastColumn + 1, p.LastRow);
        else
            right.Offer(this, bsRight);
        bottom.Offer(box, bsBottom);
        if (p.LastRow + 1 < rows)
            offerAlong(bottom, bsTop, p.Column, p.LastRow + 1, p.LastColumn, p.LastRow + 1);
        else
            bottom.Offer(this, bsBottom);
        CollapsedCells.push_back({left.Winner(), top.Winner(), right.Winner(), bottom.Winner()});

        const float before = box->Borders.Left + box->Borders.Right;
        box->Borders.Left = PartAfter(left.Winner().Width);
        box->Borders.Top = PartAfter(top.Winner().Width);
        box->Borders.Right = PartBefore(right.Winner().Width);
        box->Borders.Bottom = PartBefore(bottom.Winner().Width);
        box->CollapsedBorders = true;
        p.Cell->Borders = box->Borders;
        // A width in pixels or a percentage sizes the content box: the column takes the cell's
        // new borders with it.
        if (box->Css().BoxSizing != bxBorderBox) {
            const float change = box->Borders.Left + box->Borders.Right - before;
            TTovikCssLength& width = p.Cell->CssWidth;
            if (!width.IsPredefined() && (width.Units() == cssUnitsPx || width.Units() == cssUnitsNone))
                width = TTovikCssLength::Create(width.Val() + change, width.Units());
            p.Cell->WidthOutline += change;
        }
    }
    grid.TakeCellWidths();

    // The table's own borders: the outer parts of the borders at its edges.
    float topWidth = 0;
    float bottomWidth = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].Row == 0)
            topWidth = std::max(topWidth, CollapsedCells[i][bsTop].Width);
        if (places[i].LastRow == rows - 1)
            bottomWidth = std::max(bottomWidth, CollapsedCells[i][bsBottom].Width);
    }
    const auto sideOf = [&](int32_t k, uint8_t side) {
        const int32_t owner = owners[slot(k, 0)];
        return owner < 0 ? 0.0f : CollapsedCells[static_cast<std::size_t>(owner)][side].Width;
    };
    Borders.Left = PartBefore(sideOf(0, bsLeft));
    Borders.Right = PartAfter(sideOf(columns - 1, bsRight));
    Borders.Top = PartBefore(topWidth);
    Borders.Bottom = PartAfter(bottomWidth);
    CollapsedBorders = true;
}

// Each cell's resolved borders around its border box, each reaching from its grid line by its part
// outside the cell; a border shared by two cells is painted by both, alike.
void TTovikRenderTable::DrawCollapsedBorders(uint64_t hdc, float x, float y, const TTovikPosition* clip) const {
    TTovikDocument* document = Element != nullptr ? Element->GetDocument() : nullptr;
    TTovikContainer* container = document != nullptr ? document->Container : nullptr;
    if (container == nullptr)
        return;
    const TTovikTableGrid& grid = *Grid;
    std::size_t index = 0;
    for (int32_t r = 0; r < grid.RowsCount(); ++r)
        for (int32_t k = 0; k < grid.ColumnsCount(); ++k) {
            const TTovikRenderItem* cell = grid.GetCell(k, r)->Box;
            if (cell == nullptr || index >= CollapsedCells.size())
                continue;
            const std::array<TTovikCollapsedSide, 4>& sides = CollapsedCells[index++];
            if (!cell->PaintsSelf())
                continue;
            TTovikBorders borders;
            borders.Init();
            TTovikBorder* used[] = {&borders.Left, &borders.Top, &borders.Right, &borders.Bottom};
            for (std::size_t side = 0; side < sides.size(); ++side)
                if (sides[side].Owner != nullptr) {
                    used[side]->InitFromCss(CssSide(*sides[side].Owner, sides[side].Side));
                    used[side]->Width = sides[side].Width;
                }
            if (!borders.IsVisible())
                continue;
            TTovikPosition box{x + cell->Pos.X, y + cell->Pos.Y, cell->Pos.Width, cell->Pos.Height};
            box.AddMargins(cell->Paddings);
            box.AddMargins({borders.Left.Width, borders.Right.Width, borders.Top.Width, borders.Bottom.Width});
            if (clip != nullptr && !box.DoesIntersect(*clip))
                continue;
            box.DoRound();
            container->DrawBorders(hdc, borders, box, false);
        }
}

// The state of one layout of the table, shared by the steps of _Render.
struct TTovikRenderTable::TLayoutPass {
    TTovikTableGrid& Grid;
    // The table's containing block as given, and the one it gives its cells and captions.
    const TTovikContainingBlockContext& Cb;
    TTovikContainingBlockContext Ctx;
    TTovikFormattingContext* Fmt;
    int32_t Columns = 0;
    int32_t Rows = 0;
    float AvailWidth = 0;
    TTovikCbcValueType WidthType = cbcAuto;
    // The border spacing, 0 in the collapsing model.
    float Sx = 0;
    float Sy = 0;
    bool Collapse = false;
    TTovikBorderCollapse CollapseMode{};
    bool Quirks = false;

    // The room the border spacing takes across the columns and down the rows; 0 in the collapsing
    // model, where neighbouring cells meet at the grid lines.
    float SpacingH = 0;
    float SpacingV = 0;
    // The table's content width and its columns' summed minimum and maximum, spacing included.
    float TableWidth = 0;
    float MinWidth = 0;
    float MaxWidth = 0;
    bool HasRowSpans = false;
    // The lowest bottom of a row holding or ending a cell, then the spacing below the last row.
    float Bottom = 0;
    // The height the rows and spacing fill: the table's height or min-height, whichever is larger.
    float RequiredHeight = 0;
    // The heights of the captions above and below the rows.
    float CaptionTop = 0;
    float CaptionBottom = 0;

    TTovikTableColumn& Column(int32_t k) const { return *Grid.GetColumnPtr(k); }
    TTovikTableRow& Row(int32_t r) const { return *Grid.GetRowPtr(r); }
    // Every cell with a box, row by row and within a row column by column.
    template <typename TVisit>
    void ForEachCell(TVisit&& visit) const {
        for (int32_t r = 0; r < Rows; ++r)
            for (int32_t k = 0; k < Columns; ++k) {
                TTovikTableCell* cell = Grid.GetCell(k, r);
                if (cell->Box != nullptr)
                    visit(*cell, k, r);
            }
    }
    // The same, column by column and within a column row by row.
    template <typename TVisit>
    void ForEachCellByColumn(TVisit&& visit) const {
        for (int32_t k = 0; k < Columns; ++k)
            for (int32_t r = 0; r < Rows; ++r) {
                TTovikTableCell* cell = Grid.GetCell(k, r);
                if (cell->Box != nullptr)
                    visit(*cell, k, r);
            }
    }
};

float TTovikRenderTable::_Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                                 bool) {
    if (!Grid)
        return 0;
    // The columns share out the room.
    TovikNoteRoomDecision();
    const TTovikCssProperties& css = Css();
    TLayoutPass pass{*Grid, cb, {}, fmt};
    CalculateContainingBlockContext(pass.Ctx, cb);
    pass.AvailWidth = pass.Ctx.RenderWidth.Value;
    pass.WidthType = pass.Ctx.Width.ValueType;
    pass.Sx = BorderSpacingX;
    pass.Sy = BorderSpacingY;
    pass.Collapse = css.BorderCollapse == bcCollapse;
    pass.CollapseMode = static_cast<TTovikBorderCollapse>(css.BorderCollapse);
    pass.Columns = Grid->ColumnsCount();
    pass.Rows = Grid->RowsCount();
    pass.Quirks = Element != nullptr && Element->GetDocument() != nullptr && Element->GetDocument()->Mode == tdmQuirks;

    pass.SpacingH = HorizontalSpacing(pass);
    MeasureCells(pass);
    ColumnWidthsFromCells(pass);
    SizeColumns(pass);
    RowHeights(pass);
    if (pass.HasRowSpans)
        GrowRowsForRowSpans(pass);
    pass.SpacingV = VerticalSpacing(pass);
    StretchRows(pass);
    PlaceCells(pass);
    PlaceCaptions(pass);
    PlacePartsOverRowsAndColumns(pass);

    Pos.X = x + ContentOffsetLeft();
    Pos.Y = y + ContentOffsetTop();
    Pos.Width = pass.TableWidth;
    Pos.Height = pass.CaptionTop + pass.Bottom + pass.CaptionBottom;
    // A table not of absolute width reports no more than its content wants, unless a column is a
    // percentage.
    const bool shrink = pass.WidthType != cbcAbsolute && !Grid->HasPercent();
    return ContentOffsetWidth() + (shrink ? std::min(pass.TableWidth, pass.MaxWidth) : pass.TableWidth);
}

float TTovikRenderTable::HorizontalSpacing(const TLayoutPass& pass) const {
    return TrackSpacing(pass.Collapse, pass.Columns, pass.Sx);
}

float TTovikRenderTable::VerticalSpacing(const TLayoutPass& pass) const {
    return TrackSpacing(pass.Collapse, pass.Rows, pass.Sy);
}

// The minimum and maximum width of every cell (CSS 2.1 §17.5.2.2, the automatic table layout's
// first step). These layouts only measure: RowHeights lays every cell out again. A one-column
// table of known width measures each cell with one layout at that width; a cell in a column of
// fixed width is measured at it and is never narrower.
void TTovikRenderTable::MeasureCells(TLayoutPass& pass) {
    const TTovikContainingBlockContext& ctx = pass.Ctx;
    TTovikFormattingContext* fmt = pass.Fmt;
    const float availWidth = pass.AvailWidth;
    const float spacingH = pass.SpacingH;
    if (pass.Columns == 1 && pass.WidthType != cbcAuto) {
        pass.ForEachCell([&](TTovikTableCell& cell, int32_t, int32_t) {
            const float w = cell.Box->Render(0, 0, ctx.NewWidth(availWidth - spacingH, kMeasure), fmt, false);
            cell.MinWidth = cell.MaxWidth = w;
            cell.Box->Pos.Width = w - cell.Box->ContentOffsetWidth();
        });
    } else {
        pass.ForEachCell([&](TTovikTableCell& cell, int32_t k, int32_t) {
            TTovikRenderItem* box = cell.Box;
            const TTovikCssLength& width = pass.Column(k).CssWidth;
            if (IsFixedLength(width)) {
                const float w = width.Val();
                const float r = box->Render(0, 0, ctx.NewWidth(w, kMeasure), fmt, false);
                cell.MinWidth = cell.MaxWidth = std::max(w, r);
                box->Pos.Width = cell.MinWidth - box->ContentOffsetWidth();
            } else {
                cell.MinWidth = box->Render(0, 0, ctx.NewWidth(box->ContentOffsetWidth(), kMeasureWidths), fmt, false);
                cell.MaxWidth = box->Render(0, 0, ctx.NewWidth(availWidth - spacingH, kMeasureWidths), fmt, false);
            }
        });
    }
}

// The columns' minimum and maximum widths (CSS 2.1 §17.5.2.2, its steps 1 and 2): the largest of
// their single-column cells', then each cell spanning columns spreads what they lack for it over
// them (by TTovikTableGrid's distribution, column by column).
void TTovikRenderTable::ColumnWidthsFromCells(TLayoutPass& pass) {
    TTovikTableGrid& grid = pass.Grid;
    for (int32_t k = 0; k < pass.Columns; ++k)
        pass.Column(k).MinWidth = pass.Column(k).MaxWidth = 0;
    pass.ForEachCell([&](TTovikTableCell& cell, int32_t k, int32_t) {
        if (cell.ColSpan > 1)
            return;
        pass.Column(k).MinWidth = std::max(pass.Column(k).MinWidth, cell.MinWidth);
        pass.Column(k).MaxWidth = std::max(pass.Column(k).MaxWidth, cell.MaxWidth);
    });
    pass.ForEachCellByColumn([&](TTovikTableCell& cell, int32_t k, int32_t) {
        if (cell.ColSpan <= 1)
            return;
        const int32_t last = std::min(k + cell.ColSpan - 1, pass.Columns - 1);
        float minSum = 0;
        float maxSum = 0;
        for (int32_t i = k; i <= last; ++i) {
            minSum += pass.Column(i).MinWidth;
            maxSum += pass.Column(i).MaxWidth;
        }
        if (cell.MinWidth > minSum)
            grid.DistributeMinWidth(cell.MinWidth - minSum, k, last);
        if (cell.MaxWidth > maxSum)
            grid.DistributeMaxWidth(cell.MaxWidth - maxSum, k, last);
    });
}

// The table's width and the columns' widths and edges, by the fixed table layout (CSS 2.1
// §17.5.2.1) when table-layout is fixed and the table's width is known, else by the automatic one
// (§17.5.2.2).
void TTovikRenderTable::SizeColumns(TLayoutPass& pass) {
    TTovikTableGrid& grid = pass.Grid;
    const bool fixedLayout = Css().TableLayout == tblFixed && pass.WidthType != cbcAuto;
    pass.TableWidth = grid.CalcTableWidth(pass.AvailWidth - pass.SpacingH, pass.WidthType == cbcAuto, fixedLayout,
                                          pass.MinWidth, pass.MaxWidth);
    pass.TableWidth += pass.SpacingH;
    pass.MinWidth += pass.SpacingH;
    pass.MaxWidth += pass.SpacingH;
    grid.CalcHorizontalPositions(pass.CollapseMode, pass.Sx);
}

// Lays every cell out at the width of its columns and gives each row the height of its tallest
// cell that spans no rows, or that cell's height property if larger (CSS 2.1 §17.5.3). Notes in
// pass.HasRowSpans whether a cell spans rows.
void TTovikRenderTable::RowHeights(TLayoutPass& pass) {
    TTovikTableGrid& grid = pass.Grid;
    const float sx = pass.Sx;
    for (int32_t r = 0; r < pass.Rows; ++r) {
        TTovikTableRow& gridRow = pass.Row(r);
        gridRow.Height = 0;
        for (int32_t k = 0; k < pass.Columns; ++k) {
            TTovikTableCell& cell = *grid.GetCell(k, r);
            TTovikRenderItem* box = cell.Box;
            if (box == nullptr)
                continue;
            const int32_t last = std::min(k + cell.ColSpan - 1, pass.Columns - 1);
            const float cellWidth = pass.Column(last).Right - pass.Column(k).Left;
            float spanWidth = static_cast<float>(last - k) * sx;
            for (int32_t i = k; i <= last; ++i)
                spanWidth += pass.Column(i).Width;
            // The unrounded width only while it lies within one pixel above the rounded one.
            const float excess = spanWidth - cellWidth;
            const float layoutWidth = excess >= 0 && excess < 1 ? spanWidth : cellWidth;
            box->Render(pass.Column(k).Left, 0, pass.Ctx.NewWidth(layoutWidth, 0), pass.Fmt, true);
            box->Pos.Width = cellWidth - box->ContentOffsetWidth();
            const TTovikCssProperties& cellCss = box->Css();
            float h = IsFixedLength(cell.CssHeight) ? cell.CssHeight.Val() : 0;
            if (!pass.Quirks && cellCss.BoxSizing != bxBorderBox)
                h += box->ContentOffsetHeight();
            if (cell.RowSpan < 2)
                gridRow.Height = std::max({gridRow.Height, box->MarginBoxHeight(), h});
            else
                pass.HasRowSpans = true;
        }
    }
}

// A cell spanning rows that are too short for it makes its last row taller.
void TTovikRenderTable::GrowRowsForRowSpans(TLayoutPass& pass) {
    pass.ForEachCellByColumn([&](TTovikTableCell& cell, int32_t, int32_t r) {
        const int32_t last = std::min(r + cell.RowSpan - 1, pass.Rows - 1);
        if (last == r)
            return;
        float sum = 0;
        for (int32_t i = r; i <= last; ++i)
            sum += pass.Row(i).Height;
        if (sum < cell.Box->MarginBoxHeight())
            pass.Row(last).Height += cell.Box->MarginBoxHeight() - sum;
    });
}

// The rows fill the table's height (already net of its paddings and borders) or its min-height,
// and get their edges.
void TTovikRenderTable::StretchRows(TLayoutPass& pass) {
    const TTovikCssProperties& css = Css();
    const TTovikContainingBlockContext& ctx = pass.Ctx;
    const float required = ctx.Height.ValueType != cbcAuto && ctx.Height.Value > 0 ? ctx.Height.Value : 0;
    const float minHeight = IsPercentLength(css.MinHeight) ? TovikHeightPercent(css.MinHeight, pass.Cb.Height.Value)
                            : IsAutoLength(css.MinHeight)  ? 0
                                                           : ToPixels(css.MinHeight, 0);
    pass.RequiredHeight = std::max(required, minHeight);
    pass.Grid.CalcRowsHeight(pass.RequiredHeight - pass.SpacingV);
    pass.Grid.CalcVerticalPositions(pass.CollapseMode, pass.Sy);
}

// The cells fill their rows and are aligned vertically in them. The rows' bottom (pass.Bottom) is
// the lowest bottom of a row holding or ending a cell, and the spacing below the last row.
void TTovikRenderTable::PlaceCells(TLayoutPass& pass) {
    float bottom = 0;
    pass.ForEachCellByColumn([&](TTovikTableCell& cell, int32_t, int32_t r) {
        TTovikRenderItem* box = cell.Box;
        const int32_t last = std::min(r + cell.RowSpan - 1, pass.Rows - 1);
        box->Pos.Y = box->ContentOffsetTop() + pass.Row(r).Top;
        box->Pos.Height = pass.Row(last).Bottom - pass.Row(r).Top - box->ContentOffsetHeight();
        bottom = std::max(bottom, pass.Row(last).Bottom);
        box->ApplyVerticalAlign();
    });
    if (!pass.Collapse)
        bottom += pass.Sy;
    // A table without rows still takes its height.
    if (pass.Rows == 0)
        bottom = std::max(bottom, pass.RequiredHeight);
    pass.Bottom = bottom;
}

// The captions (CSS 2.1 §17.4.1), at the table's border-box width from its outer border edge: those
// of caption-side top above the rows, and every cell moves below them; the others below the rows.
void TTovikRenderTable::PlaceCaptions(TLayoutPass& pass) {
    const std::vector<TTovikRenderItem*>& captions = pass.Grid.GetCaptions();
    const TTovikContainingBlockContext captionCb = pass.Ctx.NewWidth(pass.TableWidth + Borders.Left + Borders.Right, 0);
    float captionY = -Borders.Top;
    for (TTovikRenderItem* caption : captions) {
        if (caption->Css().CaptionSide == capBottom)
            continue;
        caption->Render(-Borders.Left, captionY, captionCb, pass.Fmt, false);
        captionY += caption->MarginBoxHeight();
    }
    const float captionTop = captionY + Borders.Top;
    pass.Grid.TopCaptionsHeight = captionTop;
    pass.CaptionTop = captionTop;
    if (captionTop != 0)
        pass.ForEachCell([&](TTovikTableCell& cell, int32_t, int32_t) { cell.Box->Pos.Y += captionTop; });

    float below = 0;
    for (TTovikRenderItem* caption : captions) {
        if (caption->Css().CaptionSide != capBottom)
            continue;
        caption->Render(-Borders.Left, captionTop + pass.Bottom + below, captionCb, pass.Fmt, false);
        below += caption->MarginBoxHeight();
    }
    pass.Grid.BottomCaptionsHeight = below;
    pass.CaptionBottom = below;
}

// The boxes of the rows, row groups and column parts over the cells they hold, so that their
// backgrounds can be painted (CSS 2.1 §17.5.1).
void TTovikRenderTable::PlacePartsOverRowsAndColumns(TLayoutPass& pass) {
    const float captionTop = pass.CaptionTop;
    if (pass.Columns > 0)
        for (int32_t r = 0; r < pass.Rows; ++r) {
            const TTovikTableRow& gridRow = pass.Row(r);
            if (gridRow.Box == nullptr)
                continue;
            gridRow.Box->Pos = {pass.Column(0).Left, gridRow.Top + captionTop,
                                pass.Column(pass.Columns - 1).Right - pass.Column(0).Left,
                                gridRow.Bottom - gridRow.Top};
        }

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

    WalkColumnParts(*this, pass.Grid, cwmPlace, captionTop, 0, 0, 0, nullptr);
}

// ---- Painting and point queries ----

namespace {

// A point of the table's content frame mapped into the frame of box's Pos: through its inverse
// transform when it has one.
void MapInto(const TTovikRenderItem* box, float& x, float& y) {
    if (box->Css().HasTransform())
        box->MapPointInverse(x, y);
}

// A positioned cell in a positioned row or row group is stacked by it: painted and hit in its layer,
// not by the table's walk.
bool StackedByRowPart(const TTovikRenderItem* cell) {
    for (const TTovikRenderItem* part = cell->ParentItem();
         part != nullptr && (DisplayOf(part) == tdTableRow || IsRowGroupDisplay(DisplayOf(part)));
         part = part->ParentItem())
        if (part->Positioned)
            return true;
    return false;
}

// The row group that holds row, a row of table, or null.
TTovikRenderItem* RowGroupOf(const TTovikRenderItem* table, const TTovikRenderItem* row) {
    TTovikRenderItem* parent = row != nullptr ? row->ParentItem() : nullptr;
    return parent != nullptr && parent != table && IsRowGroupDisplay(DisplayOf(parent)) ? parent : nullptr;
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
    // A positioned cell or caption is painted whole in its layer, as any positioned box, and not
    // with the in-flow parts.
    TTovikContainer* container = GetContainer();
    const auto drawContent = [&](TTovikRenderItem* part) {
        if (!part->Positioned)
            part->DrawChildren(hdc, ox, oy, clip, phase, zIndex);
        else if (phase == dpPositionedBoxes && container != nullptr && !StackedByRowPart(part))
            DrawChild(*container, hdc, ox, oy, clip, phase, zIndex, *part);
    };
    for (TTovikRenderItem* caption : grid.GetCaptions()) {
        if (phase == dpBlockBoxes && !caption->Positioned && caption->PaintsSelf())
            caption->Element->Draw(hdc, ox, oy, clip, caption);
        drawContent(caption);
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
    const auto forEachCell = [&grid](auto&& visit) {
        for (int32_t r = 0; r < grid.RowsCount(); ++r)
            for (int32_t k = 0; k < grid.ColumnsCount(); ++k)
                if (TTovikRenderItem* cell = grid.GetCell(k, r)->Box)
                    visit(cell);
    };
    // Collapsed borders lie over the backgrounds of the cells on both sides of their lines.
    if (phase == dpBlockBoxes && !CollapsedCells.empty()) {
        forEachCell([&](TTovikRenderItem* cell) {
            if (!cell->Positioned && cell->PaintsSelf())
                cell->Element->Draw(hdc, ox, oy, clip, cell);
        });
        DrawCollapsedBorders(hdc, ox, oy, clip);
        forEachCell(drawContent);
        return;
    }
    if (phase == dpPositionedBoxes && container != nullptr) {
        // A positioned row or row group paints the positioned boxes it stacks in its layer, before
        // its cells as in tree order (its background and cells stay with the table's parts).
        const TTovikRenderItem* group = nullptr;
        for (int32_t r = 0; r < grid.RowsCount(); ++r) {
            if (TTovikRenderItem* row = grid.GetRowPtr(r)->Box) {
                TTovikRenderItem* parent = RowGroupOf(this, row);
                if (parent != nullptr && parent != group) {
                    group = parent;
                    if (parent->Positioned)
                        DrawChild(*container, hdc, ox, oy, clip, phase, zIndex, *parent);
                }
                if (row->Positioned)
                    DrawChild(*container, hdc, ox, oy, clip, phase, zIndex, *row);
            }
            for (int32_t k = 0; k < grid.ColumnsCount(); ++k)
                if (TTovikRenderItem* cell = grid.GetCell(k, r)->Box)
                    drawContent(cell);
        }
        return;
    }
    forEachCell([&](TTovikRenderItem* cell) {
        if (phase == dpBlockBoxes && !cell->Positioned && cell->PaintsSelf())
            cell->Element->Draw(hdc, ox, oy, clip, cell);
        drawContent(cell);
    });
}

TTovikElement* TTovikRenderTable::GetChildByPoint(float x, float y, float clientX, float clientY, TTovikDrawPhase phase,
                                                  int32_t zIndex, TTovikRenderFilter filter, void* data) const {
    if (!Grid || ClipsOut(*this, x, y))
        return nullptr;
    const TTovikTableGrid& grid = *Grid;
    const TTovikPointF scroll = ScrollOffset();
    const float lx = x - Pos.X + scroll.X;
    const float ly = y - Pos.Y + scroll.Y;
    // DrawChildren in the reverse order: a cell's or caption's content of the phase, then in the
    // block phase the cell or caption itself; a positioned cell whole in its layer.
    const auto query = [&](const TTovikRenderItem* box) -> TTovikElement* {
        if (box->IsSkipped())
            return nullptr;
        if (box->Positioned) {
            if (phase != dpPositionedBoxes || !box->PaintedArea().Holds(lx, ly) || box->HasDegenerateTransform() ||
                StackedByRowPart(box))
                return nullptr;
            return ChildByPoint(box, lx, ly, clientX, clientY, phase, zIndex, filter, data);
        }
        float px = lx;
        float py = ly;
        MapInto(box, px, py);
        if (TTovikElement* found = box->GetChildByPoint(px, py, clientX, clientY, phase, zIndex, filter, data))
            return found;
        if (phase == dpBlockBoxes && box->IsPointInside(px, py) && (filter == nullptr || filter(data, box)))
            return box->Element;
        return nullptr;
    };
    // The group of row r, or null.
    const auto groupOf = [&](int32_t r) { return RowGroupOf(this, r >= 0 ? grid.GetRowPtr(r)->Box : nullptr); };
    for (int32_t r = grid.RowsCount() - 1; r >= 0; --r) {
        for (int32_t k = grid.ColumnsCount() - 1; k >= 0; --k)
            if (const TTovikRenderItem* cell = grid.GetCell(k, r)->Box)
                if (TTovikElement* found = query(cell))
                    return found;
        // A positioned row, then its group before its first row, holds the points of the positioned
        // boxes it stacks in its layer.
        if (phase != dpPositionedBoxes)
            continue;
        if (const TTovikRenderItem* row = grid.GetRowPtr(r)->Box; row != nullptr && row->Positioned)
            if (TTovikElement* found = query(row))
                return found;
        const TTovikRenderItem* group = groupOf(r);
        if (group != nullptr && group->Positioned && group != groupOf(r - 1))
            if (TTovikElement* found = query(group))
                return found;
    }
    const std::vector<TTovikRenderItem*>& captions = grid.GetCaptions();
    for (auto it = captions.rbegin(); it != captions.rend(); ++it)
        if (TTovikElement* found = query(*it))
            return found;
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
