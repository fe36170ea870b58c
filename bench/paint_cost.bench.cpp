// What painting and the pointer cost against what they show, on made-up pages drawn as tovik-render
// draws them (THtmlPage: the native container and the cairo canvas, 800 x 600 on white). Every
// figure is a ratio of two times measured in the same run (the thread's processor time; the two
// pages painted in turns, the median of the rounds' ratios):
//
// - BM_TranslucentPage: 400 paragraphs with words in spans, painted with every paragraph and span
//   translucent against the same page opaque: "viewport" (the first screen; target at most 1.5)
//   and "whole" (the whole page, as --full paints it; target at most 2).
// - BM_LongPage: 10,000 paragraphs (660,000 elements) against the same page cut to its first 40
//   paragraphs, one screen of content: "viewport" is the first screen's paint of the long page
//   over that of the cut one (target at most 1.2), "deep" the same for a screen half-way down the
//   long page, and "hit/paint" the time to find the element under the pointer over a viewport
//   paint (target at most 0.05). The first paint after the layout is timed apart ("first paint
//   ms"): it also works out the area every box paints, which later paints and hit tests reuse.
// - BM_PanelRepaint: the windowed program's panels (its own style sheet, with dim and detail lines
//   at opacity .7) against the same panels with those lines opaque; target at most 1.3.
// - BM_ZIndexGrowth: n absolutely positioned 10 px squares with n distinct z-indexes (given in a
//   scrambled order) at n = 10,000 and at 4n, in one run: "paint x4" is the whole page's paint at 4n
//   over that at n, "hit x4" the same for finding the element under the pointer (linear growth
//   gives 4; target at most 5); "paint ms" and "hit ms" are the times at n.
// - BM_SharedZIndexGrowth: the same, with half the squares each in a block of its own at one
//   z-index and the other half at distinct z-indexes above them.
// - BM_NestedZIndexGrowth: stacking contexts inside stacking contexts: n positioned boxes of n
//   distinct z-indexes, each holding n positioned squares of n distinct z-indexes, at n = 100 and
//   2n (4 times the squares), as BM_ZIndexGrowth measures them ("paint x4", "hit x4": target at
//   most 5; "paint ms" and "hit ms" at n).
// - BM_NestedOpacityMemory: 500 nested blocks at opacity .99 around a block 3,000 px tall, painted
//   whole at 3,000 x 3,000: "layers MB", the most the open opacity groups held (at most the
//   canvas's bound, "bound MB"), and "peak RSS MB", the process's peak resident memory, which is
//   the page's when the benchmark runs alone (--benchmark_filter=BM_NestedOpacityMemory; target
//   at most 1,024).
// - BM_PngWrite: the whole picture of BM_TranslucentPage's opaque page written by the PNG writer
//   that tovik-render streams its strips into (RasterWritePng writes through it) against libpng's
//   simplified writer (png_image_write_to_memory): "time" and "size" (target at most 1 for both).
#include "GUI.SharedStyle.h"
#include "HtmlPage.h"
#include "Platform.Raster.h"
#include "ThreadTime.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"
#include "Tovik.RenderNode.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Seconds of the thread's processor time since start (a ThreadSeconds()), which the other work of a
// shared machine disturbs less than the wall clock.
double Seconds(double start) {
    return ThreadSeconds() - start;
}

// A page laid out once on its own canvas.
struct TLaidOutPage {
    TTovikCGCanvas Canvas;
    THtmlPage Page{Canvas, "", false};

    // The first paint after a layout also works out where every box paints; it is timed apart.
    double FirstPaint = 0;

    explicit TLaidOutPage(const std::string& html) {
        Page.Load(html, kWidth, kHeight);
        Page.Layout();
        FirstPaint = PaintSeconds(kHeight, 1);
    }

    // Seconds for one paint of height rows from the page's top (from y down, as the view paints a
    // scrolled page), the average of repeat paints.
    double PaintSeconds(int32_t height, int repeat, float y = 0) {
        const double start = ThreadSeconds();
        for (int i = 0; i < repeat; ++i) {
            Canvas.BeginOffscreen(kWidth, height, TTovikWebColor::Create(255, 255, 255, 255));
            const TTovikPosition clip{0, 0, float(kWidth), float(height)};
            Page.Document->Draw(0, 0, -y, &clip);
            Canvas.EndOffscreen();
        }
        return Seconds(start) / repeat;
    }
};

