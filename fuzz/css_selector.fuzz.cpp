// Fuzzes the selector parser with arbitrary bytes read as a rule's prelude: strict and forgiving
// lists in both document modes, specificity and the cascade-order sort. It defends against reads
// past the end of token lists, recursion as deep as a long chain of compounds (parsing, counting
// and freeing), leaks of half-built selectors on failure paths and sorts that lose or free entries;
// it checks invariants, not exact results, which the unit and conformance tests pin.
#include "FuzzSupport.h"
#include "Tovik.CssParser.h"
#include "Tovik.CssSelector.h"
#include "Tovik.StringId.h"

#include <algorithm>
#include <string>

namespace {

// Checks the shape of every part of a chain and of every argument list, and that each part's
// specificity covers its Left's.
void CheckSelector(const TTovikCssSelector& selector) {
    for (const TTovikCssSelector* part = &selector; part; part = part->Left.get()) {
        Check(part->Compound && part->Compound->Tag != g_tovikEmptyId);
        Check(part->Combinator == ' ' || part->Combinator == '>' || part->Combinator == '+' || part->Combinator == '~');
        const TTovikSelectorSpecificity& s = part->Specificity;
        Check(s.A == 0 && s.B >= 0 && s.C >= 0 && s.D >= 0);
        if (part->Left)
            Check(s.Compare(part->Left->Specificity) >= 0);
        for (const auto& simple : part->Compound->Attrs)
            if (simple->Selectors)
                for (const auto& argument : *simple->Selectors) {
                    Check(!HasSelector(*argument, astPseudoElement, ""));
                    CheckSelector(*argument);
                }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TTovikCssTokenList tokens = TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize);
    const std::size_t parts = TovikCssParseCommaSeparatedList(tokens).size();

    for (const TTovikDocumentMode mode : {tdmNoQuirks, tdmQuirks}) {
        // A strict list keeps every entry or none; a forgiving one keeps at least as many.
        const TTovikCssSelectorList strict = TovikParseSelectorList(tokens, 0, mode);
        Check(strict.empty() || strict.size() == parts);
        TTovikCssSelectorList forgiving =
            TovikParseSelectorList(tokens, kTovikSelectorForgiving | kTovikSelectorNoPseudoElements, mode);
        Check(forgiving.size() <= parts);
        TTovikCssSelectorArray entries;
        for (int32_t order = 0; const auto& selector : forgiving) {
            Check(!HasSelector(*selector, astPseudoElement, ""));
            selector->CalcSpecificity();
            selector->Order = order++ % 3;
            CheckSelector(*selector);
            entries.push_back(selector.get());
        }

        // The sort keeps every entry and leaves them in ascending order.
        TovikSortSelectorList(forgiving);
        Check(forgiving.size() == entries.size());
        for (std::size_t i = 1; i < forgiving.size(); ++i) {
            const int32_t order = forgiving[i - 1]->Specificity.Compare(forgiving[i]->Specificity);
            Check(order < 0 || (order == 0 && forgiving[i - 1]->Order <= forgiving[i]->Order));
        }
        TTovikCssSelectorArray sorted;
        for (const auto& selector : forgiving)
            sorted.push_back(selector.get());
        std::sort(entries.begin(), entries.end());
        std::sort(sorted.begin(), sorted.end());
        Check(sorted == entries);
    }
    return 0;
}
