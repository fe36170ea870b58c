/*
 * Checks what a computed style holds for the background properties after inheritance, unit
 * conversion and image loading. Style text enters a two-element tree through TStyledPair, Compute
 * runs the style computation from the root, and the tests read the body's computed background,
 * sometimes beside the root's. Lengths are compared as short strings made by Text and Texts, so a
 * whole layer list fits in one expectation. Image requests end up in the container's Loads, which
 * grows over the life of a pair. Declarations added by hand have to be in place before Compute is
 * called.
 */
#include "Tovik.CssProperties.h"

#include "ElementTree.h"
#include "FakeContainer.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records the images the document asks to load, as "url | base URL".
class TLoadingContainer : public TFakeContainer {
public:
    // Kept in call order and never cleared or deduplicated, so a repeated request for one image
    // shows up as a second entry.
    std::vector<std::string> Loads;
    // Only a false redrawOnReady leaves a mark, so an expected entry without the suffix also
    // asserts that the flag was true.
    void LoadImage(std::string_view url, std::string_view baseUrl, bool redrawOnReady) override {
        Loads.push_back(std::string(url) + " | " + std::string(baseUrl) + (redrawOnReady ? "" : " (no redraw)"));
    }
};

// "12px", "50%" or a background-size keyword.
std::string Text(const TTovikCssLength& length) {
    // A keyword has no number to print, so it is handled before the units. Indexes 0, 1 and 2
    // select a name; another index gives "keyword?" instead of reading past the array.
    if (length.IsPredefined()) {
        const char* const keywords[] = {"auto", "cover", "contain"};
        return length.Predef() >= 0 && length.Predef() < 3 ? keywords[length.Predef()] : "keyword?";
    }
    // Just pixels and percentages get a name. A length left in em prints as "1?" and fails the
    // comparison, which is how the tests notice a missed conversion.
    const char* const unit = length.Units() == cssUnitsPx ? "px" : length.Units() == cssUnitsPercentage ? "%" : "?";
    char buffer[32];
    // %g drops trailing zeros and keeps six significant digits, so 20.0 prints as "20px" and a
    // tiny float rounding error does not break a string comparison.
    std::snprintf(buffer, sizeof buffer, "%g%s", double(length.Val()), unit);
    return buffer;
}

// An empty list gives an empty string, which differs from a list holding one initial entry such as
// "0%".
std::string Texts(const std::vector<TTovikCssLength>& lengths) {
    std::string out;
    for (const TTovikCssLength& length : lengths)
        out += (out.empty() ? "" : ", ") + Text(length);
    return out;
}

std::string Texts(const std::vector<TTovikCssSize>& sizes) {
    std::string out;
    // Width and height are separated by a space and layers by a comma, as in "40px auto, cover
    // cover".
    for (const TTovikCssSize& size : sizes)
        out += (out.empty() ? "" : ", ") + Text(size.Width) + " " + Text(size.Height);
    return out;
}

// A root with a body, styled by their style attributes; the body's font is 20 px (as tall as its
// size, its x-height half of it) and the viewport 800 x 600. Compute computes both styles, the
// root's first, and with them their backgrounds.
struct TStyledPair {
    // Declared before Tree because Tree's initializer takes its address; this order also destroys
    // the tree while the container still exists.
    TLoadingContainer Container;
    TElementTree Tree{&Container};
    TTovikHtmlTag* Root;
    TTovikHtmlTag* Body;

    TStyledPair(std::string_view rootStyle, std::string_view bodyStyle) {
        // The font size comes first, so a font-size within bodyStyle would override it, as the
        // later declaration wins.
        const std::string body = "font-size: 20px; " + std::string(bodyStyle);
        Root = Tree.Root("html", {{"style", rootStyle}});
        Body = Tree.Tag(Root, "body", {{"style", body}});
    }
    // The reference points into the body's computed style. A test that computes twice takes it
    // from the last call, since computing again rebuilds the lists.
    const TTovikBackground& Compute() {
        Root->ComputeStyles(true);
        return *Body->Css().Background;
    }
};

