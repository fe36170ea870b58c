/*
 * Checks the box an img element gets from its natural size and its style, and the line height it
 * reports. A fake container supplies the natural size, so no real picture is loaded.
 */
#include "Tovik.RenderImage.h"

#include "FakeContainer.h"
#include "LayoutPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TTovikRenderImage, SizeFromTheNaturalSizeAndTheStyle) {
    struct TCase {
        const char* style;
        float nw, nh, width, height;
    };
    // Where one side is set or limited, the other follows the natural 4:3 ratio: max-width:200px
    // gives 200 x 300 / 400 = 150. With both sides set in pixels the ratio is dropped.
    const TCase cases[] = {
        {"", 400, 300, 400, 300},
        {"max-width:200px", 400, 300, 200, 150},
        {"height:150px", 400, 300, 200, 150},
        {"width:100px", 400, 300, 100, 75},
        {"width:100px;height:50%", 400, 300, 100, 75}, // a percentage of an auto height: by ratio
        {"width:100px;height:50px", 400, 300, 100, 50},
        {"height:50px", 0, 300, 0, 50}, // no natural width to scale
        {"min-width:500px", 400, 300, 500, 375},
        {"max-height:150px", 400, 300, 200, 150},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " natural " << c.nw << "x" << c.nh);
        TFakeContainer container;
        // The size must be registered before LayoutHtml, which has already placed the boxes when
        // it returns.
        container.ImageSizes["i.png"] = {c.nw, c.nh};
        const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
            std::string(R"(<body style="margin:0"><img src=i.png style="display:block;)") + c.style + R"(">)",
            container);
        const auto* image = static_cast<const TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
        EXPECT_EQ(image->DumpKind(), "image");
        EXPECT_EQ(image->Pos.Width, c.width);
        EXPECT_EQ(image->Pos.Height, c.height);
    }
}

TEST(TTovikRenderImage, LineHeightIsTheMarginBoxAtTheNaturalSize) {
    TFakeContainer container;
    container.ImageSizes["i.png"] = {400, 300};
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<body style="margin:0"><img src=i.png style="display:block;margin:10px;height:50px">)", container);
    const auto* image = static_cast<const TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
    EXPECT_EQ(image->Pos.Height, 50);
    // 300 natural plus 10 px of margin above and below; the styled height of 50 plays no part
    // here.
    EXPECT_EQ(image->Element->Css().LineHeightPx, 320);
    EXPECT_EQ(image->Pos.X, 10);
}

} // namespace
