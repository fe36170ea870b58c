/*
 * Lays out small HTML pages over a container with fixed text metrics and checks where lines, their
 * items and inline fragments land. Layout builds a page and LinesOf filters its dump, so the table
 * of pages compares one exact string per page; the test of positioned boxes filters its dump the
 * same way, then lays the same document out again. The inline-block widths go through ExpectBoxes.
 * The marker test reads the line box directly, then draws the page and parses the recorded calls.
 * Where a test makes its own container, it declares it before the document, so the container is
 * destroyed last.
 */
#include "Tovik.RenderInlineContext.h"

#include "BoxPages.h"
#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The dump without the lines of the text runs themselves: the boxes, the lines with their items,
// and the fragments.
std::string LinesOf(const std::string& dump) {
    std::string out;
    std::size_t start = 0;
    // An empty dump skips the loop and gives an empty string. In each pass end lands beyond start,
    // so the loop always moves on.
    while (start < dump.size()) {
        std::size_t end = dump.find('\n', start);
        // The line feed stays with its line, and a last line without one runs to the end of the
        // dump. For "a\nb" the passes cover bytes 0 to 2 and 2 to 3.
        end = end == std::string::npos ? dump.size() : end + 1;
        // A view into the dump, which the caller keeps alive for the whole call, so only the lines
        // that are kept get copied.
        const std::string_view line(dump.data() + start, end - start);
        // Looked for anywhere in the line, because the indentation grows with the depth of the
        // box. Page text used in these tests must therefore not contain this marker itself, or its
        // item line would be dropped too.
        if (line.find("text #text") == std::string_view::npos)
            out += line;
        start = end;
    }
    return out;
}

// The body gets no margin, so the coordinates in the expected dumps start at 0,0. No width is
// passed, and the dumps count on the default of 800 px. The result is a string of its own, still
// valid after the document and container are gone.
std::string Layout(const char* html) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(std::string("<body style='margin:0'>") + html, container);
    return LinesOf(DumpLayout(*doc));
}

