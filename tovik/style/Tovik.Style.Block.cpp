// Stored property values and the declaration block: how declaration lists enter a block, the
// cascade rule, merging blocks and spreading "inherit" over a shorthand's longhands.
#include "Tovik.Style.h"
#include <unordered_set>

#include "Tovik.CssParser.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace {

// Orders only grow; a sum past the int32 range stays at its top instead of wrapping round, so a
// block merged into itself again and again keeps its cascade.
int32_t AddOrders(int32_t a, int32_t b) {
    // The addition is done in 64 bits because it could overflow int32_t. At the top, 2147483647 +
    // 1 stays 2147483647, and since Replaces accepts an equal order, the value stored later still
    // wins there.
    const int64_t sum = int64_t(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Fields not set here keep their defaults. Order in particular means nothing until StoreProperty
// assigns it.
TTovikPropertyValue Make(TTovikPropertyKind kind, bool important) {
    TTovikPropertyValue value;
    value.Kind = kind;
    value.Important = important;
    return value;
}

// A value of kind with its payload field set.
template <typename TField>
TTovikPropertyValue Make(TTovikPropertyKind kind, bool important, TField TTovikPropertyValue::*field, TField payload) {
    // The member pointer picks the one payload field to fill. The list kinds cannot use this
    // overload because their vectors live in the separately allocated Lists, which WritableLists
    // creates.
    TTovikPropertyValue value = Make(kind, important);
    value.*field = std::move(payload);
    return value;
}

} // namespace

// ---- Values ----

TTovikPropertyValue TTovikPropertyValue::Inherit(bool important) {
    return Make(pkInherit, important);
}

TTovikPropertyValue TTovikPropertyValue::FromInt(int32_t value, bool important) {
    return Make(pkInt, important, &TTovikPropertyValue::IntVal, value);
}

TTovikPropertyValue TTovikPropertyValue::FromLength(const TTovikCssLength& value, bool important) {
    return Make(pkLength, important, &TTovikPropertyValue::LengthVal, value);
}

TTovikPropertyValue TTovikPropertyValue::FromFloat(float value, bool important) {
    return Make(pkFloat, important, &TTovikPropertyValue::FloatVal, value);
}

TTovikPropertyValue TTovikPropertyValue::FromColor(const TTovikWebColor& value, bool important) {
    return Make(pkColor, important, &TTovikPropertyValue::ColorVal, value);
}

TTovikPropertyValue TTovikPropertyValue::FromString(std::string value, bool important) {
    return Make(pkString, important, &TTovikPropertyValue::StrVal, std::move(value));
}

TTovikPropertyValue TTovikPropertyValue::FromIntVec(std::vector<int32_t>&& value, bool important) {
    TTovikPropertyValue made = Make(pkIntVec, important);
    made.WritableLists().IntVec = std::move(value);
    return made;
}

TTovikPropertyValue TTovikPropertyValue::FromLengthVec(std::vector<TTovikCssLength>&& value, bool important) {
    TTovikPropertyValue made = Make(pkLengthVec, important);
    made.WritableLists().LengthVec = std::move(value);
    return made;
}

TTovikPropertyValue TTovikPropertyValue::FromStringVec(std::vector<std::string>&& value, bool important) {
    TTovikPropertyValue made = Make(pkStringVec, important);
    made.WritableLists().StringVec = std::move(value);
    return made;
}

TTovikPropertyValue TTovikPropertyValue::FromSizeVec(std::vector<TTovikCssSize>&& value, bool important) {
    TTovikPropertyValue made = Make(pkSizeVec, important);
    made.WritableLists().SizeVec = std::move(value);
    return made;
}

TTovikPropertyValue TTovikPropertyValue::FromTokenVec(TTovikCssTokenList&& value, bool important, bool hasVar) {
    // The tokens are moved into a const list on the heap, so later clones can point to the same
    // list without one of them changing it for the others.
    return FromSharedTokens(std::make_shared<const TTovikCssTokenList>(std::move(value)), important, hasVar);
}

TTovikPropertyValue TTovikPropertyValue::FromSharedTokens(std::shared_ptr<const TTovikCssTokenList> value,
                                                          bool important, bool hasVar) {
    TTovikPropertyValue result = Make(pkTokenVec, important, &TTovikPropertyValue::Tokens, std::move(value));
    result.HasVar = hasVar;
    return result;
}

const TTovikCssTokenList& TTovikPropertyValue::TokenVec() const {
    // The fallback is static because a reference is returned. A value without tokens then reads as
    // an empty list, and callers need no null check.
    static const TTovikCssTokenList kNone;
    return Tokens != nullptr ? *Tokens : kNone;
}

TTovikPropertyValue TTovikPropertyValue::Clone() const {
    // The copy is written out field by field because Lists is a unique_ptr, which cannot be
    // copied. A field added to the class must be added here and in SameValue too, or clones lose
    // it silently.
    TTovikPropertyValue copy;
    copy.Kind = Kind;
    copy.Important = Important;
    copy.HasVar = HasVar;
    copy.DeferredCalc = DeferredCalc;
    copy.Order = Order;
    copy.IntVal = IntVal;
    copy.FloatVal = FloatVal;
    copy.LengthVal = LengthVal;
    copy.ColorVal = ColorVal;
    copy.StrVal = StrVal;
    if (Lists != nullptr)
        copy.Lists = std::make_unique<TTovikPropertyLists>(*Lists);
    // Lists are copied deeply since WritableLists lets a value change its own. The token list is
    // const, so sharing the pointer is enough and costs no allocation.
    copy.Tokens = Tokens;
    return copy;
}

const TTovikPropertyLists& TTovikPropertyValue::ListsOrNone() const {
    // Reading never allocates Lists. It also makes a null Lists and one holding only empty vectors
    // compare equal in SameValue.
    static const TTovikPropertyLists kNone;
    return Lists != nullptr ? *Lists : kNone;
}

TTovikPropertyLists& TTovikPropertyValue::WritableLists() {
    if (Lists == nullptr)
        Lists = std::make_unique<TTovikPropertyLists>();
    return *Lists;
}

bool TTovikPropertyValue::SameValue(const TTovikPropertyValue& other) const {
    // Order is left out, so the same value declared at two places compares equal. Tokens are
    // compared by pointer: a clone matches its source, but two lists parsed separately differ even
    // when their text is the same.
    return Kind == other.Kind && Important == other.Important && HasVar == other.HasVar &&
           DeferredCalc == other.DeferredCalc && IntVal == other.IntVal && FloatVal == other.FloatVal &&
           LengthVal == other.LengthVal && ColorVal == other.ColorVal && StrVal == other.StrVal &&
           ListsOrNone() == other.ListsOrNone() && Tokens == other.Tokens;
}

void TTovikPropertyValue::FreeOwnedObjects() {
    // Tokens gives up only this value's share, and the list lives on while another value holds it.
    // Kind is not changed, so afterwards a list or token kind reads as empty through ListsOrNone
    // and TokenVec.
    Lists.reset();
    Tokens.reset();
}

namespace {

// The heap bytes of a string: none while it fits in the string itself.
std::size_t StringHeapBytes(const std::string& text) {
    return text.capacity() >= sizeof(std::string) ? text.capacity() + 1 : 0;
}

// A set, not a list: a long style attribute holds a token, and a storage, for every word.
bool FirstSeen(std::unordered_set<const void*>& seen, const void* storage) {
    // insert reports true only for a pointer not yet in the set, so storage shared by several
    // tokens or values is added to the total once. Null means there is no storage to count.
    return storage != nullptr && seen.insert(storage).second;
}

std::size_t TokenListHeapBytes(const TTovikCssTokenList& tokens, std::unordered_set<const void*>& seen) {
    // Capacity rather than size is counted, since the unused tail of the vector is allocated as
    // well. Nested lists recurse with the same set, so text shared between nesting levels is not
    // counted twice.
    std::size_t bytes = tokens.capacity() * sizeof(TTovikCssToken);
    for (const TTovikCssToken& token : tokens) {
        if (FirstSeen(seen, token.TextStorage()))
            bytes += token.TextStorageBytes();
        if (token.Children != nullptr)
            bytes += sizeof(TTovikCssTokenList) + TokenListHeapBytes(*token.Children, seen);
    }
    return bytes;
}

} // namespace

// Passing one set through several calls makes a token list shared by those values count for the
// first of them only. A fresh set for each value would count it again every time.
std::size_t TTovikPropertyValue::HeapBytes(std::unordered_set<const void*>& seen) const {
    std::size_t bytes = StringHeapBytes(StrVal);
    if (Lists != nullptr) {
        bytes += Lists->IntVec.capacity() * sizeof(int32_t) + Lists->LengthVec.capacity() * sizeof(TTovikCssLength) +
                 Lists->StringVec.capacity() * sizeof(std::string) + Lists->SizeVec.capacity() * sizeof(TTovikCssSize);
        for (const std::string& text : Lists->StringVec)
            bytes += StringHeapBytes(text);
    }
    // The list and its owner's count, made together.
    if (FirstSeen(seen, Tokens.get()))
        bytes += sizeof(TTovikCssTokenList) + 2 * sizeof(void*) + TokenListHeapBytes(*Tokens, seen);
    return bytes;
}

std::size_t TTovikStyle::OwnHeapBytes() const {
    // The set lives for this one call, so storage shared with another block is counted in both
    // blocks' totals. Values this block merely refers to are left out, because they belong to the
    // blocks they came from.
    std::unordered_set<const void*> seen;
    std::size_t bytes = 0;
    for (const auto& [id, value] : OwnValues())
        bytes += value.HeapBytes(seen);
    return bytes;
}

// This must run before the tokens reach AddProperty, as AddDeclarations and the text overload of
// AddProperty both do. A name of exactly "--" is too short for a custom property and loses its
// whitespace like an ordinary one.
void TovikPrepareValueTokens(int32_t id, TTovikCssTokenList& tokens) {
    const std::string& name = TovikStr(id);
    if (name.size() > 2 && name.starts_with("--"))
        TrimWhitespace(tokens);
    else
        TovikCssRemoveWhitespace(tokens);
}

// The comparison is case-sensitive, so the name must already be in lower case. The result is
// either a literal or the view passed in, so it may be used only as long as the caller's text
// lives.
std::string_view TovikCanonicalPropertyName(std::string_view name) {
    if (name == "-webkit-user-select" || name == "-moz-user-select" || name == "-ms-user-select")
        return "user-select";
    return name;
}

// ---- Blocks ----

const TTovikStyle::TPropertyMap& TTovikStyle::EmptyProperties() {
    static const TPropertyMap kEmpty;
    return kEmpty;
}

// The references of a block: a hash table with open addressing and linear probing, whose slots are
// one array of the pool, so that an element that refers to a few values of its rules costs a few
// words for each instead of a node of a map and a copy of the value.
class TTovikStyle::TReferences {
public:
    // A slot does not own its value, which must stay alive and in place for as long as the slot
    // points to it. Order is held here because the value's own Order counts within the block it
    // came from, while this one counts within the referring block.
    struct TSlot {
        int32_t Id;
        int32_t Order;
        // Null in an empty slot.
        const TTovikPropertyValue* Value;
    };

    TReferences() = default;
    TReferences(const TReferences& other) : m_capacity(other.m_capacity), m_size(other.m_size) {
        if (m_capacity == 0)
            return;
        // With the same capacity each id keeps its home slot, so the array can be copied as it
        // stands without probing again. Both tables then point to the same values.
        m_slots = static_cast<TSlot*>(TTovikPool::Allocate(m_capacity * sizeof(TSlot)));
        std::copy_n(other.m_slots, m_capacity, m_slots);
    }
    TReferences& operator=(const TReferences&) = delete;
    ~TReferences() { TTovikPool::Free(m_slots); }

    std::size_t Size() const { return m_size; }

    // The returned slot may be changed in place, apart from its Id, which determines where it is
    // found. It becomes stale on the next Insert or Erase, as both can move slots.
    TSlot* Find(int32_t id) const {
        // This also covers a table that has no array yet: with a capacity of 0 the mask would wrap
        // to all ones and m_slots would be null.
        if (m_size == 0)
            return nullptr;
        // The loop ends because Insert leaves at least a quarter of the slots empty.
        for (uint32_t i = Home(id);; i = (i + 1) & (m_capacity - 1)) {
            TSlot& slot = m_slots[i];
            if (slot.Value == nullptr)
                return nullptr;
            if (slot.Id == id)
                return &slot;
        }
    }

    // Adds a reference for an id that has none.
    void Insert(int32_t id, int32_t order, const TTovikPropertyValue* value) {
        // At most three quarters of the slots are taken, so that probes stay short.
        if ((m_size + 1) * 4 > m_capacity * 3)
            Grow();
        // With 4 slots the third insert still fits, as 3 * 4 is not above 4 * 3. The fourth gives
        // 16 > 12 and doubles the table to 8 first. An empty table grows at once, since 4 > 0.
        Place(TSlot{id, order, value});
        ++m_size;
    }

    // Removes the reference of id, when there is one. The slots after it in its probe run move up
    // into the hole where their own probe allows it, so that no search stops early.
    void Erase(int32_t id) {
        TSlot* found = Find(id);
        if (found == nullptr)
            return;
        // Emptying the slot alone would cut the probe run, and Find would stop at the gap and miss
        // ids stored beyond it.
        const uint32_t mask = m_capacity - 1;
        auto hole = static_cast<uint32_t>(found - m_slots);
        for (uint32_t next = (hole + 1) & mask; m_slots[next].Value != nullptr; next = (next + 1) & mask) {
            // For example, with 8 slots, the hole at 6 and next wrapped round to 0: an entry whose
            // home is 7 stays, because its search starts after the hole and would never see it
            // there. An entry whose home is 6 moves, because its search starts at the hole.
            const uint32_t home = Home(m_slots[next].Id);
            // The slot may move to the hole when its home does not lie after the hole, up to it.
            const bool between = hole <= next ? hole < home && home <= next : hole < home || home <= next;
            if (!between) {
                // The entry's old place becomes the new hole, and the scan goes on from there
                // until the run ends. Only the last hole is emptied.
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole].Value = nullptr;
        --m_size;
    }

    // Slots are visited in table order, not in the order of the cascade. The visitor may change a
    // slot's Order, as Combine does, but must not insert or erase, which would move slots during
    // the walk.
    template <typename TVisit>
    void ForEach(const TVisit& visit) const {
        for (uint32_t i = 0; i < m_capacity; ++i)
            if (m_slots[i].Value != nullptr)
                visit(m_slots[i]);
    }

private:
    // The mask acts as a remainder only while the capacity is a power of two, which Grow ensures
    // by starting at 4 and doubling.
    uint32_t Home(int32_t id) const {
        // A multiplication by an odd constant spreads consecutive ids over distinct slots.
        return (static_cast<uint32_t>(id) * 2654435769U) & (m_capacity - 1);
    }

    // Neither a duplicate id nor a full table is checked for: the caller must know that the id is
    // absent and a slot is free. m_size is left to Insert, so that Grow can place old entries
    // without counting them again.
    void Place(const TSlot& slot) {
        uint32_t i = Home(slot.Id);
        while (m_slots[i].Value != nullptr)
            i = (i + 1) & (m_capacity - 1);
        m_slots[i] = slot;
    }

    void Grow() {
        constexpr uint32_t kFirstCapacity = 4;
        const uint32_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity * 2;
        auto* slots = static_cast<TSlot*>(TTovikPool::Allocate(capacity * sizeof(TSlot)));
        // Memory from the pool is not initialised, and Find and Place recognise an empty slot by
        // its null Value, so the whole array has to be set before use.
        std::fill_n(slots, capacity, TSlot{0, 0, nullptr});
        // The new array and capacity must be in place before the old entries are added again,
        // because Place and Home work on the members. The allocation comes before both, so if it
        // throws the table is unchanged.
        TSlot* old = std::exchange(m_slots, slots);
        const uint32_t oldCapacity = std::exchange(m_capacity, capacity);
        for (uint32_t i = 0; i < oldCapacity; ++i)
            if (old[i].Value != nullptr)
                Place(old[i]);
        TTovikPool::Free(old);
    }

    TSlot* m_slots = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};

// Copy on write: ShareValues lets blocks hold the same table, and the first of them to change it
// gets its own copy here. A slot found before this call may therefore belong to the old table and
// must not be used to write.
TTovikStyle::TReferences& TTovikStyle::WritableReferences() {
    if (m_references == nullptr)
        m_references = std::allocate_shared<TReferences>(TTovikPoolAllocator<TReferences>());
    else if (m_references.use_count() > 1)
        m_references = std::allocate_shared<TReferences>(TTovikPoolAllocator<TReferences>(), *m_references);
    return *m_references;
}

std::size_t TTovikStyle::Size() const {
    // The two counts can be added because an id is held either as an own value or as a reference,
    // never both. StoreProperty, ReferProperty and WritableValue each remove it from one side
    // before adding it to the other.
    return OwnValues().size() + (m_references != nullptr ? m_references->Size() : 0);
}

void TTovikStyle::ForEachProperty(const std::function<void(int32_t, const TTovikPropertyValue&)>& visit) const {
    for (const auto& [id, value] : OwnValues())
        visit(id, value);
    // For a reference the visitor gets the original value, whose Order is that of its own block.
    // The order it has in this block comes from OrderOf.
    if (m_references != nullptr)
        m_references->ForEach([&visit](const TReferences::TSlot& slot) { visit(slot.Id, *slot.Value); });
}

// The id must be present in the block, since the last line uses the result of find unchecked. A
// referenced value is first turned into an own one, so that writing to it does not change the
// block it came from.
TTovikPropertyValue& TTovikStyle::WritableValue(int32_t id) {
    if (m_references != nullptr)
        if (const TReferences::TSlot* found = m_references->Find(id); found != nullptr) {
            // The clone and the order are taken while the slot is still valid, because Erase
            // empties it or moves another entry into it.
            TTovikPropertyValue copy = found->Value->Clone();
            copy.Order = found->Order;
            WritableReferences().Erase(id);
            return WritableProperties().try_emplace(id, std::move(copy)).first->second;
        }
    return WritableProperties().find(id)->second;
}

TTovikStyle::TPropertyMap& TTovikStyle::WritableProperties() {
    if (m_properties == nullptr) {
        m_properties = std::allocate_shared<TPropertyMap>(TTovikPoolAllocator<TPropertyMap>());
    } else if (m_properties.use_count() > 1) {
        // The values are cloned one by one into a new map and the shared one is left to its other
        // holders. References obtained earlier, from GetProperty for instance, still point into
        // the old map and do not see later changes.
        auto copy = std::allocate_shared<TPropertyMap>(TTovikPoolAllocator<TPropertyMap>());
        copy->reserve(m_properties->size());
        for (const auto& [id, value] : *m_properties)
            copy->try_emplace(id, value.Clone());
        m_properties = std::move(copy);
    }
    return *m_properties;
}

void TTovikStyle::Clear() {
    // Only this block's shares are dropped, so blocks that got the tables through ShareValues keep
    // their values. OrderOverride keeps its setting.
    m_properties.reset();
    m_references.reset();
    OrderCounter = 0;
    HasVars = false;
    HasDeferredCalcs = false;
}

namespace {

// Stores each declaration in source order: the name (lower-cased by the parser unless it is a custom
// property, whose name stays as written) has its vendor aliases folded and the value's whitespace
// goes, except between the tokens of a custom property.
void AddDeclarations(TTovikStyle& style, std::vector<TTovikCssRawDeclaration>& declarations, std::string_view baseUrl) {
    for (TTovikCssRawDeclaration& declaration : declarations) {
        // The id is needed first, because it decides how the value's whitespace is treated. The
        // tokens are then changed in place, so the parsed declarations are used up by this pass.
        const int32_t id = TovikId(TovikCanonicalPropertyName(declaration.Name));
        TovikPrepareValueTokens(id, declaration.Value);
        style.AddProperty(id, declaration.Value, baseUrl, declaration.Important);
    }
}

} // namespace

void TTovikStyle::Add(std::string_view text, std::string_view baseUrl) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    // The parser also collects nested rules, but a block stores declarations only, so they are
    // dropped on return.
    TovikCssParseStyleBlockContents(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize), declarations, rules);
    AddDeclarations(*this, declarations, baseUrl);
}

