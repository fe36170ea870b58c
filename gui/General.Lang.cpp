/*
 * Translates English texts by looking them up in the table of the selected language. SetStrings
 * parses the resource lines into m_sections; SetCurrLang points m_currentTable at one section and
 * sets the matching plural rule, and the lookup methods read through that pointer, falling back to
 * the English text. The constructor runs this chain once, with the language that LanguageForTag
 * derives from the environment. Because the pointer refers into m_sections, tables and selection
 * have to be replaced together.
 */
#include "General.Lang.h"

#include "Platform.RcData.h"
#include "Tovik.Utils.h"

#include <glib.h>

#include <algorithm>

// Rule numbers are the cases of PluralCategoryOf. Matching is exact, so a name has to be spelled
// like its section in the resource and in LanguageForTag; a misspelt one silently gets rule 1.
const std::array<TLanguageRule, 33> LanguageRules{{
    {"English", 1},
    {"German", 1},
    {"Dutch", 1},
    {"Danish", 1},
    {"Italian", 1},
    {"Spanish", 1},
    {"Swedish", 1},
    {"Norwegian", 1},
    {"Finnish", 1},
    {"Greek", 1},
    {"Turkish", 1},
    {"Hungarian", 1},
    {"Bulgarian", 1},
    {"Estonian", 1},
    {"French", 2},
    {"Portuguese", 2},
    {"Russian", 3},
    {"Ukrainian", 3},
    {"Croatian", 3},
    {"Polish", 4},
    {"Czech", 5},
    {"Slovak", 5},
    {"Romanian", 6},
    {"Slovenian", 7},
    {"Lithuanian", 8},
    {"Latvian", 9},
    {"Japanese", 0},
    {"Chinese (Simplified)", 0},
    {"Chinese (Traditional)", 0},
    {"Korean", 0},
    {"Indonesian", 0},
    {"Thai", 0},
    {"Vietnamese", 0},
}};

uint8_t LanguagePluralRule(std::string_view name) {
    for (const TLanguageRule& rule : LanguageRules)
        if (rule.Name == name)
            return rule.Rule;
    return 1;
}

TPluralCategory PluralCategoryOf(uint8_t rule, int64_t count) {
    // Negating in unsigned arithmetic gives the smallest int64_t its magnitude 2^63 without
    // overflow; -1 counts like 1.
    const uint64_t n = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    const uint64_t l1 = n % 10;
    const uint64_t l2 = n % 100;
    const bool l1In2To4 = l1 >= 2 && l1 <= 4;
    const bool l2In12To14 = l2 >= 12 && l2 <= 14;
    switch (rule) {
    case 0:
        return pcOther;
    case 1:
        return n == 1 ? pcOne : pcOther;
    case 2:
        return n < 2 ? pcOne : pcOther;
    case 3:
        // 21 and 101 are one, 22 is few, and 5, 11 and 12 are many: the teens are kept apart by
        // l2.
        if (l1 == 1 && l2 != 11)
            return pcOne;
        return l2In12To14 || !l1In2To4 ? pcMany : pcFew;
    case 4:
        // Unlike rule 3, 21 is many here, as only 1 itself is one.
        if (n == 1)
            return pcOne;
        return l2In12To14 || !l1In2To4 ? pcMany : pcFew;
    case 5:
        if (n == 1)
            return pcOne;
        // The whole number counts, not its last digit, so 22 is other.
        return n >= 2 && n <= 4 ? pcFew : pcOther;
    case 6:
        if (n == 1)
            return pcOne;
        // 0, 2 to 19 and 101 to 119 are few; 20 and 100 are other.
        return n == 0 || (l2 >= 1 && l2 <= 19) ? pcFew : pcOther;
    case 7:
        if (l2 == 1)
            return pcOne;
        if (l2 == 2)
            return pcTwo;
        return l2 == 3 || l2 == 4 ? pcFew : pcOther;
    case 8:
        // Tested first, so that 11 is not taken for one by its last digit; 21 is one, 10 and 20
        // are other.
        if (l2 >= 11 && l2 <= 19)
            return pcOther;
        if (l1 == 1)
            return pcOne;
        return l1 >= 2 ? pcFew : pcOther;
    case 9:
        if (l1 == 0 || (l2 >= 11 && l2 <= 19))
            return pcZero;
        return l1 == 1 ? pcOne : pcOther;
    default:
        return pcOther;
    }
}

