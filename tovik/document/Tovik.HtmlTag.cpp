#include "Tovik.HtmlTag.h"

#include "Tovik.Container.h"
#include "Tovik.Document.h"
#include "Tovik.ElText.h"
#include "Tovik.StringId.h"
#include "Tovik.StyleSharing.h"
#include "Tovik.Stylesheet.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

TTovikHtmlTag* TagOf(TTovikElement* element) {
    return element != nullptr ? element->AsHtmlTag() : nullptr;
}

// The tags, ids and classes of an element's ancestors (those matching walks: the unbroken line of
// tag elements above it) as a small Bloom filter. A selector whose compounds left of its
// descendant and child combinators name a tag, id or class that no ancestor has cannot match, and
// is passed over without walking the ancestors. A key may be taken for one that is there (the
// selector is then matched as before), never the other way round, so nothing that matches is lost.
class TAncestorKeys {
public:
    explicit TAncestorKeys(const TTovikElement& element) {
        for (const TTovikHtmlTag* ancestor = TagOf(element.Parent()); ancestor != nullptr;
             ancestor = TagOf(ancestor->Parent())) {
            Add(kTag, ancestor->GetTag());
            if (ancestor->GetId() != -1)
                Add(kId, ancestor->GetId());
            for (const int32_t name : ancestor->ClassIds())
                Add(kClass, name);
        }
    }

    bool MayMatch(const TTovikCssSelector& selector) const {
        // Past a sibling combinator the compounds are those of siblings, not of ancestors.
        for (const TTovikCssSelector* part = &selector;
             part->Left != nullptr &&
             (part->Combinator == kTovikCombinatorDescendant || part->Combinator == kTovikCombinatorChild);
             part = part->Left.get()) {
            const TTovikCompoundSelector& compound = *part->Left->Compound;
            if (compound.Tag != g_tovikStarId && !Has(kTag, compound.Tag))
                return false;
            for (const std::unique_ptr<TTovikAttrSelector>& simple : compound.Attrs)
                if ((simple->SelectType == astClass && !Has(kClass, simple->Name)) ||
                    (simple->SelectType == astId && !Has(kId, simple->Name)))
                    return false;
        }
        return true;
    }

private:
    enum TKind : uint64_t { kTag = 1, kId = 2, kClass = 3 };
    static constexpr std::size_t kBits = 512;

    // Two bit positions of a key, from the high bits of one multiplicative hash.
    static std::pair<std::size_t, std::size_t> Bits(TKind kind, int32_t name) {
        const uint64_t hash = ((kind << 32) | static_cast<uint32_t>(name)) * 0x9E3779B97F4A7C15ULL;
        return {static_cast<std::size_t>(hash >> 55), static_cast<std::size_t>((hash >> 46) & (kBits - 1))};
    }
    void Add(TKind kind, int32_t name) {
        const auto [a, b] = Bits(kind, name);
        m_words[a / 64] |= uint64_t(1) << (a % 64);
        m_words[b / 64] |= uint64_t(1) << (b % 64);
    }
    bool Has(TKind kind, int32_t name) const {
        const auto [a, b] = Bits(kind, name);
        return (m_words[a / 64] >> (a % 64) & 1) != 0 && (m_words[b / 64] >> (b % 64) & 1) != 0;
    }

    std::array<uint64_t, kBits / 64> m_words{};
};

bool IsGenerated(const TTovikElement* element) {
    const int32_t tag = element->GetTag();
    return tag == tsid__tag_before || tag == tsid__tag_after;
}

// Two sets of counter values are the same; none is the same as an empty set.
bool SameCounters(const TTovikCounterMap* a, const TTovikCounterMap* b) {
    if (a == nullptr || b == nullptr)
        return (a == nullptr || a->empty()) && (b == nullptr || b->empty());
    return *a == *b;
}

bool IsInlineText(const TTovikElement* element) {
    return element->Css().Display == tdInlineText;
}

// Whether position (counted from 1) is an + b for some n >= 0. Computed in 64 bits, and the sign
// test avoids the product, so no a, b or position can overflow.
bool NthMatches(int32_t a, int32_t b, int64_t position) {
    const int64_t offset = position - b;
    if (a == 0)
        return offset == 0;
    return (offset == 0 || (offset > 0) == (a > 0)) && offset % a == 0;
}

// The integer of a counter property's word: an optional sign and decimal digits, the value limited
// to the 32-bit range; false for any other word.
bool ReadCounterInteger(std::string_view word, int32_t& value) {
    std::size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    if (i == word.size())
        return false;
    int64_t magnitude = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
        magnitude = std::min<int64_t>(magnitude * 10 + (word[i] - '0'), int64_t(INT32_MAX) + 1);
    }
    value = TovikCounterSum(0, word[0] == '-' ? -magnitude : magnitude);
    return true;
}

// Reads the words of counter-reset or counter-increment as names, each optionally followed by an
// integer; a name without one gets defaultValue. Calls apply(name id, value) for each pair.
template <typename TApply>
void ReadCounterPairs(const std::vector<std::string>& words, int32_t defaultValue, const TApply& apply) {
    for (std::size_t i = 0; i < words.size();) {
        const int32_t name = TovikId(words[i++]);
        int32_t value = defaultValue;
        if (i < words.size() && ReadCounterInteger(words[i], value))
            ++i;
        apply(name, value);
    }
}

int32_t Negated(int32_t value) {
    return TovikCounterSum(0, -int64_t(value));
}

// What applying a ::before or ::after rule does to the generated element it names: a content of
// none removes it; a rule of the pseudo-element alone (at most one simple selector on the universal
// tag) only styles one that exists; any other rule makes it when missing.
enum TGeneratedEffect : uint8_t { geRemove, geKeep, geMake };

TGeneratedEffect GeneratedEffect(const TTovikCssSelector& selector) {
    const TTovikPropertyValue& content = selector.Style->GetProperty(tsid_content);
    if (content.Kind == pkString && content.StrVal == "none")
        return geRemove;
    const bool universalOnly = selector.Compound->Tag == g_tovikStarId && selector.Compound->Attrs.size() <= 1;
    return universalOnly ? geKeep : geMake;
}

