/*
 * Parses JSON text into a tree of TJsonNode and reports the byte where a syntax error stopped it.
 * ReadJsonFile loads a file and hands it to ParseJson, which runs one TJsonReader, whose methods
 * share the text and a position in it. ReadValue chooses the kind by the first character and calls
 * itself for members and items. Strings come out as UTF-8; an escaped surrogate without its
 * partner is kept in encoded form, and JsonHasLoneSurrogate finds it afterwards.
 */
#include "TestJson.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace {

// A recursive-descent reader over the text; the vectors nest only a few levels deep.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : m_text(text) {}

    bool ReadDocument(TJsonNode& value, std::string& error) {
        // Only white space may follow the value: "1 2" fails at byte 2.
        const bool ok = ReadValue(value) && (SkipSpace(), m_position == m_text.size());
        if (!ok)
            error = "JSON syntax error at byte " + std::to_string(m_position);
        return ok;
    }

private:
    void SkipSpace() {
        while (m_position < m_text.size() && (m_text[m_position] == ' ' || m_text[m_position] == '\t' ||
                                              m_text[m_position] == '\n' || m_text[m_position] == '\r'))
            ++m_position;
    }

    // On a mismatch only white space has been passed, so the caller can try another character.
    bool Take(char c) {
        SkipSpace();
        if (m_position < m_text.size() && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    bool TakeWord(std::string_view word) {
        if (m_text.substr(m_position, word.size()) != word)
            return false;
        m_position += word.size();
        return true;
    }

    bool ReadHex4(unsigned& value) {
        // The position never exceeds the size, so the subtraction cannot wrap.
        if (m_text.size() - m_position < 4)
            return false;
        const char* begin = m_text.data() + m_position;
        const auto [end, ec] = std::from_chars(begin, begin + 4, value, 16);
        // from_chars stops at the first character that is no hex digit, so "12G4" would give 0x12;
        // the test of end insists on all four.
        if (ec != std::errc() || end != begin + 4)
            return false;
        m_position += 4;
        return true;
    }

    // RFC 8259: a string holds UTF-8 text with its control characters escaped. Takes the character
    // whose first byte lead was just read, checked against the well-formed byte sequences of the
    // Unicode Standard (table 3-7); false for anything else.
    bool TakeCharacter(unsigned char lead, std::string& out) {
        if (lead < 0x20)
            return false;
        out.push_back(static_cast<char>(lead));
        if (lead < 0x80)
            return true;
        size_t following = 0;
        // The range for the first following byte; later ones may be anything from 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            following = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            following = 2;
            // After 0xE0 a byte below 0xA0 would be an overlong form of a value under 0x800; after
            // 0xED one above 0x9F would encode a surrogate.
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            following = 3;
            // After 0xF0 a byte below 0x90 would be an overlong form of a value under 0x10000;
            // after 0xF4 one above 0x8F would exceed 0x10FFFF.
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        // The step resets the bounds, so the narrowed range holds for one byte only.
        for (size_t i = 0; i < following; ++i, low = 0x80, high = 0xBF) {
            if (m_position >= m_text.size())
                return false;
            const unsigned char next = static_cast<unsigned char>(m_text[m_position]);
            if (next < low || next > high)
                return false;
            out.push_back(static_cast<char>(next));
            ++m_position;
        }
        return true;
    }

    // White space is skipped before the opening quote only. Text that ends before the closing
    // quote gives false.
    bool ReadString(std::string& out) {
        if (!Take('"'))
            return false;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position++];
            if (c == '"')
                return true;
            if (c != '\\') {
                if (!TakeCharacter(static_cast<unsigned char>(c), out))
                    return false;
                continue;
            }
            if (m_position >= m_text.size())
                return false;
            const char escape = m_text[m_position++];
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.push_back(escape);
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                unsigned code;
                if (!ReadHex4(code))
                    return false;
                // A high surrogate followed by an escaped low surrogate is one code point.
                if (code >= 0xD800 && code <= 0xDBFF && m_text.substr(m_position, 2) == "\\u") {
                    const std::size_t save = m_position;
                    m_position += 2;
                    unsigned low;
                    if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF)
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    else
                        m_position = save;
                }
                AppendJsonCodePoint(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // The position moves by the length that from_chars used. On failure, also for a number out of
    // range, it stays at the start, where the error is then reported.
    bool ReadNumber(double& out) {
        const char* begin = m_text.data() + m_position;
        const auto [end, ec] = std::from_chars(begin, m_text.data() + m_text.size(), out);
        if (ec != std::errc())
            return false;
        m_position += std::size_t(end - begin);
        return true;
    }

    // Expects a fresh node, since members, items and string bytes are appended to what it holds.
    bool ReadValue(TJsonNode& value) {
        SkipSpace();
        if (m_position >= m_text.size())
            return false;
        const char c = m_text[m_position];
        if (c == '{') {
            value.Kind = TJsonNode::Object;
            ++m_position;
            if (Take('}'))
                return true;
            do {
                std::string name;
                TJsonNode member;
                if (!ReadString(name) || !Take(':') || !ReadValue(member))
                    return false;
                value.Members.push_back({std::move(name), std::move(member)});
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            value.Kind = TJsonNode::Array;
            ++m_position;
            if (Take(']'))
                return true;
            // A comma must be followed by another item: in "[1,]" the "]" is tried as a value and
            // fails as a number.
            do {
                value.Items.emplace_back();
                if (!ReadValue(value.Items.back()))
                    return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            value.Kind = TJsonNode::String;
            return ReadString(value.StringValue);
        }
        if (TakeWord("true") || TakeWord("false")) {
            value.Kind = TJsonNode::Bool;
            // c still holds the word's first letter, although the position is past the word.
            value.BoolValue = c == 't';
            return true;
        }
        if (TakeWord("null")) {
            value.Kind = TJsonNode::Null;
            return true;
        }
        // Whatever matched nothing above is tried as a number, so a broken word such as "nul"
        // fails here.
        value.Kind = TJsonNode::Number;
        return ReadNumber(value.NumberValue);
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

// Members keep the order of the text, and repeated names are all stored; the first one wins here.
// The pointer is good only as long as Members is not changed.
const TJsonNode* TJsonNode::Find(std::string_view name) const {
    for (const auto& [memberName, member] : Members)
        if (memberName == name)
            return &member;
    return nullptr;
}

bool ParseJson(std::string_view text, TJsonNode& value, std::string& error) {
    // Clears earlier contents, which the reader would otherwise append to. After a failure value
    // holds the part read so far.
    value = TJsonNode();
    return TJsonReader(text).ReadDocument(value, error);
}

bool ReadJsonFile(const std::string& path, TJsonNode& value, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // The extra parentheses keep this from being taken for a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParseJson(text, value, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The leading byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
// Surrogates are encoded like other values, so 0xD800 becomes ED A0 80.
void AppendJsonCodePoint(std::string& text, unsigned codePoint) {
    if (codePoint < 0x80) {
        text.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(char(0xC0 | (codePoint >> 6)));
        text.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        text.push_back(char(0xE0 | (codePoint >> 12)));
        text.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(char(0xF0 | (codePoint >> 18)));
        text.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        text.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

// Surrogates, 0xD800 to 0xDFFF, encode as 0xED and a second byte from 0xA0 on, while well-formed
// text has at most 0x9F there. 0xED is no continuation byte, so a match cannot begin inside a
// character.
bool JsonHasLoneSurrogate(std::string_view text) {
    // Written as i + 1 < size because size - 1 would wrap for empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0)
            return true;
    return false;
}
