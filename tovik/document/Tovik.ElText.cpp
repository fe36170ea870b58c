#include "Tovik.ElText.h"

TTovikElText::TTovikElText(std::string_view text, TTovikDocument* document)
    : TTovikElement(document), m_text(text), m_firstClass(tbcOther), m_lastClass(tbcOther) {
    CssW().Display = tdInlineText;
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
    return m_useDisplayText ? m_displayText : m_text;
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
