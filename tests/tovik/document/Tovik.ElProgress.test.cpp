#include "Tovik.ElProgress.h"

#include "ControlPage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using TElProgress = TControlPage;

constexpr TTovikWebColor kGreen = TTovikWebColor::Create(84, 179, 40, 255);
constexpr TTovikWebColor kYellow = TTovikWebColor::Create(250, 196, 55, 255);
constexpr TTovikWebColor kRed = TTovikWebColor::Create(217, 83, 79, 255);

TEST_F(TElProgress, ProgressBars) {
    struct TCase {
        const char* attributes;
        const char* bar; // the bar's call, or "" for none, or "stripes"
    };
    const TCase cases[] = {
        {"value=0.5", "FillRoundedRect(0, 0, 50, 16, [8 8 8 8 8 8 8 8], #0070C9FF)"},
        // A max of 0 or less becomes 1.
        {"value=2 max=0", "FillRoundedRect(0, 0, 100, 16, [8 8 8 8 8 8 8 8], #0070C9FF)"},
        {"value=3 max=4", "FillRoundedRect(0, 0, 75, 16, [8 8 8 8 8 8 8 8], #0070C9FF)"},
        // Never narrower than twice the radius.
        {"value=0.01", "FillRoundedRect(0, 0, 16, 16, [8 8 8 8 8 8 8 8], #0070C9FF)"},
        {"value=0", ""},
        {"", "stripes"},
        {"value=abc", "stripes"},
        {"value=-1", "stripes"},
        {"value=1.2.3", "stripes"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        Load(std::string("<body style='margin:0'><progress style='width:100px;display:block' ") + c.attributes +
             "></progress>");
        const std::vector<std::string> calls = Paint(Nth<TTovikElProgress>());
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "FillRoundedRect(0, 0, 100, 16, [8 8 8 8 8 8 8 8], #E6E6E6FF)");
        const std::string bar = c.bar;
        if (bar == "stripes") {
            EXPECT_EQ(calls[1], "SaveState()");
            EXPECT_EQ(calls.back(), "RestoreState()");
            EXPECT_EQ(CallsStarting(calls, "FillPath(#0070C9FF, 0)").size(), 7u);
            continue;
        }
        EXPECT_EQ(calls.size(), bar.empty() ? 1u : 2u);
        EXPECT_EQ(calls.back(), bar.empty() ? calls[0] : bar);
    }
}

TEST_F(TElProgress, StripesAreClippedToThePill) {
    Load("<body style='margin:0'><progress style='width:20px;height:10px;display:block'></progress>");
    const std::vector<std::string> calls = Paint(Nth<TTovikElProgress>());
    // The pill: radius 5, control points 0.5523 r from the corners.
    const std::vector<std::string> clip(calls.begin() + 2, calls.begin() + 12);
    EXPECT_EQ(clip, (std::vector<std::string>{
                        "BeginPath()",
                        "MoveTo(5, 0)",
                        "LineTo(15, 0)",
                        "CurveTo(17.761423, 0, 20, 2.2385762, 20, 5)",
                        "CurveTo(20, 7.761424, 17.761423, 10, 15, 10)",
                        "LineTo(5, 10)",
                        "CurveTo(2.2385762, 10, 0, 7.761424, 0, 5)",
                        "CurveTo(0, 2.2385762, 2.2385762, 0, 5, 0)",
                        "ClosePath()",
                        "ClipPath(0)",
                    }));
    // The first stripe starts one height left of the bar: a parallelogram 6 wide, 12 apart.
    const std::vector<std::string> first(calls.begin() + 12, calls.begin() + 19);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "BeginPath()",
                         "MoveTo(-10, 10)",
                         "LineTo(0, 0)",
                         "LineTo(6, 0)",
                         "LineTo(-4, 10)",
                         "ClosePath()",
                         "FillPath(#0070C9FF, 0)",
                     }));
    EXPECT_EQ(CallsStarting(calls, "FillPath").size(), 3u);
}

