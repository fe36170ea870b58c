#include "Tovik.Container.h"

#include "FakeContainer.h"
#include "Tovik.SvgAnimation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The pieces as "t:text" and "w:space" joined by "|".
std::string Split(TTovikContainer& container, std::string_view text) {
    std::string out;
    container.SplitText(
        text,
        [](std::string_view piece, TTovikTextPieceKind kind, void* user) {
            std::string& pieces = *static_cast<std::string*>(user);
            if (!pieces.empty())
                pieces += '|';
            pieces += kind == tpText ? "t:" : "w:";
            pieces += piece;
        },
        &out);
    return out;
}

TEST(TTovikContainer, SplitTextHandsOutPiecesThatRebuildTheText) {
    struct TCase {
        const char* text;
        const char* pieces;
    };
    const TCase cases[] = {
        {"", ""},
        {"a  b", "t:a|w:  |t:b"},
        {"a\r\nb", "t:a|w:\r|w:\n|t:b"},
        {"a \t b", "t:a|w: \t |t:b"},
        {"\f\fx", "w:\f|w:\f|t:x"},
        {"hello world ", "t:hello|w: |t:world|w: "},
        // Each ideograph and kana on its own; Latin beside them stays whole.
        {"中文", "t:中|t:文"},
        {"ab中cdかな", "t:ab|t:中|t:cd|t:か|t:な"},
        {"中 文", "t:中|w: |t:文"},
        // Hangul: jamo of one syllable block stay together, two syllables part.
        {"\u1100\u1161", "t:\u1100\u1161"},
        {"가나", "t:가|t:나"},
        {"a가b", "t:a|t:가|t:b"},
        // Ill-formed UTF-8 comes back byte for byte: a cut sequence before an ideograph, a stray
        // continuation byte, a byte that never starts a sequence.
        {"\xE4\xB8中", "t:\xE4\xB8|t:中"},
        {"a\x80\xFF b", "t:a\x80\xFF|w: |t:b"},
    };
    TFakeContainer container;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(container, c.text), c.pieces);
    }
}

TEST(TTovikContainer, TextOffsetAtXFindsTheNearestCodePointBoundary) {
    TFakeContainer container;
    TTovikFontDescription description;
    description.Init();
    description.Size = 16; // 8 px per byte
    TTovikFontMetrics metrics;
    const uint64_t font = container.CreateFont(description, nullptr, metrics);
    // The second letter takes two bytes: the prefixes are 0, 8, 24, 32, 40 and 48 px wide.
    const std::string word = "h\xC3\xA9llo";
    struct TCase {
        float x;
        std::size_t offset;
    };
    const TCase cases[] = {
        {-5, 0}, {0, 0},  {3, 0},  {4, 0}, // a tie keeps the shorter prefix
        {5, 1},  {16, 1},                  // halfway between 8 and 24: still the shorter
        {17, 3}, {44, 5}, {45, 6}, {1000, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(container.TextOffsetAtX(word, font, c.x), c.offset);
    }
    std::set<std::size_t> offsets;
    for (float x = -10; x < 60; x += 0.5f)
        offsets.insert(container.TextOffsetAtX(word, font, x));
    EXPECT_EQ(offsets, (std::set<std::size_t>{0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(container.TextOffsetAtX("", font, 10), 0u);
}

TEST(TTovikContainer, DefaultsOfTheOptionalOperations) {
    TFakeContainer container;
    container.ImageSizes["a.png"] = {30, 20};
    TTovikSize size{1, 1};
    bool hasRatio = true;
    float ratio = 5;
    container.GetImageInfo("a.png", "", size, hasRatio, ratio);
    EXPECT_EQ(size.Width, 30);
    EXPECT_EQ(size.Height, 20);
    EXPECT_FALSE(hasRatio);
    EXPECT_EQ(ratio, 0);
    container.GetImageInfo("missing.png", "", size, hasRatio, ratio);
    EXPECT_EQ(size.Width, 0);

    // The container takes the timeline even when it makes no cursor (the leak check sees it freed).
    EXPECT_EQ(container.AcquireTimedAnimationCursor(nullptr, std::make_unique<TTovikSvgAnimTimeline>()), nullptr);
    EXPECT_EQ(container.CreateSvgAnimationTimeline("a.svg", ""), nullptr);
    EXPECT_EQ(container.GetAnimatedImage("a.gif", ""), nullptr);
    EXPECT_EQ(container.ClickTrigger, tctMouseUp);
    container.SetClipboardText("x");
    EXPECT_EQ(container.GetClipboardText(), "");
}

} // namespace
