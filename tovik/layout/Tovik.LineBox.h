// The line boxes of an inline formatting context and the items placed on them. A line box knows its
// top, its left and right limits (already narrowed by floats) and the width its items use; it
// decides whether one more item may go on it, finds the items that must move to the next line
// together with an incoming item because no break is allowed between them, re-fits itself when
// floats change its limits, and is closed by Finish, which aligns and sizes it.
//
// A plain item wraps a text run or an atomic inline box (inline-block, image, line break). An
// inline box contributes a start item on its first line, an end item on its last line and a
// continuation item at the start of each line in between.
#pragma once

#include "Tovik.CssLength.h"
#include "Tovik.Pool.h"
#include "Tovik.Types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TTovikElement;
class TTovikRenderItem;

enum TTovikLineBoxItemType : uint8_t { lbiPlain, lbiStart, lbiContinue, lbiEnd };

// The plain item: a render box placed on a line as one piece. Items and lines come from the pool of
// the document being laid out.
class TTovikLineBoxItem : public TTovikPooled {
public:
    explicit TTovikLineBoxItem(TTovikRenderItem* box) : m_box(box) {}
    virtual ~TTovikLineBoxItem() = default;
    TTovikLineBoxItem(const TTovikLineBoxItem&) = delete;
    TTovikLineBoxItem& operator=(const TTovikLineBoxItem&) = delete;

    virtual TTovikLineBoxItemType GetItemType() const { return lbiPlain; }
    // The rectangle the item places: the box's content box, or an inline-box item's own rectangle.
    virtual TTovikPosition& Pos();
    // Puts the item's margin box at (x, y).
    virtual void PlaceTo(float x, float y);
    virtual float Width() const;
    virtual float Height() const;
    virtual float Top() const;
    float Bottom() const { return Top() + Height(); }
    virtual float Right() const;
    virtual float Left() const;
    virtual void YShift(float dy);
    virtual float GetRenderedMinWidth() const { return m_renderedMinWidth; }
    void SetRenderedMinWidth(float width) { m_renderedMinWidth = width; }
    virtual float GetIntrinsicMinWidth() const;

    // The wrapped box; not owned.
    TTovikRenderItem* GetEl() const { return m_box; }
    // The box's element.
    TTovikElement* Element() const;
    // The extent of the items inside a top- or bottom-aligned inline box.
    void ResetItemsHeight() { m_itemsTop = m_itemsBottom = 0; }
    void AddItemHeight(float top, float bottom);
    float GetItemsTop() const { return m_itemsTop; }
    float GetItemsBottom() const { return m_itemsBottom; }

protected:
    TTovikRenderItem* m_box;
    float m_renderedMinWidth = 0;
    float m_itemsTop = 0;
    float m_itemsBottom = 0;
};

// The start of an inline box: its left outlines, as high as its font.
class TTovikLbiStart : public TTovikLineBoxItem {
public:
    explicit TTovikLbiStart(TTovikRenderItem* box);

    TTovikLineBoxItemType GetItemType() const override { return lbiStart; }
    TTovikPosition& Pos() override { return m_pos; }
    void PlaceTo(float x, float y) override;
    float Width() const override { return m_pos.Width; }
    float Height() const override { return m_pos.Height; }
    float Top() const override { return m_pos.Y; }
    float Right() const override;
    float Left() const override;
    void YShift(float dy) override { m_pos.Y += dy; }
    float GetRenderedMinWidth() const override { return Width(); }
    float GetIntrinsicMinWidth() const override { return GetRenderedMinWidth(); }

protected:
    TTovikPosition m_pos{};
};

// The end of an inline box: its right outlines.
class TTovikLbiEnd : public TTovikLbiStart {
public:
    explicit TTovikLbiEnd(TTovikRenderItem* box);

    TTovikLineBoxItemType GetItemType() const override { return lbiEnd; }
    void PlaceTo(float x, float y) override;
    float Right() const override { return m_pos.X + m_pos.Width; }
    float Left() const override { return m_pos.X; }
    void YShift(float) override {}
};

// An inline box that goes on from the line before: no width of its own.
class TTovikLbiContinue : public TTovikLbiStart {
public:
    explicit TTovikLbiContinue(TTovikRenderItem* box);

    TTovikLineBoxItemType GetItemType() const override { return lbiContinue; }
    void PlaceTo(float x, float y) override;
    float Width() const override { return 0; }
    float Right() const override { return m_pos.X; }
    float Left() const override { return m_pos.X; }
};

using TTovikLineItems = TTovikPoolVector<std::unique_ptr<TTovikLineBoxItem>>;

// Where the inline context looks for room for a line.
struct TTovikLineContext {
    float Top;
    float CalculatedTop;
    float Left;
    float Right;

    void Init() { *this = {}; }
    void FixTop() { Top = CalculatedTop; }
    float Width() const { return Right - Left; }
};

class TTovikLineBox : public TTovikPooled {
public:
    TTovikLineBox(const TTovikCssLength& lineHeight, float lineHeightPx, const TTovikFontMetrics& fontMetrics,
                  uint8_t textAlign, bool quirk, bool strut, float top, float left, float right);

