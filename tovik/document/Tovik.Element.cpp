/*
 * Implements the base behaviour of the element tree: copy-on-write computed styles, counter
 * scopes, sibling positions, restyle checks and the making of render boxes, plus the attribute map
 * and the pool that shares used-selector lists. Position and counter questions go through caches
 * filled on demand; MutableChildren drops them, so a change of the child list has to start there.
 * Styles are read from a record that may be shared and written through CssW, which copies it
 * first. FindStylesChanges and CreateRenderItem both walk from parent to child. Many virtual
 * methods give neutral answers here for derived elements to override.
 */
#include "Tovik.Element.h"

#include "Tovik.Document.h"
#include "Tovik.MediaQuery.h"
#include "Tovik.NumCvt.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <string>

// While this hook is null, AddBeforeAfter makes no generated content and returns null.
TTovikCreateBeforeAfterFunc g_tovikCreateBeforeAfterFunc = nullptr;

// What an element keeps about its children, so that structural pseudo-classes and counter scopes
// over many siblings take constant or logarithmic time per question instead of a walk over the
// siblings. Each part is worked out on first use and kept until the child list changes.
struct TTovikChildPositions : TTovikPooled {
    // Per child index: the position (from 1) among the counted children and among the counted
    // children of its tag; 0 for a child that does not count.
    TTovikPoolVector<uint32_t> Position;
    TTovikPoolVector<uint32_t> TypePosition;
    // How many children count, in all and by tag.
    uint32_t Counted = 0;
    TTovikPoolIdMap<uint32_t> CountedByTag;
    // A flag of its own, since a parent without counted children has valid positions that are all
    // 0 and must not be worked out again each time.
    bool PositionsBuilt = false;
    // Counter name to the indexes, ascending, of the children that carry that counter.
    TTovikPoolIdMap<TTovikPoolVector<uint32_t>> CounterCarriers;
    // Tells "no child carries a counter" from "not looked yet"; the map is empty in both cases.
    bool CarriersBuilt = false;
};

// ---- Attribute map ----

TTovikAttributeMap::TTovikAttributeMap(std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    // A name listed twice keeps its first place in the order and takes the last value.
    for (const auto& [name, value] : items)
        insert_or_assign(name, value);
}

// Searches the items one by one while the map is small, and through the index once operator[] has
// built it. The index stores positions rather than pointers, so it stays right when the items move
// in memory.
TTovikAttributeMap::const_iterator TTovikAttributeMap::find(std::string_view name) const {
    if (m_index.empty())
        return std::find_if(m_items.begin(), m_items.end(),
                            [name](const value_type& item) { return item.first == name; });
    const auto it = m_index.find(name);
    return it == m_index.end() ? m_items.end() : m_items.begin() + static_cast<std::ptrdiff_t>(it->second);
}

void TTovikAttributeMap::insert_or_assign(std::string_view name, std::string_view value) {
    (*this)[name] = value;
}

// Unlike insert_or_assign, leaves the value of a name that is already there untouched and reports
// false.
bool TTovikAttributeMap::emplace(std::string_view name, std::string_view value) {
    if (find(name) != end())
        return false;
    (*this)[name] = value;
    return true;
}

// A missing name is appended with an empty value, so even a mere read through this operator adds
// the attribute; use find to look without adding. Use the returned reference before the next
// insert or erase, which may move the items.
TTovikPoolString& TTovikAttributeMap::operator[](std::string_view name) {
    const auto found = find(name);
    if (found != end())
        return m_items[static_cast<std::size_t>(found - m_items.begin())].second;
    m_items.emplace_back(TTovikPoolString(name), TTovikPoolString());
    // The item is already in place here, so its position is size - 1. Without an index, the first
    // append that brings the count above kUnindexed enters all items at once; later appends add
    // just their own entry.
    if (!m_index.empty())
        m_index.emplace(TTovikPoolString(name), m_items.size() - 1);
    else if (m_items.size() > kUnindexed)
        for (std::size_t i = 0; i < m_items.size(); ++i)
            m_index.emplace(m_items[i].first, i);
    return m_items.back().second;
}

