/*
 * Runs small HTML snippets through layout, painting and point queries and compares the outcome
 * with hand-computed numbers for table boxes. Layout turns a snippet into a laid-out document;
 * TableDump reduces that document's text dump to the lines about tables, which the layout tests
 * compare exactly, so order, indentation and every number count. For painting and hits,
 * TPaintedPage keeps a document together with a container that records drawing calls, and rewrites
 * those calls as short strings. Tests share no state, and where a container is used it is declared
 * before its document, so that the document is destroyed first.
 */
#include "Tovik.RenderTable.h"

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "Tovik.Element.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The dump lines of the table boxes (table, part, row) and of the cells and captions, indented as
// in the whole dump; lines, text runs and the boxes inside cells are left out.
std::string TableDump(const TTovikDocument& doc) {
    // The stream holds its own copy of the dump, so the temporary string returned by DumpLayout
    // may go away at once.
    std::istringstream in(DumpLayout(doc));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        // The indentation is skipped only to read the words of the line; the line itself is copied
        // with it, since it shows the nesting. Each dump line needs at least one word followed by
        // a space: on a blank line, or on a single word with nothing after it, substr is given a
        // start beyond the end and throws std::out_of_range.
        const std::size_t start = line.find_first_not_of(' ');
        // A view into the line, as are the two words cut from it below, so all three are valid for
        // this turn of the loop only.
        const std::string_view rest = std::string_view(line).substr(start);
        const std::string_view kind = rest.substr(0, rest.find(' '));
        // The second word, with its length counted from the end of the first. For "ifc td 3,3
        // 8x16" the first word has 3 characters, the next space is at 6, and 6 - 3 - 1 = 2
        // characters give "td". If no space follows, the huge length is cut back by substr and the
        // tag is the rest of the line.
        const std::string_view tag = rest.substr(kind.size() + 1, rest.find(' ', kind.size() + 1) - kind.size() - 1);
        // Cells and captions have to be picked by tag, because their first word varies with what
        // they contain: "ifc td" around text, "bfc td" around a block. A div with
        // display:table-cell is therefore dropped, while its table, part and row lines stay.
        if (kind == "table" || kind == "part" || kind == "row" || tag == "td" || tag == "th" || tag == "caption")
            out += line + "\n";
    }
    return out;
}

// The doctype keeps the page out of quirks mode, which would change cell heights, and the zero
// body margin puts the first box at 0,0, so that the expected numbers need no page offset. The
// snippet is appended as it is, and the parser closes whatever it leaves open.
std::unique_ptr<TTovikDocument> Layout(std::string_view body, TTovikContainer& container) {
    return LayoutHtml(std::string(R"(<!DOCTYPE html><body style="margin:0">)") + std::string(body), container);
}

// Searches the document's element list from the front and returns the first match, or null if
// there is none. The element still belongs to the document. An empty id is no use here: it equals
// the default given for a missing attribute and so matches an element without an id.
TTovikElement* ById(const TTovikDocument& doc, std::string_view id) {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetAttr("id", "") == id)
            return element.get();
    return nullptr;
}

