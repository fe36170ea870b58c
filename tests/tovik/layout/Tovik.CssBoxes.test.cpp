// Small pages whose boxes CSS 2.1, CSS Tables and CSS Flexbox place exactly: each row names the
// box that a plain reading of the layout steps once put elsewhere, and where it belongs.
#include "FakeContainer.h"
#include "LayoutPage.h"
#include "Tovik.RenderItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The border box of the element with the id in document coordinates; NaN without one.
TTovikPosition BorderBoxOf(const TTovikDocument& doc, std::string_view id) {
    // The first element carrying the id settles the result: the loop either returns its box or
    // breaks out, so a later duplicate of the id is not looked at.
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements) {
        // The empty default stands in for a missing attribute, so elements without an id are
        // passed over as long as the id asked for is not empty itself.
        if (element->GetAttr("id", "") != id)
            continue;
        const auto* box = static_cast<const TTovikRenderItem*>(element->GetRenderItem());
        // An element that was found but has no render item ends the search, and the caller gets
        // the NaN box below.
        if (box == nullptr)
            break;
        float x = 0;
        float y = 0;
        // Pos is not measured from the document's corner. RenderOrigin fills x and y with the
        // origin it is relative to, and the sum of the two is the place in the document.
        doc.RenderOrigin(box, x, y);
        // Pos is the content box, so the left and top paddings and borders are taken off its
        // corner and both sides are added to its size. For the float with 10 px side paddings and
        // 2 px borders in ShrinkToFitWidths, a content width of 376 gives 376 + 20 + 4 = 400.
        return {x + box->Pos.X - box->Paddings.Left - box->Borders.Left,
                y + box->Pos.Y - box->Paddings.Top - box->Borders.Top,
                box->Pos.Width + box->Paddings.Width() + box->Borders.Width(),
                box->Pos.Height + box->Paddings.Height() + box->Borders.Height()};
    }
    // NaN compares unequal to every number, so a page whose element or box is missing fails all
    // four comparisons, even in a row that expects zeros.
    const float nan = std::nanf("");
    return {nan, nan, nan, nan};
}

// One page and the border box expected in it. The struct holds bare pointers and owns nothing: a
// page put together in a std::string must stay in a named variable until ExpectBorderBoxes
// returns, which is why the tests below keep such strings in locals and pass c_str().
struct TBoxCase {
    const char* name;
    const char* html;
    const char* id;
    // In CSS pixels and document coordinates, in the order the rows list them. They are compared
    // with EXPECT_EQ and no tolerance, so the pages are chosen to give values a float holds
    // exactly.
    float x, y, width, height;
};

// Each page in a document without body margins, laid out at 400 x 300: a standards-mode one unless
// another doctype is given.
void ExpectBorderBoxes(std::initializer_list<TBoxCase> cases, const char* doctype = "<!DOCTYPE html>") {
    // The container and the document are made anew for each row, so no float, style or image size
    // passes from one page to the next.
    for (const TBoxCase& c : cases) {
        // The rows share the same four EXPECT lines, so a failure's line number does not tell them
        // apart; the trace adds the row's name to the message.
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        // The one image the pages use: 40 wide and 20 high, a ratio of 2 to 1 that the rows on
        // lines and on auto heights count on.
        container.ImageSizes["a.png"] = {40, 20};
        // The doctype must come first, as it decides the document's mode. The style element goes
        // before the page's own markup, so a page that has an html tag brings it after the parser
        // has already made the root.
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string(doctype) + "<style>body{margin:0}</style>" + c.html, container, 400);
        const TTovikPosition box = BorderBoxOf(*doc, c.id);
        // EXPECT rather than ASSERT, so a wrong position still lets the size be reported, and the
        // rows after it still run.
        EXPECT_EQ(box.X, c.x);
        EXPECT_EQ(box.Y, c.y);
        EXPECT_EQ(box.Width, c.width);
        EXPECT_EQ(box.Height, c.height);
    }
}

} // namespace

// In the first row 100 + 2 * 10 gives 120 and 50 + 2 * 10 gives 70. In the fixed layout the cell
// is 100 + 2 * 5 = 110 wide, and its height of 2 comes from its neighbour, whose default padding
// of 1 px above and below makes the row. The div shown as a table adds its borders to its width,
// 50 + 2 * 25 = 100, while the table element's 200 already holds its borders. In the last row the
// cell with "y" starts at 16, below the first line, and takes the 100 px column of the cell above
// it.
TEST(TTovikCssBoxes, TableBoxes) {
    ExpectBorderBoxes({
        {"a cell's width is its content width, its border added",
         R"(<table id=t style="border-spacing:0"><tr><td style="width:100px;height:50px;padding:0;)"
         R"(border:10px solid"></td></tr></table>)",
         "t", 0, 0, 120, 70},
        {"the same in the fixed table layout",
         R"(<table style="border-spacing:0;table-layout:fixed;width:300px"><tr><td id=c style="width:100px;)"
         R"(padding:0 5px;border:0"></td><td></td></tr></table>)",
         "c", 0, 0, 110, 2},
        {"a table's width and height are its content's",
         R"(<div id=t style="display:table;width:50px;height:50px;border:25px solid">)"
         R"(<div style="display:table-cell"></div></div>)",
         "t", 0, 0, 100, 100},
        {"a table element's width and height are its border box's, without its margins",
         R"(<table id=t style="width:200px;height:100px;margin:10px;border:1px solid;border-spacing:0">)"
         R"(<tr><td style="padding:0"></td></tr></table>)",
         "t", 10, 10, 200, 100},
        {"the fixed table layout needs a width of the table's own",
         R"(<table id=t style="table-layout:fixed;border-spacing:0"><tr><td style="padding:0">x</td></tr></table>)",
         "t", 0, 0, 8, 16},
        {"a loose cell and a row group beside it make one table whose columns line up",
         R"(<div style="display:table-cell;width:100px">x</div><div style="display:table-row-group">)"
         R"(<div style="display:table-row"><div id=c style="display:table-cell">y</div></div></div>)",
         "c", 0, 16, 100, 16},
    });
}