// The element a search found, telling through isDynamic (when given) whether its match relied on a
// dynamic pseudo-class.
TTovikElement* Found(TTovikElement* element, TTovikMatchResult result, bool* isDynamic) {
    if (isDynamic != nullptr)
        *isDynamic = (result & kTovikMatchDynamic) != 0;
    return element;
}

const int32_t* Lookup(const TTovikCounterMap* map, int32_t name) {
    if (map == nullptr)
        return nullptr;
    const auto it = map->find(name);
    return it == map->end() ? nullptr : &it->second;
}

} // namespace

bool ListContainsInt(const std::vector<int32_t>& list, int32_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool ListContainsIntSorted(std::span<const int32_t> list, int32_t value) {
    return std::binary_search(list.begin(), list.end(), value);
}

TTovikHtmlTag::TTovikHtmlTag(TTovikDocument* document) : TTovikElement(document) {}

TTovikHtmlTag::~TTovikHtmlTag() = default;

TTovikDocumentMode TTovikHtmlTag::GetDocumentMode() const {
    return GetDocument() != nullptr ? GetDocument()->Mode : tdmNoQuirks;
}

TTovikContainer* TTovikHtmlTag::GetDocContainer() const {
    return GetDocument() != nullptr ? GetDocument()->Container : nullptr;
}

bool TTovikHtmlTag::MatchDocLang(std::string_view language) const {
    return GetDocument() != nullptr && GetDocument()->MatchLang(language);
}

TTovikElement* TTovikHtmlTag::GetElementBefore(bool create) {
    if (!Children().empty() && Children().front()->GetTag() == tsid__tag_before)
        return Children().front();
    return create ? AddPseudoBefore() : nullptr;
}

TTovikElement* TTovikHtmlTag::GetElementAfter(bool create) {
    if (!Children().empty() && Children().back()->GetTag() == tsid__tag_after)
        return Children().back();
    return create ? AddPseudoAfter() : nullptr;
}

std::ptrdiff_t TTovikHtmlTag::ChildIndex(const TTovikElement* child) {
    return IndexOfChild(child);
}

const TTovikPoolString* TTovikHtmlTag::FindAttr(std::string_view name) const {
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? nullptr : &it->second;
}

// ---- Tree ----

bool TTovikHtmlTag::AppendChild(TTovikElement* element) {
    if (element == nullptr)
        return false;
    element->SetParent(this);
    MutableChildren().push_back(element);
    return true;
}

bool TTovikHtmlTag::InsertBefore(TTovikElement* element, TTovikElement* reference) {
    if (element == nullptr)
        return false;
    if (reference == nullptr)
        return AppendChild(element);
    const std::ptrdiff_t index = ChildIndex(reference);
    if (index < 0)
        return false;
    element->SetParent(this);
    MutableChildren().insert(MutableChildren().begin() + index, element);
    return true;
}

bool TTovikHtmlTag::RemoveChild(TTovikElement* element) {
    const std::ptrdiff_t index = ChildIndex(element);
    if (index < 0)
        return false;
    element->SetParent(nullptr);
    MutableChildren().erase(MutableChildren().begin() + index);
    return true;
}

void TTovikHtmlTag::ClearRecursive() {
    TTovikElementList& children = MutableChildren();
    if (TTovikDocument* document = GetDocument())
        for (std::size_t i = children.size(); i-- > 0;)
            document->UnregisterElement(children[i]);
    children.clear();
}

std::string_view TTovikHtmlTag::GetTagName() const {
    return m_tag < 0 ? std::string_view() : std::string_view(TovikStr(m_tag));
}

void TTovikHtmlTag::SetTagName(std::string_view name) {
    m_tag = TovikId(TovikLowerCase(name));
}

void TTovikHtmlTag::SetAttr(std::string_view name, std::string_view value) {
    m_attributes.insert_or_assign(name, value);
    AttrSet(name, value);
}

void TTovikHtmlTag::SetAttributes(TTovikAttributeMap&& attributes) {
    if (!m_attributes.empty()) {
        for (const auto& [name, value] : attributes)
            SetAttr(name, value);
        return;
    }
    m_attributes = std::move(attributes);
    // By index: the element's answer to a change may set attributes of its own.
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        const auto& [name, value] = *(m_attributes.begin() + static_cast<std::ptrdiff_t>(i));
        AttrSet(name, value);
    }
}

namespace {

// The class attribute split at white space, a double-quoted run joining its words, into names.
void SplitClassNames(std::string_view value, bool quirks, std::vector<std::string>& names) {
    const std::string lowered = quirks ? TovikLowerCase(value) : std::string();
    TovikSplitString(quirks ? std::string_view(lowered) : value, names, kTovikWhiteSpace, "", "\"");
}

} // namespace

std::vector<std::string> TTovikHtmlTag::ClassNames() const {
    // The names come from the attribute whose name is class in any case: the parser's names are
    // in lower case, a name given to SetAttr may not be.
    const TTovikPoolString* value = nullptr;
    for (const auto& [name, text] : m_attributes)
        if (TovikEqualI(name, "class"))
            value = &text;
    std::vector<std::string> names;
    if (value != nullptr)
        SplitClassNames(*value, GetDocumentMode() == tdmQuirks, names);
    return names;
}

void TTovikHtmlTag::AttrSet(std::string_view name, std::string_view value) {
    const std::string lowerName = TovikLowerCase(name);
    const bool quirks = GetDocumentMode() == tdmQuirks;
    if (lowerName == "class") {
        m_classIds.clear();
        // The names are only interned: the list that holds them is the thread's, kept for the next
        // element.
        thread_local std::vector<std::string> g_names;
        g_names.clear();
        SplitClassNames(value, quirks, g_names);
        m_classIds.reserve(g_names.size());
        for (const std::string& className : g_names)
            m_classIds.push_back(TovikIdCS(className));
        std::sort(m_classIds.begin(), m_classIds.end());
    } else if (lowerName == "id") {
        m_id = TovikIdCS(quirks ? TovikLowerCase(value) : std::string(value));
    }
    OnAttrChanged(lowerName);
}

