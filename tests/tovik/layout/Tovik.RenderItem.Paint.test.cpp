#include "Tovik.RenderItem.h"

#include "CallRecord.h"
#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

// A page laid out over a recording container, painted by the document (the root element, then the
// root box's stacking context) and hit-tested at its root box.
class TPage {
public:
    explicit TPage(std::string_view html) : m_doc(LayoutHtml(html, m_container)) {}

    TTovikDocument& Doc() { return *m_doc; }
    TTovikRenderItem& Root() { return static_cast<TTovikRenderItem&>(*m_doc->RootRender); }

    // The calls of one paint at the offset (within the clip), fills shown as "fill " and their
    // colour's name.
    std::vector<std::string> Paint(float x = 0, float y = 0, const TTovikPosition* clip = nullptr) {
        m_container.Calls.clear();
        m_doc->Draw(1, x, y, clip);
        std::vector<std::string> calls;
        for (const std::string& call : m_container.Calls)
            calls.push_back(Short(call));
        return calls;
    }
    // Only the fills of one paint.
    std::vector<std::string> Fills(float x = 0, float y = 0, const TTovikPosition* clip = nullptr) {
        std::vector<std::string> fills;
        for (const std::string& call : Paint(x, y, clip))
            if (call.starts_with("fill "))
                fills.push_back(call.substr(5));
        return fills;
    }
    // The id of the element hit at the document point (and client point); "-" for an element
    // without id, "" for none.
    std::string Hit(float x, float y) { return Hit(x, y, x, y); }
    std::string Hit(float x, float y, float clientX, float clientY) {
        const TTovikElement* hit = Root().GetElementByPoint(nullptr, nullptr, x, y, clientX, clientY);
        return hit == nullptr ? "" : std::string(hit->GetAttr("id", "-"));
    }
    // The calls of the last paint as recorded.
    const TCalls& RawCalls() const { return m_container.Calls; }
    TTovikRenderItem* Box(std::string_view id) {
        for (const std::unique_ptr<TTovikElement>& element : m_doc->Elements)
            if (element->GetAttr("id", "") == id)
                return static_cast<TTovikRenderItem*>(element->GetRenderItem());
        return nullptr;
    }

private:
    static std::string Short(const std::string& call) {
        static const std::pair<const char*, const char*> kNames[] = {
            {"#FF0000FF", "red"},  {"#00FF00FF", "lime"},    {"#0000FFFF", "blue"},  {"#FFFF00FF", "yellow"},
            {"#00FFFFFF", "aqua"}, {"#FF00FFFF", "fuchsia"}, {"#808080A0", "thumb"},
        };
        if (!call.starts_with("DrawSolidFill("))
            return call;
        const std::string colour = call.substr(call.rfind('#'), 9);
        for (const auto& [hex, name] : kNames)
            if (colour == hex)
                return std::string("fill ") + name;
        return "fill " + colour;
    }

    TRecordingContainer m_container;
    std::unique_ptr<TTovikDocument> m_doc;
};

constexpr const char* kBody = "<body style='margin:0'>";
// A box of 100 x 100 at the page's top left corner of the colour, with more style.
std::string Square(std::string_view id, std::string_view colour, std::string_view style = "") {
    return "<div id='" + std::string(id) + "' style='width:100px;height:100px;background:" + std::string(colour) + ";" +
           std::string(style) + "'></div>";
}

