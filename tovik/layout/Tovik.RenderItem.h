// The node of the render tree: one box made for one element, the base of every box kind of the
// layout (block boxes and their formatting contexts, replaced boxes, inline boxes, tables, flex and
// grid containers, form controls). It holds what they share: the box geometry beside the document's
// part of the box (TTovikRenderNode), construction from the element's computed margins, paddings and
// borders, the layout entry Render with its calling convention, the outlines and the containing
// block a box offers its content, auto margins, the margin-collapsing tests, the relative offset,
// min/max clamping, the splitting of an inline box around a block, and the passes that run after
// the normal flow: positioned boxes, the document size, scroll views and redraw boxes.
//
// Layout call: Render(x, y, cb, fmt, secondPass) lays the box out with its margin box at (x, y) in
// the parent's content coordinates and answers the width its content wants. Pos is the content
// box relative to the parent's content origin. Baselines are distances from the top of the margin
// box. Every length is a single-precision CSS pixel.
#pragma once

#include "Tovik.CssProperties.h"
#include "Tovik.FormattingContext.h"
#include "Tovik.Matrix.h"
#include "Tovik.RenderNode.h"
#include "Tovik.ScrollView.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTovikContainer;
class TTovikElement;
class TTovikRenderItem;
struct TTovikLayoutMemo;
struct TTovikLayoutMemoEntry;

// A size-mode flag of layout's own (TTovikContainingBlockContext::SizeMode): the first layout of a
// box that sizes itself to its content (TTovikRenderItem::RenderFirstLayout). When the box answers
// less than its margin-box width, the caller lays it out again at that width and reads nothing else
// of this layout. Not carried into derived contexts.
inline constexpr uint32_t kTovikSizeModeFirstLayout = 16;
static_assert((kTovikSizeModeFirstLayout &
               (TTovikContainingBlockContext::kSizeModeExactWidth | TTovikContainingBlockContext::kSizeModeExactHeight |
                TTovikContainingBlockContext::kSizeModeCarried)) == 0);

// The phases in which DrawChildren paints and GetChildByPoint tests the children of a box.
enum TTovikDrawPhase : uint8_t {
    // In-flow boxes that are neither inline nor floated; opacity groups are painted whole here.
    dpBlockBoxes = 1,
    // Floated boxes, each painted whole without its positioned boxes.
    dpFloatBoxes = 2,
    // Inline-level boxes; atomic inline boxes painted whole; the box's scroll thumbs at the end.
    dpInlineBoxes = 3,
    // Positioned boxes of one z-index, each painted whole with its positioned boxes.
    dpPositionedBoxes = 4,
};

// The nearest text run met so far by a search and its distance (horizontal plus 10,000 times the
// vertical distance); Element is null before the first run.
struct TTovikNearestText {
    TTovikElement* Element = nullptr;
    float Distance = 0;
};

// A rectangle by its edges, for the area a subtree paints; empty when an edge passes its opposite.
struct TTovikArea {
    float Left = 1;
    float Top = 1;
    float Right = 0;
    float Bottom = 0;

