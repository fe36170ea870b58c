/*
 * Checks the embedded language table, the translator that reads it, and the embedded logos. The
 * expected section names and keys are written out here, so a change to the resource must be
 * repeated in these lists. Specifiers reduces a pattern to the arguments it uses, which lets a
 * translation be compared with its English key even when the word order differs. Later tests
 * change global state, namely the translator and the registered resource, so the order of their
 * calls matters.
 */
#include "GUI.Lang.h"

#include "Core.Browsers.Table.h"
#include "Platform.RcData.h"
#include "TScopedEnv.h"
#include "VantrelLanguages.h"
#include "VantrelResources.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The order is part of the expectation, and each name must also have an entry in LanguageRules.
const std::vector<std::string> kSectionOrder = {
    "English",
    "Japanese",
    "Russian",
    "Chinese (Simplified)",
    "Chinese (Traditional)",
    "German",
    "Czech",
    "French",
    "Norwegian",
    "Italian",
    "Spanish",
    "Polish",
    "Dutch",
    "Swedish",
    "Portuguese",
    "Danish",
    "Korean",
    "Finnish",
    "Greek",
    "Ukrainian",
    "Turkish",
    "Romanian",
    "Hungarian",
    "Bulgarian",
    "Slovak",
    "Slovenian",
    "Croatian",
    "Indonesian",
    "Thai",
    "Vietnamese",
    "Lithuanian",
    "Latvian",
    "Estonian",
};

// These are the English texts themselves, used as lookup keys, so a changed letter here or in the
// resource makes a lookup miss.
const std::vector<std::string> kKeys = {
    "Current cache location",
    "Move",
    "Restore Default",
    "The regular cache folder will be deleted and a symbolic link will be created instead.",
    "The symbolic link in the cache folder will be deleted and a regular cache folder will be created.",
    "Continue?",
    "The %s process is running. Please close %s.",
    "Redirected to %s",
    "No supported web browsers have been found.",
    "Currently supported browsers are:",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text in two pieces
    "This application helps you move your browser cache to another location. Moving the cache to a RAM disk can "
    "improve your computer performance and extend your SSD's lifespan.",
    "Need more information?",
    "Read this quick introduction to RAM disk software.",
    "%.0n files",
    "Redirected to %s (target folder is missing!)",
    "bytes",
    "KB",
    "MB",
    "GB",
    "TB",
    "Redirected, but the target cannot be read",
    "The selected folder is not empty. %s will treat everything in it as cache and may delete it.",
    "The cache cannot be moved to %s, because that folder is %s, lies inside it or contains it.",
    "Cannot create the folder %s.",
    "Cannot delete %s: %s",
    "%s is not redirected.",
    "Creating a link needs administrator rights: run as administrator, or turn on Developer Mode in Windows "
    "settings.",
    "The symbolic link in the cache folder will be replaced by a link to the selected folder. The folder it points "
    "to now is left as it is.",
    "Select the new cache location",
};

// The plural forms of "%.0n files" each section carries beyond its 29 keys.
std::set<std::string> ExpectedPluralForms(const std::string& section) {
    // Sections outside this list carry a {one} form; the bare "%.0n files" key serves the numbers
    // no form covers. German thus has 30 entries, Russian 31 with {few}, and Slovenian 32 with
    // {few} and {two}.
    const std::set<std::string> withoutOne = {
        "English", "Japanese",  "Chinese (Simplified)", "Chinese (Traditional)", "Korean", "Indonesian",
        "Thai",    "Vietnamese"};
    const std::set<std::string> withFew = {"Russian", "Czech",     "Polish",   "Ukrainian", "Romanian",
                                           "Slovak",  "Slovenian", "Croatian", "Lithuanian"};
    std::set<std::string> forms;
    if (!withoutOne.contains(section))
        forms.insert("%.0n files{one}");
    if (withFew.contains(section))
        forms.insert("%.0n files{few}");
    if (section == "Slovenian")
        forms.insert("%.0n files{two}");
    if (section == "Latvian")
        forms.insert("%.0n files{zero}");
    return forms;
}

// The arguments a pattern uses: for each specifier the argument it takes and its text after the
// index ("s", ".0n"), sorted, so that a translation may reorder its arguments with "%N:".
std::vector<std::pair<int, std::string>> Specifiers(const std::string& pattern) {
    std::vector<std::pair<int, std::string>> result;
    // The argument the next specifier takes if it has no index of its own.
    int next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        // "%%" prints a percent sign and takes no argument, so both characters are skipped.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() && g_ascii_isdigit(pattern[j]))
            ++j;
        // Digits are an index only when a colon follows; otherwise they are a width and stay in
        // the body, as in "5d". For "%1:s before %0:s" the pairs are (1, "s") and (0, "s"), which
        // after sorting equal those of "%s before %s".
        if (j < pattern.size() && pattern[j] == ':' && j > i + 1) {
            next = std::stoi(pattern.substr(i + 1, j - i - 1));
            i = j;
        }
        // Searches for the conversion letter, which the body includes. Without one the rest of the
        // pattern becomes the body and the scan ends, so a broken specifier shows up as a
        // difference.
        const size_t end = pattern.find_first_of("defgmnpsuxDEFGMNPSUX", i + 1);
        const std::string body = pattern.substr(i + 1, end == std::string::npos ? end : end - i);
        result.emplace_back(next, body);
        // Each star takes an argument of its own: "%*d" uses two, so the next specifier starts two
        // further on.
        next += 1 + static_cast<int>(std::count(body.begin(), body.end(), '*'));
        if (end == std::string::npos)
            break;
        i = end;
    }
    std::sort(result.begin(), result.end());
    return result;
}

