/*
 * Tests the renderer's building blocks one at a time: keyword codes, attribute lookup, the id
 * index, clearing, and the parsers for numbers, colours, transforms, references and DOCTYPE
 * entities. Document tests load SVG text, fetch elements by id and inspect the renderer's fields
 * or its recorded list of back-end calls. Parser tests are mostly tables of text and expected
 * value that feed static functions directly. The tables pay special attention to malformed and
 * oversized input, because the parsers are expected to answer with zero, an empty result or a
 * limited value.
 */
#include "RecordingSvgRenderer.h"
#include "Tovik.Canvas.h"
#include "Tovik.SimpleXml.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using R = TTovikSvgRendererBase;

using TLoaded = TLoadedSvgRenderer;

// ------------------------------------------------------------------------------------------
// Model

TEST(TovikSvgRenderer, KeywordCodesOfBlendModeAndDominantBaseline) {
    // Blend keywords must match exactly. An unknown, empty or capitalised one gets 0, the same
    // code as normal, so callers need no separate error path.
    const std::pair<std::string_view, int> kBlend[] = {
        {"normal", 0},      {"multiply", 1}, {"color-burn", 7}, {"hard-light", 8}, {"soft-light", 9},
        {"luminosity", 15}, {"Multiply", 0}, {"bogus", 0},      {"", 0},
    };
    for (const auto& [keyword, code] : kBlend)
        EXPECT_EQ(TovikSvgBlendModeCode(keyword), code) << keyword;
    // The codes are the canvas's blend modes.
    EXPECT_EQ(TovikSvgBlendModeCode("hard-light"), tbmHardLight);
    EXPECT_EQ(TovikSvgBlendModeCode("luminosity"), tbmLuminosity);
    // Unlike blend modes, these keywords match in any case. Two pairs of names share a code,
    // "text-before-edge" with "text-top" and "text-after-edge" with "text-bottom". Code 0 serves
    // for alphabetic, auto and an empty value alike.
    const std::pair<std::string_view, int> kBaseline[] = {
        {"HANGING", 1},     {"middle", 2},           {"central", 3},  {"mathematical", 4},
        {"ideographic", 5}, {"text-before-edge", 6}, {"Text-Top", 6}, {"text-after-edge", 7},
        {"text-bottom", 7}, {"alphabetic", 0},       {"auto", 0},     {"", 0},
    };
    for (const auto& [keyword, code] : kBaseline)
        EXPECT_EQ(TovikSvgDominantBaselineCode(keyword), code) << keyword;
}

