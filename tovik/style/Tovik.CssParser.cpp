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
// that every list is allocated once at its exact size and each token is written once. A token at
// nesting depth d is walked at most d + 2 times, and d is bounded by kTovikCssMaxDepth.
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
    bool ConsumeQualifiedRule(TTovikCssRawRule& rule);
    TTovikCssRawRule ConsumeAtRule();
    // Appends the next component value to out; nothing at the end.
    void ConsumeComponentValue(TTovikCssTokenList& out);
    // The component values up to the end of the tokens.
    TTovikCssTokenList ConsumeRemainingValues();
    void ConsumeStyleBlockContents(std::vector<TTovikCssRawDeclaration>& declarations, TTovikCssRawRuleList& rules);

private:
    // A copy of token for a result, or the token itself when the list is being taken over.
    TTovikCssToken Take(const TTovikCssToken& token) {
        if (m_takeOver)
            return std::move(const_cast<TTovikCssToken&>(token));
        return token.Clone();
    }
    // Appends Take(token) to out, copying straight into the list.
    void TakeInto(TTovikCssTokenList& out, const TTovikCssToken& token) {
        if (m_takeOver)
            out.push_back(std::move(const_cast<TTovikCssToken&>(token)));
        else
            token.CloneTo(out);
    }
    // An empty function or block made from its opening token.
    TTovikCssToken MakeComponent(const TTovikCssToken& opening);
    // Builds the function or block whose opening token was just consumed; its closer is consumed too.
    TTovikCssToken ConsumeBlock(const TTovikCssToken& opening);
    // The index after the nested content of an opening token of kind that stands before position,
    // up to and including its closer: walked with an explicit stack of the closers expected.
    std::size_t EndOfNested(std::size_t position, int32_t kind) const;
    // The index after the component value that starts at position; building it would consume the
    // same tokens.
    std::size_t EndOfValue(std::size_t position) const {
        const int32_t kind = Tokens[position].Kind;
        return IsOpening(kind) ? EndOfNested(position + 1, kind) : position + 1;
    }
    // The number of component values from Index up to the first one whose kind satisfies stop, or
    // the end, and the index where that walk stopped.
    template <typename TStop>
    std::size_t CountValues(TStop stop, std::size_t& end) const {
        std::size_t count = 0;
        for (end = Index; end < Tokens.size() && !stop(Tokens[end].Kind); ++count)
            end = EndOfValue(end);
        return count;
    }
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
    TTovikCssRawRuleList rules;
    for (;;) {
        SkipWhitespace();
        const TTovikCssToken* token = PeekToken();
        if (!token)
            return rules;
        if (token->Kind == kTovikCssAtKeyword) {
            rules.push_back(ConsumeAtRule());
        } else if (topLevel && (token->Kind == kTovikCssCdo || token->Kind == kTovikCssCdc)) {
            ++Index;
        } else {
            TTovikCssRawRule rule;
            if (ConsumeQualifiedRule(rule))
                rules.push_back(std::move(rule));
        }
    }
}

// CSS Syntax Level 3, "consume a qualified rule"; false (nothing made) when the tokens end before a
// block. An already built "{" block ends the prelude as a "{" token does.
bool TTovikCssParser::ConsumeQualifiedRule(TTovikCssRawRule& rule) {
    const auto isBlock = [](int32_t kind) { return kind == '{' || kind == kTovikCssBraceBlock; };
    std::size_t end;
    const std::size_t count = CountValues(isBlock, end);
    if (end == Tokens.size()) {
        Index = end;
        return false;
    }
    rule.Prelude.reserve(count);
    while (!isBlock(Tokens[Index].Kind))
        ConsumeComponentValue(rule.Prelude);
    const TTovikCssToken& block = *NextToken();
    rule.Block = block.Kind == '{' ? ConsumeBlock(block) : Take(block);
    return true;
}

// CSS Syntax Level 3, "consume an at-rule"; the at-keyword is the next token.
TTovikCssRawRule TTovikCssParser::ConsumeAtRule() {
    TTovikCssRawRule rule;
    rule.RuleType = crtAtRule;
    rule.Name = NextToken()->Text();
    const auto isEnd = [](int32_t kind) { return kind == ';' || kind == '{' || kind == kTovikCssBraceBlock; };
    std::size_t end;
    rule.Prelude.reserve(CountValues(isEnd, end));
    while (Index < end)
        ConsumeComponentValue(rule.Prelude);
    if (const TTovikCssToken* token = NextToken()) {
        if (token->Kind == '{')
            rule.Block = ConsumeBlock(*token);
        else if (token->Kind == kTovikCssBraceBlock)
            rule.Block = Take(*token);
    }
    return rule;
}

