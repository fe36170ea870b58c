#include "SvgRenderCalls.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// The calls of one unit square painted at the origin, as every rect of width and height 1 draws.
const Calls kUnitSquare = {"saveState",  "moveTo 0 0", "lineTo 1 0",    "lineTo 1 1",
                           "lineTo 0 1", "closePath",  "fillAndStroke", "restoreState"};

// ------------------------------------------------------------------------------------------
// Loading and size

TEST(TovikSvgDocument, SizeDefaults) {
    struct Case {
        const char* Attributes;
        float Width, Height, ViewBoxWidth, ViewBoxHeight;
        bool Explicit;
        float Aspect;
    };
    const Case kCases[] = {
        {R"~(viewBox="0 0 200 100")~", 200, 100, 200, 100, false, 2},
        {R"~(width="50" viewBox="0 0 200 100")~", 50, 25, 200, 100, false, 2},
        {R"~(height="50" viewBox="0 0 200 100")~", 100, 50, 200, 100, false, 2},
        {"", 300, 150, 300, 150, false, 2},
        {R"~(width="100%" height="40%")~", 300, 150, 300, 150, false, 2},
        {R"~(height="40")~", 40, 40, 40, 40, false, 1},
        {R"~(width="100" height="50" viewBox="0 0 10 10")~", 100, 50, 10, 10, true, 1},
        {R"~(width="2in" height="3pt")~", 192, 4, 192, 4, true, 48},
        {R"~(viewBox="0 0 0 50")~", 50, 50, 50, 50, false, 1},
        // Sizes stay finite and within range, whatever the view box's ratio.
        {R"~(height="100" viewBox="0 0 100 1e-37")~", kSvgMaxDocumentSize, 100, 100, 1e-37f, false, 1e7f},
        {R"~(width="100" viewBox="0 0 1e-37 100")~", 100, kSvgMaxDocumentSize, 1e-37f, 100, false, 1e-7f},
        {R"~(width="1e400" height="1e30")~", kSvgMaxDocumentSize, kSvgMaxDocumentSize, kSvgMaxDocumentSize,
         kSvgMaxDocumentSize, true, 1},
    };
    for (const Case& c : kCases) {
        TParsedSvgRenderer r(std::string("<svg ") + c.Attributes + "/>");
        SCOPED_TRACE(c.Attributes);
        ASSERT_TRUE(r.Parsed);
        EXPECT_FLOAT_EQ(r.Width, c.Width);
        EXPECT_FLOAT_EQ(r.Height, c.Height);
        EXPECT_FLOAT_EQ(r.ViewBoxWidth, c.ViewBoxWidth);
        EXPECT_FLOAT_EQ(r.ViewBoxHeight, c.ViewBoxHeight);
        EXPECT_EQ(r.HasExplicitSize(), c.Explicit);
        EXPECT_FLOAT_EQ(r.GetAspectRatio(), c.Aspect);
        EXPECT_TRUE(std::isfinite(r.Width) && std::isfinite(r.Height));
    }
}