void TTovikHtmlTag::RemoveAttr(std::string_view name) {
    const auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return;
    m_attributes.erase(it);
    OnAttrChanged(TovikLowerCase(name));
}

void TTovikHtmlTag::OnAttrChanged(std::string_view) {}

std::string TTovikHtmlTag::GetAttr(std::string_view name, std::string_view defaultValue) const {
    const TTovikPoolString* value = FindAttr(name);
    return std::string(value != nullptr ? std::string_view(*value) : defaultValue);
}

// ---- The memo of a style sheet's walk ----

TTovikMatchMemo::TScope::TScope(TTovikDocument* document) {
    if (document == nullptr || document->MatchMemo != nullptr)
        return;
    m_document = document;
    m_memo = std::make_unique<TTovikMatchMemo>();
    document->MatchMemo = m_memo.get();
}

TTovikMatchMemo::TScope::~TScope() {
    if (m_document != nullptr)
        m_document->MatchMemo = nullptr;
}

std::size_t TTovikMatchMemo::TKeyHash::operator()(const TKey& key) const {
    const std::size_t parent = std::hash<const void*>()(key.Parent);
    const std::size_t selector = std::hash<const void*>()(key.Selector);
    return parent ^ (selector * 0x9E3779B97F4A7C15ull + (parent << 6) + (parent >> 2)) ^ std::size_t(key.ApplyPseudo);
}

TTovikMatchMemo::TSiblingSearch& TTovikMatchMemo::SiblingSearch(const TTovikElement* parent,
                                                                const TTovikCssSelector* selector, bool applyPseudo) {
    TSiblingSearch& search = m_searches[TKey{parent, selector, applyPseudo}];
    if (search.ChildCount != parent->Children().size()) {
        search = TSiblingSearch{};
        search.ChildCount = parent->Children().size();
    }
    return search;
}

const std::vector<int64_t>* TTovikMatchMemo::NthPositions(const TTovikElement* parent,
                                                          const TTovikCssSelectorList* list) const {
    const auto found = m_positions.find(TKey{parent, list, true});
    if (found == m_positions.end() || found->second.size() != parent->Children().size() + 1)
        return nullptr;
    return &found->second;
}

const std::vector<int64_t>& TTovikMatchMemo::SetNthPositions(const TTovikElement* parent,
                                                             const TTovikCssSelectorList* list,
                                                             std::vector<int64_t> positions) {
    return m_positions[TKey{parent, list, true}] = std::move(positions);
}

// ---- Matching ----

TTovikMatchResult TTovikHtmlTag::Select(const TTovikCssSelectorList& list, bool applyPseudo) {
    for (const std::unique_ptr<TTovikCssSelector>& selector : list)
        if (const TTovikMatchResult result = SelectSel(*selector, applyPseudo))
            return result;
    return 0;
}

TTovikMatchResult TTovikHtmlTag::SelectSel(const TTovikCssSelector& selector, bool applyPseudo) {
    TMatchFailure failure;
    const TTovikMatchResult result = MatchSelector(selector, applyPseudo, failure);
    if (result != 0 || !IsGenerated(this))
        return result;
    // A generated element also takes the rules that its decorated element matches for its kind of
    // pseudo-element (p::before for the ::before of a p), so that it applies them itself, in one
    // cascade order with the rules of the pseudo-element alone.
    const auto& attrs = selector.Compound->Attrs;
    TTovikHtmlTag* decorated = TagOf(Parent());
    if (decorated == nullptr ||
        std::none_of(attrs.begin(), attrs.end(), [](const auto& attr) { return attr->SelectType == astPseudoElement; }))
        return 0;
    const TTovikMatchResult viaDecorated = decorated->SelectSel(selector, applyPseudo);
    const TTovikMatchResult kind = m_tag == tsid__tag_before ? kTovikMatchBefore : kTovikMatchAfter;
    return (viaDecorated & kind) != 0 ? viaDecorated : 0;
}

TTovikMatchResult TTovikHtmlTag::MatchSelector(const TTovikCssSelector& selector, bool applyPseudo,
                                               TMatchFailure& failure) {
    TTovikMatchResult result = SelectCompound(*selector.Compound, applyPseudo);
    if (result == 0) {
        failure = mfLocal;
        return 0;
    }
    if (!selector.Left)
        return result;
    TTovikHtmlTag* parent = TagOf(Parent());
    if (parent == nullptr) {
        // No element above this one, nor beside it, can satisfy the combinator.
        failure = Parent() == nullptr ? mfCompletely : mfLocal;
        return 0;
    }
    // The dynamic bit is a flag: it is set, never added, so that it cannot carry into the next bit.
    TTovikMatchResult found = 0;
    switch (selector.Combinator) {
    case kTovikCombinatorDescendant:
        if (MatchAncestor(*selector.Left, applyPseudo, found, failure) == nullptr)
            return 0;
        return result | (found & kTovikMatchDynamic);
    case kTovikCombinatorChild: {
        TMatchFailure parentFailure;
        found = parent->MatchSelector(*selector.Left, applyPseudo, parentFailure);
        if (found == 0) {
            // The siblings share the parent that failed.
            failure = parentFailure == mfCompletely ? mfCompletely : mfAllSiblings;
            return 0;
        }
        return result | found;
    }
    case kTovikCombinatorNextSibling:
        if (parent->MatchAdjacentSibling(this, *selector.Left, applyPseudo, found, failure) == nullptr)
            return 0;
        return result | (found & kTovikMatchDynamic);
    case kTovikCombinatorSubsequentSibling:
        if (parent->MatchSibling(this, *selector.Left, applyPseudo, found, failure) == nullptr)
            return 0;
        return result | (found & kTovikMatchDynamic);
    default:
        failure = mfLocal;
        return 0;
    }
}

