// A small JSON writer: objects and arrays of strings, Booleans and 64-bit integers, written
// pretty-printed with two spaces per level and " : " between a member's name and its value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TJsonValue {
public:
    TJsonValue(std::string text);
    TJsonValue(const char* text);
    TJsonValue(bool value);
    TJsonValue(int64_t value);
    TJsonValue(uint64_t value);
    static TJsonValue Object();
    static TJsonValue Array();

    // Appends a member to an object.
    TJsonValue& Add(std::string name, TJsonValue value);
    // Appends an element to an array.
    TJsonValue& Add(TJsonValue value);

    // The value as formatted JSON text, without a final line feed. Members and elements stand one to
    // a line, indented two spaces for each level; an empty object is "{}", an empty array "[", a
    // line feed and "]".
    std::string FormatJSON() const;

private:
    enum class TKind { Literal, String, Object, Array };
    explicit TJsonValue(TKind kind) : m_kind(kind) {}
    void Write(std::string& out, int level) const;

    TKind m_kind;
    std::string m_text; // the string, or the literal's JSON text
    std::vector<std::pair<std::string, TJsonValue>> m_members;
    std::vector<TJsonValue> m_elements;
};
