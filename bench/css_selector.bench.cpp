// The selector parser and the cascade-order sort. Parsing runs over the preludes of a set of
// selectors of the usual shapes (already built into component values, as a style sheet hands them
// over) and reports selectors per second; the sort orders a style sheet's worth of selectors with
// few distinct specificities, so that most comparisons fall through to the source order.
#include "Tovik.CssParser.h"
#include "Tovik.CssSelector.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const char* const kSelectors[] = {
    "a",
    "a:hover, a:focus-visible",
    "h1, h2, h3, h4",
    ".site-header",
    ".site-header > nav ul li + li",
    "#main .content p:first-child",
    "input[type=\"checkbox\"]:checked ~ label",
    "[data-theme=dark] .card:not(.flat, .outline)",
    "table.grid tr:nth-child(2n+1 of .visible) td",
    ":is(article, section) :where(h2, h3)::before",
    "ul.menu > li:nth-last-of-type(-n+3) > a[href^='https:' i]",
    "*, *::before, *::after",
};

void BM_TovikParseSelectorList(benchmark::State& state) {
    TovikInitialize();
    std::vector<TTovikCssTokenList> preludes;
    for (const char* text : kSelectors)
        preludes.push_back(TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize));
    int64_t selectors = 0;
    for (auto _ : state)
        for (const TTovikCssTokenList& prelude : preludes) {
            TTovikCssSelectorList list = TovikParseSelectorList(prelude, 0, tdmNoQuirks);
            for (const auto& selector : list)
                selector->CalcSpecificity();
            selectors += static_cast<int64_t>(list.size());
            benchmark::DoNotOptimize(list.data());
        }
    state.SetItemsProcessed(selectors);
}
BENCHMARK(BM_TovikParseSelectorList);

void BM_TovikSortSelectorList(benchmark::State& state) {
    TovikInitialize();
    std::mt19937 random(1);
    TTovikCssSelectorList source;
    for (int32_t order = 0; order < state.range(0); ++order) {
        auto selector = std::make_unique<TTovikCssSelector>();
        selector->Specificity = TTovikSelectorSpecificity::Create(0, random() % 2, random() % 4, random() % 4);
        selector->Order = order;
        source.push_back(std::move(selector));
    }
    TTovikCssSelectorArray shuffled;
    for (const auto& selector : source)
        shuffled.push_back(selector.get());
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (auto _ : state) {
        TTovikCssSelectorArray list = shuffled;
        TovikSortSelectorList(list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TovikSortSelectorList)->Arg(100)->Arg(10000);

} // namespace
