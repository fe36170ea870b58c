// The HTML tokenizer: the tokenization stage of the HTML Standard, one state per case of
// NextToken's switch, in the standard's order. Where a state differs from the standard the case
// says so.
#include "Tovik.HtmlEntities.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr int32_t kEndOfInput = -1;
constexpr int32_t kReplacement = int32_t(kTovikReplacementChar);
// Beyond this many attributes the duplicate test uses a hash set instead of scanning the list.
constexpr std::size_t kLinearAttributeLimit = 16;
// The longest named reference has 31 letters; with its ";" it needs 32 bytes.
constexpr std::size_t kMaxReferenceName = 32;

constexpr bool IsAsciiAlphanumeric(int32_t c) {
    return TovikIsAsciiLetter(c) || TovikIsDigit(c);
}

// The tokenizer's white space: TAB, LF, FF and space. CR never reaches the states: it reads as LF.
constexpr bool IsSpace(int32_t c) {
    return c == '\t' || c == '\n' || c == '\f' || c == ' ';
}

// The text state that a less-than sign, end tag open or end tag name state of RCDATA, RAWTEXT,
// script data or escaped script data goes back to when no end tag follows.
constexpr TTovikLexState TextStateOf(TTovikLexState state) {
    if (state <= lsRcdataEndTagName)
        return lsRcdata;
    if (state <= lsRawtextEndTagName)
        return lsRawtext;
    if (state <= lsScriptDataEndTagName)
        return lsScriptData;
    return lsScriptDataEscaped;
}

// Appends the UTF-8 of codePoint to a token's string or to an attribute's, which comes from the
// current pool.
template <class TString>
inline void AppendCodePoint(TString& text, int32_t codePoint) {
    if (codePoint < 0x80) {
        text.push_back(char(codePoint));
    } else if constexpr (std::is_same_v<TString, std::string>) {
        AppendUtf8Char(text, uint32_t(codePoint));
    } else {
        // At most four bytes: they stay in the short string's own buffer.
        std::string bytes;
        AppendUtf8Char(bytes, uint32_t(codePoint));
        text += bytes;
    }
}

// Appends c, with A-Z mapped to a-z, and NUL as U+FFFD: what the tag name, attribute name and
// DOCTYPE name states do with every character they keep.
template <class TString>
inline void AppendNameChar(TString& text, int32_t c) {
    if (c == 0)
        c = kReplacement;
    AppendCodePoint(text, TovikToLower(c));
}

// Appends c with NUL as U+FFFD: what the attribute value, comment and DOCTYPE identifier states do.
template <class TString>
inline void AppendDataChar(TString& text, int32_t c) {
    AppendCodePoint(text, c == 0 ? kReplacement : c);
}

} // namespace

void TTovikToken::Clear() {
    Kind = tkEndOfFile;
    Name.clear();
    PublicIdentifier.clear();
    SystemIdentifier.clear();
    ForceQuirks = false;
    SelfClosing = false;
    Attributes.clear();
    Data.clear();
    CodePoint = 0;
}

TTovikTokenizer::TTovikTokenizer(std::string input) : m_input(std::move(input)) {
    // The HTML Standard's decoding drops one leading UTF-8 byte-order mark.
    if (m_input.starts_with("\xEF\xBB\xBF"))
        m_position = 3;
}

// ---------------------------------------------------------------------------------------------
// Reading the input

// The HTML Standard's preprocessing of the input stream: CR LF and a lone CR read as one LF.
void TTovikTokenizer::Advance() {
    if (m_position >= m_input.size()) {
        m_current = kEndOfInput;
        return;
    }
    const unsigned char byte = m_input[m_position];
    if (byte >= 0x80) {
        m_current = int32_t(ReadUtf8Char(m_input, m_position));
        return;
    }
    ++m_position;
    if (byte == '\r') {
        if (m_position < m_input.size() && m_input[m_position] == '\n')
            ++m_position;
        m_current = '\n';
        return;
    }
    m_current = byte;
}

int32_t TTovikTokenizer::Peek() const {
    if (m_position >= m_input.size())
        return kEndOfInput;
    const unsigned char byte = m_input[m_position];
    if (byte == '\r')
        return '\n';
    if (byte < 0x80)
        return byte;
    std::size_t position = m_position;
    return int32_t(ReadUtf8Char(m_input, position));
}

