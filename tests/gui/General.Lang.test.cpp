/*
 * Exercises the translator from its text resource to the finished phrase. SetStrings turns lines
 * into one table per section, SetCurrLang selects a section, and the lookups for items, multi-line
 * texts and plurals then read the selected table, falling back to the English text they were
 * given. Plurals also depend on a rule number per language, which is tested on its own. The
 * remaining tests map system locale tags and environment variables to section names.
 */
#include "General.Lang.h"

#include "TScopedEnv.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// A small resource: a comment and an entry before any section, spaces and tabs around keys and
// values, a value holding "=", a line without "=", a commented entry, plural forms and a form for
// one number.
const char* const kResource = "; translations\n"
                              "orphan=ignored\n"
                              "[English]\n"
                              "Move=Move\n"
                              "[German]\n"
                              " Move \t= Verschieben \n"
                              "Continue?=Fortfahren?\n"
                              "a=b=c\n"
                              "no entry here\n"
                              ";Restore Default=Standard\n"
                              "%.0n files=%.0n Dateien\n"
                              "%.0n files{one}=%.0n Datei\n"
                              "%.0n files{0}=keine Dateien\n"
                              "[Russian]\n"
                              "%.0n files=%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xB2\n"
                              "%.0n files{one}=%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\n"
                              "%.0n files{few}=%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0\n";

// The tables go in before the language is selected, because SetCurrLang accepts only a section
// that is already loaded and otherwise falls back to English.
TLanguage Loaded(std::string_view text, std::string_view language) {
    TLanguage lang;
    lang.SetStrings(SplitLines(text));
    lang.SetCurrLang(language);
    return lang;
}

TEST(GeneralLang, ReadsSectionsEntriesAndComments) {
    const TLanguage lang = Loaded(kResource, "German");
    EXPECT_EQ(lang.GetLanguages(), (std::vector<std::string>{"English", "German", "Russian"}));
    const TLanguageTable* german = lang.Section("German");
    ASSERT_NE(german, nullptr);
    // The six keys are Move, Continue?, a, and the three "%.0n files" entries: plain, {one} and
    // {0}. The plural suffix is part of the key, so each form counts as an entry of its own.
    EXPECT_EQ(german->size(), 6u);
    EXPECT_EQ(german->at("Move"), "Verschieben");
    // Only the first "=" separates key from value, so "a=b=c" keeps "b=c" as its value.
    EXPECT_EQ(german->at("a"), "b=c");
    // The sum is zero only if all three are absent: an entry before the first section, a commented
    // entry and a line without "=".
    EXPECT_EQ(german->count("orphan") + german->count("Restore Default") + german->count("no entry here"), 0u);
    EXPECT_EQ(lang.Section("english"), nullptr); // names are exact
}

TEST(GeneralLang, ADuplicateRaisesAndKeepsTheTables) {
    TLanguage lang = Loaded(kResource, "German");
    // One list repeats a section, the other repeats a key. "Move=" and "Move =" collide because
    // keys are trimmed before they are compared.
    const std::vector<std::string> duplicates[] = {
        {"[English]", "[German]", "[English]"},
        {"[German]", "Move=Verschieben", "Move = Bewegen"},
    };
    for (const std::vector<std::string>& lines : duplicates) {
        // A failed load must leave the old state whole. The first list has no entries at all, so a
        // half-replaced table would lose the translation of Move.
        EXPECT_THROW(lang.SetStrings(lines), ELanguageError);
        EXPECT_EQ(lang.CurrentLanguage(), "German");
        EXPECT_EQ(lang.GetItemName("Move"), "Verschieben");
    }
    // The same key in two sections is no duplicate.
    EXPECT_NO_THROW(lang.SetStrings(std::vector<std::string>{"[A]", "k=1", "[B]", "k=2"}));
}

TEST(GeneralLang, NewTablesKeepTheSelectedLanguageOrFallBackToEnglish) {
    TLanguage lang = Loaded(kResource, "Russian");
    EXPECT_EQ(lang.PluralRule(), 3);
    lang.SetStrings(SplitLines("[English]\n[Russian]\nMove=x\n"));
    EXPECT_EQ(lang.CurrentLanguage(), "Russian");
    EXPECT_EQ(lang.GetItemName("Move"), "x");
    // Russian is gone from the new tables, so the selection moves to English, and the plural rule
    // has to move with it from 3 to 1.
    lang.SetStrings(SplitLines("[English]\n[German]\n"));
    EXPECT_EQ(lang.CurrentLanguage(), "English");
    EXPECT_EQ(lang.PluralRule(), 1);
}

