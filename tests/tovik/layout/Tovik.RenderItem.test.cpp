#include "Tovik.RenderItem.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The render box of the element with the id.
TTovikRenderItem* BoxOf(const TTovikDocument& doc, std::string_view id) {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (element->GetAttr("id", "") == id)
            return static_cast<TTovikRenderItem*>(element->GetRenderItem());
    return nullptr;
}

TTovikContainingBlockContext Containing(float width, float height, TTovikCbcValueType heightType = cbcAbsolute) {
    TTovikContainingBlockContext cb;
    cb.Init();
    cb.Width = cb.RenderWidth = TTovikTypedPixel::Create(width, cbcAbsolute);
    cb.Height = TTovikTypedPixel::Create(height, heightType);
    return cb;
}

// The document's own layout of the root (without the positioned boxes and the document size) at
// each width in turn with the size mode, inside a layout pass when remember is set. The dump of the
// tree as the layouts leave it, and as EndLayoutPass leaves it.
std::pair<std::string, std::string> RootLayout(TTovikDocument& doc, bool remember,
                                               std::initializer_list<float> widths = {800}, uint32_t mode = 0) {
    if (doc.RenderTreeDirty)
        doc.RebuildRenderTree();
    if (doc.RootRender == nullptr)
        return {};
    std::optional<TTovikLayoutPass> pass;
    if (remember)
        pass.emplace();
    for (const float width : widths) {
        TTovikContainingBlockContext cb = Containing(width, 600);
        cb.SizeMode = mode;
        doc.RootRender->Render(0, 0, cb, nullptr, false);
    }
    const std::string laidOut = DumpLayout(doc);
    doc.RootRender->EndLayoutPass();
    return {laidOut, DumpLayout(doc)};
}

TEST(TTovikRenderItem, NestedMeasuringLayoutsAreRememberedWithinThePass) {
    // Every level measures its content two to five times before laying it out, so without the
    // remembered layouts the innermost image's size is asked for a number of times exponential in
    // the depth: at five levels 704 times in the tables, 32 in the tables of a width, 1,024 in the
    // flex rows, 3,125 in the flex columns, 243 in the grids and 122,659,956 in the mix (12 levels:
    // millions and more). With them five levels ask 7, 6, 20, 11, 11 and 53 times, twelve 7, 15, 20,
    // 11, 11 and 105. Cells with fractional paddings make each table a fraction narrower than its
    // room, which lays it out a second time at its own width: around 50 words, without that
    // second layout remembered too, sixteen levels ask 1,049 times, with it 27.
    struct TCase {
        const char* name;
        const char* open;
        const char* close;
        int depth;
        bool longText;
        const char* around = "";
    };
    const TCase cases[] = {
        {"tables", "<table><tr><td>", "</td></tr></table>", 12, false},
        {"tables of a width", "<table style='width:90%'><tr><td>", "</td></tr></table>", 12, false},
        {"flex rows", "<div style='display:flex'><div>", "</div></div>", 12, false},
        {"flex columns", "<div style='display:flex;flex-direction:column'><div>", "</div></div>", 12, false},
        {"grids", "<div style='display:grid'><div>", "</div></div>", 12, false},
        {"mix", "<table><tr><td><div style='display:flex'><div style='display:grid'><div>",
         "</div></div></div></td></tr></table>", 12, false},
        {"tables narrower than their room", "<table><tr><td style='padding:0.3px'>", "</td></tr></table>", 20, true},
        // Floats, inline-blocks and positioned boxes lay out their content at the width available,
        // then at the width it asked for, and an inline-block wider than its line was laid out
        // once more where the line starts: until those first layouts were measuring ones, each of
        // these asked more than 1,000 times (the inline-blocks about 2^40).
        {"floats, tables and inline-blocks",
         "<div style=float:left><table><tr><td style=padding:0.3px><span style=display:inline-block>",
         "</span></td></tr></table></div>", 12, true},
        {"inline-blocks wider than the line", "<div style=display:inline-block>", "</div>", 40, true,
         "<div style='width:5000px'>"},
        {"positioned boxes, inline-blocks and floats",
         "<div style=position:absolute><span style='display:inline-block;padding:0.3px'><div style=float:left>",
         "</div></span></div>", 16, true},
        // A grid measured its items within the width it was offered, so every level laid the one
        // below out at new widths: the nest asked a number of times that grew with the depth, and
        // without end once the levels no longer fitted in the page's width (from about 20 levels).
        {"grids of min-content, auto and max-content columns",
         "<div style='display:grid;grid-template-columns:min-content auto max-content'><div>a b</div><div>",
         "</div><div>c d</div></div>", 40, false},
        {"grids of content-sized columns narrower than the page",
         "<div style='display:grid;grid-template-columns:min-content auto max-content'><div>a</div><div>",
         "</div><div>b</div></div>", 200, false},
    };
    std::string words;
    for (int i = 0; i < 50; ++i)
        words += "word" + std::to_string(i) + " ";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 1000;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(c.open, c.close, c.depth,
                 c.around + (c.longText ? words : "one two ") + "<img src=a.png> three" + (*c.around ? "</div>" : "")),
            &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, 0);
        EXPECT_LE(container.ImageSizeCalls, 200);
    }
}

