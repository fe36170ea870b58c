// Fonts and text of the cairo canvas. The test program runs with the project's fonts.conf, so the
// fonts are DejaVu and Liberation on every machine and widths can be compared exactly.
#include "Tovik.Canvas.CG.Fonts.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Document.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include "Platform.Stream.h"
#include "ReferenceImage.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr TTovikWebColor kBlack = TTovikWebColor::Create(0, 0, 0, 255);
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(30, 60, 200, 255);
constexpr TTovikWebColor kWhite = TTovikWebColor::Create(255, 255, 255, 255);

TTovikFontDescription Describe(const std::string& family, float size, int32_t weight = 400, uint8_t style = 0,
                               uint8_t variant = 0) {
    TTovikFontDescription descr;
    descr.Init();
    descr.Family = family;
    descr.Size = size;
    descr.Weight = weight;
    descr.Style = style;
    descr.Variant = variant;
    return descr;
}

uint64_t MakeFont(TTovikCanvas& canvas, const TTovikFontDescription& descr) {
    TTovikFontMetrics metrics{};
    return canvas.CreateFont(descr, metrics);
}

// The font object behind a handle of the cairo canvas.
const TTovikCGFont& FontOf(uint64_t handle) {
    return *reinterpret_cast<const TTovikCGFont*>(handle);
}

// The box around every pixel that is not the white background of an off-screen render.
struct TInk {
    int Left = std::numeric_limits<int>::max(), Top = std::numeric_limits<int>::max(), Right = -1, Bottom = -1;
    bool Empty() const { return Right < 0; }
};

class TOffscreen {
public:
    TOffscreen(TTovikCGCanvas& canvas, int width, int height) : m_canvas(canvas) {
        canvas.BeginOffscreen(width, height, kWhite);
    }
    ~TOffscreen() { m_canvas.EndOffscreen(); }
    TOffscreen(const TOffscreen&) = delete;
    TOffscreen& operator=(const TOffscreen&) = delete;

    // Premultiplied BGRA bytes of the pixel.
    const uint8_t* Pixel(int x, int y) {
        Lock();
        return m_pixels + y * m_stride + x * 4;
    }
    bool IsInk(int x, int y) {
        const uint8_t* p = Pixel(x, y);
        return p[0] < 250 || p[1] < 250 || p[2] < 250;
    }
    TInk Ink() {
        Lock();
        TInk ink;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (IsInk(x, y)) {
                    ink.Left = std::min(ink.Left, x);
                    ink.Top = std::min(ink.Top, y);
                    ink.Right = std::max(ink.Right, x);
                    ink.Bottom = std::max(ink.Bottom, y);
                }
        return ink;
    }
    TRasterImage Picture() {
        TMemoryStream png;
        m_canvas.SaveAsPng(png);
        TRasterImage image;
        RasterReadImage(png.Memory(), png.Size(), image);
        return image;
    }

private:
    void Lock() {
        if (m_pixels != nullptr)
            return;
        void* pixels = nullptr;
        ASSERT_TRUE(m_canvas.LockOffscreenPixels(pixels, m_width, m_height, m_stride));
        m_pixels = static_cast<const uint8_t*>(pixels);
        m_canvas.UnlockOffscreenPixels(pixels);
    }

    TTovikCGCanvas& m_canvas;
    const uint8_t* m_pixels = nullptr;
    int32_t m_width = 0, m_height = 0, m_stride = 0;
};

