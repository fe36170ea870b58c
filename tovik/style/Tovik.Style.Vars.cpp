// Values that wait: var() references substituted with the custom properties of the element a block
// belongs to, and calc() values with font- or viewport-relative units parsed again once the sizes
// behind those units are known. Both are re-parsed in the place the waiting value holds in the
// cascade.
#include "Tovik.Style.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <iterator>

namespace {

// How many tokens one substitution run may copy in from custom property values, how deep the lists
// it builds may nest, and how many expansions may be under way inside each other. They bound the
// time and memory that references to references (each doubling what the last one gave) could
// otherwise take.
constexpr int64_t kTokenBudget = 65536;
constexpr int32_t kMaxListDepth = 256;
constexpr std::size_t kMaxExpansions = 256;

// Whether text equals one of the lower-case names, ignoring ASCII case.
bool IsOneOfNoCase(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::any_of(
        names.begin(), names.end(), [text](std::string_view name) { return TovikStrEqualNoCase(text, name); });
}

bool IsContextUnit(const TTovikCssToken& token) {
    return token.Kind == kTovikCssDimension &&
           IsOneOfNoCase(token.Text(), {"em", "rem", "ex", "ch", "vw", "vh", "vmin", "vmax"});
}

bool IsFunctionNamed(const TTovikCssToken& token, std::string_view lowerName) {
    return token.Kind == kTovikCssFunction && TovikStrEqualNoCase(token.Text(), lowerName);
}

// Whether test holds for a token of tokens or of the child lists below them.
template <typename TTest>
bool AnyTokenDeep(TTovikCssTokenSpan tokens, const TTest& test) {
    for (const TTovikCssToken& token : tokens) {
        if (test(token))
            return true;
        if (token.Children && AnyTokenDeep(*token.Children, test))
            return true;
    }
    return false;
}

// Whether text holds "var(" with the three letters in any case.
bool ContainsVarFunc(std::string_view text) {
    for (std::size_t at = text.find('('); at != std::string_view::npos; at = text.find('(', at + 1))
        if (at >= 3 && TovikStrEqualNoCase(text.substr(at - 3, 3), "var"))
            return true;
    return false;
}

// The number of tokens in tokens and, recursively, in the child lists of its functions and blocks;
// deepest is raised to the depth of every list visited (tokens lies at depth, its children at
// depth + 1).
int64_t CountTokenNodes(TTovikCssTokenSpan tokens, int32_t depth, int32_t& deepest) {
    deepest = std::max(deepest, depth);
    int64_t count = static_cast<int64_t>(tokens.size());
    for (const TTovikCssToken& token : tokens)
        if (token.Children)
            count += CountTokenNodes(*token.Children, depth + 1, deepest);
    return count;
}

// Removes the whitespace tokens that stand at index.
void EraseWhitespaceAt(TTovikCssTokenList& tokens, std::size_t index) {
    if (index >= tokens.size())
        return;
    std::size_t end = index;
    while (end < tokens.size() && tokens[end].Kind == kTovikCssWhitespace)
        ++end;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(index),
                 tokens.begin() + static_cast<std::ptrdiff_t>(end));
}

// The arguments of a var() without the whitespace around the name and the comma: a custom
// property's value and a free text keep their whitespace, so "var( --x )" and "var(--x , y)" reach
// here with it. The fallback keeps the whitespace between its own tokens.
void SkipVarWhitespace(TTovikCssTokenList& arguments) {
    TrimWhitespace(arguments);
    EraseWhitespaceAt(arguments, 1);
    if (arguments.size() > 1 && arguments[1].Kind == ',')
        EraseWhitespaceAt(arguments, 2);
}

// The arguments of a var(), whitespace skipped, are a custom property name (more than two
// characters, beginning with "--"), optionally followed by a comma and a fallback that is a valid
// declaration value (or nothing).
bool CheckVarSyntax(TTovikCssTokenSpan arguments) {
    if (arguments.empty() || arguments[0].Kind != kTovikCssIdent)
        return false;
    const std::string_view name = arguments[0].Text();
    if (name.size() <= 2 || !name.starts_with("--"))
        return false;
    if (arguments.size() == 1)
        return true;
    return arguments[1].Kind == ',' && (arguments.size() == 2 || TovikCssIsDeclarationValue(arguments, 2));
}