    bool IsEmpty() const { return Left > Right || Top > Bottom; }
    // Grows to take in other (nothing for an empty one).
    void Unite(const TTovikArea& other);
    TTovikArea Moved(float dx, float dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    // Shares a point with rect (edges included): culling keeps what merely touches the clip.
    bool Meets(const TTovikPosition& rect) const {
        return !IsEmpty() && Left <= rect.Right() && Right >= rect.X && Top <= rect.Bottom() && Bottom >= rect.Y;
    }
    bool Holds(float x, float y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// The children's painted areas by rows, for a box with many children: the lowest bottom reached
// by the children up to each one and the highest top of the children from each one on, both
// growing with the index, so that the children that may meet some rows form one run found by two
// binary searches. Children that may paint anywhere are kept aside, in order.
struct TTovikChildRows {
    uint64_t Generation = 0;
    std::vector<float> MaxBottom;
    std::vector<float> MinTop;
    std::vector<std::size_t> Anywhere;
};

// A positioned box with its z-index, as the layers of a stacking context take them, and the area
// its subtree paints in the content frame of the box whose layers these are (unbounded where a
// transform lies between them): a point query passes over a layer whose area misses the point
// without walking down to its box.
struct TTovikLayerBox {
    int32_t ZIndex = 0;
    TTovikRenderItem* Box = nullptr;
    TTovikArea Area;
};

// The positioned boxes whose layers a box paints, by z-index, kept with the generation of the
// painted areas they were taken in, whether they are an opacity group's, and the length of the
// list they were taken from. The list is shared with the walks under way, so that taking it
// copies nothing and a walk keeps its list whatever is done while it runs.
struct TTovikLayerBoxes {
    uint64_t Generation = 0;
    bool Group = false;
    std::size_t Source = 0;
    std::shared_ptr<const std::vector<TTovikLayerBox>> Boxes;
};

// The three boxes an inline box is split into around a block; all null when nothing was split.
struct TTovikSplitResult {
    std::unique_ptr<TTovikRenderNode> Before;
    std::unique_ptr<TTovikRenderNode> Block;
    std::unique_ptr<TTovikRenderNode> After;

    explicit operator bool() const { return Block != nullptr; }
};

class TTovikRenderItem : public TTovikRenderNode {
public:
    // A box for the element (which may be null: zero outlines). The margins, paddings and borders
    // come from the computed style with percentages against 0, until CalcOutlines runs; the margins
    // of table-internal boxes other than captions are 0.
    explicit TTovikRenderItem(TTovikElement* element);
    ~TTovikRenderItem() override;

    // The box produces nothing: neither painted, hit-tested nor counted in the document size.
    bool Skip = false;
    // The element's position is not static; written by FetchPositioned.
    bool Positioned = false;
    // The shift of a sticky box applied by the last paint.
    float StickyShiftX = 0;
    float StickyShiftY = 0;
    // The relative offset was applied since the last Render.
    bool Shifted = false;
    // Render ran since the positioned pass last placed the box: an absolute or fixed box then
    // holds its static position from this layout. One inside a box that no layout reaches (a
    // table caption outside a table) holds the place the last pass gave it instead.
    bool LaidOutInFlow = false;
    // The positioned descendants this box stacks and contains, registered in tree order and
    // ordered by z-index by RenderPositioned (equal z-indexes stay in tree order); null until the
    // first is added. Not owning.
    std::unique_ptr<std::vector<TTovikRenderItem*>> PositionedBoxes;
    // The scroll offsets of a box with overflow scroll or auto; null until CalcDocumentSize.
    std::unique_ptr<TTovikScrollView> ScrollView;
    // The minimum content width flex layout recorded; 0 for none.
    float IntrinsicMinWidth = 0;
    // The answer of the box's last layout holds for any wider room: a block box of auto width whose
    // content met no limit of the width it was offered (TTovikRoomCount) and whose outlines are no
    // percentages. Its first layout (RenderFirstLayout) then answers for every wider room.
    bool HoldsForWiderRoom = false;
    // The size of a block box's content in its last content-sized layout, before the box's own
    // width and height replaced it; negative when that layout did not record it. Flex items take
    // their automatic minimum size from it.
    TTovikSize ContentSize{-1, -1};

    // ---- Tree access as render items ----
    TTovikRenderItem* ParentItem() const { return static_cast<TTovikRenderItem*>(Parent); }
    TTovikRenderItem* ChildItem(std::size_t index) const { return static_cast<TTovikRenderItem*>(Child(index)); }
    // The computed style of the element; the initial style for a box without one.
    const TTovikCssProperties& Css() const;

    // ---- Virtual operations ----
    // Lays the box out (see Render); a plain box lays out nothing and answers 0.
    virtual float _Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                          bool secondPass);
    // IntrinsicMinWidth when recorded, else the content width.
    virtual float GetIntrinsicMinWidth() const;
    // Aligns the content vertically within the box (_ApplyVerticalAlign). A box answering from a
    // remembered layout (see Render) aligns its content once that is laid out again.
    void ApplyVerticalAlign();
    // Aligns the content vertically within the box; a plain box does nothing.
    virtual void _ApplyVerticalAlign();
    // The first and last baselines (_GetFirstBaseline, _GetLastBaseline). A box answering from a
    // remembered layout answers the baselines remembered with it while its size and outlines are
    // still the ones that layout gave, and lays its content out again otherwise.
    float GetFirstBaseline() const final;
    float GetLastBaseline() const;
    virtual float _GetFirstBaseline() const;
    virtual float _GetLastBaseline() const;
    // A line box lies in the box's normal flow (_HasLine; a plain box has none), answered from a
    // remembered layout as the baselines are.
    bool HasLine() const;
    virtual bool _HasLine() const;
    // A new, empty box of the receiver's class for the same element.
    virtual std::unique_ptr<TTovikRenderItem> Clone() const;
    virtual void AddInlineBox(const TTovikPosition& box);
    virtual void ClearInlineBoxes();
    // Moves the box down by dy.
    virtual void YShift(float dy);
    // Paints the children of this box in one phase (positioned boxes: those of zIndex only), with
    // the box's content box at (x + Pos.X, y + Pos.Y), clipped to the padding box when the box
    // clips its overflow. A table paints its parts itself.
    virtual void DrawChildren(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikDrawPhase phase,
                              int32_t zIndex);
    // The innermost element under (x, y), in the frame of Pos, among the children of this box that
    // belong to the phase, last painted first; null when none.
    virtual TTovikElement* GetChildByPoint(float x, float y, float clientX, float clientY, TTovikDrawPhase phase,
                                           int32_t zIndex, TTovikRenderFilter filter, void* data) const;
    TTovikElement* GetTextByPoint(float x, float y) const override;
    TTovikElement* GetNearestTextByPoint(float x, float y) const override;
    // Offers every text run of the subtree that paints itself to best, with (x, y) in the frame of
    // Pos; a run replaces best only when strictly nearer.
    virtual void FindNearestText(float x, float y, TTovikNearestText& best) const;
    // The box's kind as the render-tree dump names it.
    virtual std::string_view DumpKind() const;
    // Lines the dump adds after the box's own line and before its children (the line boxes of an
    // inline formatting context); depth is the box's level. A plain box adds none.
    virtual void DumpExtra(std::string& out, int depth) const {}

    // ---- Geometry ----
    float ContentOffsetLeft() const { return Margins.Left + Borders.Left + Paddings.Left; }
    float ContentOffsetRight() const { return Margins.Right + Borders.Right + Paddings.Right; }
    float ContentOffsetTop() const { return Margins.Top + Borders.Top + Paddings.Top; }
    float ContentOffsetBottom() const { return Margins.Bottom + Borders.Bottom + Paddings.Bottom; }
    float ContentOffsetWidth() const { return ContentOffsetLeft() + ContentOffsetRight(); }
    float ContentOffsetHeight() const { return ContentOffsetTop() + ContentOffsetBottom(); }
    float MarginBoxWidth() const { return Pos.Width + ContentOffsetWidth(); }
    float MarginBoxLeft() const { return Pos.X - ContentOffsetLeft(); }
    float MarginBoxTop() const { return Pos.Y - ContentOffsetTop(); }
    float MarginBoxRight() const { return MarginBoxLeft() + MarginBoxWidth(); }
    float MarginBoxBottom() const { return MarginBoxTop() + MarginBoxHeight(); }

    // ---- Layout ----
    // The layout entry: lays the box out with its margin box at (x, y) in the parent's content
    // coordinates within the containing block cb and the formatting context fmt (null: none), and
    // answers the width its content wants. A box that establishes a block formatting context lays
    // out in a new one, freed when the layout ends (also when it throws).
    //
    // Such a box with children also remembers, within a layout pass (TTovikLayoutPass), each
    // measuring layout (cb has kSizeModeMeasure) with what its callers read back: the answer, Pos,
    // the outlines, IntrinsicMinWidth and the baselines. Nothing outside the box reaches into it
    // (floats stay inside its context), so the same cb, secondPass and outlines on entry give the
    // same outputs wherever the box is placed (Pos moves with it), and a repeated measuring layout
    // is answered from memory without laying the content out. An auto height offered is room only:
    // its value makes no other layout unless a percentage of it was read. The content is then left as another layout
    // placed it; the caller lays the box out again without the measuring flag before the pass ends, and EndLayoutPass
    // lays out again any box where that did not happen.
    float Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                 bool secondPass) override;
    void EndLayoutPass() override;
    // The first layout of a box whose answer may call for a second one at another width (shrink to
    // fit): a measuring layout at the width available in cb, so that boxes laid out more than once
    // inside it answer from memory. FinishFirstLayout then lays it out again without the flag when
    // no second layout followed, a box answered from memory since answers, which
    // TTovikLayoutPass::Answers gave before the first layout, and cb is not itself measuring (the
    // layout around the box then lays it out again); otherwise the first stands. A first
    // layout that shrank the box to its content and HoldsForWiderRoom answers every first layout in
    // a wider room of the pass from memory, so that a box costs a bounded number of layouts of its
    // content whatever the rooms the boxes around it are measured in.
    float RenderFirstLayout(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt);
    void FinishFirstLayout(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                           uint64_t answers);
    // Recomputes the paddings, the horizontal borders and the margins against parentWidth.
    void CalcOutlines(float parentWidth);
    // The containing block this box offers its content, derived from the one it is laid out in.
    void CalculateContainingBlockContext(TTovikContainingBlockContext& ret,
                                         const TTovikContainingBlockContext& cb) const;
    // length resolved against base into t; t keeps its value for auto.
    void CalcCBLength(const TTovikCssLength& length, float base, TTovikTypedPixel& t) const;
    // CalcCBLength of a height: its percentages are counted as percentages of a height.
    void CalcHeightLength(const TTovikCssLength& length, float base, TTovikTypedPixel& t) const;
    // Resolves auto horizontal margins of an in-flow block in parentWidth (CSS 2.1 §10.3.3); answers
    // the new left margin when it set one, else 0. Differs from CSS 2.1: a single auto margin is
    // never negative, and the parent's -webkit-left, -webkit-center and -webkit-right text-align
    // (the HTML align attribute's) places the block as if its margins were auto.
    float CalcAutoMargins(float parentWidth);
    // Whether the first (last) child's margin collapses through this box's top (bottom) edge (CSS
    // 2.1 §8.3.1: no border or padding between them, in the normal flow, not a float nor a box that
    // clips its overflow, and for the top not a flex or grid item). Differs from CSS 2.1: a negative margin of the box
    // keeps its child's margin inside.
    bool CollapseTopMargin() const;
    bool CollapseBottomMargin() const;
    bool IsFlexItem() const;
    bool IsGridItem() const;
    // The offset of a relative box in cb (CSS 2.1 §9.4.3: left wins over right, top over bottom);
    // 0 for other boxes.
    void GetRelativeOffset(const TTovikContainingBlockContext& cb, float& dx, float& dy) const;
    // Moves a relative box by its offset, and a block that split relatively positioned inline boxes
    // by theirs, once per Render.
    void ApplyRelativeShift(const TTovikContainingBlockContext& cb);
    // Moves a flex or grid item that its container has just placed by its relative offset: its
    // percentages are of the container's content box, contentWidth wide and contentHeight high (a
    // negative height is one waiting on the content, against which a percentage top or bottom is
    // auto).
    void ShiftPlacedItem(float contentWidth, float contentHeight);
    // Splits the box around its first block descendant that is reached through inline boxes. The
    // result's boxes take the receiver's children (the receiver is then empty); nothing changes
    // when there is nothing to split.
    TTovikSplitResult SplitInlines();

    // ---- Positioned boxes, document size, redraw boxes ----
    // Registers every positioned descendant with the box that stacks and contains it; true when
    // one of them is absolute or fixed.
    bool FetchPositioned() override;
    // Registers box with the nearest box that is not static, or the root.
    void AddPositioned(TTovikRenderItem* box);
    // The offset from this containing box (the root for a fixed box) to the frame of box's Pos.
    TTovikPointF ElementStaticOffset(const TTovikRenderItem* box) const;
    // Places and sizes the absolute and fixed boxes registered here, recursively, and orders each
    // list by z-index (the stacking order of CSS 2.1 §9.9.1).
    void RenderPositioned(TTovikRenderType renderType) override;
    // Offsets the root box, laid out at the canvas origin in the initial containing block cb, when
    // it is positioned (CSS 2.1 sections 9.4.3 and 10.1): a relative root by its offsets, an
    // absolute one as any absolute box in cb, a fixed one as any fixed box in the viewport.
    void PlaceRoot(const TTovikContainingBlockContext& cb, const TTovikPosition& viewport) override;
    // Grows size by the box's extent; (x, y) are the document coordinates of the parent's content
    // origin. Creates or refreshes the scroll views of scrolling boxes.
    void CalcDocumentSize(TTovikSize& size, float x, float y) override;
    // The document's wheel and text-offset questions, answered from ScrollView.
    bool HasScrollView() const override { return ScrollView != nullptr; }
    TTovikPointF ScrollOffset() const override;
    bool IsScrollable(bool vertical, float delta) const override;
    void ScrollBy(bool vertical, float delta) override;
    // Grows box by the area this subtree paints, transforms included.
    void GetRedrawBox(TTovikPosition& box, float x, float y) const;
    // The element's transform about its origin, with the parent's content origin at (x, y); false
    // when the element has none.
    bool BuildTransformMatrix(float x, float y, TTovikMatrix& m) const;

    // ---- Painting and point queries ----
    // The area the box and everything painted with it cover, in the frame of Pos, the box's own
    // transform applied (PaintedArea) or not (UntransformedArea): its border box with its outline
    // and markers, text with room for glyphs that reach out of their line, and the descendants it
    // does not clip. Boxes placed by the viewport or shifted while painting (fixed, sticky) reach
    // anywhere, and so do the boxes that hold them. Kept until TovikInvalidatePaintedAreas.
    const TTovikArea& PaintedArea() const;
    const TTovikArea& UntransformedArea() const;
    // Grows area by what the children paint, in the box's content frame before scrolling; a table
    // takes its captions and cells, which hold their positions in its content frame.
    virtual void GrowByContentArea(TTovikArea& area) const;
    // Calls visit with the index of every child whose painted area may meet the rows from top to
    // bottom of the content frame (before scrolling), in child order or, with reverse, last first,
    // until visit answers false. A box with many children keeps an index of their areas by rows,
    // so that it finds them without looking at every child.
    void VisitChildrenInRows(float top, float bottom, bool reverse,
                             const std::function<bool(std::size_t)>& visit) const;
    void DrawStackingContext(uint64_t hdc, float x, float y, const TTovikPosition* clip, bool withPositioned) override;
    // Paints an opacity group whole, with the positioned boxes inside it, whatever stacks them.
    void DrawOpacityContext(uint64_t hdc, float x, float y, const TTovikPosition* clip);
    // The shift that keeps a sticky box within the viewport and its parent's content box (a cell's
    // table's, in whose frame the cell lies), that content origin being at (x, y) on the canvas.
    void ComputeStickyShift(TTovikContainer& container, float x, float y, float& dx, float& dy) const;
    // Paints the overlay scroll thumbs of the box's scroll view within rect, its content box.
    void DrawScrollbars(uint64_t hdc, TTovikContainer& container, const TTovikPosition& rect) const;
    // The transform is one that cannot be painted (a scale of 0, coefficients beyond 1e7).
    bool HasDegenerateTransform() const;
    // Maps a point of the parent's content frame through the inverse of the box's transform; a
    // transform that cannot be inverted sends it to (-1e20, -1e20), where nothing is.
    void MapPointInverse(float& x, float& y) const;
    // Not skipped, not display none and visible (a text run takes its parent element's visibility).
    bool PaintsSelf() const;
    // The box clips its overflow and the point (in the frame of Pos) lies outside its padding box;
    // with only overflow-x clipping, outside it horizontally.
    bool IsPointClipped(float x, float y) const;
    // The point (in the frame of Pos) is on the box: on one of its line fragments for inline boxes
    // and table rows, else in its border box; right and bottom edges outside, NaN nowhere.
    bool IsPointInside(float x, float y) const;
    // The box produces nothing: Skip is set or its display is none.
    bool IsSkipped() const;
    TTovikElement* GetElementByPoint(TTovikRenderFilter filter, void* data, float x, float y, float clientX,
                                     float clientY) const override;
    // The document's container; null for a box outside a document.
    TTovikContainer* GetContainer() const;

    // A length of the element's style in pixels, percentages against base.
    float ToPixels(const TTovikCssLength& length, float base) const;

protected:
    // A box whose element's style holds no margins, paddings or borders, as the style of a text or
    // space element never does (it takes only text properties from its parent): its outlines stay
    // 0 without a conversion of every length.
    struct TNoOutlines {};
    TTovikRenderItem(TTovikElement* element, TNoOutlines);

    // Paints child C of this box, whose content origin (scroll offsets applied) is (ox, oy), in one
    // phase: passed over when it paints nothing within the clip, shifted while sticky, within its
    // transform and the clips deferred to it.
    void DrawChild(TTovikContainer& container, uint64_t hdc, float ox, float oy, const TTovikPosition* clip,
                   TTovikDrawPhase phase, int32_t zIndex, TTovikRenderItem& child);
    // GetChildByPoint for one child whose painted area holds the point (lx, ly) of this box's
    // content frame.
    TTovikElement* ChildByPoint(const TTovikRenderItem* child, float lx, float ly, float clientX, float clientY,
                                TTovikDrawPhase phase, int32_t zIndex, TTovikRenderFilter filter, void* data) const;

private:
    // PaintedArea and UntransformedArea, and the generation they were computed in (0: never).
    mutable TTovikArea m_paintedArea;
    mutable TTovikArea m_untransformedArea;
    mutable uint64_t m_areaGeneration = 0;
    // The index of the children's areas by rows; null for a box with few children.
    mutable std::unique_ptr<TTovikChildRows> m_childRows;
    void UpdatePaintedArea() const;
    TTovikArea ComputeUntransformedArea() const;
    // Grows area (in the frame of Pos) by the absolute and fixed descendants that this box, which
    // clips its content, does not clip: those whose containing block lies outside it.
    void GrowByEscapingPositioned(TTovikArea& area) const;

    // The measuring layouts remembered in the current pass; null until the first.
    std::unique_ptr<TTovikLayoutMemo> m_memo;
    // Lays the box out (Render without the memory).
    float RenderNow(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                    bool secondPass, bool ownContext);
    // A measuring layout of a box with its own formatting context: answered from memory or laid
    // out and remembered.
    float RenderRemembered(float x, float y, const TTovikContainingBlockContext& cb, bool secondPass);
    // The remembered layout whose outputs the box holds while its content was left by another
    // layout; null when the content is the box's own last layout.
    const TTovikLayoutMemoEntry* AnsweringLayout() const;
    // Lays the content out again by the remembered layout the box answers from, keeping what the
    // callers have changed in the box's own geometry since, and aligns it vertically when that
    // was asked meanwhile.
    void LayOutContentAgain();

    // The positioned boxes of the negative z-indexes, the three phases of the in-flow content, then
    // the positioned boxes of the other z-indexes; boxes holds the positioned boxes by z-index,
    // equal z-indexes in tree order.
    void DrawLayers(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                    const std::vector<TTovikLayerBox>& boxes);
    // The same layers hit-tested in the reverse order.
    TTovikElement* GetLayerByPoint(float x, float y, float clientX, float clientY,
                                   const std::vector<TTovikLayerBox>& boxes, TTovikRenderFilter filter,
                                   void* data) const;
    // The positioned boxes whose layers this box paints, by z-index, equal z-indexes in tree order:
    // those it stacks, or with group (an opacity group) those inside it; an empty list for none.
    // Kept until the painted areas change, so that the z-indexes and areas are not read again for
    // every paint and point query; nothing done while painting changes the list the caller holds.
    std::shared_ptr<const std::vector<TTovikLayerBox>> LayerBoxes(bool group) const;
    mutable std::unique_ptr<TTovikLayerBoxes> m_layerBoxes;
    // The painted area of box, a descendant, in this box's content frame, a pixel wider all round
    // (unbounded where a transform lies between them).
    TTovikArea AreaInContent(const TTovikRenderItem& box) const;
    // Lays out the positioned box P in this containing box (RenderPositioned).
    void LayoutPositioned(TTovikRenderItem* box, const TTovikPosition& viewport);
    // Places and sizes the absolute or fixed box in the containing block cb; offset leads from
    // the containing block's origin to the frame of the box's Pos.
    static void PlaceAbsolute(TTovikRenderItem* box, const TTovikContainingBlockContext& cb,
                              const TTovikPointF& offset);
};

// What a layout follows of the room it is offered. Layout notes each decision that a wider room
// would change (a line ended where the next item would not fit, a float placed by the room's right
// edge or below items it did not fit beside, a box that takes the whole room it is offered, table,
// flex and grid content sharing out the room) and counts the percentages resolved against the
// sizes offered (TovikPercentResolutions). A count of both at one moment tells whether a layout
// since followed the room; a box shrunk to a content that did not follows no room at all, and its
// layouts take back what they counted, so that the layouts around it do not count it.
//
// A fit test that passed notes its slack (TovikNoteRoomSlack): how much narrower the room could be
// before it would fail. A layout that made no decision and read no percentage of the room then
// decides alike in any room narrower by less than the least slack it noted, or wider.
struct TTovikRoomCount {
    uint64_t Decisions = 0;
    uint64_t Percentages = 0;
    float Slack = 0;

