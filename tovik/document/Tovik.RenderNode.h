// The document's view of a render-tree box. The boxes themselves are the layout library's, which
// sits above the document library; elements nevertheless create them, and painting, selection and
// the form controls read them. TTovikRenderNode is the part of the box that the document needs: the
// element it was made for, the tree links with the owning child list, the box geometry, the
// one-time initialisation, and the few answers the document asks of a box, each with the answer a
// plain box gives. The layout's box class derives from it and overrides what its kinds answer
// differently.
//
// The element creates its box through one factory per box class (block, inline, table, table part,
// table row, text run, flex, grid, replaced, form control). The factories are null until the layout library's start-up
// sets them from TovikInitialize; an element whose factory is null makes no box.
#pragma once

#include "Tovik.Pool.h"
#include "Tovik.Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTovikElement;
class TTovikFormattingContext;
class TTovikRenderNode;

// Which positioned boxes RenderPositioned lays out.
enum TTovikRenderType : uint8_t { rtAbsoluteAndFixed, rtAbsoluteOnly, rtFixedOnly };

// A box's children; their storage comes from the pool, as the boxes do.
using TTovikRenderNodeList = TTovikPoolVector<std::unique_ptr<TTovikRenderNode>>;
// Whether a point query may report box; data is the pointer the caller handed to the query. A null
// filter accepts every box.
using TTovikRenderFilter = bool (*)(void* data, const TTovikRenderNode* box);

// One layout pass on this thread: while the scope lives, boxes with a formatting context of their
// own remember their measuring layouts (TTovikRenderItem::Render) and answer a repeated one from
// memory, which keeps nested tables, flex and grid containers from laying their content out a
// number of times that grows exponentially with the depth. The document opens one around each
// layout; boxes laid out outside any pass remember nothing. Every scope takes a new number from a
// counter shared by all threads, so remembered layouts of an earlier or another thread's pass are
// never taken for this one's; a nested scope restores the outer pass when it ends.
class TTovikLayoutPass {
public:
    TTovikLayoutPass();
    ~TTovikLayoutPass();
    TTovikLayoutPass(const TTovikLayoutPass&) = delete;
    TTovikLayoutPass& operator=(const TTovikLayoutPass&) = delete;

    // The number of the pass open on this thread; 0 for none.
    static uint64_t Current();
    // A box remembered a layout in the pass open on this thread; whether one did in this pass.
    static void NoteRemembered();
    bool AnyRemembered() const;
    // A box answered a layout from memory on this thread; how many did so far (never falls).
    static void NoteAnswer();
    static uint64_t Answers();

private:
    uint64_t m_outer;
    bool m_outerRemembered;
};

// Painting and hit testing keep, for every box, the area its subtree paints, so that they can pass
// over what lies outside the clip or away from the point. Whatever moves or restyles boxes (a
// layout, a restyle, scrolling a box) makes every kept area stale by calling
// TovikInvalidatePaintedAreas; a box recomputes its area when the generation differs from the one
// it was computed in. The generation is shared by all documents and threads and never 0.
void TovikInvalidatePaintedAreas();
uint64_t TovikPaintedAreasGeneration();

// Boxes come from the pool of the document being laid out (see TTovikPool).
class TTovikRenderNode : public TTovikPooled {
    // The child boxes in document order; the list owns them. First, so that the one-byte flag at
    // the end leaves the derived boxes its padding.
    TTovikRenderNodeList m_children;

public:
    explicit TTovikRenderNode(TTovikElement* element) : Element(element) {}
    virtual ~TTovikRenderNode() = default;
    TTovikRenderNode(const TTovikRenderNode&) = delete;
    TTovikRenderNode& operator=(const TTovikRenderNode&) = delete;

    // The element the box was made for; not owned.
    TTovikElement* Element;
    // The parent box; null for the root and for a box not in a tree. Not owned.
    TTovikRenderNode* Parent = nullptr;
    // The margins, paddings and border widths in pixels.
    TTovikMargins Margins{};
    TTovikMargins Paddings{};
    TTovikMargins Borders{};
    // The content box: x and y relative to the parent's content box, width and height the content
    // size.
    TTovikPosition Pos{};
    // The box's borders collapse with its neighbours' (a cell, or the table, of a table whose
    // borders collapse): its table paints them centred on the grid lines and its element paints
    // none; Borders holds the part of each inside the box, and layout keeps it.
    bool CollapsedBorders = false;