TEST(GuiLang, TheResourceHoldsTheSectionsInOrder) {
    std::vector<std::string> sections;
    for (const std::string& line : SplitLines(LanguagesResource()))
        if (line.starts_with('['))
            sections.push_back(line.substr(1, line.size() - 2));
    EXPECT_EQ(sections, kSectionOrder);
    const std::string_view text = LanguagesResource();
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr));
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    // Every language with a section has its plural rule and the other way round.
    std::vector<std::string> ruled;
    for (const TLanguageRule& rule : LanguageRules)
        ruled.emplace_back(rule.Name);
    // The rule table may be in another order than the sections, so both lists are sorted before
    // comparing.
    std::sort(ruled.begin(), ruled.end());
    std::vector<std::string> sorted = kSectionOrder;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ruled, sorted);
}

TEST(GuiLang, EverySectionTranslatesEveryKeyWithItsSpecifiers) {
    const TLanguage lang;
    ASSERT_EQ(lang.Count(), kSectionOrder.size());
    for (const std::string& name : kSectionOrder) {
        SCOPED_TRACE(name);
        const TLanguageTable* table = lang.Section(name);
        ASSERT_NE(table, nullptr);
        std::set<std::string> forms;
        for (const auto& [key, value] : *table)
            if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end())
                forms.insert(key);
        EXPECT_EQ(forms, ExpectedPluralForms(name));
        // The keys outside kKeys are exactly those in forms, so with unique keys an equal size
        // means that no required key is absent.
        EXPECT_EQ(table->size(), kKeys.size() + forms.size());
        for (const auto& [key, value] : *table) {
            SCOPED_TRACE(key);
            // A plural form's key ends in a tag such as {few}, so its value is measured against
            // the untagged pattern.
            const std::string english = forms.contains(key) ? "%.0n files" : key;
            EXPECT_EQ(Specifiers(value), Specifiers(english)) << value;
            EXPECT_FALSE(value.empty());
            EXPECT_TRUE(name != "English" || value == key) << value;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and pass for control characters.
            const bool control =
                std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
            EXPECT_FALSE(control) << value;
        }
    }
}

TEST(GuiLang, TheLanguageCasesOfTheResource) {
    TLanguage lang;
    lang.SetCurrLang("German");
    // "Move..." is not a key: the translation of "Move" is used and the dots are kept.
    EXPECT_EQ(lang.GetItemName("Move..."), "Verschieben...");
    EXPECT_EQ(lang.GetItemName("Move"), "Verschieben");
    EXPECT_EQ(lang.GetMultiLine("Move\nContinue?"), "Verschieben\nFortfahren?");
    const TLanguageTable& russian = *lang.Section("Russian");
    lang.SetCurrLang("Russian");
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 1), russian.at("%.0n files{one}"));
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 3), russian.at("%.0n files{few}"));
    // 11 ends in 1 but does not take the {one} form in Russian; it falls to the bare key.
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 11), russian.at("%.0n files"));
    lang.SetCurrLang("Latvian");
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 10), lang.Section("Latvian")->at("%.0n files{zero}"));
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 11), lang.Section("Latvian")->at("%.0n files{zero}"));
    lang.SetCurrLang("Japanese");
    for (const int64_t n : {0, 1, 2, 11})
        EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", n), lang.Section("Japanese")->at("%.0n files"));
    lang.SetCurrLang("English");
    // The English section has no {one} form, so the singular text passed in comes back for 1.
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 1), "%.0n file");
    EXPECT_EQ(lang.Plural("%.0n file", "%.0n files", 2), "%.0n files");
}

TEST(GuiLang, TheTranslatorStartsInTheSystemLanguage) {
    TScopedEnv env;
    env.Set("LANGUAGE", "de_DE");
    // Drops any translator first, so that Lang() throws until InitializeLang has run. LANGUAGE is
    // set before that call because the starting language is chosen there.
    FinalizeLang();
    EXPECT_THROW(Lang(), std::logic_error);
    InitializeLang();
    EXPECT_EQ(Lang().CurrentLanguage(), "German");
    EXPECT_EQ(Lang().PluralRule(), 1);
    EXPECT_EQ(Lang().GetLanguages().size(), 33u);
    FinalizeLang();
}

TEST(GuiLang, TheTranslatorNeedsTheRegisteredResource) {
    UnregisterRcData("LANGUAGES");
    EXPECT_THROW(TLanguage(), ELanguageError);
    // Registers the resource again, both for the next line and for other tests in the same process
    // that read it.
    RegisterVantrelResources();
    EXPECT_EQ(TLanguage().Count(), 33u);
}

TEST(GuiLang, EveryCatalogueIconHasItsLogo) {
    std::set<std::string> names{"vantrel"};
    for (const TBrowserSpec& spec : BrowserSpecs())
        names.insert(spec.IconName);
    // Programs may share an icon, so the set counts distinct names, with the application's own
    // among them.
    EXPECT_EQ(names.size(), 28u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>* png = FindRcData(name);
        ASSERT_NE(png, nullptr);
        // A PNG whose header chunk gives 128 x 128 pixels.
        ASSERT_GT(png->size(), 24u);
        EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
        // PNG stores numbers with the highest byte first: 0, 0, 0, 128 reads as 128. Width starts
        // at byte 16, after the signature and the chunk's length and type.
        const auto be32 = [&](size_t at) {
            return uint32_t((*png)[at]) << 24 | uint32_t((*png)[at + 1]) << 16 | uint32_t((*png)[at + 2]) << 8 |
                   (*png)[at + 3];
        };
        EXPECT_EQ(be32(16), 128u);
        EXPECT_EQ(be32(20), 128u);
    }
    EXPECT_EQ(LogoResources().size(), names.size()); // no logo nobody uses
}

} // namespace