TEST(TovikCGText, WeightTable) {
    struct TCase {
        int32_t weight;
        int32_t weightClass;
        float trait;
    };
    const TCase cases[] = {
        {-5, 1, -0.8f},   {100, 1, -0.8f},
        {149, 1, -0.8f},  {150, 2, -0.6f},
        {300, 3, -0.4f},  {400, 4, 0.0f},
        {449, 4, 0.0f},   {450, 5, 0.23f},
        {550, 6, 0.3f},   {650, 7, 0.4f},
        {800, 8, 0.56f},  {900, 9, 0.62f},
        {1000, 9, 0.62f}, {std::numeric_limits<int32_t>::max(), 9, 0.62f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(TovikWeightClass(c.weight), c.weightClass);
        EXPECT_EQ(TovikWeightTrait(TovikWeightClass(c.weight)), c.trait);
    }
}

// Which face a description gets: the weight table picks a face of the weight's own class where the
// family has a distinct one; otherwise 600 and up take the bold face; style 1 takes an italic or
// oblique face; a family without such faces keeps its regular one.
TEST(TovikCGText, FontFaceByFamilyWeightAndStyle) {
    struct TCase {
        const char* family;
        int32_t weight;
        uint8_t style;
        const char* faceFamily;
        int faceWeight;
        PangoStyle faceStyle;
    };
    const TCase cases[] = {
        {"Helvetica", 400, 0, "Liberation Sans", 400, PANGO_STYLE_NORMAL},
        {"Helvetica", 700, 0, "Liberation Sans", 700, PANGO_STYLE_NORMAL},
        // Class 7 finds the bold face itself.
        {"Helvetica", 650, 0, "Liberation Sans", 700, PANGO_STYLE_NORMAL},
        {"DejaVu Sans", 200, 0, "DejaVu Sans", 200, PANGO_STYLE_NORMAL},
        // DejaVu Math TeX Gyre has one regular face: 650 finds no distinct weight and no bold face,
        // 550 stays regular, and italic finds nothing either.
        {"'DejaVu Math TeX Gyre'", 650, 0, "DejaVu Math TeX Gyre", 400, PANGO_STYLE_NORMAL},
        {"'DejaVu Math TeX Gyre'", 550, 0, "DejaVu Math TeX Gyre", 400, PANGO_STYLE_NORMAL},
        {"'DejaVu Math TeX Gyre'", 700, 1, "DejaVu Math TeX Gyre", 400, PANGO_STYLE_NORMAL},
        {"serif", 400, 1, "Liberation Serif", 400, PANGO_STYLE_ITALIC},
        {"DejaVu Sans", 700, 1, "DejaVu Sans", 700, PANGO_STYLE_ITALIC},
        // Only style 1 is italic.
        {"serif", 400, 2, "Liberation Serif", 400, PANGO_STYLE_NORMAL},
        {"monospace", 400, 0, "DejaVu Sans Mono", 400, PANGO_STYLE_NORMAL},
        {"system-ui", 400, 0, "DejaVu Sans", 400, PANGO_STYLE_NORMAL},
        {"No Such Family, Consolas", 400, 0, "Liberation Sans", 400, PANGO_STYLE_NORMAL},
        {"", 400, 0, "Liberation Sans", 400, PANGO_STYLE_NORMAL},
    };
    TTovikCGCanvas canvas;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.weight) + " " + std::to_string(c.style));
        const TTovikCGFont& font = FontOf(MakeFont(canvas, Describe(c.family, 16, c.weight, c.style)));
        ASSERT_NE(font.Text, nullptr);
        EXPECT_EQ(font.Face.Family, c.faceFamily);
        EXPECT_EQ(font.Face.Weight, c.faceWeight);
        EXPECT_EQ(font.Face.Slanted ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL, c.faceStyle);
    }
}

