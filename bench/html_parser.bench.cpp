// Throughput of the HTML parser (tokenizing and tree building) on real-world HTML: the HTML
// documentation that Debian installs under /usr/share/doc (the manuals of the installed packages,
// the Node.js API reference among them), each page parsed into a tree of its own, up to 32 MB of
// pages in all; and the largest of those pages alone. Freeing the trees is timed apart: the
// "Parse" benchmarks stop the clock while a tree is destroyed, the "ParseAndFree" ones do not.
// All report bytes per second of input.
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;

const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string extension = it->path().extension().string();
            if ((extension == ".html" || extension == ".htm") && it->is_regular_file(ec))
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> texts;
        std::size_t total = 0;
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            total += texts.back().size();
            if (total >= kMaxSample)
                break;
        }
        return texts;
    }();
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
