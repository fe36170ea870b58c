#include "Tovik.RenderFlex.h"

#include "BoxPages.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rules of the windowed program's shared sheet that lay its panels out with flex.
constexpr const char* kPanelSheet =
    "<style>.head{display:flex;align-items:center;gap:16px}.head>b{width:64px;height:64px;flex:none}"
    ".row{display:flex;gap:14px;align-items:flex-start}.row>b{width:32px;height:32px;flex:none}"
    ".row>div{flex:1;min-width:0;overflow-wrap:anywhere}"
    ".stat{display:flex;align-items:center;gap:6px}.stat b{display:block;flex:none;width:18px;height:18px}"
    ".stat i{width:12px}"
    ".days{display:flex;justify-content:space-between;padding:0 6px}</style>";

TEST(TTovikRenderFlex, PanelRulesOfTheSharedSheet) {
    const std::string sheet = kPanelSheet;
    const std::string longWord(120, 'a');
    const std::string rowPage = sheet + "<div class=row><b></b><div>" + longWord + "</div></div>";
    ExpectBoxes({
        {"a 64 px box beside two lines of text, centred, 16 px apart",
         (sheet + "<div class=head><b></b><div><div>Firefox</div><div>~/Library/Caches</div></div></div>").c_str(),
         "    flex div 0,0 800x64\n"
         "      ifc b 0,0 64x64\n"
         "      bfc div 80,16 128x32\n"
         "        ifc div 0,0 128x16\n"
         "        ifc div 0,16 128x16\n"},
        {"a long word in the flexible text breaks: the row keeps its width", rowPage.c_str(),
         "    flex div 0,0 800x32\n"
         "      ifc b 0,0 32x32\n"
         "      ifc div 46,0 754x32\n"},
        {"an 18 px block, a 12 px i and text, centred, 6 px apart",
         (sheet + "<div class=stat><b></b><i></i>Folder size</div>").c_str(),
         "    flex div 0,0 800x18\n"
         "      ifc b 0,0 18x18\n"
         "      ifc i 24,9 12x0\n"
         "      ifc #anon 42,1 88x16\n"},
        {"three labels spaced between inside the padding",
         (sheet + "<div class=days><span>Mo</span><span>Tu</span><span>We</span></div>").c_str(),
         "    flex div 6,0 788x16 p=0,6,0,6\n"
         "      ifc span 0,0 16x16\n"
         "      ifc span 386,0 16x16\n"
         "      ifc span 772,0 16x16\n"},
        {"seven labels: the last ends at the padding, not a pixel past it",
         (sheet + "<div class=days><span>Mo</span><span>Tu</span><span>We</span><span>Th</span><span>Fr</span>"
                  "<span>Sa</span><span>Su</span></div>")
             .c_str(),
         "    flex div 6,0 788x16 p=0,6,0,6\n"
         "      ifc span 0,0 16x16\n"
         "      ifc span 128.66666,0 16x16\n"
         "      ifc span 257.3333,0 16x16\n"
         "      ifc span 385.99997,0 16x16\n"
         "      ifc span 514.6666,0 16x16\n"
         "      ifc span 643.33325,0 16x16\n"
         "      ifc span 771.9999,0 16x16\n"},
    });
}

