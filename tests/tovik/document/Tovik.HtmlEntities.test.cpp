/*
 * Checks character references at two levels: directly against the entity table, the lookup
 * functions and the numeric decoder, and end to end by running a tokenizer over short inputs.
 * TextOf and AttributeOf serve the second level: each feeds a fresh tokenizer and reduces its
 * tokens to one string, so a case is an input with its expected UTF-8 text. Names such as notin
 * and nvlt recur at both levels, which helps to tell a wrong table entry from a wrong match in the
 * tokenizer.
 */
#include "Tovik.HtmlEntities.h"
#include "Tovik.HtmlParser.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The text of the character tokens of input, read from the data state.
std::string TextOf(std::string_view input) {
    TTovikTokenizer tokenizer{std::string(input)};
    TTovikToken token;
    std::string text;
    // The loop ends on a false return or on tkEndOfFile, whichever comes first. Data is appended
    // because one run of text may arrive as several character tokens.
    while (tokenizer.NextToken(token) && token.Kind != tkEndOfFile)
        if (token.Kind == tkCharacter)
            text += token.Data;
    return text;
}

// The value of attribute a of the first tag of input.
std::string AttributeOf(std::string_view input) {
    TTovikTokenizer tokenizer{std::string(input)};
    TTovikToken token;
    while (tokenizer.NextToken(token) && token.Kind != tkEndOfFile)
        if (token.Kind == tkStartTag)
            return token.Attributes.empty() ? "<none>" : std::string(token.Attributes[0].Value);
    return "<no tag>";
}

TEST(TovikHtmlEntities, GeneratedTablesHaveTheStandardsCounts) {
    const auto table = TovikEntityTable();
    EXPECT_EQ(table.size(), 2125u);
    // A Second of 0 marks an entity of a single code point, so this counts the two-code-point
    // entries.
    EXPECT_EQ(std::count_if(
                  table.begin(), table.end(), [](const TTovikEntityEntry& e) { return e.Second != 0; }),
              93);
    // max_element returns the first of equally long names.
    EXPECT_EQ(
        std::max_element(
            table.begin(), table.end(), [](const auto& a, const auto& b) { return a.Name().size() < b.Name().size(); })
            ->Name(),
        "CounterClockwiseContourIntegral");
    EXPECT_TRUE(std::is_sorted(
        table.begin(), table.end(), [](const auto& a, const auto& b) { return a.Name() < b.Name(); }));
    // Comparing neighbours finds each duplicate because sorting, checked just above, puts equal
    // names side by side.
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(),
                                   [](const auto& a, const auto& b) { return a.Name() == b.Name(); }) == table.end());

    const auto legacy = TovikLegacyEntityNames();
    EXPECT_EQ(legacy.size(), 106u);
    TTovikEntityData data;
    // Legacy names must be a subset of the table: the tokenizer cases decode them with and without
    // ";".
    for (const std::string_view name : legacy) {
        EXPECT_TRUE(TovikLookupEntity(name, data)) << name;
        EXPECT_TRUE(TovikIsLegacyEntity(name)) << name;
    }
}

