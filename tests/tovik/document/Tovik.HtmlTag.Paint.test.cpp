/*
 * Checks what an element paints by comparing the text of the calls a recording container receives.
 * A test builds a small element tree, writes the computed style directly through CssW() and makes
 * the render nodes by hand with fixed positions, so neither a stylesheet nor layout takes part.
 * Draw or DrawBackground then turns style and box into container calls. A test that paints twice
 * clears the recorded calls in between.
 */
#include "Tovik.HtmlTag.h"

#include "CallRecord.h"
#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.Background.h"
#include "Tovik.CssProperties.h"
#include "Tovik.ElMisc.h"
#include "Tovik.FontDescription.h"
#include "Tovik.NumCvt.h"
#include "Tovik.RenderNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A box split over lines: it answers the fragments the test gives.
class TSplitBox : public TTovikRenderNode {
public:
    using TTovikRenderNode::TTovikRenderNode;
    std::vector<TTovikPosition> Fragments;
    void GetInlineBoxes(std::vector<TTovikPosition>& boxes) const override {
        boxes.insert(boxes.end(), Fragments.begin(), Fragments.end());
    }
};

// Stands for an image: the underline test needs a child that answers true to IsReplaced, and
// nothing else of an image.
class TReplacedTag : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;
    bool IsReplaced() const override { return true; }
};

TTovikCssBorder Side(float width) {
    return {TTovikCssLength::Create(width, cssUnitsPx), tbsSolid, TTovikWebColor::Black()};
}

// Gives each corner the same x and y radius, in the order in which the recorded call lists them:
// top left, top right, bottom right, bottom left.
void SetRadii(TTovikCssBorderRadius& radius, float value) {
    for (TTovikCssLength* corner :
         {&radius.TopLeftX, &radius.TopLeftY, &radius.TopRightX, &radius.TopRightY, &radius.BottomRightX,
          &radius.BottomRightY, &radius.BottomLeftX, &radius.BottomLeftY})
        *corner = TTovikCssLength::Create(value, cssUnitsPx);
}

// The calls whose text begins with name.
std::vector<std::string> CallsOf(const TRecordingContainer& container, std::string_view name) {
    std::vector<std::string> calls;
    for (const std::string& call : container.Calls)
        if (call.starts_with(name))
            calls.push_back(call);
    return calls;
}

TEST(TTovikHtmlTagPaint, AnInlineBoxOverThreeLinesHasItsSideBordersAtItsEnds) {
    TRecordingContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* p = tree.Root("p");
    TTovikHtmlTag* span = tree.Tag(p, "span");
    span->CssW().Display = tdInline;
    span->CssW().BordersW().Left = span->CssW().BordersW().Right = Side(3);
    span->CssW().BordersW().Top = span->CssW().BordersW().Bottom = Side(1);
    SetRadii(span->CssW().BordersW().Radius, 2);
    TSplitBox box(span);
    // Margins list left, right, top, bottom. They come off each fragment, so the first one, 100
    // wide at x 0, has its border box at 10 + 0 + 5 = 15 with a width of 100 - 5 - 5 = 90.
    box.Margins = {5, 5, 0, 0};
    box.Fragments = {{0, 0, 100, 20}, {0, 20, 100, 20}, {0, 40, 60, 20}};
    span->DrawBackground(0, 10, 100, nullptr, &box);
    // The borders read left, top, right, bottom. The left border and the left radii go to the
    // first fragment, the right ones to the last, and the middle one has just top and bottom. The
    // radii part is missing when they are all zero.
    EXPECT_EQ(CallsOf(container, "DrawBorders"),
              (std::vector<std::string>{
                  "DrawBorders(0, borders[3 1 0 1] radii[2 2 0 0 0 0 2 2], [15 100 90 20], false)",
                  "DrawBorders(0, borders[0 1 0 1], [15 120 90 20], false)",
                  "DrawBorders(0, borders[0 1 3 1] radii[0 0 2 2 2 2 0 0], [15 140 50 20], false)",
              }));

    // A fragment outside the clip is not painted.
    container.Calls.clear();
    // The clip runs from y 125 to 135. The fragments lie at 100 to 120, 120 to 140 and 140 to 160,
    // so the middle one alone meets it.
    const TTovikPosition clip{0, 125, 800, 10};
    span->DrawBackground(0, 10, 100, &clip, &box);
    EXPECT_EQ(CallsOf(container, "DrawBorders"),
              std::vector<std::string>{"DrawBorders(0, borders[0 1 0 1], [15 120 90 20], false)"});
}