TEST(TTovikRenderFlex, ItemsAndLines) {
    ExpectBoxes({
        {"100 + 100 + 100 with a gap of 1 does not fit 300: the third wraps",
         "<div style='display:flex;width:300px;flex-wrap:wrap;column-gap:1px'><p style='margin:0;width:100px;"
         "height:10px'></p><p style='margin:0;width:100px;height:10px'></p><p style='margin:0;width:100px;"
         "height:10px'></p></div>",
         "    flex div 0,0 300x20\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 101,0 100x10\n"
         "      ifc p 0,10 100x10\n"},
        {"without the gap the three fit",
         "<div style='display:flex;width:300px;flex-wrap:wrap'><p style='margin:0;width:100px;height:10px'></p>"
         "<p style='margin:0;width:100px;height:10px'></p><p style='margin:0;width:100px;height:10px'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 100,0 100x10\n"
         "      ifc p 200,0 100x10\n"},
        {"a br starts a new line under nowrap and is no item",
         "<div style='display:flex;width:300px'><p style='margin:0;width:100px;height:10px'></p><br>"
         "<p style='margin:0;width:100px;height:20px'></p></div>",
         "    flex div 0,0 300x30\n"
         "      ifc p 0,0 100x10\n"
         "      ifc br 0,0 0x0\n"
         "      ifc p 0,10 100x20\n"},
        {"order 2, 1, 1: second, third, first",
         "<div style='display:flex'><p style='margin:0;order:2;width:10px;height:10px'></p>"
         "<p style='margin:0;order:1;width:20px;height:10px'></p><p style='margin:0;order:1;width:30px;"
         "height:10px'></p></div>",
         "    flex div 0,0 800x10\n"
         "      ifc p 50,0 10x10\n"
         "      ifc p 0,0 20x10\n"
         "      ifc p 20,0 30x10\n"},
        {"an absolute child takes no place in the line",
         "<div style='display:flex;position:relative'><p style='margin:0;width:100px;height:10px'></p>"
         "<p style='position:absolute;margin:0;width:50px;height:10px'></p><p style='margin:0;width:100px;"
         "height:10px'></p></div>",
         "    flex div 0,0 800x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 0,0 50x10\n"
         "      ifc p 100,0 100x10\n"},
        {"runs of text become anonymous blocks without their outer white space",
         "<div style='display:flex'> ab <p style='margin:0;width:10px;height:10px'></p> cd <i>e</i>f </div>",
         "    flex div 0,0 800x16\n"
         "      ifc #anon 0,0 16x16\n"
         "      ifc p 16,0 10x10\n"
         "      ifc #anon 26,0 16x16\n"
         "      ifc i 42,0 8x16\n"
         "      ifc #anon 50,0 8x16\n"},
        // A flex item's display is blockified, so the image is an item of its own, not wrapped.
        {"an image between runs of text is an item between their anonymous blocks",
         "<div style='display:flex'>x<img alt=ab>y</div>",
         "    flex div 0,0 800x16\n"
         "      ifc #anon 0,0 8x16\n"
         "      image img 8,0 16x16\n"
         "      ifc #anon 24,0 8x16\n"},
        {"wrap-reverse packs the lines at the cross end, the first line last",
         "<div style='display:flex;width:100px;height:100px;flex-wrap:wrap-reverse;align-content:flex-start'>"
         "<p style='margin:0;width:60px;height:10px'></p><p style='margin:0;width:60px;height:20px'></p></div>",
         "    flex div 0,0 100x100\n"
         "      ifc p 0,90 60x10\n"
         "      ifc p 0,70 60x20\n"},
        {"space-between with 10 px too little cross space packs at the start",
         "<div style='display:flex;width:100px;height:20px;flex-wrap:wrap;align-content:space-between'>"
         "<p style='margin:0;width:60px;height:15px'></p><p style='margin:0;width:60px;height:15px'></p></div>",
         "    flex div 0,0 100x20\n"
         "      ifc p 0,0 60x15\n"
         "      ifc p 0,15 60x15\n"},
        {"an auto-height column stacks its items at their sizes, stretched across",
         "<div style='display:flex;flex-direction:column;width:100px'><p style='margin:0;height:10px'></p>"
         "<p style='margin:0;height:20px;width:50px'></p></div>",
         "    flex div 0,0 100x30\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 0,10 50x20\n"},
    });
}

