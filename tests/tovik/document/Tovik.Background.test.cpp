/*
 * Checks how a background is split into layers, sized, placed and drawn, and how gradients become
 * end points, radii and colour points. The fixture tests fill one shared Background, ask for a
 * layer's boxes and compare them as text; test containers supply image sizes and record the draw
 * calls or throw from them. The gradient tests either parse a CSS value and take its layer for one
 * rectangle, or call the geometry and stop helpers directly. Boxes and stop lists are turned into
 * short strings, so that one comparison covers all their numbers.
 */
#include "Tovik.Background.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.RenderNode.h"
#include "Tovik.StringId.h"
#include "Tovik.Style.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::string Num(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The last two numbers are sizes, not edges: "4 10 114 72" ends at x 118 and y 82.
std::string Rect(const TTovikPosition& rect) {
    return Num(rect.X) + " " + Num(rect.Y) + " " + Num(rect.Width) + " " + Num(rect.Height);
}

TTovikCssLength Px(float value) {
    return TTovikCssLength::Create(value, cssUnitsPx);
}
TTovikCssLength Percent(float value) {
    return TTovikCssLength::Create(value, cssUnitsPercentage);
}
TTovikCssLength Keyword(int32_t index) {
    return TTovikCssLength::PredefValue(index);
}
// Keyword indices for the two lengths of a background size, to be wrapped with Keyword. Cover and
// contain are set on both width and height in the tests below, auto also on one of them alone.
constexpr int32_t kAuto = 0, kCover = 1, kContain = 2;

// Appends the images of a background-image value.
void AddImages(TTovikBackground& background, std::string_view images) {
    // The value goes through the style parser, so a test writes the images as a stylesheet would.
    // An entry of none also becomes an image and takes a layer index, while a token that yields no
    // image is passed over.
    TTovikStyle style;
    style.Add("background-image: " + std::string(images), "");
    for (const TTovikCssToken& token : style.GetProperty(tsid_background_image).TokenVec())
        if (std::unique_ptr<TTovikImage> image = TovikParseBgImage(&token))
            background.Images.push_back(std::move(image));
    // A fatal assertion needs a function returning void, which is why the images go into an
    // argument. It leaves only this function; the calling test goes on.
    ASSERT_FALSE(background.Images.empty()) << images;
}

// Images report the sizes of ImageSizes, and the ratios of Ratios as images known only by their
// aspect ratio.
class TImageContainer : public TRecordingContainer {
public:
    std::map<std::string, float, std::less<>> Ratios;

    void GetImageInfo(std::string_view url, std::string_view baseUrl, TTovikSize& size, bool& hasRatio,
                      float& ratio) override {
        // The size comes from the recording container, the ratio from the map here. An image
        // listed in Ratios but not in ImageSizes is thus one that has a shape but no size of its
        // own.
        GetImageSize(url, baseUrl, size);
        const auto it = Ratios.find(url);
        hasRatio = it != Ratios.end();
        ratio = hasRatio ? it->second : 0;
    }
};

// A div in a body, with a box whose content box lies at (10, 20), 100 x 50, with paddings
// 1, 2, 3, 4 and borders 5, 6, 7, 8 (left, right, top, bottom): the padding box is
// (9, 17, 103, 57) and the border box (4, 10, 114, 72).
class TBackgroundLayers : public ::testing::Test {
protected:
    // The order of these members matters, as they are initialised from top to bottom: the tree
    // takes the container's address, the tags come from the tree, and the render node takes the
    // div. They are destroyed in reverse, so what is pointed to outlives its user.
    TImageContainer Container;
    TElementTree Tree{&Container};
    TTovikHtmlTag* Root = Tree.Root("html");
    TTovikHtmlTag* Div = Tree.Tag(Root, "div");
    TTovikRenderNode Item{Div};
    TTovikPosition Content = TTovikPosition::Create(10, 20, 100, 50);
    TTovikBackground Background;

    void SetUp() override {
        // From the content box, the padding box starts at x 10 - 1 = 9 and y 20 - 3 = 17 and is
        // 100 + 1 + 2 = 103 wide. The border box starts at 9 - 5 = 4 and 17 - 7 = 10 and is 103 +
        // 5 + 6 = 114 wide.
        Item.Paddings = {1, 2, 3, 4};
        Item.Borders = {5, 6, 7, 8};
    }

    // A null element means Div, since a default argument cannot name a member of the fixture. When
    // GetLayer refuses the index, the test is marked as failed with that index but still gets the
    // layer back and continues.
    TTovikBackgroundLayer Layer(int32_t i, const TTovikElement* element = nullptr,
                                const TTovikPosition* viewport = nullptr) {
        TTovikBackgroundLayer layer;
        EXPECT_TRUE(Background.GetLayer(i, element ? element : Div, &Item, layer, viewport, Content)) << i;
        return layer;
    }
};

