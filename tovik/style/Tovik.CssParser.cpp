#include "Tovik.CssParser.h"

#include "Tovik.Utils.h"

#include <algorithm>
#include <utility>

namespace {

bool IsOpening(int32_t kind) {
    return kind == '(' || kind == '[' || kind == '{' || kind == kTovikCssFunctionName;
}

bool IsClosing(int32_t kind) {
    return kind == ')' || kind == ']' || kind == '}';
}

bool IsSemicolon(int32_t kind) {
    return kind == ';';
}

// The closing character of an opening token: ")" for functions.
int32_t CloserOf(int32_t openingKind) {
    return openingKind == kTovikCssFunctionName ? ')' : static_cast<int32_t>(MirrorBracket(openingKind));
}

// Where the value of one declaration lies within its tokens, which begin with an ident: what
// follows the colon, trimmed of whitespace, without a final "!important" (any letter case,
// whitespace allowed between "!" and the word).
struct TDeclarationParts {
    bool Valid = false; // the ident is followed by a colon (after optional whitespace)
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool Important = false;
};

// The name of a declaration: ASCII lower case unless it begins with "--".
void SetName(std::string& out, std::string_view name) {
    const bool keepCase = name.starts_with("--");
    out.resize(name.size());
    char* lower = out.data();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = !keepCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
}

// CSS Syntax Level 3, "consume a declaration", on component values.
TDeclarationParts SplitDeclaration(TTovikCssTokenSpan tokens) {
    TDeclarationParts parts;
    const auto isSpace = [&](std::size_t i) { return tokens[i].Kind == kTovikCssWhitespace; };
    std::size_t begin = 1;
    std::size_t end = tokens.size();
    while (begin < end && isSpace(begin))
        ++begin;
    if (begin == end || tokens[begin].Kind != ':')
        return parts;
    ++begin;
    const auto trim = [&] {
        while (begin < end && isSpace(begin))
            ++begin;
        while (end > begin && isSpace(end - 1))
            --end;
    };
    trim();
    if (end - begin > 1 && tokens[end - 1].Kind == kTovikCssIdent && TovikEqualI(tokens[end - 1].Text(), "important")) {
        std::size_t bang = end - 2;
        while (bang > begin && isSpace(bang))
            --bang;
        if (tokens[bang].Kind == '!') {
            end = bang;
            parts.Important = true;
            trim();
        }
    }
    parts.Valid = true;
    parts.Begin = begin;
    parts.End = end;
    return parts;
}

// Reads one token list and builds the structures of CSS Syntax Level 3 from it. A parser serves one
// call. Over a list that the caller gives up (componentizing in place, or an entry point given an
// rvalue list) tokens are moved into the results instead of copied.
//
// Before a list of component values is built, its extent is walked once to count its values, so
// that every list is allocated once at its exact size. Runs of tokens that need no building (all
// but the openings of functions and blocks) then go into the list in one piece, and a function or
// block is built in its place in the list. A token at nesting depth d is walked at most d + 2
// times, and d is bounded by kTovikCssMaxDepth.
class TTovikCssParser {
public:
    TTovikCssParser(TTovikCssTokenSpan tokens, bool takeOver) : Tokens(tokens), m_takeOver(takeOver) {}

    // The token at Index, moving past it; null at the end, where Index stays.
    const TTovikCssToken* NextToken() {
        if (Index >= Tokens.size())
            return nullptr;
        return &Tokens[Index++];
    }
    const TTovikCssToken* PeekToken() const { return Index < Tokens.size() ? &Tokens[Index] : nullptr; }

