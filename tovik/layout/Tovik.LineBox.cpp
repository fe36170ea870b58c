#include "Tovik.LineBox.h"

#include "Tovik.Element.h"
#include "Tovik.RenderItem.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsLineBreak(const TTovikElement* el) {
    return el != nullptr && el->IsBreak();
}

bool IsPlainBreak(const TTovikElement* el) {
    return IsLineBreak(el) && el->Css().Clear == ecNone;
}

bool IsClearingBreak(const TTovikElement* el) {
    return IsLineBreak(el) && el->Css().Clear != ecNone;
}

bool IsWhiteSpaceEl(const TTovikElement* el) {
    return el != nullptr && el->IsWhiteSpace();
}

// No break may fall between the texts of earlier and current: they keep together, or the element
// holding both does not wrap. A line break always ends the line.
bool NoBreakBetween(const TTovikElement* earlier, const TTovikElement* current) {
    if (current->KeepsWith(earlier))
        return true;
    if (IsLineBreak(earlier))
        return false;
    const uint8_t whiteSpace = TovikBreakWhiteSpace(earlier, current, wsNormal);
    return whiteSpace == wsNowrap || whiteSpace == wsPre;
}

uint8_t VerticalAlignOf(const TTovikLineBoxItem& item) {
    return item.Element() != nullptr ? item.Element()->Css().VerticalAlign : uint8_t(vaBaseline);
}

const TTovikFontMetrics& FontMetricsOf(const TTovikLineBoxItem& item) {
    return item.GetEl()->Css().FontMetrics;
}

bool OpensBox(const TTovikLineBoxItem& item) {
    return item.GetItemType() == lbiStart || item.GetItemType() == lbiContinue;
}

// The baseline of a box on a line, from its top margin edge. An inline-block's is that of the last
// line box in its flow, or its bottom margin edge when it has none (CSS 2.1 §10.8.1).
float LineBaselineOf(const TTovikRenderItem& box) {
    if (box.Css().Display == tdInlineBlock && !box.HasLine())
        return box.MarginBoxHeight();
    return box.GetLastBaseline();
}

// The extent of a group of items relative to a baseline at y = 0; it always contains 0.
struct TItemsDimensions {
    float Top = 0;
    float Bottom = 0;
    int32_t Count = 0;
    float MaxHeight = 0;

    void AddItem(const TTovikLineBoxItem& item) {
        Top = std::min(Top, item.Top());
        Bottom = std::max(Bottom, item.Bottom());
        MaxHeight = std::max(MaxHeight, item.Height());
        ++Count;
    }
    // An atomic box aligned by its own top (or bottom) edge adds its height below (above) 0: where
    // its baseline falls does not matter to the line.
    void AddEdgeAligned(const TTovikLineBoxItem& item, bool top) {
        if (top)
            Bottom = std::max(Bottom, item.Height());
        else
            Top = std::min(Top, -item.Height());
        MaxHeight = std::max(MaxHeight, item.Height());
        ++Count;
    }
    float Height() const { return Bottom - Top; }
};

// The fragment of an inline box on this line, open between its start (or continuation) and its end.
struct TInlineItemBox {
    TTovikRenderItem* Box;
    TTovikPosition Rect;
};

} // namespace

// ---- Items ----

TTovikElement* TTovikLineBoxItem::Element() const {
    return m_box != nullptr ? m_box->Element : nullptr;
}

TTovikPosition& TTovikLineBoxItem::Pos() {
    return m_box->Pos;
}

void TTovikLineBoxItem::PlaceTo(float x, float y) {
    m_box->Pos.X = x + m_box->ContentOffsetLeft();
    m_box->Pos.Y = y + m_box->ContentOffsetTop();
}

float TTovikLineBoxItem::Width() const {
    return m_box->MarginBoxWidth();
}

float TTovikLineBoxItem::Height() const {
    return m_box->MarginBoxHeight();
}

float TTovikLineBoxItem::Top() const {
    return m_box->Pos.Y - m_box->ContentOffsetTop();
}

float TTovikLineBoxItem::Right() const {
    return Left() + Width();
}