// The value holding the token list that the element, or its nearest ancestor, stores for the
// custom property id (see TovikGetCustomProperty); null when there is none.
const TTovikPropertyValue* FindCustomProperty(const TTovikStyleNode* element, int32_t id) {
    for (; element; element = element->ParentNode()) {
        const TTovikStyle* style = element->DeclaredStyle();
        if (!style)
            return nullptr;
        const TTovikPropertyValue& value = style->GetProperty(id);
        if (value.Kind == pkTokenVec)
            return &value;
    }
    return nullptr;
}

// The base URL of the declaration that stored value, the very token list that
// TovikGetCustomProperty found for id from element; empty when none did.
std::string CustomPropertyBaseUrl(const TTovikStyleNode* element, int32_t id, const TTovikCssTokenList* value) {
    for (; element; element = element->ParentNode()) {
        const TTovikStyle* style = element->DeclaredStyle();
        if (!style)
            break;
        const TTovikPropertyValue& stored = style->GetProperty(id);
        if (stored.Kind == pkTokenVec && stored.Tokens.get() == value)
            return stored.StrVal;
    }
    return {};
}

// The state of one substitution run: one stored value or one free text.
struct TVarSubstState {
    // How many more tokens may be copied in from custom property values.
    int64_t Budget = kTokenBudget;
    // How many tokens were copied in.
    int64_t Copied = 0;
    // When set, every custom property looked up is appended, with the value found.
    std::vector<TTovikVarCache::TLookup>* Lookups = nullptr;
    // The index in Lookups of the lookup whose value brought the base URL.
    int32_t UrlLookup = -1;
    // A lookup found a value being parsed again, whose tokens are away meanwhile.
    bool FoundValueAway = false;
    // A custom property value of this run brought a URL, and the base URL of the declaration that
    // defined it (its URLs are relative to the style sheet that declared them).
    bool BaseUrlFound = false;
    std::string BaseUrl;
};

// How substituting in one list ended.
enum TSubstResult : uint8_t {
    srDone,    // every reference of the list was substituted
    srStopped, // a malformed reference, or a missing property without fallback, ends this list's
               // substitution; the lists around it go on
    srFailed,  // a cycle or a limit ends the whole run
};

class TVarSubstitution {
public:
    TVarSubstitution(const TTovikStyleNode* element, TVarSubstState& state) : m_element(element), m_state(state) {}

    // The custom property ids being expanded, innermost last. A stored value's run starts with the
    // value's own id on it, so that a property that refers to itself is a cycle.
    std::vector<int32_t> Stack;

    // Appends source to out with the var() references substituted, at nesting depth depth, in
    // document order: a reference's value is substituted completely (the references in it too)
    // before the tokens after it are looked at. When a list stops or the run fails, the rest of the
    // list is appended as it is, so that the references not reached stay in place.
    //
    // The result is built in a new list rather than by replacing the references one at a time in
    // place and scanning again from the start, which takes time that grows with the square of the
    // list for a long list of references.
    TSubstResult SubstList(TTovikCssTokenList&& source, TTovikCssTokenList& out, int32_t depth) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            TTovikCssToken& token = source[i];
            TSubstResult result = srDone;
            if (IsFunctionNamed(token, "var")) {
                result = SubstVar(token, out, depth);
            } else {
                if (token.Children) {
                    TTovikCssTokenList children;
                    // A child list that stops leaves its parent list going on.
                    if (SubstList(std::move(*token.Children), children, depth + 1) == srFailed)
                        result = srFailed;
                    *token.Children = std::move(children);
                }
                out.push_back(std::move(token));
            }
            if (result != srDone) {
                std::move(source.begin() + static_cast<std::ptrdiff_t>(i) + 1, source.end(), std::back_inserter(out));
                return result;
            }
        }
        return srDone;
    }

