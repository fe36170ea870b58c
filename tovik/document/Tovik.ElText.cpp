#include "Tovik.ElText.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.RenderNode.h"

#include <algorithm>
#include <memory>

namespace {

// The computed style of a text or space element before it computes its style: the initial values
// with the inline-text display, shared by every such element.
const std::shared_ptr<TTovikCssProperties>& InitialTextCss() {
    static const std::shared_ptr<TTovikCssProperties> css = [] {
        // Shared by every document and thread: none of it comes from a document's pool.
        const TTovikPoolScope noPool(nullptr);
        auto initial = std::make_shared<TTovikCssProperties>();
        initial->Display = tdInlineText;
        return initial;
    }();
    return css;
}

// Copies into a text element's style what it takes from its parent's: the font, line height and
// text properties, and the parent's relative position with its insets.
void TakeTextProperties(const TTovikCssProperties& from, TTovikCssProperties& css) {
    css.LineHeight = from.LineHeight;
    css.LineHeightPx = from.LineHeightPx;
    css.Font = from.Font;
    css.FontMetrics = from.FontMetrics;
    css.WhiteSpace = from.WhiteSpace;
    css.OverflowWrap = from.OverflowWrap;
    css.TextTransform = from.TextTransform;
    css.UserSelect = from.UserSelect;
    css.FontSize = from.FontSize;
    if (from.Position == epRelative) {
        css.Position = epRelative;
        css.Offsets = from.Offsets;
    } else {
        css.Position = epStatic;
    }
}

// The style that every text and space child of parent shares, made from the parent's computed
// style when the parent has none since its style was last written.
std::shared_ptr<TTovikCssProperties> SharedTextCss(TTovikElement& parent) {
    std::shared_ptr<TTovikCssProperties>& shared = parent.TextChildCss();
    if (shared == nullptr) {
        shared =
            std::allocate_shared<TTovikCssProperties>(TTovikPoolAllocator<TTovikCssProperties>(), *InitialTextCss());
        TakeTextProperties(parent.Css(), *shared);
    }
    return shared;
}

} // namespace

TTovikElText::TTovikElText(std::string_view text, TTovikDocument* document)
    : TTovikElement(document, InitialTextCss()), m_firstClass(tbcOther), m_lastClass(tbcOther), m_text(text) {
    if (m_text.empty())
        return;
    std::size_t position = 0;
    m_firstClass = TovikEdgeBreakClass(ReadUtf8Char(m_text, position));
    position = m_text.size();
    PrevUtf8Char(m_text, position);
    m_lastClass = TovikEdgeBreakClass(ReadUtf8Char(m_text, position));
}

bool TTovikElText::KeepsWith(const TTovikElement* other) const {
    const auto* text = dynamic_cast<const TTovikElText*>(other);
    if (text == nullptr || IsSpace() || text->IsSpace())
        return false;
    if (m_firstClass == tbcIdeographic || text->m_lastClass == tbcIdeographic)
        return false;
    return m_firstClass == tbcHangul || text->m_lastClass == tbcHangul;
}

bool TTovikElText::OnLButtonDown() {
    return Parent() != nullptr && Parent()->OnLButtonDown();
}

bool TTovikElText::OnLButtonUp(bool click) {
    return Parent() != nullptr && Parent()->OnLButtonUp(click);
}

void TTovikElText::OnClick() {
    if (Parent() != nullptr)
        Parent()->OnClick();
}

void TTovikElText::GetText(std::string& text) const {
    text += m_text;
}

std::string_view TTovikElText::GetDisplayText() const {
    switch (m_display) {
    case dkSpace:
        return " ";
    case dkOwn:
        return m_displayText->Text;
    default:
        return m_text;
    }
}

void TTovikElText::GetContentSize(TTovikSize& size, float) {
    size = m_size;
}

std::string TTovikElText::QuotedText() const {
    std::string out = "\"";
    for (const char c : m_text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
            break;
        }
    }
    return out + "\"";
}

std::string TTovikElText::DumpGetName() const {
    return "text: " + QuotedText();
}

bool TTovikElSpace::IsWhiteSpace() const {
    const uint8_t whiteSpace = Css().WhiteSpace;
    return whiteSpace == wsNormal || whiteSpace == wsNowrap || whiteSpace == wsPreLine;
}

bool TTovikElSpace::IsBreak() const {
    const uint8_t whiteSpace = Css().WhiteSpace;
    return (whiteSpace == wsPre || whiteSpace == wsPreLine || whiteSpace == wsPreWrap) && m_text == "\n";
}

std::string TTovikElSpace::DumpGetName() const {
    return "space: " + QuotedText();
}