TEST(TTovikRenderItem, ShrinkToFitNestsLayEachLevelOutABoundedNumberOfTimes) {
    // Each level sizes itself to its content: a first layout in the room its line or flow leaves,
    // then a layout at the width its content asked. A percentage max-width or min-width is resolved
    // against each of those widths anew, and a max-width that limits the box lays its content out
    // again at the limited width: every level laid the next one out at new widths, twice as many
    // as it was laid out at itself, and 20 levels made more than a million layouts. A first layout whose content met no
    // limit of its room now answers for every wider room, and the content laid out before the limit applies only
    // measures: 40 levels ask fewer than 150 times. The budget stops a nest that runs away.
    struct TCase {
        const char* name;
        const char* open;
        const char* close;
    };
    const TCase cases[] = {
        {"inline-blocks of a percentage max-width", "<div style='display:inline-block;max-width:99%'>a b ", "</div>"},
        {"floats of a percentage max-width", "<div style='float:left;max-width:99%'>a b ", "</div>"},
        {"inline-blocks of a percentage min-width", "<div style='display:inline-block;min-width:1%'>a b ", "</div>"},
        {"absolute boxes of a percentage max-width", "<div style='position:absolute;max-width:99%'>a b ", "</div>"},
        // Past the eighth level the paddings are wider than the page: each level was offered a room
        // further below 0 by each of its layouts, and 40 levels took minutes. Outlines wider than
        // the room now leave the content a room of 0, the same at every level.
        {"inline-blocks whose paddings outgrow the page", "<div style='display:inline-block;padding:0 50px'>a b ",
         "</div>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 1000;
        const std::unique_ptr<TTovikDocument> doc =
            TTovikDocument::CreateFromString(Nest(c.open, c.close, 40, "x y z <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, 0);
        EXPECT_LE(container.ImageSizeCalls, 400);
    }
}

TEST(TTovikRenderItem, ShrinkToFitNestsWithinThePageLayEachLevelOutAFewTimes) {
    // Thirty levels fit in the page side by side. Each level is laid out in its room, then at the
    // width its content asked, a little narrower, and the level below in both: a first layout
    // answered only for wider rooms, and a layout at the asked width kept apart by the limits of
    // the level above, so every level was laid out at one or two more widths than the level above
    // (the image asked 27 to 61 times). A first layout now answers in a room narrower by less than
    // the slack its lines left, and a shrunk level's layouts do not follow the level above's own
    // limits: the image is asked 3 times.
    struct TCase {
        const char* name;
        const char* open;
    };
    const TCase cases[] = {
        {"floats", "<div style='float:left'>a b "},
        {"floats with paddings", "<div style='float:left;padding:0 3px'>a b "},
        {"floats of a percentage max-width", "<div style='float:left;max-width:99%'>a b "},
        {"floats of a percentage min-width", "<div style='float:left;min-width:1%'>a b "},
        {"right floats of a percentage min-width", "<div style='float:right;min-width:1%'>a b "},
        {"inline-blocks of a percentage max-width", "<div style='display:inline-block;max-width:99%'>a b "},
        {"inline-blocks of a percentage min-width", "<div style='display:inline-block;min-width:1%'>a b "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 1000;
        const std::unique_ptr<TTovikDocument> doc =
            TTovikDocument::CreateFromString(Nest(c.open, "</div>", 30, "x y z <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, 0);
        EXPECT_LE(container.ImageSizeCalls, 10);
    }
}

TEST(TTovikRenderItem, ShrinkToFitNestsWiderThanThePageLayTheirInnermostLevelOutAFewTimes) {
    // Each level holds a word wider than the page: its min-content overflows every room it is laid
    // out in, and measures of its content at its min-content width differ from its layouts in its
    // room. Each level is still laid out a bounded number of times, whatever the depth: were the
    // levels laid out in their rooms to find out whether their min-content fits, and laid out
    // again when it did not, each level would be laid out once more than the level above (the
    // innermost image 64 times).
    struct TCase {
        const char* name;
        const char* open;
    };
    const TCase cases[] = {
        {"inline-blocks", "<div style='display:inline-block'>"},
        {"floats", "<div style='float:left'>"},
    };
    const std::string word(120, 'w');
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 1000;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(std::string(c.open) + word + " a ", "</div>", 64, "x <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, 0);
        EXPECT_LE(container.ImageSizeCalls, 10);
    }
}

TEST(TTovikRenderItem, InlineBlockNestsLayEachLevelOutThreeTimes) {
    // Each level holds an image of its own: it is laid out in the room its line leaves, at the
    // width its content asked, and for good. A level whose content wraps asks for nearly all its
    // room; the level above, shrunk to its own content, then offers it a room of just that width,
    // and its first layout there was remembered apart from its layout at that width, though a box
    // without width limits lays out alike either way: 64 levels asked 223 times.
    constexpr int kDepth = 64;
    TFakeContainer container;
    container.ImageSizeCallLimit = 1000;
    const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
        Nest("<div style='display:inline-block'>a <img src=a.png> ", "</div>", kDepth, "x"), &container, "", "");
    EXPECT_NO_THROW(LayoutDocument(*doc));
    EXPECT_GE(container.ImageSizeCalls, kDepth);
    EXPECT_LE(container.ImageSizeCalls, 3 * kDepth);
}

TEST(TTovikRenderItem, ShrinkToFitLevelsWiderThanTheirLimitAreLaidOutOnceInEachMeasuringRoom) {
    // Each level holds an image and more words than its max-width holds, so that its first layout
    // keeps the width its limit gives it instead of shrinking: that first layout stands. Inside the
    // first layout of the level above, which only measures, each level was laid out a second time
    // alike in the same room, still measuring, before the level above was laid out for good: 32
    // levels asked the images' sizes 281 (inline-blocks) and 343 (floats) times, 9 and 11 times a
    // level. Left to the layout for good, which lays the level out again in any case, they ask 189
    // and 221 times.
    //
    // Limited by a percentage of their room instead, the levels of a nest wider than the page took
    // 99 % of each room their level above was laid out in, and every level was laid out at a new
    // width for each width of the level above: 96 levels ran into the budget of 5,000. Each level
    // now measures its content once at its min-content and once at its max-content width, whatever
    // its room, and is laid out at the width CSS finds from them: 288 (inline-blocks) and 1,139
    // (floats, whose lines are placed again beside each float) asks.
    struct TCase {
        const char* name;
        const char* open;
        int perLevel;
        int depth = 32;
    };
    const TCase cases[] = {
        {"inline-blocks", "<div style='display:inline-block;max-width:60px'>", 6},
        {"floats", "<div style='float:left;max-width:60px'>", 7},
        {"inline-blocks of a percentage max-width", "<div style='display:inline-block;max-width:99%'>", 4, 96},
        {"floats of a percentage max-width", "<div style='float:left;max-width:99%'>", 13, 96},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 5000;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(std::string(c.open) +
                     "one two three four five six seven eight nine ten eleven twelve <img src=a.png> ",
                 "</div>", c.depth, "x"),
            &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GE(container.ImageSizeCalls, c.depth);
        EXPECT_LE(container.ImageSizeCalls, c.perLevel * c.depth);
    }
}

TEST(TTovikRenderItem, FlexRowNestsLayEachLevelOutABoundedNumberOfTimes) {
    // Each level is a row of a wrappable item beside the item that holds the next level. The row
    // measures its items (their narrowest and widest layouts), lays them out at their flexed widths
    // and stretches them: every level was laid out at one more width than the level above, and the
    // remembered layouts missed each new one, so that 16 levels asked the image's size 20,000
    // times and more. A measure now lays out only what its widths need, and a measure that no
    // limit of its room decided answers in any room its fit tests leave room for: 64 levels ask a
    // few hundred times.
    struct TCase {
        const char* name;
        const char* open;
    };
    const TCase cases[] = {
        {"plain rows", "<div style='display:flex'><div>a b</div><div>"},
        {"rows with paddings that outgrow the page", "<div style='display:flex;padding:0 50px'><div>a b</div><div>"},
        {"rows of gaps", "<div style='display:flex;column-gap:3px'><div>a b</div><div>"},
        // A percentage max-width or min-width was resolved against every width each level was
        // measured at, and a max-width laid the content out again at the limited width: 16 levels
        // asked more than 20,000 times. Inside a measure such a percentage is cyclic and not applied.
        {"rows of a percentage max-width", "<div style='display:flex;max-width:99%'><div>a b</div><div>"},
        {"rows of a percentage min-width", "<div style='display:flex;min-width:1%'><div>a b</div><div>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 1000;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(c.open, "</div></div>", 64, "x y z <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, 0);
        EXPECT_LE(container.ImageSizeCalls, 400);
    }
}

TEST(TTovikRenderItem, FlexColumnAndGridNestsLayEachLevelOutABoundedNumberOfTimes) {
    // Each level is a flex column or a grid of auto-fit columns holding a wrappable item beside
    // the item that holds an image and the next level, so that the image's size is asked once for
    // every layout of that item. A column measures its items, lays them out at their flexed
    // heights and stretches them; a grid measures its items' contributions and lays them out in
    // their tracks: every level lays the next one out at several widths and auto heights. A layout
    // that resolved a percentage of a width was remembered only for the auto height it was offered
    // too, so that with a percentage min-width every level missed it at each new height: 32 levels
    // asked 3,067 and 4,749 times, 64 levels ran out of the budget. Percentages of heights are now
    // counted apart, and only they tie a remembered layout to the auto height offered: 64 levels
    // ask about 17 times a level.
    struct TCase {
        const char* name;
        const char* open;
    };
    const TCase cases[] = {
        {"plain columns", "<div style='display:flex;flex-direction:column'><div>a b</div><div><img src=b.png>"},
        {"columns with paddings that outgrow the page",
         "<div style='display:flex;flex-direction:column;padding:0 50px'><div>a b</div><div><img src=b.png>"},
        {"columns of a percentage min-width",
         "<div style='display:flex;flex-direction:column;min-width:1%'><div>a b</div><div><img src=b.png>"},
        // A column limited by a percentage max-width was measured in its whole room before its
        // layout at 99% of it, its items' minimum heights were measured apart in content mode, and
        // each item was laid out at the width it asked before it was stretched: every level was laid
        // out at one more width than the level above, in each of these chains (16 levels: 321
        // layouts at 235 widths), and 64 levels asked more than 4,000 times. The column's answer
        // now comes from one measure of its max-content, a stretched item's minimum height from
        // its base size's measure, and a stretched item is laid out at its final width alone.
        {"columns of a percentage max-width",
         "<div style='display:flex;flex-direction:column;max-width:99%'><div>a b</div><div><img src=b.png>"},
        {"plain grids", "<div style='display:grid;grid-template-columns:repeat(auto-fit,minmax(min-content,1fr))'>"
                        "<div>a b</div><div><img src=b.png>"},
        {"grids with paddings that outgrow the page",
         "<div style='display:grid;grid-template-columns:repeat(auto-fit,minmax(min-content,1fr));padding:0 50px'>"
         "<div>a b</div><div><img src=b.png>"},
        {"grids of a percentage min-width",
         "<div style='display:grid;grid-template-columns:repeat(auto-fit,minmax(min-content,1fr));min-width:1%'>"
         "<div>a b</div><div><img src=b.png>"},
        // A grid limited by a percentage max-width laid its items out in their cells at the full
        // room only to learn its columns' span, and measured an item whose content resolved a
        // percentage within the grid's width: every level was laid out at one more width
        // (R, 0.99 R, 0.98 R, ...), and 64 levels asked more than 4,000 times.
        {"grids of a percentage max-width",
         "<div style='display:grid;grid-template-columns:repeat(auto-fit,minmax(min-content,1fr));max-width:99%'>"
         "<div>a b</div><div><img src=b.png>"},
    };
    constexpr int kDepth = 64;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 4000;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(c.open, "</div></div>", kDepth, "x y z <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, kDepth);
        EXPECT_LE(container.ImageSizeCalls, 25 * kDepth);
    }
}

TEST(TTovikRenderItem, TableCellNestsLayEachLevelOutABoundedNumberOfTimes) {
    // Each level is a table whose one cell holds an image, a few words and the next level, so that
    // the image's size is asked once for every layout of the cell. The table measures each cell at
    // its narrowest and in the width it has, then lays it out in its column. Past about 40 levels
    // the nest no longer fits in the page and each level is measured in the width its content
    // leaves. A cell of a percentage max-width measured there laid its content out again at 99% of
    // that width, which the table measuring it reads nothing of, and every level below was measured
    // at a width of its own for each level above: 64 levels asked 2,900 times. The measures
    // of a cell now read its widths alone, and what nothing reads is not laid out: about 10 times a
    // level.
    struct TCase {
        const char* name;
        const char* style;
    };
    const TCase cases[] = {
        {"plain cells", ""},
        {"cells with paddings", ";padding:0 50px"},
        {"cells of a percentage max-width", ";max-width:99%"},
        {"cells of a percentage min-width", ";min-width:1%"},
    };
    constexpr int kDepth = 64;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeContainer container;
        container.ImageSizeCallLimit = 4000;
        const std::string open =
            std::string("<table><tr><td style='vertical-align:top") + c.style + "'><img src=b.png> a b ";
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            Nest(open, "</td></tr></table>", kDepth, "x y z <img src=a.png>"), &container, "", "");
        EXPECT_NO_THROW(LayoutDocument(*doc));
        EXPECT_GT(container.ImageSizeCalls, kDepth);
        EXPECT_LE(container.ImageSizeCalls, 15 * kDepth);
    }
}

TEST(TTovikRenderItem, AMeasureOfWidthsAloneAnswersAsAWholeMeasure) {
    // The box "m" measured in content mode at a few widths, whole and for its widths alone: the
    // same answer, width and minimum content width. Floats place what follows them by heights, a
    // column wraps its items by their heights, and a row limited by a max-width is laid out again.
    const char* pages[] = {
        // Blocks whose limits or fit-content change their width, and a table whose cells are measured
        // so: the content is not laid out again at the limited width.
        "<div id=m style='display:flow-root'><div style='max-width:30px;padding:0 3px'>a b c d</div>"
        "<div style='min-width:150px'>e f</div><div style='width:fit-content;margin:0 5px'>g h i</div></div>",
        "<div id=m style='display:flow-root'><table><tr><td style='max-width:40%'>a b c d e f</td>"
        "<td style='min-width:60px'><div style='max-width:20px'>g h i</div></td></tr></table></div>",
        "<div id=m style='display:flow-root'><div style='display:flex'><div>a b</div><div>"
        "<div style='display:flex;column-gap:5px'><div>c d e</div><div>f</div></div></div></div></div>",
        "<div id=m style='display:flow-root'><div style='float:left;width:100px;height:20px'></div>"
        "<div style='display:flex'><div>tall<br>tall<br>tall<br>tall</div></div>wide text</div>",
        "<div id=m style='display:flow-root'><div style='display:flex'><div>a</div><div style='display:flex;"
        "flex-direction:column;flex-wrap:wrap;height:40px'><div>a b c</div><div style='display:flex'><div>d e</div>"
        "</div><div>f</div></div></div></div>",
        "<div id=m style='display:flow-root'>x <span style='display:inline-flex;align-items:baseline'><span>a b"
        "</span><span style='font-size:20px'>c</span></span> y</div>",
        "<div id=m style='display:flow-root'><div style='display:flex;flex-wrap:wrap'><div style='min-width:30px'>"
        "a b c</div><div style='flex-basis:50%'>d</div><div style='flex-grow:1'>e f g h</div></div></div>",
        "<div id=m style='display:flow-root'><div style='display:flex;max-width:70%;padding:0 4px'>"
        "<div>a b c d</div><div>e f</div></div></div>",
        "<div id=m style='display:flow-root'><div style='display:flex'><span style='float:right'>a b</span>"
        "<div>c d e</div></div></div>",
        "<div id=m style='display:flow-root'><div style='display:flex'><div style='display:grid;"
        "grid-template-columns:repeat(auto-fit,minmax(min-content,1fr));column-gap:4px'><div>a b c</div>"
        "<div>d</div></div><div style='display:grid;grid-template-columns:auto 20px'><div>e f</div></div></div></div>",
    };
    constexpr uint32_t kMeasure =
        TTovikContainingBlockContext::kSizeModeContent | TTovikContainingBlockContext::kSizeModeMeasure;
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml(page, container);
        TTovikRenderItem* box = BoxOf(*doc, "m");
        ASSERT_NE(box, nullptr);
        for (const float width : {800.0f, 120.0f, 0.0f}) {
            SCOPED_TRACE(width);
            TTovikContainingBlockContext cb = Containing(width, 0, cbcAuto);
            cb.SizeMode = kMeasure;
            const float whole = box->Render(0, 0, cb, nullptr, false);
            const float wholeWidth = box->MarginBoxWidth();
            const float wholeMin = box->GetIntrinsicMinWidth();
            cb.SizeMode = kMeasure | TTovikContainingBlockContext::kSizeModeWidthsOnly;
            EXPECT_EQ(box->Render(0, 0, cb, nullptr, false), whole);
            EXPECT_EQ(box->MarginBoxWidth(), wholeWidth);
            EXPECT_EQ(box->GetIntrinsicMinWidth(), wholeMin);
        }
    }
}

TEST(TTovikRenderItem, RememberedLayoutsLeaveTheBoxesAsLayingOutAgainWould) {
    // Each page laid out without remembered layouts and within a pass: the same boxes, before the
    // pass ends (no box keeps a layout answered from memory as its last one) and after.
    const std::string words = "one two three four five six seven";
    const std::string pages[] = {
        Nest("<table><tr><td style='vertical-align:middle'>x</td><td>", "</td></tr></table>", 4, words),
        Nest("<table style='border-spacing:3px'><caption>c</caption><tr><td style='padding:2px'>", "</td></tr></table>",
             4, words),
        Nest("<div style='display:flex;align-items:baseline'><div style='padding-top:3px'>a</div><div>", "</div></div>",
             4, words),
        Nest("<div style='display:flex;flex-direction:column;align-items:center'><div style='width:50%'>",
             "</div></div>", 4, words),
        Nest("<div style='display:flex'><div style='margin:auto 0'>", "</div></div>", 4, words),
        // Rows whose rooms narrow level by level until the words wrap, measured for their widths
        // alone and answered in other rooms while the fit tests still pass; items holding floats.
        Nest("<div style='display:flex;padding:0 40px'><div>a b</div><div>", "</div></div>", 8, words),
        Nest("<div style='display:flex;max-width:90%'><div>a b</div><div>", "</div></div>", 4, words),
        Nest("<div style='display:flex'><div>a b</div><div><div style='float:left'>f g</div>", "</div></div>", 4,
             words),
        Nest("<div style='display:grid;grid-template-columns:auto 1fr'><div>a b</div><div>", "</div></div>", 4, words),
        Nest("<table><tr><td>x <span style='display:inline-block;margin-bottom:5px'>", "</span> y</td></tr></table>", 4,
             words),
        Nest("<table><tr><td><div style='float:left;width:30px'>f</div><div style='overflow:hidden'>",
             "</div></td></tr></table>", 4, words),
        Nest("<table><tr><td><div style='display:flex'><div style='display:grid'><div style='display:inline-block'>",
             "</div></div></div></td></tr></table>", 3, words),
        Nest("<div style=float:left><table><tr><td style=padding:0.3px><span style='display:inline-block;"
             "margin-bottom:3px'>",
             "</span> y</td></tr></table></div>", 3, words),
        Nest("<div style=display:inline-block>x ", "</div>", 4, "<div style='width:900px'>" + words + "</div>"),
        // Boxes limited by a percentage max-width or min-width, whose first layouts answer for wider
        // rooms and whose content before the limit applies only measures.
        Nest("<div style='display:inline-block;max-width:99%'>x ", "</div>", 4, words),
        Nest("<div style='float:left;max-width:60%;padding:0 3px'>x ", "</div>", 4, words),
        Nest("<span style='display:inline-block;min-width:30%'>x <div style='max-width:50%'>", "</div></span>", 3,
             words),
        // Shrunk levels whose first layouts answer in narrower rooms while their lines still fit:
        // plain, with paddings and a percentage min-width, and lines aligned to the right or centred.
        Nest("<div style='float:left'>x ", "</div>", 6, words),
        Nest("<div style='float:left;min-width:20%;padding:0 7px'>x ", "</div>", 5, words),
        Nest("<span style='display:inline-block;text-align:right'>x y ", "</span>", 5, words),
        Nest("<div style='float:left;text-align:center'>x y ", "</div>", 5, words),
        Nest("<div style='position:relative'><div style=position:absolute><span style=display:inline-block>"
             "<div style='float:right;padding:0.5px'>",
             "</div></span></div></div>", 3, words),
        // Auto main margins move a baseline-aligned item after its layout: its baselines are asked for
        // again with other margins than the remembered layout gave.
        Nest("<table><tr><td><div style='display:flex;align-items:baseline'><div style='margin-left:auto;"
             "padding-top:5px'>a b</div><div style='display:flex;align-items:baseline'>"
             "<div style='margin-left:auto;font-size:20px'>c</div><div>",
             "</div></div></div></td></tr></table>", 3, words),
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> plain = TTovikDocument::CreateFromString(page, &container, "", "");
        const std::unique_ptr<TTovikDocument> remembered = TTovikDocument::CreateFromString(page, &container, "", "");
        const std::string expected = RootLayout(*plain, false).first;
        ASSERT_FALSE(expected.empty());
        const auto [laidOut, ended] = RootLayout(*remembered, true);
        EXPECT_EQ(laidOut, expected);
        EXPECT_EQ(ended, expected);
    }
}

TEST(TTovikRenderItem, EndingThePassLaysOutABoxLeftWithARememberedLayout) {
    // Measuring layouts at 300, 500 and 300 again with nothing after them: the last is answered
    // from memory, so the content is still the one laid out at 500 until the pass ends.
    const std::string page = Nest("<table><tr><td>", "</td></tr></table>", 3, "one two three four five six seven");
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> plain = TTovikDocument::CreateFromString(page, &container, "", "");
    const std::unique_ptr<TTovikDocument> remembered = TTovikDocument::CreateFromString(page, &container, "", "");
    constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;
    const std::string expected = RootLayout(*plain, false, {300, 500, 300}, kMeasure).first;
    const auto [laidOut, ended] = RootLayout(*remembered, true, {300, 500, 300}, kMeasure);
    EXPECT_NE(laidOut, expected);
    EXPECT_EQ(ended, expected);
}

TEST(TTovikRenderItem, ALayoutThatReadAPercentageOfAHeightIsRememberedForThatHeight) {
    // The root measured at one width in two auto heights, each page with a percentage of a height
    // below a box of auto height. A table takes its min-height of the height offered whatever its
    // type: the second layout is laid out again, not answered from the first. A column item's
    // min-height and a relative offset resolve to nothing there and read none of it. Either way
    // the boxes stand as without remembered layouts. A table's cells answered from memory are
    // aligned in their rows only when the pass ends, so that until then the root and the table
    // stand as without remembered layouts, and everything once the pass has ended. A table whose
    // min-height was counted as a percentage of the room alone left the root at the first
    // layout's height (133 where 73).
    struct TCase {
        const char* page;
        bool cellsAlignedAtTheEnd;
    };
    const TCase cases[] = {
        {"<div style='display:flex;flex-direction:column'><div style='min-height:50%'>a</div></div>", false},
        {"<div><div style='position:relative;top:10%'>a</div></div>", false},
        {"<table style='min-height:20%'></table>", false},
        {"<table style='min-height:20%'><tr><td>a</td></tr></table>", true},
        {"<div style='display:flex'><table style='min-height:20%'><tr><td>a</td></tr></table></div>", true},
    };
    constexpr uint32_t kMeasure = TTovikContainingBlockContext::kSizeModeMeasure;
    const auto layOut = [](TTovikDocument& doc, bool remember) {
        if (doc.RenderTreeDirty)
            doc.RebuildRenderTree();
        std::optional<TTovikLayoutPass> pass;
        if (remember)
            pass.emplace();
        for (const float height : {600.0f, 300.0f}) {
            TTovikContainingBlockContext cb = Containing(800, height, cbcAuto);
            cb.SizeMode = kMeasure;
            doc.RootRender->Render(0, 0, cb, nullptr, false);
        }
        return DumpLayout(doc);
    };
    // The dump's lines down to the table's.
    const auto outerBoxes = [](const std::string& dump) {
        return dump.substr(0, dump.find('\n', dump.find("table ")));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> plain = TTovikDocument::CreateFromString(c.page, &container, "", "");
        const std::unique_ptr<TTovikDocument> remembered = TTovikDocument::CreateFromString(c.page, &container, "", "");
        const std::string expected = layOut(*plain, false);
        ASSERT_FALSE(expected.empty());
        const std::string laidOut = layOut(*remembered, true);
        if (c.cellsAlignedAtTheEnd)
            EXPECT_EQ(outerBoxes(laidOut), outerBoxes(expected));
        else
            EXPECT_EQ(laidOut, expected);
        remembered->RootRender->EndLayoutPass();
        EXPECT_EQ(DumpLayout(*remembered), expected);
    }
}

TEST(TTovikRenderItem, TheLimitsOfTheBoxOfferingARoomMakeNoNewLayout) {
    // The box "m" measured in the same room offered by a box without limits and by boxes limited
    // by a max-width and min-width (a flex column measures its items before and after its
    // percentage max-width applies): the limits are those of the box offering the room, which "m"
    // never reads, so that the later measures are answered from memory without laying its image
    // out again, and its layout after them stands as without remembered layouts.
    const std::string page = "<div id=m style='display:flow-root'><img src=a.png> " +
                             Nest("<div style='display:flex;flex-direction:column'><div>a b</div><div>", "</div></div>",
                                  3, "one two three four") +
                             "</div>";
    // The image's layouts after the first measure, and the dump after the last layout.
    const auto layOut = [&page](bool remember) {
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml(page, container);
        TTovikRenderItem* box = BoxOf(*doc, "m");
        std::optional<TTovikLayoutPass> pass;
        if (remember)
            pass.emplace();
        std::optional<int> first;
        for (const TTovikTypedPixel limit :
             {TTovikTypedPixel::Create(0, cbcNone), TTovikTypedPixel::Create(700, cbcPercentage),
              TTovikTypedPixel::Create(300, cbcAbsolute)}) {
            TTovikContainingBlockContext cb = Containing(800, 600, cbcAuto);
            cb.MaxWidth = limit;
            cb.MinWidth = limit;
            cb.SizeMode = TTovikContainingBlockContext::kSizeModeMeasure;
            box->Render(0, 0, cb, nullptr, false);
            if (!first)
                first = container.ImageSizeCalls;
        }
        const int imageLayouts = container.ImageSizeCalls - *first;
        box->Render(0, 0, Containing(800, 600, cbcAuto), nullptr, false);
        std::string dump = DumpLayout(*doc);
        doc->RootRender->EndLayoutPass();
        return std::make_pair(imageLayouts, dump);
    };
    const auto [plainImageLayouts, expected] = layOut(false);
    const auto [imageLayouts, laidOut] = layOut(true);
    EXPECT_EQ(plainImageLayouts, 2);
    EXPECT_EQ(imageLayouts, 0);
    EXPECT_EQ(laidOut, expected);
}

TEST(TTovikRenderItem, AutoMarginsInTheParentWidth) {
    struct TCase {
        const char* margins;
        uint8_t parentAlign; // index in "left;right;center;justify;-webkit-center;-webkit-left;-webkit-right"
        float width, left, right, answer;
    };
    const TCase cases[] = {
        {"0 auto", 0, 200, 150, 150, 150},     {"10px", 6, 200, 300, 0, 300},
        {"10px", 5, 200, 0, 300, 0},           {"0 10px 0 auto", 0, 200, 290, 10, 290},
        {"0 400px 0 auto", 0, 200, 0, 400, 0}, {"0 auto 0 10px", 0, 200, 10, 290, 0},
        {"0 auto", 4, 600, 0, 0, 0},           {"10px", 0, 200, 10, 10, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.margins << " align " << int(c.parentAlign) << " width " << c.width);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string(R"(<div id="parent"><div id="box" style="height:1px;width:)") +
                           std::to_string(c.width) + "px;margin:" + c.margins + R"("></div></div>)",
                       container);
        BoxOf(*doc, "parent")->Element->CssW().TextAlign = c.parentAlign;
        TTovikRenderItem* box = BoxOf(*doc, "box");
        box->CalcOutlines(500);
        EXPECT_EQ(box->CalcAutoMargins(500), c.answer);
        EXPECT_EQ(box->Margins.Left, c.left);
        EXPECT_EQ(box->Margins.Right, c.right);
    }
}