TEST_F(TBackgroundLayers, LayersAreTheImagesThenAVisibleColour) {
    EXPECT_TRUE(Background.IsEmpty());
    EXPECT_EQ(Background.GetLayersNumber(), 0);
    TTovikBackgroundLayer layer;
    EXPECT_FALSE(Background.GetLayer(0, Div, &Item, layer, nullptr, Content));

    // A declared transparent colour is no layer.
    Background.BackgroundColor = TTovikWebColor::Transparent();
    EXPECT_EQ(Background.GetLayersNumber(), 0);
    Background.BackgroundColor = TTovikWebColor::Create(0, 128, 0, 255);
    EXPECT_FALSE(Background.IsEmpty());
    ASSERT_EQ(Background.GetLayersNumber(), 1);
    EXPECT_EQ(Background.GetLayerType(0), bltColor);
    // Must hold before the next line looks through the pointer, hence the fatal form.
    ASSERT_NE(Background.GetColorLayer(0), nullptr);
    EXPECT_EQ(Background.GetColorLayer(0)->Color, Background.BackgroundColor);
    // The colour alone covers the border box.
    layer = Layer(0);
    EXPECT_EQ(Rect(layer.ClipBox), "4 10 114 72");
    EXPECT_EQ(Rect(layer.BorderBox), "4 10 114 72");
    // A colour has nothing to place or repeat, so its origin box stays zero.
    EXPECT_EQ(Rect(layer.OriginBox), "0 0 0 0");

    // With the colour transparent again, the count of six below comes from the images alone,
    // including the none entry and the empty url().
    Background.BackgroundColor = TTovikWebColor::Transparent();
    AddImages(Background, "none, url(a.png), linear-gradient(red, blue), repeating-radial-gradient(red, blue), "
                          "conic-gradient(red, blue), url()");
    EXPECT_FALSE(Background.IsEmpty());
    EXPECT_EQ(Background.GetLayersNumber(), 6);
    // Index 6, just behind the images, has the type of the colour even though the transparent
    // colour is not counted as a layer. GetLayer is what turns that index away, as checked after
    // the loop.
    const TTovikBackgroundLayerType types[] = {bltNone,          bltImage, bltLinearGradient, bltRadialGradient,
                                               bltConicGradient, bltImage, bltColor,          bltNone};
    for (int32_t i = -1; i < 8; ++i)
        EXPECT_EQ(Background.GetLayerType(i), i < 0 ? bltNone : types[i]) << i;
    EXPECT_FALSE(Background.GetLayer(6, Div, &Item, layer, nullptr, Content));
    ASSERT_NE(Background.GetImageLayer(1), nullptr);
    EXPECT_EQ(Background.GetImageLayer(1)->Url, "a.png");
    // Asking for a layer as the wrong kind gives null rather than a converted layer: index 0 is
    // none, 2 a linear gradient, 5 an image and 3 a radial gradient.
    EXPECT_EQ(Background.GetImageLayer(0), nullptr);
    EXPECT_EQ(Background.GetImageLayer(2), nullptr);
    EXPECT_EQ(Background.GetColorLayer(5), nullptr);
    EXPECT_EQ(Background.GetLinearGradientLayer(3, layer, TTovikWebColor::Black()), nullptr);

    // Only empty images and no colour paint nothing.
    TTovikBackground empty;
    AddImages(empty, "none, url()");
    // The list does hold images here, as AddImages has asserted, so emptiness is judged by what
    // the images contain and not by their number.
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(TBackgroundLayers, PerLayerListsRepeatModuloTheirLength) {
    AddImages(Background, "url(a.png), url(b.png)");
    Background.BackgroundColor = TTovikWebColor::Black();
    // Three entries for two images: the third belongs to no image, and the colour layer at index 2
    // must not pick it up either.
    Background.Repeats = {3, 1, 2};
    Background.Attachments = {0, 1};
    Background.PositionsX = {Px(7)};
    Background.Origins = {2, 0};  // content-box, border-box
    Background.Clips = {1, 2, 0}; // padding-box, content-box, border-box
    Background.Sizes = {TTovikCssSize::Create(Px(10), Px(20))};

    const TTovikBackgroundLayer first = Layer(0);
    EXPECT_EQ(first.Repeat, 3);
    EXPECT_EQ(first.Attachment, 0);
    EXPECT_EQ(Rect(first.ClipBox), "9 17 103 57");
    // Origins[0] is the content box at (10, 20). Adding 7 to x gives 17, and the size is the 10 x
    // 20 from Sizes.
    EXPECT_EQ(Rect(first.OriginBox), "17 20 10 20"); // the content box, moved by 7 px; y 0% of the rest
    const TTovikBackgroundLayer second = Layer(1);
    EXPECT_EQ(second.Repeat, 1);
    EXPECT_EQ(second.Attachment, 1); // fixed, but not on the root: the origin box stays
    EXPECT_EQ(Rect(second.ClipBox), "10 20 100 50");
    // PositionsX and Sizes have one entry each, so layer 1 wraps round to it. Its origin is the
    // border box at (4, 10), and 4 + 7 = 11.
    EXPECT_EQ(Rect(second.OriginBox), "11 10 10 20");
    // The colour takes the clip of the last image layer and nothing else.
    const TTovikBackgroundLayer color = Layer(2);
    // The last image is layer 1, whose clip is the content box. Reading Clips at the colour's own
    // index 2 would give the border box, 4 10 114 72, instead.
    EXPECT_EQ(Rect(color.ClipBox), "10 20 100 50");
    EXPECT_EQ(Rect(color.OriginBox), "0 0 0 0");
    // Repeats[2] is 2, so the 0 shows that the colour does not read that list.
    EXPECT_EQ(color.Repeat, 0);

    // Empty lists give repeat, scroll, border-box clip, padding-box origin, auto size, 0% 0%.
    TTovikBackground bare;
    AddImages(bare, "linear-gradient(red, blue)");
    TTovikBackgroundLayer layer;
    ASSERT_TRUE(bare.GetLayer(0, Div, &Item, layer, nullptr, Content));
    // The border box for the clip and the padding box for the origin, with the gradient filling
    // the whole origin box because no size is given.
    EXPECT_EQ(Rect(layer.ClipBox), "4 10 114 72");
    EXPECT_EQ(Rect(layer.OriginBox), "9 17 103 57");
    EXPECT_FALSE(layer.RootBox);
}

TEST_F(TBackgroundLayers, RadiiAndTheRootBox) {
    AddImages(Background, "url(a.png)");
    Div->CssW().BordersW().Radius.TopLeftX = Percent(50);
    Div->CssW().BordersW().Radius.TopLeftY = Px(10);
    Div->CssW().BordersW().Radius.BottomRightX = Px(500); // scaled down with its y radius to fit
    Div->CssW().BordersW().Radius.BottomRightY = Px(20);
    const TTovikBackgroundLayer layer = Layer(0);
    // The percentage is taken of the border box: half of its width of 114.
    EXPECT_EQ(layer.Radii.TopLeftX, 57);
    EXPECT_EQ(layer.Radii.TopLeftY, 10);
    EXPECT_FLOAT_EQ(layer.Radii.BottomRightX, 57);
    // The x radius came down from 500 to 57, and the y radius follows by the same factor: 20 * 57
    // / 500 = 2.28. This keeps the shape of the corner's curve.
    EXPECT_FLOAT_EQ(layer.Radii.BottomRightY, 20 * 57 / 500.0f);
    // The render node is still the div's; passing the root element is what sets RootBox.
    EXPECT_TRUE(Layer(0, Root).RootBox);
}

TEST_F(TBackgroundLayers, AFixedRootBackgroundLiesInTheViewport) {
    AddImages(Background, "linear-gradient(red, blue)");
    Background.Attachments = {1};
    const TTovikPosition viewport = TTovikPosition::Create(0, 300, 800, 600);
    // Three things must come together for the viewport to be the origin box: the root element, a
    // viewport and attachment 1. Each of the following checks takes one of them away and gets the
    // padding box back.
    EXPECT_EQ(Rect(Layer(0, Root, &viewport).OriginBox), "0 300 800 600");
    EXPECT_EQ(Rect(Layer(0, Root).OriginBox), "9 17 103 57");
    EXPECT_EQ(Rect(Layer(0, Div, &viewport).OriginBox), "9 17 103 57");
    Background.Attachments = {0};
    EXPECT_EQ(Rect(Layer(0, Root, &viewport).OriginBox), "9 17 103 57");
}

TEST_F(TBackgroundLayers, ImageSizes) {
    // An origin box of 300 x 300 at (0, 0): no paddings or borders, origin content-box.
    Content = TTovikPosition::Create(0, 0, 300, 300);
    // Without paddings and borders the content, padding and border boxes coincide, so the expected
    // numbers depend on the image size and position alone.
    Item.Paddings = Item.Borders = {0, 0, 0, 0};
    Container.ImageSizes["wide.png"] = {100, 50};
    // This image has no entry in ImageSizes, only a ratio; missing.png has neither.
    Container.Ratios["ratio.svg"] = 2;
    struct TCase {
        const char* image;
        TTovikCssSize size;
        TTovikCssLength positionX;
        const char* originBox;
    };
    // Cover scales 100 x 50 by the larger of 300 / 100 and 300 / 50, which is 6, to 600 x 300;
    // contain takes the smaller, 3. A percentage position shares out the space left over: 50% of
    // 300 - 600 is -150, and 100% of 300 - 100 is 200. A single auto length follows the ratio, so
    // a width of 200 gives a height of 100.
    const TCase cases[] = {
        {"wide.png", {Keyword(kCover), Keyword(kCover)}, Percent(50), "-150 0 600 300"},
        {"wide.png", {Keyword(kContain), Keyword(kContain)}, Percent(50), "0 0 300 150"},
        {"wide.png", {Keyword(kAuto), Keyword(kAuto)}, Percent(100), "200 0 100 50"},
        {"wide.png", {Px(200), Keyword(kAuto)}, Percent(0), "0 0 200 100"},
        {"wide.png", {Keyword(kAuto), Px(25)}, Percent(0), "0 0 50 25"},
        {"wide.png", {Percent(50), Percent(10)}, Px(3), "3 0 150 30"},
        // Known only by its ratio: contain when auto, else sized as a 2 x 1 image.
        {"ratio.svg", {Keyword(kAuto), Keyword(kAuto)}, Percent(0), "0 0 300 150"},
        {"ratio.svg", {Px(100), Keyword(kAuto)}, Percent(0), "0 0 100 50"},
        {"ratio.svg", {Keyword(kCover), Keyword(kCover)}, Percent(0), "0 0 600 300"},
        // No size, no ratio: the lengths given, the origin box otherwise.
        {"missing.png", {Keyword(kAuto), Keyword(kAuto)}, Percent(0), "0 0 300 300"},
        {"missing.png", {Px(16), Px(8)}, Percent(0), "0 0 16 8"},
        {"missing.png", {Px(16), Keyword(kAuto)}, Percent(0), "0 0 16 300"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.originBox);
        TTovikBackground background;
        AddImages(background, "url(" + std::string(c.image) + ")");
        background.Sizes = {c.size};
        background.PositionsX = {c.positionX};
        background.Origins = {2};
        // Layer reads the fixture's Background, so each case replaces it as a whole and no list
        // from the case before remains.
        Background = std::move(background);
        EXPECT_EQ(Rect(Layer(0).OriginBox), c.originBox) << c.image;
    }
}

TEST_F(TBackgroundLayers, GradientSizes) {
    Content = TTovikPosition::Create(0, 0, 200, 100);
    Item.Paddings = Item.Borders = {0, 0, 0, 0};
    AddImages(Background, "radial-gradient(red, blue)");
    Background.Sizes = {TTovikCssSize::Create(Percent(50), Px(20))};
    Background.PositionsY = {Percent(100)};
    // Half of 200 is 100 wide. The height of 20 leaves 80 of the 100, and a vertical position of
    // 100% uses all of it.
    EXPECT_EQ(Rect(Layer(0).OriginBox), "0 80 100 20");
    Background.Sizes = {TTovikCssSize::Create(Keyword(kAuto), Keyword(kAuto))};
    EXPECT_EQ(Rect(Layer(0).OriginBox), "0 0 200 100");
    // A gradient has neither a size nor a ratio to scale, so cover fills the origin box just as
    // auto does.
    Background.Sizes = {TTovikCssSize::Create(Keyword(kCover), Keyword(kCover))};
    EXPECT_EQ(Rect(Layer(0).OriginBox), "0 0 200 100");
}

TEST_F(TBackgroundLayers, LayersDrawThroughTheContainer) {
    AddImages(Background, "url(a.png), linear-gradient(red, blue), none");
    Background.BaseUrl = "http://x/";
    Background.BackgroundColor = TTovikWebColor::Create(0, 128, 0, 255);
    // The second size has no width, which makes the gradient undrawable although its colours are
    // valid. The third image, none, wraps round to the first size, so its size is not what keeps
    // it from drawing.
    Background.Sizes = {TTovikCssSize::Create(Px(10), Px(20)), TTovikCssSize::Create(Px(0), Px(20))};
    // From the last layer to the first, because the first image lies on top: the colour is painted
    // before the images that cover it. The recorded calls below are in this order.
    for (int32_t i = Background.GetLayersNumber() - 1; i >= 0; --i) {
        TTovikBackgroundLayer layer;
        // A layer may be turned away here or inside DrawLayer; the test only asks that nothing is
        // drawn for it.
        if (Background.GetLayer(i, Div, &Item, layer, nullptr, Content))
            Background.DrawLayer(7, i, layer, &Container, TTovikWebColor::Black());
    }
    // The none layer and the gradient without width draw nothing.
    ASSERT_EQ(Container.Calls.size(), 2u);
    EXPECT_EQ(Container.Calls[0], "DrawSolidFill(7, [4 10 114 72], [0 0 0 0 0 0 0 0], #008000FF)");
    EXPECT_EQ(Container.Calls[1], "DrawImage(7, [9 17 10 20], [4 10 114 72], \"a.png\", 0, 0)");

    // Out of range, or without a container: nothing.
    TTovikBackgroundLayer layer = Layer(0);
    Container.Calls.clear();
    Background.DrawLayer(7, -1, layer, &Container, TTovikWebColor::Black());
    Background.DrawLayer(7, 9, layer, &Container, TTovikWebColor::Black());
    Background.DrawLayer(7, 0, layer, nullptr, TTovikWebColor::Black());
    EXPECT_TRUE(Container.Calls.empty());
}

// Whatever drawing throws, the layers handed out are freed (the sanitizer's leak check sees it).
TEST_F(TBackgroundLayers, LayersAreFreedWhenDrawingThrows) {
    // Each kind of layer reaches the container through its own method, so all five have to throw
    // for the loop below to cover every kind. The texts differ only to tell them apart; the test
    // checks the exception's type.
    class TThrowingContainer : public TFakeContainer {
    public:
        void DrawImage(uint64_t, const TTovikBackgroundLayer&, std::string_view, std::string_view, uint64_t,
                       double) override {
            throw std::runtime_error("image");
        }
        void DrawSolidFill(uint64_t, const TTovikBackgroundLayer&, const TTovikWebColor&) override {
            throw std::runtime_error("colour");
        }
        void DrawLinearGradient(uint64_t, const TTovikBackgroundLayer&, const TTovikLinearGradientLayer&) override {
            throw std::runtime_error("linear");
        }
        void DrawRadialGradient(uint64_t, const TTovikBackgroundLayer&, const TTovikRadialGradientLayer&) override {
            throw std::runtime_error("radial");
        }
        void DrawConicGradient(uint64_t, const TTovikBackgroundLayer&, const TTovikConicGradientLayer&) override {
            throw std::runtime_error("conic");
        }
    } throwing;
    AddImages(Background, "url(a.png), linear-gradient(red, blue), radial-gradient(red, blue), "
                          "conic-gradient(red, blue)");
    // The visible colour adds a fifth layer behind the four images, so that DrawSolidFill is
    // reached too.
    Background.BackgroundColor = TTovikWebColor::Black();
    for (int32_t i = 0; i < Background.GetLayersNumber(); ++i)
        EXPECT_THROW(Background.DrawLayer(0, i, Layer(i), &throwing, TTovikWebColor::Black()), std::runtime_error);
}

// ---- Gradient layers ----

const TTovikWebColor kCurrent = TTovikWebColor::Create(1, 2, 3, 255);

// The gradient layer of the single image of a background-image value for the rectangle.
template <typename TLayer>
std::unique_ptr<TLayer> GradientLayer(std::string_view image, const TTovikPosition& rect) {
    // The background is local, so the layer returned must not depend on it once this function
    // ends; it is handed to the caller as an owned object.
    TTovikBackground background;
    AddImages(background, image);
    TTovikBackgroundLayer layer;
    layer.Init();
    // Only the origin box is filled in after Init, so the geometry tested here comes from this
    // rectangle.
    layer.OriginBox = rect;
    // The three getters return different types, so the choice is made at compile time: a branch
    // not taken is dropped and need not convert to TLayer. The result is null when the image is a
    // gradient of another kind.
    if constexpr (std::is_same_v<TLayer, TTovikLinearGradientLayer>)
        return background.GetLinearGradientLayer(0, layer, kCurrent);
    else if constexpr (std::is_same_v<TLayer, TTovikRadialGradientLayer>)
        return background.GetRadialGradientLayer(0, layer, kCurrent);
    else
        return background.GetConicGradientLayer(0, layer, kCurrent);
}

// Both coordinates within a thousandth of a pixel of (x, y).
void ExpectNear(const TTovikPointF& point, float x, float y) {
    EXPECT_NEAR(point.X, x, 1e-3);
    EXPECT_NEAR(point.Y, y, 1e-3);
}

// "offset:RRGGBBAA", with "~hint" after a point that has a hint.
std::string Points(const std::vector<TTovikColorPoint>& points) {
    std::string out;
    for (const TTovikColorPoint& point : points) {
        // The expectations show a fully transparent colour with six digits: 0.5:FF0000 is red at
        // alpha 0, while opaque red is FF0000FF.
        out += (out.empty() ? "" : " ") + Num(point.Offset) + ":" + point.Color.ToString();
        if (point.HasHint)
            out += "~" + Num(point.Hint);
    }
    return out;
}

TEST(GradientLayers, LinearEndPoints) {
    struct TCase {
        const char* image;
        TTovikPosition rect;
        float startX, startY, endX, endY;
    };
    // For the straight directions the line runs along an edge of the box rather than through its
    // centre, which gives the same colours. Downwards in a box at (10, 20) with height 50 it goes
    // from (10, 20) to (10, 70), so the box's own position is part of the result.
    const TCase cases[] = {
        {"linear-gradient(red, blue)", {10, 20, 100, 50}, 10, 20, 10, 70},
        {"linear-gradient(90deg, red, blue)", {0, 0, 100, 50}, 0, 0, 100, 0},
        {"linear-gradient(45deg, red, blue)", {0, 0, 100, 100}, 0, 100, 100, 0},
        {"linear-gradient(to left, red, blue)", {0, 0, 100, 50}, 100, 0, 0, 0},
        {"linear-gradient(0.5turn, red, blue)", {5, 5, 100, 50}, 5, 5, 5, 55},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.image);
        const auto layer = GradientLayer<TTovikLinearGradientLayer>(c.image, c.rect);
        ASSERT_NE(layer, nullptr);
        ExpectNear(layer->StartPoint, c.startX, c.startY);
        ExpectNear(layer->EndPoint, c.endX, c.endY);
    }
    const auto first = GradientLayer<TTovikLinearGradientLayer>(cases[0].image, cases[0].rect);
    EXPECT_EQ(Points(first->ColorPoints), "0:FF0000FF 1:0000FFFF");
    // The interpolation settings of a gradient that names none. The hsl gradient after this names
    // both a colour space and a hue direction, and both values must change.
    EXPECT_EQ(first->ColorSpace, 8);
    EXPECT_EQ(first->HueMethod, 1);
    const auto hsl =
        GradientLayer<TTovikLinearGradientLayer>("linear-gradient(in hsl longer hue, red, blue)", {0, 0, 10, 10});
    EXPECT_EQ(hsl->ColorSpace, 12);
    EXPECT_EQ(hsl->HueMethod, 2);
}

