/*
 * Checks the byte-level string helpers of the style code: trimming, ASCII case folding, keyword
 * lists, splitting, bracket matching and number scanning. Larger tests hold a table of rows and
 * run one loop over it, with a trace that names the failing row. Where a helper takes a fallback
 * or writes through a reference, the test passes in -7, which no right answer equals, so a value
 * that was merely left alone or made up elsewhere is noticed. The tests share no state and can run
 * in any order.
 */
#include "Tovik.Utils.h"

#include <gtest/gtest.h>

namespace {

using TList = std::vector<std::string>;

TEST(TovikTrim, RemovesListedBytesFromBothEnds) {
    EXPECT_EQ(TovikTrim(" \t red\n\f", kTovikWhiteSpace), "red");
    // Trimming stops at the first byte that is not listed, so the inner space stays.
    EXPECT_EQ(TovikTrim("a b", kTovikWhiteSpace), "a b");
    EXPECT_EQ(TovikTrim(" \r\n ", kTovikWhiteSpace), "");
    EXPECT_EQ(TovikTrim("", kTovikWhiteSpace), "");
    // Blanks are every byte up to 32; 0x7F and bytes above it are kept.
    EXPECT_EQ(TovikTrimBlanks(std::string_view("\0\x01 a b\x1F\x7F\x20", 9)), "a b\x1F\x7F");
    // The length is given because a string_view made from a bare literal ends at the first NUL.
    // Without it only two bytes would be tested here and the zero byte would never reach the
    // function.
    EXPECT_EQ(TovikTrimBlanks(std::string_view("\x01\x20\0", 3)), "");
    EXPECT_EQ(TovikTrim("xxaxx", "x"), "a");
    // Only the listed bytes: a vertical tab is not CSS white space.
    EXPECT_EQ(TovikTrim("\va\v", kTovikWhiteSpace), "\va\v");
}

TEST(TovikLowerCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(TovikLowerCase("Hello-WORLD_09"), "hello-world_09");
    // Bytes of multi-byte characters are never letters: "É" (C3 89) stays as it is.
    EXPECT_EQ(TovikLowerCase("\xC3\x89Z"), "\xC3\x89z");
    // These four are the direct neighbours of the letter ranges: @ and [ enclose A to Z, the
    // backtick and { enclose a to z. A range check that is off by one at either end changes one of
    // them.
    EXPECT_EQ(TovikLowerCase(std::string_view("@[`{")), "@[`{");
}

TEST(TovikLowerCase, MovedTextIsFoldedInPlace) {
    // 100 characters are too many for the small-string buffer of the usual standard libraries, so
    // the text lies on the heap and a move hands over its pointer. A short string would be copied
    // along with the object and the address check below would fail.
    std::string text(100, 'A');
    // Must be taken before the move. Afterwards the pointer is only compared with the result's
    // buffer.
    const char* buffer = text.data();
    const std::string lowered = TovikLowerCase(std::move(text));
    EXPECT_EQ(lowered, std::string(100, 'a'));
    EXPECT_EQ(lowered.data(), buffer);
}

TEST(TovikToLower, FoldsCodesOfCapitalsOnly) {
    EXPECT_EQ(TovikToLower('A'), 'a');
    EXPECT_EQ(TovikToLower('Z'), 'z');
    EXPECT_EQ(TovikToLower('@'), '@');
    EXPECT_EQ(TovikToLower('['), '[');
    // 0xC9 is the code of É, which has a lower-case form in Latin-1 and Unicode, yet it stays
    // because only A to Z are folded.
    EXPECT_EQ(TovikToLower(0xC9), 0xC9);
}

TEST(TovikEqualI, ComparesWithAsciiFolding) {
    EXPECT_TRUE(TovikEqualI("DIV", "div"));
    EXPECT_TRUE(TovikEqualI("", ""));
    EXPECT_FALSE(TovikEqualI("div", "divs"));
    EXPECT_FALSE(TovikEqualI("\xC3\x89", "\xC3\xA9")); // É and é differ: no folding beyond ASCII
}

TEST(TovikStrEqualNoCase, FoldsOnlyTheText) {
    EXPECT_TRUE(TovikStrEqualNoCase("CurrentColor", "currentcolor"));
    // The second argument has to be lower case already. The text's c is compared with a capital C
    // that nobody folds, so swapping the arguments turns a match into a refusal.
    EXPECT_FALSE(TovikStrEqualNoCase("currentcolor", "CurrentColor"));
    EXPECT_FALSE(TovikStrEqualNoCase("current", "currentcolor"));
}

struct TMatchCase {
    const char* text;
    // Negative positions count back from the end: with "abc", -2 means offset 3 - 2 = 1. An empty
    // sub matches at any offset from 0 up to the length, so 3 is accepted, while 4 and -4 lie
    // outside and fail even though there is nothing to compare.
    std::ptrdiff_t position;
    const char* sub;
    bool expected;
};

TEST(TovikMatch, PositionsFromStartAndEnd) {
    const TMatchCase cases[] = {
        {"abc", 0, "ab", true},    {"abc", 1, "bc", true},   {"abc", 2, "c", true},
        {"abc", 2, "cd", false}, // runs past the end
        {"abc", 3, "", true},      {"abc", 4, "", false},    {"abcdefghij", 10, "", true},
        {"abc", -1, "bc", false}, // -1 is the last byte: two bytes do not fit
        {"abc", -2, "bc", true},   {"abc", -3, "abc", true}, {"abc", -4, "", false},
        {"abc", -1, "c", true},    {"", 0, "", true},        {"", 0, "a", false},
        {"abc", 0, "abcd", false}, {"abc", 1, "bd", false},
    };
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.position) + " / " + c.sub);
        EXPECT_EQ(TovikMatch(c.text, c.position, c.sub), c.expected);
    }
}

