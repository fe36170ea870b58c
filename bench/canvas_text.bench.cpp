// Text width, the layout's hottest call, on the words of a real page: the first HTML page under
// /usr/share/doc with at least 2,000 words, its tags dropped and its text split at white space (at
// most its first 4,000 words).
// Cold measures every word with Pango (the canvas's DoMeasureText); cached measures them through
// the canvas's text-width cache after one pass has filled it (MeasureText). Both report ns per
// word; the cached call should cost well under a tenth of the cold one.
#include "DocFiles.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMinWords = 2000;
constexpr std::size_t kMaxWords = 4000;

// The words of the page's text outside its tags.
std::vector<std::string> PageWords(std::string_view page) {
    std::vector<std::string> words;
    std::string word;
    bool inTag = false;
    for (const char c : page) {
        const bool tagEdge = c == '<' || c == '>';
        if (tagEdge)
            inTag = c == '<';
        if (!tagEdge && !inTag && static_cast<unsigned char>(c) > ' ') {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        for (const std::string& page : ReadDocFiles({".html", ".htm"})) {
            std::vector<std::string> pageWords = PageWords(page);
            if (pageWords.size() < kMinWords)
                continue;
            // Fewer distinct words than a font's cache holds, so the cached pass only hits.
            if (pageWords.size() > kMaxWords)
                pageWords.resize(kMaxWords);
            return pageWords;
        }
        return std::vector<std::string>{};
    }();
    return words;
}

class TBenchCanvas : public TTovikCGCanvas {
public:
    using TTovikCGCanvas::DoMeasureText;
};

uint64_t BodyFont(TTovikCanvas& canvas) {
    TTovikFontDescription descr;
    descr.Init();
    descr.Family = "sans-serif";
    descr.Size = 16;
    TTovikFontMetrics metrics;
    return canvas.CreateFont(descr, metrics);
}

// Measures every word of the page once per iteration with measure(canvas, word, font) and reports
// ns per word; with warm, one pass first fills the canvas's width cache.
template <typename TMeasure>
void MeasureWords(benchmark::State& state, bool warm, TMeasure measure) {
    TovikInitialize();
    const std::vector<std::string>& words = Words();
    if (words.empty()) {
        state.SkipWithError("no HTML page with enough words under /usr/share/doc");
        return;
    }
    TBenchCanvas canvas;
    const uint64_t font = BodyFont(canvas);
    if (warm)
        for (const std::string& word : words)
            canvas.MeasureText(word, font);
    for (auto _ : state)
        for (const std::string& word : words)
            benchmark::DoNotOptimize(measure(canvas, word, font));
    state.counters["ns_per_word"] = benchmark::Counter(
        double(words.size()) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["words"] = double(words.size());
}

void BM_TextWidthCold(benchmark::State& state) {
    MeasureWords(
        state, false,
        [](TBenchCanvas& canvas, const std::string& word, uint64_t font) { return canvas.DoMeasureText(word, font); });
}

void BM_TextWidthCached(benchmark::State& state) {
    MeasureWords(
        state, true,
        [](TBenchCanvas& canvas, const std::string& word, uint64_t font) { return canvas.MeasureText(word, font); });
}

BENCHMARK(BM_TextWidthCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWidthCached)->Unit(benchmark::kMillisecond);

} // namespace