TEST(TovikCGText, AliasTableCoversTheMacFamiliesAndKeepsMonospaceMonospaced) {
    for (const char* name : {"Helvetica", "Times", "Menlo", "Apple Chancery", "Papyrus", ".AppleSystemUIFont", ".SF NS",
                             "helvetica", "MENLO"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TovikFontAlias(name).empty());
        EXPECT_TRUE(CheckCGFont(name));
    }
    EXPECT_TRUE(TovikFontAlias("Arial").empty());
    EXPECT_TRUE(CheckCGFont("DejaVu Sans"));
    EXPECT_TRUE(CheckCGFont("liberation mono"));
    EXPECT_FALSE(CheckCGFont("Consolas"));
    EXPECT_FALSE(CheckCGFont(""));
    EXPECT_FALSE(CheckCGFont(std::string("DejaVu Sans\0x", 13)));

    TTovikCGCanvas canvas;
    struct TCase {
        const char* families;
        bool monospaced;
    };
    const TCase cases[] = {
        {"monospace", true},
        {"Menlo", true},
        {"Consolas,Menlo,\"DejaVu Sans Mono\",\"Liberation Mono\",monospace", true},
        {"sans-serif", false},
        {"serif", false},
        {"system-ui", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.families);
        const uint64_t font = MakeFont(canvas, Describe(c.families, 16));
        const float narrow = canvas.MeasureText("iiiiiiii", font);
        const float wide = canvas.MeasureText("MMMMMMMM", font);
        EXPECT_GT(narrow, 0);
        EXPECT_EQ(narrow == wide, c.monospaced) << narrow << " " << wide;
    }
}

// The canvases of a thread share Pango's font map; it stays while any of them needs it.
TEST(TovikCGText, CanvasesShareTheirFontMap) {
    auto first = std::make_unique<TTovikCGCanvas>();
    auto second = std::make_unique<TTovikCGCanvas>();
    const uint64_t firstFont = MakeFont(*first, Describe("Helvetica", 16));
    const uint64_t secondFont = MakeFont(*second, Describe("Helvetica", 16));
    const float width = first->MeasureText("shared", firstFont);
    EXPECT_EQ(second->MeasureText("shared", secondFont), width);
    first.reset();
    EXPECT_EQ(second->MeasureText("shared map", secondFont), second->MeasureText("shared map", secondFont));
    {
        TOffscreen offscreen(*second, 100, 30);
        second->DrawText("shared", secondFont, kBlack, 2, 2, 100, 30);
        EXPECT_FALSE(offscreen.Ink().Empty());
    }
    second.reset();
    TTovikCGCanvas third;
    EXPECT_EQ(third.MeasureText("shared", MakeFont(third, Describe("Helvetica", 16))), width);
}

TEST(TovikCGText, PointsToPixels) {
    TTovikCGCanvas canvas;
    EXPECT_EQ(canvas.PtToPx(12), 16.0f);
    EXPECT_EQ(canvas.PtToPx(10), 13.0f);
    EXPECT_EQ(canvas.PtToPx(0), 0.0f);
    EXPECT_EQ(canvas.PtToPx(std::nanf("")), 0.0f);
}

TEST(TovikCGText, MetricsComeFromTheFace) {
    TTovikCGCanvas canvas;
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(Describe("Helvetica", 20), metrics);
    ASSERT_NE(FontOf(font).Text, nullptr);
    EXPECT_EQ(metrics.FontSize, 20.0f);
    // Liberation Sans: ascent 0.905 em, descent 0.212 em, line gap 0.033 em, x-height 0.528 em.
    EXPECT_NEAR(metrics.Ascent, 18.1f, 0.01f);
    EXPECT_NEAR(metrics.Descent, 4.24f, 0.01f);
    EXPECT_NEAR(metrics.Height, 23.0f, 0.01f);
    EXPECT_NEAR(metrics.XHeight, 10.56f, 0.01f);
    EXPECT_EQ(metrics.ChWidth, 12.0f);
    EXPECT_EQ(metrics.SubShift, 0.25f * metrics.Ascent);
    EXPECT_EQ(metrics.SuperShift, 0.35f * metrics.Ascent);
    EXPECT_TRUE(metrics.DrawSpaces);
    const TTovikFontMetrics& kept = FontOf(font).Metrics;
    EXPECT_EQ(std::tie(kept.FontSize, kept.Height, kept.Ascent, kept.Descent, kept.XHeight, kept.ChWidth, kept.SubShift,
                       kept.SuperShift, kept.DrawSpaces),
              std::tie(metrics.FontSize, metrics.Height, metrics.Ascent, metrics.Descent, metrics.XHeight,
                       metrics.ChWidth, metrics.SubShift, metrics.SuperShift, metrics.DrawSpaces));

    // DejaVu Sans keeps no x-height in its tables: the top of its x glyph gives it.
    canvas.CreateFont(Describe("DejaVu Sans", 20), metrics);
    EXPECT_NEAR(metrics.XHeight, 10.94f, 0.01f);
}

