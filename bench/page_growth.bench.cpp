// How the cost of a page grows with its size, on the pages an attacker writes to make it grow
// faster than the page: each page is built and laid out as tovik-render does (THtmlPage over the
// native container and the cairo canvas, at 800 x 600), at a size n and at four times n, in one
// run. Linear growth gives a factor of 4; the target is at most 5.
//
// The pages: one table row of n cells; n siblings under :nth-child(2n+1) and :nth-last-child(3n)
// rules; one counter stepped by n siblings, each showing it in a ::before; n siblings stepping n
// counter names (the counters alone, whose work is names x siblings by definition: its factor is
// reported for the record, 16 being what the page asks for); and n rules that all match each of
// n elements (the cascade alone is elements x rules, so the factor is reported with the heap the
// document holds, which must grow with the rules and elements, not with their product); n siblings
// under a subsequent-sibling rule whose left part nothing matches, and a chain of two; n siblings
// under :nth-child(2n+1 of .k); n paragraphs that each take a custom property that :root doubled 14
// times (the memory is the point: the paragraphs share one substituted list); n body tags each
// bringing a new attribute; n @font-face rules of one family whose fonts all fail; n empty inline
// boxes on one line.
//
// BM_PageGrowth/<page> reports "ms" (build and layout at n, the thread's CPU time, best of the
// iterations), "x4" (the same at 4n against n) and, where the page's memory is the point, "MB" and
// "MB x4" (the heap the built document holds, from the allocator's statistics).
#include "HtmlPage.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

namespace {

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::string Repeat(std::string_view text, int count) {
    std::string result;
    result.reserve(text.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

struct TGrowthPage {
    const char* name;
    int n;
    bool memory;
    std::function<std::string(int)> make;
};

const TGrowthPage kPages[] = {
    {"table row of cells", 5000, false,
     [](int n) { return "<table><tr>" + Repeat("<td>x</td>", n) + "</tr></table>"; }},
    {"nth-child", 10000, false,
     [](int n) {
         return "<style>p:nth-child(2n+1){color:red} p:nth-last-child(3n){color:blue}</style><div>" +
                Repeat("<p>x</p>", n) + "</div>";
     }},
    {"one counter", 10000, false,
     [](int n) {
         return "<style>div{counter-reset:c} p{counter-increment:c} p::before{content:counter(c)}</style><div>" +
                Repeat("<p>x</p>", n) + "</div>";
     }},
    {"counter names x siblings", 250, false,
     [](int n) {
         std::string names;
         for (int i = 0; i < n; ++i)
             names += " c" + std::to_string(i);
         return "<style>p{counter-increment:" + names + "}</style>" + Repeat("<p>x</p>", n);
     }},
    {"rules x elements", 500, true,
     [](int n) {
         std::string rules;
         for (int i = 0; i < n; ++i)
             rules += "p{margin-left:" + std::to_string(i) + "px}";
         return "<style>" + rules + "</style>" + Repeat("<p>x</p>", n);
     }},
    {".q ~ li, no .q", 5000, false,
     [](int n) { return "<style>.q ~ li{color:red}</style><ul>" + Repeat("<li>x</li>", n) + "</ul>"; }},
    {".q ~ li ~ li, no .q", 500, false,
     [](int n) { return "<style>.q ~ li ~ li{color:red}</style><ul>" + Repeat("<li>x</li>", n) + "</ul>"; }},
    {"nth-child(2n+1 of .k)", 5000, false,
     [](int n) {
         return "<style>li:nth-child(2n+1 of .k){color:red}</style><ul>" + Repeat("<li class=k>x</li>", n) + "</ul>";
     }},
    {"custom property doubled 14 times", 400, true,
     [](int n) {
         std::string root = ":root{--a0:x";
         for (int i = 1; i <= 14; ++i)
             root += ";--a" + std::to_string(i) + ":var(--a" + std::to_string(i - 1) + ") var(--a" +
                     std::to_string(i - 1) + ")";
         return "<style>" + root + "} p{--b:var(--a14)}</style>" + Repeat("<p>x</p>", n);
     }},
    {"repeated body tags", 20000, false,
     [](int n) {
         std::string tags;
         for (int i = 0; i < n; ++i)
             tags += "<body a" + std::to_string(i) + "=1>";
         return tags + "x";
     }},
    {"font faces of one family", 10000, false,
     [](int n) {
         std::string rules;
         for (int i = 0; i < n; ++i)
             rules += "@font-face{font-family:f;src:url(missing" + std::to_string(i) + ".ttf)}";
         return "<style>" + rules + "</style><p style='font-family:f'>x</p>";
     }},
    {"empty inline boxes", 10000, false, [](int n) { return Repeat("<b></b>", n); }},
};

struct TMeasure {
    double seconds = 1e30;
    double heldMb = 0;
};

void Measure(TTovikCGCanvas& canvas, const std::string& html, TMeasure& best) {
    THtmlPage page(canvas, "", false);
    const std::size_t before = mallinfo2().uordblks;
    const double start = ThreadSeconds();
    page.Load(html, 800, 600);
    page.Layout();
    best.seconds = std::min(best.seconds, ThreadSeconds() - start);
    best.heldMb = double(mallinfo2().uordblks - std::min(before, mallinfo2().uordblks)) / (1 << 20);
}

void BM_PageGrowth(benchmark::State& state) {
    TovikInitialize();
    const TGrowthPage& growth = kPages[state.range(0)];
    state.SetLabel(growth.name);
    const std::string small = growth.make(growth.n);
    const std::string large = growth.make(growth.n * 4);
    TTovikCGCanvas canvas;
    TMeasure atN, at4N;
    for (auto _ : state) {
        Measure(canvas, small, atN);
        Measure(canvas, large, at4N);
    }
    state.counters["n"] = growth.n;
    state.counters["ms"] = atN.seconds * 1000;
    state.counters["x4"] = at4N.seconds / std::max(atN.seconds, 1e-9);
    if (growth.memory) {
        state.counters["MB"] = atN.heldMb;
        state.counters["MB x4"] = at4N.heldMb / std::max(atN.heldMb, 1e-9);
    }
}
BENCHMARK(BM_PageGrowth)->DenseRange(0, int(std::size(kPages)) - 1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
