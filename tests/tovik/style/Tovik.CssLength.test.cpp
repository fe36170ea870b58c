/*
 * Pins how a CSS length is built, changed and turned into pixels. A length starts as a number with
 * a unit, a keyword, a calc() sum of pixels and percent, or a min, max or clamp over such sums.
 * CalcPercent then resolves it against a base length and brings the result into the range that
 * SanitizePixels sets. The setters overwrite a length in place, so several checks look for state
 * left behind by its earlier form. Conversion of absolute units such as inches is a separate
 * function with its own table.
 */
#include "Tovik.CssLength.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// NaN compares unequal even to itself, so it serves here as input and the expected result is a
// plain 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Entry i of pixels and entry i of percents together form argument i. The spans point into the
// arrays behind the braces, which end with the calling statement; the tests read the arguments
// later, so the length has to hold its own copies.
TTovikCssLength Math(TTovikMathKind kind, std::initializer_list<float> pixels, std::initializer_list<float> percents) {
    return TTovikCssLength::CreateMath(kind, std::span<const float>(pixels.begin(), pixels.size()),
                                       std::span<const float>(percents.begin(), percents.size()));
}

TEST(TTovikCssLength, CreateCalcTakesTheSimplestForm) {
    // With no pixel part the sum collapses to a plain percentage, and the 50 sits in Val rather
    // than in the calc coefficient.
    const TTovikCssLength percent = TTovikCssLength::CreateCalc(0, 50);
    EXPECT_EQ(percent.Units(), cssUnitsPercentage);
    EXPECT_EQ(percent.Val(), 50);
    EXPECT_EQ(percent.CalcPercentCoeff(), 0);

    const TTovikCssLength pixels = TTovikCssLength::CreateCalc(10, 0);
    EXPECT_EQ(pixels.Units(), cssUnitsPx);
    EXPECT_EQ(pixels.Val(), 10);
    EXPECT_FALSE(pixels.PercentRelative());

    // Both parts are non-zero, so the sum is kept: 10 + 50% of 300 is 160.
    const TTovikCssLength calc = TTovikCssLength::CreateCalc(10, 50);
    EXPECT_TRUE(calc.IsCalc());
    EXPECT_FALSE(calc.IsMath());
    EXPECT_EQ(calc.Val(), 10);
    EXPECT_EQ(calc.CalcPercentCoeff(), 50);
    EXPECT_EQ(calc.CalcPercent(300), 160);

    // A NaN percentage is not 0, so it is kept (and the result sanitised when resolved).
    EXPECT_EQ(TTovikCssLength::CreateCalc(0, kNaN).Units(), cssUnitsPercentage);
    EXPECT_TRUE(TTovikCssLength::CreateCalc(5, kNaN).IsCalc());
    EXPECT_EQ(TTovikCssLength::CreateCalc(5, kNaN).CalcPercent(100), 0);
}

TEST(TTovikCssLength, KeywordsAndSetters) {
    // A keyword carries no number, so it reads as 0 and resolves to 0 even against a base of 1000.
    TTovikCssLength length = TTovikCssLength::PredefValue(4);
    EXPECT_TRUE(length.IsPredefined());
    EXPECT_EQ(length.Predef(), 4);
    EXPECT_EQ(length.Val(), 0);
    EXPECT_EQ(length.Units(), cssUnitsNone);
    EXPECT_FALSE(length.PercentRelative());
    EXPECT_EQ(length.CalcPercent(1000), 0);

    // Setting a value has to drop the keyword, or the length would still report itself as
    // predefined. 25% of 200 is then 50.
    length.SetValue(25, cssUnitsPercentage);
    EXPECT_FALSE(length.IsPredefined());
    EXPECT_EQ(length.Predef(), 0);
    EXPECT_EQ(length.CalcPercent(200), 50);

    // SetPredef over a calc length clears what would make it percent-relative.
    length = TTovikCssLength::CreateCalc(3, 7);
    length.SetPredef(2);
    EXPECT_TRUE(length.IsPredefined());
    EXPECT_EQ(length.Predef(), 2);
    EXPECT_EQ(length.Val(), 0);
    EXPECT_EQ(length.CalcPercentCoeff(), 0);
    EXPECT_FALSE(length.PercentRelative());

    // SetValue over a math length leaves a plain length.
    length = Math(mkMin, {1, 2}, {0, 5});
    // The second argument held 5%. If the old arguments stayed, PercentRelative would still find
    // it there.
    length.SetValue(8, cssUnitsEm);
    EXPECT_FALSE(length.IsMath());
    EXPECT_EQ(length.MathArgCount(), 0);
    EXPECT_FALSE(length.PercentRelative());
    EXPECT_EQ(length.CalcPercent(100), 8); // a unit other than % and calc is taken as pixels

    const TTovikCssSize size =
        TTovikCssSize::Create(TTovikCssLength::Create(1, cssUnitsPx), TTovikCssLength::Create(2, cssUnitsPercentage));
    EXPECT_EQ(size.Width.Val(), 1);
    EXPECT_EQ(size.Height.Units(), cssUnitsPercentage);
}