float TTovikLineBoxItem::Left() const {
    return m_box->Pos.X - m_box->ContentOffsetLeft();
}

void TTovikLineBoxItem::YShift(float dy) {
    m_box->YShift(dy);
}

float TTovikLineBoxItem::GetIntrinsicMinWidth() const {
    return m_box->GetIntrinsicMinWidth();
}

void TTovikLineBoxItem::AddItemHeight(float top, float bottom) {
    m_itemsTop = std::min(m_itemsTop, top);
    m_itemsBottom = std::max(m_itemsBottom, bottom);
}

TTovikLbiStart::TTovikLbiStart(TTovikRenderItem* box) : TTovikLineBoxItem(box) {
    m_pos.Width = box->ContentOffsetLeft();
    m_pos.Height = box->Css().FontMetrics.Height;
}

void TTovikLbiStart::PlaceTo(float x, float y) {
    m_pos.X = x + m_box->ContentOffsetLeft();
    m_pos.Y = y;
}

float TTovikLbiStart::Right() const {
    return m_pos.X;
}

float TTovikLbiStart::Left() const {
    return m_pos.X - m_box->ContentOffsetLeft();
}

TTovikLbiEnd::TTovikLbiEnd(TTovikRenderItem* box) : TTovikLbiStart(box) {
    m_pos.Width = box->ContentOffsetRight();
}

void TTovikLbiEnd::PlaceTo(float x, float y) {
    m_pos.X = x;
    m_pos.Y = y;
}

TTovikLbiContinue::TTovikLbiContinue(TTovikRenderItem* box) : TTovikLbiStart(box) {
    m_pos.Width = 0;
}

void TTovikLbiContinue::PlaceTo(float x, float y) {
    m_pos.X = x;
    m_pos.Y = y;
}

// ---- The line box ----

TTovikLineBox::TTovikLineBox(const TTovikCssLength& lineHeight, float lineHeightPx,
                             const TTovikFontMetrics& fontMetrics, uint8_t textAlign, bool quirk, bool strut, float top,
                             float left, float right)
    : m_top(top), m_left(left), m_right(right), m_lineHeight(lineHeight), m_lineHeightPx(lineHeightPx),
      m_fontMetrics(fontMetrics), m_textAlign(textAlign), m_quirk(quirk), m_strut(strut) {}

float TTovikLineBox::IntrinsicMinWidth() const {
    float sum = 0;
    for (const auto& item : m_items)
        sum += item->GetIntrinsicMinWidth();
    return sum;
}

const TTovikLineBoxItem* TTovikLineBox::LastPlain() const {
    return m_plainAt.empty() ? nullptr : m_items[m_plainAt.back()].get();
}

// Forgets the plain and content items at or past the line's end, after items were taken off it.
void TTovikLineBox::ForgetRemovedItems() {
    while (!m_plainAt.empty() && m_plainAt.back() >= m_items.size())
        m_plainAt.pop_back();
    while (!m_contentAt.empty() && m_contentAt.back() >= m_items.size())
        m_contentAt.pop_back();
}

void TTovikLineBox::AddItem(std::unique_ptr<TTovikLineBoxItem> item) {
    TTovikRenderItem* box = item->GetEl();
    box->Skip = false;
    if (item->GetItemType() == lbiPlain && IsWhiteSpaceEl(item->Element()) && (HoldsNoContent() || HaveLastSpace())) {
        // Dropped where it would have gone, so that every layout leaves it at a place of its own
        // rather than where an earlier one put it.
        item->PlaceTo(m_left + m_width, m_top);
        box->Skip = true;
        return;
    }
    item->PlaceTo(m_left + m_width, m_top);
    m_width += item->Width();
    m_height = std::max(m_height, box->MarginBoxHeight());
    if (item->GetItemType() == lbiPlain) {
        m_plainAt.push_back(m_items.size());
        if (!IsLineBreak(item->Element()))
            m_contentAt.push_back(m_items.size());
    }
    m_items.push_back(std::move(item));
}

bool TTovikLineBox::Fits(float width) const {
    const float slack = Room() + 0.5f - width;
    if (!(slack >= 0)) {
        TovikNoteRoomDecision();
        return false;
    }
    TovikNoteRoomSlack(slack);
    return true;
}

