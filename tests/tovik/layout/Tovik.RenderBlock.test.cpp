/*
 * Checks how block boxes are built and sized by laying out small HTML pages and comparing a text
 * dump of the box tree, or fields of single boxes, with expected values. BodyContent wraps a
 * fragment in a body without margin and cuts the dump down to the lines below that body. A dump
 * line gives x,y and width x height of the content box, placed within the parent's content box,
 * then margins (m) and paddings (p) as top, right, bottom, left when they are not all zero.
 */
#include "Tovik.RenderBlock.h"

#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The dump of the boxes below the body of a page whose body has no margin.
std::string BodyContent(std::string_view html) {
    TFakeContainer container;
    // The += takes the string_view directly, which + on a std::string does not before C++26. The
    // body is left open, so callers pass only its content.
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml(std::string(R"(<body style="margin:0">)") += html, container);
    const std::string dump = DumpLayout(*doc);
    // Matches only a body dumped as bfc. For any other body the whole dump is returned, so a
    // failed comparison shows the full tree.
    const std::size_t body = dump.find("  bfc body");
    return body == std::string::npos ? dump : dump.substr(dump.find('\n', body) + 1);
}

TEST(TTovikRenderBlock, InitWrapsInlineRunsAndSplitsInlineBoxesAroundBlocks) {
    struct TCase {
        const char* name;
        const char* html;
        const char* dump; // the tree below the body
    };
    const TCase cases[] = {
        {"text, a block and text: two wrappers; white space alone between blocks: none",
         R"(<div>one<p style="margin:0;height:10px"></p>two</div><div><p></p> <p></p></div>)",
         "    bfc div 0,0 800x10\n"
         "      block #anon 0,0 800x0\n"
         "        box #text 0,0 0x0\n"
         "      block p 0,0 800x10\n"
         "      block #anon 0,10 800x0\n"
         "        box #text 0,0 0x0\n"
         "    bfc div 0,26 800x0 m=16,0,16,0\n"
         "      block p 0,0 800x0 m=16,0,16,0\n"
         "      block p 0,0 800x0 m=16,0,16,0\n"},
        {"a span holding a block is split into span, block, span",
         R"(<div><span>a<div style="height:10px"></div>b</span></div>)",
         "    bfc div 0,0 800x10\n"
         "      block #anon 0,0 800x0\n"
         "        box span 0,0 0x0\n"
         "          box #text 0,0 0x0\n"
         "      block div 0,0 800x10\n"
         "      block #anon 0,10 800x0\n"
         "        box span 0,0 0x0\n"
         "          box #text 0,0 0x0\n"},
        {"nested inline boxes are split at every level",
         R"(<div><span><em>a<div style="height:10px"></div></em>b</span></div>)",
         "    bfc div 0,0 800x10\n"
         "      block #anon 0,0 800x0\n"
         "        box span 0,0 0x0\n"
         "          box em 0,0 0x0\n"
         "            box #text 0,0 0x0\n"
         "      block div 0,0 800x10\n"
         "      block #anon 0,10 800x0\n"
         "        box span 0,0 0x0\n"
         "          box em 0,0 0x0\n"
         "          box #text 0,0 0x0\n"},
    };
    // Declared outside the loop so that it is alive for every layout below. The expected trees
    // show spans and text as boxes of 0x0, so the #anon wrappers have no height and only the 10 px
    // block moves what follows it.
    TPlainInlineBoxes inlines;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BodyContent(c.html), c.dump);
    }
}