// For the margin that clears by itself, the float spans y 50 to 70 and the margin alone puts the
// box at 100. The margins of -98 and 96 join to -2, which takes the second box back over the 2 px
// border to y 0. Of the two boxes beside floats, the second spans y 50 to 100 and meets the 100 px
// float at 75, so it starts at x 100 and not at 50. In the paragraph the float leaves 320 of 400:
// eight words with their spaces take 312, and "iiii" starts the next line, below the float.
TEST(TTovikCssBoxes, BlockFlow) {
    ExpectBorderBoxes({
        {"a margin that already clears the float takes no clearance",
         R"(<div style="height:50px"></div><div style="float:left;width:20px;height:20px"></div>)"
         R"(<div id=o style="clear:left;margin-top:50px;height:20px"></div>)",
         "o", 0, 100, 400, 20},
        {"a negative margin collapses with a positive one into their sum",
         R"(<div style="border-top:2px solid;margin-bottom:-98px"></div>)"
         R"(<div id=b style="border-top:2px solid;margin-top:96px"></div>)",
         "b", 0, 0, 400, 2},
        {"an empty child's margin stays inside a box that does not collapse it",
         R"(<div id=a style="position:absolute;width:100px"><div style="margin-top:40px"></div></div>)", "a", 0, 0, 100,
         40},
        {"a box beside floats keeps clear of a float met below its top",
         R"(<div style="float:left;clear:left;width:50px;height:75px"></div>)"
         R"(<div style="float:left;clear:left;width:100px;height:75px"></div>)"
         R"(<div style="overflow:hidden;width:200px;height:50px"></div>)"
         R"(<div id=t style="overflow:hidden;width:200px;height:50px"></div>)",
         "t", 100, 50, 200, 50},
        {"a float after text, beside blocks, floats beside the text's line",
         R"(<div>Filler<span id=f style="float:left;width:50px;height:50px"></span><div>block</div></div>)", "f", 0, 0,
         50, 50},
        {"the words after a float met mid-line keep clear of it",
         R"(<p style="margin:0">aaaa bbbb <span style="float:right;width:80px">F</span>cccc dddd eeee ffff gggg )"
         R"(hhhh <span id=i style="display:inline-block">iiii</span> jjjj</p>)",
         "i", 0, 16, 32, 16},
    });
}

// A box that avoids floats (here overflow:hidden) takes the narrowest room beside the floats over
// its whole height, floats met below its top included, and is placed in that room anew wherever it
// moves down (CSS 2.1 §9.5).
TEST(TTovikCssBoxes, BoxesThatAvoidFloatsMeetThemBelowTheirTop) {
    // Two right floats, 40 and then 100 wide, stacked; two 150 px boxes pushed right by margin-left:auto.
    const char* rightFloats =
        R"(<div style="width:300px"><div style="float:right;clear:right;width:40px;height:60px"></div>)"
        R"(<div style="float:right;clear:right;width:100px;height:60px"></div>)"
        R"(<div id=a style="overflow:hidden;width:150px;height:40px;margin-left:auto"></div>)"
        R"(<div id=b style="overflow:hidden;width:150px;height:40px;margin-left:auto"></div></div>)";
    // A left float 100 wide, and a right float 250 wide that drops below it to y 60.
    const char* twoSides = R"(<div style="width:300px"><div style="float:left;width:100px;height:60px"></div>)"
                           R"(<div style="float:right;width:250px;height:60px"></div>)"
                           R"(<div id=a style="overflow:hidden;width:150px;height:40px"></div>)"
                           R"(<div id=b style="overflow:hidden;width:150px;height:40px"></div></div>)";
    // With the right floats, the first box sees 300 - 40 = 260 of room, and its auto margin takes
    // 260 - 150 = 110. The second spans y 40 to 80, reaches the 100 px float at 60 and gets 200 -
    // 150 = 50. With floats on both sides, the second box would meet both from y 60 on, where they
    // overlap the whole 300 between them; it fits nowhere before y 120, and there no float holds
    // it off the left edge.
    ExpectBorderBoxes({
        {"auto margins share the room beside the float, not the container's width", rightFloats, "a", 110, 0, 150, 40},
        {"the box reaching the lower, wider float keeps clear of it", rightFloats, "b", 50, 40, 150, 40},
        {"beside the left float above the dropped right one", twoSides, "a", 100, 0, 150, 40},
        {"moved below both floats, the box starts at the left edge again", twoSides, "b", 0, 120, 150, 40},
    });
}