TEST(TTovikRenderTable, Layout) {
    struct TCase {
        const char* name;
        const char* html;
        const char* dump;
    };
    // Text in these cases is 8 px wide per character and 16 px high, and a cell has a padding of 1
    // unless its style says otherwise, so "a" makes a cell of 10x18. Positions and sizes are those
    // of content boxes, and parts, rows and cells are all placed from the table's content box, not
    // from each other. In the col case 7 gaps of 2 leave 786 of the 800 px; 120, 236 (30%), 50 and
    // 50 are taken, and the two columns without a usable width share the other 330 as 165 each.
    const TCase cases[] = {
        {"columns of 50 with spacing 2: content 106, columns 2-52 and 54-104",
         R"(<table><tr><td style="width:50px;padding:0">a</td><td style="width:50px;padding:0">b</td></table>)",
         "    table table 0,0 106x20\n"
         "      part tbody 2,2 102x16\n"
         "        row tr 2,2 102x16\n"
         "          ifc td 2,2 50x16\n"
         "          ifc td 54,2 50x16\n"},
        {"collapsed borders 2 (table) and 4 (cells): the wider 4 on every line, half on each side of it",
         R"(<table style="border-collapse:collapse;border:2px solid"><tr>)"
         R"(<td style="border:4px solid;width:10px">a</td><td style="border:4px solid;width:10px">b</td></table>)",
         "    table table 2,2 32x22 b=2,2,2,2\n"
         "      part tbody 0,0 32x22\n"
         "        row tr 0,0 32x22\n"
         "          ifc td 3,3 10x16 b=2,2,2,2 p=1,1,1,1\n"
         "          ifc td 19,3 10x16 b=2,2,2,2 p=1,1,1,1\n"},
        {"header groups come first and footer groups last",
         R"(<table><tbody><tr><td>body</td></tr></tbody><thead><tr><td>head</td></tr></thead>)"
         R"(<tfoot><tr><td>foot</td></tr></tfoot></table>)",
         "    table table 0,0 38x62\n"
         "      part tbody 2,22 34x18\n"
         "        row tr 2,22 34x18\n"
         "          ifc td 3,23 32x16 p=1,1,1,1\n"
         "      part thead 2,2 34x18\n"
         "        row tr 2,2 34x18\n"
         "          ifc td 3,3 32x16 p=1,1,1,1\n"
         "      part tfoot 2,42 34x18\n"
         "        row tr 2,42 34x18\n"
         "          ifc td 3,43 32x16 p=1,1,1,1\n"},
        {"col widths: 120 px, 30%, not a number, a span of 2; a colgroup with cols lies over them only",
         R"(<table><colgroup span=3><col width=120><col width="30%"></colgroup><col width=x><col span=2 width=50>)"
         R"(<tr><td>a<td>b<td>c<td>d<td>e<td>f</table>)",
         "    table table 0,0 800x22\n"
         "      part colgroup 2,2 358x18\n"
         "        part col 2,2 120x18\n"
         "        part col 124,2 236x18\n"
         "      part colgroup 362,2 269x18\n"
         "        part col 362,2 165x18\n"
         "        part col 529,2 102x18\n"
         "      part tbody 2,2 796x18\n"
         "        row tr 2,2 796x18\n"
         "          ifc td 3,3 118x16 p=1,1,1,1\n"
         "          ifc td 125,3 234x16 p=1,1,1,1\n"
         "          ifc td 363,3 163x16 p=1,1,1,1\n"
         "          ifc td 530,3 48x16 p=1,1,1,1\n"
         "          ifc td 582,3 48x16 p=1,1,1,1\n"
         "          ifc td 634,3 163x16 p=1,1,1,1\n"},
        {"a single-column cell's width (its content box) beats the col's; an empty colgroup of span 3 is three "
         "columns",
         R"(<table><colgroup span=3></colgroup><col width=100><tr><td>a<td>b<td>c<td style="width:20px">d</table>)",
         "    table table 0,0 62x22\n"
         "      part colgroup 2,2 34x18\n"
         "      part colgroup 38,2 22x18\n"
         "        part col 38,2 22x18\n"
         "      part tbody 2,2 58x18\n"
         "        row tr 2,2 58x18\n"
         "          ifc td 3,3 8x16 p=1,1,1,1\n"
         "          ifc td 15,3 8x16 p=1,1,1,1\n"
         "          ifc td 27,3 8x16 p=1,1,1,1\n"
         "          ifc td 39,3 20x16 p=1,1,1,1\n"},
        {"one column of a 300px table", R"(<table style="width:300px"><tr><td>one two three</td></table>)",
         "    table table 0,0 300x22\n"
         "      part tbody 2,2 296x18\n"
         "        row tr 2,2 296x18\n"
         "          ifc td 3,3 294x16 p=1,1,1,1\n"},
        {"rows without cells at the end add nothing to the table's height",
         R"(<table><tr><td>a</td></tr><tr style="height:50px"></tr></table>)",
         "    table table 0,0 14x22\n"
         "      part tbody 2,2 10x70\n"
         "        row tr 2,2 10x18\n"
         "          ifc td 3,3 8x16 p=1,1,1,1\n"
         "        row tr 2,22 10x50\n"},
        {"a cell of height 100 and padding 10 makes its row 120 tall",
         R"(<table><tr><td style="height:100px;padding:10px">a</td></tr></table>)",
         "    table table 0,0 32x124\n"
         "      part tbody 2,2 28x120\n"
         "        row tr 2,2 28x120\n"
         "          ifc td 12,12 8x100 p=10,10,10,10\n"},
        {"a cell spanning rows of 20 and 20 with 70 of content makes the second row 50",
         R"(<table><tr><td rowspan=2 style="padding:0"><div style="height:70px"></div></td>)"
         R"(<td style="height:20px;padding:0"></td></tr><tr><td style="height:20px;padding:0"></td></tr></table>)",
         "    table table 0,0 6x76\n"
         "      part tbody 2,2 2x72\n"
         "        row tr 2,2 2x20\n"
         "          bfc td 2,2 0x72\n"
         "          ifc td 4,2 0x20\n"
         "        row tr 2,24 2x50\n"
         "          ifc td 4,24 0x50\n"},
        {"captions above (20 and 30) and below the rows and the bottom spacing",
         R"(<table><caption style="height:20px">t</caption><caption style="caption-side:bottom">b</caption>)"
         R"(<caption style="height:30px">u</caption><tr><td>a</table>)",
         "    table table 0,0 14x88\n"
         "      ifc caption 0,0 14x20\n"
         "      ifc caption 0,72 14x16\n"
         "      ifc caption 0,20 14x30\n"
         "      part tbody 2,52 10x18\n"
         "        row tr 2,52 10x18\n"
         "          ifc td 3,53 8x16 p=1,1,1,1\n"},
        {"a fixed height counts the borders; a 30% row, the auto row takes the rest",
         R"(<table style="height:100px;border:1px solid"><tr><td>a</td></tr><tr style="height:30%"><td>b</td></tr>)"
         R"(</table>)",
         "    table table 1,1 14x98 b=1,1,1,1\n"
         "      part tbody 2,2 10x94\n"
         "        row tr 2,2 10x64\n"
         "          ifc td 3,3 8x62 p=1,1,1,1\n"
         "        row tr 2,68 10x28\n"
         "          ifc td 3,69 8x26 p=1,1,1,1\n"},
        {"a 50% table in a float: the float keeps to the content's width",
         R"(<div style="float:left"><table style="width:50%"><tr><td>ab</td></tr></table></div>)",
         "      table table 0,0 22x22\n"
         "        part tbody 2,2 18x18\n"
         "          row tr 2,2 18x18\n"
         "            ifc td 3,3 16x16 p=1,1,1,1\n"},
        {"a table in a flex item shrinks to its content",
         R"(<div style="display:flex"><div><table><tr><td>ab</td><td>c</td></tr></table></div></div>)",
         "        table table 0,0 34x22\n"
         "          part tbody 2,2 30x18\n"
         "            row tr 2,2 30x18\n"
         "              ifc td 3,3 16x16 p=1,1,1,1\n"
         "              ifc td 23,3 8x16 p=1,1,1,1\n"},
        {"a table in a 200px grid cell is stretched to it; its columns share the room by their widths",
         R"(<div style="display:grid;grid-template-columns:200px 1fr"><table><tr><td>ab</td><td>c</td></tr></table>)"
         R"(<div>x</div></div>)",
         "      table table 0,0 200x22\n"
         "        part tbody 2,2 196x18\n"
         "          row tr 2,2 196x18\n"
         "            ifc td 3,3 123x16 p=1,1,1,1\n"
         "            ifc td 130,3 67x16 p=1,1,1,1\n"},
        {"fixed layout: the columns split the width, whatever the content",
         R"(<table style="table-layout:fixed;width:206px"><tr><td style="width:50px">abcdefgh</td><td>b</td></table>)",
         "    table table 0,0 206x22\n"
         "      part tbody 2,2 202x18\n"
         "        row tr 2,2 202x18\n"
         "          ifc td 3,3 50x16 p=1,1,1,1\n"
         "          ifc td 57,3 146x16 p=1,1,1,1\n"},
        {"fixed layout: a cell of 50% takes half the width for its content box, paddings beside it",
         R"(<table style="table-layout:fixed;width:200px;border-spacing:0"><tr><td style="padding:0 5px">a</td>)"
         R"(<td style="width:50%;padding:0 5px">b</td><td style="padding:0 5px">c</td></table>)",
         "    table table 0,0 200x16\n"
         "      part tbody 0,0 200x16\n"
         "        row tr 0,0 200x16\n"
         "          ifc td 5,0 35x16 p=0,5,0,5\n"
         "          ifc td 50,0 100x16 p=0,5,0,5\n"
         "          ifc td 160,0 35x16 p=0,5,0,5\n"},
        {"fixed layout: a table narrower than its column and spacing widens to them",
         R"(<div style="display:table;table-layout:fixed;width:10px;border-spacing:40px 0">)"
         R"(<div style="display:table-row"><div style="display:table-cell;width:20px;height:50px"></div></div></div>)",
         "    table div 0,0 100x50\n"
         "      part #anon 40,0 20x50\n"
         "        row div 40,0 20x50\n"},
        {"a table without rows takes its width and height, borders and all",
         R"(<table style="width:200px;height:100px;border:1px solid"></table>)"
         R"(<div style="display:table;width:50px;height:50px;border:25px solid"></div>)",
         "    table table 1,1 198x98 b=1,1,1,1\n"
         "    table div 25,125 50x50 b=25,25,25,25\n"},
    };
    // In the 30% row case the 98 px inside the borders lose 3 gaps of 2, leaving 92: 28 for the
    // 30% row and 64 for the other. In the grid case 194 px are divided in the ratio 18 to 10,
    // giving columns of 125 and 69, or 123 and 67 without paddings. In the rowspan case the second
    // row grows to 70 - 20 = 50 with the gap not deducted, so the spanning cell ends up 20 + 2 +
    // 50 = 72 tall.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = Layout(c.html, container);
        // On a mismatch the unfiltered dump is printed too, as the cause often lies in a line box
        // or a cell's inner box that TableDump leaves out.
        EXPECT_EQ(TableDump(*doc), c.dump) << DumpLayout(*doc);
    }
}

