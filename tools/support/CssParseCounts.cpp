#include "CssParseCounts.h"

#include "Tovik.CssParser.h"
#include "Tovik.Utils.h"

#include <utility>
#include <vector>

namespace {

// The rules and their blocks are given up as they are counted, as a style sheet gives them up once
// it has read them, so the parser moves their tokens instead of copying them.
void CountRules(TTovikCssRawRuleList&& rules, TCssParseCounts& counts);

void CountBlock(TTovikCssTokenList&& contents, TCssParseCounts& counts) {
    std::vector<TTovikCssRawDeclaration> declarations;
    TTovikCssRawRuleList nested;
    TovikCssParseStyleBlockContents(std::move(contents), declarations, nested);
    counts.Declarations += declarations.size();
    CountRules(std::move(nested), counts);
}

void CountRules(TTovikCssRawRuleList&& rules, TCssParseCounts& counts) {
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

} // namespace

TCssParseCounts CountCssParse(std::string_view text) {
    TCssParseCounts counts;
    TTovikCssTokenList tokens = TovikCssTokenize(text);
    counts.Tokens = tokens.size();
    CountRules(TovikCssParseStylesheet(std::move(tokens), true), counts);
    return counts;
}
