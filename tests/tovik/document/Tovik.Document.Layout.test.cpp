#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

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