    TTovikCssRawRuleList ConsumeListOfRules(bool topLevel);
    // The component values up to the end of the tokens.
    TTovikCssTokenList ConsumeRemainingValues();
    void ConsumeStyleBlockContents(std::vector<TTovikCssRawDeclaration>& declarations, TTovikCssRawRuleList& rules);

private:
    // Fills rule from the tokens at Index; false when the tokens end before a block.
    bool ConsumeQualifiedRule(TTovikCssRawRule& rule);
    // Fills rule from the at-keyword at Index and what follows it.
    void ConsumeAtRule(TTovikCssRawRule& rule);
    // Makes component the block of a rule from the token just consumed: a "{" starts a new one, an
    // already built block is taken as it is.
    void ConsumeRuleBlock(TTovikCssToken& component, const TTovikCssToken& token);
    // Makes component an empty function or block from its opening token.
    void MakeComponent(TTovikCssToken& component, const TTovikCssToken& opening);
    // Makes component the function or block whose opening token was just consumed, with its
    // contents up to its matching closer, which is consumed too.
    void ConsumeBlock(TTovikCssToken& component, const TTovikCssToken& opening);
    // The same for a function or block inside another one, which counts towards the depth limit.
    void ConsumeNested(TTovikCssToken& component, const TTovikCssToken& opening);
    // Where a list of component values from Index ends, how many values it holds, and whether none
    // of them needs building.
    struct TExtent {
        std::size_t End;
        std::size_t Count = 0;
        bool Flat = true;
    };
    // The extent of the component values from Index up to the first one whose kind satisfies stop,
    // or the end.
    template <typename TStop>
    TExtent ExtentOfValues(TStop stop) const {
        TExtent extent{Index};
        while (extent.End < Tokens.size()) {
            const int32_t kind = Tokens[extent.End].Kind;
            if (stop(kind))
                break;
            ++extent.Count;
            if (IsOpening(kind)) {
                extent.Flat = false;
                extent.End = EndOfNested(extent.End + 1, kind);
            } else {
                ++extent.End;
            }
        }
        return extent;
    }
    // Appends the component values of extent, which starts at Index, to out.
    void ConsumeValues(TTovikCssTokenList& out, const TExtent& extent);
    // Appends the tokens from first up to last, none of which needs building, to out: moved when the
    // list is being taken over, copied otherwise.
    void AppendTokens(TTovikCssTokenList& out, std::size_t first, std::size_t last);
    // Makes target the token itself when the list is being taken over, a copy of it otherwise.
    void TakeAs(TTovikCssToken& target, const TTovikCssToken& token);
    // The index after the nested content of an opening token of kind that stands before position,
    // up to and including its closer: walked with an explicit stack of the closers expected.
    std::size_t EndOfNested(std::size_t position, int32_t kind) const;
    void ConsumeDeclaration(std::vector<TTovikCssRawDeclaration>& declarations);
    void SkipWhitespace() {
        while (Index < Tokens.size() && Tokens[Index].Kind == kTovikCssWhitespace)
            ++Index;
    }

