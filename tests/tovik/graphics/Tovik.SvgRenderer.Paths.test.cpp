/*
 * Runs small SVG documents through the renderer and compares the drawing calls it makes, in order,
 * with lists written by hand. Most tests are tables: markup goes in as a string, RenderSvgCalls
 * returns one string per call, helpers filter that list, and CallsMatch compares the rest with the
 * expected calls. Path parsing and path statistics are tested one step earlier, straight on the
 * parsed command list. The marker nesting test keeps the renderer object instead, so that it can
 * read painted colours and leftover state. The tests share only helper functions and no data, so
 * they can run in any order.
 */
#include "SvgRenderCalls.h"
#include "Tovik.SvgRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using R = TTovikSvgRendererBase;
using Calls = std::vector<std::string>;

// The geometry calls of a document: everything but the save, restore and paint around it.
Calls Geometry(const std::string& svg) {
    Calls geometry;
    // The whole string is compared, so calls that carry arguments, such as "clipPath nonzero" or
    // "setTransform 1 0 0 1 0 0", stay in the list, and an unexpected one shows up as a mismatch.
    for (const std::string& call : RenderSvgCalls(svg))
        if (call != "saveState" && call != "restoreState" && call != "fillAndStroke")
            geometry.push_back(call);
    return geometry;
}

// The calls that begin with prefix.
Calls Only(const Calls& calls, std::string_view prefix) {
    Calls kept;
    // A recorded call is its name followed by its arguments, so the bare name works as a prefix:
    // "setTransform" keeps "setTransform 2 0 0 2 0 0". The order of the calls is kept.
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            kept.push_back(call);
    return kept;
}

// Draws path data as the only element of a document. The data is pasted into a double-quoted
// attribute without escaping, so it must not contain a double quote, an ampersand or a less-than
// sign.
Calls PathGeometry(const std::string& d) {
    return Geometry(R"~(<svg><path d=")~" + d + R"~("/></svg>)~");
}

