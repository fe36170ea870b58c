// The user's text selection: a range from a start to an end point (a text element and a byte offset
// in its display text), the set of text elements that lie in it, and the text it copies.
#include "Tovik.Document.h"

#include <algorithm>

namespace {

// Offsets in this file count bytes of the display text, so this length is also the offset just
// past the last byte.
int32_t DisplayLength(const TTovikElement* element) {
    return static_cast<int32_t>(element->GetDisplayText().size());
}

// The nearest block-level ancestor; null when none.
const TTovikElement* BlockAncestor(const TTovikElement* element) {
    // The walk starts at the parent, so an element never answers itself. GetSelectedText compares
    // the returned pointers to notice that the text has moved on to another block.
    for (const TTovikElement* e = element->Parent(); e != nullptr; e = e->Parent())
        if (e->IsBlockBox())
            return e;
    return nullptr;
}

// The parent's white-space; normal without a parent.
uint8_t WhiteSpaceOf(const TTovikElement* element) {
    return element->Parent() != nullptr ? element->Parent()->Css().WhiteSpace : uint8_t(wsNormal);
}

} // namespace

// Falls back to the nearest text, so a drag through a margin still yields an end point. RootRender
// is used unchecked; callers test it first.
TTovikElement* TTovikDocument::TextAtPoint(float x, float y) const {
    if (TTovikElement* under = RootRender->GetTextByPoint(x, y))
        return under;
    return RootRender->GetNearestTextByPoint(x, y);
}

// A press sets only the start. While the end is null, BuildSelectedElements and IsSelectedPartial
// find no range, so nothing is selected until SelectionMove supplies one. Selecting is set even
// when no text was found, but the null start then makes SelectionMove refuse.
void TTovikDocument::SelectionStart(float x, float y, float, float) {
    if (RootElement == nullptr || RootRender == nullptr)
        return;
    TTovikElement* element = TextAtPoint(x, y);
    SelectionStartElement = element;
    SelectionEndElement = nullptr;
    SelectionStartOffset = SelectionEndOffset = 0;
    ClearSelected();
    Selecting = true;
    if (element != nullptr)
        SelectionStartOffset = ComputeTextOffset(element, x, y);
}