// Clearance is given where a box's own margin would leave it above the float's bottom, and it
// keeps that margin from collapsing with its parent's. The heading's margin of 30 falls short of
// the float's bottom at 40, so clearance brings its border edge to exactly 40. Where the margin
// reaches past the float, there is none and the margins join as usual: the empty box with margins
// 80 and 100 follows a block that ends at 21 with a margin of 20, and the next box lies at 21 +
// 100 = 121.
TEST(TTovikCssBoxes, Clearance) {
    // In the row about margins leaving through the parent's bottom, the float spans y 41 to 61.
    // The cleared box would lie at 21 + 30 = 51, so it gets clearance down to 61. The parent's
    // content ends there, and the parent's own bottom margin of 40 puts the next box at 101; the
    // cleared box's 20 adds nothing. In the last row the margin puts the box at 61, below the
    // float's end at 41, so it keeps the full width of 200.
    ExpectBorderBoxes({
        {"a cleared box's margin stays below the floats, and its parent does not move down",
         R"(<div style="height:20px"></div><div id=p style="width:100px">)"
         R"(<div style="float:left;width:50px;height:60px"></div><div style="clear:both;margin-top:20px"></div></div>)",
         "p", 0, 20, 100, 60},
        {"the next box's margin after an empty cleared box stays inside too",
         R"(<div style="height:20px"></div><div id=p style="width:100px">)"
         R"(<div style="float:left;width:50px;height:10px"></div><div style="clear:left"></div>)"
         R"(<div style="margin-top:60px"></div></div>)",
         "p", 0, 20, 100, 70},
        {"a floated logo, then a cleared heading",
         R"(<div style="float:left;width:100px;height:40px"></div>)"
         R"(<h1 id=h style="clear:both;margin:30px 0 0;height:20px"></h1>)",
         "h", 0, 40, 400, 20},
        {"the first child's margin, joined with the cleared box's, clears the float by itself",
         R"(<div style="border-top:1px solid;width:200px"><div style="float:left;width:50px;height:40px"></div>)"
         R"(<div style="clear:left"><div id=g style="margin-top:60px;height:20px"></div></div></div>)",
         "g", 0, 61, 200, 20},
        {"a float after an empty box starts below the empty box's margin",
         R"(<div style="border-top:20px solid;width:100px"><div style="margin-bottom:40px"></div>)"
         R"(<div id=f style="float:left;width:50px;height:40px"></div>)"
         R"(<div style="clear:both;margin-top:40px;height:20px"></div></div>)",
         "f", 0, 60, 50, 40},
        {"an empty cleared box whose margins clear the float keeps them",
         R"(<div style="width:100px;border-top:1px solid"><div style="height:20px;margin-bottom:20px"></div>)"
         R"(<div style="float:left;width:50px;height:20px"></div>)"
         R"(<div style="clear:left;margin-top:80px;margin-bottom:100px"></div>)"
         R"(<div id=g style="height:20px"></div></div>)",
         "g", 0, 121, 100, 20},
        {"the margins of an empty box with clearance do not leave through its parent's bottom",
         R"(<div style="border-top:1px solid;width:200px"><div style="margin-bottom:40px">)"
         R"(<div style="height:20px;margin-bottom:20px"></div><div style="float:left;width:50px;height:20px"></div>)"
         R"(<div style="clear:both;margin-top:30px;margin-bottom:20px"></div></div>)"
         R"(<div id=g style="height:20px"></div></div>)",
         "g", 0, 101, 200, 20},
        {"a box beside floats is not narrowed by a float its top margin already clears",
         R"(<div style="border-top:1px solid;width:200px"><div style="height:20px"></div>)"
         R"(<div style="float:left;width:50px;height:20px"></div>)"
         R"(<div id=g style="overflow:hidden;margin-top:40px;height:20px"></div></div>)",
         "g", 0, 61, 200, 20},
    });
}

// The 1 px top border keeps the children's margins inside the parent, so the expected y counts
// from 1. In the first row the last border edge is at 1 + 20 = 21, and of the margins 20, 40 and
// 60 the largest gives 81. With a negative margin, 41 - 20 gives 21; with 50 and -50 the two
// cancel, and the box stays at 21.
TEST(TTovikCssBoxes, MarginsThroughEmptyBoxes) {
    // The next box's border edge lies below the last one by the largest positive margin met since,
    // plus the most negative one, whatever empty boxes lie between.
    ExpectBorderBoxes({
        {"an empty box with a larger top margin and a box inside it",
         R"(<div style="border-top:1px solid;width:50px"><div style="height:20px;margin-bottom:20px"></div>)"
         R"(<div style="margin-top:40px;position:relative"><div style="position:absolute;width:50px;height:20px">)"
         R"(</div></div><div id=b style="margin-top:60px;height:20px"></div></div>)",
         "b", 0, 81, 50, 20},
        {"an empty box holding an empty box",
         R"(<div style="border-top:1px solid;width:100px"><div style="height:20px"></div>)"
         R"(<div style="min-height:0;margin:40px 0"><div style="margin:40px 0"></div></div>)"
         R"(<div id=g style="height:20px"></div></div>)",
         "g", 0, 61, 100, 20},
        {"an empty box's negative bottom margin",
         R"(<div style="border-top:1px solid;width:100px"><div style="height:40px"></div>)"
         R"(<div style="margin-bottom:-20px"></div><div id=g style="height:20px"></div></div>)",
         "g", 0, 21, 100, 20},
        {"an empty box's positive margin and the next box's negative one",
         R"(<div style="border-top:1px solid;width:200px"><div style="height:20px"></div>)"
         R"(<div style="margin-bottom:50px"></div><div id=g style="margin-top:-50px;height:20px"></div></div>)",
         "g", 0, 21, 200, 20},
    });
}

