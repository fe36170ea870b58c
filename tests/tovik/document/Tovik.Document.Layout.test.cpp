#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<TTovikDocument> Build(std::string_view html, TTovikContainer& container) {
    return TTovikDocument::CreateFromString(html, &container, "", "");
}

TTovikElement* ById(const TTovikDocument& doc, std::string_view id) {
    for (const auto& element : doc.Elements)
        if (element->GetAttr("id", "") == id)
            return element.get();
    return nullptr;
}

TEST(TTovikDocumentRender, EmptyDocumentLaysOutNothing) {
    TFakeContainer container;
    TTovikDocument doc(&container);
    EXPECT_EQ(doc.Render(800), 0);
    EXPECT_EQ(doc.Width(), 0);
    EXPECT_EQ(doc.Height(), 0);
}

TEST(TTovikDocumentRender, LaysOutAtTheWidthInTheViewportsHeight) {
    struct TCase {
        const char* html;
        float width;
        float boxWidth; // of the element with id "a"
        float pageWidth;
        float pageHeight;
    };
    const TCase cases[] = {
        {"<body style='margin:0'><div id=a style='width:50%;height:120px'></div><div style='height:30px'></div>", 600,
         300, 600, 150},
        // The root's containing block is as high as the viewport (the fake host's is 600 px).
        {"<html style='height:100%'><body style='margin:0;height:100%'><div id=a style='height:50%'></div>", 400, 400,
         400, 600},
        // A positioned box counts in the page's size.
        {"<body style='margin:0'><div id=a style='position:absolute;left:700px;top:900px;width:200px;height:10px'>",
         800, 200, 900, 910},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        TFakeContainer container;
        auto doc = Build(c.html, container);
        doc->Render(c.width);
        const TTovikElement* a = ById(*doc, "a");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->GetRenderItem(), nullptr);
        EXPECT_EQ(a->GetRenderItem()->Pos.Width, c.boxWidth);
        EXPECT_EQ(doc->Width(), c.pageWidth);
        EXPECT_EQ(doc->Height(), c.pageHeight);
    }
}

TEST(TTovikDocumentRender, FixedBoxListIsReplacedOnlyWhenThePositionedPassRuns) {
    const TTovikPosition earlier{1, 2, 3, 4};
    TFakeContainer container;
    auto plain = Build("<p>no positioned boxes", container);
    plain->FixedBoxes = {earlier};
    plain->Render(800);
    ASSERT_EQ(plain->FixedBoxes.size(), 1u);
    EXPECT_EQ(plain->FixedBoxes[0].X, 1);

    auto fixed = Build("<div style='position:fixed;left:20px;top:10px;width:30px;height:40px'></div>", container);
    fixed->FixedBoxes = {earlier};
    fixed->Render(800);
    ASSERT_EQ(fixed->FixedBoxes.size(), 1u);
    EXPECT_EQ(fixed->FixedBoxes[0].X, 20);
    EXPECT_EQ(fixed->FixedBoxes[0].Y, 10);
    EXPECT_EQ(fixed->FixedBoxes[0].Width, 30);
    EXPECT_EQ(fixed->FixedBoxes[0].Height, 40);
    // A second layout records the box once.
    fixed->Render(800);
    EXPECT_EQ(fixed->FixedBoxes.size(), 1u);
}

TEST(TTovikDocumentRender, RebuildsADirtyRenderTreeFirst) {
    TFakeContainer container;
    auto doc = Build("<div id=a style='height:20px'></div>", container);
    TTovikElement* a = ById(*doc, "a");
    a->CssW().Display = tdNone;
    doc->MarkRenderTreeDirty();
    doc->Render(800);
    EXPECT_FALSE(doc->RenderTreeDirty);
    EXPECT_EQ(a->GetRenderItem(), nullptr);
    EXPECT_EQ(doc->Height(), 16); // the body's margins
}

} // namespace