TEST(TovikCompareAt, NeedsEqualLengthAndBytes) {
    // The numbers are a start and a byte count, not a start and an end: 6 bytes from offset 5 are
    // "medium".
    EXPECT_TRUE(TovikCompareAt("thin;medium", 5, 6, "medium"));
    // The five bytes "mediu" are a prefix of the keyword, which is not enough.
    EXPECT_FALSE(TovikCompareAt("thin;medium", 5, 5, "medium"));
    EXPECT_FALSE(TovikCompareAt("thin;medium", 0, 4, "thick"));
    // A start equal to the text's length is valid as long as the count is 0.
    EXPECT_TRUE(TovikCompareAt("abc", 3, 0, ""));
}

struct TValueIndexCase {
    const char* name;
    const char* list;
    // Zero-based place of the item in the list, or the fallback handed to the call.
    int32_t expected;
};

TEST(TovikValueIndex, FindsKeywordsByteForByte) {
    const TValueIndexCase cases[] = {
        {"thin", "thin;medium;thick", 0},
        {"medium", "thin;medium;thick", 1},
        {"thick", "thin;medium;thick", 2},
        {"Medium", "thin;medium;thick", -7}, // callers lower-case first
        {"", "thin;medium;thick", -7},
        {"thin", "", -7},
        {"b", "a;;b", 2}, // empty items count but never match
        {"", "a;;b", -7},
        {"b", "a;b;", 1},
        {"med", "thin;medium", -7},
        {"mediums", "thin;medium", -7},
    };
    for (const TValueIndexCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.list);
        // A fallback other than the customary -1 proves that the caller's value is returned and
        // not a fixed one.
        EXPECT_EQ(TovikValueIndex(c.name, c.list, -7), c.expected);
    }
    EXPECT_EQ(TovikValueIndex("b", "a,b", -1, ','), 1);
    // Left out, the separator is a semicolon.
    EXPECT_EQ(TovikValueIndex("b", "a;b;"), 1);
}

