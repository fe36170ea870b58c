// The view core's costs on the layout benchmark's largest page, headless, in an 800 x 600 view on
// the cairo canvas: (a) one paint of the viewport from the existing layout; (b) one 40 px wheel
// step down the page followed by its paint, reported as (b) / (a) (target at most 1: a scroll never
// relays out and draws only what meets the clip); and one animation tick with 50 animated elements
// below the view, reported as tick / (a) (target at most 0.05: frames out of view repaint nothing).
// The paint (a) repaints one screen whose text is already shaped, where each step brings new text
// into view; so the steps are also set against (c), a second view of the page moved to the same
// positions by setting its scroll position and painted, whose text is as cold: "step/scrolled" is
// (b) / (c), and "wheel/paint" the wheel handler alone (before the paint) over (a).
#include "DocFiles.h"
#include "ThreadTime.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlView.Core.h"
#include "Tovik.Init.h"
#include "Tovik.RenderNode.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Seconds of the thread's processor time since start (a ThreadSeconds()), which the other work of a
// shared machine disturbs less than the wall clock.
double Seconds(double start) {
    return ThreadSeconds() - start;
}

// A cursor whose frame changes at every tick.
class TEveryTickCursor : public TTovikAnimationCursorBase {
public:
    using TTovikAnimationCursorBase::TTovikAnimationCursorBase;
    uint64_t Due = 0;
    bool Tick(uint64_t nowMs) override {
        Due = nowMs + 16;
        return true;
    }
    uint64_t DueMs() const override { return Due; }

protected:
    void DoResume(uint64_t) override {}
};

// A core showing the page in an 800 x 600 view of an image surface.
struct TViewBench {
    TTovikCGCanvas Canvas;
    uint64_t Now = 1;
    TTovikHtmlViewCore Core{&Canvas, {}, [this] { return Now; }};
    TCairoSurface Surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)};
    int Invalidates = 0;

    explicit TViewBench(const TDocFile& page) {
        Core.HostGetViewWidth = [] { return float(kWidth); };
        Core.HostGetViewHeight = [] { return float(kHeight); };
        Core.HostGetScaleFactor = [] { return 1.0f; };
        Core.HostGetBackgroundColor = [] { return TTovikWebColor::Create(255, 255, 255, 255); };
        Core.HostInvalidate = [this] { ++Invalidates; };
        Core.HostInvalidateRect = [this](const TTovikPosition&) { ++Invalidates; };
        Canvas.SetViewSize(kWidth, kHeight, 1);
        Core.LoadFromString(page.Text, page.Path.string());
        Paint();
    }
    void Paint() {
        const TCairo cr(cairo_create(Surface.get()));
        Core.HandlePaint(reinterpret_cast<uint64_t>(cr.get()), TTovikPosition::Create(0, 0, kWidth, kHeight));
    }
};

void BM_ViewPaintScrollAndTick(benchmark::State& state) {
    TovikInitialize();
    const std::vector<TDocFile> pages = ReadDocFilesUnder("/usr/share/doc", {".html", ".htm"}, kMaxSample);
    if (pages.empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    const TDocFile& largest = *std::max_element(
        pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.Text.size() < b.Text.size(); });
    TViewBench view(largest);
    TTovikHtmlViewCore& core = view.Core;
    TViewBench scrolled(largest);

    // Fifty elements laid out below the view, each with an animation that changes at every tick.
    std::vector<TTovikElement*> owners;
    for (const auto& element : core.Document->Elements) {
        const TTovikRenderNode* item = element->GetRenderItem();
        if (item == nullptr)
            continue;
        const TTovikPosition box = item->AbsolutePos();
        if (box.Y > 2 * kHeight && box.Width > 0 && box.Height > 0)
            owners.push_back(element.get());
        if (owners.size() == 50)
            break;
    }
    for (TTovikElement* owner : owners)
        core.AddAnimationCursor(std::make_unique<TEveryTickCursor>(owner));

    double paintSeconds = 0;
    double stepSeconds = 0;
    double wheelSeconds = 0;
    double scrolledSeconds = 0;
    double tickSeconds = 0;
    int64_t paints = 0;
    int64_t steps = 0;
    int64_t ticks = 0;
    int64_t tickInvalidates = 0;
    for (auto _ : state) {
        core.SetScrollY(0);
        view.Paint();
        double start = ThreadSeconds();
        for (int i = 0; i < 20; ++i)
            view.Paint();
        paintSeconds += Seconds(start);
        paints += 20;

        // Wheel notches down the page, each painted, until the end or 200 steps; the second view
        // paints the same positions. Which of the two paints first alternates, so that neither
        // always finds the process's glyph caches warmed by the other.
        scrolled.Core.SetScrollY(0);
        scrolled.Paint();
        for (int i = 0; i < 200; ++i) {
            const float before = core.ScrollY;
            start = ThreadSeconds();
            core.HandleMouseWheel(-120, false, 400, 300);
            const double wheel = Seconds(start);
            const auto paintStep = [&] {
                const double paintStart = ThreadSeconds();
                view.Paint();
                stepSeconds += wheel + Seconds(paintStart);
            };
            const auto paintScrolled = [&] {
                const double paintStart = ThreadSeconds();
                scrolled.Core.SetScrollY(core.ScrollY);
                scrolled.Paint();
                scrolledSeconds += Seconds(paintStart);
            };
            if (i % 2 == 0) {
                paintStep();
                paintScrolled();
            } else {
                paintScrolled();
                paintStep();
            }
            wheelSeconds += wheel;
            ++steps;
            if (core.ScrollY == before)
                break;
        }

        core.SetScrollY(0);
        view.Invalidates = 0;
        start = ThreadSeconds();
        for (int i = 0; i < 100; ++i) {
            view.Now += 16;
            core.DoAnimationTick();
        }
        tickSeconds += Seconds(start);
        ticks += 100;
        tickInvalidates += view.Invalidates;
    }
    const double paint = paintSeconds / double(std::max<int64_t>(paints, 1));
    state.counters["KB"] = double(largest.Text.size()) / 1024;
    state.counters["page height"] = core.DocumentHeight;
    state.counters["paint ms"] = paint * 1000;
    state.counters["step/paint"] = stepSeconds / double(std::max<int64_t>(steps, 1)) / paint;
    state.counters["step/scrolled"] = stepSeconds / std::max(scrolledSeconds, 1e-9);
    state.counters["wheel/paint"] = wheelSeconds / double(std::max<int64_t>(steps, 1)) / paint;
    state.counters["tick/paint"] = tickSeconds / double(std::max<int64_t>(ticks, 1)) / paint;
    state.counters["animated"] = double(owners.size());
    state.counters["tick repaints"] = double(tickInvalidates);
}

} // namespace

BENCHMARK(BM_ViewPaintScrollAndTick)->Unit(benchmark::kMillisecond)->Iterations(3);