private:
    // Appends what replaces one var() token to out: the custom property's value, the fallback, or
    // the token itself when it cannot be substituted.
    TSubstResult SubstVar(TTovikCssToken& token, TTovikCssTokenList& out, int32_t depth) {
        TTovikCssTokenList arguments;
        TovikCssTokenListCopy(*token.Children, arguments);
        SkipVarWhitespace(arguments);
        if (!CheckVarSyntax(arguments))
            return Keep(token, out, srStopped);
        const int32_t name = TovikId(arguments[0].Text());
        if (Stack.size() >= kMaxExpansions || std::find(Stack.begin(), Stack.end(), name) != Stack.end())
            return Keep(token, out, srFailed);
        const TTovikPropertyValue* found = FindCustomProperty(m_element, name);
        const TTovikCssTokenList* value = found != nullptr ? &found->TokenVec() : nullptr;
        if (m_state.Lookups != nullptr)
            m_state.Lookups->push_back({name, found != nullptr ? found->Tokens : nullptr});
        if (found != nullptr && found->Tokens == nullptr)
            m_state.FoundValueAway = true;
        if (!value) {
            if (arguments.size() == 1)
                return Keep(token, out, srStopped);
            // The fallback (possibly empty) takes the reference's place, and its own references are
            // substituted as part of this list.
            TTovikCssTokenList fallback(std::make_move_iterator(arguments.begin() + 2),
                                        std::make_move_iterator(arguments.end()));
            return SubstList(std::move(fallback), out, depth);
        }
        int32_t deepest = depth;
        const int64_t count = CountTokenNodes(*value, depth, deepest);
        m_state.Budget -= count;
        if (m_state.Budget < 0 || deepest > kMaxListDepth)
            return Keep(token, out, srFailed);
        m_state.Copied += count;
        if (!m_state.BaseUrlFound && HasUrlToken(*value)) {
            m_state.BaseUrlFound = true;
            m_state.BaseUrl = CustomPropertyBaseUrl(m_element, name, value);
            if (m_state.Lookups != nullptr)
                m_state.UrlLookup = static_cast<int32_t>(m_state.Lookups->size()) - 1;
        }
        TTovikCssTokenList copy;
        TovikCssTokenListCopy(*value, copy);
        TTovikCssTokenList expanded;
        Stack.push_back(name);
        const TSubstResult result = SubstList(std::move(copy), expanded, depth);
        Stack.pop_back();
        if (result == srFailed)
            return Keep(token, out, srFailed);
        std::move(expanded.begin(), expanded.end(), std::back_inserter(out));
        // A reference in the value that could not be substituted now stands in this list and stops
        // it, as it would have had it been written here.
        return result;
    }

    static TSubstResult Keep(TTovikCssToken& token, TTovikCssTokenList& out, TSubstResult result) {
        out.push_back(std::move(token));
        return result;
    }

    const TTovikStyleNode* m_element;
    TVarSubstState& m_state;
};

// The stored value of property id, which waits with the list waiting, with its var() references
// substituted and readied for the dispatch; when a custom property of the run brought a URL,
// baseUrl becomes the base URL of the declaration that defined that property. With a cache, an
// earlier substitution of the same list that found the same custom properties is taken as it is,
// and a new one is bounded by what is left of the cache's bound too and remembered.
TTovikVarCache::TSharedTokens SubstituteValue(int32_t id, const TTovikVarCache::TSharedTokens& waiting,
                                              const TTovikStyleNode* element, std::string& baseUrl,
                                              TTovikVarCache* cache) {
    if (cache != nullptr) {
        const std::vector<TTovikVarCache::TLookup>* lookups = nullptr;
        int32_t urlLookup = -1;
        if (const TTovikVarCache::TSharedTokens* result = cache->Find(id, waiting.get(), element, lookups, urlLookup)) {
            if (urlLookup >= 0) {
                const TTovikVarCache::TLookup& lookup = (*lookups)[urlLookup];
                baseUrl = CustomPropertyBaseUrl(element, lookup.Id, lookup.Value.get());
            }
            return *result;
        }
    }
    TVarSubstState state;
    std::vector<TTovikVarCache::TLookup> lookups;
    if (cache != nullptr) {
        state.Budget = std::min(state.Budget, cache->Budget());
        state.Lookups = &lookups;
    }
    TVarSubstitution substitution(element, state);
    substitution.Stack.push_back(id);
    TTovikCssTokenList copy;
    TovikCssTokenListCopy(*waiting, copy);
    TTovikCssTokenList substituted;
    const TSubstResult result = substitution.SubstList(std::move(copy), substituted, 0);
    // Values taken from custom properties bring their whitespace.
    TovikPrepareValueTokens(id, substituted);
    if (state.BaseUrlFound)
        baseUrl = state.BaseUrl;
    auto shared = std::make_shared<const TTovikCssTokenList>(std::move(substituted));
    if (cache != nullptr) {
        cache->Spend(state.Copied);
        // A run that a limit stopped is not remembered: with more of the bound left, or none, a
        // later one may end otherwise. Nor is one of a list that no other value holds, which no
        // other block can bring.
        if (result != srFailed && !state.FoundValueAway && waiting.use_count() > 1)
            cache->Remember(id, waiting, std::move(lookups), state.UrlLookup, shared);
    }
    return shared;
}