// Writes a parsed command list as one line of text: each command letter is followed directly by
// its numbers, with commas between numbers and semicolons between commands. An empty list gives an
// empty string.
std::string Commands(const TTovikSvgPathCmdList& list) {
    std::string text;
    for (const TTovikSvgPathCmd& cmd : list) {
        text += text.empty() ? "" : ";";
        text += cmd.Command;
        // std::to_string writes six decimals and substr cuts the text to five characters without
        // rounding. The number of visible decimals therefore depends on the size and sign: 0
        // becomes "0.000", 10 becomes "10.00" and -0.5 becomes "-0.50". Expected strings must be
        // cut the same way.
        for (std::size_t i = 0; i < cmd.Numbers.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(cmd.Numbers[i]).substr(0, 5);
    }
    return text;
}

// ------------------------------------------------------------------------------------------
// Path data

TEST(TovikSvgPaths, PathGrammar) {
    // The parser leaves repeated groups in one command, so the six numbers after M stay together
    // here and are split only when drawn. Arc flags are one digit each, so "1150" reads as 1, 1,
    // 50. A second dot or a sign starts a new number. After an unreadable character the numbers
    // are skipped up to the next command letter, as are numbers before the first letter. An
    // exponent without digits makes its number 0, but the next number is still read.
    const std::pair<const char*, const char*> kCases[] = {
        {"M10 10 20 20 30 10", "M10.00,10.00,20.00,20.00,30.00,10.00"},
        {"M0 0 a25 25 0 1150 0", "M0.000,0.000;a25.00,25.00,0.000,1.000,1.000,50.00,0.000"},
        {"M 10 10 L 20 # 30 L 40 40", "M10.00,10.00;L20.00;L40.00,40.00"},
        {"M1.5.5", "M1.500,0.500"},
        {"M10-5+3", "M10.00,-5.00,3.000"},
        {"M1e 2", "M0.000,2.000"},
        {"M1e-2,3E1", "M0.010,30.00"},
        {"10 20 M1 2 z", "M1.000,2.000;z"},
        {"M-.5-.5", "M-0.50,-0.50"},
        {"", ""},
    };
    for (const auto& [d, expected] : kCases)
        EXPECT_EQ(Commands(R::ParsePathData(d)), expected) << d;
}

// Checks that relative, shorthand and repeated commands all come out as absolute moves, lines and
// cubic curves. Further pairs after a move become lines, and closing a path puts the current point
// back at its start, so "l1 1" after Z ends at 1 1.
TEST(TovikSvgPaths, PathCommandsBecomeMovesLinesAndCubics) {
    struct Case {
        const char* D;
        Calls Expected;
    };
    // S mirrors the previous second control point about the current point: (20, 10) about (20, 20)
    // gives (20, 30). After a command that is not a curve, the current point itself is used. A
    // quadratic control point is moved two thirds of the way from each end: for 0 0, 10 10, 20 0
    // this gives 6.667 6.667 and 13.333 6.667. T first mirrors the quadratic control point, (10,
    // 10) about (20, 0) to (30, -10), and then converts it in the same way.
    const Case kCases[] = {
        {"M10 10 20 20 30 10", {"moveTo 10 10", "lineTo 20 20", "lineTo 30 10"}},
        {"m10 10 l5 0", {"moveTo 10 10", "lineTo 15 10"}},
        {"M0 0 H10 V10 h-5 v-5 Z l1 1",
         {"moveTo 0 0", "lineTo 10 0", "lineTo 10 10", "lineTo 5 10", "lineTo 5 5", "closePath", "lineTo 1 1"}},
        {"M0 0 C 10 0 20 10 20 20 S 30 40 40 40",
         {"moveTo 0 0", "curveTo 10 0 20 10 20 20", "curveTo 20 30 30 40 40 40"}},
        {"M0 0 L10 10 S 20 20 30 30", {"moveTo 0 0", "lineTo 10 10", "curveTo 10 10 20 20 30 30"}},
        {"M0 0 Q 10 10 20 0", {"moveTo 0 0", "curveTo 6.667 6.667 13.333 6.667 20 0"}},
        {"M0 0 Q 10 10 20 0 T 40 0",
         {"moveTo 0 0", "curveTo 6.667 6.667 13.333 6.667 20 0", "curveTo 26.667 -6.667 33.333 -6.667 40 0"}},
        {"M0 0 T 10 10", {"moveTo 0 0", "curveTo 0 0 3.333 3.333 10 10"}},
        {"M0 0 s 10 10 20 0 10 10 20 0", {"moveTo 0 0", "curveTo 0 0 10 10 20 0", "curveTo 30 -10 30 10 40 0"}},
        // Incomplete groups are dropped.
        {"M0 0 L10 C1 2 3", {"moveTo 0 0"}},
    };
    for (const Case& c : kCases)
        EXPECT_TRUE(CallsMatch(PathGeometry(c.D), c.Expected)) << c.D;
}

TEST(TovikSvgPaths, Arcs) {
    struct Case {
        const char* D;
        Calls Expected;
    };
    // A quarter turn is one cubic whose handles are about 0.5523 times the radius long: 25 gives
    // 13.807 and 5 gives 2.761. In the growing case the end points are 10 apart, so the radius 1
    // rises to 5. The last four rows are the degenerate ones: equal end points draw nothing, a
    // zero or huge radius becomes a straight line, and a huge end point drops the arc.
    const Case kCases[] = {
        // A half circle with the flags written without separators: two quarter curves.
        {"M0 0 a25 25 0 1150 0",
         {"moveTo 0 0", "curveTo 0 -13.807 11.193 -25 25 -25", "curveTo 38.807 -25 50 -13.807 50 0"}},
        // The other sweep goes the other way round.
        {"M0 0 A25 25 0 0 0 50 0",
         {"moveTo 0 0", "curveTo 0 13.807 11.193 25 25 25", "curveTo 38.807 25 50 13.807 50 0"}},
        // Radii too small for the end points grow until the arc fits.
        {"M0 0 A1 1 0 0 1 10 0", {"moveTo 0 0", "curveTo 0 -2.761 2.239 -5 5 -5", "curveTo 7.761 -5 10 -2.761 10 0"}},
        {"M5 5 A10 10 0 0 1 5 5", {"moveTo 5 5"}},
        {"M0 0 A0 10 0 0 1 10 0", {"moveTo 0 0", "lineTo 10 0"}},
        {"M0 0 A2e9 10 0 0 1 10 0", {"moveTo 0 0", "lineTo 10 0"}},
        {"M0 0 A10 10 0 0 1 2e9 0", {"moveTo 0 0"}},
    };
    // The arc checked after this loop has end points only 0.01 apart and takes the long way round,
    // so it sweeps almost a full circle and needs all four quarter pieces.
    for (const Case& c : kCases)
        EXPECT_TRUE(CallsMatch(PathGeometry(c.D), c.Expected)) << c.D;
    // A full-turn large arc is at most four curves.
    EXPECT_EQ(CountCalls(PathGeometry("M0 0 A10 10 0 1 1 0.01 0"), "curveTo"), 4u);
}

// Checks the four points kept for a path: its start, the first point after the start, the last
// point before the end, and the end. For curves the two inner points are control points, so start
// to first and last to end give the directions in which the path leaves and arrives.
TEST(TovikSvgPaths, PathStatistics) {
    struct Case {
        const char* D;
        float Start[2], First[2], Last[2], End[2];
        bool Valid;
    };
    // A quadratic has one control point, which serves as both first and last. An arc counts as its
    // chord, so first is its end and last is its start. Z moves the end back to the start: "M0 0
    // L10 0 Z" ends at 0 0 with last at 10 0. A path with only a move is not valid and leaves
    // first and last at 0. In the final row the trailing move changes the end but neither the
    // start nor last.
    const Case kCases[] = {
        {"M0 0 L10 0 L10 10", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true},
        {"M1 1 C2 3 4 5 6 7", {1, 1}, {2, 3}, {4, 5}, {6, 7}, true},
        {"M0 0 Q 5 5 10 0", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true},
        {"M0 0 L10 0 Z", {0, 0}, {10, 0}, {10, 0}, {0, 0}, true},
        {"M0 0 A5 5 0 0 1 10 0", {0, 0}, {10, 0}, {0, 0}, {10, 0}, true},
        {"m5 5 h10 v10", {5, 5}, {15, 5}, {15, 5}, {15, 15}, true},
        {"m5 5", {5, 5}, {0, 0}, {0, 0}, {5, 5}, false},
        {"L3 4 M1 1", {0, 0}, {3, 4}, {0, 0}, {1, 1}, true},
    };
    for (const Case& c : kCases) {
        // Each case gets a new object, so a value that ComputePathStats leaves unset cannot be
        // carried over from the case before.
        TTovikSvgPathStats s;
        R::ComputePathStats(R::ParsePathData(c.D), s);
        // Adds the path data to every failure reported in this pass of the loop, because the
        // checks below print only numbers.
        SCOPED_TRACE(c.D);
        EXPECT_EQ(s.Valid, c.Valid);
        EXPECT_FLOAT_EQ(s.StartX, c.Start[0]);
        EXPECT_FLOAT_EQ(s.StartY, c.Start[1]);
        EXPECT_FLOAT_EQ(s.FirstX, c.First[0]);
        EXPECT_FLOAT_EQ(s.FirstY, c.First[1]);
        EXPECT_FLOAT_EQ(s.LastX, c.Last[0]);
        EXPECT_FLOAT_EQ(s.LastY, c.Last[1]);
        EXPECT_FLOAT_EQ(s.EndX, c.End[0]);
        EXPECT_FLOAT_EQ(s.EndY, c.End[1]);
    }
}

// ------------------------------------------------------------------------------------------
// Shapes

TEST(TovikSvgPaths, Shapes) {
    struct Case {
        const char* Element;
        Calls Expected;
    };
    // A missing ry takes the value of rx, so rx="100" on a 50 by 20 rectangle is cut to 25 across
    // and 10 down. Handles are again 0.5523 of the radius: 45 + 2.761 = 47.761. Shapes with a zero
    // or negative size draw nothing, and neither does a line without a stroke, as it has no area
    // to fill. A leftover single coordinate in a point list is dropped, and one point alone is not
    // enough. In the em row 1em is 10 and 0.5rem is 8.
    const Case kCases[] = {
        {R"~(<rect x="1" y="2" width="10" height="20"/>)~",
         {"moveTo 1 2", "lineTo 11 2", "lineTo 11 22", "lineTo 1 22", "closePath"}},
        {R"~(<rect width="0" height="20"/>)~", {}},
        {R"~(<rect width="50" height="20" rx="5"/>)~",
         {"moveTo 5 0", "lineTo 45 0", "curveTo 47.761 0 50 2.239 50 5", "lineTo 50 15",
          "curveTo 50 17.761 47.761 20 45 20", "lineTo 5 20", "curveTo 2.239 20 0 17.761 0 15", "lineTo 0 5",
          "curveTo 0 2.239 2.239 0 5 0", "closePath"}},
        // Radii are limited to half the size; an explicit 0 stays 0.
        {R"~(<rect width="50" height="20" rx="100"/>)~",
         {"moveTo 25 0", "lineTo 25 0", "curveTo 38.807 0 50 4.477 50 10", "lineTo 50 10",
          "curveTo 50 15.523 38.807 20 25 20", "lineTo 25 20", "curveTo 11.193 20 0 15.523 0 10", "lineTo 0 10",
          "curveTo 0 4.477 11.193 0 25 0", "closePath"}},
        {R"~(<rect width="50" height="20" rx="0" ry="5"/>)~",
         {"moveTo 0 0", "lineTo 50 0", "curveTo 50 0 50 2.239 50 5", "lineTo 50 15", "curveTo 50 17.761 50 20 50 20",
          "lineTo 0 20", "curveTo 0 20 0 17.761 0 15", "lineTo 0 5", "curveTo 0 2.239 0 0 0 0", "closePath"}},
        // Circles and ellipses start at 3 o'clock and run through 6 o'clock, where dashes begin.
        {R"~(<circle cx="5" cy="5" r="5"/>)~",
         {"moveTo 10 5", "curveTo 10 7.761 7.761 10 5 10", "curveTo 2.239 10 0 7.761 0 5",
          "curveTo 0 2.239 2.239 0 5 0", "curveTo 7.761 0 10 2.239 10 5"}},
        {R"~(<circle r="0"/><circle r="-1"/><ellipse rx="5" ry="0"/><ellipse rx="auto" ry="4"/>)~", {}},
        {R"~(<ellipse rx="2" ry="1"/>)~",
         {"moveTo 2 0", "curveTo 2 0.552 1.105 1 0 1", "curveTo -1.105 1 -2 0.552 -2 0",
          "curveTo -2 -0.552 -1.105 -1 0 -1", "curveTo 1.105 -1 2 -0.552 2 0"}},
        {R"~(<line x2="5" y2="5"/>)~", {}},
        {R"~(<line x1="1" x2="5" y2="5" stroke="red"/>)~", {"moveTo 1 0", "lineTo 5 5"}},
        {R"~(<polyline points="0 0 10 0 10 10 5"/>)~", {"moveTo 0 0", "lineTo 10 0", "lineTo 10 10"}},
        {R"~(<polygon points="0,0 10,0 10,10"/>)~", {"moveTo 0 0", "lineTo 10 0", "lineTo 10 10", "closePath"}},
        {R"~(<polyline points="1 2"/><polygon/>)~", {}},
        // em is the element's font size, rem the root's (16).
        {R"~(<rect x="1em" width="2em" height="0.5rem" font-size="10"/>)~",
         {"moveTo 10 0", "lineTo 30 0", "lineTo 30 8", "lineTo 10 8", "closePath"}},
        {R"~(<line x2="2em" y2="1em" stroke="red" style="font-size: 5px"/>)~", {"moveTo 0 0", "lineTo 10 5"}},
    };
    for (const Case& c : kCases)
        EXPECT_TRUE(CallsMatch(Geometry(std::string("<svg>") + c.Element + "</svg>"), c.Expected)) << c.Element;

    // A circle's percentage radius is taken of the normalised diagonal of the viewport.
    const Calls circle = Geometry(R"~(<svg viewBox="0 0 300 400"><circle r="50%"/></svg>)~");
    // Stops the test here if nothing was drawn, because the next line reads the first element.
    ASSERT_FALSE(circle.empty());
    // The viewport diagonal is sqrt((300 * 300 + 400 * 400) / 2) = 353.553, and half of it is
    // 176.777. A circle starts at its rightmost point, so the first call alone shows the radius.
    EXPECT_TRUE(CallsMatch({circle[0]}, {"moveTo 176.777 0"}));
}

// ------------------------------------------------------------------------------------------
// Markers

// The transforms the markers of a path were drawn with.
Calls MarkerTransforms(const std::string& markerAttributes, const std::string& pathAttributes) {
    // The path runs 10 to the right and then 10 down. A start marker therefore sits at 0 0 facing
    // right, and an end marker at 10 10 facing down, a turn of 90 degrees. Different positions and
    // directions at the two ends keep a mix-up from going unnoticed.
    return Only(RenderSvgCalls(R"~(<svg><defs><marker id="m" )~" + markerAttributes +
                               R"~(><rect width="1" height="1"/></marker></defs><path d="M0 0 L10 0 L10 10" )~" +
                               pathAttributes + "/></svg>"),
                "setTransform");
}

// Checks position, turn and scale of markers through the transform set for each. The final check
// counts paints: the rectangle inside the group and the path itself make two, so a third would
// mean that the group had been drawn as a marker.
TEST(TovikSvgPaths, MarkerPlacement) {
    // The view box and the marker size are both 10 by 10, so fitting one to the other scales by 1
    // and any other factor comes from the stroke width.
    const std::string box = R"~(viewBox="0 0 10 10" refX="5" refY="5" markerWidth="10" markerHeight="10" )~";
    struct Case {
        std::string Marker;
        std::string Path;
        Calls Expected;
    };
    // The six numbers a b c d e f map x to a*x + c*y + e and y to b*x + d*y + f. In the first row
    // (5, 5) goes to -2*5 + 20 = 10 and 2*5 + 0 = 10, the end of the path. With userSpaceOnUse the
    // stroke width is left out: -5 + 15 = 10 and 5 + 5 = 10. With auto-start-reverse a start
    // marker is turned by a further 180 degrees, while an end marker is placed as with auto.
    const Case kCases[] = {
        // The reference point (5, 5) lands on the end (10, 10), turned by 90 and scaled by the
        // stroke width 2.
        {box + R"~(orient="auto")~", R"~(marker-end="url(#m)" stroke-width="2")~", {"setTransform 0 2 -2 0 20 0"}},
        {box + R"~(orient="auto" markerUnits="userSpaceOnUse")~",
         R"~(marker-end="url(#m)" stroke-width="2")~",
         {"setTransform 0 1 -1 0 15 5"}},
        // Without orient the marker is not turned: the initial value is 0.
        {box, R"~(marker-end="url(#m)" stroke-width="2")~", {"setTransform 2 0 0 2 0 0"}},
        {box + R"~(orient="45")~", R"~(marker-end="url(#m)" stroke-width="2")~", {"setTransform 2 0 0 2 0 0"}},
        {box + R"~(orient="auto-start-reverse")~",
         R"~(marker-start="url(#m)" stroke-width="2")~",
         {"setTransform -2 0 0 -2 10 10"}},
        {box + R"~(orient="auto-start-reverse")~",
         R"~(marker-end="url(#m)" stroke-width="2")~",
         {"setTransform 0 2 -2 0 20 0"}},
        // Defaults: 3 by 3, no view box, reference at the origin.
        {"", R"~(marker-start="url(#m)")~", {"setTransform 1 0 0 1 0 0"}},
        {"", R"~(marker="url(#m)")~", {"setTransform 1 0 0 1 0 0", "setTransform 1 0 0 1 10 10"}},
        {"", R"~(marker-mid="url(#m)")~", {}},
        {"", R"~(marker-end="url(#missing)")~", {}},
    };
    for (const Case& c : kCases)
        EXPECT_TRUE(CallsMatch(MarkerTransforms(c.Marker, c.Path), c.Expected)) << c.Marker << " / " << c.Path;

    // A marker reference to an element that is not a marker draws nothing.
    EXPECT_EQ(CountCalls(RenderSvgCalls(R"~(<svg><g id="g"><rect width="1" height="1"/></g>)~"
                                        R"~(<path d="M0 0 L1 0" marker-end="url(#g)"/></svg>)~"),
                         "fillAndStroke"),
              2u);
}

TEST(TovikSvgPaths, MarkersOnLinesAndPolylines) {
    // This marker has no reference point, so its origin lands on the path point and the last two
    // numbers of each transform are that point.
    const std::string marker =
        R"~(<svg><defs><marker id="m" orient="auto"><rect width="1" height="1"/></marker></defs>)~";
    // A polyline's end marker sits at its last complete point, turned by its last segment.
    EXPECT_TRUE(CallsMatch(
        Only(RenderSvgCalls(marker + R"~(<polyline points="0 0 10 0 10 10 5" marker-end="url(#m)"/></svg>)~"),
             "setTransform"),
        {"setTransform 0 1 -1 0 10 10"}));
    // A polygon draws none; neither does a line without a stroke.
    EXPECT_TRUE(Only(RenderSvgCalls(marker + R"~(<polygon points="0 0 10 0 10 10" marker="url(#m)"/>)~"
                                             R"~(<line x2="5" marker-start="url(#m)"/></svg>)~"),
                     "setTransform")
                    .empty());
    // The line rises equally in x and y, so both markers are turned by 45 degrees, whose sine and
    // cosine are 0.707. One marker sits at each end.
    EXPECT_TRUE(CallsMatch(
        Only(RenderSvgCalls(marker + R"~(<line x2="5" y2="5" stroke="red" marker="url(#m)"/></svg>)~"), "setTransform"),
        {"setTransform 0.707 0.707 -0.707 0.707 0 0", "setTransform 0.707 0.707 -0.707 0.707 5 5"}));
}

TEST(TovikSvgPaths, MarkersNestFourDeepAndTakeContextPaint) {
    // The path inside the marker carries the same marker at its own end, so drawing would never
    // finish without a limit on the nesting depth.
    TParsedSvgRenderer r(
        R"~(<svg><defs><marker id="m"><path d="M0 0 L1 0" fill="context-fill" stroke="context-stroke")~"
        R"~( marker-end="url(#m)"/></marker></defs>)~"
        R"~(<path d="M0 0 L1 0" fill="blue" stroke="red" marker-end="url(#m)"/></svg>)~");
    r.Render();
    // The count has to be right before Painted[1], the first marker level, can be read.
    ASSERT_EQ(r.Painted.size(), 5u); // the path and four levels of markers
    // The marker content names no colour of its own. Blue and red come from the fill and stroke of
    // the path that the marker is attached to.
    EXPECT_EQ(r.Painted[1].FillColor, TTovikWebColor::Create(0, 0, 255, 255));
    EXPECT_EQ(r.Painted[1].StrokeColor, TTovikWebColor::Create(255, 0, 0, 255));
    // Nesting depth and context paint are kept on the renderer while markers are drawn. Both must
    // be back to their idle values when Render returns, even though the nesting was cut off at its
    // limit.
    EXPECT_EQ(r.MarkerDepth, 0);
    EXPECT_FALSE(r.HasContextFill);

    // A gradient fill gives no context fill: the content keeps its own.
    TParsedSvgRenderer g(R"~(<svg><defs><linearGradient id="lg"/><marker id="m">)~"
                         R"~(<path d="M0 0 L1 0" fill="context-fill"/></marker></defs>)~"
                         R"~(<path d="M0 0 L1 0" fill="url(#lg)" marker-end="url(#m)"/></svg>)~");
    g.Render();
    ASSERT_EQ(g.Painted.size(), 2u);
    // Black is the initial value of fill in SVG, which is what the content falls back to when
    // there is no context colour to take.
    EXPECT_EQ(g.Painted[1].FillColor, TTovikWebColor::Black());
}

// ------------------------------------------------------------------------------------------
// Clip paths and masks

TEST(TovikSvgPaths, ClipPathsAndMasks) {
    // The calls of the 100 by 100 rectangle that each case below clips or masks.
    const Calls square = {"moveTo 0 0", "lineTo 100 0", "lineTo 100 100", "lineTo 0 100", "closePath"};
    // Puts the calls of the square between those expected before and after it. Clips and mask
    // starts must come first, because they affect only what is drawn later; a mask end must
    // follow. The first list is taken by value so that it can be extended and returned.
    const auto with = [&square](Calls before, const Calls& after) {
        before.insert(before.end(), square.begin(), square.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    struct Case {
        std::string Defs;
        std::string Attributes;
        Calls Expected;
    };
    // Transforms inside clip content are already applied to the recorded points: scale(2) turns 1
    // 1 into 2 2. All shapes of one clip path are gathered into a single clip call, with open
    // shapes closed and text adding nothing. Shapes in a mask clip with the evenodd rule, while an
    // image makes a beginMask and endMask pair, also when reached through use. An image without
    // width sets no mask, and a reference to an element that is not a mask is ignored, so the
    // square is drawn as usual.
    const Case kCases[] = {
        {R"~(<clipPath id="c"><rect width="10" height="10" transform="translate(5,5)"/></clipPath>)~",
         R"~(clip-path="url(#c)")~",
         with({"moveTo 5 5", "lineTo 15 5", "lineTo 15 15", "lineTo 5 15", "closePath", "clipPath nonzero"}, {})},
        {R"~(<clipPath id="c"><rect width="10" height="10"/></clipPath>)~", R"~(style="clip-path:url(#c)")~",
         with({}, {})},
        {R"~(<clipPath id="c"/>)~", R"~(clip-path="url(#c)")~", with({"clipPath nonzero"}, {})},
        {R"~(<clipPath id="c"><g transform="scale(2)"><rect x="1" y="1" width="1" height="1"/></g></clipPath>)~",
         R"~(clip-path="url(#c)")~",
         with({"moveTo 2 2", "lineTo 4 2", "lineTo 4 4", "lineTo 2 4", "closePath", "clipPath nonzero"}, {})},
        {R"~(<clipPath id="c"><path d="M 10 10 H 20" transform="scale(2)"/></clipPath>)~", R"~(clip-path="url(#c)")~",
         with({"moveTo 20 20", "lineTo 40 20", "clipPath nonzero"}, {})},
        // Relative commands under a transform follow the current point.
        {R"~(<clipPath id="c"><path d="m10 10 h10 v10 z l1 1" transform="translate(5,5)"/></clipPath>)~",
         R"~(clip-path="url(#c)")~",
         with({"moveTo 15 15", "lineTo 25 15", "lineTo 25 25", "closePath", "lineTo 16 16", "clipPath nonzero"}, {})},
        {R"~(<clipPath id="c"><circle r="1"/><polyline points="0 0 1 1 2"/><text>t</text></clipPath>)~",
         R"~(clip-path="url(#c)")~",
         with({"moveTo 1 0", "curveTo 1 0.552 0.552 1 0 1", "curveTo -0.552 1 -1 0.552 -1 0",
               "curveTo -1 -0.552 -0.552 -1 0 -1", "curveTo 0.552 -1 1 -0.552 1 0", "closePath", "moveTo 0 0",
               "lineTo 1 1", "closePath", "clipPath nonzero"},
              {})},
        // Content that display or visibility hides does not clip; a hidden group may hold a visible
        // shape. Clip content of only hidden shapes is empty and hides the element.
        {R"~(<clipPath id="c"><rect width="2" height="2" display="none"/><rect width="3" height="3"/>)~"
         R"~(<rect width="4" height="4" visibility="hidden"/><rect width="5" height="5" style="display:none"/>)~"
         R"~(<g visibility="hidden"><rect width="6" height="6"/><rect width="7" height="7" visibility="visible"/>)~"
         R"~(</g></clipPath>)~",
         R"~(clip-path="url(#c)")~",
         with({"moveTo 0 0", "lineTo 3 0", "lineTo 3 3", "lineTo 0 3", "closePath", "moveTo 0 0", "lineTo 7 0",
               "lineTo 7 7", "lineTo 0 7", "closePath", "clipPath nonzero"},
              {})},
        {R"~(<clipPath id="c"><rect width="2" height="2" visibility="hidden"/></clipPath>)~",
         R"~(clip-path="url(#c)")~", with({"clipPath nonzero"}, {})},
        {R"~(<mask id="m"><image href="h.png" width="5" height="5" display="none"/>)~"
         R"~(<rect width="3" height="3"/><circle r="9" visibility="hidden"/></mask>)~",
         R"~(mask="url(#m)")~",
         with({"moveTo 0 0", "lineTo 3 0", "lineTo 3 3", "lineTo 0 3", "closePath", "clipPath evenodd"}, {})},
        {R"~(<mask id="m"><image href="m.png" width="50" height="50"/></mask>)~", R"~(mask="url(#m)")~",
         with({"beginMask m.png 0 0 50 50"}, {"endMask"})},
        {R"~(<image id="i" href="u.png" x="1" width="5" height="6"/><mask id="m"><use href="#i"/></mask>)~",
         R"~(style="mask: url(#m)")~", with({"beginMask u.png 1 0 5 6"}, {"endMask"})},
        {R"~(<mask id="m"><image href="m.png" width="0" height="50"/></mask>)~", R"~(mask="url(#m)")~", with({}, {})},
        {R"~(<mask id="m"><rect width="3" height="3"/></mask>)~", R"~(mask="url(#m)")~",
         with({"moveTo 0 0", "lineTo 3 0", "lineTo 3 3", "lineTo 0 3", "closePath", "clipPath evenodd"}, {})},
        // A mask without any shape is transparent: the element is hidden.
        {R"~(<mask id="m"/>)~", R"~(mask="url(#m)")~", with({"clipPath evenodd"}, {})},
        {R"~(<g id="m"><rect width="3" height="3"/></g>)~", R"~(mask="url(#m)")~", with({}, {})},
    };
    for (const Case& c : kCases) {
        Calls expected = c.Expected;
        expected.insert(expected.begin(), "saveState");
        // Uses the unfiltered calls, because the order of save, clip or mask, and restore is part
        // of what is checked.
        Calls actual = RenderSvgCalls("<svg><defs>" + c.Defs + R"~(</defs><rect width="100" height="100" )~" +
                                      c.Attributes + "/></svg>");
        // Compare without the paint and restore that close every case.
        ASSERT_GE(actual.size(), 2u);
        // The restore must come last, after any endMask, so that the clip ends with the element.
        EXPECT_EQ(actual.back(), "restoreState");
        actual.pop_back();
        // The paint call is looked up by name because endMask may follow it, so its position is
        // not compared. Only the first one is removed; a second paint would stay in the list and
        // fail the match.
        actual.erase(std::find(actual.begin(), actual.end(), "fillAndStroke"));
        EXPECT_TRUE(CallsMatch(actual, expected)) << c.Defs << " " << c.Attributes;
    }
}

// The group contains a use of itself, so following the reference would never end without a limit.
TEST(TovikSvgPaths, UseInClipContentStopsAtTenLevels) {
    const Calls calls =
        RenderSvgCalls(R"~(<svg><clipPath id="c"><g id="g"><rect width="1" height="1"/>)~"
                       R"~(<use href="#g"/></g></clipPath><rect width="9" height="9" clip-path="url(#c)"/>)~"
                       R"~(</svg>)~");
    // The group's own rectangle counts once and each of the ten levels of use adds one more, which
    // makes 11. The clipped rectangle is 9 wide and draws "lineTo 9 0", so it is not counted.
    EXPECT_EQ(CountCalls(calls, "lineTo 1 0"), 11u);
    // However deep the content goes, it is still one clip path and is applied once.
    EXPECT_EQ(CountCalls(calls, "clipPath nonzero"), 1u);
}

} // namespace
