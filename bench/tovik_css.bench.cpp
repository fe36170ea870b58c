// The CSS tokenizer and parser on large style sheets, in bytes of CSS per second: tokenizing alone,
// tokenizing plus splitting into rules, and tokenizing plus parsing into rules and declarations (as
// tovik-css-parse counts them). Two corpora, each repeated to about 1, 2 and 4 MiB (the second
// argument), so that the figures show whether the throughput holds as sheets grow: "doc", the CSS
// files under /usr/share/doc of this machine concatenated (real-world sheets; skipped where there
// are none), and "sample", a style sheet of the usual shape kept in the source tree so that the
// figures can be compared between machines.
#include "CssParseCounts.h"
#include "DocFiles.h"
#include "Tovik.CssParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kCorpusSize = 1 << 20;

// The sample style sheet, kept once: it is also an input of the CSS fuzz corpus.
constexpr const char* kSamplePath = VANTREL_SOURCE_DIR "/fuzz/corpus/tovik_css/stylesheet.css";

// The text repeated to at least times x kCorpusSize bytes; empty when the text is.
std::string RepeatToCorpusSize(const std::string& text, int64_t times) {
    std::string corpus;
    if (text.empty())
        return corpus;
    const std::size_t size = kCorpusSize * static_cast<std::size_t>(times);
    corpus.reserve(size + text.size());
    while (corpus.size() < size)
        corpus += text;
    return corpus;
}

// The CSS files under /usr/share/doc in path order, each followed by a line feed; empty when there
// are none.
std::string DocSheets() {
    std::string text;
    for (const std::string& sheet : ReadDocFiles({".css"})) {
        text += sheet;
        text += '\n';
    }
    return text;
}

std::string SampleSheet() {
    std::ifstream in(kSamplePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Corpus which (0 doc, 1 sample) at times x 1 MiB (times 1, 2 or 4).
const std::string& Corpus(int64_t which, int64_t times) {
    static const std::string sheets[2] = {DocSheets(), SampleSheet()};
    static std::string g_corpora[2][3];
    const int64_t slot = times == 1 ? 0 : times == 2 ? 1 : 2;
    std::string& corpus = g_corpora[which][slot];
    if (corpus.empty())
        corpus = RepeatToCorpusSize(sheets[which], times);
    return corpus;
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (int64_t which : {0, 1})
        for (int64_t times : {1, 2, 4})
            benchmark->Args({which, times});
}

void SetUp(benchmark::State& state, const std::string& corpus) {
    TovikInitialize();
    state.SetLabel(state.range(0) == 0 ? "doc" : "sample");
    if (corpus.empty())
        state.SkipWithError(state.range(0) == 0 ? "no CSS files under /usr/share/doc"
                                                : "the sample style sheet cannot be read");
}

void BM_TovikCssTokenize(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0), state.range(1));
    SetUp(state, corpus);
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikCssTokenize(corpus).size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_TovikCssTokenize)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Tokenizing and splitting into rules only (the style sheet entry point), blocks left unread.
void BM_TovikCssTokenizeAndParseRules(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0), state.range(1));
    SetUp(state, corpus);
    for (auto _ : state)
        benchmark::DoNotOptimize(TovikCssParseStylesheet(TovikCssTokenize(corpus), true).size());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_TovikCssTokenizeAndParseRules)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_TovikCssTokenizeAndParse(benchmark::State& state) {
    const std::string& corpus = Corpus(state.range(0), state.range(1));
    SetUp(state, corpus);
    for (auto _ : state)
        benchmark::DoNotOptimize(CountCssParse(corpus).Declarations);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(corpus.size()));
}
BENCHMARK(BM_TovikCssTokenizeAndParse)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
