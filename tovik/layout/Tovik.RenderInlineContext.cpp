#include "Tovik.RenderInlineContext.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.Element.h"
#include "Tovik.Iterators.h"
#include "Tovik.NumCvt.h"

#include <algorithm>

namespace {

bool ContentMode(const TTovikContainingBlockContext& cb) {
    return (cb.SizeMode & TTovikContainingBlockContext::kSizeModeContent) != 0;
}

bool IsBreakWithClear(const TTovikElement* el) {
    return el != nullptr && el->IsBreak() && el->Css().Clear != ecNone;
}

// Moves the inline boxes reached through inline boxes only, and their fragments, down by dy.
void ShiftInlineBoxes(TTovikRenderItem* box, float dy) {
    for (std::size_t i = 0; i < box->ChildCount(); ++i) {
        TTovikRenderItem* child = box->ChildItem(i);
        if (child->Css().Display != tdInline)
            continue;
        child->YShift(dy);
        ShiftInlineBoxes(child, dy);
    }
}

// The walk delivers the inline-level boxes and floats, and the absolute and fixed boxes inside
// inline boxes, which take their static position there.
bool SelectInlineOrPositioned(const TTovikRenderItem* box) {
    return TovikSelectInline(box) || TovikIsAbsoluteOrFixed(box->Css());
}

std::unique_ptr<TTovikRenderBlock> NewInlineContext(TTovikElement* element) {
    return std::make_unique<TTovikRenderInlineContext>(element);
}

} // namespace

TTovikRenderInlineContext::~TTovikRenderInlineContext() = default;

std::unique_ptr<TTovikRenderItem> TTovikRenderInlineContext::Clone() const {
    return std::make_unique<TTovikRenderInlineContext>(Element);
}

void TTovikRenderInlineContext::LineLeftRight(TTovikFormattingContext* fmt, float top, float defRight, float& left,
                                              float& right) const {
    if (fmt != nullptr) {
        fmt->GetLineLeftRight(top, defRight, left, right);
    } else {
        left = 0;
        right = defRight;
    }
}

void TTovikRenderInlineContext::LineRoom(TTovikFormattingContext* fmt, float top, float height, float defRight,
                                         float& left, float& right) const {
    if (fmt != nullptr && height > 0)
        fmt->GetBandLeftRight(top, height, defRight, left, right);
    else
        LineLeftRight(fmt, top, defRight, left, right);
}

float TTovikRenderInlineContext::LineHeightWith(const TTovikLineBoxItem& item) const {
    if (item.GetItemType() != lbiPlain)
        return Css().LineHeightPx;
    return std::max(Css().LineHeightPx, item.GetEl()->MarginBoxHeight());
}

// The break between the line's last item and the next follows the white-space of the nearest
// element that holds both, so that the words of a nowrap span stay on one line while a space
// outside it still lets the line wrap before it.
uint8_t TTovikRenderInlineContext::BreakWhiteSpace(const TTovikLineBox& line, const TTovikLineBoxItem& item) const {
    const TTovikRenderItem* last = line.GetLastTextPart();
    return TovikBreakWhiteSpace(last != nullptr ? last->Element : nullptr, item.Element(), Css().WhiteSpace);
}

float TTovikRenderInlineContext::_RenderContent(float, float, bool, const TTovikContainingBlockContext& cb,
                                                TTovikFormattingContext* fmt) {
    m_lines.clear();
    m_atomicBox = nullptr;
    m_atomicFitted = false;
    DiscardWordParts();
    m_contentWidth = 0;

    const TTovikCssProperties& css = Css();
    const TTovikElement* parent = Element != nullptr ? Element->Parent() : nullptr;
    const bool inCell = css.Display == tdTableCell || (parent != nullptr && parent->Css().Display == tdTableCell);
    m_noQuirks = Element == nullptr || Element->GetDocument() == nullptr || Element->GetDocument()->Mode == tdmNoQuirks;
    m_quirk = inCell && !m_noQuirks;
    m_collapseWhiteSpace = css.WhiteSpace == wsNormal || css.WhiteSpace == wsNowrap || css.WhiteSpace == wsPreLine;
    m_lastWasSpace = m_collapseWhiteSpace;
    m_cb = cb;
    m_fmt = fmt;

    TovikIterateElements(this, true, TovikGoInsideInline, SelectInlineOrPositioned,
                         [this](TTovikRenderItem* box, TTovikIterateKind kind) { InlineIterCallback(box, kind); });
    FinishLastBox(true, cb);

    if (!m_lines.empty())
        Pos.Height = m_lines.back()->Bottom();
    return m_contentWidth;
}

