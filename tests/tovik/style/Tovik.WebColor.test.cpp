/*
 * Checks how colour texts are read and how colours are compared, written, converted from HSL and
 * blended. A text is trimmed, tried as a hash form and then looked up as a name, and the tests of
 * the two later steps call them directly to pin down what each does to the output on refusal.
 * Comparisons go through a helper because the equality operator of the colour type overlooks one
 * field. Parser tests start from a marker colour, so a result that was never written can be told
 * from one that was cleared.
 */
#include "Tovik.WebColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// colour type; inside the unnamed namespace below it would not be found. The casts make the
// channels print as numbers, not as characters.
void PrintTo(const TTovikWebColor& c, std::ostream* os) {
    *os << "(" << int(c.Red) << ", " << int(c.Green) << ", " << int(c.Blue) << ", " << int(c.Alpha)
        << (c.IsCurrentColor ? ", current" : "") << ")";
}

namespace {

const TTovikWebColor kUnchanged = TTovikWebColor::Create(1, 2, 3, 4);

struct TColorCase {
    const char* text;
    bool ok;
    // Refusals come in two kinds: blank text leaves the colour as it was, while an unknown name
    // sets all four channels to 0.
    TTovikWebColor expected;
};

void ExpectColor(const TTovikWebColor& actual, const TTovikWebColor& expected) {
    EXPECT_EQ(actual, expected);
    // Equality skips this flag, so without a check of its own the current colour would pass for
    // plain black.
    EXPECT_EQ(actual.IsCurrentColor, expected.IsCurrentColor);
}

TEST(TovikParseColorString, AcceptedAndRefusedForms) {
    const auto rgba = TTovikWebColor::Create;
    // Short forms double each digit: F0A gives FF, 00, AA, that is 255, 0, 170, and a fourth digit
    // 8 gives alpha 0x88 = 136. Without a fourth or an eighth digit alpha is 255.
    const TColorCase cases[] = {
        {"#F0A", true, rgba(255, 0, 170, 255)},
        {"#f0a8", true, rgba(255, 0, 170, 136)},
        {"#123456", true, rgba(0x12, 0x34, 0x56, 255)},
        {"#12345678", true, rgba(0x12, 0x34, 0x56, 0x78)},
        {"fff", true, rgba(255, 255, 255, 255)},
        {"FFFFFF80", true, rgba(255, 255, 255, 128)},
        {"bad", true, rgba(187, 170, 221, 255)}, // a hash form before it could be a name
        {"  RED\n", true, rgba(255, 0, 0, 255)},
        {"Transparent", true, rgba(0, 0, 0, 0)},
        {"blanchedalmond", true, rgba(255, 235, 205, 255)},
        {"mediumpurple", true, rgba(147, 112, 219, 255)},
        {"palevioletred", true, rgba(219, 112, 147, 255)},
        {"rebeccapurple", true, rgba(102, 51, 153, 255)},
        {"LightGoldenrodYellow", true, rgba(250, 250, 210, 255)},
        {"grey", true, rgba(128, 128, 128, 255)},
        {"CurrentColor", true, TTovikWebColor::CurrentColor()},
        {"\t currentcolor ", true, TTovikWebColor::CurrentColor()},
        {"#12345", false, rgba(0, 0, 0, 0)}, // five digits: no hash form, so looked up as a name
        {"#12G", false, rgba(0, 0, 0, 0)},   // not a hash form, and no colour has that name
        {"", false, kUnchanged},
        {" \r\n\t\f", false, kUnchanged},
        {"#", false, rgba(0, 0, 0, 0)},
        {"notacolor", false, rgba(0, 0, 0, 0)},
        {"lightgoldenrodyellowx", false, rgba(0, 0, 0, 0)},
        {"red red", false, rgba(0, 0, 0, 0)},
    };
    for (const TColorCase& c : cases) {
        // The extra PrintToString shows line feeds and tabs as escapes, so blank rows can be told
        // apart in a failure message.
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        TTovikWebColor color = kUnchanged;
        EXPECT_EQ(TovikParseColorString(c.text, color), c.ok);
        ExpectColor(color, c.expected);
    }
}

TEST(TovikParseHashColorString, RefusalLeavesTheColour) {
    // The hash form takes 3, 4, 6 or 8 digits with at most one hash sign; these texts miss by
    // their count, by a stray character or by a second sign.
    for (const char* text : {"#12345", "#12G", "12", "#123456789", "##123", "#12 3", ""}) {
        TTovikWebColor color = kUnchanged;
        EXPECT_FALSE(TovikParseHashColorString(text, color)) << text;
        ExpectColor(color, kUnchanged);
    }
    // Starts with the flag set, since a successful parse must clear it as well as write the
    // channels. Otherwise an explicit black would still follow the text colour.
    TTovikWebColor color = TTovikWebColor::CurrentColor();
    EXPECT_TRUE(TovikParseHashColorString("000", color));
    EXPECT_FALSE(color.IsCurrentColor);
}

TEST(TovikParseNamedColor, UnknownNameClearsTheColour) {
    TTovikWebColor color = kUnchanged;
    EXPECT_FALSE(TovikParseNamedColor("fff", color)); // hash forms are not names
    ExpectColor(color, TTovikWebColor::Transparent());
    EXPECT_TRUE(TovikParseNamedColor("WHITE", color));
    ExpectColor(color, TTovikWebColor::Create(255, 255, 255, 255));
    // Only the full colour parser trims, so callers that come here directly have to do it
    // themselves.
    EXPECT_FALSE(TovikParseNamedColor(" white", color)); // no trimming here
}

TEST(TTovikWebColor, EqualityIgnoresTheCurrentColorFlag) {
    EXPECT_EQ(TTovikWebColor::CurrentColor(), TTovikWebColor::Black());
    EXPECT_TRUE(TTovikWebColor::CreateCurrentColor().IsCurrentColor);
    EXPECT_NE(TTovikWebColor::Black(), TTovikWebColor::Transparent());
    EXPECT_NE(TTovikWebColor::Create(1, 2, 3, 4), TTovikWebColor::Create(1, 2, 3, 5));
}

TEST(TTovikWebColor, ToStringDropsTheAlphaOfTransparentColours) {
    EXPECT_EQ(TTovikWebColor::Create(18, 52, 86, 0).ToString(), "123456");
    EXPECT_EQ(TTovikWebColor::Create(18, 52, 86, 255).ToString(), "123456FF");
    // An alpha of 1 is still written, as 01; it takes exactly 0 to shorten the text to six digits.
    EXPECT_EQ(TTovikWebColor::Create(171, 205, 239, 1).ToString(), "ABCDEF01");
}

TEST(TovikHslToRgb, ConvertsByCssColor4) {
    struct TCase {
        float hue, saturation, lightness, red, green, blue;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Hue is in degrees and wraps, so -120 equals 240 and 720 equals 0. Saturation and lightness
    // are percentages held to 0 to 100, and NaN counts as 0 in all three. The hue 2e9 is not
    // wrapped: modulo 360 it would be 200, a blue, but the row expects the red of hue 0.
    const TCase cases[] = {
        {-120, 100, 50, 0, 0, 1},  {240, 100, 50, 0, 0, 1},        {0, 100, 50, 1, 0, 0},
        {120, 150, 50, 0, 1, 0},   {nan, 100, 50, 1, 0, 0},        {2e9f, 100, 50, 1, 0, 0},
        {720, 100, 50, 1, 0, 0},   {60, 100, 25, 0.5f, 0.5f, 0},   {0, 0, 40, 0.4f, 0.4f, 0.4f},
        {0, 100, 150, 1, 1, 1},    {0, -20, 50, 0.5f, 0.5f, 0.5f}, {0, nan, nan, 0, 0, 0},
        {30, 100, 50, 1, 0.5f, 0},
    };
    for (const TCase& c : cases) {
        // Left without values, so the function has to write all three for every input, NaN
        // included.
        float red, green, blue;
        TovikHslToRgb(c.hue, c.saturation, c.lightness, red, green, blue);
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.lightness);
        EXPECT_NEAR(red, c.red, 1e-6f);
        EXPECT_NEAR(green, c.green, 1e-6f);
        EXPECT_NEAR(blue, c.blue, 1e-6f);
    }
}

TEST(TovikColorBlend, RoundsHalvesToEven) {
    const auto clear = TTovikWebColor::Create(0, 0, 0, 0);
    const auto white = TTovikWebColor::Create(255, 255, 255, 255);
    // 127.5 rounds to the even 128.
    ExpectColor(TovikColorBlend(clear, white, 0.5f), TTovikWebColor::Create(128, 128, 128, 128));
    // 2.5 rounds to the even 2.
    ExpectColor(TovikColorBlend(clear, TTovikWebColor::Create(5, 5, 5, 5), 0.5f), TTovikWebColor::Create(2, 2, 2, 2));
    // Ratios outside 0 to 1 are held to the nearer end, and NaN gives the first colour.
    ExpectColor(TovikColorBlend(clear, white, 2), white);
    ExpectColor(TovikColorBlend(clear, white, -1), clear);
    ExpectColor(TovikColorBlend(clear, white, std::numeric_limits<float>::quiet_NaN()), clear);
    // Alpha is mixed like the other channels: 255 * 0.75 = 191.25, which rounds to 191.
    ExpectColor(TovikColorBlend(white, clear, 0.25f), TTovikWebColor::Create(191, 191, 191, 191));
    // Even at ratio 0, where the channels are those of the first colour, the result is an ordinary
    // colour and the flag is lost.
    EXPECT_FALSE(TovikColorBlend(TTovikWebColor::CurrentColor(), TTovikWebColor::CurrentColor(), 0).IsCurrentColor);
}

} // namespace
