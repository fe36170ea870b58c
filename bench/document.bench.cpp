// Cost of building documents from real pages: the Python manual that Debian installs under
// /usr/share/doc (python3.11-doc), its first 200 pages in path order, with their linked sheets read
// through the file-reading host (each sheet read from disk once, then served from its cache, as a
// real host does). "Build" times CreateFromString (parse, elements, cascade, computed styles and
// the render tree); "Parse" times TovikParseHtml alone on the same pages in the same run, so the
// ratio of the two is what building adds to parsing. Freeing is timed in neither. Both report
// bytes per second of HTML.
#include "DocFiles.h"
#include "FileContainer.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxPages = 200;

const std::vector<TDocFile>& Pages() {
    static const std::vector<TDocFile> pages = ReadDocFilesUnder("/usr/share/doc/python3.11/html", {".html"},
                                                                 std::numeric_limits<std::size_t>::max(), kMaxPages);
    return pages;
}

int64_t PageBytes() {
    int64_t bytes = 0;
    for (const TDocFile& page : Pages())
        bytes += int64_t(page.Text.size());
    return bytes;
}

bool HavePages(benchmark::State& state) {
    TovikInitialize();
    if (!Pages().empty())
        return true;
    state.SkipWithError("no pages under /usr/share/doc/python3.11/html (package python3.11-doc)");
    return false;
}

void Report(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * PageBytes());
    state.counters["pages"] = double(Pages().size());
}

void BM_ParseManualPages(benchmark::State& state) {
    if (!HavePages(state))
        return;
    for (auto _ : state)
        for (const TDocFile& page : Pages()) {
            std::unique_ptr<TTovikHtmlNode> tree = TovikParseHtml(page.Text);
            benchmark::DoNotOptimize(tree.get());
            state.PauseTiming();
            tree.reset();
            state.ResumeTiming();
        }
    Report(state);
}

void BM_BuildManualPages(benchmark::State& state) {
    if (!HavePages(state))
        return;
    TFileContainer container(Pages().front().Path.parent_path());
    for (auto _ : state)
        for (const TDocFile& page : Pages()) {
            state.PauseTiming();
            container.SetFolder(page.Path.parent_path());
            state.ResumeTiming();
            std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(page.Text, &container, "", "");
            benchmark::DoNotOptimize(document.get());
            state.PauseTiming();
            document.reset();
            state.ResumeTiming();
        }
    Report(state);
}

BENCHMARK(BM_ParseManualPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildManualPages)->Unit(benchmark::kMillisecond);

} // namespace