    TTovikCssTokenSpan Tokens;
    std::size_t Index = 0;
    int32_t Depth = 0; // the nesting of functions and blocks being built
    bool m_takeOver;
};

// CSS Syntax Level 3, "consume a list of rules".
TTovikCssRawRuleList TTovikCssParser::ConsumeListOfRules(bool topLevel) {
    // Real style sheets hold a rule for every 25 to 35 tokens: room for one every 24 spares the
    // list from growing (moving every rule) for a small cost in memory.
    TTovikCssRawRuleList rules;
    rules.reserve(Tokens.size() / 24);
    for (;;) {
        SkipWhitespace();
        const TTovikCssToken* token = PeekToken();
        if (!token)
            return rules;
        if (token->Kind == kTovikCssAtKeyword)
            ConsumeAtRule(rules.emplace_back());
        else if (topLevel && (token->Kind == kTovikCssCdo || token->Kind == kTovikCssCdc))
            ++Index;
        else if (!ConsumeQualifiedRule(rules.emplace_back()))
            rules.pop_back();
    }
}

// CSS Syntax Level 3, "consume a qualified rule"; false (nothing made) when the tokens end before a
// block. An already built "{" block ends the prelude as a "{" token does.
bool TTovikCssParser::ConsumeQualifiedRule(TTovikCssRawRule& rule) {
    const auto isBlock = [](int32_t kind) { return kind == '{' || kind == kTovikCssBraceBlock; };
    const TExtent prelude = ExtentOfValues(isBlock);
    if (prelude.End == Tokens.size()) {
        Index = prelude.End;
        return false;
    }
    ConsumeValues(rule.Prelude, prelude);
    ConsumeRuleBlock(rule.Block.emplace(), *NextToken());
    return true;
}

// CSS Syntax Level 3, "consume an at-rule"; the at-keyword is the next token.
void TTovikCssParser::ConsumeAtRule(TTovikCssRawRule& rule) {
    rule.RuleType = crtAtRule;
    rule.Name = NextToken()->Text();
    const auto isEnd = [](int32_t kind) { return kind == ';' || kind == '{' || kind == kTovikCssBraceBlock; };
    ConsumeValues(rule.Prelude, ExtentOfValues(isEnd));
    if (const TTovikCssToken* token = NextToken()) {
        if (token->Kind != ';')
            ConsumeRuleBlock(rule.Block.emplace(), *token);
    }
}

void TTovikCssParser::ConsumeRuleBlock(TTovikCssToken& component, const TTovikCssToken& token) {
    if (token.Kind == '{')
        ConsumeBlock(component, token);
    else
        TakeAs(component, token);
}

void TTovikCssParser::TakeAs(TTovikCssToken& target, const TTovikCssToken& token) {
    if (m_takeOver)
        target = std::move(const_cast<TTovikCssToken&>(token));
    else
        target = token.Clone();
}

void TTovikCssParser::MakeComponent(TTovikCssToken& component, const TTovikCssToken& opening) {
    const int32_t kind = opening.Kind;
    TakeAs(component, opening);
    component.Kind = kind == kTovikCssFunctionName ? kTovikCssFunction : TovikCssBlockKind(kind);
    component.Children = std::make_unique<TTovikCssTokenList>();
}

// CSS Syntax Level 3, "consume a simple block" and "consume a function": component values up to the
// matching closer or the end of the tokens.
void TTovikCssParser::ConsumeBlock(TTovikCssToken& component, const TTovikCssToken& opening) {
    const int32_t closer = CloserOf(opening.Kind);
    MakeComponent(component, opening);
    ConsumeValues(*component.Children, ExtentOfValues([closer](int32_t kind) { return kind == closer; }));
    NextToken(); // the closer, if any
}

// CSS Syntax Level 3, "consume a component value", for every value of extent.
void TTovikCssParser::ConsumeValues(TTovikCssTokenList& out, const TExtent& extent) {
    const std::size_t end = extent.End;
    out.reserve(out.size() + extent.Count);
    if (extent.Flat) {
        AppendTokens(out, Index, end);
        Index = end;
        return;
    }
    while (Index < end) {
        std::size_t run = Index;
        while (run < end && !IsOpening(Tokens[run].Kind))
            ++run;
        AppendTokens(out, Index, run);
        Index = run;
        if (Index < end)
            ConsumeNested(out.emplace_back(), *NextToken());
    }
}

// Functions and blocks are built down to kTovikCssMaxDepth levels; deeper ones are skipped and stand
// as empty ones.
void TTovikCssParser::ConsumeNested(TTovikCssToken& component, const TTovikCssToken& opening) {
    if (Depth < kTovikCssMaxDepth) {
        ++Depth;
        ConsumeBlock(component, opening);
        --Depth;
    } else {
        const int32_t kind = opening.Kind;
        MakeComponent(component, opening);
        Index = EndOfNested(Index, kind);
    }
}

void TTovikCssParser::AppendTokens(TTovikCssTokenList& out, std::size_t first, std::size_t last) {
    if (m_takeOver) {
        auto* tokens = const_cast<TTovikCssToken*>(Tokens.data());
        for (std::size_t i = first; i < last; ++i)
            out.push_back(std::move(tokens[i]));
    } else {
        TovikCssTokenListCopy(Tokens.subspan(first, last - first), out);
    }
}

TTovikCssTokenList TTovikCssParser::ConsumeRemainingValues() {
    TTovikCssTokenList values;
    ConsumeValues(values, ExtentOfValues([](int32_t) { return false; }));
    return values;
}

std::size_t TTovikCssParser::EndOfNested(std::size_t position, int32_t kind) const {
    // Room for 16 closers on the machine stack; deeper nesting moves the stack to the heap, doubling
    // its room whenever it is full.
    int32_t local[16];
    std::vector<int32_t> heap;
    int32_t* closers = local;
    std::size_t capacity = 16;
    std::size_t depth = 0;
    closers[depth++] = CloserOf(kind);
    while (depth > 0 && position < Tokens.size()) {
        const int32_t next = Tokens[position++].Kind;
        if (IsOpening(next)) {
            if (depth == capacity) {
                capacity *= 2;
                heap.resize(capacity);
                if (closers == local)
                    std::copy(local, local + depth, heap.begin());
                closers = heap.data();
            }
            closers[depth++] = CloserOf(next);
        } else if (IsClosing(next) && next == closers[depth - 1]) {
            --depth;
        }
    }
    return position;
}

// The ident at Index and the component values after it up to the next ";" or the end are one
// declaration, added when valid.
void TTovikCssParser::ConsumeDeclaration(std::vector<TTovikCssRawDeclaration>& declarations) {
    const std::size_t start = Index;
    const TExtent extent = ExtentOfValues(IsSemicolon);
    const std::size_t end = extent.End;
    // The name is taken first: building the value may move the ident away.
    const std::string_view name = Tokens[start].Text();
    if (extent.Flat) {
        // The usual case (a block's contents are component values already): take the value once.
        const TDeclarationParts parts = SplitDeclaration(Tokens.subspan(start, end - start));
        Index = end;
        if (!parts.Valid)
            return;
        TTovikCssRawDeclaration& declaration = declarations.emplace_back();
        SetName(declaration.Name, name);
        declaration.Value.reserve(parts.End - parts.Begin);
        AppendTokens(declaration.Value, start + parts.Begin, start + parts.End);
        declaration.Important = parts.Important;
    } else {
        std::string lowerName;
        SetName(lowerName, name);
        TTovikCssTokenList tokens;
        ConsumeValues(tokens, extent);
        const TDeclarationParts parts = SplitDeclaration(tokens);
        if (!parts.Valid)
            return;
        TTovikCssRawDeclaration& declaration = declarations.emplace_back();
        declaration.Name = std::move(lowerName);
        declaration.Value.assign(std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(parts.Begin)),
                                 std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(parts.End)));
        declaration.Important = parts.Important;
    }
}