void TTovikElText::ComputeStyles(bool) {
    TTovikElement* parent = Parent();
    if (parent == nullptr)
        return;
    // Text elements share their parent's text style; one whose style was written for it alone
    // keeps that record and takes the parent's properties into it.
    if (OwnsCss())
        TakeTextProperties(parent->Css(), CssW());
    else
        ShareCss(SharedTextCss(*parent));
    const TTovikCssProperties& css = Css();

    const TTovikHtmlTag* tag = parent->AsHtmlTag();
    TTovikContainer* container = tag != nullptr ? tag->GetDocContainer() : nullptr;

    // The display text is made only where it differs from the text: most words are shown as
    // written, and a collapsing space is one space.
    m_display = dkText;
    m_displayText.reset();
    if (IsWhiteSpace()) {
        m_display = dkSpace;
    } else {
        const bool transform = css.TextTransform != tttNone && container != nullptr;
        const bool tabs = m_text.find('\t') != std::string::npos;
        const bool dropBreaks = css.WhiteSpace == wsNormal && m_text.find_first_of("\n\r") != std::string::npos;
        if (transform || tabs || dropBreaks) {
            std::string display(m_text);
            if (transform)
                container->TransformText(display, static_cast<TTovikTextTransform>(css.TextTransform));
            if (display.find('\t') != std::string::npos) {
                std::string expanded;
                for (const char c : display)
                    expanded += c == '\t' ? std::string_view("    ") : std::string_view(&c, 1);
                display = std::move(expanded);
            }
            if (css.WhiteSpace == wsNormal)
                for (const char dropped : {'\n', '\r'})
                    display.erase(std::remove(display.begin(), display.end(), dropped), display.end());
            if (std::string_view(display) != std::string_view(m_text)) {
                m_displayText = std::make_unique<TDisplayText>();
                m_displayText->Text = display;
                m_display = dkOwn;
            }
        }
    }

    m_size = {0, 0};
    if (!IsBreak() && css.Font != 0) {
        m_size.Height = css.FontMetrics.Height;
        const std::string_view display = GetDisplayText();
        if (!display.empty() && container != nullptr)
            m_size.Width = container->TextWidth(display, css.Font);
    }
    m_metricsFlag = css.FontMetrics.DrawSpaces;
}

void TTovikElText::DrawSelection(uint64_t hdc, TTovikContainer& container, std::string_view text, int32_t start,
                                 const TTovikPosition& pos) const {
    int32_t selStart = 0;
    int32_t selEnd = 0;
    if (!GetDocument()->IsSelectedPartial(this, selStart, selEnd))
        return;
    const int32_t length = static_cast<int32_t>(text.size());
    const int32_t a = std::max(selStart - start, 0);
    const int32_t b = std::min(selEnd - start, length);
    if (a >= b)
        return;
    constexpr TTovikWebColor kHighlight = TTovikWebColor::Create(51, 153, 255, 102);
    if (a == 0 && b == length) {
        container.DrawHighlight(hdc, pos, kHighlight);
        return;
    }
    const uint64_t font = Parent()->Css().Font;
    const float left = a == 0 ? 0 : container.TextWidth(text.substr(0, static_cast<std::size_t>(a)), font);
    const float right = container.TextWidth(text.substr(0, static_cast<std::size_t>(b)), font);
    container.DrawHighlight(hdc, {pos.X + left, pos.Y, right - left, pos.Height}, kHighlight);
}

void TTovikElText::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    // A forced line break of preformatted text only ends its line: its line feed has no glyph.
    if (IsBreak() || item == nullptr)
        return;
    TTovikPosition pos = item->Pos;
    pos.X += x;
    pos.Y += y;
    // The text starts where the line's advances put it, not rounded: the canvas rounds each glyph
    // once, in device pixels, so equal spaces between the words of a line draw equal within a
    // pixel. A start rounded to a whole CSS pixel, two device pixels at scale 2, made equal spaces
    // differ by two.
    const float textX = pos.X;
    pos.DoRound();
    if (clip != nullptr && !clip->DoesIntersect(pos))
        return;
    const TTovikElement* parent = Parent();
    if (parent == nullptr || parent->Css().Font == 0 || GetDocument() == nullptr)
        return;
    TTovikContainer* container = GetDocument()->Container;
    if (container == nullptr)
        return;
    const TTovikCssProperties& css = parent->Css();
    const std::string text = item->Text();
    DrawSelection(hdc, *container, text, item->TextStart(), pos);
    // Collapsible white space in a font that draws no spaces shows only its selection.
    if (IsWhiteSpace() && !m_metricsFlag)
        return;
    container->DrawText(hdc, text, css.Font, css.Color, {textX, pos.Y, item->Pos.Width, pos.Height});

    if (css.Display == tdInline || css.TextDecorationLine == 0)
        return;
    TovikDrawTextDecorations(*container, hdc, css, pos.X, pos.X + pos.Width, pos.Y);
}
