/*
 * Lays out small pages with inline svg elements on a recording canvas and checks the drawing
 * calls, the cursors and the image budget that result. Each test goes through the fixture's Load,
 * which lays out the page on the shared container and keeps the document in the fixture. Layout
 * creates the svg's renderer and, for an animated picture, asks the container's handler for a
 * cursor; the tests then call Draw themselves and read canvas.Calls. The fixture owns the cursors
 * and hands out plain pointers, so it has to outlive the document that uses them.
 */
#include "LayoutPage.h"
#include "RecordingCanvas.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ElSvg.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.SvgAnimation.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the first svg in the order of doc.Elements, or null when there is none. The document
// keeps ownership, so the pointer dies with it.
TTovikElSvg* FirstSvg(const TTovikDocument& doc) {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements)
        if (auto* svg = dynamic_cast<TTovikElSvg*>(element.get()))
            return svg;
    return nullptr;
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Inline svg under the native container, drawn on the recording canvas. The container outlives the
// document, which gives its cursors back when it goes.
class TInlineSvgView : public ::testing::Test {
protected:
    TRecordingCanvas canvas;
    TTovikNativeContainer container{&canvas};
    // Declared before doc, like released, because members are destroyed in reverse order: the
    // document's end calls the release handler, which still reads both vectors.
    std::vector<std::unique_ptr<TTovikAnimationCursorBase>> cursors;
    std::vector<std::string> released;
    std::unique_ptr<TTovikDocument> doc;

    void SetUp() override {
        container.AcquireTimedCursorHandler = [this](TTovikNativeContainer&, TTovikElement* owner,
                                                     std::unique_ptr<TTovikSvgAnimTimeline> timeline) {
            cursors.push_back(std::make_unique<TTovikTimedAnimationCursor>(owner, 0, std::move(timeline)));
            // The plain pointer stays valid when the vector grows, since growth moves the
            // unique_ptrs and not the cursors they own.
            return cursors.back().get();
        };
        container.ReleaseCursorHandler = [this](TTovikNativeContainer&, TTovikAnimationCursorBase* cursor) {
            // Release is only noted here. The cursor itself lives until the fixture ends, so a
            // test can still compare its address.
            released.push_back(cursor == cursors.front().get() ? "first" : "other");
        };
    }

    TTovikElSvg* Load(std::string_view html) {
        doc = LayoutHtml(html, container);
        return FirstSvg(*doc);
    }
};

TEST_F(TInlineSvgView, APictureIsParsedOnceAndDrawnIntoTheContentBox) {
    TTovikElSvg* svg =
        Load("<body style='margin:0'><svg width=20 height=10 style='color:#f00;display:block;padding:3px'>"
             "<rect width=20 height=10 fill=currentColor></rect></svg>");
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(svg->SvgRenderer, nullptr); // layout asked for the size
    const TTovikSvgCanvasRenderer* renderer = svg->SvgRenderer.get();
    EXPECT_EQ(svg->SvgWidth, 20);
    EXPECT_EQ(svg->SvgHeight, 10);
    TTovikRenderNode* box = svg->GetRenderItem();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Pos.Width, 20);
    EXPECT_EQ(box->Pos.Height, 10);
    // The second paint must reuse the renderer that layout made; a new parse would show as another
    // address. Drawing at (100, 50) with 3 px of padding puts the picture's origin at (103, 53).
    for (int paint = 0; paint < 2; ++paint) {
        canvas.Calls.clear();
        svg->Draw(1, 100, 50, nullptr, box);
        EXPECT_EQ(svg->SvgRenderer.get(), renderer);
        // Into the content box, past the padding; the element's colour fills for currentColor.
        EXPECT_TRUE(Has(canvas.Calls, "ConcatMatrix(1, 0, 0, 1, 103, 53)"));
        EXPECT_TRUE(Has(canvas.Calls, "FillPath(#FF0000FF, 0)"));
    }
    // Nothing in this picture moves, so no cursor was requested.
    EXPECT_EQ(svg->SvgCursor, nullptr);
}