void TTovikRenderInlineContext::InlineIterCallback(TTovikRenderItem* box, TTovikIterateKind kind) {
    switch (kind) {
    case ikItem: {
        if (TovikIsAbsoluteOrFixed(box->Css())) {
            PlaceStatic(box);
            return;
        }
        const TTovikElement* el = box->Element;
        const bool whiteSpace = el != nullptr && el->IsWhiteSpace();
        if (m_collapseWhiteSpace && whiteSpace && m_lastWasSpace) {
            box->Skip = true;
            return;
        }
        m_lastWasSpace = whiteSpace || (el != nullptr && el->IsBreak());
        // Text runs are never rendered themselves: their relative offset is applied anew each layout.
        if (box->Css().Display == tdInlineText)
            box->Shifted = false;
        PlaceInline(std::make_unique<TTovikLineBoxItem>(box), m_cb, m_fmt, false);
        break;
    }
    case ikEnter:
        box->ClearInlineBoxes();
        // An inline box has no geometry of its own beyond its fragments; its position carries only
        // its relative offset and vertical-align shifts, applied anew each layout.
        box->Pos = {};
        box->Shifted = false;
        PlaceInline(std::make_unique<TTovikLbiStart>(box), m_cb, m_fmt, false);
        break;
    case ikLeave:
        PlaceInline(std::make_unique<TTovikLbiEnd>(box), m_cb, m_fmt, false);
        break;
    }
}

void TTovikRenderInlineContext::PlaceStatic(TTovikRenderItem* box) {
    if (box->Css().Display == tdNone)
        return;
    // Where the next item would go: the end of the last line, or the start of the first one. The
    // inline boxes around it have no offset of their own yet (their position is cleared on entry),
    // so this frame is also the frame of box's parent.
    float x = 0;
    float y = 0;
    if (!m_lines.empty()) {
        const TTovikLineBox& line = *m_lines.back();
        x = line.Left() + line.Width();
        y = line.Top();
    } else {
        float right = 0;
        LineLeftRight(m_fmt, 0, m_cb.RenderWidth.Value, x, right);
    }
    PlaceAtStaticPosition(box, x, y, m_cb, m_fmt);
}

float TTovikRenderInlineContext::FirstLayoutInLine(TTovikRenderItem* box, const TTovikLineContext& lineContext,
                                                   const TTovikContainingBlockContext& available,
                                                   TTovikFormattingContext* fmt) {
    const uint64_t answers = TTovikLayoutPass::Answers();
    const TTovikRoomCount room = TTovikRoomCount::Now();
    float w = box->RenderFirstLayout(lineContext.Left, lineContext.Top, available, fmt);
    if (w < box->MarginBoxWidth() && box->Css().Width.IsPredefined()) {
        const bool holds = box->HoldsForWiderRoom;
        const float offered = box->MarginBoxWidth();
        const float asked = w;
        w = LayOutShrunk(box, lineContext.Left, lineContext.Top, available, w, fmt);
        m_atomicWidth = w;
        // Shrunk to a content that follows no room, the box follows none either, while the room
        // leaves it its width and its limits do not change it.
        if (holds && w == asked) {
            room.TakeBackSince();
            TovikNoteRoomSlack(offered - w);
        }
    } else {
        box->FinishFirstLayout(lineContext.Left, lineContext.Top, available, fmt, answers);
        // A box that did not shrink took the room it was offered, unless it is replaced: an image
        // is as wide in any room but through a percentage, which is counted.
        if (box->Element != nullptr && !box->Element->IsReplaced())
            TovikNoteRoomDecision();
    }
    return w;
}

