// CSS selectors: the selector objects that style rules carry, the parser that builds them from a
// rule's prelude (Selectors Level 4 for the subset the engine knows), their specificity, the
// cascade order of a selector list, and the record an element keeps for each selector that matched
// it. Matching selectors against elements is the document layer's work; it reads the fields here.
//
// The parser is strict: anything it does not know makes the complex selector invalid, and one
// invalid selector empties the whole list, except inside the forgiving lists of :is() and :where(),
// which drop only the bad entry. Nothing raises on bad input; a failure is a null result or an
// empty list, with whatever was half built already freed.
//
// Letter case: element, attribute and pseudo names compare without regard to ASCII case; class and
// id names are kept as written (quirks-mode documents lower-case them); attribute values compare as
// written unless the selector carries the "i" flag or the attribute is one of the HTML attributes
// whose values compare without case (then the stored value is lower-cased).
#pragma once

#include "Tovik.CssTokenizer.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTovikStyle;
class TTovikMediaQueryListList;
class TTovikCssSelector;

// An owning list of complex selectors, and a non-owning array of them (a gathered candidate list).
using TTovikCssSelectorList = std::vector<std::unique_ptr<TTovikCssSelector>>;
using TTovikCssSelectorArray = std::vector<TTovikCssSelector*>;

// The kind of a simple selector.
enum TTovikAttrSelectType : uint8_t { astClass, astId, astAttribute, astPseudoClass, astPseudoElement };

// The relation of a compound to the part on its left, as the combinator's character code.
inline constexpr int32_t kTovikCombinatorDescendant = ' ';        // 32
inline constexpr int32_t kTovikCombinatorChild = '>';             // 62
inline constexpr int32_t kTovikCombinatorNextSibling = '+';       // 43
inline constexpr int32_t kTovikCombinatorSubsequentSibling = '~'; // 126

// The specificity of a selector. A is never raised by a selector but takes part in comparison.
struct TTovikSelectorSpecificity {
    int32_t A = 0;
    int32_t B = 0; // id selectors
    int32_t C = 0; // class and attribute selectors, pseudo-classes
    int32_t D = 0; // type selectors, pseudo-elements

    static TTovikSelectorSpecificity Create(int32_t a, int32_t b, int32_t c, int32_t d) { return {a, b, c, d}; }
    // Adds the counters of other one by one.
    void Add(const TTovikSelectorSpecificity& other);
    // Compares A, then B, C and D: this record's counter minus other's at the first counter that
    // differs (kept within the 32-bit range), 0 when all four are equal.
    int32_t Compare(const TTovikSelectorSpecificity& other) const;
};

// One simple selector: a class, id, attribute, pseudo-class or pseudo-element.
class TTovikAttrSelector {
public:
    // Name is interned exactly as written for class and id selectors and without regard to case
    // for the others.
    TTovikAttrSelector(TTovikAttrSelectType selectType, std::string_view name);

    TTovikAttrSelectType SelectType;
    // The interned name: the class or id, the attribute name (lower case), the pseudo name.
    int32_t Name;
    // The attribute value to compare (lower-cased when CaseInsensitive), or the argument text of
    // :lang() as written; empty otherwise.
    std::string Value;
    // The attribute operator as the code of its first character: 0 (present), '=', '~', '|', '^',
    // '$' or '*'.
    int32_t Matcher = 0;
    // The attribute value compares without regard to case.
    bool CaseInsensitive = false;
    // The argument of :is(), :where() and :not(), and the list after "of" in :nth-child() and
    // :nth-last-child(); null for every other selector. Present but empty for an :is() whose every
    // argument was dropped.
    std::unique_ptr<TTovikCssSelectorList> Selectors;
    // The An+B of the nth pseudo-classes; 0 otherwise.
    int32_t A = 0;
    int32_t B = 0;
    // Set on the selector made for :where() (named is, like :is()).
    bool IsWhere = false;
};

// A compound selector: an element name and the simple selectors that go with it.
class TTovikCompoundSelector {
public:
    TTovikCompoundSelector();

