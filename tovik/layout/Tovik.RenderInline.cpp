/*
 * Implements the boxes that sit on lines: inline boxes, which hold one rectangle per line
 * fragment, and text runs, which hold a byte range of their element's display text. TakeHead
 * shortens a run and links a new tail run behind it in a chain; Discard undoes one such cut. Both
 * edit the chain and the parent's child list together, and the parent owns the tails, so the chain
 * pointers are plain references. Offsets in a run are 0-based, while the measuring and cutting
 * helpers take 1-based positions.
 */
#include "Tovik.RenderInline.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.TextCut.h"

#include <algorithm>
#include <charconv>
#include <cmath>

void TovikDumpNumber(std::string& out, float value) {
    char buffer[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // float, whatever the locale; 32 bytes hold any float. It adds no terminator, so the end comes
    // from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void TovikDumpRect(std::string& out, const TTovikPosition& rect) {
    TovikDumpNumber(out, rect.X);
    out += ',';
    TovikDumpNumber(out, rect.Y);
    out += ' ';
    TovikDumpNumber(out, rect.Width);
    out += 'x';
    TovikDumpNumber(out, rect.Height);
}

namespace {

// The baseline of an inline box or text run: the element's font height less its descent.
float InlineBaseline(const TTovikRenderItem& box) {
    const TTovikFontMetrics& fm = box.Css().FontMetrics;
    return fm.Height - fm.Descent;
}

} // namespace

float TTovikRenderInline::_GetFirstBaseline() const {
    return InlineBaseline(*this);
}

float TTovikRenderInline::_GetLastBaseline() const {
    // Depends on the font alone, so the number of fragments makes no difference.
    return _GetFirstBaseline();
}

std::unique_ptr<TTovikRenderItem> TTovikRenderInline::Clone() const {
    // The copy starts without fragments; they are added when its lines are finished.
    return std::make_unique<TTovikRenderInline>(Element);
}

void TTovikRenderInline::GetInlineBoxes(std::vector<TTovikPosition>& boxes) const {
    boxes.assign(m_inlineBoxes.begin(), m_inlineBoxes.end());
}

void TTovikRenderInline::DumpExtra(std::string& out, int depth) const {
    for (const TTovikPosition& box : m_inlineBoxes) {
        out.append(std::size_t(depth + 1) * 2, ' ');
        out += "frag ";
        TovikDumpRect(out, box);
        out += '\n';
    }
}

void TTovikRenderInline::YShift(float dy) {
    // For any other display the box's own position stays put and just the fragments move.
    if (Element != nullptr && Element->Css().Display == tdInlineText)
        TTovikRenderItem::YShift(dy);
    for (TTovikPosition& box : m_inlineBoxes)
        box.Y += dy;
}

float TTovikRenderText::_GetFirstBaseline() const {
    return InlineBaseline(*this);
}

float TTovikRenderText::_GetLastBaseline() const {
    return InlineBaseline(*this);
}

void TTovikRenderText::YShift(float dy) {
    if (Element != nullptr && Element->Css().Display == tdInlineText)
        TTovikRenderItem::YShift(dy);
}

std::unique_ptr<TTovikRenderItem> TTovikRenderText::Clone() const {
    // The copy covers the whole text and belongs to no chain, even when this run is a cut part.
    return std::make_unique<TTovikRenderText>(Element);
}

std::string TTovikRenderText::Text() const {
    if (Element == nullptr)
        return {};
    const std::string_view text = Element->GetDisplayText();
    if (IsWhole())
        return std::string(text);
    // Negative offsets are raised to 0 before the cast, which would otherwise make them huge;
    // kToTheEnd is cut down to the text's size.
    const auto start = std::min<std::size_t>(std::size_t(std::max(Start, 0)), text.size());
    const auto end = std::min<std::size_t>(std::size_t(std::max(End, 0)), text.size());
    return end <= start ? std::string() : std::string(text.substr(start, end - start));
}

// With "hello", from 2 and to 4 measure bytes 1 and 2, "el". An empty range, or a run without a
// document or container, has width 0.
float TTovikRenderText::TextWidth(std::string_view text, int32_t from, int32_t to) const {
    if (Element == nullptr || Element->GetDocument() == nullptr || Element->GetDocument()->Container == nullptr)
        return 0;
    // 1-based positions: position p stands on byte p - 1.
    const auto begin = std::min<std::size_t>(std::size_t(std::max(from - 1, 0)), text.size());
    const auto end = std::min<std::size_t>(std::size_t(std::max(to - 1, 0)), text.size());
    if (end <= begin)
        return 0;
    return Element->GetDocument()->Container->TextWidth(text.substr(begin, end - begin), Element->Css().Font);
}

float TTovikRenderText::FirstClusterWidth() const {
    if (Element == nullptr)
        return 0;
    const std::string_view text = Element->GetDisplayText();
    const auto end = int32_t(std::min<std::size_t>(std::size_t(std::max(End, 0)), text.size())) + 1;
    return TextWidth(text, Start + 1, TovikNextClusterPos(text, Start + 1, end));
}

int32_t TTovikRenderText::FitCut(std::string_view text, int32_t from, int32_t to, float& width, float room) const {
    float advance = 0;
    // The average width per byte of the whole text, handed to the cut search: 50 pixels over 10
    // bytes give 5. It stays 0 for an empty text, which also avoids dividing by zero.
    if (Element != nullptr && !text.empty()) {
        TTovikSize size{};
        Element->GetContentSize(size, 0);
        advance = size.Width / float(text.size());
    }
    return TovikFitCut(text, from, to, width, room, advance,
                       [&](int32_t a, int32_t b) { return TextWidth(text, a, b); });
}

TTovikRenderText* TTovikRenderText::TakeHead(float room) {
    // A tail lives in the parent's child list: a run outside a tree is not cut.
    if (Element == nullptr || Parent == nullptr)
        return nullptr;
    const std::string_view text = Element->GetDisplayText();
    const auto end = int32_t(std::min<std::size_t>(std::size_t(std::max(End, 0)), text.size()));
    if (end <= Start)
        return nullptr;
    // Saved first because FitCut overwrites Pos.Width with the head's width.
    const float wholeWidth = Pos.Width;
    // The run holds 0-based offsets; the cut is found on 1-based positions.
    const int32_t cut = FitCut(text, Start + 1, end + 1, Pos.Width, room) - 1;
    if (cut >= end)
        return nullptr;
    auto tail = std::make_unique<TTovikRenderText>(Element);
    tail->Start = cut;
    // Takes the unclamped End, so a run that reached to the end of the text passes kToTheEnd on to
    // its tail.
    tail->End = End;
    // The rest of the old width, not a new measurement: 60 with a head of 42 leaves 18. The head
    // is measured separately and may come out wider than the whole, hence the floor of 0.
    tail->Pos.Width = std::max(0.0f, wholeWidth - Pos.Width);
    tail->Pos.Height = Pos.Height;
    tail->Shifted = Shifted;
    tail->PreviousPart = this;
    // The tail goes between this run and any later part, so the chain stays in text order.
    tail->NextPart = NextPart;
    if (NextPart != nullptr)
        NextPart->PreviousPart = tail.get();
    NextPart = tail.get();
    End = cut;
    TTovikRenderText* result = tail.get();
    Parent->AddChild(std::move(tail));
    return result;
}

// Parts are discarded newest first by the inline context. With parts 0-6, 6-12 and 12 to the end,
// dropping the last gives 6 to the end, and dropping the next makes the first run whole again. Its
// width is not restored here; a whole run is measured again when it is placed.
void TTovikRenderText::Discard() {
    if (PreviousPart != nullptr) {
        PreviousPart->End = End;
        PreviousPart->NextPart = NextPart;
    }
    if (NextPart != nullptr)
        NextPart->PreviousPart = PreviousPart;
    PreviousPart = nullptr;
    NextPart = nullptr;
    TTovikRenderNode* parent = Parent;
    if (parent == nullptr)
        return;
    // Tails are appended, so the newest is usually the last child.
    const std::size_t count = parent->ChildCount();
    if (count > 0 && parent->Child(count - 1) == this) {
        // Detaching destroys this run, so nothing may touch its members afterwards.
        parent->DetachChild(count - 1);
        return;
    }
    const std::ptrdiff_t index = parent->IndexOfChild(this);
    if (index >= 0)
        parent->DetachChild(std::size_t(index));
}

const TTovikRenderText* TTovikRenderText::PartAt(float y) const {
    const TTovikRenderText* best = this;
    const auto distance = [y](const TTovikRenderText* part) {
        // Distance to the part's vertical centre: with centres at 10 and 30, y 24 is 14 and 6 away
        // and picks the second part.
        return std::fabs(y - (part->Pos.Y + part->Pos.Height * 0.5f));
    };
    for (const TTovikRenderText* part = NextPart; part != nullptr; part = part->NextPart)
        if (distance(part) < distance(best))
            best = part;
    return best;
}

std::unique_ptr<TTovikRenderNode> TovikNewRenderInline(TTovikElement* element) {
    return std::make_unique<TTovikRenderInline>(element);
}

// Makes an element's own, whole run; tails are created directly in TakeHead.
std::unique_ptr<TTovikRenderNode> TovikNewRenderText(TTovikElement* element) {
    return std::make_unique<TTovikRenderText>(element);
}
