/*
 * Turns a counter value and a list style into marker text. TovikFormatListCounter picks a routine
 * by style; the alphabetic ones share AlphaDigits, which yields letter indexes that are then
 * mapped to bytes or to UTF-8, while roman numerals come from a table walked from the top. The
 * list styles fall back to Decimal for a value their system cannot write. No state is kept between
 * calls.
 */
#include "Tovik.NumCvt.h"

#include "Tovik.Utf8.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

constexpr std::string_view kLatinLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kLatinUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// U+03B1 alpha to U+03C9 omega without U+03C2, the final form of sigma, which is no letter of its own.
constexpr uint32_t kGreekLower[] = {0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8,
                                    0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0,
                                    0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9};

struct TRomanDigit {
    int32_t Value;
    std::string_view Lower;
    std::string_view Upper;
};

// Roman needs this descending order, with the subtractive pairs as entries of their own: were 5
// ahead of 9, the value 9 would come out as "viv".
constexpr TRomanDigit kRomanDigits[] = {
    {1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"},  {400, "cd", "CD"}, {100, "c", "C"},
    {90, "xc", "XC"}, {50, "l", "L"},    {40, "xl", "XL"}, {10, "x", "X"},    {9, "ix", "IX"},
    {5, "v", "V"},    {4, "iv", "IV"},   {1, "i", "I"},
};

std::string Decimal(int32_t value) {
    // The longest int32_t text, "-2147483648", has 11 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The letter indexes of value in bijective base n, most significant first.
std::vector<std::size_t> AlphaDigits(int32_t value, std::size_t n) {
    std::vector<std::size_t> digits;
    // An empty alphabet would otherwise divide by zero below.
    if (n == 0)
        return digits;
    // There is no zero digit, hence the 1 taken off before each remainder and division. With n =
    // 26, 28 gives index 1 and rest 1, then index 0 and rest 0: "ab" once reversed.
    for (int64_t rest = value; rest > 0; rest = (rest - 1) / static_cast<int64_t>(n))
        digits.push_back(static_cast<std::size_t>((rest - 1) % static_cast<int64_t>(n)));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// The test comes first because ToMappedAlphaChar gives empty text below 1.
std::string AlphaOrDecimal(int32_t value, std::string_view alphabet) {
    return value >= 1 ? ToMappedAlphaChar(value, alphabet) : Decimal(value);
}

std::string Roman(int32_t value, bool upper) {
    // Without this test, values below 1 would give empty text and 4000 would give "mmmm".
    if (value < 1 || value > 3999)
        return Decimal(value);
    std::string text;
    // Each entry is taken as often as it fits: 1994 leaves 994 after m, 94 after cm, 4 after xc
    // and 0 after iv.
    for (const TRomanDigit& digit : kRomanDigits)
        for (; value >= digit.Value; value -= digit.Value)
            text += upper ? digit.Upper : digit.Lower;
    return text;
}

} // namespace

std::string ToMappedAlphaChar(int32_t value, std::string_view alphabet) {
    std::string text;
    for (const std::size_t digit : AlphaDigits(value, alphabet.size()))
        text += alphabet[digit];
    return text;
}

std::string ToMappedAlphaUnicode(int32_t value, std::span<const uint32_t> alphabet) {
    std::string text;
    for (const std::size_t digit : AlphaDigits(value, alphabet.size()))
        AppendUtf8Char(text, alphabet[digit]);
    return text;
}

std::string TovikToLatinLower(int32_t value) {
    return AlphaOrDecimal(value, kLatinLower);
}

std::string TovikToLatinUpper(int32_t value) {
    return AlphaOrDecimal(value, kLatinUpper);
}

std::string TovikToGreekLower(int32_t value) {
    return value >= 1 ? ToMappedAlphaUnicode(value, kGreekLower) : Decimal(value);
}

std::string TovikToRomanLower(int32_t value) {
    return Roman(value, false);
}

std::string TovikToRomanUpper(int32_t value) {
    return Roman(value, true);
}

std::string TovikFormatListCounter(int32_t value, TTovikListStyleType style) {
    switch (style) {
    case lstNone:
        return {};
    case lstDecimalLeadingZero: {
        std::string text = Decimal(value);
        // The length includes a minus sign, so only 0 to 9 are padded.
        return text.size() == 1 ? "0" + text : text;
    }
    case lstLowerAlpha:
    case lstLowerLatin:
        return TovikToLatinLower(value);
    case lstLowerGreek:
        return TovikToGreekLower(value);
    case lstLowerRoman:
        return TovikToRomanLower(value);
    case lstUpperAlpha:
    case lstUpperLatin:
        return TovikToLatinUpper(value);
    case lstUpperRoman:
        return TovikToRomanUpper(value);
    default:
        return Decimal(value);
    }
}
