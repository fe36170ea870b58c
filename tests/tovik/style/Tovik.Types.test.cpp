/*
 * Exercises the small value types and helpers of the layout code: rounding, the binary-content
 * check, boxes with margins, font shifts, width contexts, a one-entry cache, baselines, optional
 * limits and media features. Every test builds its own objects, and the tests share nothing but a
 * NaN constant, so they can run in any order. Types that have an Init get it called before their
 * fields are first checked; a setter or calculation then follows, and the public fields are
 * compared. Most expected numbers are small and exactly representable, which is why plain equality
 * is used on floats.
 */
#include "Tovik.Types.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Ordered comparisons with NaN are false, so the box tests use it to pin down that a NaN
// coordinate or size means outside, never inside.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TovikRound, HalvesGoToEven) {
    // Ties tell this rule from rounding away from zero, which would give 1, 2, 3 for 0.5, 1.5, 2.5
    // instead of 0, 2, 2. The -0.5 row also passes on a result of -0, because -0 equals 0.
    const std::pair<float, float> cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4999f, 2}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(TovikRound(value), expected) << value;
    // The literal is a double here, not a float; 3 and 4 are equally near, and 4 is the even one.
    EXPECT_EQ(TovikRound(3.5), 4.0);
}

TEST(TovikIsBinaryString, LooksAtTheFirst4096Bytes) {
    // Longer than 4096, so that there is a byte just beyond the examined part to spoil.
    std::string text(5000, 'x');
    EXPECT_FALSE(TovikIsBinaryString(text));
    text[4096] = '\0'; // byte 4,097 lies beyond the part that is examined
    EXPECT_FALSE(TovikIsBinaryString(text));
    // Index 4095 is the last byte examined, so this write alone turns the answer.
    text[4095] = '\0';
    EXPECT_TRUE(TovikIsBinaryString(text));
    EXPECT_FALSE(TovikIsBinaryString(""));
}

TEST(TovikIsBinaryString, ControlBytesOtherThanWhiteSpaceFail) {
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes 9 to 13 are tab, the line and page breaks and carriage return. Bytes from 127 up
        // count as text as well, so UTF-8 is not taken for binary.
        const bool binary = byte < 9 || (byte >= 14 && byte <= 31);
        // Where char is signed, char(200) is negative, so a signed test for "less than 9" would
        // wrongly report bytes from 128 up. The string constructor with a count also keeps the
        // zero byte, which a C string would lose.
        EXPECT_EQ(TovikIsBinaryString("ab" + std::string(1, char(byte))), binary) << byte;
    }
}

TEST(ETovikBinaryContent, CarriesItsMessage) {
    EXPECT_STREQ(ETovikBinaryContent().what(), "Binary content");
}

TEST(TTovikPosition, PointInsideIncludesTopLeftEdgesOnly) {
    const TTovikPosition box = TTovikPosition::Create(0, 0, 10, 10);
    // Left and top edges belong to the box, right and bottom do not, so a point on the edge
    // between two adjoining boxes lies in just one of them.
    EXPECT_TRUE(box.IsPointInside(0, 0));
    EXPECT_TRUE(box.IsPointInside(9.9f, 9.9f));
    EXPECT_FALSE(box.IsPointInside(10, 5));
    EXPECT_FALSE(box.IsPointInside(5, 10));
    EXPECT_FALSE(box.IsPointInside(-0.1f, 5));
    EXPECT_FALSE(box.IsPointInside(kNaN, 5));
}

TEST(TTovikPosition, TouchingRectanglesIntersect) {
    const TTovikPosition box = TTovikPosition::Create(0, 0, 10, 10);
    // Unlike IsPointInside, this test counts the shared corner (10, 10) as contact. The next line
    // swaps the operands to show that the order does not matter.
    EXPECT_TRUE(box.DoesIntersect(TTovikPosition::Create(10, 10, 5, 5)));
    EXPECT_TRUE(TTovikPosition::Create(10, 10, 5, 5).DoesIntersect(box));
    EXPECT_TRUE(box.DoesIntersect(TTovikPosition::Create(2, 2, 1, 1)));
    EXPECT_FALSE(box.DoesIntersect(TTovikPosition::Create(10.5f, 0, 5, 5)));
    // The bottom edge is -6 + 5 = -1, which stays short of the box's top at 0.
    EXPECT_FALSE(box.DoesIntersect(TTovikPosition::Create(0, -6, 5, 5)));
    EXPECT_FALSE(box.DoesIntersect(TTovikPosition::Create(kNaN, 0, 5, 5)));
    // A NaN width makes the right edge NaN too, so the result is false although the other box
    // starts well within.
    EXPECT_FALSE(TTovikPosition::Create(0, 0, kNaN, 10).DoesIntersect(TTovikPosition::Create(1, 1, 1, 1)));
}

