/*
 * Lays out small HTML pages holding a CSS grid and compares the resulting boxes with an expected
 * text dump, from column sizing through rows and cell alignment to relative offsets. Each test
 * hands ExpectBoxes a table of cases made of a title, a page and its dump. A dump line gives a
 * box's kind, tag, position and size, with children indented under their parent. Positions count
 * from the parent's content box: in the padded grid at 10,10 the first item is still at 0,0.
 */
#include "Tovik.RenderGrid.h"

#include "BoxPages.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With 1fr 1fr in 300 px the gap is taken off first: 300 - 20 leaves 280, so each column is 140
// and the second starts at 160. Centring keeps the auto column at its item's 50 px: the tracks
// take 150 of 400, and half of the remaining 250 goes before the first one.
TEST(TTovikRenderGrid, ColumnsFromTheTemplate) {
    // In the overflowing case each text is 14 bytes of 8 px, 112 px wide, so two cannot share 100
    // px. Each column ends up 50 wide, where "aaaa bbbb" at 72 px does not fit; every word takes a
    // 16 px line, hence the height of 48.
    ExpectBoxes({
        {"1fr 1fr with a 20 px gap in 300",
         "<div style='display:grid;width:300px;grid-template-columns:1fr 1fr;column-gap:20px'>"
         "<p style='margin:0;height:10px'></p><p style='margin:0;height:10px'></p></div>",
         "    grid div 0,0 300x10\n"
         "      ifc p 0,0 140x10\n"
         "      ifc p 160,0 140x10\n"},
        {"a 10% gap is 10 px, text becomes an item of its own",
         "<div style='display:grid;width:300px;grid-template-columns:100px 100px;column-gap:10%'>"
         "<p style='margin:0;height:10px'></p> ab </div>",
         "    grid div 0,0 300x16\n"
         "      ifc p 0,0 100x10\n"
         "      ifc #anon 110,0 100x16\n"},
        {"an auto column takes the free space",
         "<div style='display:grid;width:400px;grid-template-columns:100px auto'>"
         "<p style='margin:0;height:10px'></p><p style='margin:0;height:10px;width:50px'></p></div>",
         "    grid div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 100,0 50x10\n"},
        {"centred, it keeps its content and both columns move by 125",
         "<div style='display:grid;width:400px;grid-template-columns:100px auto;justify-content:center'>"
         "<p style='margin:0;height:10px'></p><p style='margin:0;height:10px;width:50px'></p></div>",
         "    grid div 0,0 400x10\n"
         "      ifc p 125,0 100x10\n"
         "      ifc p 225,0 50x10\n"},
        {"overflowing auto columns are sized again from their items' narrowest layout",
         "<div style='display:grid;width:100px;grid-template-columns:auto auto'>"
         "<div>aaaa bbbb cccc</div><div>aaaa bbbb cccc</div></div>",
         "    grid div 0,0 100x48\n"
         "      ifc div 0,0 50x48\n"
         "      ifc div 50,0 50x48\n"},
        {"a grid without items or tracks is empty", "<div style='display:grid'></div>", "    grid div 0,0 800x0\n"},
    });
}

// In the first page "ab" is 16 px wide and the indent adds 0.002% of the grid's 400 px, 0.008,
// which gives 16.008. The 1fr column gets the exact rest, 383.992.
TEST(TTovikRenderGrid, MaxContentColumnsOfContentThatResolvesPercentages) {
    // In the nested page the inner 60px track sets the outer max-content column, and the
    // paragraph's 50% then resolves to 30 within that track without narrowing it. The 1fr column
    // keeps 400 - 60 = 340.
    ExpectBoxes({
        // Measured without a limit the item's percentage text-indent would make the column 20 px
        // wider.
        {"a percentage of the width the item is measured in follows it: the item is measured within the grid",
         "<div style='display:grid;width:400px;grid-template-columns:max-content 1fr'><p style='margin:0;"
         "text-indent:0.002%;height:10px'>ab</p><p style='margin:0;height:10px'></p></div>",
         "    grid div 0,0 400x10\n"
         "      ifc p 0,0 16.008x10\n"
         "      ifc p 16.008,0 383.992x10\n"},
        {"a percentage of a nested grid's cell follows the content alone",
         "<div style='display:grid;width:400px;grid-template-columns:max-content 1fr'><div><div style='display:grid;"
         "grid-template-columns:60px'><p style='margin:0;width:50%;height:10px'></p></div></div>"
         "<p style='margin:0;height:10px'></p></div>",
         "    grid div 0,0 400x10\n"
         "      bfc div 0,0 60x10\n"
         "        grid div 0,0 60x10\n"
         "          ifc p 0,0 30x10\n"
         "      ifc p 60,0 340x10\n"},
    });
}

