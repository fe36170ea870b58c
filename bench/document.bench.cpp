// Cost of building documents from real pages: the Python manual that Debian installs under
// /usr/share/doc (python3.11-doc), its first 200 pages in path order, with their linked sheets read
// through the file-reading host (each sheet read from disk once, then served from its cache, as a
// real host does). "Build" times CreateFromString (parse, elements, cascade, computed styles and
// the render tree); "Parse" times TovikParseHtml alone on the same pages in the same run, so the
// ratio of the two is what building adds to parsing. Freeing is timed in neither. Both report
// bytes per second of HTML.
//
// BM_ElementMemory/<shape> builds a page of 50,000 elements of one shape over the fixed-metric host
// and reports the memory the document accounts for (its pool's live bytes: elements, declarations,
// computed styles, boxes) per element ("B/element"), and that against the same count of alike
// elements built in the same run ("x alike", the shape "<b></b>", whose elements share one style).
// The shapes: alike elements; elements told apart only by ids that no rule names; elements with a
// class each that no rule names (which a rule could); elements that each have a style of their own
// (a style attribute each); paragraphs with a ::after of the same content, and the same paragraphs
// without it. BM_PageMemory/<shape> builds 250,000 elements of a shape and reports the megabytes
// (10^6 bytes) the document accounts for: ids that no rule names, and style attributes of their own
// that compute alike (a custom property each) and that do not (a width each), and paragraphs with
// a width of their own, from a style attribute or from a rule per id.
#include "DocFiles.h"
#include "FakeContainer.h"
#include "FileContainer.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <iterator>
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

struct TMemoryShape {
    const char* name;
    std::string (*style)();
    std::string (*element)(int index);
};

std::string NoStyle() {
    return {};
}

const TMemoryShape kMemoryShapes[] = {
    {"alike", NoStyle, [](int) { return std::string("<b></b>"); }},
    {"ids", NoStyle, [](int i) { return "<b id=e" + std::to_string(i) + "></b>"; }},
    {"classes", NoStyle, [](int i) { return "<b class=c" + std::to_string(i) + "></b>"; }},
    {"own styles", NoStyle, [](int i) { return "<b style='--n:" + std::to_string(i) + "'></b>"; }},
    {"p::after", [] { return std::string("<style>p::after{content:\"1\"}</style>"); },
     [](int) { return std::string("<p></p>"); }},
    {"p", NoStyle, [](int) { return std::string("<p></p>"); }},
};

constexpr int kMemoryElements = 50000;

double BytesPerElement(const TMemoryShape& shape) {
    std::string page = shape.style();
    for (int i = 0; i < kMemoryElements; ++i)
        page += shape.element(i);
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(page, &container, "", "");
    return double(document->Pool()->LiveBytes()) / kMemoryElements;
}

void BM_ElementMemory(benchmark::State& state) {
    TovikInitialize();
    const TMemoryShape& shape = kMemoryShapes[state.range(0)];
    state.SetLabel(shape.name);
    double bytes = 0;
    double alike = 0;
    for (auto _ : state) {
        bytes = BytesPerElement(shape);
        alike = BytesPerElement(kMemoryShapes[0]);
    }
    state.counters["B/element"] = bytes;
    state.counters["x alike"] = bytes / alike;
}

constexpr int kPageElements = 250000;

// A rule for each element's id, which gives it a width of its own.
std::string RulePerId() {
    std::string rules = "<style>";
    for (int i = 0; i < kPageElements; ++i)
        rules += "#e" + std::to_string(i) + "{width:" + std::to_string(i) + "px}";
    return rules + "</style>";
}

const TMemoryShape kPageShapes[] = {
    {"ids", NoStyle, [](int i) { return "<b id=e" + std::to_string(i) + "></b>"; }},
    {"custom properties", NoStyle, [](int i) { return "<b style='--n:" + std::to_string(i) + "'></b>"; }},
    {"widths", NoStyle, [](int i) { return "<b style='width:" + std::to_string(i) + "px'></b>"; }},
    {"p widths", NoStyle, [](int i) { return "<p style='width:" + std::to_string(i) + "px'></p>"; }},
    {"p rule per id", RulePerId, [](int i) { return "<p id=e" + std::to_string(i) + "></p>"; }},
};

void BM_PageMemory(benchmark::State& state) {
    TovikInitialize();
    const TMemoryShape& shape = kPageShapes[state.range(0)];
    state.SetLabel(shape.name);
    std::string page = shape.style();
    for (int i = 0; i < kPageElements; ++i)
        page += shape.element(i);
    double megabytes = 0;
    for (auto _ : state) {
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(page, &container, "", "");
        megabytes = double(document->Pool()->LiveBytes()) / 1e6;
    }
    state.counters["MB"] = megabytes;
    state.counters["B/element"] = megabytes * 1e6 / kPageElements;
}

BENCHMARK(BM_ParseManualPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildManualPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementMemory)
    ->DenseRange(0, int(std::size(kMemoryShapes)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMemory)->DenseRange(0, int(std::size(kPageShapes)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
