// Small byte-level text routines shared by the whole engine: trimming, ASCII case folding and
// comparison, the ";"-separated keyword lists that give keyword values their numbers, splitting of
// attribute and style texts, bracket matching, number prefixes and the HTML legacy colour form.
//
// Every routine works on bytes of UTF-8 text and folds ASCII letters (A-Z, a-z) only. Positions are
// 0-based byte offsets into the text; "not found" is std::string::npos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The white space of CSS and HTML: space, line feed, carriage return, tab and form feed.
inline constexpr std::string_view kTovikWhiteSpace = " \n\r\t\f";

// Removes every leading and trailing byte that occurs in chars; a text made only of such bytes gives
// the empty text. The result is a view into text.
std::string_view TovikTrim(std::string_view text, std::string_view chars);

// ASCII character classes. c is a byte or a code point: a byte of 0x80 or above (negative as a char)
// and every code point beyond ASCII belong to none of them.
constexpr bool TovikIsDigit(int32_t c) {
    return c >= '0' && c <= '9';
}

// Setting bit 5 turns A-Z into a-z and moves no other value into a-z.
constexpr bool TovikIsAsciiLetter(int32_t c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// The value of c as a digit of base 10 or 16 (0-9, and for base 16 also a-f and A-F); -1 when c is
// no such digit.
constexpr int32_t TovikDigitValue(int32_t c, int32_t base) {
    if (TovikIsDigit(c))
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte up to 32: space or a control character, which the SVG and font-family readers take as
// blank.
constexpr bool TovikIsBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Removes every byte up to 32 at both ends. The result is a view into text.
std::string_view TovikTrimBlanks(std::string_view text);

// A-Z become a-z, every other byte stays. The rvalue overload works in place, so a text handed over
// with std::move is returned without a copy.
std::string TovikLowerCase(std::string_view text);
std::string TovikLowerCase(std::string&& text);
std::string TovikLowerCase(const char* text);

// 65-90 ('A'-'Z') become 97-122; other values pass unchanged.
constexpr int32_t TovikToLower(int32_t code) {
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

// Equal lengths and equal bytes after folding A-Z on both sides.
bool TovikEqualI(std::string_view a, std::string_view b);

// Equal lengths and each byte of text, with A-Z folded, equals the byte of lowerName. lowerName is
// not folded, so it must already be in lower case.
bool TovikStrEqualNoCase(std::string_view text, std::string_view lowerName);

// Whether sub occurs byte for byte at position of text. A position of 0 or more is a byte offset
// (text.size() is just after the last byte). A negative position counts from the end: -1 is the
// last byte, -2 the one before it, -text.size() the first. A position that still lies before the
// first byte gives false, and so does a sub that would run past the end; an empty sub matches at
// every position from 0 to text.size(). TovikMatch(text, -ptrdiff_t(sub.size()), sub) tests
// whether text ends with a non-empty sub.
bool TovikMatch(std::string_view text, std::ptrdiff_t position, std::string_view sub);

// Whether length equals name.size() and the length bytes of text from position equal name. The
// caller guarantees that position + length lies inside text.
bool TovikCompareAt(std::string_view text, std::size_t position, std::size_t length, std::string_view name);

// The 0-based index of the first item of list (items separated by the delimiter byte) that equals
// name byte for byte; defaultValue when name or list is empty or nothing matches. Empty items never
// match and a trailing delimiter adds no item. Lists hold lower-case keywords: lower-case name first.
int32_t TovikValueIndex(std::string_view name, std::string_view list, int32_t defaultValue = -1, char delimiter = ';');

// Whether name is an item of list (TovikValueIndex with default -1 gives 0 or more).
bool TovikValueInList(std::string_view name, std::string_view list, char delimiter = ';');

// Scans text from position (normally the opening bracket): each open byte adds one level and each
// close byte ends one. Returns the offset of the close byte that ends level 1, or std::string::npos
// when position lies beyond the end or no such byte follows.
std::size_t TovikFindCloseBracket(std::string_view text, std::size_t position, char open, char close);

// Splits text into pieces that are appended to list (which is not cleared). Pieces end at a byte of
// delimiters or keptDelimiters; a byte of keptDelimiters is also appended as an item of its own.
// A byte of quotes starts a section that a delimiter does not split: "(" runs to its matching ")",
// "[" to "]" and "{" to "}" (nesting counted), any other quote byte to its next occurrence; an
// unclosed section runs to the end of the text. Pieces keep their quotes, are not trimmed, and
// empty pieces are dropped. Nothing happens when text is empty or both delimiter sets are empty.
void TovikSplitString(std::string_view text, std::vector<std::string>& list, std::string_view delimiters,
                      std::string_view keptDelimiters, std::string_view quotes);

// The leading run of digits 0-9 (possibly empty); a view into text.
std::string_view TovikExtractInteger(std::string_view text);

// The leading run of digits 0-9 and "." (possibly empty; every point in the run belongs to it).
std::string_view TovikExtractFloat(std::string_view text);

// A decimal number that fills the whole text: an optional sign, digits with at most one point (one
// digit at least), and an optional exponent ("e" or "E", an optional sign, digits). False, with
// value 0, for anything else, blanks and the spellings "inf" and "nan" included. A number beyond
// the range of a double gives true with value 0: right for an underflow; callers that can meet an
// overflow catch it first or read it as 0 too. Read without the C locale.
bool TovikParseStrictDecimal(std::string_view text, double& value);

// The HTML legacy colour form of attributes such as bgcolor. The text is trimmed of white space;
// exactly 3 or 6 hexadecimal digits become "#" and six digits (each of 3 digits preceded by "0",
// so abc gives #0a0b0c; letters keep their case). Any other text is returned trimmed.
std::string TovikLegacyColor(std::string_view text);
