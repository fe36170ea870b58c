// Throughput of the HTML parser (tokenizing and tree building) on real-world HTML: the HTML
// documentation that Debian installs under /usr/share/doc (the manuals of the installed packages,
// the Node.js API reference among them), each page parsed into a tree of its own, up to 32 MB of
// pages in all; and the largest of those pages alone. Freeing the trees is timed apart: the
// "Parse" benchmarks stop the clock while a tree is destroyed, the "ParseAndFree" ones do not.
// All report bytes per second of input.
#include "DocFiles.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;

const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = ReadDocFiles({".html", ".htm"}, kMaxSample);
    return pages;
}

// Parses every page of pages once per iteration; with timeFree, destroying each tree is timed too.
void ParsePages(benchmark::State& state, const std::vector<const std::string*>& pages, bool timeFree) {
    TovikInitialize();
    if (pages.empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    int64_t bytes = 0;
    for (const std::string* page : pages)
        bytes += int64_t(page->size());
    for (auto _ : state)
        for (const std::string* page : pages) {
            std::unique_ptr<TTovikHtmlNode> tree = TovikParseHtml(*page);
            benchmark::DoNotOptimize(tree.get());
            if (timeFree) {
                tree.reset();
            } else {
                state.PauseTiming();
                tree.reset();
                state.ResumeTiming();
            }
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["pages"] = double(pages.size());
    state.counters["MB"] = double(bytes) / 1e6;
}

std::vector<const std::string*> AllPages() {
    std::vector<const std::string*> pages;
    for (const std::string& page : Pages())
        pages.push_back(&page);
    return pages;
}

std::vector<const std::string*> LargestPage() {
    const auto largest = std::max_element(
        Pages().begin(), Pages().end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (largest == Pages().end())
        return {};
    return {&*largest};
}

void BM_ParseDocumentation(benchmark::State& state) {
    ParsePages(state, AllPages(), false);
}

void BM_ParseAndFreeDocumentation(benchmark::State& state) {
    ParsePages(state, AllPages(), true);
}

void BM_ParseLargestPage(benchmark::State& state) {
    ParsePages(state, LargestPage(), false);
}

void BM_ParseAndFreeLargestPage(benchmark::State& state) {
    ParsePages(state, LargestPage(), true);
}

BENCHMARK(BM_ParseDocumentation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndFreeDocumentation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargestPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndFreeLargestPage)->Unit(benchmark::kMillisecond);

} // namespace