TTovikHtmlTag* TTovikHtmlTag::MatchAncestor(const TTovikCssSelector& selector, bool applyPseudo,
                                            TTovikMatchResult& result, TMatchFailure& failure) {
    for (TTovikHtmlTag* ancestor = TagOf(Parent()); ancestor != nullptr; ancestor = TagOf(ancestor->Parent())) {
        TMatchFailure ancestorFailure;
        result = ancestor->MatchSelector(selector, applyPseudo, ancestorFailure);
        if (result != 0)
            return ancestor;
        if (ancestorFailure == mfCompletely)
            break;
    }
    result = 0;
    failure = mfCompletely;
    return nullptr;
}

TTovikHtmlTag* TTovikHtmlTag::MatchAdjacentSibling(const TTovikElement* child, const TTovikCssSelector& selector,
                                                   bool applyPseudo, TTovikMatchResult& result,
                                                   TMatchFailure& failure) {
    result = 0;
    failure = mfLocal;
    if (IsInlineText(child))
        return nullptr;
    const TTovikElementList& children = Children();
    for (std::ptrdiff_t i = ChildIndex(child) - 1; i >= 0; --i) {
        if (IsInlineText(children[i]))
            continue;
        TTovikHtmlTag* sibling = TagOf(children[i]);
        if (sibling == nullptr)
            return nullptr;
        result = sibling->MatchSelector(selector, applyPseudo, failure);
        return result != 0 ? sibling : nullptr;
    }
    return nullptr;
}

TTovikHtmlTag* TTovikHtmlTag::MatchSibling(const TTovikElement* child, const TTovikCssSelector& selector,
                                           bool applyPseudo, TTovikMatchResult& result, TMatchFailure& failure) {
    result = 0;
    failure = mfLocal;
    const TTovikElementList& children = Children();
    const std::ptrdiff_t end = ChildIndex(child);
    // The first earlier sibling that matches (or whose failure ends the search) is the answer for
    // every later child too: during a sheet's walk the search goes on from where the last child's
    // ended, so each sibling is tried once per selector.
    TTovikMatchMemo* memo = GetDocument() != nullptr ? GetDocument()->MatchMemo : nullptr;
    TTovikMatchMemo::TSiblingSearch single;
    TTovikMatchMemo::TSiblingSearch& search =
        memo != nullptr ? memo->SiblingSearch(this, &selector, applyPseudo) : single;
    while (search.Stop < 0 && search.Tried < end) {
        const std::ptrdiff_t i = search.Tried++;
        TTovikHtmlTag* sibling = IsInlineText(children[i]) ? nullptr : TagOf(children[i]);
        if (sibling == nullptr)
            continue;
        TMatchFailure siblingFailure;
        const TTovikMatchResult found = sibling->MatchSelector(selector, applyPseudo, siblingFailure);
        if (found != 0 || siblingFailure != mfLocal) {
            search.Stop = i;
            search.Result = found;
            search.Failure = found != 0 ? mfLocal : siblingFailure;
        }
    }
    if (search.Stop < 0 || search.Stop >= end)
        return nullptr;
    result = search.Result;
    failure = TMatchFailure(search.Failure);
    return result != 0 ? TagOf(children[search.Stop]) : nullptr;
}

TTovikElement* TTovikHtmlTag::FindAncestor(const TTovikCssSelector& selector, bool applyPseudo, bool* isDynamic) {
    TTovikMatchResult result;
    TMatchFailure failure;
    TTovikElement* found = MatchAncestor(selector, applyPseudo, result, failure);
    return Found(found, result, isDynamic);
}

TTovikElement* TTovikHtmlTag::FindAdjacentSibling(const TTovikElement* element, const TTovikCssSelector& selector,
                                                  bool applyPseudo, bool* isDynamic) {
    TTovikMatchResult result;
    TMatchFailure failure;
    TTovikElement* found = MatchAdjacentSibling(element, selector, applyPseudo, result, failure);
    return Found(found, result, isDynamic);
}

TTovikElement* TTovikHtmlTag::FindSibling(const TTovikElement* element, const TTovikCssSelector& selector,
                                          bool applyPseudo, bool* isDynamic) {
    TTovikMatchResult result;
    TMatchFailure failure;
    TTovikElement* found = MatchSibling(element, selector, applyPseudo, result, failure);
    return Found(found, result, isDynamic);
}

TTovikMatchResult TTovikHtmlTag::SelectCompound(const TTovikCompoundSelector& compound, bool applyPseudo) {
    if (compound.Tag != g_tovikStarId && compound.Tag != m_tag)
        return 0;
    TTovikMatchResult result = kTovikMatchMatched;
    for (const std::unique_ptr<TTovikAttrSelector>& simple : compound.Attrs) {
        switch (simple->SelectType) {
        case astClass:
            if (!ListContainsIntSorted(m_classIds, simple->Name))
                return 0;
            break;
        case astId:
            if (simple->Name != m_id)
                return 0;
            break;
        case astAttribute:
            if (SelectAttribute(*simple) == 0)
                return 0;
            break;
        case astPseudoClass:
            if (!applyPseudo)
                result |= kTovikMatchDynamic;
            else if (SelectPseudoClass(*simple) == 0)
                return 0;
            break;
        case astPseudoElement: {
            const bool after = simple->Name == tsid_after;
            if (!after && simple->Name != tsid_before)
                return 0;
            // ::before or ::after on its own names the generated element itself.
            if (compound.Attrs.size() == 1 && compound.Tag == g_tovikStarId &&
                m_tag != (after ? tsid__tag_after : tsid__tag_before))
                return 0;
            result |= after ? kTovikMatchAfter : kTovikMatchBefore;
            break;
        }
        }
    }
    return result;
}