// Needs an iterator to an existing item: end() is not checked for. Later items move down one
// place, which keeps the attribute order.
void TTovikAttributeMap::erase(const_iterator position) {
    const auto index = static_cast<std::size_t>(position - m_items.begin());
    if (!m_index.empty()) {
        // The index entry goes first, while the item still holds the name used as the key. Then
        // positions behind the gap are lowered: after erasing item 1 of 3, the entry that said 2
        // says 1.
        m_index.erase(m_items[index].first);
        for (auto& [name, at] : m_index)
            if (at > index)
                --at;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

namespace {

bool IsGeneratedTag(int32_t tag) {
    return tag == tsid__tag_before || tag == tsid__tag_after;
}

// The range test leans on the order of the enum: a display placed between tdTable and
// tdTableRowGroup counts as a table display, and CreateRenderItem then registers its box with the
// document.
bool IsTableDisplay(TTovikDisplay display) {
    return display == tdInlineTable || (display >= tdTable && display <= tdTableRowGroup);
}

// The box factory of a display; null for none, as for a factory that is not set.
TTovikRenderNodeFactory FactoryOf(TTovikDisplay display) {
    // The default takes in every display not listed, among them tdBlock, tdListItem,
    // tdInlineBlock, tdTableCell and tdTableCaption. A new display gets a block box until it has a
    // case here.
    switch (display) {
    case tdNone:
        return nullptr;
    case tdInline:
        return g_tovikRenderInlineClass;
    case tdInlineTable:
    case tdTable:
        return g_tovikRenderTableClass;
    case tdTableColumn:
    case tdTableColumnGroup:
    case tdTableFooterGroup:
    case tdTableHeaderGroup:
    case tdTableRowGroup:
        return g_tovikRenderTablePartClass;
    case tdTableRow:
        return g_tovikRenderTableRowClass;
    case tdInlineText:
        return g_tovikRenderTextClass;
    case tdFlex:
    case tdInlineFlex:
        return g_tovikRenderFlexClass;
    case tdGrid:
    case tdInlineGrid:
        return g_tovikRenderGridClass;
    default:
        return g_tovikRenderBlockClass;
    }
}

// The value of the element's own counter name, when it carries one.
const int32_t* OwnCounter(const TTovikElement* element, int32_t name) {
    // The result points into the element's counter map, so it must be read before the counter is
    // removed or the map is cleared.
    const TTovikCounterMap* counters = element->Counters();
    if (counters == nullptr)
        return nullptr;
    const auto it = counters->find(name);
    return it == counters->end() ? nullptr : &it->second;
}

// The element's own counter, or else that of its nearest preceding sibling carrying it.
const int32_t* ScopeCounter(const TTovikElement* element, int32_t name, const TTovikElement** owner) {
    // The element's own counter hides those of its siblings. owner is written only when a counter
    // is found.
    if (const int32_t* value = OwnCounter(element, name)) {
        *owner = element;
        return value;
    }
    const TTovikElement* parent = element->Parent();
    if (parent == nullptr)
        return nullptr;
    const TTovikElement* carrier = parent->CounterCarrierBefore(element, name);
    if (carrier == nullptr)
        return nullptr;
    *owner = carrier;
    // The carrier lists follow the counter maps through CounterCarrierChanged, so a carrier found
    // there has the counter.
    return OwnCounter(carrier, name);
}

// The computed style of an element before anything writes it: the initial values, shared by every
// element until its first write copies them (CssW). An element whose cascade takes a twin's record
// never makes one of its own.
const std::shared_ptr<TTovikCssProperties>& InitialCss() {
    // A function-local static is initialised once, even when several threads get here together.
    static const std::shared_ptr<TTovikCssProperties> css = [] {
        // Shared by every document and thread: none of it comes from a document's pool.
        const TTovikPoolScope noPool(nullptr);
        return std::make_shared<TTovikCssProperties>();
    }();
    return css;
}

} // namespace

TTovikElement::TTovikElement(TTovikDocument* document) : TTovikElement(document, InitialCss()) {}

// The given record counts as shared, whoever made it: the first CssW call copies it and leaves the
// caller's record unchanged.
TTovikElement::TTovikElement(TTovikDocument* document, std::shared_ptr<TTovikCssProperties> css)
    : m_document(document), m_css(std::move(css)), m_ownsCss(false) {}

// Every write to the computed style has to come through here, or it would show up in all elements
// that share the record. m_textChildCss is dropped even when no copy is made, because the caller
// is about to change the style. Fetch the reference anew after a ShareComputedStyleOf: the record
// behind an old one may be shared by then.
TTovikCssProperties& TTovikElement::CssW() {
    m_textChildCss.reset();
    if (!m_ownsCss) {
        m_css = std::allocate_shared<TTovikCssProperties>(TTovikPoolAllocator<TTovikCssProperties>(), *m_css);
        m_ownsCss = true;
    }
    return *m_css;
}

// Takes the used selectors along with the style, so that RequiresStylesUpdate later checks this
// element against the same rules as its twin.
void TTovikElement::ShareCascadeOf(TTovikElement& other) {
    m_usedSelectors = other.m_usedSelectors;
    ShareComputedStyleOf(other);
}

// Both sides give up ownership. If the other kept its flag, its next CssW would write in place and
// change this element too. The flag is not regained when the other holder goes away, so the last
// one left still copies once on its next write.
void TTovikElement::ShareComputedStyleOf(TTovikElement& other) {
    m_css = other.m_css;
    m_ownsCss = false;
    other.m_ownsCss = false;
    m_textChildCss = other.m_textChildCss;
}

// Defined here because destroying m_childPositions needs the complete TTovikChildPositions, which
// is declared in this source.
TTovikElement::~TTovikElement() = default;

bool TTovikElement::IsInline() const {
    return TovikIsInlineLevel(m_css->Display);
}

bool TTovikElement::IsBlockBox() const {
    switch (m_css->Display) {
    case tdBlock:
    case tdListItem:
    case tdTable:
    case tdFlex:
    case tdGrid:
    case tdFlowRoot:
        return true;
    default:
        return false;
    }
}

bool TTovikElement::IsInlineBox() const {
    return TovikIsAtomicInline(m_css->Display);
}

// A float still counts as in flow here; what takes an element out is display none or an absolute
// or fixed position.
bool TTovikElement::InNormalFlow() const {
    return m_css->Display != tdNone && m_css->Position != epAbsolute && m_css->Position != epFixed;
}

bool TTovikElement::IsBlockFormattingContext() const {
    const TTovikDisplay display = m_css->Display;
    // A plain block whose parent is a flex or grid container is an item of it and contains its
    // floats and margins, whatever its own overflow or position.
    if (display == tdBlock && m_parent != nullptr) {
        const TTovikDisplay parentDisplay = m_parent->m_css->Display;
        if (parentDisplay == tdFlex || parentDisplay == tdInlineFlex || parentDisplay == tdGrid ||
            parentDisplay == tdInlineGrid)
            return true;
    }
    switch (display) {
    case tdInlineBlock:
    case tdTableCaption:
    case tdTableCell:
    case tdFlex:
    case tdInlineFlex:
    case tdGrid:
    case tdInlineGrid:
    case tdFlowRoot:
        return true;
    default:
        break;
    }
    return IsRoot() || IsFloat_() || m_css->Position == epAbsolute || m_css->Position == epFixed ||
           m_css->Overflow != ovVisible;
}

// What table building passes over: white space, comments and elements without a box.
bool TTovikElement::IsTableSkip() const {
    return IsSpace() || IsComment() || m_css->Display == tdNone;
}

// Asks at each level from the element to the root for its own counter, then for the nearest
// preceding sibling's. With a counter reset to 0 on a list and incremented on its items, the first
// item finds nothing on itself or before it, goes up and gets the list as owner with value 0. When
// no level has the counter, owner is null and value 0.
bool TTovikElement::FindCounter(int32_t name, TTovikElement*& owner, int32_t& value) const {
    for (const TTovikElement* element = this; element != nullptr; element = element->m_parent) {
        const TTovikElement* found = nullptr;
        if (const int32_t* counter = ScopeCounter(element, name, &found)) {
            // The walk is const, but IncrementCounter has to write to the owner it gets back.
            owner = const_cast<TTovikElement*>(found);
            value = *counter;
            return true;
        }
    }
    owner = nullptr;
    value = 0;
    return false;
}

void TTovikElement::IncrementCounter(int32_t name, int32_t delta) {
    TTovikElement* owner = nullptr;
    int32_t value = 0;
    if (FindCounter(name, owner, value)) {
        // The sum is stored with the owner, not with this element, so following siblings and their
        // descendants go on counting from it.
        owner->ResetCounter(name, TovikCounterSum(value, delta));
        return;
    }
    // A new counter belongs to the scope of the element's parent; a generated element counts as a
    // part of its parent, so its counter goes one level further up.
    TTovikElement* scope = IsGeneratedTag(GetTag()) ? m_parent : this;
    // The step up is taken only where there is a parent, so on the root the counter stays on the
    // root itself. For a ::before inside an item of a list, scope starts at the item and ends at
    // the list. The new counter starts at delta, as if it had stood at 0.
    if (scope != nullptr && scope->m_parent != nullptr)
        scope = scope->m_parent;
    if (scope != nullptr)
        scope->ResetCounter(name, delta);
}

// Overwriting a value leaves the set of carriers as it is, so the parent hears only of a name that
// is new on this element.
void TTovikElement::ResetCounter(int32_t name, int32_t value) {
    if (!m_counters)
        m_counters = std::make_unique<TTovikCounterMap>();
    const auto [it, added] = m_counters->try_emplace(name, value);
    if (!added)
        it->second = value;
    else if (m_parent != nullptr)
        m_parent->CounterCarrierChanged(this, name, true);
}

void TTovikElement::ClearCounterValues() {
    // Throws away all carrier lists of the parent instead of taking this element out of each one;
    // the next CounterCarrierBefore rebuilds them. The flag must fall together with the lists, or
    // the empty map would be read as "no carriers".
    if (m_counters && !m_counters->empty() && m_parent != nullptr && m_parent->m_childPositions) {
        m_parent->m_childPositions->CounterCarriers.clear();
        m_parent->m_childPositions->CarriersBuilt = false;
    }
    m_counters.reset();
}

// Gives the nearest child before the given one that carries the counter, without walking the
// siblings once the lists exist.
const TTovikElement* TTovikElement::CounterCarrierBefore(const TTovikElement* child, int32_t name) const {
    const std::ptrdiff_t index = IndexOfChild(child);
    // An element that is not among the children (an anonymous box) sees every child before it.
    const std::size_t end = index < 0 ? m_children.size() : static_cast<std::size_t>(index);
    TTovikChildPositions& kept = KeptPositions();
    if (!kept.CarriersBuilt) {
        // Going through the children in order leaves each list ascending, which the binary
        // searches here and in CounterCarrierChanged depend on.
        for (std::size_t i = 0; i < m_children.size(); ++i)
            if (const TTovikCounterMap* counters = m_children[i]->Counters())
                for (const auto& entry : *counters)
                    kept.CounterCarriers[entry.first].push_back(static_cast<uint32_t>(i));
        kept.CarriersBuilt = true;
    }
    const auto found = kept.CounterCarriers.find(name);
    if (found == kept.CounterCarriers.end())
        return nullptr;
    const TTovikPoolVector<uint32_t>& indexes = found->second;
    // lower_bound finds the first carrier at or after end, so the one before it is the answer and
    // the child itself is left out. With carriers 1, 4 and 7, end 5 gives child 4, and end 4 gives
    // child 1. A list emptied by removals has after equal to begin and gives null.
    const auto after = std::lower_bound(indexes.begin(), indexes.end(), end);
    return after == indexes.begin() ? nullptr : m_children[*(after - 1)];
}

void TTovikElement::CounterCarrierChanged(const TTovikElement* child, int32_t name, bool carries) {
    // Lists not built yet need no upkeep: the first question reads the counters as they are then.
    if (!m_childPositions || !m_childPositions->CarriersBuilt)
        return;
    const std::ptrdiff_t index = IndexOfChild(child);
    // An anonymous box has no index and so never enters the lists.
    if (index < 0)
        return;
    TTovikPoolVector<uint32_t>& indexes = m_childPositions->CounterCarriers[name];
    // Inserting at the sorted place keeps the list ascending, and the check for presence keeps an
    // index from being listed twice.
    const auto at = std::lower_bound(indexes.begin(), indexes.end(), static_cast<uint32_t>(index));
    const bool present = at != indexes.end() && *at == static_cast<uint32_t>(index);
    if (carries && !present)
        indexes.insert(at, static_cast<uint32_t>(index));
    else if (!carries && present)
        indexes.erase(at);
}

// Const because the cache changes no answer. The reference dies with the next MutableChildren,
// which frees the object.
TTovikChildPositions& TTovikElement::KeptPositions() const {
    if (!m_childPositions)
        m_childPositions = std::make_unique<TTovikChildPositions>();
    return *m_childPositions;
}

// Numbers the children in one pass. For a text run, p, em, p the positions are 0, 1, 2, 3 and the
// positions by tag 0, 1, 1, 2, with 3 children counted.
TTovikChildPositions& TTovikElement::BuiltPositions() {
    TTovikChildPositions& kept = KeptPositions();
    if (!kept.PositionsBuilt) {
        kept.Position.assign(m_children.size(), 0);
        kept.TypePosition.assign(m_children.size(), 0);
        kept.Counted = 0;
        kept.CountedByTag.clear();
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const TTovikElement* sibling = m_children[i];
            if (!CountsAsSibling(sibling))
                continue;
            kept.Position[i] = ++kept.Counted;
            kept.TypePosition[i] = ++kept.CountedByTag[sibling->GetTag()];
        }
        kept.PositionsBuilt = true;
    }
    return kept;
}

// Returns the position from 1, or 0 for an element that is no child or does not count. From the
// end it is count - position + 1: the last of 3 children gives 3 - 3 + 1 = 1, the first gives 3.
int64_t TTovikElement::ChildPosition(const TTovikElement* child, bool ofType, bool fromEnd) {
    const std::ptrdiff_t index = IndexOfChild(child);
    if (index < 0)
        return 0;
    TTovikChildPositions& kept = BuiltPositions();
    const auto i = static_cast<std::size_t>(index);
    const uint32_t position = ofType ? kept.TypePosition[i] : kept.Position[i];
    if (position == 0 || !fromEnd)
        return position;
    // The entry for the tag exists here: a position above 0 means that this child was counted
    // under it.
    const uint32_t count = ofType ? kept.CountedByTag[child->GetTag()] : kept.Counted;
    return int64_t(count) - position + 1;
}

// child is used for its tag alone, and only when ofType is set, so it need not be a child of this
// element. A tag that no counted child has gives 0.
int64_t TTovikElement::CountedChildren(const TTovikElement* child, bool ofType) {
    const TTovikChildPositions& kept = BuiltPositions();
    if (!ofType)
        return kept.Counted;
    const auto found = kept.CountedByTag.find(child->GetTag());
    return found == kept.CountedByTag.end() ? 0 : found->second;
}

bool TTovikElement::CountsAsSibling(const TTovikElement* element) {
    // Text and space runs are no elements of the page, and generated content is none of its
    // children: neither ever takes a position. (Both are fixed when the element is made.)
    return !element->IsText() && !IsGeneratedTag(element->GetTag());
}

// The way to every change of the child list. Ask for the list again before each change rather than
// keeping the reference: once IndexOfChild or BuiltPositions has run, a change through an old
// reference would leave their numbers standing for a list that is gone.
TTovikElementList& TTovikElement::MutableChildren() {
    m_childrenNumbered = false;
    m_childPositions.reset();
    return m_children;
}

// Whether the counter was found does not matter here: FindCounter leaves 0 for a missing one, and
// that 0 is formatted.
std::string TTovikElement::GetCounterValue(std::string_view name, std::string_view listStyle) const {
    TTovikElement* owner = nullptr;
    int32_t value = 0;
    FindCounter(TovikId(name), owner, value);
    return FormatCounterValue(value, listStyle);
}

std::string TTovikElement::GetCountersValue(const std::vector<std::string>& parameters) const {
    // The name and the separator are required; the list style is the optional third parameter.
    if (parameters.size() < 2)
        return {};
    const int32_t name = TovikId(parameters[0]);
    // The separator arrives with its quotes, which must not appear between the numbers.
    const std::string_view separator = TovikTrim(parameters[1], "\"'");
    const std::string_view listStyle = parameters.size() > 2 ? TovikTrim(parameters[2], kTovikWhiteSpace) : "";
    // Innermost first.
    std::vector<int32_t> values;
    // Unlike FindCounter, goes on to the root and takes at most one value from each level.
    for (const TTovikElement* element = this; element != nullptr; element = element->m_parent) {
        const TTovikElement* owner = nullptr;
        if (const int32_t* value = ScopeCounter(element, name, &owner))
            values.push_back(*value);
    }
    if (values.empty())
        return FormatCounterValue(0, listStyle);
    std::string result;
    // Read backwards to put the outermost value first: for a nested list, values 2 and 1 with the
    // separator "." become "1.2".
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it != values.rbegin())
            result += separator;
        result += FormatCounterValue(*it, listStyle);
    }
    return result;
}