TEST(TTovikRenderItem, OutlinesRelativeShiftAndCollapsePredicates) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        TTovikDocument::CreateFromString(R"(<div id="flex"><div id="box" style="margin:10%;padding:5%;)"
                                         R"(position:relative;left:10%;bottom:4px"></div></div>)",
                                         &container, "", "");
    TTovikRenderItem* box = BoxOf(*doc, "box");
    // Percentages resolve against 0 until the first layout.
    EXPECT_EQ(box->Margins.Left, 0);
    const TTovikContainingBlockContext cb = Containing(200, 100);
    box->Render(0, 0, cb, nullptr, false);
    EXPECT_EQ(box->Margins.Top, 20);
    EXPECT_EQ(box->Paddings.Left, 10);
    // An exact size keeps the outlines as they are.
    box->Render(0, 0, Containing(400, 100).NewWidth(400, TTovikContainingBlockContext::kSizeModeExactWidth), nullptr,
                false);
    EXPECT_EQ(box->Margins.Top, 20);
    // The relative offset applies once per layout.
    box->Render(0, 0, cb, nullptr, false);
    const TTovikPosition laidOut = box->Pos;
    box->ApplyRelativeShift(cb);
    box->ApplyRelativeShift(cb);
    EXPECT_EQ(box->Pos.X, laidOut.X + 20);
    EXPECT_EQ(box->Pos.Y, laidOut.Y - 4);
    box->Render(0, 0, cb, nullptr, false);
    box->ApplyRelativeShift(cb);
    EXPECT_EQ(box->Pos.X, laidOut.X + 20);
    // A flex item starts a block formatting context: neither of its margins collapses with its
    // children's.
    EXPECT_FALSE(box->CollapseTopMargin()); // padding
    box->Paddings = {};
    EXPECT_TRUE(box->CollapseTopMargin());
    EXPECT_TRUE(box->CollapseBottomMargin());
    BoxOf(*doc, "flex")->Element->CssW().Display = tdFlex;
    EXPECT_TRUE(box->IsFlexItem());
    EXPECT_FALSE(box->CollapseTopMargin());
    EXPECT_FALSE(box->CollapseBottomMargin());
}

