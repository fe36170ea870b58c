// tovik-css-parse [--repeat N] FILE...
//
// Tokenizes and parses each style sheet and prints one line per file with the number of tokens,
// rules and declarations (see CssParseCounts.h for what counts). With --repeat N it parses every
// file N times after one warm-up pass and prints only "seconds=<time of the N timed passes>".
#include "CssParseCounts.h"
#include "ToolSupport.h"
#include "Tovik.Init.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kUsage = "usage: tovik-css-parse [--repeat N] FILE...\n";

int main(int argc, char** argv) {
    long repeat = 0;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            if (!ParseRepeat("tovik-css-parse", argv[++i], repeat))
                return 2;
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
        PrintTimedPasses(
            repeat,
            [&] {
                for (const std::string& text : texts)
                    CountCssParse(text);
            });
    }
    TovikFinalize();
    return 0;
}
