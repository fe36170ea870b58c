#include "Tovik.Canvas.h"

#include "RecordingCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

constexpr TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(0, 0, 255, 128);

TEST(TovikCanvas, EnumerationCodes) {
    // Other layers store these codes (mix-blend-mode, stroke-linecap, fill-rule), so the order is
    // part of the interface.
    const struct {
        int value;
        int code;
        const char* name;
    } cases[] = {
        {tbmNormal, 0, "normal"},
        {tbmColorBurn, 7, "color-burn"},
        {tbmHardLight, 8, "hard-light"},
        {tbmSoftLight, 9, "soft-light"},
        {tbmHue, 12, "hue"},
        {tbmLuminosity, 15, "luminosity"},
        {tlcButt, 0, "butt"},
        {tlcSquare, 2, "square"},
        {tljMiter, 0, "miter"},
        {tljBevel, 2, "bevel"},
        {tfrNonZero, 0, "nonzero"},
        {tfrEvenOdd, 1, "evenodd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.code) << c.name;
}

TEST(TovikCanvas, StartState) {
    TRecordingCanvas first;
    TRecordingCanvas second;
    EXPECT_GE(first.InstanceId, 1);
    EXPECT_EQ(second.InstanceId, first.InstanceId + 1);
    EXPECT_EQ(first.Scale, 1.0f);
    EXPECT_EQ(first.LineCap, tlcButt);
    EXPECT_EQ(first.LineJoin, tljMiter);
    EXPECT_TRUE(first.Dashes.empty());
    EXPECT_EQ(first.DashOffset, 0.0f);
}

TEST(TovikCanvas, InstanceIdsAreUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(TRecordingCanvas().InstanceId);
        });
    for (auto& thread : threads)
        thread.join();
    std::set<int32_t> distinct;
    for (const auto& list : ids)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kPerThread));
}

TEST(TovikCanvas, StrokeStyleDashesAndScaleAreStored) {
    TRecordingCanvas fake;
    TTovikCanvas& canvas = fake;
    canvas.SetPathStrokeStyle(tlcRound, tljBevel);
    std::vector<float> dashes{4, 2, 1};
    canvas.SetPathDashStyle(dashes, 1.5f);
    dashes[0] = 99; // the canvas keeps its own copy
    canvas.SetScale(2.5f);
    EXPECT_EQ(fake.LineCap, tlcRound);
    EXPECT_EQ(fake.LineJoin, tljBevel);
    EXPECT_EQ(fake.Dashes, (std::vector<float>{4, 2, 1}));
    EXPECT_EQ(fake.DashOffset, 1.5f);
    EXPECT_EQ(fake.Scale, 2.5f);

    canvas.ClearPathDashStyle();
    EXPECT_TRUE(fake.Dashes.empty());
    EXPECT_EQ(fake.DashOffset, 0.0f);
    // Clearing the dashes leaves the stroke style alone.
    EXPECT_EQ(fake.LineCap, tlcRound);
    EXPECT_EQ(fake.LineJoin, tljBevel);
}