// Sets a block's order override for one re-parse and resets it, also when an exception passes.
class TOrderOverrideScope {
public:
    TOrderOverrideScope(TTovikStyle& style, int32_t order) : m_style(style) { m_style.OrderOverride = order; }
    ~TOrderOverrideScope() { m_style.OrderOverride = 0; }
    TOrderOverrideScope(const TOrderOverrideScope&) = delete;
    TOrderOverrideScope& operator=(const TOrderOverrideScope&) = delete;

private:
    TTovikStyle& m_style;
};

// Whether the waiting value stored for an id is a token list that waits for var() (or, with
// deferredCalc, for a calc context).
bool IsWaiting(const TTovikPropertyValue& value, bool deferredCalc) {
    return value.Kind == pkTokenVec && (deferredCalc ? value.DeferredCalc : value.HasVar);
}

// Parses the waiting value stored for id again, after prepare has changed its tokens and base URL,
// with the waiting value's importance and in its place in the cascade: what the re-parse stores
// takes the waiting value's order, so it replaces the waiting value of the same id and keeps its
// rank against everything else.
//
// The token list and the base URL are moved out of the stored value first: storing the result under
// the same id frees the stored value, and with it the tokens being parsed. When the waiting value is
// still stored afterwards (the re-parse failed, or stored only a shorthand's longhands), it gets
// them back.
template <typename TPrepare>
void ParseWaitingValue(TTovikStyle& style, int32_t id, bool deferredCalc, const TPrepare& prepare) {
    // The value is the block's own from here (a value of a rule is copied in, and the rule keeps
    // its own); references to the values of an unordered map stay valid while other values are
    // added.
    TTovikPropertyValue& stored = style.WritableValue(id);
    TTovikVarCache::TSharedTokens tokens = std::move(stored.Tokens);
    std::string baseUrl = std::move(stored.StrVal);
    stored.Tokens.reset();
    stored.StrVal.clear();
    const bool important = stored.Important;
    tokens = prepare(tokens, baseUrl);
    {
        const TOrderOverrideScope scope(style, stored.Order);
        style.AddSharedProperty(id, tokens, baseUrl, important);
    }
    // A value that replaced the waiting one never waits in the same way with an empty list: a
    // re-parse with a calc context never defers, and a value still waiting for var() holds one.
    if (IsWaiting(stored, deferredCalc) && stored.TokenVec().empty()) {
        stored.Tokens = std::move(tokens);
        stored.StrVal = std::move(baseUrl);
    }
}

