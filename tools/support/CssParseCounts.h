// What a style sheet parses into, counted the way the engine's style sheets read it: every rule at
// every level, where the blocks of @media, @supports and @layer hold rules, the blocks of style
// rules and of @font-face hold declarations (and nested "&" rules, which are walked too), and the
// blocks of other at-rules are not read; and every valid declaration. Shared by the developer tool
// tovik-css-parse, the CSS benchmark and the CSS fuzz target, so that all three drive the parser
// alike.
#pragma once

#include <cstddef>
#include <string_view>

struct TCssParseCounts {
    std::size_t Tokens = 0;
    std::size_t Rules = 0;
    std::size_t Declarations = 0;
};

// Tokenizes and parses text as a style sheet.
TCssParseCounts CountCssParse(std::string_view text);