TEST(TovikSvgDocument, LoadingReplacesOrKeepsTheDocument) {
    TRecordingSvgRenderer r;
    float w = 1, h = 1;
    EXPECT_FALSE(r.ParseSvg(nullptr, 5, w, h));
    EXPECT_EQ(w, 0);
    const std::string first = R"~(<svg width="7" height="8" overflow="hidden"><rect id="a"/></svg>)~";
    ASSERT_TRUE(r.ParseSvg(first.data(), static_cast<int32_t>(first.size()), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 8);
    EXPECT_FALSE(r.OverflowVisible);
    EXPECT_TRUE(r.IdMap.contains("a"));
    // Empty text keeps the document; text that is not XML drops it.
    EXPECT_FALSE(r.ParseSvg("", w, h));
    EXPECT_NE(r.Root, nullptr);
    EXPECT_FALSE(r.ParseSvg("no markup here", w, h));
    EXPECT_EQ(r.Root, nullptr);
    EXPECT_TRUE(r.IdMap.empty());
    r.Calls.clear();
    r.RenderDocument();
    EXPECT_TRUE(r.Calls.empty());
}

TEST(TovikSvgDocument, DoctypeEntitiesReachTheAttributes) {
    const Calls calls = RenderSvgCalls(R"~(<!DOCTYPE svg [<!ENTITY w "30"> <!ENTITY h '10'>]>)~"
                                       R"~(<svg><rect width="&w;" height="&h;"/></svg>)~");
    EXPECT_TRUE(CallsMatch(calls, {"saveState", "moveTo 0 0", "lineTo 30 0", "lineTo 30 10", "lineTo 0 10", "closePath",
                                   "fillAndStroke", "restoreState"}));
}

// ------------------------------------------------------------------------------------------
// Dispatch

TEST(TovikSvgDocument, DisplayAndVisibility) {
    struct Case {
        const char* Body;
        std::size_t Painted;
    };
    const Case kCases[] = {
        {R"~(<g display="none"><rect width="1" height="1"/></g>)~", 0},
        {R"~(<g style="display:none"><rect width="1" height="1"/></g>)~", 0},
        {R"~(<style>.h { display: none }</style><g class="h"><rect width="1" height="1"/></g>)~", 0},
        {R"~(<g display="inline" style="display:none"><rect width="1" height="1"/></g>)~", 1},
        {R"~(<g visibility="hidden"><rect width="1" height="1"/><rect width="1" height="1" visibility="visible"/></g>)~",
         1},
        {R"~(<rect width="1" height="1" visibility="collapse"/>)~", 0},
        {R"~(<symbol><rect width="1" height="1"/></symbol><defs><rect width="1" height="1"/></defs>)~", 0},
        {R"~(<clipPath><rect width="1" height="1"/></clipPath><title>t</title><unknown><rect/></unknown>)~", 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CountCalls(RenderSvgCalls(std::string("<svg>") + c.Body + "</svg>"), "fillAndStroke"), c.Painted)
            << c.Body;
}

TEST(TovikSvgDocument, GroupsApplyTheirTransformAndOpacityButTheRootDoesNot) {
    const Calls calls =
        RenderSvgCalls(R"~(<svg transform="scale(3)" opacity="0.5">)~"
                       R"~(<g transform="translate(2,3)" opacity="0.25"><rect width="1" height="1"/></g>)~"
                       R"~(</svg>)~");
    Calls expected = {"saveState", "setTransform 1 0 0 1 2 3", "beginOpacity 0.25"};
    expected.insert(expected.end(), kUnitSquare.begin(), kUnitSquare.end());
    expected.insert(expected.end(), {"endOpacity", "restoreState"});
    EXPECT_TRUE(CallsMatch(calls, expected));
}

TEST(TovikSvgDocument, SwitchRendersOneChild) {
    struct Case {
        const char* Children;
        const char* Drawn; // the lineTo of the chosen rect's width, or "" for none
    };
    const Case kCases[] = {
        {R"~(<rect width="1" height="1"/><rect systemLanguage="en" width="2" height="1"/>)~", "lineTo 2 0"},
        // A token matches the user's "en" when it is en followed by "-" and a region.
        {R"~(<rect systemLanguage="en-US" width="1" height="1"/><rect width="2" height="1"/>)~", "lineTo 1 0"},
        {R"~(<rect systemLanguage="eng, e" width="1" height="1"/><rect width="2" height="1"/>)~", "lineTo 2 0"},
        {R"~(<rect systemLanguage="fr, EN" width="3" height="1"/><rect width="2" height="1"/>)~", "lineTo 3 0"},
        {R"~(<rect requiredFeatures="x" width="1" height="1"/><rect width="2" height="1"/>)~", "lineTo 2 0"},
        {R"~(<rect systemLanguage="de" width="1" height="1"/>)~", ""},
        {R"~(<rect width="4" height="1"/><rect width="2" height="1"/>)~", "lineTo 4 0"},
    };
    for (const Case& c : kCases) {
        const Calls calls = RenderSvgCalls(std::string("<svg><switch>") + c.Children + "</switch></svg>");
        SCOPED_TRACE(c.Children);
        EXPECT_EQ(CountCalls(calls, "fillAndStroke"), *c.Drawn == 0 ? 0u : 1u);
        EXPECT_EQ(CountCalls(calls, c.Drawn), *c.Drawn == 0 ? calls.size() : 1u);
    }
}

TEST(TovikSvgDocument, UseDrawsItsTargetInheritingFromTheUse) {
    TParsedSvgRenderer r(R"~(<svg><defs><rect id="r" width="1" height="1"/></defs>)~"
                         R"~(<use href="#r" x="5" y="6" fill="red"/></svg>)~");
    Calls expected = {"saveState", "setTransform 1 0 0 1 5 6"};
    expected.insert(expected.end(), kUnitSquare.begin(), kUnitSquare.end());
    expected.push_back("restoreState");
    EXPECT_TRUE(CallsMatch(r.Render(), expected));
    ASSERT_EQ(r.Painted.size(), 1u);
    EXPECT_EQ(r.Painted[0].FillColor, TTovikWebColor::Create(255, 0, 0, 255));
}

TEST(TovikSvgDocument, UseCyclesAndDepth) {
    // Ten use elements nested in each other still draw; the eleventh level does not.
    std::string chain = R"~(<svg><defs><rect id="u0" width="1" height="1"/>)~";
    for (int i = 1; i <= 11; ++i)
        chain += "<use id=\"u" + std::to_string(i) + "\" href=\"#u" + std::to_string(i - 1) + "\"/>";
    chain += "</defs>";
    EXPECT_EQ(CountCalls(RenderSvgCalls(chain + R"~(<use href="#u9"/></svg>)~"), "fillAndStroke"), 1u);
    EXPECT_EQ(CountCalls(RenderSvgCalls(chain + R"~(<use href="#u10"/></svg>)~"), "fillAndStroke"), 0u);

    // A use of its own ancestor, of itself, of a missing id or of another document draws nothing.
    const char* const kNothing[] = {
        R"~(<svg><g id="g"><use href="#g"/></g></svg>)~",
        R"~(<svg><use id="u" href="#u"/></svg>)~",
        R"~(<svg><use href="#missing"/></svg>)~",
        R"~(<svg><rect id="r" width="1" height="1" display="none"/><use href="other.svg#r"/></svg>)~",
    };
    for (const char* svg : kNothing)
        EXPECT_EQ(CountCalls(RenderSvgCalls(svg), "fillAndStroke"), 0u) << svg;
}

TEST(TovikSvgDocument, UseOfASymbolScalesItsViewBox) {
    const std::string defs = R"~(<svg><defs><symbol id="s" viewBox="2 0 10 10" transform="scale(9)">)~"
                             R"~(<rect width="1" height="1"/></symbol></defs>)~";
    Calls scaled = {"saveState", "setTransform 2 0 0 2 0 0", "setTransform 1 0 0 1 -2 0"};
    scaled.insert(scaled.end(), kUnitSquare.begin(), kUnitSquare.end());
    scaled.push_back("restoreState");
    EXPECT_TRUE(CallsMatch(RenderSvgCalls(defs + R"~(<use href="#s" width="20" height="20"/></svg>)~"), scaled));
    // Without a size the view box is not applied at all.
    Calls unscaled = {"saveState"};
    unscaled.insert(unscaled.end(), kUnitSquare.begin(), kUnitSquare.end());
    unscaled.push_back("restoreState");
    EXPECT_TRUE(CallsMatch(RenderSvgCalls(defs + R"~(<use href="#s"/></svg>)~"), unscaled));
}

TEST(TovikSvgDocument, NestedSvgPlacesClipsAndScales) {
    const std::string inner = R"~(<rect width="200" height="50%"/></svg></svg>)~";
    const Calls content = {"saveState",   "moveTo 0 0", "lineTo 200 0",  "lineTo 200 50",
                           "lineTo 0 50", "closePath",  "fillAndStroke", "restoreState"};
    Calls clipped = {"saveState",
                     "setTransform 1 0 0 1 10 0",
                     "moveTo 0 0",
                     "lineTo 50 0",
                     "lineTo 50 50",
                     "lineTo 0 50",
                     "closePath",
                     "clipPath nonzero",
                     "setTransform 0.5 0 0 0.5 0 0"};
    clipped.insert(clipped.end(), content.begin(), content.end());
    clipped.push_back("restoreState");
    EXPECT_TRUE(CallsMatch(
        RenderSvgCalls(R"~(<svg><svg x="10" width="50" height="50" viewBox="0 0 100 100">)~" + inner), clipped));

    Calls visible = {"saveState", "setTransform 1 0 0 1 10 0", "setTransform 0.5 0 0 0.5 0 0"};
    visible.insert(visible.end(), content.begin(), content.end());
    visible.push_back("restoreState");
    // auto means visible too.
    for (const char* overflow : {"visible", "auto", "AUTO"})
        EXPECT_TRUE(CallsMatch(RenderSvgCalls(R"~(<svg><svg x="10" width="50" height="50" viewBox="0 0 100 100" )~"
                                              R"~(overflow=")~" +
                                              std::string(overflow) + "\">" + inner),
                               visible))
            << overflow;
}

// Ten symbols, each using the one before ten times: a million elements unless the budget stops
// the walk.
std::string FanOut(const std::string& top) {
    std::string svg = R"~(<svg><defs><rect id="s0" width="1" height="1"/>)~";
    for (int level = 1; level <= 6; ++level) {
        svg += "<g id=\"s" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i)
            svg += "<use href=\"#s" + std::to_string(level - 1) + "\"/>";
        svg += "</g>";
    }
    return svg + "</defs>" + top + "</svg>";
}

TEST(TovikSvgDocument, ElementBudgetBoundsUseFanOut) {
    TParsedSvgRenderer r(FanOut(R"~(<use href="#s6"/><rect width="7" height="1"/>)~"));
    const Calls calls = r.Render();
    const std::size_t painted = CountCalls(calls, "fillAndStroke");
    // The budget counts the groups and uses as well as the rects.
    EXPECT_GT(painted, 40000u);
    EXPECT_LT(painted, std::size_t(kSvgElementBudget));
    // The rest of the document still renders.
    EXPECT_EQ(CountCalls(calls, "lineTo 7 0"), 1u);
    EXPECT_EQ(r.UseDepth, 0);
}

std::string Repeated(std::string_view text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

TEST(TovikSvgDocument, ElementBudgetNeverHidesOrdinaryContent) {
    // A group of 1,000 elements used 101 times is drawn whole, its last rect every time: the first
    // level of use content is not counted. The clipped rect after it keeps its clip: clip content
    // not reached through use costs nothing, however often it is applied.
    const std::string svg = R"~(<svg><defs><g id="g">)~" + Repeated("<desc/>", 999) +
                            R"~(<rect width="1" height="1"/></g><clipPath id="c"><rect width="2" height="2"/>)~"
                            R"~(</clipPath></defs>)~" +
                            Repeated(R"~(<use href="#g"/>)~", 101) +
                            R"~(<rect width="7" height="7" clip-path="url(#c)"/></svg>)~";
    const Calls calls = RenderSvgCalls(svg);
    EXPECT_EQ(CountCalls(calls, "fillAndStroke"), 102u);
    EXPECT_EQ(CountCalls(calls, "clipPath nonzero"), 1u);
    EXPECT_EQ(CountCalls(calls, "lineTo 7 0"), 1u);

    // A heat map: 3,600 cells clipped by one shared outline with 8 kB of data, every one clipped.
    const std::string outline = "0,0 300,0 150,200" + std::string(8000, ' ');
    const std::string heat = R"~(<svg><clipPath id="o"><polygon points=")~" + outline + R"~("/></clipPath>)~" +
                             Repeated(R"~(<rect width="3" height="3" clip-path="url(#o)"/>)~", 3600) + "</svg>";
    const Calls heatCalls = RenderSvgCalls(heat);
    EXPECT_EQ(CountCalls(heatCalls, "clipPath nonzero"), 3600u);
    EXPECT_EQ(CountCalls(heatCalls, "fillAndStroke"), 3600u);
}

TEST(TovikSvgDocument, ElementBudgetCountsLargeElementsOnce) {
    // An element with 60 kB of data, used 500 times, is drawn every time (and once more itself):
    // the first level of use is not counted, nor is clip content outside use.
    const std::string large(60000, ',');
    const std::string uses = Repeated(R"~(<use href="#e"/>)~", 500);
    struct Case {
        std::string Svg;
        const char* Call;
        std::size_t Drawn;
    };
    const Case kCases[] = {
        {R"~(<svg><path id="e" d="M3 3)~" + large + R"~(L4 4"/>)~" + uses + "</svg>", "moveTo 3 3", 501},
        {R"~(<svg><text id="e">x<tspan>)~" + large + "</tspan></text>" + uses + "</svg>", "drawText x", 501},
        {R"~(<svg><clipPath id="e"><path d="M3 3)~" + large + R"~(L4 4"/></clipPath>)~" +
             Repeated(R"~(<rect width="1" height="1" clip-path="url(#e)"/>)~", 500) + "</svg>",
         "moveTo 3 3", 500},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CountCalls(RenderSvgCalls(c.Svg), c.Call), c.Drawn) << c.Call;

    // One level deeper, 100 uses of 100 uses draw an element of 10 kB 10,000 times: one unit each,
    // whatever the size of its data.
    const std::string bulk(10000, ',');
    const std::size_t nested =
        CountCalls(RenderSvgCalls(R"~(<svg><defs><path id="e" d="M3 3)~" + bulk + R"~(L4 4"/><g id="s">)~" +
                                  Repeated(R"~(<use href="#e"/>)~", 100) + "</g></defs>" +
                                  Repeated(R"~(<use href="#s"/>)~", 100) + "</svg>"),
                   "moveTo 3 3");
    EXPECT_EQ(nested, 10000u);
}

TEST(TovikSvgDocument, ElementBudgetBoundsClipContent) {
    // A clip path whose content fans out through nested use: 10^6 outlines for each clipped
    // element without a bound. Beyond the budget the clip is left out and the rects are drawn
    // unclipped, rather than clipped to nothing.
    const Calls calls = RenderSvgCalls(FanOut(R"~(<clipPath id="c"><use href="#s6"/></clipPath>)~"
                                              R"~(<rect width="5" height="5" clip-path="url(#c)"/>)~"
                                              R"~(<rect width="5" height="5" clip-path="url(#c)"/>)~"));
    EXPECT_EQ(CountCalls(calls, "clipPath"), 0u);
    EXPECT_EQ(CountCalls(calls, "moveTo 0 0"), 2u);
    EXPECT_EQ(CountCalls(calls, "fillAndStroke"), 2u);
}

// Every recursive walk nested as deep as the XML reader allows, inside ten levels of use (or four
// of markers): the walk's stack frames must stay small enough for the sanitizers' larger frames.
TEST(TovikSvgDocument, DeepNestingSurvives) {
    constexpr int kDepth = 250;
    const auto nest = [](const std::string& open, const std::string& close, const std::string& inner) {
        std::string text;
        for (int i = 0; i < kDepth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < kDepth; ++i)
            text += close;
        return text;
    };
    std::string uses = "<svg><defs>";
    for (int k = 0; k <= 10; ++k)
        uses += "<g id=\"d" + std::to_string(k) + "\">" +
                nest("<g>", "</g>",
                     k == 0 ? R"~(<rect width="1" height="1"/>)~" : "<use href=\"#d" + std::to_string(k - 1) + "\"/>") +
                "</g>";
    const std::string useDoc = uses + R"~(</defs><use href="#d9"/></svg>)~";
    const std::string clipDoc = uses + R"~(</defs><clipPath id="c"><use href="#d9"/></clipPath>)~"
                                       R"~(<rect width="1" height="1" clip-path="url(#c)"/></svg>)~";
    const std::string markerDoc = R"~(<svg><defs><marker id="m">)~" +
                                  nest("<g>", "</g>", R"~(<path d="M0 0 L1 1" marker-end="url(#m)"/>)~") +
                                  R"~(</marker></defs><path d="M0 0 L1 1" marker-end="url(#m)"/></svg>)~";
    const std::string textDoc = "<svg><text>" + nest("<tspan>", "</tspan>", "deep") + "</text></svg>";
    struct Case {
        const std::string* Svg;
        const char* Call;
        std::size_t Count;
    };
    const Case kCases[] = {
        {&useDoc, "fillAndStroke", 1},
        {&clipDoc, "clipPath nonzero", 1},
        // The path and four levels of markers, each holding the path again.
        {&markerDoc, "fillAndStroke", 5},
        {&textDoc, "drawText deep", 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(CountCalls(RenderSvgCalls(*c.Svg), c.Call), c.Count) << c.Call;
}

} // namespace