TEST(TTovikRenderItemPaint, StackingOrderAndHitsMirrorIt) {
    struct TCase {
        const char* name;
        std::string html;
        TCalls fills;
        const char* hit; // at (50, 50)
    };
    const std::string absolute = "position:absolute;top:0;left:0;";
    const TCase cases[] = {
        {"z-indexes 1, -1, 0 around blocks, floats and inlines",
         std::string(kBody) + Square("z1", "red", absolute + "z-index:1") +
             Square("zm1", "lime", absolute + "z-index:-1") + Square("z0", "blue", absolute + "z-index:0") +
             Square("float", "aqua", "float:left") + Square("block", "yellow") +
             Square("inline", "fuchsia", "display:inline-block"),
         {"lime", "yellow", "aqua", "fuchsia", "blue", "red"},
         "z1"},
        {"equal z-indexes in registration order",
         std::string(kBody) + Square("first", "red", absolute + "z-index:3") +
             Square("second", "lime", absolute + "z-index:3"),
         {"red", "lime"},
         "second"},
        {"equal z-indexes in tree order across subtrees, between other z-indexes",
         std::string(kBody) + "<div><div>" + Square("deep", "red", absolute + "z-index:2") + "</div></div>" +
             Square("high", "yellow", absolute + "z-index:3") + Square("low", "aqua", absolute + "z-index:1") +
             "<div>" + Square("inner", "lime", absolute + "z-index:2") + "</div>" +
             Square("last", "blue", absolute + "z-index:2"),
         {"aqua", "red", "lime", "blue", "yellow"},
         "high"},
        {"the topmost box is hit, not the last in tree order",
         std::string(kBody) + Square("top", "red", absolute + "z-index:2") +
             Square("below", "lime", absolute + "z-index:1"),
         {"lime", "red"},
         "top"},
        {"negative z-indexes ascending, under the blocks",
         std::string(kBody) + Square("m1", "red", absolute + "z-index:-1") +
             Square("m3", "lime", absolute + "z-index:-3") + Square("m2", "blue", absolute + "z-index:-2") +
             Square("block", "yellow"),
         {"lime", "blue", "red", "yellow"},
         "block"},
        {"z-index auto and 0 in tree order",
         std::string(kBody) + Square("auto1", "red", absolute) + Square("zero", "lime", absolute + "z-index:0") +
             Square("auto2", "blue", absolute),
         {"red", "lime", "blue"},
         "auto2"},
        {"a nested stacking context keeps its z-indexes inside it",
         std::string(kBody) + "<div id='context' style='position:relative;z-index:1'>" +
             Square("inside", "red", absolute + "z-index:100") + Square("under", "lime", absolute + "z-index:-5") +
             "</div>" + Square("sibling", "blue", absolute + "z-index:2"),
         {"lime", "red", "blue"},
         "sibling"},
        {"positioned boxes in table cells, painted in the table's order",
         std::string(kBody) + "<table style='border-spacing:0'><tr><td style='padding:0'>" +
             Square("cell1", "red", absolute + "z-index:3") + "</td><td style='padding:0'>" +
             Square("cell2", "lime", absolute + "z-index:1") + "</td></tr></table>" +
             Square("above", "blue", absolute + "z-index:4"),
         {"lime", "red", "blue"},
         "above"},
        {"inline content in a table cell is hit above the floats and blocks beside it",
         std::string(kBody) + "<table style='border-spacing:0'><tr><td id='cell' style='padding:0'>" +
             Square("float", "lime", "float:left;margin-right:-100px") +
             "<a id='link' style='display:inline-block;width:100px;height:100px;background:red'></a>" +
             "</td></tr></table>",
         {"lime", "red"},
         "link"},
        {"a positioned box in a table cell holds the point above the cell",
         std::string(kBody) + "<table style='border-spacing:0'><tr><td id='cell' style='padding:0'>" +
             Square("inside", "red", "position:relative;z-index:1") + "</td></tr></table>" +
             Square("under", "lime", absolute + "z-index:0"),
         {"lime", "red"},
         "inside"},
        {"a positioned table cell paints whole in its layer, with the positioned boxes it holds",
         std::string(kBody) + "<table style='border-spacing:0'><tr><td style='padding:0;position:relative;" +
             "z-index:2;background:yellow'>" + Square("flow", "blue") + Square("held", "red", absolute + "z-index:-1") +
             "</td></tr></table>" + Square("between", "lime", absolute + "z-index:1"),
         {"lime", "yellow", "red", "blue"},
         "flow"},
        {"a relative table row paints the absolute box in its cell, which holds the point",
         std::string(kBody) + "<table style='border-spacing:0'><tr style='position:relative'><td style='padding:0'>" +
             Square("flow", "yellow") + Square("held", "red", absolute) + "</td></tr></table>",
         {"yellow", "red"},
         "held"},
        {"a relative table row with a z-index paints the boxes it holds in its layer",
         std::string(kBody) + "<table style='border-spacing:0'><tr style='position:relative;z-index:2'>" +
             "<td style='padding:0'>" + Square("flow", "yellow") + Square("held", "red", absolute + "z-index:-1") +
             "</td></tr></table>" + Square("between", "lime", absolute + "z-index:1"),
         {"yellow", "lime", "red"},
         "held"},
        {"a relative row group paints its absolute boxes in tree order among the layers of z-index 0",
         std::string(kBody) + Square("under", "lime", absolute) +
             "<table style='border-spacing:0'><tbody style='position:relative'><tr><td style='padding:0'>" +
             Square("flow", "yellow") + Square("held", "red", absolute) + "</td></tr></tbody></table>" +
             Square("above", "blue", absolute + "z-index:1;left:60px"),
         {"yellow", "lime", "red", "blue"},
         "held"},
        {"a relative row group with a z-index paints the boxes it holds in its layer",
         std::string(kBody) + "<table style='border-spacing:0'><tbody style='position:relative;z-index:2'><tr>" +
             "<td style='padding:0'>" + Square("flow", "yellow") + Square("held", "red", absolute + "z-index:-1") +
             "</td></tr></tbody></table>" + Square("between", "lime", absolute + "z-index:1"),
         {"yellow", "lime", "red"},
         "held"},
        {"a positioned cell in a relative row paints once, in the row's layer",
         std::string(kBody) + "<table style='border-spacing:0'><tr style='position:relative;z-index:1'>" +
             "<td style='padding:0;position:relative;background:yellow'>" + Square("flow", "blue") +
             Square("held", "red", absolute) + "</td></tr></table>" + Square("under", "lime", absolute),
         {"lime", "yellow", "blue", "red"},
         "held"},
        {"a positioned cell in a relative row without a z-index paints once, in the row's layer",
         std::string(kBody) + Square("under", "lime", absolute) +
             "<table style='border-spacing:0'><tr style='position:relative'>" +
             "<td style='padding:0;position:relative;background:yellow'>" + Square("flow", "blue") +
             Square("held", "red", absolute) + "</td></tr></table>",
         {"lime", "yellow", "blue", "red"},
         "held"},
        {"a positioned box inside an opacity group paints in the group",
         std::string(kBody) + "<div id='group' style='opacity:0.5'>" + Square("inner", "red", absolute + "z-index:2") +
             "</div>" + Square("outer", "lime", absolute + "z-index:1"),
         {"red", "lime"},
         "outer"},
        {"an opacity group stacks the positioned boxes inside it",
         std::string(kBody) + "<div id='group' style='opacity:0.5'>" + Square("under", "red", absolute + "z-index:-1") +
             Square("base", "yellow") + "</div>",
         {"red", "yellow"},
         "base"},
        {"a box without visibility neither paints nor holds a point",
         std::string(kBody) + Square("under", "red") + Square("hidden", "lime", absolute + "visibility:hidden"),
         {"red"},
         "under"},
        {"scale(0) neither paints nor holds a point",
         std::string(kBody) + Square("under", "red") + Square("flat", "lime", absolute + "transform:scale(0)"),
         {"red"},
         "under"},
        {"a transform that cannot be inverted paints but holds no point",
         std::string(kBody) + Square("under", "red") + Square("tiny", "lime", absolute + "transform:scale(0.00001)"),
         {"red", "lime"},
         "under"},
        {"the clip of overflow hidden keeps points out",
         std::string(kBody) + Square("under", "red") +
             "<div style='position:absolute;top:0;left:0;width:10px;"
             "height:10px;overflow:hidden'>" +
             Square("clipped", "lime") + "</div>",
         {"red", "lime"},
         "under"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPage page(c.html);
        EXPECT_EQ(page.Fills(), c.fills);
        EXPECT_EQ(page.Hit(50, 50), c.hit);
    }
}

// n absolutely positioned siblings of n z-indexes, given in a scrambled order: each z-index's
// layer goes to its own box, so the walks of a paint visit a number of children in proportion to
// n, and a point query walks down only to the boxes near the point, whatever n. A walk of every
// child per z-index (n squared visits) stops the test at its first page; the pages grow only while
// each stays within the budget.
TEST(TTovikRenderItemPaint, ManyZIndexesCostTheBoxesNotTheirProduct) {
    constexpr int kMaxVisitsPerBox = 16;
    // The children a query visits at any n: those on the way to the boxes near the point, and the
    // in-flow content.
    constexpr int kMaxHitVisits = 32;
    for (int n = 64; n <= 2048; n *= 2) {
        SCOPED_TRACE(testing::Message() << n << " boxes");
        // Box i (z-index zOf(i)) is a 10 px square in rows of 50; its colour tells its z-index.
        const auto zOf = [n](int i) { return (i * 37 + 11) % n; };
        std::string html = kBody;
        for (int i = 0; i < n; ++i) {
            const int z = zOf(i);
            html += "<div id='b" + std::to_string(z) +
                    "' style='position:absolute;width:10px;height:10px;left:" + std::to_string(i % 50 * 10) +
                    "px;top:" + std::to_string(i / 50 * 10) + "px;z-index:" + std::to_string(z) + ";background:rgb(" +
                    std::to_string(z % 256) + "," + std::to_string(z / 256) + ",1)'></div>";
        }
        TPage page(html);
        const uint64_t before = TovikPaintWalkVisits();
        const TCalls fills = page.Fills();
        // The box of z-index 0 lies under every other layer; the query walks down to it alone, the
        // layers above passed over by their areas.
        int first = 0;
        while (zOf(first) != 0)
            ++first;
        const int row = first / 50;
        const uint64_t beforeHit = TovikPaintWalkVisits();
        const std::string hit = page.Hit(float(first % 50 * 10 + 5), float(row * 10 + 5));
        const uint64_t visits = TovikPaintWalkVisits() - before;
        ASSERT_LE(visits, uint64_t(kMaxVisitsPerBox) * n);
        EXPECT_LE(TovikPaintWalkVisits() - beforeHit, uint64_t(kMaxHitVisits));
        EXPECT_EQ(hit, "b0");
        ASSERT_EQ(fills.size(), std::size_t(n));
        for (int z = 0; z < n; ++z) {
            char colour[32];
            std::snprintf(colour, sizeof colour, "#%02X%02X01FF", z % 256, z / 256);
            ASSERT_EQ(fills[std::size_t(z)], colour) << "z-index " << z;
        }
    }
}

// Positioned boxes stacked several deep on the cells of a grid, with z-indexes from -2 to 3 given
// in a scrambled order, so that every cell holds ties: a point query answers the box on top, of
// the highest z-index and the last in tree order among equal ones, and painting puts the boxes in
// that order. Some boxes lie in static boxes that move them (padding, a translation), so that the
// query must find them where they are painted.
TEST(TTovikRenderItemPaint, StackedBoxesHitTheTopmostAndTiesTheLastInTreeOrder) {
    constexpr int kBoxes = 96;
    constexpr int kCells = 24;
    constexpr int kSide = 20;
    struct TBox {
        int index, cell, z;
    };
    std::vector<TBox> boxes;
    std::string html = kBody;
    for (int i = 0; i < kBoxes; ++i) {
        const TBox box{i, i * 7 % kCells, (i * 5 + 3) % 6 - 2};
        boxes.push_back(box);
        const int x = box.cell % 6 * kSide;
        const int y = box.cell / 6 * kSide;
        const std::string square = "id='s" + std::to_string(i) + "' style='width:" + std::to_string(kSide) +
                                   "px;height:" + std::to_string(kSide) + "px;z-index:" + std::to_string(box.z) +
                                   ";background:rgb(" + std::to_string(i) + ",0,1);";
        switch (i % 3) {
        case 0:
            html += "<div " + square + "position:absolute;left:" + std::to_string(x) + "px;top:" + std::to_string(y) +
                    "px'></div>";
            break;
        case 1:
            html += "<div style='height:0;padding-left:7px'><div " + square +
                    "position:relative;left:" + std::to_string(x - 7) + "px;top:" + std::to_string(y) +
                    "px'></div></div>";
            break;
        default:
            html += "<div style='height:0;transform:translate(30px,0)'><div " + square +
                    "position:relative;left:" + std::to_string(x - 30) + "px;top:" + std::to_string(y) +
                    "px'></div></div>";
            break;
        }
    }
    TPage page(html);
    // Painted by z-index, equal ones in tree order.
    std::vector<TBox> order = boxes;
    std::stable_sort(order.begin(), order.end(), [](const TBox& a, const TBox& b) { return a.z < b.z; });
    TCalls expected;
    for (const TBox& box : order) {
        char colour[32];
        std::snprintf(colour, sizeof colour, "#%02X0001FF", box.index);
        expected.push_back(colour);
    }
    EXPECT_EQ(page.Fills(), expected);
    for (int cell = 0; cell < kCells; ++cell) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        const TBox* top = nullptr;
        for (const TBox& box : boxes)
            if (box.cell == cell && (top == nullptr || box.z >= top->z))
                top = &box;
        ASSERT_NE(top, nullptr);
        // The cell's row and column, in rows of 6.
        const int row = cell / 6;
        const float x = float(cell % 6 * kSide);
        const float y = float(row * kSide);
        // Near the cell's corners, all inside it.
        for (const auto& [dx, dy] : {std::pair{1.0f, 1.0f}, {18.5f, 1.0f}, {1.0f, 19.5f}, {10.0f, 10.0f}})
            EXPECT_EQ(page.Hit(x + dx, y + dy), "s" + std::to_string(top->index)) << dx << "," << dy;
    }
}