TEST(TTovikCssLength, CreateMathStoresTheArgumentsInOrder) {
    // Six different numbers make a swapped slot or a mix-up of pixels and percents show.
    const TTovikCssLength length = Math(mkClamp, {1, 2, 3}, {4, 5, 6});
    EXPECT_TRUE(length.IsMath());
    EXPECT_FALSE(length.IsCalc());
    EXPECT_EQ(length.Units(), cssUnitsCalc);
    EXPECT_EQ(length.MathKind(), mkClamp);
    EXPECT_EQ(length.MathArgCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(length.MathPixels(i), 1 + i);
        EXPECT_EQ(length.MathPercent(i), 4 + i);
    }
    // For a math length, Val and CalcPercentCoeff read the first argument.
    EXPECT_EQ(length.Val(), 1);
    EXPECT_EQ(length.CalcPercentCoeff(), 4);

    const TTovikCssLength one = Math(mkMax, {7}, {0});
    EXPECT_EQ(one.MathArgCount(), 1);
    // Reading a slot past the argument count yields 0, so a caller may look at the three slots
    // without checking the count first.
    EXPECT_EQ(one.MathPixels(1), 0);
    EXPECT_EQ(one.MathPercent(2), 0);
}

TEST(TTovikCssLength, PercentRelative) {
    // A percentage counts as relative by its unit, even at 0. A math length counts by its
    // coefficients, so one non-zero percent in whichever slot is enough.
    const struct {
        const char* Name;
        TTovikCssLength Length;
        bool Expected;
    } cases[] = {
        {"number", TTovikCssLength::Create(5, cssUnitsNone), false},
        {"px", TTovikCssLength::Create(5, cssUnitsPx), false},
        {"percentage", TTovikCssLength::Create(5, cssUnitsPercentage), true},
        {"zero percentage", TTovikCssLength::Create(0, cssUnitsPercentage), true},
        {"calc with percent", TTovikCssLength::CreateCalc(5, 5), true},
        {"math in first slot", Math(mkMin, {1, 2}, {3, 0}), true},
        {"math in second slot", Math(mkMin, {1, 2}, {0, 3}), true},
        {"math in third slot", Math(mkClamp, {1, 2, 3}, {0, 0, 3}), true},
        {"math of pixels", Math(mkMax, {1, 2, 3}, {0, 0, 0}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Length.PercentRelative(), c.Expected) << c.Name;
}

TEST(TTovikCssLength, MathResolution) {
    // Base is the length that 100% stands for. An argument is first resolved as pixels plus
    // percent of Base and then compared: for "max of mixed argument" at 100 these are 10 + 5 = 15
    // and 0 + 1 = 1, so 15 wins.
    const struct {
        const char* Name;
        TTovikCssLength Length;
        float Base;
        float Expected;
    } cases[] = {
        // Two arguments never compare the unused third slot, which holds 0.
        {"min of two", Math(mkMin, {10, 20}, {0, 0}), 0, 10},
        {"max of two negatives", Math(mkMax, {-10, -20}, {0, 0}), 0, -10},
        {"min of one", Math(mkMin, {10}, {0}), 0, 10},
        {"min with percentage", Math(mkMin, {100, 0}, {0, 50}), 300, 100},
        {"min picks the percentage", Math(mkMin, {100, 0}, {0, 50}), 100, 50},
        {"max of three", Math(mkMax, {1, 2, 0}, {0, 0, 10}), 100, 10},
        {"max of mixed argument", Math(mkMax, {10, 0}, {5, 1}), 100, 15},
        {"clamp within", Math(mkClamp, {10, 0, 200}, {0, 50, 0}), 300, 150},
        {"clamp at max", Math(mkClamp, {10, 0, 100}, {0, 50, 0}), 300, 100},
        {"clamp at min", Math(mkClamp, {10, 0, 100}, {0, 50, 0}), 10, 10},
        // clamp(100px, 50%, 80px): MIN beats MAX.
        {"clamp min beats max", Math(mkClamp, {100, 0, 80}, {0, 50, 0}), 300, 100},
        {"huge argument", Math(mkMax, {1e30f, 0}, {0, 1e30f}), 1e30f, 10000000},
    };
    // In "clamp at min", 50% of 10 is 5, which is below the minimum of 10, so 10 comes back.
    for (const auto& c : cases)
        EXPECT_EQ(c.Length.CalcPercent(c.Base), c.Expected) << c.Name;
}

TEST(TTovikCssLength, ResultsAreSanitised) {
    // A pixel length does not use the base, yet its own number still passes through the same
    // limits on the way out.
    EXPECT_EQ(TTovikCssLength::Create(kNaN, cssUnitsPx).CalcPercent(0), 0);
    EXPECT_EQ(TTovikCssLength::Create(1e9f, cssUnitsPx).CalcPercent(0), 10000000);
    EXPECT_EQ(TTovikCssLength::Create(-1e9f, cssUnitsPx).CalcPercent(0), -10000000);
    EXPECT_EQ(TTovikCssLength::Create(50, cssUnitsPercentage).CalcPercent(kNaN), 0);
    // inf - inf is NaN, which comes back as 0.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(TTovikCssLength::CreateCalc(-inf, 100).CalcPercent(inf), 0);

    // The limit itself is allowed. Both 10000000 and 10000001 are exact as floats, so the second
    // input really lies one above the limit and is cut, not rounded.
    EXPECT_EQ(SanitizePixels(kNaN), 0);
    EXPECT_EQ(SanitizePixels(10000000), 10000000);
    EXPECT_EQ(SanitizePixels(10000001), 10000000);
    EXPECT_EQ(SanitizePixels(-inf), -10000000);
    EXPECT_EQ(SanitizePixels(-3.5f), -3.5f);
}

TEST(TTovikCssLength, AbsoluteUnitsToPixels) {
    // One inch is 96 pixels and equals 2.54cm, 25.4mm, 72pt or 6pc, so 12pt gives 12 * 96 / 72 =
    // 16. Pixels themselves are reported as not converted.
    const struct {
        TTovikCssUnits Unit;
        float Value;
        bool Converted;
        float Pixels;
    } cases[] = {
        {cssUnitsIn, 1, true, 96},   {cssUnitsCm, 2.54f, true, 96}, {cssUnitsMm, 25.4f, true, 96},
        {cssUnitsPt, 72, true, 96},  {cssUnitsPc, 6, true, 96},     {cssUnitsPt, 12, true, 16},
        {cssUnitsPx, 5, false, 0},   {cssUnitsEm, 2, false, 0},     {cssUnitsPercentage, 50, false, 0},
        {cssUnitsNone, 3, false, 0},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves that the output is written even when the unit is refused, because
        // those rows expect 0.
        float pixels = -1;
        EXPECT_EQ(AbsoluteUnitsToPixels(c.Value, c.Unit, pixels), c.Converted) << int(c.Unit);
        // 2.54 and 25.4 have no exact binary form, hence the comparison with a small tolerance.
        EXPECT_FLOAT_EQ(pixels, c.Pixels) << int(c.Unit);
    }
}

} // namespace
