// Throughput of the HTML tokenizer on real-world HTML: every token of the HTML documentation that
// Debian installs under /usr/share/doc (the pages of the installed packages' manuals), concatenated
// into one text of at most 32 MB. The benchmark reports bytes per second of input.
#include "DocFiles.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;

const std::string& Sample() {
    static const std::string sample = [] {
        std::string text;
        for (const std::string& page : ReadDocFiles({".html", ".htm"}, kMaxSample))
            text += page;
        return text;
    }();
    return sample;
}

void BM_TokenizeDocumentation(benchmark::State& state) {
    TovikInitialize();
    const std::string& sample = Sample();
    if (sample.empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    int64_t tokens = 0;
    for (auto _ : state) {
        TTovikTokenizer tokenizer(sample);
        TTovikToken token;
        while (tokenizer.NextToken(token) && token.Kind != tkEndOfFile)
            ++tokens;
        benchmark::DoNotOptimize(token);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.size()));
    state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kAvgIterations);
    state.counters["MB"] = double(sample.size()) / 1e6;
}

BENCHMARK(BM_TokenizeDocumentation)->Unit(benchmark::kMillisecond);

} // namespace
