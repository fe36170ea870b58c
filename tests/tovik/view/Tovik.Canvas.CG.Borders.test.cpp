// Borders are judged by their pixels: each case is drawn off screen and compared with a small
// reference picture under tests/fixtures/view/borders (TOVIK_REBASELINE=1 rewrites them).
#include "Tovik.Canvas.CG.h"

#include "Platform.Stream.h"
#include "ReferenceImage.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr TTovikWebColor kRed = TTovikWebColor::Create(220, 30, 30, 255);
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(30, 90, 200, 255);
constexpr TTovikWebColor kGreen = TTovikWebColor::Create(40, 160, 60, 255);
constexpr TTovikWebColor kBlack = TTovikWebColor::Create(20, 20, 20, 255);
constexpr TTovikWebColor kTan = TTovikWebColor::Create(200, 140, 60, 255);
constexpr TTovikWebColor kGrey = TTovikWebColor::Create(128, 128, 128, 255);

// The sides in the order top, right, bottom, left, and the radii.
struct TBorderCase {
    // Names the reference picture and, with its hyphens replaced, the test. It has to be unique
    // among the rows, because GoogleTest refuses duplicate parameter names and two rows would
    // share one picture.
    const char* name;
    TTovikBorder top, right, bottom, left;
    TTovikBorderRadiuses radii;
};

// Eight equal numbers give circular corners; the elliptic row writes out alternating 20 and 10
// instead.
constexpr TTovikBorderRadiuses Round(float r) {
    return {r, r, r, r, r, r, r, r};
}

constexpr TTovikBorder Side(float width, TTovikBorderStyle style, TTovikWebColor color) {
    return {width, style, color};
}

// A new row also needs its own reference picture. In the last row the sides that must not appear
// are red and the drawn ones blue and tan, so red in that picture means a none or hidden side was
// painted.
const TBorderCase kBorderCases[] = {
    {"solid-rounded", Side(6, tbsSolid, kBlue), Side(6, tbsSolid, kBlue), Side(6, tbsSolid, kBlue),
     Side(6, tbsSolid, kBlue), Round(12)},
    // The top-left join runs from the corner towards (x + 30 s, y + 10 s).
    {"solid-two-colours", Side(10, tbsSolid, kRed), Side(6, tbsSolid, kBlue), Side(6, tbsSolid, kBlue),
     Side(30, tbsSolid, kBlue), Round(0)},
    {"solid-four-colours-elliptic",
     Side(6, tbsSolid, kRed),
     Side(6, tbsSolid, kGreen),
     Side(6, tbsSolid, kBlue),
     Side(6, tbsSolid, kBlack),
     {20, 10, 20, 10, 20, 10, 20, 10}},
    {"inset", Side(8, tbsInset, kGrey), Side(8, tbsInset, kGrey), Side(8, tbsInset, kGrey), Side(8, tbsInset, kGrey),
     Round(0)},
    {"outset-rounded", Side(8, tbsOutset, kGrey), Side(8, tbsOutset, kGrey), Side(8, tbsOutset, kGrey),
     Side(8, tbsOutset, kGrey), Round(10)},
    {"groove", Side(10, tbsGroove, kTan), Side(10, tbsGroove, kTan), Side(10, tbsGroove, kTan),
     Side(10, tbsGroove, kTan), Round(0)},
    {"ridge-rounded", Side(10, tbsRidge, kTan), Side(10, tbsRidge, kTan), Side(10, tbsRidge, kTan),
     Side(10, tbsRidge, kTan), Round(14)},
    // 2 px is one plain band; 9 px two bands of a third with a gap between.
    {"double-2", Side(2, tbsDouble, kBlack), Side(2, tbsDouble, kBlack), Side(2, tbsDouble, kBlack),
     Side(2, tbsDouble, kBlack), Round(0)},
    {"double-9-rounded", Side(9, tbsDouble, kBlack), Side(9, tbsDouble, kBlack), Side(9, tbsDouble, kBlack),
     Side(9, tbsDouble, kBlack), Round(12)},
    {"dotted", Side(4, tbsDotted, kRed), Side(4, tbsDotted, kRed), Side(4, tbsDotted, kRed), Side(4, tbsDotted, kRed),
     Round(0)},
    {"dotted-rounded", Side(4, tbsDotted, kBlue), Side(4, tbsDotted, kBlue), Side(4, tbsDotted, kBlue),
     Side(4, tbsDotted, kBlue), Round(14)},
    {"dashed", Side(3, tbsDashed, kGreen), Side(3, tbsDashed, kGreen), Side(3, tbsDashed, kGreen),
     Side(3, tbsDashed, kGreen), Round(0)},
    // Sides of different widths: each group's dashes stay inside its own strip of the ring.
    {"dashed-rounded-mixed-widths", Side(6, tbsDashed, kGreen), Side(2, tbsDashed, kBlue), Side(6, tbsDashed, kGreen),
     Side(2, tbsDashed, kBlue), Round(12)},
    {"mixed-styles", Side(6, tbsSolid, kRed), Side(6, tbsDashed, kGreen), Side(6, tbsDotted, kBlue),
     Side(6, tbsDouble, kBlack), Round(0)},
    // None and hidden sides take no part; only right and bottom are drawn.
    {"none-and-hidden", Side(10, tbsNone, kRed), Side(5, tbsSolid, kBlue), Side(5, tbsGroove, kTan),
     Side(10, tbsHidden, kRed), Round(8)},
};