TEST(TovikHtmlEntities, LookupIsExactAndGivesBothCodePoints) {
    struct TCase {
        std::string_view Name;
        bool Found;
        uint32_t First;
        uint32_t Second;
    };
    // Names are passed without "&" and ";", and case matters: "amp" and "AMP" are entries, "Amp"
    // is not.
    const TCase cases[] = {
        {"amp", true, '&', 0},
        {"AMP", true, '&', 0},
        {"Amp", false, 0, 0},
        {"amp;", false, 0, 0},
        {"notin", true, 0x2209, 0},
        {"nvlt", true, '<', 0x20D2},
        {"NotEqualTilde", true, 0x2242, 0x0338},
        {"Afr", true, 0x1D504, 0},
        {"", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTovikEntityData data{};
        ASSERT_EQ(TovikLookupEntity(c.Name, data), c.Found);
        // The code points are compared after a successful lookup alone; what data holds after a
        // failed one is left open.
        if (c.Found) {
            EXPECT_EQ(data.First, c.First);
            EXPECT_EQ(data.Second, c.Second);
        }
    }
    EXPECT_TRUE(TovikIsLegacyEntity("not"));
    // "notin" is in the table but not legacy, which is why "&notin" without ";" below becomes the
    // sign for "not" followed by "in".
    EXPECT_FALSE(TovikIsLegacyEntity("notin"));
    EXPECT_FALSE(TovikIsLegacyEntity("NOT"));
}

TEST(TovikHtmlEntities, NumericReferenceDecoding) {
    // Zero, surrogates and values above 0x10FFFF become U+FFFD, with 0xD7FF, 0xE000 and 0x10FFFF
    // pinning the edges that stay. From 0x80 to 0x9F some values are remapped (0x80 to 0x20AC) and
    // others, such as 0x81, pass unchanged.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x41, 0x41},         {0, 0xFFFD},        {0x80, 0x20AC},   {0x81, 0x81},     {0x8D, 0x8D},
        {0x8F, 0x8F},         {0x90, 0x90},       {0x9D, 0x9D},     {0x9F, 0x0178},   {0x9E, 0x017E},
        {0xD800, 0xFFFD},     {0xDFFF, 0xFFFD},   {0xD7FF, 0xD7FF}, {0xE000, 0xE000}, {0xFFFF, 0xFFFF},
        {0x10FFFF, 0x10FFFF}, {0x110000, 0xFFFD}, {0x0D, 0x0D},     {0x01, 0x01},     {0x7F, 0x7F},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(TovikDecodeNumericRef(value), expected) << std::hex << value;
}

TEST(TovikHtmlEntities, ReferencesInText) {
    // Expected text is raw UTF-8. When adding a case, mind that a C++ hex escape swallows each hex
    // digit after it, so a following letter from a to f needs a split literal.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"&amp;", "&"},
        {"&amp", "&"}, // a legacy name needs no ";"
        {"&AMP;", "&"},
        {"&Amp;", "&Amp;"},
        {"&notit;", "\xC2\xACit;"}, // the longest legacy prefix, the rest is text
        {"&notin;", "\xE2\x88\x89"},
        {"&notin", "\xC2\xACin"},
        {"&nvlt;", "<\xE2\x83\x92"},
        {"&NotEqualTilde;x", "\xE2\x89\x82\xCC\xB8x"},
        {"&#65;&#x41;&#X41&#65x", "AAAAx"},
        {"&#x;&#;&#xg", "&#x;&#;&#xg"},
        {"&#0;&#x110000;&#xD800;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#128;&#x81;", "\xE2\x82\xAC\xC2\x81"},
        {"&#99999999999999999999999999;", "\xEF\xBF\xBD"},
        {"&abcdefghijklmnopqrstuvwxyzabcdefghijklmn;", "&abcdefghijklmnopqrstuvwxyzabcdefghijklmn;"},
        {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
        {"& &< &&amp;", "& &< &&"},
        {"&", "&"},
        {"&am", "&am"},
        {"&#", "&#"},
        {"&#x", "&#x"},
        {"&#x4", "\x04"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TextOf(input), expected) << input;
}

TEST(TovikHtmlEntities, ReferencesInAttributes) {
    // The same input can differ from the text cases: "&notit;" stays whole here but loses "&not"
    // to a decoded sign in text. Numeric references have no such exception, so "&#65x" gives "Ax".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<a a='&amp=x'>", "&amp=x"}, // a legacy name before "=" or a letter stays text
        {"<a a='&ampx'>", "&ampx"},
        {"<a a='&amp x'>", "& x"},
        {"<a a='&amp;=x'>", "&=x"},
        {"<a a='&notit;'>", "&notit;"},
        {"<a a='&notin;'>", "\xE2\x88\x89"},
        {"<a a=\"&amp\">", "&"},
        {"<a a=&amp>", "&"},
        {"<a a=&amp;b>", "&b"},
        {"<a a='&#65x'>", "Ax"},
        {"<a a=&>", "&"},
        {"<a a='&'>", "&"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(AttributeOf(input), expected) << input;
}

} // namespace