// Sizes Pango cannot take: NaN, negatives and 0 give a font without a face whose metrics are
// estimated from size 0, so its text is 0 wide and invisible; huge sizes are made at 10,000 px.
TEST(TovikCGText, FontSizesAreClamped) {
    TTovikCGCanvas canvas;
    for (const float size : {0.0f, -3.0f, std::nanf(""), 1e-5f}) {
        SCOPED_TRACE(size);
        TTovikFontMetrics metrics{};
        const uint64_t font = canvas.CreateFont(Describe("Helvetica", size), metrics);
        EXPECT_EQ(FontOf(font).Text, nullptr);
        EXPECT_EQ(metrics.Height, size > 0 ? 1.2f * size : 0.0f);
        EXPECT_EQ(canvas.MeasureText("abc", font), 3 * metrics.ChWidth);
    }
    for (const float size : {20000.0f, std::numeric_limits<float>::infinity()}) {
        TTovikFontMetrics metrics{};
        const uint64_t font = canvas.CreateFont(Describe("Helvetica", size), metrics);
        EXPECT_EQ(metrics.FontSize, 10000.0f);
        const float width = canvas.MeasureText(std::string(2000, 'W'), font);
        EXPECT_NEAR(width, 2000 * canvas.MeasureText("W", font), 4.0f);
    }
}

