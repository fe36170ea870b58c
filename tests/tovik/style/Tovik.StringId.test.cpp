/*
 * Checks the table that turns names into integer ids and back. Known names have fixed ids from
 * zero up, and other names receive the next free id when first looked up. TovikId folds ASCII case
 * except in custom properties, TovikIdCS takes the name as it is, and TovikStr returns the stored
 * text. The table is shared by the tests, so those that intern names compare against an id taken
 * just before, and the last test rebuilds it.
 */
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

namespace {

TEST(TovikStringId, FixedIds) {
    const std::pair<const char*, int32_t> cases[] = {
        {"a", 0},
        {"body", 18},
        {"div", 37},
        {"h1", 50},
        {"span", 124},
        {"td", 134},
        {"annotation-xml", 151},
        {"-tag-before", 152},
        {"-tag-after", 153},
        {"before", 154},
        {"root", 156},
        {"hover", 171},
        {"empty", 177},
        {"background", 178},
        {"-tovik-border-spacing-x", 196},
        {"margin", 238},
        {"color", 268},
        {"width", 269},
        {"display", 279},
        {"fill", 331},
        {"fill-rule", 336},
        {"counter-increment", 338},
        {"deg", 339},
        {"turn", 342},
        {"none", 345},
        {"linear-gradient", 346},
        {"repeating-conic-gradient", 351},
        {"font-face", 356},
        {"supports", 357},
        {"or", 359},
        {"resolution", 366},
        {"keyword", 368},
        {"orientation", 369},
        {"monochrome", 380},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(TovikId(name), id) << name;
        EXPECT_EQ(TovikStr(id), name);
    }
    // Enumerators spell each hyphen as an underscore, and EnumToString gives back the hyphenated
    // name.
    EXPECT_EQ(tsid_div, 37);
    EXPECT_EQ(tsid__tovik_border_spacing_x, 196);
    EXPECT_EQ(EnumToString(tsid__tag_before), "-tag-before");
    EXPECT_EQ(EnumToString(tsid_annotation_xml), "annotation-xml");
    EXPECT_EQ(TovikSvgPresentationPropIds[0], 331);
    EXPECT_EQ(TovikSvgPresentationPropIds[5], 336);
}

TEST(TovikStringId, EveryKnownNameHasItsOwnId) {
    for (int32_t id = 0; id < kTovikKnownIdCount; ++id) {
        const auto value = static_cast<TTovikStringId>(id);
        const std::string& name = TovikStr(id);
        EXPECT_EQ(name, EnumToString(value));
        EXPECT_EQ(TovikId(name), id) << name;
        // Both lookups agree because the known names are stored in lower case.
        EXPECT_EQ(TovikIdCS(name), id) << name;
    }
    EXPECT_EQ(g_tovikEmptyId, 381);
    EXPECT_EQ(g_tovikStarId, 382);
    EXPECT_EQ(TovikId(""), 381);
    EXPECT_EQ(TovikStr(382), "*");
}

TEST(TovikStringId, CaseFoldingAndCustomProperties) {
    EXPECT_EQ(TovikId("DIV"), 37);
    EXPECT_EQ(TovikId("Background-Color"), tsid_background_color);
    // Without folding DIV is a new name with an id past the known ones, and it must not disturb
    // the folded lookup, which still gives 37.
    const int32_t upper = TovikIdCS("DIV");
    EXPECT_GE(upper, kTovikKnownIdCount);
    EXPECT_EQ(TovikIdCS("DIV"), upper);
    EXPECT_EQ(TovikStr(upper), "DIV");
    EXPECT_EQ(TovikId("DIV"), 37);

    const int32_t mixed = TovikId("--Main-Color");
    EXPECT_NE(mixed, TovikId("--main-color"));
    EXPECT_EQ(TovikStr(mixed), "--Main-Color");
    EXPECT_EQ(TovikId("--"), TovikIdCS("--")); // too short for a custom property: folded like any name
    EXPECT_EQ(TovikStr(TovikId("-X")), "-x");
    // Only ASCII letters fold: É (C3 89) and é (C3 A9) stay apart.
    EXPECT_NE(TovikId("\xC3\x89"), TovikId("\xC3\xA9"));
}

TEST(TovikStringId, InterningHandsOutTheNextIds) {
    const int32_t first = TovikIdCS("x-interned-first");
    // The folded text is what gets stored, so the lower-case spelling finds the same id below.
    EXPECT_EQ(TovikId("X-Interned-Second"), first + 1);
    EXPECT_EQ(TovikStr(first + 1), "x-interned-second");
    EXPECT_EQ(TovikId("x-interned-second"), first + 1);
    EXPECT_EQ(TovikId("x-interned-first"), first);
    // An id not handed out yet, a negative one and a huge one all give empty text.
    EXPECT_EQ(TovikStr(first + 2), "");
    EXPECT_EQ(TovikStr(-1), "");
    EXPECT_EQ(TovikStr(INT32_MAX), "");
}

TEST(TovikStringId, ManyNamesKeepTheirIdsAndTexts) {
    std::vector<std::pair<int32_t, const std::string*>> seen;
    for (int i = 0; i < 20000; ++i) {
        const int32_t id = TovikIdCS("grow-" + std::to_string(i));
        // The address of the text is kept, not a copy, to show that later growth of the table does
        // not move it.
        seen.emplace_back(id, &TovikStr(id));
    }
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "grow-" + std::to_string(i);
        ASSERT_EQ(TovikId(name), seen[i].first);
        ASSERT_EQ(*seen[i].second, name); // references handed out earlier stay valid
    }
}

TEST(TovikIsPropertyName, KnownPropertiesAndCustomOnes) {
    EXPECT_TRUE(TovikIsPropertyName("Color"));
    EXPECT_TRUE(TovikIsPropertyName("background"));
    EXPECT_TRUE(TovikIsPropertyName("counter-increment"));
    EXPECT_TRUE(TovikIsPropertyName("--x"));
    EXPECT_FALSE(TovikIsPropertyName("--"));
    // This name has a fixed id, 339, but is not a property, so having an id is not enough.
    EXPECT_FALSE(TovikIsPropertyName("deg"));
    EXPECT_FALSE(TovikIsPropertyName("focus-within"));
    EXPECT_FALSE(TovikIsPropertyName(""));

    // Two names interned around the query must get adjacent ids; an id used up in between would
    // leave a gap.
    const int32_t before = TovikIdCS("x-probe-before");
    EXPECT_FALSE(TovikIsPropertyName("x-never-looked-up"));
    EXPECT_EQ(TovikIdCS("x-probe-after"), before + 1); // the unknown name was not interned
}

TEST(TovikStringId, RestartBuildsAFreshTable) {
    FinalizeStringIds();
    // Between the two calls even the id of a known name has no text.
    EXPECT_EQ(TovikStr(0), "");
    InitStringIds();
    // Names interned by earlier tests are gone, and 381 and 382 belong to the empty name and the
    // star, so 383 is the first free id.
    EXPECT_EQ(TovikIdCS("x-after-restart"), 383);
    EXPECT_EQ(TovikId("div"), 37);
}

} // namespace