TEST(ComputedBackground, WithoutDeclarationsEachListHoldsItsInitialEntry) {
    TStyledPair styled("", "");
    const TTovikBackground& background = styled.Compute();
    EXPECT_EQ(background.BackgroundColor, TTovikWebColor::Transparent());
    EXPECT_TRUE(background.Images.empty());
    // The layer count follows the images: it is 0 here although the position, size and repeat
    // lists hold one entry each.
    EXPECT_EQ(background.GetLayersNumber(), 0);
    EXPECT_EQ(Texts(background.PositionsX), "0%");
    EXPECT_EQ(Texts(background.PositionsY), "0%");
    EXPECT_EQ(Texts(background.Sizes), "auto auto");
    EXPECT_EQ(background.Attachments, std::vector<int32_t>{0}); // scroll
    EXPECT_EQ(background.Repeats, std::vector<int32_t>{0});     // repeat
    EXPECT_EQ(background.Clips, std::vector<int32_t>{0});       // border-box
    EXPECT_EQ(background.Origins, std::vector<int32_t>{1});     // padding-box
    EXPECT_TRUE(styled.Container.Loads.empty());
}

TEST(ComputedBackground, Colours) {
    const TTovikWebColor red = TTovikWebColor::Create(255, 0, 0, 255);
    const TTovikWebColor blue = TTovikWebColor::Create(0, 0, 255, 255);
    const TTovikWebColor transparent = TTovikWebColor::Transparent();
    struct TCase {
        const char* root;
        const char* body;
        TTovikWebColor rootColor;
        TTovikWebColor bodyColor;
    };
    // Each row names the expected colour of both elements, so a declaration on one that leaks to
    // the other is caught. In the last row a zero alpha still expects the declared blue channel of
    // 255.
    const TCase cases[] = {
        {"", "background-color: red", transparent, red},
        {"", "background: blue", transparent, blue},
        // currentColor is the element's own colour, declared or inherited.
        {"", "color: blue; background-color: currentColor", transparent, blue},
        {"color: red; background-color: currentcolor", "background-color: currentcolor", red, red},
        {"background-color: red", "background-color: inherit", red, red},
        // Never inherited without an explicit inherit; the root has nothing to inherit from.
        {"background-color: red", "", red, transparent},
        {"background-color: inherit", "background-color: rgb(0 0 255 / 0)", transparent,
         TTovikWebColor::Create(0, 0, 255, 0)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " / " + c.body);
        // A new tree for each row keeps styles of earlier rows from taking part.
        TStyledPair styled(c.root, c.body);
        const TTovikBackground& background = styled.Compute();
        EXPECT_EQ(styled.Root->Css().Background->BackgroundColor, c.rootColor);
        EXPECT_EQ(background.BackgroundColor, c.bodyColor);
    }
}