TEST(TTovikRenderFlex, FlexibleLengths) {
    ExpectBoxes({
        {"grow 0.5 alone takes half of the 100 px free",
         "<div style='display:flex;width:300px'><p style='margin:0;width:200px;height:10px;flex-grow:0.5'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 0,0 250x10\n"},
        {"grow 1 and 2 share 90 px as 30 and 60",
         "<div style='display:flex;width:300px'><p style='margin:0;width:100px;flex-grow:1'></p>"
         "<p style='margin:0;width:110px;flex-grow:2'></p></div>",
         "    flex div 0,0 300x0\n"
         "      ifc p 0,0 130x0\n"
         "      ifc p 130,0 170x0\n"},
        {"an item clamped to its max-width is frozen, the neighbour takes the rest",
         "<div style='display:flex;width:300px'><p style='margin:0;width:100px;flex-grow:1;max-width:120px'></p>"
         "<p style='margin:0;width:100px;flex-grow:1'></p></div>",
         "    flex div 0,0 300x0\n"
         "      ifc p 0,0 120x0\n"
         "      ifc p 120,0 180x0\n"},
        {"bases 100 and 300 lose 1:3 of the 200 px overflow",
         "<div style='display:flex;width:200px'><p style='margin:0;flex-basis:100px'></p>"
         "<p style='margin:0;flex-basis:300px;flex-shrink:-1'></p></div>",
         "    flex div 0,0 200x0\n"
         "      ifc p 0,0 50x0\n"
         "      ifc p 50,0 150x0\n"},
        {"the automatic minimum is the content's, not the width: empty items with widths shrink",
         "<div style='display:flex;width:200px'><p style='margin:0;width:100px'></p>"
         "<p style='margin:0;width:300px'></p></div>",
         "    flex div 0,0 200x0\n"
         "      ifc p 0,0 50x0\n"
         "      ifc p 50,0 150x0\n"},
        {"a width caps the automatic minimum: a 100% item keeps its line's width over a long word",
         "<div style='display:flex;width:300px'><div style='width:100%'><p style='margin:0'>"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</p><p style='margin:0'>ab cd</p>"
         "</div></div>",
         "    flex div 0,0 300x32\n"
         "      bfc div 0,0 300x32\n"
         "        ifc p 0,0 300x16\n"
         "        ifc p 0,16 300x16\n"},
        // Factors x 1000 pass 32 bits here: 3e9 cannot convert, and two of 1.5e9 sum negative.
        {"huge factors grow as 2:1:1",
         "<div style='display:flex;width:300px'><p style='margin:0;height:10px;flex-grow:3000000'></p>"
         "<p style='margin:0;height:10px;flex-grow:1500000'></p><p style='margin:0;height:10px;"
         "flex-grow:1500000'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 0,0 150x10\n"
         "      ifc p 150,0 75x10\n"
         "      ifc p 225,0 75x10\n"},
        {"a row keeps a basis of 33.4",
         "<div style='display:flex;width:300px'><p style='margin:0;flex-basis:33.4px;height:5px'></p></div>",
         "    flex div 0,0 300x5\n"
         "      ifc p 0,0 33.4x5\n"},
        {"a column rounds a basis of 33.4 to 33, outlines added",
         "<div style='display:flex;flex-direction:column;height:200px'><p style='margin:0;flex-basis:33.4px'></p>"
         "<p style='margin:0;flex-basis:33.4px;padding:1px'></p></div>",
         "    flex div 0,0 800x200\n"
         "      ifc p 0,0 800x33\n"
         "      ifc p 1,34 798x33 p=1,1,1,1\n"},
    });
}

// The width of a content-mode layout already holds the item's margins, borders and paddings: a row
// item's base size from a keyword counts them once (the content box is as wide as the text).
TEST(TTovikRenderFlex, RowBasisKeywordsCountTheOutlineOnce) {
    const auto page = [](const char* basis) {
        return std::string("<div style='display:flex;width:300px'><p style='margin:0 3px;padding:0 5px;"
                           "flex:0 0 ") +
               basis + "'>ab cd</p></div>";
    };
    const std::string content = page("content"), fitContent = page("fit-content"), minContent = page("min-content"),
                      maxContent = page("max-content");
    const char* oneLine = "    flex div 0,0 300x16\n"
                          "      ifc p 8,0 40x16 m=0,3,0,3 p=0,5,0,5\n";
    ExpectBoxes({
        {"content: the text on one line, as max-content", content.c_str(), oneLine},
        {"fit-content: the text on one line, as it fits the row", fitContent.c_str(), oneLine},
        {"min-content: the narrowest layout", minContent.c_str(),
         "    flex div 0,0 300x32\n"
         "      ifc p 8,0 16x32 m=0,3,0,3 p=0,5,0,5\n"},
        {"max-content: the text on one line", maxContent.c_str(), oneLine},
    });
}