TEST(TovikCGText, SmallCapsDrawLowerCaseAsSmallerCapitals) {
    TTovikCGCanvas canvas;
    const uint64_t smallCaps = MakeFont(canvas, Describe("Helvetica", 20, 400, 0, 1));
    const uint64_t full = MakeFont(canvas, Describe("Helvetica", 20));
    const uint64_t small = MakeFont(canvas, Describe("Helvetica", 16));
    struct TCase {
        const char* text;
        const char* fullPart;
        const char* smallPart;
    };
    const TCase cases[] = {
        {"Hello", "H", "ELLO"},
        {"ABC 123", "ABC 123", ""},
        {"stra\xC3\x9F"
         "e",
         "", "STRASSE"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(canvas.MeasureText(c.text, smallCaps),
                        canvas.MeasureText(c.fullPart, full) + canvas.MeasureText(c.smallPart, small));
    }
    // Other variants draw as they are.
    const uint64_t petite = MakeFont(canvas, Describe("Helvetica", 20, 400, 0, 3));
    EXPECT_EQ(canvas.MeasureText("Hello", petite), canvas.MeasureText("Hello", full));
}

// Ill-formed UTF-8 and U+0000 are measured and drawn as U+FFFD, one for each part the engine's
// decoder reads, and nothing is read past the end of the text.
TEST(TovikCGText, IllFormedTextIsRepairedNotDropped) {
    TTovikCGCanvas canvas;
    const uint64_t font = MakeFont(canvas, Describe("DejaVu Sans", 16));
    const std::string replacement = "\xEF\xBF\xBD";
    struct TCase {
        std::string text;
        std::string repaired;
    };
    const TCase cases[] = {
        {"ab\xFF"
         "cd",
         "ab" + replacement + "cd"},
        {std::string("a\0b", 3), "a" + replacement + "b"},
        {"x\xE2\x82", "x" + replacement},
        {"\xC0\xAF", replacement + replacement},
        {"\xED\xA0\x80z", replacement + replacement + replacement + "z"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // An exact-size copy: ASan reports any read past its end.
        const auto bytes = std::make_unique<char[]>(c.text.size());
        std::memcpy(bytes.get(), c.text.data(), c.text.size());
        const std::string_view text(bytes.get(), c.text.size());
        EXPECT_EQ(canvas.MeasureText(text, font), canvas.MeasureText(c.repaired, font));
        TOffscreen offscreen(canvas, 80, 30);
        canvas.DrawText(text, font, kBlack, 2, 2, 100, 20);
        EXPECT_FALSE(offscreen.Ink().Empty());
    }
}

// The line ends are byte counts of the given text, ill-formed parts included.
TEST(TovikCGText, BreakTextLines) {
    TTovikCGCanvas canvas;
    const uint64_t font = MakeFont(canvas, Describe("DejaVu Sans Mono", 10));
    const float cell = canvas.MeasureText("a", font);
    struct TCase {
        std::string text;
        float cells;
        std::vector<int32_t> ends;
    };
    const TCase cases[] = {
        {"abc def", 4.5f, {4, 7}},
        {"abc def", 7.5f, {7}},
        // A word longer than the width breaks between characters.
        {"abcdefgh ij", 3.5f, {3, 6, 9, 11}},
        {"ab\xFF"
         "c d\xE2\x82",
         5.5f,
         {5, 8}},
        {"\xC3\xA9t\xC3\xA9 \xC3\xA0 deux", 4.5f, {6, 9, 13}},
        {"abc", 0, {1, 2, 3}},
        {"", 10, {}},
        // Hard line breaks end their line whatever the width, and belong to it.
        {"abc\ndef", 10, {4, 7}},
        {"abc\rdef", 10, {4, 7}},
        {"abc\r\ndef\n", 10, {5, 9}},
        {"abc\xE2\x80\xA8"
         "def",
         10,
         {6, 9}},
        {"\n\nab", 10, {1, 2, 4}},
        {"abc def\ngh", 4.5f, {4, 8, 10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TTovikTextEnds ends{99};
        EXPECT_TRUE(canvas.BreakTextLines(c.text, font, c.cells * cell, false, ends));
        EXPECT_EQ(ends, c.ends);
    }
    TTovikTextEnds ends{99};
    EXPECT_TRUE(canvas.BreakTextLines("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", font,
                                      5.5f * cell, true, ends));
    EXPECT_EQ(ends, (TTovikTextEnds{9, 17}));
    // Small caps and fonts the canvas does not know are left to the caller.
    const uint64_t smallCaps = MakeFont(canvas, Describe("DejaVu Sans Mono", 10, 400, 0, 1));
    EXPECT_FALSE(canvas.BreakTextLines("abc def", smallCaps, 100, false, ends));
    EXPECT_TRUE(ends.empty());
    EXPECT_FALSE(canvas.BreakTextLines("abc def", 12345, 100, false, ends));
}

// A text is as wide as its words, each measured with the space after it.
TEST(TovikCGText, LongTextIsAsWideAsItsWords) {
    static const char* const kWords[] = {"the",    "quick", "brown", "fox",     "jumps", "over",    "lazy",
                                         "dog",    "while", "seven", "wizards", "boxed", "jackals", "quietly",
                                         "sphinx", "of",    "black", "quartz",  "judge", "my",      "vow"};
    TTovikCGCanvas canvas;
    for (const char* family : {"Helvetica", "Times", "Menlo"}) {
        SCOPED_TRACE(family);
        const uint64_t font = MakeFont(canvas, Describe(family, 16));
        std::string text;
        double sum = 0;
        for (int i = 0; i < 10000; ++i) {
            std::string word = kWords[(i * 7 + i / 21) % std::size(kWords)];
            if (i + 1 < 10000)
                word += ' ';
            sum += canvas.MeasureText(word, font);
            text += word;
        }
        EXPECT_NEAR(canvas.MeasureText(text, font), sum, 0.1);
    }
}

TEST(TovikCGText, TextIsDrawnFromItsTopOrItsBaseline) {
    TTovikCGCanvas canvas;
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(Describe("Helvetica", 40), metrics);
    const float width = canvas.MeasureText("HH", font);
    {
        // The width given is not a limit: the whole text is drawn.
        TOffscreen offscreen(canvas, 200, 100);
        canvas.DrawText("HH", font, kBlack, 10, 20, 10, 10);
        const TInk ink = offscreen.Ink();
        // H stands on the baseline and reaches the cap height (0.716 em in Liberation Sans).
        EXPECT_NEAR(ink.Bottom + 1, 20 + metrics.Ascent, 1.0);
        EXPECT_NEAR(ink.Top, 20 + metrics.Ascent - 0.716f * 40, 1.0);
        EXPECT_GT(ink.Left, 10);
        EXPECT_LT(ink.Left, 16);
        EXPECT_GT(ink.Right, 10 + width - 7);
        EXPECT_LT(ink.Right, 10 + width);
    }
    {
        TOffscreen offscreen(canvas, 200, 100);
        canvas.DrawTextAtBaseline("HH", font, metrics, kBlack, 10, 60);
        EXPECT_NEAR(offscreen.Ink().Bottom + 1, 60, 1.0);
    }
    {
        // A right-to-left line starts at x as well.
        TOffscreen offscreen(canvas, 300, 100);
        const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc";
        canvas.DrawTextLine(hebrew, font, kBlack, 20, 10, true);
        const TInk ink = offscreen.Ink();
        EXPECT_GE(ink.Left, 20);
        EXPECT_LE(ink.Right, 20 + canvas.MeasureText(hebrew, font) + 1);
        EXPECT_LT(ink.Right, 300 - 1);
    }
    {
        // Transparent text draws nothing, and nothing is drawn outside a paint.
        TOffscreen offscreen(canvas, 200, 100);
        canvas.DrawText("HH", font, TTovikWebColor::Create(0, 0, 0, 0), 10, 20, 100, 100);
        EXPECT_TRUE(offscreen.Ink().Empty());
    }
    canvas.DrawText("HH", font, kBlack, 10, 20, 100, 100);
}

// A stroke outlines the glyphs: the middle of a thick stem stays empty where a fill covers it.
TEST(TovikCGText, StrokeOutlinesTheGlyphs) {
    TTovikCGCanvas canvas;
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(Describe("Helvetica", 100, 700), metrics);
    // The left stem of a bold I at 100 px runs from about x + 6 to x + 20.
    for (const bool stroke : {false, true}) {
        SCOPED_TRACE(stroke);
        TOffscreen offscreen(canvas, 120, 120);
        if (stroke)
            canvas.StrokeTextAtBaseline("I", font, metrics, kBlack, 10, 100, 1);
        else
            canvas.DrawTextAtBaseline("I", font, metrics, kBlack, 10, 100);
        const TInk ink = offscreen.Ink();
        ASSERT_FALSE(ink.Empty());
        const int middle = (ink.Left + ink.Right) / 2;
        EXPECT_EQ(offscreen.IsInk(middle, 70), !stroke);
        EXPECT_TRUE(offscreen.IsInk(ink.Left, 70));
    }
    TOffscreen offscreen(canvas, 120, 120);
    canvas.StrokeTextAtBaseline("I", font, metrics, kBlack, 10, 100, 0);
    EXPECT_TRUE(offscreen.Ink().Empty());
}

// Huge, scaled and far-away text keeps the context usable: cairo never sees a coordinate it cannot
// hold, so what is drawn afterwards still shows.
TEST(TovikCGText, ExtremeTextKeepsTheContextUsable) {
    TTovikCGCanvas canvas;
    const uint64_t huge = MakeFont(canvas, Describe("Helvetica", 1e9f));
    const uint64_t body = MakeFont(canvas, Describe("Helvetica", 16));
    TOffscreen offscreen(canvas, 100, 100);
    canvas.DrawText(std::string(300, 'W'), huge, kBlack, -5000, -9000, 0, 0);
    canvas.DrawText("far", body, kBlack, 1e12f, 5, 0, 0);
    canvas.DrawText("nan", body, kBlack, std::nanf(""), std::nanf(""), 0, 0);
    canvas.SaveState();
    canvas.ConcatMatrix(1e6f, 0, 0, 1e6f, 0, 0);
    canvas.DrawText("zoomed", body, kBlack, 0, 0, 0, 0);
    canvas.RestoreState();
    canvas.FillRect(0, 0, 100, 100, kWhite);
    canvas.FillRect(95, 95, 5, 5, kBlue);
    EXPECT_TRUE(offscreen.IsInk(97, 97));
}

// Glyphs scaled beyond bitmap sizes are filled as outlines, in the right place: also a tiny font
// under a huge scale, whose face FreeType would refuse at that scale (which blanked the paint).
TEST(TovikCGText, ScaledTextIsDrawnAsOutlines) {
    struct TCase {
        float size, scale;
    };
    for (const TCase c : {TCase{16, 20}, TCase{1.25f, 256}}) {
        SCOPED_TRACE(c.scale);
        TTovikCGCanvas canvas;
        TTovikFontMetrics metrics{};
        const uint64_t font = canvas.CreateFont(Describe("Helvetica", c.size, 700), metrics);
        TOffscreen offscreen(canvas, 200, 400);
        canvas.SaveState();
        canvas.ConcatMatrix(c.scale, 0, 0, c.scale, 0, 0);
        canvas.DrawTextAtBaseline("I", font, metrics, kBlue, 0, 320 / c.scale);
        canvas.RestoreState();
        canvas.FillRect(195, 395, 5, 5, kBlack);
        // The capital I of 320 px stands on the baseline at y = 320, about 230 px tall and 50 px
        // wide from x = 20.
        EXPECT_TRUE(offscreen.IsInk(40, 120) && offscreen.IsInk(40, 317));
        EXPECT_FALSE(offscreen.IsInk(40, 60) || offscreen.IsInk(40, 323) || offscreen.IsInk(120, 200));
        EXPECT_TRUE(offscreen.IsInk(197, 397)) << "the context still draws";
    }
}

// Ten equal words on a line of a page, at several sizes, painted at scale 1 and 2: the gaps
// between the words' inks differ by at most one device pixel, as equal spaces should. Each word's
// start rounded to a whole CSS pixel before the glyphs are rounded again made them differ by two
// device pixels at scale 2.
TEST(TovikCGText, EqualSpacesBetweenWordsDrawEqual) {
    constexpr int kWidth = 400, kLineHeight = 40;
    const int sizes[] = {13, 15, 17, 19, 21};
    std::string html = "<body style='margin:0;font-family:\"DejaVu Sans\"'>";
    for (const int size : sizes)
        html += "<div style='font-size:" + std::to_string(size) + "px;line-height:" + std::to_string(kLineHeight) +
                "px'>H H H H H H H H H H</div>";
    TTovikCGCanvas canvas;
    TTovikNativeContainer container(&canvas);
    container.ViewportWidth = kWidth;
    container.ViewportHeight = 300;
    const std::unique_ptr<TTovikDocument> document =
        TTovikDocument::CreateFromString(html, &container, TovikDefaultMasterCss(), "");
    ASSERT_NE(document, nullptr);
    document->Render(kWidth);
    const int lines = int(std::size(sizes));
    for (const int scale : {1, 2}) {
        const int width = kWidth * scale, height = lines * kLineHeight * scale;
        const TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        const TCairo cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        canvas.SetScale(float(scale));
        canvas.BeginPaint(reinterpret_cast<uint64_t>(cr.get()));
        const TTovikPosition clip{0, 0, float(kWidth), float(lines * kLineHeight)};
        document->Draw(0, 0, 0, &clip);
        canvas.EndPaint();
        cairo_surface_flush(surface.get());
        const uint8_t* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int line = 0; line < lines; ++line) {
            SCOPED_TRACE(testing::Message() << sizes[line] << " px at scale " << scale);
            // The columns of the line's band that hold ink darker than half grey.
            std::vector<bool> ink(std::size_t(width), false);
            for (int y = line * kLineHeight * scale; y < (line + 1) * kLineHeight * scale; ++y)
                for (int x = 0; x < width; ++x)
                    ink[std::size_t(x)] = ink[std::size_t(x)] || data[y * stride + x * 4 + 1] < 128;
            // The words are the runs of ink; the gaps lie between them.
            std::vector<int> gaps;
            int runEnd = -1;
            for (int x = 0; x < width; ++x) {
                if (!ink[std::size_t(x)] || (x > 0 && ink[std::size_t(x - 1)]))
                    continue;
                if (runEnd >= 0)
                    gaps.push_back(x - runEnd);
                runEnd = x;
                while (runEnd < width && ink[std::size_t(runEnd)])
                    ++runEnd;
            }
            ASSERT_EQ(gaps.size(), 9u);
            const auto [narrowest, widest] = std::minmax_element(gaps.begin(), gaps.end());
            EXPECT_LE(*widest - *narrowest, 1) << testing::PrintToString(gaps);
        }
    }
}

// One line of each kind, judged by its pixels (tests/fixtures/view/text/lines.png).
TEST(TovikCGText, RenderedLinesMatchTheReference) {
    TTovikCGCanvas canvas;
    struct TLine {
        TTovikFontDescription descr;
        const char* text;
    };
    const TLine lines[] = {
        {Describe("Helvetica", 18), "Hamburgefonstiv 0123 \xE2\x80\x94 caf\xC3\xA9"},
        {Describe("Times", 18, 400, 1), "Italic serif: Quick brown fox"},
        {Describe("Menlo", 15, 700), "mono bold {i: 1, m: 2}"},
        {Describe("system-ui", 16, 400, 0, 1), "Small Caps Line"},
    };
    TOffscreen offscreen(canvas, 320, 132);
    float y = 4;
    for (const TLine& line : lines) {
        TTovikFontMetrics metrics{};
        const uint64_t font = canvas.CreateFont(line.descr, metrics);
        canvas.DrawText(line.text, font, kBlack, 6, y, 1e6f, 1e6f);
        y += metrics.Height + 4;
    }
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(Describe("Helvetica", 24, 700), metrics);
    canvas.StrokeTextAtBaseline("Outlined", font, metrics, kBlue, 6, y + metrics.Ascent, 1);
    const TRasterImage picture = offscreen.Picture();
    ASSERT_EQ(picture.Width, 320);
    EXPECT_TRUE(MatchesReference(picture, FixturesDir() + "/view/text/lines.png", "text-lines"));
}

// SVG text drawn through the SVG back-end onto this canvas: runs at their baselines, a bold and
// coloured tspan, an italic serif, stroked text, a middle anchor and a rotated run
// (tests/fixtures/view/text/svg-text.png).
TEST(TovikCGText, SvgTextMatchesTheReference) {
    const char* svg = R"X(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120">
<line x1="0" y1="24" x2="240" y2="24" stroke="#f44" stroke-width="0.5"/>
<text x="6" y="24" font-family="Helvetica" font-size="20">Baseline <tspan font-weight="bold" fill="#c00">bold</tspan></text>
<text x="6" y="52" font-family="Times" font-size="18" font-style="italic" fill="navy">Italic serif</text>
<text x="6" y="80" font-family="monospace" font-size="18" fill="none" stroke="#060">stroked</text>
<text x="180" y="80" font-family="sans-serif" font-size="14" text-anchor="middle" fill="purple">middle</text>
<text x="6" y="112" font-family="sans-serif" font-size="14" transform="rotate(-6 6 112)">rotated run</text>
</svg>)X";
    TTovikCGCanvas canvas;
    TOffscreen offscreen(canvas, 240, 120);
    {
        TTovikSvgCanvasRenderer renderer(canvas);
        float width = 0, height = 0;
        ASSERT_TRUE(renderer.ParseSvg(svg, width, height));
        renderer.RenderToRect(0, 0, width, height);
    }
    EXPECT_TRUE(MatchesReference(offscreen.Picture(), FixturesDir() + "/view/text/svg-text.png", "svg-text"));
}

} // namespace