// A positioned box inside a scrolled box is found where the scroll puts it, on the first query
// after the scroll.
TEST(TTovikRenderItemPaint, PositionedBoxesInAScrolledBoxAreHitWhereTheScrollPutsThem) {
    TPage page(std::string(kBody) + "<div id='view' style='overflow:auto;width:100px;height:100px'>" +
               "<div id='content' style='height:400px'><div id='spacer' style='height:200px'></div>" +
               Square("inside", "red", "position:relative;z-index:2;height:20px") + "</div></div>");
    TTovikRenderItem* view = page.Box("view");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ScrollView, nullptr);
    page.Paint();
    EXPECT_EQ(page.Hit(50, 10), "spacer");
    view->ScrollView->VScroll(195);
    EXPECT_EQ(page.Hit(50, 10), "inside");
    EXPECT_EQ(page.Hit(50, 30), "content");
    view->ScrollView->VScroll(-30);
    EXPECT_EQ(page.Hit(50, 10), "spacer");
    EXPECT_EQ(page.Hit(50, 40), "inside");
}

TEST(TTovikRenderItemPaint, OpacityGroupsAndTransformsWrapTheirBox) {
    TPage page(std::string(kBody) + "<div style='opacity:0.5'>" + Square("inner", "red") + "</div>" +
               Square("moved", "lime", "transform:translate(100px,0) scale(2)"));
    const TCalls calls = page.Paint();
    // Scaled by 2 about its centre (50, 150), then moved 100 px right: x from 50 to 250, y from 50
    // to 250. Applying the operations in the other order would reach from 150 to 350.
    for (const TCalls& run :
         {TCalls{"PushOpacity(0.5)", "fill red", "PopOpacity()"},
          TCalls{"SaveState()", "ConcatMatrix(matrix[2 0 0 2 50 -150])", "fill lime", "RestoreState()"}})
        EXPECT_NE(std::search(calls.begin(), calls.end(), run.begin(), run.end()), calls.end())
            << testing::PrintToString(calls);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SaveState()"),
              std::count(calls.begin(), calls.end(), "RestoreState()"));
    const struct {
        float x, y;
        const char* hit;
    } points[] = {{120, 60, "moved"}, {249, 249, "moved"}, {260, 150, "-"}, {30, 150, "-"}, {30, 30, "inner"}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(page.Hit(p.x, p.y), p.hit);
    }
}