// At 8 px per byte a 100 px line holds 12 bytes. The break-word page cuts its 30 letters into 12,
// 12 and 6, hence widths of 96, 96 and 48, and starts them on a fresh line instead of beside the
// "a". With text-indent, 16 px and "aa bb cc" reach 80; a space and "dd" would reach 104, so the
// line breaks there and the space at the break is dropped.
TEST(TTovikRenderInlineContext, LinesOfSmallPages) {
    struct TPage {
        const char* name;
        // Goes right after the opening body tag. The closing tags of body and html are left to the
        // parser.
        const char* html;
        // Compared byte for byte, with two spaces of indentation per level and a final line feed.
        // Positions are relative to the parent box. The base value is what 16 - 12.8 gives in
        // float, so even a reordering of the arithmetic that changes its last digit fails the
        // pages.
        const char* dump;
    };
    // The fixed-metric container: 16 px text, 8 px per byte, lines 16 px high.
    const TPage pages[] = {
        {"one paragraph under pre: every space and the line feed count",
         "<p style='margin:0;width:100px;white-space:pre'>  a  b\nc </p>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    ifc p 0,0 100x32\n"
         "      line 0,0 48x16 base=3.1999998\n"
         "        item \"  \" 0,0 16x16\n"
         "        item \"a\" 16,0 8x16\n"
         "        item \"  \" 24,0 16x16\n"
         "        item \"b\" 40,0 8x16\n"
         "      line 0,16 16x16 base=3.1999998\n"
         "        item \"c\" 0,16 8x16\n"
         "        item \" \" 8,16 8x16\n"},
        {"pre-wrap", "<p style='margin:0;width:100px;white-space:pre-wrap'>  a  b\nc </p>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    ifc p 0,0 100x32\n"
         "      line 0,0 48x16 base=3.1999998\n"
         "        item \"  \" 0,0 16x16\n"
         "        item \"a\" 16,0 8x16\n"
         "        item \"  \" 24,0 16x16\n"
         "        item \"b\" 40,0 8x16\n"
         "      line 0,16 16x16 base=3.1999998\n"
         "        item \"c\" 0,16 8x16\n"
         "        item \" \" 8,16 8x16\n"},
        {"pre-line collapses spaces at the start and after the break",
         "<p style='margin:0;width:100px;white-space:pre-line'>  a  b\nc </p>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    ifc p 0,0 100x32\n"
         "      line 0,0 24x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "        item \" \" 8,0 8x16\n"
         "        item \"b\" 16,0 8x16\n"
         "      line 0,16 8x16 base=3.1999998\n"
         "        item \"c\" 0,16 8x16\n"},
        {"spaces after a br collapse away", "<p style='margin:0;width:100px'>a<br>  b</p>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    ifc p 0,0 100x32\n"
         "      line 0,0 8x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "      line 0,16 8x16 base=3.1999998\n"
         "        item \"b\" 0,16 8x16\n"
         "      ifc br 8,0 0x0 skip\n"},
        {"nowrap never wraps", "<p style='margin:0;width:100px;white-space:nowrap'>  a  b\nc dddddddddddddddddddd</p>",
         "bfc html 0,0 800x16\n"
         "  bfc body 0,0 800x16\n"
         "    ifc p 0,0 100x16\n"
         "      line 0,0 208x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "        item \" \" 8,0 8x16\n"
         "        item \"b\" 16,0 8x16\n"
         "        item \" \" 24,0 8x16\n"
         "        item \"c\" 32,0 8x16\n"
         "        item \" \" 40,0 8x16\n"
         "        item \"dddddddddddddddddddd\" 48,0 160x16\n"},
        {"normal wraps, the long word overflows whole",
         "<p style='margin:0;width:100px'>a <b><i>longwordlongword</i></b> c</p>",
         "bfc html 0,0 800x48\n"
         "  bfc body 0,0 800x48\n"
         "    ifc p 0,0 100x48\n"
         "      line 0,0 8x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "      line 0,16 128x16 base=3.1999998\n"
         "        start b 0,16 0x16\n"
         "        start i 0,16 0x16\n"
         "        item \"longwordlongword\" 0,16 128x16\n"
         "        end i 128,16 0x16\n"
         "        end b 128,16 0x16\n"
         "      line 0,32 8x16 base=3.1999998\n"
         "        item \"c\" 0,32 8x16\n"
         "      inline b 0,0 0x0\n"
         "        frag 0,16 128x16\n"
         "        inline i 0,0 0x0\n"
         "          frag 0,16 128x16\n"},
        {"break-word cuts the long word into heads that fill the lines",
         "<p style='margin:0;width:100px;overflow-wrap:break-word'>a bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</p>",
         "bfc html 0,0 800x64\n"
         "  bfc body 0,0 800x64\n"
         "    ifc p 0,0 100x64\n"
         "      line 0,0 8x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "      line 0,16 96x16 base=3.1999998\n"
         "        item \"bbbbbbbbbbbb\" 0,16 96x16\n"
         "      line 0,32 96x16 base=3.1999998\n"
         "        item \"bbbbbbbbbbbb\" 0,32 96x16\n"
         "      line 0,48 48x16 base=3.1999998\n"
         "        item \"bbbbbb\" 0,48 48x16\n"},
        {"measuring a float's width does not cut a break-word word",
         "<div style='float:left'><p style='margin:0;overflow-wrap:break-word'>a "
         "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</p></div>",
         "bfc html 0,0 800x16\n"
         "  ifc body 0,0 800x0\n"
         "    bfc div 0,0 256x16\n"
         "      ifc p 0,0 256x16\n"
         "        line 0,0 256x16 base=3.1999998\n"
         "          item \"a\" 0,0 8x16\n"
         "          item \" \" 8,0 8x16\n"
         "          item \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\" 16,0 240x16\n"},
        {"a float met mid-line goes beside the current line",
         "<p style='margin:0;width:100px'>aa bb<span style='float:right;width:20px;height:20px'></span> cc</p>",
         "bfc html 0,0 800x20\n"
         "  bfc body 0,0 800x16\n"
         "    ifc p 0,0 100x16\n"
         "      line 0,0 64x16 base=3.1999998\n"
         "        item \"aa\" 0,0 16x16\n"
         "        item \" \" 16,0 8x16\n"
         "        item \"bb\" 24,0 16x16\n"
         "        item \" \" 40,0 8x16\n"
         "        item \"cc\" 48,0 16x16\n"
         "      ifc span 80,0 20x20\n"},
        {"a line too wide beside a float moves below it",
         "<div style='float:left;width:60px;height:40px'></div><p style='margin:0;width:100px'>aaaaaaaaa</p>",
         "bfc html 0,0 800x56\n"
         "  bfc body 0,0 800x56\n"
         "    ifc div 0,0 60x40\n"
         "    ifc p 0,0 100x56\n"
         "      line 0,40 72x16 base=3.1999998\n"
         "        item \"aaaaaaaaa\" 0,40 72x16\n"},
        {"text-indent on the first line only", "<p style='margin:0;width:100px;text-indent:16px'>aa bb cc dd ee ff</p>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    ifc p 0,0 100x32\n"
         "      line 16,0 64x16 base=3.1999998\n"
         "        item \"aa\" 16,0 16x16\n"
         "        item \" \" 32,0 8x16\n"
         "        item \"bb\" 40,0 16x16\n"
         "        item \" \" 56,0 8x16\n"
         "        item \"cc\" 64,0 16x16\n"
         "      line 0,16 64x16 base=3.1999998\n"
         "        item \"dd\" 0,16 16x16\n"
         "        item \" \" 16,16 8x16\n"
         "        item \"ee\" 24,16 16x16\n"
         "        item \" \" 40,16 8x16\n"
         "        item \"ff\" 48,16 16x16\n"},
        {"an inside marker indents the first line by a font size",
         "<ul style='margin:0;padding:0;width:100px;list-style-position:inside'><li>aa bb cc dd ee ff</li></ul>",
         "bfc html 0,0 800x32\n"
         "  bfc body 0,0 800x32\n"
         "    bfc ul 0,0 100x32\n"
         "      ifc li 0,0 100x32\n"
         "        line 16,0 64x16 base=3.1999998\n"
         "          item \"aa\" 16,0 16x16\n"
         "          item \" \" 32,0 8x16\n"
         "          item \"bb\" 40,0 16x16\n"
         "          item \" \" 56,0 8x16\n"
         "          item \"cc\" 64,0 16x16\n"
         "        line 0,16 64x16 base=3.1999998\n"
         "          item \"dd\" 0,16 16x16\n"
         "          item \" \" 16,16 8x16\n"
         "          item \"ee\" 24,16 16x16\n"
         "          item \" \" 40,16 8x16\n"
         "          item \"ff\" 48,16 16x16\n"},
        {"no content, no lines", "<p style='margin:0'></p><p style='margin:0'> </p>",
         "bfc html 0,0 800x0\n"
         "  bfc body 0,0 800x0\n"
         "    ifc p 0,0 800x0\n"
         "    ifc p 0,0 800x0\n"},
        {"a bordered span across three lines has three fragments",
         "<p style='margin:0;width:100px'>a<span style='border:2px solid'>bb cc dd ee ff gg hh ii jj kk ll</span></p>",
         "bfc html 0,0 800x48\n"
         "  bfc body 0,0 800x48\n"
         "    ifc p 0,0 100x48\n"
         "      line 0,0 98x16 base=3.1999998\n"
         "        item \"a\" 0,0 8x16\n"
         "        start span 8,0 2x16\n"
         "        item \"bb\" 10,0 16x16\n"
         "        item \" \" 26,0 8x16\n"
         "        item \"cc\" 34,0 16x16\n"
         "        item \" \" 50,0 8x16\n"
         "        item \"dd\" 58,0 16x16\n"
         "        item \" \" 74,0 8x16\n"
         "        item \"ee\" 82,0 16x16\n"
         "      line 0,16 88x16 base=3.1999998\n"
         "        cont span 0,16 0x16\n"
         "        item \"ff\" 0,16 16x16\n"
         "        item \" \" 16,16 8x16\n"
         "        item \"gg\" 24,16 16x16\n"
         "        item \" \" 40,16 8x16\n"
         "        item \"hh\" 48,16 16x16\n"
         "        item \" \" 64,16 8x16\n"
         "        item \"ii\" 72,16 16x16\n"
         "      line 0,32 66x16 base=3.1999998\n"
         "        cont span 0,32 0x16\n"
         "        item \"jj\" 0,32 16x16\n"
         "        item \" \" 16,32 8x16\n"
         "        item \"kk\" 24,32 16x16\n"
         "        item \" \" 40,32 8x16\n"
         "        item \"ll\" 48,32 16x16\n"
         "        end span 64,32 2x16\n"
         "      inline span 0,0 0x0 b=2,2,2,2\n"
         "        frag 8,-2 90x20\n"
         "        frag 0,14 88x20\n"
         "        frag 0,30 66x20\n"},
    };
    // In the bordered span, "a", the left border and "bb cc dd ee" take 8 + 2 + 88 = 98 px of the
    // first line. The left border belongs to the first fragment and the right one to the last, 64
    // + 2 = 66 px wide. The top and bottom borders make the fragments 20 px high, from 2 px above
    // their line, while the lines stay 16 px apart.
    for (const TPage& page : pages) {
        SCOPED_TRACE(page.name);
        // An expectation, not an assertion, so one wrong page does not keep the later ones from
        // being checked.
        EXPECT_EQ(Layout(page.html), page.dump);
    }
}

} // namespace

