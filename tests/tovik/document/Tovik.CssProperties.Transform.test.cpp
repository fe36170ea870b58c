/*
 * Table-driven tests of the parsers that turn CSS transform text into numbers, lengths, angles,
 * operation lists and origins. They go from the smallest step to the largest: reading a float,
 * splitting off a unit, splitting arguments, then whole lists. Malformed text is expected to give
 * a fallback value or drop an operation, so many rows pin down such results. Operations and
 * lengths are compared as strings, through Dump and TovikCssDump.
 */
#include "Tovik.CssProperties.h"

#include "CssValueDump.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string Num(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// "translate(10px 20%)", "scale(2 0.5)", "rotate(45)", "skew(10 0)", "matrix(1 0 0 1 10 20)";
// operations separated by a space.
std::string Dump(const TTovikTransformOps& ops) {
    std::string out;
    for (const TTovikTransformOp& op : ops) {
        if (!out.empty())
            out += ' ';
        // Both tables are indexed by Kind and must keep the same order. Translate has a count of 0
        // because its two arguments are lengths held in TranslateX and TranslateY, not in Values.
        static const char* const kNames[] = {"translate", "scale", "rotate", "skew", "matrix"};
        static const int kCounts[] = {0, 2, 1, 2, 6};
        out += op.Kind < 5 ? kNames[op.Kind] : "?";
        out += '(';
        if (op.Kind == 0)
            out += TovikCssDump(op.TranslateX) + ' ' + TovikCssDump(op.TranslateY);
        // The Kind test stands first so that kCounts is not read out of range for an unknown kind.
        for (int i = 0; op.Kind < 5 && i < kCounts[op.Kind]; ++i)
            out += (i > 0 ? " " : "") + Num(op.Values[i]);
        // Values a kind does not use stay 0.
        for (int i = op.Kind < 5 ? kCounts[op.Kind] : 0; i < 6; ++i)
            if (op.Values[i] != 0)
                out += " !" + Num(op.Values[i]);
        out += ')';
    }
    // An empty list gives an empty string, which is what the rows with dropped operations expect.
    return out;
}