// Neighbouring margins inside still join, while the outer ones stay in the box. The cell is 30 +
// 30 + 30 + 30 + 30 = 150 high, its two middle margins counted once, and the inline-block is 10 +
// 10 + 70 = 90. Were the outer margins let out, the heights would be 90 and 10.
TEST(TTovikCssBoxes, NewFormattingContextsKeepTheirChildrenMargins) {
    ExpectBorderBoxes({
        {"a table cell",
         R"(<table style="border-spacing:0"><tr><td id=c style="padding:0;vertical-align:top">)"
         R"(<div style="margin:30px 0;width:50px;height:30px"></div>)"
         R"(<div style="margin:30px 0;width:50px;height:30px"></div></td></tr></table>)",
         "c", 0, 0, 50, 150},
        {"an inline-block",
         R"(<div id=i style="display:inline-block;width:50px"><div style="margin:10px 0 70px;height:10px"></div>)"
         R"(</div>)",
         "i", 0, 0, 50, 90},
    });
}

TEST(TTovikCssBoxes, Lines) {
    // Stacked by clear:left: the first float covers y 0 to 60, the wider one y 60 to 120.
    const char* floats = R"(<div style="float:left;clear:left;width:40px;height:60px"></div>)"
                         R"(<div style="float:left;clear:left;width:100px;height:60px"></div>)";
    // Two inline-blocks of 150 do not fit in the 260 beside the first float, so the second one
    // opens a line at y 40. That line reaches down to 80 and so passes the wider float's top at
    // 60; it has to start at x 100 over its whole height, although at its own top 40 would do.
    const std::string besideFloats = std::string(R"(<div style="width:300px">)") + floats +
                                     R"(<span style="display:inline-block;vertical-align:top;width:150px;height:40px">)"
                                     R"(</span><span id=g style="display:inline-block;vertical-align:top;width:150px;)"
                                     R"(height:40px"></span></div>)";
    ExpectBorderBoxes({
        {"a line holding only an empty inline box with a margin has a height",
         R"(<div id=d><span style="margin-left:40px"></span> </div>)", "d", 0, 0, 400, 16},
        {"or with a padding", R"(<div id=d><span style="padding-left:40px"></span></div>)", "d", 0, 0, 400, 16},
        {"an empty inline box without either gives no line", R"(<div id=d><span></span> </div>)", "d", 0, 0, 400, 0},
        {"a nowrap inline box keeps its words on one line",
         R"(<div id=d style="width:100px"><span style="white-space:nowrap">aaa bbb ccc ddd</span></div>)", "d", 0, 0,
         100, 16},
        {"the line still wraps at a space before it",
         R"(<div style="width:60px">aaa <span style="white-space:nowrap">bbb ccc)"
         R"(<span id=e style="display:inline-block;vertical-align:top;width:8px;height:8px"></span></span></div>)",
         "e", 56, 16, 8, 8},
        {"a line keeps clear of a float that starts partway down it", besideFloats.c_str(), "g", 100, 40, 150, 40},
        {"a preformatted line still ends at its newline when a float measures it",
         "<div id=f style=\"float:left\"><pre style=\"margin:0\"><span>aa</span>\n<span>bb</span></pre></div>", "f", 0,
         0, 13, 26},
    });
}

TEST(TTovikCssBoxes, LinesStartWithAStrut) {
    // A 20 px font: 16 above the baseline, 4 below. The image is 20 high.
    const char* bottomAligned =
        R"(<div style="width:100px;font-size:20px"><div id=i style="display:inline-block;width:50px;height:10px;)"
        R"(vertical-align:bottom"><div style="margin:10px 0 70px;height:10px"></div></div></div>)";
    // The image stands on the baseline: 20 above it and the strut's 4 below give 24. With a
    // line-height of 40, the extra 20 is split evenly, 26 above the baseline and 14 below, so the
    // image fits and the line stays at 40.
    const char* image = R"(<div id=d style="font-size:20px"><img src=a.png></div>)";
    // Laid out in standards mode and in both quirks modes. The height of 16 comes from the strut
    // in the first and from the plain text of line-height normal in the others.
    const char* linkOfNoHeight = R"(<div id=d>Function: <b>f</b> <a style="line-height:0">x</a></div>)";
    ExpectBorderBoxes({
        {"a bottom-aligned inline-block alone on its line ends at the bottom of the block's text", bottomAligned, "i",
         0, 10, 50, 10},
        {"a line of an image on the baseline keeps the descenders' room below it", image, "d", 0, 0, 400, 24},
        {"a taller line-height centres the strut's text in it",
         R"(<div id=d style="font-size:20px;line-height:40px"><img src=a.png></div>)", "d", 0, 0, 400, 40},
        {"a smaller line-height on an inline box leaves the line as high as the strut",
         R"(<div id=d><span style="line-height:8px">aaa</span></div>)", "d", 0, 0, 400, 16},
        {"a line-height of 0 on a link leaves the line as high as the text beside it", linkOfNoHeight, "d", 0, 0, 400,
         16},
    });
    // Quirks mode has no strut in a line without text: the line is as high as its boxes, and as its
    // text of line-height normal.
    const char* limitedQuirks =
        R"(<!DOCTYPE html PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">)";
    // An empty doctype gives full quirks mode, and the HTML 4.01 Transitional one, with its system
    // identifier, limited quirks. Both must give the same boxes: the image's line is 20 high here
    // against 24 with a strut.
    for (const char* doctype : {"", limitedQuirks})
        ExpectBorderBoxes(
            {{"a quirks-mode line of an image", image, "d", 0, 0, 400, 20},
             {"a definition's term with a hidden anchor of line-height 0", linkOfNoHeight, "d", 0, 0, 400, 16}},
            doctype);
}