TTovikMatchResult TTovikHtmlTag::SelectPseudoClass(const TTovikAttrSelector& selector) {
    TTovikElement* parent = Parent();
    const int32_t a = selector.A;
    const int32_t b = selector.B;
    const TTovikCssSelectorList* of = selector.Selectors.get();
    bool matches = false;
    switch (selector.Name) {
    case tsid_only_child:
    case tsid_only_of_type:
        matches = parent != nullptr && parent->IsOnlyChild(this, selector.Name == tsid_only_of_type);
        break;
    case tsid_first_child:
    case tsid_first_of_type:
        matches = parent != nullptr && parent->IsNthChild(this, 0, 1, selector.Name == tsid_first_of_type, nullptr);
        break;
    case tsid_last_child:
    case tsid_last_of_type:
        matches = parent != nullptr && parent->IsNthLastChild(this, 0, 1, selector.Name == tsid_last_of_type, nullptr);
        break;
    case tsid_nth_child:
        matches = parent != nullptr && (a != 0 || b != 0) && parent->IsNthChild(this, a, b, false, of);
        break;
    case tsid_nth_of_type:
        matches = parent != nullptr && parent->IsNthChild(this, a, b, true, nullptr);
        break;
    case tsid_nth_last_child:
        matches = parent != nullptr && parent->IsNthLastChild(this, a, b, false, of);
        break;
    case tsid_nth_last_of_type:
        matches = parent != nullptr && parent->IsNthLastChild(this, a, b, true, nullptr);
        break;
    case tsid_is:
        matches = of != nullptr && Select(*of, true) != 0;
        break;
    case tsid_not:
        matches = !(of != nullptr && Select(*of, true) != 0);
        break;
    case tsid_lang:
        matches = MatchDocLang(selector.Value);
        break;
    case tsid_disabled:
        matches = IsEffectivelyDisabled();
        break;
    case tsid_enabled:
        matches = IsDisableableType() && !IsEffectivelyDisabled();
        break;
    case tsid_empty:
        matches = IsEmptyForSelector();
        break;
    default:
        matches = ListContainsInt(m_pseudoClasses, selector.Name);
        break;
    }
    return matches ? kTovikMatchMatched : 0;
}

TTovikMatchResult TTovikHtmlTag::SelectAttribute(const TTovikAttrSelector& selector) const {
    const TTovikPoolString* found = FindAttr(TovikStr(selector.Name));
    if (found == nullptr)
        return 0;
    // Only a case-insensitive test needs a copy of the value, lower-cased.
    const std::string lowered = selector.CaseInsensitive ? TovikLowerCase(*found) : std::string();
    const std::string_view value = selector.CaseInsensitive ? std::string_view(lowered) : std::string_view(*found);
    const std::string_view v = selector.Value;
    bool matches = false;
    switch (selector.Matcher) {
    case 0:
        matches = true;
        break;
    case '=':
        matches = value == v;
        break;
    case '^':
        matches = !v.empty() && value.starts_with(v);
        break;
    case '$':
        matches = !v.empty() && value.ends_with(v);
        break;
    case '*':
        matches = !v.empty() && value.find(v) != std::string_view::npos;
        break;
    case '|':
        matches = value == v || (value.size() > v.size() && value.starts_with(v) && value[v.size()] == '-');
        break;
    case '~':
        if (!v.empty()) {
            std::vector<std::string> words;
            TovikSplitString(value, words, kTovikWhiteSpace, "", "");
            matches = std::find(words.begin(), words.end(), v) != words.end();
        }
        break;
    default:
        break;
    }
    return matches ? kTovikMatchMatched : 0;
}

bool TTovikHtmlTag::CountsForNth(const TTovikElement* child, const TTovikElement* element, bool ofType,
                                 const TTovikCssSelectorList* of) {
    if (of == nullptr && !ofType)
        return true;
    if (ofType)
        return child->GetTag() == element->GetTag();
    return !of->empty() && const_cast<TTovikElement*>(child)->Select(*of, true) != 0;
}

template <typename TIterator>
bool TTovikHtmlTag::IsNthFrom(TIterator first, TIterator last, const TTovikElement* element, int32_t a, int32_t b,
                              bool ofType, const TTovikCssSelectorList* of) {
    int64_t position = 0;
    for (; first != last; ++first) {
        const TTovikElement* child = *first;
        if (IsInlineText(child) || IsGenerated(child))
            continue;
        const bool counts = CountsForNth(child, element, ofType, of);
        if (counts)
            ++position;
        if (child == element)
            return counts && NthMatches(a, b, position);
        // Without a step, a later element can only have a later position.
        if (a == 0 && position > b)
            return false;
    }
    return false;
}

const std::vector<int64_t>* TTovikHtmlTag::OfPositions(const TTovikCssSelectorList& of) {
    TTovikMatchMemo* memo = GetDocument() != nullptr ? GetDocument()->MatchMemo : nullptr;
    if (memo == nullptr)
        return nullptr;
    if (const std::vector<int64_t>* positions = memo->NthPositions(this, &of))
        return positions;
    // Matching a child against the list may count the positions of another list meanwhile.
    std::vector<int64_t> positions(Children().size() + 1, 0);
    int64_t count = 0;
    for (std::size_t i = 0; i < Children().size(); ++i) {
        const TTovikElement* child = Children()[i];
        if (!IsInlineText(child) && !IsGenerated(child) && CountsForNth(child, child, false, &of))
            positions[i] = ++count;
    }
    positions.back() = count;
    return &memo->SetNthPositions(this, &of, std::move(positions));
}

bool TTovikHtmlTag::IsNthChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                               const TTovikCssSelectorList* of) {
    // Without a selector list the positions are kept for all children at once, so that a rule on
    // every one of many siblings costs constant time per sibling; with one they are counted once
    // per walk of a sheet.
    if (of == nullptr) {
        const int64_t position = ChildPosition(element, ofType, false);
        return position > 0 && NthMatches(a, b, position);
    }
    if (const std::vector<int64_t>* positions = ofType ? nullptr : OfPositions(*of)) {
        const std::ptrdiff_t index = ChildIndex(element);
        return index >= 0 && (*positions)[index] > 0 && NthMatches(a, b, (*positions)[index]);
    }
    return IsNthFrom(Children().begin(), Children().end(), element, a, b, ofType, of);
}

