// Fuzzes the CSS value parsers with arbitrary bytes: the text is read as a declaration value
// (component values, whitespace removed) and every token at every depth goes through the length
// parser under each option set, with and without a calc context, the angle, keyword, URL and colour
// parsers, and the background-image parser with its gradients; the list is read as background
// positions from every index. It defends against reads past the end of a token list, unbounded
// recursion in nested calc() and parentheses, leaks of half-built gradients and results outside the
// documented clamps; exact results are pinned by the unit tests.
#include "FuzzSupport.h"
#include "Tovik.CssParser.h"
#include "Tovik.Gradient.h"
#include "Tovik.Style.h"

#include <cmath>
#include <string>

namespace {

// A parsed length keeps the parse-time clamps and resolves to a sanitised pixel value.
void CheckLength(const TTovikCssLength& length) {
    if (!length.IsPredefined() && !length.IsCalc() && !length.IsMath())
        Check(std::fabs(length.Val()) <= (length.Units() == cssUnitsNone ? 1e9f : 1e7f));
    for (const float base : {0.0f, 100.0f, -1e30f}) {
        const float pixels = length.CalcPercent(base);
        Check(std::isfinite(pixels) && std::fabs(pixels) <= 1e7f);
    }
}

void ParseToken(const TTovikCssToken& token) {
    for (int32_t options = 0; options < 32; ++options) {
        TTovikCssLength length;
        if (TovikParseCssLength(&token, length, options, "auto;none"))
            CheckLength(length);
    }
    float degrees;
    TovikParseAngle(&token, degrees, true);
    int32_t keyword;
    TovikParseKeyword(&token, keyword, "left;right;top;bottom;center");
    std::string url;
    TovikParseUrl(&token, url);
    TTovikWebColor color;
    TovikParseCssColor(&token, color);
    ParseTextDecorationColor(&token, color);
    if (const std::unique_ptr<TTovikImage> image = TovikParseBgImage(&token); image && image->Gradient)
        Check(image->Gradient->Stops.size() >= 2);
}

void ParseList(TTovikCssTokenSpan tokens) {
    for (const TTovikCssToken& token : tokens) {
        ParseToken(token);
        if (token.Children)
            ParseList(*token.Children);
    }
    for (std::size_t start = 0; start < tokens.size(); ++start) {
        std::size_t position = start;
        TTovikCssLength x, y;
        if (TovikParseBgPosition(tokens, position, x, y, start % 2 == 0))
            Check(position == start + 1 || position == start + 2);
    }
    std::array<TTovikWebColor, 4> colors;
    Check(Parse1234Colors(tokens, colors) <= 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parsers read single values; long inputs only repeat what short ones reach.
    if (size > 4096)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TTovikCssTokenList tokens =
        TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
    ParseList(tokens);
    const TCalcContextScope scope({16, 10, 8, 0, 1000, 500});
    ParseList(tokens);
    return 0;
}