void TTovikRenderInlineContext::PlaceInline(std::unique_ptr<TTovikLineBoxItem> item,
                                            const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt,
                                            bool forceNewLine) {
    TTovikRenderItem* box = item->GetEl();
    const TTovikElement* el = box->Element;
    const TTovikCssProperties& boxCss = box->Css();
    if (boxCss.Display == tdNone)
        return;

    if (boxCss.Float != efNone) {
        float y = 0;
        if (!m_lines.empty())
            y = m_lines.back()->EndsWithBreak() ? m_lines.back()->Bottom() : m_lines.back()->Top();
        item.reset();
        if (fmt != nullptr)
            m_contentWidth = std::max(m_contentWidth, PlaceFloat(box, y, cb, fmt));
        return;
    }

    const float renderWidth = cb.RenderWidth.Value;
    TTovikLineContext lineContext;
    lineContext.Init();
    if (!m_lines.empty())
        lineContext.CalculatedTop = m_lines.back()->Top();
    lineContext.Right = renderWidth;
    lineContext.FixTop();
    LineLeftRight(fmt, lineContext.Top, renderWidth, lineContext.Left, lineContext.Right);

    if (item->GetItemType() == lbiPlain && el != nullptr) {
        if (el->IsInlineBox()) {
            const TTovikContainingBlockContext available = ShrinkRoom(cb, lineContext.Right, 0);
            float w = 0;
            m_atomicBox = box;
            m_atomicWidth = lineContext.Right;
            m_atomicFitted =
                LayOutToFit(box, lineContext.Left, lineContext.Top, available, available.RenderWidth.Value, fmt, w);
            if (!m_atomicFitted)
                w = FirstLayoutInLine(box, lineContext, available, fmt);
            item->SetRenderedMinWidth(w);
        } else if (boxCss.Display == tdInlineText) {
            const auto* run = dynamic_cast<const TTovikRenderText*>(box);
            if (run == nullptr || run->IsWhole()) {
                TTovikSize size{};
                box->Element->GetContentSize(size, lineContext.Right);
                box->Pos.Width = size.Width;
                box->Pos.Height = size.Height;
                item->SetRenderedMinWidth(size.Width);
            }
        }
    }

    bool newLine = true;
    if (!forceNewLine && !m_lines.empty()) {
        TTovikLineBox& last = *m_lines.back();
        TTovikLineItems kept;
        // Where no break may fall before the item (white-space nowrap or pre), an item that
        // overflows the line takes the words since the last break opportunity to the next line;
        // a line that is all one such run overflows.
        const uint8_t whiteSpace = BreakWhiteSpace(last, *item);
        const bool unbreakable = whiteSpace == wsNowrap || whiteSpace == wsPre;
        const bool overflows = unbreakable && item->GetItemType() == lbiPlain && el != nullptr && !el->IsBreak() &&
                               !ContentMode(cb) && !last.Fits(item->Width());
        const bool holds = last.CanHold(*item, whiteSpace) && !overflows;
        if (!holds)
            TovikNoteRoomDecision();
        if (holds) {
            newLine = false;
        } else if (last.TakeKeptRun(*item, kept)) {
            if (!kept.empty()) {
                bool first = true;
                for (auto& keptItem : kept) {
                    PlaceInline(std::move(keptItem), cb, fmt, first);
                    first = false;
                }
                PlaceInline(std::move(item), cb, fmt, false);
                return;
            }
            const bool measuringUnbreakable = ContentMode(cb) && !BreaksInside(*item, cb);
            if (!overflows && !measuringUnbreakable) {
                const float total = last.Width() + item->Width();
                if (total <= renderWidth && fmt != nullptr) {
                    const float newTop = fmt->FindNextLineTop(last.Top(), total, renderWidth);
                    if (newTop > last.Top()) {
                        float left = 0;
                        float right = renderWidth;
                        LineLeftRight(fmt, newTop, renderWidth, left, right);
                        last.MoveTo(newTop, last.Left() + left - lineContext.Left, right);
                        newLine = false;
                    }
                }
            } else {
                newLine = false;
            }
        }
        if (!newLine && el != nullptr && el->IsBlockFormattingContext() &&
            last.LineRight() - last.Left() < item->GetRenderedMinWidth())
            newLine = true;
    }

    if (newLine)
        NewBox(*item, lineContext, cb, fmt);
    else
        GrowLine(*m_lines.back(), *item, cb, fmt);

    // A run that wraps inside a word gives the line its head and starts the next line with its tail.
    while (item != nullptr) {
        std::unique_ptr<TTovikLineBoxItem> tail = TakeWordHead(*item, *m_lines.back(), cb);
        m_lines.back()->AddItem(std::move(item));
        if (tail != nullptr)
            NewBox(*tail, lineContext, cb, fmt);
        item = std::move(tail);
    }
}

