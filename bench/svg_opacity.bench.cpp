// Translucent shapes in SVG pictures, as desktop wallpapers draw them: a generated 1920 x 1080
// picture of 1,000 shapes (paths, circles, ellipses and rectangles; most filled, some stroked, some
// both) each with an opacity attribute, drawn by the SVG renderer onto the cairo canvas, off screen,
// against the same picture with the opacity attributes removed. The figure is a ratio of two times
// measured in the same run (the thread's processor time; the two pictures drawn in turns, the
// median of the rounds' ratios):
//
// - BM_TranslucentShapes: "translucent/opaque", target at most 1.2. Beside it, "grouped/opaque":
//   the same translucent shapes each inside a group element of that opacity, which is painted
//   through a group of the whole canvas, what every translucent shape cost before shapes were
//   drawn without one.
#include "ThreadTime.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int kShapes = 1000;

// A small generator of the same numbers in every run.
class TNumbers {
public:
    // A number from 0 up to (not including) limit.
    int Below(int limit) {
        m_state = m_state * 6364136223846793005u + 1442695040888963407u;
        return int((m_state >> 33) % uint64_t(limit));
    }

private:
    uint64_t m_state = 20261217;
};

enum TOpacity { toNone, toShapes, toGroups };

// The picture: no opacity, an opacity attribute on every shape, or every shape inside a group
// element with that opacity attribute.
std::string Picture(TOpacity opacity) {
    const bool translucent = opacity != toNone;
    TNumbers n;
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1920' height='1080' viewBox='0 0 1920 1080'>"
                      "<rect width='1920' height='1080' fill='#1b2a4a'/>";
    char shape[512];
    for (int i = 0; i < kShapes; ++i) {
        const int x = n.Below(kWidth), y = n.Below(kHeight), size = 5 + n.Below(120);
        char paint[160];
        const int kind = n.Below(10);
        const int red = n.Below(256), green = n.Below(256), blue = n.Below(256);
        if (kind < 8)
            std::snprintf(paint, sizeof paint, "fill='#%02x%02x%02x'", red, green, blue);
        else if (kind == 8)
            std::snprintf(paint, sizeof paint, "fill='none' stroke='#%02x%02x%02x' stroke-width='%d'", red, green, blue,
                          1 + n.Below(6));
        else
            std::snprintf(paint, sizeof paint, "fill='#%02x%02x%02x' stroke='#ffffff' stroke-width='%d'", red, green,
                          blue, 1 + n.Below(4));
        char attribute[32] = "";
        if (translucent)
            std::snprintf(attribute, sizeof attribute, " opacity='0.%d'", 1 + n.Below(9));
        const char* own = opacity == toShapes ? attribute : "";
        switch (i % 4) {
        case 0:
            std::snprintf(shape, sizeof shape, "<circle cx='%d' cy='%d' r='%d' %s%s/>", x, y, size, paint, own);
            break;
        case 1:
            std::snprintf(shape, sizeof shape, "<ellipse cx='%d' cy='%d' rx='%d' ry='%d' %s%s/>", x, y, size,
                          size / 2 + 2, paint, own);
            break;
        case 2:
            std::snprintf(shape, sizeof shape, "<rect x='%d' y='%d' width='%d' height='%d' rx='4' %s%s/>", x, y,
                          size * 2, size, paint, own);
            break;
        default:
            std::snprintf(shape, sizeof shape, "<path d='M%d %d c%d %d %d %d %d %d s%d %d %d %d z' %s%s/>", x, y, size,
                          -size / 2, size * 2, size / 3, size, size, -size, size / 2, -size, -size, paint, own);
            break;
        }
        if (opacity == toGroups)
            svg += std::string("<g") + attribute + ">" + shape + "</g>";
        else
            svg += shape;
        // The opaque picture draws the same numbers, so that both hold the same shapes.
        if (!translucent)
            n.Below(9);
    }
    return svg + "</svg>";
}

// A picture parsed once on its own canvas.
struct TPicture {
    TTovikCGCanvas Canvas;
    TTovikSvgCanvasRenderer Renderer{Canvas};

    explicit TPicture(const std::string& svg) {
        float width = 0, height = 0;
        Renderer.ParseSvg(svg, width, height);
    }

    // Seconds for one drawing of the whole picture, the average of repeat drawings.
    double DrawSeconds(int repeat) {
        const double start = ThreadSeconds();
        for (int i = 0; i < repeat; ++i) {
            Canvas.BeginOffscreen(kWidth, kHeight, TTovikWebColor::Transparent());
            Renderer.RenderToRect(0, 0, float(kWidth), float(kHeight));
            Canvas.EndOffscreen();
        }
        return (ThreadSeconds() - start) / repeat;
    }
};

// The drawing of picture against that of other, in turns of two drawings each: the median of the
// rounds' ratios, so that neither pays for the other's warming of the caches.
double DrawRatio(TPicture& picture, TPicture& other, int rounds) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // Which of the two goes first alternates.
        double mine = 0, theirs = 0;
        if (round % 2 == 0) {
            mine = picture.DrawSeconds(2);
            theirs = other.DrawSeconds(2);
        } else {
            theirs = other.DrawSeconds(2);
            mine = picture.DrawSeconds(2);
        }
        ratios.push_back(mine / theirs);
    }
    return Median(ratios);
}

void BM_TranslucentShapes(benchmark::State& state) {
    TovikInitialize();
    TPicture translucent(Picture(toShapes));
    TPicture grouped(Picture(toGroups));
    TPicture opaque(Picture(toNone));
    double shapes = 0, groups = 0;
    for (auto _ : state) {
        shapes = DrawRatio(translucent, opaque, 8);
        groups = DrawRatio(grouped, opaque, 4);
    }
    state.counters["translucent/opaque"] = shapes;
    state.counters["grouped/opaque"] = groups;
    state.counters["opaque ms"] = opaque.DrawSeconds(2) * 1000;
}
BENCHMARK(BM_TranslucentShapes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