bool TTovikTokenizer::MatchAhead(std::string_view text, bool ignoreCase) const {
    if (m_input.size() - m_position < text.size())
        return false;
    const std::string_view ahead(m_input.data() + m_position, text.size());
    return ignoreCase ? TovikEqualI(ahead, text) : ahead == text;
}

// ---------------------------------------------------------------------------------------------
// Tags and attributes

void TTovikTokenizer::StartNewTag(bool isStart) {
    m_tagName.clear();
    m_isStartTag = isStart;
    m_selfClosing = false;
    m_attributes.clear();
    if (!m_attributeNames.empty())
        m_attributeNames.clear();
    m_attrName.clear();
    m_attrValue.clear();
}

void TTovikTokenizer::StartNewAttribute() {
    m_attrName.clear();
    m_attrValue.clear();
}

void TTovikTokenizer::FinishAttr() {
    if (m_attrName.empty())
        return;
    // A repeated name is dropped with its value: the first one wins, as in the standard.
    if (IsNewAttributeName())
        m_attributes.push_back({std::move(m_attrName), std::move(m_attrValue)});
    m_attrName.clear();
    m_attrValue.clear();
}

bool TTovikTokenizer::IsNewAttributeName() {
    if (m_attributes.size() <= kLinearAttributeLimit)
        return std::none_of(m_attributes.begin(), m_attributes.end(),
                            [this](const TTovikHtmlAttribute& attribute) { return attribute.Name == m_attrName; });
    if (m_attributeNames.empty())
        for (const TTovikHtmlAttribute& attribute : m_attributes)
            m_attributeNames.emplace(attribute.Name);
    return m_attributeNames.emplace(m_attrName).second;
}

bool TTovikTokenizer::IsAppropriateEndTag() const {
    return !m_lastStartTag.empty() && m_tagName == m_lastStartTag;
}

// ---------------------------------------------------------------------------------------------
// Emitting tokens

void TTovikTokenizer::EmitChar(int32_t codePoint) {
    m_token->Kind = tkCharacter;
    m_token->CodePoint = codePoint;
    if (codePoint > 0)
        AppendCodePoint(m_token->Data, codePoint);
}

// A character token holding more than one character (the code point field holds the first).
void TTovikTokenizer::EmitText(int32_t first, std::string_view text) {
    m_token->Kind = tkCharacter;
    m_token->CodePoint = first;
    m_token->Data.append(text);
}

void TTovikTokenizer::EmitTag() {
    m_token->Kind = m_isStartTag ? tkStartTag : tkEndTag;
    m_token->Name.swap(m_tagName);
    m_token->SelfClosing = m_selfClosing;
    // The attributes pass to the token; the tokenizer's list takes over the token's emptied one.
    m_token->Attributes.swap(m_attributes);
    m_attributes.clear();
    if (m_isStartTag)
        m_lastStartTag = m_token->Name;
}

void TTovikTokenizer::EmitComment() {
    m_token->Kind = tkComment;
    m_token->Data.swap(m_comment);
    LeaveStateAtEOF();
}

void TTovikTokenizer::EmitDoctype() {
    m_token->Kind = tkDoctype;
    m_token->Name.swap(m_doctypeName);
    m_token->PublicIdentifier.swap(m_publicIdentifier);
    m_token->SystemIdentifier.swap(m_systemIdentifier);
    m_token->ForceQuirks = m_forceQuirks;
    LeaveStateAtEOF();
}

void TTovikTokenizer::EmitEOF() {
    m_token->Kind = tkEndOfFile;
}

// A comment or DOCTYPE cut off by the end of the input is emitted first; the end of file follows
// at the next call, from the data state.
void TTovikTokenizer::LeaveStateAtEOF() {
    if (m_current == kEndOfInput)
        Reconsume(lsData);
}

// ---------------------------------------------------------------------------------------------
// Character references

