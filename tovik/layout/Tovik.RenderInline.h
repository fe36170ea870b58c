// The two box kinds that live inside line boxes and never lay themselves out. TTovikRenderInline is
// the box of an element whose display is inline: the inline formatting context puts a start and an
// end item for it on the lines, and finishing a line gives it one rectangle per line fragment, which
// painting and hit testing read. TTovikRenderText is the box of a text or space element: a run of
// the element's display text. A run that has to wrap is cut at a grapheme-cluster boundary: the run
// keeps the head, and a new run, its next part, takes the tail. The parts of one text form a chain
// and are all children of the same parent box.
#pragma once

#include "Tovik.RenderItem.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTovikRenderInline : public TTovikRenderItem {
public:
    explicit TTovikRenderInline(TTovikElement* element) : TTovikRenderItem(element) {}

    // The element's font height less its descent: the baseline's distance from the top of a line
    // fragment of the box.
    float _GetFirstBaseline() const override;
    float _GetLastBaseline() const override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    void GetInlineBoxes(std::vector<TTovikPosition>& boxes) const override;
    void AddInlineBox(const TTovikPosition& box) override { m_inlineBoxes.push_back(box); }
    void ClearInlineBoxes() override { m_inlineBoxes.clear(); }
    // A text run moves its own position; every box moves its fragment rectangles.
    void YShift(float dy) override;
    std::string_view DumpKind() const override { return "inline"; }
    // "frag x,y wxh" for every fragment.
    void DumpExtra(std::string& out, int depth) const override;

private:
    // One rectangle per line fragment, in line order, in the parent's content coordinates.
    TTovikPoolVector<TTovikPosition> m_inlineBoxes;
};

// A text run is not an inline box: it has no fragments of its own (its line is its own), so it
// derives from the plain box and keeps no fragment list; its baseline is the inline box's.
class TTovikRenderText : public TTovikRenderItem {
public:
    // The end of a run that reaches to the end of its text.
    static constexpr int32_t kToTheEnd = std::numeric_limits<int32_t>::max();

    explicit TTovikRenderText(TTovikElement* element) : TTovikRenderItem(element, TNoOutlines{}) {}

    // The 0-based byte offset of the run's first byte in the element's display text, and the offset
    // one past its last byte (kToTheEnd: to the end of the text).
    int32_t Start = 0;
    int32_t End = kToTheEnd;
    // The run this part was cut from (null for the element's own run) and the part cut from it.
    // Both are siblings in the parent's child list, which owns them.
    TTovikRenderText* PreviousPart = nullptr;
    TTovikRenderText* NextPart = nullptr;

    // The element's font height less its descent, as for an inline box.
    float _GetFirstBaseline() const override;
    float _GetLastBaseline() const override;
    std::unique_ptr<TTovikRenderItem> Clone() const override;
    // Moves the run down when its element is displayed as text.
    void YShift(float dy) override;
    std::string_view DumpKind() const override { return "text"; }

    int32_t TextStart() const override { return Start; }
    bool IsWhole() const { return Start == 0 && End == kToTheEnd; }
    // The display text when whole, else its bytes from Start up to End (clamped to the text).
    std::string Text() const override;
    // The width of the display-text bytes from 1-based position from up to, not including, to,
    // measured by the document's container with the element's font.
    float TextWidth(std::string_view text, int32_t from, int32_t to) const;
    float FirstClusterWidth() const;
    // The 1-based position p, from < p <= to, up to which the bytes from `from` fit in room (at
    // least one grapheme cluster); width receives their measured width.
    int32_t FitCut(std::string_view text, int32_t from, int32_t to, float& width, float room) const;
    // Cuts the run so that its head fits in room and answers the new tail part (appended to the
    // parent's children), or null when the whole run fits or it is empty. The box's width becomes
    // the head's width.
    TTovikRenderText* TakeHead(float room);
    // Gives this tail part's bytes back to its previous part and removes it from the tree, which
    // frees it.
    void Discard();
    // Of this part and the parts after it, the one whose vertical centre is nearest to y (the
    // earlier one on a tie).
    const TTovikRenderText* PartAt(float y) const;
    const TTovikRenderNode* TextPartAt(float y) const override { return PartAt(y); }
};

// Appends the number in its shortest form, and "x,y wxh" for the rectangle.
void TovikDumpNumber(std::string& out, float value);
void TovikDumpRect(std::string& out, const TTovikPosition& rect);

// The factories elements create these boxes through.
std::unique_ptr<TTovikRenderNode> TovikNewRenderInline(TTovikElement* element);
std::unique_ptr<TTovikRenderNode> TovikNewRenderText(TTovikElement* element);
