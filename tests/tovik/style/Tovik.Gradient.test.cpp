/*
 * Parses CSS gradients and background images and compares the results with tables of accepted and
 * rejected values. Each value is reduced to a single token and parsed, and the gradient is then
 * dumped as a short text: the fields of its family, the side flags, a position and interpolation
 * where they apply, and the stops after a bar. One string comparison thus covers the whole object,
 * and "fail" stands for a rejected value. The remaining tests look at the objects directly, for
 * kind ids, default values, stop constructors and the rules for emptiness.
 */
#include "Tovik.Gradient.h"

#include "CssValueDump.h"
#include "Tovik.CssParser.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <charconv>

namespace {

// The parsers take one component, so the text must come down to exactly one token. If there is
// none, the failure is recorded and an empty token returned, which keeps tokens[0] from being read
// out of an empty list.
TTovikCssToken Token(std::string_view text) {
    TTovikCssTokenList tokens =
        TovikCssNormalizeStr(text, kTovikCssNormalizeComponentize | kTovikCssNormalizeRemoveWhitespace);
    EXPECT_EQ(tokens.size(), 1u) << text;
    return tokens.empty() ? TTovikCssToken() : std::move(tokens[0]);
}

// to_chars writes the shortest text that reads back as the same float and ignores the locale, so
// 90 gives "90" and not "90.000000". It adds no terminating zero, hence the string is built from
// the two ends.
std::string Number(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string Color(const TTovikWebColor& color) {
    // Has no value of its own to print, so it is shown by name.
    if (color.IsCurrentColor)
        return "current";
    const std::string hex = color.ToString();
    // A six-digit text gets an alpha of 00, which brings the dumps to eight digits. Opaque colours
    // have their alpha from ToString already, as in FF0000FF for red.
    return hex.size() == 6 ? hex + "00" : hex;
}

// The fields of the gradient's family, then its stops: "colour [position]" or "hint position".
std::string Dump(const TTovikGradient& gradient) {
    std::string out;
    if (gradient.IsLinear())
        out = "angle " + Number(gradient.Angle);
    else if (gradient.IsRadial())
        out = "shape " + std::to_string(gradient.Shape) + " size " + std::to_string(gradient.SizeKeyword) + " r " +
              TovikCssDump(gradient.RadiusX) + " " + TovikCssDump(gradient.RadiusY);
    else
        out = "from " + Number(gradient.FromAngle);
    out += " sides " + std::to_string(gradient.SideFlags);
    // PositionX and PositionY count only when the length flag of their axis is set. A position
    // given by keywords lives in the side flags alone.
    if (gradient.SideFlags & kTovikGradientLengthX)
        out += " x " + TovikCssDump(gradient.PositionX);
    if (gradient.SideFlags & kTovikGradientLengthY)
        out += " y " + TovikCssDump(gradient.PositionY);
    // 8 and 1 are the defaults and are not printed, so "in oklab" leaves no trace in a dump while
    // "in hsl" shows as 12/1.
    if (gradient.ColorSpace != 8 || gradient.HueMethod != 1)
        out += " in " + std::to_string(gradient.ColorSpace) + "/" + std::to_string(gradient.HueMethod);
    out += " |";
    for (const TTovikGradientColorStop& stop : gradient.Stops) {
        out += stop.IsHint ? " hint" : " " + Color(stop.Color);
        // A position is a length or an angle, and the suffix "deg" tells them apart in the dump.
        if (stop.HasLength)
            out += " " + TovikCssDump(stop.Length);
        if (stop.HasAngle)
            out += " " + Number(stop.Angle) + "deg";
        out += ",";
    }
    // Drops the comma after the last stop. Without any stops it would remove the bar instead.
    out.pop_back();
    return out;
}

std::string Parse(std::string_view text) {
    const TTovikCssToken token = Token(text);
    // The pointer is filled beforehand so that the check below proves something: a failed parse
    // has to reset it to null and not merely return false.
    std::unique_ptr<TTovikGradient> gradient = std::make_unique<TTovikGradient>(0);
    if (!TovikParseGradient(&token, gradient)) {
        EXPECT_EQ(gradient, nullptr) << text;
        return "fail";
    }
    return Dump(*gradient);
}

// A single side becomes an angle without flags, so "to right" gives 90. A corner keeps the angle
// of 180 and sets two flags, in whichever order the words come: left 1, right 2, top 4 and bottom
// 8 make 5 for top left, 6 for top right and 10 for bottom right. Opposite sides are rejected, and
// a direction needs a comma before the first stop.
TEST(TovikParseGradient, Linear) {
    // A colour with two positions becomes two stops of that colour, so "red 10% 30%" gives red at
    // 10% and red at 30%. A hint has to stand between two colours: one at the start, at the end or
    // next to another hint fails the whole gradient. Percentages are kept as they are, since the
    // length of the gradient line is not known here, and calc() keeps both its parts.
    const std::pair<const char*, const char*> cases[] = {
        {"linear-gradient(red, blue)", "angle 180 sides 0 | FF0000FF, 0000FFFF"},
        {"LINEAR-GRADIENT(red, blue)", "angle 180 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to right, red, blue)", "angle 90 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to top, red, blue)", "angle 0 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to left, red, blue)", "angle 270 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to top left, red, blue)", "angle 180 sides 5 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to left top, red, blue)", "angle 180 sides 5 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to bottom right, red, blue)", "angle 180 sides 10 | FF0000FF, 0000FFFF"},
        {"linear-gradient(0.25turn, red, blue)", "angle 90 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(0, red, blue)", "angle 0 sides 0 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to left right, red, blue)", "fail"},
        {"linear-gradient(to top bottom, red, blue)", "fail"},
        {"linear-gradient(to, red, blue)", "fail"},
        {"linear-gradient(45deg red, blue)", "fail"},
        {"linear-gradient(50%, red, blue)", "fail"},
        // Interpolation after or before the direction.
        {"linear-gradient(in hsl longer hue, red, blue)", "angle 180 sides 0 in 12/2 | FF0000FF, 0000FFFF"},
        {"linear-gradient(to right in oklch, red, blue)", "angle 90 sides 0 in 15/1 | FF0000FF, 0000FFFF"},
        {"linear-gradient(in srgb to top right, red, blue)", "angle 180 sides 6 in 1/1 | FF0000FF, 0000FFFF"},
        // A hue method needs a polar space, so the group is left over.
        {"linear-gradient(in srgb longer hue, red, blue)", "fail"},
        {"linear-gradient(in hsl longer, red, blue)", "fail"},
        {"linear-gradient(in bogus, red, blue)", "fail"},
        {"linear-gradient(to right to left, red, blue)", "fail"},
        // Stops and hints.
        {"linear-gradient(red)", "fail"},
        {"linear-gradient(to right, red)", "fail"},
        {"linear-gradient(red, 50%, blue)", "angle 180 sides 0 | FF0000FF, hint 50%, 0000FFFF"},
        {"linear-gradient(red, 50%)", "fail"},
        {"linear-gradient(50%, red, blue)", "fail"},
        {"linear-gradient(red, 10%, 20%, blue)", "fail"},
        {"linear-gradient(red 10% 30%, blue)", "angle 180 sides 0 | FF0000FF 10%, FF0000FF 30%, 0000FFFF"},
        {"linear-gradient(red 0, blue calc(100% - 10px))",
         "angle 180 sides 0 | FF0000FF 0px, 0000FFFF calc(-10px + 100%)"},
        {"linear-gradient(10% red, blue)", "fail"},
        {"linear-gradient(red 10% 20% 30%, blue)", "fail"},
        {"linear-gradient(red 10deg, blue)", "fail"},
        {"linear-gradient(red, blue,)", "fail"},
        {"linear-gradient(currentColor, transparent)", "angle 180 sides 0 | current, 00000000"},
        {"repeating-linear-gradient(red 0 10px, blue 20px)",
         "angle 180 sides 0 | FF0000FF 0px, FF0000FF 10px, 0000FFFF 20px"},
        {"linear-gradient()", "fail"},
        {"linear-gradient(,)", "fail"},
        {"bogus-gradient(red, blue)", "fail"},
        {"radial(red, blue)", "fail"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Parse(text), expected) << text;
}

// Shape 1 is a circle and 2 an ellipse. Size 0 goes with explicit radii, and kw(0) stands for a
// radius that was not given. One length alone implies a circle and two values an ellipse, so a
// circle with two radii or an ellipse with one fails, as do a single percentage and a negative
// radius.
TEST(TovikParseGradient, Radial) {
    // The position is a sum of flags. Centre adds 16 on the horizontal and 32 on the vertical
    // axis, so the default is 48, "at right" is 2 + 32 = 34 and "at center bottom" is 16 + 8 = 24.
    // Two lengths or percentages give 64 + 128 = 192 and are then printed as x and y.
    const std::pair<const char*, const char*> cases[] = {
        {"radial-gradient(red, blue)", "shape 2 size 3 r kw(0) kw(0) sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(circle 10px at top left, red, blue)",
         "shape 1 size 0 r 10px kw(0) sides 5 | FF0000FF, 0000FFFF"},
        {"radial-gradient(50% 20%, red, blue)", "shape 2 size 0 r 50% 20% sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(circle 50% 20%, red, blue)", "fail"},
        {"radial-gradient(ellipse 10px, red, blue)", "fail"},
        {"radial-gradient(10px, red, blue)", "shape 1 size 0 r 10px kw(0) sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(50%, red, blue)", "fail"},
        {"radial-gradient(-10px, red, blue)", "fail"},
        {"radial-gradient(10px ellipse 5px, red, blue)", "fail"},
        {"radial-gradient(closest-side circle, red, blue)",
         "shape 1 size 2 r kw(0) kw(0) sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(ellipse farthest-side, red, blue)",
         "shape 2 size 4 r kw(0) kw(0) sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(20px 30px ellipse, red, blue)", "shape 2 size 0 r 20px 30px sides 48 | FF0000FF, 0000FFFF"},
        {"radial-gradient(at 10px 20%, red, blue)", "shape 2 size 3 r kw(0) kw(0) sides 192 x 10px y 20% | "
                                                    "FF0000FF, 0000FFFF"},
        {"radial-gradient(at right, red, blue)", "shape 2 size 3 r kw(0) kw(0) sides 34 | FF0000FF, 0000FFFF"},
        {"radial-gradient(at center bottom, red, blue)", "shape 2 size 3 r kw(0) kw(0) sides 24 | FF0000FF, 0000FFFF"},
        {"radial-gradient(circle in hsl shorter hue, red, blue)",
         "shape 1 size 3 r kw(0) kw(0) sides 48 in 12/1 | FF0000FF, 0000FFFF"},
        {"radial-gradient(in lab circle at left, red, blue)",
         "shape 1 size 3 r kw(0) kw(0) sides 33 in 7/1 | FF0000FF, 0000FFFF"},
        {"radial-gradient(at bogus, red, blue)", "fail"},
        {"radial-gradient(at, red, blue)", "fail"},
        {"radial-gradient(circle circle, red, blue)", "fail"},
        {"radial-gradient(circle at top left in srgb in lab, red, blue)", "fail"},
        // An empty first argument is no prelude (and no colour stop).
        {"radial-gradient(, red, blue)", "fail"},
        {"repeating-radial-gradient(red 0 5px, blue 10px)",
         "shape 2 size 3 r kw(0) kw(0) sides 48 | FF0000FF 0px, FF0000FF 5px, 0000FFFF 10px"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Parse(text), expected) << text;
}

// Percentages of stops and hints are turned into degrees while parsing, because a full turn is
// always 360: 50% gives 180deg and 10% gives 36deg. Lengths are rejected as positions, though a
// plain 0 is accepted as 0deg. The "from" part takes an angle and no percentage.
TEST(TovikParseGradient, Conic) {
    const std::pair<const char*, const char*> cases[] = {
        {"conic-gradient(from 90deg at 25% 75%, red, blue 50%)",
         "from 90 sides 192 x 25% y 75% | FF0000FF, 0000FFFF 180deg"},
        {"conic-gradient(red, blue)", "from 0 sides 48 | FF0000FF, 0000FFFF"},
        {"conic-gradient(from 0.5turn, red 10deg 20deg, 25%, blue)",
         "from 180 sides 48 | FF0000FF 10deg, FF0000FF 20deg, hint 90deg, 0000FFFF"},
        {"conic-gradient(in hsl from 10deg, red, blue)", "from 10 sides 48 in 12/1 | FF0000FF, 0000FFFF"},
        {"conic-gradient(at left in oklab, red, blue)", "from 0 sides 33 | FF0000FF, 0000FFFF"},
        {"conic-gradient(from 10px, red, blue)", "fail"},
        {"conic-gradient(from 50%, red, blue)", "fail"},
        {"conic-gradient(red 10px, blue)", "fail"},
        {"conic-gradient(red, 0, blue)", "from 0 sides 48 | FF0000FF, hint 0deg, 0000FFFF"},
        {"conic-gradient(, red, blue)", "fail"},
        {"repeating-conic-gradient(red 0 10%, blue 20%)",
         "from 0 sides 48 | FF0000FF 0deg, FF0000FF 36deg, 0000FFFF 72deg"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Parse(text), expected) << text;
}

TEST(TovikParseGradient, KindsAndEmptiness) {
    const std::pair<const char*, int32_t> kinds[] = {
        {"linear-gradient(red, blue)", tsid_linear_gradient},
        {"repeating-linear-gradient(red, blue)", tsid_repeating_linear_gradient},
        {"radial-gradient(red, blue)", tsid_radial_gradient},
        {"repeating-radial-gradient(red, blue)", tsid_repeating_radial_gradient},
        {"conic-gradient(red, blue)", tsid_conic_gradient},
        {"repeating-conic-gradient(red, blue)", tsid_repeating_conic_gradient},
    };
    for (const auto& [text, kind] : kinds) {
        const TTovikCssToken token = Token(text);
        // Starts as null, unlike in Parse, so the parser has to create the gradient itself.
        std::unique_ptr<TTovikGradient> gradient;
        ASSERT_TRUE(TovikParseGradient(&token, gradient)) << text;
        EXPECT_EQ(gradient->Kind, kind) << text;
        EXPECT_TRUE(IsGradientType(gradient->Kind));
        // The three bools add up to 1 only if exactly one family claims the kind.
        EXPECT_EQ(gradient->IsLinear() + gradient->IsRadial() + gradient->IsConic(), 1) << text;
        EXPECT_FALSE(gradient->IsEmpty());
    }
    // IsGradientType accepts the ids from 346 to 351, so the tests below take the neighbours on
    // both sides. An id inserted before or among these would shift them and break the check.
    EXPECT_EQ(tsid_linear_gradient, 346);
    EXPECT_EQ(tsid_repeating_conic_gradient, 351);
    EXPECT_FALSE(IsGradientType(345));
    EXPECT_FALSE(IsGradientType(352));

    std::unique_ptr<TTovikGradient> gradient;
    EXPECT_FALSE(TovikParseGradient(nullptr, gradient));
    EXPECT_TRUE(TTovikGradient(0).IsEmpty());
    EXPECT_TRUE(TTovikGradient(tsid_linear_gradient).IsEmpty()); // no stops
    const TTovikGradient defaults(tsid_radial_gradient);
    // These are the values seen in the dumps when a gradient names no direction, shape, size or
    // interpolation. Dump leaves out a colour space of 8 with a hue method of 1, so a change of
    // those defaults has to be made there too.
    EXPECT_EQ(defaults.Angle, 180);
    EXPECT_EQ(defaults.Shape, 2);
    EXPECT_EQ(defaults.SizeKeyword, 3);
    EXPECT_TRUE(defaults.RadiusX.IsPredefined());
    EXPECT_EQ(defaults.ColorSpace, 8);
    EXPECT_EQ(defaults.HueMethod, 1);
}

// Each function sets just the flags for what it is given. Length and Angle therefore mean
// something only together with HasLength and HasAngle, and the colour of a hint is of no interest.
TEST(TTovikGradientColorStop, Constructors) {
    const TTovikWebColor red = TTovikWebColor::Create(255, 0, 0, 255);
    const TTovikCssLength ten = TTovikCssLength::Create(10, cssUnitsPx);
    const TTovikGradientColorStop plain = TTovikGradientColorStop::Create();
    EXPECT_FALSE(plain.IsHint || plain.HasLength || plain.HasAngle);
    const TTovikGradientColorStop length = TTovikGradientColorStop::CreateWithColorLength(red, ten);
    EXPECT_TRUE(length.HasLength && !length.HasAngle && !length.IsHint);
    EXPECT_EQ(length.Color, red);
    EXPECT_EQ(length.Length.Val(), 10);
    const TTovikGradientColorStop angle = TTovikGradientColorStop::CreateWithColorAngle(red, 45);
    EXPECT_TRUE(angle.HasAngle && !angle.HasLength && angle.Angle == 45);
    EXPECT_TRUE(TTovikGradientColorStop::CreateHintLength(ten).IsHint);
    EXPECT_TRUE(TTovikGradientColorStop::CreateHintLength(ten).HasLength);
    const TTovikGradientColorStop hint = TTovikGradientColorStop::CreateHintAngle(30);
    EXPECT_TRUE(hint.IsHint && hint.HasAngle && hint.Angle == 30);
}

TEST(TovikParseBgImage, Kinds) {
    // No image and an empty image are different results. "none" and url('') give an object that is
    // empty, while a colour, an unknown keyword or a gradient with too few stops gives null, so a
    // caller can tell an invalid value from one that asks for no picture.
    const struct {
        const char* Text;
        int Kind; // -1 for no image
        bool Empty;
    } cases[] = {
        {"none", tikNone, true},
        {"NONE", tikNone, true},
        {"url(a.png)", tikUrl, false},
        {"url('')", tikUrl, true},
        {"linear-gradient(red, blue)", tikGradient, false},
        {"linear-gradient(red)", -1, false},
        {"red", -1, false},
        {"auto", -1, false},
    };
    for (const auto& c : cases) {
        const TTovikCssToken token = Token(c.Text);
        const std::unique_ptr<TTovikImage> image = TovikParseBgImage(&token);
        // A rejected case ends here, since the checks further down dereference the image.
        if (c.Kind < 0) {
            EXPECT_EQ(image, nullptr) << c.Text;
            continue;
        }
        // Stops the whole test on null, as the lines after it would read through the pointer.
        ASSERT_NE(image, nullptr) << c.Text;
        EXPECT_EQ(image->Kind, c.Kind) << c.Text;
        EXPECT_EQ(image->IsEmpty(), c.Empty) << c.Text;
        EXPECT_EQ(image->Gradient != nullptr, c.Kind == tikGradient) << c.Text;
    }
    EXPECT_EQ(TovikParseBgImage(nullptr), nullptr);
    const TTovikCssToken url = Token("url(x.png)");
    EXPECT_EQ(TovikParseBgImage(&url)->Url, "x.png");

    TTovikImage image;
    // Set up by hand, because the gradient with too few stops in the table above gives no image at
    // all. IsEmpty has to cope with a missing gradient before it asks the gradient about its
    // stops.
    image.Kind = tikGradient;
    EXPECT_TRUE(image.IsEmpty()); // no gradient
    image.Gradient = std::make_unique<TTovikGradient>(tsid_linear_gradient);
    EXPECT_TRUE(image.IsEmpty()); // a gradient without stops
}

} // namespace