bool TTovikLineBox::CanHold(const TTovikLineBoxItem& item, uint8_t whiteSpace) const {
    const TTovikElement* el = item.Element();
    if (el == nullptr || !el->IsInline())
        return false;
    if (item.GetItemType() != lbiPlain)
        return true;
    if (IsClearingBreak(el))
        return false;
    const TTovikLineBoxItem* last = LastPlain();
    if (last == nullptr)
        return true;
    if (IsPlainBreak(last->Element()))
        return false;
    if (IsLineBreak(el))
        return true;
    if (whiteSpace == wsNowrap || whiteSpace == wsPre)
        return true;
    if (whiteSpace == wsPreWrap && el->IsSpace())
        return true;
    return Fits(item.Width());
}

bool TTovikLineBox::TakeKeptRun(const TTovikLineBoxItem& item, TTovikLineItems& kept) {
    kept.clear();
    if (item.GetItemType() != lbiPlain || item.Element() == nullptr)
        return false;
    const TTovikElement* current = item.Element();
    std::ptrdiff_t runStart = -1;
    bool stopped = false;
    for (std::ptrdiff_t i = std::ptrdiff_t(m_items.size()) - 1; i >= std::ptrdiff_t(m_keptRunStart); --i) {
        const TTovikLineBoxItem& earlier = *m_items[std::size_t(i)];
        const TTovikElement* el = earlier.Element();
        if (earlier.GetItemType() != lbiPlain) {
            // An inline box is no break opportunity, except a wbr element.
            if (el != nullptr && el->GetTagName() == "wbr") {
                stopped = true;
                break;
            }
            continue;
        }
        if (el == nullptr || !NoBreakBetween(el, current)) {
            stopped = true;
            break;
        }
        runStart = i;
        current = el;
    }
    if (runStart < 0)
        return false;
    bool plainBefore = false;
    for (std::ptrdiff_t i = 0; i < runStart && !plainBefore; ++i)
        plainBefore = m_items[std::size_t(i)]->GetItemType() == lbiPlain;
    if (!stopped || !plainBefore) {
        m_keptRunStart = m_items.size();
        return true;
    }
    for (std::size_t i = std::size_t(runStart); i < m_items.size(); ++i)
        m_width -= m_items[i]->Width();
    DetachFrom(std::size_t(runStart), kept);
    return true;
}

void TTovikLineBox::DetachFrom(std::size_t index, TTovikLineItems& list) {
    for (std::size_t i = index; i < m_items.size(); ++i)
        list.push_back(std::move(m_items[i]));
    if (index < m_items.size())
        m_items.erase(m_items.begin() + std::ptrdiff_t(index), m_items.end());
    ForgetRemovedItems();
    m_keptRunStart = 0;
}

void TTovikLineBox::MoveTo(float top, float left, float right) {
    m_top = top;
    m_left = left;
    m_right = right;
    float x = left;
    for (const auto& item : m_items) {
        item->PlaceTo(x, top);
        x += item->Width();
    }
}

TTovikLineItems TTovikLineBox::NewWidth(float left, float right) {
    TTovikLineItems result;
    if (left == m_left)
        return result;
    const float dx = left - m_left;
    m_left = left;
    m_right = right;
    m_width = 0;
    // The first item keeps its place and is not counted.
    for (std::size_t i = 1; i < m_items.size(); ++i) {
        TTovikLineBoxItem& item = *m_items[i];
        if (item.GetEl()->Skip)
            continue;
        if (!Fits(item.Width())) {
            DetachFrom(i, result);
            break;
        }
        item.Pos().X += dx;
        m_width += item.GetEl()->MarginBoxWidth();
    }
    return result;
}

void TTovikLineBox::YShift(float dy) {
    m_top += dy;
    for (const auto& item : m_items)
        item->YShift(dy);
}

TTovikRenderItem* TTovikLineBox::GetLastTextPart() const {
    const TTovikLineBoxItem* last = LastPlain();
    return last != nullptr ? last->GetEl() : nullptr;
}

