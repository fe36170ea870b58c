// The box of every block container (display block, list-item, flow-root, table-cell and the like)
// and the base of the block and inline formatting contexts and the flex and grid containers. It
// sizes a block around its content (width, fit-content, min/max width, the second layout at the
// final width, height with aspect ratio, min/max height, list items), places floats for the
// formatting contexts, and normalises its children once the tree is built: list numbering, inline
// boxes split around blocks, anonymous block wrappers around runs of inline content, and the
// choice between a block and an inline formatting context.
//
// The formatting-context classes live in units above this one; they register themselves through
// the class references below at start-up (TovikInitialize). While a reference is null, Init makes a
// plain block box in its place.
#pragma once

#include "Tovik.RenderItem.h"

#include <memory>

class TTovikRenderBlock;

// Makes a new box of one block class for the element.
using TTovikRenderBlockClassRef = std::unique_ptr<TTovikRenderBlock> (*)(TTovikElement* element);

// The block formatting context (set by the start-up of its unit) and the inline formatting
// context. The grid container's reference is the document's g_tovikRenderGridClass.
extern TTovikRenderBlockClassRef g_tovikRenderBlockContextClass;
extern TTovikRenderBlockClassRef g_tovikRenderInlineContextClass;

class TTovikRenderBlock : public TTovikRenderItem {
public:
    using TTovikRenderItem::TTovikRenderItem;

    // Lays out the children inside the box in cb, the box's own containing block; answers the
    // content width. A plain block lays out nothing.
    virtual float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                                 TTovikFormattingContext* fmt);
    // Called after a float of floatSide was placed; the inline formatting context re-fits its line.
    virtual void FixLineWidth(TTovikElementFloat floatSide, const TTovikContainingBlockContext& cb,
                              TTovikFormattingContext* fmt);

    float _Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                  bool secondPass) override;
    std::unique_ptr<TTovikRenderNode> Init() override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    std::string_view DumpKind() const override;

    // Places the floated child box at or below top (this box's content frame) in fmt, cb being this
    // box's own containing block; answers the room the floats of the context claim at that height.
    // The float goes as high as it may and then as far left or right (CSS 2.1 §9.5.1), at its
    // shrink-to-fit width when its width is auto (§10.3.5).
    float PlaceFloat(TTovikRenderItem* box, float top, const TTovikContainingBlockContext& cb,
                     TTovikFormattingContext* fmt);
    // Lays the box, whose width is auto, out at the margin-box width its content asked in its
    // first layout in cb (shrink to fit, CSS 2.1 §10.3.5), within its min-width and max-width:
    // their percentages, like the box's margins and paddings, follow cb and not that width
    // (§10.4). Answers the box's margin-box width.
    static float LayOutShrunk(TTovikRenderItem* box, float x, float y, const TTovikContainingBlockContext& cb,
                              float asked, TTovikFormattingContext* fmt);
    // Lays the box out at its shrink-to-fit width in room, the room its margin box is offered (a
    // ShrinkRoom of this box's own containing block): CSS 2.1 §10.3.5, min(max(min-content,
    // available), max-content), then within its min-width and max-width (§10.4), whose percentages
    // are of limitBase and count as none while the containing block's width waits on its content.
    // The box's min-content and max-content widths are content-mode measures at one width each,
    // whatever the room, so that they are laid out once in a layout pass. Answers false, having
    // laid nothing out for good, for a box this does not size: one whose width is not auto, that
    // is no plain block container, or whose content has no width of its own (its max-content
    // follows the width it is measured in: percentages of it, auto margins, boxes that fill the
    // line); width is then left alone. Else width is the box's margin-box width.
    static bool LayOutToFit(TTovikRenderItem* box, float x, float y, const TTovikContainingBlockContext& room,
                            float limitBase, TTovikFormattingContext* fmt, float& width);
    // The room a box that shrinks to fit is laid out in: cb, this box's own containing block, at
    // width with mode, less what only this box's own layout reads of cb (its min-width, its
    // max-width and whether its width was given). The box's layouts in rooms of one width are then
    // remembered as one, whatever width this box itself was laid out at.
    static TTovikContainingBlockContext ShrinkRoom(const TTovikContainingBlockContext& cb, float width, uint32_t mode);
    // Lays the absolute or fixed descendant box out with its margin box at its static position
    // (x, y) in this box's content frame, shrunk to its content when its width is auto. It takes no
    // room in the flow; RenderPositioned places it afterwards and reads that position, so every
    // layout must put it there anew.
    void PlaceAtStaticPosition(TTovikRenderItem* box, float x, float y, const TTovikContainingBlockContext& cb,
                               TTovikFormattingContext* fmt);

protected:
    // The width the content asks when the box's max-width or min-width limits its width: the
    // content laid out in measuring, the room before the limit (WidthLimited), of which only that
    // answer is kept; the layout at the limited width follows.
    virtual float MeasureLimitedContent(float x, float y, bool secondPass,
                                        const TTovikContainingBlockContext& measuring, TTovikFormattingContext* fmt);

private:
    // The context of the content's first layout: ret, measuring when the box's max-width or
    // min-width will limit its width (limited is then set), so that the content laid out again at
    // the limited width is the one kept, and each layout of this box lays the boxes inside out
    // once for good.
    TTovikContainingBlockContext WidthLimited(const TTovikContainingBlockContext& ret, bool contentMode,
                                              bool secondPass, bool& limited) const;
};

// Sets the element factory of block boxes (display block, list-item, flow-root and the table
// displays without a class of their own); TovikFinalize clears it.
void InitRenderBlock();
void FinalizeRenderBlock();
