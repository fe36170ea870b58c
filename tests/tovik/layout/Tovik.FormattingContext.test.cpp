#include "Tovik.FormattingContext.h"

#include "Tovik.RenderItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TTovikFloatedBox Float(TTovikElementFloat side, float x, float y, float width, float height,
                       TTovikElementClear clear = ecNone, int32_t context = 0, float minWidth = 0) {
    return {{x, y, width, height}, side, clear, nullptr, context, minWidth};
}

std::vector<float> RightEdges(const std::vector<TTovikFloatedBox>& list) {
    std::vector<float> edges;
    for (const TTovikFloatedBox& box : list)
        edges.push_back(box.Pos.Right());
    return edges;
}

TEST(TTovikFormattingContext, FloatsAreKeptInBottomOrderInTheStoredFrame) {
    TTovikFormattingContext fmt;
    fmt.PushPosition(10, 5);
    const float rights[] = {100, 300, 200, 300};
    const float heights[] = {60, 50, 50, 40};
    for (int i = 0; i < 4; ++i)
        fmt.AddFloat(Float(efLeft, 0, 0, rights[i] - 10, heights[i]));
    fmt.AddFloat(Float(efRight, 490, 0, 10, 50));
    fmt.AddFloat(Float(efRight, 390, 0, 10, 50));
    fmt.AddFloat(Float(efNone, 0, 0, 10, 10));
    // Stored with the offset added; equal bottoms keep their order of arrival.
    EXPECT_EQ(RightEdges(fmt.LeftFloats), (std::vector<float>{300, 300, 200, 100}));
    EXPECT_EQ(fmt.LeftFloats[0].Pos.Y, 5);
    EXPECT_EQ(fmt.LeftFloats[0].Pos.Height, 40);
    ASSERT_EQ(fmt.RightFloats.size(), 2u);
    EXPECT_EQ(fmt.RightFloats[0].Pos.X, 500);
    EXPECT_EQ(fmt.RightFloats[1].Pos.X, 400);
    // Queries answer in the caller's frame: the widest left float's edge, the nearest right one.
    EXPECT_EQ(fmt.GetLineLeft(10), 290);
    EXPECT_EQ(fmt.GetLineRight(10, 1000), 390);
    EXPECT_EQ(fmt.GetLineLeft(50), 90); // below all but the first float
    EXPECT_EQ(fmt.GetLineLeft(60), 0);  // below every float
    fmt.ClearFloats(-1);
    EXPECT_TRUE(fmt.LeftFloats.empty());
    EXPECT_TRUE(fmt.RightFloats.empty());
    EXPECT_EQ(fmt.GetLineLeft(10), 0);
}

TEST(TTovikFormattingContext, LineRightCacheAnswersEachLimitAtTheSameHeight) {
    // A query at the same height with a wider limit still sees the float, not the narrower answer
    // of the query before.
    TTovikFormattingContext fmt;
    fmt.AddFloat(Float(efRight, 400, 0, 100, 50));
    EXPECT_EQ(fmt.GetLineRight(10, 300), 300);
    EXPECT_EQ(fmt.GetLineRight(10, 600), 400);
    EXPECT_EQ(fmt.GetLineRight(10, 350), 350);
    // Without a float the limit comes back as given, even a negative one from the cache.
    EXPECT_EQ(fmt.GetLineRight(70, 600), 600);
    EXPECT_EQ(fmt.GetLineRight(70, -5), -5);
}

TEST(TTovikFormattingContext, NextLineTopIsTheFirstBandWideEnough) {
    TTovikFormattingContext fmt;
    EXPECT_EQ(fmt.FindNextLineTop(20, 250, 300), 20); // no floats
    fmt.AddFloat(Float(efLeft, 0, 0, 200, 50));
    EXPECT_EQ(fmt.FindNextLineTop(0, 250, 300), 50);
    EXPECT_EQ(fmt.FindNextLineTop(0, 100, 300), 0);
    EXPECT_EQ(fmt.FindNextLineTop(60, 250, 300), 60); // nothing at or below
    // In a frame 20 lower the same band starts 20 higher.
    fmt.PushPosition(0, 20);
    EXPECT_EQ(fmt.FindNextLineTop(0, 250, 300), 30);
    // Two floats side by side leave room only below the lower one.
    TTovikFormattingContext both;
    both.AddFloat(Float(efLeft, 0, 0, 100, 30));
    both.AddFloat(Float(efRight, 200, 0, 100, 60));
    EXPECT_EQ(both.FindNextLineTop(0, 150, 300), 30);
    EXPECT_EQ(both.FindNextLineTop(0, 250, 300), 60);
    // A band as high as a box: a float met below the band's top narrows it too.
    TTovikFormattingContext stacked;
    stacked.AddFloat(Float(efLeft, 0, 0, 50, 75));
    stacked.AddFloat(Float(efLeft, 0, 75, 100, 75));
    stacked.AddFloat(Float(efRight, 380, 140, 20, 20));
    float left = 0;
    float right = 0;
    stacked.GetBandLeftRight(50, 50, 400, left, right);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 400);
    stacked.GetBandLeftRight(50, 0, 400, left, right);
    EXPECT_EQ(left, 50);
    stacked.GetBandLeftRight(100, 50, 400, left, right);
    EXPECT_EQ(right, 380);
    EXPECT_EQ(stacked.FindNextLineTop(0, 340, 400), 0);
    EXPECT_EQ(stacked.FindNextLineTop(0, 340, 400, 100), 150);
    EXPECT_EQ(stacked.FindNextLineTop(0, 390, 400, 100), 160);
}