// The paint of height rows of page (from y down) against that of other (from otherY), in turns of
// repeat paints each: the median of the rounds' ratios, so that neither page pays for the
// other's warming of the caches, and a burst of other work on the machine moves one round only.
double PaintRatio(TLaidOutPage& page, TLaidOutPage& other, int32_t height, int rounds, int repeat, float y = 0,
                  float otherY = 0) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double mine = 0, theirs = 0;
        // Which of the two goes first alternates.
        if (round % 2 == 0) {
            mine = page.PaintSeconds(height, repeat, y);
            theirs = other.PaintSeconds(height, repeat, otherY);
        } else {
            theirs = other.PaintSeconds(height, repeat, otherY);
            mine = page.PaintSeconds(height, repeat, y);
        }
        ratios.push_back(mine / theirs);
    }
    return Median(ratios);
}

// Paragraphs of words, some of them in spans (and a link), with extra style.
std::string Paragraphs(int count, const std::string& style) {
    std::string html = "<!doctype html><style>body{margin:8px;font:14px/1.4 sans-serif}" + style + "</style>";
    for (int i = 0; i < count; ++i)
        html += "<p>Paragraph " + std::to_string(i) +
                " has <span>a few words</span> in spans and <a href='#p'>a link</a> among plain words that run on "
                "to fill a second line of the page at this width, <span>and some more</span>.</p>";
    return html;
}