float TTovikRenderInlineContext::NewBox(const TTovikLineBoxItem& item, TTovikLineContext& lineContext,
                                        const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    TTovikRenderItem* box = item.GetEl();
    const TTovikElement* el = box->Element;
    if (!m_lines.empty() && IsBreakWithClear(el))
        m_lines.back()->EndsWithClearingBreak = true;

    // A line after the first is one the room ended (or a break, which is counted alike).
    if (!m_lines.empty())
        TovikNoteRoomDecision();
    TTovikLineItems leftover = FinishLastBox(false, cb);

    const float renderWidth = cb.RenderWidth.Value;
    const float below = m_lines.empty() ? 0 : m_lines.back()->Bottom();
    lineContext.CalculatedTop = fmt != nullptr ? fmt->GetClearedTop(box->Css().Clear, box->Css().Float, below) : below;
    lineContext.Left = 0;
    lineContext.Right = renderWidth;
    lineContext.FixTop();
    // The line keeps clear of the floats over its height: a float that starts partway down it
    // narrows it too.
    const float lineHeight = LineHeightWith(item);
    LineRoom(fmt, lineContext.Top, lineHeight, renderWidth, lineContext.Left, lineContext.Right);

    if (el != nullptr && (el->IsInline() || el->IsBlockFormattingContext())) {
        float need = std::max(box->MarginBoxWidth(), item.GetRenderedMinWidth());
        if (lineContext.Width() < need && BreaksInside(item, cb))
            if (const auto* run = dynamic_cast<const TTovikRenderText*>(box))
                need = std::min(need, run->FirstClusterWidth());
        if (fmt != nullptr && lineContext.Width() >= need)
            TovikNoteRoomSlack(lineContext.Width() - need);
        if (lineContext.Width() < need && fmt != nullptr) {
            TovikNoteRoomDecision();
            lineContext.CalculatedTop = fmt->FindNextLineTop(lineContext.CalculatedTop, need, renderWidth, lineHeight);
            lineContext.Left = 0;
            lineContext.Right = renderWidth;
            lineContext.FixTop();
            LineRoom(fmt, lineContext.Top, lineHeight, renderWidth, lineContext.Left, lineContext.Right);
            // The line places the box; it is laid out again only when the width it has there
            // differs from the one it was laid out at.
            // A box at its shrink-to-fit width is fitted again in the room that line leaves it.
            const TTovikContainingBlockContext room = ShrinkRoom(cb, lineContext.Right, 0);
            float fitted = 0;
            if (el->IsBlockFormattingContext() && (box != m_atomicBox || lineContext.Width() != m_atomicWidth) &&
                !(box == m_atomicBox && m_atomicFitted &&
                  LayOutToFit(box, lineContext.Left, lineContext.Top, room, room.RenderWidth.Value, fmt, fitted)))
                box->Render(lineContext.Left, lineContext.Top, cb.NewWidth(lineContext.Width(), 0), fmt, false);
        }
    }

    const float indent = m_lines.empty() ? FirstLineIndent(cb) : 0;
    const TTovikCssProperties& css = Css();
    m_lineHeight = lineHeight;
    m_lines.push_back(std::make_unique<TTovikLineBox>(css.LineHeight, css.LineHeightPx, css.FontMetrics, css.TextAlign,
                                                      m_quirk, m_noQuirks, lineContext.Top, indent + lineContext.Left,
                                                      lineContext.Right));
    if (m_lines.size() == 1)
        m_lines.back()->MarkerHeight = MarkerImageHeight();
    for (auto& leftoverItem : leftover)
        m_lines.back()->AddItem(std::move(leftoverItem));
    return lineContext.CalculatedTop;
}