// Towards a corner the line runs from the opposite corner's perpendicular to the named corner's,
// on any box shape.
TEST(GradientLayers, CornerDirectionsMeetTheirCorners) {
    struct TCase {
        const char* direction;
        float cornerX, cornerY;
    };
    // The last two name the same corner with the words swapped and must give the same line.
    const TCase cases[] = {{"to top right", 200, 0},
                           {"to bottom right", 200, 100},
                           {"to bottom left", 0, 100},
                           {"to top left", 0, 0},
                           {"to left top", 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.direction);
        const auto layer = GradientLayer<TTovikLinearGradientLayer>(
            "linear-gradient(" + std::string(c.direction) + ", red, blue)", {0, 0, 200, 100});
        ASSERT_NE(layer, nullptr);
        const TTovikPointF start = layer->StartPoint, end = layer->EndPoint;
        // The direction of the line. A point lies on the perpendicular through the end exactly
        // when its offset from the end has a zero dot product with this vector.
        const float dx = end.X - start.X, dy = end.Y - start.Y;
        // The end lies on the perpendicular through the corner, the start on the one through the
        // opposite corner, and the line passes through the centre.
        EXPECT_NEAR((c.cornerX - end.X) * dx + (c.cornerY - end.Y) * dy, 0, 0.05);
        // The opposite corner is the named one mirrored in the 200 x 100 box: for (200, 0) it is
        // (0, 100). The products are in square pixels and grow with the length of the line, so the
        // tolerance is wider than for the coordinates.
        EXPECT_NEAR((200 - c.cornerX - start.X) * dx + (100 - c.cornerY - start.Y) * dy, 0, 0.05);
        EXPECT_NEAR((start.X + end.X) / 2, 100, 1e-3);
        EXPECT_NEAR((start.Y + end.Y) / 2, 50, 1e-3);
        // A line of no length would pass all the checks above, with both its ends at the centre. A
        // positive product rules that out and shows that the line points to the named corner's
        // side.
        EXPECT_GT((c.cornerX - 100) * dx + (c.cornerY - 50) * dy, 0);
    }
    // to top right on 200 x 100 is 90 - atan2(200, 100), about 26.565 degrees.
    const auto layer =
        GradientLayer<TTovikLinearGradientLayer>("linear-gradient(to top right, red, blue)", {0, 0, 200, 100});
    // The named corner must lead to the same end point as the angle given directly. On a square
    // the angle would be 45 degrees; a box wider than high turns the line towards the vertical.
    TTovikPointF start{}, end{};
    EndPointsFromAngle(26.565051f, {200, 100}, start, end);
    ExpectNear(layer->EndPoint, end.X, end.Y);
}