TEST(TTovikRenderItemPaint, OpacityLayersCoverWhatTheBoxPaintsWithinTheClip) {
    struct TCase {
        const char* name;
        std::string html;
        TTovikPosition clip;
        TCalls run; // empty: the box paints nothing at all
    };
    // The translucent box is 100 x 40 at (0, 50); its painted area reaches 4 px further all round,
    // and the layer's clip one whole pixel beyond that.
    const std::string box = "<div style='opacity:0.5;width:100px;height:40px;background:red'></div>";
    const std::string spacer = "<div style='height:50px'></div>";
    const TCase cases[] = {
        {"within the clip",
         kBody + spacer + box,
         {0, 0, 800, 600},
         {"SetClip([-1 45 106 50], [0 0 0 0 0 0 0 0])", "PushOpacity(0.5)", "fill red", "PopOpacity()", "DelClip()"}},
        {"crossing the clip's bottom edge",
         kBody + spacer + box,
         {0, 0, 800, 70},
         {"SetClip([-1 45 106 26], [0 0 0 0 0 0 0 0])", "PushOpacity(0.5)", "fill red", "PopOpacity()", "DelClip()"}},
        {"beyond the clip", kBody + spacer + box, {0, 0, 800, 40}, {}},
        // Under a transform the layer is clipped in the box's own frame, where the paint's clip
        // starts 100 px left.
        {"under a transform",
         std::string(kBody) + "<div style='transform:translate(100px,0)'>" + box + "</div>",
         {0, 0, 800, 600},
         {"ConcatMatrix(matrix[1 0 0 1 100 0])", "SetClip([-5 -1 110 46], [0 0 0 0 0 0 0 0])", "PushOpacity(0.5)",
          "fill red", "PopOpacity()", "DelClip()"}},
        {"positioned, painted in a later phase",
         kBody + spacer +
             "<div style='position:relative;left:10px;opacity:0.5;width:100px;height:40px;background:red'></div>",
         {0, 0, 800, 600},
         {"SetClip([5 45 110 50], [0 0 0 0 0 0 0 0])", "PushOpacity(0.5)", "fill red", "PopOpacity()", "DelClip()"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPage page(c.html);
        const TCalls calls = page.Paint(0, 0, &c.clip);
        if (c.run.empty()) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "PushOpacity(0.5)"), 0) << testing::PrintToString(calls);
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "fill red"), 0);
            continue;
        }
        EXPECT_NE(std::search(calls.begin(), calls.end(), c.run.begin(), c.run.end()), calls.end())
            << testing::PrintToString(calls);
    }
}