TTovikElement* TTovikElement::AddBeforeAfter(bool before) {
    if (g_tovikCreateBeforeAfterFunc == nullptr)
        return nullptr;
    TTovikElement* element = g_tovikCreateBeforeAfterFunc(m_document, before);
    if (element == nullptr)
        return nullptr;
    // InsertBefore needs a child to stand in front of; in an empty list appending puts ::before in
    // the same place.
    if (before && !m_children.empty())
        InsertBefore(element, m_children.front());
    else
        AppendChild(element);
    return element;
}

// Matches the recorded selectors again and stops at the first whose outcome differs from its Used
// flag. A rule recorded as used that now gives 0, such as a :hover rule after the pointer has
// left, asks for a restyle, as does an unused one that now has the match bit. Rules whose media
// list is not in use are skipped, and an element without a list has nothing to compare.
bool TTovikElement::RequiresStylesUpdate() {
    if (!m_usedSelectors)
        return false;
    for (const TTovikUsedSelector& used : *m_usedSelectors) {
        if (used.Selector->MediaList != nullptr && !used.Selector->MediaList->IsUsed())
            continue;
        const TTovikMatchResult result = SelectSel(*used.Selector, true);
        // A pseudo-element rule matches with its ::before or ::after bit beside the match bit.
        if (used.Used ? result == 0 : (result & kTovikMatchMatched) != 0)
            return true;
    }
    return false;
}