bool TTovikLineBox::EndsWithBreak() const {
    const TTovikLineBoxItem* last = LastPlain();
    return last != nullptr && IsPlainBreak(last->Element());
}

bool TTovikLineBox::HaveLastSpace() const {
    const TTovikLineBoxItem* last = LastPlain();
    return last != nullptr && (IsWhiteSpaceEl(last->Element()) || IsLineBreak(last->Element()));
}

bool TTovikLineBox::IsEmpty() const {
    if (!HoldsNoContent())
        return false;
    for (const auto& item : m_items)
        if (item->GetItemType() != lbiPlain && item->Width() != 0)
            return false;
    return true;
}

bool TTovikLineBox::HoldsNoContent() const {
    if (m_items.empty())
        return true;
    if (m_items.size() == 1 && m_items[0]->GetItemType() == lbiPlain && IsClearingBreak(m_items[0]->Element()))
        return true;
    return m_contentAt.empty();
}

bool TTovikLineBox::IsBreakOnly() const {
    bool hasBreak = false;
    for (const auto& item : m_items) {
        if (item->GetItemType() != lbiPlain)
            continue;
        if (IsLineBreak(item->Element()))
            hasBreak = true;
        else if (!item->GetEl()->Skip)
            return false;
    }
    return hasBreak;
}

float TTovikLineBox::CalcVaBaseline(const TVaContext& context, uint8_t verticalAlign,
                                    const TTovikFontMetrics& fontMetrics, float top, float bottom) {
    const TTovikFontMetrics& cf = context.FontMetrics;
    switch (verticalAlign) {
    case vaSub:
        return context.Baseline + cf.SubShift;
    case vaSuper:
        return context.Baseline - cf.SuperShift;
    case vaTop:
        return top + fontMetrics.Height - fontMetrics.Descent;
    case vaTextTop:
        return context.Baseline - (cf.Height - cf.Descent) + fontMetrics.Height - fontMetrics.Descent;
    case vaMiddle:
        return context.Baseline - cf.XHeight * 0.5f;
    case vaBottom:
        return bottom - fontMetrics.Descent;
    case vaTextBottom:
        return context.Baseline + cf.Descent - fontMetrics.Descent;
    default:
        return context.Baseline;
    }
}

// The state of one Finish, shared by its phases.
struct TTovikLineBox::TFinishPass {
    // The items that begin the next line.
    TTovikLineItems Leftover;
    bool Justify = false;
    // The horizontal alignment: the shift of every item, and the room a justified line spreads
    // between its items (the gap after each item but the last).
    float Shift = 0;
    float Gap = 0;
    float ItemGap = 0;
    // The extents of the items around a baseline at y = 0, by how they are aligned.
    TItemsDimensions Normal;
    TItemsDimensions TopAligned;
    TItemsDimensions BottomAligned;
    TItemsDimensions Atomic;
    bool HasNormalPlain = false;
    // Whether an element on the line sets line-height, and the largest it sets.
    bool LineHeightSet = false;
    float MaxLineHeight = 0;
    // Moves the baseline-relative positions into the line.
    float TopOffset = 0;
    // The fragments of the inline boxes still open after the line's last item.
    TTovikPoolVector<TInlineItemBox> Open;
};

TTovikLineItems TTovikLineBox::Finish(bool lastLine, const TTovikContainingBlockContext& cb) {
    TFinishPass pass;
    pass.Justify = JustifiesLine(lastLine);
    if (!lastLine)
        MoveTrailingItems(pass);
    else
        DropTrailingSpaces();
    if (IsEmpty()) {
        SizeEmptyLine();
        return std::move(pass.Leftover);
    }
    AlignHorizontally(pass);
    PlaceAroundBaseline(pass);
    if (MarkerHeight > 0) {
        // The marker image sits on the baseline like an atomic inline box of its height.
        pass.Atomic.Top = std::min(pass.Atomic.Top, -MarkerHeight);
        ++pass.Atomic.Count;
    }
    SizeLine(pass);
    PlaceInLine(pass, cb);
    ContinueOpenBoxes(pass);
    return std::move(pass.Leftover);
}