// HTML Standard, "character reference state" and the states it leads to, as one routine. Called
// with "&" as the current character.
void TTovikTokenizer::ConsumeCharRef(int32_t additionalAllowed, bool inAttribute, int32_t& first, int32_t& second) {
    first = -1;
    second = -1;
    int32_t c = Peek();
    if (c == kEndOfInput || c == '>' || IsSpace(c) || c == '&' || c == additionalAllowed)
        return;

    if (c == '#') {
        const std::size_t hash = m_position;
        ++m_position;
        int32_t base = 10;
        c = Peek();
        if (c == 'x' || c == 'X') {
            base = 16;
            ++m_position;
        }
        if (TovikDigitValue(Peek(), base) < 0) {
            // "&#" or "&#x" without digits is text.
            m_position = hash;
            return;
        }
        uint32_t value = 0;
        for (int32_t digit; (digit = TovikDigitValue(Peek(), base)) >= 0; ++m_position) {
            value = value * uint32_t(base) + uint32_t(digit);
            // Caps the value so that a long run of digits cannot overflow.
            if (value > 0x10FFFF)
                value = 0x110000;
        }
        if (Peek() == ';')
            ++m_position;
        first = int32_t(TovikDecodeNumericRef(value));
        return;
    }

    if (!IsAsciiAlphanumeric(c))
        return;

    // A named reference: the longest name of the table ending in ";", or else the longest prefix
    // that is a legacy name (recognised without ";"). Only ASCII letters, digits and ";" can be
    // part of a name, so the bytes are read directly.
    const std::size_t start = m_position;
    std::size_t end = start;
    std::size_t bestLength = 0;
    bool bestHasSemicolon = false;
    TTovikEntityData data{};
    while (end < m_input.size() && end - start <= kMaxReferenceName) {
        const char byte = m_input[end];
        if (byte == ';') {
            const std::string_view name(m_input.data() + start, end - start);
            if (TovikLookupEntity(name, data)) {
                bestLength = end + 1 - start;
                bestHasSemicolon = true;
                first = int32_t(data.First);
                second = data.Second != 0 ? int32_t(data.Second) : -1;
            }
            break;
        }
        if (!IsAsciiAlphanumeric(byte))
            break;
        ++end;
        const std::string_view name(m_input.data() + start, end - start);
        if (TovikIsLegacyEntity(name) && TovikLookupEntity(name, data)) {
            bestLength = end - start;
            first = int32_t(data.First);
            second = data.Second != 0 ? int32_t(data.Second) : -1;
        }
    }
    if (bestLength == 0) {
        first = -1;
        second = -1;
        return;
    }
    // In an attribute, a legacy name followed by "=" or a letter or digit is text ("?a=1&copy=2"),
    // for historical reasons.
    if (inAttribute && !bestHasSemicolon && start + bestLength < m_input.size()) {
        const char next = m_input[start + bestLength];
        if (next == '=' || IsAsciiAlphanumeric(next)) {
            first = -1;
            second = -1;
            return;
        }
    }
    // Whatever was read past the match is read again as text.
    m_position = start + bestLength;
}

void TTovikTokenizer::EmitCharRef() {
    int32_t first;
    int32_t second;
    ConsumeCharRef(0, false, first, second);
    if (first < 0) {
        EmitChar('&');
        return;
    }
    EmitChar(first);
    if (second >= 0)
        AppendCodePoint(m_token->Data, second);
}

void TTovikTokenizer::AppendCharRefToValue(int32_t additionalAllowed) {
    int32_t first;
    int32_t second;
    ConsumeCharRef(additionalAllowed, true, first, second);
    if (first < 0) {
        m_attrValue.push_back('&');
        return;
    }
    AppendCodePoint(m_attrValue, first);
    if (second >= 0)
        AppendCodePoint(m_attrValue, second);
}

// ---------------------------------------------------------------------------------------------
// The states

bool TTovikTokenizer::EndTagNameStep(TTovikLexState textState) {
    const int32_t c = m_current;
    if (IsSpace(c) && IsAppropriateEndTag()) {
        m_state = lsBeforeAttributeName;
        return false;
    }
    if (c == '/' && IsAppropriateEndTag()) {
        m_state = lsSelfClosingStartTag;
        return false;
    }
    if (c == '>' && IsAppropriateEndTag()) {
        m_state = lsData;
        EmitTag();
        return true;
    }
    if (TovikIsAsciiLetter(c)) {
        m_tagName.push_back(char(TovikToLower(c)));
        m_tempBuffer.push_back(char(c));
        return false;
    }
    // Not an end tag of the open element: "</" and the letters read so far are text.
    EmitText('<', "</");
    m_token->Data.append(m_tempBuffer);
    Reconsume(textState);
    return true;
}