// The line covers the text boxes, not the whole fragment. In the first case the texts span 0 to 30
// and 60 to 100, which with the x offset of 10 gives 10 to 40 and 70 to 110. The gap from the
// image's end at 50 up to 60 stays bare too.
TEST(TTovikHtmlTagPaint, AnUnderlineStopsUnderReplacedChildren) {
    struct TCase {
        const char* name;
        float imageX;
        bool textAfter;
        std::vector<std::string> lines;
    };
    // The underline lies at the content top + ascent (0.8 x 20) + 2.
    const TCase cases[] = {
        {"an image between words",
         30,
         true,
         {"DrawLine(0, #0000FFFF, 0, 10, 118, 40, 118, 1)", "DrawLine(0, #0000FFFF, 0, 70, 118, 110, 118, 1)"}},
        {"an image at the end", 80, false, {"DrawLine(0, #0000FFFF, 0, 10, 118, 90, 118, 1)"}},
        {"an image at the start", 0, true, {"DrawLine(0, #0000FFFF, 0, 70, 118, 110, 118, 1)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingContainer container;
        TElementTree tree(&container);
        TTovikHtmlTag* p = tree.Root("p");
        TTovikHtmlTag* a = tree.Tag(p, "a");
        TTovikCssProperties& css = a->CssW();
        css.Display = tdInline;
        css.TextDecorationLine = kTovikDecorationUnderline;
        css.TextDecorationColor = TTovikWebColor::CurrentColor();
        css.Color = TTovikWebColor::Create(0, 0, 255, 255);
        css.FontMetrics = FixedFontMetrics(20);
        TTovikElText* before = tree.Text(a, "ab");
        auto* image = tree.Add(a, std::make_unique<TReplacedTag>(&tree.Doc), "img");
        image->CssW().Display = tdInlineBlock;
        TTovikElText* after = tree.Text(a, "cd");

        TSplitBox box(a);
        box.Pos = {0, 0, 100, 20};
        box.Fragments = {{0, 0, 100, 20}};
        // An image at x 0 leaves no room for the first text, so that text stays in the element
        // tree without a box.
        if (c.imageX > 0)
            box.AddChild(std::make_unique<TTovikRenderNode>(before))->Pos = {0, 0, c.imageX, 20};
        box.AddChild(std::make_unique<TTovikRenderNode>(image))->Pos = {c.imageX, 0, 20, 20};
        if (c.textAfter)
            box.AddChild(std::make_unique<TTovikRenderNode>(after))->Pos = {60, 0, 40, 20};
        a->DrawBackground(0, 10, 100, nullptr, &box);
        EXPECT_EQ(CallsOf(container, "DrawLine"), c.lines);
    }
}

TEST(TTovikHtmlTagPaint, AnOutlineLiesOutsideTheBorderBoxWithLargerRadii) {
    TRecordingContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* root = tree.Root("div");
    TTovikHtmlTag* div = tree.Tag(root, "div");
    TTovikCssProperties& css = div->CssW();
    css.Display = tdBlock;
    css.BordersW().Top = Side(1);
    SetRadii(css.BordersW().Radius, 4);
    css.RareW().OutlineWidth = 2;
    css.RareW().OutlineStyle = tbsDashed;
    css.RareW().OutlineColor = TTovikWebColor::Create(255, 0, 0, 255);
    TTovikRenderNode box(div);
    // Pos is the content box. The top border of 1 extends it upwards to [10 9 100 51], and the
    // outline of 2 goes round that by 2 on every side, giving [8 7 104 55] with radii of 4 + 2 =
    // 6.
    box.Pos = {10, 10, 100, 50};
    box.Borders = {0, 0, 1, 0};
    div->Draw(0, 0, 0, nullptr, &box);
    EXPECT_EQ(container.Calls, (std::vector<std::string>{
                                   "DrawBorders(0, borders[0 1 0 0] radii[4 4 4 4 4 4 4 4], [10 9 100 51], false)",
                                   "DrawBorders(0, borders[2 2 2 2] radii[6 6 6 6 6 6 6 6], [8 7 104 55], false)",
                               }));

    // Square corners stay square.
    container.Calls.clear();
    // A radius of 0 must not become 0 + 2, so the outline is recorded without radii. Resetting the
    // top side removes the border's call, while box.Borders still holds its 1 px and keeps the
    // outline where it was.
    SetRadii(css.BordersW().Radius, 0);
    css.BordersW().Top = {};
    div->Draw(0, 0, 0, nullptr, &box);
    EXPECT_EQ(container.Calls, std::vector<std::string>{"DrawBorders(0, borders[2 2 2 2], [8 7 104 55], false)"});
}

// The number is two bytes, 16 px wide: outside it starts at 100 - 8 - 16 = 76, with 8 px for the
// space. A disc is a third of the font size, 16 / 3 = 5.33, centred in the first line: 10 + (20 -
// 5.33) / 2 = 17.33. The image's box ends where the inside square does, at 100 + 5.33, and so
// starts at 105.33 - 40 = 65.33.
TEST(TTovikHtmlTagPaint, ListMarkersStandBesideTheContent) {
    struct TCase {
        const char* name;
        TTovikListStyleType type;
        uint8_t position; // 0 inside, 1 outside
        std::vector<std::string> calls;
        const char* image = ""; // a list-style image of 40 x 20 px
    };
    // A 16 px font whose bytes are 8 px wide; the content box starts at x 100, its first baseline
    // 20 px below its top, the line 20 px high.
    const TCase cases[] = {
        {"a number outside ends a space left of the content",
         lstDecimal,
         1,
         {"DrawText(0, \"3.\", 1, #000000FF, [76 17 16 16])"}},
        {"a number inside", lstDecimal, 0, {"DrawText(0, \"3.\", 1, #000000FF, [89 17 16 16])"}},
        {"a disc outside moves left by the font size",
         lstDisc,
         1,
         {"DrawListMarker(0, \"\", 2, #000000FF, [84 17.333334 5.3333335 5.3333335], -1, 1)"}},
        {"a square inside",
         lstSquare,
         0,
         {"DrawListMarker(0, \"\", 3, #000000FF, [100 17.333334 5.3333335 5.3333335], -1, 1)"}},
        {"an image takes a number's place, in a box of its size within the content's bottom",
         lstDecimal,
         0,
         {"DrawListMarker(0, \"m.png\", 6, #000000FF, [65.33333 10 40 20], 3, 1)"},
         "m.png"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingContainer container;
        TElementTree tree(&container);
        TTovikHtmlTag* ul = tree.Root("ul");
        // list_index gives the marker its number, so the item reads 3 although it is the only one
        // in the list.
        TTovikHtmlTag* li = tree.Tag(ul, "li", {{"list_index", "3"}});
        TTovikCssProperties& css = li->CssW();
        css.Display = tdListItem;
        css.ListStyleType = c.type;
        css.ListStylePosition = c.position;
        css.RareW().ListStyleImage = c.image;
        container.ImageSizes[c.image] = {40, 20};
        css.Color = TTovikWebColor::Black();
        css.FontSize = TTovikCssLength::Create(16, cssUnitsPx);
        css.LineHeightPx = 20;
        TTovikFontDescription description;
        description.Init();
        description.Size = 16;
        css.Font = container.CreateFont(description, &tree.Doc, css.FontMetrics);
        TTovikRenderNode box(li);
        box.Pos = {100, 10, 200, 20};
        li->Draw(0, 0, 0, nullptr, &box);
        EXPECT_EQ(container.Calls, c.calls);
    }
}

// Gives the element a background of the colour (a computed background is never written in place).
void SetBackgroundColor(TTovikHtmlTag* element, const TTovikWebColor& color) {
    // Copies the background first, so that an element sharing the old object keeps its colour. The
    // element must already have a background to copy.
    auto background = std::make_shared<TTovikBackground>(*element->Css().Background);
    background->BackgroundColor = color;
    element->CssW().Background = std::move(background);
}

TEST(TTovikHtmlTagPaint, TheRootsBackgroundFillsThePaintedArea) {
    TRecordingContainer container;
    TElementTree tree(&container);
    TTovikHtmlTag* html = tree.Root("html");
    html->CssW().Display = tdBlock;
    auto* body = tree.Add(html, std::make_unique<TTovikElBody>(&tree.Doc), "body");
    body->CssW().Display = tdBlock;
    const TTovikWebColor blue = TTovikWebColor::Create(0, 0, 255, 255);
    SetBackgroundColor(body, blue);

    // The root without a background of its own paints the body's, over the whole clip; the body
    // then paints none.
    EXPECT_EQ(html->GetBackground(false), body->CssW().Background.get());
    // With false the call answers what the element is to paint, with true its own background even
    // when the root has taken it over.
    EXPECT_EQ(body->GetBackground(false), nullptr);
    EXPECT_EQ(body->GetBackground(true), body->CssW().Background.get());
    TTovikRenderNode rootBox(html);
    // This box is 100 high and the clip 600, so a fill of [0 0 800 600] shows that the clip
    // decides the area.
    rootBox.Pos = {0, 0, 800, 100};
    TTovikRenderNode bodyBox(body);
    bodyBox.Pos = {8, 8, 784, 84};
    const TTovikPosition clip{0, 0, 800, 600};
    html->Draw(0, 0, 0, &clip, &rootBox);
    body->Draw(0, 0, 0, &clip, &bodyBox);
    EXPECT_EQ(container.Calls,
              std::vector<std::string>{"DrawSolidFill(0, [0 0 800 600], [0 0 0 0 0 0 0 0], #0000FFFF)"});

    // With a background of its own the root keeps it and the body paints its own, in its box.
    container.Calls.clear();
    SetBackgroundColor(html, TTovikWebColor::Create(255, 255, 255, 255));
    EXPECT_EQ(html->GetBackground(false), html->CssW().Background.get());
    html->Draw(0, 0, 0, &clip, &rootBox);
    body->Draw(0, 0, 0, &clip, &bodyBox);
    EXPECT_EQ(container.Calls, (std::vector<std::string>{
                                   "DrawSolidFill(0, [0 0 800 600], [0 0 0 0 0 0 0 0], #FFFFFFFF)",
                                   "DrawSolidFill(0, [8 8 784 84], [0 0 0 0 0 0 0 0], #0000FFFF)",
                               }));
}

} // namespace