TEST(TTovikCssBoxes, LinesGrowingPastAFloat) {
    // Two floats stacked: 40 wide down to 20, then w wide down to 80. The line starts beside the
    // first with a short box; a taller one then reaches down beside the second.
    const auto page = [](int w) {
        // The line begins with a box only 10 high, which sees just the first float, and takes its
        // place at x 40. The second box, 40 high, makes the line pass y 20 and meet the float of
        // width w, so the first box has to be placed again as well.
        return std::string(R"(<div style="width:200px"><div style="float:left;width:40px;height:20px"></div>)") +
               R"(<div style="float:left;clear:left;width:)" + std::to_string(w) +
               R"(px;height:60px"></div><span style="display:inline-block;vertical-align:top;width:50px;)"
               R"(height:10px"></span><span id=g style="display:inline-block;vertical-align:top;width:50px;)"
               R"(height:40px"></span></div>)";
    };
    // Beside a float of 100 there is room for exactly 200 - 100 = 100, the two boxes of 50
    // together: they lie at x 100 and 150.
    const std::string narrows = page(100);
    // Beside a float of 120 just 80 is left, less than the 100 already on the line, so the whole
    // line goes down to y 80, below both floats, and starts at x 0 with the second box at 50.
    const std::string movesDown = page(120);
    ExpectBorderBoxes({
        {"the line narrows beside the lower float", narrows.c_str(), "g", 150, 0, 50, 40},
        {"the line moves below it where its boxes no longer fit", movesDown.c_str(), "g", 50, 80, 50, 40},
    });
}

// In the first row the line is 20 high and the box of 10 ends at its bottom, so y is 10; its inner
// text lies lower but has no say. In the second the box's bottom edge stands on the baseline at
// 16, which gives 16 - 10 = 6. In the third the tall inline-block lines up by its "y", whose
// baseline is also 16 down, so the small box after it lies at y 6; aligned by its bottom edge, the
// tall one would push the baseline to 40 and the small box to 30.
TEST(TTovikCssBoxes, InlineBlocksOnALine) {
    // A 20 px font: the text's baseline lies 16 below the line's top, and an "x" is 10 wide.
    ExpectBorderBoxes({
        {"a bottom-aligned inline-block ends at the bottom of a line as high as the text, wherever its own "
         "baseline lies",
         R"(<div style="width:200px;font-size:20px">x<span id=i style="display:inline-block;width:50px;)"
         R"(height:10px;vertical-align:bottom"><span style="display:block;margin-top:40px">y</span></span></div>)",
         "i", 10, 10, 50, 10},
        {"an inline-block without a line box has its baseline at its bottom margin edge",
         R"(<div style="width:200px;font-size:20px">x<span id=i style="display:inline-block;width:50px;)"
         R"(height:10px"><span style="display:block;height:30px"></span></span></div>)",
         "i", 10, 6, 50, 10},
        {"else at the baseline of its last line box, however deep",
         R"(<div style="width:200px;font-size:20px">x<span style="display:inline-block;width:50px">)"
         R"(<span style="display:block"><span style="display:block">y</span></span>)"
         R"(<span style="display:block;height:20px"></span></span>)"
         R"(<span id=m style="display:inline-block;width:10px;height:10px"></span></div>)",
         "m", 60, 6, 10, 10},
    });
}