TEST(TTovikRenderItemPaint, PaintingPassesOverWhatMissesTheClipButNotWhatReachesIntoIt) {
    // Twenty blocks of 50 px (b0 at 0 to b19 at 950), then boxes whose own place is far down the
    // page but which paint within the clip from 120 to 180: a positioned child above its parent,
    // a block moved up by its transform, and a fixed box.
    std::string html = kBody;
    for (int i = 0; i < 20; ++i)
        html += "<div id='b" + std::to_string(i) + "' style='height:50px;background:rgb(" + std::to_string(i) +
                ",0,0)'></div>";
    html += "<div style='position:relative;height:10px'>" +
            Square("abs", "lime", "position:absolute;top:-880px;height:50px") + "</div>" +
            Square("moved", "aqua", "margin-left:200px;height:50px;transform:translate(0,-900px)") +
            Square("fixed", "yellow", "position:fixed;top:130px;left:300px;height:50px");
    TPage page(html);
    const TTovikPosition clip{0, 120, 800, 60};
    EXPECT_EQ(page.Fills(0, 0, &clip), (TCalls{"#020000FF", "#030000FF", "aqua", "lime", "yellow"}));
    // Everything paints without a clip.
    EXPECT_EQ(page.Fills().size(), 23u);
    const struct {
        float x, y;
        const char* hit;
    } points[] = {{10, 125, "abs"}, {250, 125, "moved"}, {350, 135, "fixed"}, {10, 175, "b3"}, {10, 975, "b19"}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(page.Hit(p.x, p.y), p.hit);
    }
}