bool TTovikElement::FindStylesChanges(std::vector<TTovikPosition>* redraw) {
    // Text boxes are not checked, nor is anything below them.
    if (m_css->Display == tdInlineText)
        return false;
    bool changed = false;
    if (RequiresStylesUpdate()) {
        // A restyle may move, grow or hide what boxes paint (transforms, outlines, visibility).
        TovikInvalidatePaintedAreas();
        RefreshStyles();
        // A child its parent hides gets display none in place of a computed style. Writing through
        // CssW keeps the change away from elements sharing the record.
        if (m_parent != nullptr && m_parent->HidesChild(this))
            CssW().Display = tdNone;
        else
            ComputeStyles(true);
        changed = true;
    }
    // The element is restyled before its children, so they are checked against its new state. The
    // recursive call stands left of the || on purpose: the other way round, children would be
    // skipped as soon as one change was found.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        changed = m_children[i]->FindStylesChanges(redraw) || changed;
    return changed;
}

void TTovikElement::SetUsedSelectors(TTovikUsedSelectorList list) {
    // With a document, equal lists end up as one shared object; without one, the element keeps a
    // list of its own.
    if (m_document != nullptr)
        m_usedSelectors = m_document->UsedSelectorPool.Share(std::move(list));
    else
        m_usedSelectors = std::make_shared<const TTovikUsedSelectorList>(std::move(list));
}

