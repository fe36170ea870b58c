/*
 * Checks how table markup turns into style, tree and geometry. For the attribute test a page is
 * parsed, one element's own style is emptied and refilled from its attributes, and its dump is
 * compared with the dump of an expected CSS block. The other tests look at later results: computed
 * values after the cascade, the children a table accepts, a cell's background URL and the place of
 * text in a laid-out table. The document is given the container's address, so the tests declare
 * the container first and it is destroyed last.
 */
#include "Tovik.ElTable.h"

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "StyleDump.h"
#include "Tovik.Background.h"
#include "Tovik.Document.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TTovikDocument> Parse(std::string_view html, TTovikContainer& container) {
    return TTovikDocument::CreateFromString(html, &container, "", "");
}

// The elements of the document with the tag, in document order.
std::vector<TTovikElement*> ElementsOf(const TTovikDocument& doc, std::string_view tag) {
    // The pointers are borrowed: the document owns the elements, so the list must not outlive it.
    std::vector<TTovikElement*> found;
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetTagName() == tag)
            found.push_back(element.get());
    return found;
}

// What the element's attributes alone declare: its own style once the sheets' declarations are set
// aside.
std::string Declared(TTovikElement* element) {
    // The cast is unchecked, so the caller must pass an element made from a tag, never a text
    // element.
    auto* tag = static_cast<TTovikHtmlTag*>(element);
    // Clearing comes first because the style already holds what was collected while the document
    // was created. The element must still be in its tree when the attributes are parsed again: a
    // cell also reads attributes of its row and table.
    tag->OwnStyle.Clear();
    tag->ParseOwnAttributes();
    return TovikStyleDump(tag->OwnStyle);
}

// The expected text takes the same way through parser and dump as the real style, so the two
// compare as parsed declarations. An empty text gives the dump of an empty style, which is how the
// rows that expect nothing work.
std::string Block(std::string_view text) {
    TTovikStyle style;
    style.Add(text, "");
    return TovikStyleDump(style);
}