void TTovikStyle::Add(TTovikCssTokenSpan tokens, std::string_view baseUrl) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(tokens, declarations, rules);
    AddDeclarations(*this, declarations, baseUrl);
}

// Vendor aliases are not folded here, as only the id is known. A caller starting from a name does
// that before looking up the id.
void TTovikStyle::AddProperty(int32_t id, std::string_view text, std::string_view baseUrl, bool important) {
    TTovikCssTokenList tokens = TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize);
    TovikPrepareValueTokens(id, tokens);
    AddProperty(id, TTovikCssTokenSpan(tokens), baseUrl, important);
}

// An absent property yields a shared default value rather than null. The Order of a referenced
// value is the one from its own block, so compare orders through OrderOf.
const TTovikPropertyValue& TTovikStyle::GetProperty(int32_t id) const {
    static const TTovikPropertyValue kNone;
    if (m_properties != nullptr)
        if (const auto found = m_properties->find(id); found != m_properties->end())
            return found->second;
    if (m_references != nullptr)
        if (const TReferences::TSlot* found = m_references->Find(id); found != nullptr)
            return *found->Value;
    return kNone;
}

int32_t TTovikStyle::OrderOf(int32_t id) const {
    if (m_properties != nullptr)
        if (const auto found = m_properties->find(id); found != m_properties->end())
            return found->second.Order;
    if (m_references != nullptr)
        if (const TReferences::TSlot* found = m_references->Find(id); found != nullptr)
            return found->Order;
    // An absent property reports 0, which lies below the orders AddParsedProperty counts out, as
    // those start at 1.
    return 0;
}