TEST(TransformText, LenientFloatsReadTheWholeTextWithAPoint) {
    struct TCase {
        const char* text;
        bool ok;
        float value;
    };
    // Underflow and overflow are treated differently: 1e-50 is accepted as 0, while 1e39 lies
    // above the largest float, about 3.4e38, and is refused. Trailing text such as "12px" is
    // refused as well, so units have to be split off beforehand.
    const TCase cases[] = {
        {"1.5", true, 1.5f}, {" 2 \t", true, 2}, {".5", true, 0.5f},     {"-.5", true, -0.5f},  {"+.5", true, 0.5f},
        {"+3", true, 3},     {"5.", true, 5},    {"1e2", true, 100},     {"1E-2", true, 0.01f}, {"-0", true, -0.0f},
        {"1e-50", true, 0},  {"2e", false, 0},   {"", false, 0},         {"  ", false, 0},      {"inf", false, 0},
        {"-inf", false, 0},  {"nan", false, 0},  {"infinity", false, 0}, {"0x10", false, 0},    {"1.2.3", false, 0},
        {"+-1", false, 0},   {"--1", false, 0},  {"-+1", false, 0},      {"1 2", false, 0},     {"-", false, 0},
        {"+", false, 0},     {"e5", false, 0},   {"1e39", false, 0},     {"12px", false, 0},    {"1,5", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 7 shows that a refused text still writes 0 to the output.
        float value = 7;
        EXPECT_EQ(ParseLenientFloat(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TransformText, NumbersSplitFromTheirUnits) {
    struct TCase {
        const char* text;
        const char* number;
        const char* unit;
    };
    // An e counts as an exponent only when digits follow, with or without a sign: "1e2px" splits
    // into 1e2 and px, but "2e" into 2 and e. Units come back in lower case while the number keeps
    // its spelling. Text with no leading number, such as "e5", lands whole in the number part with
    // an empty unit.
    const TCase cases[] = {
        {"2em", "2", "em"},
        {"1e2px", "1e2", "px"},
        {"2e", "2", "e"},
        {"-1.5E+3Deg", "-1.5E+3", "deg"},
        {" 10 PX ", "10", "px"},
        {"e5", "e5", ""},
        {"1e-x", "1", "e-x"},
        {"+.5%", "+.5", "%"},
        {"", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The placeholders make sure that both outputs are written even for empty text.
        std::string number = "?";
        std::string unit = "?";
        SplitNumberUnit(c.text, number, unit);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST(TransformText, LengthsNumbersAndAngles) {
    // A missing or unknown unit falls back to pixels, so "3foo" is 3px, and an unreadable number
    // counts as 0. Known units are kept without conversion, as no font or box is involved here.
    const std::pair<const char*, const char*> lengths[] = {
        {"10px", "10px"},     {"20%", "20%"},     {"2em", "2em"}, {"5", "5px"},           {"3foo", "3px"},
        {"2e", "2px"},        {"1e2px", "100px"}, {"px", "0px"},  {"1.5VMIN", "1.5vmin"}, {"4none", "4px"},
        {"2cqmax", "2cqmax"}, {"1fr", "1fr"},     {"nan", "0px"}, {"-.5in", "-0.5in"},
    };
    for (const auto& [text, expected] : lengths)
        EXPECT_EQ(TovikCssDump(ParseTransformLen(text)), expected) << text;

    EXPECT_EQ(ParseTransformNumber(" 2.5 "), 2.5f);
    // A plain number takes no unit, so a percentage gives 0 rather than 0.5; this is also why
    // scale(50%) becomes scale(0 0) in the list test.
    EXPECT_EQ(ParseTransformNumber("50%"), 0);

    // Results are in degrees: half a turn is 0.5 * 360 = 180 and 100grad is 100 * 0.9 = 90. A
    // number too large for a float, as in 1e39deg, gives 0.
    const std::pair<const char*, float> angles[] = {
        {"0.5turn", 180}, {"1rad", 57.29578f}, {"100grad", 90}, {"-.5turn", -180}, {"45deg", 45},
        {"45", 45},       {"45foo", 45},       {"deg", 0},      {"1e39deg", 0},
    };
    for (const auto& [text, expected] : angles)
        EXPECT_NEAR(ParseTransformAngle(text), expected, 1e-4) << text;
    // A turn count within the float range whose degrees are not stays finite.
    EXPECT_TRUE(std::isfinite(ParseTransformAngle("3e38turn")));
}

TEST(TransformText, ArgumentsSplitAtTopLevelCommas) {
    EXPECT_EQ(SplitTransformArgs(" 1, 2 ,3 "), (TTovikArgArray{"1", "2", "3"}));
    // Commas inside parentheses belong to the argument. Empty pieces are dropped, and an unmatched
    // closing parenthesis does not stop the next comma from splitting.
    EXPECT_EQ(SplitTransformArgs("calc(1px, 2px), b"), (TTovikArgArray{"calc(1px, 2px)", "b"}));
    EXPECT_EQ(SplitTransformArgs(" , ,1,,"), (TTovikArgArray{"1"}));
    EXPECT_EQ(SplitTransformArgs("a), b"), (TTovikArgArray{"a)", "b"}));
    EXPECT_TRUE(SplitTransformArgs(" \t").empty());
}

TEST(TransformText, TransformLists) {
    // Three-dimensional forms are flattened. rotatex(60deg) scales y by cos 60° = 0.5, rotate3d
    // counts only when its axis is z, with a negative z reversing the angle, and matrix3d keeps
    // values 1, 2, 5, 6, 13 and 14 of its sixteen. Too few matrix values drop the operation, while
    // a missing closing parenthesis is tolerated. A calc() length is read as 0px.
    const std::pair<const char*, const char*> cases[] = {
        {"translate(10px, 20%) rotate(45deg)", "translate(10px 20%) rotate(45)"},
        {"translate(2em)", "translate(2em 0px)"},
        {"translateY(5px)", "translate(0px 5px)"},
        {"translatex(3px, 4px)", "translate(3px 0px)"},
        {"translate3d(1px, 2px, 3px)", "translate(1px 2px)"},
        {"translate()", "translate(0px 0px)"},
        {"scale(2)", "scale(2 2)"},
        {"scale(2, .5)", "scale(2 0.5)"},
        {"scalex(-1)", "scale(-1 1)"},
        {"scaleY(3)", "scale(1 3)"},
        {"scale3d(2, 3, 4)", "scale(2 3)"},
        {"scale(50%)", "scale(0 0)"},
        {"rotate(0.5turn)", "rotate(180)"},
        {"rotate(100grad) rotatez(-.5turn)", "rotate(90) rotate(-180)"},
        {"rotate3d(0, 0, -1, 30deg)", "rotate(-30)"},
        {"rotate3d(0, 0, 2, 30deg)", "rotate(30)"},
        {"rotate3d(1, 0, 0, 30deg)", ""},
        {"rotate3d(0, 0, 0, 30deg)", ""},
        {"rotate3d(0, 0, 1)", ""},
        {"rotatex(60deg)", "scale(1 0.5)"},
        {"rotateY(60deg)", "scale(0.5 1)"},
        {"rotatex()", "scale(1 1)"},
        {"skew(10deg, 20deg) skewx(5deg, 6deg) skewy(7deg)", "skew(10 20) skew(5 0) skew(0 7)"},
        {"matrix(1, 0, 0, 1, 10, 20)", "matrix(1 0 0 1 10 20)"},
        {"matrix(1, 0)", ""},
        {"matrix3d(1,2,0,0, 3,4,0,0, 0,0,1,0, 5,6,0,1)", "matrix(1 2 3 4 5 6)"},
        {"matrix3d(1,2,3)", ""},
        {"none", ""},
        {"", ""},
        {"foo(1)", ""},
        {"foo(1) scale(2)", "scale(2 2)"},
        {"translate(10px", "translate(10px 0px)"},
        {"  ,scale(2),\trotate(1deg)  ", "scale(2 2) rotate(1)"},
        {"scale(2) junk", "scale(2 2)"},
        {"translate(calc(1px + (2px)), 3px) scale(2)", "translate(0px 3px) scale(2 2)"},
        {"SCALE(2)", "scale(2 2)"},
        {"rotate(", "rotate(0)"},
        {"(((", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Dump(ParseTransformOps(text)), expected) << text;
}

TEST(TransformText, TransformOrigins) {
    // Keywords choose their own axis, so "top center" and "center top" agree, and a lone "bottom"
    // sets y while x stays at 50%. Lengths go by position, x first. A third value is ignored, and
    // unknown words count as 0px.
    const std::pair<const char*, const char*> cases[] = {
        {"", "50% 50%"},
        {"top left", "0% 0%"},
        {"right", "100% 50%"},
        {"bottom", "50% 100%"},
        {"20px 30%", "20px 30%"},
        {"left bottom", "0% 100%"},
        {"bottom right", "100% 100%"},
        {"center top", "50% 0%"},
        {"top center", "50% 0%"},
        {"center left", "0% 50%"},
        {"10px", "10px 50%"},
        {"  LEFT\t 2em  9px ", "0% 2em"},
        {"center", "50% 50%"},
        {"x y", "0px 0px"},
    };
    for (const auto& [text, expected] : cases) {
        // Both outputs start at 1em, a value no row expects, so a result the parser failed to
        // write would show up, also for empty text.
        TTovikCssLength x = TTovikCssLength::Create(1, cssUnitsEm);
        TTovikCssLength y = x;
        ParseTransformOrigin(text, x, y);
        EXPECT_EQ(TovikCssDump(x) + " " + TovikCssDump(y), expected) << text;
    }
}

} // namespace