bool TTovikDocument::SelectionMove(float x, float y, float, float) {
    if (!Selecting || SelectionStartElement == nullptr || RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* element = TextAtPoint(x, y);
    if (element == nullptr)
        return false;
    const int32_t offset = ComputeTextOffset(element, x, y);
    // Skips the rebuild while the pointer stays on the same byte. The first move after a press
    // always gets past this, because the end is still null.
    if (element == SelectionEndElement && offset == SelectionEndOffset)
        return false;
    SelectionEndElement = element;
    SelectionEndOffset = offset;
    BuildSelectedElements();
    return true;
}

// Takes the whole text element under the point as the word. There is no fallback to the nearest
// text here, and a miss or a blank leaves the earlier selection as it was.
bool TTovikDocument::SelectWord(float x, float y) {
    if (RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* element = RootRender->GetTextByPoint(x, y);
    if (element == nullptr || element->IsSpace())
        return false;
    // Must come before the assignments below, since it nulls both ends and WordAnchor. The indexes
    // stay at -1, which does no harm: with one element at both ends IsSelectedPartial does not
    // read them.
    ClearSelection();
    SelectionStartElement = SelectionEndElement = WordAnchor = element;
    SelectionStartOffset = 0;
    SelectionEndOffset = DisplayLength(element);
    Selecting = true;
    // The word is selected as it is, even where a drag would pass it over (user-select none,
    // hidden): the user pointed at it.
    AddSelected(element);
    return true;
}

// Extends by whole elements and keeps the anchor word selected in either direction. With the
// anchor at index 10, a pointer over 7 selects 7 to 10, over 14 selects 10 to 14, and over 10 the
// anchor alone. The start is never later in the list than the end, so offset 0 and the end's full
// length cover both words entirely.
bool TTovikDocument::SelectionMoveWord(float x, float y, float, float) {
    if (!Selecting || WordAnchor == nullptr || RootElement == nullptr || RootRender == nullptr)
        return false;
    TTovikElement* element = TextAtPoint(x, y);
    if (element == nullptr)
        return false;
    const std::ptrdiff_t anchor = IndexOf(WordAnchor);
    const std::ptrdiff_t at = IndexOf(element);
    // An element missing from Elements has index -1 and cannot be ordered against the other, so
    // the selection stays unchanged.
    if (anchor < 0 || at < 0)
        return false;
    SelectionStartElement = at < anchor ? element : WordAnchor;
    SelectionEndElement = at > anchor ? element : WordAnchor;
    SelectionStartOffset = 0;
    SelectionEndOffset = DisplayLength(SelectionEndElement);
    BuildSelectedElements();
    return true;
}

void TTovikDocument::SelectAll() {
    const auto isText = [](const std::unique_ptr<TTovikElement>& element) { return element->IsText(); };
    const auto first = std::find_if(Elements.begin(), Elements.end(), isText);
    if (first == Elements.end())
        return;
    // This reverse search cannot fail, because the forward one has found a text. With a single
    // text, both ends are the same element.
    const auto last = std::find_if(Elements.rbegin(), Elements.rend(), isText);
    SelectionStartElement = first->get();
    SelectionEndElement = last->get();
    SelectionStartOffset = 0;
    SelectionEndOffset = DisplayLength(SelectionEndElement);
    BuildSelectedElements();
}

void TTovikDocument::ClearSelection() {
    ClearSelected();
    SelectionStartElement = SelectionEndElement = nullptr;
    SelectionStartOffset = SelectionEndOffset = 0;
    SelectionStartIndex = SelectionEndIndex = -1;
    Selecting = false;
    WordAnchor = nullptr;
}

// Builds the set anew from the kept end points, as styles that decide membership may have changed.
// Both ends are dereferenced, so they must still be alive. A selection lacking either end is
// dropped whole, Selecting included.
void TTovikDocument::KeepSelection() {
    if (SelectionStartElement == nullptr || SelectionEndElement == nullptr) {
        ClearSelection();
        return;
    }
    // A restyle may have shortened a display text (text-transform).
    SelectionStartOffset = std::min(SelectionStartOffset, DisplayLength(SelectionStartElement));
    SelectionEndOffset = std::min(SelectionEndOffset, DisplayLength(SelectionEndElement));
    BuildSelectedElements();
}

// The flag doubles as the membership test, so it must change together with the list; that keeps
// duplicates out.
void TTovikDocument::AddSelected(TTovikElement* element) {
    if (element->Selected)
        return;
    element->Selected = true;
    SelectedElements.push_back(element);
}

// Leaves the end points alone, which lets BuildSelectedElements call it and then read them. Each
// listed pointer is dereferenced, so an element has to leave the list before it is destroyed.
void TTovikDocument::ClearSelected() {
    for (TTovikElement* element : SelectedElements)
        element->Selected = false;
    SelectedElements.clear();
}

void TTovikDocument::BuildSelectedElements() {
    ClearSelected();
    if (SelectionStartElement == nullptr || SelectionEndElement == nullptr)
        return;
    const std::ptrdiff_t start = IndexOf(SelectionStartElement);
    const std::ptrdiff_t end = IndexOf(SelectionEndElement);
    if (start < 0 || end < 0)
        return;
    // Stored unsorted: IsSelectedPartial compares the two to learn whether the drag ran backwards.
    SelectionStartIndex = static_cast<int32_t>(start);
    SelectionEndIndex = static_cast<int32_t>(end);
    // A start at 9 and an end at 4 visit 4 to 9. An end point that fails the tests below is left
    // out of the set, though it still bounds the range.
    for (std::ptrdiff_t i = std::min(start, end); i <= std::max(start, end); ++i) {
        TTovikElement* element = Elements[i].get();
        const TTovikElement* parent = element->Parent();
        if (element->IsText() && parent != nullptr && element->Css().UserSelect != usNone &&
            parent->Css().Visibility == vsVisible && !TovikInUndisplayedSubtree(parent))
            AddSelected(element);
    }
}

// Gives the selected bytes of one element as a half-open range, and false when that range is
// empty.
bool TTovikDocument::IsSelectedPartial(const TTovikElement* element, int32_t& start, int32_t& end) const {
    start = end = 0;
    if (SelectionStartElement == nullptr || SelectionEndElement == nullptr || !element->Selected)
        return false;
    if (SelectionStartElement == SelectionEndElement) {
        if (element == SelectionStartElement) {
            // A leftward drag from offset 8 to 3 gives 3 to 8.
            start = std::min(SelectionStartOffset, SelectionEndOffset);
            end = std::max(SelectionStartOffset, SelectionEndOffset);
        } else {
            end = DisplayLength(element);
        }
        return start != end;
    }
    // The end comes first when it was found before the start in the list.
    const bool endFirst = SelectionEndIndex < SelectionStartIndex;
    const TTovikElement* first = endFirst ? SelectionEndElement : SelectionStartElement;
    const TTovikElement* last = endFirst ? SelectionStartElement : SelectionEndElement;
    const int32_t firstOffset = endFirst ? SelectionEndOffset : SelectionStartOffset;
    const int32_t lastOffset = endFirst ? SelectionStartOffset : SelectionEndOffset;
    // Dragging back from offset 2 in element 9 to offset 5 in element 4 selects element 4 from
    // byte 5 to its end, element 9 from 0 to 2, and those between whole.
    if (element == first) {
        start = firstOffset;
        end = DisplayLength(element);
    } else if (element == last) {
        end = lastOffset;
    } else {
        end = DisplayLength(element);
    }
    return start < end;
}

std::string TTovikDocument::GetSelectedText() const {
    std::string result;
    if (SelectedElements.empty())
        return result;
    int pendingBreaks = 0;
    const TTovikElement* lastBlock = nullptr;
    const auto endsWith = [&result](char c) { return !result.empty() && result.back() == c; };
    // Walks Elements rather than the selected set, so that the breaks between selected texts are
    // met in their place.
    for (const std::unique_ptr<TTovikElement>& owned : Elements) {
        const TTovikElement* element = owned.get();
        // Line breaks count only between pieces of selected text. The blanks before a line feed of
        // pre-line text collapse away, as they do on the screen.
        if (element->IsBreak()) {
            if (result.empty())
                continue;
            ++pendingBreaks;
            if (WhiteSpaceOf(element) == wsPreLine && endsWith(' '))
                result.pop_back();
            continue;
        }
        int32_t start = 0;
        int32_t end = 0;
        if (!element->IsText() || !IsSelectedPartial(element, start, end))
            continue;
        // Breaks held back are written only once another selected text follows, so trailing ones
        // are dropped. They go before the block test, whose check for a line feed then avoids
        // adding a second one.
        result.append(static_cast<std::size_t>(pendingBreaks), '\n');
        pendingBreaks = 0;
        const TTovikElement* block = BlockAncestor(element);
        if (lastBlock != nullptr && block != lastBlock && !result.empty() && !endsWith('\n'))
            result += '\n';
        lastBlock = block;

        const std::string_view text = element->GetDisplayText();
        const uint8_t whiteSpace = WhiteSpaceOf(element);
        if (element->IsWhiteSpace() && (whiteSpace == wsPre || whiteSpace == wsPreWrap)) {
            result += text;
        } else if (element->IsWhiteSpace() && whiteSpace == wsPreLine && text.find('\n') != std::string_view::npos) {
            // A blank already written before the line feed is taken back: "a " becomes "a" and a
            // line feed.
            if (endsWith(' '))
                result.pop_back();
            result += '\n';
        } else if (element->IsWhiteSpace()) {
            // Collapsible blanks give one blank between words, none at the start.
            if (!result.empty() && !endsWith(' ') && !endsWith('\n'))
                result += ' ';
        } else if (start == 0 && end >= static_cast<int32_t>(text.size())) {
            element->GetText(result);
        } else {
            // Negative offsets are raised to 0 before the cast, which would turn them into huge
            // values, and both ends are capped because substr throws when its start lies past the
            // size. For a 5-byte text, 2 to 9 copies bytes 2 to 5.
            const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(start, 0)), text.size());
            const std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(std::max(end, 0)), text.size());
            if (from < to)
                result.append(text.substr(from, to - from));
        }
    }
    return result;
}