void TTovikStyle::ShareValues(const TTovikStyle& other) {
    if (&other == this)
        return;
    // Only pointers are copied, however many values there are. The maps split when either block is
    // next written to, through WritableProperties and WritableReferences. This block's earlier
    // contents are replaced, not merged.
    m_properties = other.m_properties;
    m_references = other.m_references;
    OrderCounter = other.OrderCounter;
    HasVars = other.HasVars;
    HasDeferredCalcs = other.HasDeferredCalcs;
}

void TTovikStyle::Combine(const TTovikStyle& other) {
    if (&other == this) {
        // Each value would be stored again above itself and replace itself: the same as raising
        // every order by the counter.
        if (m_properties != nullptr)
            for (auto& [id, value] : WritableProperties())
                value.Order = AddOrders(OrderCounter, value.Order);
        if (m_references != nullptr) {
            TReferences& references = WritableReferences();
            // The slot arrives as const, so it is looked up again to be changed. That is allowed
            // during the walk because only Order changes and no slot moves.
            references.ForEach([&references, this](const TReferences::TSlot& slot) {
                references.Find(slot.Id)->Order = AddOrders(OrderCounter, slot.Order);
            });
        }
    } else {
        // The other block's orders are placed above this one's. With a counter of 5 here, its
        // orders 1 to 3 become 6 to 8, so its values win at equal importance and keep their order
        // among themselves. Cloning makes the result independent of the other block's lifetime.
        for (const auto& [id, value] : other.OwnValues())
            StoreProperty(id, value.Clone(), AddOrders(OrderCounter, value.Order));
        if (other.m_references != nullptr)
            other.m_references->ForEach([this](const TReferences::TSlot& slot) {
                StoreProperty(slot.Id, slot.Value->Clone(), AddOrders(OrderCounter, slot.Order));
            });
    }
    // The counter is raised last because the loops above need its old value. In the example it
    // goes from 5 to 8, and the next declaration gets 9.
    OrderCounter = AddOrders(OrderCounter, other.OrderCounter);
}