bool TTovikHtmlTag::IsNthLastChild(const TTovikElement* element, int32_t a, int32_t b, bool ofType,
                                   const TTovikCssSelectorList* of) {
    if (of == nullptr) {
        const int64_t position = ChildPosition(element, ofType, true);
        return position > 0 && NthMatches(a, b, position);
    }
    if (const std::vector<int64_t>* positions = ofType ? nullptr : OfPositions(*of)) {
        const std::ptrdiff_t index = ChildIndex(element);
        if (index < 0 || (*positions)[index] == 0)
            return false;
        return NthMatches(a, b, positions->back() - (*positions)[index] + 1);
    }
    return IsNthFrom(Children().rbegin(), Children().rend(), element, a, b, ofType, of);
}

bool TTovikHtmlTag::IsOnlyChild(const TTovikElement* element, bool ofType) {
    return CountedChildren(element, ofType) < 2;
}

bool TTovikHtmlTag::IsEmptyForSelector() const {
    for (const TTovikElement* child : Children()) {
        if (child->IsComment() || IsGenerated(child))
            continue;
        if (!child->IsText())
            return false;
        std::string text;
        child->GetText(text);
        if (!text.empty())
            return false;
    }
    return true;
}

bool TTovikHtmlTag::IsDisableableType() const {
    switch (m_tag) {
    case tsid_button:
    case tsid_fieldset:
    case tsid_input:
    case tsid_optgroup:
    case tsid_option:
    case tsid_select:
    case tsid_textarea:
        return true;
    default:
        return false;
    }
}

bool TTovikHtmlTag::IsEffectivelyDisabled() const {
    if (!IsDisableableType())
        return false;
    if (FindAttr("disabled") != nullptr)
        return true;
    const TTovikElement* below = this;
    for (TTovikElement* ancestor = Parent(); ancestor != nullptr; below = ancestor, ancestor = ancestor->Parent()) {
        const TTovikHtmlTag* fieldset = TagOf(ancestor);
        if (fieldset == nullptr || fieldset->m_tag != tsid_fieldset || fieldset->FindAttr("disabled") == nullptr)
            continue;
        const TTovikElementList& children = fieldset->Children();
        const auto legend = std::find_if(children.begin(), children.end(),
                                         [](const TTovikElement* child) { return child->GetTag() == tsid_legend; });
        if (legend == children.end() || *legend != below)
            return true;
    }
    return false;
}

// ---- Style sheets and the cascade ----

void TTovikHtmlTag::ApplyStylesheet(const TTovikStylesheet& sheet) {
    const TTovikMatchMemo::TScope memo(GetDocument());
    TTovikStyleSharing* sharing = GetDocument() != nullptr ? GetDocument()->StyleSharing : nullptr;
    if (sharing == nullptr || !sharing->SkipsSheet(*this))
        MatchSheet(sheet);
    for (std::size_t i = 0; i < Children().size(); ++i)
        if (!IsInlineText(Children()[i]))
            Children()[i]->ApplyStylesheet(sheet);
}

void TTovikHtmlTag::MatchSheet(const TTovikStylesheet& sheet) {
    // A generated element takes its decorated element's candidates: they hold the rules of its
    // pseudo-element (p::before) as well as those of the pseudo-element alone (::before).
    TTovikHtmlTag* decorated = IsGenerated(this) ? TagOf(Parent()) : nullptr;
    TTovikCssSelectorArray candidates;
    (decorated != nullptr ? decorated : this)->GatherCandidates(sheet, candidates);
    TTovikUsedSelectorList used;
    if (UsedSelectors() != nullptr)
        used = *UsedSelectors();
    const std::size_t before = used.size();
    std::optional<TAncestorKeys> ancestors;
    for (const TTovikCssSelector* selector : candidates) {
        if (selector->Left != nullptr) {
            if (!ancestors)
                ancestors.emplace(*this);
            if (!ancestors->MayMatch(*selector))
                continue;
        }
        ApplySelector(*selector, used);
    }
    if (used.size() != before)
        SetUsedSelectors(std::move(used));
}

void TTovikHtmlTag::GatherCandidates(const TTovikStylesheet& sheet, TTovikCssSelectorArray& candidates) const {
    if (sheet.IndexBuilt) {
        // Every bucket of the index is in cascade order (it is filled from the sorted sheet): each
        // is merged into those gathered before it instead of sorting them all anew.
        const auto gather = [&candidates](const TTovikCssSelectorArray* bucket) {
            if (bucket == nullptr || bucket->empty())
                return;
            const std::size_t middle = candidates.size();
            candidates.insert(candidates.end(), bucket->begin(), bucket->end());
            if (middle != 0)
                TovikMergeSelectorRuns(candidates, middle);
        };
        gather(sheet.GetCandidatesByTag(m_tag));
        // A class written twice is one class: its rules apply once.
        for (std::size_t i = 0; i < m_classIds.size(); ++i)
            if (i == 0 || m_classIds[i] != m_classIds[i - 1])
                gather(sheet.GetCandidatesByClass(m_classIds[i]));
        if (m_id != -1)
            gather(sheet.GetCandidatesById(m_id));
        gather(sheet.GetUniversalCandidates());
    } else {
        for (const std::unique_ptr<TTovikCssSelector>& selector : sheet.Selectors) {
            const TTovikCompoundSelector& compound = *selector->Compound;
            if (compound.Tag != g_tovikStarId && compound.Tag != m_tag)
                continue;
            if (!compound.Attrs.empty() && compound.Attrs.front()->SelectType == astClass &&
                !ListContainsIntSorted(m_classIds, compound.Attrs.front()->Name))
                continue;
            candidates.push_back(selector.get());
        }
    }
}