// Items are found through the document's element list rather than the boxes. The width 744 is the
// 800 px page less the body's margins of 8 on each side and the list's indent of 40.
TEST(TTovikRenderBlock, ListItemsAreNumberedFromTheStartAttribute) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<ol start="5"><li>a</li><li style="list-style-type:disc">b</li><li>c</li></ol><ol start="x"><li>d</li></ol>)",
        container);
    std::vector<std::string> indexes;
    for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
        if (element->GetTagName() == "li")
            indexes.push_back(element->GetAttr("list_index", "-"));
    // The disc item gets no list_index, hence the fallback "-", but it still uses up number 6, so
    // the next item is 7. A start that is not a number counts from 1.
    EXPECT_EQ(indexes, (std::vector<std::string>{"5", "-", "7", "1"}));
    // A list item without content height is one line high.
    EXPECT_NE(DumpLayout(*doc).find("block li 0,0 744x16\n"), std::string::npos) << DumpLayout(*doc);
}

TEST(TTovikRenderBlock, WidthsFromContentAndLimits) {
    struct TCase {
        const char* name;
        const char* html;
        const char* dump;
    };
    // In the aspect ratio case 300 / 2 gives a height of 150. The border-box below it loses its
    // paddings from both sizes: 800 - 20 = 780 and 50 - 20 = 30, with its content at y 150 + 10 =
    // 160. The third box starts at 150 + 50 = 200, and its height capped at 30 puts the last one
    // at 230.
    const TCase cases[] = {
        {"fit-content shrinks to the content",
         R"(<div style="width:fit-content"><div style="width:150px;height:10px"></div></div>)",
         "    bfc div 0,0 150x10\n"
         "      block div 0,0 150x10\n"},
        {"max-width caps the box, not its wider content",
         R"(<div style="max-width:100px"><div style="width:300px;height:10px"></div></div>)",
         "    bfc div 0,0 100x10\n"
         "      block div 0,0 300x10\n"},
        {"min-width raises it", R"(<div style="width:50px;min-width:120px;height:10px"></div>)",
         "    block div 0,0 120x10\n"},
        {"aspect ratio, border-box and min/max height",
         R"(<div style="width:300px;aspect-ratio:2"></div>)"
         R"(<div style="height:50px;padding:10px;box-sizing:border-box"></div>)"
         R"(<div style="height:80px;max-height:30px"></div><div style="min-height:25px"></div>)",
         "    block div 0,0 300x150\n"
         "    block div 10,160 780x30 p=10,10,10,10\n"
         "    block div 0,200 800x30\n"
         "    block div 0,230 800x25\n"},
        {"a percentage of an auto height leaves the content height, border-box or not",
         R"(<div style="height:50%;padding:10px;box-sizing:border-box"><p style="margin:0;height:40px"></p></div>)",
         "    bfc div 10,10 780x40 p=10,10,10,10\n"
         "      block p 0,0 780x40\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BodyContent(c.html), c.dump);
    }
}

TEST(TTovikRenderBlock, TableCellsDropTheirMarginsAndTakeTheirContentHeight) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml(R"(<body style="margin:0"><div style="display:flow-root;height:40px;margin:10px">)"
                   R"(<p style="margin:0;height:60px"></p></div>)",
                   container);
    // Goes from the root through the body to the div. The cast is unchecked, so the markup above
    // must keep the div as the body's first child.
    auto* box = static_cast<TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
    TTovikCssProperties& css = box->Element->CssW();
    // A caption keeps its margins, a cell has none; a cell grows to its content, a caption does not.
    struct TCase {
        TTovikDisplay display;
        float margin, height;
    };
    // Both rounds lay out the same box after changing its display in place. The cell round must
    // therefore replace the margins of 10 and the height of 40 left by the caption round with 0
    // and 60, the height of the paragraph.
    for (const TCase& c : {TCase{tdTableCaption, 10, 40}, TCase{tdTableCell, 0, 60}}) {
        SCOPED_TRACE(int(c.display));
        css.Display = c.display;
        LayoutDocument(*doc);
        EXPECT_EQ(box->Margins.Top, c.margin);
        EXPECT_EQ(box->Margins.Left, c.margin);
        EXPECT_EQ(box->Pos.Height, c.height);
    }
}

} // namespace
