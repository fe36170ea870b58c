/*
 * Builds a tree of JSON values and prints it as indented text. Each value carries a kind that
 * selects which of its stores counts: text for strings and literals, members for objects, elements
 * for arrays. Add takes children by value, so a tree owns its whole content, and returns the
 * parent for chaining. FormatJSON starts at level 0, and Write appends to one shared string,
 * calling itself one level deeper for each child.
 */
#include "Platform.Json.h"

#include <stdexcept>

namespace {

// text in double quotes with JSON's escapes; bytes from 127 up (UTF-8) and "/" stand unchanged.
void WriteString(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 32) {
                out += "\\u00";
                out += kHex[static_cast<unsigned char>(c) >> 4];
                out += kHex[static_cast<unsigned char>(c) & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Indent(std::string& out, int level) {
    out.append(static_cast<size_t>(level) * 2, ' ');
}

} // namespace

TJsonValue::TJsonValue(std::string text) : m_kind(TKind::String), m_text(std::move(text)) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a standard conversion and std::string a user-defined one.
TJsonValue::TJsonValue(const char* text) : TJsonValue(std::string(text)) {}
TJsonValue::TJsonValue(bool value) : m_kind(TKind::Literal), m_text(value ? "true" : "false") {}
TJsonValue::TJsonValue(int64_t value) : m_kind(TKind::Literal), m_text(std::to_string(value)) {}
TJsonValue::TJsonValue(uint64_t value) : m_kind(TKind::Literal), m_text(std::to_string(value)) {}
TJsonValue TJsonValue::Object() {
    return TJsonValue(TKind::Object);
}
TJsonValue TJsonValue::Array() {
    return TJsonValue(TKind::Array);
}

TJsonValue& TJsonValue::Add(std::string name, TJsonValue value) {
    if (m_kind != TKind::Object)
        throw std::logic_error("JSON: a member added to something that is no object");
    // Names are not compared with those already present: a repeated name is written twice, in the
    // order added.
    m_members.emplace_back(std::move(name), std::move(value));
    return *this;
}

TJsonValue& TJsonValue::Add(TJsonValue value) {
    if (m_kind != TKind::Array)
        throw std::logic_error("JSON: an element added to something that is no array");
    m_elements.push_back(std::move(value));
    return *this;
}

std::string TJsonValue::FormatJSON() const {
    std::string out;
    Write(out, 0);
    return out;
}

// The opening bracket continues the caller's line without indentation; level serves only the lines
// after it. At level 0 a member's line starts with two spaces and the closing bracket with none.
void TJsonValue::Write(std::string& out, int level) const {
    switch (m_kind) {
    case TKind::Literal:
        out += m_text;
        break;
    case TKind::String:
        WriteString(out, m_text);
        break;
    case TKind::Object:
        if (m_members.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        for (size_t i = 0; i < m_members.size(); ++i) {
            Indent(out, level + 1);
            WriteString(out, m_members[i].first);
            out += " : ";
            m_members[i].second.Write(out, level + 1);
            out += i + 1 < m_members.size() ? ",\n" : "\n";
        }
        Indent(out, level);
        out += '}';
        break;
    case TKind::Array:
        out += "[\n";
        for (size_t i = 0; i < m_elements.size(); ++i) {
            Indent(out, level + 1);
            m_elements[i].Write(out, level + 1);
            out += i + 1 < m_elements.size() ? ",\n" : "\n";
        }
        Indent(out, level);
        out += ']';
        break;
    }
}