// DoRound rounds the four edges and takes the size from their differences. Boxes that share an
// edge still share it afterwards, at the price that equal widths may round to different ones.
TEST(TTovikPosition, DoRoundKeepsTheRoundedEdges) {
    struct TCase {
        TTovikPosition in, out;
    };
    // In the third row the right edge 0.4 + 10.2 = 10.6 goes to 11 and the left to 0, giving width
    // 11, although 10.2 alone would round to 10. The bottom 10.4 goes to 10 and the top 0.6 to 1,
    // giving height 9.
    const TCase cases[] = {
        {{0.5f, 0, 1, 1}, {0, 0, 2, 1}},    // X round(0.5) = 0, right edge round(1.5) = 2
        {{1.5f, 2.5f, 1, 1}, {2, 2, 0, 2}}, // right round(2.5) = 2, bottom round(3.5) = 4
        {{0.4f, 0.6f, 10.2f, 9.8f}, {0, 1, 11, 9}},
        {{-1.5f, -0.5f, 1, 1}, {-2, 0, 2, 0}},
    };
    for (const TCase& c : cases) {
        TTovikPosition box = c.in;
        box.DoRound();
        EXPECT_EQ(box.X, c.out.X);
        EXPECT_EQ(box.Y, c.out.Y);
        EXPECT_EQ(box.Width, c.out.Width);
        EXPECT_EQ(box.Height, c.out.Height);
    }
}

TEST(TTovikPosition, MarginsGrowAndShrink) {
    // The order is left, right, top, bottom: 1 + 2 = 3 across and 3 + 4 = 7 down.
    const TTovikMargins margins{1, 2, 3, 4};
    EXPECT_EQ(margins.Width(), 3);
    EXPECT_EQ(margins.Height(), 7);
    TTovikPosition box = TTovikPosition::Create(10, 20, 30, 40);
    // X moves left by 1 and the width grows by 3, so the right edge goes from 40 to 42, out by the
    // right margin of 2.
    box.AddMargins(margins);
    EXPECT_EQ(box.X, 9);
    EXPECT_EQ(box.Y, 17);
    EXPECT_EQ(box.Width, 33);
    EXPECT_EQ(box.Height, 47);
    EXPECT_EQ(box.Right(), 42);
    EXPECT_EQ(box.Bottom(), 64);
    box.SubMargins(margins);
    EXPECT_EQ(box.X, 10);
    EXPECT_EQ(box.Y, 20);
    EXPECT_EQ(box.Width, 30);
    EXPECT_EQ(box.Height, 40);
    box.MoveTo(1, 2);
    EXPECT_EQ(box.Right(), 31);
    box.Clear();
    EXPECT_EQ(box.Bottom(), 0);
}

TEST(TTovikFontMetrics, ShiftsFollowTheAscent) {
    TTovikFontMetrics metrics{};
    metrics.Ascent = 20;
    metrics.Descent = 4;
    metrics.CalcShifts();
    EXPECT_FLOAT_EQ(metrics.SubShift, 5);
    EXPECT_FLOAT_EQ(metrics.SuperShift, 7);
    // The result is the descent of 4, not the ascent of 20.
    EXPECT_EQ(metrics.Baseline(), 4);
}

TEST(TTovikContainingBlockContext, InitSetsAutoAndNone) {
    TTovikContainingBlockContext context;
    context.Init();
    for (const TTovikTypedPixel* pixel : {&context.Width, &context.RenderWidth, &context.Height})
        EXPECT_EQ(pixel->ValueType, cbcAuto);
    // Limits start as none rather than auto, which keeps "no limit" apart from a size still to be
    // worked out.
    for (const TTovikTypedPixel* pixel : {&context.MinWidth, &context.MaxWidth, &context.MinHeight, &context.MaxHeight})
        EXPECT_EQ(pixel->ValueType, cbcNone);
    EXPECT_EQ(context.Width.Value, 0);
    EXPECT_EQ(context.ContextIndex, 0);
    EXPECT_EQ(context.SizeMode, 0u);
}