// Whether a justified line spreads its room: not the last line of its block (CSS 2.1 §16.2), nor a
// line before a line break with clear or holding a line break without clear.
bool TTovikLineBox::JustifiesLine(bool lastLine) const {
    bool justify = !lastLine && !EndsWithClearingBreak;
    if (m_textAlign == taJustify)
        for (const auto& item : m_items)
            if (IsPlainBreak(item->Element()))
                justify = false;
    return justify;
}

// The white space and line breaks at the end of a wrapped line go; inline boxes opened there begin
// the next line. Scanning backwards, each moved start goes to the front of the leftover list, so
// that the boxes open there in document order, outer first.
void TTovikLineBox::MoveTrailingItems(TFinishPass& pass) {
    while (!m_items.empty()) {
        TTovikLineBoxItem& last = *m_items.back();
        if (last.GetItemType() == lbiPlain && (IsLineBreak(last.Element()) || IsWhiteSpaceEl(last.Element()))) {
            m_width -= last.Width();
            last.GetEl()->Skip = true;
            m_items.pop_back();
            ForgetRemovedItems();
        } else if (last.GetItemType() == lbiStart) {
            m_width -= last.Width();
            pass.Leftover.insert(pass.Leftover.begin(), std::move(m_items.back()));
            m_items.pop_back();
        } else {
            break;
        }
    }
}

// The white space at the end of the last line goes (CSS 2.1 §16.6.1), wherever inline boxes end
// after it; the items after a removed one move left.
void TTovikLineBox::DropTrailingSpaces() {
    for (std::size_t i = m_items.size(); i-- > 0;) {
        TTovikLineBoxItem& item = *m_items[i];
        if (item.GetItemType() != lbiPlain)
            continue;
        if (!IsWhiteSpaceEl(item.Element()))
            break;
        const float w = item.Width();
        item.GetEl()->Skip = true;
        m_width -= w;
        for (std::size_t j = i + 1; j < m_items.size(); ++j)
            m_items[j]->Pos().X -= w;
        m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        // The space was the last plain item: the plain items after it were dropped before it.
        m_plainAt.pop_back();
        if (!m_contentAt.empty() && m_contentAt.back() == i)
            m_contentAt.pop_back();
    }
}

// An empty line has the line height and the font's baseline; in quirks mode it has no height,
// unless it holds a line break, which gives it its own line height and baseline.
void TTovikLineBox::SizeEmptyLine() {
    m_height = m_lineHeightPx;
    m_baseline = m_fontMetrics.Descent;
    if (m_quirk) {
        m_height = 0;
        m_baseline = 0;
        for (const auto& item : m_items)
            if (item->GetItemType() == lbiPlain && IsLineBreak(item->Element())) {
                m_height = item->Element()->Css().LineHeightPx;
                m_baseline = item->Element()->Css().FontMetrics.Descent;
                break;
            }
    }
}

// The shift of text-align right and center, and the gap of justify (CSS 2.1 §16.2). Differs from
// CSS 2.1: a justified line spreads its room between its items, not only at its spaces, and stays
// unjustified when the room is more than a quarter of its width.
void TTovikLineBox::AlignHorizontally(TFinishPass& pass) const {
    const float room = m_right - m_left;
    if (m_width < room) {
        switch (m_textAlign) {
        case taRight:
        case taWebkitRight:
            pass.Shift = room - m_width;
            break;
        case taCenter:
        case taWebkitCenter:
            pass.Shift = (room - m_width) * 0.5f;
            break;
        case taJustify:
            if (pass.Justify) {
                pass.Gap = room - m_width;
                if (pass.Gap > 0.25f * m_width)
                    pass.Gap = 0;
            }
            break;
        default:
            break;
        }
    }
    pass.ItemGap = m_items.size() >= 2 ? pass.Gap / float(m_items.size() - 1) : 0;
}