// The heights show how the content wrapped. With paddings and borders the text has 376, where nine
// words fit and three go to a second line: 2 * 16 + 4 = 36. Within a max-width of 100 two words
// take 72 and three would take 112, so twelve words make six lines, 96 high. In the rows with a
// percentage, "aaaa bbbb cccc" is 14 * 8 = 112 wide, which becomes the float's width; half of it,
// 56, then holds one word to a line, and three lines make the float 48 high.
TEST(TTovikCssBoxes, ShrinkToFitWidths) {
    // CSS 2.1 §10.3.5 and §10.3.9: min(max(min-content, available), max-content), then min-width and
    // max-width; the engine leaves out the min-content where it is wider than the room (below). A 16 px font: "aaaa" is
    // 32 wide, a space 8. Twelve such words make a max-content of 472, more than the 400 available, and ten of them
    // fill 392 of a line: a box whose content wraps takes all the room, not the widest line it wrapped to.
    ExpectBorderBoxes({
        {"a float whose content wraps takes the width available",
         "<div id=f style='float:left'>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll</div>", "f", 0, 0,
         400, 32},
        {"so does an inline-block",
         "<div id=f style='display:inline-block'>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll</div>",
         "f", 0, 0, 400, 32},
        {"with its paddings and borders within the room",
         "<div id=f style='float:left;padding:0 10px;border:2px solid'>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii "
         "jjjj kkkk llll</div>",
         "f", 0, 0, 400, 36},
        {"content that fits takes its max-content width", "<div id=f style='float:left'>aaaa bbbb</div>", "f", 0, 0, 72,
         16},
        {"a max-width limits the width found",
         "<div id=f style='float:left;max-width:100px'>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk "
         "llll</div>",
         "f", 0, 0, 100, 96},
        // CSS 2.1 widens such a box to its min-content; the engine keeps it at the room, its
        // content overflowing, as pages that set the width of such a float by script expect.
        {"a min-content wider than the room leaves the box at the room",
         "<div style='width:100px'><div id=f style='float:left'>xxxxxxxxxxxxxxxxxxxxxxxxx aaaa</div></div>", "f", 0, 0,
         100, 32},
        {"so for an inline-block",
         "<div style='width:100px'><span id=f style='display:inline-block'>xxxxxxxxxxxxxxxxxxxxxxxxx aaaa</span></div>",
         "f", 0, 0, 100, 32},
        // A percentage max-width of a box inside is cyclic while the float's width waits on its
        // content: it limits nothing then, and applies once the float's width is known.
        {"a percentage max-width inside limits no intrinsic width",
         "<div id=f style='float:left'><div style='display:inline-block;max-width:50%'>aaaa bbbb cccc</div></div>", "f",
         0, 0, 112, 48},
        {"and applies in the width found",
         "<div style='float:left'><div id=f style='display:inline-block;max-width:50%'>aaaa bbbb cccc</div></div>", "f",
         0, 0, 56, 48},
    });
}

TEST(TTovikCssBoxes, CollapsedBorders) {
    // A row of three cells, the middle one 80 wide with a wide border on one side.
    const auto row = [](const char* table, const char* padding, const char* middle) {
        // The table argument adds declarations to a table 400 wide, and an empty string leaves it
        // in the automatic layout. The middle argument styles the cell b alone; the padding goes
        // to all three cells.
        return std::string("<table style=\"border-collapse:collapse;width:400px;") + table +
               R"("><tr><td id=a style="padding:)" + padding + R"(;height:30px"></td><td id=b style="padding:)" +
               padding + ";height:30px;width:80px;" + middle + R"("></td><td id=c style="padding:)" + padding +
               R"(;height:30px"></td></tr></table>)";
    };
    // The middle cell takes 80 of content, 48 of padding and half of the 72 px border, 36, which
    // makes 164. The 236 left over is split into two columns of 118, so b starts at x 118.
    const std::string fixedLeft = row("table-layout:fixed", "0 24px", "border-left:72px solid");
    // Half of 120 is 60, so the cell is 80 + 60 = 140 wide and the columns beside it take 260 / 2
    // = 130 each.
    const std::string fixedRight = row("table-layout:fixed", "0", "border-right:120px solid");
    // The middle cell is again 164 wide, but here the rest is not split evenly: the first column
    // gets 150, which leaves 86 for the last. The half border of 36 that lies in the first column
    // makes that one need more room.
    const std::string autoLeft = row("", "0 24px", "border-left:72px solid");
    // Where borders of 10 and 72 meet, the 72 replaces the other, so the first column comes out at
    // 118 as with the single border. In the last two rows the table's 10 beats the cell's 2: the
    // cell is 50 + 5 + 5 = 60 wide and starts at 5, 5, and the outer halves bring the table to 70.
    ExpectBorderBoxes({
        {"the border straddles the grid line: half of it in each column", fixedLeft.c_str(), "b", 118, 0, 164, 30},
        {"the columns beside share what is left", fixedLeft.c_str(), "a", 0, 0, 118, 30},
        {"a right border the same", fixedRight.c_str(), "b", 130, 0, 140, 30},
        {"the automatic layout too", autoLeft.c_str(), "b", 150, 0, 164, 30},
        {"the wider of two borders that meet wins",
         R"(<table style="border-collapse:collapse;table-layout:fixed;width:400px"><tr>)"
         R"(<td id=a style="padding:0 24px;height:30px;border-right:10px solid"></td>)"
         R"(<td style="padding:0 24px;height:30px;width:80px;border-left:72px solid"></td><td></td></tr></table>)",
         "a", 0, 0, 118, 30},
        {"the table's wider border wins at its edges, half of it outside the cells",
         R"(<table id=t style="border-collapse:collapse;border:10px solid"><tr><td style="border:2px solid;)"
         R"(padding:0;width:50px;height:20px"></td></tr></table>)",
         "t", 0, 0, 70, 40},
        {"and the cell holds the inner half",
         R"(<table style="border-collapse:collapse;border:10px solid"><tr><td id=c style="border:2px solid;)"
         R"(padding:0;width:50px;height:20px"></td></tr></table>)",
         "c", 5, 5, 60, 30},
    });
}