TEST(TTovikRenderItemPaint, ClipsOfOverflow) {
    struct TCase {
        const char* style;
        const char* clip;
        const char* below; // the hit under the box (and the page), where the child overflows it
    };
    const TCase cases[] = {
        // Only overflow-x clips: the sides are cut, the clip reaches 1e6 above and below.
        {"overflow-x:hidden", "SetClip([5 -999995 110 2000060], [0 0 0 0 0 0 0 0])", "child"},
        // The padding box, its corners the border radii less the border widths.
        {"overflow:hidden;border-radius:10px", "SetClip([5 5 110 60], [8 8 8 8 8 8 8 8])", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TPage page(std::string(kBody) + "<div style='border:2px solid;margin:3px;padding:5px;width:100px;height:50px;" +
                   c.style + "'>" + Square("child", "red", "width:200px") + "</div>");
        const TCalls calls = page.Paint();
        const auto clip = std::find(calls.begin(), calls.end(), c.clip);
        ASSERT_NE(clip, calls.end()) << testing::PrintToString(calls);
        EXPECT_EQ(std::find(clip, calls.end(), "fill red") - clip, 1) << "the child paints inside the clip";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), c.clip), std::count(calls.begin(), calls.end(), "DelClip()"));
        // Right of the box the child is clipped away in both cases.
        EXPECT_EQ(page.Hit(150, 20), "-");
        EXPECT_EQ(page.Hit(50, 100), c.below);
    }
}

TEST(TTovikRenderItemPaint, PositionedBoxesTakeTheClipsOfTheirContainingBlocksChain) {
    struct TCase {
        const char* name;
        const char* clipStyle;  // of the 100 x 100 box at (0, 50) that clips its overflow
        const char* childStyle; // of the 200 x 20 lime child at its top left
        int clips;              // clips in force when the child paints
        float y;                // a row of the child
        const char* left;       // the hit at x 50, inside the clipping box
        const char* right;      // the hit at x 150, right of it
    };
    const TCase cases[] = {
        // Its containing block is the page: it stands at the top, whole.
        {"an absolute box whose containing block is outside", "", "position:absolute;top:0;left:0", 0, 10, "bar",
         "bar"},
        {"a fixed box", "", "position:fixed;top:50px;left:0", 0, 60, "bar", "bar"},
        // Its containing block is the viewport, not the positioned box that stacks it.
        {"a fixed box of a positioned clipping box", "position:relative", "position:fixed;top:50px;left:0", 0, 60,
         "bar", "bar"},
        {"an absolute box of a positioned clipping box", "position:relative", "position:absolute;top:0;left:0", 1, 60,
         "bar", "-"},
        {"a relative box", "", "position:relative", 1, 60, "bar", "-"},
        // Placed at the page's top but painted with the clip: nothing of it shows.
        {"an absolute box inside a transform", "", "position:absolute;top:0;left:0", 1, 10, "-", "-"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool turned = std::string_view(c.name).ends_with("transform");
        TPage page(std::string(kBody) + "<div style='height:50px'></div><div style='width:100px;height:100px;" +
                   "overflow:hidden;" + c.clipStyle + "'>" + (turned ? "<div style='transform:scale(1)'>" : "") +
                   "<div id='bar' style='width:200px;height:20px;background:lime;" + c.childStyle + "'></div>" +
                   (turned ? "</div>" : "") + "</div>");
        const TCalls calls = page.Paint();
        int depth = 0;
        int atFill = -1;
        for (const std::string& call : calls) {
            depth += call.starts_with("SetClip(") ? 1 : call == "DelClip()" ? -1 : 0;
            if (call == "fill lime")
                atFill = depth;
        }
        EXPECT_EQ(atFill, c.clips) << testing::PrintToString(calls);
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(page.Hit(50, c.y), c.left);
        EXPECT_EQ(page.Hit(150, c.y), c.right);
    }
}

TEST(TTovikRenderItemPaint, StickyShiftOfTheLastPaintIsHitTested) {
    TPage page(std::string(kBody) + "<div id='parent' style='height:300px'>" +
               "<div id='sticky' style='position:sticky;top:0;height:20px;background:red'></div></div>" +
               "<div style='height:2000px'></div>");
    // Before any paint there is no shift.
    EXPECT_EQ(page.Hit(10, 10), "sticky");
    EXPECT_EQ(page.Hit(10, 110), "parent");
    // Scrolled by 100: the box stays at the top of the canvas, 100 px down the page.
    TCalls calls = page.Paint(0, -100);
    ASSERT_EQ(std::count(calls.begin(), calls.end(), "fill red"), 1);
    EXPECT_EQ(page.Box("sticky")->StickyShiftY, 100);
    EXPECT_EQ(page.Hit(10, 10), "parent");
    EXPECT_EQ(page.Hit(10, 110), "sticky");
    EXPECT_EQ(page.Box("sticky")->Pos.Y, 0) << "the shift lasts only while the box paints";
    // Scrolled by 290: the parent's bottom pushes it up to 280.
    page.Paint(0, -290);
    EXPECT_EQ(page.Box("sticky")->StickyShiftY, 280);
    EXPECT_EQ(page.Hit(10, 299), "sticky");
    EXPECT_EQ(page.Hit(10, 279), "parent");
}

TEST(TTovikRenderItemPaint, StickyShiftsKeepTheBoxInViewAndInItsParent) {
    struct TCase {
        const char* style;
        float scroll, dx, dy;
    };
    // The parent reaches from 700 to 1000 on the page; the box, 100 x 20, is its last child, at 980;
    // the viewport is 600 high. At the end of its parent, top:0 cannot move it down.
    const TCase cases[] = {
        {"top:0", 0, 0, 0},      {"top:0", 990, 0, 0},    {"bottom:0", 0, 0, -280}, {"bottom:0", 300, 0, -100},
        {"bottom:0", 400, 0, 0}, {"left:10px", 0, 10, 0}, {"right:0", 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " at " << c.scroll);
        TPage page(std::string(kBody) + "<div style='height:700px'></div><div style='height:300px'>" +
                   "<div style='height:280px'></div><div id='sticky' style='position:sticky;width:100px;height:20px;" +
                   c.style + "'></div></div><div style='height:2000px'></div>");
        page.Paint(0, -c.scroll);
        EXPECT_EQ(page.Box("sticky")->StickyShiftX, c.dx);
        EXPECT_EQ(page.Box("sticky")->StickyShiftY, c.dy);
    }
}

TEST(TTovikRenderItemPaint, StickyCellsKeepInViewAndInTheirTable) {
    // The table t reaches from 100 to 940 on the page (the viewport is 600 high) and is 200px wide:
    // a head cell of 20px at its top, a body cell of 800px, a foot cell of 20px at its end, each
    // 100px wide beside another. A sticky cell is kept in view within its table, its containing
    // block, not within its row.
    struct TCase {
        const char* cell;
        const char* style;
        float scroll, dx, dy;
        // A document point on the cell where the shift puts it.
        float hitY;
    };
    const TCase cases[] = {
        {"head", "top:0", 0, 0, 0, 105},       {"head", "top:0", 150, 0, 50, 155},
        {"head", "top:10px", 150, 0, 60, 165}, {"head", "top:0", 900, 0, 800, 905},
        {"foot", "bottom:0", 0, 0, -340, 585}, {"foot", "bottom:0", 400, 0, 0, 925},
        {"head", "left:10px", 0, 10, 0, 105},  {"foot", "bottom:0", 60, 0, -280, 645},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cell << " " << c.style << " at " << c.scroll);
        const auto cell = [&](std::string_view name, float height) {
            const bool sticky = name == c.cell;
            return "<td id='" + std::string(name) +
                   "' style='padding:0;width:100px;height:" + std::to_string(int(height)) + "px;" +
                   (sticky ? "position:sticky;background:red;" + std::string(c.style) : std::string()) +
                   "'></td><td style='padding:0;width:100px'></td>";
        };
        TPage page(std::string(kBody) + "<div style='height:100px'></div><table id='t' style='border-spacing:0'>" +
                   "<thead><tr>" + cell("head", 20) + "</tr></thead><tbody><tr>" + cell("body", 800) +
                   "</tr></tbody><tfoot><tr>" + cell("foot", 20) + "</tr></tfoot></table>" +
                   "<div style='height:2000px'></div>");
        const TCalls calls = page.Paint(0, -c.scroll);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "fill red"), 1);
        EXPECT_EQ(page.Box(c.cell)->StickyShiftX, c.dx);
        EXPECT_EQ(page.Box(c.cell)->StickyShiftY, c.dy);
        EXPECT_EQ(page.Hit(5 + c.dx, c.hitY), c.cell);
    }
}

