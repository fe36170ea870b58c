// Style sharing while a document is styled: an element whose cascade would give the same result as
// that of an earlier element (its twin, typically a previous sibling, or a cousin under a parent
// that shares its style) skips matching the style sheets and computing its style, and takes the
// twin's used selectors, declarations and computed style instead (the computed style is then shared
// copy-on-write, see TTovikElement::CssW). A page of many alike elements under many rules so costs
// the rules once per distinct element, not once per element.
//
// Two elements cascade alike when every selector matches them alike and every step of the cascade
// writes the same into them. The key of an element holds what selector matching reads of it: its
// kind of element, tag, attributes (with the class list; without a style attribute, and without
// the id), its dynamic pseudo-classes, and its parent, or for a cousin the parent's own twin, so
// that every ancestor is alike too. What the key leaves out is checked at each step of the cascade:
// - the ids of the element and its ancestors may differ from those of the twin and its ancestors
//   only where the sheet can tell none of them apart: it names none of those ids in any selector
//   and tests no id attribute;
// - a rule that may match the element (one the sheet's index files under its tag, a class of it,
//   or as universal) and reads positions, a structural pseudo-class (:nth-*, :first-*, :last-*,
//   :only-*, :empty) or a sibling combinator, where it reads the element and its siblings (for
//   siblings) or anywhere (for cousins), is matched against both: it must match them alike;
// - a twin that carries counters or has generated content (::before, ::after) is not taken, since
//   those are written into the element and its children;
// - a cousin's computed style is taken only when the two parents share one computed-style record.
// An element that can no longer take its twin's result goes back and runs the steps it skipped
// itself, in cascade order, and the rest of the cascade as any element does; when the same rules
// then applied to it as to its twin, it still takes the twin's declarations and computed style
// (and its generated elements those of the twin's), which computing its own would only repeat. Form controls and the
// element kinds that do more than map attributes while they are styled never share.
//
// The sharing lasts one cascade: everything it set on the elements is cleared when it ends. A later
// restyle (hover, focus) restyles an element on its own, and its first write gives it its own
// computed-style record.
#pragma once

#include "Tovik.CssSelector.h"
#include "Tovik.Element.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TTovikDocument;
class TTovikHtmlTag;
class TTovikStylesheet;

class TTovikStyleSharing {
public:
    // The steps of a cascade, in their order.
    enum TStep : uint8_t { ssMasterSheet, ssAttributes, ssAuthorSheet, ssUserSheet, ssCompute };

    // Registers with the document (TTovikDocument::StyleSharing) until destroyed.
    explicit TTovikStyleSharing(TTovikDocument& document);
    ~TTovikStyleSharing();
    TTovikStyleSharing(const TTovikStyleSharing&) = delete;
    TTovikStyleSharing& operator=(const TTovikStyleSharing&) = delete;

    // The next step begins: a sheet's matching, with the sheet, or the presentational attributes or
    // the computed styles.
    void BeginSheet(TStep step, const TTovikStylesheet& sheet);
    void BeginStep(TStep step);

    // Whether the element skips matching the sheet of the step, because its twin's result stands
    // for its own. In the master-sheet step this is where the element finds its twin.
    bool SkipsSheet(TTovikHtmlTag& element);
    // Whether the element skips mapping its presentational attributes.
    bool SkipsAttributes(const TTovikHtmlTag& element) const;
    // Whether the element took its twin's declarations, used selectors and computed style, instead
    // of computing its style. When it cannot, it runs the steps it skipped and computes as usual.
    // An element that matched the sheets itself (its twin had generated content or counters, or a
    // rule that reads positions or ids could tell the two apart) takes them too when the same rules
    // applied to both, and so does its generated content from the generated content of its twin.
    bool TakesComputedStyle(TTovikHtmlTag& element);
    // Whether the element, whose declarations are complete (its style attribute added and its var()
    // references substituted), took the computed style of an earlier element that computed it from
    // the same values: of one kind and tag, under parents of one computed style, with the same value
    // of every property but the custom ones, which computing a style reads only through var() (an
    // element with element children compares those too, which its children read). An id, a class
    // or a style attribute whose declarations compute alike so costs no computed style of its own.
    bool TakesEqualStyle(TTovikHtmlTag& element);
    // The element's style was computed (by whichever path) in this cascade.
    void Styled(TTovikHtmlTag& element);

private:
    // What a rule reads of positions among siblings (or of children, for :empty), a bit set: the
    // positions of the element matched and its siblings (its rightmost compound with every argument
    // list in it, and a sibling combinator that joins it), or any position anywhere in the selector.
    using TPositions = uint8_t;
    static constexpr TPositions kSiblingPositions = 1;
    static constexpr TPositions kAnyPositions = 2;
    static TPositions PositionsRead(const TTovikCssSelector& selector);
    // The rules of a bucket of the current sheet's index (of the whole sheet, for null) that read
    // positions, with what they read; worked out once per sheet.
    struct TPositionRule {
        TTovikCssSelector* Selector;
        TPositions Positions;
    };
    const std::vector<TPositionRule>& PositionRules(const TTovikCssSelectorArray* bucket);
    // Whether every rule that may match the element and reads what could tell it from its twin
    // (siblings: their own positions; cousins: any position) matches the two alike.
    bool PositionRulesMatchAlike(TTovikHtmlTag& element, TTovikHtmlTag& twin, TPositions read);