TEST_F(TInlineSvgView, AnAnimatedPictureTakesATimedCursorAndDrawsAtItsTime) {
    TTovikElSvg* svg = Load("<body style='margin:0'><svg width=20 height=10 style='display:block'>"
                            "<rect width=2 height=10 fill=red><animate attributeName=x from=0 to=10 dur=10s>"
                            "</animate></rect></svg>");
    ASSERT_NE(svg, nullptr);
    ASSERT_EQ(cursors.size(), 1u);
    EXPECT_EQ(svg->SvgCursor, cursors.front().get());
    // The time is set directly, without a timer. The cast holds because the fixture's handler
    // creates no other kind of cursor.
    static_cast<TTovikTimedAnimationCursor*>(cursors.front().get())->CurrentMs = 5000;
    canvas.Calls.clear();
    svg->Draw(1, 0, 0, nullptr, svg->GetRenderItem());
    // Halfway through the animation the rectangle stands at x = 5.
    EXPECT_TRUE(Has(canvas.Calls, "MoveTo(5, 0)"));
    // The document is dropped while the handler is still in place, so the single cursor must come
    // back exactly once.
    doc.reset();
    EXPECT_EQ(released, std::vector<std::string>{"first"});
}

TEST_F(TInlineSvgView, ASubtreeThatDoesNotParseDrawsOnlyTheBox) {
    // The XML reader repairs whatever the HTML parser can give; an element whose name makes the text
    // a declaration ("<!x .../>") leaves it without a root element.
    Load("<body style='margin:0'>");
    auto* svg = doc->RegisterElement(std::make_unique<TTovikElSvg>(doc.get()));
    svg->SetTagName("!x");
    svg->SetAttr("style", "background:#00f");
    svg->ComputeStyles(false);
    // Starting from -1 shows that the zeros below were written by GetContentSize and were not
    // there before.
    TTovikSize size{-1, -1};
    svg->GetContentSize(size, 800);
    EXPECT_TRUE(svg->SvgParseTried);
    EXPECT_EQ(svg->SvgRenderer, nullptr);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(size.Height, 0);
    // The element never went through layout, so the test builds a 20 x 10 box for it by hand.
    TTovikRenderNode box(svg);
    box.Pos = {0, 0, 20, 10};
    canvas.Calls.clear();
    svg->Draw(1, 0, 0, nullptr, &box);
    EXPECT_EQ(canvas.Calls, (std::vector<std::string>{"SaveState()", "SetClipRect([0 0 20 10], [0 0 0 0 0 0 0 0])",
                                                      "FillRoundedRect(0, 0, 20, 10, [0 0 0 0 0 0 0 0], #0000FFFF)",
                                                      "RestoreState()"}));
}

TEST_F(TInlineSvgView, PicturesCountTheirImagesInThePageBudget) {
    // A GIF of 16 x 16 pixels (one 1 x 1 frame on its screen), as a "data:" URI.
    const std::string gif("GIF89a\x10\x00\x10\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                          "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);
    std::string uri = "data:image/gif,";
    for (const char c : gif) {
        char escaped[4];
        // Every byte becomes a percent escape, for example 'G' becomes %47. The cast to unsigned
        // char stops a byte such as 0xFF from being sign-extended and printed as eight digits,
        // which the four-char buffer could not hold.
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        uri += escaped;
    }
    // Sixteen pictures, and room in the page's budget for the images of two.
    constexpr uint64_t kImage = 16 * 16 * 4;
    // One decoded image takes 16 * 16 * 4 = 1,024 bytes, so the limit is 2,048.
    container.ImageBudget.Limit = 2 * kImage;
    std::string html = "<body style='margin:0'>";
    for (int i = 0; i < 16; ++i)
        html += "<svg width=16 height=16><image href='" + uri + "' width=16 height=16></image></svg>";
    Load(html);
    int pictures = 0;
    for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
        if (auto* svg = dynamic_cast<TTovikElSvg*>(element.get())) {
            svg->Draw(1, 0, 0, nullptr, svg->GetRenderItem());
            ++pictures;
        }
    EXPECT_EQ(pictures, 16);
    // Pictures past the limit add nothing to the count and draw no image, yet all sixteen elements
    // exist and accept Draw.
    EXPECT_EQ(container.ImageBudget.Bytes, 2 * kImage);
    EXPECT_EQ(std::count_if(canvas.Calls.begin(), canvas.Calls.end(),
                            [](const std::string& call) { return call.starts_with("DrawImage("); }),
              2);
}

} // namespace