TEST(TTovikRenderItem, PercentagesOfAHeightThatWaitsOnContentResolveToNothing) {
    // The box x (one 16px line) in a parent of auto height, whose height waits on its content,
    // and in one of 200px. A percentage min-height of the auto height sets no minimum, in a block
    // as in a flex column; a percentage top or bottom of it is taken as auto (the other offset
    // then applies). The page is 600px high, whose percentages they took before.
    struct TCase {
        const char* parent;
        const char* style;
        float y;
        float height;
    };
    const TCase cases[] = {
        {"", "min-height:50%", 0, 16},
        {"display:flex;flex-direction:column", "min-height:50%", 0, 16},
        {"display:flex;flex-direction:column", "min-height:calc(50% + 10px)", 0, 16},
        {"height:200px", "min-height:50%", 0, 100},
        {"display:flex;flex-direction:column;height:200px", "min-height:50%", 0, 100},
        {"display:flex;flex-direction:column", "min-height:20px", 0, 20},
        {"", "position:relative;top:10%", 0, 16},
        {"", "position:relative;bottom:10%", 0, 16},
        {"", "position:relative;top:10%;bottom:5px", -5, 16},
        {"", "position:relative;top:calc(10% + 2px)", 0, 16},
        {"", "position:relative;top:3px;bottom:10%", 3, 16},
        {"height:200px", "position:relative;top:10%", 20, 16},
        {"height:200px", "position:relative;bottom:10%", -20, 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " | " + c.style);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml("<!DOCTYPE html><body style='margin:0'><div style='" + std::string(c.parent) +
                           "'><div id=x style='" + c.style + "'>a</div></div>",
                       container);
        const TTovikRenderItem* box = BoxOf(*doc, "x");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Pos.Y, c.y);
        EXPECT_EQ(box->Pos.Height, c.height);
    }
}

