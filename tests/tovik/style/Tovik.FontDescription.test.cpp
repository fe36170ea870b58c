/*
 * Checks that a font description turns into a text key covering family, size, style, variant,
 * weight and emphasis but not decoration, and that a CSS family list resolves to one family name.
 * Resolution tries the names from left to right, maps generic ones to concrete families, and puts
 * each to a caller-supplied check until one is accepted. The tests pass in a recording check, so
 * they pin down which names were asked for and in what order, as well as the result.
 */
#include "Tovik.FontDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TTovikFontDescription Description(std::string family, float size) {
    TTovikFontDescription description;
    // Init comes before the assignments so that it cannot overwrite them; the fields not set here
    // keep its defaults, such as weight 400.
    description.Init();
    description.Family = std::move(family);
    description.Size = size;
    return description;
}

TEST(TovikFontDescription, HashKeysEveryFieldButTheDecoration) {
    TTovikFontDescription a = Description("Helvetica", 16);
    EXPECT_EQ(a.Hash(), "Helvetica:sz=16:st=0:va=0:w=400:ephs=:ephc=000000FF:ephp=0");

    TTovikFontDescription b = a;
    b.DecorationLine = 1;
    b.DecorationThickness = TTovikCssLength::Create(2, cssUnitsPx);
    b.DecorationStyle = 2;
    b.DecorationColor = TTovikWebColor::Create(255, 0, 0, 255);
    EXPECT_EQ(b.Hash(), a.Hash());

    // Starting again from a drops the decoration values, so the weight alone accounts for the
    // different key.
    b = a;
    b.Weight = 401;
    EXPECT_NE(b.Hash(), a.Hash());

    b = Description("\"Helvetica Neue\", serif", 13.5f);
    b.Style = 1;
    b.Variant = 1;
    b.Weight = 700;
    b.EmphasisStyle = "filled dot";
    // The four channels appear in the key as two hexadecimal digits each, alpha last: 0x12, 0x34,
    // 0x56, 0x78 gives 12345678.
    b.EmphasisColor = TTovikWebColor::Create(0x12, 0x34, 0x56, 0x78);
    b.EmphasisPosition = 3;
    EXPECT_EQ(b.Hash(), "\"Helvetica Neue\", serif:sz=13.5:st=1:va=1:w=700:ephs=filled dot:ephc=12345678:ephp=3");
}

TEST(TovikFontDescription, SizesGiveDistinctTexts) {
    // Whole sizes stay integer digits however large; sizes a float apart stay apart.
    EXPECT_NE(Description("A", 1e7f).Hash().find(":sz=10000000:"), std::string::npos);
    EXPECT_NE(Description("A", 0.1f).Hash().find(":sz=0.1:"), std::string::npos);
    const float size = 16.0f;
    // The next float above 16 is about 16.0000019, so a key printed with only six significant
    // digits would give both sizes the same text.
    const float next = std::nextafter(size, 17.0f);
    EXPECT_NE(Description("A", size).Hash(), Description("A", next).Hash());
    EXPECT_EQ(Description("A", 12.25f).Hash(), Description("A", 12.25f).Hash());
}

TEST(TovikFontFamily, MapsGenericFamilies) {
    const std::pair<const char*, const char*> cases[] = {
        {"monospace", "Menlo"},
        {"Sans-Serif", "Helvetica"},
        {"SERIF", "Times"},
        {"cursive", "Apple Chancery"},
        {"fantasy", "Papyrus"},
        {"system-ui", ".AppleSystemUIFont"},
        {"-apple-system", ".AppleSystemUIFont"},
        {"BlinkMacSystemFont", ".AppleSystemUIFont"},
        {"Arial", "Arial"},
        {"", ""},
    };
    // Generic names match in any letter case, while other names, the empty one included, come back
    // unchanged.
    for (const auto& [name, family] : cases)
        EXPECT_EQ(MapGenericFamily(name), family) << name;
}

// A check that accepts the families of a list and records every family it was asked for.
struct TFontCheck {
    std::vector<std::string> Accepted;
    std::vector<std::string> Asked;

    // An empty Accepted list accepts every family. The returned function holds a pointer to this
    // object, which must therefore outlive it, and Asked keeps growing across calls.
    TTovikFontCheckFunc Func() {
        return [this](std::string_view family) {
            Asked.emplace_back(family);
            return Accepted.empty() || std::find(Accepted.begin(), Accepted.end(), family) != Accepted.end();
        };
    }
};

TEST(TovikFontFamily, ResolvesTheFirstAcceptedFamily) {
    TFontCheck onlyHelvetica{{"Helvetica"}, {}};
    EXPECT_EQ(TovikResolveFontFamily("\"Helvetica Neue\", Arial, sans-serif", onlyHelvetica.Func()), "Helvetica");
    EXPECT_EQ(onlyHelvetica.Asked, (std::vector<std::string>{"Helvetica Neue", "Arial", "Helvetica"}));

    TFontCheck everything;
    EXPECT_EQ(TovikResolveFontFamily("\"Helvetica Neue\", Arial, sans-serif", everything.Func()), "Helvetica Neue");

    TFontCheck onlyTimes{{"Times"}, {}};
    EXPECT_EQ(TovikResolveFontFamily("Foo, SERIF", onlyTimes.Func()), "Times");
    EXPECT_EQ(TovikResolveFontFamily("\t'Times'\n", onlyTimes.Func()), "Times");

    TFontCheck systemUi;
    EXPECT_EQ(TovikResolveFontFamily("system-ui", systemUi.Func()), ".AppleSystemUIFont");
}

TEST(TovikFontFamily, FallsBackToHelveticaWithoutAskingForEmptyNames) {
    // The "-" entry matches no name used here; an empty list would accept everything instead.
    TFontCheck nothing{{"-"}, {}};
    EXPECT_EQ(TovikResolveFontFamily("", nothing.Func()), "Helvetica");
    EXPECT_EQ(TovikResolveFontFamily(" , ", nothing.Func()), "Helvetica");
    EXPECT_EQ(TovikResolveFontFamily("''", nothing.Func()), "Helvetica");
    EXPECT_TRUE(nothing.Asked.empty());
    EXPECT_EQ(TovikResolveFontFamily("Foo, monospace", nothing.Func()), "Helvetica");
    // Helvetica is missing from the record, so the fallback is returned without being put to the
    // check.
    EXPECT_EQ(nothing.Asked, (std::vector<std::string>{"Foo", "Menlo"}));
}

TEST(TovikFontFamily, QuotesDoNotProtectCommas) {
    TFontCheck onlyTimes{{"Times"}, {}};
    EXPECT_EQ(TovikResolveFontFamily("\"A,B\", serif", onlyTimes.Func()), "Times");
    // The list splits at the quoted comma: the piece "A never reaches the check, and B" arrives
    // with its quote still attached.
    EXPECT_EQ(onlyTimes.Asked, (std::vector<std::string>{"B\"", "Times"}));
}

TEST(TovikFontFamily, MonospaceIsTheFirstFamilyOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"monospace", true},         {" \"MonoSpace\", serif", true},
        {"'monospace'", true},       {"\tmonospace ,Menlo", true},
        {"Menlo, monospace", false}, {"", false},
        {"monospaced", false},       {"' '", false},
    };
    for (const auto& [families, monospace] : cases)
        EXPECT_EQ(TovikFontFamilyIsMonospace(families), monospace) << families;
}

} // namespace
