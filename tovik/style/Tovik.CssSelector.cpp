#include "Tovik.CssSelector.h"

#include "Tovik.CssParser.h"
#include "Tovik.StringId.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The end-of-file token that TokenSafe hands out past the end of a list.
TTovikCssToken* g_eofToken = nullptr;

// The simple pseudo-classes the parser accepts.
constexpr std::string_view kSimplePseudoClasses =
    "any-link;link;visited;hover;active;focus;focus-visible;focus-within;target;target-within;scope;local-link;"
    "checked;disabled;enabled;root;empty;first-child;last-child;only-child;first-of-type;last-of-type;only-of-type";

// The HTML attributes whose values compare without regard to case unless the selector says "s".
constexpr std::string_view kCaseInsensitiveAttributes =
    "accept;accept-charset;align;alink;axis;bgcolor;charset;checked;clear;codetype;color;compact;declare;defer;"
    "dir;direction;disabled;enctype;face;frame;hreflang;http-equiv;lang;language;link;media;method;multiple;"
    "nohref;noresize;noshade;nowrap;readonly;rel;rev;rules;scope;scrolling;selected;shape;target;text;type;"
    "valign;valuetype;vlink";

using TAttrPtr = std::unique_ptr<TTovikAttrSelector>;
using TCompoundPtr = std::unique_ptr<TTovikCompoundSelector>;
using TSelectorPtr = std::unique_ptr<TTovikCssSelector>;

// The result of the An+B parser.
struct TAnB {
    int32_t A = 0;
    int32_t B = 0;
    bool Valid = false;
};

TAnB MakeAnB(int32_t a, int32_t b) {
    return {a, b, true};
}

TAnB InvalidAnB() {
    return {};
}

// The token at index, or the shared end-of-file token past the end, so that the parsers may look
// ahead without bounds checks.
const TTovikCssToken& TokenSafe(TTovikCssTokenSpan tokens, std::size_t index) {
    return index < tokens.size() ? tokens[index] : *g_eofToken;
}

bool IsDelim(const TTovikCssToken& token, char c) {
    return token.Kind == static_cast<int32_t>(c);
}

bool IsSupportedSimplePseudoClass(std::string_view name) {
    return TovikValueInList(TovikLowerCase(name), kSimplePseudoClasses);
}

bool IsSupportedSimplePseudoElement(std::string_view name) {
    return TovikEqualI(name, "before") || TovikEqualI(name, "after");
}

// name is already in lower case.
bool IsSpecialAttribute(std::string_view name) {
    return TovikValueInList(name, kCaseInsensitiveAttributes);
}

// An optional sign and decimal digits making up the whole text, within the 32-bit range.
bool TryParseInt(std::string_view text, int32_t& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        ++i;
    if (i == text.size())
        return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

// Selectors Level 4, the An+B microsyntax, read from the argument's text: "even", "odd", an
// integer, or A "n" B where A may be empty, "+" or "-" and B is empty or a signed integer (white
// space is allowed around B's sign, not between A and "n").
TAnB ParseAnB(std::string_view source) {
    const std::string text = TovikLowerCase(TovikTrim(source, kTovikWhiteSpace));
    if (text == "even")
        return MakeAnB(2, 0);
    if (text == "odd")
        return MakeAnB(2, 1);
    int32_t a = 0;
    int32_t b = 0;
    const std::size_t n = text.find('n');
    if (n == std::string::npos)
        return TryParseInt(text, b) ? MakeAnB(0, b) : InvalidAnB();

    const std::string_view aPart = std::string_view(text).substr(0, n);
    if (aPart.empty() || aPart == "+")
        a = 1;
    else if (aPart == "-")
        a = -1;
    else if (!TryParseInt(aPart, a))
        return InvalidAnB();

    const std::string_view bPart = TovikTrim(std::string_view(text).substr(n + 1), kTovikWhiteSpace);
    if (bPart.empty())
        return MakeAnB(a, 0);
    std::string bText(bPart);
    if (bText[0] == '+' || bText[0] == '-') {
        const std::size_t digits = bText.find_first_not_of(kTovikWhiteSpace, 1);
        bText.erase(1, (digits == std::string::npos ? bText.size() : digits) - 1);
    }
    return TryParseInt(bText, b) ? MakeAnB(a, b) : InvalidAnB();
}

// The index of the first token whose ident text is "of", -1 when none.
int32_t FindOfKeyword(TTovikCssTokenSpan tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].Kind == kTovikCssIdent && TovikStrEqualNoCase(tokens[i].Text(), "of"))
            return static_cast<int32_t>(i);
    return -1;
}