TEST(TTovikFormattingContext, ClearanceAndFloatHeights) {
    TTovikFormattingContext fmt;
    EXPECT_EQ(fmt.GetClearedTop(ecLeft, efNone, 15), 15);
    fmt.AddFloat(Float(efLeft, 0, 0, 100, 40));
    fmt.AddFloat(Float(efRight, 300, 10, 100, 70, ecLeft));
    struct TCase {
        TTovikElementClear clear;
        TTovikElementFloat side;
        float top, expected;
    };
    const TCase cases[] = {
        {ecLeft, efNone, 0, 40}, {ecLeft, efNone, 50, 50}, {ecRight, efNone, 0, 80}, {ecBoth, efNone, 0, 80},
        {ecNone, efNone, 5, 5},  {ecNone, efLeft, 0, 10}, // a left float starts no higher than a float clearing left
        {ecNone, efRight, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.clear) << " " << int(c.side) << " " << c.top);
        EXPECT_EQ(fmt.GetClearedTop(c.clear, c.side, c.top), c.expected);
    }
    fmt.PushPosition(0, 20);
    EXPECT_EQ(fmt.GetFloatsHeight(efNone), 60);
    EXPECT_EQ(fmt.GetLeftFloatsHeight(), 20);
}

TEST(TTovikFormattingContext, MinimumWidthsOfOneContext) {
    TTovikFormattingContext fmt;
    fmt.AddFloat(Float(efLeft, 0, 0, 100, 50, ecNone, 2, 80));
    fmt.AddFloat(Float(efLeft, 100, 0, 50, 50, ecNone, 2, 30));
    fmt.AddFloat(Float(efLeft, 150, 0, 50, 50, ecNone, 3, 40)); // another context
    fmt.AddFloat(Float(efRight, 500, 0, 100, 50, ecNone, 2, 70));
    EXPECT_EQ(fmt.FindMinLeft(10, 2), 110);
    EXPECT_EQ(fmt.FindMinRight(10, 600, 2), 530);
    EXPECT_EQ(fmt.FindMinLeft(60, 2), 0);
    EXPECT_EQ(fmt.FindMinRight(10, 50, 2), 0); // the floats need more than there is
}

TEST(TTovikFormattingContext, FloatsOfASubtreeMoveAndGoTogether) {
    TTovikRenderItem parent(nullptr);
    TTovikRenderItem* inside =
        static_cast<TTovikRenderItem*>(parent.AddChild(std::make_unique<TTovikRenderItem>(nullptr)));
    TTovikRenderItem outside(nullptr);
    TTovikFormattingContext fmt;
    TTovikFloatedBox a = Float(efLeft, 0, 0, 100, 20);
    a.Item = inside;
    TTovikFloatedBox b = Float(efRight, 300, 0, 100, 20);
    b.Item = &outside;
    fmt.AddFloat(a);
    fmt.AddFloat(b);
    EXPECT_TRUE(IsFloatInside(inside, &parent));
    EXPECT_FALSE(IsFloatInside(&parent, &parent));
    EXPECT_EQ(fmt.GetLineLeft(25), 0);
    fmt.UpdateFloats(10, &parent);
    EXPECT_EQ(fmt.GetLineLeft(25), 100); // the cache saw the move
    EXPECT_EQ(fmt.RightFloats[0].Pos.Y, 0);
    fmt.ClearFloatsOf(&parent);
    EXPECT_TRUE(fmt.LeftFloats.empty());
    EXPECT_EQ(fmt.RightFloats.size(), 1u);
}

} // namespace
