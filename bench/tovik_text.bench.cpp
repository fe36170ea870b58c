// The engine's hottest text paths: name lookups (every tag, attribute and property goes through
// them), UTF-8 repair of a whole document, cluster walking and colour texts.
#include "Tovik.Init.h"
#include "Tovik.StringId.h"
#include "Tovik.Utf8.h"
#include "Tovik.WebColor.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// About 1 MiB of mixed text: ASCII with accented letters, CJK, emoji sequences and combining marks.
std::string MixedText() {
    const std::string sample = "The quick brown fox \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81 "
                               "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\n";
    // Only whole copies of the 58-byte sample are appended, so no multi-byte character is cut at
    // the end: 18,079 copies make 1,048,582 bytes. The well-formed benchmark depends on this.
    std::string text;
    while (text.size() < (1 << 20))
        text += sample;
    return text;
}

// The strings are built before the loop, so it times lookups alone. The spellings mix lower, upper
// and mixed case. Each iteration counts as ten items.
void BM_TovikIdKnownNames(benchmark::State& state) {
    TovikInitialize();
    const std::vector<std::string> names = {"div", "SPAN", "background-color", "Margin-Left", "hover",
                                            "td",  "a",    "font-family",      "DISPLAY",     "nth-child"};
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(TovikId(name));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_TovikIdKnownNames);

void BM_TovikIdInternedNames(benchmark::State& state) {
    TovikInitialize();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("data-attribute-" + std::to_string(i));
    // Looks up each of the 1,000 names once before timing, so that the loop measures repeated
    // lookups and not the first sight of a name.
    for (const std::string& name : names)
        TovikId(name);
    for (auto _ : state)
        for (const std::string& name : names)
            benchmark::DoNotOptimize(TovikId(name));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_TovikIdInternedNames);

// The input needs no repair, which makes this the baseline for BM_TovikSanitizeUtf8Repair on a
// text of the same length.
void BM_TovikSanitizeUtf8WellFormed(benchmark::State& state) {
    const std::string text = MixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikSanitizeUtf8(std::string_view(text)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TovikSanitizeUtf8WellFormed);

void BM_TovikSanitizeUtf8Repair(benchmark::State& state) {
    std::string text = MixedText();
    // The byte FF never occurs in UTF-8, so each of these 1,049 overwrites is an error to repair.
    // The length stays the same, but a neighbour can be damaged too: offset 100 is offset 42 of
    // the second sample copy, the middle of a three-byte character, whose other two bytes are left
    // without it.
    for (std::size_t i = 100; i < text.size(); i += 1000)
        text[i] = '\xFF';
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikSanitizeUtf8(std::string_view(text)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TovikSanitizeUtf8Repair);

void BM_TovikNextCluster(benchmark::State& state) {
    const std::string text = MixedText();
    for (auto _ : state) {
        std::size_t clusters = 0;
        // The loop relies on TovikNextCluster returning a position beyond the one it was given;
        // otherwise it would not end. The count is raised once per step and used below, so the
        // walk cannot be optimized away.
        for (std::size_t position = 0; position < text.size(); ++clusters)
            position = TovikNextCluster(text, position);
        benchmark::DoNotOptimize(clusters);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TovikNextCluster);

void BM_TovikParseColorString(benchmark::State& state) {
    TovikInitialize();
    const std::vector<std::string> texts = {"red",          "#336699", " LightGoldenrodYellow ",
                                            "currentColor", "fff8",    "transparent"};
    for (auto _ : state)
        for (const std::string& text : texts) {
            // A fresh value for each text, so no result carries over from the one before. The
            // texts include hexadecimal forms with and without the number sign, and a name with
            // spaces around it.
            TTovikWebColor color{};
            benchmark::DoNotOptimize(TovikParseColorString(text, color));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_TovikParseColorString);

} // namespace