// The same table as in the height 100 and padding 10 case above, but passed to LayoutHtml directly
// and without a doctype, which selects quirks mode. The 100 px then include the two paddings of
// 10, so the row is 100 tall and not 120. Its width stays 8 + 20 = 28.
TEST(TTovikRenderTable, QuirksCellHeightLeavesOutThePadding) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<body style="margin:0"><table><tr><td style="height:100px;padding:10px">a</td></tr></table>)", container);
    EXPECT_NE(TableDump(*doc).find("row tr 2,2 28x100\n"), std::string::npos) << DumpLayout(*doc);
}

TEST(TTovikRenderTable, SpanAttributes) {
    // One attribute value, used for both colspan and rowspan, with the number expected for each;
    // the two differ only where their upper limits do.
    struct TCase {
        const char* value;
        int32_t colspan;
        int32_t rowspan;
    };
    // Two rules show here. Text that does not parse as a whole (a trailing letter, a leading
    // space, a second sign, a number beyond 32 bits) and numbers below 1 give 1. A number that
    // does parse is cut to the limit: 5000 becomes 1000 for colspan but stays 5000 for rowspan,
    // and 70000 becomes 65534. So 99999999999 gives 1, not the limit.
    const TCase cases[] = {{"0", 1, 1},           {"-3", 1, 1},         {"", 1, 1},
                           {"x", 1, 1},           {"2x", 1, 1},         {" 2", 1, 1},
                           {"+3", 3, 3},          {"5000", 1000, 5000}, {"70000", 1000, 65534},
                           {"99999999999", 1, 1}, {"+-2", 1, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            Layout(std::string(R"(<table><tr><td id=c colspan=")") + c.value + R"(" rowspan=")" + c.value + R"(">)",
                   container);
        const TTovikElement* cell = ById(*doc, "c");
        // An assertion that ends the test, because a missing cell would make the two calls below
        // look like the null case, which has its own check after the loop.
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(SpanAttr(cell, "colspan", 1000), c.colspan);
        // The limit is the caller's argument and not tied to the attribute's name inside the call,
        // so both limits have to be passed here.
        EXPECT_EQ(SpanAttr(cell, "rowspan", 65534), c.rowspan);
    }
    // A null element counts as a span of 1, the same as a missing attribute.
    EXPECT_EQ(SpanAttr(nullptr, "span", 1000), 1);
}

TEST(TTovikRenderTable, AbsoluteBoxInASecondRowCell) {
    // The cell's Pos is in the table's coordinates: the absolute boxes find the relative table as
    // their containing block through it, at their offsets and at their static position.
    TFakeContainer container;
    // The paragraph of 30 px, the left margin of 20 and the border of 3 move the table's content
    // box to (23, 33). With all offsets different from 0, a position that skips one level of the
    // tree, or adds one twice, cannot come out right by chance.
    const std::unique_ptr<TTovikDocument> doc = Layout(
        R"(<p style="height:30px;margin:0"></p><table style="position:relative;margin-left:20px;border:3px solid">)"
        R"(<tr><td>a</td></tr><tr><td>bb<div id=a style="position:absolute;left:5px;top:7px">x</div>)"
        R"(<div id=b style="position:absolute">s</div></td></tr></table>)",
        container);
    // Four steps up from the div: cell, row, row group, table. The row group is not in the markup;
    // the HTML parser inserts a tbody around the rows, and without counting it this would stop one
    // level short of the table.
    const TTovikRenderNode* table = ById(*doc, "a")->Parent()->Parent()->Parent()->Parent()->GetRenderItem();
    ASSERT_NE(table, nullptr);
    const TTovikPosition tablePos = table->AbsolutePos();
    EXPECT_EQ(tablePos.X, 23);
    EXPECT_EQ(tablePos.Y, 33);
    const TTovikPosition a = ById(*doc, "a")->GetRenderItem()->AbsolutePos();
    // The offsets left and top count from the table's padding box, which coincides with its
    // content box as the table has no padding. The cell's own place in the second row must not
    // enter into the result.
    EXPECT_EQ(a.X, 23 + 5);
    EXPECT_EQ(a.Y, 33 + 7);
    // Static: the second row's cell content (x 3, y 23 in the table) below the line of "bb".
    const TTovikPosition b = ById(*doc, "b")->GetRenderItem()->AbsolutePos();
    // The static position keeps the cell's content edge: spacing 2 and padding 1 make x 3. For y,
    // spacing 2, the first row's 18, spacing 2 and padding 1 make 23, and the 16 px line of "bb"
    // comes on top.
    EXPECT_EQ(b.X, 23 + 3);
    EXPECT_EQ(b.Y, 33 + 23 + 16);
}

TEST(TTovikRenderTable, TableWithoutCells) {
    TFakeContainer container;
    // Three ways to have no columns. The first table has the default spacing of 2, counted once
    // and not on both sides, so it is 2 wide, and 16 + 2 = 18 high with its caption. The collapsed
    // one has no spacing and comes to 0x0, which is why the third starts at y 18 as well. The
    // fixed one takes its 50 px width but still only the spacing for its height.
    const std::unique_ptr<TTovikDocument> doc =
        Layout(R"(<table><caption>c</caption></table><table style="border-collapse:collapse"></table>)"
               R"(<table style="table-layout:fixed;width:50px"></table>)",
               container);
    // Without columns the content width is the spacing alone, and the caption is laid out in it.
    EXPECT_EQ(TableDump(*doc), "    table table 0,0 2x18\n"
                               "      ifc caption 0,0 2x16\n"
                               "    table table 0,18 0x0\n"
                               "    table table 0,18 50x2\n");
}

// ---- Painting and point queries ----

// A page laid out over a recording container, painted as the document paints it (the root
// element, then the root box's stacking context) and hit-tested at its root box.
class TPaintedPage {
public:
    explicit TPaintedPage(std::string_view body) : m_doc(Layout(body, m_container)) {}

    TTovikDocument& Doc() { return *m_doc; }
    // The cast is unchecked: it relies on the root box being a TTovikRenderItem, whose stacking
    // context and point queries are used below.
    TTovikRenderItem& Root() { return static_cast<TTovikRenderItem&>(*m_doc->RootRender); }
    // The fills of one paint as "colour [x y w h]" (colour as #RRGGBBAA), and the borders and text
    // as "borders [x y w h]" and "text <text>".
    std::vector<std::string> Paint() {
        // Drops whatever was recorded before, so that the result covers this one paint even if
        // Paint is called again.
        m_container.Calls.clear();
        // The root element comes first because its background has to lie beneath everything that
        // the stacking context paints after it.
        m_doc->RootElement->Draw(1, 0, 0, nullptr, m_doc->RootRender.get());
        Root().DrawStackingContext(1, 0, 0, nullptr, true);
        std::vector<std::string> calls;
        for (const std::string& call : m_container.Calls) {
            // The bracket is looked up before the kind of call is known, so every recorded call
            // must contain one: without it, substr below throws std::out_of_range, even for a call
            // that would be left out of the result.
            const std::size_t open = call.find('[');
            // The first bracketed group, with both brackets kept, hence the + 1.
            const std::string rect = call.substr(open, call.find(']', open) - open + 1);
            // The colour is the last "#" with the 8 digits after it. For borders the first
            // bracketed group is skipped and everything from the second one on is kept, which is
            // why the expected strings end in ", false)". For text, what stands between the first
            // two quotes is taken, so a test text must not contain a quote itself. Calls of other
            // kinds are dropped.
            if (call.starts_with("DrawSolidFill("))
                calls.push_back(call.substr(call.rfind('#'), 9) + " " + rect);
            else if (call.starts_with("DrawBorders("))
                calls.push_back("borders " + call.substr(call.find('[', call.find(']') + 1), std::string::npos));
            else if (call.starts_with("DrawText("))
                calls.push_back(
                    "text " + call.substr(call.find('"') + 1, call.find('"', call.find('"') + 1) - call.find('"') - 1));
        }
        return calls;
    }
    // The id of the element hit at the document point; "-" for an element without id, "" for none.
    std::string Hit(float x, float y) { return Id(Root().GetElementByPoint(nullptr, nullptr, x, y, x, y)); }
    // Gives the text found exactly at the point, and an empty string where there is none, such as
    // in the spacing between cells.
    std::string TextAt(float x, float y) { return Text(Root().GetTextByPoint(x, y)); }
    // Unlike TextAt, the point may lie outside all text; the result then tells which run was
    // judged closest.
    std::string NearestText(float x, float y) { return Text(Root().GetNearestTextByPoint(x, y)); }

private:
    // Keeps "nothing hit" apart from "hit something without an id", so that a test can tell a miss
    // from a hit on the body.
    static std::string Id(const TTovikElement* element) {
        return element == nullptr ? "" : std::string(element->GetAttr("id", "-"));
    }
    // The string stays empty for a null element, so an element whose text is empty looks the same
    // as none.
    static std::string Text(const TTovikElement* element) {
        std::string text;
        if (element != nullptr)
            element->GetText(text);
        return text;
    }

    // Has to stay above m_doc: members are initialised in the order of their declaration, and the
    // constructor hands this container to Layout to create the document. Destruction runs the
    // other way round, so the container outlives the document that was laid out with it.
    TRecordingContainer m_container;
    std::unique_ptr<TTovikDocument> m_doc;
};

TEST(TTovikRenderTable, PaintsPartBackgroundsBeforeTheCells) {
    // Spacing 0 and a 10 px offset of the table: column groups, columns, row groups, the row once
    // per cell, then each cell.
    TPaintedPage page(
        R"(<table style="border-spacing:0;margin:10px;background:#000001"><colgroup style="background:#000002">)"
        R"(<col style="background:#000003"><col></colgroup><tbody style="background:#000004">)"
        R"(<tr style="background:#000005"><td style="background:#000006;padding:0;width:20px;height:10px"></td>)"
        R"(<td style="background:#000007;padding:0;width:30px;height:10px"></td></tr></tbody></table>)");
    // Each box has its own colour, so an entry tells which box painted it, and the list fixes the
    // order as well as the rectangles. The second col has no background and leaves no entry. The
    // row appears as 20 px at x 10 and 30 px at x 30, the same rectangles as its two cells.
    EXPECT_EQ(page.Paint(), (std::vector<std::string>{
                                "#000001FF [10 10 50 10]",
                                "#000002FF [10 10 50 10]",
                                "#000003FF [10 10 20 10]",
                                "#000004FF [10 10 50 10]",
                                "#000005FF [10 10 20 10]",
                                "#000005FF [30 10 30 10]",
                                "#000006FF [10 10 20 10]",
                                "#000007FF [30 10 30 10]",
                            }));
}

TEST(TTovikRenderTable, CollapsedBordersArePaintedCentredOnTheGridLinesOverTheBackgrounds) {
    // A 72 px border between cells 118 and 164 wide (36 of it in each): both cells paint it over
    // their backgrounds, from 82 to 154, once every background is painted.
    TPaintedPage page(
        R"(<table style="border-collapse:collapse;table-layout:fixed;width:400px"><tr>)"
        R"(<td style="background:#000001;padding:0 24px;height:30px;border-right:10px solid"></td>)"
        R"(<td style="background:#000002;padding:0 24px;height:30px;width:80px;border-left:72px solid #000003">)"
        R"(</td><td style="background:#000004;padding:0 24px;height:30px"></td></tr></table>)");
    // The middle cell is 80 wide plus paddings of 48 plus half the border, 36, which makes 164;
    // the other two share 400 - 164 = 236 as 118 each. The 72 px border wins over the 10 px one
    // and is centred on x 118. The first cell's border rectangle reaches 36 past its edge, 118 +
    // 36 = 154, and the second's begins 36 before its own, at 82, with a width of 164 + 36 = 200.
    // The third cell has no border and adds no call.
    EXPECT_EQ(page.Paint(), (std::vector<std::string>{
                                "#000001FF [0 0 118 30]",
                                "#000002FF [118 0 164 30]",
                                "#000004FF [282 0 118 30]",
                                "borders [0 0 154 30], false)",
                                "borders [82 0 200 30], false)",
                            }));
}

TEST(TTovikRenderTable, ColumnGroupBackgroundCoversItsOwnColumnsOnly) {
    // A colgroup of span 3 holding two cols lies over those two columns; the third column is not
    // its own.
    TPaintedPage page(
        R"(<table style="border-spacing:0"><colgroup span=3 style="background:#000002"><col><col></colgroup>)"
        R"(<tr><td style="padding:0;width:10px;height:5px"></td><td style="padding:0;width:10px;height:5px"></td>)"
        R"(<td style="padding:0;width:10px;height:5px"></td></tr></table>)");
    // The table is 30 wide, three columns of 10, but the fill stops at 20. The table, rows and
    // cells have no backgrounds, so this is the whole list.
    EXPECT_EQ(page.Paint(), (std::vector<std::string>{"#000002FF [0 0 20 5]"}));
}

TEST(TTovikRenderTable, CaptionsAndCellsPaintTheirContent) {
    TPaintedPage page(R"(<table><caption style="caption-side:bottom">cap</caption><tr><td>a</td><td>b</td></tr>)"
                      R"(<tr><td colspan=2>c</td></tr></table>)");
    // The order is that of the markup, not of the screen: the caption lies below the rows but is
    // painted first. The cell over two columns must appear once, not once per column.
    EXPECT_EQ(page.Paint(), (std::vector<std::string>{"text cap", "text a", "text b", "text c"}));
}

TEST(TTovikRenderTable, InlineTableBackgroundIsPaintedOnceBeforeItsCells) {
    TPaintedPage page(R"(<p style="margin:0">x <span style="display:inline-table;background:#000001">)"
                      R"(<span style="display:table-cell;background:#000002">in</span></span> y</p>)");
    // An inline table takes part in a line of text and is a table box too, so its background could
    // be painted from both sides; a second "#000001FF" in the list would show that.
    const std::vector<std::string> calls = page.Paint();
    std::vector<std::string> fills;
    // Keeps the colours alone, as the rectangles depend on the width of the text around the table,
    // which does not matter here.
    for (const std::string& call : calls)
        if (call.starts_with("#"))
            fills.push_back(call.substr(0, 9));
    EXPECT_EQ(fills, (std::vector<std::string>{"#000001FF", "#000002FF"}));
}

TEST(TTovikRenderTable, PointQueries) {
    // Collapsed borders: the cells a and b meet at the grid line in the middle of their shared border.
    TPaintedPage page(R"(<table id=t style="border-collapse:collapse"><caption id=cap>cap</caption><tr>)"
                      R"(<td id=a style="border:4px solid;padding:0;width:10px;height:10px">a</td>)"
                      R"(<td id=b style="border:4px solid;padding:0;width:10px;height:10px">b</td></tr></table>)"
                      R"(<table id=s style="border-spacing:10px"><tr><td id=c>c</td><td id=d>d</td></tr></table>)");
    // Caption 0-16; the row 16-40: the table's outer halves of the borders 0-2 and 30-32, cell a's
    // border box 2-16, cell b's 16-30 (the shared border 14-18).
    EXPECT_EQ(page.Hit(4, 8), "cap");
    // The left edge of a cell belongs to it. Cell a starts at 2, after the table's half of the
    // outer border, and is 2 + 10 + 2 = 14 wide; the row is 24 high because the 16 px line of text
    // outgrows the cell's height of 10 and four border halves of 2 are added.
    EXPECT_EQ(page.Hit(2, 20), "a");
    EXPECT_EQ(page.Hit(12, 20), "a");
    // The points 15 and 17 both lie within the shared border from 14 to 18, but on different sides
    // of the grid line at 16, so each goes to the cell whose half it is in.
    EXPECT_EQ(page.Hit(15, 20), "a");
    EXPECT_EQ(page.Hit(17, 20), "b");
    EXPECT_EQ(page.Hit(29, 20), "b");
    // The outer half of the right border lies outside cell b, which ends at 30, and is part of the
    // table's own border.
    EXPECT_EQ(page.Hit(31, 20), "t");
    EXPECT_EQ(page.Hit(34, 20), "-"); // the body
    // Table s starts at y 40: the spacing around its cells belongs to the table itself.
    EXPECT_EQ(page.Hit(5, 45), "s");
    // With a spacing of 10 cell c begins at (10, 50), so this point is inside it, while the one
    // before was still in the spacing.
    EXPECT_EQ(page.Hit(12, 55), "c");
    EXPECT_EQ(page.TextAt(4, 8), "cap");
    EXPECT_EQ(page.TextAt(20, 22), "b");
    // The left spacing of table s, below the text of c: the table is there, but no text.
    EXPECT_EQ(page.TextAt(1, 70), "");
    // The nearest text: the run right of the point on the same line beats the one below it.
    EXPECT_EQ(page.NearestText(60, 22), "b");
    // Level with the texts of both c and d, and right of both. The one of d ends at x 39 and the
    // one of c at 19, so d is nearer.
    EXPECT_EQ(page.NearestText(300, 55), "d");
}

TEST(TTovikRenderTable, AbsoluteBoxesInAPositionedRowOrRowGroup) {
    // The table's content box starts at (23, 33); with 5px spacing around cells of 100 x 20 its
    // rows lie at y 5 (the head), 30 and 55 (the body) and 80 (the foot), x 5 to 105. A relative
    // row or row group is the containing block of the absolute box in its last cell (CSS 2.1
    // §10.1): the box is placed from the row's or group's padding box, and hit there. Paddings do
    // not apply to rows and row groups (CSS 2.1 §8.4): a padded one takes its box the same.
    struct TCase {
        // The part that is made relative, and its box measured from the table's content box.
        const char* part;
        float left;
        float top;
        float width;
        float height;
    };
    // Rows follow each other every 25 px, a height of 20 and a spacing of 5. The tbody spans two
    // rows and the spacing between them, hence 20 + 5 + 20 = 45.
    const TCase parts[] = {
        {"thead", 5, 5, 100, 20},
        {"tbody", 5, 30, 100, 45},
        {"row", 5, 55, 100, 20},
        {"tfoot", 5, 80, 100, 20},
    };
    struct TOffsets {
        const char* style;
        // The box's position in its containing block by its width and height.
        float (*x)(float width);
        float (*y)(float height);
    };
    // The offsets from the right and bottom also subtract the box's own 10 px. Percentages are
    // taken of the part's size: for the tbody "bottom:10%" gives 45 * 0.9 - 10 = 30.5, while a box
    // placed by the table's or the cell's height would land elsewhere.
    const TOffsets offsets[] = {
        {"left:7px;top:4px", [](float) { return 7.0f; }, [](float) { return 4.0f; }},
        {"right:7px;bottom:4px", [](float w) { return w - 7 - 10; }, [](float h) { return h - 4 - 10; }},
        {"left:10%;top:50%", [](float w) { return w * 0.1f; }, [](float h) { return h * 0.5f; }},
        {"right:20%;bottom:10%", [](float w) { return w * 0.8f - 10; }, [](float h) { return h * 0.9f - 10; }},
    };
    for (const TCase& part : parts)
        for (const TOffsets& offset : offsets)
            for (const char* partStyle : {"position:relative", "position:relative;padding:6px 3px"}) {
                // The trace names part, style and offset, since a failure in one of the 32
                // combinations could not be located otherwise.
                SCOPED_TRACE(std::string(part.part) + " " + partStyle + " " + offset.style);
                const std::string box = "<div id=abs style='position:absolute;width:10px;height:10px;" +
                                        std::string(offset.style) + "'></div>";
                // Only the part under test gets the style, and neither the table nor the cells are
                // positioned, so no other box of the table can serve as the containing block. The
                // leading space separates the attribute from the tag's name.
                const auto attrs = [&](std::string_view name) {
                    return name == part.part ? " style='" + std::string(partStyle) + "'" : std::string();
                };
                // The absolute box goes into the cell of the part under test. For the tbody that
                // is the cell of its second row: there the group starts at y 30 and the row at 55,
                // so taking the row for the group would show as an error of 25 px. An empty name
                // matches no part and gives an empty cell.
                const auto cell = [&](std::string_view name) {
                    return "<td style='width:100px;height:20px;padding:0'>" +
                           std::string(name == part.part || (name == "row" && std::string_view(part.part) == "tbody")
                                           ? box
                                           : "") +
                           "</td>";
                };
                TPaintedPage page("<p style='height:30px;margin:0'></p><table style='margin-left:20px;border:3px solid;"
                                  "border-spacing:5px'><thead" +
                                  attrs("thead") + "><tr>" + cell("thead") + "</tr></thead><tbody" + attrs("tbody") +
                                  "><tr>" + cell("") + "</tr><tr" + attrs("row") + ">" + cell("row") +
                                  "</tr></tbody><tfoot" + attrs("tfoot") + "><tr>" + cell("tfoot") +
                                  "</tr></tfoot></table>");
                const TTovikPosition placed = ById(page.Doc(), "abs")->GetRenderItem()->AbsolutePos();
                // 23 is the margin of 20 plus the border of 3, and 33 the paragraph's 30 plus the
                // border of 3. For the row with "right:7px;bottom:4px" this gives x = 23 + 5 + 83
                // = 111 and y = 33 + 55 + 6 = 94.
                const float x = 23 + part.left + offset.x(part.width);
                const float y = 33 + part.top + offset.y(part.height);
                // Compared with a float tolerance because the percentages are computed in a
                // different order here than in the layout; the sizes below are plain pixel values
                // and have to match exactly.
                EXPECT_FLOAT_EQ(placed.X, x);
                EXPECT_FLOAT_EQ(placed.Y, y);
                EXPECT_EQ(placed.Width, 10);
                EXPECT_EQ(placed.Height, 10);
                // The middle of the box. Hit testing has to reach it through the same positioned
                // row or group, so a wrong offset on that path fails here even when AbsolutePos is
                // right.
                EXPECT_EQ(page.Hit(x + 5, y + 5), "abs");
            }
}

TEST(TTovikRenderTable, TableWithoutGridPaintsAndHitsNothing) {
    // Built without an element and never laid out, so there is no grid of rows and columns yet.
    // Each call below has to cope with that: drawing returns without touching its null arguments,
    // the queries give null, and the vertical offset is 0.
    TTovikRenderTable table(nullptr);
    table.DrawChildren(1, 0, 0, nullptr, dpBlockBoxes, 0);
    EXPECT_EQ(table.GetChildByPoint(0, 0, 0, 0, dpBlockBoxes, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(table.GetTextByPoint(0, 0), nullptr);
    EXPECT_EQ(table.GetNearestTextByPoint(0, 0), nullptr);
    EXPECT_EQ(table.GetDrawVerticalOffset(), 0);
}

} // namespace