// A namespace prefix: "|" alone, or an ident or "*" followed by "|"; otherwise nothing is
// consumed. Namespaces play no part in matching: the prefix is consumed only so that the syntax is
// accepted, and 'svg|a', '*|a', '|a' and 'a' select alike.
void ParseNsPrefix(TTovikCssTokenSpan tokens, std::size_t& index) {
    const TTovikCssToken& token = TokenSafe(tokens, index);
    if (IsDelim(token, '|'))
        ++index;
    else if ((token.Kind == kTovikCssIdent || IsDelim(token, '*')) && IsDelim(TokenSafe(tokens, index + 1), '|'))
        index += 2;
}

// A qualified attribute name: an optional namespace prefix and an ident. When what looked like a
// prefix is not followed by an ident, the ident is the name itself, so that [lang|="en"] reads the
// name lang and the operator "|=". False (index unchanged) without a name.
bool ParseWqName(TTovikCssTokenSpan tokens, std::size_t& index, std::string& name) {
    const std::size_t start = index;
    ParseNsPrefix(tokens, index);
    if (TokenSafe(tokens, index).Kind != kTovikCssIdent) {
        index = start;
        if (TokenSafe(tokens, index).Kind != kTovikCssIdent)
            return false;
    }
    name = tokens[index++].Text();
    return true;
}

// A type selector: an optional namespace prefix and an ident or "*". The name comes back
// lower-cased; without a type selector the index stays and the name is empty.
std::string ParseTypeSelector(TTovikCssTokenSpan tokens, std::size_t& index) {
    const std::size_t start = index;
    ParseNsPrefix(tokens, index);
    const TTovikCssToken& token = TokenSafe(tokens, index);
    if (token.Kind != kTovikCssIdent && !IsDelim(token, '*')) {
        index = start;
        return {};
    }
    ++index;
    return token.Kind == kTovikCssIdent ? TovikLowerCase(token.Text()) : "*";
}

// An attribute operator: "=" or one of "~|^$*" directly followed by "=".
bool ParseAttrMatcher(TTovikCssTokenSpan tokens, std::size_t& index, int32_t& matcher) {
    const TTovikCssToken& token = TokenSafe(tokens, index);
    if (IsDelim(token, '=')) {
        matcher = '=';
        ++index;
        return true;
    }
    const bool operatorChar =
        IsDelim(token, '~') || IsDelim(token, '|') || IsDelim(token, '^') || IsDelim(token, '$') || IsDelim(token, '*');
    if (operatorChar && IsDelim(TokenSafe(tokens, index + 1), '=')) {
        matcher = token.Kind;
        index += 2;
        return true;
    }
    return false;
}

// The contents of a [ ] block: name, or name, operator, value (string or ident) and an optional
// "i" or "s" modifier, with white space between them.
TAttrPtr ParseAttributeSelector(TTovikCssTokenSpan tokens) {
    std::size_t index = 0;
    TovikCssSkipWhitespace(tokens, index);
    std::string name;
    if (!ParseWqName(tokens, index, name))
        return nullptr;
    name = TovikLowerCase(std::move(name));
    TovikCssSkipWhitespace(tokens, index);
    if (index >= tokens.size())
        return std::make_unique<TTovikAttrSelector>(astAttribute, name);

    int32_t matcher = 0;
    if (!ParseAttrMatcher(tokens, index, matcher))
        return nullptr;
    TovikCssSkipWhitespace(tokens, index);
    const TTovikCssToken& value = TokenSafe(tokens, index);
    if (value.Kind != kTovikCssString && value.Kind != kTovikCssIdent)
        return nullptr;
    ++index;
    TovikCssSkipWhitespace(tokens, index);
    std::string modifier;
    if (TokenSafe(tokens, index).Kind == kTovikCssIdent) {
        modifier = tokens[index].Ident();
        if (modifier != "s" && modifier != "i")
            return nullptr;
        ++index;
        TovikCssSkipWhitespace(tokens, index);
    }
    if (index < tokens.size())
        return nullptr;

    auto selector = std::make_unique<TTovikAttrSelector>(astAttribute, name);
    selector->Matcher = matcher;
    selector->CaseInsensitive = modifier.empty() ? IsSpecialAttribute(name) : modifier == "i";
    selector->Value = selector->CaseInsensitive ? TovikLowerCase(value.Text()) : std::string(value.Text());
    return selector;
}