// The first pass over the items: their horizontal shifts and gaps, their vertical positions by
// vertical-align (CSS 2.1 §10.8.1) around a baseline at y = 0, the extents of each group, the
// line's min width, and the largest line-height of the strut and the line's elements (with an element
// setting one, the line is that high). A top- or bottom-aligned
// item, and everything inside an inline box so aligned, is measured apart and placed by the second
// pass.
void TTovikLineBox::PlaceAroundBaseline(TFinishPass& pass) {
    pass.LineHeightSet = !m_lineHeight.IsPredefined();
    // The strut's line-height, the block's own.
    pass.MaxLineHeight = pass.LineHeightSet || m_strut ? m_lineHeightPx : 0;
    TVaContext context{m_lineHeightPx, 0, m_fontMetrics, nullptr};
    TTovikPoolVector<TVaContext> stack;
    float minWidth = 0;
    float accumulatedGap = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TTovikLineBoxItem& item = *m_items[i];
        TTovikRenderItem* box = item.GetEl();
        const TTovikElement* el = item.Element();
        const bool isLast = i + 1 == m_items.size();
        minWidth += item.GetRenderedMinWidth();

        if (i > 0) {
            accumulatedGap += pass.ItemGap;
            if (isLast)
                accumulatedGap += 0.99f;
            item.Pos().X += std::trunc(accumulatedGap);
        }
        if (isLast && ((m_textAlign == taRight && pass.Shift != 0) || pass.Gap != 0))
            item.Pos().X = m_right - item.Pos().Width - box->ContentOffsetRight();
        else if (pass.Shift != 0)
            item.Pos().X += pass.Shift;

        if (OpensBox(item)) {
            stack.push_back(context);
            const uint8_t va = VerticalAlignOf(item);
            if (va == vaTop || va == vaBottom) {
                context.Baseline = 0;
                context.Owner = &item;
                item.ResetItemsHeight();
            } else {
                context.Baseline = CalcVaBaseline(context, va, FontMetricsOf(item), 0, 0);
            }
            context.FontMetrics = FontMetricsOf(item);
            context.LineHeight = box->Css().LineHeightPx;
        }

        float itemBaseline = context.Baseline;
        float topOutline = 0;
        bool placed = false;
        bool deferred = false;
        const TTovikDisplay display = box->Css().Display;
        const uint8_t va = VerticalAlignOf(item);
        if (display != tdInline && display != tdInlineText) {
            topOutline = box->ContentOffsetTop();
            const float outerHeight = box->MarginBoxHeight();
            switch (va) {
            case vaTop:
            case vaBottom:
                deferred = true;
                break;
            case vaTextTop:
                item.Pos().Y = itemBaseline - context.FontMetrics.Ascent + topOutline;
                placed = true;
                break;
            case vaMiddle:
                if (el != nullptr && el->IsReplaced())
                    item.Pos().Y = itemBaseline - context.FontMetrics.XHeight * 0.5f -
                                   (outerHeight - box->Margins.Top - box->Margins.Bottom) * 0.5f - box->Margins.Top +
                                   topOutline;
                else
                    item.Pos().Y = itemBaseline - context.FontMetrics.XHeight * 0.5f - outerHeight * 0.5f + topOutline;
                placed = true;
                break;
            case vaTextBottom:
                item.Pos().Y = context.FontMetrics.Descent + itemBaseline - outerHeight + topOutline;
                placed = true;
                break;
            default:
                itemBaseline = CalcVaBaseline(context, va, box->Css().FontMetrics, 0, 0);
                break;
            }
        }
        if (!placed)
            item.Pos().Y = itemBaseline - LineBaselineOf(*box) + topOutline;

        if (deferred) {
            (va == vaTop ? pass.TopAligned : pass.BottomAligned).AddEdgeAligned(item, va == vaTop);
        } else if (context.Owner != nullptr) {
            context.Owner->AddItemHeight(item.Top(), item.Bottom());
            (VerticalAlignOf(*context.Owner) == vaTop ? pass.TopAligned : pass.BottomAligned).AddItem(item);
        } else if (el != nullptr && el->IsInlineBox()) {
            pass.Atomic.AddItem(item);
        } else {
            pass.Normal.AddItem(item);
            if (item.GetItemType() == lbiPlain)
                pass.HasNormalPlain = true;
        }

        // Text of line-height normal is as high as its font's normal height, however small the
        // line-height another element on the line sets.
        if (el != nullptr && !el->IsInlineBox()) {
            const bool sets = !el->Css().LineHeight.IsPredefined();
            pass.LineHeightSet = pass.LineHeightSet || sets;
            if (sets || el->Css().Display == tdInlineText)
                pass.MaxLineHeight = std::max(pass.MaxLineHeight, el->Css().LineHeightPx);
        }

        if (item.GetItemType() == lbiEnd && !stack.empty()) {
            context = stack.back();
            stack.pop_back();
        }
    }
    m_minWidth = minWidth;
}

