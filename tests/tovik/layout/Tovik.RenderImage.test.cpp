#include "Tovik.RenderImage.h"

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "Tovik.HtmlTag.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace {

// A replaced element standing in for img: its natural size comes from its attributes nw and nh.
class TTestImage : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    bool IsReplaced() const override { return true; }
    void GetContentSize(TTovikSize& size, float) override {
        size = {Number(GetAttr("nw", "0")), Number(GetAttr("nh", "0"))};
    }
    static float Number(const std::string& text) {
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override {
        auto item = std::make_unique<TTovikRenderImage>(this);
        item->Parent = parent;
        return item;
    }
};

// Makes a TTestImage for the tag test-img.
class TImageContainer : public TFakeContainer {
public:
    std::unique_ptr<TTovikElement> CreateElement(std::string_view tagName, const TTovikAttributeMap*,
                                                 TTovikDocument* document) override {
        if (tagName != "test-img")
            return nullptr;
        return std::make_unique<TTestImage>(document);
    }
};

TEST(TTovikRenderImage, SizeFromTheNaturalSizeAndTheStyle) {
    struct TCase {
        const char* style;
        float nw, nh, width, height;
    };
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
        TImageContainer container;
        const std::unique_ptr<TTovikDocument> doc =
            LayoutHtml(std::string(R"(<body style="margin:0"><test-img style="display:block;)") + c.style +
                           R"(" nw=")" + std::to_string(c.nw) + R"(" nh=")" + std::to_string(c.nh) + R"("></test-img>)",
                       container);
        const auto* image = static_cast<const TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
        EXPECT_EQ(image->DumpKind(), "image");
        EXPECT_EQ(image->Pos.Width, c.width);
        EXPECT_EQ(image->Pos.Height, c.height);
    }
}

TEST(TTovikRenderImage, LineHeightIsTheMarginBoxAtTheNaturalSize) {
    TImageContainer container;
    const std::unique_ptr<TTovikDocument> doc = LayoutHtml(
        R"(<body style="margin:0"><test-img style="display:block;margin:10px;height:50px" nw="400" nh="300">)",
        container);
    const auto* image = static_cast<const TTovikRenderItem*>(doc->RootRender->Child(0)->Child(0));
    EXPECT_EQ(image->Pos.Height, 50);
    EXPECT_EQ(image->Element->Css().LineHeightPx, 320);
    EXPECT_EQ(image->Pos.X, 10);
}

} // namespace