// CSS Syntax Level 3, "consume a style block's contents".
void TTovikCssParser::ConsumeStyleBlockContents(std::vector<TTovikCssRawDeclaration>& declarations,
                                                TTovikCssRawRuleList& rules) {
    while (const TTovikCssToken* token = PeekToken()) {
        switch (token->Kind) {
        case kTovikCssWhitespace:
        case ';':
            ++Index;
            break;
        case '&':
            if (!ConsumeQualifiedRule(rules.emplace_back()))
                rules.pop_back();
            break;
        case kTovikCssAtKeyword:
            ConsumeAtRule(rules.emplace_back());
            break;
        case kTovikCssIdent:
            ConsumeDeclaration(declarations);
            break;
        default:
            Index = ExtentOfValues(IsSemicolon).End;
            break;
        }
    }
}

bool IsDisallowedInAnyValue(int32_t kind) {
    return IsClosing(kind) || kind == kTovikCssBadString || kind == kTovikCssBadUrl;
}

} // namespace

TTovikCssRawRuleList TovikCssParseStylesheet(TTovikCssTokenSpan tokens, bool topLevel) {
    return TTovikCssParser(tokens, false).ConsumeListOfRules(topLevel);
}

TTovikCssRawRuleList TovikCssParseStylesheet(TTovikCssTokenList&& tokens, bool topLevel) {
    TTovikCssTokenList given = std::move(tokens);
    return TTovikCssParser(given, true).ConsumeListOfRules(topLevel);
}

namespace {

void ParseStyleBlockContents(TTovikCssTokenSpan tokens, bool takeOver,
                             std::vector<TTovikCssRawDeclaration>& declarations, TTovikCssRawRuleList& rules) {
    declarations.clear();
    rules.clear();
    // Room for one declaration per ";" and a last one, so that the list is allocated once.
    const auto isSemicolon = [](const TTovikCssToken& token) { return IsSemicolon(token.Kind); };
    declarations.reserve(1 + static_cast<std::size_t>(std::count_if(tokens.begin(), tokens.end(), isSemicolon)));
    TTovikCssParser(tokens, takeOver).ConsumeStyleBlockContents(declarations, rules);
}

} // namespace

void TovikCssParseStyleBlockContents(TTovikCssTokenSpan tokens, std::vector<TTovikCssRawDeclaration>& declarations,
                                     TTovikCssRawRuleList& rules) {
    ParseStyleBlockContents(tokens, false, declarations, rules);
}

void TovikCssParseStyleBlockContents(TTovikCssTokenList&& tokens, std::vector<TTovikCssRawDeclaration>& declarations,
                                     TTovikCssRawRuleList& rules) {
    TTovikCssTokenList given = std::move(tokens);
    ParseStyleBlockContents(given, true, declarations, rules);
}

void TovikCssComponentize(TTovikCssTokenList& tokens) {
    bool flat = true;
    for (const TTovikCssToken& token : tokens)
        flat = flat && !IsOpening(token.Kind);
    if (flat)
        return;
    tokens = TTovikCssParser(tokens, true).ConsumeRemainingValues();
}