// content and max-content size an item by its lines as long as they are written, past the row when
// they are longer; fit-content by its lines within the row. Each takes the place of the width the
// item names, where auto keeps it (CSS Flexbox §9.2, step 3E).
TEST(TTovikRenderFlex, BasisKeywordsSizeByTheContentInPlaceOfTheWidth) {
    const auto row = [](const char* rowWidth, const char* item) {
        return std::string("<div style='display:flex;width:") + rowWidth + "'><p style='margin:0;" + item +
               "'>aaaa bbbb cccc dddd</p></div>";
    };
    const std::string content = row("100px", "flex:0 0 content"), maxContent = row("100px", "flex:0 0 max-content"),
                      fitContent = row("100px", "flex:0 0 fit-content"),
                      contentOverWidth = row("400px", "width:50px;flex:0 0 content"),
                      fitOverWidth = row("400px", "width:30px;flex:0 0 fit-content"),
                      autoWidth = row("400px", "width:50px;flex:0 0 auto");
    ExpectBoxes({
        {"content: one line, past a narrow row", content.c_str(),
         "    flex div 0,0 100x16\n"
         "      ifc p 0,0 152x16\n"},
        {"max-content the same", maxContent.c_str(),
         "    flex div 0,0 100x16\n"
         "      ifc p 0,0 152x16\n"},
        {"fit-content: the lines within the row", fitContent.c_str(),
         "    flex div 0,0 100x32\n"
         "      ifc p 0,0 72x32\n"},
        {"content in place of a narrower width", contentOverWidth.c_str(),
         "    flex div 0,0 400x16\n"
         "      ifc p 0,0 152x16\n"},
        {"fit-content in place of a narrower width", fitOverWidth.c_str(),
         "    flex div 0,0 400x16\n"
         "      ifc p 0,0 152x16\n"},
        {"auto keeps the width", autoWidth.c_str(),
         "    flex div 0,0 400x64\n"
         "      ifc p 0,0 50x64\n"},
        {"a column's content basis in place of its height",
         "<div style='display:flex;flex-direction:column;width:100px'><p style='margin:0;height:50px;"
         "flex:0 0 content'>aaaa bbbb cccc dddd</p></div>",
         "    flex div 0,0 100x32\n"
         "      ifc p 0,0 100x32\n"},
    });
}

// Percentage margins and paddings of an item resolve against the container's width, also after
// the layouts that measure the item.
TEST(TTovikRenderFlex, PercentageOutlinesOfItems) {
    ExpectBoxes({
        {"margin-left -100% puts the second item over the first",
         "<div style='display:flex;width:400px'><p style='margin:0;width:100%;height:50px'></p>"
         "<p style='margin:0 0 0 -100%;width:100px;height:30px'></p></div>",
         "    flex div 0,0 400x50\n"
         "      ifc p 0,0 400x50\n"
         "      ifc p 0,0 100x30 m=0,0,0,-400\n"},
        {"an item sized by its text keeps margins and paddings of 10%",
         "<div style='display:flex;width:400px'><p style='margin:0 10%;padding:0 5%'>ab cd</p></div>",
         "    flex div 0,0 400x16\n"
         "      ifc p 60,0 40x16 m=0,40,0,40 p=0,20,0,20\n"},
    });
}

// An item's content sizes are measured before the item has a width, so a percentage min-width or
// max-width inside it is cyclic: it takes no part in the measure (CSS Box Sizing 3 §5.2.1), and
// applies once the item is laid out at the width found.
TEST(TTovikRenderFlex, PercentageLimitsInsideAnItemAreCyclicWhileItIsMeasured) {
    ExpectBoxes({
        {"an inline-block of max-width 50% leaves the item its whole text, then takes half of it",
         "<div style='display:flex;width:400px'><div><span style='display:inline-block;max-width:50%'>"
         "ab cd ef gh ij kl mn op qr st</span></div></div>",
         "    flex div 0,0 400x32\n"
         "      ifc div 0,0 232x32\n"
         "        ifc span 0,0 116x32\n"},
        {"an inline-block of min-width 150% leaves the item its text, then overflows it",
         "<div style='display:flex;width:400px'><div><span style='display:inline-block;min-width:150%'>"
         "ab cd</span></div></div>",
         "    flex div 0,0 400x16\n"
         "      ifc div 0,0 40x16\n"
         "        ifc span 0,0 60x16\n"},
    });
}