    // What the current sheet's selectors read of ids, worked out once per sheet: the ids they name
    // (in every part and argument list), and whether any tests the id attribute.
    struct TIdsRead {
        std::unordered_set<int32_t> Named;
        bool Attribute;
    };
    const TIdsRead& IdsRead();
    // Whether the current sheet tells no id of the element or an ancestor from the twin's at the
    // same place.
    bool IdsAlike(const TTovikHtmlTag& element, const TTovikHtmlTag& twin);

    struct TKeyHash {
        bool Cousins;
        std::size_t operator()(const TTovikHtmlTag* element) const;
    };
    struct TKeyEqual {
        bool Cousins;
        bool operator()(const TTovikHtmlTag* a, const TTovikHtmlTag* b) const;
    };
    using TKeySet = std::unordered_set<TTovikHtmlTag*, TKeyHash, TKeyEqual>;

    // Whether the element may share at all.
    static bool Eligible(const TTovikHtmlTag& element);
    // The element that stands for element's structure: its twin's, or itself without a twin.
    static const TTovikHtmlTag* Representative(const TTovikHtmlTag* element);
    // Neither counters nor generated content were written into the element by its styling so far.
    static bool StyledCleanly(const TTovikHtmlTag& element);
    // Whether the current step lets element take twin's result of it.
    bool StepShareable(TTovikHtmlTag& element, TTovikHtmlTag& twin);
    // The element stops sharing and runs the steps before the current one itself.
    void Detach(TTovikHtmlTag& element);
    // The twin whose style was computed in this cascade, of an element or of the generated
    // element's decorated element; null when there is none.
    static TTovikHtmlTag* StyledTwin(const TTovikHtmlTag& element);
    // Whether the element, which matched the sheets itself, took the result of its styled twin,
    // or of an earlier plain element of its tag to which the same rules applied under a parent of
    // the same computed style.
    bool TakesAlikeResult(TTovikHtmlTag& element);
    // Whether the element's result follows from its tag, the rules that applied and its parent's
    // computed style alone: a plain HTML element (which maps no attributes) that may share.
    static bool ResultFollowsFromRules(const TTovikHtmlTag& element);

    // What decides the result of an element of which ResultFollowsFromRules holds.
    struct TRulesKey {
        int32_t Tag;
        const void* UsedSelectors;
        const void* ParentStyle;
        bool operator==(const TRulesKey&) const = default;
    };
    struct TRulesKeyHash {
        std::size_t operator()(const TRulesKey& key) const;
    };
    static TRulesKey RulesKey(const TTovikHtmlTag& element);

    // Whether the element's computed style follows from its kind, tag, declarations and its
    // parent's computed style, so that an element with the same ones may take it: an element that
    // may share whose declarations wait for nothing (no var() left, no calc() waiting for sizes).
    static bool StyleFollowsFromValues(const TTovikHtmlTag& element);
    // What decides such a style, hashed: kind, tag, the parent's computed style and every value but
    // those of the custom properties, in any order.
    static std::size_t ValuesKey(const TTovikHtmlTag& element);
    // Whether the two hold the same value of every property, the custom ones only when custom is
    // set.
    static bool SameValues(const TTovikHtmlTag& a, const TTovikHtmlTag& b, bool custom);

    TTovikDocument& m_document;
    TStep m_step = ssMasterSheet;
    // The sheet of the current step; null in a step without one.
    const TTovikStylesheet* m_sheet = nullptr;
    // The rules that read positions, by the bucket of its index.
    std::unordered_map<const TTovikCssSelectorArray*, std::vector<TPositionRule>> m_positionRules;
    // The results of the position rules for the twin last compared (see PositionRulesMatchAlike):
    // by rule, with the dynamic pseudo-classes taken as unmet and as met, each once asked.
    static constexpr uint8_t kWithoutPseudo = 1;
    static constexpr uint8_t kWithPseudo = 2;
    struct TTwinResults {
        TTovikMatchResult Result[2] = {};
        uint8_t Known = 0;
    };
    const TTovikHtmlTag* m_matchedTwin = nullptr;
    std::unordered_map<const TTovikCssSelector*, TTwinResults> m_twinResults;
    // What the current sheet reads of ids, once worked out.
    std::optional<TIdsRead> m_idsRead;
    // The elements without a twin by their key under their parent, and by their key under their
    // parent's representative; an element with a twin stands in the first for its later siblings.
    TKeySet m_siblings;
    TKeySet m_cousins;
    // Every element on which the sharing set something, cleared at the end.
    std::vector<TTovikHtmlTag*> m_touched;
    // The first element that computed its style, by what decides it.
    std::unordered_map<TRulesKey, TTovikHtmlTag*, TRulesKeyHash> m_byRules;
    // The last element that computed its style from its values, by their key (ValuesKey).
    std::unordered_map<std::size_t, TTovikHtmlTag*> m_byValues;
};
