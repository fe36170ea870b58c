// The CSS value parsers on values of the usual shape, in values per second: lengths (keywords,
// plain lengths, calc() and min()/max()/clamp()), colours (names, hexadecimal forms and the colour
// functions) and background images with gradients; the property dispatch, which finds each
// declaration's grammar by its property id, alone and with the values read and stored; and the
// resolution of lengths against a base, which layout runs for nearly every box. Values are
// tokenized once beforehand, as declarations hand them over.
#include "Tovik.CssParser.h"
#include "Tovik.Gradient.h"
#include "Tovik.Init.h"
#include "Tovik.Style.h"

#include <benchmark/benchmark.h>

#include <string_view>
#include <utility>
#include <vector>

namespace {

TTovikCssTokenList Values(std::string_view text) {
    return TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
}

struct TEngine {
    TEngine() { TovikInitialize(); }
};

void Init() {
    static TEngine g_engine;
}

void BM_ParseLengths(benchmark::State& state) {
    Init();
    const TTovikCssTokenList tokens =
        Values("auto 0 12px 1.5em 50% -3rem 100vw 2in calc(100% - 2rem) calc((10px + 5%) * 2) "
               "min(100%, 40rem) max(1px, 2%, 3px + 4%) clamp(1rem, 2.5vw, 2rem) none fit-content 10qq");
    for (auto _ : state)
        for (const TTovikCssToken& token : tokens) {
            TTovikCssLength length;
            benchmark::DoNotOptimize(TovikParseCssLength(&token, length, 3, "auto;none;fit-content"));
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(BM_ParseLengths);

void BM_ParseColors(benchmark::State& state) {
    Init();
    const TTovikCssTokenList tokens = Values("red #0b6bcb #fff8 transparent currentColor rgb(8 80 152) "
                                             "rgba(0, 0, 0, .5) hsl(210 9% 45%) hsla(120deg, 100%, 25%, 50%)");
    for (auto _ : state)
        for (const TTovikCssToken& token : tokens) {
            TTovikWebColor color;
            benchmark::DoNotOptimize(TovikParseCssColor(&token, color));
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(BM_ParseColors);

void BM_ParseBgImages(benchmark::State& state) {
    Init();
    const TTovikCssTokenList tokens =
        Values("none url(img/noise.png) linear-gradient(to right, #fff 0, rgba(255, 255, 255, 0) 40%) "
               "linear-gradient(135deg in oklch, red 10% 20%, 50%, blue) "
               "radial-gradient(circle 40px at top left, #0b6bcb, transparent) "
               "repeating-conic-gradient(from 45deg at 25% 75%, red 0 10%, blue 10% 20%)");
    for (auto _ : state)
        for (const TTovikCssToken& token : tokens)
            benchmark::DoNotOptimize(TovikParseBgImage(&token));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * tokens.size()));
}
BENCHMARK(BM_ParseBgImages);

// Whether the dispatch has a grammar, for every known property id: the lookup alone.
void BM_DispatchLookup(benchmark::State& state) {
    Init();
    for (auto _ : state)
        for (int32_t id = 0; id < kTovikKnownIdCount; ++id)
            benchmark::DoNotOptimize(TTovikStyle::IsDispatchedProperty(id));
    state.SetItemsProcessed(state.iterations() * kTovikKnownIdCount);
}
BENCHMARK(BM_DispatchLookup);

// Declarations of the usual shape, as property name and value.
constexpr std::pair<std::string_view, std::string_view> kDeclarations[] = {
    {"display", "block"},
    {"box-sizing", "border-box"},
    {"margin", "0 auto"},
    {"padding", "4px 8px"},
    {"width", "50%"},
    {"max-width", "none"},
    {"top", "0"},
    {"z-index", "2"},
    {"color", "#333"},
    {"background-color", "white"},
    {"font-size", "14px"},
    {"font-weight", "bold"},
    {"line-height", "1.4"},
    {"text-align", "center"},
    {"white-space", "nowrap"},
    {"border", "1px solid #ccc"},
    {"border-radius", "4px"},
    {"opacity", ".5"},
    {"flex", "1 1 auto"},
    {"cursor", "pointer"},
};

// kDeclarations read and stored into a declaration block, emptied every round.
void BM_DispatchDeclarations(benchmark::State& state) {
    Init();
    std::vector<std::pair<int32_t, TTovikCssTokenList>> declarations;
    for (const auto& [name, value] : kDeclarations) {
        const int32_t id = TovikId(name);
        TTovikCssTokenList tokens = TovikCssNormalizeStr(value, kTovikCssNormalizeComponentize);
        TovikPrepareValueTokens(id, tokens);
        declarations.emplace_back(id, std::move(tokens));
    }
    TTovikStyle style;
    for (auto _ : state) {
        style.Clear();
        for (const auto& [id, tokens] : declarations)
            style.AddProperty(id, TTovikCssTokenSpan(tokens), "", false);
        benchmark::DoNotOptimize(style.Size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * declarations.size()));
}
BENCHMARK(BM_DispatchDeclarations);

void BM_CalcPercent(benchmark::State& state) {
    const float pixels[] = {10, 0, 5};
    const float percents[] = {0, 50, 10};
    const TTovikCssLength lengths[] = {
        TTovikCssLength::PredefValue(0),
        TTovikCssLength::Create(12, cssUnitsPx),
        TTovikCssLength::Create(50, cssUnitsPercentage),
        TTovikCssLength::CreateCalc(-32, 100),
        TTovikCssLength::CreateMath(mkClamp, pixels, percents),
    };
    float base = 800;
    for (auto _ : state)
        for (const TTovikCssLength& length : lengths) {
            benchmark::DoNotOptimize(base); // keeps the base opaque, so nothing is folded
            benchmark::DoNotOptimize(length.CalcPercent(base));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * std::size(lengths)));
}
BENCHMARK(BM_CalcPercent);

} // namespace