// A stretched item takes its line's cross size within its own min and max cross sizes.
TEST(TTovikRenderFlex, StretchedItemsKeepTheirLimits) {
    ExpectBoxes({
        {"a row item stops at its max-height, and its 100% child with it",
         "<div style='display:flex;width:300px'><p style='margin:0;width:200px;height:400px'></p>"
         "<div style='width:100px;max-height:100px'><div style='height:100%'></div></div></div>",
         "    flex div 0,0 300x400\n"
         "      ifc p 0,0 200x400\n"
         "      bfc div 200,0 100x100\n"
         "        ifc div 0,0 100x100\n"},
        {"a column item stops at its max-width",
         "<div style='display:flex;flex-direction:column;width:300px'>"
         "<p style='margin:0;max-width:120px;height:10px'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 0,0 120x10\n"},
    });
}

TEST(TTovikRenderFlex, Alignment) {
    ExpectBoxes({
        {"margin-left auto pushes the item to the end",
         "<div style='display:flex;width:300px'><p style='margin:0 0 0 auto;width:100px;height:10px'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 200,0 100x10 m=0,0,0,200\n"},
        {"two auto margins halve the free space around the item",
         "<div style='display:flex;width:300px'><p style='margin:0 auto;width:100px;height:10px'></p>"
         "<p style='margin:0;width:100px;height:10px'></p></div>",
         "    flex div 0,0 300x10\n"
         "      ifc p 50,0 100x10 m=0,50,0,50\n"
         "      ifc p 200,0 100x10\n"},
        {"self-end stretches like stretch; end moves to the cross end",
         "<div style='display:flex;width:300px;height:50px'><p style='margin:0;width:100px;align-self:self-end'>"
         "</p><p style='margin:0;width:100px;height:10px;align-self:end'></p></div>",
         "    flex div 0,0 300x50\n"
         "      ifc p 0,0 100x50\n"
         "      ifc p 100,40 100x10\n"},
        {"row baselines meet; the line covers the highest ascent and the deepest descent",
         "<div style='display:flex;align-items:baseline'><p style='margin:0;font-size:32px'>A</p>"
         "<p style='margin:0;padding-top:20px'>b</p></div>",
         "    flex div 0,0 800x39.199997\n"
         "      ifc p 0,7.199999 16x32\n"
         "      ifc p 16,20 8x16 p=20,0,0,0\n"},
        {"a column with width 300 and max-width 200 limits its line to 200",
         "<div style='display:flex;flex-direction:column;width:300px;max-width:200px'>"
         "<p style='margin:0;height:10px'></p></div>",
         "    flex div 0,0 200x10\n"
         "      ifc p 0,0 200x10\n"},
        // Six shares of 31 / 7 leave a remainder of rounding noise, which must not move any item.
        {"space-evenly with 31 px free",
         "<div style='display:flex;width:295px;justify-content:space-evenly'><p style='margin:0;width:44px'></p>"
         "<p style='margin:0;width:44px'></p><p style='margin:0;width:44px'></p><p style='margin:0;width:44px'>"
         "</p><p style='margin:0;width:44px'></p><p style='margin:0;width:44px'></p></div>",
         "    flex div 0,0 295x0\n"
         "      ifc p 4.428571,0 44x0\n"
         "      ifc p 52.85714,0 44x0\n"
         "      ifc p 101.28571,0 44x0\n"
         "      ifc p 149.71428,0 44x0\n"
         "      ifc p 198.14285,0 44x0\n"
         "      ifc p 246.57143,0 44x0\n"},
    });
}

