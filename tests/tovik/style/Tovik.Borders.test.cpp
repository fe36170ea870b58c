/*
 * Tests how corner radii and border sides are computed from plain numbers and from CSS lengths.
 * CalcPercents turns CSS radii into plain ones for a given box, while InitFromCss copies the
 * sides, dropping their units, and does not touch the radii. Plain radii can then be limited to a
 * box by FixValues or grown and shrunk by margins, and ResolveOutsetInset turns the two shaded
 * styles into solid sides with adjusted colours. Each test builds its own values, so the tests do
 * not depend on their order.
 */
#include "Tovik.Borders.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TTovikBorderRadiuses Uniform(float x, float y) {
    return {x, y, x, y, x, y, x, y};
}

void ExpectRadii(const TTovikBorderRadiuses& actual, const TTovikBorderRadiuses& expected, const char* name) {
    // Both sides are flattened clockwise from the top left, horizontal radius before vertical. A
    // failure at radius 5 is thus the vertical radius of the bottom right corner.
    const float a[] = {actual.TopLeftX,     actual.TopLeftY,     actual.TopRightX,   actual.TopRightY,
                       actual.BottomRightX, actual.BottomRightY, actual.BottomLeftX, actual.BottomLeftY};
    const float e[] = {expected.TopLeftX,     expected.TopLeftY,     expected.TopRightX,   expected.TopRightY,
                       expected.BottomRightX, expected.BottomRightY, expected.BottomLeftX, expected.BottomLeftY};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(a[i], e[i], 1e-4f) << name << ", radius " << i;
}

// A radius may reach half the box side. Beyond that both radii of the corner shrink by one factor:
// 10 x 80 in a box of 100 x 100 is scaled by 50 / 80 = 0.625 to 6.25 x 50.
TEST(TTovikBorderRadiuses, FixValuesLimitsEachCornerOnItsOwn) {
    const struct {
        const char* Name;
        TTovikBorderRadiuses Radii;
        float Width, Height;
        TTovikBorderRadiuses Expected;
    } cases[] = {
        // 60 x 10 on 100 x 100: that corner only, its proportion kept; the neighbours stay.
        {"one corner", {60, 10, 10, 10, 0, 0, 5, 5}, 100, 100, {50, 50.0f / 6, 10, 10, 0, 0, 5, 5}},
        {"no vertical radius", {80, 0, 0, 0, 0, 0, 0, 0}, 100, 100, {50, 0, 0, 0, 0, 0, 0, 0}},
        {"vertical limit wins", {10, 80, 0, 0, 0, 0, 0, 0}, 100, 100, {6.25f, 50, 0, 0, 0, 0, 0, 0}},
        {"no horizontal radius", {0, 80, 0, 0, 0, 0, 0, 0}, 100, 100, {0, 50, 0, 0, 0, 0, 0, 0}},
        {"exactly half", Uniform(50, 25), 100, 50, Uniform(50, 25)},
        {"negatives become 0", {-5, 3, 0, -1, 0, 0, 0, 0}, 100, 100, {0, 3, 0, 0, 0, 0, 0, 0}},
        {"empty box", Uniform(4, 4), 0, 0, Uniform(0, 0)},
    };
    for (const auto& c : cases) {
        TTovikBorderRadiuses radii = c.Radii;
        radii.FixValues(c.Width, c.Height);
        ExpectRadii(radii, c.Expected, c.Name);
    }

    // NaN passes through, while the -1 beside it still becomes 0.
    TTovikBorderRadiuses nan = Uniform(std::numeric_limits<float>::quiet_NaN(), -1);
    nan.FixValues();
    EXPECT_TRUE(std::isnan(nan.TopLeftX));
    EXPECT_EQ(nan.TopLeftY, 0);
}

TEST(TTovikBorderRadiuses, MarginsAndHasRadius) {
    const TTovikMargins margins{1, 2, 3, 4}; // left, right, top, bottom
    TTovikBorderRadiuses radii = Uniform(10, 10);
    // Each corner takes the margins of its two sides: the top right one grows by right 2 and top
    // 3, from 10 x 10 to 12 x 13.
    radii.AddMargins(margins);
    ExpectRadii(radii, {11, 13, 12, 13, 12, 14, 11, 14}, "add");
    radii.SubMargins(margins);
    ExpectRadii(radii, Uniform(10, 10), "sub");
    // Margins larger than the radii leave 0, never a negative radius.
    radii.SubMargins({20, 20, 20, 20});
    ExpectRadii(radii, Uniform(0, 0), "sub past zero");
    EXPECT_FALSE(radii.HasRadius());
    // One radius above 0 is enough, even when the other radius of that corner is 0.
    radii.BottomLeftY = 0.5f;
    EXPECT_TRUE(radii.HasRadius());
    radii.Init();
    EXPECT_FALSE(radii.HasRadius());
}

