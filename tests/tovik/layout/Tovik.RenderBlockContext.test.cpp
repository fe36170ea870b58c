/*
 * Checks where boxes land in a block formatting context: collapsing margins, floats, auto margins,
 * relative and absolute positions, and the vertical alignment of a box's content. Most tests hand
 * tables of pages to ExpectDumps, which compares the complete dump from the html box down, so a
 * change in the root's or body's size shows up too. The last two tests reach into the render tree
 * instead: one calls the alignment step on a box already laid out, the other walks a paragraph's
 * inline boxes while adding to the lists being walked.
 */
#include "Tovik.RenderBlockContext.h"

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "Tovik.Iterators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of a table: a label for failure messages, the page, and the expected dump of the whole
// tree. The pointers own nothing, so the strings must outlive the ExpectDumps call; literals do.
struct TPage {
    const char* name;
    const char* html;
    const char* dump;
};

// Each page gets its own container and document, so no state passes from one row to the next. A
// mismatch does not stop the loop, and one run reports every failing row.
void ExpectDumps(const std::vector<TPage>& pages) {
    for (const TPage& page : pages) {
        SCOPED_TRACE(page.name);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml(page.html, container);
        EXPECT_EQ(DumpLayout(*doc), page.dump);
    }
}

// In the first page the margins 20 and 30 between the paragraphs collapse to 30, so the second
// lies at 10 + 30 = 40. The outer margins 20 and 30 replace the body's own 8 and stay inside the
// html box: 20 + 50 + 30 = 100. A last child's bottom margin that moved out is dumped as 0, while
// a first child's top margin is still shown although its y is 0. With a padding of 1 px the top
// margin stays inside, and the paragraph lies at y 20.
TEST(TTovikRenderBlockContext, VerticalMarginsCollapse) {
    ExpectDumps({
        {"siblings, and the first and last child into the body",
         R"(<body><p style="margin:20px 0;height:10px"></p><p style="margin:30px 0;height:10px"></p>)",
         "bfc html 0,0 800x100\n"
         "  bfc body 8,20 784x50 m=20,8,30,8\n"
         "    ifc p 0,0 784x10 m=20,0,20,0\n"
         "    ifc p 0,40 784x10 m=30,0,0,0\n"},
        {"through an empty box: all five margins adjoin, and the paragraphs lie the largest, 40, apart",
         R"(<body><p style="margin:20px 0;height:10px"></p><div style="margin:10px 0 40px"></div>)"
         R"(<p style="margin:20px 0;height:10px"></p>)",
         "bfc html 0,0 800x100\n"
         "  bfc body 8,20 784x60 m=20,8,20,8\n"
         "    ifc p 0,0 784x10 m=20,0,20,0\n"
         "    ifc div 0,30 784x0 m=10,0,40,0\n"
         "    ifc p 0,50 784x10 m=20,0,0,0\n"},
        {"a first child's margin moves into its parent's",
         R"(<body style="margin:0"><div style="height:5px"></div><div><p style="margin:20px 0;height:10px"></p></div>)",
         "bfc html 0,0 800x55\n"
         "  bfc body 0,0 800x35 m=0,0,20,0\n"
         "    ifc div 0,0 800x5\n"
         "    bfc div 0,25 800x10 m=20,0,0,0\n"
         "      ifc p 0,0 800x10 m=20,0,0,0\n"},
        {"stopped by padding",
         R"(<body style="margin:0"><div style="padding-top:1px"><p style="margin:20px 0;height:10px"></p></div>)",
         "bfc html 0,0 800x51\n"
         "  bfc body 0,0 800x31 m=0,0,20,0\n"
         "    bfc div 0,1 800x30 p=1,0,0,0\n"
         "      ifc p 0,20 800x10 m=20,0,0,0\n"},
        {"an empty box after the last child: its margins leave through the bottom, the height keeps the child",
         R"(<body style="margin:0"><div><p style="margin:0;height:10px"></p><div style="margin:16px 0"></div>)",
         "bfc html 0,0 800x26\n"
         "  bfc body 0,0 800x10 m=0,0,16,0\n"
         "    bfc div 0,0 800x10\n"
         "      ifc p 0,0 800x10\n"
         "      ifc div 0,26 800x0 m=16,0,16,0\n"},
        {"a definite height holds whatever the content",
         R"(<body style="margin:0"><div style="height:100px"><p style="margin:0;height:300px"></p></div>)",
         "bfc html 0,0 800x100\n"
         "  bfc body 0,0 800x100\n"
         "    bfc div 0,0 800x100\n"
         "      ifc p 0,0 800x300\n"},
    });
}