TEST(TovikValueInList, TellsMembership) {
    EXPECT_TRUE(TovikValueInList("left", "left;right;top;bottom;center"));
    EXPECT_TRUE(TovikValueInList("center", "left;right;top;bottom;center"));
    EXPECT_FALSE(TovikValueInList("middle", "left;right;top;bottom;center"));
    EXPECT_TRUE(TovikValueInList("b", "a|b", '|'));
}

TEST(TovikFindCloseBracket, CountsNesting) {
    //                        0123456789
    const std::string_view text = "f(a(b)c)d)";
    // The depth is 1 at offset 1, 2 at offset 3, back to 1 at offset 5 and 0 at offset 7, which is
    // the answer. The unmatched bracket at offset 9 is never reached.
    EXPECT_EQ(TovikFindCloseBracket(text, 1, '(', ')'), 7u);
    EXPECT_EQ(TovikFindCloseBracket(text, 3, '(', ')'), 5u);
    // The search may begin before the opening bracket; the f in front of it is passed over.
    EXPECT_EQ(TovikFindCloseBracket(text, 0, '(', ')'), 7u);
    EXPECT_EQ(TovikFindCloseBracket("(a(b)", 0, '(', ')'), std::string::npos);
    // A start at or beyond the end finds nothing, and that must not turn into a read outside the
    // text.
    EXPECT_EQ(TovikFindCloseBracket(text, 10, '(', ')'), std::string::npos);
    EXPECT_EQ(TovikFindCloseBracket(text, 99, '(', ')'), std::string::npos);
    EXPECT_EQ(TovikFindCloseBracket("[]", 0, '[', ']'), 1u); // the close may be the last byte
}

struct TSplitCase {
    const char* text;
    // Bytes that separate items and are dropped. Runs of them, or ones at the ends, give no empty
    // items. With neither delimiters nor kept bytes the result is an empty list, not the whole
    // text, as the last row shows.
    const char* delimiters;
    // Bytes that separate too, but come out as items of their own: "a,b;c" with the semicolon kept
    // gives a, b, ; and c.
    const char* kept;
    // Bytes that open a section in which delimiters do not split. A double quote ends at the next
    // one, while a bracket ends at its partner with nesting counted, so "f(a,(b,c)),d" splits only
    // at its last comma. The section stays part of the item around it, quotes included.
    const char* quotes;
    TList expected;
};

