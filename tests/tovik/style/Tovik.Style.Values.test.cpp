/*
 * Runs tables of CSS source text through the parsers for lengths, urls, angles, keywords, colours
 * and background positions, and compares the results as text. Tokens splits the source into
 * component values, and Token reduces that to the single value whose address most parsers take.
 * ParseLength and ParseColor wrap a parser, check that a refused value leaves the output
 * unchanged, and return "fail", so a failure is just another expected text in a table. Font and
 * viewport relative units inside calc() need a TCalcContextScope that is alive during the parse;
 * without one they fail.
 */
#include "Tovik.Style.h"

#include "CssValueDump.h"
#include "Tovik.CssParser.h"

#include <gtest/gtest.h>

namespace {

// Component values of text; by default without whitespace, as declaration values arrive.
TTovikCssTokenList Tokens(std::string_view text, bool keepWhitespace = false) {
    TTovikCssTokenList tokens = TovikCssNormalizeStr(
        text, kTovikCssNormalizeComponentize | (keepWhitespace ? 0 : kTovikCssNormalizeRemoveWhitespace));
    TrimWhitespace(tokens);
    return tokens;
}

// The single component value of text.
TTovikCssToken Token(std::string_view text, bool keepWhitespace = false) {
    TTovikCssTokenList tokens = Tokens(text, keepWhitespace);
    // This cannot be an ASSERT, which needs a function returning void. After a wrong count the
    // test goes on with the first token, or with a default one if the list is empty.
    EXPECT_EQ(tokens.size(), 1u) << text;
    return tokens.empty() ? TTovikCssToken() : std::move(tokens[0]);
}

// The dumped length, or "fail" (then checking that the output was left untouched).
std::string ParseLength(std::string_view text, int32_t options, std::string_view keywords = {},
                        bool keepWhitespace = false) {
    const TTovikCssToken token = Token(text, keepWhitespace);
    // Keyword number 99 is not expected by a row, so finding it again after a failure proves that
    // the parser wrote nothing.
    const TTovikCssLength untouched = TTovikCssLength::PredefValue(99);
    TTovikCssLength length = untouched;
    if (!TovikParseCssLength(&token, length, options, keywords)) {
        EXPECT_EQ(TovikCssDump(length), "kw(99)") << text;
        return "fail";
    }
    return TovikCssDump(length);
}

constexpr int32_t kDim = kTovikLengthDimension;
constexpr int32_t kPct = kTovikLengthPercentage;
constexpr int32_t kNum = kTovikLengthNumber;
constexpr int32_t kInt = kTovikLengthInteger;
// This bit admits no form by itself; it narrows what the others admit. "-5" passes with kNum alone
// and fails with kNum | kNonNeg.
constexpr int32_t kNonNeg = kTovikLengthNonNegative;

// Keywords is a list separated by semicolons, and a match yields its index: with "auto;none",
// "NONE" gives kw(1). An empty list admits no keyword, so "auto" then fails.
struct TLengthCase {
    const char* Text;
    int32_t Options;
    const char* Keywords;
    const char* Expected;
};

// Values out of range are limited, not refused: the number 2e9 becomes 1e9, while percentages and
// dimensions stop at 1e7. calc() needs the dimension or the percentage bit, but either one will
// do: calc(1px) passes with kPct alone and fails with kNum alone. In the same way min(1px, 2%)
// passes with kDim.
TEST(TovikParseCssLength, OptionBits) {
    const TLengthCase cases[] = {
        // 0 is 0 px whatever the options; -0 passes the non-negative test; 0.0 is no integer.
        {"0", 0, "", "0px"},
        {"0", kNonNeg, "", "0px"},
        {"-0", kNonNeg, "", "0px"},
        {"0.0", kInt, "", "fail"},
        {"0.0", kNum, "", "0px"},
        {"5", kDim | kPct, "", "fail"},
        {"5", kNum, "", "5"},
        {"5", kInt, "", "5"},
        {"5.5", kInt, "", "fail"},
        {"5.5", kNum, "", "5.5"},
        {"-5", kNum, "", "-5"},
        {"-5", kNum | kNonNeg, "", "fail"},
        {"2e9", kNum, "", "1e+09"},
        {"50%", kDim, "", "fail"},
        {"50%", kPct, "", "50%"},
        {"-50%", kPct, "", "-50%"},
        {"-50%", kPct | kNonNeg, "", "fail"},
        {"1e8%", kPct, "", "1e+07%"},
        {"10px", kPct, "", "fail"},
        {"10px", kDim, "", "10px"},
        {"10PX", kDim, "", "10px"},
        {"10Px", kDim, "", "10px"},
        {"10qq", kDim, "", "fail"},
        {"-1px", kDim | kNonNeg, "", "fail"},
        {"-1px", kDim, "", "-1px"},
        {"-1e8px", kDim, "", "-1e+07px"},
        {"1in", kDim, "", "1in"},
        {"3vmin", kDim, "", "3vmin"},
        {"2CQMAX", kDim, "", "2cqmax"},
        {"1fr", kDim, "", "1fr"},
        {"auto", kDim, "auto;none", "kw(0)"},
        {"NONE", kDim, "auto;none", "kw(1)"},
        {"bogus", kDim, "auto;none", "fail"},
        {"auto", kDim, "", "fail"},
        {"calc(1px)", kNum, "", "fail"},
        {"calc(1px)", kPct, "", "1px"},
        {"min(1px, 2%)", kDim, "", "min(1px + 0%, 0px + 2%)"},
        {"foo(1px)", kDim | kPct, "", "fail"},
        {"'1px'", kDim, "", "fail"},
        {"(1px)", kDim, "", "fail"},
        {"#fff", kDim, "", "fail"},
    };
    for (const TLengthCase& c : cases)
        EXPECT_EQ(ParseLength(c.Text, c.Options, c.Keywords), c.Expected) << c.Text << " options " << c.Options;

    TTovikCssLength length;
    EXPECT_FALSE(TovikParseCssLength(nullptr, length, 31, "auto"));
}

// Sums need operands of one kind, except that a plain 0 may join a length. In calc(1 + 2 * 3px)
// the product gives 6px and adding 1 to it fails; in calc(2 * 3 - 6 + 4px) the numbers cancel to 0
// first, so 4px results. A product needs a plain number on one side, and a divisor must be a plain
// number other than 0.
TEST(TovikParseCssLength, Calc) {
    // Absolute units are summed in pixels: 1in + 6pt is 96 + 8 = 104px. With kNonNeg a negative
    // result becomes 0px instead of failing, but calc(50% - 10px) is kept, since its sign depends
    // on what the percentage refers to. In the second-last row the product stops at 1e30, and
    // dividing by 1e30 gives 1px.
    const TLengthCase cases[] = {
        {"calc(10px + 20%)", kDim | kPct, "", "calc(10px + 20%)"},
        {"calc(10px - 20%)", kDim | kPct, "", "calc(10px + -20%)"},
        {"calc(2 * 10px)", kDim, "", "20px"},
        {"calc(10px*2)", kDim, "", "20px"},
        {"calc(10px / 4)", kDim, "", "2.5px"},
        {"calc(100% / 3)", kPct, "", "33.333332%"},
        {"calc(10px * 10px)", kDim, "", "fail"},
        {"calc(10px / 0)", kDim, "", "fail"},
        {"calc(2 / 10px)", kDim, "", "fail"},
        {"calc(1 + 10px)", kDim, "", "fail"},
        {"calc(0 + 10px)", kDim, "", "10px"},
        {"calc(10px - 0)", kDim, "", "10px"},
        {"calc(1 + 2 * 3px)", kDim, "", "fail"},
        {"calc(2 * 3 - 6 + 4px)", kDim, "", "4px"},
        // Tokens after the first complete sum are not examined.
        {"calc(10px 20px)", kDim, "", "10px"},
        {"calc((10px + 5px) * 2)", kDim, "", "30px"},
        {"calc(calc(1px + 2px) * 3)", kDim, "", "9px"},
        {"calc(2 * (1px + 5%) - 2%)", kDim, "", "calc(2px + 8%)"},
        // Only calc() and parentheses nest inside calc().
        {"calc(min(10px, 5%))", kDim | kPct, "", "fail"},
        {"calc(-5px)", kDim | kNonNeg, "", "0px"},
        {"calc(-5px - 5%)", kDim | kPct | kNonNeg, "", "0px"},
        {"calc(50% - 10px)", kDim | kPct | kNonNeg, "", "calc(-10px + 50%)"},
        {"calc(3)", kDim, "", "fail"},
        {"calc(3)", kDim | kNum, "", "3"},
        {"calc(3)", kDim | kInt, "", "3"},
        {"calc(0)", kDim, "", "0px"},
        {"calc(1in + 6pt)", kDim, "", "104px"},
        {"calc(2.54cm - 25.4mm + 1pc)", kDim, "", "16px"},
        {"calc(2em)", kDim, "", "fail"},
        {"calc(1vw)", kDim, "", "fail"},
        {"calc(1px + 1qq)", kDim, "", "fail"},
        {"calc()", kDim, "", "fail"},
        {"calc(10px +)", kDim, "", "fail"},
        {"calc(* 2)", kDim, "", "fail"},
        {"calc(())", kDim, "", "fail"},
        {"calc('a')", kDim, "", "fail"},
        // Intermediate results stop at 1e30; the result at 10,000,000.
        {"calc(1e30px * 1e30 / 1e30)", kDim, "", "1px"},
        {"calc(1e20px * 1e20)", kDim, "", "1e+07px"},
    };
    for (const TLengthCase& c : cases) {
        EXPECT_EQ(ParseLength(c.Text, c.Options, c.Keywords), c.Expected) << c.Text;
        // Whitespace around the operators is optional: the value reads the same with it kept.
        EXPECT_EQ(ParseLength(c.Text, c.Options, c.Keywords, true), c.Expected) << c.Text << " with whitespace";
    }
}

TEST(TovikParseCssLength, CalcContextUnits) {
    // The sizes are, in order, em 16, rem 10, ex 8 and ch 0, then a viewport of 1000 by 500. So
    // 2em is 32px, 1rem + 1px is 11px, and 10vmin takes the smaller side: 50px. The fr unit has no
    // pixel size here and fails even with a context.
    const TCalcContextScope scope({16, 10, 8, 0, 1000, 500});
    const std::pair<const char*, const char*> cases[] = {
        {"calc(2em)", "32px"},     {"calc(1rem + 1px)", "11px"}, {"calc(2ex)", "16px"},
        {"calc(1ch)", "fail"}, // a ch size of 0 makes the unit fail
        {"calc(10vw)", "100px"},   {"calc(10vh)", "50px"},       {"calc(10vmin)", "50px"},
        {"calc(10VMAX)", "100px"}, {"calc(1fr)", "fail"},        {"min(1em, 20px)", "min(16px + 0%)"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseLength(text, kDim | kPct), expected) << text;

    // The newer scope hides the one above, which is still alive. Now ex is 0 and ch is 9, so the
    // unit that worked before fails and the other gives 2 * 9 = 18px.
    const TCalcContextScope ex({16, 10, 0, 9, 1000, 500});
    EXPECT_EQ(ParseLength("calc(2ex)", kDim), "fail");
    EXPECT_EQ(ParseLength("calc(2ch)", kDim), "18px");
}

// After folding, at most three terms may remain. max(10px, 20px, 5%, 7%) has four arguments but
// folds to 20px and 7%. Three mixed arguments fit as they are, and adding 3px to them makes a
// fourth term and fails.
TEST(TovikParseCssLength, MinMaxClamp) {
    // clamp() takes exactly three arguments and keeps their order without folding, because their
    // places carry the meaning. Unlike calc(), min() does not raise a negative result under
    // kNonNeg: min(-5px, 0px) stays at -5px.
    const TLengthCase cases[] = {
        // Pure pixel arguments fold into one, pure percentages into another, after the mixed ones.
        {"min(10px, 20px, 5%)", kDim, "", "min(10px + 0%, 0px + 5%)"},
        {"max(10px, 20px, 5%, 7%)", kDim, "", "max(20px + 0%, 0px + 7%)"},
        {"min(5%, 10%)", kPct, "", "min(0px + 5%)"},
        {"max(10px + 5%, 3px, 20px + 5%)", kDim, "", "max(10px + 5%, 20px + 5%, 3px + 0%)"},
        {"max(10px + 5%, 20px + 5%, 1px + 1%, 3px)", kDim, "", "fail"},
        {"max(10px + 5%, 20px + 5%, 1px + 1%)", kDim, "", "max(10px + 5%, 20px + 5%, 1px + 1%)"},
        // A bare number counts as pixels.
        {"max(2, 3)", kDim, "", "max(3px + 0%)"},
        {"MIN(1px)", kDim, "", "min(1px + 0%)"},
        {"min(calc(1px + 2px), (4px))", kDim, "", "min(3px + 0%)"},
        {"min(-5px, 0px)", kDim | kNonNeg, "", "min(-5px + 0%)"},
        {"clamp(1px, 2px)", kDim, "", "fail"},
        {"clamp(1px, 2px, 3px, 4px)", kDim, "", "fail"},
        {"clamp(100px, 50%, 80px)", kDim | kPct, "", "clamp(100px + 0%, 0px + 50%, 80px + 0%)"},
        {"min()", kDim, "", "fail"},
        {"min(1px,)", kDim, "", "fail"},
        {"min(,1px)", kDim, "", "fail"},
        {"min(1px 2px)", kDim, "", "fail"},
        {"min(1px, 1qq)", kDim, "", "fail"},
    };
    for (const TLengthCase& c : cases) {
        EXPECT_EQ(ParseLength(c.Text, c.Options, c.Keywords), c.Expected) << c.Text;
        EXPECT_EQ(ParseLength(c.Text, c.Options, c.Keywords, true), c.Expected) << c.Text << " with whitespace";
    }

    TTovikCssLength length;
    const TTovikCssToken token = Token("clamp(100px, 50%, 80px)");
    ASSERT_TRUE(TovikParseCssLength(&token, length, kDim | kPct));
    // 50% of 300 is 150, which the upper bound cuts to 80; the lower bound is applied last and
    // lifts the result to 100.
    EXPECT_EQ(length.CalcPercent(300), 100); // MIN beats MAX
    EXPECT_TRUE(IsMathFuncName("Clamp"));
    EXPECT_FALSE(IsMathFuncName("calc"));
}

TEST(TovikParseUrl, Forms) {
    // "url()" succeeds with an empty address, so success has to be read from the return value.
    // Spaces at the ends are trimmed even inside quotes, while inner ones stay: "  b c " becomes
    // "b c". More than one value inside the function fails.
    const std::pair<const char*, const char*> cases[] = {
        {"url(a.png)", "a.png"},
        {"url(  a.png  )", "a.png"},
        {"url('a.png')", "a.png"},
        {"url( 'a.png' )", "a.png"}, // whitespace removed by the caller
        {"URL(\"  b c \")", "b c"},
        {"src('font.woff')", "font.woff"},
        {"url()", ""},
        {"url('a' 'b')", "fail"},
        {"url(a b)", "fail"}, // a bad url
        {"foo('a')", "fail"},
        {"'a.png'", "fail"},
    };
    for (const auto& [text, expected] : cases) {
        const TTovikCssToken token = Token(text);
        std::string url = "untouched";
        const bool ok = TovikParseUrl(&token, url);
        EXPECT_EQ(ok ? url : "fail", expected) << text;
        if (ok)
            continue;
        // A failed url parse clears the output, whereas the length and colour parsers leave theirs
        // as it was.
        EXPECT_EQ(url, "") << text;
    }
    // With whitespace kept, url( 'a.png' ) holds three tokens.
    const TTovikCssToken spaced = Token("url( 'a.png' )", true);
    std::string url;
    EXPECT_FALSE(TovikParseUrl(&spaced, url));
    EXPECT_FALSE(TovikParseUrl(nullptr, url));
}

TEST(TovikParseAngle, Units) {
    // A percentage is a share of a full turn, so 50% is 180, and it is refused unless the caller
    // allows it. Apart from 0, a number needs an angle unit. Negative angles are not wrapped:
    // -45deg stays -45.
    const struct {
        const char* Text;
        bool PercentAllowed;
        float Expected; // -1 for failure
    } cases[] = {
        {"0.5turn", false, 180}, {"1TURN", false, 360}, {"90deg", false, 90},   {"100grad", false, 90},
        {"50%", true, 180},      {"50%", false, -1},    {"0", false, 0},        {"5", false, -1},
        {"10px", false, -1},     {"deg", false, -1},    {"-45deg", false, -45},
    };
    for (const auto& c : cases) {
        const TTovikCssToken token = Token(c.Text);
        // The return value is ignored below, so -1 has to mark failure. That works because a
        // failed parse leaves the output alone and no valid row expects -1.
        float degrees = -1;
        TovikParseAngle(&token, degrees, c.PercentAllowed);
        EXPECT_FLOAT_EQ(degrees, c.Expected) << c.Text;
    }
    const TTovikCssToken rad = Token("3.14159265rad");
    float degrees = 0;
    ASSERT_TRUE(TovikParseAngle(&rad, degrees, false));
    // The literal for pi is cut short and the result is a float, so the check allows a small
    // tolerance.
    EXPECT_NEAR(degrees, 180, 1e-4);
}

TEST(TovikParseKeyword, LooksUpIdentifiers) {
    constexpr std::string_view list = "none;hidden;dotted;dashed;solid";
    int32_t value = -1;
    const TTovikCssToken solid = Token("Solid");
    // The last argument is added to the index in the list: solid is entry 4, so 10 + 4 gives 14.
    // Left out, it counts as 0, and none gives 0.
    EXPECT_TRUE(TovikParseKeyword(&solid, value, list, 10));
    EXPECT_EQ(value, 14);
    const TTovikCssToken none = Token("none");
    EXPECT_TRUE(TovikParseKeyword(&none, value, list));
    EXPECT_EQ(value, 0);
    // Only a plain identifier from the list matches; a string, a function, a number or a name
    // starting with two dashes does not. Resetting value on each pass shows that none of these
    // failures writes to it.
    for (const char* text : {"'solid'", "solid(1)", "4", "bogus", "--solid"}) {
        const TTovikCssToken token = Token(text);
        value = -1;
        EXPECT_FALSE(TovikParseKeyword(&token, value, list)) << text;
        EXPECT_EQ(value, -1) << text;
    }
    EXPECT_FALSE(TovikParseKeyword(nullptr, value, list));

    EXPECT_TRUE(IsOneOfPredef(TTovikCssLength::PredefValue(3), 2, 3));
    EXPECT_FALSE(IsOneOfPredef(TTovikCssLength::PredefValue(1), 2, 3));
    // The number 2 lies among the wanted values, but it is a plain number and not a keyword, so
    // the unit has to be compared too.
    EXPECT_FALSE(IsOneOfPredef(TTovikCssLength::Create(2, cssUnitsNone), 2, 3));
}

TEST(TokenHelpers, IdentAndCharacter) {
    const TTovikCssTokenList tokens = Tokens("Auto --Var , 'x'");
    ASSERT_EQ(tokens.size(), 4u);
    // Identifiers come back in lower case so that they can be compared directly, except names
    // starting with two dashes, whose case is significant in CSS. Tokens of another kind give an
    // empty text.
    EXPECT_EQ(TokenIdent(&tokens[0]), "auto");
    EXPECT_EQ(TokenIdent(&tokens[1]), "--Var");
    EXPECT_EQ(TokenIdent(&tokens[3]), "");
    EXPECT_EQ(TokenIdent(nullptr), "");
    EXPECT_EQ(TokenCh(&tokens[2]), U',');
    EXPECT_EQ(TokenCh(&tokens[0]), 0u);
    EXPECT_EQ(TokenCh(nullptr), 0u);
    EXPECT_EQ(TovikTokenAt(tokens, 3), &tokens[3]);
    // An index outside the list gives null, and TokenIdent and TokenCh accept null. A lookup can
    // therefore be passed straight to them without a check in between.
    EXPECT_EQ(TovikTokenAt(tokens, 4), nullptr);
    EXPECT_EQ(TovikTokenAt(tokens, -1), nullptr);
    EXPECT_EQ(ClampFloat(5e9, 1e9), 1e9f);
    EXPECT_EQ(ClampFloat(-5e9, 1e9), -1e9f);
    // NaN passes through the limits unchanged, so a clamped value is only sure to lie in range if
    // the input was a number.
    EXPECT_TRUE(std::isnan(ClampFloat(std::nan(""), 1e9)));
}

// The colour as RRGGBBAA, "current" for the current-colour marker, or "fail".
std::string ParseColor(std::string_view text) {
    const TTovikCssToken token = Token(text);
    const TTovikWebColor untouched = TTovikWebColor::Create(1, 2, 3, 4);
    TTovikWebColor color = untouched;
    if (!TovikParseCssColor(&token, color)) {
        // The current-colour flag is compared as well, so a failed parse may not leave the marker
        // set.
        EXPECT_TRUE(color == untouched && !color.IsCurrentColor) << text;
        return "fail";
    }
    if (color.IsCurrentColor)
        return "current";
    // ToString drops the alpha digits when alpha is 0, not when the colour is opaque, so 00 is the
    // right pair to append. Opaque red already arrives as FF0000FF.
    std::string hex = color.ToString();
    return hex.size() == 6 ? hex + "00" : hex;
}

// Channels are limited instead of refused: rgb(300, -5, 50%) gives 255, 0 and 127.5, which rounds
// to 128, hence FF0080FF. Alpha is limited as well, so 2 counts as opaque and -1 as transparent.
// Four hex digits are doubled one by one: #ff00 becomes FFFF0000.
TEST(TovikParseCssColor, Forms) {
    // Hue wraps round the circle, so 480 and -240 both mean 120, while a saturation of 200% is cut
    // to 100%. hsl() also reads bare numbers as percentages: 100 and 50 work like 100% and 50%. A
    // wrong unit, a missing channel or an unsupported function such as hwb() fails the whole
    // colour.
    const std::pair<const char*, const char*> cases[] = {
        {"#f00", "FF0000FF"},
        {"#FF000080", "FF000080"},
        {"#ff00", "FFFF0000"},
        {"#12345", "fail"},
        {"Red", "FF0000FF"},
        {"transparent", "00000000"},
        {"bogus", "fail"},
        {"CurrentColor", "current"},
        {"CURRENTCOLOR", "current"},
        {"currentcolor", "current"},
        // 127.5 rounds to the even 128.
        {"rgb(255 0 0 / 50%)", "FF000080"},
        {"rgba(255, 0, 0, 0.5)", "FF000080"},
        {"RGBA(255 0 0)", "FF0000FF"},
        {"rgb(300, -5, 50%)", "FF0080FF"},
        // 25.5, 20.5 and 76.5 round to the even 26, 20 and 76.
        {"rgb(10%, 20.5, 30% / 2)", "1A144CFF"},
        {"rgb(0, 0, 0, -1)", "00000000"},
        {"rgb(1, 2)", "fail"},
        {"rgb(1, 2, 3, 4, 5)", "fail"},
        {"rgb()", "fail"},
        {"rgb(10deg, 0, 0)", "fail"},
        {"rgb(0, 0, light)", "fail"},
        {"hsl(120deg 100% 50%)", "00FF00FF"},
        {"hsl(120, 100, 50)", "00FF00FF"},
        {"hsl(480, 100%, 50%)", "00FF00FF"},
        {"hsl(-240, 100%, 50%)", "00FF00FF"},
        {"hsl(0.5turn, 100%, 50%)", "00FFFFFF"},
        {"hsla(120, 100%, 25%, 0.5)", "00800080"},
        {"hsl(120, 200%, 50%)", "00FF00FF"},
        {"hsl(10px, 100%, 50%)", "fail"},
        {"hsl(0, 10deg, 50%)", "fail"},
        {"hsl()", "fail"},
        {"hwb(0 0% 0%)", "fail"},
        {"color(srgb 1 0 0)", "fail"},
        {"10px", "fail"},
        {"'red'", "fail"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseColor(text), expected) << text;
    TTovikWebColor color{};
    EXPECT_FALSE(TovikParseCssColor(nullptr, color));
}

TEST(TovikParseCssColor, OneToFourColorsAndDecorationColor) {
    std::array<TTovikWebColor, 4> colors{};
    EXPECT_EQ(Parse1234Colors(Tokens("red #00f"), colors), 2);
    EXPECT_EQ(colors[1], TTovikWebColor::Create(0, 0, 255, 255));
    EXPECT_EQ(Parse1234Colors(Tokens("red blue lime black"), colors), 4);
    EXPECT_EQ(Parse1234Colors(Tokens("red blue lime black white"), colors), 0);
    EXPECT_EQ(Parse1234Colors({}, colors), 0);
    // The calls above left red in the first entry. Clearing it makes sure that the lime found
    // below comes from the failing call, which is why callers must go by the count and not by the
    // array.
    colors = {};
    EXPECT_EQ(Parse1234Colors(Tokens("lime bogus"), colors), 0);
    EXPECT_EQ(colors[0], TTovikWebColor::Create(0, 255, 0, 255)); // written before the failure

    // Here auto stands for the current colour, in either case. The fresh colour on each pass keeps
    // a flag set by the previous text from hiding a failure.
    for (const char* text : {"auto", "AUTO", "currentColor"}) {
        const TTovikCssToken token = Token(text);
        TTovikWebColor color{};
        ASSERT_TRUE(ParseTextDecorationColor(&token, color)) << text;
        EXPECT_TRUE(color.IsCurrentColor) << text;
    }
    const TTovikCssToken red = Token("red");
    TTovikWebColor color{};
    ASSERT_TRUE(ParseTextDecorationColor(&red, color));
    EXPECT_EQ(color, TTovikWebColor::Create(255, 0, 0, 255));
    const TTovikCssToken none = Token("none");
    EXPECT_FALSE(ParseTextDecorationColor(&none, color));
}

// Keywords may come in either order and are sorted onto their axes: "top left" equals "left top".
// With one value the other axis is centred, which dumps as kw(4). A vertical keyword cannot come
// before a length, so "top 10px" fails while "10px top" passes.
TEST(TovikParseBgPosition, OneAndTwoValues) {
    // A second token that is no position value is left for the caller: "left red" consumes 1 and
    // centres y. Two keywords for the same axis, as in "left right", fail instead. ToPercent
    // replaces keywords by percentages, so "right bottom" gives 100% 100%.
    const struct {
        const char* Text;
        bool ToPercent;
        const char* Expected; // "x y consumed" or "fail"
    } cases[] = {
        {"top", false, "kw(4) kw(2) 1"},
        {"left", false, "kw(0) kw(4) 1"},
        {"top left", false, "kw(0) kw(2) 2"},
        {"left top", false, "kw(0) kw(2) 2"},
        {"center left", false, "kw(0) kw(4) 2"},
        {"bottom center", false, "kw(4) kw(3) 2"},
        {"top 10px", false, "fail"},
        {"10px top", false, "10px kw(2) 2"},
        {"left 10%", false, "kw(0) 10% 2"},
        {"left right", false, "fail"},
        {"top bottom", false, "fail"},
        {"10px", false, "10px kw(4) 1"},
        {"10px 20%", false, "10px 20% 2"},
        {"0 1em", false, "0px 1em 2"},
        {"right bottom", true, "100% 100% 2"},
        {"center", true, "50% 50% 1"},
        {"top", true, "50% 0% 1"},
        {"left 10% red", false, "kw(0) 10% 2"},
        {"left red", false, "kw(0) kw(4) 1"},
        {"bogus", false, "fail"},
        {"5", false, "fail"},
    };
    for (const auto& c : cases) {
        const TTovikCssTokenList tokens = Tokens(c.Text);
        // On failure both lengths must still hold this marker and position must still be 0, so a
        // caller can try another parser from the same place.
        TTovikCssLength x = TTovikCssLength::PredefValue(99), y = x;
        std::size_t position = 0;
        std::string result = "fail";
        if (TovikParseBgPosition(tokens, position, x, y, c.ToPercent))
            result = TovikCssDump(x) + " " + TovikCssDump(y) + " " + std::to_string(position);
        else
            EXPECT_EQ(TovikCssDump(x) + TovikCssDump(y) + std::to_string(position), "kw(99)kw(99)0") << c.Text;
        EXPECT_EQ(result, c.Expected) << c.Text;
    }

    // Reading starts at the position given.
    const TTovikCssTokenList tokens = Tokens("red right top");
    // Entry 0 is skipped, the two keywords are read, and position ends at 3, the size of the list.
    // The last call starts there and has to fail without reading past the end.
    std::size_t position = 1;
    TTovikCssLength x, y;
    ASSERT_TRUE(TovikParseBgPosition(tokens, position, x, y, true));
    EXPECT_EQ(TovikCssDump(x) + " " + TovikCssDump(y), "100% 0%");
    EXPECT_EQ(position, 3u);
    EXPECT_FALSE(TovikParseBgPosition(tokens, position, x, y, true)); // at the end
}

} // namespace
