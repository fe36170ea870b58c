/*
 * Checks how ColorPointsTransparentFix recolours the fully transparent points of a gradient from
 * their neighbours while keeping alpha at zero. Each case builds a layer from a list of points,
 * runs the fix and compares the text from Dump with an expected string, so that one comparison
 * covers the number, order, colours and hints of the points.
 */
#include "Tovik.GradientLayer.h"

#include <gtest/gtest.h>

#include <charconv>

namespace {

const TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);
const TTovikWebColor kBlue = TTovikWebColor::Create(0, 0, 255, 255);
// The channels are nonzero so that a point left alone, 0A141E00, differs from one that took a
// neighbour's colour, such as FF000000.
const TTovikWebColor kClear = TTovikWebColor::Create(10, 20, 30, 0);

// "offset RRGGBBAA" per point, with " hint H" when the point has one.
std::string Dump(const TTovikGradientBase& layer) {
    std::string out;
    for (const TTovikColorPoint& point : layer.ColorPoints) {
        char buffer[32];
        // to_chars without a precision gives the shortest text that reads back as the same float,
        // so 0.8f prints as 0.8.
        out += (out.empty() ? "" : ", ") +
               std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, point.Offset).ptr) + " ";
        const std::string hex = point.Color.ToString();
        // A six-digit colour is padded with a zero alpha, so every point compares in the
        // eight-digit form.
        out += hex.size() == 6 ? hex + "00" : hex;
        if (point.Color.IsCurrentColor)
            out += " current";
        if (point.HasHint)
            out += " hint " + std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, point.Hint).ptr);
    }
    return out;
}

TTovikLinearGradientLayer Layer(std::initializer_list<TTovikColorPoint> points) {
    TTovikLinearGradientLayer layer;
    layer.ColorPoints = points;
    return layer;
}

TEST(TTovikGradientBase, ColorPointsTransparentFix) {
    // After the split the hint must stay on the second point at 0.5, the one that takes the blue
    // of the next point; the inserted point has none.
    TTovikColorPoint hinted = TTovikColorPoint::Create(0.5f, kClear);
    hinted.Hint = 0.75f;
    hinted.HasHint = true;
    const struct {
        const char* Name;
        TTovikLinearGradientLayer Layer;
        const char* Expected;
    } cases[] = {
        {"middle point is split",
         Layer({TTovikColorPoint::Create(0, kRed), hinted, TTovikColorPoint::Create(1, kBlue)}),
         "0 FF0000FF, 0.5 FF000000, 0.5 0000FF00 hint 0.75, 1 0000FFFF"},
        {"single point", Layer({TTovikColorPoint::Create(0.5f, kClear)}), "0.5 0A141E00"},
        {"first point", Layer({TTovikColorPoint::Create(0, kClear), TTovikColorPoint::Create(1, kBlue)}),
         "0 0000FF00, 1 0000FFFF"},
        {"last point", Layer({TTovikColorPoint::Create(0, kRed), TTovikColorPoint::Create(0.8f, kClear)}),
         "0 FF0000FF, 0.8 FF000000"},
        // The point inserted before the second takes the colour the first one received.
        {"two in a row",
         Layer({TTovikColorPoint::Create(0, kRed), TTovikColorPoint::Create(0.3f, kClear),
                TTovikColorPoint::Create(0.6f, TTovikWebColor::Create(1, 2, 3, 0)),
                TTovikColorPoint::Create(1, kBlue)}),
         "0 FF0000FF, 0.3 FF000000, 0.3 01020300, 0.6 01020300, 0.6 0000FF00, 1 0000FFFF"},
        {"opaque points stay", Layer({TTovikColorPoint::Create(0, kRed), TTovikColorPoint::Create(1, kBlue)}),
         "0 FF0000FF, 1 0000FFFF"},
        {"current colour is carried",
         Layer({TTovikColorPoint::Create(0, TTovikWebColor::CurrentColor()), TTovikColorPoint::Create(1, kClear)}),
         "0 000000FF current, 1 00000000 current"},
    };
    for (const auto& c : cases) {
        // The fix changes the points in place and the cases are const, so it runs on a copy.
        TTovikLinearGradientLayer layer = c.Layer;
        layer.ColorPointsTransparentFix();
        EXPECT_EQ(Dump(layer), c.Expected) << c.Name;
    }
}

} // namespace
