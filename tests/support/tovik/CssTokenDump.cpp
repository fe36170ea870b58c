/*
 * Writes tokens as text by switching on their kind: simple kinds get a fixed word or a name with
 * the text in parentheses. What the switch leaves over is a single character, a function or a
 * bracketed block. The last two dump their children through the span overload, which calls back
 * here for each child.
 */
#include "CssTokenDump.h"

#include <charconv>

namespace {

// Without a format argument to_chars writes the shortest text that reads back as the same float,
// so 1.0f gives "1".
std::string Number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* Type(const TTovikCssToken& token) {
    return token.NumberType == cntInteger ? "i" : "n";
}

std::string Named(const char* kind, const TTovikCssToken& token) {
    return std::string(kind) + "(" + std::string(token.Text()) + ")";
}

} // namespace

std::string TovikCssDump(const TTovikCssToken& token) {
    const std::string text(token.Text());
    switch (token.Kind) {
    case kTovikCssWhitespace:
        return "ws";
    case kTovikCssIdent:
        return Named("id", token);
    case kTovikCssAtKeyword:
        return Named("at", token);
    case kTovikCssHash:
        return "hash(" + text + (token.IsId ? ",id)" : ")");
    case kTovikCssFunctionName:
        return Named("fname", token);
    case kTovikCssString:
        return Named("str", token);
    case kTovikCssBadString:
        return "badstr";
    case kTovikCssUrl:
        return Named("url", token);
    case kTovikCssBadUrl:
        return "badurl";
    case kTovikCssNumber:
        return "num(" + Number(token.Value) + "," + Type(token) + ")";
    case kTovikCssPercentage:
        return "pct(" + Number(token.Value) + ")";
    case kTovikCssDimension:
        return "dim(" + Number(token.Value) + "," + Type(token) + "," + text + ")";
    case kTovikCssCdo:
        return "CDO";
    case kTovikCssCdc:
        return "CDC";
    default:
        break;
    }
    // The kind of such a token is its character code, so it can be cast straight back.
    if (!token.IsComponentValue())
        return {'\'', static_cast<char>(token.Kind), '\''};
    const std::string children = token.Children ? TovikCssDump(*token.Children) : "";
    if (token.Kind == kTovikCssFunction)
        return text + "{" + children + "}";
    // A block's kind is minus the sum of 100 and its opening bracket's code: '(' is 40, so -140
    // turns back into 40.
    const auto open = static_cast<char32_t>(-token.Kind - 100);
    return std::string(1, static_cast<char>(open)) + children + static_cast<char>(MirrorBracket(open));
}

std::string TovikCssDump(TTovikCssTokenSpan tokens) {
    std::string out;
    for (const TTovikCssToken& token : tokens) {
        if (!out.empty())
            out += ' ';
        out += TovikCssDump(token);
    }
    return out;
}
