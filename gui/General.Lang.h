// The translator: every English text the windowed program shows is looked up, when it is shown, in
// the table of the selected language, read from the program's "LANGUAGES" resource. TLanguage holds
// one table per language, picks the user's language from the system's preferred languages, and
// chooses plural forms by the grammar rule of each language.
//
// The resource is UTF-8 text: "[Name]" starts the section of a language, a line beginning with ";"
// is a comment, and "key=value" inside a section is an entry (both trimmed of spaces and control
// characters). Keys are the English texts themselves; a plural form is stored under the English
// plural followed by a category suffix ("%.0n files{one}") or by one number in braces ("{0}").
#pragma once

#include "General.Format.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The plural categories of the grammar rules, with their key suffixes in SPluralSuffix.
enum TPluralCategory : uint8_t { pcZero, pcOne, pcTwo, pcFew, pcMany, pcOther };

inline constexpr std::array<std::string_view, 6> SPluralSuffix{"{zero}", "{one}",  "{two}",
                                                               "{few}",  "{many}", "{other}"};

// A language and the number of its plural rule.
struct TLanguageRule {
    std::string_view Name;
    uint8_t Rule;
};

// The plural rules of the 33 languages. A language missing from it follows rule 1.
extern const std::array<TLanguageRule, 33> LanguageRules;

// The plural rule of a language name (exact match), 1 when the name has none.
uint8_t LanguagePluralRule(std::string_view name);

// The category of the count n under a plural rule (0 to 9; other numbers give pcOther).
TPluralCategory PluralCategoryOf(uint8_t rule, int64_t n);

// The language section for a system language tag ("de-DE", "zh_TW.UTF-8", "sr_RS@latin"): its
// prefix before the first "-", ".", "@" or "_", lower-cased, picks the section; Chinese is
// Traditional for zh-Hant, zh-TW, zh-HK and zh-MO; Serbian in Latin script and Bosnian not in
// Cyrillic read Croatian. Any other tag, an empty one or one that is not UTF-8 gives "English".
std::string LanguageForTag(std::string_view tag);

// The first of the user's preferred languages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as GLib reads them; "C" when none is set).
std::string PreferredLanguageTag();

// Text split into lines at line feeds, carriage returns and CR LF pairs; a line break at the very
// end starts no further line.
std::vector<std::string> SplitLines(std::string_view text);

// The resource cannot be read: it is missing from the resource registry, or a section or a key
// occurs twice.
class ELanguageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One language's table: English text to translation.
using TLanguageTable = std::unordered_map<std::string, std::string>;

class TLanguage {
public:
    // Reads the "LANGUAGES" resource and selects the system's language (LoadFromResource).
    TLanguage();
    // The selection points into the tables: a translator moves, but is never copied.
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;
    TLanguage(TLanguage&&) = default;
    TLanguage& operator=(TLanguage&&) = default;

    // Replaces the tables by those of the resource registered as "LANGUAGES" (Platform.RcData) and
    // selects GetDefaultLang(). Raises ELanguageError when it is missing.
    void LoadFromResource();
    // Replaces the tables by those read from lines. A language that was selected is selected again
    // (or English, when the new tables lack it). Raises ELanguageError on a duplicate section or key
    // and then keeps the tables it had.
    void SetStrings(std::span<const std::string> lines);
    // Selects the section name (exact match); an unknown name selects English when there is an
    // English section, else keeps the selection. Sets the plural rule of the selected language.
    void SetCurrLang(std::string_view name);

    bool GetIsEnglish() const { return m_currentLanguage == "English"; }
    // The section for the system's preferred language (LanguageForTag of PreferredLanguageTag).
    std::string GetDefaultLang() const;
    // Every section name, sorted.
    std::vector<std::string> GetLanguages() const;

    // The translation of text, trimmed; text itself (trimmed) when the table has none. A final "..."
    // is set aside for the lookup and appended again: "Move..." is translated through "Move".
    std::string GetItemName(std::string_view text) const;
    // Each line of text trimmed, translated and trimmed again; the lines joined by line feeds.
    std::string GetMultiLine(std::string_view text) const;

    // The form of plural for the count n: the entry for plural + "{n}"; then, for a language other
    // than English, the entry for plural + the suffix of n's category (unless the category is other)
    // and the entry for plural itself; else singular when |n| is 1 and plural otherwise, untranslated.
    std::string Plural(std::string_view singular, std::string_view plural, int64_t n) const;
    // Format of the form Plural chooses.
    std::string PluralFmt(std::string_view singular, std::string_view plural, int64_t n,
                          std::initializer_list<TFormatArg> args) const;
    // The plural category of n under the selected language's rule.
    TPluralCategory GetPluralCategory(int64_t n) const { return PluralCategoryOf(m_pluralRule, n); }

    // The selected section's name (empty before one is selected), its table and its plural rule.
    const std::string& CurrentLanguage() const { return m_currentLanguage; }
    const TLanguageTable* CurrentTable() const { return m_currentTable; }
    uint8_t PluralRule() const { return m_pluralRule; }

    // A section's table, or null.
    const TLanguageTable* Section(std::string_view name) const;
    size_t Count() const { return m_sections.size(); }

private:
    const std::string* Lookup(const std::string& key) const;

    std::map<std::string, TLanguageTable, std::less<>> m_sections;
    std::string m_currentLanguage;
    const TLanguageTable* m_currentTable = nullptr;
    uint8_t m_pluralRule = 1;
};