    float Top() const { return m_top; }
    float Left() const { return m_left; }
    // The width used by the items.
    float Width() const { return m_width; }
    float LineRight() const { return m_right; }
    // Moves the line's right limit in to right (a float placed beside the line), when its items
    // still fit there.
    void NarrowRight(float right) { m_right = std::min(m_right, right); }
    float Height() const { return m_height; }
    float Bottom() const { return m_top + m_height; }
    // The distance from the line's bottom up to its baseline, once finished.
    float Baseline() const { return m_baseline; }
    float MinWidth() const { return m_minWidth; }
    float Room() const { return m_right - m_left - m_width; }
    // Half a pixel of tolerance. The test follows the room: a pass notes its slack, a failure a
    // decision of the room (TTovikRoomCount).
    bool Fits(float width) const;
    float IntrinsicMinWidth() const;
    // Line boxes add no margin to collapse.
    float TopMargin() const { return 0; }
    float BottomMargin() const { return 0; }
    const TTovikLineItems& Items() const { return m_items; }

    // The next item is a line break with clear: the line is not justified.
    bool EndsWithClearingBreak = false;
    // The height of the list marker image that stands on the line's baseline (the first line of a
    // list item whose marker is an image, an inline replaced element whose bottom margin edge is its
    // baseline): the line reaches at least this far above its baseline. 0 for other lines.
    float MarkerHeight = 0;

    // Places the item at the end of the line, or drops it (a collapsible space at the start of the
    // line or after a space or break: its box is marked skipped).
    void AddItem(std::unique_ptr<TTovikLineBoxItem> item);
    // Whether the item may still go on this line under the white-space value.
    bool CanHold(const TTovikLineBoxItem& item, uint8_t whiteSpace) const;
    // Finds the items at the end of the line that must move to the next line with item, since no
    // break is allowed between them and it. False for an item that keeps with nothing; true with
    // the moved items in kept, or with kept empty when the run cannot move (it reaches back to the
    // line's start), after which later scans stop at the line's current end.
    bool TakeKeptRun(const TTovikLineBoxItem& item, TTovikLineItems& kept);
    // Moves the items from index on to the end of list, in order.
    void DetachFrom(std::size_t index, TTovikLineItems& list);
    // Sets the line's top and limits and places every item again from left.
    void MoveTo(float top, float left, float right);
    // Re-fits the line to new limits; answers the items that no longer fit, taken off the line.
    TTovikLineItems NewWidth(float left, float right);
    void YShift(float dy);
    // The box of the last plain item, or null.
    TTovikRenderItem* GetLastTextPart() const;
    // The last plain item is a line break without clear.
    bool EndsWithBreak() const;
    // The last plain item is collapsible white space or a line break.
    bool HaveLastSpace() const;
    // The line holds no text, atomic box or preserved white space (line breaks aside): a collapsible
    // space is dropped there.
    bool HoldsNoContent() const;
    // CSS 2.1 §9.4.2: a line that holds no content and no inline box with a margin, border or
    // padding on its start or end side is empty and has no height of its own.
    bool IsEmpty() const;
    bool IsBreakOnly() const;
    // Closes the line: removes trailing white space, aligns the items horizontally and vertically,
    // sets the height, baseline and min width, applies relative offsets, records the fragment of
    // every inline box on the line, and answers the items that begin the next line (the inline
    // boxes still open, outermost first, then the boxes that were opened at the line's end, in
    // document order). cb serves for relative offsets.
    TTovikLineItems Finish(bool lastLine, const TTovikContainingBlockContext& cb);

    // The vertical-alignment context of the inline box being walked by Finish.
    struct TVaContext {
        float LineHeight;
        float Baseline;
        TTovikFontMetrics FontMetrics;
        TTovikLineBoxItem* Owner;
    };
    // The baseline y of a box with the vertical-align value and font inside context; top and
    // bottom are the limits of a top- or bottom-aligned box.
    static float CalcVaBaseline(const TVaContext& context, uint8_t verticalAlign, const TTovikFontMetrics& fontMetrics,
                                float top, float bottom);

private:
    const TTovikLineBoxItem* LastPlain() const;
    void ForgetRemovedItems();

    // The phases of Finish, in their order, over the state of one call.
    struct TFinishPass;
    bool JustifiesLine(bool lastLine) const;
    void MoveTrailingItems(TFinishPass& pass);
    void DropTrailingSpaces();
    void SizeEmptyLine();
    void AlignHorizontally(TFinishPass& pass) const;
    void PlaceAroundBaseline(TFinishPass& pass);
    void SizeLine(TFinishPass& pass);
    void PlaceInLine(TFinishPass& pass, const TTovikContainingBlockContext& cb);
    void ContinueOpenBoxes(TFinishPass& pass);

    float m_top;
    float m_left;
    float m_right;
    float m_height = 0;
    float m_width = 0;
    TTovikCssLength m_lineHeight;
    float m_lineHeightPx;
    TTovikFontMetrics m_fontMetrics;
    float m_baseline = 0;
    uint8_t m_textAlign;
    float m_minWidth = 0;
    bool m_quirk;
    // The line is at least as high as the block's font: not so in quirks and limited-quirks
    // documents, where a line without text is as high as its boxes.
    bool m_strut;
    TTovikLineItems m_items;
    // The indices in m_items of the plain items, and of those that are content (plain items other
    // than line breaks), in order: the last plain item and whether the line holds content are asked
    // for each item placed, and a scan of the line each time grew with the square of a line of many
    // empty inline boxes. Both lists live in the document's pool, as the line does.
    TTovikPoolVector<std::size_t> m_plainAt;
    TTovikPoolVector<std::size_t> m_contentAt;
    std::size_t m_keptRunStart = 0;
};

// The white-space value of the nearest element that holds both a and b, which governs a break
// between them (CSS Text 3 §5.1); fallback when either is missing.
uint8_t TovikBreakWhiteSpace(const TTovikElement* a, const TTovikElement* b, uint8_t fallback);