TEST(TTovikContainingBlockContext, NewWidthKeepsTheRenderDistanceAndContentFlag) {
    using C = TTovikContainingBlockContext;
    C context;
    context.Init();
    context.Width = TTovikTypedPixel::Create(100, cbcAbsolute);
    context.RenderWidth = TTovikTypedPixel::Create(90, cbcPercentage);
    context.Height = TTovikTypedPixel::Create(30, cbcAbsolute);
    context.ContextIndex = 3;
    context.SizeMode = C::kSizeModeContent | C::kSizeModeExactWidth;

    // The old gap between Width and RenderWidth, 100 - 90 = 10, is carried over: 50 - 10 = 40. Of
    // the old size mode only the content flag survives; the exact-width flag gives way to the mode
    // passed in.
    const C narrower = context.NewWidth(50, C::kSizeModeExactHeight);
    EXPECT_EQ(narrower.Width.Value, 50);
    EXPECT_EQ(narrower.RenderWidth.Value, 40);
    EXPECT_EQ(narrower.RenderWidth.ValueType, cbcPercentage);
    EXPECT_EQ(narrower.Height.Value, 30);
    EXPECT_EQ(narrower.ContextIndex, 3);
    EXPECT_EQ(narrower.SizeMode, C::kSizeModeContent | C::kSizeModeExactHeight);

    // Without the content flag the new context must hold just the mode passed in.
    context.SizeMode = C::kSizeModeExactWidth;
    const C sized = context.NewWidthHeight(70, 12, C::kSizeModeExactWidth);
    EXPECT_EQ(sized.Width.Value, 70);
    EXPECT_EQ(sized.RenderWidth.Value, 60);
    EXPECT_EQ(sized.Height.Value, 12);
    EXPECT_EQ(sized.Height.ValueType, cbcAbsolute);
    EXPECT_EQ(sized.SizeMode, C::kSizeModeExactWidth);
}

TEST(TTovikPixelPixelCache, RemembersOneEntry) {
    TTovikPixelPixelCache cache;
    cache.Init();
    EXPECT_FALSE(cache.IsValid);
    cache.SetValue(3, 7);
    // Raised by hand so that the check after Invalidate proves this flag is cleared too.
    cache.IsDefault = true;
    EXPECT_TRUE(cache.IsValid);
    EXPECT_EQ(cache.Key, 3);
    EXPECT_EQ(cache.Value, 7);
    cache.Invalidate();
    EXPECT_FALSE(cache.IsValid);
    EXPECT_FALSE(cache.IsDefault);
}

TEST(TTovikBaseline, OffsetsFromTopOrBottom) {
    TTovikBaseline baseline;
    baseline.Init();
    baseline.CalcFromPositions(5, 50);
    EXPECT_EQ(baseline.Value, 0); // type none keeps its value
    EXPECT_EQ(baseline.GetOffsetFromTop(40), 40);

    baseline.SetValues(0, tbtFirst);
    // For the first baseline only the top position counts: -12 gives a distance of 12 from the
    // top.
    baseline.CalcFromPositions(-12, 50);
    EXPECT_EQ(baseline.Value, 12);
    EXPECT_EQ(baseline.GetOffsetFromTop(40), 12);

    baseline.SetValues(0, tbtLast);
    // For the last baseline the bottom position counts, and the offset is measured back from the
    // height: 40 - 8 = 32.
    baseline.CalcFromPositions(-12, 8);
    EXPECT_EQ(baseline.Value, 8);
    EXPECT_EQ(baseline.GetOffsetFromTop(40), 32);
}

TEST(TTovikDefValue, ClampsOnlyWhenSet) {
    TTovikDefValue limit;
    limit.Init(5);
    EXPECT_TRUE(limit.IsDefault());
    float x = 10;
    limit.ClampMax(x);
    EXPECT_EQ(x, 10);
    // The same number as the default still makes the limit active, so being set is a state of its
    // own and not a comparison of values.
    limit.SetValue(5);
    EXPECT_FALSE(limit.IsDefault());
    limit.ClampMax(x);
    EXPECT_EQ(x, 5);
    x = 3;
    limit.ClampMax(x);
    EXPECT_EQ(x, 3);
}

TEST(TTovikMediaFeatures, InitClearsEveryField) {
    TTovikMediaFeatures features;
    // Nonzero values go in first; otherwise the checks could pass without Init writing anything.
    features.MediaType = 2;
    features.Resolution = 96;
    features.PrefersDark = true;
    features.Init();
    EXPECT_EQ(features.MediaType, 0);
    EXPECT_EQ(features.Resolution, 0);
    EXPECT_FALSE(features.PrefersDark);
}

} // namespace
