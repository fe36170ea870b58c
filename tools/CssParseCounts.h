// What a style sheet parses into, counted the way the engine's style sheets read it: every rule at
// every level, where the blocks of @media, @supports and @layer hold rules, the blocks of style
// rules and of @font-face hold declarations (and nested "&" rules, which are walked too), and the
// blocks of other at-rules are not read; and every valid declaration. Shared by the developer tool
// tovik-css-parse, the CSS benchmark and the CSS fuzz target, so that all three drive the parser
// alike.
#pragma once

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <cstddef>
#include <string_view>
#include <vector>

struct TCssParseCounts {
    std::size_t Tokens = 0;
    std::size_t Rules = 0;
    std::size_t Declarations = 0;
};

namespace CssParseCountsDetail {

// The rules and their blocks are given up as they are counted, as a style sheet gives them up once
// it has read them, so the parser moves their tokens instead of copying them.
inline void CountRules(TTovikCssRawRuleList&& rules, TCssParseCounts& counts);

inline void CountBlock(TTovikCssTokenList&& contents, TCssParseCounts& counts) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList nested;
    TovikCssParseStyleBlockContents(std::move(contents), declarations, nested);
    counts.Declarations += declarations.size();
    CountRules(std::move(nested), counts);
}

inline void CountRules(TTovikCssRawRuleList&& rules, TCssParseCounts& counts) {
    for (TTovikCssRawRule& rule : rules) {
        ++counts.Rules;
        if (!rule.Block)
            continue;
        TTovikCssTokenList& contents = *rule.Block->Children;
        if (rule.RuleType == crtQualifiedRule || TovikEqualI(rule.Name, "font-face"))
            CountBlock(std::move(contents), counts);
        else if (TovikValueInList(TovikLowerCase(rule.Name), "media;supports;layer"))
            CountRules(TovikCssParseStylesheet(std::move(contents), false), counts);
    }
}

} // namespace CssParseCountsDetail

// Tokenizes and parses text as a style sheet.
inline TCssParseCounts CountCssParse(std::string_view text) {
    TCssParseCounts counts;
    TTovikCssTokenList tokens = TovikCssTokenize(text);
    counts.Tokens = tokens.size();
    CssParseCountsDetail::CountRules(TovikCssParseStylesheet(std::move(tokens), true), counts);
    return counts;
}