TTovikCssToken TTovikCssParser::MakeComponent(const TTovikCssToken& opening) {
    const int32_t kind = opening.Kind;
    TTovikCssToken component = Take(opening);
    component.Kind = kind == kTovikCssFunctionName ? kTovikCssFunction : TovikCssBlockKind(kind);
    component.Children = std::make_unique<TTovikCssTokenList>();
    return component;
}

// CSS Syntax Level 3, "consume a simple block" and "consume a function": component values up to the
// matching closer or the end of the tokens.
TTovikCssToken TTovikCssParser::ConsumeBlock(const TTovikCssToken& opening) {
    const int32_t closer = CloserOf(opening.Kind);
    TTovikCssToken component = MakeComponent(opening);
    std::size_t end;
    component.Children->reserve(CountValues([closer](int32_t kind) { return kind == closer; }, end));
    while (Index < end)
        ConsumeComponentValue(*component.Children);
    NextToken(); // the closer, if any
    return component;
}

// CSS Syntax Level 3, "consume a component value". Functions and blocks are built down to
// kTovikCssMaxDepth levels; deeper ones are skipped and stand as empty ones.
void TTovikCssParser::ConsumeComponentValue(TTovikCssTokenList& out) {
    const TTovikCssToken* token = NextToken();
    if (!token)
        return;
    if (!IsOpening(token->Kind)) {
        TakeInto(out, *token);
    } else if (Depth < kTovikCssMaxDepth) {
        ++Depth;
        out.push_back(ConsumeBlock(*token));
        --Depth;
    } else {
        const int32_t kind = token->Kind;
        out.push_back(MakeComponent(*token));
        Index = EndOfNested(Index, kind);
    }
}

TTovikCssTokenList TTovikCssParser::ConsumeRemainingValues() {
    TTovikCssTokenList values;
    std::size_t end;
    values.reserve(CountValues([](int32_t) { return false; }, end));
    while (Index < end)
        ConsumeComponentValue(values);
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
    bool built = true; // no function or block in the range needs building
    std::size_t end = start;
    while (end < Tokens.size() && Tokens[end].Kind != ';') {
        built = built && !IsOpening(Tokens[end].Kind);
        end = EndOfValue(end);
    }
    // The name is taken first: building the value may move the ident away.
    TTovikCssRawDeclaration declaration;
    const std::string_view name = Tokens[start].Text();
    declaration.Name = name.starts_with("--") ? std::string(name) : TovikLowerCase(name);
    if (built) {
        // The usual case (a block's contents are component values already): copy the value once.
        const TTovikCssTokenSpan tokens = Tokens.subspan(start, end - start);
        const TDeclarationParts parts = SplitDeclaration(tokens);
        Index = end;
        if (!parts.Valid)
            return;
        declaration.Value.reserve(parts.End - parts.Begin);
        for (std::size_t i = parts.Begin; i < parts.End; ++i)
            TakeInto(declaration.Value, tokens[i]);
        declaration.Important = parts.Important;
    } else {
        TTovikCssTokenList tokens;
        tokens.reserve(end - start);
        while (Index < end)
            ConsumeComponentValue(tokens);
        const TDeclarationParts parts = SplitDeclaration(tokens);
        if (!parts.Valid)
            return;
        declaration.Value.assign(std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(parts.Begin)),
                                 std::make_move_iterator(tokens.begin() + static_cast<std::ptrdiff_t>(parts.End)));
        declaration.Important = parts.Important;
    }
    declarations.push_back(std::move(declaration));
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
        case '&': {
            TTovikCssRawRule rule;
            if (ConsumeQualifiedRule(rule))
                rules.push_back(std::move(rule));
            break;
        }
        case kTovikCssAtKeyword:
            rules.push_back(ConsumeAtRule());
            break;
        case kTovikCssIdent:
            ConsumeDeclaration(declarations);
            break;
        default:
            while (Index < Tokens.size() && Tokens[Index].Kind != ';')
                Index = EndOfValue(Index);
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
    const auto isSemicolon = [](const TTovikCssToken& token) { return token.Kind == ';'; };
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