// Two items of 100 in a container of 100 are 100 too long together. With the default shrink factor
// and equal base sizes they give up 50 each. The items are empty, so their automatic minimum size
// is 0 and does not stop them; with content in them, the expected sizes could change. In the
// column the shrinking is in height, while the width is stretched to 400.
TEST(TTovikCssBoxes, FlexItemsShrinkBelowTheirWidth) {
    ExpectBorderBoxes({
        {"first of a row",
         R"(<div style="display:flex;width:100px"><div id=a style="width:100px"></div>)"
         R"(<div style="width:100px"></div></div>)",
         "a", 0, 0, 50, 0},
        {"second of a row",
         R"(<div style="display:flex;width:100px"><div style="width:100px"></div>)"
         R"(<div id=b style="width:100px"></div></div>)",
         "b", 50, 0, 50, 0},
        {"a column",
         R"(<div style="display:flex;flex-direction:column;height:100px"><div id=a style="height:100px">)"
         R"(</div><div style="height:100px"></div></div>)",
         "a", 0, 0, 400, 50},
    });
}

// The elements the HTML Standard's rendering section displays as blocks take the width and height
// their page gives them (Bootstrap's pages size a main element as their container).
TEST(TTovikCssBoxes, SectioningElementsAreBlocks) {
    // The side margins are auto, so a block 200 wide in 400 is centred at x 100. An inline box
    // would ignore the width and height, and the row for that tag would fail in its size as well
    // as in its position.
    const auto page = [](const char* tag) {
        return std::string("<") + tag + " id=e style=\"width:200px;height:20px;margin:0 auto\"></" + tag + ">";
    };
    const std::string main = page("main"), article = page("article"), section = page("section"), nav = page("nav"),
                      aside = page("aside"), header = page("header"), footer = page("footer");
    ExpectBorderBoxes({
        {"main", main.c_str(), "e", 100, 0, 200, 20},
        {"article", article.c_str(), "e", 100, 0, 200, 20},
        {"section", section.c_str(), "e", 100, 0, 200, 20},
        {"nav", nav.c_str(), "e", 100, 0, 200, 20},
        {"aside", aside.c_str(), "e", 100, 0, 200, 20},
        {"header", header.c_str(), "e", 100, 0, 200, 20},
        {"footer", footer.c_str(), "e", 100, 0, 200, 20},
    });
}

// A box whose width its max-width or min-width limits lays its content out again in the limited
// content width, which box-sizing:border-box takes its paddings from once (Bootstrap's .container
// is such a box).
TEST(TTovikCssBoxes, ContentOfABoxWithinItsWidthLimits) {
    // The box argument is put after the side paddings of 10 in the same style attribute. The row
    // measures the inner div, whose auto width shows the content width the box was laid out with.
    const auto page = [](const char* box) {
        return std::string(R"(<div style="padding:0 10px;)") + box + R"("><div id=c style="height:10px"></div></div>)";
    };
    // With border-box the limited 200 includes the paddings and leaves 200 - 20 = 180, inside
    // margins of 100, so the content starts at 100 + 10 = 110. Taking the paddings off twice would
    // give 160. With content-box the content itself is 200 and the border box 220, the margins are
    // 90, and the content starts at 90 + 10 = 100.
    const std::string maxBorderBox = page("box-sizing:border-box;width:100%;max-width:200px;margin:0 auto"),
                      minBorderBox = page("box-sizing:border-box;width:50px;min-width:200px"),
                      maxContentBox = page("box-sizing:content-box;width:100%;max-width:200px;margin:0 auto");
    ExpectBorderBoxes({
        {"border-box within a max-width", maxBorderBox.c_str(), "c", 110, 0, 180, 10},
        {"border-box raised to a min-width", minBorderBox.c_str(), "c", 10, 0, 180, 10},
        {"content-box within a max-width", maxContentBox.c_str(), "c", 100, 0, 200, 10},
    });
}

// A height of 0% taken for auto would give 16, the height of its "x". The image's height is worked
// out from the width after min-width has raised it, 100 * 20 / 40 = 50, and not from the 0 first
// given. The last row's 16 is the width of the two brackets alone, so a counter that printed
// anything would widen the box.
TEST(TTovikCssBoxes, Sizes) {
    ExpectBorderBoxes({
        {"0% of a definite height is a height of 0",
         R"(<div style="height:100px"><div id=a style="height:0%">x</div></div>)", "a", 0, 0, 400, 0},
        {"an image's auto height follows its ratio from a width of 0 raised by min-width",
         R"(<img id=i src=a.png style="width:0;min-width:100px">)", "i", 0, 0, 100, 50},
        {"counter(c, none) shows nothing",
         R"(<style>#s::before{content:"[" counter(c, none) "]"}</style><span id=s style="display:inline-block">)"
         R"(</span>)",
         "s", 0, 0, 16, 16},
    });
}

TEST(TTovikCssBoxes, AFixedBoxDoesNotExtendThePage) {
    // The fixed box stays in the viewport whatever the scroll: its ten lines at 50 add nothing.
    TFakeContainer container;
    // The page is built directly because the test is about the document's height, which
    // ExpectBorderBoxes does not look at, and because the body needs its margin of 20.
    const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
        R"(<!DOCTYPE html><body style="margin:20px"><div style="height:30px"></div>)"
        R"(<div style="position:fixed;top:50px">1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10</div>)",
        &container, "", "");
    // 20 of margin, 30 of content and 20 of margin make 70. Ten lines of 16 from y 50 on would
    // reach to 210 if the fixed box counted.
    EXPECT_EQ(LayoutDocument(*doc, 400).Height, 70);
}