void BM_TranslucentPage(benchmark::State& state) {
    TovikInitialize();
    TLaidOutPage opaque(Paragraphs(400, ""));
    TLaidOutPage translucent(Paragraphs(400, "p,span,a{opacity:.5}"));
    const int32_t whole = int32_t(std::min<int64_t>(opaque.Page.FullHeight(), kPageMaxSide));
    double viewport = 0, wholeRatio = 0;
    for (auto _ : state) {
        viewport = PaintRatio(translucent, opaque, kHeight, 10, 4);
        wholeRatio = PaintRatio(translucent, opaque, whole, 4, 1);
    }
    state.counters["viewport"] = viewport;
    state.counters["whole"] = wholeRatio;
    state.counters["page height"] = whole;
}
BENCHMARK(BM_TranslucentPage)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LongPage(benchmark::State& state) {
    TovikInitialize();
    TLaidOutPage longPage(Paragraphs(10000, ""));
    TLaidOutPage firstScreen(Paragraphs(40, ""));
    const float middle = longPage.Page.Document->Height() / 2;
    double viewport = 0, deep = 0, hit = 0, paint = 0;
    std::size_t elements = longPage.Page.Document->Elements.size();
    for (auto _ : state) {
        paint = longPage.PaintSeconds(kHeight, 20);
        viewport = PaintRatio(longPage, firstScreen, kHeight, 10, 4);
        deep = PaintRatio(longPage, firstScreen, kHeight, 10, 4, middle);
        // The pointer moving over the first screen, as the view asks on every move.
        const TTovikRenderNode& root = *longPage.Page.Document->RootRender;
        constexpr int kMoves = 200;
        const double start = ThreadSeconds();
        for (int i = 0; i < kMoves; ++i) {
            const float x = float(10 + i * 3 % 700);
            const float y = float(20 + i * 7 % 560);
            benchmark::DoNotOptimize(root.GetElementByPoint(nullptr, nullptr, x, y, x, y));
        }
        hit = Seconds(start) / kMoves;
    }
    state.counters["elements"] = double(elements);
    state.counters["first paint ms"] = longPage.FirstPaint * 1000;
    state.counters["paint ms"] = paint * 1000;
    state.counters["viewport"] = viewport;
    state.counters["deep"] = deep;
    state.counters["hit/paint"] = hit / paint;
}
BENCHMARK(BM_LongPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// Panels as the windowed program shows them: a head, dim and detail lines, a note.
std::string Panels(bool translucent) {
    std::string css = TokenCss() + BaseCss();
    if (!translucent)
        css += ".dim,.detail{opacity:1}";
    std::string html = "<!doctype html><style>" + css + "</style><body style='margin:12px'>";
    for (int i = 0; i < 8; ++i)
        html += "<div class=row><div><div class=name>Browser " + std::to_string(i) +
                "</div><div class=dim>~/Library/Caches/Browser/Profile " + std::to_string(i) +
                "</div><div class=detail>Redirected to /Volumes/RAMDisk/Browser " + std::to_string(i) +
                ", 1.2 GB in 3,456 files</div></div></div>";
    return html;
}

void BM_PanelRepaint(benchmark::State& state) {
    TovikInitialize();
    TLaidOutPage dim(Panels(true));
    TLaidOutPage plain(Panels(false));
    double ratio = 0;
    for (auto _ : state)
        ratio = PaintRatio(dim, plain, kHeight, 10, 10);
    state.counters["dim/plain"] = ratio;
}
BENCHMARK(BM_PanelRepaint)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reports how a whole-page paint and a pointer query (moves points, the i-th at point(i)) grow from
// the small page to the large one: the median ratio of four rounds ("paint x4", "hit x4") and the
// small page's times.
template <typename TPoint>
void ReportPaintAndHitGrowth(benchmark::State& state, TLaidOutPage& small, TLaidOutPage& large, int moves,
                             TPoint point) {
    const auto paint = [](TLaidOutPage& page) {
        return page.PaintSeconds(int32_t(std::min<int64_t>(page.Page.FullHeight(), kPageMaxSide)), 1);
    };
    const auto hit = [moves, &point](TLaidOutPage& page) {
        const TTovikRenderNode& root = *page.Page.Document->RootRender;
        const double start = ThreadSeconds();
        for (int i = 0; i < moves; ++i) {
            const auto [x, y] = point(i);
            benchmark::DoNotOptimize(root.GetElementByPoint(nullptr, nullptr, x, y, x, y));
        }
        return Seconds(start) / moves;
    };
    std::vector<double> paintRatios, hitRatios;
    double paintSmall = 0, hitSmall = 0;
    for (auto _ : state)
        for (int round = 0; round < 4; ++round) {
            paintSmall = paint(small);
            paintRatios.push_back(paint(large) / paintSmall);
            hitSmall = hit(small);
            hitRatios.push_back(hit(large) / hitSmall);
        }
    state.counters["paint x4"] = Median(paintRatios);
    state.counters["hit x4"] = Median(hitRatios);
    state.counters["paint ms"] = paintSmall * 1000;
    state.counters["hit ms"] = hitSmall * 1000;
}

// n absolutely positioned squares of 10 px in rows of 80, box i at z-index (37 i + 11) mod n.
// With shared, the first half of them are each wrapped in a block of their own and share
// z-index 0 (one layer walking down to n / 2 boxes through n / 2 blocks), the other half above
// them at z-indexes 1 to n / 2.
std::string ZIndexSquares(int n, bool shared = false) {
    std::string html = "<!doctype html><body style='margin:0'>";
    for (int i = 0; i < n; ++i) {
        const bool wrapped = shared && i < n / 2;
        const int z = !shared ? (i * 37 + 11) % n : wrapped ? 0 : (i * 37 + 11) % (n - n / 2) + 1;
        html += std::string(wrapped ? "<div>" : "") +
                "<div style='position:absolute;width:10px;height:10px;left:" + std::to_string(i % 80 * 10) +
                "px;top:" + std::to_string(i / 80 * 10) + "px;z-index:" + std::to_string(z) + ";background:rgb(" +
                std::to_string(i % 256) + ",0,0)'></div>" + (wrapped ? "</div>" : "");
    }
    return html;
}

void ZIndexGrowth(benchmark::State& state, bool shared) {
    TovikInitialize();
    constexpr int kBoxes = 10000;
    TLaidOutPage small(ZIndexSquares(kBoxes, shared));
    TLaidOutPage large(ZIndexSquares(4 * kBoxes, shared));
    // Points over the rows of boxes both pages have.
    ReportPaintAndHitGrowth(state, small, large, 50,
                            [](int i) { return std::pair(float(5 + i * 37 % 800), float(i * 53 % 300)); });
}

void BM_ZIndexGrowth(benchmark::State& state) {
    ZIndexGrowth(state, false);
}
BENCHMARK(BM_ZIndexGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SharedZIndexGrowth(benchmark::State& state) {
    ZIndexGrowth(state, true);
}
BENCHMARK(BM_SharedZIndexGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// n absolutely positioned boxes of 80 px in rows of 10, each holding n absolutely positioned 8 px
// squares in rows of 10; both levels take n distinct z-indexes in a scrambled order.
std::string NestedZIndexSquares(int n) {
    std::string html = "<!doctype html><body style='margin:0'>";
    for (int i = 0; i < n; ++i) {
        html += "<div style='position:absolute;width:80px;height:80px;left:" + std::to_string(i % 10 * 80) +
                "px;top:" + std::to_string(i / 10 * 80) + "px;z-index:" + std::to_string((i * 37 + 11) % n) + "'>";
        for (int j = 0; j < n; ++j)
            html += "<div style='position:absolute;width:8px;height:8px;left:" + std::to_string(j % 10 * 8) +
                    "px;top:" + std::to_string(j / 10 * 8 % 80) + "px;z-index:" + std::to_string((j * 41 + 7) % n) +
                    ";background:rgb(" + std::to_string(j % 256) + "," + std::to_string(i % 256) + ",0)'></div>";
        html += "</div>";
    }
    return html;
}

void BM_NestedZIndexGrowth(benchmark::State& state) {
    TovikInitialize();
    constexpr int kBoxes = 100;
    TLaidOutPage small(NestedZIndexSquares(kBoxes));
    TLaidOutPage large(NestedZIndexSquares(2 * kBoxes));
    // Points over the outer boxes both pages have.
    ReportPaintAndHitGrowth(state, small, large, 200,
                            [](int i) { return std::pair(float(3 + i * 37 % 800), float(1 + i * 53 % 800)); });
}
BENCHMARK(BM_NestedZIndexGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NestedOpacityMemory(benchmark::State& state) {
    TovikInitialize();
    constexpr int kLevels = 500;
    constexpr int32_t kSide = 3000;
    std::string html = "<!doctype html><body style='margin:0'>";
    for (int i = 0; i < kLevels; ++i)
        html += "<div style='opacity:.99'>";
    html += "<div style='height:3000px;background:red'></div>";
    for (int i = 0; i < kLevels; ++i)
        html += "</div>";
    TTovikCGCanvas canvas;
    THtmlPage page{canvas, "", false};
    page.Load(html, kSide, kSide);
    page.Layout();
    double layers = 0;
    for (auto _ : state) {
        canvas.BeginOffscreen(kSide, kSide, TTovikWebColor::Create(255, 255, 255, 255));
        const TTovikPosition clip{0, 0, float(kSide), float(kSide)};
        page.Document->Draw(0, 0, 0, &clip);
        layers = canvas.PeakGroupBytes();
        canvas.EndOffscreen();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    constexpr double kMegabyte = 1024.0 * 1024;
    state.counters["layers MB"] = layers / kMegabyte;
    state.counters["bound MB"] = TTovikCGCanvas::kMaxOpenGroupBytes / kMegabyte;
    state.counters["peak RSS MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_NestedOpacityMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The picture of the first height rows of the page as straight RGBA rows.
std::vector<uint8_t> PageRgba(TLaidOutPage& page, int32_t height) {
    std::vector<uint8_t> rgba(std::size_t(kWidth) * std::size_t(height) * 4);
    page.Canvas.BeginOffscreen(kWidth, height, TTovikWebColor::Create(255, 255, 255, 255));
    const TTovikPosition clip{0, 0, float(kWidth), float(height)};
    page.Page.Document->Draw(0, 0, 0, &clip);
    void* pixels = nullptr;
    int32_t width = 0, rows = 0, stride = 0;
    if (page.Canvas.LockOffscreenPixels(pixels, width, rows, stride) && pixels != nullptr) {
        for (int32_t row = 0; row < std::min(rows, height); ++row)
            RasterBgraRowToRgba(static_cast<const uint8_t*>(pixels) + std::size_t(row) * std::size_t(stride),
                                rgba.data() + std::size_t(row) * kWidth * 4, std::min(width, kWidth));
        page.Canvas.UnlockOffscreenPixels(pixels);
    }
    page.Canvas.EndOffscreen();
    return rgba;
}

void BM_PngWrite(benchmark::State& state) {
    TovikInitialize();
    TLaidOutPage page(Paragraphs(400, ""));
    const int32_t height = int32_t(std::min<int64_t>(page.Page.FullHeight(), kPageMaxSide));
    const std::vector<uint8_t> rgba = PageRgba(page, height);
    std::vector<uint8_t> ours, theirs(rgba.size() + 65536);
    png_alloc_size_t theirSize = 0;
    std::vector<double> ratios;
    for (auto _ : state)
        for (int round = 0; round < 4; ++round) {
            double start = ThreadSeconds();
            RasterWritePng(rgba.data(), rgba.size(), kWidth, height, ours);
            const double mine = Seconds(start);
            start = ThreadSeconds();
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            image.width = png_uint_32(kWidth);
            image.height = png_uint_32(height);
            image.format = PNG_FORMAT_RGBA;
            theirSize = theirs.size();
            if (!png_image_write_to_memory(&image, theirs.data(), &theirSize, 0, rgba.data(), 0, nullptr)) {
                state.SkipWithError("libpng's simplified writer failed");
                return;
            }
            ratios.push_back(mine / Seconds(start));
        }
    state.counters["time"] = Median(ratios);
    state.counters["size"] = double(ours.size()) / double(std::max<png_alloc_size_t>(theirSize, 1));
    state.counters["KB"] = double(ours.size()) / 1024;
}
BENCHMARK(BM_PngWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