// ---- Used-selector pool ----

std::size_t TTovikUsedSelectorPool::THash::operator()(const std::shared_ptr<const TTovikUsedSelectorList>& list) const {
    // Hashes the contents behind the pointer, so a newly made list can find an equal one already
    // kept. Selectors enter by address, and the multiplication makes their order count.
    std::size_t hash = list->size();
    for (const TTovikUsedSelector& used : *list)
        hash = hash * 1000003u ^ (std::hash<const void*>()(used.Selector) + (used.Used ? 1u : 0u));
    return hash;
}

// Returns the kept list when an equal one exists, and the new one is then freed. Holders share the
// result, which is why it is const.
std::shared_ptr<const TTovikUsedSelectorList> TTovikUsedSelectorPool::Share(TTovikUsedSelectorList list) {
    auto made = std::make_shared<const TTovikUsedSelectorList>(std::move(list));
    const auto found = m_lists.find(made);
    if (found != m_lists.end())
        return *found;
    // A use count of 1 means that the pool alone holds the list. The next sweep waits until the
    // pool has doubled, and for 1024 lists at least: 3000 survivors put it at 6000, 100 put it at
    // 1024. This keeps sweeps rare compared with the inserts between them.
    if (m_lists.size() >= m_sweepAt) {
        // Restyles leave lists behind that no element holds.
        std::erase_if(m_lists,
                      [](const std::shared_ptr<const TTovikUsedSelectorList>& kept) { return kept.use_count() == 1; });
        m_sweepAt = std::max<std::size_t>(1024, m_lists.size() * 2);
    }
    m_lists.insert(made);
    return made;
}

