// The public CSS Color Level 3 vectors (css-parsing-tests: color3.json, color3_hsl.json,
// color3_keywords.json) run through the colour parser. Each input is read as a declaration value
// (component values, whitespace removed); it must be one token. The vectors give channels as
// fractions (0 to 1, or 0 to 255 for red, green and blue in color3_keywords.json) and do not clamp
// them; this system keeps four clamped bytes, so an expected channel is scaled, clamped and rounded
// to a byte (halves to even) before the comparison.
//
// This system reads colour functions more leniently than CSS Color Level 3 (closer to Level 4): the
// inputs that Level 3 refuses and this system accepts are listed in kKnownDeviations with their
// reason.
#include "Tovik.CssParser.h"
#include "Tovik.Style.h"

#include "ConformanceVectors.h"
#include "TestJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

struct TDeviation {
    std::vector<std::string_view> Inputs;
    const char* Reason;
};

const TDeviation kKnownDeviations[] = {
    {{"rgb(10%, 50%, 0)", "rgb(255, 50%, 0%)", "rgba(10%, 50%, 0, 1)", "rgba(255, 50%, 0%, 1)"},
     "each component is a number or a percentage on its own; mixing them is allowed"},
    {{"rgb(0, 0 0)", "rgba(0, 0, 0 0)", "hsl(0, 0% 0%)", "hsla(0, 0% 0%, 1)"},
     "commas, whitespace and \"/\" all separate components, in any mixture"},
    {{"rgb(0, 0, 0, 0)", "rgb(0%, 0%, 0%, 0%)", "rgb(0%, 0%, 0%, 0)", "rgba(0, 0, 0)", "rgba(0%, 0%, 0%)",
      "hsl(0, 0%, 0%, 0%)"},
     "rgb and rgba are one function, as are hsl and hsla: three components, or four with the alpha"},
    {{"rgba(255, 255, 255, 0%)", "rgba(0%, 0%, 0%, 0%)", "hsla(0, 0%, 0%, 50%)"}, "the alpha may be a percentage"},
    {{"hsl(10, 50%, 0)", "hsla(10, 50%, 0, 1)", "hsl(50%, 50%, 0%)", "hsla(50%, 50%, 0%, 1)"},
     "hue, saturation and lightness take a number or a percentage alike (the percentage's number)"},
    {{"hsl(30deg, 100%, 100%)", "hsla(30deg, 100%, 100%, 1)"}, "the hue may be an angle"},
};

const char* Deviation(std::string_view input) {
    for (const TDeviation& deviation : kKnownDeviations)
        if (std::find(deviation.Inputs.begin(), deviation.Inputs.end(), input) != deviation.Inputs.end())
            return deviation.Reason;
    return nullptr;
}

// An expected channel as a byte: the fraction times scale, clamped.
int ExpectedByte(double value, double scale) {
    return static_cast<int>(std::nearbyint(std::clamp(value * scale, 0.0, 255.0)));
}

// Whether the parser's result matches the expected value (null, "currentColor" or four channels).
bool Matches(const TJsonNode& expected, bool parsed, const TTovikWebColor& color, bool keywordScale) {
    if (expected.IsNull())
        return !parsed;
    if (!parsed)
        return false;
    if (expected.Kind == TJsonNode::String)
        return expected.StringValue == "currentColor" && color.IsCurrentColor;
    if (color.IsCurrentColor || expected.Items.size() != 4)
        return false;
    const uint8_t actual[4] = {color.Red, color.Green, color.Blue, color.Alpha};
    for (int i = 0; i < 4; ++i) {
        const double scale = keywordScale && i < 3 ? 1 : 255;
        if (ExpectedByte(expected.Items[i].NumberValue, scale) != actual[i])
            return false;
    }
    return true;
}

std::string Describe(bool parsed, const TTovikWebColor& color) {
    if (!parsed)
        return "no colour";
    return color.IsCurrentColor ? "currentColor" : color.ToString();
}

class CssColorVectors : public TCssVectorFileTest {};

TEST_P(CssColorVectors, MatchWithKnownDeviations) {
    const bool keywordScale = File() == "color3_keywords.json";
    for (std::size_t i = 0; i < Cases().Items.size(); i += 2) {
        const std::string& input = Cases().Items[i].StringValue;
        const TJsonNode& expected = Cases().Items[i + 1];
        const TTovikCssTokenList tokens =
            TovikCssNormalizeStr(input, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
        TTovikWebColor color{};
        const bool parsed = tokens.size() == 1 && TovikParseCssColor(&tokens[0], color);
        ExpectCase(Matches(expected, parsed, color, keywordScale), Deviation(input), File() + ": " + input,
                   "\n  actual " + Describe(parsed, color));
    }
}

INSTANTIATE_TEST_SUITE_P(CssColorTests, CssColorVectors,
                         testing::Values("color3.json", "color3_hsl.json", "color3_keywords.json"),
                         TCssVectorFileTest::Name);

} // namespace