// A relatively positioned item moves from where its line put it; the lines and the container keep
// the place it was given.
TEST(TTovikRenderFlex, RelativeItemsMoveFromTheirPlaces) {
    const std::string item = "<p style='margin:0;width:100px;height:10px'></p>";
    const auto page = [&item](const std::string& container, const std::string& offsets) {
        return "<div style='display:flex;" + container + "'>" + item +
               "<p style='margin:0;width:100px;height:10px;position:relative;" + offsets + "'></p>" + item + "</div>";
    };
    ExpectBoxes({
        {"a row: top and left move the item alone", page("width:400px", "top:10px;left:5px").c_str(),
         "    flex div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 105,10 100x10\n"
         "      ifc p 200,0 100x10\n"},
        {"a row: right and bottom move it back", page("width:400px", "right:5px;bottom:10px").c_str(),
         "    flex div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 95,-10 100x10\n"
         "      ifc p 200,0 100x10\n"},
        {"a row: left and top win over right and bottom",
         page("width:400px", "left:1px;right:5px;top:2px;bottom:10px").c_str(),
         "    flex div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 101,2 100x10\n"
         "      ifc p 200,0 100x10\n"},
        {"a column: percentages of the content box, within the padding of a border-box",
         page("flex-direction:column;box-sizing:border-box;width:220px;height:120px;padding:10px", "left:10%;top:10%")
             .c_str(),
         "    flex div 10,10 200x100 p=10,10,10,10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 20,20 100x10\n"
         "      ifc p 0,20 100x10\n"},
        {"a percentage top of an auto height is auto; a percentage left is of the width",
         page("width:400px", "left:50%;top:50%").c_str(),
         "    flex div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 300,0 100x10\n"
         "      ifc p 200,0 100x10\n"},
        {"a stretched item, laid out again at its line's height, moves once",
         "<div style='display:flex;width:400px'><p style='margin:0;width:100px;height:30px'></p>"
         "<p style='margin:0;width:100px;position:relative;top:10px;left:5px'></p></div>",
         "    flex div 0,0 400x30\n"
         "      ifc p 0,0 100x30\n"
         "      ifc p 105,10 100x30\n"},
        {"a container measured for its float's width, then laid out in it, moves its item once",
         ("<div style='float:left'>" + page("", "top:10px;left:5px") + "</div>").c_str(),
         "    bfc div 0,0 300x10\n"
         "      flex div 0,0 300x10\n"
         "        ifc p 0,0 100x10\n"
         "        ifc p 105,10 100x10\n"
         "        ifc p 200,0 100x10\n"},
        {"a container limited by max-width, laid out twice, moves its item once",
         page("width:500px;max-width:400px;flex-wrap:wrap", "top:10px;left:5px").c_str(),
         "    flex div 0,0 400x10\n"
         "      ifc p 0,0 100x10\n"
         "      ifc p 105,10 100x10\n"
         "      ifc p 200,0 100x10\n"},
    });
}

} // namespace

TEST(TTovikRenderFlex, ColumnItemsThatAreNotStretchedTakeTheSizesTheyAsk) {
    // An item of a column that is not stretched is laid out at the width it asked and the height
    // its line gave it. A border-box item took both as its border box, narrower and lower by its
    // borders and paddings than it asked: its text wrapped into more lines than its box held, and
    // the box after it covered them.
    const auto page = [](const char* align, const char* sizing) {
        return std::string("<div style='display:flex;flex-direction:column;width:100px;align-items:") + align +
               "'><p style='margin:0;border:2px solid;padding:4px;box-sizing:" + sizing +
               "'>aaaa bbbb cccc dddd</p><p style='margin:0'>e</p></div>";
    };
    const std::string start = page("flex-start", "border-box");
    const std::string center = page("center", "border-box");
    const std::string end = page("flex-end", "border-box");
    const std::string contentBox = page("flex-start", "content-box");
    ExpectBoxes({
        // Two lines of 72 px in a border box of 84 x 44 px.
        {"at the start", start.c_str(),
         "    flex div 0,0 100x60\n"
         "      ifc p 6,6 72x32 b=2,2,2,2 p=4,4,4,4\n"
         "      ifc p 0,44 8x16\n"},
        {"centred", center.c_str(),
         "    flex div 0,0 100x60\n"
         "      ifc p 14,6 72x32 b=2,2,2,2 p=4,4,4,4\n"
         "      ifc p 46,44 8x16\n"},
        {"at the end", end.c_str(),
         "    flex div 0,0 100x60\n"
         "      ifc p 22,6 72x32 b=2,2,2,2 p=4,4,4,4\n"
         "      ifc p 92,44 8x16\n"},
        {"a content-box item", contentBox.c_str(),
         "    flex div 0,0 100x60\n"
         "      ifc p 6,6 72x32 b=2,2,2,2 p=4,4,4,4\n"
         "      ifc p 0,44 8x16\n"},
    });
}