void TovikCssRemoveWhitespace(TTovikCssTokenList& tokens, TTovikCssKeepWhitespace keep) {
    // Each decision is taken against the neighbours as they stand before anything is removed.
    std::vector<bool> remove(tokens.size());
    bool any = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        TTovikCssToken& token = tokens[i];
        if (token.Children) {
            TovikCssRemoveWhitespace(*token.Children, keep);
        } else if (token.Kind == kTovikCssWhitespace) {
            const TTovikCssToken* previous = i > 0 ? &tokens[i - 1] : nullptr;
            const TTovikCssToken* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
            remove[i] = !keep || !keep(previous, next);
            any = any || remove[i];
        }
    }
    if (!any)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (remove[i])
            continue;
        if (kept != i)
            tokens[kept] = std::move(tokens[i]);
        ++kept;
    }
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(kept), tokens.end());
}

TTovikCssTokenList& TovikCssNormalizeTokens(TTovikCssTokenList& tokens, int32_t flags, TTovikCssKeepWhitespace keep) {
    if (flags & kTovikCssNormalizeComponentize)
        TovikCssComponentize(tokens);
    if (flags & kTovikCssNormalizeRemoveWhitespace)
        TovikCssRemoveWhitespace(tokens, keep);
    return tokens;
}

TTovikCssTokenList TovikCssNormalizeStr(std::string_view text, int32_t flags, TTovikCssKeepWhitespace keep) {
    TTovikCssTokenList tokens = TovikCssTokenize(text);
    TovikCssNormalizeTokens(tokens, flags, keep);
    return tokens;
}

std::vector<TTovikCssTokenSpan> TovikCssParseCommaSeparatedList(TTovikCssTokenSpan tokens) {
    std::vector<TTovikCssTokenSpan> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Kind == ',') {
            parts.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(tokens.subspan(start));
    return parts;
}

bool TovikCssIsAnyValue(TTovikCssTokenSpan tokens) {
    if (tokens.empty())
        return false;
    for (const TTovikCssToken& token : tokens) {
        if (IsDisallowedInAnyValue(token.Kind))
            return false;
        if (token.Children && !TovikCssIsAnyValue(*token.Children))
            return false;
    }
    return true;
}

bool TovikCssIsDeclarationValue(TTovikCssTokenSpan tokens, std::size_t start) {
    if (start >= tokens.size())
        return false;
    for (const TTovikCssToken& token : tokens.subspan(start)) {
        if (IsDisallowedInAnyValue(token.Kind) || token.Kind == '!' || token.Kind == ';')
            return false;
        if (token.Children && !TovikCssIsAnyValue(*token.Children))
            return false;
    }
    return true;
}

bool TovikCssSkipWhitespace(TTovikCssTokenSpan tokens, std::size_t& index) {
    const std::size_t start = index;
    while (index < tokens.size() && tokens[index].Kind == kTovikCssWhitespace)
        ++index;
    return index != start;
}

TTovikCssToken TovikCssTokenClone(const TTovikCssToken& token) {
    return token.Clone();
}

void TovikCssTokenListCopy(TTovikCssTokenSpan source, TTovikCssTokenList& target) {
    for (const TTovikCssToken& token : source)
        token.CloneTo(target);
}

const TTovikCssToken* TokenAt(TTovikCssTokenSpan tokens, std::ptrdiff_t index) {
    const auto size = static_cast<std::ptrdiff_t>(tokens.size());
    if (index < 0)
        index += size;
    if (index < 0 || index >= size)
        return nullptr;
    return &tokens[static_cast<std::size_t>(index)];
}

void TokensRemove(TTovikCssTokenList& tokens, std::ptrdiff_t index, std::ptrdiff_t count) {
    const auto size = static_cast<std::ptrdiff_t>(tokens.size());
    if (index < 0)
        index += size;
    if (index < 0 || index >= size || count <= 0)
        return;
    count = std::min(count, size - index);
    tokens.erase(tokens.begin() + index, tokens.begin() + index + count);
}

void TrimWhitespace(TTovikCssTokenList& tokens) {
    std::size_t end = tokens.size();
    while (end > 0 && tokens[end - 1].Kind == kTovikCssWhitespace)
        --end;
    std::size_t begin = 0;
    while (begin < end && tokens[begin].Kind == kTovikCssWhitespace)
        ++begin;
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(end), tokens.end());
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(begin));
}

int32_t GetTokenType(const TTovikCssToken* token) {
    return token ? token->Kind : kTovikCssEof;
}

std::string_view GetTokenStr(const TTovikCssToken* token) {
    return token ? token->Text() : std::string_view();
}
