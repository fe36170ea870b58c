/*
 * Checks how SVG animations change what the renderer draws and the values they start from. The
 * tests parse a small document into a renderer, and those about drawing move the clock with
 * SetAnimationTime, call Render, then read the result from the returned calls, the Painted list or
 * the resolved gradient. Setting a time only marks the renderer as changed; the next Render
 * applies it and clears the mark, so the order of the two calls matters.
 */
#include "SvgRenderCalls.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// At 1 s the set has just begun (width 20) and the animate is halfway from 10 to 30 (height 20).
// At 5 s the set still holds, having no duration, while the animate ended at 2 s without a freeze,
// so the height falls back to 10.
TEST(TovikSvgAnimationHooks, AnimationsReachTheDrawing) {
    // The default target is the parent; an href names another element.
    TParsedSvgRenderer r(R"~(<svg><rect id="r" width="10" height="10"><set attributeName="width" to="20" begin="1s"/>)~"
                         R"~(</rect><animate href="#r" attributeName="height" from="10" to="30" dur="2s"/></svg>)~");
    ASSERT_TRUE(r.HasAnimations());
    EXPECT_EQ(CountCalls(r.Render(), "lineTo 10 10"), 1u);
    r.SetAnimationTime(1);
    EXPECT_EQ(CountCalls(r.Render(), "lineTo 20 20"), 1u);
    r.SetAnimationTime(5);
    EXPECT_EQ(CountCalls(r.Render(), "lineTo 20 10"), 1u);
    EXPECT_NE(r.CreateAnimationTimeline(), nullptr);
}

TEST(TovikSvgAnimationHooks, DocumentsWithoutAValidAnimationKeepNone) {
    // In order: a target in another document, an id that does not exist, a set with no value to
    // set, and a motion animation. Each must leave the renderer with no timeline at all, not an
    // empty one.
    const char* const kCases[] = {
        R"~(<svg><rect id="r"/><set href="other.svg#r" attributeName="width" to="2"/></svg>)~",
        R"~(<svg><set href="#missing" attributeName="width" to="2"/></svg>)~",
        R"~(<svg><rect><set attributeName="width"/></rect></svg>)~",
        R"~(<svg><rect><animateMotion path="M0 0 L1 1" dur="1s"/></rect></svg>)~",
    };
    for (const char* svg : kCases) {
        TParsedSvgRenderer r(svg);
        EXPECT_FALSE(r.HasAnimations()) << svg;
        EXPECT_EQ(r.CreateAnimationTimeline(), nullptr) << svg;
    }
}

TEST(TovikSvgAnimationHooks, AnimationTimeIsClampedAndAppliedOnce) {
    TParsedSvgRenderer r(R"~(<svg><rect width="1" height="1"><set attributeName="x" to="2"/></rect></svg>)~");
    EXPECT_TRUE(r.AnimationTimeChanged); // a new document is evaluated once at its first render
    r.Render();
    EXPECT_FALSE(r.AnimationTimeChanged);
    // Negative times and NaN become 0, and large times stop at 10000000. NaN needs its own rule
    // because it compares unequal even to itself.
    const std::pair<double, double> kTimes[] = {
        {-5, 0}, {1e9, 10000000}, {std::numeric_limits<double>::quiet_NaN(), 0}, {2.5, 2.5}};
    for (const auto& [set, expected] : kTimes) {
        r.SetAnimationTime(set);
        EXPECT_EQ(r.AnimationTime, expected);
    }
    // Clears the mark left by the loop while the time stays 2.5, so setting 2.5 again must count
    // as no change and 3 as a change.
    r.Render();
    r.SetAnimationTime(2.5);
    EXPECT_FALSE(r.AnimationTimeChanged);
    r.SetAnimationTime(3);
    EXPECT_TRUE(r.AnimationTimeChanged);
}

TEST(TovikSvgAnimationHooks, UnderlyingValues) {
    TParsedSvgRenderer r(
        R"~(<svg><g id="p" fill="red" opacity="0.5" style="stroke: blue">)~"
        R"~(<rect id="r" fill="inherit"/><circle id="c" style="fill: green" stroke-width="3"/></g></svg>)~");
    r.SetCurrentColor(TTovikWebColor::Create(1, 2, 3, 255));
    struct Case {
        const char* Id;
        const char* Name;
        const char* Expected;
    };
    // The rect takes red and blue from its parent, but opacity does not inherit, so it gives 1 and
    // not 0.5. FILL does not match the fill attribute and yields the initial black. An unknown
    // name gives an empty string.
    const Case kCases[] = {
        {"r", "fill", "red"},       {"r", "FILL", "black"},       {"r", "opacity", "1"},
        {"r", "stroke", "blue"},    {"c", "fill", "green"},       {"c", "stroke-width", "3"},
        {"r", "stroke-width", "1"}, {"r", "color", "rgb(1,2,3)"}, {"r", "unknown-thing", ""},
        {"p", "display", "inline"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(r.AnimationUnderlying(r.IdMap.at(c.Id), c.Name), c.Expected) << c.Id << " " << c.Name;
}

TEST(TovikSvgAnimationHooks, PaintServersFollowTheirAnimations) {
    TParsedSvgRenderer r(R"~(<svg><defs><linearGradient id="g"><stop offset="0" stop-color="red">)~"
                         R"~(<set attributeName="stop-color" to="blue" begin="1s"/></stop></linearGradient></defs>)~"
                         R"~(<rect width="1" height="1" fill="url(#g)"/></svg>)~");
    EXPECT_TRUE(r.PaintServersAnimated);
    r.Render();
    ASSERT_NE(r.ResolveGradientStops("g"), nullptr);
    // This lookup resolves the gradient at time 0, so the later one finds blue only if the red
    // result is not reused.
    EXPECT_EQ(r.ResolveGradientStops("g")->Stops.at(0).Color, TTovikWebColor::Create(255, 0, 0, 255));
    r.SetAnimationTime(2);
    r.Render();
    ASSERT_NE(r.ResolveGradientStops("g"), nullptr);
    EXPECT_EQ(r.ResolveGradientStops("g")->Stops.at(0).Color, TTovikWebColor::Create(0, 0, 255, 255));
}

TEST(TovikSvgAnimationHooks, AnimatedRootStyleReachesTheChildren) {
    TParsedSvgRenderer r(R"~(<svg fill="red"><set attributeName="fill" to="blue" begin="1s"/>)~"
                         R"~(<rect width="1" height="1"/></svg>)~");
    r.Render();
    ASSERT_EQ(r.Painted.size(), 1u);
    EXPECT_EQ(r.Painted[0].FillColor, TTovikWebColor::Create(255, 0, 0, 255));
    r.SetAnimationTime(2);
    r.Render();
    // Still one entry after a second render, so Painted holds the latest render's paints and does
    // not accumulate.
    ASSERT_EQ(r.Painted.size(), 1u);
    EXPECT_EQ(r.Painted[0].FillColor, TTovikWebColor::Create(0, 0, 255, 255));
}

// A to-only, by-only or additive animation of color starts from the host's colour, set after the
// document was parsed, not from the black of the default state.
TEST(TovikSvgAnimationHooks, ColourAnimationsStartFromTheHostsColour) {
    struct Case {
        const char* Animation;
        double Time;
        TTovikWebColor Expected;
    };
    // From red, halfway to blue is 127.5 in both channels, hence 128, 0, 128. The other two add
    // blue to red and freeze after 1 s, giving 255, 0, 255 at 5 s. Starting from black would leave
    // the red channel at 0.
    const Case kCases[] = {
        {R"~(<animate attributeName="color" to="#0000ff" dur="2s"/>)~", 1, TTovikWebColor::Create(128, 0, 128, 255)},
        {R"~(<animate attributeName="color" by="#0000ff" dur="1s" fill="freeze"/>)~", 5,
         TTovikWebColor::Create(255, 0, 255, 255)},
        {R"~(<animate attributeName="color" values="#000080;#0000ff" additive="sum" dur="1s" fill="freeze"/>)~", 5,
         TTovikWebColor::Create(255, 0, 255, 255)},
    };
    for (const Case& c : kCases) {
        TParsedSvgRenderer r(std::string(R"~(<svg><rect width="1" height="1" fill="currentColor">)~") + c.Animation +
                             "</rect></svg>");
        SCOPED_TRACE(c.Animation);
        // Renders once with the default colour first, so a starting value kept from this pass
        // would show up as a wrong result below.
        r.Render();
        r.SetCurrentColor(TTovikWebColor::Create(255, 0, 0, 255));
        r.SetAnimationTime(c.Time);
        r.Render();
        ASSERT_EQ(r.Painted.size(), 1u);
        const TTovikWebColor fill = r.Painted[0].FillColor;
        // The tolerance of 1 lets 127.5 round either way.
        EXPECT_NEAR(fill.Red, c.Expected.Red, 1);
        EXPECT_NEAR(fill.Green, c.Expected.Green, 1);
        EXPECT_NEAR(fill.Blue, c.Expected.Blue, 1);
    }
}

} // namespace