TEST(TTovikRenderFlex, StretchedColumnItemsAreAsTallAsTheirContent) {
    // The automatic minimum height of a column's item is its content's height at its width. A
    // stretched item of a single-line column has the container's width, the one its base size is
    // measured in. It was measured once more in content mode, where a border-box box of an exact
    // height keeps its borders and paddings on top of that height: an item holding a column of
    // such boxes came out taller than its content, with a gap below it (36 px for 26).
    ExpectBoxes({
        {"a column holding a border-box item",
         "<div style='display:flex;flex-direction:column;width:200px'><div style='display:flex;flex-direction:column'>"
         "<p style='margin:0;box-sizing:border-box;padding:5px'>aaaa</p></div><p style='margin:0'>b</p></div>",
         "    flex div 0,0 200x42\n"
         "      flex div 0,0 200x26\n"
         "        ifc p 5,5 190x16 p=5,5,5,5\n"
         "      ifc p 0,26 200x16\n"},
    });
}

TEST(TTovikRenderFlex, AShrunkBoxAroundALimitedColumnTakesTheWidthTheColumnAsks) {
    // A column limited by a percentage max-width answers the width its content asks in the room it
    // is offered: from one measure of its max-content when that fits the room and follows nothing
    // of it, else from its content laid out in the room (lines that wrap there, percentages of it).
    // An absolute box around it, shrunk to fit, takes that width, and the column 99% of it.
    const auto page = [](const std::string& item) {
        return "<div style='position:absolute'><div style='display:flex;flex-direction:column;max-width:99%'>" + item +
               "</div></div>";
    };
    const std::string words = page("<div>aaaa bbbb</div>");
    const std::string wide = page("<div>" + std::string(60, 'a') + " " + std::string(60, 'b') + "</div>");
    const std::string limited =
        page("<div style='max-width:50%'>" + std::string(30, 'a') + " " + std::string(30, 'b') + "</div>");
    const std::string margins = page("<div style='margin:0 10%'>aaaa bbbb</div>");
    ExpectBoxes({
        {"two words", words.c_str(),
         "    bfc div 0,0 72x32\n"
         "      flex div 0,0 71.28x32\n"
         "        ifc div 0,0 71.28x32\n"},
        {"two words wider together than the page: the longer line", wide.c_str(),
         "    bfc div 0,0 480x32\n"
         "      flex div 0,0 475.2x32\n"
         "        ifc div 0,0 475.2x32\n"},
        {"an item of a percentage max-width asks for its whole line", limited.c_str(),
         "    bfc div 0,0 488x32\n"
         "      flex div 0,0 483.12x32\n"
         "        ifc div 0,0 483.12x32\n"},
        {"percentage margins of the room", margins.c_str(),
         "    bfc div 0,0 232x16\n"
         "      flex div 0,0 229.68x16\n"
         "        ifc div 22.967999,0 183.74399x16 m=0,22.967999,0,22.967999\n"},
    });
}

TEST(TTovikRenderFlex, ColumnItemsThatKeepTheWidthTheyAskAreAsTallAsTheirContentThere) {
    // An item of a column that is not stretched is laid out at the width it asks in the column's
    // width. Its base and minimum heights were measured in the column's width: content that
    // follows the width it is given (here a half-width block) was lower there than at the item's
    // own width, and the item's box ended above its last line, the next item laid over it.
    const auto page = [](const char* column, const char* item) {
        return std::string("<div style='display:flex;flex-direction:column;width:400px;") + column + "'><div style='" +
               item + "'><div style='width:50%'>aaaa bbbb cccc</div></div><p style='margin:0'>d</p>" + "</div>";
    };
    const std::string start = page("align-items:flex-start", "");
    const std::string center = page("align-items:center", "");
    const std::string autoMargin = page("", "margin-right:auto");
    // The item asks for 112 px: its block is 56 px wide and holds three lines (it was 16 px high).
    ExpectBoxes({
        {"at the start", start.c_str(),
         "    flex div 0,0 400x64\n"
         "      bfc div 0,0 112x48\n"
         "        ifc div 0,0 56x48\n"
         "      ifc p 0,48 8x16\n"},
        {"centred", center.c_str(),
         "    flex div 0,0 400x64\n"
         "      bfc div 144,0 112x48\n"
         "        ifc div 0,0 56x48\n"
         "      ifc p 196,48 8x16\n"},
        {"placed by an auto margin", autoMargin.c_str(),
         "    flex div 0,0 400x64\n"
         "      bfc div 0,0 112x48 m=0,288,0,0\n"
         "        ifc div 0,0 56x48\n"
         "      ifc p 0,48 400x16\n"},
    });
}