TEST(GradientLayers, EndPointsFromAngles) {
    struct TCase {
        float angle;
        float startX, startY, endX, endY;
    };
    // Angle 0 points up and angles grow clockwise. Values outside one turn wrap: -90 equals 270,
    // 450 equals 90 and 720.5 equals 0.5. At 0.5 degrees the line reaches 50 * (sin + cos) =
    // 50.434 px from the centre each way, so its end lies just above the box, at y -0.4325.
    const TCase cases[] = {
        {0, 0, 100, 0, 0},
        {90, 0, 0, 100, 0},
        {180, 0, 0, 0, 100},
        {270, 100, 0, 0, 0},
        {360, 0, 100, 0, 0},
        {-90, 100, 0, 0, 0},
        {450, 0, 0, 100, 0},
        {45, 0, 100, 100, 0},
        {135, 0, 0, 100, 100},
        {225, 100, 0, 0, 100},
        {315, 100, 100, 0, 0},
        {-45, 100, 100, 0, 0},
        {720.5f, 49.55988f, 100.4325f, 50.44012f, -0.4325f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.angle);
        TTovikPointF start{}, end{};
        EndPointsFromAngle(c.angle, {100, 100}, start, end);
        ExpectNear(start, c.startX, c.startY);
        ExpectNear(end, c.endX, c.endY);
    }
}