// The answers of the base class, called past the fake's overrides. Out parameters start with
// other values so that the test sees the base set them.
TEST(TovikCanvas, BaseAnswersWhatItCannotDo) {
    TRecordingCanvas canvas;
    EXPECT_EQ(canvas.TTovikCanvas::DoCreateSurface(10, 10), nullptr);

    int dummy = 0;
    void* pixels = &dummy;
    int32_t width = 5, height = 6, stride = 7;
    EXPECT_FALSE(canvas.TTovikCanvas::LockOffscreenPixels(pixels, width, height, stride));
    EXPECT_EQ(pixels, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(stride, 0);

    EXPECT_EQ(canvas.TTovikCanvas::DCScale(42), 1.0f);
    TRecordingSurface surface(2, 2);
    EXPECT_FALSE(canvas.TTovikCanvas::BeginSurfaceDraw(surface, 2.0f));
    for (int mode = tbmNormal; mode <= tbmLuminosity; ++mode)
        EXPECT_FALSE(canvas.TTovikCanvas::SetBlendMode(TTovikBlendMode(mode))) << mode;

    const uint8_t fontBytes[4] = {0, 1, 0, 0};
    uint64_t font = 9;
    EXPECT_FALSE(canvas.TTovikCanvas::InstallFontFromMemory(fontBytes, 4, font));
    EXPECT_EQ(font, 0u);

    TTovikTextEnds ends{3, 7};
    EXPECT_FALSE(canvas.TTovikCanvas::BreakTextLines("abc def", 1, 10, false, ends));
    EXPECT_TRUE(ends.empty());

    float ratio = 3;
    EXPECT_FALSE(canvas.TTovikCanvas::GetImageAspectInfo(1, ratio));
    EXPECT_EQ(ratio, 0.0f);

    const char svg[] = "<svg/>";
    EXPECT_EQ(canvas.TTovikCanvas::LoadSvgFromData(svg, 6), 0u);
    EXPECT_EQ(canvas.TTovikCanvas::ImageSvgRenderer(1), nullptr);
    EXPECT_FALSE(canvas.TTovikCanvas::BeginTileRender(16, 16));
    EXPECT_EQ(canvas.TTovikCanvas::EndTileRender(), 0u);

    float scaleX = 0, scaleY = 0;
    canvas.TTovikCanvas::GetTransformScale(scaleX, scaleY);
    EXPECT_EQ(scaleX, 1.0f);
    EXPECT_EQ(scaleY, 1.0f);
    EXPECT_TRUE(canvas.TTovikCanvas::SupportsTransform());

    // None of these reached the fake.
    EXPECT_TRUE(canvas.Calls.empty());
}

// Operations whose base forwards to other operations, called through the abstract class. The
// fake records each virtual call and then runs the base, so the chain shows in the calls.
TEST(TovikCanvas, BaseForwardsToOtherOperations) {
    TTovikFontMetrics metrics{};
    metrics.Ascent = 12;
    metrics.Height = 18;
    TTovikLinearGradientLayer linear;
    TTovikRadialGradientLayer radial;

    const struct {
        const char* name;
        std::function<void(TTovikCanvas&)> action;
        TCalls calls;
    } cases[] = {
        {"DrawSimpleText draws an unbounded line box",
         [](TTovikCanvas& c) { c.DrawSimpleText("Hi", 3, kRed, 1, 2); },
         {"DrawText(\"Hi\", 3, #FF0000FF, 1, 2, 1000000, 1000000)"}},
        {"DrawTextLine ignores the direction",
         [](TTovikCanvas& c) { c.DrawTextLine("Hi", 3, kRed, 1, 2, true); },
         {"DrawTextLine(\"Hi\", 3, #FF0000FF, 1, 2, true)", "DrawText(\"Hi\", 3, #FF0000FF, 1, 2, 1000000, 1000000)"}},
        {"DrawTextAtBaseline moves up by the ascent",
         [&metrics](TTovikCanvas& c) { c.DrawTextAtBaseline("Hi", 3, metrics, kBlue, 5, 40.5f); },
         {"DrawTextAtBaseline(\"Hi\", 3, metrics[12 18], #0000FF80, 5, 40.5)",
          "DrawText(\"Hi\", 3, #0000FF80, 5, 28.5, 1000000, 18)"}},
        {"FillRoundedRect with one radius sets all eight",
         [](TTovikCanvas& c) { c.FillRoundedRect(1, 2, 30, 40, 6.5f, kRed); },
         {"FillRoundedRect(1, 2, 30, 40, [6.5 6.5 6.5 6.5 6.5 6.5 6.5 6.5], #FF0000FF)"}},
        {"DiscardPath starts a new path", [](TTovikCanvas& c) { c.DiscardPath(); }, {"DiscardPath()", "BeginPath()"}},
        {"StrokePathLinearGradient only discards the path",
         [&linear](TTovikCanvas& c) { c.StrokePathLinearGradient(linear, 2); },
         {"StrokePathLinearGradient(linear[0 0 0 0], 2)", "DiscardPath()", "BeginPath()"}},
        {"StrokePathRadialGradient only discards the path",
         [&radial](TTovikCanvas& c) { c.StrokePathRadialGradient(radial, 2); },
         {"StrokePathRadialGradient(radial[0 0 0 0], 2)", "DiscardPath()", "BeginPath()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingCanvas canvas;
        c.action(canvas);
        EXPECT_EQ(canvas.Calls, c.calls);
    }
}

TEST(TovikCanvas, RecordingCanvasRecordsAPaintInOrder) {
    TRecordingCanvas fake;
    TTovikCanvas& canvas = fake;
    TTovikBorderRadiuses noRadii{};
    TTovikBorders borders{};
    borders.InitUniform(2, tbsSolid, kRed);
    const float dashes[] = {3, 1};
    const float polyline[] = {0, 0, 5, 5, 10, 0};

    canvas.SetScale(2);
    canvas.BeginPaint(77);
    canvas.SaveState();
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 100, 50), noRadii);
    canvas.FillRect(0, 0, 100, 50, kRed);
    canvas.DrawBorders(borders, TTovikPosition::Create(0, 0, 100, 50), true);
    canvas.PushOpacity(0.5f);
    canvas.SetPathDashStyle(dashes, 0);
    canvas.BeginPath();
    canvas.MoveTo(1, 1);
    canvas.LineTo(9, 1);
    canvas.CurveTo(9, 5, 5, 9, 1, 9);
    canvas.ClosePath();
    canvas.FillAndStrokePath(kRed, kBlue, tfrEvenOdd, 1.5f);
    canvas.PopOpacity();
    canvas.DrawLine(0, 60, 100, 60, kBlue, tbsDashed, 1);
    canvas.StrokePolyline(polyline, kBlue, 0.25f);
    canvas.RestoreState();
    canvas.EndPaint();

    const TCalls expected = {
        "SetScale(2)",
        "BeginPaint(77)",
        "SaveState()",
        "SetClipRect([0 0 100 50], [0 0 0 0 0 0 0 0])",
        "FillRect(0, 0, 100, 50, #FF0000FF)",
        "DrawBorders(borders[2 2 2 2], [0 0 100 50], true)",
        "PushOpacity(0.5)",
        "SetPathDashStyle([3 1], 0)",
        "BeginPath()",
        "MoveTo(1, 1)",
        "LineTo(9, 1)",
        "CurveTo(9, 5, 5, 9, 1, 9)",
        "ClosePath()",
        "FillAndStrokePath(#FF0000FF, #0000FF80, 1, 1.5)",
        "PopOpacity()",
        "DrawLine(0, 60, 100, 60, #0000FF80, 3, 1)",
        "StrokePolyline([0 0 5 5 10 0], #0000FF80, 0.25)",
        "RestoreState()",
        "EndPaint()",
    };
    EXPECT_EQ(fake.Calls, expected);
}

TEST(TovikCanvas, RecordingCanvasFonts) {
    TRecordingCanvas canvas;
    TTovikFontDescription descr;
    descr.Init();
    descr.Family = "serif";
    descr.Size = 20;
    TTovikFontMetrics metrics{};
    const uint64_t font = canvas.CreateFont(descr, metrics);
    ASSERT_NE(font, 0u);
    EXPECT_EQ(metrics.FontSize, 20.0f);
    EXPECT_EQ(metrics.Ascent, 16.0f);
    EXPECT_EQ(metrics.Descent, 4.0f);
    EXPECT_EQ(metrics.Height, 20.0f);
    EXPECT_EQ(canvas.DoMeasureText("abcd", font), 40.0f);

    TTovikFontMetrics other{};
    EXPECT_NE(canvas.CreateFont(descr, other), font); // every font gets its own handle
    EXPECT_EQ(canvas.FontCount(), 2u);
    canvas.DoDeleteFont(font);
    EXPECT_EQ(canvas.FontCount(), 1u);
    EXPECT_EQ(canvas.DoMeasureText("abcd", font), 0.0f); // a font it does not know
}

TEST(TovikCanvas, RecordingCanvasCopiesImagePixels) {
    TRecordingCanvas canvas;
    // Two rows of two pixels with four bytes of padding after each row.
    std::vector<uint8_t> rows = {1, 2,  3,  4,  5,  6,  7,  8,  0xEE, 0xEE, 0xEE, 0xEE,
                                 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    const uint64_t image = canvas.LoadImageFromPixels(2, 2, rows.data(), 12);
    ASSERT_NE(image, 0u);
    rows[0] = 99; // the caller keeps its buffer; the image has its own copy
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_NE(canvas.ImagePixels(image), nullptr);
    EXPECT_EQ(*canvas.ImagePixels(image), expected);

    float width = 0, height = 0;
    canvas.GetImageSize(image, width, height);
    EXPECT_EQ(width, 2.0f);
    EXPECT_EQ(height, 2.0f);
    canvas.FreeImage(image);
    canvas.GetImageSize(image, width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(canvas.ImageCount(), 0u);

    // What cannot be an image gives 0.
    EXPECT_EQ(canvas.LoadImageFromPixels(2, 2, nullptr, 8), 0u);
    EXPECT_EQ(canvas.LoadImageFromPixels(0, 2, rows.data(), 8), 0u);
    EXPECT_EQ(canvas.LoadImageFromPixels(2, 2, rows.data(), 4), 0u);
    EXPECT_EQ(canvas.LoadImage("/no/such/file.png"), 0u);
    EXPECT_EQ(canvas.ImageCount(), 0u);
}

TEST(TovikCanvas, RecordingCanvasSurfaces) {
    TRecordingCanvas canvas;
    std::unique_ptr<TTovikSurface> surface = canvas.DoCreateSurface(3, 2);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width, 3);
    EXPECT_EQ(surface->Height, 2);
    EXPECT_EQ(surface->Stride, 12);
    ASSERT_NE(surface->Bits(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(surface->Bits())[23], 0); // the last byte, zeroed
    EXPECT_EQ(surface->NativeDC(), 0u);
    EXPECT_EQ(surface->NativeHandle(), 0u);
    surface->DrawToDC(5, 1, 2, 3, 2, true);
    EXPECT_EQ(static_cast<TRecordingSurface&>(*surface).Calls, (TCalls{"DrawToDC(5, 1, 2, 3, 2, true)"}));

    EXPECT_EQ(canvas.DoCreateSurface(0, 2), nullptr);
    EXPECT_EQ(canvas.DoCreateSurface(100000, 100000), nullptr); // past the fake's memory limit
    EXPECT_EQ(canvas.Calls,
              (TCalls{"DoCreateSurface(3, 2)", "DoCreateSurface(0, 2)", "DoCreateSurface(100000, 100000)"}));
}

} // namespace
