// Cost of building, laying out, painting and copying real pages against parsing them: the HTML
// pages that Debian installs under /usr/share/doc, read as the parser benchmark reads them (in path
// order, up to 32 MB), each with its linked sheets through the file-reading host (a sheet read from
// disk once, then served from its cache; the host draws nothing). For every page, in the same run,
// "parse" times TovikParseHtml alone; "build + layout" times CreateFromString followed by the
// document's Render at width 800 (normal flow with its lines, positioned boxes, document size);
// "paint" times the document's Draw of the whole page; "copy" times SelectAll and GetSelectedText;
// "free" times freeing the document.
//
// BM_BuildAndLayoutAgainstParse reports the ratio of build + layout to the parse in total and for
// the median and the worst page of at least 4 KB, and the ratios of the build alone, the layout
// alone, the paint, the copy and the freeing in total; with VANTREL_BENCH_PAGES set it also lists every page's ratios
// on standard error (size, build + layout, layout alone, paint, copy, path). BM_LayoutGrowth times the largest page of
// at most 1 MB with its body repeated 1, 2 and 4 times and reports the time of each doubling as a factor, for build +
// layout, the layout alone, the paint and the copy, and the memory that the built and laid-out page holds ("doc
// MB", the heap and its pool's mapped chunks) with the calls into the system allocator that building and laying it out
// make ("mallocs K", thousands; not counted in the sanitizer build). BM_ParagraphGrowth lays out one paragraph of
// 10,000, 20,000 and 40,000 words. Times are the thread's CPU time. BM_FlexAndGridAgainstBlocks and
// BM_FlexAndGridGrowth lay out sentence divs over the fixed-metric host as blocks, as the items of a wrapping flex row
// and of a ten-column grid, and report the time against the blocks', the layouts per item and the time of each
// doubling. BM_TableAgainstBlocks times table layout against the same text in blocks, and nested tables against half as
// deep ones.
#include "DocFiles.h"
#include "FakeContainer.h"
#include "FileContainer.h"
#include "LayoutPage.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"
#include "Tovik.RenderInlineContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__)
// Every call into the system allocator, from the engine, the standard library and the text
// libraries alike, is counted on its way to glibc's allocator.
namespace {
std::atomic<uint64_t> g_mallocCalls{0};
}
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* malloc(std::size_t size) noexcept {
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
}
#endif

