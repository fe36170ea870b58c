// The property group parsers: background sizes after positions, border widths and the border
// shorthand's parts, the one-to-four-value lists, font weights, the font shorthand's leading part,
// font families and list-style images.
#include "Tovik.Style.h"

#include "StyleDump.h"
#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

namespace {

// With whitespace dropped, each list entry is one component value, so the End columns below count
// values: in "right bottom / 10px auto repeat" the slash is entry 2 and repeat is entry 5.
TTovikCssTokenList Tokens(std::string_view text) {
    return TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
}

std::string SizeText(const TTovikCssSize& size) {
    return TovikStyleDumpLength(size.Width) + " " + TovikStyleDumpLength(size.Height);
}

// A size keyword fills both dimensions and takes one token, so "contain 10px" stops at 1 with 10px
// unread. A second value that does not fit is no error: "5px -1px" gives width 5px, leaves the
// height at auto, which dumps as kw(0), and stops before -1px. Only an unusable first value fails
// the parse.
TEST(ParseBgSize, KeywordsLengthsAndTheMissingSecondValue) {
    struct TCase {
        const char* Text;
        const char* Size; // nullptr: fails
        std::size_t End;
    };
    const TCase cases[] = {
        {"cover", "kw(1) kw(1)", 1}, {"contain 10px", "kw(2) kw(2)", 1}, {"50%", "50% kw(0)", 1},
        {"10px 20%", "10px 20%", 2}, {"auto 5px", "kw(0) 5px", 2},       {"10px cover", "10px kw(0)", 1},
        {"-10px", nullptr, 0},       {"5px -1px", "5px kw(0)", 1},       {"bogus", nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TTovikCssTokenList tokens = Tokens(c.Text);
        std::size_t position = 0;
        TTovikCssSize size{};
        // A mismatch here ends the whole test, not just this row, because what follows relies on
        // the outcome being the expected one; the trace above names the row.
        ASSERT_EQ(ParseBgSize(tokens, position, size), c.Size != nullptr);
        // Checked before the failure exit, so failing rows also prove that position stays at 0.
        EXPECT_EQ(position, c.End);
        if (!c.Size)
            continue;
        EXPECT_EQ(SizeText(size), c.Size);
    }
}

TEST(ParseBgPositionSize, SizeAfterSlashMustFollow) {
    struct TCase {
        const char* Text;
        const char* Parsed; // x y, then the size's width and height; nullptr: fails
        std::size_t End;
    };
    // The first row consumes five tokens, slash included, and turns its position keywords into
    // percentages. Without a slash, as in "center repeat", the size is auto in both dimensions and
    // only the position is consumed.
    const TCase cases[] = {
        {"right bottom / 10px auto repeat", "100% 100% 10px kw(0)", 5},
        {"center repeat", "50% 50% kw(0) kw(0)", 1},
        // A position followed by "/" and no valid size fails and leaves the position at the "/".
        {"0 / bogus", nullptr, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TTovikCssTokenList tokens = Tokens(c.Text);
        std::size_t position = 0;
        TTovikCssLength x;
        TTovikCssLength y;
        TTovikCssSize size{};
        ASSERT_EQ(ParseBgPositionSize(tokens, position, x, y, size), c.Parsed != nullptr);
        EXPECT_EQ(position, c.End);
        if (!c.Parsed)
            continue;
        EXPECT_EQ(TovikStyleDumpLength(x) + " " + TovikStyleDumpLength(y) + " " + SizeText(size), c.Parsed);
    }
}

// Tokens may come in a different order, but a second one of the same kind fails, as does one that
// fits no kind; "10%" fails since it is no border width. Parts not given take defaults: 3px, style
// 0 and the current colour. An empty list therefore succeeds with the defaults alone.
TEST(ParseBorderHelper, PartsInAnyOrderAtMostOneOfEach) {
    struct TCase {
        const char* Text;
        const char* Parts; // width style colour; nullptr: fails
    };
    const TCase cases[] = {
        {"1px solid red", "1px 4 #ff0000ff"},
        {"solid red 1px", "1px 4 #ff0000ff"},
        {"red", "3px 0 #ff0000ff"},
        {"thick", "5px 0 currentcolor"},
        {"", "3px 0 currentcolor"},
        {"medium dotted", "3px 2 currentcolor"},
        {"1px 2px", nullptr},
        {"solid dashed", nullptr},
        {"red blue", nullptr},
        {"10%", nullptr},
        {"1px solid red bogus", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TTovikCssLength width;
        // Starting at -1 shows that the 0 expected for "red" was written by the parser and is not
        // a leftover.
        int32_t style = -1;
        TTovikWebColor color{};
        ASSERT_EQ(ParseBorderHelper(Tokens(c.Text), width, style, color), c.Parts != nullptr);
        if (c.Parts) {
            EXPECT_EQ(TovikStyleDumpLength(width) + " " + std::to_string(style) + " " + TovikStyleDumpColor(color),
                      c.Parts);
        }
    }
}

// What a one-to-four-value parser gave: the count, then the values filled; "0" when it failed.
template <typename TValue, typename TDump>
std::string CountAndValues(int32_t count, const std::array<TValue, 4>& values, TDump dump) {
    // A count of 0 skips the loop, so nothing is read from the array after a failure. Entries
    // beyond the count are not printed either: for "1px auto 3%" the fourth one goes unchecked.
    // The count must not exceed 4.
    std::string text = std::to_string(count);
    for (int32_t i = 0; i < count; ++i)
        text += (i == 0 ? ": " : " ") + dump(values[std::size_t(i)]);
    return text;
}

std::string LengthsText(int32_t count, const std::array<TTovikCssLength, 4>& lengths) {
    return CountAndValues(count, lengths, TovikStyleDumpLength);
}

// The lambdas capture nothing, so they convert to plain function pointers, and one table can mix
// parsers whose output types differ.
TEST(ParseOneToFour, CountsAndFailures) {
    using TParse = std::string (*)(const TTovikCssTokenList&);
    const TParse lengthsOrAuto = [](const TTovikCssTokenList& tokens) {
        std::array<TTovikCssLength, 4> lengths;
        // The array goes to LengthsText by reference and is read only in its body, after the
        // parser has filled it, so the evaluation order of the two arguments does not matter.
        return LengthsText(Parse1234Lengths(tokens, lengths, kTovikLengthSetL, "auto"), lengths);
    };
    const TParse lengths = [](const TTovikCssTokenList& tokens) {
        std::array<TTovikCssLength, 4> lengths;
        return LengthsText(Parse1234Lengths(tokens, lengths, kTovikLengthSetL), lengths);
    };
    const TParse positiveLengths = [](const TTovikCssTokenList& tokens) {
        std::array<TTovikCssLength, 4> lengths;
        return LengthsText(Parse1234Lengths(tokens, lengths, kTovikLengthSetLPlus), lengths);
    };
    const TParse borderStyles = [](const TTovikCssTokenList& tokens) {
        std::array<int32_t, 4> keywords;
        return CountAndValues(Parse1234Keywords(tokens, keywords, kTovikBorderStyleKeywords), keywords,
                              [](int32_t keyword) { return std::to_string(keyword); });
    };
    const TParse borderWidths = [](const TTovikCssTokenList& tokens) {
        std::array<TTovikCssLength, 4> widths;
        return LengthsText(Parse1234BorderWidths(tokens, widths), widths);
    };
    const TParse twoLengths = [](const TTovikCssTokenList& tokens) {
        TTovikCssLength first;
        TTovikCssLength second;
        // This parser reports success as a bool, not a count, hence the separate "fails" text. A
        // single value serves for both outputs: "4px" gives 4px 4px.
        if (!ParseTwoLengths(tokens, first, second, kTovikLengthSetDPlus))
            return std::string("fails");
        return TovikStyleDumpLength(first) + " " + TovikStyleDumpLength(second);
    };
    struct TCase {
        const char* Text;
        TParse Parse;
        const char* Result;
    };
    // One unusable value fails the whole list, and a fifth value is an error instead of being
    // ignored. Keywords match in either case and come back as numbers: "SOLID none inset" gives 4,
    // 0 and 8. Border widths turn thin into 1px and refuse percentages.
    const TCase cases[] = {
        {"1px auto 3%", lengthsOrAuto, "3: 1px kw(0) 3%"},
        {"", lengths, "0"},
        {"1px 2px 3px 4px 5px", lengths, "0"},
        {"1px -2px", positiveLengths, "0"},
        {"SOLID none inset", borderStyles, "3: 4 0 8"},
        {"solid 1px", borderStyles, "0"},
        {"thin 2px", borderWidths, "2: 1px 2px"},
        {"thin 2%", borderWidths, "0"},
        {"4px", twoLengths, "4px 4px"},
        {"1px 2px 3px", twoLengths, "fails"},
        {"1px auto", twoLengths, "fails"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Parse(Tokens(c.Text)), c.Result);
    }
}

TEST(ParseFontWeight, KeywordsAndNumbersFromOneToAThousand) {
    struct TCase {
        const char* Text;
        const char* Weight; // nullptr: fails
    };
    // The rows just outside the range, 0 and 1001, fail while 1000 passes. A unit or extra text
    // after a keyword also fails.
    const TCase cases[] = {
        {"0", nullptr},    {"1001", nullptr}, {"-5", nullptr},   {"bolder-ish", nullptr},
        {"10px", nullptr}, {"1000", "1000"},  {"BOLD", "kw(1)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TTovikCssLength weight;
        // The temporary token list lives until the end of this statement, long enough for the
        // pointer into it. Each text must yield at least one token, or index 0 would not exist.
        ASSERT_EQ(ParseFontWeight(&Tokens(c.Text)[0], weight), c.Weight != nullptr);
        if (!c.Weight)
            continue;
        EXPECT_EQ(TovikStyleDumpLength(weight), c.Weight);
    }
    TTovikCssLength weight;
    EXPECT_FALSE(ParseFontWeight(nullptr, weight));
}

// Reading stops at the first token that fits no open part, or after three. In "bold bold" the
// weight is already taken, so the end is 1. In "italic normal normal normal" the normals use up
// the remaining two places and the fourth token is left.
TEST(ParseFontStyleVariantWeight, ReadsUpToThreeLeadingTokens) {
    struct TCase {
        const char* Text;
        bool Read;
        std::size_t End;
        int32_t Style;
        int32_t Variant;
        const char* Weight;
    };
    const TCase cases[] = {
        {"italic small-caps bold 12px", true, 3, 1, 1, "kw(1)"},
        {"oblique titling-caps", true, 2, 1, 1, "kw(0)"},
        {"normal normal normal 12px", true, 3, 0, 0, "kw(0)"},
        {"500 italic 12px", true, 2, 1, 0, "500"},
        {"bold bold", true, 1, 0, 0, "kw(1)"},
        {"italic normal normal normal", true, 3, 1, 0, "kw(0)"},
        {"12px serif", false, 0, 0, 0, "kw(0)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TTovikCssTokenList tokens = Tokens(c.Text);
        std::size_t position = 0;
        // None of these starting values is expected by a row. The "12px serif" row thus shows that
        // the outputs are reset to their defaults even when nothing is read and the result is
        // false.
        int32_t style = -1;
        int32_t variant = -1;
        TTovikCssLength weight = TTovikCssLength::Create(1, cssUnitsPx);
        EXPECT_EQ(ParseFontStyleVariantWeight(tokens, position, style, variant, weight), c.Read);
        EXPECT_EQ(position, c.End);
        EXPECT_EQ(style, c.Style);
        EXPECT_EQ(variant, c.Variant);
        EXPECT_EQ(TovikStyleDumpLength(weight), c.Weight);
    }
}

TEST(ParseFontFamily, NamesFromStringsOrCustomIdentifiers) {
    struct TCase {
        const char* Text;
        std::size_t Start;
        const char* Families; // nullptr: fails
    };
    // Neighbouring identifiers join with one space into a name. A name holding a comma or a quote
    // is written in quotes, so that its comma is not taken for a separator: Foo\,Bar Baz becomes
    // "Foo,Bar Baz". An empty item, a trailing comma, a string followed by an identifier, or a
    // reserved word such as inherit or Unset within a name fails the whole list.
    const TCase cases[] = {
        {"Helvetica Neue, \"Times New Roman\", serif", 0, "Helvetica Neue,Times New Roman,serif"},
        {"12px Arial", 1, "Arial"},
        {"Foo\\,Bar  Baz, serif", 0, "\"Foo,Bar Baz\",serif"},
        {"serif, inherit", 0, nullptr},
        {"My Font Unset", 0, nullptr},
        {"a, , b", 0, nullptr},
        {"a,", 0, nullptr},
        {"\"a\" b", 0, nullptr},
        {"12px", 1, nullptr},
        {"\"x,y\", 'He said \"hi\"', \"'q'\", z", 0, "\"x,y\",\"He said \"hi\"\",\"'q'\",z"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string families = "stale";
        ASSERT_EQ(ParseFontFamily(Tokens(c.Text), c.Start, families), c.Families != nullptr);
        // A failure must empty the string, so "stale" may not survive in either outcome.
        EXPECT_EQ(families, c.Families ? c.Families : "");
    }
    EXPECT_TRUE(IsCustomIdent(&Tokens("Arial")[0]));
    EXPECT_FALSE(IsCustomIdent(&Tokens("DEFAULT")[0]));
    EXPECT_FALSE(IsCustomIdent(&Tokens("'Arial'")[0]));
}

TEST(ParseListStyleImage, NoneOrAUrlOnly) {
    struct TCase {
        const char* Text;
        const char* Url; // nullptr: fails
    };
    // "NONE" succeeds with an empty url, so callers have to tell it from a failure by the return
    // value, not by the text. The "stale" start proves that the empty text is really written.
    const TCase cases[] = {
        {"NONE", ""},
        {"url( 'a.png' )", "a.png"},
        {"linear-gradient(red, blue)", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        std::string url = "stale";
        ASSERT_EQ(ParseListStyleImage(&Tokens(c.Text)[0], url), c.Url != nullptr);
        if (!c.Url)
            continue;
        EXPECT_EQ(url, c.Url);
    }
    std::string url;
    EXPECT_FALSE(ParseListStyleImage(nullptr, url));
}

} // namespace