TEST(TTovikCssBoxes, ARelativeOffsetMovesTextOnce) {
    // The text "bbbb" (32 wide) with its box moved 40 right and 20 down: in a block, and in an inline
    // box after "aaaa " (40 wide), whose background fragment moves whole with it.
    struct TCase {
        const char* html;
        // The place expected for the text, then the X and width of the span's fragment. The first
        // page has no span, so its two zeros are not compared with anything.
        float x, y, fragmentX, fragmentWidth;
    };
    // In the first page the text goes from 0, 0 to 40, 20; in the second from x 40 to 80. An
    // offset added both to the box and to its text would show here as 80, 40 and as 120, 40.
    const TCase cases[] = {
        {R"(<p style="margin:0;position:relative;left:40px;top:20px">bbbb</p>)", 40, 20, 0, 0},
        {R"(<p style="margin:0">aaaa <span id=s style="position:relative;left:40px;top:20px">bbbb</span></p>)", 80, 20,
         80, 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string("<!DOCTYPE html><style>body{margin:0}</style>") + c.html, container, 400);
        const TTovikRenderNode* text = nullptr;
        const TTovikRenderNode* span = nullptr;
        for (const std::unique_ptr<TTovikElement>& element : doc->Elements) {
            // The text is found by what it shows, as it has no id of its own. The loop goes on to
            // the end, because the span is looked up in the same pass.
            if (element->GetDisplayText() == "bbbb")
                text = element->GetRenderItem();
            if (element->GetAttr("id", "") == "s")
                span = element->GetRenderItem();
        }
        // ASSERT leaves the test function at once, so the null pointer is not read below; the
        // remaining pages are then not tried.
        ASSERT_NE(text, nullptr);
        float x = 0;
        float y = 0;
        // The same sum as in BorderBoxOf, without paddings or borders, as the text's own Pos is
        // what is compared.
        doc->RenderOrigin(text, x, y);
        EXPECT_EQ(x + text->Pos.X, c.x);
        EXPECT_EQ(y + text->Pos.Y, c.y);
        // The page with the positioned paragraph has no element "s" and ends here.
        if (span == nullptr)
            continue;
        std::vector<TTovikPosition> fragments;
        // An inline box can have one fragment for each line it is on. The span's text fits on one
        // line, so exactly one is expected, and the ASSERT on the size keeps the index 0 below in
        // range.
        span->GetInlineBoxes(fragments);
        ASSERT_EQ(fragments.size(), 1u);
        // The fragment must lie where the text does: 40 for "aaaa " and 40 for the offset make 80,
        // and its width of 32 is that of "bbbb".
        EXPECT_EQ(fragments[0].X, c.fragmentX);
        EXPECT_EQ(fragments[0].Width, c.fragmentWidth);
    }
}

TEST(TTovikCssBoxes, APositionedRootIsOffsetInTheInitialContainingBlock) {
    // CSS 2.1 sections 9.4.3 and 10.1: the root's containing block is the initial one, as wide as
    // the layout (400) and as high as the viewport (600); a fixed root's is the viewport, 800 x 600.
    const char* box = "<div id=d style='width:50px;height:50px'></div>";
    // The html tag comes after the style element that ExpectBorderBoxes puts in front. The root
    // exists by then, and HTML parsing gives it the attributes of the late tag, which is how the
    // style reaches the root.
    const auto page = [box](const char* rootStyle) { return std::string("<html style='") + rootStyle + "'>" + box; };
    const std::string relative = page("position:relative;left:40px;top:30px");
    // An offset from the right or bottom moves a relative box the other way: -40 across, and 10%
    // of the initial block's height of 600 gives -60 down.
    const std::string relativeEnd = page("position:relative;right:40px;bottom:10%");
    const std::string absolute = page("position:absolute;left:40px;top:30px;width:100px");
    // The root's far edges are held off those of the initial containing block: 400 - 40 - 100 =
    // 260 across and 600 - 30 - 100 = 470 down.
    const std::string absoluteEnd = page("position:absolute;right:40px;bottom:30px;width:100px;height:100px");
    // The width that counts is the viewport's 800, not the layout's 400: 800 - 40 - 100 = 660.
    const std::string fixed = page("position:fixed;right:40px;top:30px;width:100px");
    // The rows measure the div, not the root. With no body margin and no padding it lies in the
    // root's top left corner, so its position is the root's.
    ExpectBorderBoxes({
        {"a relative root moves by its offsets", relative.c_str(), "d", 40, 30, 50, 50},
        {"and by right and bottom when left and top are auto", relativeEnd.c_str(), "d", -40, -60, 50, 50},
        {"an absolute root is placed at its offsets", absolute.c_str(), "d", 40, 30, 50, 50},
        {"or against the far edges", absoluteEnd.c_str(), "d", 260, 470, 50, 50},
        {"a fixed root is placed in the viewport", fixed.c_str(), "d", 660, 30, 50, 50},
    });
}