TEST(TTovikRenderItem, ContainingBlockOfferedToTheContent) {
    struct TCase {
        const char* style;
        TTovikContainingBlockContext cb;
        TTovikTypedPixel width, renderWidth, height, minWidth;
    };
    const TTovikTypedPixel none = TTovikTypedPixel::Create(0, cbcNone);
    const TCase cases[] = {
        // An auto width still carries the room left inside the outlines.
        {"padding:10px", Containing(500, 300), {480, cbcAuto}, {480, cbcAuto}, {280, cbcAuto}, none},
        {"width:300px;aspect-ratio:2",
         Containing(500, 300),
         {300, cbcAbsolute},
         {300, cbcAbsolute},
         {150, cbcAbsolute},
         none},
        {"width:50%;height:50%",
         Containing(500, 300, cbcAuto),
         {250, cbcPercentage},
         {250, cbcPercentage},
         {300, cbcAuto},
         none},
        {"width:100px;padding:10px;box-sizing:border-box;min-width:60px",
         Containing(500, 300),
         {100, cbcAbsolute},
         {80, cbcAbsolute},
         {280, cbcAuto},
         {40, cbcAbsolute}},
        {"width:100px",
         Containing(500, 300).NewWidth(500, TTovikContainingBlockContext::kSizeModeExactWidth),
         {500, cbcAbsolute},
         {500, cbcAbsolute},
         {300, cbcAuto},
         none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = TTovikDocument::CreateFromString(
            std::string(R"(<div><div id="box" style=")") + c.style + R"("></div></div>)", &container, "", "");
        TTovikRenderItem* box = BoxOf(*doc, "box");
        box->CalcOutlines(c.cb.Width.Value);
        TTovikContainingBlockContext ret;
        box->CalculateContainingBlockContext(ret, c.cb);
        EXPECT_EQ(ret.ContextIndex, c.cb.ContextIndex + 1);
        for (auto [got, want] : {std::pair{ret.Width, c.width}, std::pair{ret.RenderWidth, c.renderWidth},
                                 std::pair{ret.Height, c.height}, std::pair{ret.MinWidth, c.minWidth}}) {
            EXPECT_EQ(got.ValueType, want.ValueType);
            EXPECT_EQ(got.Value, want.Value);
        }
    }
}

TEST(TTovikRenderItem, AbsoluteBoxesArePlacedOnEitherAxisByOneRule) {
    // Each row names the start offset, end offset and size of one axis, with the margins; the box is
    // placed once on the horizontal and once on the vertical axis of a 400 x 400 containing block.
    // Its content is a 50 x 50 block, so its size from the normal flow is 50 either way.
    struct TCase {
        const char *start, *end, *size, *margins, *max;
        float pos, extent, marginStart, marginEnd;
        const char* axes; // the axes the row holds for: x, y or both
    };
    const TCase cases[] = {
        {"10px", "auto", "auto", "5px", "none", 15, 50, 5, 5, "xy"},
        {"auto", "10px", "auto", "0", "none", 340, 50, 0, 0, "xy"},
        {"auto", "auto", "auto", "5px", "none", 5, 50, 5, 5, "xy"},
        {"10%", "20px", "auto", "auto", "none", 40, 340, 0, 0, "xy"},
        {"10px", "20px", "auto", "auto", "100px", 145, 100, 135, 135, "xy"},
        {"10px", "20px", "100px", "auto", "none", 145, 100, 135, 135, "xy"},
        {"10px", "20px", "500px", "auto", "none", 10, 500, 0, -130, "x"},
        {"10px", "20px", "500px", "auto", "none", -55, 500, -65, -65, "y"},
        {"10px", "auto", "100px", "0", "none", 10, 100, 0, 0, "xy"},
        {"auto", "10px", "100px", "0", "none", 290, 100, 0, 0, "xy"},
        {"auto", "auto", "100px", "auto", "none", 0, 100, 0, 0, "xy"},
    };
    for (const TCase& c : cases)
        for (bool horizontal : {true, false}) {
            if (std::string_view(c.axes).find(horizontal ? 'x' : 'y') == std::string_view::npos)
                continue;
            const std::string axis = horizontal ? "left" : "top";
            const std::string style =
                (horizontal ? "left:" : "top:") + std::string(c.start) + (horizontal ? ";right:" : ";bottom:") + c.end +
                (horizontal ? ";width:" : ";height:") + c.size + (horizontal ? ";margin-left:" : ";margin-top:") +
                c.margins + (horizontal ? ";margin-right:" : ";margin-bottom:") + c.margins +
                (horizontal ? ";max-width:" : ";max-height:") + c.max;
            SCOPED_TRACE(style);
            TFakeContainer container;
            const std::unique_ptr<TTovikDocument> doc =
                LayoutHtml(R"(<body style="margin:0"><div style="position:relative;width:400px;height:400px">)"
                           R"(<div id="p" style="position:absolute;)" +
                               style + R"("><div style="width:50px;height:50px"></div></div></div>)",
                           container);
            const TTovikRenderItem* box = BoxOf(*doc, "p");
            EXPECT_EQ(horizontal ? box->Pos.X : box->Pos.Y, c.pos);
            EXPECT_EQ(horizontal ? box->Pos.Width : box->Pos.Height, c.extent);
            EXPECT_EQ(horizontal ? box->Margins.Left : box->Margins.Top, c.marginStart);
            EXPECT_EQ(horizontal ? box->Margins.Right : box->Margins.Bottom, c.marginEnd);
        }
}

