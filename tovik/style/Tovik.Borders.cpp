/*
 * Carries a box's borders and corner radii from their specified form to the used form, and adjusts
 * the used form. Sides and radii take separate routes: InitFromCss copies the sides field by
 * field, while CalcPercents resolves the radii against the box size and then limits them. Each
 * change to the radii ends in FixValues, so none is left negative. ResolveOutsetInset works in
 * place and overwrites the styles it reads.
 */
#include "Tovik.Borders.h"

namespace {

// Limits one corner to half the box in each direction, keeping its proportion.
void FitCorner(float& x, float& y, float halfWidth, float halfHeight) {
    // The negated test also returns when both comparisons are false because of a NaN, leaving the
    // corner as it is.
    if (!(x > halfWidth || y > halfHeight))
        return;
    // One factor serves both radii so that the curve keeps its shape: 40 by 10 in a box with
    // halves of 20 and 20 gives 0.5, so 20 by 5. A zero radius is never divided by.
    float k = x > 0 ? halfWidth / x : 1;
    if (y > 0 && halfHeight / y < k)
        k = halfHeight / y;
    x *= k;
    y *= k;
}

void ClampNegative(float& radius) {
    if (radius < 0)
        radius = 0;
}

TTovikWebColor Darken(const TTovikWebColor& color) {
    return TTovikWebColor::Create(color.Red / 2, color.Green / 2, color.Blue / 2, color.Alpha);
}

// Stays within a byte without clamping: 0 gives 127, 200 gives 227 and 255 gives 255.
TTovikWebColor Lighten(const TTovikWebColor& color) {
    const auto lighten = [](uint8_t c) { return static_cast<uint8_t>(c + 127 - c / 2); };
    return TTovikWebColor::Create(lighten(color.Red), lighten(color.Green), lighten(color.Blue), color.Alpha);
}

// An inset or outset side becomes solid; it is darkened when its style is darkStyle, else lightened.
void ResolveSide(TTovikBorder& side, TTovikBorderStyle darkStyle) {
    if (side.Style != tbsInset && side.Style != tbsOutset)
        return;
    // The colour is chosen before the next line replaces the style it depends on.
    side.Color = side.Style == darkStyle ? Darken(side.Color) : Lighten(side.Color);
    side.Style = tbsSolid;
}

} // namespace

void TTovikBorderRadiuses::FixValues() {
    for (float* radius :
         {&TopLeftX, &TopLeftY, &TopRightX, &TopRightY, &BottomRightX, &BottomRightY, &BottomLeftX, &BottomLeftY})
        ClampNegative(*radius);
}

void TTovikBorderRadiuses::FixValues(float width, float height) {
    // Negative radii go first, since FitCorner only limits large values and would let a lone
    // negative one through.
    FixValues();
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    FitCorner(TopLeftX, TopLeftY, halfWidth, halfHeight);
    FitCorner(TopRightX, TopRightY, halfWidth, halfHeight);
    FitCorner(BottomRightX, BottomRightY, halfWidth, halfHeight);
    FitCorner(BottomLeftX, BottomLeftY, halfWidth, halfHeight);
}

bool TTovikBorderRadiuses::HasRadius() const {
    for (const float radius :
         {TopLeftX, TopLeftY, TopRightX, TopRightY, BottomRightX, BottomRightY, BottomLeftX, BottomLeftY})
        if (radius > 0)
            return true;
    return false;
}

void TTovikBorderRadiuses::AddMargins(const TTovikMargins& margins) {
    // A square corner becomes rounded here if its sides have margins: radius 0 with a left margin
    // of 5 becomes 5. The result is not limited to half the box.
    TopLeftX += margins.Left;
    BottomLeftX += margins.Left;
    TopRightX += margins.Right;
    BottomRightX += margins.Right;
    TopLeftY += margins.Top;
    TopRightY += margins.Top;
    BottomLeftY += margins.Bottom;
    BottomRightY += margins.Bottom;
    FixValues();
}

void TTovikBorderRadiuses::SubMargins(const TTovikMargins& margins) {
    TopLeftX -= margins.Left;
    BottomLeftX -= margins.Left;
    TopRightX -= margins.Right;
    BottomRightX -= margins.Right;
    TopLeftY -= margins.Top;
    TopRightY -= margins.Top;
    BottomLeftY -= margins.Bottom;
    BottomRightY -= margins.Bottom;
    FixValues();
}

TTovikBorderRadiuses TTovikCssBorderRadius::CalcPercents(float width, float height) const {
    // The values are matched by position, so their order must follow the field order of
    // TTovikBorderRadiuses.
    TTovikBorderRadiuses radii{
        TopLeftX.CalcPercent(width),    TopLeftY.CalcPercent(height),    TopRightX.CalcPercent(width),
        TopRightY.CalcPercent(height),  BottomRightX.CalcPercent(width), BottomRightY.CalcPercent(height),
        BottomLeftX.CalcPercent(width), BottomLeftY.CalcPercent(height),
    };
    // With 100% radii on a 200 by 100 box, the corner 200 by 100 is halved to 100 by 50.
    radii.FixValues(width, height);
    return radii;
}

bool TTovikCssBorders::IsVisible() const {
    return Left.Width.Val() != 0 || Top.Width.Val() != 0 || Right.Width.Val() != 0 || Bottom.Width.Val() != 0;
}

void TTovikBorder::InitFromCss(const TTovikCssBorder& border) {
    Width = border.Width.Val();
    Style = border.Style;
    Color = border.Color;
}

void TTovikBorders::InitUniform(float width, TTovikBorderStyle style, const TTovikWebColor& color) {
    Init();
    for (TTovikBorder* side : {&Left, &Top, &Right, &Bottom})
        *side = {width, style, color};
}

void TTovikBorders::InitFromCss(const TTovikCssBorders& borders) {
    Left.InitFromCss(borders.Left);
    Top.InitFromCss(borders.Top);
    Right.InitFromCss(borders.Right);
    Bottom.InitFromCss(borders.Bottom);
}

bool TTovikBorders::IsVisible() const {
    // A NaN compares unequal to 0, so a NaN width counts as visible.
    return Left.Width != 0 || Top.Width != 0 || Right.Width != 0 || Bottom.Width != 0;
}

void TTovikBorders::ResolveOutsetInset() {
    ResolveSide(Left, tbsInset);
    ResolveSide(Top, tbsInset);
    ResolveSide(Right, tbsOutset);
    ResolveSide(Bottom, tbsOutset);
}