TEST(GradientLayers, RadialCentresAndRadii) {
    struct TCase {
        const char* image;
        TTovikPosition rect;
        float centreX, centreY, radiusX, radiusY;
    };
    // A corner ellipse keeps the ratio of its side distances: at 50px 25px the closest sides are
    // 50 and 25 away, and both grow by sqrt 2 to 70.71 and 35.36. A corner circle takes the plain
    // distance, sqrt(50 * 50 + 25 * 25) = 55.90. Centres include the box's position, so the middle
    // of a 200 x 100 box at (5, 5) is (105, 55).
    const TCase cases[] = {
        {"radial-gradient(circle closest-side, red, blue)", {0, 0, 200, 100}, 100, 50, 50, 50},
        {"radial-gradient(circle farthest-side, red, blue)", {0, 0, 200, 100}, 100, 50, 100, 100},
        {"radial-gradient(ellipse farthest-side, red, blue)", {0, 0, 200, 100}, 100, 50, 100, 50},
        {"radial-gradient(ellipse closest-side, red, blue)", {0, 0, 200, 100}, 100, 50, 100, 50},
        {"radial-gradient(circle 30px, red, blue)", {0, 0, 200, 100}, 100, 50, 30, 30},
        {"radial-gradient(40px 20%, red, blue)", {5, 5, 200, 100}, 105, 55, 40, 20},
        // The default, an ellipse to the farthest corner, grows the side distances by sqrt 2.
        {"radial-gradient(red, blue)", {0, 0, 200, 100}, 100, 50, 141.42136f, 70.71068f},
        {"radial-gradient(ellipse closest-corner at 50px 25px, red, blue)",
         {0, 0, 200, 100},
         50,
         25,
         70.71068f,
         35.35534f},
        {"radial-gradient(circle closest-corner at 50px 25px, red, blue)",
         {0, 0, 200, 100},
         50,
         25,
         55.9017f,
         55.9017f},
        {"radial-gradient(circle at left top, red, blue)", {0, 0, 200, 100}, 0, 0, 223.6068f, 223.6068f},
        {"radial-gradient(circle at 10px 20%, red, blue)", {5, 5, 200, 100}, 15, 25, 206.15528f, 206.15528f},
        {"radial-gradient(circle at center bottom, red, blue)", {0, 0, 200, 100}, 100, 100, 141.42136f, 141.42136f},
        // Degenerate radii stay drawable.
        {"radial-gradient(circle closest-corner at right bottom, red, blue)", {0, 0, 200, 100}, 200, 100, 0.01f, 0.01f},
        {"radial-gradient(ellipse closest-side at left 50%, red, blue)", {0, 0, 200, 100}, 0, 50, 0.01f, 50},
        {"radial-gradient(red, blue)", {0, 0, 0, 0}, 0, 0, 0.01f, 0.01f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.image);
        const auto layer = GradientLayer<TTovikRadialGradientLayer>(c.image, c.rect);
        ASSERT_NE(layer, nullptr);
        ExpectNear(layer->Center, c.centreX, c.centreY);
        // The two radii are compared as if they were a point. The tolerance of 0.001 is still fine
        // enough to tell the smallest radius, 0.01, from zero.
        ExpectNear({layer->RadiusX, layer->RadiusY}, c.radiusX, c.radiusY);
    }
    // The stop lengths are measured along the horizontal radius.
    const auto layer =
        GradientLayer<TTovikRadialGradientLayer>("radial-gradient(circle 40px, red 10px, blue)", {0, 0, 200, 100});
    // 10 of 40 px is 0.25, and a point in the same red is put at 0 to colour the part before it.
    EXPECT_EQ(Points(layer->ColorPoints), "0:FF0000FF 0.25:FF0000FF 1:0000FFFF");
}