TEST(TTovikElTable, PresentationalAttributesBecomeDeclarations) {
    struct TCase {
        const char* name;
        const char* html;  // inside the body
        const char* tag;   // the first element of this tag is looked at
        const char* block; // what its own style declares
    };
    // Zero is treated differently by attribute: a width of 0 on a table or cell is dropped, while
    // a height of 0 gives 0px and border 0 gives 0px on the table and style none on its cells.
    // Keywords match in any case but not with a space in front, so "CENTER" centres and " center"
    // does not.
    const TCase cases[] = {
        {"table sizes, spacing, colour", R"(<table width="50%" height="0" cellspacing="3" bgcolor="red">)", "table",
         "width: 50%; height: 0px; border-spacing: 3px; background-color: red"},
        {"a zero width adds nothing", R"(<table width="0">)", "table", ""},
        {"align CENTER centres by auto margins", R"(<table align="CENTER">)", "table",
         "margin-right: auto; margin-left: auto"},
        {"seven characters do not", R"(<table align=" center">)", "table", ""},
        {"border without a value", R"(<table border>)", "table", "border-width: 1px"},
        {"border 3", R"(<table border="3">)", "table", "border-width: 3px"},
        {"border 0", R"(<table border="0">)", "table", "border-width: 0px"},
        {"frame void", R"(<table frame="void">)", "table", "border-style: none"},
        {"frame box", R"(<table frame="box">)", "table", "border-style: solid"},
        {"frame hsides in any case", R"(<table border="2" frame="HSides">)", "table",
         "border-width: 2px; border-left-style: none; border-right-style: none"},
        {"frame vsides", R"(<table frame="vsides">)", "table", "border-top-style: none; border-bottom-style: none"},
        {"frame above", R"(<table frame="above">)", "table",
         "border-right-style: none; border-bottom-style: none; border-left-style: none"},
        {"frame below", R"(<table frame="below">)", "table",
         "border-top-style: none; border-right-style: none; border-left-style: none"},
        {"frame lhs does nothing", R"(<table frame="lhs">)", "table", ""},
        {"rules collapse the borders", R"(<table rules="GROUPS">)", "table", "border-collapse: collapse"},
        {"rules none does not", R"(<table rules="none">)", "table", ""},
        {"a tr height of 0 is kept; align right through -webkit-right",
         R"(<table><tr height="0" align="right" valign="top" bgcolor="blue"><td>x</table>)", "tr",
         "height: 0px; text-align: -webkit-right; vertical-align: top; background-color: blue"},
        {"the cell takes its row's align", R"(<table><tr align="right"><td>x</table>)", "td",
         "text-align: -webkit-right"},
        {"a th without align is centred", R"(<table><tr><th>x</table>)", "th", "text-align: center"},
        {"a td without align is left-aligned", R"(<table><tr><td width="0" height="20%" valign="bottom">x</table>)",
         "td", "height: 20%; text-align: left; vertical-align: bottom"},
        {"cellpadding and border reach the cells", R"(<table cellpadding="4" border="1"><tr><td>x</table>)", "td",
         "text-align: left; padding: 4px; border-style: inset"},
        {"border 0 gives the cells none", R"(<table border="0"><tr><td>x</table>)", "td",
         "text-align: left; border-style: none"},
        {"rules all", R"(<table rules="all"><tr><td>x</table>)", "td", "text-align: left; border: 1px solid"},
        {"rules rows", R"(<table rules="rows"><tr><td>x</table>)", "td",
         "text-align: left; border-top: 1px solid; border-bottom: 1px solid"},
        {"rules cols", R"(<table rules="cols"><tr><td>x</table>)", "td",
         "text-align: left; border-left: 1px solid; border-right: 1px solid"},
        {"rules groups gives the cells nothing", R"(<table rules="groups"><tr><td bgcolor="lime">x</table>)", "td",
         "background-color: lime; text-align: left"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = Parse(std::string("<body>") + c.html, container);
        const std::vector<TTovikElement*> elements = ElementsOf(*doc, c.tag);
        // Guards front(), which is undefined on an empty vector. A failure here leaves the whole
        // test, so the remaining cases do not run.
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(Declared(elements.front()), Block(c.block));
    }
}

TEST(TTovikElTable, CellAlignmentAgainstTheCascade) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        Parse(R"(<table style="text-align:right"><tr><td>a</td><th>b</th></tr></table>)"
              R"(<table border="2" frame="hsides"><tr><td>c</table>)",
              container);
    // The cell's presentational left beats inheritance from the table.
    EXPECT_EQ(ElementsOf(*doc, "td")[0]->Css().TextAlign, 0);
    // Neither cell has an align attribute: the td declares left, which computes to 0, and the th
    // declares center, which computes to 2.
    EXPECT_EQ(ElementsOf(*doc, "th")[0]->Css().TextAlign, 2);
    // hsides keeps the master sheet's outset top and bottom and removes left and right.
    const TTovikCssProperties& css = ElementsOf(*doc, "table")[1]->Css();
    // The edges are compared with one another, not with a named style. Top differing from left is
    // the telling check: it would fail if hsides were ignored and also if it removed all four
    // edges.
    EXPECT_EQ(css.Borders().Top.Style, css.Borders().Bottom.Style);
    EXPECT_NE(css.Borders().Top.Style, css.Borders().Left.Style);
    EXPECT_EQ(css.Borders().Left.Style, css.Borders().Right.Style);
}

