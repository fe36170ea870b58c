// The box of a grid container (display grid and inline-grid). The block box sizes it; its content
// layout collects one item per child, builds the explicit grid from the template lists, places the
// items on grid lines (auto-placing the rest row by row), measures what the items need in their
// columns, sizes the column tracks, spreads free column space by justify-content, lays every item
// out in its cell, sizes the row tracks from the item heights and positions the items in their
// cells. Rows always start at the top of the content box; grid items are not baseline-aligned.
//
// Elements create this box through g_tovikRenderGridClass, which InitRenderGrid sets at start-up.
#pragma once

#include "Tovik.GridItem.h"
#include "Tovik.RenderBlock.h"

#include <memory>

class TTovikRenderGrid : public TTovikRenderBlock {
public:
    using TTovikRenderBlock::TTovikRenderBlock;
    ~TTovikRenderGrid() override;

    // Created on first use by the layout and emptied, not recreated, by later layouts.
    std::unique_ptr<TTovikGridItems> Items;
    std::unique_ptr<TTovikGridTracks> ColumnTracks;
    std::unique_ptr<TTovikGridTracks> RowTracks;
    std::unique_ptr<TTovikGridOccupancy> Occupancy;

    std::unique_ptr<TTovikRenderNode> Init() override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override { return "grid"; }
    // The layout pass; x, y and secondPass are not used. Answers the width the column tracks span
    // and sets the content height to the rows' extent.
    float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                         TTovikFormattingContext* fmt) override;

private:
    void CollectItems();
    void DetermineExplicitGrid();
    void AutoPlace();
    // The item's margin-box width laid out in content mode without a limit on the width, or within
    // the grid's width when its content follows the width offered.
    float MaxContentContribution(TTovikGridItem& item, const TTovikContainingBlockContext& cb,
                                 TTovikFormattingContext* fmt);
    bool MeasureItems(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt, bool minOnly);
    float RenderItem(TTovikGridItem& item, float width, float height, int32_t mode, bool withHeight,
                     const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void RenderItemInCell(TTovikGridItem& item, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                          bool rowsKnown);
    void PositionItems();
};

// Sets g_tovikRenderGridClass; FinalizeRenderGrid clears it.
void InitRenderGrid();
void FinalizeRenderGrid();
