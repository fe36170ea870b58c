// Fuzzes the CSS tokenizer and parser with arbitrary bytes: tokenizing, parsing as a style sheet
// with every block read again as rules or declarations (as tovik-css-parse counts them), building
// component values, whitespace removal, comma splitting and the validity tests. It defends against
// reads past the end, tokenizers that stop moving (hangs, unbounded token lists), unbounded
// recursion on deep nesting and leaks; it checks invariants, not exact results, which the unit and
// conformance tests pin.
#include "CssParseCounts.h"
#include "FuzzSupport.h"
#include "Tovik.CssParser.h"
#include "Tovik.Utf8.h"

#include <string>

namespace {

// Walks a tree and checks that every component value owns a child list and no other token does.
std::size_t CountTree(TTovikCssTokenSpan tokens) {
    std::size_t count = 0;
    for (const TTovikCssToken& token : tokens) {
        Check(token.IsComponentValue() == static_cast<bool>(token.Children));
        count += 1 + (token.Children ? CountTree(*token.Children) : 0);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Every token covers at least one byte of the preprocessed text, and the representations put
    // together never exceed it (comments are left out).
    TTovikCssTokenList tokens = TovikCssTokenize(text);
    std::size_t covered = 0;
    for (const TTovikCssToken& token : tokens) {
        Check(!token.Repr().empty());
        covered += token.Repr().size();
    }
    const std::string prepared = PreprocessCssInput(text);
    Check(tokens.size() <= prepared.size());
    Check(covered <= TovikSanitizeUtf8(prepared).size());

    // Building component values keeps every token and copies are faithful.
    TTovikCssTokenList components;
    TovikCssTokenListCopy(tokens, components);
    TovikCssComponentize(components);
    Check(CountTree(components) <= tokens.size());
    TTovikCssTokenList copy;
    TovikCssTokenListCopy(components, copy);
    Check(TovikCssGetRepr(copy, 0, -1, true) == TovikCssGetRepr(components, 0, -1, true));

    for (const TTovikCssTokenSpan part : TovikCssParseCommaSeparatedList(components))
        TovikCssIsDeclarationValue(part, 0);
    TovikCssIsAnyValue(components);
    TovikCssRemoveWhitespace(copy);

    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList rules;
    TovikCssParseStyleBlockContents(tokens, declarations, rules);

    const TCssParseCounts counts = CountCssParse(text);
    Check(counts.Tokens == tokens.size());
    Check(counts.Rules + counts.Declarations <= counts.Tokens);
    return 0;
}