void TTovikStyle::Refer(const TTovikStyle& other) {
    // A block cannot refer to its own values, since ReferProperty erases the own value it replaces
    // and would be left pointing to it. Combine gives the same cascade without references.
    if (&other == this) {
        Combine(other);
        return;
    }
    // Works like Combine but stores pointers instead of clones, so the values of the other block
    // must outlive their use here and must not be moved or erased meanwhile.
    for (const auto& [id, value] : other.OwnValues())
        ReferProperty(id, value, AddOrders(OrderCounter, value.Order));
    if (other.m_references != nullptr)
        other.m_references->ForEach([this](const TReferences::TSlot& slot) {
            // The pointer goes straight to the original value rather than through the other
            // block's slot, so chains of references do not build up and the other block's table
            // may change freely.
            ReferProperty(slot.Id, *slot.Value, AddOrders(OrderCounter, slot.Order));
        });
    OrderCounter = AddOrders(OrderCounter, other.OrderCounter);
}

void TTovikStyle::InheritProperty(int32_t id, bool important) {
    // A null result means that the id is not a shorthand. For a shorthand each longhand is stored
    // as a declaration of its own: with the counter at 4 and four longhands, they get the orders 5
    // to 8.
    if (const std::vector<int32_t>* longhands = TovikGetShorthandLonghands(id))
        for (const int32_t longhand : *longhands)
            AddParsedProperty(longhand, TTovikPropertyValue::Inherit(important));
    else
        AddParsedProperty(id, TTovikPropertyValue::Inherit(important));
}