    // The child boxes in document order; the list owns them.
    const TTovikRenderNodeList& Children() const { return m_children; }
    std::size_t ChildCount() const { return m_children.size(); }
    TTovikRenderNode* Child(std::size_t index) const { return m_children[index].get(); }
    // The index of child among the children; -1 when it is none of them.
    std::ptrdiff_t IndexOfChild(const TTovikRenderNode* child) const;

    // Appends the child and makes this box its parent; returns the child.
    TTovikRenderNode* AddChild(std::unique_ptr<TTovikRenderNode> child);
    // Inserts the child before the child at index (at the end when index is past the last child)
    // and makes this box its parent; returns the child.
    TTovikRenderNode* InsertChild(std::size_t index, std::unique_ptr<TTovikRenderNode> child);
    // Takes the child at index out of the list without freeing it; its parent becomes null.
    std::unique_ptr<TTovikRenderNode> DetachChild(std::size_t index);
    // Takes every child out of the list without freeing them, in order; their parents become null.
    TTovikRenderNodeList TakeChildren();
    // Puts replacement in the place of the child at index and hands the old child back (its parent
    // becomes null).
    std::unique_ptr<TTovikRenderNode> ReplaceChild(std::size_t index, std::unique_ptr<TTovikRenderNode> replacement);

    // Runs once on a new tree, from the root: registers the box with its element and initialises
    // each child, putting the box that a child answers in the child's place (the child is freed).
    // Answers null when this box stays, or the box that takes its place; the caller stores that box
    // where this one was and frees this one.
    virtual std::unique_ptr<TTovikRenderNode> Init();

    // The distance of the first line's baseline from the top of the margin box; a plain box answers
    // its margin-box height less its bottom margin.
    virtual float GetFirstBaseline() const;
    // Appends the rectangles of the box's line fragments (the parent's content coordinates) to
    // boxes; a box that is not split over lines appends nothing.
    virtual void GetInlineBoxes(std::vector<TTovikPosition>& boxes) const;
    // How far the box's own background and border start below its top and end above its bottom
    // (a table keeps its captions out of them); 0 for a plain box.
    virtual float GetDrawVerticalOffset() const;
    virtual float GetDrawBottomOffset() const;
    // The text a text run shows and the byte offset of its first byte in its element's display
    // text; every other box has no text and offset 0.
    virtual std::string Text() const;
    virtual int32_t TextStart() const;
    // Pos with x and y summed over this box and its chain of position parents: the content box in
    // document coordinates.
    virtual TTovikPosition AbsolutePos() const;
    // The box in whose content coordinates Pos is given: the parent, except for the boxes inside a
    // table (captions, row groups, rows, column parts, cells), which hold Pos in their table's
    // content coordinates; null for the root.
    TTovikRenderNode* PositionParent() const;

    // ---- What the document runs on its boxes: layout, scrolling and text positions ----
    // The layout entry: lays the box out with its margin box at (x, y) in the parent's content
    // coordinates and answers the width its content wants. A plain box lays out nothing: 0.
    virtual float Render(float x, float y, const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                         bool secondPass);
    // Offsets the root box after its layout in the initial containing block cb when it is
    // positioned. A plain box stays where it is.
    virtual void PlaceRoot(const TTovikContainingBlockContext& cb, const TTovikPosition& viewport);
    // Closes the layout pass for the subtree (see TTovikLayoutPass): a box that still holds a
    // remembered measuring layout lays its content out again, and the remembered layouts are
    // dropped. A plain box passes it on to its children.
    virtual void EndLayoutPass();
    // Registers the positioned descendants with the boxes that stack them; true when one of them is
    // absolute or fixed. A plain box has none.
    virtual bool FetchPositioned();
    // Lays out the absolute and fixed boxes registered in the subtree.
    virtual void RenderPositioned(TTovikRenderType renderType);
    // Grows size by the subtree's extent, with the parent's content origin at (x, y).
    virtual void CalcDocumentSize(TTovikSize& size, float x, float y);
    // Whether the box keeps scroll offsets (its overflow scrolls), and the offsets; (0, 0) for a box
    // that does not scroll.
    virtual bool HasScrollView() const;
    virtual TTovikPointF ScrollOffset() const;
    // Whether scrolling the box by delta, vertically or horizontally, would move it, and the scroll;
    // a box without scroll offsets never moves.
    virtual bool IsScrollable(bool vertical, float delta) const;
    virtual void ScrollBy(bool vertical, float delta);
    // Of a text run and the parts cut from it for later lines, the part whose line is nearest to
    // the height y in the parent's content coordinates; null for a box that is not a text run.
    virtual const TTovikRenderNode* TextPartAt(float y) const;

