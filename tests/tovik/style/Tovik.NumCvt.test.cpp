/*
 * Checks how list counters turn into text. TovikFormatListCounter picks a numbering by style and
 * falls back to decimal for numbers the style cannot show, while the two ToMappedAlpha functions
 * number over an alphabet given by the caller.
 */
#include "Tovik.NumCvt.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct TCounterCase {
    int32_t value;
    TTovikListStyleType style;
    const char* expected;
};

TEST(TovikFormatListCounter, FormatsEachStyle) {
    // In bijective base 26 the digits run from 1 to 26: 28 is 1 * 26 + 2, giving ab, and 703 is 1
    // * 676 + 1 * 26 + 1, giving aaa.
    const TCounterCase cases[] = {
        // Alphabetic numbering is bijective: no letter stands for zero.
        {1, lstLowerAlpha, "a"},
        {26, lstLowerAlpha, "z"},
        {27, lstLowerAlpha, "aa"},
        {28, lstLowerAlpha, "ab"},
        {52, lstLowerLatin, "az"},
        {53, lstLowerLatin, "ba"},
        {702, lstLowerLatin, "zz"},
        {703, lstLowerLatin, "aaa"},
        {26, lstUpperLatin, "Z"},
        {703, lstUpperAlpha, "AAA"},
        {INT32_MAX, lstLowerAlpha, "fxshrxw"},
        {0, lstLowerAlpha, "0"},
        {-3, lstLowerAlpha, "-3"},
        {INT32_MIN, lstUpperLatin, "-2147483648"},
        // Greek: 24 letters without the final sigma, two bytes each.
        {1, lstLowerGreek, "\xCE\xB1"},
        {18, lstLowerGreek, "\xCF\x83"}, // sigma follows rho
        {24, lstLowerGreek, "\xCF\x89"},
        {25, lstLowerGreek, "\xCE\xB1\xCE\xB1"},
        {0, lstLowerGreek, "0"},
        {-1, lstLowerGreek, "-1"},
        // Roman numerals from 1 to 3999.
        {1, lstLowerRoman, "i"},
        {4, lstLowerRoman, "iv"},
        {9, lstUpperRoman, "IX"},
        {1994, lstLowerRoman, "mcmxciv"},
        {3999, lstUpperRoman, "MMMCMXCIX"},
        {4000, lstUpperRoman, "4000"},
        {0, lstLowerRoman, "0"},
        {-5, lstUpperRoman, "-5"},
        // A leading zero only before a single character.
        {9, lstDecimalLeadingZero, "09"},
        {0, lstDecimalLeadingZero, "00"},
        {10, lstDecimalLeadingZero, "10"},
        {-5, lstDecimalLeadingZero, "-5"},
        // Every other style is decimal.
        {5, lstDecimal, "5"},
        {5, lstDisc, "5"},
        {5, lstHebrew, "5"},
        {5, lstCjkIdeographic, "5"},
        {5, static_cast<TTovikListStyleType>(200), "5"},
        // none shows no number at all.
        {-12, lstNone, ""},
    };
    for (const TCounterCase& c : cases) {
        // The style is printed as a number, which also works for the value 200 that has no
        // enumerator.
        SCOPED_TRACE(std::to_string(c.value) + " in style " + std::to_string(c.style));
        EXPECT_EQ(TovikFormatListCounter(c.value, c.style), c.expected);
    }
}

TEST(ToMappedAlpha, NumbersOverAnyAlphabet) {
    // With two letters 3 is 1 * 2 + 1 and 6 is 2 * 2 + 2.
    EXPECT_EQ(ToMappedAlphaChar(3, "ab"), "aa");
    EXPECT_EQ(ToMappedAlphaChar(6, "ab"), "bb");
    // Zero, a negative number or an empty alphabet gives empty text here; the decimal fallback
    // belongs to TovikFormatListCounter.
    EXPECT_EQ(ToMappedAlphaChar(0, "ab"), "");
    EXPECT_EQ(ToMappedAlphaChar(5, ""), "");
    const uint32_t arrows[] = {0x2190, 0x1F600};
    // 4 is 1 * 2 + 2, so the first symbol comes before the second, in three and four bytes of
    // UTF-8.
    EXPECT_EQ(ToMappedAlphaUnicode(4, arrows), "\xE2\x86\x90\xF0\x9F\x98\x80");
    EXPECT_EQ(ToMappedAlphaUnicode(-1, arrows), "");
}

} // namespace
