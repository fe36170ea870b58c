// tovik-css-parse [--repeat N] FILE...
//
// Tokenizes and parses each style sheet and prints one line per file with the number of tokens,
// rules and declarations (see CssParseCounts.h for what counts). With --repeat N it parses every
// file N times after one warm-up pass and prints only "seconds=<time of the N timed passes>".
#include "CssParseCounts.h"
#include "Tovik.Init.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: tovik-css-parse [--repeat N] FILE...\n";

bool ReadFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Decimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

int main(int argc, char** argv) {
    long repeat = 0;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            const std::string_view count = argv[++i];
            const auto result = std::from_chars(count.data(), count.data() + count.size(), repeat);
            if (result.ec != std::errc() || result.ptr != count.data() + count.size() || repeat < 1) {
                std::fprintf(stderr, "tovik-css-parse: --repeat needs a positive whole number\n");
                return 2;
            }
        } else if (arg.starts_with("-") && arg != "-") {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::vector<std::string> texts(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!ReadFile(paths[i], texts[i])) {
            std::fprintf(stderr, "tovik-css-parse: cannot read %s\n", paths[i]);
            return 1;
        }
    }

    TovikInitialize();
    if (repeat == 0) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const TCssParseCounts counts = CountCssParse(texts[i]);
            std::printf("%s: tokens=%zu rules=%zu declarations=%zu\n", paths[i], counts.Tokens, counts.Rules,
                        counts.Declarations);
        }
    } else {
        for (const std::string& text : texts)
            CountCssParse(text);
        const auto start = std::chrono::steady_clock::now();
        for (long pass = 0; pass < repeat; ++pass)
            for (const std::string& text : texts)
                CountCssParse(text);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("seconds=%s\n", Decimal(elapsed.count()).c_str());
    }
    TovikFinalize();
    return 0;
}
