// The boxes of the table displays and table layout over a TTovikTableGrid.
//
// TTovikRenderTable is the box of display table and inline-table. At initialisation it walks its
// children into a grid (header groups first, footer groups last, whatever their place); at every
// layout it measures the cells, lets the grid size the columns and rows, lays each cell out in its
// slot, places the captions above and below, and sizes the row, row-group and column boxes so that
// their backgrounds can be painted. TTovikRenderTablePart is the box of the column, column-group and
// row-group displays, TTovikRenderTableRow that of a row; neither lays anything out itself. Cells
// and captions are ordinary block boxes.
//
// Every box inside a table (captions, row groups, rows, column parts, cells) holds its Pos in the
// table's content coordinates, whatever its place in the box tree: the table paints and hit-tests
// them all with its own origin.
#pragma once

#include "Tovik.RenderItem.h"
#include "Tovik.Table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TTovikElement;

// One side of a cell's collapsed border (CSS 2.1 §17.6.2.1): the box whose border won there (the
// cell, a neighbour or the table), which of its sides (left, top, right, bottom), and the width.
// The winner's style and colour are read when painting. No owner: no border shows there.
struct TTovikCollapsedSide {
    const TTovikRenderItem* Owner = nullptr;
    uint8_t Side = 0;
    float Width = 0;
};

class TTovikRenderTable : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    // Null until Init; owned.
    std::unique_ptr<TTovikTableGrid> Grid;
    // The border spacing in px; 0 unless border-collapse is separate.
    float BorderSpacingX = 0;
    float BorderSpacingY = 0;
    // With collapsing borders, the four sides (left, top, right, bottom) of every cell, row by row
    // and within a row column by column; empty otherwise.
    std::vector<std::array<TTovikCollapsedSide, 4>> CollapsedCells;

    // Builds the grid: rows and cells of the header groups, of the body groups and loose rows, of
    // the footer groups; initialises the captions and cells; applies the col widths. The table
    // stays (answers null).
    std::unique_ptr<TTovikRenderNode> Init() override;
    float _Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                  bool secondPass) override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;
    // The heights of the captions above and below: the table's own background and border lie
    // between them.
    float GetDrawVerticalOffset() const override;
    float GetDrawBottomOffset() const override;

    // Painting and point queries handle the table's parts themselves, all with the table's content
    // origin: the captions, then (in the block phase) the backgrounds of column groups, columns,
    // row groups and rows (a row's behind each of its cells), then the cells in grid order, each
    // with its background and border before its content; collapsed borders are painted once every
    // cell's background is, before any cell's content. Points are tested in the reverse order:
    // captions from the last, then cells from the last row and column.
    void DrawChildren(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikDrawPhase phase,
                      int32_t zIndex) override;
    TTovikElement* GetChildByPoint(float x, float y, float clientX, float clientY, TTovikDrawPhase phase,
                                   int32_t zIndex, TTovikRenderFilter filter, void* data) const override;
    TTovikElement* GetTextByPoint(float x, float y) const override;
    // The nearest text searched in the captions, then in the cells row by row (GetNearestTextByPoint
    // comes here).
    void FindNearestText(float x, float y, TTovikNearestText& best) const override;

private:
    void ProcessSection(TTovikRenderItem* group);
    void ProcessRow(TTovikRenderItem* row);
    void ProcessCell(TTovikRenderItem* row, std::size_t index);
    // Resolves the collapsed borders of the cells and the table (CollapsedCells) and gives every
    // cell, and the table, the part of each that lies on its side of the grid line as its border.
    void CollapseBorders();
    void DrawCollapsedBorders(uint64_t hdc, float x, float y, const TTovikPosition* clip) const;

    // The steps of _Render, in their order, over the state of one layout. The spacings are the room
    // the border spacing takes across the columns and down the rows.
    struct TLayoutPass;
    float HorizontalSpacing(const TLayoutPass& pass) const;
    void MeasureCells(TLayoutPass& pass);
    void ColumnWidthsFromCells(TLayoutPass& pass);
    void SizeColumns(TLayoutPass& pass);
    void RowHeights(TLayoutPass& pass);
    void GrowRowsForRowSpans(TLayoutPass& pass);
    float VerticalSpacing(const TLayoutPass& pass) const;
    void StretchRows(TLayoutPass& pass);
    void PlaceCells(TLayoutPass& pass);
    void PlaceCaptions(TLayoutPass& pass);
    void PlacePartsOverRowsAndColumns(TLayoutPass& pass);
};

class TTovikRenderTablePart : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;
};

class TTovikRenderTableRow : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;
    // One rectangle per cell, its border box grown by the row's paddings and borders vertically, so
    // that the row's background (which the painter shrinks by them again) lies behind each cell.
    // The list is not cleared first.
    void GetInlineBoxes(std::vector<TTovikPosition>& boxes) const override;
};

// The span attribute of the element: the whole text as a signed decimal integer, 1 for anything
// else (a value beyond 32 bits included) and for values below 2; at most max.
int32_t SpanAttr(const TTovikElement* element, std::string_view name, int32_t max);
// A box that the tree repair made around col elements: anonymous, with children that are all
// columns, column groups or such wrappers. It holds no cells.
bool IsColumnWrapper(const TTovikRenderItem* box);

// What WalkColumnParts does with each column part.
enum TTovikColumnWalkMode : uint8_t {
    cwmWidth,             // col width attributes become column widths
    cwmPlace,             // column parts are sized over their columns
    cwmGroupBackgrounds,  // the column groups' backgrounds are painted
    cwmColumnBackgrounds, // the columns' backgrounds are painted
};

// Walks the table's column parts (column groups, columns, and wrappers around them) with a running
// column index. (x, y) and clip are the painting origin and area of the background modes.
void WalkColumnParts(TTovikRenderTable& table, TTovikTableGrid& grid, TTovikColumnWalkMode mode, float captionOffset,
                     uint64_t hdc, float x, float y, const TTovikPosition* clip);

// Paints the background of a row group, column or column group (no borders) over its Pos, the
// table's content box lying at (x, y).
void DrawPartBackground(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderItem* box);

// Sets the element factories of the table, table-part and table-row boxes; FinalizeRenderTable
// clears them.
void InitRenderTable();
void FinalizeRenderTable();