// :nth-child(), :nth-last-child(), :nth-of-type(), :nth-last-of-type(): An+B, and with allowOf a
// selector list after the keyword "of".
TAttrPtr ParseNthChild(const TTovikCssToken& function, bool allowOf, TTovikDocumentMode mode) {
    const TTovikCssTokenSpan children = *function.Children;
    const int32_t of = allowOf ? FindOfKeyword(children) : -1;
    const std::size_t end = of >= 0 ? static_cast<std::size_t>(of) : children.size();
    const TAnB anb = ParseAnB(TovikCssGetRepr(children, 0, static_cast<std::ptrdiff_t>(end)));
    if (!anb.Valid)
        return nullptr;
    auto selector = std::make_unique<TTovikAttrSelector>(astPseudoClass, TovikLowerCase(function.Text()));
    selector->A = anb.A;
    selector->B = anb.B;
    if (of >= 0)
        selector->Selectors = std::make_unique<TTovikCssSelectorList>(TovikParseSelectorList(
            children.subspan(end + 1), kTovikSelectorForgiving | kTovikSelectorNoPseudoElements, mode));
    return selector;
}

TAttrPtr ParseFunctionPseudoClass(const TTovikCssToken& function, TTovikDocumentMode mode) {
    const std::string name = TovikLowerCase(function.Text());
    const TTovikCssTokenSpan children = *function.Children;
    if (name == "nth-child" || name == "nth-last-child")
        return ParseNthChild(function, true, mode);
    if (name == "nth-of-type" || name == "nth-last-of-type")
        return ParseNthChild(function, false, mode);
    if (name == "is" || name == "where") {
        // Forgiving: valid even when every argument was dropped.
        auto selector = std::make_unique<TTovikAttrSelector>(astPseudoClass, "is");
        selector->IsWhere = name == "where";
        selector->Selectors = std::make_unique<TTovikCssSelectorList>(
            TovikParseSelectorList(children, kTovikSelectorForgiving | kTovikSelectorNoPseudoElements, mode));
        return selector;
    }
    if (name == "not") {
        auto list = TovikParseSelectorList(children, kTovikSelectorNoPseudoElements, mode);
        if (list.empty())
            return nullptr;
        auto selector = std::make_unique<TTovikAttrSelector>(astPseudoClass, "not");
        selector->Selectors = std::make_unique<TTovikCssSelectorList>(std::move(list));
        return selector;
    }
    if (name == "lang") {
        auto selector = std::make_unique<TTovikAttrSelector>(astPseudoClass, "lang");
        selector->Value = TovikCssGetRepr(children);
        return selector;
    }
    return nullptr;
}

// ":" followed by a supported simple pseudo-class or a functional pseudo-class.
TAttrPtr ParsePseudoClass(TTovikCssTokenSpan tokens, std::size_t& index, TTovikDocumentMode mode) {
    if (!IsDelim(TokenSafe(tokens, index), ':'))
        return nullptr;
    const TTovikCssToken& next = TokenSafe(tokens, index + 1);
    if (next.Kind == kTovikCssIdent) {
        std::string name = next.Ident();
        if (!IsSupportedSimplePseudoClass(name))
            return nullptr;
        index += 2;
        // Stored under the pseudo-class that the document layer matches for them.
        if (name == "any-link")
            name = "link";
        else if (name == "focus-visible")
            name = "focus";
        return std::make_unique<TTovikAttrSelector>(astPseudoClass, name);
    }
    if (next.Kind == kTovikCssFunction) {
        TAttrPtr selector = ParseFunctionPseudoClass(next, mode);
        if (selector)
            index += 2;
        return selector;
    }
    return nullptr;
}