TEST(TovikSvgRenderer, GetAttrFallsBackToTheDefault) {
    // The order of the two href attributes matters for the check below: after the prefix is
    // dropped both have the same name, and the first one written is found.
    TLoaded r(R"(<svg><rect id="r" width="" height="7" xlink:href="#a" href="#b" Fill="red"/></svg>)");
    const TDOMElement* rect = r.Id("r");
    // A null element is allowed and behaves like one without attributes.
    EXPECT_EQ(r.GetAttr(nullptr, "width", "d"), "d");
    EXPECT_EQ(r.GetAttr(rect, "width", "d"), "d"); // empty counts as absent
    EXPECT_EQ(r.GetAttr(rect, "x", "d"), "d");
    EXPECT_EQ(r.GetAttr(rect, "height", "d"), "7");
    EXPECT_EQ(r.GetAttr(rect, "fill", "d"), "d"); // names keep their case
    // xlink:href loses its prefix and, written first, wins over href.
    EXPECT_EQ(r.GetHref(rect), "#a");
    EXPECT_EQ(R::TagOf(rect), "rect");
    EXPECT_EQ(R::TagOf(nullptr), "");
}

TEST(TovikSvgRenderer, GetAttrReadsTheAnimatedValueFirst) {
    // The attribute is present with the value 5, so reading 9 later proves that the animated value
    // comes before the written one.
    TLoaded r(R"(<svg><rect id="r" width="5"/></svg>)");
    const TDOMElement* rect = r.Id("r");
    TTovikSvgAnimSource source;
    source.Kind = sakSet;
    source.AttributeName = "width";
    source.To = "9";
    r.Animations = std::make_unique<TTovikSvgAnimationSet>();
    r.Animations->Add(rect, "", source);
    // Null callbacks are enough for this set of a non-colour attribute. Finish still has to come
    // after Add and before Evaluate.
    r.Animations->Finish(nullptr, nullptr);
    r.Animations->Evaluate(1);
    EXPECT_EQ(r.GetAttr(rect, "width", "0"), "9");
    // height is neither animated nor written, so the default is returned although the element has
    // animations.
    EXPECT_EQ(r.GetAttr(rect, "height", "0"), "0");
}

TEST(TovikSvgRenderer, IdMapIndexesTheWholeTreeAndTheFirstIdWins) {
    // The id "a" is used twice, first by the g and then by the rect inside it, and the circle has
    // an empty id. The index should therefore hold root, a, g and t, four entries in all.
    TLoaded r(R"(<svg id="root"><g id="a"><defs><linearGradient id="g"/></defs><rect id="a"/></g>)"
              R"(<text>x<tspan id="t"/></text><circle id=""/></svg>)");
    EXPECT_EQ(r.IdMap.size(), 4u);
    EXPECT_EQ(r.Id("root"), r.Root);
    // The g comes first in document order, so the rect with the same id can't be reached through
    // the index.
    EXPECT_EQ(R::TagOf(r.Id("a")), "g");
    // Tag names are lower-cased when the document is read, so code that compares tags has to use
    // the lower-case spelling.
    EXPECT_EQ(R::TagOf(r.Id("g")), "lineargradient");
    EXPECT_EQ(R::TagOf(r.Id("t")), "tspan");
}

TEST(TovikSvgRenderer, ClearDocumentDropsTheDocumentAndKeepsTheScratchState) {
    // Clearing works without a document and can be repeated. The back end is told to drop its
    // images each time.
    TRecordingSvgRenderer empty;
    empty.ClearDocument();
    empty.ClearDocument();
    EXPECT_EQ(empty.Calls, (std::vector<std::string>{"clearImages", "clearImages"}));

    TLoaded r(R"(<svg id="s"><rect/></svg>)");
    // The fields are filled by hand, without rendering, so that each has something to lose.
    r.Animations = std::make_unique<TTovikSvgAnimationSet>();
    r.AnimationTime = 3;
    r.PaintServersAnimated = true;
    r.Gradients["g"] = std::make_unique<TTovikSvgGradient>();
    r.PatternCache["p"] = TTovikSvgPatternInfo();
    r.StyleRules["#s"] = "fill:red";
    r.StyleMap["fill"] = "red";
    r.UseDepth = 2;
    r.ClearDocument();
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"clearImages"}));
    EXPECT_EQ(r.Document, nullptr);
    EXPECT_EQ(r.Root, nullptr);
    EXPECT_EQ(r.Animations, nullptr);
    EXPECT_TRUE(r.IdMap.empty() && r.Gradients.empty() && r.PatternCache.empty() && r.StyleRules.empty());
    EXPECT_EQ(r.AnimationTime, 0);
    EXPECT_FALSE(r.PaintServersAnimated);
    // The style map and the use depth are working state of a rendering pass and not part of the
    // document, so clearing leaves them as they were.
    EXPECT_EQ(r.StyleMap.size(), 1u);
    EXPECT_EQ(r.UseDepth, 2);
}

TEST(TovikSvgRenderer, ElementTransformAndOpacityReachTheBackEnd) {
    TLoaded r(
        R"~(<svg><g id="t" transform="translate(5,6)"/><g id="n" transform="scale(1.00001)"/><g id="x"/></svg>)~");
    // Of these three transforms only the translation reaches the back end. A near identity and a
    // missing attribute are skipped, which is why the expected list has a single setTransform.
    r.ApplyNodeTransform(r.Id("t"));
    r.ApplyNodeTransform(r.Id("n")); // within the tolerance of the identity
    r.ApplyNodeTransform(r.Id("x"));
    // Starting from true shows that ApplyOpacity also writes false when it does nothing. The flag
    // tells the caller whether beginOpacity was issued and so whether a matching endOpacity is
    // due.
    bool pushed = true;
    TTovikSvgState state;
    r.ApplyOpacity(state, pushed);
    EXPECT_FALSE(pushed);
    state.Opacity = 0.5f;
    r.ApplyOpacity(state, pushed);
    EXPECT_TRUE(pushed);
    r.DoRenderTextRun("Hi", 1, 2, state);
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"setTransform 1 0 0 1 5 6", "beginOpacity 0.5", "drawText Hi 1 2"}));
}