// Floats add to the height of the html box but not to the body's: 50 against 20 in the first page.
// An overflow box gets 800 - 200 = 600 px beside the float, so one of 700 px goes to y 50. The
// third 300 px float finds only 200 px free at y 0, and still at y 30 because the second float
// reaches down to 40, so it lands there. In the last page min-width raises the right float from
// 150 to 200, which puts it at x 600.
TEST(TTovikRenderBlockContext, BoxesBesideAndBelowFloats) {
    ExpectDumps({
        {"an overflow box takes the width beside a float",
         R"(<body style="margin:0"><div style="float:left;width:200px;height:50px"></div>)"
         R"(<div style="overflow:hidden;height:20px"></div>)",
         "bfc html 0,0 800x50\n"
         "  bfc body 0,0 800x20\n"
         "    ifc div 0,0 200x50\n"
         "    ifc div 200,0 600x20\n"},
        {"one too wide moves below it",
         R"(<body style="margin:0"><div style="float:left;width:200px;height:50px"></div>)"
         R"(<div style="overflow:hidden;width:700px;height:20px"></div>)",
         "bfc html 0,0 800x70\n"
         "  bfc body 0,0 800x70\n"
         "    ifc div 0,0 200x50\n"
         "    ifc div 0,50 700x20\n"},
        {"floats line up, move down to a band wide enough, and a right float ends at the line's end",
         R"(<body style="margin:0"><div style="float:left;width:300px;height:30px"></div>)"
         R"(<div style="float:left;width:300px;height:40px"></div><div style="float:left;width:300px;height:10px"></div>)"
         R"(<div style="float:right;width:100px;height:10px"></div><div></div>)",
         "bfc html 0,0 800x50\n"
         "  bfc body 0,0 800x0\n"
         "    ifc div 0,0 300x30\n"
         "    ifc div 300,0 300x40\n"
         "    ifc div 0,40 300x10\n"
         "    ifc div 700,0 100x10\n"
         "    ifc div 0,0 800x0\n"},
        {"clearance",
         R"(<body style="margin:0"><div style="float:left;width:100px;height:50px"></div>)"
         R"(<div style="clear:left;height:10px"></div>)",
         "bfc html 0,0 800x60\n"
         "  bfc body 0,0 800x60\n"
         "    ifc div 0,0 100x50\n"
         "    ifc div 0,50 800x10\n"},
        {"a float shrinks to its content, within its min-width",
         R"(<body style="margin:0"><div style="float:left"><div style="width:150px;height:10px"></div></div>)"
         R"(<div style="float:right;min-width:200px"><div style="width:150px;height:10px"></div></div><div></div>)",
         "bfc html 0,0 800x10\n"
         "  bfc body 0,0 800x0\n"
         "    bfc div 0,0 150x10\n"
         "      ifc div 0,0 150x10\n"
         "    bfc div 600,0 200x10\n"
         "      ifc div 0,0 150x10\n"
         "    ifc div 0,0 800x0\n"},
    });
}

