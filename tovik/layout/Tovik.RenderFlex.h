// The box of a flex container (display flex and inline-flex). The block box sizes it; its content
// layout follows CSS Flexible Box Layout: the in-flow children become flex items, break into flex
// lines, each line resolves its flexible lengths and places its items, and the lines are spread
// along the cross axis by align-content.
//
// Once the tree is built the container normalises its children (TovikConvertInlines, shared with
// the grid container): block-level children stay, each run of text becomes one anonymous block,
// and any other child is wrapped in an anonymous block of its own.
#pragma once

#include "Tovik.FlexItem.h"
#include "Tovik.RenderBlock.h"

#include <memory>
#include <vector>

class TTovikRenderFlex : public TTovikRenderBlock {
public:
    using TTovikRenderBlock::TTovikRenderBlock;
    ~TTovikRenderFlex() override;

    // The lines of the last layout; the items in them refer to child boxes without owning them.
    std::vector<std::unique_ptr<TTovikFlexLine>> Lines;

    std::unique_ptr<TTovikRenderNode> Init() override;
    float _GetFirstBaseline() const override;
    float _GetLastBaseline() const override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override { return "flex"; }
    float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                         TTovikFormattingContext* fmt) override;

    // A column whose items fall into one line in cb, its content's containing block: it does not
    // wrap, or its height waits on its items and has no maximum (AvailableMainSpace), and no line
    // break ends a line.
    bool SingleLineColumn(const TTovikContainingBlockContext& cb) const;

protected:
    // A single-line column of auto width answers the width its content asks from one measure of
    // its max-content, which no room decides: the widest item, as the items ask for no more room
    // than they are given (CSS Flexbox §9.9.1: a column's max-content width is its widest item's
    // max-content contribution). Its width limits then apply as ever. Other boxes, and content that
    // follows the room it is given or asks for more of it, are measured in that room.
    float MeasureLimitedContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& measuring,
                                TTovikFormattingContext* fmt) override;

private:
    // The width a single-line column's content asks in a measure of widths alone: its widest item
    // at the width its line lays it out at, within the column's width and max-width.
    float ColumnWidths(const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    // The in-flow items in order-modified document order (CSS Flexbox §5.4) collected into lines no
    // longer than m (§9.3, step 5), or into one line. Differs from CSS Flexbox: a line break (br)
    // ends the line whatever flex-wrap says, and is no item itself.
    std::vector<std::unique_ptr<TTovikFlexLine>> GetLines(float m, const TTovikContainingBlockContext& cb,
                                                          TTovikFormattingContext* fmt, bool isRow, bool singleLine);
    float Baseline(bool last) const;

    // The steps of _RenderContent, in their order, over the state of one layout.
    struct TFlexPass;
    void AvailableMainSpace(TFlexPass& pass, const TTovikContainingBlockContext& cb) const;
    void SizeLines(TFlexPass& pass, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void AddRowLineWidths(TFlexPass& pass, const TTovikFlexLine& line);
    // Whether the room a row is laid out in decides where its items go or how large they are.
    bool RoomDecides(const TFlexPass& pass) const;
    void FindCrossFreeSpace(TFlexPass& pass, const TTovikContainingBlockContext& cb);
    void AlignLines(TFlexPass& pass);
};

// Normalises the children of a flex or grid container: a text run that is white space while no
// text is pending is dropped; consecutive text runs go into one anonymous "display: block" block of
// the container's element, less the space runs at their end (nothing at all when only those
// remain); a block-level child stays; any other child goes into an anonymous block of its own
// element. The children are initialised, and the container registers with its element.
void TovikConvertInlines(TTovikRenderBlock& container);

// A row or column gap in pixels: 0 for a keyword or a negative value; a percentage counts its
// number as pixels.
float TovikGapVal(const TTovikCssLength& gap);

// Sets the element factory of flex containers; FinalizeRenderFlex clears it.
void InitRenderFlex();
void FinalizeRenderFlex();
