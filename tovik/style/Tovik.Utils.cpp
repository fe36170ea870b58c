/*
 * ASCII folding, comparison, list lookup, splitting and number reading over raw bytes, with no
 * state kept between calls. The routines build on one another: the case-blind comparisons share
 * one folding helper, keyword lookup compares each item in place without copying it, and the
 * splitter finds the end of bracketed sections with the same level counter that callers can use
 * directly. Trimming and prefix extraction return views, so their results are valid only as long
 * as the caller's bytes; lower-casing and splitting produce strings of their own.
 */
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>

namespace {

// Bytes of 0x80 and above fall outside A-Z whether char is signed or not, so multi-byte UTF-8
// sequences pass through unchanged and the C locale plays no part.
constexpr char LowerByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

void LowerInPlace(std::string& text) {
    for (char& c : text)
        c = LowerByte(c);
}

// The offset of the byte that closes the quoted section opened at offset open, or npos.
std::size_t QuoteEnd(std::string_view text, std::size_t open) {
    // The bracket cases start at open itself, so that the opener raises the level to 1. The
    // default case starts one byte later, or the quote would be found as its own end.
    switch (text[open]) {
    case '(':
        return TovikFindCloseBracket(text, open, '(', ')');
    case '[':
        return TovikFindCloseBracket(text, open, '[', ']');
    case '{':
        return TovikFindCloseBracket(text, open, '{', '}');
    default:
        return text.find(text[open], open + 1);
    }
}

} // namespace