// Draws one set of borders and returns the picture as decoded from a PNG held in memory. The PNG
// has to be saved between the begin and end calls, while the off-screen picture exists.
TRasterImage RenderBorders(const TTovikBorders& borders) {
    TTovikCGCanvas canvas;
    canvas.BeginOffscreen(64, 48, TTovikWebColor::Create(255, 255, 255, 255));
    // The box leaves a margin of 4 px on all sides (4 + 56 + 4 = 64 and 4 + 40 + 4 = 48), so paint
    // that strays outside the border box lands on white and is seen.
    canvas.DrawBorders(borders, TTovikPosition::Create(4, 4, 56, 40), false);
    TMemoryStream png;
    canvas.SaveAsPng(png);
    canvas.EndOffscreen();
    TRasterImage image;
    RasterReadImage(png.Memory(), png.Size(), image);
    return image;
}

class TovikCGCanvasBorders : public testing::TestWithParam<TBorderCase> {};

TEST_P(TovikCGCanvasBorders, MatchesReference) {
    const TBorderCase& c = GetParam();
    TTovikBorders borders;
    // Comes before the assignments, since a later Init could overwrite them.
    borders.Init();
    borders.Top = c.top;
    borders.Right = c.right;
    borders.Bottom = c.bottom;
    borders.Left = c.left;
    borders.Radius = c.radii;
    const TRasterImage picture = RenderBorders(borders);
    // Stops the test before the comparison if the picture did not come back at the size it was
    // drawn.
    ASSERT_EQ(picture.Width, 64);
    EXPECT_TRUE(MatchesReference(picture, FixturesDir() + "/view/borders/" + c.name + ".png",
                                 std::string("borders-") + c.name));
}

INSTANTIATE_TEST_SUITE_P(Styles, TovikCGCanvasBorders, testing::ValuesIn(kBorderCases),
                         [](const testing::TestParamInfo<TBorderCase>& info) {
                             // Works on a copy: GoogleTest does not accept hyphens in parameter
                             // names, so solid-rounded is listed as solid_rounded, while the row
                             // keeps the spelling that its picture file uses.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(TovikCGCanvasBordersEdge, WidthsOfZeroDrawNothing) {
    TTovikBorders borders;
    // Style and colour would both be visible, which leaves the width of 0 as the only reason for
    // an empty picture.
    borders.InitUniform(0, tbsSolid, kRed);
    const TRasterImage picture = RenderBorders(borders);
    ASSERT_EQ(picture.Width, 64);
    // The background is opaque white, 255 in each channel, so one comparison serves for every
    // element and the printed index tells where paint appeared.
    for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
        ASSERT_EQ(picture.Pixels[i], 255) << i;
}

} // namespace
