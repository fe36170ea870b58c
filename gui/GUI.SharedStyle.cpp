/*
 * Builds two style sheets as strings: TokenCss writes the colour table out as custom properties,
 * and BaseCss holds fixed rules that read some of them through var(). BaseCss defines none of
 * these properties, so a document that uses it needs the token sheet as well. Each string is made
 * at the first call and handed out by reference from then on.
 */
#include "GUI.SharedStyle.h"

#include <cstdio>

// TokenBlock finds the system accent by its enum value, so a row must stand at its token's
// position. The names are also written out in BaseCss: after renaming a row here, a var() with the
// old name finds nothing, and no compiler reports it.
const std::array<TStyleTokenDef, 22> StyleTokens{{
    {"accent", 0x4f8a00, 0x8cc63f},     {"system-accent", 0x0078d4, 0x0078d4}, {"link", 0x0070a8, 0x52bce6},
    {"track", 0xe2e2e2, 0x444444},      {"pill", 0xffffff, 0x6a6a6a},          {"orange", 0xd45c00, 0xff9a2e},
    {"orange-ink", 0xa84b00, 0xffb066}, {"red", 0xb42318, 0xf2705f},           {"fill-info", 0x0070a8, 0x1878a6},
    {"fill-good", 0x3f7f00, 0x467a00},  {"fill-bad", 0xb42318, 0xb33a30},      {"fill-dim", 0x5f5f5f, 0x6a6a6a},
    {"chip", 0xe6e6e6, 0x3c3c3c},       {"note-ink", 0x1c1c1c, 0xe8e8e8},      {"plain-bg", 0xf5f5f5, 0x333333},
    {"plain-bd", 0xd6d6d6, 0x525252},   {"attn-bg", 0xfff3e6, 0x33302d},       {"attn-bd", 0xf5bc85, 0x9a6430},
    {"good-bg", 0xebf5dd, 0x27321c},    {"good-bd", 0xb5d68c, 0x5e8a26},       {"bad-bg", 0xfceeec, 0x382a2a},
    {"bad-bd", 0xefbbb4, 0xa85550},
}};

namespace {

// The system-accent row is read from its own copy, the one place a run-time accent would go.
const TStyleTokenDef kSystemAccent = StyleTokens[stSystemAccent];

std::string TokenBlock(bool dark) {
    std::string block = "html{";
    for (size_t i = 0; i < StyleTokens.size(); ++i) {
        const TStyleTokenDef& token = i == stSystemAccent ? kSystemAccent : StyleTokens[i];
        char colour[8];
        // Padded to six digits, because CSS reads shorter colours differently: 0x0078d4 must give
        // "0078d4", not "78d4". The mask keeps the text at six digits, which with the terminating
        // zero fit the buffer.
        std::snprintf(colour, sizeof(colour), "%06x", (dark ? token.Dark : token.Light) & 0xFFFFFFu);
        block += "--" + std::string(token.Name) + ":#" + colour + ";";
    }
    return block + "}";
}

} // namespace

const std::string& TokenCss() {
    // The dark block has to come second: both rules have the same selector, so under a dark scheme
    // the later one wins.
    static const std::string css = TokenBlock(false) + "@media (prefers-color-scheme: dark){" + TokenBlock(true) + "}";
    return css;
}

// Order matters among rules of equal weight: the "border" shorthand in .note resets the border
// colour, so .plain, .attn, .good and .bad must follow it to set theirs. In .row>div,
// "min-width:0" lets the text column shrink below its longest word, and "overflow-wrap:anywhere"
// then breaks that word instead of letting it run out of the row.
const std::string& BaseCss() {
    static const std::string css = "body{margin:0}"
                                   "a{color:var(--link);text-decoration:none}"
                                   "a:hover{text-decoration:underline}"
                                   ".head{display:flex;align-items:center;gap:16px}"
                                   ".head>img{width:64px;height:64px;flex:none}"
                                   ".name,.title{font-size:1.15em;font-weight:600;margin-bottom:4px}"
                                   ".dim,.detail{opacity:.7}"
                                   ".detail{margin-top:6px}"
                                   ".row{display:flex;gap:14px;align-items:flex-start}"
                                   ".row>img{width:32px;height:32px;flex:none}"
                                   ".row>div{flex:1;min-width:0;overflow-wrap:anywhere}"
                                   ".links{margin-top:8px}"
                                   ".links a{margin-right:20px}"
                                   ".note{margin-top:14px;padding:10px 14px;border:1px solid;border-radius:8px;"
                                   "color:var(--note-ink)}"
                                   ".plain{background:var(--plain-bg);border-color:var(--plain-bd)}"
                                   ".attn{background:var(--attn-bg);border-color:var(--attn-bd)}"
                                   ".good{background:var(--good-bg);border-color:var(--good-bd)}"
                                   ".bad{background:var(--bad-bg);border-color:var(--bad-bd)}"
                                   ".text{margin-top:14px}"
                                   ".stat{display:flex;align-items:center;gap:6px;margin-top:6px}"
                                   ".stat svg{display:block;flex:none;width:18px;height:18px}"
                                   ".stat i{width:12px}"
                                   ".days{display:flex;justify-content:space-between;margin-top:14px;padding:0 6px}"
                                   ".bar{margin:4px 6px 0;height:10px;border-radius:5px;background:var(--track);"
                                   "overflow:hidden}"
                                   ".bar div{height:10px;border-radius:5px;background:var(--accent)}"
                                   ".bar.orange div{background:var(--orange)}"
                                   "code{font-family:Consolas,Menlo,\"DejaVu Sans Mono\",\"Liberation Mono\","
                                   "monospace}";
    return css;
}