TEST(GeneralLang, UnknownLanguagesAndTextsFallBack) {
    TLanguage lang = Loaded(kResource, "Klingon");
    EXPECT_EQ(lang.CurrentLanguage(), "English");
    EXPECT_TRUE(lang.GetIsEnglish());
    lang.SetCurrLang("german"); // exact match only
    EXPECT_EQ(lang.CurrentLanguage(), "English");
    lang.SetCurrLang("German");
    EXPECT_EQ(lang.GetItemName("Not translated"), "Not translated");
    // Without an English section an unknown name keeps the selection.
    lang.SetStrings(SplitLines("[German]\nMove=Verschieben\n"));
    // German is still selected here: it was chosen above and also exists in the new tables.
    lang.SetCurrLang("Klingon");
    EXPECT_EQ(lang.CurrentLanguage(), "German");
}

TEST(GeneralLang, TranslatesItemsAndLines) {
    const TLanguage lang = Loaded(kResource, "German");
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"Move", "Verschieben"},
        {"Move...", "Verschieben..."},
        {"Unknown...", "Unknown..."},
        {" Unknown ", "Unknown"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(lang.GetItemName(c.Text), c.Expected);
    }
    // Each line is trimmed and looked up by itself. Line ends become a plain "\n", and the one at
    // the end of the text is dropped.
    EXPECT_EQ(lang.GetMultiLine("Move\n  Continue?  \r\nOther\n"), "Verschieben\nFortfahren?\nOther");
    // A lone "\r" also ends a line, so two in a row leave an empty line between the texts.
    EXPECT_EQ(lang.GetMultiLine("Move...\r\rMove"), "Verschieben...\n\nVerschieben");
}

struct TCategoryCase {
    // The number that LanguagePluralRule gives for a language, such as 9 for Latvian.
    uint8_t Rule;
    int64_t N;
    TPluralCategory Expected;
};

TEST(GeneralLang, PluralCategoriesFollowEachRule) {
    // The cases sit on the edges of each rule. Under rule 3, 21 is "one" and 22 is "few" by their
    // last digit, while 11 and 13 are exceptions and give "many". Rule 4 differs in that only 1
    // itself is "one", so 21 gives "many". Rule numbers 10 and 255 have no categories of their own
    // and give "other".
    const TCategoryCase cases[] = {
        {0, 1, pcOther},
        {1, 1, pcOne},
        {1, -1, pcOne},
        {1, 0, pcOther},
        {2, 0, pcOne},
        {2, 1, pcOne},
        {2, 2, pcOther},
        {3, 1, pcOne},
        {3, 21, pcOne},
        {3, 11, pcMany},
        {3, 3, pcFew},
        {3, 22, pcFew},
        {3, 13, pcMany},
        {3, 5, pcMany},
        {3, 0, pcMany},
        {4, 1, pcOne},
        {4, 21, pcMany},
        {4, 22, pcFew},
        {4, 12, pcMany},
        {5, 1, pcOne},
        {5, 4, pcFew},
        {5, 5, pcOther},
        {5, 0, pcOther},
        {6, 1, pcOne},
        {6, 0, pcFew},
        {6, 19, pcFew},
        {6, 101, pcFew},
        {6, 20, pcOther},
        {7, 1, pcOne},
        {7, 101, pcOne},
        {7, 2, pcTwo},
        {7, 102, pcTwo},
        {7, 4, pcFew},
        {7, 5, pcOther},
        {7, 11, pcOther},
        {8, 1, pcOne},
        {8, 21, pcOne},
        {8, 11, pcOther},
        {8, 2, pcFew},
        {8, 10, pcOther},
        {8, 19, pcOther},
        {9, 0, pcZero},
        {9, 10, pcZero},
        {9, 11, pcZero},
        {9, 111, pcZero},
        {9, 1, pcOne},
        {9, 21, pcOne},
        {9, 2, pcOther},
        {10, 1, pcOther},
        {255, 1, pcOther},
        {3, std::numeric_limits<int64_t>::min(), pcMany}, // ...808: its magnitude ends in 8
    };
    for (const TCategoryCase& c : cases) {
        // The cast makes the rule print as a number; a uint8_t would be written to the stream as a
        // character.
        SCOPED_TRACE(testing::Message() << "rule " << int(c.Rule) << ", n " << c.N);
        EXPECT_EQ(PluralCategoryOf(c.Rule, c.N), c.Expected);
    }
    EXPECT_EQ(LanguagePluralRule("Latvian"), 9);
    EXPECT_EQ(LanguagePluralRule("Chinese (Traditional)"), 0);
    EXPECT_EQ(LanguagePluralRule("Klingon"), 1);
}