// An attribute selector, an id, a class or a pseudo-class. Class and id names keep their case,
// except in quirks mode.
TAttrPtr ParseSubclassSelector(TTovikCssTokenSpan tokens, std::size_t& index, TTovikDocumentMode mode) {
    const TTovikCssToken& token = TokenSafe(tokens, index);
    if (token.Kind == kTovikCssBracketBlock) {
        TAttrPtr selector = ParseAttributeSelector(*token.Children);
        if (selector)
            ++index;
        return selector;
    }
    const auto caseOfMode = [mode](std::string_view name) {
        return mode == tdmQuirks ? TovikLowerCase(name) : std::string(name);
    };
    if (token.Kind == kTovikCssHash) {
        // A hash that could not start an ident (as in #1a) is no id selector.
        if (!token.IsId)
            return nullptr;
        ++index;
        return std::make_unique<TTovikAttrSelector>(astId, caseOfMode(token.Text()));
    }
    if (IsDelim(token, '.')) {
        const TTovikCssToken& name = TokenSafe(tokens, index + 1);
        if (name.Kind != kTovikCssIdent)
            return nullptr;
        index += 2;
        return std::make_unique<TTovikAttrSelector>(astClass, caseOfMode(name.Text()));
    }
    return ParsePseudoClass(tokens, index, mode);
}

// ::before, ::after and their one-colon forms.
TAttrPtr ParsePseudoElement(TTovikCssTokenSpan tokens, std::size_t& index) {
    if (!IsDelim(TokenSafe(tokens, index), ':'))
        return nullptr;
    const TTovikCssToken& second = TokenSafe(tokens, index + 1);
    if (second.Kind == kTovikCssIdent && IsSupportedSimplePseudoElement(second.Text())) {
        index += 2;
        return std::make_unique<TTovikAttrSelector>(astPseudoElement, second.Ident());
    }
    const TTovikCssToken& third = TokenSafe(tokens, index + 2);
    if (IsDelim(second, ':') && third.Kind == kTovikCssIdent && IsSupportedSimplePseudoElement(third.Text())) {
        index += 3;
        return std::make_unique<TTovikAttrSelector>(astPseudoElement, third.Ident());
    }
    return nullptr;
}

// A type selector, subclass selectors, then pseudo-elements each followed by pseudo-classes only.
TCompoundPtr ParseCompoundSelector(TTovikCssTokenSpan tokens, std::size_t& index, TTovikDocumentMode mode) {
    auto compound = std::make_unique<TTovikCompoundSelector>();
    compound->Tag = TovikId(ParseTypeSelector(tokens, index));
    while (TAttrPtr selector = ParseSubclassSelector(tokens, index, mode))
        compound->Attrs.push_back(std::move(selector));
    while (TAttrPtr element = ParsePseudoElement(tokens, index)) {
        compound->Attrs.push_back(std::move(element));
        while (TAttrPtr selector = ParsePseudoClass(tokens, index, mode))
            compound->Attrs.push_back(std::move(selector));
    }
    if (compound->Tag == g_tovikEmptyId) {
        if (compound->Attrs.empty())
            return nullptr;
        compound->Tag = g_tovikStarId;
    }
    return compound;
}

// A combinator with the white space around it: the code of ">", "+" or "~", 32 for white space
// alone, 0 for none.
int32_t ParseCombinator(TTovikCssTokenSpan tokens, std::size_t& index) {
    const bool whitespace = TovikCssSkipWhitespace(tokens, index);
    const TTovikCssToken& token = TokenSafe(tokens, index);
    if (IsDelim(token, '>') || IsDelim(token, '+') || IsDelim(token, '~')) {
        ++index;
        TovikCssSkipWhitespace(tokens, index);
        return token.Kind;
    }
    return whitespace ? kTovikCombinatorDescendant : 0;
}