TEST(TTovikRenderItemPaint, FixedBoxesPaintAndHitInTheViewport) {
    TPage page(std::string(kBody) + Square("fixed", "red", "position:fixed;top:0;left:0") +
               Square("moved", "lime", "position:fixed;top:200px;left:0;transform:translate(100px,0)") +
               "<div id='long' style='height:3000px'></div>");
    // Scrolled by 500, fixed boxes still paint in the viewport: the transform is built there.
    const TCalls calls = page.Paint(0, -500);
    const TCalls moved{"SaveState()", "ConcatMatrix(matrix[1 0 0 1 100 0])", "fill lime", "RestoreState()"};
    EXPECT_NE(std::search(calls.begin(), calls.end(), moved.begin(), moved.end()), calls.end())
        << testing::PrintToString(calls);
    // The document point (10, 510) is the client point (10, 10).
    const struct {
        float x, y, clientX, clientY;
        const char* hit;
    } points[] = {{10, 510, 10, 10, "fixed"},
                  {10, 10, 10, 510, "long"},
                  {150, 750, 150, 250, "moved"},
                  {50, 750, 50, 250, "long"}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.clientX << "," << p.clientY);
        EXPECT_EQ(page.Hit(p.x, p.y, p.clientX, p.clientY), p.hit);
    }
}