namespace {

struct TTagPrefix {
    std::string_view Prefix;
    std::string_view Language;
};

const TTagPrefix kTagPrefixes[] = {
    {"ru", "Russian"},  {"de", "German"},     {"fr", "French"},    {"pl", "Polish"},     {"cs", "Czech"},
    {"nl", "Dutch"},    {"da", "Danish"},     {"it", "Italian"},   {"es", "Spanish"},    {"pt", "Portuguese"},
    {"ja", "Japanese"}, {"no", "Norwegian"},  {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"sv", "Swedish"},
    {"ko", "Korean"},   {"fi", "Finnish"},    {"el", "Greek"},     {"uk", "Ukrainian"},  {"tr", "Turkish"},
    {"ro", "Romanian"}, {"hu", "Hungarian"},  {"bg", "Bulgarian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"hr", "Croatian"}, {"id", "Indonesian"}, {"th", "Thai"},      {"vi", "Vietnamese"}, {"lt", "Lithuanian"},
    {"lv", "Latvian"},  {"et", "Estonian"},
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace

std::string LanguageForTag(std::string_view tag) {
    if (!g_utf8_validate(tag.data(), static_cast<gssize>(tag.size()), nullptr))
        return "English";
    std::string lower(tag);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return g_ascii_tolower(c); });
    const std::string_view prefix = std::string_view(lower).substr(0, lower.find_first_of("-.@_"));
    if (prefix == "zh") {
        // With dashes throughout, "zh_TW.UTF-8" becomes "zh-tw.utf-8" and matches "zh-tw" at its
        // start.
        std::string dashed = lower;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        for (const std::string_view traditional : {"zh-hant", "zh-tw", "zh-hk", "zh-mo"})
            if (dashed.starts_with(traditional))
                return "Chinese (Traditional)";
        return "Chinese (Simplified)";
    }
    // Serbian needs an explicit Latin mark, Bosnian only the absence of a Cyrillic one. Plain "sr"
    // has no entry in kTagPrefixes either and ends as English.
    if ((prefix == "bs" && !Contains(lower, "cyrl")) ||
        (prefix == "sr" && (Contains(lower, "latn") || Contains(lower, "@latin"))))
        return "Croatian";
    for (const TTagPrefix& entry : kTagPrefixes)
        if (entry.Prefix == prefix)
            return std::string(entry.Language);
    return "English";
}

std::string PreferredLanguageTag() {
    const gchar* const* names = g_get_language_names();
    return names != nullptr && names[0] != nullptr ? std::string(names[0]) : std::string();
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is skipped as one break, while two line feeds in a row give an empty line between
        // them.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

TLanguage::TLanguage() {
    LoadFromResource();
}

void TLanguage::LoadFromResource() {
    const std::vector<uint8_t>* resource = FindRcData("LANGUAGES");
    if (resource == nullptr)
        throw ELanguageError("The program carries no LANGUAGES resource");
    // The tables come first, since SetCurrLang can only select a section that is already there.
    SetStrings(SplitLines(std::string_view(reinterpret_cast<const char*>(resource->data()), resource->size())));
    SetCurrLang(GetDefaultLang());
}

void TLanguage::SetStrings(std::span<const std::string> lines) {
    // The tables are read aside first, so that a bad text leaves the translator as it was.
    std::map<std::string, TLanguageTable, std::less<>> sections;
    // Stays valid while sections grows, as a std::map does not move its elements.
    TLanguageTable* table = nullptr;
    std::string tableName;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = " (line " + std::to_string(i + 1) + ")";
        if (line.starts_with('[')) {
            tableName = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
            const auto [it, added] = sections.try_emplace(tableName);
            if (!added)
                throw ELanguageError("The language \"" + tableName + "\" occurs twice" + where);
            table = &it->second;
            continue;
        }
        if (line.starts_with(';') || table == nullptr)
            continue;
        // The first equals sign splits the line, so a translation may contain more of them but a
        // key cannot.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key(TovikTrimBlanks(std::string_view(line).substr(0, equals)));
        if (!table->try_emplace(key, TovikTrimBlanks(std::string_view(line).substr(equals + 1))).second)
            throw ELanguageError("The text \"" + key + "\" occurs twice in the language \"" + tableName + "\"" + where);
    }
    const std::string remembered = std::move(m_currentLanguage);
    // The old selection goes before the tables it points into. The name has to be empty as well:
    // otherwise SetCurrLang would take the remembered language for the current one, return at once
    // and leave m_currentTable null.
    m_currentLanguage.clear();
    m_currentTable = nullptr;
    m_sections = std::move(sections);
    if (!remembered.empty())
        SetCurrLang(remembered);
}

void TLanguage::SetCurrLang(std::string_view name) {
    if (name == m_currentLanguage)
        return;
    if (const auto it = m_sections.find(name); it != m_sections.end()) {
        m_currentLanguage = it->first;
        m_currentTable = &it->second;
    } else if (const auto english = m_sections.find("English"); english != m_sections.end()) {
        m_currentLanguage = english->first;
        m_currentTable = &english->second;
    }
    // Set from the section really chosen, so English used for an unknown name brings its own rule.
    m_pluralRule = LanguagePluralRule(m_currentLanguage);
}

std::string TLanguage::GetDefaultLang() const {
    return LanguageForTag(PreferredLanguageTag());
}

std::vector<std::string> TLanguage::GetLanguages() const {
    std::vector<std::string> names;
    for (const auto& [name, table] : m_sections)
        names.push_back(name);
    // Letter case is ignored at first; the plain comparison settles names that differ only in
    // case, so the order is fixed.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = g_ascii_strcasecmp(a.c_str(), b.c_str());
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

const TLanguageTable* TLanguage::Section(std::string_view name) const {
    // The result points into m_sections, so it does not survive the next successful SetStrings.
    const auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : &it->second;
}

// Null means no table or no entry, and callers then use the English text. An entry with an empty
// value is still found and gives an empty text.
const std::string* TLanguage::Lookup(const std::string& key) const {
    if (m_currentTable == nullptr)
        return nullptr;
    const auto it = m_currentTable->find(key);
    return it == m_currentTable->end() ? nullptr : &it->second;
}

std::string TLanguage::GetItemName(std::string_view text) const {
    const bool dots = text.ends_with("...");
    const std::string key(dots ? text.substr(0, text.size() - 3) : text);
    const std::string* translation = Lookup(key);
    return std::string(TovikTrimBlanks(translation != nullptr ? *translation : key)) + (dots ? "..." : "");
}

std::string TLanguage::GetMultiLine(std::string_view text) const {
    std::string result;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += '\n';
        // Trimmed before the lookup because GetItemName searches for the text as it stands.
        result += TovikTrimBlanks(GetItemName(TovikTrimBlanks(lines[i])));
    }
    return result;
}

std::string TLanguage::Plural(std::string_view singular, std::string_view plural, int64_t n) const {
    const std::string key(plural);
    // An exact number wins over the grammar, in English too: "%.0n files{0}" can word the empty
    // case specially.
    if (const std::string* exact = Lookup(key + "{" + std::to_string(n) + "}"))
        return *exact;
    if (!GetIsEnglish()) {
        // In Polish 3 is few, so "{few}" is tried and then the plain key. The category other goes
        // straight to the plain key.
        if (const TPluralCategory category = GetPluralCategory(n); category != pcOther)
            if (const std::string* form = Lookup(key + std::string(SPluralSuffix[category])))
                return *form;
        if (const std::string* form = Lookup(key))
            return *form;
    }
    // No translation was found, so the English rule applies whatever the language is.
    const bool one = n == 1 || n == -1;
    return std::string(one ? singular : plural);
}

std::string TLanguage::PluralFmt(std::string_view singular, std::string_view plural, int64_t n,
                                 std::initializer_list<TFormatArg> args) const {
    // n only picks the form. A count that the text shows has to be in args too, as a double for
    // "%.0n".
    return Format(Plural(singular, plural, n), args);
}