TEST(TTovikRenderItem, FixedBoxesStackingOrderAndDocumentSize) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<body style="margin:0"><div id="scroller" style="overflow:auto;height:100px">)"
        R"(<div style="height:500px"></div>)"
        R"(<div id="fixed" style="position:fixed;top:900px;left:20px;width:30px;height:40px;z-index:2"></div></div>)"
        R"(<div id="a" style="position:absolute;z-index:-1"></div><div id="r" style="position:relative;z-index:0"></div>)"
        R"(<div id="b" style="position:absolute;z-index:2"></div>)"
        R"(<div style="overflow:hidden;height:50px"><div id="inner" style="overflow:scroll;height:20px">)"
        R"(<div style="height:300px"></div></div><div style="height:900px"></div></div>)",
        container);
    const TTovikRenderItem* fixed = BoxOf(*doc, "fixed");
    EXPECT_EQ(fixed->Pos.X, 20);
    EXPECT_EQ(fixed->Pos.Y, 900);
    ASSERT_EQ(doc->FixedBoxes.size(), 1u);
    EXPECT_EQ(doc->FixedBoxes[0].Y, 900);
    EXPECT_EQ(doc->FixedBoxes[0].Height, 40);
    // z-indexes -1, 0, 2, 2: equal ones in their order of registration; the relative box is listed.
    const auto* root = static_cast<const TTovikRenderItem*>(doc->RootRender.get());
    ASSERT_NE(root->PositionedBoxes, nullptr);
    std::string order;
    for (const TTovikRenderItem* box : *root->PositionedBoxes)
        order += box->Element->GetAttr("id", "?") + " ";
    EXPECT_EQ(order, "a r fixed b ");
    // Neither the fixed box nor the content of the scroller and of the clipping box extends the
    // page; the scroll boxes, the inner one too, get their views.
    const TTovikSize size = LayoutDocument(*doc);
    EXPECT_EQ(size.Width, 800);
    EXPECT_EQ(size.Height, 150);
    for (auto [id, content] : {std::pair{"scroller", 500.0f}, std::pair{"inner", 300.0f}}) {
        SCOPED_TRACE(id);
        const TTovikRenderItem* box = BoxOf(*doc, id);
        ASSERT_NE(box->ScrollView, nullptr);
        EXPECT_EQ(box->ScrollView->ContentSize.Height, content);
        EXPECT_EQ(box->ScrollView->Viewport.Height, box->Pos.Height);
    }
}