TEST(TTovikCssBorderRadius, CalcPercents) {
    const TTovikCssLength half = TTovikCssLength::Create(50, cssUnitsPercentage);
    const TTovikCssBorderRadius percent{half, half, half, half, half, half, half, half};
    // Exactly half of a 200 x 100 box on every corner: no scaling.
    ExpectRadii(percent.CalcPercents(200, 100), Uniform(100, 50), "50%");

    const TTovikCssLength px = TTovikCssLength::Create(80, cssUnitsPx);
    const TTovikCssLength none = TTovikCssLength::Create(0, cssUnitsPx);
    // The 80px are limited to 50, half the width of 100, and the keyword counts as 0. In the
    // bottom right corner the calc value gives 10% of 100 plus 10 = 20, and 50% of the height of
    // 40 is also 20.
    const TTovikCssBorderRadius mixed{
        px, TTovikCssLength::PredefValue(1), none, none, TTovikCssLength::CreateCalc(10, 10), half, none, none};
    ExpectRadii(mixed.CalcPercents(100, 40), {50, 0, 0, 0, 20, 20, 0, 0}, "mixed");
}

TEST(TTovikBorders, Visibility) {
    TTovikBorders borders;
    borders.Init();
    EXPECT_FALSE(borders.IsVisible());
    // Widths of 0 are invisible whatever the style.
    borders.InitUniform(0, tbsSolid, TTovikWebColor::Black());
    EXPECT_FALSE(borders.IsVisible());
    borders.Bottom.Width = 1;
    EXPECT_TRUE(borders.IsVisible());
    // NaN counts as visible, although a plain Width > 0 would be false for it.
    borders.Bottom.Width = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(borders.IsVisible());

    TTovikCssBorders css{};
    css.Top = {TTovikCssLength::PredefValue(2), tbsSolid, TTovikWebColor::Black()};
    EXPECT_FALSE(css.IsVisible()); // a keyword width counts as 0
    // Only the width is set here, and 2em counts as visible without a font size to resolve it.
    css.Right.Width = TTovikCssLength::Create(2, cssUnitsEm);
    EXPECT_TRUE(css.IsVisible());
}

TEST(TTovikBorders, InitFromCssTakesTheNumberAndLeavesTheRadii) {
    TTovikCssBorders css{};
    css.Left = {TTovikCssLength::Create(2, cssUnitsEm), tbsDashed, TTovikWebColor::Create(1, 2, 3, 4)};
    css.Top = {TTovikCssLength::Create(3, cssUnitsPx), tbsSolid, TTovikWebColor::CurrentColor()};
    css.Right = {TTovikCssLength::PredefValue(1), tbsDotted, TTovikWebColor::Black()};
    TTovikBorders borders;
    // Every side starts with values that differ from the CSS ones, so a side that InitFromCss
    // skipped would show. Bottom, which css leaves unset, has to change from double to none.
    borders.InitUniform(9, tbsDouble, TTovikWebColor::Black());
    borders.Radius = Uniform(7, 7);
    borders.InitFromCss(css);
    EXPECT_EQ(borders.Left.Width, 2);
    EXPECT_EQ(borders.Left.Style, tbsDashed);
    EXPECT_EQ(borders.Left.Color, TTovikWebColor::Create(1, 2, 3, 4));
    EXPECT_TRUE(borders.Top.Color.IsCurrentColor);
    EXPECT_EQ(borders.Right.Width, 0);
    EXPECT_EQ(borders.Bottom.Style, tbsNone);
    ExpectRadii(borders.Radius, Uniform(7, 7), "radii untouched");
}

TEST(TTovikBorders, ResolveOutsetInset) {
    const TTovikWebColor color = TTovikWebColor::Create(200, 100, 0, 255);
    const TTovikWebColor dark = TTovikWebColor::Create(100, 50, 0, 255);
    // The dark shade halves each channel, and the light one averages it with 255, both rounding
    // down: 200 gives 100 and (200 + 255) / 2 = 227. Alpha stays the same.
    const TTovikWebColor light = TTovikWebColor::Create(227, 177, 127, 255);

    TTovikBorders inset;
    inset.InitUniform(2, tbsInset, color);
    inset.ResolveOutsetInset();
    EXPECT_EQ(inset.Left.Color, dark);
    EXPECT_EQ(inset.Top.Color, dark);
    EXPECT_EQ(inset.Right.Color, light);
    EXPECT_EQ(inset.Bottom.Color, light);
    for (const TTovikBorder& side : {inset.Left, inset.Top, inset.Right, inset.Bottom})
        EXPECT_EQ(side.Style, tbsSolid);

    TTovikBorders outset;
    // Outset swaps the shades, so left and top are light. currentColor is shaded as black, which
    // gives (0 + 255) / 2 = 127 in each channel, and the result is a fixed colour.
    outset.InitUniform(2, tbsOutset, TTovikWebColor::CurrentColor());
    outset.Right.Color = TTovikWebColor::Create(255, 0, 1, 7);
    outset.ResolveOutsetInset();
    EXPECT_EQ(outset.Left.Color, TTovikWebColor::Create(127, 127, 127, 255));
    EXPECT_FALSE(outset.Left.Color.IsCurrentColor);
    EXPECT_EQ(outset.Right.Color, TTovikWebColor::Create(127, 0, 0, 7));

    // Sides of other styles are left alone.
    TTovikBorders mixed;
    mixed.InitUniform(2, tbsDotted, color);
    mixed.Top.Style = tbsOutset;
    mixed.ResolveOutsetInset();
    EXPECT_EQ(mixed.Top.Color, light);
    EXPECT_EQ(mixed.Left.Style, tbsDotted);
    EXPECT_EQ(mixed.Left.Color, color);
}

} // namespace