// A line placed beside the floats over the height of its first items grows with a taller item: the
// floats that start lower down, beside the new height, narrow it as well (CSS 2.1 §9.5). Where its
// items no longer fit the narrower line, the line moves down to where they do.
void TTovikRenderInlineContext::GrowLine(TTovikLineBox& line, const TTovikLineBoxItem& item,
                                         const TTovikContainingBlockContext& cb, TTovikFormattingContext* fmt) {
    const float height = LineHeightWith(item);
    if (fmt == nullptr || height <= m_lineHeight)
        return;
    m_lineHeight = height;
    const float renderWidth = cb.RenderWidth.Value;
    float left = 0;
    float right = renderWidth;
    LineRoom(fmt, line.Top(), height, renderWidth, left, right);
    const float indent = m_lines.size() == 1 ? FirstLineIndent(cb) : 0;
    if (left <= line.Left() - indent && line.LineRight() <= right)
        return;
    float top = line.Top();
    const float need = indent + line.Width() + item.Width();
    if (right - left < need) {
        top = fmt->FindNextLineTop(top, need, renderWidth, height);
        LineRoom(fmt, top, height, renderWidth, left, right);
    }
    line.MoveTo(top, left + indent, right);
}

float TTovikRenderInlineContext::MarkerImageHeight() const {
    const TTovikCssProperties& css = Css();
    if (css.Display != tdListItem || css.Rare().ListStyleImage.empty() || Element == nullptr ||
        Element->GetDocument() == nullptr || Element->GetDocument()->Container == nullptr)
        return 0;
    TTovikSize image{0, 0};
    Element->GetDocument()->Container->GetImageSize(css.Rare().ListStyleImage, css.Rare().ListStyleImageBaseUrl, image);
    return image.Width > 0 && image.Height > 0 ? image.Height : 0;
}

float TTovikRenderInlineContext::FirstLineIndent(const TTovikContainingBlockContext& cb) const {
    const TTovikCssProperties& css = Css();
    float indent = 0;
    if (css.ListStyleType != lstNone && css.ListStylePosition == lspInside)
        indent += css.GetFontSize();
    if (css.TextIndent.Val() != 0)
        indent += css.TextIndent.CalcPercent(cb.Width.Value);
    return indent;
}

TTovikLineItems TTovikRenderInlineContext::FinishLastBox(bool lastLine, const TTovikContainingBlockContext& cb) {
    if (m_lines.empty())
        return {};
    TTovikLineBox& line = *m_lines.back();
    TTovikLineItems leftover = line.Finish(lastLine, cb);
    if (lastLine && line.IsEmpty() && !line.IsBreakOnly()) {
        m_lines.pop_back();
        return leftover;
    }
    m_contentWidth = std::max(m_contentWidth, line.Left() + line.MinWidth());
    return leftover;
}

bool TTovikRenderInlineContext::BreaksInside(const TTovikLineBoxItem& item,
                                             const TTovikContainingBlockContext& cb) const {
    const TTovikElement* el = item.Element();
    if (el == nullptr)
        return false;
    const TTovikCssProperties& css = el->Css();
    return (css.OverflowWrap == owBreakWord || css.OverflowWrap == owAnywhere) && css.Display == tdInlineText &&
           !el->IsSpace() && css.WhiteSpace != wsNowrap && css.WhiteSpace != wsPre &&
           (css.OverflowWrap == owAnywhere || !ContentMode(cb));
}

std::unique_ptr<TTovikLineBoxItem> TTovikRenderInlineContext::TakeWordHead(TTovikLineBoxItem& item,
                                                                           const TTovikLineBox& line,
                                                                           const TTovikContainingBlockContext& cb) {
    if (item.GetItemType() != lbiPlain || !BreaksInside(item, cb))
        return nullptr;
    auto* run = dynamic_cast<TTovikRenderText*>(item.GetEl());
    if (run == nullptr)
        return nullptr;
    if (run->IsWhole() && line.Fits(run->MarginBoxWidth()))
        return nullptr;
    if (line.GetLastTextPart() != nullptr)
        return nullptr;
    TTovikRenderText* tail = run->TakeHead(line.Room());
    item.SetRenderedMinWidth(run->MarginBoxWidth());
    if (tail == nullptr)
        return nullptr;
    m_wordParts.push_back(tail);
    auto tailItem = std::make_unique<TTovikLineBoxItem>(tail);
    tailItem->SetRenderedMinWidth(tail->MarginBoxWidth());
    return tailItem;
}

void TTovikRenderInlineContext::DiscardWordParts() {
    for (auto it = m_wordParts.rbegin(); it != m_wordParts.rend(); ++it)
        (*it)->Discard();
    m_wordParts.clear();
}

