#include "Tovik.StyleSharing.h"

#include "Tovik.Document.h"
#include "Tovik.ElAnchor.h"
#include "Tovik.ElMisc.h"
#include "Tovik.ElTable.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.StringId.h"
#include "Tovik.Stylesheet.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace {

// The flags of TTovikHtmlTag::m_sharing.
constexpr uint8_t kShares = 1;  // the element takes its twin's result
constexpr uint8_t kTouched = 2; // the element is in the list of those to clear
constexpr uint8_t kStyled = 4;  // the element's style was computed in this cascade

bool IsPositionPseudoClass(int32_t name) {
    switch (name) {
    case tsid_only_child:
    case tsid_only_of_type:
    case tsid_first_child:
    case tsid_first_of_type:
    case tsid_last_child:
    case tsid_last_of_type:
    case tsid_nth_child:
    case tsid_nth_of_type:
    case tsid_nth_last_child:
    case tsid_nth_last_of_type:
    case tsid_empty:
        return true;
    default:
        return false;
    }
}

bool IsSiblingCombinator(const TTovikCssSelector& part) {
    return part.Left != nullptr &&
           (part.Combinator == kTovikCombinatorNextSibling || part.Combinator == kTovikCombinatorSubsequentSibling);
}

bool ReadsPositionsAnywhere(const TTovikCssSelector& selector);

// The compound has a position pseudo-class, or an argument list that reads positions anywhere.
bool CompoundReadsPositions(const TTovikCompoundSelector& compound) {
    return std::any_of(
        compound.Attrs.begin(), compound.Attrs.end(),
        [](const auto& simple) {
            if (simple->SelectType == astPseudoClass && IsPositionPseudoClass(simple->Name))
                return true;
            return simple->Selectors != nullptr &&
                   std::any_of(
                       simple->Selectors->begin(), simple->Selectors->end(),
                       [](const auto& argument) { return ReadsPositionsAnywhere(*argument); });
        });
}

bool ReadsPositionsAnywhere(const TTovikCssSelector& selector) {
    for (const TTovikCssSelector* part = &selector; part != nullptr; part = part->Left.get())
        if (IsSiblingCombinator(*part) || CompoundReadsPositions(*part->Compound))
            return true;
    return false;
}

// The kinds of element whose styling is the plain element's: their presentational attributes map
// from their own attributes (and those of their ancestors) alone, and styling writes nothing else.
bool IsSharingKind(const TTovikHtmlTag& element) {
    const std::type_info& kind = typeid(element);
    return kind == typeid(TTovikHtmlTag) || kind == typeid(TTovikElPara) || kind == typeid(TTovikElDiv) ||
           kind == typeid(TTovikElAnchor) || kind == typeid(TTovikElFont) || kind == typeid(TTovikElOl) ||
           kind == typeid(TTovikElUl) || kind == typeid(TTovikElBreak) || kind == typeid(TTovikElTr) ||
           kind == typeid(TTovikElTd);
}

