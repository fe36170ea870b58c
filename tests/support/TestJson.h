// A small JSON reader for the public conformance vectors (html5lib-tests, css-parsing-tests) and
// the console program's output. It reads RFC 8259 JSON into a tree of values, strictly: strings must
// be well-formed UTF-8 without raw control characters; object members keep their order.
//
// Strings are UTF-8. A "\uD800"-style escape that is not half of a surrogate pair is kept in the
// generalised form of UTF-8 (three bytes ED A0..BF xx), which well-formed UTF-8 never holds, so a
// test can tell such texts apart with JsonHasLoneSurrogate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TJsonMember;

struct TJsonNode {
    enum TKind { Null, Bool, Number, String, Array, Object };

    TKind Kind = Null;
    bool BoolValue = false;
    double NumberValue = 0;
    std::string StringValue;
    std::vector<TJsonNode> Items;     // array elements
    std::vector<TJsonMember> Members; // object members in order

    bool IsNull() const { return Kind == Null; }
    // The member named name, or null when this is no object or has no such member.
    const TJsonNode* Find(std::string_view name) const;
};

struct TJsonMember {
    std::string Name;
    TJsonNode Value;
};

// Parses text; false (with a message in error) when it is not one JSON value.
bool ParseJson(std::string_view text, TJsonNode& value, std::string& error);

// Reads and parses a file; false with a message when it cannot be read or parsed.
bool ReadJsonFile(const std::string& path, TJsonNode& value, std::string& error);

// Appends the UTF-8 (or, for a lone surrogate, generalised UTF-8) form of a code point.
void AppendJsonCodePoint(std::string& text, unsigned codePoint);

// Whether text holds a surrogate in the generalised UTF-8 form.
bool JsonHasLoneSurrogate(std::string_view text);