TEST(ComputedBackground, LayerListsAreCopiedAndTheirLengthsMadePixels) {
    TStyledPair styled("", "background-position: 1em 50%, 10px 2vw, right bottom;"
                           "background-size: 2em auto, cover, 3ex 10%;"
                           "background-repeat: no-repeat, repeat-x; background-attachment: fixed;"
                           "background-clip: content-box, padding-box; background-origin: border-box");
    const TTovikBackground& background = styled.Compute();
    // With a 20 px font and an 800 px wide viewport, 1em is 20px and 2vw is 16px; "right bottom"
    // becomes 100% on both axes. Percentages stay as they are, because they depend on a box not
    // known at this stage.
    EXPECT_EQ(Texts(background.PositionsX), "20px, 10px, 100%");
    EXPECT_EQ(Texts(background.PositionsY), "50%, 16px, 100%");
    // 3ex is 3 times the 10 px x-height. A lone cover fills both width and height, hence the
    // doubled word.
    EXPECT_EQ(Texts(background.Sizes), "40px auto, cover cover, 30px 10%");
    // Lists keep their declared lengths: two repeats and one attachment stand beside three
    // positions, with no padding to a common count.
    EXPECT_EQ(background.Repeats, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(background.Attachments, std::vector<int32_t>{1});
    EXPECT_EQ(background.Clips, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(background.Origins, std::vector<int32_t>{0});
}

TEST(ComputedBackground, ImagesAreLoadedAndGradientLengthsMadePixels) {
    TStyledPair styled("", "");
    // Added directly rather than through the style attribute so that the declaration carries a
    // base URL, against which a.png is to be loaded.
    styled.Body->OwnStyle.Add("background-image: url(a.png), linear-gradient(red 1em, blue 50%), none, url(),"
                              "radial-gradient(circle 2em at 1em 3ex, red, blue 1ex)",
                              "http://example.test/css/");
    // Computing again rebuilds the list rather than adding to it.
    styled.Compute();
    const TTovikBackground& background = styled.Compute();
    EXPECT_EQ(background.BaseUrl, "http://example.test/css/");
    // none and url() keep their places in the list, so an image's index still matches its entry in
    // the other layer lists; the radial gradient is therefore at index 4.
    ASSERT_EQ(background.Images.size(), 5u);
    EXPECT_EQ(background.GetLayersNumber(), 5);
    EXPECT_EQ(background.GetLayerType(0), bltImage);
    EXPECT_EQ(background.Images[0]->Url, "a.png");
    EXPECT_EQ(background.Images[2]->Kind, tikNone);
    // An empty URL is not loaded.
    EXPECT_EQ(styled.Container.Loads,
              (std::vector<std::string>{"a.png | http://example.test/css/", "a.png | http://example.test/css/"}));

    const TTovikGradient& linear = *background.Images[1]->Gradient;
    ASSERT_EQ(linear.Stops.size(), 2u);
    // 1em becomes 20px, while the 50% stop stays a percentage because the length of the gradient
    // line depends on the box being painted.
    EXPECT_EQ(Text(linear.Stops[0].Length), "20px");
    EXPECT_EQ(Text(linear.Stops[1].Length), "50%");
    const TTovikGradient& radial = *background.Images[4]->Gradient;
    // 2em is 40px, the centre's 1em is 20px and its 3ex is 30px, all from the body's 20 px font.
    EXPECT_EQ(Text(radial.RadiusX), "40px");
    EXPECT_EQ(Text(radial.PositionX), "20px");
    EXPECT_EQ(Text(radial.PositionY), "30px");
    ASSERT_EQ(radial.Stops.size(), 2u);
    EXPECT_EQ(Text(radial.Stops[1].Length), "10px");

    // The gradient draws at its pixel sizes: the circle's radius is 40 px in any box.
    TTovikBackgroundLayer layer;
    // Init runs before the box is set, so the assigned origin box is what the gradient sees.
    layer.Init();
    layer.OriginBox = TTovikPosition::Create(0, 0, 200, 100);
    const auto drawable = background.GetRadialGradientLayer(4, layer, TTovikWebColor::Black());
    // A fatal check, since the lines below dereference the pointer.
    ASSERT_NE(drawable, nullptr);
    EXPECT_FLOAT_EQ(drawable->RadiusX, 40);
    EXPECT_FLOAT_EQ(drawable->RadiusY, 40);
}

TEST(ComputedBackground, AnExplicitInheritTakesTheParentsComputedLayers) {
    TStyledPair styled("font-size: 10px; background-position: 5px 1em; background-size: 2em;"
                       "background-repeat: no-repeat; background-attachment: fixed; background-clip: content-box;"
                       "background-color: red",
                       "background: inherit");
    // The root's images are added before Compute, so the body's "background: inherit" finds them
    // already in the parent's style.
    styled.Root->OwnStyle.Add("background-image: url(q.png), linear-gradient(red 1em, blue)", "http://example.test/");
    const TTovikBackground& background = styled.Compute();
    const TTovikBackground& parent = *styled.Root->Css().Background;
    // The parent's lengths in its own font: 1em is 10 px, not the body's 20.
    EXPECT_EQ(Texts(background.PositionsX), "5px");
    // Resolving the inherited 1em again in the body would give 20px; 10px shows that the computed
    // value was taken.
    EXPECT_EQ(Texts(background.PositionsY), "10px");
    EXPECT_EQ(Texts(background.Sizes), "20px auto");
    EXPECT_EQ(background.Repeats, parent.Repeats);
    EXPECT_EQ(background.Attachments, std::vector<int32_t>{1});
    EXPECT_EQ(background.Origins, parent.Origins);
    EXPECT_EQ(background.Clips, parent.Clips);
    EXPECT_EQ(background.BackgroundColor, TTovikWebColor::Create(255, 0, 0, 255));
    // The images are copies, with the base URL they were declared with.
    EXPECT_EQ(background.BaseUrl, "http://example.test/");
    ASSERT_EQ(background.Images.size(), 2u);
    // Different addresses prove that each style has its own gradient object, so converting lengths
    // in one cannot alter the other.
    EXPECT_NE(background.Images[1]->Gradient.get(), parent.Images[1]->Gradient.get());
    EXPECT_EQ(Text(background.Images[1]->Gradient->Stops[0].Length), "10px");
    // One Compute makes two requests for q.png: one for the root and one for the body's inherited
    // copy.
    EXPECT_EQ(styled.Container.Loads,
              (std::vector<std::string>{"q.png | http://example.test/", "q.png | http://example.test/"}));
}

} // namespace