TEST(GradientLayers, ConicCentreAngleAndReach) {
    const auto layer = GradientLayer<TTovikConicGradientLayer>(
        "conic-gradient(from 90deg at 25% 50%, red 25%, blue 180deg)", {0, 0, 200, 100});
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->Center.X, 50);
    EXPECT_FLOAT_EQ(layer->Center.Y, 50);
    EXPECT_FLOAT_EQ(layer->StartAngle, 90);
    // The distance from (50, 50) to the farthest corners, 150 across and 50 up or down: sqrt(22500
    // + 2500) = 158.11.
    EXPECT_NEAR(layer->Radius, 158.11388f, 1e-3);
    // Positions are shares of a full turn, so 180deg is 0.5. The start angle of 90 is kept apart
    // and does not move them.
    EXPECT_EQ(Points(layer->ColorPoints), "0:FF0000FF 0.25:FF0000FF 0.5:0000FFFF 1:0000FFFF");
    // A gradient of another kind gives no conic layer.
    EXPECT_EQ(GradientLayer<TTovikConicGradientLayer>("linear-gradient(red, blue)", {0, 0, 1, 1}), nullptr);
    EXPECT_EQ(GradientLayer<TTovikLinearGradientLayer>("conic-gradient(red, blue)", {0, 0, 1, 1}), nullptr);
}

// Stops on a 200 px line.
TEST(GradientLayers, StopsBecomeColourPoints) {
    // Stops without a position are spread evenly between their neighbours: blue between 50% and
    // the end lands at 0.75. A position below an earlier one is raised to it, so red 40%, blue 20%
    // meet at 0.4. 50px is 50 / 200 = 0.25, and the calc adds another 0.25. Points at 0 and 1 are
    // added only where the stops do not reach that far, so -0.25 and 1.25 stay the outer ones.
    const std::pair<const char*, const char*> cases[] = {
        {"red, green, blue", "0:FF0000FF 0.5:008000FF 1:0000FFFF"},
        {"red 40%, blue 20%", "0:FF0000FF 0.4:FF0000FF 0.4:0000FFFF 1:0000FFFF"},
        {"red, green 50%, blue, yellow", "0:FF0000FF 0.5:008000FF 0.75:0000FFFF 1:FFFF00FF"},
        {"red, green, blue 40%, yellow 30%, red", "0:FF0000FF 0.2:008000FF 0.4:0000FFFF 0.4:FFFF00FF 1:FF0000FF"},
        {"red 50px, blue", "0:FF0000FF 0.25:FF0000FF 1:0000FFFF"},
        {"red 0 50%, blue", "0:FF0000FF 0.5:FF0000FF 1:0000FFFF"},
        {"red calc(50px + 25%), blue", "0:FF0000FF 0.5:FF0000FF 1:0000FFFF"},
        {"red -50px, blue 250px", "-0.25:FF0000FF 1.25:0000FFFF"},
        {"currentcolor, blue", "0:010203FF 1:0000FFFF"},
        // Hints stay between their stops; the last point has none.
        {"red, 30%, blue", "0:FF0000FF~0.3 1:0000FFFF"},
        {"red 20%, 10%, blue 50%", "0:FF0000FF 0.2:FF0000FF~0.2 0.5:0000FFFF 1:0000FFFF"},
        {"red 20%, 90%, blue 50%", "0:FF0000FF 0.2:FF0000FF~0.5 0.5:0000FFFF 1:0000FFFF"},
        // A transparent stop fades each neighbour in its own colour.
        {"red, transparent, blue", "0:FF0000FF 0.5:FF0000 0.5:0000FF 1:0000FFFF"},
        {"transparent, blue", "0:0000FF 1:0000FFFF"},
    };
    for (const auto& [stops, expected] : cases) {
        // With no direction given the gradient runs down the box, so its height of 200 is the
        // length of the line.
        const auto layer =
            GradientLayer<TTovikLinearGradientLayer>("linear-gradient(" + std::string(stops) + ")", {0, 0, 10, 200});
        ASSERT_NE(layer, nullptr) << stops;
        EXPECT_EQ(Points(layer->ColorPoints), expected) << stops;
    }
}