TEST(GeneralLang, PluralFormsComeFromTheTableThenTheEnglishWords) {
    TLanguage lang = Loaded(kResource, "Russian");
    // The lookup goes from the most specific entry to the least: the plural key with {number},
    // then with {category}, then the bare key, and finally the two English phrases. German 0
    // therefore finds {0} before any category matters, and the English cases reach the last step
    // because that section holds only Move.
    const struct {
        const char* Language;
        int64_t N;
        const char* Expected;
    } cases[] = {
        {"Russian", 1, "%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"},
        {"Russian", 3, "%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0"},
        {"Russian", 11, "%.0n \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xBE\xD0\xB2"}, // no {many}: the plural entry
        {"German", 0, "keine Dateien"},                                           // the entry for the number
        {"German", 1, "%.0n Datei"},
        {"German", 2, "%.0n Dateien"},
        {"English", 1, "%.0n file"},
        {"English", -1, "%.0n file"},
        {"English", 0, "%.0n files"},
        {"English", 2, "%.0n files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Language << " " << c.N);
        lang.SetCurrLang(c.Language);
        EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", c.N), c.Expected);
    }
    // A language without a table entry falls back to the English words, by |n| = 1 alone.
    lang.SetStrings(SplitLines("[English]\n[Russian]\n"));
    lang.SetCurrLang("Russian");
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 1), "%.0n file");
    // Russian counts 21 as "one", but without a table entry the English phrases are used, and for
    // those 21 is a plural.
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 21), "%.0n files");
}

TEST(GeneralLang, PluralFmtFillsTheChosenForm) {
    const TFormatSettings saved = DefaultFormatSettings();
    // PluralFmt formats with the process-wide settings, so they are fixed here to make "1,234"
    // independent of the machine, and restored at the end.
    DefaultFormatSettings() = TFormatSettings{".", ",", ""};
    TLanguage lang = Loaded(kResource, "German");
    // The count goes in twice: the integer chooses the form, and the floating-point argument fills
    // %.0n, which accepts no integer.
    EXPECT_EQ(lang.PluralFmt("%.0n file", "%.0n files", 1234, {1234.0}), "1,234 Dateien");
    lang.SetCurrLang("English");
    EXPECT_EQ(lang.PluralFmt("%.0n file", "%.0n files", 1, {1.0}), "1 file");
    DefaultFormatSettings() = saved;
}

TEST(GeneralLang, SystemTagsMapToSections) {
    const struct {
        const char* Tag;
        const char* Expected;
    } cases[] = {
        {"zh-Hant-HK", "Chinese (Traditional)"},
        {"zh-Hans-CN", "Chinese (Simplified)"},
        {"zh_TW.UTF-8", "Chinese (Traditional)"},
        {"zh_MO", "Chinese (Traditional)"},
        {"zh_CN.UTF-8", "Chinese (Simplified)"},
        {"zh", "Chinese (Simplified)"},
        {"sr-Latn-RS", "Croatian"},
        {"sr_RS@latin", "Croatian"},
        {"sr-Cyrl-RS", "English"},
        {"sr_RS", "English"},
        {"bs_BA", "Croatian"},
        {"bs-Cyrl-BA", "English"},
        {"hr_HR.UTF-8", "Croatian"},
        {"pt-BR", "Portuguese"},
        {"en-GB", "English"},
        {"nb_NO.UTF-8", "Norwegian"},
        {"nn", "Norwegian"},
        {"DE-at@euro", "German"},
        {"lv_LV", "Latvian"},
        {"C", "English"},
        {"", "English"},
        {"de\xFF", "English"}, // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tag);
        EXPECT_EQ(LanguageForTag(c.Tag), c.Expected);
    }
}

TEST(GeneralLang, TheDefaultLanguageFollowsTheEnvironment) {
    const struct {
        std::optional<std::string> Language, LcAll, LcMessages, Lang;
        const char* Expected;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "zh_TW.UTF-8", "Chinese (Traditional)"},
        {std::nullopt, "sr_RS@latin", std::nullopt, "de_DE.UTF-8", "Croatian"},
        {std::nullopt, std::nullopt, "sr_RS", "de_DE.UTF-8", "English"},
        {std::nullopt, std::nullopt, std::nullopt, "C", "English"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "English"},
        {"fr:de", std::nullopt, std::nullopt, "C", "French"},
        {"", "pl_PL", std::nullopt, std::nullopt, "Polish"}, // an empty LANGUAGE counts as unset
    };
    // This resource has no Chinese, Croatian, French or Polish section, yet those names are
    // expected: GetDefaultLang answers the name without checking that it is loaded.
    const TLanguage lang = Loaded(kResource, "English");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        TScopedEnv env;
        env.Set("LANGUAGE", c.Language);
        env.Set("LC_ALL", c.LcAll);
        env.Set("LC_MESSAGES", c.LcMessages);
        env.Set("LANG", c.Lang);
        EXPECT_EQ(lang.GetDefaultLang(), c.Expected);
    }
}

} // namespace