TEST(TovikSvgRenderer, ImageCacheKeyShortensLongDataHrefs) {
    // The prefix has 22 characters, so this text is 300 long, and the next one is exactly 256.
    // Only a data reference longer than 256 is shortened, to "data:", its length and sixteen hex
    // digits. A file reference of 300 characters stays whole.
    const std::string data300 = "data:image/png;base64," + std::string(278, 'A');
    const std::string data256 = "data:" + std::string(251, 'A');
    const std::string file300 = "file:" + std::string(295, 'A');
    EXPECT_EQ(TovikImageCacheKey(data300), "data:300:EA4A4F323D2F0472"); // FNV-1a, then djb2
    EXPECT_EQ(TovikImageCacheKey(data256), data256);
    EXPECT_EQ(TovikImageCacheKey(file300), file300);
    EXPECT_EQ(TovikImageCacheKey(""), "");
}

// ------------------------------------------------------------------------------------------
// Numbers and lengths

struct TFloatCase {
    // The text is only viewed and not copied. Strings built inside a case list are temporaries
    // that last until the ExpectFloats call has finished, so the cases must not be kept beyond it.
    std::string_view Text;
    float Expected;
};

// Taking the parser as a function pointer lets the strict conversion and the one with units share
// this check. The comparison allows for float rounding.
void ExpectFloats(float (*parse)(std::string_view), std::initializer_list<TFloatCase> cases) {
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(parse(c.Text), c.Expected) << '"' << c.Text << '"';
}

// The whole text has to be a number: a space, a second point or an exponent without digits gives 0
// and not the readable part. Large results are held at 1e15 in either direction, so later
// arithmetic starts from finite values.
TEST(TovikSvgValues, NumberConversionIsStrictAndGuarded) {
    const std::string forty(40, '7');
    ExpectFloats(SvgStrToFloat, {
                                    {"12.5", 12.5f},
                                    {"+5", 5},
                                    {"-1E+2", -100},
                                    {".5", 0.5f},
                                    {"5.", 5},
                                    {forty, 1e15f},
                                    {"-" + forty, -1e15f}, // text begins with "-"
                                    {std::string(40, '0'), 0},
                                    {"0.00001e35", 1e15f}, // one digit before the point, exponent 35
                                    {"123456789012345678901234567890", 1e15f}, // converted, then clamped
                                    {"1e-70", 0},
                                    {"1e400", 1e15f},
                                    {"-1e400", -1e15f},
                                    {"0." + std::string(400, '0') + "1", 0}, // below the smallest double
                                    {" 5", 0},
                                    {"5 ", 0},
                                    {"1.5.5", 0},
                                    {"1e", 0},
                                    {"++5", 0},
                                    {"inf", 0},
                                    {"nan", 0},
                                    {"0x10", 0},
                                    {"", 0},
                                });
}