TEST(GradientLayers, PreparingWithoutColoursOrOfAnUnknownKindFails) {
    TTovikLinearGradientLayer layer;
    const std::vector<TTovikGradientColorStop> hintOnly = {TTovikGradientColorStop::CreateHintLength(Percent(50))};
    EXPECT_FALSE(PrepareColorPoints(layer, tsid_linear_gradient, {}, kCurrent, 100));
    EXPECT_FALSE(PrepareColorPoints(layer, tsid_linear_gradient, hintOnly, kCurrent, 100));
    // One colour between two hints: enough to prepare a gradient, so the failure checked next can
    // only come from the property id, which names no gradient.
    const std::vector<TTovikGradientColorStop> stops = {
        TTovikGradientColorStop::CreateHintLength(Percent(50)),
        TTovikGradientColorStop::CreateWithColor(TTovikWebColor::Black()),
        TTovikGradientColorStop::CreateHintAngle(90),
    };
    EXPECT_FALSE(PrepareColorPoints(layer, tsid_background, stops, kCurrent, 100));
    // A hint before the first colour is dropped; a single colour fills the line.
    ASSERT_TRUE(PrepareColorPoints(layer, tsid_conic_gradient, stops, kCurrent, 0));
    // The hint behind the colour is gone as well, as there is no second colour for it to lie
    // before.
    EXPECT_EQ(Points(layer.ColorPoints), "0:000000FF 1:000000FF");
}

TEST(GradientLayers, StopPositionsAlongTheLine) {
    // The two arrays pair up by index, giving min(10px, 50%). On a 200 px line that is the smaller
    // of 10 and 100, so 10 / 200 = 0.05.
    const float pixels[] = {10, 0};
    const float percents[] = {0, 50};
    const TTovikCssLength minimum = TTovikCssLength::CreateMath(mkMin, pixels, percents);
    struct TCase {
        TTovikCssLength length;
        float line;
        float expected;
    };
    // Without a line there is nothing to divide by: a percentage keeps its share, a plain pixel
    // length comes back unchanged as 7, and calc and min give 0. On 200 px the calc of 50 px and
    // 25% is 100 px, or 0.5. A keyword counts as 0.
    const TCase cases[] = {
        {Px(50), 200, 0.25f},
        {Percent(50), 200, 0.5f},
        {Percent(25), 0, 0.25f},
        {Px(7), 0, 7},
        {TTovikCssLength::CreateCalc(50, 25), 200, 0.5f},
        {TTovikCssLength::CreateCalc(50, 25), 0, 0},
        {minimum, 200, 0.05f},
        {minimum, 0, 0},
        {Keyword(3), 200, 0},
    };
    for (const TCase& c : cases)
        EXPECT_FLOAT_EQ(NormalizeLength(c.length, c.line), c.expected) << c.line;
}

TEST(GradientLayers, RepeatingGradientsCoverTheLine) {
    // A tenth of a 1000 px line repeats exactly ten times.
    const auto layer =
        GradientLayer<TTovikLinearGradientLayer>("repeating-linear-gradient(red 0, blue 10%)", {0, 0, 10, 1000});
    // Ten periods of two points each. The fatal form protects the access to index 9 below.
    ASSERT_EQ(layer->ColorPoints.size(), 20u);
    EXPECT_EQ(layer->ColorPoints.front().Offset, 0);
    EXPECT_NEAR(layer->ColorPoints.back().Offset, 1, 1e-6);
    // Indices 8 and 9 are the two ends of the fifth period, which runs from 0.4 to 0.5.
    EXPECT_NEAR(layer->ColorPoints[9].Offset, 0.5f, 1e-6);

    const TTovikWebColor red = TTovikWebColor::Create(255, 0, 0, 255);
    const TTovikWebColor blue = TTovikWebColor::Create(0, 0, 255, 255);
    const auto repeat = [&](float first, float last, float line) {
        std::vector<TTovikColorPoint> points = {TTovikColorPoint::Create(first, red),
                                                TTovikColorPoint::Create(last, blue)};
        // The first point gets a hint midway to the second, so the printed result shows whether
        // the hint moved along when its period was copied.
        points.front().HasHint = true;
        points.front().Hint = (first + last) / 2;
        RepeatColorPoints(points, line);
        return points;
    };
    // Periods before the first point too, hints moved with their points.
    EXPECT_EQ(Points(repeat(0.5f, 0.75f, 100)), "0:FF0000FF~0.125 0.25:0000FFFF 0.25:FF0000FF~0.375 0.5:0000FFFF "
                                                "0.5:FF0000FF~0.625 0.75:0000FFFF 0.75:FF0000FF~0.875 1:0000FFFF");
    // Already covering 0 to 1: unchanged.
    EXPECT_EQ(Points(repeat(-0.5f, 1.5f, 100)), "-0.5:FF0000FF~0.5 1.5:0000FFFF");
    // A period under a hundredth of a pixel is a flat fill of the average colour (ties to even).
    EXPECT_EQ(Points(repeat(0, 0.00001f, 100)), "0:800080FF 1:800080FF");
    // A period of no length cannot be repeated and ends in the same flat fill, wherever on the
    // line it lies.
    EXPECT_EQ(Points(repeat(0.3f, 0.3f, 100)), "0:800080FF 1:800080FF");
    // Without a line length the line is 6283 px long.
    EXPECT_EQ(repeat(0, 1e-6f, 0).size(), 2u);
    // The two cases lie on either side of the limit: 1e-6 of 6283 px is about 0.006 px and becomes
    // a flat fill, while 2e-6 is about 0.013 px and is still repeated.
    EXPECT_GT(repeat(0, 2e-6f, 0).size(), 2u);
    // The number of points is capped.
    EXPECT_EQ(repeat(0, 1e-7f, 1e6f).size(), 1048576u);
    // The period is 1 px long here, so the flat fill does not apply, yet about 1e30 periods would
    // be needed. That is far beyond a 64-bit count, and the result must still be the capped size.
    EXPECT_EQ(repeat(0, 1e-30f, 1e30f).size(), 1048576u);
    // An empty list has no period to repeat and no colour to fill with, and has to stay empty.
    std::vector<TTovikColorPoint> none;
    RepeatColorPoints(none, 100);
    EXPECT_TRUE(none.empty());
}