std::string_view TovikTrim(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    // Some byte outside chars exists at this point, so last cannot be npos and is at least first.
    // With blanks trimmed from "  ab ", first is 2 and last is 3, which gives length 2.
    const std::size_t last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

std::string_view TovikTrimBlanks(std::string_view text) {
    while (!text.empty() && TovikIsBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && TovikIsBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string TovikLowerCase(std::string_view text) {
    std::string result(text);
    LowerInPlace(result);
    return result;
}

std::string TovikLowerCase(std::string&& text) {
    LowerInPlace(text);
    return std::move(text);
}

// Without this overload a string literal would convert equally well to string_view and to
// std::string, and the call would be ambiguous. text must be a zero-terminated string, not null.
std::string TovikLowerCase(const char* text) {
    return TovikLowerCase(std::string_view(text));
}

bool TovikEqualI(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerByte(a[i]) != LowerByte(b[i]))
            return false;
    return true;
}

bool TovikStrEqualNoCase(std::string_view text, std::string_view lowerName) {
    if (text.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (LowerByte(text[i]) != lowerName[i])
            return false;
    return true;
}

bool TovikMatch(std::string_view text, std::ptrdiff_t position, std::string_view sub) {
    const auto size = static_cast<std::ptrdiff_t>(text.size());
    // With 5 bytes of text, -3 becomes 2. A suffix longer than the text stays negative here and is
    // refused by the next test.
    if (position < 0)
        position += size;
    // These tests come before compare, which throws for a position past the end. Subtracting
    // position from size keeps the length test free of overflow.
    if (position < 0 || position > size || static_cast<std::ptrdiff_t>(sub.size()) > size - position)
        return false;
    return text.compare(static_cast<std::size_t>(position), sub.size(), sub) == 0;
}

bool TovikCompareAt(std::string_view text, std::size_t position, std::size_t length, std::string_view name) {
    return length == name.size() && text.compare(position, length, name) == 0;
}

int32_t TovikValueIndex(std::string_view name, std::string_view list, int32_t defaultValue, char delimiter) {
    if (name.empty() || list.empty())
        return defaultValue;
    int32_t index = 0;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(delimiter, start);
        if (end == std::string_view::npos)
            end = list.size();
        if (TovikCompareAt(list, start, end - start, name))
            return index;
        // Empty items match nothing but still take a number: in "a;;b" the item b has index 2.
        // Inserting or removing an item therefore renumbers all that follow it.
        ++index;
        start = end + 1;
    }
    return defaultValue;
}

bool TovikValueInList(std::string_view name, std::string_view list, char delimiter) {
    return TovikValueIndex(name, list, -1, delimiter) >= 0;
}

std::size_t TovikFindCloseBracket(std::string_view text, std::size_t position, char open, char close) {
    // In "(a(b)c)" scanned from 0, the level reaches 2 at offset 2, the close at 4 brings it back
    // to 1, and the close at 6 is returned.
    std::ptrdiff_t level = 0;
    for (std::size_t i = position; i < text.size(); ++i) {
        if (text[i] == open) {
            ++level;
        } else if (text[i] == close) {
            if (level == 1)
                return i;
            --level;
        }
    }
    return std::string_view::npos;
}

void TovikSplitString(std::string_view text, std::vector<std::string>& list, std::string_view delimiters,
                      std::string_view keptDelimiters, std::string_view quotes) {
    if (text.empty() || (delimiters.empty() && keptDelimiters.empty()))
        return;
    std::string stops;
    // One search over the union finds whichever special byte comes next. A byte that is in both
    // quotes and a delimiter set acts as a quote, because the loop below tests for quotes first.
    stops.append(delimiters).append(keptDelimiters).append(quotes);

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find_first_of(stops, start);
        // Quoted sections do not end the piece; several may follow one another inside it.
        while (stop != std::string_view::npos && quotes.find(text[stop]) != std::string_view::npos) {
            const std::size_t sectionEnd = QuoteEnd(text, stop);
            // With ";" as delimiter and "(" as quote, "x:url(a;b);y" stops at 5, skips to the
            // bracket at 9 and stops again at 10, giving "x:url(a;b)" and "y".
            stop = sectionEnd == std::string_view::npos ? sectionEnd : text.find_first_of(stops, sectionEnd + 1);
        }
        const std::size_t end = stop == std::string_view::npos ? text.size() : stop;
        if (end > start)
            list.emplace_back(text.substr(start, end - start));
        if (stop == std::string_view::npos)
            return;
        // Appended after the piece it ends, so the list keeps the order of the text: "a+b" with
        // "+" kept gives a, + and b.
        if (keptDelimiters.find(text[stop]) != std::string_view::npos)
            list.emplace_back(1, text[stop]);
        start = stop + 1;
    }
}

std::string_view TovikExtractInteger(std::string_view text) {
    const auto end = std::find_if_not(text.begin(), text.end(), [](char c) { return TovikIsDigit(c); });
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

std::string_view TovikExtractFloat(std::string_view text) {
    // Points are not counted, so "1.5.2em" gives "1.5.2", which TovikParseStrictDecimal then
    // refuses.
    const auto end = std::find_if_not(text.begin(), text.end(), [](char c) { return TovikIsDigit(c) || c == '.'; });
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

bool TovikParseStrictDecimal(std::string_view text, double& value) {
    value = 0;
    // The character filter keeps out "inf" and "nan", which from_chars would accept.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
        return false;
    // from_chars takes no leading "+".
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-')
            return false;
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // Tested before the range error, so that trailing bytes make the text invalid even when the
    // number is too large. "1e" fails here, since from_chars stops before an exponent without
    // digits.
    if (end != text.data() + text.size())
        return false;
    if (error == std::errc::result_out_of_range)
        return true;
    if (error != std::errc())
        return false;
    value = parsed;
    return true;
}

std::string TovikLegacyColor(std::string_view text) {
    const std::string_view trimmed = TovikTrim(text, kTovikWhiteSpace);
    const bool hexLength = trimmed.size() == 3 || trimmed.size() == 6;
    // A text with "#" fails the digit test and is returned as it stands, as are colour names.
    if (!hexLength || !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return TovikDigitValue(c, 16) >= 0; }))
        return std::string(trimmed);
    std::string result = "#";
    for (const char digit : trimmed) {
        if (trimmed.size() == 3)
            result += '0';
        result += digit;
    }
    return result;
}