TEST(TTovikElTable, TableKeepsOnlyTheChildrenATableHolds) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        Parse(R"(<table> <caption>c</caption> <colgroup></colgroup><style>td{color:red}</style><script>1</script>)"
              R"(<template>t</template><input type="HIDDEN"><tr><td>x</td></tr><tfoot></tfoot></table><div></div>)",
              container);
    // Also proves that the table tag creates this class.
    auto* table = dynamic_cast<TTovikElTable*>(ElementsOf(*doc, "table").front());
    ASSERT_NE(table, nullptr);
    std::vector<std::string> children;
    for (const TTovikElement* child : table->Children())
        children.emplace_back(child->GetTagName());
    // The white space between the children leaves no text element, and the bare tr shows up inside
    // a tbody the markup never names.
    EXPECT_EQ(children, (std::vector<std::string>{"caption", "colgroup", "style", "script", "template", "input",
                                                  "tbody", "tfoot"}));
    // The sheet of a style element inside the table applies.
    EXPECT_EQ(ElementsOf(*doc, "td").front()->Css().Color, TTovikWebColor::Create(255, 0, 0, 255));

    TTovikElement* div = ElementsOf(*doc, "div").front();
    TTovikElement* caption = ElementsOf(*doc, "caption").front();
    EXPECT_FALSE(table->AppendChild(div));
    // This input has no type, so it is refused, while the parsed one with type HIDDEN was kept:
    // the tag alone does not decide.
    TTovikElement* visible = doc->CreateElement("input", nullptr);
    EXPECT_FALSE(table->AppendChild(visible));
    TTovikElement* tbody = doc->CreateElement("tbody", nullptr);
    EXPECT_TRUE(table->AppendChild(tbody));
    // The search climbs from the td past its row and tbody, starts above the element it is given,
    // and answers null when no table is found, as for the outermost table itself.
    EXPECT_EQ(FindAncestorTable(ElementsOf(*doc, "td").front()), table);
    EXPECT_EQ(FindAncestorTable(caption), table);
    EXPECT_EQ(FindAncestorTable(table), nullptr);
}

TEST(TTovikElTable, CellBackgroundUrlIsEscaped) {
    struct TCase {
        const char* attribute; // as written in the HTML
        const char* url;
    };
    // A quote could end a quoted CSS string, a backslash starts an escape and a raw line feed is
    // not allowed in one, yet the URL must come back exactly as the attribute held it. The HTML
    // parser has already turned &#10; into a line feed.
    const TCase cases[] = {
        {"bg.png", "bg.png"},
        {"O'Hara.png", "O'Hara.png"},
        {R"(a\b.png)", R"(a\b.png)"},
        {"a&#10;b.png", "a\nb.png"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.attribute);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            Parse(std::string(R"(<table><tr><td background=")") + c.attribute + R"(">x</table>)", container);
        const TTovikBackground* background = ElementsOf(*doc, "td").front()->GetBackground(true);
        ASSERT_NE(background, nullptr);
        const std::unique_ptr<TTovikBackgroundImage> image = background->GetImageLayer(0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Url, c.url);
    }
    // Control characters become hex escapes closed by a space. Without that space the form feed
    // and the d after it would read as the single escape \0cd.
    EXPECT_EQ(TovikCssStringEscape("a'b\\c\r\fd"), "a\\'b\\\\c\\0d \\0c d");
}

TEST(TTovikElTable, TextPositionsInASecondRowCell) {
    // Cells hold their positions in the table's content coordinates: the text's frame is reached
    // from the cell straight through the table, past the row and the row group.
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml(R"(<!DOCTYPE html><body style="margin:0"><p style="margin:0;height:40px"></p>)"
                   R"(<table style="margin-left:10px"><tr><td>a</td></tr><tr><td>hello</td></tr></table>)",
                   container);
    const TTovikElement* text = nullptr;
    for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
        if (element->IsText()) {
            std::string content;
            element->GetText(content);
            if (content == "hello")
                text = element.get();
        }
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetRenderItem(), nullptr);
    float x = 0;
    float y = 0;
    doc->RenderOrigin(text->GetRenderItem(), x, y);
    // The table's content box at (10, 40); the second cell's content at (3, 23) in it.
    EXPECT_EQ(x, 10 + 3);
    // The body has no margin and the paragraph is 40 px high, so the table starts at 40.
    EXPECT_EQ(y, 40 + 23);
    // Glyphs are 8 px wide: 17 px into the text lies nearest the boundary after "he".
    EXPECT_EQ(doc->ComputeTextOffset(text, 10 + 3 + 17, 40 + 23 + 5), 2);
    // "hello" is 5 x 8 = 40 px wide, so a point 100 px in lies past its end and gives the full
    // length, 5.
    EXPECT_EQ(doc->ComputeTextOffset(text, 10 + 3 + 100, 40 + 23 + 5), 5);
}

} // namespace