// Compounds joined by combinators, built into a chain whose head is the rightmost part.
TSelectorPtr ParseComplexSelector(TTovikCssTokenSpan tokens, TTovikDocumentMode mode) {
    std::size_t index = 0;
    TovikCssSkipWhitespace(tokens, index);
    TCompoundPtr compound = ParseCompoundSelector(tokens, index, mode);
    if (!compound)
        return nullptr;
    auto chain = std::make_unique<TTovikCssSelector>(std::move(compound));
    int32_t combinator = 0;
    for (;;) {
        combinator = ParseCombinator(tokens, index);
        if (index >= tokens.size())
            break;
        if (combinator == 0)
            return nullptr;
        compound = ParseCompoundSelector(tokens, index, mode);
        if (!compound)
            return nullptr;
        auto part = std::make_unique<TTovikCssSelector>(std::move(compound));
        part->Left = std::move(chain);
        part->Combinator = combinator;
        chain = std::move(part);
    }
    // A dangling ">", "+" or "~" is invalid; trailing white space is not.
    if (combinator != 0 && combinator != kTovikCombinatorDescendant)
        return nullptr;
    return chain;
}

// The specificity of one compound on its own, its argument selectors computed on the way.
TTovikSelectorSpecificity CompoundSpecificity(const TTovikCompoundSelector& compound) {
    TTovikSelectorSpecificity result;
    if (compound.Tag != g_tovikStarId)
        result.D = 1;
    for (const TAttrPtr& selector : compound.Attrs) {
        if (selector->SelectType == astId) {
            ++result.B;
        } else if (selector->SelectType == astPseudoElement) {
            ++result.D;
        } else if (selector->SelectType == astPseudoClass && selector->Selectors) {
            // :is() and :not() count as their most specific argument and :where() as nothing; an
            // nth pseudo-class counts itself and its most specific "of" argument.
            if (selector->Name != tsid_is && selector->Name != tsid_not)
                ++result.C;
            TTovikSelectorSpecificity largest;
            for (const TSelectorPtr& argument : *selector->Selectors) {
                argument->CalcSpecificity();
                if (argument->Specificity.Compare(largest) > 0)
                    largest = argument->Specificity;
            }
            if (!selector->IsWhere)
                result.Add(largest);
        } else {
            ++result.C;
        }
    }
    return result;
}

// Whether b comes before a in cascade order: lower specificity first, then lower Order.
bool CascadesBefore(const TTovikCssSelector& b, const TTovikCssSelector& a) {
    const int32_t order = b.Specificity.Compare(a.Specificity);
    return order < 0 || (order == 0 && b.Order < a.Order);
}

// Stable bottom-up merge sort of list into cascade order, ping-ponging between the list and one
// buffer. The buffer is allocated before any entry moves, so a failed allocation leaves the list
// as it was.
template <class TEntry>
void SortIntoCascadeOrder(std::vector<TEntry>& list) {
    const std::size_t count = list.size();
    if (count < 2)
        return;
    std::vector<TEntry> buffer(count);
    TEntry* source = list.data();
    TEntry* target = buffer.data();
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(low + 2 * width, count);
            std::size_t left = low;
            std::size_t right = middle;
            std::size_t out = low;
            while (left < middle && right < high) {
                const bool takeLeft = !CascadesBefore(*source[right], *source[left]);
                target[out++] = std::move(source[takeLeft ? left++ : right++]);
            }
            while (left < middle)
                target[out++] = std::move(source[left++]);
            while (right < high)
                target[out++] = std::move(source[right++]);
        }
        std::swap(source, target);
    }
    if (source != list.data())
        std::move(source, source + count, list.data());
}

} // namespace

void TTovikSelectorSpecificity::Add(const TTovikSelectorSpecificity& other) {
    A += other.A;
    B += other.B;
    C += other.C;
    D += other.D;
}

int32_t TTovikSelectorSpecificity::Compare(const TTovikSelectorSpecificity& other) const {
    const int32_t mine[4] = {A, B, C, D};
    const int32_t theirs[4] = {other.A, other.B, other.C, other.D};
    for (int i = 0; i < 4; ++i)
        if (mine[i] != theirs[i]) {
            const int64_t difference = int64_t(mine[i]) - theirs[i];
            return static_cast<int32_t>(std::clamp<int64_t>(difference, std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::max()));
        }
    return 0;
}

