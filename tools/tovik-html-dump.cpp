// tovik-html-dump [FILE]
// tovik-html-dump --repeat N FILE
//
// Parses an HTML document (FILE, or standard input without one) and prints its parse tree in the
// html5lib tree-construction vectors' format, one node per line (TovikDumpHtmlTree). With
// --repeat N it parses FILE N times after one warm-up pass, prints nothing of the tree and prints
// only "seconds=<time of the N timed passes>".
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: tovik-html-dump [FILE]\n       tovik-html-dump --repeat N FILE\n";

bool ReadAll(std::istream& in, std::string& text) {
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
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            const std::string_view count = argv[++i];
            const auto result = std::from_chars(count.data(), count.data() + count.size(), repeat);
            if (result.ec != std::errc() || result.ptr != count.data() + count.size() || repeat < 1) {
                std::fprintf(stderr, "tovik-html-dump: --repeat needs a positive whole number\n");
                return 2;
            }
        } else if ((arg.starts_with("-") && arg != "-") || path != nullptr) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (repeat > 0 && path == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::string text;
    bool read = false;
    if (path == nullptr || std::string_view(path) == "-") {
        read = ReadAll(std::cin, text);
    } else {
        std::ifstream in(path, std::ios::binary);
        read = in && ReadAll(in, text);
    }
    if (!read) {
        std::fprintf(stderr, "tovik-html-dump: cannot read %s\n", path != nullptr ? path : "standard input");
        return 1;
    }

    TovikInitialize();
    if (repeat == 0) {
        const std::string tree = TovikDumpHtmlTree(*TovikParseHtml(text));
        std::fwrite(tree.data(), 1, tree.size(), stdout);
    } else {
        std::size_t sink = TovikParseHtml(text)->Children().size();
        const auto start = std::chrono::steady_clock::now();
        for (long pass = 0; pass < repeat; ++pass)
            sink += TovikParseHtml(text)->Children().size();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("seconds=%s\n", Decimal(elapsed.count()).c_str());
        if (sink == 0)
            std::fflush(stdout); // keeps the passes from being optimised away
    }
    TovikFinalize();
    return 0;
}