// An absolute and a fixed box inside an inline box are laid out (their text too) where the next
// item would go, their static position; RenderPositioned then places them from there. A second
// layout must find them there again: the fixed box keeps viewport coordinates, which once fed the
// next layout's static position and moved it by the body's offset at every layout.
// An inline-block of auto width takes the width its content asks, within its min-width and
// max-width; their percentages, like its paddings, are of its containing block (CSS 2.1 §10.4), not
// of the width its content asked.
TEST(TTovikRenderInlineContext, AShrunkInlineBlockKeepsItsPercentagesOfTheContainingBlock) {
    // "one two three four" is 18 bytes, 144 px. 99% of the block is 594 px, which leaves it whole,
    // whereas 99% of its own 144 px would force a wrap. 10% is 60 px: "one two" fits with 56, but
    // "three four" needs 80, so there are three lines, 48 px high. With paddings of 30 px the
    // content starts at x 30 and keeps its 56 px.
    ExpectBoxes({
        {"max-width 99% of a 600 px block leaves four words on one line",
         "<div style='width:600px'><span style='display:inline-block;max-width:99%'>one two three four</span></div>",
         "    ifc div 0,0 600x16\n"
         "      ifc span 0,0 144x16\n"},
        {"paddings of 5% are 30 px",
         "<div style='width:600px'><span style='display:inline-block;padding:0 5%'>one two</span></div>",
         "    ifc div 0,0 600x16\n"
         "      ifc span 30,0 56x16 p=0,30,0,30\n"},
        {"max-width 10% wraps the words within 60 px",
         "<div style='width:600px'><span style='display:inline-block;max-width:10%'>one two three four</span></div>",
         "    ifc div 0,0 600x48\n"
         "      ifc span 0,0 60x48\n"},
    });
}

