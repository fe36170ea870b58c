// The CSS parser: turns the flat token lists of the tokenizer into the structures of CSS Syntax
// Level 3 — lists of raw rules (qualified rules and at-rules with their preludes and blocks), the
// contents of a style block (declarations with their !important flag, nested "&" rules and
// at-rules), and component values (functions and simple blocks that own their contents) — and
// offers the token-list helpers that every CSS value parser uses: building component values in
// place, removing whitespace, splitting at commas, validity tests for custom-property values, deep
// copies and small access helpers.
//
// Results never alias their input: every token that goes into a result is a copy (TovikCssTokenClone),
// and the input list is only read, except by TovikCssComponentize and the removal helpers, which
// change the list they are given. Nothing raises on bad CSS: a qualified rule without a block and a
// declaration without ":" are dropped, unknown tokens in a style block are skipped to the next ";",
// unclosed blocks and functions end at the end of the tokens, and nesting beyond 256 levels is
// flattened to an empty function or block.
#pragma once

#include "Tovik.CssTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum TTovikCssRuleType : uint8_t { crtQualifiedRule, crtAtRule };

struct TTovikCssRawRule {
    TTovikCssRuleType RuleType = crtQualifiedRule;
    // The at-keyword's name for an at-rule (as written, without "@"); empty for a qualified rule.
    std::string Name;
    // The component values before the block.
    TTovikCssTokenList Prelude;
    // The rule's "{" block (kind kTovikCssBraceBlock, owning its contents), or none for an at-rule
    // ended by ";" or by the end of the tokens.
    std::optional<TTovikCssToken> Block;
};

using TTovikCssRawRuleList = std::vector<TTovikCssRawRule>;

struct TTovikCssRawDeclaration {
    // ASCII lower case unless it begins with "--".
    std::string Name;
    // Component values, leading and trailing whitespace removed, without the !important part.
    TTovikCssTokenList Value;
    bool Important = false;

    bool IsValid() const { return !Name.empty(); }
};

// The deepest nesting of functions and blocks that is built; deeper content is skipped.
inline constexpr int32_t kTovikCssMaxDepth = 256;

// Consumes a list of rules. With topLevel (a style sheet) CDO and CDC tokens between rules are
// skipped; otherwise they start a qualified rule like any other token.
TTovikCssRawRuleList TovikCssParseStylesheet(TTovikCssTokenSpan tokens, bool topLevel);
// The same over a list that the caller gives up (it is left empty): its tokens move into the rules
// instead of being copied. For a list that is freed right after parsing, as a style sheet's is.
TTovikCssRawRuleList TovikCssParseStylesheet(TTovikCssTokenList&& tokens, bool topLevel);

// The contents of a style block: declarations (only valid ones are kept), nested rules that begin
// with "&" and at-rules. Both lists are replaced. A nested rule that begins with a type selector
// reads as an invalid declaration and is dropped.
void TovikCssParseStyleBlockContents(TTovikCssTokenSpan tokens, std::vector<TTovikCssRawDeclaration>& declarations,
                                     TTovikCssRawRuleList& rules);
// The same over a list that the caller gives up (it is left empty).
void TovikCssParseStyleBlockContents(TTovikCssTokenList&& tokens, std::vector<TTovikCssRawDeclaration>& declarations,
                                     TTovikCssRawRuleList& rules);

// Replaces the content of tokens in place by its component values: functions and blocks become
// single tokens owning their contents.
void TovikCssComponentize(TTovikCssTokenList& tokens);

// Decides whether a whitespace token between previous and next (either null at an end of the list)
// stays.
using TTovikCssKeepWhitespace = bool (*)(const TTovikCssToken* previous, const TTovikCssToken* next);

// Deletes whitespace tokens at every depth of component values, except those for which keep returns
// true (decided against the neighbours as they stood before any deletion). Without keep every
// whitespace token goes.
void TovikCssRemoveWhitespace(TTovikCssTokenList& tokens, TTovikCssKeepWhitespace keep = nullptr);

// Flags of TovikCssNormalizeTokens and TovikCssNormalizeStr; with both, componentizing comes first.
inline constexpr int32_t kTovikCssNormalizeComponentize = 1;
inline constexpr int32_t kTovikCssNormalizeRemoveWhitespace = 2;

// Applies the flags to tokens and returns the same list.
TTovikCssTokenList& TovikCssNormalizeTokens(TTovikCssTokenList& tokens, int32_t flags,
                                            TTovikCssKeepWhitespace keep = nullptr);
// Tokenizes text and normalizes the new list.
TTovikCssTokenList TovikCssNormalizeStr(std::string_view text, int32_t flags, TTovikCssKeepWhitespace keep = nullptr);

// Splits tokens at the commas (kind 44) of their own level, leaving the commas out. The parts are
// slices of tokens. There is always at least one part; a trailing comma gives an empty last part.
std::vector<TTovikCssTokenSpan> TovikCssParseCommaSeparatedList(TTovikCssTokenSpan tokens);

// The list is not empty and holds no ")", "]", "}", bad string or bad url at any depth, and every
// function or block in it passes the same test on its contents (so an empty one inside fails).
bool TovikCssIsAnyValue(TTovikCssTokenSpan tokens);

// start lies inside the list, no token from start on is "!", ")", ";", "]", "}", a bad string or a
// bad url, and every function or block from start on passes TovikCssIsAnyValue on its contents.
bool TovikCssIsDeclarationValue(TTovikCssTokenSpan tokens, std::size_t start);

// Moves index past whitespace tokens; true when it moved.
bool TovikCssSkipWhitespace(TTovikCssTokenSpan tokens, std::size_t& index);

// A deep copy of token (TTovikCssToken::Clone).
TTovikCssToken TovikCssTokenClone(const TTovikCssToken& token);

// Appends deep copies of all tokens of source to target.
void TovikCssTokenListCopy(TTovikCssTokenSpan source, TTovikCssTokenList& target);

// The token at index (a negative index counts from the end: -1 is the last); null outside the list.
const TTovikCssToken* TokenAt(TTovikCssTokenSpan tokens, std::ptrdiff_t index);

// Removes count tokens from index (a negative index counts from the end); the count is cut at the
// end of the list, and an index outside the list removes nothing.
void TokensRemove(TTovikCssTokenList& tokens, std::ptrdiff_t index, std::ptrdiff_t count);

// Removes the whitespace tokens at both ends.
void TrimWhitespace(TTovikCssTokenList& tokens);

// The token's kind, kTovikCssEof for none.
int32_t GetTokenType(const TTovikCssToken* token);

// The token's Text, empty for none.
std::string_view GetTokenStr(const TTovikCssToken* token);

// The closing character for "[" and "{", ")" for everything else.
constexpr char32_t BlockCloser(char32_t opening) {
    return opening == '[' ? U']' : opening == '{' ? U'}' : U')';
}
