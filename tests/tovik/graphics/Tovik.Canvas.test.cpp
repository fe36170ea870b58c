/*
 * Tests the canvas base class through a recording fake, which writes each virtual call it receives
 * into a list of strings and then lets the test compare that list with the calls it expects. Data
 * goes from a call on the abstract class into the base logic (caching, tiling, export, decoding)
 * and from there to the overrides that the fake logs. Small subclasses of the fake change one
 * answer at a time, such as whether tile blocks can be rendered or when image creation starts to
 * fail. Handles come from counters inside a canvas, so expected strings with handle 1 or 2 depend
 * on the order in which a test makes fonts and images. Setup calls land in the same list, which is
 * why many tests clear it before the part they check.
 */
#include "Tovik.Canvas.h"

#include "Platform.FileStream.h"
#include "Platform.Raster.h"
#include "RecordingCanvas.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ApngDecode.h"
#include "Tovik.GifDecode.h"
#include "Tovik.WebPAnim.h"
#include "WebPBytes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

constexpr TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);
// Alpha 128 makes the colour print as #0000FF80, so a call that lost or replaced the alpha would
// show in the expected strings.
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(0, 0, 255, 128);

TEST(TovikCanvas, StartState) {
    TRecordingCanvas first;
    TRecordingCanvas second;
    EXPECT_GE(first.InstanceId, 1);
    // The exact step of one holds because both canvases are made back to back on one thread.
    // Creating canvases on another thread at the same time would make this check unreliable,
    // although the ids would stay unique.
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
    // The outer vector gets its full size before a thread starts. Each thread then appends to its
    // own inner vector, so no lock is needed and no element moves while another thread uses it.
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // Each temporary canvas is gone before the next one is made, so the test also shows
            // that an id is not used again after its canvas is destroyed.
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(TRecordingCanvas().InstanceId);
        });
    for (auto& thread : threads)
        thread.join();
    // A set drops duplicates, so its size reaches 4 * 100 = 400 only if no two canvases shared an
    // id.
    std::set<int32_t> distinct;
    for (const auto& list : ids)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), std::size_t(kThreads * kPerThread));
}

