// Style sheets: CSS text turned into the rules the cascade works with. Every selector of every style
// rule becomes one TTovikCssSelector that points at the rule's declaration block (shared by all the
// rule's selectors) and at the media query lists in force for the rule. The at-rules @media (nested
// to any depth), @supports (decided once, while parsing), @layer (its rules are kept in place; layer
// names and layer order play no part), @font-face (handed to the font-face list the caller
// attached) and @import (the named sheet is fetched through the function the caller attached and
// its rules are parsed in place of the rule) are understood; @charset and every other at-rule are
// ignored.
//
// After parsing, the owner sorts the sheet once into cascade order, which also files each selector
// in an index under the id, class or tag of its rightmost compound (or as universal), so that
// matching an element looks only at plausible selectors. The sheet re-evaluates its media queries on
// request and can tell whether a change of media features would change any of their results.
//
// Nothing raises on bad CSS: a style rule whose selector list is invalid is dropped with its
// declarations, invalid declarations are dropped inside the declaration block, an @media block
// whose prelude is malformed keeps its rules (which never apply), and @font-face rules without a
// family or a usable source are dropped.
#pragma once

#include "Tovik.CssParser.h"
#include "Tovik.CssSelector.h"
#include "Tovik.FontFace.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.Style.h"
#include "Tovik.Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A style sheet's index bucket map: an interned id, class or tag name to its selectors.
using TTovikSelectorIndexMap = std::unordered_map<int32_t, TTovikCssSelectorArray>;

// Fetches the text of the sheet an @import rule names: url as written, baseUrl coming in as the
// importing sheet's base URL and going out as the imported sheet's. An empty text imports nothing.
using TTovikCssImportFunc = std::function<void(std::string& text, std::string_view url, std::string& baseUrl)>;

// Bounds on what the @import rules of one sheet take in, over every text parsed into it, so that a
// hostile page cannot make the sheet unbounded: an import chain ends at this depth, and once this
// many imports have been asked for, or a sheet would take the imported text past this many bytes,
// the rules that remain import nothing.
inline constexpr int32_t kTovikMaxCssImportDepth = 16;
inline constexpr int32_t kTovikMaxCssImports = 1024;
inline constexpr std::size_t kTovikMaxImportedCssBytes = std::size_t(16) << 20;

// A sheet whose top-level rules are being parsed, with the chain of sheets that imported it.
struct TTovikCssImportScope;

class TTovikStylesheet {
public:
    // In source order until SortSelectors, in cascade order after it.
    TTovikCssSelectorList Selectors;
    // One declaration block per style rule kept.
    std::vector<std::unique_ptr<TTovikStyle>> Styles;
    // One list-list per @media block and one per list-list adopted from the caller. They only refer
    // to their query lists: the sheet owns every query list, in MediaLists.
    std::vector<std::unique_ptr<TTovikMediaQueryListList>> MediaListLists;
    std::vector<std::unique_ptr<TTovikMediaQueryList>> MediaLists;
    // The Order the next stored selector receives; Orders count across every text parsed into the
    // sheet.
    int32_t NextOrder = 0;
    // The index (see BuildIndex); empty while IndexBuilt is false. Its lists refer to Selectors.
    TTovikSelectorIndexMap TagIndex;
    TTovikSelectorIndexMap ClassIndex;
    TTovikSelectorIndexMap IdIndex;
    TTovikCssSelectorArray Universal;
    bool IndexBuilt = false;
    // The entries of a font-face registry that the caller attaches while it parses texts whose
    // @font-face rules count; not owned by the sheet. Null: @font-face rules are ignored.
    std::vector<std::unique_ptr<TTovikFontFaceEntry>>* FontFaces = nullptr;
    // Fetches the sheets that @import rules name; the caller attaches it while it parses texts whose
    // imports count. Empty: @import rules are ignored.
    TTovikCssImportFunc Import;
    // The imports asked for so far and the bytes of text they brought (see the bounds above).
    int32_t ImportCount = 0;
    std::size_t ImportedBytes = 0;