TEST(TovikSplitString, SplitsAroundQuotedSections) {
    const TSplitCase cases[] = {
        {"a \"b c\" d", " ", "", "\"", {"a", "\"b c\"", "d"}},
        {"a \"b c d", " ", "", "\"", {"a", "\"b c d"}}, // an unclosed quote takes the rest
        {"  a\t\nb  ", " \n\r\t\f", "", "\"", {"a", "b"}},
        {"x\"a b\"y\"c d\"z e", " ", "", "\"", {"x\"a b\"y\"c d\"z", "e"}},
        {"f(a, b), g", ",", "", "(", {"f(a, b)", " g"}},
        {"f(a,(b,c)),d", ",", "", "(", {"f(a,(b,c))", "d"}},
        {"f(a,b", ",", "", "(", {"f(a,b"}},
        {"[a,b],{c,d},e", ",", "", "[{", {"[a,b]", "{c,d}", "e"}},
        {"a/b//c/", "", "/", "", {"a", "/", "b", "/", "/", "c", "/"}},
        {"a,b;c", ",", ";", "", {"a", "b", ";", "c"}},
        {"abc", ",", "", "\"", {"abc"}},
        {"", ",", "", "\"", {}},
        {"a,b", "", "", "\"", {}},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Needs to be new for each row, since the split adds to whatever the list holds.
        TList list;
        TovikSplitString(c.text, list, c.delimiters, c.kept, c.quotes);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(TovikSplitString, AppendsToTheList) {
    TList list = {"first"};
    TovikSplitString("a b", list, " ", "", "\"");
    EXPECT_EQ(list, (TList{"first", "a", "b"}));
}

TEST(TovikExtract, LeadingNumberRuns) {
    EXPECT_EQ(TovikExtractInteger("123px"), "123");
    EXPECT_EQ(TovikExtractInteger("12.5"), "12");
    EXPECT_EQ(TovikExtractInteger("px"), "");
    // A sign is not part of the run, so callers have to deal with it before they extract.
    EXPECT_EQ(TovikExtractInteger("-1"), "");
    EXPECT_EQ(TovikExtractFloat("12.5em"), "12.5");
    // The run is any mix of digits and dots and is not checked to be a number, so the result may
    // still fail a strict parse.
    EXPECT_EQ(TovikExtractFloat("1.2.3x"), "1.2.3");
    EXPECT_EQ(TovikExtractFloat(".5"), ".5");
    EXPECT_EQ(TovikExtractFloat("e5"), "");
    EXPECT_EQ(TovikExtractFloat(""), "");
}

TEST(TovikDigitValue, DecimalAndHexadecimalDigits) {
    const struct {
        // A full integer rather than a char, so that rows can hold negative codes and codes above
        // 255.
        int32_t c;
        int32_t base;
        int32_t expected;
    } cases[] = {
        {'0', 10, 0},  {'9', 10, 9},  {'a', 10, -1}, {'9', 16, 9},    {'a', 16, 10},
        {'F', 16, 15}, {'g', 16, -1}, {'G', 16, -1}, {'/', 16, -1},   {':', 16, -1},
        {'@', 16, -1}, {'`', 16, -1}, {-48, 16, -1}, {0x661, 10, -1}, // a negative char (a byte above 0x7F) and
                                                                      // ARABIC-INDIC DIGIT ONE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c << " base " << c.base);
        EXPECT_EQ(TovikDigitValue(c.c, c.base), c.expected);
    }
    EXPECT_TRUE(TovikIsAsciiLetter('z') && TovikIsAsciiLetter('A'));
    // Besides the neighbours of the letter ranges there are two codes that resemble letters once
    // bits are lost: 0x161 cut to a byte is 0x61, an a, and 0xC1 without its top bit is 0x41, an
    // A.
    EXPECT_FALSE(TovikIsAsciiLetter('@') || TovikIsAsciiLetter('[') || TovikIsAsciiLetter('{') ||
                 TovikIsAsciiLetter(0x161) || TovikIsAsciiLetter(char(0xC1)));
}

TEST(TovikParseStrictDecimal, WholeTextOrNothing) {
    const struct {
        const char* text;
        bool ok;
        // A refusal writes 0 instead of leaving the variable alone. Exponents out of range are
        // still accepted as text: 1e-400 and 1e400 both succeed with 0, so success with 0 does not
        // prove that a zero was written.
        double value;
    } cases[] = {
        {"12", true, 12},     {"-1.5", true, -1.5}, {"+.5", true, 0.5}, {"5.", true, 5},   {"1e3", true, 1000},
        {"2E-2", true, 0.02}, {"1e-400", true, 0},  {"1e400", true, 0}, {"", false, 0},    {"+", false, 0},
        {".", false, 0},      {"+-1", false, 0},    {"1e", false, 0},   {"1e+", false, 0}, {"1.2.3", false, 0},
        {" 1", false, 0},     {"1 ", false, 0},     {"inf", false, 0},  {"nan", false, 0}, {"0x1A", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Set anew for each row; a refused text that left it untouched would show up as -7.
        double value = -7;
        EXPECT_EQ(TovikParseStrictDecimal(c.text, value), c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(TovikLegacyColor, ExpandsBareHexDigits) {
    // Three digits get a zero in front of each, so abc becomes 0a0b0c and not the aabbcc of the
    // CSS short form. Six digits only gain the hash sign, and letter case is kept. Other texts
    // come back without their outer blanks but otherwise as they were, even when that leaves
    // nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "#0a0b0c"}, {"00ff00", "#00ff00"}, {" AbC\n", "#0A0b0C"}, {"red", "red"},
        {"#abc", "#abc"},   {"abcd", "abcd"},      {"00ff0g", "00ff0g"},  {"  ", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TovikLegacyColor(text), expected);
    }
}

} // namespace
