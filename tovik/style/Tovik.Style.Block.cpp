// Stored property values and the declaration block: how declaration lists enter a block, the
// cascade rule, merging blocks and spreading "inherit" over a shorthand's longhands.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"

#include <algorithm>
#include <limits>

namespace {

// Orders only grow; a sum past the int32 range stays at its top instead of wrapping round, so a
// block merged into itself again and again keeps its cascade.
int32_t AddOrders(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TTovikPropertyValue Make(TTovikPropertyKind kind, bool important) {
    TTovikPropertyValue value;
    value.Kind = kind;
    value.Important = important;
    return value;
}

// A value of kind with its payload field set.
template <typename TField>
TTovikPropertyValue Make(TTovikPropertyKind kind, bool important, TField TTovikPropertyValue::*field, TField payload) {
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
    return FromSharedTokens(std::make_shared<const TTovikCssTokenList>(std::move(value)), important, hasVar);
}

TTovikPropertyValue TTovikPropertyValue::FromSharedTokens(std::shared_ptr<const TTovikCssTokenList> value,
                                                          bool important, bool hasVar) {
    TTovikPropertyValue result = Make(pkTokenVec, important, &TTovikPropertyValue::Tokens, std::move(value));
    result.HasVar = hasVar;
    return result;
}

const TTovikCssTokenList& TTovikPropertyValue::TokenVec() const {
    static const TTovikCssTokenList kNone;
    return Tokens != nullptr ? *Tokens : kNone;
}

TTovikPropertyValue TTovikPropertyValue::Clone() const {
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
    copy.Tokens = Tokens;
    return copy;
}

const TTovikPropertyLists& TTovikPropertyValue::ListsOrNone() const {
    static const TTovikPropertyLists kNone;
    return Lists != nullptr ? *Lists : kNone;
}

TTovikPropertyLists& TTovikPropertyValue::WritableLists() {
    if (Lists == nullptr)
        Lists = std::make_unique<TTovikPropertyLists>();
    return *Lists;
}

bool TTovikPropertyValue::SameValue(const TTovikPropertyValue& other) const {
    return Kind == other.Kind && Important == other.Important && HasVar == other.HasVar &&
           DeferredCalc == other.DeferredCalc && IntVal == other.IntVal && FloatVal == other.FloatVal &&
           LengthVal == other.LengthVal && ColorVal == other.ColorVal && StrVal == other.StrVal &&
           ListsOrNone() == other.ListsOrNone() && Tokens == other.Tokens;
}

void TTovikPropertyValue::FreeOwnedObjects() {
    Lists.reset();
    Tokens.reset();
}

void TovikPrepareValueTokens(int32_t id, TTovikCssTokenList& tokens) {
    const std::string& name = TovikStr(id);
    if (name.size() > 2 && name.starts_with("--"))
        TrimWhitespace(tokens);
    else
        TovikCssRemoveWhitespace(tokens);
}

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

TTovikStyle::TPropertyMap& TTovikStyle::WritableProperties() {
    if (m_properties == nullptr) {
        m_properties = std::allocate_shared<TPropertyMap>(TTovikPoolAllocator<TPropertyMap>());
    } else if (m_properties.use_count() > 1) {
        auto copy = std::allocate_shared<TPropertyMap>(TTovikPoolAllocator<TPropertyMap>());
        copy->reserve(m_properties->size());
        for (const auto& [id, value] : *m_properties)
            copy->try_emplace(id, value.Clone());
        m_properties = std::move(copy);
    }
    return *m_properties;
}

void TTovikStyle::Clear() {
    m_properties.reset();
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
        const int32_t id = TovikId(TovikCanonicalPropertyName(declaration.Name));
        TovikPrepareValueTokens(id, declaration.Value);
        style.AddProperty(id, declaration.Value, baseUrl, declaration.Important);
    }
}

} // namespace

void TTovikStyle::Add(std::string_view text, std::string_view baseUrl) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize), declarations, rules);
    AddDeclarations(*this, declarations, baseUrl);
}

void TTovikStyle::Add(TTovikCssTokenSpan tokens, std::string_view baseUrl) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(tokens, declarations, rules);
    AddDeclarations(*this, declarations, baseUrl);
}

void TTovikStyle::AddProperty(int32_t id, std::string_view text, std::string_view baseUrl, bool important) {
    TTovikCssTokenList tokens = TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize);
    TovikPrepareValueTokens(id, tokens);
    AddProperty(id, TTovikCssTokenSpan(tokens), baseUrl, important);
}

const TTovikPropertyValue& TTovikStyle::GetProperty(int32_t id) const {
    static const TTovikPropertyValue kNone;
    if (m_properties == nullptr)
        return kNone;
    const auto found = m_properties->find(id);
    return found == m_properties->end() ? kNone : found->second;
}

void TTovikStyle::ShareValues(const TTovikStyle& other) {
    if (&other == this)
        return;
    m_properties = other.m_properties;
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
    } else {
        for (const auto& [id, value] : other.Properties())
            StoreProperty(id, value.Clone(), AddOrders(OrderCounter, value.Order));
    }
    OrderCounter = AddOrders(OrderCounter, other.OrderCounter);
}

void TTovikStyle::InheritProperty(int32_t id, bool important) {
    if (const std::vector<int32_t>* longhands = TovikGetShorthandLonghands(id))
        for (const int32_t longhand : *longhands)
            AddParsedProperty(longhand, TTovikPropertyValue::Inherit(important));
    else
        AddParsedProperty(id, TTovikPropertyValue::Inherit(important));
}

void TTovikStyle::AddParsedProperty(int32_t id, TTovikPropertyValue&& value) {
    if (OrderOverride != 0) {
        StoreProperty(id, std::move(value), OrderOverride);
        return;
    }
    OrderCounter = AddOrders(OrderCounter, 1);
    StoreProperty(id, std::move(value), OrderCounter);
}

void TTovikStyle::StoreProperty(int32_t id, TTovikPropertyValue&& value, int32_t order) {
    value.Order = order;
    if (value.HasVar)
        HasVars = true;
    if (value.DeferredCalc)
        HasDeferredCalcs = true;
    // try_emplace leaves value alone when the id is already there.
    const auto [slot, inserted] = WritableProperties().try_emplace(id, std::move(value));
    if (inserted)
        return;
    TTovikPropertyValue& stored = slot->second;
    const bool importanceAllows = !stored.Important || value.Important;
    const bool orderAllows = stored.Order <= order || stored.Important != value.Important;
    if (importanceAllows && orderAllows)
        stored = std::move(value);
}