// The 337.5 of the second case is 100 x 1.5 x 1.5 x 1.5: the 150% is applied three times, so the
// number depends on how often the rows are sized and the item laid out again. The grid itself
// keeps its fixed height of 100.
TEST(TTovikRenderGrid, RowsAndCells) {
    // A 20 px item in a 100 px row has 80 px to spare, so self-end puts it at 80 and center at 40.
    // In the last case the third item claims row 1, column 1, so the auto-placed second one goes
    // to row 2, at y 10, although it comes earlier in the page.
    ExpectBoxes({
        {"auto rows keep their content; the extra height stays below the last row",
         "<div style='display:grid;height:200px'><p style='margin:0;height:30px'></p>"
         "<p style='margin:0;height:40px'></p></div>",
         "    grid div 0,0 800x200\n"
         "      ifc p 0,0 800x30\n"
         "      ifc p 0,30 800x40\n"},
        {"an item taller than its row after the final layout sizes the rows once more",
         "<div style='display:grid;height:100px'><p style='margin:0;height:150%'></p></div>",
         "    grid div 0,0 800x100\n"
         "      ifc p 0,0 800x337.5\n"},
        {"baseline aligns at the start, self-end at the end",
         "<div style='display:grid;grid-template-columns:100px 100px 100px;grid-template-rows:100px'>"
         "<p style='margin:0;height:20px;align-self:baseline'></p><p style='margin:0;height:20px;"
         "align-self:self-end'></p><p style='margin:0;height:20px;align-self:center'></p></div>",
         "    grid div 0,0 800x100\n"
         "      ifc p 0,0 100x20\n"
         "      ifc p 100,80 100x20\n"
         "      ifc p 200,40 100x20\n"},
        {"auto margins centre an item and push another to the end; too wide, it stays at the start",
         "<div style='display:grid;grid-template-columns:200px 200px 50px'>"
         "<p style='margin:0 auto;width:80px;height:10px'></p><p style='margin:0 0 0 auto;width:80px;height:10px'>"
         "</p><p style='margin:0 0 0 auto;width:80px;height:10px'></p></div>",
         "    grid div 0,0 800x10\n"
         "      ifc p 60,0 80x10\n"
         "      ifc p 320,0 80x10\n"
         "      ifc p 400,0 80x10\n"},
        {"placed by lines, spans and auto-placement",
         "<div style='display:grid;grid-template-columns:100px 100px 100px'>"
         "<p style='margin:0;height:10px;grid-column:2 / span 2'></p><p style='margin:0;height:20px'></p>"
         "<p style='margin:0;height:10px;grid-row:1;grid-column:1'></p></div>",
         "    grid div 0,0 800x30\n"
         "      ifc p 100,0 200x10\n"
         "      ifc p 0,10 100x20\n"
         "      ifc p 0,0 100x10\n"},
    });
}

// A relatively positioned item moves from its place in its cell; the tracks keep the place it was
// given.
TEST(TTovikRenderGrid, RelativeItemsMoveFromTheirCells) {
    // Builds a two-column grid of three items where only the second is offset. The third sits in
    // the row below it and would shift if the offset reached the tracks.
    const auto page = [](const std::string& container, const std::string& offsets) {
        return "<div style='display:grid;grid-template-columns:100px 100px;" + container +
               "'><p style='margin:0;height:10px'></p><p style='margin:0;height:10px;position:relative;" + offsets +
               "'></p><p style='margin:0;height:10px'></p></div>";
    };
    // The second item's own place is 100,0. Percentages refer to the grid's content box and not to
    // the 100 px cell: 320 - 20 of padding is 300, so left:10% moves it by 30 to 130. The c_str()
    // pointers stay valid only until this call ends, because the strings are temporaries of the
    // same expression.
    ExpectBoxes({
        {"top and left move the item alone", page("width:300px", "top:10px;left:5px").c_str(),
         "    grid div 0,0 300x20\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 105,10 100x10\n"
         "      ifc p 0,10 100x10\n"},
        {"right and bottom move it back", page("width:300px", "right:5px;bottom:10px").c_str(),
         "    grid div 0,0 300x20\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 95,-10 100x10\n"
         "      ifc p 0,10 100x10\n"},
        {"percentages of the content box of a border-box grid of known height",
         page("box-sizing:border-box;width:320px;height:120px;padding:10px", "left:10%;top:10%").c_str(),
         "    grid div 10,10 300x100 p=10,10,10,10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 130,10 100x10\n"
         "      ifc p 0,10 100x10\n"},
        {"a percentage top of an auto height is auto", page("width:300px", "left:10%;top:50%").c_str(),
         "    grid div 0,0 300x20\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 130,0 100x10\n"
         "      ifc p 0,10 100x10\n"},
    });
}

} // namespace