namespace {

// The calls into the system allocator so far; 0 where they are not counted.
uint64_t MallocCalls() {
#if !defined(__SANITIZE_ADDRESS__)
    return g_mallocCalls.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

constexpr std::size_t kMaxSample = 32u << 20;
constexpr std::size_t kSmallPage = 4096;
constexpr std::size_t kMaxGrowthPage = 1u << 20;

// The thread's CPU time: the ratios are taken in one run on a machine that may be busy with other
// work, which wall-clock time would count against whichever step it interrupted.
struct TThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<TThreadClock>;
    [[maybe_unused]] static constexpr bool is_steady = true;

    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

using TClock = TThreadClock;

const std::vector<TDocFile>& Pages() {
    static const std::vector<TDocFile> pages = ReadDocFilesUnder("/usr/share/doc", {".html", ".htm"}, kMaxSample);
    return pages;
}

double Seconds(TClock::time_point start) {
    return std::chrono::duration<double>(TClock::now() - start).count();
}

double TimeParse(const std::string& text) {
    const TClock::time_point start = TClock::now();
    std::unique_ptr<TTovikHtmlNode> tree = TovikParseHtml(text);
    benchmark::DoNotOptimize(tree.get());
    const double seconds = Seconds(start);
    tree.reset();
    return seconds;
}

// The times of building the document, of laying it out, of painting it and of copying all its text.
struct TBuildTimes {
    double Build = 0;
    double Layout = 0;
    double Paint = 0;
    double Copy = 0;
    double Free = 0;

    double Total() const { return Build + Layout; }
    void Add(const TBuildTimes& other) {
        Build += other.Build;
        Layout += other.Layout;
        Paint += other.Paint;
        Copy += other.Copy;
        Free += other.Free;
    }
};

TBuildTimes TimeBuildAndLayout(const std::string& text, TFileContainer& container) {
    TBuildTimes times;
    TClock::time_point start = TClock::now();
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(text, &container, "", "");
    times.Build = Seconds(start);
    start = TClock::now();
    const TTovikSize size = LayoutDocument(*document, 800);
    benchmark::DoNotOptimize(size);
    times.Layout = Seconds(start);
    start = TClock::now();
    document->Draw(1, 0, 0, nullptr);
    times.Paint = Seconds(start);
    start = TClock::now();
    document->SelectAll();
    const std::string copied = document->GetSelectedText();
    benchmark::DoNotOptimize(copied.data());
    times.Copy = Seconds(start);
    start = TClock::now();
    document.reset();
    times.Free = Seconds(start);
    return times;
}

void BM_BuildAndLayoutAgainstParse(benchmark::State& state) {
    TovikInitialize();
    if (Pages().empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    TFileContainer container(Pages().front().Path.parent_path());
    std::vector<double> parse(Pages().size(), 0);
    std::vector<TBuildTimes> build(Pages().size());
    for (auto _ : state)
        for (std::size_t i = 0; i < Pages().size(); ++i) {
            container.SetFolder(Pages()[i].Path.parent_path());
            parse[i] += TimeParse(Pages()[i].Text);
            build[i].Add(TimeBuildAndLayout(Pages()[i].Text, container));
        }
    double parseTotal = 0;
    TBuildTimes buildTotal;
    std::vector<double> ratios;
    const bool list = std::getenv("VANTREL_BENCH_PAGES") != nullptr;
    for (std::size_t i = 0; i < Pages().size(); ++i) {
        parseTotal += parse[i];
        buildTotal.Add(build[i]);
        const double ratio = parse[i] > 0 ? build[i].Total() / parse[i] : 0;
        if (Pages()[i].Text.size() >= kSmallPage)
            ratios.push_back(ratio);
        if (list) {
            const double p = std::max(parse[i], 1e-12);
            std::fprintf(stderr, "%8zu %6.2f %6.2f %6.2f %6.2f %s\n", Pages()[i].Text.size(), ratio,
                         build[i].Layout / p, build[i].Paint / p, build[i].Copy / p, Pages()[i].Path.c_str());
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["pages"] = double(Pages().size());
    state.counters["ratio"] = parseTotal > 0 ? buildTotal.Total() / parseTotal : 0;
    state.counters["build"] = parseTotal > 0 ? buildTotal.Build / parseTotal : 0;
    state.counters["layout"] = parseTotal > 0 ? buildTotal.Layout / parseTotal : 0;
    state.counters["paint"] = parseTotal > 0 ? buildTotal.Paint / parseTotal : 0;
    state.counters["copy"] = parseTotal > 0 ? buildTotal.Copy / parseTotal : 0;
    state.counters["free"] = parseTotal > 0 ? buildTotal.Free / parseTotal : 0;
    state.counters["median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["worst"] = ratios.empty() ? 0 : ratios.back();
}

// The page with everything between its body's start and end tags written times times.
std::string RepeatBody(const std::string& page, int times) {
    const std::size_t open = page.find("<body");
    const std::size_t start = open == std::string::npos ? std::string::npos : page.find('>', open);
    const std::size_t end = page.rfind("</body");
    if (start == std::string::npos || end == std::string::npos || end <= start)
        return page;
    const std::string body = page.substr(start + 1, end - start - 1);
    std::string result = page.substr(0, start + 1);
    for (int i = 0; i < times; ++i)
        result += body;
    return result + page.substr(end);
}

// The heap bytes that the document of the page holds once built and laid out, with the chunks its
// pool mapped from the system outside the heap, and the calls into the system allocator that
// building and laying it out made.
struct TDocumentHeap {
    double Bytes = 0;
    double Calls = 0;
};
TDocumentHeap DocumentHeap(const std::string& text, TFileContainer& container) {
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    const double before = inUse();
    const uint64_t callsBefore = MallocCalls();
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(text, &container, "", "");
    benchmark::DoNotOptimize(LayoutDocument(*document, 800));
    return {inUse() - before + double(document->Pool()->MappedBytes()), double(MallocCalls() - callsBefore)};
}

void BM_LayoutGrowth(benchmark::State& state) {
    TovikInitialize();
    if (Pages().empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    // The largest page of at most 1 MB: four times a larger one (Node.js's single-page manual is
    // 8 MB) would build a document of many gigabytes.
    const auto bySize = [](const TDocFile& a, const TDocFile& b) {
        const auto key = [](const TDocFile& page) { return page.Text.size() <= kMaxGrowthPage ? page.Text.size() : 0; };
        return key(a) < key(b);
    };
    const TDocFile& largest = *std::max_element(Pages().begin(), Pages().end(), bySize);
    TFileContainer container(largest.Path.parent_path());
    const std::string pages[3] = {largest.Text, RepeatBody(largest.Text, 2), RepeatBody(largest.Text, 4)};
    TBuildTimes times[3];
    for (auto _ : state)
        for (int i = 0; i < 3; ++i)
            times[i].Add(TimeBuildAndLayout(pages[i], container));
    state.counters["KB"] = double(largest.Text.size()) / 1024;
    const TDocumentHeap heap = DocumentHeap(largest.Text, container);
    state.counters["doc MB"] = heap.Bytes / (1 << 20);
    state.counters["mallocs K"] = heap.Calls / 1000;
    state.counters["x2"] = times[1].Total() / std::max(times[0].Total(), 1e-9);
    state.counters["x4/x2"] = times[2].Total() / std::max(times[1].Total(), 1e-9);
    state.counters["layout x2"] = times[1].Layout / std::max(times[0].Layout, 1e-9);
    state.counters["layout x4/x2"] = times[2].Layout / std::max(times[1].Layout, 1e-9);
    state.counters["paint x2"] = times[1].Paint / std::max(times[0].Paint, 1e-9);
    state.counters["paint x4/x2"] = times[2].Paint / std::max(times[1].Paint, 1e-9);
    state.counters["copy x2"] = times[1].Copy / std::max(times[0].Copy, 1e-9);
    state.counters["copy x4/x2"] = times[2].Copy / std::max(times[1].Copy, 1e-9);
}

// One paragraph of words wrapping over many lines: the kept-run scans, the re-fitting of lines and
// the text runs cut inside words (appended to a long child list) are where quadratic time would
// hide. Times the layout alone of 10,000, 20,000 and 40,000 words, some of them long words cut by
// overflow-wrap, and reports each doubling as a factor.
void BM_ParagraphGrowth(benchmark::State& state) {
    TovikInitialize();
    TFileContainer container(".");
    const auto page = [](int words) {
        std::string html = "<p style='overflow-wrap:break-word'>";
        for (int i = 0; i < words; ++i)
            html += i % 50 == 49 ? "averyveryveryveryveryveryveryveryveryveryveryveryveryverylongword " : "word ";
        return html + "</p>";
    };
    std::unique_ptr<TTovikDocument> documents[3];
    for (int i = 0; i < 3; ++i)
        documents[i] = TTovikDocument::CreateFromString(page(10000 << i), &container, "", "");
    // One layout each before timing, so that the first timed layout does not pay for first use.
    for (int i = 0; i < 3; ++i)
        benchmark::DoNotOptimize(LayoutDocument(*documents[i], 400));
    double seconds[3] = {};
    for (auto _ : state)
        for (int i = 0; i < 3; ++i) {
            const TClock::time_point start = TClock::now();
            benchmark::DoNotOptimize(LayoutDocument(*documents[i], 400));
            seconds[i] += Seconds(start);
        }
    state.counters["10k ms"] = seconds[0] * 1000 / double(state.iterations());
    state.counters["x2"] = seconds[1] / std::max(seconds[0], 1e-9);
    state.counters["x4/x2"] = seconds[2] / std::max(seconds[1], 1e-9);
}

// A table of rows x 10 cells, a sentence in each, or the same sentences in 10 x rows divs.
std::string TablePage(int rows, bool asTable) {
    std::string html = asTable ? "<table>" : "<div>";
    for (int r = 0; r < rows; ++r) {
        if (asTable)
            html += "<tr>";
        for (int c = 0; c < 10; ++c) {
            html += asTable ? "<td>" : "<div>";
            html += "The quick brown fox jumps over the lazy dog in cell " + std::to_string(r * 10 + c) + ".";
            html += asTable ? "</td>" : "</div>";
        }
        if (asTable)
            html += "</tr>";
    }
    return html + (asTable ? "</table>" : "</div>");
}

// The best of three layouts of the document at width 800 over the fixed-metric host, so that a
// machine busy with other work disturbs the figures less.
double BestLayoutSeconds(TTovikDocument& document) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const TClock::time_point start = TClock::now();
        benchmark::DoNotOptimize(LayoutDocument(document, 800));
        const double seconds = Seconds(start);
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// Table layout measures every cell twice (minimum and maximum width) before the final layout:
// the layout alone of 100 rows of 10 cells at width 800 against the same 1,000 sentences as block
// divs ("table/blocks"), and the table's layout at 100, 200 and 400 rows, each doubling as a factor.
// Each time is the best of three layouts. A sentence inside tables nested 16 deep against 8 deep
// ("nested x2 depth") shows how the layout grows with the depth: every level measures its cells,
// which would make it exponential without the remembered measuring layouts.
void BM_TableAgainstBlocks(benchmark::State& state) {
    TovikInitialize();
    TFakeContainer container;
    std::unique_ptr<TTovikDocument> blocks =
        TTovikDocument::CreateFromString(TablePage(100, false), &container, "", "");
    std::unique_ptr<TTovikDocument> tables[3];
    for (int i = 0; i < 3; ++i)
        tables[i] = TTovikDocument::CreateFromString(TablePage(100 << i, true), &container, "", "");
    std::unique_ptr<TTovikDocument> nests[2];
    for (int i = 0; i < 2; ++i) {
        nests[i] = TTovikDocument::CreateFromString(
            Nest("<table><tr><td>", "", 8 << i, "The quick brown fox jumps over the lazy dog."), &container, "", "");
    }
    double blockSeconds = 0;
    double tableSeconds[3] = {};
    double nestSeconds[2] = {};
    for (auto _ : state) {
        blockSeconds += BestLayoutSeconds(*blocks);
        for (int i = 0; i < 3; ++i)
            tableSeconds[i] += BestLayoutSeconds(*tables[i]);
        for (int i = 0; i < 2; ++i)
            nestSeconds[i] += BestLayoutSeconds(*nests[i]);
    }
    state.counters["blocks ms"] = blockSeconds * 1000 / double(state.iterations());
    state.counters["table/blocks"] = tableSeconds[0] / std::max(blockSeconds, 1e-9);
    state.counters["x2"] = tableSeconds[1] / std::max(tableSeconds[0], 1e-9);
    state.counters["x4/x2"] = tableSeconds[2] / std::max(tableSeconds[1], 1e-9);
    state.counters["nested x2 depth"] = nestSeconds[1] / std::max(nestSeconds[0], 1e-9);
}

double NestSeconds(const std::string& open, const std::string& close, int depth, const std::string& body) {
    TFakeContainer container;
    std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(
        "<!DOCTYPE html><body style='margin:0'>" + Nest(open, close, depth, body), &container, "", "");
    return BestLayoutSeconds(*document);
}

// Floats, inline-blocks, inline-tables and positioned boxes size themselves to their content: each
// lays it out at the width available and then at the width it asked for, which without the
// remembered measuring layouts doubles the work at every level. Nests of each mix of these kinds
// (with tables, flex boxes and grids) around a paragraph wider than any level, at depths 8, 16
// and 24: the time of each doubling of the depth ("<mix> x2", 16 against 8) and of 24 against 16
// ("<mix> x1.5"), and the worst doubling of all mixes. Inline-blocks nested 10, 20 and 40 deep
// around a box wider than the line: the time at 40 levels and the factor of each doubling. Grids of
// min-content, auto and max-content columns nested 60 and 240 deep, each level with a short item
// on either side of the next: the time at 60 levels and the factor at four times the depth.
void BM_NestedShrinkToFit(benchmark::State& state) {
    TovikInitialize();
    struct TMix {
        const char* name;
        const char* open;
        const char* close;
    };
    // Fractional paddings make every level a fraction narrower than its room, so that each
    // shrinks to its content.
    const TMix mixes[] = {
        {"float table inline-block",
         "<div style=float:left><table><tr><td style=padding:0.3px><span style=display:inline-block>",
         "</span></td></tr></table></div>"},
        {"table inline-block float",
         "<table><tr><td style=padding:0.3px><span style=display:inline-block><div style=float:left>",
         "</div></span></td></tr></table>"},
        {"absolute inline-block float",
         "<div style=position:absolute><span style='display:inline-block;padding:0.3px'><div style=float:left>",
         "</div></span></div>"},
        {"float inline-table", "<div style='float:right;padding:0.3px'><span style=display:inline-table><span>",
         "</span></span></div>"},
        {"flex float grid inline-block",
         "<div style=display:flex><div style=float:left><div style=display:grid><span "
         "style='display:inline-block;padding:0.3px'>",
         "</span></div></div></div>"},
    };
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word" + std::to_string(i) + " ";
    const std::string wide = "<div style='width:5000px'>x y z</div>";
    std::vector<double> seconds(std::size(mixes) * 3, 0);
    double inlineBlocks[3] = {};
    double grids[2] = {};
    for (auto _ : state) {
        for (std::size_t m = 0; m < std::size(mixes); ++m)
            for (int i = 0; i < 3; ++i)
                seconds[m * 3 + i] += NestSeconds(mixes[m].open, mixes[m].close, 8 * (i + 1), words);
        for (int i = 0; i < 3; ++i)
            inlineBlocks[i] += NestSeconds("<div style=display:inline-block>", "</div>", 10 << i, wide);
        for (int i = 0; i < 2; ++i)
            grids[i] += NestSeconds("<div style='display:grid;grid-template-columns:min-content auto max-content'>"
                                    "<div>a b</div><div>",
                                    "</div><div>c d</div></div>", 60 << (2 * i), "x y z");
    }
    double worst = 0;
    for (std::size_t m = 0; m < std::size(mixes); ++m) {
        const double x2 = seconds[m * 3 + 1] / std::max(seconds[m * 3], 1e-9);
        state.counters[std::string(mixes[m].name) + " x2"] = x2;
        state.counters[std::string(mixes[m].name) + " x1.5"] = seconds[m * 3 + 2] / std::max(seconds[m * 3 + 1], 1e-9);
        worst = std::max(worst, x2);
    }
    state.counters["worst x2"] = worst;
    state.counters["inline-blocks 40 ms"] = inlineBlocks[2] * 1000 / double(state.iterations());
    state.counters["inline-blocks x2"] = inlineBlocks[1] / std::max(inlineBlocks[0], 1e-9);
    state.counters["inline-blocks x4/x2"] = inlineBlocks[2] / std::max(inlineBlocks[1], 1e-9);
    state.counters["grids 60 ms"] = grids[0] * 1000 / double(state.iterations());
    state.counters["grids x4"] = grids[1] / std::max(grids[0], 1e-9);
}

// Pages of 4,000 and 16,000 floats: of one size in rows ("rows") and of random sizes and sides
// ("mixed"), the time at four times the floats as a factor.
void BM_ManyFloats(benchmark::State& state) {
    TovikInitialize();
    const auto page = [](int count, bool mixed) {
        std::string html = "<body style='margin:0'>";
        uint32_t seed = 1;
        const auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % range;
        };
        for (int i = 0; i < count; ++i)
            if (mixed)
                html += std::string("<div style='float:") + (next(2) == 0 ? "left" : "right") +
                        ";width:" + std::to_string(5 + next(56)) + "px;height:" + std::to_string(5 + next(36)) +
                        "px'></div>";
            else
                html += "<div style='float:left;width:10px;height:10px'></div>";
        return html;
    };
    double seconds[2][2] = {};
    for (auto _ : state)
        for (int shape = 0; shape < 2; ++shape)
            for (int i = 0; i < 2; ++i) {
                TFakeContainer container;
                std::unique_ptr<TTovikDocument> document =
                    TTovikDocument::CreateFromString(page(4000 << (2 * i), shape == 1), &container, "", "");
                seconds[shape][i] += BestLayoutSeconds(*document);
            }
    state.counters["rows 4000 ms"] = seconds[0][0] * 1000 / double(state.iterations());
    state.counters["rows x4"] = seconds[0][1] / std::max(seconds[0][0], 1e-9);
    state.counters["mixed 4000 ms"] = seconds[1][0] * 1000 / double(state.iterations());
    state.counters["mixed x4"] = seconds[1][1] / std::max(seconds[1][0], 1e-9);
}

// The box of every item of the flex and grid benchmarks, counting how often items are laid out.
class TCountingInlineContext : public TTovikRenderInlineContext {
public:
    using TTovikRenderInlineContext::TTovikRenderInlineContext;
    static inline int64_t g_layouts = 0;

    float _RenderContent(float x, float y, bool secondPass, const TTovikContainingBlockContext& cb,
                         TTovikFormattingContext* fmt) override {
        ++g_layouts;
        return TTovikRenderInlineContext::_RenderContent(x, y, secondPass, cb, fmt);
    }
};

std::unique_ptr<TTovikRenderBlock> NewCountingInlineContext(TTovikElement* element) {
    return std::make_unique<TCountingInlineContext>(element);
}

// items divs holding a sentence each inside a container with the given style.
std::string SentencePage(const char* containerStyle, int items) {
    std::string html = std::string("<body style='margin:0'><div style='") + containerStyle + "'>";
    for (int i = 0; i < items; ++i)
        html += "<div>The quick brown fox jumps over the lazy dog " + std::to_string(i) + ".</div>";
    return html + "</div>";
}

// The layout of one page over the fixed-metric host at width 800: its time (the best of three)
// and the layouts of its items (sentence blocks) per item.
struct TSentenceLayout {
    double Seconds = 0;
    double LayoutsPerItem = 0;
};

TSentenceLayout LayOutSentences(const char* containerStyle, int items) {
    TFakeContainer container;
    const TTovikRenderBlockClassRef saved = g_tovikRenderInlineContextClass;
    g_tovikRenderInlineContextClass = NewCountingInlineContext;
    std::unique_ptr<TTovikDocument> document =
        TTovikDocument::CreateFromString(SentencePage(containerStyle, items), &container, "", "");
    g_tovikRenderInlineContextClass = saved;
    TSentenceLayout result;
    // The three layouts lay the items out alike.
    TCountingInlineContext::g_layouts = 0;
    result.Seconds = BestLayoutSeconds(*document);
    result.LayoutsPerItem = double(TCountingInlineContext::g_layouts) / 3 / items;
    return result;
}

constexpr const char* kBlocks = "";
constexpr const char* kFlexRow = "display:flex;flex-wrap:wrap";
constexpr const char* kGrid = "display:grid;grid-template-columns:repeat(10,1fr)";

// 1,000 sentence divs in a wrapping flex row and in a ten-column fr grid against the same divs as
// blocks: the time of each as a factor of the blocks' and the layouts per item.
void BM_FlexAndGridAgainstBlocks(benchmark::State& state) {
    TovikInitialize();
    TSentenceLayout blocks;
    TSentenceLayout flex;
    TSentenceLayout grid;
    for (auto _ : state) {
        blocks = LayOutSentences(kBlocks, 1000);
        flex = LayOutSentences(kFlexRow, 1000);
        grid = LayOutSentences(kGrid, 1000);
    }
    state.counters["blocks ms"] = blocks.Seconds * 1000;
    state.counters["flex/blocks"] = flex.Seconds / std::max(blocks.Seconds, 1e-9);
    state.counters["grid/blocks"] = grid.Seconds / std::max(blocks.Seconds, 1e-9);
    state.counters["block layouts/item"] = blocks.LayoutsPerItem;
    state.counters["flex layouts/item"] = flex.LayoutsPerItem;
    state.counters["grid layouts/item"] = grid.LayoutsPerItem;
}

// 1,000, 2,000 and 4,000 sentence divs in the flex row and in the grid: each doubling as a factor.
void BM_FlexAndGridGrowth(benchmark::State& state) {
    TovikInitialize();
    double flex[3] = {};
    double grid[3] = {};
    for (auto _ : state)
        for (int i = 0; i < 3; ++i) {
            flex[i] = LayOutSentences(kFlexRow, 1000 << i).Seconds;
            grid[i] = LayOutSentences(kGrid, 1000 << i).Seconds;
        }
    state.counters["flex x2"] = flex[1] / std::max(flex[0], 1e-9);
    state.counters["flex x4/x2"] = flex[2] / std::max(flex[1], 1e-9);
    state.counters["grid x2"] = grid[1] / std::max(grid[0], 1e-9);
    state.counters["grid x4/x2"] = grid[2] / std::max(grid[1], 1e-9);
}

BENCHMARK(BM_BuildAndLayoutAgainstParse)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayoutGrowth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParagraphGrowth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableAgainstBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlexAndGridAgainstBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlexAndGridGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NestedShrinkToFit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyFloats)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