void TTovikHtmlTag::ApplySelector(const TTovikCssSelector& selector, TTovikUsedSelectorList& used) {
    const TTovikMatchResult result = SelectSel(selector, false);
    if (result == 0)
        return;
    const std::size_t index = used.size();
    used.emplace_back(const_cast<TTovikCssSelector*>(&selector), false);
    if (selector.MediaList != nullptr && !selector.MediaList->IsUsed())
        return;
    if ((result & kTovikMatchDynamic) != 0 && SelectSel(selector, true) == 0)
        return;
    if (selector.Style == nullptr)
        return;
    if ((result & (kTovikMatchBefore | kTovikMatchAfter)) != 0)
        ApplyPseudoElementRule(selector, result, true);
    else
        AddRuleStyle(*selector.Style);
    used[index].Used = true;
}

void TTovikHtmlTag::ApplyPseudoElementRule(const TTovikCssSelector& selector, TTovikMatchResult result,
                                           bool fromSheet) {
    const bool after = (result & kTovikMatchAfter) != 0;
    // The generated element applies every rule of its pseudo-element itself (see SelectSel), in
    // cascade order: at load, when the sheet reaches it right after its decorated element, and in
    // its own refresh, which comes before its decorated element's.
    if (m_tag == (after ? tsid__tag_after : tsid__tag_before)) {
        AddRuleStyle(*selector.Style);
        return;
    }
    // The decorated element only makes the generated element, or removes it for a content of none;
    // a restyle does both once its rules are applied (UpdateGenerated).
    if (!fromSheet)
        return;
    const TGeneratedEffect effect = GeneratedEffect(selector);
    TTovikElement* generated = after ? GetElementAfter(effect == geMake) : GetElementBefore(effect == geMake);
    if (generated != nullptr && effect == geRemove)
        RemoveChild(generated);
}

void TTovikHtmlTag::UpdateGenerated(const std::array<bool, 2>& wanted) {
    TTovikDocument* document = GetDocument();
    if (document == nullptr)
        return;
    for (const bool after : {false, true}) {
        TTovikElement* generated = after ? GetElementAfter(false) : GetElementBefore(false);
        if (generated == nullptr && wanted[after ? 1 : 0]) {
            generated = after ? GetElementAfter(true) : GetElementBefore(true);
            if (generated != nullptr)
                document->StyleMadeElement(generated);
        } else if (generated != nullptr && !wanted[after ? 1 : 0]) {
            document->RetireElement(generated);
        }
    }
}

void TTovikHtmlTag::ApplyRecordedCounters() {
    if (m_resets)
        for (const auto& [name, value] : *m_resets)
            ResetCounter(name, value);
    if (m_increments)
        for (const auto& [name, amount] : *m_increments)
            IncrementCounter(name, amount);
}

void TTovikHtmlTag::RefreshStyles() {
    for (std::size_t i = 0; i < Children().size(); ++i)
        if (!IsInlineText(Children()[i]))
            Children()[i]->RefreshStyles();
    OwnStyle.Clear();
    const TTovikCounterMap incrementsBefore = m_increments ? *m_increments : TTovikCounterMap{};
    BeginCounterRestyle();
    // Only the element's own attributes: the children mapped theirs in their own refresh, and
    // mapping them again here would put them above the author rules they lose to.
    ParseOwnAttributes();
    TTovikUsedSelectorList used;
    if (UsedSelectors() != nullptr)
        used = *UsedSelectors();
    // Whether the rules applied, in cascade order, give a ::before and an ::after: the last of them
    // that makes or removes one decides, as when the style sheets are applied.
    std::array<bool, 2> generated{false, false};
    for (std::size_t i = 0; i < used.size(); ++i) {
        used[i].Used = false;
        const TTovikCssSelector& selector = *used[i].Selector;
        if (selector.MediaList != nullptr && !selector.MediaList->IsUsed())
            continue;
        const TTovikMatchResult result = SelectSel(selector, false);
        if (result == 0 || ((result & kTovikMatchDynamic) != 0 && SelectSel(selector, true) == 0) ||
            selector.Style == nullptr)
            continue;
        if ((result & (kTovikMatchBefore | kTovikMatchAfter)) != 0) {
            ApplyPseudoElementRule(selector, result, false);
            if (const TGeneratedEffect effect = GeneratedEffect(selector); effect != geKeep)
                generated[(result & kTovikMatchAfter) != 0 ? 1 : 0] = effect == geMake;
        } else {
            AddRuleStyle(*selector.Style);
        }
        // A pseudo-element rule counts as applied too, so that the next change of state finds it
        // when it stops matching and takes its block away again.
        used[i].Used = true;
    }
    // The value a counter shows depends on every reset and increment before it in the document,
    // which the restyle of a part of it cannot work out again: a changed reset or increment has the
    // document number its counters anew once the restyle is over (TTovikDocument::RestyleChanges).
    if (!SameCounters(m_resets.get(), m_previousResets.get()) || !SameCounters(m_increments.get(), &incrementsBefore))
        if (TTovikDocument* document = GetDocument())
            document->CountersRestyled = true;
    for (TTovikElement* generated : {GetElementBefore(false), GetElementAfter(false)})
        if (TTovikHtmlTag* tag = TagOf(generated))
            tag->EndCounterRestyle();
    if (!IsGenerated(this)) {
        EndCounterRestyle();
        // A rule that now applies may give a ::before or ::after that was not there, or take one
        // away.
        UpdateGenerated(generated);
    }
    SetUsedSelectors(std::move(used));
}

void TTovikHtmlTag::AddStyle(const TTovikStyle& style) {
    OwnStyle.Combine(style);
    HandleCounterProperties(style);
}

void TTovikHtmlTag::AddRuleStyle(const TTovikStyle& block) {
    OwnStyle.Refer(block);
    HandleCounterProperties(block);
}