TEST(GradientLayers, AverageColours) {
    const auto point = [](float offset, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return TTovikColorPoint::Create(offset, TTovikWebColor::Create(r, g, b, a));
    };
    struct TCase {
        std::vector<TTovikColorPoint> points;
        double period;
        const char* expected;
    };
    // The black segment covers a quarter of the period and the one from 0 to 200, with mean 100,
    // the other three quarters: 0.75 * 100 = 75, or 4B. With period 0 both weigh the same, giving
    // 50, or 32. In the alpha case blue has no weight, so the colour stays pure red while the
    // alpha is 255 / 2, rounded to 128, or 80. A single point is returned as it is.
    const TCase cases[] = {
        {{point(0, 1, 2, 3, 4)}, 1, "01020304"},
        {{}, 1, "000000"},
        {{point(0, 255, 0, 0, 255), point(1, 0, 0, 255, 255)}, 1, "800080FF"},
        // Alpha weighs the colours, and the mean alpha is the colour's.
        {{point(0, 255, 0, 0, 255), point(1, 0, 0, 255, 0)}, 1, "FF000080"},
        {{point(0, 255, 0, 0, 0), point(1, 0, 0, 255, 0)}, 1, "000000"},
        // Segments weigh by their share of the period, or equally without one.
        {{point(0, 0, 0, 0, 255), point(0.25f, 0, 0, 0, 255), point(1, 200, 200, 200, 255)}, 1, "4B4B4BFF"},
        {{point(0, 0, 0, 0, 255), point(0.25f, 0, 0, 0, 255), point(1, 200, 200, 200, 255)}, 0, "323232FF"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AverageRepeatColor(c.points, c.period).ToString(), c.expected) << c.expected;
}

TEST(GradientLayers, GeometryHelpers) {
    EXPECT_EQ(SafeAspectRatio(200, 100), 2);
    // A side too small to divide by, one of zero or one that is not a number gives the neutral
    // ratio 1, so later divisions by the ratio stay finite.
    EXPECT_EQ(SafeAspectRatio(0.01f, 100), 1);
    EXPECT_EQ(SafeAspectRatio(100, 0), 1);
    EXPECT_EQ(SafeAspectRatio(std::nanf(""), 1), 1);
    EXPECT_FLOAT_EQ(TovikBgDistance({1, 2}, {4, 6}), 5);

    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // None of these ratios can shape an ellipse, and the answer is a zero radius in both
    // directions instead of an infinity or a value that is not a number.
    for (const float ratio : {0.0f, nan, inf, -inf}) {
        const TTovikPointF radii = TovikBgCalcEllipseRadius({3, 4}, ratio);
        EXPECT_EQ(radii.X, 0) << ratio;
        EXPECT_EQ(radii.Y, 0) << ratio;
    }
    // The ellipse has to pass through the offset (30, 10) with its width twice its height: the x
    // radius is sqrt(30 * 30 + (10 * 2) * (10 * 2)) = sqrt(1300), and the y radius half of that.
    const TTovikPointF radii = TovikBgCalcEllipseRadius({30, 10}, 2);
    EXPECT_FLOAT_EQ(radii.X, std::sqrt(1300.0f));
    EXPECT_FLOAT_EQ(radii.Y, std::sqrt(1300.0f) / 2);

    // Corners tried top left, top right, bottom right, bottom left; ties keep the earlier one.
    const TTovikPosition rect = TTovikPosition::Create(0, 0, 100, 50);
    struct TCase {
        TTovikPointF centre;
        bool farthest;
        float x, y;
    };
    // The result is the offset from the centre to the corner, not the corner's position. From (90,
    // 10) the closest corner is (100, 0), giving (10, -10), and the farthest is (0, 50), giving
    // (-90, 40). From the exact middle all four are equally far, so the top left one is returned
    // both times.
    const TCase cases[] = {
        {{50, 25}, false, -50, -25}, {{50, 25}, true, -50, -25}, {{90, 10}, false, 10, -10},
        {{90, 10}, true, -90, 40},   {{60, 40}, false, 40, 10},  {{10, 45}, true, 90, -45},
    };
    for (const TCase& c : cases) {
        const TTovikPointF corner = TovikBgFindCorner(c.centre, rect, c.farthest);
        EXPECT_EQ(corner.X, c.x) << c.centre.X << " " << c.farthest;
        EXPECT_EQ(corner.Y, c.y) << c.centre.X << " " << c.farthest;
    }

    TTovikGradient gradient(tsid_radial_gradient);
    float x = 0, y = 0;
    // A gradient without a position is centred: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    MapGradientPosition(gradient, {10, 20, 100, 50}, x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 45);
    // The flags say for each axis where the position comes from: the right side for x, a length
    // for y. That gives 10 + 100 = 110 and 20 + 10% of 50 = 25; PositionY is read because its flag
    // is set.
    gradient.SideFlags = kTovikGradientRight | kTovikGradientLengthY;
    gradient.PositionY = Percent(10);
    MapGradientPosition(gradient, {10, 20, 100, 50}, x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 25);
}

} // namespace