    // The interned element name; g_tovikStarId for "*" or no type selector.
    int32_t Tag;
    // In source order: class, id, attribute selectors and pseudo-classes, then each pseudo-element
    // with the pseudo-classes that follow it.
    std::vector<std::unique_ptr<TTovikAttrSelector>> Attrs;
};

// One complex selector, stored right to left: this object holds the rightmost compound and the
// combinator that joins it to Left, the rest of the selector.
class TTovikCssSelector {
public:
    // A part with an empty compound.
    TTovikCssSelector();
    explicit TTovikCssSelector(std::unique_ptr<TTovikCompoundSelector> compound);
    // Frees the Left chain without recursion, however long it is.
    ~TTovikCssSelector();
    TTovikCssSelector(const TTovikCssSelector&) = delete;
    TTovikCssSelector& operator=(const TTovikCssSelector&) = delete;

    TTovikSelectorSpecificity Specificity;
    // Source order within the style sheet.
    int32_t Order = 0;
    // The part left of the combinator; null for the leftmost compound.
    std::unique_ptr<TTovikCssSelector> Left;
    // The rightmost compound of this part; never null.
    std::unique_ptr<TTovikCompoundSelector> Compound;
    // How Compound relates to Left (kTovikCombinator*); the leftmost part keeps 32 without meaning.
    int32_t Combinator = kTovikCombinatorDescendant;
    // The declaration block the selector applies, owned by the style sheet.
    TTovikStyle* Style = nullptr;
    // The media query lists in force for the rule, owned by the style sheet; null for none.
    TTovikMediaQueryListList* MediaList = nullptr;

    // Computes the Specificity of this part and of every part of its Left chain (each part counts
    // itself and everything to its left), and of every argument selector. :is() and :not() count
    // as their most specific argument, :where() as nothing, and the nth pseudo-classes as one
    // pseudo-class plus their most specific "of" argument.
    void CalcSpecificity();
};

// What an element keeps for each selector that matched it when the style sheets were applied.
struct TTovikUsedSelector {
    TTovikUsedSelector(TTovikCssSelector* selector, bool used) : Selector(selector), Used(used) {}

    // Owned by the style sheet.
    TTovikCssSelector* Selector;
    // Whether the selector's declarations were applied to the element.
    bool Used;
};

// Options of TovikParseSelectorList, combined with "|".
using TTovikSelectorParseOptions = uint8_t;
// An invalid entry is dropped instead of emptying the whole list (:is(), :where()).
inline constexpr TTovikSelectorParseOptions kTovikSelectorForgiving = 1;
// An entry with a pseudo-element is invalid (the arguments of :is(), :where(), :not()).
inline constexpr TTovikSelectorParseOptions kTovikSelectorNoPseudoElements = 2;

// Parses a selector list from tokens whose functions and blocks are already component values
// (TovikCssComponentize). The list is empty when an entry is invalid and the list is not
// forgiving, or when no entry is valid. Only quirks mode changes parsing: class and id names are
// lower-cased there.
TTovikCssSelectorList TovikParseSelectorList(TTovikCssTokenSpan tokens, TTovikSelectorParseOptions options,
                                             TTovikDocumentMode mode);

// Whether some compound of the selector's chain (not of its argument lists) holds a simple
// selector of the kind whose name equals name without regard to ASCII case; an empty name
// accepts any name.
bool HasSelector(const TTovikCssSelector& selector, TTovikAttrSelectType selectType, std::string_view name);

// Sorts selectors into cascade order: lower specificity first, then lower Order; equal keys keep
// their order (a stable merge sort). Entries move between the list and one buffer of the same
// length; none is freed.
void TovikSortSelectorList(TTovikCssSelectorList& list);
void TovikSortSelectorList(TTovikCssSelectorArray& list);
// Merges the two runs of list, each in cascade order, split at middle, into cascade order, as
// TovikSortSelectorList would order their entries.
void TovikMergeSelectorRuns(TTovikCssSelectorArray& list, std::size_t middle);

// Creates and frees the unit's shared end-of-file token, which the parser reads for every position
// past the end of a token list. Called from TovikInitialize and TovikFinalize.
void InitCssSelector();
void FinalizeCssSelector();