TEST(TovikCanvas, StrokeStyleDashesAndScaleAreStored) {
    TRecordingCanvas fake;
    // The setters are called through the abstract class and the results are read from the fake,
    // because the stored state is inspected on the derived object.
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
    // Clearing resets the offset along with the dashes. An offset of 1.5 left behind would
    // otherwise carry over into the state that StartState describes as the default.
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
    // The pointer starts out non-null, so the later null check proves that a failed lock clears it
    // rather than leaving the caller with an old address.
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
    // The loop casts whole numbers back to the enum, so it depends on the blend modes having
    // consecutive values from tbmNormal to tbmLuminosity. The base refuses all of them, the normal
    // mode included.
    for (int mode = tbmNormal; mode <= tbmLuminosity; ++mode)
        EXPECT_FALSE(canvas.TTovikCanvas::SetBlendMode(TTovikBlendMode(mode))) << mode;

    const uint8_t fontBytes[4] = {0, 1, 0, 0};
    uint64_t font = 9;
    EXPECT_FALSE(canvas.TTovikCanvas::InstallFontFromMemory(fontBytes, 4, font));
    EXPECT_EQ(font, 0u);

    // The list starts with two entries because a refused line break must empty it. A caller that
    // ignored the result would otherwise use line ends from an earlier text.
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

    // Zero is a start value the base must overwrite: a canvas without its own transform query
    // reports a scale of 1 on both axes.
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
    // Ascent and height differ so that their roles can be told apart: the text top is 40.5 - 12 =
    // 28.5, while 18 becomes the height of the text box.
    TTovikFontMetrics metrics{};
    metrics.Ascent = 12;
    metrics.Height = 18;
    TTovikLinearGradientLayer linear;
    TTovikRadialGradientLayer radial;
    TTovikRadialGradientLayer radialInOwnSpace;
    // With its own transform the layer is filled as a small square in its own space, from -1 to 2
    // on both axes, after the matrix is applied. The scales 2 and 3 and the offsets 10 and 20 are
    // all different, so swapped matrix entries would show up in the recorded ConcatMatrix call.
    radialInOwnSpace.HasTransform = true;
    radialInOwnSpace.Transform = {2, 0, 0, 3, 10, 20};

    // Each row holds a label, one call on the abstract class and the full list of calls it must
    // cause. When the first expected string repeats the action itself, that operation is virtual
    // and the fake logged it before running the base. Rows that start with another call show an
    // operation that is seen only through what it forwards to.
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
        {"FillPathLinearGradient clips to the path and fills far beyond it",
         [&linear](TTovikCanvas& c) { c.FillPathLinearGradient(linear, tfrEvenOdd); },
         {"SaveState()", "ClipPath(1)",
          "FillLinearGradient(-1000000, -1000000, 2000000, 2000000, [0 0 0 0 0 0 0 0], linear[0 0 0 0])",
          "RestoreState()"}},
        {"FillPathRadialGradient fills the layer's own unit square with a margin",
         [&radialInOwnSpace](TTovikCanvas& c) { c.FillPathRadialGradient(radialInOwnSpace, tfrNonZero); },
         {"SaveState()", "ClipPath(0)", "ConcatMatrix(2, 0, 0, 3, 10, 20)",
          "FillRadialGradient(-1, -1, 3, 3, [0 0 0 0 0 0 0 0], radial[0 0 0 0])", "RestoreState()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new canvas for each row starts with an empty list, so the whole list can be compared
        // and an extra call fails the row as surely as a missing one.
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
    // One width of 2 is applied to all four sides, which the log shows as borders[2 2 2 2].
    borders.InitUniform(2, tbsSolid, kRed);
    const float dashes[] = {3, 1};
    // The points are flat x, y pairs, so these six numbers are the three points (0, 0), (5, 5) and
    // (10, 0).
    const float polyline[] = {0, 0, 5, 5, 10, 0};

    // The scale is set before BeginPaint, and the save, opacity and path calls are closed in
    // reverse order, as a real paint would do. The fake logs the calls without merging or
    // reordering them.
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

    // Enum arguments are logged as their numbers: tfrEvenOdd appears as 1 and tbsDashed as 3.
    // Reordering either enum would therefore change these strings.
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
    // The fake derives its metrics from the size alone: for size 20 the ascent is 16 and the
    // descent 4, which add up to the height of 20. No installed font is involved, so the numbers
    // are the same on every machine.
    EXPECT_EQ(metrics.FontSize, 20.0f);
    EXPECT_EQ(metrics.Ascent, 16.0f);
    EXPECT_EQ(metrics.Descent, 4.0f);
    EXPECT_EQ(metrics.Height, 20.0f);
    // A character is half the font size wide, so four characters at size 20 measure 4 * 10 = 40.
    // The text width tests below use the same rule.
    EXPECT_EQ(canvas.DoMeasureText("abcd", font), 40.0f);

    TTovikFontMetrics other{};
    EXPECT_NE(canvas.CreateFont(descr, other), font); // every font gets its own handle
    EXPECT_EQ(canvas.FontCount(), 2u);
    // This calls the implementation hook directly, past DeleteFont and the width cache, so what
    // follows is the fake's own answer for a handle it no longer has.
    canvas.DoDeleteFont(font);
    EXPECT_EQ(canvas.FontCount(), 1u);
    EXPECT_EQ(canvas.DoMeasureText("abcd", font), 0.0f); // a font it does not know
}

TEST(TovikCanvas, RecordingCanvasCopiesImagePixels) {
    TRecordingCanvas canvas;
    // Two rows of two pixels with four bytes of padding after each row.
    std::vector<uint8_t> rows = {1, 2,  3,  4,  5,  6,  7,  8,  0xEE, 0xEE, 0xEE, 0xEE,
                                 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    // The stride of 12 is 2 * 4 bytes of pixels plus 4 of padding. The copy must step by the
    // stride but keep 8 bytes a row, or the 0xEE bytes would end up in the image.
    const uint64_t image = canvas.LoadImageFromPixels(2, 2, rows.data(), 12);
    ASSERT_NE(image, 0u);
    rows[0] = 99; // the caller keeps its buffer; the image has its own copy
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The pointer is checked with an assertion that ends the test, because the next line
    // dereferences it.
    ASSERT_NE(canvas.ImagePixels(image), nullptr);
    EXPECT_EQ(*canvas.ImagePixels(image), expected);

    float width = 0, height = 0;
    canvas.GetImageSize(image, width, height);
    EXPECT_EQ(width, 2.0f);
    EXPECT_EQ(height, 2.0f);
    canvas.FreeImage(image);
    // The two variables still hold 2 from the call above, so the zeros prove that asking for a
    // freed image overwrites them.
    canvas.GetImageSize(image, width, height);
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(canvas.ImageCount(), 0u);

    // What cannot be an image gives 0.
    EXPECT_EQ(canvas.LoadImageFromPixels(2, 2, nullptr, 8), 0u);
    EXPECT_EQ(canvas.LoadImageFromPixels(0, 2, rows.data(), 8), 0u);
    // A row of two pixels needs 8 bytes, so a stride of 4 would make the rows overlap and is
    // refused.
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
    // Rows are packed at 3 * 4 = 12 bytes. Two of them make 24 bytes, so index 23 is the last one
    // that may be read.
    EXPECT_EQ(surface->Stride, 12);
    ASSERT_NE(surface->Bits(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(surface->Bits())[23], 0); // the last byte, zeroed
    EXPECT_EQ(surface->NativeDC(), 0u);
    EXPECT_EQ(surface->NativeHandle(), 0u);
    // The surface keeps a call list of its own, so this draw appears there and not among the
    // canvas calls checked at the end.
    surface->DrawToDC(5, 1, 2, 3, 2, true);
    EXPECT_EQ(static_cast<TRecordingSurface&>(*surface).Calls, (TCalls{"DrawToDC(5, 1, 2, 3, 2, true)"}));

    EXPECT_EQ(canvas.DoCreateSurface(0, 2), nullptr);
    // At four bytes a pixel this would need 40,000,000,000 bytes, a size that does not fit in 32
    // bits. The answer must be null rather than a small buffer from a wrapped product.
    EXPECT_EQ(canvas.DoCreateSurface(100000, 100000), nullptr); // past the fake's memory limit
    // Failed requests are logged as well, which shows that the call was received before its size
    // was refused.
    EXPECT_EQ(canvas.Calls,
              (TCalls{"DoCreateSurface(3, 2)", "DoCreateSurface(0, 2)", "DoCreateSurface(100000, 100000)"}));
}

// Makes a font that differs from the default description in size alone and drops the metrics. On a
// new canvas the first call gives handle 1 and the second gives 2, and the expected strings below
// rely on that.
uint64_t MakeFont(TRecordingCanvas& canvas, float size) {
    TTovikFontDescription descr;
    descr.Init();
    descr.Size = size;
    TTovikFontMetrics metrics{};
    return canvas.CreateFont(descr, metrics);
}

// Callers should include the opening bracket in the prefix, as in "FreeImage(", so that a longer
// method name with the same beginning is not counted too.
std::size_t CountCalls(const TCalls& calls, std::string_view prefix) {
    return std::size_t(std::count_if(
        calls.begin(), calls.end(), [prefix](const std::string& call) { return call.starts_with(prefix); }));
}

TEST(TovikCanvas, TextWidthCacheHitsMissesAndClears) {
    TRecordingCanvas canvas;
    const uint64_t small = MakeFont(canvas, 10);
    const uint64_t large = MakeFont(canvas, 20);
    // Drops whatever making the fonts logged, so the lists below hold measuring calls alone.
    canvas.Calls.clear();

    EXPECT_EQ(canvas.MeasureText("abc", small), 15.0f);
    EXPECT_EQ(canvas.MeasureText("abc", small), 15.0f); // a hit: no call into the implementation
    EXPECT_EQ(canvas.MeasureText("abc", large), 30.0f); // each font has its own widths
    EXPECT_EQ(canvas.Calls, (TCalls{"DoMeasureText(\"abc\", 1)", "DoMeasureText(\"abc\", 2)"}));

    // Clearing the cache must not touch the fonts: the same handle can still be measured, but the
    // next request has to reach the implementation again.
    canvas.ClearTextWidthCache();
    canvas.Calls.clear();
    canvas.MeasureText("abc", small);
    EXPECT_EQ(canvas.Calls, (TCalls{"DoMeasureText(\"abc\", 1)"}));
}

TEST(TovikCanvas, TextWidthCacheStartsAgainAfter4096Texts) {
    TRecordingCanvas canvas;
    const uint64_t font = MakeFont(canvas, 10);
    const uint64_t other = MakeFont(canvas, 10);
    // Puts one width into the second font's cache before the first font's cache overflows, as a
    // witness that the limit counts per font.
    canvas.MeasureText("kept", other);
    // The numbers 0 to 4095 give 4096 different texts, which fill the first font's cache exactly.
    // The next unknown text is number 4097 and triggers the reset.
    for (int i = 0; i < 4096; ++i)
        canvas.MeasureText(std::to_string(i), font);
    canvas.Calls.clear();
    canvas.MeasureText("4095", font); // still cached: the cache is full, not over
    EXPECT_TRUE(canvas.Calls.empty());

    canvas.MeasureText("new", font); // empties the font's cache and keeps only this text
    canvas.MeasureText("new", font);
    // This text was cached first and went with the reset, so it is measured again. Together with
    // the single call for "new" it shows that the whole cache was emptied, not just one entry.
    canvas.MeasureText("0", font);
    canvas.MeasureText("kept", other); // the other font's cache is untouched
    EXPECT_EQ(canvas.Calls, (TCalls{"DoMeasureText(\"new\", 1)", "DoMeasureText(\"0\", 1)"}));
}

TEST(TovikCanvas, DeleteFontDropsItsWidthsAndAlwaysReleasesIt) {
    TRecordingCanvas canvas;
    const uint64_t measured = MakeFont(canvas, 10);
    const uint64_t unmeasured = MakeFont(canvas, 10);
    canvas.MeasureText("x", measured);
    canvas.Calls.clear();

    // This font never got a cache entry, yet its handle must still be released. A delete that
    // returned early when it found no widths would leak it.
    canvas.DeleteFont(unmeasured);
    canvas.DeleteFont(measured);
    // The handle is dead by now, so this checks only that the request reaches the implementation.
    // A leftover cache entry would answer with a stale width and, worse, could serve a later font
    // that got the same handle.
    canvas.MeasureText("x", measured); // measured again: its widths went with it
    EXPECT_EQ(canvas.Calls, (TCalls{"DoDeleteFont(2)", "DoDeleteFont(1)", "DoMeasureText(\"x\", 1)"}));
    EXPECT_EQ(canvas.FontCount(), 0u);
}

// A canvas whose released fonts outlive it. Like every implementation it frees the shared fonts in
// its own destructor, while its DoDeleteFont is still the one called.
class TFontLogCanvas : public TRecordingCanvas {
public:
    explicit TFontLogCanvas(std::vector<uint64_t>& deleted) : m_deleted(deleted) {}
    // Once this body ends, the object counts as its base class, and a virtual call from there
    // would no longer reach the override below. The shared fonts therefore have to be freed here.
    ~TFontLogCanvas() override { FreeSharedFonts(); }

protected:
    // Notes the handle without telling the fake, since the test needs just the list of handles
    // that were handed back.
    void DoDeleteFont(uint64_t font) override { m_deleted.push_back(font); }

private:
    // This is a reference because the log is read after the canvas is destroyed. The vector must
    // be declared before the canvas and outlive it.
    std::vector<uint64_t>& m_deleted;
};

TEST(TovikCanvas, SharedFontsAreReleasedWhenTheCanvasGoes) {
    std::vector<uint64_t> deleted;
    {
        TFontLogCanvas canvas(deleted);
        canvas.SharedFonts["caption"] = {MakeFont(canvas, 12), {}};
        canvas.SharedFonts["menu"] = {MakeFont(canvas, 14), {}};
        // Measures with one of the two fonts, so that one has cached widths at destruction and the
        // other has none. Both must be released.
        canvas.MeasureText("File", canvas.SharedFonts["menu"].Font);
    }
    EXPECT_EQ(deleted, (std::vector<uint64_t>{1, 2}));
}

// Counts DrawImage calls and keeps the first and last, so that tilings of a million tiles stay
// cheap; with tileRender it renders tile blocks into images.
class TTileCanvas : public TRecordingCanvas {
public:
    explicit TTileCanvas(bool tileRender) : m_tileRender(tileRender) {}

    std::size_t Draws = 0;
    std::string FirstDraw, LastDraw;

    // Lets the fake format the call, copies the text and then cuts the list back to its old
    // length. The list thus keeps the other calls, and hundreds of thousands of draws do not pile
    // up in memory.
    void DrawImage(uint64_t image, float x, float y, float width, float height) override {
        const std::size_t before = Calls.size();
        TRecordingCanvas::DrawImage(image, x, y, width, height);
        LastDraw = Calls.back();
        // The increment happens inside the test, so the counter goes up on every draw while the
        // first text is kept once.
        if (Draws++ == 0)
            FirstDraw = LastDraw;
        Calls.resize(before);
    }
    // The base call is there for the log entry, and its answer is replaced by the flag from the
    // constructor. With false, the tiling code has to fall back to drawing tiles one by one.
    bool BeginTileRender(int32_t width, int32_t height) override {
        TRecordingCanvas::BeginTileRender(width, height);
        m_blockWidth = width;
        m_blockHeight = height;
        return m_tileRender;
    }
    // Stands in for a rendered block with an image of zero bytes in the size given to
    // BeginTileRender. It is a real image of the fake, so ImageCount shows whether the tiling code
    // frees it. The factors are widened before multiplying, so the byte count is not computed in
    // 32 bits.
    uint64_t EndTileRender() override {
        TRecordingCanvas::EndTileRender();
        const std::vector<uint8_t> block(std::size_t(m_blockWidth) * std::size_t(m_blockHeight) * 4);
        return LoadImageFromPixels(m_blockWidth, m_blockHeight, block.data(), m_blockWidth * 4);
    }

private:
    bool m_tileRender;
    // The size is kept from BeginTileRender because EndTileRender gets no arguments, so the two
    // must be called in that order.
    int32_t m_blockWidth = 0, m_blockHeight = 0;
};

TEST(TovikCanvas, TiledImageCoversTheAreaWithWholeTiles) {
    // Tiles lie on a grid through the origin and are drawn row by row from the top left. With
    // origin (5, 15), tiles of 10 x 20 and an area of 30 x 40, the columns start at -5, 5, 15 and
    // 25 and the rows at -5, 15 and 35, which makes 4 * 3 = 12 draws. With an origin of -95 the
    // grid passes through -5 and 5, and two tiles cover 3 to 13.
    const struct {
        const char* name;
        float x, y, tileWidth, tileHeight, areaX, areaY, areaWidth, areaHeight;
        std::size_t draws;
        const char* first;
        const char* last;
    } cases[] = {
        {"origin at the corner", 0, 0, 10, 20, 0, 0, 30, 40, 6, "DrawImage(7, 0, 0, 10, 20)",
         "DrawImage(7, 20, 20, 10, 20)"},
        {"origin right of and below the corner: the grid extends left and up", 5, 15, 10, 20, 0, 0, 30, 40, 12,
         "DrawImage(7, -5, -5, 10, 20)", "DrawImage(7, 25, 35, 10, 20)"},
        {"origin far left of the area", -95, 0, 10, 10, 3, 0, 10, 10, 2, "DrawImage(7, -5, 0, 10, 10)",
         "DrawImage(7, 5, 0, 10, 10)"},
        {"area of 1,000 x 5 one-pixel tiles is drawn tile by tile", 0, 0, 1, 1, 0, 0, 1000, 5, 5000,
         "DrawImage(7, 0, 0, 1, 1)", "DrawImage(7, 999, 4, 1, 1)"},
        {"over a million tiles: the tile is stretched to 998 a row", 0, 0, 1, 1, 0, 0, 1996, 600, 998 * 600,
         "DrawImage(7, 0, 0, 2, 1)", "DrawImage(7, 1994, 599, 2, 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Block rendering is off, so the counts are those of single tiles. In the last case 1996 *
        // 600 = 1,197,600 tiles are too many, so the width becomes 1996 / 998 = 2 and 598,800
        // draws remain. The height stays 1.
        TTileCanvas canvas(false);
        canvas.FillTiledImage(7, c.x, c.y, c.tileWidth, c.tileHeight, c.areaX, c.areaY, c.areaWidth, c.areaHeight);
        EXPECT_EQ(canvas.Draws, c.draws);
        EXPECT_EQ(canvas.FirstDraw, c.first);
        EXPECT_EQ(canvas.LastDraw, c.last);
    }
}

TEST(TovikCanvas, TiledImageOfNothingDrawsNothing) {
    // NaN compares false with everything, so a plain test for "zero or less" would let it through.
    // Turning it or infinity into a tile count would have no defined result.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        uint64_t image;
        float tileWidth, tileHeight, areaWidth, areaHeight;
    } cases[] = {{0, 1, 1, 10, 10}, {7, 0, 1, 10, 10},   {7, 1, -1, 10, 10}, {7, 1, 1, 0, 10},
                 {7, 1, 1, 10, -5}, {7, nan, 1, 10, 10}, {7, 1, 1, inf, 10}, {7, 1, 1, 10, nan}};
    for (const auto& c : cases) {
        // Block rendering is on, so an empty call list also shows that the request ended before a
        // transform query or a tile block was started.
        TTileCanvas canvas(true);
        canvas.FillTiledImage(c.image, 0, 0, c.tileWidth, c.tileHeight, 0, 0, c.areaWidth, c.areaHeight);
        EXPECT_EQ(canvas.Draws, 0u);
        EXPECT_TRUE(canvas.Calls.empty());
    }
}

TEST(TovikCanvas, TinyTilesGoThroughABlockOfCopies) {
    TTileCanvas canvas(true);
    // The image handle 7 was never loaded. That is fine here because the fake logs a draw without
    // looking the image up, and it keeps the image count at zero apart from the block itself.
    canvas.FillTiledImage(7, 0, 0, 1, 1, 0, 0, 100, 100);
    // 102 x 102 copies of the tile make the block, then two by two blocks of 102 cover the area.
    EXPECT_EQ(canvas.Draws, 102u * 102u + 1u);
    // The block is the first image made on this canvas and so has handle 1. At 102 x 102 it covers
    // the 100 x 100 area with a single draw, which is the one added to 102 * 102 = 10,404 copies.
    EXPECT_EQ(canvas.LastDraw, "DrawImage(1, 0, 0, 102, 102)");
    // Draws are missing from this list because the class removes them. The order matters: the
    // block is finished before it becomes an image, and it is freed after the draw that uses it,
    // so nothing remains on the canvas.
    EXPECT_EQ(canvas.Calls,
              (TCalls{"GetTransformScale()", "BeginTileRender(102, 102)", "ConcatMatrix(1, 0, 0, 1, 0, 0)",
                      "EndTileRender()", "LoadImageFromPixels(102, 102, 408)", "FreeImage(1)"}));
    EXPECT_EQ(canvas.ImageCount(), 0u);

    TTileCanvas without(false); // without tile renders every tile is drawn
    without.FillTiledImage(7, 0, 0, 1, 1, 0, 0, 100, 100);
    EXPECT_EQ(without.Draws, 10000u);
}

TEST(TovikCanvas, TileBlockIsBoundedInCopiesAndPixels) {
    // In the first row 256 copies of 0.5 give 128 pixels. In the second, 64 copies of 4 reach 256
    // pixels. In the third, 256 copies of 0.001 are only 0.256 pixels wide, so the block is raised
    // to one pixel and the drawing scaled by 1 / 0.256, about 3.906, to fill it.
    const struct {
        float tile, area;
        const char* begin;
        const char* matrix;
    } cases[] = {
        {0.5f, 1000, "BeginTileRender(128, 128)", "ConcatMatrix(1, 0, 0, 1, 0, 0)"}, // 256 copies
        {4, 1000, "BeginTileRender(256, 256)", "ConcatMatrix(1, 0, 0, 1, 0, 0)"},    // about 256 pixels
        {0.001f, 1000, "BeginTileRender(1, 1)", "ConcatMatrix(3.9062498, 0, 0, 3.9062498, 0, 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        TTileCanvas canvas(true);
        canvas.FillTiledImage(7, 0, 0, c.tile, c.tile, 0, 0, c.area, c.area);
        // Guards the two index reads below. Entry 0 is the query for the transform scale, which
        // comes before the block is started.
        ASSERT_GE(canvas.Calls.size(), 3u);
        EXPECT_EQ(canvas.Calls[1], c.begin);
        EXPECT_EQ(canvas.Calls[2], c.matrix);
        EXPECT_EQ(canvas.ImageCount(), 0u); // every block freed
    }
}

// A 1 x 1 GIF of one red pixel.
const TBytes kOnePixelGif = {'G',  'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                             0xFF, 0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B};

// Premultiplied BGRA pixels that survive un-premultiplying and premultiplying again unchanged.
const TBytes kExportPixels = {0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0, 0x40, 0x50, 0x64, 0xC8, 0x80, 0x00, 0xFF, 0xFF};

// Encodes tightly packed rows, four bytes a pixel with no padding. The bytes are copied out
// because the stream owns its memory and ends with this function.
TBytes PngOf(const TBytes& premultipliedBgra, int32_t width, int32_t height) {
    TMemoryStream stream;
    TTovikCanvas::WritePngStream(stream, premultipliedBgra.data(), width, height, width * 4);
    return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// The PNG file with acTL before its image data and an fcTL in front of that: a one-frame APNG
// whose frame is the image itself.
TBytes ApngOf(const TBytes& png, uint32_t width, uint32_t height, uint16_t delayMs) {
    // Builds one PNG chunk: the payload length with its highest byte first, the four-letter type,
    // the payload and a checksum. The checksum covers type and payload but not the length, so it
    // is carried from the first crc32 call into the second.
    const auto chunk = [](const char* type, const TBytes& payload) {
        TBytes out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(payload.size() >> shift));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), payload.begin(), payload.end());
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, payload.data(), uInt(payload.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(crc >> shift));
        return out;
    };
    const auto be32 = [](uint32_t v) {
        return TBytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    // The first field is the sequence number 0. Width, height and two zero offsets follow, so the
    // frame covers the whole picture.
    TBytes fctl = be32(0);
    for (const uint32_t v : {width, height, 0u, 0u}) {
        const TBytes field = be32(v);
        fctl.insert(fctl.end(), field.begin(), field.end());
    }
    // The delay is a fraction of a second with 0x03E8 = 1000 below the line, so the upper number
    // is in milliseconds: 70 means 70/1000 s. The last two zeros choose the plain dispose and
    // blend modes.
    fctl.insert(fctl.end(), {uint8_t(delayMs >> 8), uint8_t(delayMs), 0x03, 0xE8, 0, 0});
    // One frame, played three times. The animation test expects this 3 as the loop count.
    TBytes actl = be32(1);
    actl.insert(actl.end(), {0, 0, 0, 3});
    // The signature has 8 bytes, and IHDR has 4 for the length, 4 for the type, 13 of data and 4
    // for the checksum, which makes 25. The new chunks must go after IHDR and before the image
    // data.
    const std::size_t afterHeader = 8 + 25; // signature and IHDR
    TBytes out(png.begin(), png.begin() + afterHeader);
    for (const TBytes& added : {chunk("acTL", actl), chunk("fcTL", fctl)})
        out.insert(out.end(), added.begin(), added.end());
    out.insert(out.end(), png.begin() + afterHeader, png.end());
    return out;
}

TEST(TovikCanvas, PngExportRoundTripsThroughTheRasterReader) {
    const TBytes png = PngOf(kExportPixels, 2, 2);
    TRasterImage image;
    ASSERT_TRUE(RasterReadImage(png.data(), png.size(), image));
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Height, 2);
    ASSERT_EQ(image.Channels, 4);
    // Red, green, blue, straight alpha; alpha 0 keeps its colours (0) and 200 is un-premultiplied.
    const TBytes expected = {0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0, 0x80, 0x66, 0x52, 0xC8, 0xFF, 0x00, 0x80, 0xFF};
    TBytes rows;
    // Takes 8 bytes from each row and steps by the reader's own stride, so possible padding does
    // not enter the comparison.
    for (int row = 0; row < 2; ++row)
        rows.insert(rows.end(), image.Pixels.begin() + row * image.Stride,
                    image.Pixels.begin() + row * image.Stride + 8);
    EXPECT_EQ(rows, expected);

    // Back through the canvas, premultiplied again, the pixels are the ones exported.
    TRecordingCanvas canvas;
    TBytesStream stream(png);
    const uint64_t loaded = canvas.LoadImageFromStream(stream);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(*canvas.ImagePixels(loaded), kExportPixels);

    // Nothing to write: no bytes.
    TMemoryStream empty;
    TTovikCanvas::WritePngStream(empty, nullptr, 2, 2, 8);
    TTovikCanvas::WritePngStream(empty, kExportPixels.data(), 0, 2, 8);
    // A stride of 4 is too short for two pixels. Like null pixels and a zero width, it writes
    // nothing at all, not even a signature.
    TTovikCanvas::WritePngStream(empty, kExportPixels.data(), 2, 2, 4);
    EXPECT_EQ(empty.Size(), 0u);
}

TEST(TovikCanvas, BmpExportWritesHeadersAndRowsBottomUp) {
    const TBytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TMemoryStream stream;
    TTovikCanvas::WriteBmpStream(stream, pixels.data(), 2, 2, 8);
    ASSERT_EQ(stream.Size(), 54u + 16u);
    const uint8_t* bmp = stream.Memory();
    // The file starts with 14 + 40 = 54 bytes of headers. The size field is 54 + 16 = 70, and the
    // positive height of 2 tells readers that the bottom row comes first.
    const TBytes header(bmp, bmp + 54);
    const TBytes expectedHeader = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                   2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0,  0, 16, 0,
                                   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
    EXPECT_EQ(header, expectedHeader);
    EXPECT_EQ(TBytes(bmp + 54, bmp + 70), (TBytes{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}));

    // The file reads back through the raster reader as the picture it holds.
    TRasterImage image;
    ASSERT_TRUE(RasterReadImage(bmp, std::size_t(stream.Size()), image));
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Height, 2);

    TMemoryStream empty;
    TTovikCanvas::WriteBmpStream(empty, nullptr, 2, 2, 8);
    TTovikCanvas::WriteBmpStream(empty, pixels.data(), 2, -1, 8);
    EXPECT_EQ(empty.Size(), 0u);
}

TEST(TovikCanvas, SaveWritesTheOffscreenPixelsAndUnlocksThem) {
    TRecordingCanvas canvas;
    TMemoryStream nothing;
    // A failed lock must not be paired with an unlock, so the list holds the lock attempt alone.
    canvas.SaveAsBmp(nothing); // no off-screen bitmap: nothing written, nothing to unlock
    EXPECT_EQ(nothing.Size(), 0u);
    EXPECT_EQ(canvas.Calls, (TCalls{"LockOffscreenPixels()"}));

    canvas.BeginOffscreen(2, 1, kRed);
    TMemoryStream bmp;
    canvas.SaveAsBmp(bmp);
    EXPECT_EQ(bmp.Size(), 62u);
    // Pixels are stored blue, green, red, alpha, so opaque red becomes 0, 0, 255, 255. Two of them
    // add 8 bytes to the 54 of the headers.
    EXPECT_EQ(TBytes(bmp.Memory() + 54, bmp.Memory() + 62), (TBytes{0, 0, 255, 255, 0, 0, 255, 255}));
    EXPECT_EQ(canvas.Calls.back(), "UnlockOffscreenPixels()");

    canvas.Calls.clear();
    TCustomMemoryStream readOnly; // every write raises
    EXPECT_THROW(canvas.SaveAsPng(readOnly), EStreamError);
    // The unlock is logged although writing raised an exception. Without it the off-screen bitmap
    // would stay locked after a failed save.
    EXPECT_EQ(canvas.Calls, (TCalls{"LockOffscreenPixels()", "UnlockOffscreenPixels()"}));
}

class TFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the name of the running test, so tests of this fixture do not meet
        // each other's files, and TearDown can remove the whole folder.
        m_folder = std::filesystem::path(::testing::TempDir()) /
                   ("canvas-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string PathOf(const char* name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

TEST_F(TFileTest, SavedFilesLoadBack) {
    TRecordingCanvas canvas;
    const std::string png = PathOf("picture.png");
    const std::string bmp = PathOf("picture.bmp");
    std::FILE* old = std::fopen(png.c_str(), "wb"); // an existing file is replaced
    std::fputs("old contents that are longer than nothing", old);
    std::fclose(old);

    canvas.SaveAsBmp(bmp); // no off-screen bitmap: the file is made and stays empty
    EXPECT_EQ(std::filesystem::file_size(bmp), 0u);
    // An empty file can be opened but holds no picture, so the answer is 0. A file that cannot be
    // opened raises instead, as the next test shows.
    EXPECT_EQ(canvas.LoadWebPFile(bmp), 0u);

    canvas.BeginOffscreen(3, 2, TTovikWebColor::Create(0, 0, 255, 255));
    // The sample has four pixels and the bitmap six, so the last two stay opaque blue. The first
    // four survive the change to straight alpha and back, which allows an exact comparison below.
    std::copy(kExportPixels.begin(), kExportPixels.end(), canvas.OffscreenPixels.begin());
    canvas.SaveAsPng(png);
    canvas.SaveAsBmp(bmp);
    EXPECT_EQ(std::filesystem::file_size(bmp), 54u + 24u);
    // Despite its name the loader goes by the content of the file, so it takes the PNG here and
    // the BMP below.
    const uint64_t image = canvas.LoadWebPFile(png);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(*canvas.ImagePixels(image), canvas.OffscreenPixels);
    // BMP readers take the fourth byte of a 32-bit pixel for padding, so only the size is compared.
    float width = 0, height = 0;
    canvas.GetImageSize(canvas.LoadWebPFile(bmp), width, height);
    EXPECT_EQ(width, 3.0f);
    EXPECT_EQ(height, 2.0f);
}

TEST_F(TFileTest, FilesThatCannotBeOpenedRaise) {
    TRecordingCanvas canvas;
    EXPECT_THROW(canvas.LoadWebPFile(PathOf("missing.webp")), EStreamError);
    // Gives the canvas something to save, so the missing folder is what makes the two saves fail.
    canvas.BeginOffscreen(1, 1, kRed);
    EXPECT_THROW(canvas.SaveAsPng(PathOf("no-folder/picture.png")), EStreamError);
    EXPECT_THROW(canvas.SaveAsBmp(PathOf("no-folder/picture.bmp")), EStreamError);
}

TEST(TovikCanvas, StillImagesFromStreams) {
    TRecordingCanvas canvas;
    // One pixel is opaque and the other fully transparent with zero colours. Premultiplying
    // changes neither, so the decoded image can be compared with the input byte for byte.
    const TBytes bgra = BgraPixels({{0x10, 0x20, 0x30, 0xFF}, {0, 0, 0, 0}});
    TBytesStream webp(EncodeWebP(bgra, 2, 1));
    const uint64_t fromWebP = canvas.LoadImageFromStream(webp);
    ASSERT_NE(fromWebP, 0u);
    EXPECT_EQ(*canvas.ImagePixels(fromWebP), bgra);

    TBytesStream gif(kOnePixelGif);
    const uint64_t fromGif = canvas.LoadImageFromStream(gif);
    ASSERT_NE(fromGif, 0u);
    EXPECT_EQ(*canvas.ImagePixels(fromGif), (TBytes{0, 0, 0xFF, 0xFF}));

    // A valid PNG signature with almost nothing behind it: the format is recognised, but decoding
    // fails. That gives 0 rather than an exception, and no image is left behind.
    TBytesStream damaged(TBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    TBytesStream empty(TBytes{});
    EXPECT_EQ(canvas.LoadImageFromStream(damaged), 0u);
    EXPECT_EQ(canvas.LoadImageFromStream(empty), 0u);
    EXPECT_EQ(canvas.ImageCount(), 2u);
}

TEST(TovikCanvas, AnimationsFromStreams) {
    TRecordingCanvas canvas;
    const TBytes png = PngOf(kExportPixels, 2, 2);
    // The first frame has straight colours with alpha 200, so loading must premultiply them: 0x40
    // becomes 64 * 200 / 255 = 50.2, stored as 0x32. The second frame asks for 5 ms but is
    // expected with a delay of 20.
    const TBytes webp = TWebPFile()
                            .Vp8x(2, 1)
                            .Anim(3)
                            .SolidFrame(0, 0, 2, 1, 50, 2, {0x40, 0x50, 0x64, 0xC8})
                            .SolidFrame(0, 0, 2, 1, 5, 2, {1, 2, 3, 0xFF})
                            .Bytes();
    // The GIF carries no delay of its own and is expected with 20. The APNG was exported from
    // premultiplied pixels, so its first frame must come back as exactly those.
    const struct {
        const char* name;
        TBytes bytes;
        int32_t width, height, loops;
        std::vector<int32_t> delays;
        TBytes firstFrame;
    } cases[] = {
        {"a one-frame GIF (no loop extension: played once)", kOnePixelGif, 1, 1, 1, {20}, {0, 0, 0xFF, 0xFF}},
        {"an APNG, premultiplied", ApngOf(png, 2, 2, 70), 2, 2, 3, {70}, kExportPixels},
        {"an animated WebP, premultiplied", webp, 2, 1, 3, {50, 20}, {0x32, 0x3F, 0x4E, 0xC8, 0x32, 0x3F, 0x4E, 0xC8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytesStream stream(c.bytes);
        const std::unique_ptr<TTovikAnimatedImage> animated = canvas.LoadAnimatedFromStream(&stream);
        // Ends the test on null, since the lines below read through the pointer.
        ASSERT_NE(animated, nullptr);
        EXPECT_EQ(animated->Width, c.width);
        EXPECT_EQ(animated->Height, c.height);
        EXPECT_EQ(animated->LoopCount, c.loops);
        std::vector<int32_t> delays;
        for (const TTovikAnimFrame& frame : animated->Frames)
            delays.push_back(frame.Delay);
        EXPECT_EQ(delays, c.delays);
        EXPECT_EQ(*canvas.ImagePixels(animated->GetFrame(0).Handle), c.firstFrame);
    }

    TBytesStream still(png); // a PNG without acTL is no animation
    TBytesStream text(TBytes{'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(canvas.LoadAnimatedFromStream(&still), nullptr);
    EXPECT_EQ(canvas.LoadAnimatedFromStream(&text), nullptr);
    // A null stream is an accepted input and gives the same answer as a stream without an
    // animation.
    EXPECT_EQ(canvas.LoadAnimatedFromStream(nullptr), nullptr);
}

// A stream whose reads raise, as a stream over a broken file or over text that does not decode does.
class TUnreadableStream : public TBytesStream {
public:
    using TBytesStream::TBytesStream;
    std::size_t Read(void*, std::size_t) override { throw EStreamError("read failed"); }
};

TEST(TovikCanvas, AnimationProbesPutTheStreamBackAndPassItsErrorsOn) {
    const struct {
        const char* name;
        bool (*probe)(TStream*);
    } probes[] = {{"GIF", TovikIsGifStream}, {"APNG", TovikIsApngStream}, {"animated WebP", TovikIsWebPAnimStream}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        TUnreadableStream stream(TBytes(32, 'x'));
        // The start is not 0, so a probe that simply rewound the stream would fail the position
        // check. Several probes can look at the same stream in turn only if each one leaves it
        // where it was.
        stream.SetPosition(3);
        EXPECT_THROW(p.probe(&stream), EStreamError);
        // The position has to be right even though the probe was left by an exception, so a caller
        // that catches the error can still use the stream.
        EXPECT_EQ(stream.Position(), 3u);
    }
}

// Makes images until the budget is spent, then fails.
class TImageBudgetCanvas : public TRecordingCanvas {
public:
    explicit TImageBudgetCanvas(int budget) : m_budget(budget) {}
    uint64_t LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) override {
        // With a budget of 1 the first call sees 1 and makes an image, and the second sees 0 and
        // returns handle 0. The failing call does not reach the fake, so it leaves neither an
        // image nor a log entry.
        return m_budget-- > 0 ? TRecordingCanvas::LoadImageFromPixels(width, height, pixels, stride) : 0;
    }

private:
    int m_budget;
};

TEST(TovikCanvas, AFrameWithoutImageFreesTheFramesBefore) {
    // A budget of one image for two frames makes the second frame fail after the first already
    // owns an image.
    TImageBudgetCanvas canvas(1);
    TBytesStream stream(TWebPFile()
                            .Vp8x(1, 1)
                            .Anim(0)
                            .SolidFrame(0, 0, 1, 1, 100, 0, {1, 2, 3, 255})
                            .SolidFrame(0, 0, 1, 1, 100, 0, {4, 5, 6, 255})
                            .Bytes());
    EXPECT_EQ(canvas.LoadAnimatedFromStream(&stream), nullptr);
    EXPECT_EQ(canvas.ImageCount(), 0u);
    // One free is exactly right: the first frame's image is released once, and the failed frame's
    // handle 0 is not passed on.
    EXPECT_EQ(CountCalls(canvas.Calls, "FreeImage("), 1u);
}

} // namespace