    // ---- Painting and point queries ----
    // The layout's boxes answer these; a plain box paints nothing and holds no point.
    // Paints the box's content in stacking order: the children in their phases, and with
    // withPositioned the positioned boxes this box stacks too. The box's content box lies at
    // (x + Pos.X, y + Pos.Y) on the canvas; the box's own background is its element's to paint.
    virtual void DrawStackingContext(uint64_t hdc, float x, float y, const TTovikPosition* clip, bool withPositioned);
    // The innermost element under the point (x, y) given in the frame of Pos, in the reverse of the
    // painting order; boxes of fixed position are tested at (clientX, clientY), the same point in
    // the viewport. Only boxes the filter accepts are reported.
    virtual TTovikElement* GetElementByPoint(TTovikRenderFilter filter, void* data, float x, float y, float clientX,
                                             float clientY) const;
    // The text element whose run holds the point; null when none does.
    virtual TTovikElement* GetTextByPoint(float x, float y) const;
    // The text element whose run is nearest to the point, a line's distance outweighing any
    // distance along it; null when the subtree has no text.
    virtual TTovikElement* GetNearestTextByPoint(float x, float y) const;

    // The margin box's height: the content height plus the vertical paddings, borders and margins.
    float MarginBoxHeight() const { return Pos.Height + Paddings.Height() + Borders.Height() + Margins.Height(); }
};

// The displays of the boxes a table lays out in its own content coordinates: captions, row groups,
// rows, column parts and cells.
bool TovikIsTableInternal(TTovikDisplay display);

// A factory of one box class: a new box of the class for the element.
using TTovikRenderNodeFactory = std::unique_ptr<TTovikRenderNode> (*)(TTovikElement* element);

// The factories of the box classes that elements create; null until the layout library sets them.
extern TTovikRenderNodeFactory g_tovikRenderBlockClass;
extern TTovikRenderNodeFactory g_tovikRenderInlineClass;
extern TTovikRenderNodeFactory g_tovikRenderTableClass;
extern TTovikRenderNodeFactory g_tovikRenderTablePartClass;
extern TTovikRenderNodeFactory g_tovikRenderTableRowClass;
extern TTovikRenderNodeFactory g_tovikRenderTextClass;
extern TTovikRenderNodeFactory g_tovikRenderFlexClass;
extern TTovikRenderNodeFactory g_tovikRenderGridClass;
// The box of replaced elements (images, inline SVG).
extern TTovikRenderNodeFactory g_tovikRenderImageClass;
// The box of the form controls (TTovikRenderInput).
extern TTovikRenderNodeFactory g_tovikRenderInputClass;

// A new replaced box (g_tovikRenderImageClass) for element under parent, without children; null when
// the element is not displayed or the factory is not set.
std::unique_ptr<TTovikRenderNode> TovikCreateReplacedBox(TTovikElement* element, TTovikRenderNode* parent);
// A new form-control box (g_tovikRenderInputClass) for element under parent, without children: a
// control's child elements get no boxes. Null when the element is not displayed or the factory is
// not set.
std::unique_ptr<TTovikRenderNode> TovikCreateInputBox(TTovikElement* element, TTovikRenderNode* parent);
