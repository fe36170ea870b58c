// Throughput of the HTML tokenizer on real-world HTML: every token of the HTML documentation that
// Debian installs under /usr/share/doc (the pages of the installed packages' manuals), concatenated
// into one text of at most 32 MB. The benchmark reports bytes per second of input.
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;

const std::string& Sample() {
    static const std::string sample = [] {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string extension = it->path().extension().string();
            if ((extension == ".html" || extension == ".htm") && it->is_regular_file(ec))
                files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        std::string text;
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (text.size() >= kMaxSample)
                break;
        }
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
