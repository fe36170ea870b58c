#include "SvgRenderCalls.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using R = TTovikSvgRendererBase;
using Calls = std::vector<std::string>;

// The text runs a document draws, as "drawText <text> <x> <y>"; the recording renderer measures
// 10 pixels per byte.
Calls Runs(const std::string& svg) {
    Calls runs;
    for (const std::string& call : RenderSvgCalls(svg))
        if (call.starts_with("drawText"))
            runs.push_back(call);
    return runs;
}

Calls TextRuns(const std::string& text) {
    return Runs("<svg>" + text + "</svg>");
}

// A text element and the runs it draws.
struct TTextCase {
    const char* Text;
    Calls Expected;
};

void ExpectRuns(const std::vector<TTextCase>& cases) {
    for (const TTextCase& c : cases)
        EXPECT_EQ(TextRuns(c.Text), c.Expected) << c.Text;
}

TEST(TovikSvgText, Normalisation) {
    const std::tuple<const char*, bool, const char*> kCases[] = {
        {"a  b\t\tc", false, "a b c"}, {"a\nb", false, "ab"},          {"a \n b", false, "a b"},
        {"a\r\n\tb", false, "a b"},    {"a  b\n\tc", true, "a  b  c"},
    };
    for (const auto& [text, preserve, expected] : kCases)
        EXPECT_EQ(R::NormalizeTextNode(text, preserve), expected) << text;
}

TEST(TovikSvgText, TspansWithDisplayNoneAreLeftOut) {
    ExpectRuns({
        // Neither drawn nor measured: the anchored chunk is only "ab" wide, and a hidden tspan with
        // an x starts no chunk.
        {R"~(<text x="100" text-anchor="end">a<tspan display="none">xyz</tspan>b</text>)~",
         {"drawText a 80 0", "drawText b 90 0"}},
        {R"~(<text>a<tspan style="display: none" x="50">c</tspan>d</text>)~", {"drawText a 0 0", "drawText d 10 0"}},
    });
}

TEST(TovikSvgText, SpacesAtTheEdgesOfRuns) {
    ExpectRuns({
        {R"~(<text x="10" y="20">Hello</text>)~", {"drawText Hello 10 20"}},
        {"<text>  a  </text>", {"drawText a 0 0"}},
        {R"~(<text xml:space="preserve">  a&#10;b </text>)~", {"drawText   a b  0 0"}},
        {"<text>a\nb</text>", {"drawText ab 0 0"}},
        // Two words split over a text node and a tspan keep exactly one space between them.
        {"<text>a <tspan>b</tspan></text>", {"drawText a  0 0", "drawText b 20 0"}},
        {"<text>a<tspan> b</tspan></text>", {"drawText a 0 0", "drawText  b 10 0"}},
        {"<text>a <tspan> b</tspan></text>", {"drawText a  0 0", "drawText b 20 0"}},
        {"<text><tspan>a </tspan> b</text>", {"drawText a  0 0", "drawText b 20 0"}},
        // A lone space before a new chunk is dropped.
        {R"~(<text>a<tspan> </tspan><tspan x="50">b</tspan></text>)~", {"drawText a 0 0", "drawText b 50 0"}},
        {"<text>   </text><text><title>t</title></text>", {}},
        {"<text>a<desc>d</desc>b</text>", {"drawText a 0 0", "drawText b 10 0"}},
    });
}

TEST(TovikSvgText, ChunksPositionsAndAnchors) {
    ExpectRuns({
        {R"~(<text x="100" text-anchor="middle">abcd</text>)~", {"drawText abcd 80 0"}},
        {R"~(<text x="100" text-anchor="end">ab<tspan>cd</tspan></text>)~", {"drawText ab 60 0", "drawText cd 80 0"}},
        // A tspan with an x ends the chunk and is anchored by itself.
        {R"~(<text x="100" text-anchor="middle">abcd<tspan x="150">ef</tspan></text>)~",
         {"drawText abcd 80 0", "drawText ef 140 0"}},
        {R"~(<text><tspan x="10 20 30">abcd</tspan></text>)~",
         {"drawText a 10 0", "drawText b 20 0", "drawText c 30 0", "drawText d 40 0"}},
        {R"~(<text><tspan x="10 20" y="5 6 7" dx="1">abc</tspan>d</text>)~",
         {"drawText a 11 5", "drawText b 21 6", "drawText c 31 6", "drawText d 41 6"}},
        {R"~(<text font-size="20">a<tspan dy="1em">b</tspan>c</text>)~",
         {"drawText a 0 0", "drawText b 10 20", "drawText c 20 20"}},
        {R"~(<text x="5" dx="2" y="1" dy="3">a<tspan dx="4">b</tspan></text>)~", {"drawText a 7 4", "drawText b 21 4"}},
        {R"~(<text x="10 20" y="7">ab</text>)~", {"drawText ab 0 7"}},
        {R"~(<text>a<tspan y="30">b</tspan>c</text>)~", {"drawText a 0 0", "drawText b 10 30", "drawText c 20 30"}},
    });
}

TEST(TovikSvgText, BaselineShiftMovesOnlyTheTspansOwnText) {
    ExpectRuns({
        {R"~(<text font-size="20">a<tspan baseline-shift="super">b</tspan>c</text>)~",
         {"drawText a 0 0", "drawText b 10 -8", "drawText c 20 0"}},
        // With a y as well the shift still applies to the tspan and not to what follows.
        {R"~(<text>a<tspan y="50" baseline-shift="-5">b</tspan>c</text>)~",
         {"drawText a 0 0", "drawText b 10 55", "drawText c 20 50"}},
        {R"~(<text>a<tspan x="40" y="50" dy="1" baseline-shift="-5">b</tspan>c</text>)~",
         {"drawText a 0 0", "drawText b 40 56", "drawText c 50 51"}},
        {R"~(<text>a<tspan x="40 60" y="50" baseline-shift="-5">bc</tspan>d</text>)~",
         {"drawText a 0 0", "drawText b 40 55", "drawText c 60 55", "drawText d 70 50"}},
        // The text element's own shift is not applied.
        {R"~(<text baseline-shift="-5">a</text>)~", {"drawText a 0 0"}},
    });
}

TEST(TovikSvgText, HiddenTextKeepsItsPlace) {
    EXPECT_EQ(TextRuns(R"~(<text visibility="hidden">ab<tspan visibility="visible">c</tspan></text>)~"),
              Calls{"drawText c 20 0"});
    EXPECT_TRUE(TextRuns(R"~(<g visibility="hidden"><text>ab</text></g>)~").empty());
}

TEST(TovikSvgText, TextFollowsTheDrawingProtocol) {
    EXPECT_TRUE(CallsMatch(
        RenderSvgCalls(R"~(<svg><text transform="translate(1,2)" opacity="0.5">a</text></svg>)~"),
        {"saveState", "setTransform 1 0 0 1 1 2", "beginOpacity 0.5", "drawText a 0 0", "endOpacity", "restoreState"}));
}

} // namespace
