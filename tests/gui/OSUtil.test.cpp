/*
 * Pins down the arithmetic behind accent colours: their text forms, the contrast ratio of two
 * colours, and the shading that makes a colour readable on a light or a dark face. The shade tests
 * measure their results with ContrastRatio, so they mean something only while its own checks hold.
 * An accent must carry the same two shades that ShadeForFace gives for its colour.
 */
#include "OSUtil.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(OSUtil, AccentTextsAndContrast) {
    EXPECT_EQ(TOSUtil::AccentSourceName(asHighContrast), "high-contrast");
    EXPECT_EQ(TOSUtil::AccentSourceName(asMacDefaults), "mac-defaults");
    EXPECT_EQ(TOSUtil::AccentSourceName(asDefault), "default");
    EXPECT_EQ(TOSUtil::AccentHex(0x0078D4), "#0078d4");
    // The top byte is dropped: 0xFF0078D4 gives the same text as 0x0078D4.
    EXPECT_EQ(TOSUtil::AccentHex(0xFF0078D4), "#0078d4");
    // The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances: white and black
    // give 1.05 / 0.05 = 21, equal colours give 1.
    EXPECT_DOUBLE_EQ(TOSUtil::ContrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(TOSUtil::ContrastRatio(0x123456, 0x123456), 1.0);
    const uint32_t pairs[][2] = {{0x0078D4, 0xF0F0F0}, {0x8CC63F, 0x2B2B2B}, {0xFFC600, 0x000000}};
    for (const auto& pair : pairs) {
        EXPECT_DOUBLE_EQ(TOSUtil::ContrastRatio(pair[0], pair[1]), TOSUtil::ContrastRatio(pair[1], pair[0]));
        EXPECT_GE(TOSUtil::ContrastRatio(pair[0], pair[1]), 1.0);
    }
}

TEST(OSUtil, ShadesReachAContrastOfThreeWithTheirFace) {
    const struct {
        uint32_t Color;
        bool DarkFace;
    } cases[] = {{0xFFC600, false}, {0x62BA46, false}, {0xF7821B, false}, {0x0000FF, true},
                 {0x953D96, true},  {0x000001, true},  {0xFFFFE0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Color << (c.DarkFace ? " dark" : " light"));
        const uint32_t face = c.DarkFace ? 0x2B2B2B : 0xF0F0F0;
        // Each case must start below 3.0, or ShadeForFace could return it unchanged and the check
        // of the shade would prove nothing.
        ASSERT_LT(TOSUtil::ContrastRatio(c.Color, face), 3.0);
        const uint32_t shaded = TOSUtil::ShadeForFace(c.Color, c.DarkFace);
        EXPECT_GE(TOSUtil::ContrastRatio(shaded, face), 3.0);
        EXPECT_EQ(shaded & 0xFF000000u, 0u);
    }
    // A colour that already reads on its face stays as it is.
    EXPECT_EQ(TOSUtil::ShadeForFace(0x0078D4, false), 0x0078D4u);
    EXPECT_EQ(TOSUtil::ShadeForFace(0xFFFFFF, true), 0xFFFFFFu);
    // The lightness of a grey moves in steps of 0.04: white over a light face takes twelve steps.
    EXPECT_EQ(TOSUtil::ShadeForFace(0xFFFFFF, false), 0x858585u);
}

TEST(OSUtil, AccentsCarryTheirShades) {
    const TAccentColor accent = TOSUtil::MakeAccent(0xFF62BA46, asPortal);
    EXPECT_EQ(accent.Color, 0x62BA46u);
    EXPECT_EQ(accent.Source, asPortal);
    EXPECT_EQ(accent.OnLight, TOSUtil::ShadeForFace(0x62BA46, false));
    EXPECT_EQ(accent.OnDark, TOSUtil::ShadeForFace(0x62BA46, true));
    TTraceList trace;
    TOSUtil::TraceLine(&trace, "portal", "value");
    // A null list is accepted and the call records nothing, so the trace holds one line.
    TOSUtil::TraceLine(nullptr, "portal", "ignored");
    EXPECT_EQ(trace, TTraceList{"portal: value"});
}

} // namespace