TTovikAttrSelector::TTovikAttrSelector(TTovikAttrSelectType selectType, std::string_view name)
    : SelectType(selectType), Name(selectType == astClass || selectType == astId ? TovikIdCS(name) : TovikId(name)) {}

TTovikCompoundSelector::TTovikCompoundSelector() : Tag(g_tovikEmptyId) {}

TTovikCssSelector::TTovikCssSelector() : Compound(std::make_unique<TTovikCompoundSelector>()) {}

TTovikCssSelector::TTovikCssSelector(std::unique_ptr<TTovikCompoundSelector> compound)
    : Compound(std::move(compound)) {}

TTovikCssSelector::~TTovikCssSelector() {
    // Each part is freed after its own Left has been taken from it, so a chain of any length
    // unwinds in a loop instead of a recursion as deep as the chain.
    std::unique_ptr<TTovikCssSelector> left = std::move(Left);
    while (left)
        left = std::move(left->Left);
}

void TTovikCssSelector::CalcSpecificity() {
    // Each part counts its own compound plus every compound to its left. First every part gets
    // its own count and the total is summed; then, walking from the right, each part gets what is
    // left of the total. Two loops instead of a recursion as deep as the chain.
    TTovikSelectorSpecificity remaining;
    for (TTovikCssSelector* part = this; part; part = part->Left.get()) {
        part->Specificity = CompoundSpecificity(*part->Compound);
        remaining.Add(part->Specificity);
    }
    for (TTovikCssSelector* part = this; part; part = part->Left.get()) {
        const TTovikSelectorSpecificity own = part->Specificity;
        part->Specificity = remaining;
        remaining.A -= own.A;
        remaining.B -= own.B;
        remaining.C -= own.C;
        remaining.D -= own.D;
    }
}

TTovikCssSelectorList TovikParseSelectorList(TTovikCssTokenSpan tokens, TTovikSelectorParseOptions options,
                                             TTovikDocumentMode mode) {
    TTovikCssSelectorList result;
    for (const TTovikCssTokenSpan part : TovikCssParseCommaSeparatedList(tokens)) {
        TSelectorPtr selector = ParseComplexSelector(part, mode);
        const bool valid = selector && !((options & kTovikSelectorNoPseudoElements) &&
                                         HasSelector(*selector, astPseudoElement, std::string_view()));
        if (valid) {
            result.push_back(std::move(selector));
        } else if (!(options & kTovikSelectorForgiving)) {
            result.clear();
            break;
        }
    }
    return result;
}

bool HasSelector(const TTovikCssSelector& selector, TTovikAttrSelectType selectType, std::string_view name) {
    for (const TTovikCssSelector* part = &selector; part; part = part->Left.get())
        for (const TAttrPtr& simple : part->Compound->Attrs)
            if (simple->SelectType == selectType && (name.empty() || TovikEqualI(TovikStr(simple->Name), name)))
                return true;
    return false;
}

void TovikSortSelectorList(TTovikCssSelectorList& list) {
    SortIntoCascadeOrder(list);
}

void TovikSortSelectorList(TTovikCssSelectorArray& list) {
    SortIntoCascadeOrder(list);
}

void TovikMergeSelectorRuns(TTovikCssSelectorArray& list, std::size_t middle) {
    // Runs already in order (the second starts after the first ends) stay as they are.
    if (middle == 0 || middle >= list.size() || !CascadesBefore(*list[middle], *list[middle - 1]))
        return;
    TTovikCssSelectorArray merged;
    merged.reserve(list.size());
    std::size_t left = 0;
    std::size_t right = middle;
    // The second run gives only what comes strictly before, as the sort does, so equal keys keep
    // their order.
    while (left < middle && right < list.size())
        merged.push_back(CascadesBefore(*list[right], *list[left]) ? list[right++] : list[left++]);
    merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(left),
                  list.begin() + static_cast<std::ptrdiff_t>(middle));
    merged.insert(merged.end(), list.begin() + static_cast<std::ptrdiff_t>(right), list.end());
    list.swap(merged);
}

void InitCssSelector() {
    g_eofToken = new TTovikCssToken(kTovikCssEof);
}

void FinalizeCssSelector() {
    delete g_eofToken;
    g_eofToken = nullptr;
}
