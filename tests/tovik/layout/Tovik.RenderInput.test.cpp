#include "Tovik.RenderInput.h"

#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The first form-control box of the document, or the box of its first element with the tag.
const TTovikRenderItem* ControlBox(const TTovikDocument& doc, std::string_view tag = "") {
    for (const std::unique_ptr<TTovikElement>& element : doc.Elements) {
        const auto* box = dynamic_cast<const TTovikRenderItem*>(element->GetRenderItem());
        if (box != nullptr && (tag.empty() ? box->DumpKind() == "input" : element->GetTagName() == tag))
            return box;
    }
    return nullptr;
}

TEST(TTovikRenderInput, NaturalSizeUnlessTheStyleGivesOne) {
    struct TCase {
        const char* html;
        float x, y, width, height, marginBoxWidth;
    };
    const TCase cases[] = {
        // The natural size, placed past the left and top outlines.
        {"<progress style='margin:3px;padding:1px'></progress>", 4, 4, 160, 16, 168},
        {"<progress style='max-width:50px;max-height:5px'></progress>", 0, 0, 160, 16, 160},
        {"<input type=checkbox style='margin:3px 5px;padding:2px;border:1px solid'>", 8, 6, 16, 16, 32},
        // Border-box sizing, the inputs' default: the outlines come off the given size.
        {"<input type=submit style='width:200px;padding:2px 4px;border:1px solid;margin:0 7px'>", 12, 3, 190, 0, 214},
        {"<input type=checkbox style='height:30px;padding:4px'>", 4, 4, 16, 22, 24},
        {"<input type=checkbox style='height:30px;padding:4px;box-sizing:content-box'>", 4, 4, 16, 30, 24},
        // A height of 0, or a percentage of an auto height, falls back to the natural height.
        {"<input type=checkbox style='height:0'>", 0, 0, 16, 16, 16},
        {"<input type=checkbox style='height:50%'>", 0, 0, 16, 16, 16},
        // Minimum and maximum sizes play no part.
        {"<input type=checkbox style='max-width:5px;max-height:5px;min-width:40px;min-height:40px'>", 0, 0, 16, 16, 16},
        // Outlines wider than the given size leave an empty content box, never a negative one.
        {"<input type=checkbox style='width:4px;padding:0 10px'>", 10, 0, 0, 16, 20},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.html);
        TFakeContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string("<body style='margin:0'><div style='display:flow-root'>") + c.html, container);
        const TTovikRenderItem* box = ControlBox(*doc);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->ChildCount(), 0u);
        EXPECT_FLOAT_EQ(box->Pos.Width, c.width);
        EXPECT_FLOAT_EQ(box->Pos.X - box->MarginBoxLeft(), c.x);
        EXPECT_FLOAT_EQ(box->Pos.Y - box->MarginBoxTop(), c.y);
        EXPECT_FLOAT_EQ(box->MarginBoxWidth(), c.marginBoxWidth);
        if (c.height == 0) // the line height of the button's font
            continue;
        EXPECT_FLOAT_EQ(box->Pos.Height, c.height);
    }
}

TEST(TTovikRenderInput, AButtonsChildrenGetNoBoxes) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc =
        LayoutHtml("<body style='margin:0'><button>Go <b>now</b></button>", container);
    const TTovikRenderItem* box = ControlBox(*doc, "button");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ChildCount(), 0u);
    for (const std::unique_ptr<TTovikElement>& element : doc->Elements) {
        if (element->GetTagName() != "b")
            continue;
        EXPECT_EQ(element->GetRenderItem(), nullptr);
    }
}

TEST(TTovikRenderInput, CloneIsAnEmptyBoxOfTheSameElement) {
    TFakeContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml("<input type=radio>", container);
    const TTovikRenderItem* box = ControlBox(*doc, "input");
    ASSERT_NE(box, nullptr);
    const std::unique_ptr<TTovikRenderItem> clone = box->Clone();
    EXPECT_NE(dynamic_cast<TTovikRenderInput*>(clone.get()), nullptr);
    EXPECT_EQ(clone->Element, box->Element);
}

} // namespace