TEST(TTovikRenderItemPaint, ScrollThumbs) {
    struct TCase {
        float view, content, scroll;
        TTovikPosition thumb;
    };
    // A 100 px view of 400 px: 100² / 400 = 25 long, at 150 of 300 half of the remaining 75 down;
    // 40 px over 1000 px: the minimum of 24.
    const TCase cases[] = {
        {100, 400, 0, {92, 0, 6, 25}},
        {100, 400, 150, {92, 37.5f, 6, 25}},
        {40, 1000, 960, {32, 16, 6, 24}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view << " over " << c.content << " at " << c.scroll);
        const std::string view = std::to_string(static_cast<int>(c.view)) + "px";
        TPage page(std::string(kBody) + "<div id='view' style='overflow:auto;width:" + view + ";height:" + view +
                   "'><div style='width:10px;height:" + std::to_string(static_cast<int>(c.content)) +
                   "px'></div></div>");
        TTovikRenderItem* box = page.Box("view");
        ASSERT_NE(box->ScrollView, nullptr);
        box->ScrollView->VScroll(c.scroll);
        page.Paint();
        // The thumb comes last, after the content it overlays.
        EXPECT_EQ(page.RawCalls().back(),
                  FormatCall("DrawSolidFill", uint64_t{1}, c.thumb, TTovikBorderRadiuses{3, 3, 3, 3, 3, 3, 3, 3},
                             TTovikWebColor::Create(128, 128, 128, 160)));
    }
}

TEST(TTovikRenderItemPaint, AtomicInlineBoxesPaintOnceAndWhole) {
    for (const char* display : {"inline-block", "inline-flex", "inline-grid"}) {
        SCOPED_TRACE(display);
        TPage page(std::string(kBody) + "<span>a</span><div id='atom' style='display:" + display +
                   ";background:lime'>" + Square("inner", "red", "opacity:0.5") + "</div>");
        EXPECT_EQ(page.Fills(), (TCalls{"lime", "red"}));
        EXPECT_EQ(page.Hit(50, 50), "inner");
    }
}

// Grid items paint as inline blocks do: two items in one cell paint one after the other, so the
// second covers the first's text, and the point over both hits the second.
TEST(TTovikRenderItemPaint, GridItemsSharingACellPaintWhole) {
    TPage page(std::string(kBody) +
               "<div style='display:grid'><div id='first' style='grid-row:1;grid-column:1'>ab</div>" +
               Square("second", "lime", "grid-row:1;grid-column:1") + "</div>");
    const TCalls calls = page.Paint();
    const auto text =
        std::find_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("DrawText("); });
    const auto lime = std::find(calls.begin(), calls.end(), "fill lime");
    ASSERT_NE(lime, calls.end());
    EXPECT_LT(text - calls.begin(), lime - calls.begin()) << testing::PrintToString(calls);
    EXPECT_EQ(page.Hit(5, 5), "second");
}

TEST(TTovikRenderItemPaint, RelativeFlexAndGridItemsPaintAndHitWhereTheyMoved) {
    for (const char* display : {"flex", "grid"}) {
        SCOPED_TRACE(display);
        TPage page(std::string(kBody) + "<div id='box' style='display:" + display + ";width:400px;height:200px'>" +
                   Square("moved", "lime", "position:relative;top:50px;left:150px") + "</div>");
        page.Paint();
        const TCalls& calls = page.RawCalls();
        EXPECT_NE(
            std::find(calls.begin(), calls.end(), "DrawSolidFill(1, [150 50 100 100], [0 0 0 0 0 0 0 0], #00FF00FF)"),
            calls.end())
            << testing::PrintToString(calls);
        EXPECT_EQ(page.Hit(200, 100), "moved");
        EXPECT_EQ(page.Hit(50, 20), "box");
    }
}

TEST(TTovikRenderItemPaint, PointsOnTheBorderBox) {
    TPage page(std::string(kBody) + "<div style='padding:10px'><div id='box' style='border:2px solid;padding:3px;"
                                    "width:15px;height:15px'></div></div>");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The border box reaches from 10 to 35 on both axes; its right and bottom edges are outside;
    // a point with a NaN is nowhere, not even on the page.
    const struct {
        float x, y;
        const char* hit;
    } points[] = {{10, 10, "box"}, {34.9f, 34.9f, "box"}, {35, 20, "-"}, {20, 35, "-"},
                  {9.9f, 20, "-"}, {nan, 20, ""},         {20, nan, ""}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(page.Hit(p.x, p.y), p.hit);
    }
}

TEST(TTovikRenderItemPaint, TextUnderAndNearestToAPoint) {
    // Runs of 8 px per byte, 16 px high: "ab" from (0, 0) to (16, 16), "cdefgh" from (0, 16) to
    // (48, 32).
    TPage page(std::string(kBody) + "<p style='margin:0'>ab</p><p style='margin:0'>cdefgh</p>");
    const auto text = [](const TTovikElement* element) {
        return element == nullptr ? std::string() : std::string(element->GetDisplayText());
    };
    const struct {
        float x, y;
        const char* under;
        const char* nearest;
    } points[] = {
        {5, 5, "ab", "ab"},
        // 3 px right of the first run beats 1 px above the second.
        {19, 15, "", "ab"},
        {19, 17, "cdefgh", "cdefgh"},
        {500, 400, "", "cdefgh"},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(text(page.Root().GetTextByPoint(p.x, p.y)), p.under);
        EXPECT_EQ(text(page.Root().GetNearestTextByPoint(p.x, p.y)), p.nearest);
    }
}

} // namespace