// Thin or very wide bars once made the stripe loop endless or huge.
TEST_F(TElProgress, StripesAreBoundedByTheClipAndSkippedWhenThin) {
    struct TCase {
        const char* style;
        std::size_t stripes;
    };
    const TCase cases[] = {
        {"width:100px;height:0.000001px;margin-left:100px", 0},
        {"width:100px;height:0.4px", 0},
        // The 600 px of the clip hold 33 stripes 19.2 px apart, and 501 stripes 1.2 px apart.
        {"width:10000000px;height:16px", 33},
        {"width:10000000px;height:1px", 501},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        Load(std::string("<body style='margin:0'><progress style='display:block;") + c.style + "'></progress>");
        const TTovikPosition clip{0, 0, 600, 600};
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> calls = Paint(Nth<TTovikElProgress>(), &clip);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const std::size_t stripes = CallsStarting(calls, "FillPath").size();
        EXPECT_EQ(stripes, c.stripes);
    }
}

TEST(TMeterColor, RegionsAroundTheOptimum) {
    struct TCase {
        float value, low, high, optimum;
        TTovikWebColor color;
    };
    const TCase cases[] = {
        // The optimum between low and high: green inside, yellow outside, never red.
        {30, 25, 75, 50, kGreen},
        {20, 25, 75, 50, kYellow},
        {80, 25, 75, 50, kYellow},
        {25, 25, 75, 50, kGreen},
        // Above high: green from high up, yellow between, red below low.
        {30, 25, 75, 90, kYellow},
        {80, 25, 75, 90, kGreen},
        {75, 25, 75, 90, kGreen},
        {20, 25, 75, 90, kRed},
        // Below low: green up to low, yellow up to high, red above.
        {10, 25, 75, 10, kGreen},
        {50, 25, 75, 10, kYellow},
        {80, 25, 75, 10, kRed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high << " optimum " << c.optimum);
        EXPECT_EQ(MeterColor(c.value, c.low, c.high, c.optimum), c.color);
    }
}

TEST_F(TElProgress, Meters) {
    struct TCase {
        const char* attributes;
        const char* width; // the bar's width as printed, or "" for none
        TTovikWebColor color;
    };
    const TCase cases[] = {
        {"value=30 min=0 max=100 low=25 high=75 optimum=90", "30", kYellow},
        {"value=80 min=0 max=100 low=25 high=75 optimum=90", "80", kGreen},
        {"value=20 min=0 max=100 low=25 high=75 optimum=90", "20", kRed},
        {"value=30 min=0 max=100 low=25 high=75 optimum=50", "30", kGreen},
        {"value=20 min=0 max=100 low=25 high=75 optimum=50", "20", kYellow},
        // The value is raised to min: no bar.
        {"min=10", "", kGreen},
        // Values beyond max are capped; max below min is raised to it (an empty range: no bar).
        {"value=5 max=2", "100", kGreen},
        {"value=5 min=3 max=2", "", kGreen},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        Load(std::string("<body style='margin:0'><meter style='width:100px;display:block' ") + c.attributes +
             "></meter>");
        const std::vector<std::string> calls = Paint(Nth<TTovikElMeter>());
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "FillRoundedRect(0, 0, 100, 16, [8 8 8 8 8 8 8 8], #E6E6E6FF)");
        if (*c.width == 0) {
            EXPECT_EQ(calls.size(), 1u);
            continue;
        }
        ASSERT_EQ(calls.size(), 2u);
        // The widths are products of single-precision fractions: compared to their leading digits.
        EXPECT_TRUE(calls[1].starts_with(std::string("FillRoundedRect(0, 0, ") + c.width)) << calls[1];
        EXPECT_TRUE(calls[1].ends_with(", 16, [8 8 8 8 8 8 8 8], #" + c.color.ToString() + ")")) << calls[1];
    }
}

TEST_F(TElProgress, GaugesHaveTheirNaturalSizeAndIgnoreMaxWidth) {
    Load("<body style='margin:0'><progress style='padding:2px;border:1px solid;max-width:50px'></progress>"
         "<meter></meter>");
    for (TTovikElement* gauge :
         {static_cast<TTovikElement*>(Nth<TTovikElProgress>()), static_cast<TTovikElement*>(Nth<TTovikElMeter>())}) {
        const TTovikRenderNode* box = gauge->GetRenderItem();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Pos.Width, 160);
        EXPECT_EQ(box->Pos.Height, 16);
    }
    EXPECT_EQ(Nth<TTovikElProgress>()->GetRenderItem()->Pos.X, 3);
    EXPECT_EQ(Nth<TTovikElProgress>()->DumpGetName(), "progress");
    EXPECT_EQ(Nth<TTovikElMeter>()->DumpGetName(), "meter");
}

} // namespace
