// tovik-style-dump [--base URL] [DECLARATIONS...]
//
// Parses a declaration list, as in a style attribute, into a declaration block and prints the values
// it stored, one "name: value" line each in the order they were stored (see StyleDump.h for the
// notation). The declarations are the arguments joined by spaces, or standard input when there are
// none. --base gives the base URL that image declarations keep.
//
//   $ tovik-style-dump 'margin: 1px 2px 3px'
//   margin-top: 1px
//   margin-right: 2px
//   margin-bottom: 3px
//   margin-left: 2px
#include "StyleDump.h"
#include "Tovik.Init.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    std::string baseUrl;
    std::string text;
    bool fromArguments = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--base" && i + 1 < argc) {
            baseUrl = argv[++i];
        } else if (argument == "--help" || argument == "-h") {
            std::fputs("usage: tovik-style-dump [--base URL] [DECLARATIONS...]\n", stdout);
            return 0;
        } else {
            if (fromArguments)
                text += ' ';
            text += argument;
            fromArguments = true;
        }
    }
    if (!fromArguments)
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

    TovikInitialize();
    {
        TTovikStyle style;
        style.Add(text, baseUrl);
        const std::string dump = TovikStyleDump(style, "\n");
        if (!dump.empty())
            std::printf("%s\n", dump.c_str());
    }
    TovikFinalize();
    return 0;
}