void TTovikRenderInlineContext::FixLineWidth(TTovikElementFloat floatSide, const TTovikContainingBlockContext& cb,
                                             TTovikFormattingContext* fmt) {
    if (m_lines.empty())
        return;
    TTovikLineBox& line = *m_lines.back();
    const float renderWidth = cb.RenderWidth.Value;
    float left = 0;
    float right = renderWidth;
    LineLeftRight(fmt, line.Top(), renderWidth, left, right);
    const float indent = m_lines.size() == 1 ? FirstLineIndent(cb) : 0;
    if (!(line.Left() - indent < left || right < line.LineRight()))
        return;
    if (left <= line.Left() && line.Left() + line.IntrinsicMinWidth() <= right) {
        // The items stay, and the rest of the line keeps clear of the float.
        line.NarrowRight(right);
        return;
    }

    bool clears = false;
    for (const auto& item : line.Items())
        if (item->GetItemType() == lbiPlain) {
            const TTovikElementClear clear = item->GetEl()->Css().Clear;
            clears = clear == ecBoth || (clear == ecLeft && floatSide == efLeft) ||
                     (clear == ecRight && floatSide == efRight);
            break;
        }

    TTovikLineItems items;
    if (!clears) {
        // The line is taken apart and its items placed again beside the float.
        std::unique_ptr<TTovikLineBox> taken = std::move(m_lines.back());
        m_lines.pop_back();
        taken->DetachFrom(0, items);
    } else {
        LineLeftRight(fmt, line.Top(), renderWidth, left, right);
        items = line.NewWidth(left + indent, right);
    }
    for (auto& item : items)
        PlaceInline(std::move(item), cb, fmt, false);
}

void TTovikRenderInlineContext::_ApplyVerticalAlign() {
    if (m_lines.empty())
        return;
    const float bottom = m_lines.back()->Bottom();
    if (bottom >= Pos.Height)
        return;
    float shift = 0;
    const uint8_t va = Css().VerticalAlign;
    if (va == vaMiddle)
        shift = (Pos.Height - bottom) * 0.5f;
    else if (va == vaBottom)
        shift = Pos.Height - bottom;
    if (shift == 0)
        return;
    for (const auto& line : m_lines)
        line->YShift(shift);
    ShiftInlineBoxes(this, shift);
}

float TTovikRenderInlineContext::_GetFirstBaseline() const {
    if (m_lines.empty())
        return MarginBoxHeight() - Margins.Bottom;
    return m_lines.front()->Bottom() - m_lines.front()->Baseline() + ContentOffsetTop();
}

float TTovikRenderInlineContext::_GetLastBaseline() const {
    if (m_lines.empty())
        return MarginBoxHeight();
    return m_lines.back()->Bottom() - m_lines.back()->Baseline() + ContentOffsetTop();
}

bool TTovikRenderInlineContext::_HasLine() const {
    return !m_lines.empty();
}

void TTovikRenderInlineContext::DumpExtra(std::string& out, int depth) const {
    static constexpr std::string_view kKinds[] = {"item", "start", "cont", "end"};
    for (const auto& line : m_lines) {
        out.append(std::size_t(depth + 1) * 2, ' ');
        out += "line ";
        TovikDumpRect(out, {line->Left(), line->Top(), line->Width(), line->Height()});
        out += " base=";
        TovikDumpNumber(out, line->Baseline());
        out += '\n';
        for (const auto& item : line->Items()) {
            out.append(std::size_t(depth + 2) * 2, ' ');
            out += kKinds[item->GetItemType()];
            out += ' ';
            const TTovikElement* el = item->Element();
            if (el != nullptr && el->IsText())
                out += '"' + item->GetEl()->Text() + '"';
            else
                out += el != nullptr ? el->GetTagName() : std::string_view("#none");
            out += ' ';
            TovikDumpRect(out, {item->Left(), item->Top(), item->Width(), item->Height()});
            out += '\n';
        }
    }
}

void InitRenderInlineContext() {
    g_tovikRenderInlineContextClass = NewInlineContext;
    g_tovikRenderInlineClass = TovikNewRenderInline;
    g_tovikRenderTextClass = TovikNewRenderText;
}

void FinalizeRenderInlineContext() {
    g_tovikRenderInlineContextClass = nullptr;
    g_tovikRenderInlineClass = nullptr;
    g_tovikRenderTextClass = nullptr;
}