// "aa", a space and "cc" take 16 + 8 + 16 = 40 px, so both positioned boxes start at x 40 of the
// paragraph, and "dd" follows as if they were not there. The absolute box shows y 42 because its
// top of 50 px is counted from the page, and the body starts 8 px down. The fixed box shows 48,8:
// the same static position with the body's offset of 8 px added on both axes.
TEST(TTovikRenderInlineContext, PositionedBoxesInInlineBoxesStartFromTheirStaticPosition) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml("<body style='margin:8px'><p style='margin:0'>aa<span> cc<b style='position:absolute;top:50px'>"
                   "hello world</b><i style='position:fixed'>x</i> dd</span></p>",
                   container, 300);
    // Kept unfiltered, so the comparison after the second layout covers the lines of the text runs
    // as well.
    const std::string first = DumpLayout(*doc);
    EXPECT_EQ(LinesOf(first), "bfc html 0,0 300x32\n"
                              "  bfc body 8,8 284x16 m=8,8,8,8\n"
                              "    ifc p 0,0 284x16\n"
                              "      line 0,0 64x16 base=3.1999998\n"
                              "        item \"aa\" 0,0 16x16\n"
                              "        start span 16,0 0x16\n"
                              "        item \" \" 16,0 8x16\n"
                              "        item \"cc\" 24,0 16x16\n"
                              "        item \" \" 40,0 8x16\n"
                              "        item \"dd\" 48,0 16x16\n"
                              "        end span 64,0 0x16\n"
                              "      inline span 0,0 0x0\n"
                              "        frag 16,0 48x16\n"
                              "        ifc b 40,42 88x16\n"
                              "          line 0,0 88x16 base=3.1999998\n"
                              "            item \"hello\" 0,0 40x16\n"
                              "            item \" \" 40,0 8x16\n"
                              "            item \"world\" 48,0 40x16\n"
                              "        ifc i 48,8 8x16\n"
                              "          line 0,0 8x16 base=3.1999998\n"
                              "            item \"x\" 0,0 8x16\n");
    // The same document at the same width: the boxes still hold the results of the first layout,
    // so a difference in the dump can come only from state that one layout leaves to the next.
    LayoutDocument(*doc, 300);
    EXPECT_EQ(DumpLayout(*doc), first);
}