    static TTovikRoomCount Now();
    bool FollowedSince() const;
    void TakeBackSince() const;
};
void TovikNoteRoomDecision();
// A fit test against the room passed with slack to spare.
void TovikNoteRoomSlack(float slack);
// The percentages resolved against a width offered on this thread, less those taken back: those of
// heights are counted apart (TovikHeightPercentResolutions), as they follow no room.
uint64_t TovikRoomPercentages();
// Of the percentages resolved on this thread (TovikPercentResolutions), those resolved against a
// height. A layout that resolved none of them is the same whatever auto height it was offered.
uint64_t TovikHeightPercentResolutions();
// length resolved against the height base, counted as a percentage of a height.
float TovikHeightPercent(const TTovikCssLength& length, float base);
// Counts the percentages resolved since TovikPercentResolutions answered before as percentages of
// heights.
void TovikCountHeightPercentagesSince(uint64_t before);

// A margin-box extent of box from width (height) clamped by its max and min sizes against the
// containing size.
float FixWidthMinMax(const TTovikRenderItem* box, float width, float containingWidth);
float FixHeightMinMax(const TTovikRenderItem* box, float height, float containingHeight);
// The children that the walks of painting and point queries on this thread have visited so far
// (never falls): tests and benchmarks read from it how those walks grow with a page.
uint64_t TovikPaintWalkVisits();
// Coefficients beyond 1e7 or a determinant too small for the scale.
bool IsDegenerateMatrix(const TTovikMatrix& m);
// The display of a table-internal box whose margins are always 0 (all but the caption).
bool TovikZeroMarginDisplay(TTovikDisplay display);
// Position absolute or fixed: the box is out of the flow and placed by RenderPositioned.
bool TovikIsAbsoluteOrFixed(const TTovikCssProperties& css);

// The render tree one box per line, two spaces of indent per level: the kind, the tag (#anon for
// an anonymous box, #text for text), Pos as "x,y wxh", then "m=", "b=" and "p=" (top,right,bottom,
// left) when not all zero, and "skip".
std::string TovikDumpRenderTree(const TTovikRenderItem& root);
