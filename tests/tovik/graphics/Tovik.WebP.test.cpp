/*
 * Checks the decoding of still WebP images into premultiplied BGRA, four bytes a pixel. Most tests
 * encode a small picture in memory, decode it and compare the size and pixels with values worked
 * out by hand or by a plain formula. The premultiplying step is also tested alone, and bad input
 * must fail with all outputs reset.
 */
#include "Tovik.WebP.h"
#include "WebPBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(TovikWebPDecode, LosslessPixelsComePremultiplied) {
    // Opaque, fully transparent (its colour must not survive), half-transparent red, and a colour
    // where rounding and truncation differ (1 x 128 / 255 rounds to 1).
    const TBytes file =
        EncodeWebP(BgraPixels({{10, 20, 30, 255}, {200, 150, 100, 0}, {0, 0, 255, 128}, {1, 2, 200, 128}}), 2, 2);
    // The outputs start with wrong values, so the test also shows that old pixel content is
    // replaced and not appended to.
    int32_t width = -1, height = -1;
    std::vector<uint8_t> pixels = {7};
    ASSERT_TRUE(TovikWebPDecode(file.data(), static_cast<int32_t>(file.size()), width, height, pixels));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // With rounding, 200 at alpha 128 gives (200 * 128 + 127) / 255 = 100, and 2 gives 383 / 255 =
    // 1.
    EXPECT_EQ(pixels, BgraPixels({{10, 20, 30, 255}, {0, 0, 0, 0}, {0, 0, 128, 128}, {1, 1, 100, 128}}));
}

TEST(TovikWebPDecode, LossyWithAlphaKeepsColoursWithinAlpha) {
    std::vector<TBgra> source;
    // Alpha cycles through 0, 255 and 90, so clear, opaque and partly transparent pixels lie side
    // by side.
    for (int i = 0; i < 16 * 16; ++i)
        source.push_back({uint8_t(i), uint8_t(255 - i), 200, uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 90)});
    // Lossy coding shifts the colours, so below only alpha is compared exactly. Colours are held
    // to the premultiplied limit, no channel above its alpha.
    const TBytes file = EncodeWebP(BgraPixels(source), 16, 16, /*lossless=*/false);
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(TovikWebPDecode(file.data(), static_cast<int32_t>(file.size()), width, height, pixels));
    ASSERT_EQ(pixels.size(), 16u * 16 * 4);
    for (std::size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* p = &pixels[i * 4];
        EXPECT_EQ(p[3], source[i].A); // alpha is coded lossless
        EXPECT_LE(p[0], p[3]);
        EXPECT_LE(p[1], p[3]);
        EXPECT_LE(p[2], p[3]);
    }
}

// Every colour at every alpha against the rule, with different values in the three colours so that
// a channel mixed up with another shows.
TEST(TovikPremultiplyBGRA, RoundsEveryColourAtEveryAlpha) {
    TBytes pixels;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int c = 0; c < 256; ++c)
            pixels.insert(pixels.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ 0x5A), uint8_t(alpha)});
    // Adding 127 before dividing by 255 rounds to nearest: 1 at alpha 128 gives 255 / 255 = 1, at
    // alpha 127 it gives 254 / 255 = 0.
    TBytes expected = pixels;
    for (std::size_t i = 0; i < expected.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            expected[i + k] = uint8_t((expected[i + k] * expected[i + 3] + 127) / 255);
    // The second argument counts pixels, not bytes: 65536 here.
    TovikPremultiplyBGRA(pixels.data(), pixels.size() / 4);
    EXPECT_EQ(pixels, expected);
}

TEST(TovikWebPDecode, RefusesWhatDoesNotDecode) {
    const TBytes good = EncodeWebP(BgraPixels({{1, 2, 3, 255}}), 1, 1);
    // A lossless header that claims 16384 x 16384 pixels, with no image data behind it.
    const TBytes huge = {'R', 'I', 'F', 'F', 18, 0, 0, 0,    'W',  'E',  'B',  'P',  'V',
                         'P', '8', 'L', 5,   0,  0, 0, 0x2f, 0xff, 0xff, 0xff, 0x0f, 0};
    const TBytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    const struct {
        const char* name;
        const TBytes* bytes;
        // Passed apart from the buffer, so a size can be wrong while the data is valid.
        int32_t size;
    } cases[] = {
        {"null", nullptr, 10},
        {"size 0", &good, 0},
        {"negative size", &good, -5},
        {"truncated", &truncated, static_cast<int32_t>(truncated.size())},
        {"not WebP", &png, static_cast<int32_t>(png.size())},
        {"too large", &huge, static_cast<int32_t>(huge.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-zero sizes and a filled buffer make a missing reset on failure visible.
        int32_t width = 9, height = 9;
        std::vector<uint8_t> pixels = {1, 2, 3};
        EXPECT_FALSE(TovikWebPDecode(c.bytes ? c.bytes->data() : nullptr, c.size, width, height, pixels));
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(pixels.empty());
    }
}

} // namespace
