// The property group parsers: background sizes after positions, border widths and the border
// shorthand's parts, the one-to-four-value lists, font weights, the font shorthand's leading part,
// font families and list-style images.
#include "Tovik.Style.h"

#include "StyleDump.h"
#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

namespace {

TTovikCssTokenList Tokens(std::string_view text) {
    return TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
}

std::string SizeText(const TTovikCssSize& size) {
    return TovikStyleDumpLength(size.Width) + " " + TovikStyleDumpLength(size.Height);
}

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
        ASSERT_EQ(ParseBgSize(tokens, position, size), c.Size != nullptr);
        EXPECT_EQ(position, c.End);
        if (!c.Size)
            continue;
        EXPECT_EQ(SizeText(size), c.Size);
    }
}

TEST(ParseBgPositionSize, SizeAfterSlashMustFollow) {
    TTovikCssLength x;
    TTovikCssLength y;
    TTovikCssSize size{};

    TTovikCssTokenList tokens = Tokens("right bottom / 10px auto repeat");
    std::size_t position = 0;
    ASSERT_TRUE(ParseBgPositionSize(tokens, position, x, y, size));
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(TovikStyleDumpLength(x) + " " + TovikStyleDumpLength(y), "100% 100%");
    EXPECT_EQ(SizeText(size), "10px kw(0)");

    tokens = Tokens("center repeat");
    position = 0;
    ASSERT_TRUE(ParseBgPositionSize(tokens, position, x, y, size));
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(TovikStyleDumpLength(x) + " " + TovikStyleDumpLength(y), "50% 50%");
    EXPECT_EQ(SizeText(size), "kw(0) kw(0)");

    // A position followed by "/" and no valid size fails and leaves the position at the "/".
    tokens = Tokens("0 / bogus");
    position = 0;
    EXPECT_FALSE(ParseBgPositionSize(tokens, position, x, y, size));
    EXPECT_EQ(position, 1u);
}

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
        int32_t style = -1;
        TTovikWebColor color{};
        ASSERT_EQ(ParseBorderHelper(Tokens(c.Text), width, style, color), c.Parts != nullptr);
        if (c.Parts) {
            EXPECT_EQ(TovikStyleDumpLength(width) + " " + std::to_string(style) + " " + TovikStyleDumpColor(color),
                      c.Parts);
        }
    }
}

TEST(ParseOneToFour, CountsAndFailures) {
    std::array<TTovikCssLength, 4> lengths;
    EXPECT_EQ(Parse1234Lengths(Tokens("1px auto 3%"), lengths, kTovikLengthSetL, "auto"), 3);
    EXPECT_EQ(TovikStyleDumpLength(lengths[1]), "kw(0)");
    EXPECT_EQ(Parse1234Lengths(Tokens(""), lengths, kTovikLengthSetL), 0);
    EXPECT_EQ(Parse1234Lengths(Tokens("1px 2px 3px 4px 5px"), lengths, kTovikLengthSetL), 0);
    EXPECT_EQ(Parse1234Lengths(Tokens("1px -2px"), lengths, kTovikLengthSetLPlus), 0);

    std::array<int32_t, 4> keywords;
    EXPECT_EQ(Parse1234Keywords(Tokens("SOLID none inset"), keywords, kTovikBorderStyleKeywords), 3);
    EXPECT_EQ(keywords[0], 4);
    EXPECT_EQ(keywords[2], 8);
    EXPECT_EQ(Parse1234Keywords(Tokens("solid 1px"), keywords, kTovikBorderStyleKeywords), 0);

    EXPECT_EQ(Parse1234BorderWidths(Tokens("thin 2px"), lengths), 2);
    EXPECT_EQ(TovikStyleDumpLength(lengths[0]), "1px");
    EXPECT_EQ(Parse1234BorderWidths(Tokens("thin 2%"), lengths), 0);

    TTovikCssLength first;
    TTovikCssLength second;
    EXPECT_TRUE(ParseTwoLengths(Tokens("4px"), first, second, kTovikLengthSetDPlus));
    EXPECT_EQ(TovikStyleDumpLength(second), "4px");
    EXPECT_FALSE(ParseTwoLengths(Tokens("1px 2px 3px"), first, second, kTovikLengthSetDPlus));
    EXPECT_FALSE(ParseTwoLengths(Tokens("1px auto"), first, second, kTovikLengthSetDPlus));
}

TEST(ParseFontWeight, KeywordsAndNumbersFromOneToAThousand) {
    TTovikCssLength weight;
    for (const char* bad : {"0", "1001", "-5", "bolder-ish", "10px"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseFontWeight(&Tokens(bad)[0], weight));
    }
    ASSERT_TRUE(ParseFontWeight(&Tokens("1000")[0], weight));
    EXPECT_EQ(TovikStyleDumpLength(weight), "1000");
    ASSERT_TRUE(ParseFontWeight(&Tokens("BOLD")[0], weight));
    EXPECT_EQ(TovikStyleDumpLength(weight), "kw(1)");
    EXPECT_FALSE(ParseFontWeight(nullptr, weight));
}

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
        EXPECT_EQ(families, c.Families ? c.Families : "");
    }
    EXPECT_TRUE(IsCustomIdent(&Tokens("Arial")[0]));
    EXPECT_FALSE(IsCustomIdent(&Tokens("DEFAULT")[0]));
    EXPECT_FALSE(IsCustomIdent(&Tokens("'Arial'")[0]));
}

TEST(ParseListStyleImage, NoneOrAUrlOnly) {
    std::string url = "stale";
    EXPECT_TRUE(ParseListStyleImage(&Tokens("NONE")[0], url));
    EXPECT_EQ(url, "");
    EXPECT_TRUE(ParseListStyleImage(&Tokens("url( 'a.png' )")[0], url));
    EXPECT_EQ(url, "a.png");
    EXPECT_FALSE(ParseListStyleImage(&Tokens("linear-gradient(red, blue)")[0], url));
    EXPECT_FALSE(ParseListStyleImage(nullptr, url));
}

} // namespace