namespace {

// The text element whose text is text.
const TTovikElement* TextElement(const TTovikDocument& doc, std::string_view text) {
    for (const auto& element : doc.Elements)
        if (element->IsText() && element->GetDisplayText() == text)
            return element.get();
    return nullptr;
}

TEST(TTovikDocumentRender, TextOffsetsCountUtf8BytesOfTheNearestLine) {
    // Every byte is 8 px wide in the 16 px font of the fake host. "héllo" ends at 48, "wörld"
    // starts at 56; the 10-byte word of the narrow paragraph (at y 16) is cut after 5 bytes.
    struct TCase {
        const char* text;
        float x, y;
        int32_t offset;
    };
    const TCase cases[] = {
        {"héllo", -5, 8, 0},       // left of the first character
        {"héllo", 24, 8, 3},       // after "hé": three bytes
        {"héllo", 500, 8, 6},      // beyond the end: the whole byte length
        {"wörld", 56 + 24, 8, 3},  // after "wö"
        {"abcdefghij", 16, 40, 7}, // second line: the part from byte 5, two bytes in
        {"abcdefghij", 16, 20, 2}, // first line
    };
    TFakeContainer container;
    auto doc = Build("<body style='margin:0'><p style='margin:0'>héllo wörld</p>"
                     "<p style='margin:0;width:40px;overflow-wrap:break-word'>abcdefghij</p>",
                     container);
    doc->Render(800);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        const TTovikElement* text = TextElement(*doc, c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(doc->ComputeTextOffset(text, c.x, c.y), c.offset);
    }
    // Elements that are no text run answer 0.
    EXPECT_EQ(doc->ComputeTextOffset(doc->RootElement, 30, 8), 0);
}

TEST(TTovikDocumentRender, RenderOriginSubtractsScrollOffsets) {
    TFakeContainer container;
    auto doc = Build("<body style='margin:0'><div style='height:30px'></div>"
                     "<div id=s style='margin-left:5px;height:40px;overflow:auto'><p id=p style='margin:0'>text</p>"
                     "<div style='height:400px'></div></div>",
                     container);
    doc->Render(800);
    TTovikRenderNode* scroller = ById(*doc, "s")->GetRenderItem();
    scroller->ScrollBy(true, 25);
    float x = 0;
    float y = 0;
    doc->RenderOrigin(ById(*doc, "p")->GetRenderItem(), x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 30 - 25);
    // Offsets follow the scroll: the first byte lies 25 px higher on the page.
    EXPECT_EQ(doc->ComputeTextOffset(TextElement(*doc, "text"), 17, 30 - 25 + 8), 1);
}

TEST(TTovikDocumentRender, RulesFromImportedSheetsLayAFootnoteOut) {
    // A documentation theme's page: its sheet imports the base sheet that floats each footnote's
    // label beside the note and ends the note without a margin, and pulls the footer up by 2em
    // itself. Without the base sheet the label took a line of its own and the footer rose over the
    // note.
    TFakeContainer container;
    container.Sheets = {{"/doc/theme.css", "@import url('base.css'); div.footer { margin-top: -2em }"},
                        {"/doc/base.css",
                         "aside.footnote > span { float: left } aside.footnote > p { margin-left: 2em } "
                         "aside.footnote > p:last-of-type { margin-bottom: 0 }"}};
    auto doc = Build("<!DOCTYPE html><link rel=stylesheet href=/doc/theme.css><body style='margin:0'>"
                     "<div style='height:50px'></div><aside class=footnote><span id=label>[1]</span>"
                     "<p id=note style='margin-top:0'>Note</p></aside><div class=footer id=footer>Footer</div>",
                     container);
    doc->Render(400);
    const auto place = [&](std::string_view id) {
        const TTovikRenderNode* item = ById(*doc, id)->GetRenderItem();
        float x = 0;
        float y = 0;
        doc->RenderOrigin(item, x, y);
        return std::pair(x + item->Pos.X, y + item->Pos.Y);
    };
    EXPECT_EQ(place("label"), std::pair(0.0f, 50.0f));
    EXPECT_EQ(place("note"), std::pair(32.0f, 50.0f));
    EXPECT_EQ(place("footer"), std::pair(0.0f, 50.0f + 16 - 32));
}

} // namespace
namespace {

TEST(TTovikDocumentRender, TextInATableCellCountsTheTableFrameOnce) {
    // Rows, row groups and cells keep their positions in the table's content coordinates: the
    // wrapped cell lies at (24, 44) in the table, the table at (10, 0) on the page.
    TFakeContainer container;
    auto doc = Build("<body style='margin:0'><table style='border-spacing:4px;margin-left:10px'><caption>cap</caption>"
                     "<tr><td style='padding:0;height:20px'>ab</td></tr><tr><td style='padding:0'>cd</td>"
                     "<td style='padding:0;width:32px;overflow-wrap:break-word'>efghijkl</td></tr></table>",
                     container);
    doc->Render(800);
    const TTovikElement* text = TextElement(*doc, "efghijkl");
    ASSERT_NE(text, nullptr);
    float x = 0;
    float y = 0;
    doc->RenderOrigin(text->GetRenderItem(), x, y);
    EXPECT_EQ(x, 34);
    EXPECT_EQ(y, 44);
    // The second line, "ijkl" from byte 4, one byte in.
    EXPECT_EQ(doc->ComputeTextOffset(text, 34 + 8, 44 + 16 + 4), 5);
}

} // namespace
namespace {

TEST(TTovikDocumentDraw, PaintsTheRootThenTheTreeAtTheOrigin) {
    TRecordingContainer container;
    TTovikDocument empty(&container);
    empty.Draw(7, 0, 0, nullptr);
    EXPECT_TRUE(container.Calls.empty());

    auto doc = Build("<html style='background:#0f0'><body style='margin:0;background:#00f'>"
                     "<div style='background:#f00;height:10px'>ab</div>",
                     container);
    doc->Render(800);
    doc->Draw(7, 3, -5, nullptr);
    EXPECT_EQ(container.Calls, (std::vector<std::string>{
                                   "DrawSolidFill(7, [3 -5 800 10], [0 0 0 0 0 0 0 0], #00FF00FF)",
                                   "DrawSolidFill(7, [3 -5 800 10], [0 0 0 0 0 0 0 0], #0000FFFF)",
                                   "DrawSolidFill(7, [3 -5 800 10], [0 0 0 0 0 0 0 0], #FF0000FF)",
                                   "DrawText(7, \"ab\", 1, #000000FF, [3 -5 16 16])",
                               }));
}

TEST(TTovikDocumentDraw, SelectedTextIsHighlightedUnderItsRun) {
    // Runs at 8 px a byte: "héllo" 0 to 48, "wörld" 56 to 104; the second paragraph is cut after
    // "abcde" (y 16) and goes on with "fghij" (y 32).
    struct TCase {
        const char* name;
        float fromX, fromY, toX, toY;
        std::vector<std::string> highlights;
    };
    const TCase cases[] = {
        {"inside one run: the widths of the bytes before each end", 8, 8, 24, 8, {"[8 0 16 16]"}},
        // The space between two selected words is highlighted like them, leaving no gap.
        {"backwards over two runs", 80, 8, 24, 8, {"[24 0 24 16]", "[48 0 8 16]", "[56 0 24 16]"}},
        {"whole runs as one rectangle each", 0, 8, 104, 8, {"[0 0 48 16]", "[48 0 8 16]", "[56 0 48 16]"}},
        {"across the cut of a word", 16, 24, 16, 40, {"[16 16 24 16]", "[0 32 16 16]"}},
        {"same offset: nothing", 24, 8, 24, 8, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingContainer container;
        auto doc = Build("<body style='margin:0'><p style='margin:0'>héllo wörld</p>"
                         "<p style='margin:0;width:40px;overflow-wrap:break-word'>abcdefghij</p>",
                         container);
        doc->Render(800);
        doc->SelectionStart(c.fromX, c.fromY, c.fromX, c.fromY);
        doc->SelectionMove(c.toX, c.toY, c.toX, c.toY);
        doc->Draw(1, 0, 0, nullptr);
        std::vector<std::string> highlights;
        for (std::size_t i = 0; i < container.Calls.size(); ++i) {
            const std::string& call = container.Calls[i];
            if (call.starts_with("DrawHighlight(1, ")) {
                highlights.push_back(call.substr(17, call.find(']') - 16));
                EXPECT_NE(call.find("#3399FF66"), std::string::npos) << call;
                // A word's highlight lies under its text (this host's font draws nothing for a
                // space, whose highlight stands alone).
                ASSERT_LT(i + 1, container.Calls.size());
                EXPECT_TRUE(highlights.back() == "[48 0 8 16]" || container.Calls[i + 1].starts_with("DrawText("))
                    << container.Calls[i + 1];
            }
        }
        EXPECT_EQ(highlights, c.highlights);
    }
}

} // namespace