// The parent is told only when the counter was there, as its lists follow real changes.
void TTovikElement::RemoveCounter(int32_t name) {
    if (m_counters && m_counters->erase(name) != 0 && m_parent != nullptr)
        m_parent->CounterCarrierChanged(this, name, false);
}

// Returns -1 for null and for an element that is not in the list. The children are numbered on the
// first question after a change, so later questions take constant time.
std::ptrdiff_t TTovikElement::IndexOfChild(const TTovikElement* element) const {
    if (element == nullptr)
        return -1;
    if (!m_childrenNumbered) {
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->m_indexInParent = static_cast<uint32_t>(i);
        m_childrenNumbered = true;
    }
    // The stored number is a hint that another parent may have overwritten, so the slot has to
    // hold this very element. One numbered 3 elsewhere but standing at 5 here fails the test and
    // is found by the search below.
    const std::size_t index = element->m_indexInParent;
    if (index < m_children.size() && m_children[index] == element)
        return static_cast<std::ptrdiff_t>(index);
    // Not numbered here: an element that is no child, or one listed under two parents.
    const auto it = std::find(m_children.begin(), m_children.end(), element);
    return it == m_children.end() ? -1 : it - m_children.begin();
}

// ---- Neutral answers ----

void TTovikElement::SelectAll(const TTovikCssSelector&, std::vector<TTovikElement*>&) {}