TEST(TTovikRenderItem, RedrawBoxOfARotatedBox) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<body style="margin:0"><div id="box" style="width:100px;height:50px;padding:5px"></div>)", container);
    TTovikRenderItem* box = BoxOf(*doc, "box");
    TTovikCssProperties& css = box->Element->CssW();
    css.RareW().TransformOps.push_back({2, {}, {}, {90, 0, 0, 0, 0, 0}});
    css.RareW().TransformOriginX = css.RareW().TransformOriginY = TTovikCssLength::Create(50, cssUnitsPercentage);
    // The border box 110 x 60 turned about its centre (55, 30) covers x 25 to 85 and y -25 to 85.
    TTovikPosition redraw{55, 30, 0, 0};
    box->GetRedrawBox(redraw, 0, 0);
    EXPECT_NEAR(redraw.X, 25, 1e-3);
    EXPECT_NEAR(redraw.Y, -25, 1e-3);
    EXPECT_NEAR(redraw.Width, 60, 1e-3);
    EXPECT_NEAR(redraw.Height, 110, 1e-3);
    // A scale of 0 paints nothing.
    css.RareW().TransformOps = {{1, {}, {}, {0, 0, 0, 0, 0, 0}}};
    TTovikPosition none{1, 2, 3, 4};
    box->GetRedrawBox(none, 0, 0);
    EXPECT_EQ(none.X, 1);
    EXPECT_EQ(none.Width, 3);
}