void TTovikStyle::AddParsedProperty(int32_t id, TTovikPropertyValue&& value) {
    // A nonzero override gives its order to whatever is added while it is set and leaves the
    // counter alone. Such values compete by that fixed order, not by when they were added.
    if (OrderOverride != 0) {
        StoreProperty(id, std::move(value), OrderOverride);
        return;
    }
    OrderCounter = AddOrders(OrderCounter, 1);
    StoreProperty(id, std::move(value), OrderCounter);
}

namespace {

// The cascade rule: whether a value of importance and order replaces a stored one.
bool Replaces(bool storedImportant, int32_t storedOrder, bool important, int32_t order) {
    // A stored important value of order 3 withstands a normal one of order 9. A stored normal
    // value of order 9 gives way to an important one of order 3, since order counts only between
    // equal importance. At equal orders the newcomer wins.
    const bool importanceAllows = !storedImportant || important;
    const bool orderAllows = storedOrder <= order || storedImportant != important;
    return importanceAllows && orderAllows;
}

} // namespace

void TTovikStyle::StoreProperty(int32_t id, TTovikPropertyValue&& value, int32_t order) {
    value.Order = order;
    // The flags are raised even when the value then loses the cascade, and storing never lowers
    // them. A set flag therefore means that such a value may be present, not that it is.
    if (value.HasVar)
        HasVars = true;
    if (value.DeferredCalc)
        HasDeferredCalcs = true;
    if (m_references != nullptr)
        if (const TReferences::TSlot* found = m_references->Find(id); found != nullptr) {
            // A reference has to be settled first: if it wins nothing is stored, and if it loses
            // it must go, or the id would be held twice. The slot's order is used, not the
            // value's, which belongs to another block.
            if (!Replaces(found->Value->Important, found->Order, value.Important, order))
                return;
            WritableReferences().Erase(id);
            // Dropping the empty table frees its slots and lets later lookups skip it at the null
            // check.
            if (m_references->Size() == 0)
                m_references.reset();
        }
    // try_emplace leaves value alone when the id is already there.
    const auto [slot, inserted] = WritableProperties().try_emplace(id, std::move(value));
    if (inserted)
        return;
    // Reaching this point means the id was already an own value and value is still intact, so the
    // cascade decides between the two.
    TTovikPropertyValue& stored = slot->second;
    if (Replaces(stored.Important, stored.Order, value.Important, order))
        stored = std::move(value);
}

void TTovikStyle::ReferProperty(int32_t id, const TTovikPropertyValue& value, int32_t order) {
    if (value.HasVar)
        HasVars = true;
    if (value.DeferredCalc)
        HasDeferredCalcs = true;
    if (m_properties != nullptr)
        if (const auto found = m_properties->find(id); found != m_properties->end()) {
            if (!Replaces(found->second.Important, found->second.Order, value.Important, order))
                return;
            // If this map is shared with the block being referred to, WritableProperties makes a
            // separate copy before the erase. The original map, and with it the value about to be
            // pointed to, stays intact.
            WritableProperties().erase(id);
            if (m_properties->empty())
                m_properties.reset();
        }
    // The table is made writable before the lookup, so the slot found below belongs to this
    // block's own copy. Looking it up first could yield a slot of a table that other blocks share.
    TReferences& references = WritableReferences();
    if (TReferences::TSlot* found = references.Find(id); found == nullptr)
        references.Insert(id, order, &value);
    else if (Replaces(found->Value->Important, found->Order, value.Important, order))
        *found = TReferences::TSlot{id, order, &value};
}