// Auto margins share the free width: (800 - 200) / 2 = 300. The relative box is drawn from its
// place at y 10 to 10 - 3 = 7, yet the next boxes still start at 20, as if it had not moved. The
// absolute box and the block after it share y 20, since the former takes no room. In the second
// page the div goes from 16 to 21 with its span, while the text after it keeps y 16 + 20 = 36.
TEST(TTovikRenderBlockContext, AutoMarginsRelativeShiftAndStaticPosition) {
    ExpectDumps({
        {"auto margins centre; a relative box moves once; an absolute box stays at its static place",
         R"(<body style="margin:0"><div style="width:200px;height:10px;margin:0 auto"></div>)"
         R"(<div style="position:relative;left:5px;top:-3px;height:10px"></div>)"
         R"(<div style="position:absolute;height:7px;width:50px"></div><div style="height:10px"></div>)",
         "bfc html 0,0 800x30\n"
         "  bfc body 0,0 800x30\n"
         "    ifc div 300,0 200x10 m=0,300,0,300\n"
         "    ifc div 5,7 800x10\n"
         "    ifc div 0,20 50x7\n"
         "    ifc div 0,20 800x10\n"},
        {"a block inside a relatively positioned inline box moves with it",
         R"(<body style="margin:0"><span style="position:relative;left:40px;top:5px">a)"
         R"(<div style="width:50px;height:20px"></div>b</span>)",
         "bfc html 0,0 800x52\n"
         "  bfc body 0,0 800x52\n"
         "    ifc #anon 0,0 800x16\n"
         "      line 0,0 8x16 base=3.1999998\n"
         "        start span 40,5 0x16\n"
         "        item \"a\" 0,0 8x16\n"
         "        end span 48,5 0x16\n"
         "      inline span 40,5 0x0\n"
         "        frag 40,5 8x16\n"
         "        text #text \"a\" 0,0 8x16\n"
         "    ifc div 40,21 50x20\n"
         "    ifc #anon 0,36 800x16\n"
         "      line 0,0 8x16 base=3.1999998\n"
         "        start span 40,5 0x16\n"
         "        item \"b\" 0,0 8x16\n"
         "        end span 48,5 0x16\n"
         "      inline span 40,5 0x0\n"
         "        frag 40,5 8x16\n"
         "        text #text \"b\" 0,0 8x16\n"},
    });
}

TEST(TTovikRenderBlockContext, VerticalAlignOfACell) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml(R"(<body style="margin:0"><div id="c" style="display:flow-root;height:100px;vertical-align:middle">)"
                   R"(<div style="height:40px"></div></div>)",
                   container);
    auto* cell = static_cast<TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
    // An assertion that ends the test, because the lines below use the first child without
    // checking for it.
    ASSERT_EQ(cell->ChildCount(), 1u);
    // Called directly, since the box is a flow-root and not a table cell. Middle alignment moves
    // the content down by half the free height: (100 - 40) / 2 = 30.
    cell->ApplyVerticalAlign();
    EXPECT_EQ(cell->ChildItem(0)->Pos.Y, 30);
    EXPECT_EQ(cell->GetFirstBaseline(), 70); // the child's margin-box top 30 + its height 40
}

// The callback appends a box for the same text element to the list holding the visited one. If the
// walk read the length again at every step, it would reach that new box, append another for it,
// and never end.
TEST(TTovikIterators, WalksInlineBoxesOverTheLengthSeenOnEntry) {
    TPlainInlineBoxes inlines;
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
        R"(<p>a<span>b<i>c</i></span><img style="float:left">d</p>)", &container, "", "");
    // The paragraph itself is where the walk starts and does not appear in the result; only what
    // lies below it does.
    TTovikRenderItem* p = static_cast<TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
    std::string walk;
    TovikIterateElements(p, true, TovikGoInsideInline, TovikSelectInline,
                         [&](TTovikRenderItem* box, TTovikIterateKind kind) {
                             // An inline box that is entered is reported twice, as "<" before its
                             // content and ">" after it. Text and the floated image are reported
                             // once, without a mark.
                             walk += kind == ikEnter ? "<" : kind == ikLeave ? ">" : "";
                             walk += box->Element->IsText() ? std::string(box->Element->GetDisplayText())
                                                            : std::string(box->Element->GetTagName());
                             walk += ' ';
                             // A box appended to a list being walked is not visited in this walk.
                             if (kind == ikItem && box->Element->IsText())
                                 box->Parent->AddChild(std::make_unique<TTovikRenderItem>(box->Element));
                         });
    // Each letter appears once although the lists have grown: the paragraph's from 4 boxes to 6
    // (for a and d), the span's from 2 to 3, and the i's from 1 to 2.
    EXPECT_EQ(walk, "a <span b <i c >i >span img d ");
}

} // namespace