// The line's height and baseline, and the offset that moves the baseline-relative positions into
// the line. With a line-height set, the line is that high and its text is centred in it, the
// half-leading of CSS 2.1 §10.8.1, with atomic inline boxes growing it where they reach beyond;
// without one it is the extent of its items and, in a no-quirks document, of the strut. In quirks
// mode a line of atomic inline boxes and no text is only as high as they are (the line height quirk
// of the Quirks Mode Standard).
void TTovikLineBox::SizeLine(TFinishPass& pass) {
    TItemsDimensions& normal = pass.Normal;
    const TItemsDimensions& topAligned = pass.TopAligned;
    const TItemsDimensions& bottomAligned = pass.BottomAligned;
    const TItemsDimensions& atomic = pass.Atomic;
    const float maxLineHeight = pass.MaxLineHeight;
    float topOffset = 0;
    if (!pass.LineHeightSet) {
        if (m_quirk && !pass.HasNormalPlain && atomic.Count > 0) {
            m_height = std::max({atomic.Height(), topAligned.Height(), bottomAligned.Height()});
            topOffset = std::fabs(atomic.Top);
            m_baseline = atomic.Bottom;
        } else {
            normal.Top = std::min(normal.Top, atomic.Top);
            normal.Bottom = std::max(normal.Bottom, atomic.Bottom);
            if (m_strut) {
                // The strut: every line starts with an empty inline box of the block's font (CSS 2.1
                // §10.8), so a line of atomic boxes is as high as a line of the block's text, and a
                // box on the baseline keeps the gap for the descenders below it.
                normal.Top = std::min(normal.Top, m_fontMetrics.Descent - m_fontMetrics.Height);
                normal.Bottom = std::max(normal.Bottom, m_fontMetrics.Descent);
            }
            m_height = std::max({normal.Height(), topAligned.Height(), bottomAligned.Height()});
            topOffset = -std::min(normal.Top, normal.Bottom - bottomAligned.Height());
            m_baseline = normal.Bottom;
        }
    } else {
        m_height = maxLineHeight;
        if (normal.Count == 0 || (!pass.HasNormalPlain && m_quirk)) {
            if (atomic.Count == 0) {
                topOffset = 0;
            } else if (!m_quirk) {
                const float half = 0.5f * (maxLineHeight - m_fontMetrics.Height);
                topOffset = std::max(half + m_fontMetrics.Ascent, std::fabs(atomic.Top));
                m_baseline = std::max(half + m_fontMetrics.Descent, atomic.Bottom);
                m_height = topOffset + m_baseline;
            } else {
                topOffset = std::fabs(atomic.Top);
                m_baseline = atomic.Bottom;
                m_height = topOffset + m_baseline;
            }
        } else {
            const float half = 0.5f * (maxLineHeight - normal.Height());
            m_baseline = maxLineHeight - (normal.Height() + half) + normal.Bottom;
            topOffset = half + std::fabs(normal.Top);
            if (atomic.Count > 0) {
                const float above = std::fabs(atomic.Top) - topOffset;
                if (above > 0) {
                    m_height += above;
                    topOffset += above;
                    m_baseline += above;
                }
                const float below = atomic.Bottom - (half + normal.Bottom);
                if (below > 0)
                    m_height += below;
            }
        }
        const float alignedMax = std::max(topAligned.MaxHeight, bottomAligned.MaxHeight);
        if (m_height < alignedMax) {
            if (bottomAligned.Count > 0)
                topOffset = bottomAligned.Height() + topOffset - m_height;
            m_height = alignedMax;
        }
    }
    pass.TopOffset = topOffset;
}