// Flattened: every routine it calls from this file (the input reads, the emitters, the string
// appends of the standard library) is inlined into the state machine. Left to itself the compiler
// keeps them out of line in this large function, and a call per character costs a third of the
// throughput on running text.
[[gnu::flatten]] bool TTovikTokenizer::NextToken(TTovikToken& token) {
    token.Clear();
    m_token = &token;
    for (;;) {
        if (m_reconsume)
            m_reconsume = false;
        else
            Advance();
        const int32_t c = m_current;

        switch (m_state) {
        case lsData:
            if (c == '&') {
                EmitCharRef();
                return true;
            }
            if (c == '<') {
                m_state = lsTagOpen;
                break;
            }
            if (c == kEndOfInput) {
                EmitEOF();
                return true;
            }
            // A NUL stays code point 0 with empty data for the tree builder.
            EmitChar(c);
            return true;

        case lsRcdata:
        case lsRawtext:
        case lsScriptData:
        case lsPlaintext:
            if (c == '&' && m_state == lsRcdata) {
                EmitCharRef();
                return true;
            }
            if (c == '<' && m_state != lsPlaintext) {
                m_state = m_state == lsRcdata    ? lsRcdataLessThanSign
                          : m_state == lsRawtext ? lsRawtextLessThanSign
                                                 : lsScriptDataLessThanSign;
                break;
            }
            if (c == kEndOfInput) {
                EmitEOF();
                return true;
            }
            EmitChar(c == 0 ? kReplacement : c);
            return true;

        case lsTagOpen:
            if (c == '!') {
                // The "!" stays the current character, so the look-ahead starts after it.
                Reconsume(lsMarkupDeclarationOpen);
            } else if (c == '/') {
                m_state = lsEndTagOpen;
            } else if (TovikIsAsciiLetter(c)) {
                StartNewTag(true);
                Reconsume(lsTagName);
            } else if (c == '?') {
                m_comment.clear();
                Reconsume(lsBogusComment);
            } else {
                EmitChar('<');
                Reconsume(lsData);
                return true;
            }
            break;

        case lsEndTagOpen:
            if (TovikIsAsciiLetter(c)) {
                StartNewTag(false);
                Reconsume(lsTagName);
            } else if (c == '>') {
                m_state = lsData;
            } else if (c == kEndOfInput) {
                EmitText('<', "</");
                Reconsume(lsData);
                return true;
            } else {
                m_comment.clear();
                Reconsume(lsBogusComment);
            }
            break;

        case lsTagName:
            // The letters of a name come in runs; they are taken here without going round the loop.
            for (int32_t d = c;;) {
                if (IsSpace(d)) {
                    m_state = lsBeforeAttributeName;
                    break;
                }
                if (d == '/') {
                    m_state = lsSelfClosingStartTag;
                    break;
                }
                if (d == '>') {
                    m_state = lsData;
                    EmitTag();
                    return true;
                }
                if (d == kEndOfInput) {
                    // The tag is dropped.
                    EmitEOF();
                    return true;
                }
                AppendNameChar(m_tagName, d);
                Advance();
                d = m_current;
            }
            break;

        case lsRcdataLessThanSign:
        case lsRawtextLessThanSign:
        case lsScriptDataLessThanSign:
            if (c == '/') {
                m_tempBuffer.clear();
                m_state = TTovikLexState(m_state + 1); // the end tag open state of the same text
                break;
            }
            if (c == '!' && m_state == lsScriptDataLessThanSign) {
                m_state = lsScriptDataEscapeStart;
                EmitText('<', "<!");
                return true;
            }
            EmitChar('<');
            Reconsume(TextStateOf(m_state));
            return true;

        case lsRcdataEndTagOpen:
        case lsRawtextEndTagOpen:
        case lsScriptDataEndTagOpen:
        case lsScriptDataEscapedEndTagOpen:
            if (TovikIsAsciiLetter(c)) {
                StartNewTag(false);
                Reconsume(TTovikLexState(m_state + 1)); // the end tag name state of the same text
                break;
            }
            EmitText('<', "</");
            Reconsume(TextStateOf(m_state));
            return true;

        case lsRcdataEndTagName:
        case lsRawtextEndTagName:
        case lsScriptDataEndTagName:
        case lsScriptDataEscapedEndTagName:
            if (EndTagNameStep(TextStateOf(m_state)))
                return true;
            break;

        case lsScriptDataEscapeStart:
        case lsScriptDataEscapeStartDash:
            // The two states differ only in where a dash leads.
            if (c == '-') {
                m_state =
                    m_state == lsScriptDataEscapeStart ? lsScriptDataEscapeStartDash : lsScriptDataEscapedDashDash;
                EmitChar('-');
                return true;
            }
            Reconsume(lsScriptData);
            break;

        case lsScriptDataEscaped:
        case lsScriptDataEscapedDash:
        case lsScriptDataEscapedDashDash:
        case lsScriptDataDoubleEscaped:
        case lsScriptDataDoubleEscapedDash:
        case lsScriptDataDoubleEscapedDashDash: {
            // The escaped and the double-escaped states come in threes (no dash, one dash, two
            // dashes just seen) that differ only in what "<" does.
            const bool isDouble = m_state >= lsScriptDataDoubleEscaped;
            const TTovikLexState plain = isDouble ? lsScriptDataDoubleEscaped : lsScriptDataEscaped;
            const int dashes = m_state - plain;
            if (c == '-') {
                m_state = TTovikLexState(plain + std::min(dashes + 1, 2));
                EmitChar('-');
                return true;
            }
            if (c == '<') {
                if (!isDouble) {
                    m_state = lsScriptDataEscapedLessThanSign;
                    break;
                }
                m_state = lsScriptDataDoubleEscapedLessThanSign;
                EmitChar('<');
                return true;
            }
            if (c == '>' && dashes == 2) {
                m_state = lsScriptData;
                EmitChar('>');
                return true;
            }
            if (c == kEndOfInput) {
                EmitEOF();
                return true;
            }
            m_state = plain;
            EmitChar(c == 0 ? kReplacement : c);
            return true;
        }

        case lsScriptDataEscapedLessThanSign:
            if (c == '/') {
                m_tempBuffer.clear();
                m_state = lsScriptDataEscapedEndTagOpen;
                break;
            }
            if (TovikIsAsciiLetter(c)) {
                m_tempBuffer.clear();
                EmitChar('<');
                Reconsume(lsScriptDataDoubleEscapeStart);
                return true;
            }
            EmitChar('<');
            Reconsume(lsScriptDataEscaped);
            return true;

        case lsScriptDataDoubleEscapeStart:
        case lsScriptDataDoubleEscapeEnd: {
            // The two states differ only in which way "script" switches.
            const bool start = m_state == lsScriptDataDoubleEscapeStart;
            if (IsSpace(c) || c == '/' || c == '>') {
                const bool isScript = TovikStrEqualNoCase(m_tempBuffer, "script");
                if (start)
                    m_state = isScript ? lsScriptDataDoubleEscaped : lsScriptDataEscaped;
                else
                    m_state = isScript ? lsScriptDataEscaped : lsScriptDataDoubleEscaped;
                EmitChar(c);
                return true;
            }
            if (TovikIsAsciiLetter(c)) {
                // The buffer keeps the letters as typed; the test above folds them.
                m_tempBuffer.push_back(char(c));
                EmitChar(c);
                return true;
            }
            Reconsume(start ? lsScriptDataEscaped : lsScriptDataDoubleEscaped);
            break;
        }

        case lsScriptDataDoubleEscapedLessThanSign:
            if (c == '/') {
                m_tempBuffer.clear();
                m_state = lsScriptDataDoubleEscapeEnd;
                EmitChar('/');
                return true;
            }
            Reconsume(lsScriptDataDoubleEscaped);
            break;

        case lsBeforeAttributeName:
            if (IsSpace(c))
                break;
            if (c == '/' || c == '>' || c == kEndOfInput) {
                Reconsume(lsAfterAttributeName);
                break;
            }
            StartNewAttribute();
            if (c == '=') {
                // An attribute may start with "=": it becomes part of the name.
                m_attrName.push_back('=');
                m_state = lsAttributeName;
                break;
            }
            Reconsume(lsAttributeName);
            break;

        case lsAttributeName:
            // The name is folded to lower case as it grows, so it is complete when the state ends.
            for (int32_t d = c;;) {
                if (IsSpace(d) || d == '/' || d == '>' || d == kEndOfInput) {
                    Reconsume(lsAfterAttributeName);
                    break;
                }
                if (d == '=') {
                    m_state = lsBeforeAttributeValue;
                    break;
                }
                AppendNameChar(m_attrName, d);
                Advance();
                d = m_current;
            }
            break;

        case lsAfterAttributeName:
            if (IsSpace(c))
                break;
            if (c == '/') {
                FinishAttr();
                m_state = lsSelfClosingStartTag;
                break;
            }
            if (c == '=') {
                m_state = lsBeforeAttributeValue;
                break;
            }
            if (c == '>') {
                FinishAttr();
                m_state = lsData;
                EmitTag();
                return true;
            }
            if (c == kEndOfInput) {
                // The tag is dropped.
                FinishAttr();
                EmitEOF();
                return true;
            }
            FinishAttr();
            StartNewAttribute();
            Reconsume(lsAttributeName);
            break;

        case lsBeforeAttributeValue:
            if (IsSpace(c))
                break;
            if (c == '"') {
                m_state = lsAttributeValueDoubleQuoted;
            } else if (c == '\'') {
                m_state = lsAttributeValueSingleQuoted;
            } else if (c == '>') {
                FinishAttr();
                m_state = lsData;
                EmitTag();
                return true;
            } else {
                Reconsume(lsAttributeValueUnquoted);
            }
            break;

        case lsAttributeValueDoubleQuoted:
        case lsAttributeValueSingleQuoted: {
            const int32_t quote = m_state == lsAttributeValueDoubleQuoted ? U'"' : U'\'';
            for (int32_t d = c;;) {
                if (d == quote) {
                    FinishAttr();
                    m_state = lsAfterAttributeValueQuoted;
                    break;
                }
                if (d == '&') {
                    AppendCharRefToValue(quote);
                } else if (d == kEndOfInput) {
                    // The tag is dropped.
                    FinishAttr();
                    EmitEOF();
                    return true;
                } else {
                    AppendDataChar(m_attrValue, d);
                }
                Advance();
                d = m_current;
            }
            break;
        }

        case lsAttributeValueUnquoted:
            for (int32_t d = c;;) {
                if (IsSpace(d)) {
                    FinishAttr();
                    m_state = lsBeforeAttributeName;
                    break;
                }
                if (d == '>') {
                    FinishAttr();
                    m_state = lsData;
                    EmitTag();
                    return true;
                }
                if (d == kEndOfInput) {
                    FinishAttr();
                    EmitEOF();
                    return true;
                }
                if (d == '&')
                    AppendCharRefToValue('>');
                else
                    AppendDataChar(m_attrValue, d);
                Advance();
                d = m_current;
            }
            break;

        case lsAfterAttributeValueQuoted:
            if (IsSpace(c)) {
                m_state = lsBeforeAttributeName;
            } else if (c == '/') {
                m_state = lsSelfClosingStartTag;
            } else if (c == '>') {
                m_state = lsData;
                EmitTag();
                return true;
            } else if (c == kEndOfInput) {
                EmitEOF();
                return true;
            } else {
                Reconsume(lsBeforeAttributeName);
            }
            break;

        case lsSelfClosingStartTag:
            if (c == '>') {
                m_selfClosing = true;
                m_state = lsData;
                EmitTag();
                return true;
            }
            if (c == kEndOfInput) {
                EmitEOF();
                return true;
            }
            Reconsume(lsBeforeAttributeName);
            break;

        case lsBogusComment:
            for (int32_t d = c;;) {
                if (d == '>' || d == kEndOfInput) {
                    m_state = lsData;
                    EmitComment();
                    return true;
                }
                AppendDataChar(m_comment, d);
                Advance();
                d = m_current;
            }

        case lsMarkupDeclarationOpen:
            // The current character is the "!"; the position is just after it.
            if (MatchAhead("--", false)) {
                ConsumeAhead(2);
                m_comment.clear();
                m_state = lsCommentStart;
            } else if (MatchAhead("doctype", true)) {
                ConsumeAhead(7);
                m_doctypeName.clear();
                m_publicIdentifier.clear();
                m_systemIdentifier.clear();
                m_forceQuirks = false;
                m_state = lsDoctype;
            } else if (m_foreignContext && MatchAhead("[CDATA[", false)) {
                ConsumeAhead(7);
                m_state = lsCdataSection;
            } else {
                // The bogus comment's first character is the one after the "!".
                m_comment.clear();
                m_state = lsBogusComment;
            }
            break;

        case lsCommentStart:
            if (c == '-') {
                m_state = lsCommentStartDash;
            } else if (c == '>') {
                m_state = lsData;
                EmitComment();
                return true;
            } else {
                Reconsume(lsComment);
            }
            break;

        case lsCommentStartDash:
            if (c == '-') {
                m_state = lsCommentEnd;
            } else if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitComment();
                return true;
            } else {
                m_comment.push_back('-');
                Reconsume(lsComment);
            }
            break;

        case lsComment:
            // Differs from the standard: there are no comment less-than sign states; they only
            // report nested comments, and the comment text comes out the same without them.
            for (int32_t d = c;;) {
                if (d == '-') {
                    m_state = lsCommentEndDash;
                    break;
                }
                if (d == kEndOfInput) {
                    EmitComment();
                    return true;
                }
                AppendDataChar(m_comment, d);
                Advance();
                d = m_current;
            }
            break;

        case lsCommentEndDash:
            if (c == '-') {
                m_state = lsCommentEnd;
            } else if (c == kEndOfInput) {
                EmitComment();
                return true;
            } else {
                m_comment.push_back('-');
                Reconsume(lsComment);
            }
            break;

        case lsCommentEnd:
            if (c == '>') {
                m_state = lsData;
                EmitComment();
                return true;
            }
            if (c == '!') {
                m_state = lsCommentEndBang;
            } else if (c == '-') {
                m_comment.push_back('-');
            } else if (c == kEndOfInput) {
                EmitComment();
                return true;
            } else {
                m_comment.append("--");
                Reconsume(lsComment);
            }
            break;

        case lsCommentEndBang:
            if (c == '-') {
                m_comment.append("--!");
                m_state = lsCommentEndDash;
            } else if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitComment();
                return true;
            } else {
                m_comment.append("--!");
                Reconsume(lsComment);
            }
            break;

        case lsDoctype:
            if (IsSpace(c)) {
                m_state = lsBeforeDoctypeName;
            } else if (c == kEndOfInput) {
                EmitQuirksDoctype();
                return true;
            } else {
                Reconsume(lsBeforeDoctypeName);
            }
            break;

        case lsBeforeDoctypeName:
            if (IsSpace(c))
                break;
            if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitQuirksDoctype();
                return true;
            }
            AppendNameChar(m_doctypeName, c);
            m_state = lsDoctypeName;
            break;

        case lsDoctypeName:
            if (IsSpace(c)) {
                m_state = lsAfterDoctypeName;
            } else if (c == '>') {
                m_state = lsData;
                EmitDoctype();
                return true;
            } else if (c == kEndOfInput) {
                EmitQuirksDoctype();
                return true;
            } else {
                AppendNameChar(m_doctypeName, c);
            }
            break;

        case lsAfterDoctypeName:
            if (IsSpace(c))
                break;
            if (c == '>') {
                m_state = lsData;
                EmitDoctype();
                return true;
            }
            if (c == kEndOfInput) {
                EmitQuirksDoctype();
                return true;
            }
            if ((c == 'P' || c == 'p') && MatchAhead("ublic", true)) {
                ConsumeAhead(5);
                m_state = lsAfterDoctypePublicKeyword;
            } else if ((c == 'S' || c == 's') && MatchAhead("ystem", true)) {
                ConsumeAhead(5);
                m_state = lsAfterDoctypeSystemKeyword;
            } else {
                // The bogus DOCTYPE state would ignore this character anyway.
                m_forceQuirks = true;
                m_state = lsBogusDoctype;
            }
            break;

        case lsAfterDoctypePublicKeyword:
        case lsBeforeDoctypePublicIdentifier:
        case lsAfterDoctypeSystemKeyword:
        case lsBeforeDoctypeSystemIdentifier: {
            // The keyword states and the before-identifier states of both identifiers, which differ
            // only in the identifier they start.
            const bool isPublic = m_state <= lsBeforeDoctypePublicIdentifier;
            if (IsSpace(c)) {
                m_state = isPublic ? lsBeforeDoctypePublicIdentifier : lsBeforeDoctypeSystemIdentifier;
            } else if (c == '"' || c == '\'') {
                (isPublic ? m_publicIdentifier : m_systemIdentifier).clear();
                if (isPublic)
                    m_state = c == '"' ? lsDoctypePublicIdentifierDoubleQuoted : lsDoctypePublicIdentifierSingleQuoted;
                else
                    m_state = c == '"' ? lsDoctypeSystemIdentifierDoubleQuoted : lsDoctypeSystemIdentifierSingleQuoted;
            } else if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitQuirksDoctype();
                return true;
            } else {
                m_forceQuirks = true;
                Reconsume(lsBogusDoctype);
            }
            break;
        }

        case lsDoctypePublicIdentifierDoubleQuoted:
        case lsDoctypePublicIdentifierSingleQuoted:
        case lsDoctypeSystemIdentifierDoubleQuoted:
        case lsDoctypeSystemIdentifierSingleQuoted: {
            const bool isPublic =
                m_state == lsDoctypePublicIdentifierDoubleQuoted || m_state == lsDoctypePublicIdentifierSingleQuoted;
            const int32_t quote =
                m_state == lsDoctypePublicIdentifierDoubleQuoted || m_state == lsDoctypeSystemIdentifierDoubleQuoted
                    ? U'"'
                    : U'\'';
            if (c == quote) {
                m_state = isPublic ? lsAfterDoctypePublicIdentifier : lsAfterDoctypeSystemIdentifier;
            } else if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitQuirksDoctype();
                return true;
            } else {
                AppendDataChar(isPublic ? m_publicIdentifier : m_systemIdentifier, c);
            }
            break;
        }

        case lsAfterDoctypePublicIdentifier:
        case lsBetweenDoctypePublicAndSystemIdentifiers:
            if (IsSpace(c)) {
                m_state = lsBetweenDoctypePublicAndSystemIdentifiers;
            } else if (c == '>') {
                m_state = lsData;
                EmitDoctype();
                return true;
            } else if (c == '"' || c == '\'') {
                m_systemIdentifier.clear();
                m_state = c == '"' ? lsDoctypeSystemIdentifierDoubleQuoted : lsDoctypeSystemIdentifierSingleQuoted;
            } else if (c == kEndOfInput) {
                EmitQuirksDoctype();
                return true;
            } else {
                m_forceQuirks = true;
                Reconsume(lsBogusDoctype);
            }
            break;

        case lsAfterDoctypeSystemIdentifier:
            if (IsSpace(c))
                break;
            if (c == '>') {
                m_state = lsData;
                EmitDoctype();
                return true;
            }
            if (c == kEndOfInput) {
                EmitQuirksDoctype();
                return true;
            }
            // Not quirks: only the rest up to ">" is ignored.
            Reconsume(lsBogusDoctype);
            break;

        case lsBogusDoctype:
            if (c == '>' || c == kEndOfInput) {
                m_state = lsData;
                EmitDoctype();
                return true;
            }
            break;

        case lsCdataSection:
            // The standard's CDATA section bracket and end states folded into a look-ahead: "]]>"
            // ends the section, any other "]" is text.
            if (c == ']' && MatchAhead("]>", false)) {
                ConsumeAhead(2);
                m_state = lsData;
                break;
            }
            if (c == kEndOfInput) {
                m_state = lsData;
                EmitEOF();
                return true;
            }
            // A NUL stays code point 0, as in the data state.
            EmitChar(c);
            return true;
        }
    }
}