// Units are converted at 96 pixels per inch: 12cm is 12 * 96 / 2.54, or about 453.54, 3pt is 3 *
// 96 / 72, or 4, and 2pc is 2 * 16. em and rem keep the bare number, because no font size is known
// here, and a percentage becomes a fraction.
TEST(TovikSvgValues, NumbersWithUnits) {
    ExpectFloats(R::ParseSvgFloat, {
                                       {"12cm", 453.54333f},
                                       {"10mm", 37.795277f},
                                       {"1in", 96},
                                       {"3pt", 4},
                                       {"2pc", 32},
                                       {" 10px\n", 10},
                                       {"2em", 2},
                                       {"2rem", 2},
                                       {"50%", 0.5f},
                                       {"2EM", 0}, // units are case-sensitive
                                       {"3ex", 0},
                                       {"4vw", 0},
                                       {"px", 0},
                                       {"%", 0},
                                       {"", 0},
                                       {"1e400px", 1e15f},
                                       {"1e14in", 1e15f}, // clamped after the unit's factor
                                   });
    // A start value of 1 shows that a failed parse writes 0. The return value is what separates
    // unreadable text from a real zero, which ParseSvgFloat can't do.
    float value = 1;
    EXPECT_FALSE(R::TryParseSvgFloat("none", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(R::TryParseSvgFloat("  ", value));
    EXPECT_TRUE(R::TryParseSvgFloat(" -3px", value));
    EXPECT_EQ(value, -3);
    EXPECT_TRUE(R::TryParseSvgFloat(".5", value));
    EXPECT_EQ(value, 0.5f);
}

TEST(TovikSvgValues, LengthsAgainstReferencesAndFontSizes) {
    // The reference is used for percentages only: 50% of 200 is 100, while 1in is 96 whatever the
    // reference.
    EXPECT_FLOAT_EQ(R::ParseSvgLength("50%", 200), 100);
    EXPECT_FLOAT_EQ(R::ParseSvgLength(" 25% ", 40), 10);
    EXPECT_FLOAT_EQ(R::ParseSvgLength("1in", 200), 96);
    // 1e13 times 1e15 would be 1e28, so the limit applies to the product as well and not just to
    // the number read.
    EXPECT_FLOAT_EQ(R::ParseSvgLength("1e15%", 1e15f), 1e15f);
    // Here percentages, em and rem are all taken from the font size passed in, so 150% of 16 is 24
    // and 2rem at 10 is 20.
    EXPECT_FLOAT_EQ(R::ParseSvgLengthEm("150%", 16), 24);
    EXPECT_FLOAT_EQ(R::ParseSvgLengthEm("2rem", 10), 20);
    EXPECT_FLOAT_EQ(R::ParseSvgLengthEm("2em ", 10), 20);
    EXPECT_FLOAT_EQ(R::ParseSvgLengthEm("2px", 10), 2);
    // This check accepts units in any case and ignores white space at the end. The single letter
    // shows that text shorter than a unit is handled.
    EXPECT_TRUE(R::IsFontRelativeLength("1.5EM \t"));
    EXPECT_TRUE(R::IsFontRelativeLength("3REM"));
    EXPECT_FALSE(R::IsFontRelativeLength("3px"));
    EXPECT_FALSE(R::IsFontRelativeLength("m"));

    // The diagonal is the square root of (300 * 300 + 400 * 400) / 2, which is the root of 125000
    // or about 353.55.
    TRecordingSvgRenderer r;
    r.ViewportWidth = 300;
    r.ViewportHeight = 400;
    EXPECT_NEAR(r.PctDiagonal(), 353.5534f, 1e-3);
}

TEST(TovikSvgValues, ViewBoxReadsUpToFourNumbers) {
    struct TCase {
        std::string_view Text;
        float X, Y, Width, Height;
    };
    // Missing numbers become 0 and those after the fourth are ignored. An unreadable entry counts
    // as 0 but keeps its place, so in "-5 x 10px 20%" the width is still 10 and the height is 0.2.
    const TCase kCases[] = {
        {"", 0, 0, 0, 0},
        {"0 0 100", 0, 0, 100, 0},
        {"0,0,100,50,7", 0, 0, 100, 50},
        {" 1 ,2\t3\n4", 1, 2, 3, 4},
        {"-5 x 10px 20%", -5, 0, 10, 0.2f},
    };
    for (const TCase& c : kCases) {
        // Starting from 9 shows that all four outputs are written, even for an empty text.
        float x = 9, y = 9, width = 9, height = 9;
        R::ParseViewBox(c.Text, x, y, width, height);
        EXPECT_EQ((std::vector<float>{x, y, width, height}), (std::vector<float>{c.X, c.Y, c.Width, c.Height}))
            << '"' << c.Text << '"';
    }
}

TEST(TovikSvgValues, NumberListsSplitAtSignsPointsAndLetters) {
    // A sign or a second point begins a new number, so "10-5" gives 10 and -5, and "1.5.5" gives
    // 1.5 and 0.5. An exponent needs digits, so "1e" is 1. Units are skipped and not applied: "5%"
    // gives 5 here, not 0.05.
    const std::pair<std::string_view, TTovikSingleArray> kCases[] = {
        {"", {}},
        {"1e", {1}},
        {"1e-2", {0.01f}},
        {"2E+1,3e5", {20, 300000}},
        {"10-5", {10, -5}},
        {"1.5.5", {1.5f, 0.5f}},
        {"5px 3px", {5, 3}},
        {"5%", {5}},
        {"- + . ,,", {}},
        {"+.5 -.5", {0.5f, -0.5f}},
        {"e5", {5}},
    };
    for (const auto& [text, expected] : kCases)
        EXPECT_EQ(R::ParseSvgFloatList(text), expected) << '"' << text << '"';
    // A token stops after 200 characters; the rest of the digits make a second number.
    EXPECT_EQ(R::ParseSvgFloatList(std::string(250, '1')), (TTovikSingleArray{1e15f, 1e15f}));
}

TEST(TovikSvgValues, DashArrays) {
    // One negative length or a sum of zero gives an empty list, which means a solid line. An odd
    // count is written out twice, so "4" becomes 4, 4. A zero next to a positive length is kept.
    const std::pair<std::string_view, TTovikSingleArray> kCases[] = {
        {"5,-1", {}},    {"0 0", {}}, {"none", {}}, {"", {}}, {"4", {4, 4}}, {"5 3 2", {5, 3, 2, 5, 3, 2}},
        {"0 3", {0, 3}},
    };
    for (const auto& [text, expected] : kCases)
        EXPECT_EQ(R::ParseDashArray(text), expected) << '"' << text << '"';
}

// ------------------------------------------------------------------------------------------
// Colours

TEST(TovikSvgValues, Colours) {
    struct TCase {
        std::string_view Text;
        bool Ok;
        TTovikWebColor Color;
    };
    const auto rgba = TTovikWebColor::Create;
    // Channels are limited to 0 to 255 and halves round to the even neighbour, so 1.5 and 2.5 both
    // give 2, and 50% of 255, or 127.5, gives 128. For var() the fallback is parsed as a colour in
    // its turn, nested calls included. Without a fallback the parse fails.
    const TCase kCases[] = {
        {"rgb(255 0 0 / 50%)", true, rgba(255, 0, 0, 128)},
        {"rgba(0,0,0,0.5)", true, rgba(0, 0, 0, 128)}, // 127.5 rounds to even
        {"RGB(300,-5,0)", true, rgba(255, 0, 0, 255)},
        {"rgb(100%, 50%, 0%)", true, rgba(255, 128, 0, 255)},
        {"rgb(1.5, 2.5, 3)", true, rgba(2, 2, 3, 255)},
        {"rgb(1,2)", false, {}},
        {"rgb(1,\n2,3)", false, {}}, // line breaks are not skipped
        {"  #00F  ", true, rgba(0, 0, 255, 255)},
        {"red", true, rgba(255, 0, 0, 255)},
        {"transparent", true, rgba(0, 0, 0, 0)},
        {"var(--x)", false, {}},
        {"var(--x, var(--y, #00f))", true, rgba(0, 0, 255, 255)},
        {"VAR(--x, rgb(1, 2, 3))", true, rgba(1, 2, 3, 255)},
        {"var(--x, f(a,b), red)", false, {}}, // the first comma at depth 1 starts the fallback
        {"var(--x, none)", false, {}},
        {"none", false, {}},
        {"NONE", false, {}}, // not the "none" test, and no colour name either
        {"", false, {}},
        {"notacolour", false, {}},
    };
    for (const TCase& c : kCases) {
        // No case expects this colour, so a parser that reports success without writing a result
        // would be noticed.
        TTovikWebColor color = TTovikWebColor::Create(9, 9, 9, 9);
        EXPECT_EQ(R::ParseSvgColor(c.Text, color), c.Ok) << c.Text;
        // After a failure the content of the colour is not checked, and callers should not rely on
        // it.
        if (!c.Ok)
            continue;
        EXPECT_EQ(color.ToString(), c.Color.ToString()) << c.Text;
    }
    // Parsing succeeds but gives only a flag, since the parser does not know the current colour.
    // The caller has to put in the real one.
    TTovikWebColor color;
    EXPECT_TRUE(R::ParseSvgColor("currentColor", color));
    EXPECT_TRUE(color.IsCurrentColor);
}

// ------------------------------------------------------------------------------------------
// Transforms

TEST(TovikSvgValues, TransformsMapPoints) {
    struct TCase {
        std::string_view Text;
        float X, Y, ExpectedX, ExpectedY;
    };
    // In a chain the rightmost transform acts first: (1, 1) is scaled to (2, 2) and then moved to
    // (12, 22). Turning (10, 0) by 90 degrees about (10, 10) gives (20, 10). Unknown functions are
    // skipped, and a matrix with fewer than six numbers changes nothing.
    const TCase kCases[] = {
        {"translate(10)", 1, 1, 11, 1},
        {"scale(2)", 1, 3, 2, 6},
        {"scale(2, 3)", 1, 1, 2, 3},
        {"rotate(90 10 10)", 10, 0, 20, 10},
        {"rotate(90, 10)", 1, 0, 0, 1}, // an angle and one more number turn about the origin
        {"matrix(1 0 0 1 5)", 1, 1, 1, 1},
        {"matrix(2,0,0,2,5,6)", 1, 1, 7, 8},
        {"translate(10,20) scale(2)", 1, 1, 12, 22},
        {"skewX(45)", 0, 1, 1, 1},
        {"SKEWY(45)", 1, 0, 1, 1},
        {"foo(1) translate(3)", 0, 0, 3, 0},
        {"translate(1e2,-2E-1)", 0, 0, 100, -0.2f},
        {"rotate(180deg)", 1, 0, -1, 0}, // "e" of deg is an argument: rotate(180, 0)
        // A second point starts the next number, as exporters write matrices without separators.
        {"matrix(2.5.5.5 2 1 2)", 1, 1, 4, 4.5f},
        {"translate(1.5.25)", 0, 0, 1.5f, 0.25f},
        {"", 4, 5, 4, 5},
        {"((", 4, 5, 4, 5},
    };
    for (const TCase& c : kCases) {
        float x = 0, y = 0;
        R::ParseTransform(c.Text).Apply(c.X, c.Y, x, y);
        EXPECT_NEAR(x, c.ExpectedX, 1e-5) << c.Text;
        EXPECT_NEAR(y, c.ExpectedY, 1e-5) << c.Text;
    }
    // Entries stay finite however large the chain.
    const TTovikMatrix huge = R::ParseTransform("scale(1e15) scale(1e15) scale(1e15) skewX(90) rotate(1e15)");
    // The three scales multiply to 1e45, more than a float can hold, so without the limit the
    // entries would become infinite and later products could turn into NaN.
    for (const float entry : {huge.A, huge.B, huge.C, huge.D, huge.E, huge.F})
        EXPECT_TRUE(std::isfinite(entry) && std::fabs(entry) <= 1e15f);
}

TEST(TovikSvgValues, NodeTransformIgnoresNearIdentities) {
    TLoaded r(
        R"~(<svg><g id="a" transform="scale(1.00001)"/><g id="b"/><g id="c" transform="translate(0.001)"/></svg>)~");
    // A false result means that the transform can be skipped, not that the matrix is unset: for
    // the near identity m still holds 1.00001. A shift of 0.001 is already large enough to count.
    TTovikMatrix m;
    EXPECT_FALSE(r.NodeTransform(r.Id("a"), m));
    EXPECT_FLOAT_EQ(m.A, 1.00001f);
    EXPECT_FALSE(r.NodeTransform(r.Id("b"), m));
    EXPECT_TRUE(r.NodeTransform(r.Id("c"), m));
    // A null element is treated like one without a transform.
    EXPECT_FALSE(r.NodeTransform(nullptr, m));
}

// ------------------------------------------------------------------------------------------
// References and entities

TEST(TovikSvgValues, UrlIds) {
    // The id starts after the first "#", so "x#y#z)" gives "y#z". Spaces and single quotes around
    // it are removed while inner spaces stay. Without a "#", or with nothing after it, the result
    // is empty.
    const std::pair<std::string_view, std::string_view> kCases[] = {
        {"url(#a)", "a"},    {"url('#a')", "a"}, {"url(#'a')", "a"},   {"url(\"#a\")", "a\""},
        {"url( # b )", "b"}, {"#c", "c"},        {"none", ""},         {"url(#')", ""},
        {"x#y#z)", "y#z"},   {"url(#)", ""},     {"url(#a b)", "a b"},
    };
    for (const auto& [text, id] : kCases)
        EXPECT_EQ(R::ExtractUrlId(text), id) << text;
}

// Expands the entities of the text's DOCTYPE as the document parser finds it.
std::string Expand(std::string text) {
    // The text has to contain a DOCTYPE; the result of find is used without a check. The 9 added
    // below is the length of the searched word.
    const std::size_t start = text.find("<!DOCTYPE");
    std::size_t end = start + 9;
    // Declarations inside the brackets have their own ">", so the scan jumps from "[" to "]"
    // before it looks for the one that ends the DOCTYPE. If the bracket is never closed, the end
    // of the text stops the loop.
    while (end < text.size() && text[end] != '>') {
        if (text[end] == '[')
            end = std::min(text.find(']', end), text.size());
        ++end;
    }
    // The function edits the text in place and takes the positions of the DOCTYPE's first and last
    // characters. The cut below relies on the DOCTYPE keeping its length, so that end still points
    // at its ">".
    ExpandDoctypeEntities(text, start, end);
    return text.substr(end + 1);
}

TEST(TovikSvgValues, DoctypeEntitiesExpandOnceEach) {
    // Entities are handled one after the other in order of declaration. For "&a;&b;" as the value
    // of a, the pass for a leaves "&a;&b;" in the body and the pass for b turns that into "&a;B".
    // Handling each entity once keeps a self-reference from looping. Of two declarations with one
    // name the first counts, and unknown references stay as written.
    const std::pair<std::string, std::string> kCases[] = {
        {R"(<!DOCTYPE svg [<!ENTITY a "x&amp;y"> <!ENTITY  b	'"q"'>]><t>&a;&b;&a;&c;</t>)",
         R"(<t>x&amp;y"q"x&amp;y&c;</t>)"},
        // An entity's own value is not expanded again; later entities expand earlier values.
        {R"(<!DOCTYPE svg [<!ENTITY a "&a;&b;"><!ENTITY b "B">]>&a;)", "&a;B"},
        {R"(<!DOCTYPE svg [<!ENTITY a "1"><!ENTITY a "2">]>&a;)", "1"},
        // Parameter and external entities have no value here.
        {R"(<!DOCTYPE svg [<!ENTITY % p "P"><!ENTITY e SYSTEM "f.xml"><!ENTITY ok "K">]>&p;&e;&ok;)", "&p;&e;K"},
        {R"(<!DOCTYPE svg [<!ENTITY a "1]>&a;)", "1"}, // the value runs to the end of the subset
        {R"(<!DOCTYPE svg><!ENTITY a "1">&a;)", R"(<!ENTITY a "1">&a;)"},
    };
    for (const auto& [text, expected] : kCases)
        EXPECT_EQ(Expand(text), expected) << text;
    // A subset that starts after the DOCTYPE's end is none.
    std::string text = R"(<!DOCTYPE svg>[<!ENTITY a "1">]&a;)";
    // 13 is the index of the ">" that closes the DOCTYPE, so the bracket after it lies outside the
    // given range and the text must stay unchanged.
    ExpandDoctypeEntities(text, 0, 13);
    EXPECT_EQ(text, R"(<!DOCTYPE svg>[<!ENTITY a "1">]&a;)");
}

TEST(TovikSvgValues, DoctypeEntitiesStopAtTheBudget) {
    // 600,000 bytes fit once into the budget of 1,048,576; the second reference stops the pass.
    const std::string big(600000, 'x');
    const std::string expanded = Expand("<!DOCTYPE s [<!ENTITY a \"" + big + "\"><!ENTITY b \"B\">]>&a;&a;&b;");
    // The small entity b would still fit the budget, but its reference stays too, because reaching
    // the budget ends the whole expansion and not just the pass for a.
    EXPECT_EQ(expanded, big + "&a;&b;");
}

TEST(TovikSvgValues, DoctypeEntitiesStopAfterScanningTheBoundedAmount) {
    // Each declaration scans the 1 MiB body: 256 of them fit into the bound of 2^28 bytes, the 257th
    // does not, so entity 256 is expanded and entity 257 is not.
    std::string subset;
    // 300 declarations go well past the 257th, so it is the scan bound and not the end of the list
    // that stops the work.
    for (int i = 1; i <= 300; ++i)
        subset += "<!ENTITY e" + std::to_string(i) + " \"v\">";
    // The three references take 4 + 6 + 6 = 16 bytes, which is why the padding is 16 short of 1
    // MiB. The body is then exactly 2^20 bytes, and 256 scans of it come to 2^28.
    const std::string body = "&e1;&e256;&e257;" + std::string((1 << 20) - 16, ' ');
    const std::string expanded = Expand("<!DOCTYPE s [" + subset + "]>" + body);
    // Each of the first two references shrinks to one "v" and the third stays as written, so the
    // first eight characters are enough to compare.
    EXPECT_EQ(expanded.substr(0, 8), "vv&e257;");
}

} // namespace