// A plain element takes no children; false tells the caller that nothing was added.
bool TTovikElement::AppendChild(TTovikElement*) {
    return false;
}

bool TTovikElement::InsertBefore(TTovikElement*, TTovikElement*) {
    return false;
}

bool TTovikElement::RemoveChild(TTovikElement*) {
    return false;
}

void TTovikElement::ClearRecursive() {}

int32_t TTovikElement::GetId() const {
    return -1;
}

int32_t TTovikElement::GetTag() const {
    return -1;
}

std::string_view TTovikElement::GetTagName() const {
    return {};
}

void TTovikElement::SetTagName(std::string_view) {}

void TTovikElement::SetData(std::string_view) {}

void TTovikElement::SetAttr(std::string_view, std::string_view) {}

// Having no attributes, a plain element answers with the caller's default.
std::string TTovikElement::GetAttr(std::string_view, std::string_view defaultValue) const {
    return std::string(defaultValue);
}

void TTovikElement::ApplyStylesheet(const TTovikStylesheet&) {}

void TTovikElement::RefreshStyles() {}

void TTovikElement::ComputeStyles(bool) {}

TTovikMatchResult TTovikElement::Select(const TTovikCssSelectorList&, bool) {
    return 0;
}

// 0 means no match, so RequiresStylesUpdate sees a rule recorded as used as changed on an element
// that does not override this.
TTovikMatchResult TTovikElement::SelectSel(const TTovikCssSelector&, bool) {
    return 0;
}

TTovikMatchResult TTovikElement::SelectCompound(const TTovikCompoundSelector&, bool) {
    return 0;
}