// A list marker image is an inline replaced element whose bottom edge is its baseline: it stands on
// the first line's baseline, and a marker taller than the text moves the text down to its bottom
// edge, outside and inside the content, with line-height normal or set; a short marker changes
// nothing.
TEST(TTovikRenderInlineContext, AMarkerImageStandsOnTheFirstBaseline) {
    struct TCase {
        const char* name;
        const char* style;
        float markerHeight;
        // The larger of the marker's height and the text's own baseline. A line height of 20 px
        // adds 2 px above the 16 px text, putting its baseline at 14.8, still less than the
        // marker's 40. The 8 px marker is shorter than the ascent, so 12.8 stands.
        float baseline; // below the list item's content top
    };
    // 16 px text: ascent 12.8, descent 3.2.
    const TCase cases[] = {
        {"a 40 px marker outside", "", 40, 40},
        {"a 40 px marker inside", "list-style-position:inside", 40, 40},
        {"a 40 px marker beside a set line height", "line-height:20px", 40, 40},
        {"an 8 px marker leaves the line as it is", "", 8, 12.8f},
    };
    const auto rectOf = [](const std::string& call) {
        TTovikPosition pos{};
        // The first bracket must open the rectangle, written as x, y, width and height. Pass only
        // calls that hold one: without a bracket the pointer would fall outside the string.
        std::sscanf(call.c_str() + call.find('['), "[%f %f %f %f]", &pos.X, &pos.Y, &pos.Width, &pos.Height);
        return pos;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingContainer container;
        // Must be set before the page is laid out, because the layout takes the marker's size from
        // the container.
        container.ImageSizes["m.png"] = {12, c.markerHeight};
        // The case's style is appended inside the first item's style attribute, which the next
        // piece closes. The list's left padding leaves room for a marker outside the content.
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string("<body style='margin:0'><ul style='margin:0;padding-left:40px'>"
                                   "<li id='first' style='list-style-image:url(m.png);") +
                           c.style + "'>ab cd</li><li>ef</li></ul>",
                       container);
        const TTovikElement* first = nullptr;
        for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
            if (element->GetAttr("id", "") == "first")
                first = element.get();
        ASSERT_NE(first, nullptr);
        // Gives null both when the element has no box and when its box is of another type; the
        // assertion below then ends the test before the pointer is used.
        const auto* li = dynamic_cast<const TTovikRenderInlineContext*>(first->GetRenderItem());
        ASSERT_NE(li, nullptr);
        ASSERT_EQ(li->Lines().size(), 1u);
        // The text's top lies its ascent above the baseline.
        const TTovikLineBox& line = *li->Lines()[0];
        ASSERT_FALSE(line.Items().empty());
        // For a 40 px marker the text's top must be at 27.2 px, which puts its baseline at 40.
        EXPECT_FLOAT_EQ(line.Items()[0]->Top() + 12.8f, c.baseline);
        // A lower bound, since a set line height may add space below the descent. With the 40 px
        // marker the line must reach at least 43.2.
        EXPECT_GE(line.Bottom(), c.baseline + 3.2f);
        EXPECT_GE(li->Pos.Height, line.Bottom());

        // Drops what was recorded during layout, so that the search below sees the calls of this
        // one paint.
        container.Calls.clear();
        // Drawn at offset 0,0 and without a clip, so the recorded coordinates can be compared
        // directly with the item's position on the page.
        doc->Draw(1, 0, 0, nullptr);
        // The first item's marker and text (the second item has a disc).
        TTovikPosition marker{}, text{};
        // A height of 0 means no marker has been found yet, so the first one recorded is kept and
        // the second item's disc cannot replace it. The closing quote in the text's prefix limits
        // the match to the run that is exactly "ab".
        for (const std::string& call : container.Calls)
            if (call.starts_with("DrawListMarker(") && marker.Height == 0)
                marker = rectOf(call);
            else if (call.starts_with("DrawText(1, \"ab\""))
                text = rectOf(call);
        // Also fails when no marker was drawn, as the height is then still 0.
        EXPECT_FLOAT_EQ(marker.Height, c.markerHeight);
        // The marker's bottom edge is on the baseline: an 8 px marker has its top at 12.8 - 8 =
        // 4.8 px below the item's content top. The small tolerance allows for coordinates that
        // were read back from printed text.
        EXPECT_NEAR(marker.Y + marker.Height, li->Pos.Y + c.baseline, 0.01f);
        // The text is drawn from its rounded top: its baseline within half a pixel of the marker's.
        EXPECT_NEAR(text.Y + 12.8f, li->Pos.Y + c.baseline, 0.5f);
    }
}