void TTovikHtmlTag::ResetStyle() {
    OwnStyle.Clear();
    m_increments.reset();
    m_resets.reset();
    m_previousResets.reset();
    m_restyling = false;
}

void TTovikHtmlTag::ParseOwnAttributes() {}

void TTovikHtmlTag::ParseAttributes() {
    const TTovikStyleSharing* sharing = GetDocument() != nullptr ? GetDocument()->StyleSharing : nullptr;
    if (sharing == nullptr || !sharing->SkipsAttributes(*this))
        ParseOwnAttributes();
    for (std::size_t i = 0; i < Children().size(); ++i)
        Children()[i]->ParseAttributes();
}

bool TTovikHtmlTag::GetCustomProperty(int32_t id, const TTovikCssTokenList*& tokens) const {
    tokens = TovikGetCustomProperty(this, id);
    return tokens != nullptr;
}

// ---- Counters ----

void TTovikHtmlTag::HandleCounterProperties(const TTovikStyle& style) {
    const TTovikPropertyValue& resets = style.GetProperty(tsid_counter_reset);
    if (resets.Kind == pkStringVec)
        ReadCounterPairs(resets.StringVec(), 0, [this](int32_t name, int32_t value) {
            if (!m_resets)
                m_resets = std::make_unique<TTovikCounterMap>();
            (*m_resets)[name] = value;
            if (!m_restyling)
                ResetCounter(name, value);
        });
    const TTovikPropertyValue& increments = style.GetProperty(tsid_counter_increment);
    if (increments.Kind == pkStringVec)
        ReadCounterPairs(increments.StringVec(), 1, [this](int32_t name, int32_t value) {
            if (!m_increments)
                m_increments = std::make_unique<TTovikCounterMap>();
            int32_t& total = (*m_increments)[name];
            total = TovikCounterSum(total, value);
            IncrementCounter(name, value);
        });
}

void TTovikHtmlTag::BeginCounterRestyle() {
    if (m_increments) {
        for (const auto& [name, amount] : *m_increments)
            IncrementCounter(name, Negated(amount));
        m_increments.reset();
    }
    if (!m_restyling) {
        m_restyling = true;
        m_previousResets = std::move(m_resets);
    }
}

void TTovikHtmlTag::EndCounterRestyle() {
    if (!m_restyling)
        return;
    m_restyling = false;
    if (m_resets) {
        for (const auto& [name, value] : *m_resets) {
            const int32_t* previous = Lookup(m_previousResets.get(), name);
            const int32_t* current = Lookup(Counters(), name);
            if (previous != nullptr && current != nullptr) {
                // The counter keeps what the increments in its scope added since its reset.
                if (*previous != value)
                    ResetCounter(name, TovikCounterSum(*current, int64_t(value) - *previous));
                continue;
            }
            const int32_t* own = Lookup(m_increments.get(), name);
            const int32_t increment = own != nullptr ? *own : 0;
            IncrementCounter(name, Negated(increment));
            ResetCounter(name, value);
            IncrementCounter(name, increment);
        }
    }
    if (m_previousResets)
        for (const auto& [name, value] : *m_previousResets)
            if (Lookup(m_resets.get(), name) == nullptr)
                RemoveCounter(name);
    m_previousResets.reset();
}

// ---- Dynamic pseudo-classes and input ----

bool TTovikHtmlTag::SetPseudoClass(int32_t id, bool on) {
    const auto it = std::find(m_pseudoClasses.begin(), m_pseudoClasses.end(), id);
    if (on == (it != m_pseudoClasses.end()))
        return false;
    if (on)
        m_pseudoClasses.push_back(id);
    else
        m_pseudoClasses.erase(it);
    if (id == tsid_focus)
        SetPseudoClassUp(tsid_focus_within, on);
    return true;
}

bool TTovikHtmlTag::SetPseudoClassUp(int32_t id, bool on) {
    bool changed = false;
    for (TTovikElement* element = this; element != nullptr; element = element->Parent())
        changed = element->SetPseudoClass(id, on) || changed;
    return changed;
}

bool TTovikHtmlTag::OnMouseOver() {
    return SetPseudoClassUp(tsid_hover, true);
}

bool TTovikHtmlTag::OnMouseLeave() {
    const bool hover = SetPseudoClassUp(tsid_hover, false);
    return SetPseudoClassUp(tsid_active, false) || hover;
}

bool TTovikHtmlTag::OnLButtonDown() {
    return SetPseudoClassUp(tsid_active, true);
}

bool TTovikHtmlTag::OnLButtonUp(bool click) {
    const bool changed = SetPseudoClassUp(tsid_active, false);
    if (click)
        OnClick();
    return changed;
}

void TTovikHtmlTag::OnClick() {
    if (IsRoot())
        return;
    TTovikContainer* container = GetDocContainer();
    if (container != nullptr && container->OnElementClick(this))
        return;
    Parent()->OnClick();
}

// ---- Text and the rest ----

void TTovikHtmlTag::GetText(std::string& text) const {
    for (const TTovikElement* child : Children())
        child->GetText(text);
}

void TTovikHtmlTag::SetTextContent(std::string_view text) {
    ClearRecursive();
    TTovikDocument* document = GetDocument();
    if (!text.empty() && document != nullptr)
        AppendChild(document->RegisterElement(std::make_unique<TTovikElText>(text, document)));
}

void TTovikHtmlTag::GetContentSize(TTovikSize& size, float availableWidth) {
    size.Height = 0;
    size.Width = Css().Display == tdBlock ? availableWidth : 0;
}

void TTovikHtmlTag::SelectAll(const TTovikCssSelector& selector, std::vector<TTovikElement*>& result) {
    if (SelectSel(selector, true) != 0)
        result.push_back(this);
    for (std::size_t i = 0; i < Children().size(); ++i)
        Children()[i]->SelectAll(selector, result);
}

std::string TTovikHtmlTag::DumpGetName() const {
    return m_tag == -1 ? "anon [html_tag]" : std::string(GetTagName()) + " [html_tag]";
}