// The ids of the block's values, taken before re-parsing adds more, in a fixed order.
std::vector<int32_t> PropertyIds(const TTovikStyle& style) {
    std::vector<int32_t> ids;
    ids.reserve(style.Size());
    style.ForEachProperty([&ids](int32_t id, const TTovikPropertyValue&) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

bool HasUrlToken(TTovikCssTokenSpan tokens) {
    return AnyTokenDeep(
        tokens,
        [](const TTovikCssToken& token) { return token.Kind == kTovikCssUrl || IsFunctionNamed(token, "url"); });
}

bool HasVarFunction(TTovikCssTokenSpan tokens) {
    return AnyTokenDeep(
        tokens, [](const TTovikCssToken& token) { return IsFunctionNamed(token, "var"); });
}

bool HasCalcContextUnit(TTovikCssTokenSpan tokens) {
    return AnyTokenDeep(tokens, IsContextUnit);
}

bool HasDeferredCalc(TTovikCssTokenSpan tokens) {
    return AnyTokenDeep(
        tokens,
        [](const TTovikCssToken& token) {
            return token.Kind == kTovikCssFunction && IsOneOfNoCase(token.Text(), {"calc", "min", "max", "clamp"}) &&
                   HasCalcContextUnit(*token.Children);
        });
}

const TTovikCssTokenList* TovikGetCustomProperty(const TTovikStyleNode* element, int32_t id) {
    const TTovikPropertyValue* value = FindCustomProperty(element, id);
    return value != nullptr ? &value->TokenVec() : nullptr;
}

std::size_t TTovikVarCache::TKeyHash::operator()(const TKey& key) const {
    return std::hash<const void*>()(key.Waiting) ^ (std::size_t(uint32_t(key.Id)) * 0x9E3779B97F4A7C15ull);
}

void TTovikVarCache::Clear() {
    m_entries.clear();
    m_budget = kTokenBudget;
}

const TTovikVarCache::TSharedTokens* TTovikVarCache::Find(int32_t id, const TTovikCssTokenList* waiting,
                                                          const TTovikStyleNode* element,
                                                          const std::vector<TLookup>*& lookups,
                                                          int32_t& urlLookup) const {
    const auto found = m_entries.find(TKey{id, waiting});
    if (found == m_entries.end())
        return nullptr;
    for (const TEntry& entry : found->second) {
        // The lists that the lookups found are held by the entry, so a list found at the same
        // address is the same list, with the same tokens.
        const bool same = std::all_of(entry.Lookups.begin(), entry.Lookups.end(), [element](const TLookup& lookup) {
            const TTovikPropertyValue* value = FindCustomProperty(element, lookup.Id);
            return (value != nullptr ? value->Tokens.get() : nullptr) == lookup.Value.get();
        });
        if (same) {
            lookups = &entry.Lookups;
            urlLookup = entry.UrlLookup;
            return &entry.Result;
        }
    }
    return nullptr;
}

void TTovikVarCache::Remember(int32_t id, TSharedTokens waiting, std::vector<TLookup> lookups, int32_t urlLookup,
                              TSharedTokens result) {
    std::vector<TEntry>& entries = m_entries[TKey{id, waiting.get()}];
    if (entries.size() >= kEntriesPerKey)
        entries.erase(entries.begin());
    entries.push_back(TEntry{std::move(waiting), std::move(lookups), urlLookup, std::move(result)});
}

std::string TovikResolveCssVars(std::string_view text, const TTovikStyleNode* element) {
    if (!element || !element->DeclaredStyle() || !ContainsVarFunc(text))
        return std::string(text);
    TVarSubstState state;
    TVarSubstitution substitution(element, state);
    TTovikCssTokenList result;
    substitution.SubstList(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize), result, 0);
    return TovikCssGetRepr(result);
}

void TTovikStyle::SubstVars(const TTovikStyleNode* element, TTovikVarCache* cache) {
    if (!HasVars)
        return;
    for (const int32_t id : PropertyIds(*this)) {
        const TTovikPropertyValue& value = GetProperty(id);
        if (!IsWaiting(value, false) || value.TokenVec().empty())
            continue;
        ParseWaitingValue(*this, id, false, [&](const TTovikVarCache::TSharedTokens& tokens, std::string& baseUrl) {
            return SubstituteValue(id, tokens, element, baseUrl, cache);
        });
    }
}

void TTovikStyle::ResolveCalcForKey(int32_t id, const TCalcContext& context) {
    if (!IsWaiting(GetProperty(id), true))
        return;
    const TCalcContextScope scope(context);
    ParseWaitingValue(*this, id, true,
                      [](const TTovikVarCache::TSharedTokens& tokens, std::string&) { return tokens; });
}

void TTovikStyle::ResolveCalc(const TCalcContext& context) {
    if (!HasDeferredCalcs)
        return;
    for (const int32_t id : PropertyIds(*this))
        ResolveCalcForKey(id, context);
}