    TTovikStylesheet() = default;
    TTovikStylesheet(const TTovikStylesheet&) = delete;
    TTovikStylesheet& operator=(const TTovikStylesheet&) = delete;

    // Tokenizes text and parses its rules into the sheet; rules accumulate over several calls.
    // mediaList (may be null) holds the query lists of the text's media attribute: the sheet adopts
    // it, takes over its query lists, and puts it in force for every rule of the text. topLevel
    // drops the "<!--" and "-->" tokens between the rules, as a style sheet's text wants.
    void ParseCssStylesheet(std::string_view text, std::string_view baseUrl, TTovikDocumentMode mode,
                            std::unique_ptr<TTovikMediaQueryListList> mediaList, bool topLevel);
    // The same over a token list, which is not changed.
    void ParseCssStylesheet(TTovikCssTokenSpan tokens, std::string_view baseUrl, TTovikDocumentMode mode,
                            std::unique_ptr<TTovikMediaQueryListList> mediaList, bool topLevel);

    // Gives selector the next Order and appends it to Selectors.
    void AddSelector(std::unique_ptr<TTovikCssSelector> selector);

    // Sorts Selectors into cascade order (lower specificity first, then lower Order) and builds the
    // index.
    void SortSelectors();
    // Files each selector, in Selectors order, under the first id selector of its rightmost
    // compound, else under its first class selector, else under its tag, else in Universal. Each
    // selector sits in exactly one bucket, and every bucket keeps the order of Selectors.
    void BuildIndex();
    void ClearIndex();

    // A bucket of the index, or null when the index is not built or the key has no bucket. The
    // lists stay valid until the next BuildIndex or ClearIndex, or the sheet's destruction.
    const TTovikCssSelectorArray* GetCandidatesByTag(int32_t tagId) const;
    const TTovikCssSelectorArray* GetCandidatesByClass(int32_t classId) const;
    const TTovikCssSelectorArray* GetCandidatesById(int32_t id) const;
    // The selectors without an id, class or tag key; null before the index is built.
    const TTovikCssSelectorArray* GetUniversalCandidates() const;

    // Evaluates every list-list against features, so that each selector's MediaList->IsUsed() is
    // current.
    void ApplyMediaFeatures(const TTovikMediaFeatures& features);
    // Whether some list-list evaluates differently under the two sets of features (fresh
    // evaluations; the cached results are neither read nor changed).
    bool WouldMediaChange(const TTovikMediaFeatures& oldFeatures, const TTovikMediaFeatures& newFeatures) const;

private:
    void AdoptMediaList(std::unique_ptr<TTovikMediaQueryListList> mediaList);
    // Parses the rules of a list the caller gives up, with mediaList (held by the sheet, or null)
    // in force. sheet is set when the list is a sheet's whole text, where @import rules may stand.
    void ParseRules(TTovikCssTokenList&& tokens, std::string_view baseUrl, TTovikDocumentMode mode,
                    TTovikMediaQueryListList* mediaList, bool topLevel, const TTovikCssImportScope* sheet);
    // False when the rule's selector list is invalid and the rule is dropped.
    bool ParseStyleRule(const TTovikCssRawRule& rule, std::string_view baseUrl, TTovikDocumentMode mode,
                        TTovikMediaQueryListList* mediaList);
    void ParseMediaRule(TTovikCssRawRule& rule, std::string_view baseUrl, TTovikDocumentMode mode,
                        TTovikMediaQueryListList* mediaList);
    void ParseImportRule(const TTovikCssRawRule& rule, const TTovikCssImportScope& sheet, TTovikDocumentMode mode,
                         TTovikMediaQueryListList* mediaList);
    // A list-list that holds the lists of enclosing (may be null) and then the query list that
    // tokens parse to, both owned by the sheet.
    TTovikMediaQueryListList* StackMediaList(TTovikCssTokenSpan tokens, const TTovikMediaQueryListList* enclosing);
};
