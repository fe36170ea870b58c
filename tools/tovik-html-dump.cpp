// tovik-html-dump [FILE]
// tovik-html-dump --repeat N FILE
//
// Parses an HTML document (FILE, or standard input without one) and prints its parse tree in the
// html5lib tree-construction vectors' format, one node per line (TovikDumpHtmlTree). With
// --repeat N it parses FILE N times after one warm-up pass, prints nothing of the tree and prints
// only "seconds=<time of the N timed passes>".
#include "ToolSupport.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Init.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

constexpr const char* kUsage = "usage: tovik-html-dump [FILE]\n       tovik-html-dump --repeat N FILE\n";

int main(int argc, char** argv) {
    long repeat = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            if (!ParseRepeat("tovik-html-dump", argv[++i], repeat))
                return 2;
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
    const bool read = path == nullptr || std::string_view(path) == "-" ? ReadAll(std::cin, text) : ReadFile(path, text);
    if (!read) {
        std::fprintf(stderr, "tovik-html-dump: cannot read %s\n", path != nullptr ? path : "standard input");
        return 1;
    }

    TovikInitialize();
    if (repeat == 0) {
        const std::string tree = TovikDumpHtmlTree(*TovikParseHtml(text));
        std::fwrite(tree.data(), 1, tree.size(), stdout);
    } else {
        std::size_t sink = 0;
        PrintTimedPasses(repeat, [&] { sink += TovikParseHtml(text)->Children().size(); });
        if (sink == 0)
            std::fflush(stdout); // keeps the passes from being optimised away
    }
    TovikFinalize();
    return 0;
}