void HashInto(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// A custom property ("--" and a name), which a computed style reads only through var().
bool IsCustomPropertyId(int32_t id) {
    const std::string& name = TovikStr(id);
    return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

} // namespace

TTovikStyleSharing::TTovikStyleSharing(TTovikDocument& document)
    : m_document(document), m_siblings(0, TKeyHash{false}, TKeyEqual{false}),
      m_cousins(0, TKeyHash{true}, TKeyEqual{true}) {
    m_document.StyleSharing = this;
}

TTovikStyleSharing::~TTovikStyleSharing() {
    for (TTovikHtmlTag* element : m_touched) {
        element->m_cascadeTwin = nullptr;
        element->m_sharing = 0;
    }
    m_document.StyleSharing = nullptr;
}

TTovikStyleSharing::TPositions TTovikStyleSharing::PositionsRead(const TTovikCssSelector& selector) {
    if (IsSiblingCombinator(selector) || CompoundReadsPositions(*selector.Compound))
        return kSiblingPositions | kAnyPositions;
    return ReadsPositionsAnywhere(selector) ? kAnyPositions : 0;
}

const std::vector<TTovikStyleSharing::TPositionRule>&
TTovikStyleSharing::PositionRules(const TTovikCssSelectorArray* bucket) {
    const auto [kept, added] = m_positionRules.try_emplace(bucket);
    if (added) {
        const auto add = [&rules = kept->second](TTovikCssSelector* selector) {
            if (const TPositions positions = PositionsRead(*selector); positions != 0)
                rules.push_back({selector, positions});
        };
        if (bucket != nullptr)
            std::for_each(bucket->begin(), bucket->end(), add);
        else
            for (const auto& selector : m_sheet->Selectors)
                add(selector.get());
    }
    return kept->second;
}

bool TTovikStyleSharing::PositionRulesMatchAlike(TTovikHtmlTag& element, TTovikHtmlTag& twin, TPositions read) {
    // Many elements take the same twin (every later item of a list takes the first), and what a
    // rule gives for the twin stays the same while one sheet is matched: the twin's results are
    // kept while it stays the twin asked about.
    if (m_matchedTwin != &twin) {
        m_matchedTwin = &twin;
        m_twinResults.clear();
    }
    const auto twinResult = [&](const TTovikCssSelector& selector, bool applyPseudo) {
        TTwinResults& kept = m_twinResults[&selector];
        const uint8_t known = applyPseudo ? kWithPseudo : kWithoutPseudo;
        if ((kept.Known & known) == 0) {
            kept.Result[applyPseudo ? 1 : 0] = twin.SelectSel(selector, applyPseudo);
            kept.Known |= known;
        }
        return kept.Result[applyPseudo ? 1 : 0];
    };
    const auto alike = [&](const TTovikCssSelectorArray* bucket) {
        for (const TPositionRule& rule : PositionRules(bucket)) {
            if ((rule.Positions & read) == 0)
                continue;
            const TTovikMatchResult matched = element.SelectSel(*rule.Selector, false);
            if (matched != twinResult(*rule.Selector, false))
                return false;
            // A rule that matches neither with its dynamic pseudo-classes taken as met is one the
            // cascade passes over for both (see ApplySelector): it need not be matched again.
            if (matched != 0 && element.SelectSel(*rule.Selector, true) != twinResult(*rule.Selector, true))
                return false;
        }
        return true;
    };
    if (!m_sheet->IndexBuilt)
        return alike(nullptr);
    // The buckets that matching the element gathers its candidates from.
    const auto alikeIn = [&](const TTovikCssSelectorArray* bucket) { return bucket == nullptr || alike(bucket); };
    if (!alikeIn(m_sheet->GetCandidatesByTag(element.GetTag())) || !alikeIn(m_sheet->GetUniversalCandidates()))
        return false;
    if (element.GetId() != -1 && !alikeIn(m_sheet->GetCandidatesById(element.GetId())))
        return false;
    for (const int32_t name : element.ClassIds())
        if (!alikeIn(m_sheet->GetCandidatesByClass(name)))
            return false;
    return true;
}

const TTovikStyleSharing::TIdsRead& TTovikStyleSharing::IdsRead() {
    if (m_idsRead)
        return *m_idsRead;
    TIdsRead& read = m_idsRead.emplace(TIdsRead{{}, false});
    // Argument lists nest: they are walked from a list of their own rather than by recursion.
    std::vector<const TTovikCssSelector*> pending;
    for (const auto& selector : m_sheet->Selectors)
        pending.push_back(selector.get());
    while (!pending.empty()) {
        const TTovikCssSelector* part = pending.back();
        pending.pop_back();
        for (; part != nullptr; part = part->Left.get())
            for (const auto& simple : part->Compound->Attrs) {
                if (simple->SelectType == astId)
                    read.Named.insert(simple->Name);
                else if (simple->SelectType == astAttribute && TovikStr(simple->Name) == "id")
                    read.Attribute = true;
                if (simple->Selectors != nullptr)
                    for (const auto& argument : *simple->Selectors)
                        pending.push_back(argument.get());
            }
    }
    return read;
}

bool TTovikStyleSharing::IdsAlike(const TTovikHtmlTag& element, const TTovikHtmlTag& twin) {
    // The two ancestor chains are alike up to where they meet (the parent for siblings); past a
    // bounded climb the two count as told apart, which only costs the sharing.
    constexpr int kLongestClimb = 64;
    const TTovikElement* a = &element;
    const TTovikElement* b = &twin;
    for (int climbed = 0; a != b; ++climbed) {
        if (a == nullptr || b == nullptr || climbed == kLongestClimb)
            return false;
        const int32_t idA = a->GetId();
        const int32_t idB = b->GetId();
        if (idA != idB) {
            const TIdsRead& read = IdsRead();
            if (read.Attribute || read.Named.contains(idA) || read.Named.contains(idB))
                return false;
        }
        a = a->Parent();
        b = b->Parent();
    }
    return true;
}

void TTovikStyleSharing::BeginSheet(TStep step, const TTovikStylesheet& sheet) {
    m_step = step;
    m_sheet = &sheet;
    m_positionRules.clear();
    m_idsRead.reset();
    m_matchedTwin = nullptr;
    m_twinResults.clear();
}

void TTovikStyleSharing::BeginStep(TStep step) {
    m_step = step;
    m_sheet = nullptr;
    m_positionRules.clear();
    m_idsRead.reset();
    m_matchedTwin = nullptr;
    m_twinResults.clear();
}

bool TTovikStyleSharing::Eligible(const TTovikHtmlTag& element) {
    return !element.Anonymous && element.GetTag() != -1 && element.Parent() != nullptr &&
           element.Parent()->AsHtmlTag() != nullptr && IsSharingKind(element) && !element.IsDisableableType() &&
           element.FindAttr("style") == nullptr;
}

const TTovikHtmlTag* TTovikStyleSharing::Representative(const TTovikHtmlTag* element) {
    while (element->m_cascadeTwin != nullptr)
        element = element->m_cascadeTwin;
    return element;
}

std::size_t TTovikStyleSharing::TKeyHash::operator()(const TTovikHtmlTag* element) const {
    const auto* parent = static_cast<const TTovikHtmlTag*>(element->Parent());
    std::size_t seed = std::hash<const void*>()(Cousins ? Representative(parent) : parent);
    HashInto(seed, typeid(*element).hash_code());
    HashInto(seed, static_cast<std::size_t>(element->GetTag()));
    for (const auto& [name, value] : element->Attributes()) {
        if (name == "id")
            continue;
        HashInto(seed, std::hash<std::string_view>()(name));
        HashInto(seed, std::hash<std::string_view>()(value));
    }
    for (const int32_t pseudoClass : element->PseudoClasses())
        HashInto(seed, static_cast<std::size_t>(pseudoClass));
    return seed;
}

bool TTovikStyleSharing::TKeyEqual::operator()(const TTovikHtmlTag* a, const TTovikHtmlTag* b) const {
    const auto* parentA = static_cast<const TTovikHtmlTag*>(a->Parent());
    const auto* parentB = static_cast<const TTovikHtmlTag*>(b->Parent());
    if (Cousins ? Representative(parentA) != Representative(parentB) : parentA != parentB)
        return false;
    if (typeid(*a) != typeid(*b) || a->GetTag() != b->GetTag() || a->PseudoClasses() != b->PseudoClasses())
        return false;
    // The attributes but the id, each in its order.
    const auto notId = [](const auto& attribute) { return attribute.first != "id"; };
    auto first = a->Attributes().begin();
    auto second = b->Attributes().begin();
    const auto firstEnd = a->Attributes().end();
    const auto secondEnd = b->Attributes().end();
    for (;; ++first, ++second) {
        first = std::find_if(first, firstEnd, notId);
        second = std::find_if(second, secondEnd, notId);
        if (first == firstEnd || second == secondEnd)
            return first == firstEnd && second == secondEnd;
        if (*first != *second)
            return false;
    }
}

bool TTovikStyleSharing::StyledCleanly(const TTovikHtmlTag& element) {
    if (element.Counters() != nullptr || element.m_increments != nullptr || element.m_resets != nullptr)
        return false;
    const TTovikElementList& children = element.Children();
    return children.empty() ||
           (children.front()->GetTag() != tsid__tag_before && children.back()->GetTag() != tsid__tag_after);
}

bool TTovikStyleSharing::StepShareable(TTovikHtmlTag& element, TTovikHtmlTag& twin) {
    if (!StyledCleanly(twin))
        return false;
    if (m_sheet == nullptr)
        return true;
    const bool siblings = element.Parent() == twin.Parent();
    return IdsAlike(element, twin) &&
           PositionRulesMatchAlike(element, twin, siblings ? kSiblingPositions : kAnyPositions);
}

bool TTovikStyleSharing::SkipsSheet(TTovikHtmlTag& element) {
    if (m_step == ssMasterSheet) {
        if (!Eligible(element))
            return false;
        TTovikHtmlTag* twin = nullptr;
        // One insertion per set both looks the key up and files the element when it is new, so
        // each key is hashed once per set.
        if (const auto [sibling, first] = m_siblings.insert(&element); !first)
            twin = *sibling;
        else if (const auto [cousin, firstCousin] = m_cousins.insert(&element); !firstCousin)
            twin = *cousin;
        if (twin == nullptr)
            return false;
        // The twin is kept even when this step is not shared: the element's children find their
        // cousins through it.
        element.m_cascadeTwin = twin;
        element.m_sharing = kTouched;
        m_touched.push_back(&element);
        if ((twin->m_sharing & kTouched) == 0) {
            twin->m_sharing = kTouched;
            m_touched.push_back(twin);
        }
        if (!StepShareable(element, *twin))
            return false;
        element.m_sharing |= kShares;
        return true;
    }
    if ((element.m_sharing & kShares) == 0)
        return false;
    if (StepShareable(element, *element.m_cascadeTwin))
        return true;
    Detach(element);
    return false;
}

bool TTovikStyleSharing::SkipsAttributes(const TTovikHtmlTag& element) const {
    return (element.m_sharing & kShares) != 0;
}

TTovikHtmlTag* TTovikStyleSharing::StyledTwin(const TTovikHtmlTag& element) {
    const auto styledTwinOf = [](const TTovikHtmlTag& of) {
        return (of.m_sharing & kTouched) != 0 && of.m_cascadeTwin != nullptr &&
                       (of.m_cascadeTwin->m_sharing & kStyled) != 0
                   ? of.m_cascadeTwin
                   : nullptr;
    };
    const int32_t tag = element.GetTag();
    if (tag != tsid__tag_before && tag != tsid__tag_after)
        return styledTwinOf(element);
    // A generated element's twin is the generated element of the same kind of its decorated
    // element's twin.
    TTovikElement* decorated = element.Parent();
    TTovikHtmlTag* decoratedTwin =
        decorated != nullptr && decorated->AsHtmlTag() != nullptr ? styledTwinOf(*decorated->AsHtmlTag()) : nullptr;
    if (decoratedTwin == nullptr)
        return nullptr;
    TTovikElement* twin =
        tag == tsid__tag_before ? decoratedTwin->GetElementBefore(false) : decoratedTwin->GetElementAfter(false);
    return twin != nullptr ? twin->AsHtmlTag() : nullptr;
}

bool TTovikStyleSharing::ResultFollowsFromRules(const TTovikHtmlTag& element) {
    return typeid(element) == typeid(TTovikHtmlTag) && Eligible(element);
}

TTovikStyleSharing::TRulesKey TTovikStyleSharing::RulesKey(const TTovikHtmlTag& element) {
    return {element.GetTag(), element.UsedSelectors(), &element.Parent()->Css()};
}

std::size_t TTovikStyleSharing::TRulesKeyHash::operator()(const TRulesKey& key) const {
    std::size_t seed = std::hash<int32_t>()(key.Tag);
    HashInto(seed, std::hash<const void*>()(key.UsedSelectors));
    HashInto(seed, std::hash<const void*>()(key.ParentStyle));
    return seed;
}

bool TTovikStyleSharing::TakesAlikeResult(TTovikHtmlTag& element) {
    TTovikHtmlTag* twin = StyledTwin(element);
    if (twin == nullptr && ResultFollowsFromRules(element))
        if (const auto found = m_byRules.find(RulesKey(element)); found != m_byRules.end())
            twin = found->second;
    // The same rules applied to both (used-selector lists are kept once each, so the same list is
    // the same pointer), and the two are of one kind with the same attributes (their key) and
    // parents of one computed style: the cascade wrote the same declarations into both, and
    // computing them gives the same style.
    if (twin == nullptr || element.UsedSelectors() != twin->UsedSelectors() ||
        &element.Parent()->Css() != &twin->Parent()->Css() || typeid(element) != typeid(*twin))
        return false;
    element.OwnStyle.ShareValues(twin->OwnStyle);
    element.ShareCascadeOf(*twin);
    return true;
}

bool TTovikStyleSharing::TakesComputedStyle(TTovikHtmlTag& element) {
    if ((element.m_sharing & kShares) == 0)
        return TakesAlikeResult(element);
    TTovikHtmlTag& twin = *element.m_cascadeTwin;
    if ((twin.m_sharing & kStyled) == 0 || &element.Parent()->Css() != &twin.Parent()->Css() || !StyledCleanly(twin)) {
        Detach(element);
        return false;
    }
    element.OwnStyle.ShareValues(twin.OwnStyle);
    element.ShareCascadeOf(twin);
    element.m_sharing &= ~kShares;
    return true;
}

bool TTovikStyleSharing::StyleFollowsFromValues(const TTovikHtmlTag& element) {
    return !element.Anonymous && element.GetTag() != -1 && element.Parent() != nullptr &&
           element.Parent()->AsHtmlTag() != nullptr && IsSharingKind(element) && !element.IsDisableableType() &&
           !element.OwnStyle.HasVars && !element.OwnStyle.HasDeferredCalcs;
}

std::size_t TTovikStyleSharing::ValuesKey(const TTovikHtmlTag& element) {
    std::size_t seed = std::hash<const void*>()(&element.Parent()->Css());
    HashInto(seed, typeid(element).hash_code());
    HashInto(seed, static_cast<std::size_t>(element.GetTag()));
    // A sum, so that the order in which the values were stored does not count.
    std::size_t values = 0;
    element.OwnStyle.ForEachProperty([&values](int32_t id, const TTovikPropertyValue& value) {
        if (IsCustomPropertyId(id))
            return;
        std::size_t one = std::hash<int32_t>()(id);
        HashInto(one, value.Kind);
        HashInto(one, std::hash<int32_t>()(value.IntVal));
        HashInto(one, std::hash<float>()(value.LengthVal.Val()));
        HashInto(one, std::hash<std::string_view>()(value.StrVal));
        values += one;
    });
    HashInto(seed, values);
    return seed;
}

bool TTovikStyleSharing::SameValues(const TTovikHtmlTag& a, const TTovikHtmlTag& b, bool custom) {
    const TTovikStyle& first = a.OwnStyle;
    const TTovikStyle& second = b.OwnStyle;
    if (first.SharesValuesWith(second))
        return true;
    // Every value of each is in the other, so the two hold the same.
    const auto within = [custom](const TTovikStyle& from, const TTovikStyle& in) {
        bool same = true;
        from.ForEachProperty([&](int32_t id, const TTovikPropertyValue& value) {
            if (same && (custom || !IsCustomPropertyId(id)))
                same = in.GetProperty(id).Kind != pkInvalid && in.GetProperty(id).SameValue(value);
        });
        return same;
    };
    return within(first, second) && within(second, first);
}

bool TTovikStyleSharing::TakesEqualStyle(TTovikHtmlTag& element) {
    if (!StyleFollowsFromValues(element))
        return false;
    const std::size_t key = ValuesKey(element);
    const auto [found, added] = m_byValues.try_emplace(key, &element);
    if (added)
        return false;
    TTovikHtmlTag* twin = found->second;
    // The style is computed right after this answers no, before any other element asks: the
    // element stands for its values from now on.
    found->second = &element;
    // Elements that share a computed style count as alike parents elsewhere in the sharing (their
    // children may take each other's style), and the children's var() references read the
    // parents' custom properties: an element with children of its own takes a style only from an
    // element with the same custom properties too.
    const TTovikElementList& children = element.Children();
    const bool parent = std::any_of(children.begin(), children.end(),
                                    [](TTovikElement* child) { return child->AsHtmlTag() != nullptr; });
    if (!StyleFollowsFromValues(*twin) || typeid(*twin) != typeid(element) || twin->GetTag() != element.GetTag() ||
        &twin->Parent()->Css() != &element.Parent()->Css() || !SameValues(element, *twin, parent))
        return false;
    // A font size in container units reads the widths of the ancestors above the parent too.
    const TTovikPropertyValue& fontSize = element.OwnStyle.GetProperty(tsid_font_size);
    if (fontSize.Kind == pkLength && fontSize.LengthVal.Units() >= cssUnitsCqw &&
        fontSize.LengthVal.Units() <= cssUnitsCqmax && twin->Parent() != element.Parent())
        return false;
    found->second = twin;
    element.ShareComputedStyleOf(*twin);
    return true;
}

void TTovikStyleSharing::Styled(TTovikHtmlTag& element) {
    if ((element.m_sharing & kTouched) != 0)
        element.m_sharing |= kStyled;
    if (ResultFollowsFromRules(element))
        m_byRules.try_emplace(RulesKey(element), &element);
}

void TTovikStyleSharing::Detach(TTovikHtmlTag& element) {
    element.m_sharing &= ~kShares;
    if (m_step > ssMasterSheet)
        element.MatchSheet(*m_document.MasterSheet);
    if (m_step > ssAttributes)
        element.ParseOwnAttributes();
    if (m_step > ssAuthorSheet)
        element.MatchSheet(*m_document.AuthorSheet);
    if (m_step > ssUserSheet)
        element.MatchSheet(*m_document.UserSheet);
}