TEST(TTovikRenderItem, BoxesInsideATableCountFromTheTable) {
    // Row groups, rows and cells hold Pos in their table's content coordinates: the offset of a box in
    // a cell, and the cell's document position, skip the row and the row group.
    TElementTree tree;
    const auto element = [&](TTovikElement* parent, TTovikDisplay display, TTovikElementPosition position) {
        TTovikHtmlTag* tag = tree.Tag(parent, "x");
        tag->CssW().Display = display;
        tag->CssW().Position = position;
        return tag;
    };
    TTovikHtmlTag* rootElement = element(nullptr, tdBlock, epStatic);
    TTovikHtmlTag* holder = element(rootElement, tdBlock, epRelative);
    TTovikHtmlTag* table = element(holder, tdTable, epStatic);
    TTovikHtmlTag* group = element(table, tdTableRowGroup, epStatic);
    TTovikHtmlTag* row = element(group, tdTableRow, epStatic);
    TTovikHtmlTag* cell = element(row, tdTableCell, epStatic);
    TTovikHtmlTag* absolute = element(cell, tdBlock, epAbsolute);
    const auto add = [](TTovikRenderNode* parent, TTovikElement* e, TTovikPosition pos) {
        auto box = std::make_unique<TTovikRenderItem>(e);
        box->Pos = pos;
        return static_cast<TTovikRenderItem*>(parent != nullptr ? parent->AddChild(std::move(box)) : box.release());
    };
    std::unique_ptr<TTovikRenderItem> root(add(nullptr, rootElement, {0, 0, 800, 600}));
    TTovikRenderItem* holderBox = add(root.get(), holder, {8, 8, 784, 500});
    holderBox->Paddings.Left = 2;
    TTovikRenderItem* tableBox = add(holderBox, table, {10, 20, 300, 200});
    TTovikRenderItem* groupBox = add(tableBox, group, {0, 5, 300, 100});
    TTovikRenderItem* rowBox = add(groupBox, row, {0, 30, 300, 40});
    TTovikRenderItem* cellBox = add(rowBox, cell, {3, 31, 50, 40});
    TTovikRenderItem* box = add(cellBox, absolute, {1, 1, 10, 10});
    const TTovikPointF offset = holderBox->ElementStaticOffset(box);
    EXPECT_EQ(offset.X, 3 + 10 + 2);
    EXPECT_EQ(offset.Y, 31 + 20);
    const TTovikPosition cellPos = cellBox->AbsolutePos();
    EXPECT_EQ(cellPos.X, 3 + 10 + 8);
    EXPECT_EQ(cellPos.Y, 31 + 20 + 8);
    EXPECT_EQ(box->AbsolutePos().Y, 1 + 31 + 20 + 8);
}

TEST(TTovikRenderItem, APositionedBoxInACaptionStartsEachLayoutFromItsStaticPosition) {
    // A caption outside a table is never laid out, and neither is the positioned box inside. Its
    // fixed box is placed at its static position, the body's content edge at 8,8 in the page (or
    // where its offsets and auto margins in the 800 px viewport put it), on every layout of the
    // page, and not moved on by the body's offset once more on each next one; an absolute box stays
    // at its parent's origin. Every layout leaves the tree as the first.
    struct TCase {
        const char* Html;
        float X;
        float Y;
    };
    for (
        const TCase& c : std::initializer_list<TCase>{
            {R"(<div style="display:table-caption"><d id="p" style="position:fixed">)", 8, 8},
            {R"(<div style="display:table-cell"><div style="display:table-caption"><div id="p" style="position:fixed">)",
             8, 8},
            {R"(<table style="display:table-cell"><caption><d id="p" style="position:fixed">)", 8, 8},
            {R"(<div style="display:table-caption"><d id="p" style="position:fixed;left:20px;top:30px">)", 20, 30},
            {R"(<div style="display:table-caption"><d id="p" style="position:fixed">word <b>x</b></d>)", 8, 8},
            {R"(<div style="display:table-caption"><d id="p" style="position:fixed;left:0;right:0;width:100px;)"
             R"(margin:auto">word)",
             350, 8},
            {R"(<table><caption><d id="p" style="position:fixed">)", 8, 8},
            {R"(<div><d id="p" style="position:fixed">)", 8, 8},
            {R"(<div style="display:table-caption"><d id="p" style="position:absolute">)", 0, 0},
            {R"(<table><caption><d id="p" style="position:absolute">)", 0, 0},
        }) {
        SCOPED_TRACE(c.Html);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml(c.Html, container, 318);
        const std::string first = DumpLayout(*doc);
        for (int layout = 1; layout <= 3; ++layout) {
            SCOPED_TRACE(layout);
            if (layout > 1) {
                LayoutDocument(*doc, 318);
                EXPECT_EQ(DumpLayout(*doc), first);
            }
            const TTovikRenderItem* box = BoxOf(*doc, "p");
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Pos.X, c.X);
            EXPECT_EQ(box->Pos.Y, c.Y);
        }
    }
}

} // namespace