// The second pass over the items: their final positions (the top- and bottom-aligned ones against
// the line's top and bottom), their relative offsets (CSS 2.1 §9.4.3), and the fragment of every
// inline box on the line. The fragments of boxes not ended on the line stay in pass.Open.
void TTovikLineBox::PlaceInLine(TFinishPass& pass, const TTovikContainingBlockContext& cb) {
    TVaContext context{m_lineHeightPx, 0, m_fontMetrics, nullptr};
    TTovikPoolVector<TVaContext> stack;
    TTovikPoolVector<TInlineItemBox>& open = pass.Open;
    for (const auto& itemPtr : m_items) {
        TTovikLineBoxItem& item = *itemPtr;
        TTovikRenderItem* box = item.GetEl();
        if (OpensBox(item)) {
            stack.push_back(context);
            context.FontMetrics = FontMetricsOf(item);
            const uint8_t va = VerticalAlignOf(item);
            if (va == vaTop) {
                context.Baseline = m_top - item.GetItemsTop();
                context.Owner = &item;
            } else if (va == vaBottom) {
                context.Baseline = m_top + m_height - item.GetItemsBottom();
                context.Owner = &item;
            }
        } else if (item.GetItemType() == lbiEnd && !stack.empty()) {
            context = stack.back();
            stack.pop_back();
        }

        const uint8_t va = VerticalAlignOf(item);
        if (context.Owner != nullptr)
            item.Pos().Y = context.Baseline - LineBaselineOf(*box) + box->ContentOffsetTop();
        else if (item.GetItemType() == lbiPlain && va == vaTop)
            item.Pos().Y = m_top + box->ContentOffsetTop();
        else if (item.GetItemType() == lbiPlain && va == vaBottom)
            item.Pos().Y = m_top + m_height - item.Height() + box->ContentOffsetTop();
        else
            item.Pos().Y = m_top + item.Pos().Y + pass.TopOffset;

        box->ApplyRelativeShift(cb);
        // A fragment's start and end move with their box.
        if (OpensBox(item) || item.GetItemType() == lbiEnd) {
            float dx = 0;
            float dy = 0;
            box->GetRelativeOffset(cb, dx, dy);
            item.Pos().X += dx;
            item.Pos().Y += dy;
        }

        if (item.GetItemType() == lbiStart)
            box->ClearInlineBoxes();
        if (OpensBox(item)) {
            open.push_back({box,
                            {item.Left(), item.Top() - box->ContentOffsetTop(), 0,
                             item.Bottom() - item.Top() + box->ContentOffsetTop() + box->ContentOffsetBottom()}});
        } else if (item.GetItemType() == lbiEnd) {
            // The end closes the newest fragment of its own box.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->Box == box) {
                    it->Rect.Width = item.Right() - it->Rect.X;
                    box->AddInlineBox(it->Rect);
                    open.erase(std::next(it).base());
                    break;
                }
        }
    }
}

// Boxes still open go on on the next line: their fragments here end at the line's end, and the
// outermost box's continuation comes first in the leftover list, before the starts moved there by
// MoveTrailingItems.
void TTovikLineBox::ContinueOpenBoxes(TFinishPass& pass) {
    const float lineEnd = m_items.empty() ? m_left : m_items.back()->Right();
    for (auto it = pass.Open.rbegin(); it != pass.Open.rend(); ++it) {
        it->Rect.Width = lineEnd - it->Rect.X;
        it->Box->AddInlineBox(it->Rect);
        pass.Leftover.insert(pass.Leftover.begin(), std::make_unique<TTovikLbiContinue>(it->Box));
    }
}

uint8_t TovikBreakWhiteSpace(const TTovikElement* a, const TTovikElement* b, uint8_t fallback) {
    if (a == nullptr || b == nullptr || a->Parent() == nullptr)
        return fallback;
    if (a->Parent() == b->Parent())
        return a->Parent()->Css().WhiteSpace;
    for (const TTovikElement* holder = a->Parent(); holder != nullptr; holder = holder->Parent())
        for (const TTovikElement* up = b->Parent(); up != nullptr; up = up->Parent())
            if (up == holder)
                return holder->Css().WhiteSpace;
    return fallback;
}