TTovikElement* TTovikElement::FindAncestor(const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

// An element is not its own ancestor, and null gives false because the walk ends before comparing
// it.
bool TTovikElement::IsAncestor(const TTovikElement* element) const {
    for (const TTovikElement* ancestor = m_parent; ancestor != nullptr; ancestor = ancestor->m_parent)
        if (ancestor == element)
            return true;
    return false;
}

TTovikElement* TTovikElement::FindAdjacentSibling(const TTovikElement*, const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

TTovikElement* TTovikElement::FindSibling(const TTovikElement*, const TTovikCssSelector&, bool, bool*) {
    return nullptr;
}

bool TTovikElement::SetPseudoClass(int32_t, bool) {
    return false;
}

bool TTovikElement::IsWhiteSpace() const {
    return false;
}

bool TTovikElement::IsSpace() const {
    return false;
}

bool TTovikElement::IsComment() const {
    return false;
}

bool TTovikElement::IsBody() const {
    return false;
}

bool TTovikElement::IsBreak() const {
    return false;
}

bool TTovikElement::KeepsWith(const TTovikElement*) const {
    return false;
}

// CountsAsSibling relies on this answer: elements that return true take no position among the
// children.
bool TTovikElement::IsText() const {
    return false;
}

TTovikHtmlTag* TTovikElement::AsHtmlTag() {
    return nullptr;
}

bool TTovikElement::IsReplaced() const {
    return false;
}

bool TTovikElement::OnMouseOver() {
    return false;
}

bool TTovikElement::OnMouseLeave() {
    return false;
}

bool TTovikElement::OnLButtonDown() {
    return false;
}

bool TTovikElement::OnLButtonUp(bool) {
    return false;
}

bool TTovikElement::OnLButtonDblClick() {
    return false;
}

void TTovikElement::OnClick() {}

void TTovikElement::OnFocus() {}

void TTovikElement::OnBlur() {}

bool TTovikElement::OnKeyDown(uint16_t, TTovikShiftState) {
    return false;
}

bool TTovikElement::OnUtf8KeyPress(std::string_view) {
    return false;
}

bool TTovikElement::IsFocusable() const {
    return false;
}

bool TTovikElement::OnMouseDrag(float, float) {
    return false;
}

bool TTovikElement::OnMouseWheel(int32_t) {
    return false;
}

// The point is ignored here, so the computed cursor applies to the whole element; the text
// controls override this to look at the point.
std::string TTovikElement::CursorForPoint(float, float) const {
    return m_css->Rare().Cursor;
}

void TTovikElement::GetText(std::string&) const {}

std::string_view TTovikElement::GetDisplayText() const {
    return {};
}

// Collects the text through the virtual GetText; where that is not overridden, the result is
// empty.
std::string TTovikElement::GetTextContent() const {
    std::string text;
    GetText(text);
    return text;
}

void TTovikElement::SetTextContent(std::string_view) {}

void TTovikElement::ParseAttributes() {}

void TTovikElement::GetContentSize(TTovikSize&, float) {}

void TTovikElement::AddStyle(const TTovikStyle&) {}

void TTovikElement::Draw(uint64_t, float, float, const TTovikPosition*, TTovikRenderNode*) {}

void TTovikElement::DrawBackground(uint64_t, float, float, const TTovikPosition*, TTovikRenderNode*) {}

bool TTovikElement::IsNthChild(const TTovikElement*, int32_t, int32_t, bool, const TTovikCssSelectorList*) {
    return false;
}

bool TTovikElement::IsNthLastChild(const TTovikElement*, int32_t, int32_t, bool, const TTovikCssSelectorList*) {
    return false;
}

bool TTovikElement::IsOnlyChild(const TTovikElement*, bool) {
    return false;
}

const TTovikBackground* TTovikElement::GetBackground(bool) {
    return nullptr;
}

// Builds the box of this element and, recursively, those of its children; the caller owns the
// result. Display none has no factory, so the whole subtree gets no boxes.
std::unique_ptr<TTovikRenderNode> TTovikElement::CreateRenderItem(TTovikRenderNode* parent) {
    const TTovikRenderNodeFactory factory = FactoryOf(m_css->Display);
    if (factory == nullptr)
        return nullptr;
    std::unique_ptr<TTovikRenderNode> item = factory(this);
    if (!item)
        return nullptr;
    // The document receives a plain pointer while ownership stays with the returned item.
    // Registering before the children are built puts an outer table ahead of the tables inside it.
    if (IsTableDisplay(m_css->Display) && m_document != nullptr)
        m_document->AddTabular(item.get());
    // Set before the loop, so that children being built can already reach the boxes above their
    // parent. A child that makes no box is left out.
    item->Parent = parent;
    for (TTovikElement* child : m_children)
        if (std::unique_ptr<TTovikRenderNode> childItem = child->CreateRenderItem(item.get()))
            item->AddChild(std::move(childItem));
    return item;
}

// Forgets the box of this element alone and does not go down to the children.
void TTovikElement::ClearRenders() {
    m_render = nullptr;
}

void TTovikElement::ResetStyle() {}

// Hiding nothing, a plain parent lets FindStylesChanges compute the style of every child it
// restyles.
bool TTovikElement::HidesChild(const TTovikElement*) const {
    return false;
}

std::string TTovikElement::DumpGetName() const {
    return "element";
}

std::string FormatCounterValue(int32_t value, std::string_view listStyle) {
    // An empty or unknown list style gives -1 and so the plain decimal number: 5 becomes "5". A
    // known keyword's index is cast to the enum below, so the keyword table and
    // TTovikListStyleType must keep the same order.
    const int32_t style = listStyle.empty() ? -1 : TovikValueIndex(listStyle, kTovikListStyleTypeKeywords);
    if (style < 0)
        return std::to_string(value);
    return TovikFormatListCounter(value, static_cast<TTovikListStyleType>(style));
}
