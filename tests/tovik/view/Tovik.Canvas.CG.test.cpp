#include "Tovik.Canvas.CG.h"

#include "Platform.Raster.h"
#include "Platform.Stream.h"
#include "Tovik.Engine.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// The test program's allocation function fails once when a test asks it to, so that a test can
// show what the canvas holds when memory runs out in the middle of an operation.
namespace {
thread_local bool g_failNextAllocation = false;

void* Allocate(std::size_t size) {
    if (g_failNextAllocation) {
        g_failNextAllocation = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

constexpr TTovikWebColor kRed = TTovikWebColor::Create(255, 0, 0, 255);
constexpr TTovikWebColor kGreen = TTovikWebColor::Create(0, 255, 0, 255);
constexpr TTovikWebColor kBlue = TTovikWebColor::Create(0, 0, 255, 255);
constexpr TTovikWebColor kWhite = TTovikWebColor::Create(255, 255, 255, 255);
constexpr TTovikBorderRadiuses kSquare{};

// cairo's ARGB32 pixels as 0xAARRGGBB (premultiplied).
constexpr uint32_t kRedPixel = 0xFFFF0000;
constexpr uint32_t kGreenPixel = 0xFF00FF00;
constexpr uint32_t kBluePixel = 0xFF0000FF;
constexpr uint32_t kEmpty = 0;

// A host's paint: an image surface with a context that a canvas paints through BeginPaint.
class TPaint {
public:
    TPaint(int width, int height)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_cr(cairo_create(m_surface.get())) {}

    cairo_t* Cr() const { return m_cr.get(); }
    uint64_t Dc() const { return reinterpret_cast<uint64_t>(m_cr.get()); }
    uint32_t Pixel(int x, int y) const {
        cairo_surface_flush(m_surface.get());
        const uint8_t* row =
            cairo_image_surface_get_data(m_surface.get()) + y * cairo_image_surface_get_stride(m_surface.get());
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    cairo_status_t Status() const { return cairo_status(m_cr.get()); }

private:
    TCairoSurface m_surface;
    TCairo m_cr;
};

int Channel(uint32_t pixel, int shift) {
    return int((pixel >> shift) & 0xFF);
}

// Each of alpha, red, green and blue within the tolerance.
testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (const int shift : {24, 16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
            return testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected about 0x" << expected;
    return testing::AssertionSuccess();
}

// An image of w x h pixels, all of one colour (premultiplied BGRA bytes).
uint64_t SolidImage(TTovikCanvas& canvas, int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i)
        pixels.insert(pixels.end(), {b, g, r, a});
    return canvas.LoadImageFromPixels(w, h, pixels.data(), w * 4);
}

TTovikLinearGradientLayer RedToBlue(float x1, float y1, float x2, float y2) {
    TTovikLinearGradientLayer layer;
    layer.StartPoint = {x1, y1};
    layer.EndPoint = {x2, y2};
    layer.ColorPoints = {TTovikColorPoint::Create(0, kRed), TTovikColorPoint::Create(1, kBlue)};
    return layer;
}

TEST(TovikCGCanvas, FactoryMakesACanvasThatDrawsOnlyInsideAPaint) {
    std::unique_ptr<TTovikCanvas> canvas = TovikNewCanvas();
    ASSERT_NE(dynamic_cast<TTovikCGCanvas*>(canvas.get()), nullptr);
    TPaint paint(4, 4);
    canvas->FillRect(0, 0, 4, 4, kRed);
    EXPECT_FALSE(canvas->SetBlendMode(tbmMultiply));
    canvas->BeginPaint(paint.Dc());
    canvas->FillRect(0, 0, 2, 2, kRed);
    EXPECT_TRUE(canvas->SetBlendMode(tbmNormal));
    canvas->EndPaint();
    canvas->FillRect(0, 0, 4, 4, kBlue);
    EXPECT_EQ(paint.Pixel(1, 1), kRedPixel);
    EXPECT_EQ(paint.Pixel(3, 3), kEmpty);
    TovikFreeSharedCanvas();
}

TEST(TovikCGCanvas, CanvasScaleAppliesToThePaint) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 20);
    canvas.SetScale(2);
    canvas.BeginPaint(paint.Dc());
    canvas.FillRect(0, 0, 5, 5, kRed);
    float sx = 0, sy = 0;
    canvas.GetTransformScale(sx, sy);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 2.0f);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(9, 9), kRedPixel);
    EXPECT_EQ(paint.Pixel(11, 11), kEmpty);
    EXPECT_EQ(canvas.DCScale(paint.Dc()), 1.0f);
    EXPECT_EQ(canvas.DCScale(0), 1.0f);
}

TEST(TovikCGCanvas, ClipsAreUndoneByTheirLevel) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 40);
    canvas.BeginPaint(paint.Dc());
    canvas.RestoreState(); // no level open: nothing happens
    canvas.SaveState();
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 30, 30), kSquare);
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 20, 20), kSquare);
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 10, 10), kSquare);
    canvas.FillRect(0, 0, 40, 40, kBlue);
    canvas.RestoreState();
    canvas.FillRect(20, 20, 20, 20, kRed);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 5), kBluePixel);
    EXPECT_EQ(paint.Pixel(15, 15), kEmpty);
    EXPECT_EQ(paint.Pixel(35, 35), kRedPixel);
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
}

TEST(TovikCGCanvas, RoundedClipAndFillsFollowEachCornersRadii) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 40);
    canvas.BeginPaint(paint.Dc());
    // A top-left corner with x radius 0 and y radius 10 is square; the others are round.
    TTovikBorderRadiuses radii{0, 10, 10, 10, 10, 10, 10, 10};
    canvas.FillRoundedRect(0, 0, 40, 40, radii, kRed);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(0, 0), kRedPixel);
    EXPECT_EQ(paint.Pixel(39, 0), kEmpty);
    EXPECT_EQ(paint.Pixel(0, 39), kEmpty);
    EXPECT_EQ(paint.Pixel(20, 20), kRedPixel);
}

TEST(TovikCGCanvas, OpacityGroupIsCompositedOnce) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 20);
    canvas.BeginPaint(paint.Dc());
    canvas.PushOpacity(0.5f);
    canvas.FillRect(0, 0, 20, 20, kRed);
    canvas.FillRect(0, 0, 10, 20, kRed); // overlaps inside the group: still half
    canvas.PopOpacity();
    canvas.EndPaint();
    EXPECT_TRUE(PixelNear(paint.Pixel(5, 5), 0x80800000, 1));
    EXPECT_TRUE(PixelNear(paint.Pixel(15, 5), 0x80800000, 1));
}

// The bytes of a picture of 64 x 64 pixels that draw paints on a fresh canvas (of class TCanvas),
// off screen on a transparent background (premultiplied BGRA rows).
template <typename TCanvas = TTovikCGCanvas, typename TDraw>
std::vector<uint8_t> Picture(TDraw&& draw) {
    TCanvas canvas;
    std::vector<uint8_t> bytes;
    canvas.BeginOffscreen(64, 64, TTovikWebColor::Transparent());
    draw(canvas);
    void* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    if (canvas.LockOffscreenPixels(pixels, width, height, stride)) {
        for (int32_t row = 0; row < height; ++row) {
            const auto* start = static_cast<const uint8_t*>(pixels) + std::size_t(row) * std::size_t(stride);
            bytes.insert(bytes.end(), start, start + std::size_t(width) * 4);
        }
        canvas.UnlockOffscreenPixels(pixels);
    }
    canvas.EndOffscreen();
    return bytes;
}

// The largest difference of two pictures in any byte; 256 when their sizes differ.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

TEST(TovikCGCanvas, BoundedOpacityGroupPaintsLikeAnUnboundedOne) {
    // A star stroked under a rotation, in a group bounded by the star's box and the stroke's reach
    // (up to twice its width at the sharp joins, with SVG's miter limit 4).
    const auto star = [](TTovikCGCanvas& canvas, bool bounded) {
        canvas.FillRect(0, 0, 40, 64, kBlue);
        canvas.SetPathMiterLimit(4);
        canvas.ConcatMatrix(0.8f, 0.6f, -0.6f, 0.8f, 30, 2);
        if (bounded)
            canvas.PushOpacityWithin(0.5f, {4 - 6, 4 - 6, 28 + 12, 30 + 12});
        else
            canvas.PushOpacity(0.5f);
        canvas.MoveTo(18, 4);
        canvas.LineTo(32, 34);
        canvas.LineTo(4, 14);
        canvas.LineTo(32, 14);
        canvas.LineTo(4, 34);
        canvas.ClosePath();
        canvas.FillAndStrokePath(kRed, kGreen, tfrNonZero, 3);
        canvas.PopOpacity();
    };
    const std::vector<uint8_t> unbounded = Picture([&](TTovikCGCanvas& canvas) { star(canvas, false); });
    const std::vector<uint8_t> bounded = Picture([&](TTovikCGCanvas& canvas) { star(canvas, true); });
    EXPECT_EQ(LargestDifference(bounded, unbounded), 0);
    // What is drawn outside the bounds is lost.
    const std::vector<uint8_t> outside = Picture([](TTovikCGCanvas& canvas) {
        canvas.PushOpacityWithin(0.5f, {0, 0, 10, 10});
        canvas.FillRect(30, 30, 10, 10, kRed);
        canvas.PopOpacity();
    });
    EXPECT_EQ(LargestDifference(outside, std::vector<uint8_t>(64 * 64 * 4)), 0);
}

// Fills the ellipse in the box with FillPath, as four Bezier quarters; far: with a second subpath
// of no area 700 pixels away, which makes the path's box too wide for a coverage mask.
void FillPathEllipse(TTovikCGCanvas& canvas, float x, float y, float width, float height, TTovikWebColor color,
                     bool far) {
    const float k = 0.5523f, rx = width / 2, ry = height / 2, cx = x + rx, cy = y + ry;
    canvas.MoveTo(cx + rx, cy);
    canvas.CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    canvas.CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    canvas.CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    canvas.CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    canvas.ClosePath();
    if (far) {
        canvas.MoveTo(x + 700, y);
        canvas.LineTo(x + 700, y);
        canvas.ClosePath();
    }
    canvas.FillPath(color, tfrNonZero);
}

TEST(TovikCGCanvas, TranslucentFillsThroughACoverageMaskPaintLikeCairosOwn) {
    // A small translucent fill is composited through a mask of its coverage; one whose box is too
    // wide for a mask (far) is filled by cairo span by span. The two round the colour's alpha at
    // different steps, so a byte may differ by 1, but the shape must land in the same place, cut by
    // the same clip and the same group.
    const struct {
        const char* Name;
        void (*Draw)(TTovikCGCanvas&, bool);
    } cases[] = {
        {"a circle",
         [](TTovikCGCanvas& c, bool far) {
             FillPathEllipse(c, 8, 8, 40, 40, {200, 40, 40, 128, false}, far);
         }},
        {"an ellipse under a rotation and a scale",
         [](TTovikCGCanvas& c, bool far) {
             c.ConcatMatrix(0.7f, 0.45f, -0.45f, 0.7f, 30.3f, 1.7f);
             FillPathEllipse(c, 6.2f, 4.7f, 40, 30, {20, 90, 200, 77, false}, far);
         }},
        {"even-odd rings",
         [](TTovikCGCanvas& c, bool far) {
             c.MoveTo(10, 10);
             c.LineTo(54, 12);
             c.LineTo(50, 54);
             c.ClosePath();
             c.MoveTo(20, 20);
             c.LineTo(44, 22);
             c.LineTo(40, 44);
             c.ClosePath();
             if (far) {
                 c.MoveTo(710, 10);
                 c.LineTo(710, 10);
                 c.ClosePath();
             }
             c.FillPath({0, 160, 60, 200, false}, tfrEvenOdd);
         }},
        {"a shape reaching past the canvas",
         [](TTovikCGCanvas& c, bool far) {
             FillPathEllipse(c, -20.5f, 30.25f, 60, 70, {90, 0, 90, 99, false}, far);
         }},
        {"a clip of whole pixels cutting the shape",
         [](TTovikCGCanvas& c, bool far) {
             c.SetClipRect({12, 6, 30, 40}, {});
             FillPathEllipse(c, 4.3f, 4.6f, 50, 44, {250, 200, 0, 140, false}, far);
         }},
        {"over stripes of every colour and alpha",
         [](TTovikCGCanvas& c, bool far) {
             for (int i = 0; i < 16; ++i)
                 c.FillRect(
                     float(i * 4), 0, 4, 64,
                     {uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 29 % 256), uint8_t(40 + i * 13), false});
             FillPathEllipse(c, 1.3f, 2.2f, 61, 59, {230, 120, 10, 101, false}, far);
             FillPathEllipse(c, 9.6f, 5.1f, 37, 21, {5, 80, 250, 230, false}, far);
         }},
        {"inside a bounded opacity group",
         [](TTovikCGCanvas& c, bool far) {
             c.FillRect(0, 0, 64, 64, {10, 20, 30, 255, false});
             c.PushOpacityWithin(0.7f, {17, 9, 33, 40});
             FillPathEllipse(c, 20.2f, 11.7f, 28, 34, {0, 200, 255, 180, false}, far);
             c.PopOpacity();
         }},
    };
    for (const auto& item : cases) {
        const std::vector<uint8_t> masked = Picture([&](TTovikCGCanvas& canvas) { item.Draw(canvas, false); });
        const std::vector<uint8_t> spans = Picture([&](TTovikCGCanvas& canvas) { item.Draw(canvas, true); });
        EXPECT_LE(LargestDifference(masked, spans), 1) << item.Name;
        EXPECT_NE(LargestDifference(masked, std::vector<uint8_t>(64 * 64 * 4)), 0) << item.Name;
    }
}

// The picture of an SVG of 64 x 64 pixels, drawn on a canvas of class TCanvas: content over a
// pale rectangle that covers the left part, so that translucent paint shows over it and beside it.
template <typename TCanvas = TTovikCGCanvas>
std::vector<uint8_t> SvgPicture(const std::string& content) {
    return Picture<TCanvas>([&](TTovikCGCanvas& canvas) {
        TTovikSvgCanvasRenderer renderer(canvas);
        float width = 0, height = 0;
        EXPECT_TRUE(renderer.ParseSvg("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                                      "<rect width='40' height='64' fill='#e0d0a0'/>" +
                                          content + "</svg>",
                                      width, height));
        renderer.RenderToRect(0, 0, 64, 64);
    });
}

TEST(TovikCGCanvas, TranslucentSvgShapesPaintAsThroughAGroup) {
    // Each shape drawn with opacity 0.6 against the same shape inside a group of that opacity,
    // which composites the shape's opaque paint. A lone fill or stroke takes the opacity into its
    // own alpha: the two round alpha at different steps, so a byte may differ by up to 2 (the
    // tolerance of one rounding on each side); a fill with a stroke is painted in a group bounded
    // by its box and the stroke's reach, whose pixels are exactly those of the unbounded one.
    const struct {
        const char* Name;
        std::string Shape; // one element, ending in "/>"
        int Tolerance;
    } cases[] = {
        {"fill only", "<rect x='4.3' y='5.7' width='41' height='30.5' rx='6' fill='#c03050'/>", 2},
        {"stroke only", "<circle cx='30' cy='33' r='20' fill='none' stroke='#2080f0' stroke-width='7'/>", 2},
        {"fill opacity besides", "<circle cx='40' cy='40' r='22' fill='#204060' fill-opacity='0.5'/>", 2},
        {"gradient fill",
         "<defs><linearGradient id='g'><stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f' "
         "stop-opacity='0.7'/></linearGradient></defs><ellipse cx='32' cy='30' rx='28' ry='14' fill='url(#g)'/>",
         2},
        {"a round-capped line reaching out of the picture",
         "<line x1='-10' y1='20' x2='80' y2='50' stroke='#ff8000' stroke-width='9' stroke-linecap='round'/>", 2},
        {"fill and stroke with sharp miter joins",
         "<path d='M6 58 L31 2 L36 58 Z' fill='#30a040' stroke='#802080' stroke-width='5'/>", 0},
        {"fill and square-capped stroke, rotated and scaled",
         "<polyline points='10 10 40 12 20 30' fill='#30a040' stroke='#802080' stroke-width='3' "
         "stroke-linecap='square' transform='rotate(33 32 32) scale(1.4)'/>",
         0},
        {"fill and dashed stroke of curves, partly outside",
         "<path d='M50 10 C80 10 80 70 50 60 S20 30 50 10' fill='#ffcc00' stroke='#003366' stroke-width='4' "
         "stroke-dasharray='6 3'/>",
         0},
    };
    const std::vector<uint8_t> background = SvgPicture("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t end = c.Shape.rfind("/>");
        const std::size_t start = c.Shape.rfind('<', end);
        const std::string translucent = c.Shape.substr(0, end) + " opacity='0.6'/>";
        const std::string grouped = c.Shape.substr(0, start) + "<g opacity='0.6'>" + c.Shape.substr(start) + "</g>";
        const std::vector<uint8_t> direct = SvgPicture(translucent);
        EXPECT_GT(LargestDifference(direct, background), 16); // the shape is there
        EXPECT_LE(LargestDifference(direct, SvgPicture(grouped)), c.Tolerance);
    }
}

TEST(TovikCGCanvas, SvgGroupsBoundedByTheirPaintPaintAsUnboundedOnes) {
    // Each element at opacity 0.6, drawn through groups bounded by what they paint, against the
    // same drawing through groups as large as the clip: the pixels are the same, to the byte.
    struct TUnboundedCanvas : TTovikCGCanvas {
        void PushOpacityWithin(float opacity, const TTovikPosition&) override { PushOpacity(opacity); }
    };
    const struct {
        const char* Name;
        const char* Element;
    } cases[] = {
        {"a group of a fill and a stroke with sharp joins, partly outside",
         "<g opacity='0.6'><circle cx='50' cy='12' r='20' fill='#30a040'/><path d='M6 58 L31 2 L36 58 Z' "
         "fill='none' stroke='#802080' stroke-width='5'/></g>"},
        {"a rotated group scaled inside",
         "<g opacity='0.6' transform='rotate(27 32 32)'><rect x='10' y='8' width='20' height='10' "
         "transform='scale(1.5)' fill='#c03050' stroke='#2080f0' stroke-width='3' stroke-linejoin='miter'/></g>"},
        {"a use of a symbol",
         "<symbol id='s' viewBox='0 0 10 10'><circle cx='5' cy='5' r='4' fill='#ffcc00' stroke='#003366'/>"
         "</symbol><use href='#s' x='6' y='9' width='40' height='30' opacity='0.6'/>"},
        {"a shape with markers",
         "<marker id='m' markerWidth='4' markerHeight='4' refX='2' refY='2' orient='auto'><path "
         "d='M0 0 L4 2 L0 4 Z' fill='#a02020'/></marker><polyline points='8 50 30 20 56 44' fill='none' "
         "stroke='#204060' stroke-width='4' marker-start='url(#m)' marker-end='url(#m)' opacity='0.6'/>"},
        {"text with a stroke", "<text x='4' y='40' font-size='30' font-style='italic' fill='#c03050' stroke='#2080f0' "
                               "stroke-width='2' opacity='0.6'>Wg&#xc5;</text>"},
        {"an image, rotated",
         "<image href='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
         "iZk9HQAAAABJRU5ErkJggg==' x='10' y='10' width='30' height='20' transform='rotate(-15 25 20)' "
         "opacity='0.6'/>"},
        {"a nested svg", "<svg x='5' y='5' width='40' height='40' viewBox='0 0 20 20' opacity='0.6'><rect "
                         "x='-5' y='5' width='30' height='10' fill='#30a040' stroke='#802080'/></svg>"},
        {"a group blended over the background",
         "<g opacity='0.6' style='mix-blend-mode: multiply'><rect x='20' y='20' width='30' height='30' "
         "fill='#30a0f0' stroke='#f0a030' stroke-width='6'/></g>"},
        {"groups inside a group",
         "<g opacity='0.6'><g opacity='0.5'><rect x='4' y='4' width='20' height='20' fill='#30a040'/>"
         "<rect x='14' y='14' width='20' height='20' fill='#802080'/></g><circle cx='44' cy='44' r='12' "
         "fill='#ffcc00' stroke='#003366' stroke-width='3' opacity='0.7'/></g>"},
    };
    const std::vector<uint8_t> background = SvgPicture("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bounded = SvgPicture(c.Element);
        EXPECT_GT(LargestDifference(bounded, background), 16); // the element is there
        EXPECT_EQ(LargestDifference(bounded, SvgPicture<TUnboundedCanvas>(c.Element)), 0);
    }
}

// Nested opacity levels, each the only content of the one around it, over a red square in a
// paint of side by side pixels.
uint32_t PaintNest(TTovikCGCanvas& canvas, int side, int levels) {
    TPaint paint(side, side);
    canvas.BeginPaint(paint.Dc());
    for (int i = 0; i < levels; ++i)
        canvas.PushOpacity(0.99f);
    canvas.FillRect(0, 0, 10, 10, kRed);
    for (int i = 0; i < levels; ++i)
        canvas.PopOpacity();
    canvas.EndPaint();
    return paint.Pixel(5, 5);
}

TEST(TovikCGCanvas, NestedOpacityGroupsStayWithinTheirBound) {
    // A group covers the 1024 x 1024 paint, 4 MB: 64 of them reach the bound. The levels past it
    // draw into the empty group around them, which takes their opacity as they close: the picture
    // is the one a group per level gives on a paint small enough to hold them all.
    constexpr int kLevels = 100;
    constexpr double kGroupBytes = 1024.0 * 1024 * 4;
    TTovikCGCanvas canvas;
    const uint32_t nested = PaintNest(canvas, 1024, kLevels);
    EXPECT_LE(canvas.PeakGroupBytes(), TTovikCGCanvas::kMaxOpenGroupBytes);
    EXPECT_GT(canvas.PeakGroupBytes(), TTovikCGCanvas::kMaxOpenGroupBytes - kGroupBytes);
    EXPECT_EQ(canvas.OpenGroupBytes(), 0);
    TTovikCGCanvas small;
    const uint32_t grouped = PaintNest(small, 16, kLevels);
    EXPECT_EQ(small.PeakGroupBytes(), kLevels * 16.0 * 16 * 4);
    EXPECT_EQ(nested, grouped);
    // Every level took its part: 0.99 to the 64th, what the groups alone would give, leaves more
    // than half of the red.
    EXPECT_LT(grouped >> 24, 0x80u) << std::hex << grouped;
    EXPECT_GT(grouped >> 24, 0x40u) << std::hex << grouped;
}

// Fills the paint (width by height) with green through the mask stretched over it.
void PaintGreenThroughMask(TTovikCGCanvas& canvas, TPaint& paint, uint64_t mask, float width, float height) {
    canvas.BeginPaint(paint.Dc());
    canvas.PushMask(mask, 0, 0, width, height);
    canvas.FillRect(0, 0, width, height, kGreen);
    canvas.PopMask();
    canvas.EndPaint();
}

TEST(TovikCGCanvas, MaskTakesItsValueFromLuminanceTimesAlpha) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 10);
    // Four columns (premultiplied BGRA): opaque white shows, opaque green shows by its luminance
    // (0.7154), opaque red by 0.2125, transparent white hides.
    const std::vector<uint8_t> pixels = {255, 255, 255, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    const uint64_t mask = canvas.LoadImageFromPixels(4, 1, pixels.data(), 16);
    PaintGreenThroughMask(canvas, paint, mask, 40, 10);
    EXPECT_EQ(paint.Pixel(5, 5), kGreenPixel);
    EXPECT_TRUE(PixelNear(paint.Pixel(15, 5), 0xB600B600, 1));
    EXPECT_TRUE(PixelNear(paint.Pixel(25, 5), 0x36003600, 1));
    EXPECT_EQ(paint.Pixel(35, 5), kEmpty);
    canvas.FreeImage(mask);
}

TEST(TovikCGCanvas, SvgImageMasksThroughItsPicture) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 10);
    // White on the left half, black on the right.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='1'>"
                            "<rect width='1' height='1' fill='white'/><rect x='1' width='1' height='1'/></svg>";
    const uint64_t mask = canvas.LoadSvgFromData(svg.data(), int32_t(svg.size()));
    ASSERT_NE(mask, 0u);
    PaintGreenThroughMask(canvas, paint, mask, 20, 10);
    EXPECT_EQ(paint.Pixel(2, 5), kGreenPixel);
    EXPECT_EQ(paint.Pixel(18, 5), kEmpty);
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    canvas.FreeImage(mask);
}

TEST(TovikCGCanvas, SeventeenthNestedMaskAppliesNothingAndPopsStayPaired) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 20);
    const uint64_t shows = SolidImage(canvas, 2, 2, 255, 255, 255, 255);
    const uint64_t hides = SolidImage(canvas, 2, 2, 0, 0, 0, 255);
    canvas.BeginPaint(paint.Dc());
    canvas.SaveState();
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 10, 20), kSquare);
    for (int i = 0; i < 16; ++i)
        canvas.PushMask(shows, 0, 0, 20, 20);
    canvas.PushMask(hides, 0, 0, 20, 20); // the 17th: applies nothing
    canvas.FillRect(0, 0, 20, 10, kGreen);
    for (int i = 0; i < 18; ++i) // one more than pushed: the last does nothing
        canvas.PopMask();
    // The level below the masks still clips.
    canvas.FillRect(0, 10, 20, 10, kBlue);
    canvas.RestoreState();
    canvas.FillRect(10, 10, 10, 10, kRed);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 5), kGreenPixel);
    EXPECT_EQ(paint.Pixel(5, 15), kBluePixel);
    EXPECT_EQ(paint.Pixel(15, 5), kEmpty);
    EXPECT_EQ(paint.Pixel(15, 15), kRedPixel);
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);

    // A mask that applies hides what it covers.
    TPaint control(4, 4);
    canvas.BeginPaint(control.Dc());
    canvas.PushMask(hides, 0, 0, 4, 4);
    canvas.FillRect(0, 0, 4, 4, kGreen);
    canvas.PopMask();
    canvas.EndPaint();
    EXPECT_EQ(control.Pixel(1, 1), kEmpty);
    canvas.FreeImage(shows);
    canvas.FreeImage(hides);
}

TEST(TovikCGCanvas, BlendModesKeepTheirCssMeaning) {
    // Grey 64 under grey 191, by the formulas of CSS Compositing and Blending.
    const struct {
        TTovikBlendMode mode;
        int expected;
        const char* name;
    } cases[] = {
        {tbmNormal, 191, "normal"},        {tbmMultiply, 48, "multiply"},    {tbmScreen, 207, "screen"},
        {tbmHardLight, 159, "hard-light"}, {tbmSoftLight, 96, "soft-light"}, {tbmDifference, 127, "difference"},
        {tbmDarken, 64, "darken"},         {tbmLighten, 191, "lighten"},
    };
    // Inside a mask the drawing blends with what lies under the mask, and the mask then shows the
    // result: wholly (white), or half of it over the backdrop (grey 128).
    for (const uint8_t mask : {0, 255, 128})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in mask " << int(mask));
            TTovikCGCanvas canvas;
            TPaint paint(4, 4);
            const uint64_t image = SolidImage(canvas, 2, 2, mask, mask, mask, 255);
            canvas.BeginPaint(paint.Dc());
            canvas.FillRect(0, 0, 4, 4, TTovikWebColor::Create(64, 64, 64, 255));
            if (mask != 0)
                canvas.PushMask(image, 0, 0, 4, 4);
            EXPECT_TRUE(canvas.SetBlendMode(c.mode));
            canvas.FillRect(0, 0, 4, 4, TTovikWebColor::Create(191, 191, 191, 255));
            canvas.ResetBlendMode();
            if (mask != 0)
                canvas.PopMask();
            canvas.EndPaint();
            const int expected = mask == 128 ? (64 + c.expected) / 2 : c.expected;
            EXPECT_NEAR(Channel(paint.Pixel(1, 1), 8), expected, 2);
            EXPECT_EQ(Channel(paint.Pixel(1, 1), 24), 255);
            canvas.FreeImage(image);
        }
}

TEST(TovikCGCanvas, RadialGradientIsAnEllipseAroundItsCentre) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 60);
    TTovikRadialGradientLayer layer;
    layer.Center = {20, 30};
    layer.RadiusX = 10;
    layer.RadiusY = 20;
    layer.ColorPoints = {TTovikColorPoint::Create(0, kRed), TTovikColorPoint::Create(1, kBlue)};
    canvas.BeginPaint(paint.Dc());
    canvas.FillRadialGradient(0, 0, 40, 60, kSquare, layer);
    canvas.EndPaint();
    EXPECT_TRUE(PixelNear(paint.Pixel(20, 30), kRedPixel, 16));
    // Three quarters of the way along both radii: the same mix, vertically twice as far out.
    EXPECT_TRUE(PixelNear(paint.Pixel(20, 45), 0xFF4000BF, 12));
    EXPECT_TRUE(PixelNear(paint.Pixel(27, 30), 0xFF4000BF, 16));
    // Beyond the ellipse the last colour extends.
    EXPECT_EQ(paint.Pixel(35, 30), kBluePixel);
    EXPECT_TRUE(PixelNear(paint.Pixel(20, 51), kBluePixel, 24));
}

TEST(TovikCGCanvas, ConicGradientWedgesInterpolateBetweenTheirStops) {
    TTovikCGCanvas canvas;
    TPaint paint(100, 100);
    TTovikConicGradientLayer layer;
    layer.Center = {50, 50};
    layer.ColorPoints = {TTovikColorPoint::Create(0.2f, kRed), TTovikColorPoint::Create(0.5f, kBlue)};
    canvas.BeginPaint(paint.Dc());
    canvas.FillConicGradient(0, 0, 100, 100, kSquare, layer);
    canvas.EndPaint();
    // Angle 0 points up and the angle grows clockwise; t is the fraction of a turn.
    const auto at = [&](double t) {
        const double a = (t + 0.5 / 360) * 2 * std::numbers::pi;
        return paint.Pixel(int(50 + 40 * std::sin(a)), int(50 - 40 * std::cos(a)));
    };
    EXPECT_EQ(at(0.1), kRedPixel);
    EXPECT_EQ(at(0.8), kBluePixel);
    EXPECT_TRUE(PixelNear(at(0.35), 0xFF800080, 5)); // within two wedges
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
}

TEST(TovikCGCanvas, GradientsWithFewerThanTwoColourPointsDrawNothing) {
    TTovikCGCanvas canvas;
    TPaint paint(10, 10);
    TTovikConicGradientLayer conic;
    conic.Center = {5, 5};
    TTovikLinearGradientLayer linear = RedToBlue(0, 0, 10, 0);
    linear.ColorPoints.resize(1);
    TTovikRadialGradientLayer radial;
    radial.RadiusX = radial.RadiusY = 5;
    canvas.BeginPaint(paint.Dc());
    canvas.FillConicGradient(0, 0, 10, 10, kSquare, conic); // no points: once a division by zero
    conic.ColorPoints = {TTovikColorPoint::Create(0.5f, kRed)};
    canvas.FillConicGradient(0, 0, 10, 10, kSquare, conic);
    canvas.FillLinearGradient(0, 0, 10, 10, kSquare, linear);
    canvas.FillRadialGradient(0, 0, 10, 10, kSquare, radial);
    canvas.EndPaint();
    for (int y = 0; y < 10; y += 3)
        for (int x = 0; x < 10; x += 3)
            EXPECT_EQ(paint.Pixel(x, y), kEmpty) << x << "," << y;
}

TEST(TovikCGCanvas, LinearGradientRunsFromStartToEnd) {
    TTovikCGCanvas canvas;
    TPaint paint(100, 10);
    canvas.BeginPaint(paint.Dc());
    canvas.FillLinearGradient(0, 0, 100, 10, kSquare, RedToBlue(20, 0, 80, 0));
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 5), kRedPixel);
    EXPECT_TRUE(PixelNear(paint.Pixel(50, 5), 0xFF800080, 3));
    EXPECT_EQ(paint.Pixel(95, 5), kBluePixel);
}

TEST(TovikCGCanvas, GradientStrokePaintsOnlyTheStroke) {
    TTovikCGCanvas canvas;
    TPaint paint(100, 30);
    canvas.BeginPaint(paint.Dc());
    canvas.BeginPath();
    canvas.MoveTo(10, 10);
    canvas.LineTo(90, 10);
    canvas.StrokePathLinearGradient(RedToBlue(10, 0, 90, 0), 6);
    canvas.EndPaint();
    EXPECT_TRUE(PixelNear(paint.Pixel(11, 10), kRedPixel, 8));
    EXPECT_TRUE(PixelNear(paint.Pixel(50, 12), 0xFF800080, 4));
    EXPECT_TRUE(PixelNear(paint.Pixel(89, 8), kBluePixel, 8));
    EXPECT_EQ(paint.Pixel(50, 20), kEmpty);
}

TEST(TovikCGCanvas, ImagesAreDrawnUprightAndStretched) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 40);
    // Top row red, bottom row blue.
    const uint8_t pixels[] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const uint64_t image = canvas.LoadImageFromPixels(2, 2, pixels, 8);
    float w = 0, h = 0;
    canvas.GetImageSize(image, w, h);
    EXPECT_EQ(w, 2.0f);
    EXPECT_EQ(h, 2.0f);
    canvas.BeginPaint(paint.Dc());
    canvas.DrawImage(image, 10, 10, 20, 20);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(15, 11), kRedPixel);
    EXPECT_EQ(paint.Pixel(15, 28), kBluePixel);
    EXPECT_EQ(paint.Pixel(5, 5), kEmpty);
    EXPECT_EQ(paint.Pixel(35, 35), kEmpty);
    canvas.FreeImage(image);
    canvas.GetImageSize(image, w, h);
    EXPECT_EQ(w, 0.0f);
}

TEST(TovikCGCanvas, TiledImageCoversTheAreaFromItsGridOrigin) {
    TTovikCGCanvas canvas;
    TPaint paint(70, 10);
    // One red and one blue pixel, tiled 20 x 10 from x = 14.5 over the area x 0 to 60; the pixels
    // looked at sit on the centres of the image's pixels, where filtering mixes little in.
    const uint8_t pixels[] = {0, 0, 255, 255, 255, 0, 0, 255};
    const uint64_t image = canvas.LoadImageFromPixels(2, 1, pixels, 8);
    canvas.BeginPaint(paint.Dc());
    canvas.FillTiledImage(image, 14.5f, 0, 20, 10, 0, 0, 60, 10);
    canvas.EndPaint();
    EXPECT_TRUE(PixelNear(paint.Pixel(9, 5), kBluePixel, 3)); // the tile before the origin
    EXPECT_TRUE(PixelNear(paint.Pixel(19, 5), kRedPixel, 3));
    EXPECT_TRUE(PixelNear(paint.Pixel(29, 5), kBluePixel, 3));
    EXPECT_TRUE(PixelNear(paint.Pixel(39, 5), kRedPixel, 3));
    EXPECT_TRUE(PixelNear(paint.Pixel(59, 5), kRedPixel, 3));
    EXPECT_EQ(paint.Pixel(65, 5), kEmpty);
    canvas.FreeImage(image);
}

TEST(TovikCGCanvas, DottedLineHasDotsOfItsWidthAndGapsOfTwice) {
    TTovikCGCanvas canvas;
    TPaint paint(30, 4);
    canvas.BeginPaint(paint.Dc());
    canvas.DrawLine(0, 2, 30, 2, kRed, tbsDotted, 2);
    canvas.EndPaint();
    const std::string expected = "xx....xx....xx....xx....xx....";
    std::string row;
    for (int x = 0; x < 30; ++x)
        row += paint.Pixel(x, 2) == kRedPixel ? 'x' : '.';
    EXPECT_EQ(row, expected);
}

TEST(TovikCGCanvas, DashArraysCairoWouldRefuseStrokeSolid) {
    const struct {
        std::vector<float> dashes;
        const char* row;
    } cases[] = {
        {{4, 4}, "xxxx....xxxx....xxxx"},
        {{0, 0}, "xxxxxxxxxxxxxxxxxxxx"},
        {{5, -1}, "xxxxxxxxxxxxxxxxxxxx"},
        {{std::numeric_limits<float>::quiet_NaN(), 2}, "xxxxxxxxxxxxxxxxxxxx"},
    };
    for (const auto& c : cases) {
        TTovikCGCanvas canvas;
        TPaint paint(20, 4);
        canvas.BeginPaint(paint.Dc());
        canvas.SetPathDashStyle(c.dashes, 0);
        canvas.BeginPath();
        canvas.MoveTo(0, 2);
        canvas.LineTo(20, 2);
        canvas.StrokePath(kRed, 2);
        canvas.FillRect(0, 0, 1, 1, kBlue); // the paint goes on
        canvas.EndPaint();
        std::string row;
        for (int x = 0; x < 20; ++x)
            row += paint.Pixel(x, 2) == kRedPixel ? 'x' : '.';
        EXPECT_EQ(row, c.row) << c.dashes[0] << " " << c.dashes[1];
        EXPECT_EQ(paint.Pixel(0, 0), kBluePixel);
        EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    }
}

TEST(TovikCGCanvas, SquareCapsOnSubPathsOfLengthZero) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 20);
    canvas.BeginPaint(paint.Dc());
    canvas.SetPathStrokeStyle(tlcSquare, tljMiter);
    canvas.BeginPath();
    canvas.MoveTo(5, 5); // closed at once
    canvas.ClosePath();
    canvas.MoveTo(20, 5); // a line to the same point
    canvas.LineTo(20, 5);
    canvas.MoveTo(30, 5); // a line of some length: cairo's own caps
    canvas.LineTo(34, 5);
    canvas.MoveTo(5, 15); // a move alone draws nothing
    canvas.StrokePath(kRed, 6);
    canvas.EndPaint();
    // Squares of side 6 around the points, aligned with the axes.
    for (const int x : {5, 20})
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-2, -2}, std::pair{2, 2}})
            EXPECT_EQ(paint.Pixel(x + dx, 5 + dy), kRedPixel) << x << " " << dx;
    EXPECT_EQ(paint.Pixel(9, 5), kEmpty);
    EXPECT_EQ(paint.Pixel(28, 3), kRedPixel);
    EXPECT_EQ(paint.Pixel(5, 15), kEmpty);
}

TEST(TovikCGCanvas, MiterLimitBevelsSharpCorners) {
    // A corner of about 25 degrees needs a miter 4.6 times the line width: drawn with the canvas's
    // limit of 10, bevelled with SVG's 4.
    for (const float limit : {10.0f, 4.0f}) {
        TTovikCGCanvas canvas;
        TPaint paint(40, 60);
        canvas.BeginPaint(paint.Dc());
        canvas.SetPathMiterLimit(limit);
        canvas.BeginPath();
        canvas.MoveTo(8, 56);
        canvas.LineTo(20, 16);
        canvas.LineTo(26, 56);
        canvas.StrokePath(kRed, 4);
        canvas.EndPaint();
        // The miter's tip reaches up to y 7; a bevel ends at y 15.
        EXPECT_EQ(Channel(paint.Pixel(20, 11), 24) > 0, limit == 10.0f) << limit;
    }
}

TEST(TovikCGCanvas, StrokeStyleAndFillRule) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 20);
    canvas.BeginPaint(paint.Dc());
    // Round caps reach past the end of the line.
    canvas.SetPathStrokeStyle(tlcRound, tljMiter);
    canvas.BeginPath();
    canvas.MoveTo(5, 5);
    canvas.LineTo(10, 5);
    canvas.StrokePath(kRed, 6);
    // Even-odd: the inner square of two nested ones stays empty.
    canvas.BeginPath();
    for (const float inset : {0.0f, 4.0f}) {
        canvas.MoveTo(20 + inset, inset);
        canvas.LineTo(40 - inset, inset);
        canvas.LineTo(40 - inset, 20 - inset);
        canvas.LineTo(20 + inset, 20 - inset);
        canvas.ClosePath();
    }
    canvas.FillPath(kBlue, tfrEvenOdd);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(3, 5), kRedPixel);
    EXPECT_EQ(paint.Pixel(21, 10), kBluePixel);
    EXPECT_EQ(paint.Pixel(30, 10), kEmpty);
}

TEST(TovikCGCanvas, ClipPathIsUndoneByItsLevel) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 20);
    canvas.BeginPaint(paint.Dc());
    canvas.SaveState();
    canvas.BeginPath();
    canvas.MoveTo(0, 0);
    canvas.LineTo(10, 0);
    canvas.LineTo(10, 10);
    canvas.LineTo(0, 10);
    canvas.ClipPath(tfrNonZero);
    canvas.FillRect(0, 0, 20, 20, kRed);
    canvas.RestoreState();
    canvas.FillRect(10, 10, 10, 10, kBlue);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 5), kRedPixel);
    EXPECT_EQ(paint.Pixel(15, 5), kEmpty);
    EXPECT_EQ(paint.Pixel(15, 15), kBluePixel);
}

TEST(TovikCGCanvas, ShapesFillAndStroke) {
    TTovikCGCanvas canvas;
    TPaint paint(60, 20);
    canvas.BeginPaint(paint.Dc());
    canvas.FillEllipse(0, 0, 20, 20, kRed);
    canvas.DrawRect(22, 2, 16, 16, kBlue, 2);
    const float points[] = {42, 10, 58, 10, 99};
    canvas.StrokePolyline(points, kGreen, 4);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(10, 10), kRedPixel);
    EXPECT_EQ(paint.Pixel(1, 1), kEmpty);
    EXPECT_EQ(paint.Pixel(22, 10), kBluePixel);
    EXPECT_EQ(paint.Pixel(30, 10), kEmpty);
    EXPECT_EQ(paint.Pixel(41, 10), kGreenPixel); // round cap
    EXPECT_EQ(paint.Pixel(50, 10), kGreenPixel);
}

TEST(TovikCGCanvas, TileRenderInsideAPaintLeavesThePaintsLevels) {
    TTovikCGCanvas canvas;
    TPaint paint(40, 40);
    canvas.BeginPaint(paint.Dc());
    canvas.SaveState();
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 10, 40), kSquare);
    ASSERT_TRUE(canvas.BeginTileRender(4, 4));
    canvas.SaveState(); // never restored
    canvas.RestoreState();
    canvas.RestoreState(); // cannot reach the paint's level
    canvas.SaveState();
    canvas.FillRect(0, 0, 4, 4, kRed);
    const uint64_t tile = canvas.EndTileRender();
    ASSERT_NE(tile, 0u);
    float w = 0, h = 0;
    canvas.GetImageSize(tile, w, h);
    EXPECT_EQ(w, 4.0f);
    canvas.DrawImage(tile, 0, 0, 40, 40);
    canvas.RestoreState();
    canvas.FillRect(20, 20, 20, 20, kBlue);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 5), kRedPixel);
    EXPECT_EQ(paint.Pixel(15, 5), kEmpty);
    EXPECT_EQ(paint.Pixel(30, 30), kBluePixel);
    EXPECT_EQ(canvas.EndTileRender(), 0u);
    canvas.FreeImage(tile);
}

TEST(TovikCGCanvas, TiledSvgLikeFillGoesThroughABlockOfCopies) {
    // Tiny tiles over a large area: the base tiling renders a block with nested tile renders.
    TTovikCGCanvas canvas;
    TPaint paint(100, 100);
    const uint64_t image = SolidImage(canvas, 1, 1, 0, 0, 255, 255);
    canvas.BeginPaint(paint.Dc());
    canvas.TTovikCanvas::FillTiledImage(image, 0, 0, 1, 1, 0, 0, 100, 100);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(50, 50), kRedPixel);
    EXPECT_EQ(paint.Pixel(99, 99), kRedPixel);
    canvas.FreeImage(image);
}

TEST(TovikCGCanvas, SurfacesAreDrawnScaledAndPaintedBack) {
    TTovikCGCanvas canvas;
    std::unique_ptr<TTovikSurface> surface = canvas.DoCreateSurface(10, 10);
    ASSERT_NE(surface->Bits(), nullptr);
    EXPECT_EQ(surface->Stride, 40);
    TTovikCGSurface other(2, 2);
    ASSERT_TRUE(canvas.BeginSurfaceDraw(*surface, 2));
    EXPECT_FALSE(canvas.BeginSurfaceDraw(other, 1));
    canvas.ClearSurface(kBlue);
    canvas.FillRect(0, 0, 2, 2, kRed);
    canvas.SaveState(); // left open: the end closes it
    canvas.EndSurfaceDraw();
    const auto* bits = static_cast<const uint32_t*>(surface->Bits());
    EXPECT_EQ(bits[3 * 10 + 3], kRedPixel);
    EXPECT_EQ(bits[5 * 10 + 5], kBluePixel);

    TPaint paint(40, 20);
    canvas.BeginPaint(paint.Dc());
    canvas.DrawSurface(*surface, 0, 0, 20, 20, 1);
    canvas.EndPaint();
    surface->DrawToDC(paint.Dc(), 20, 0, 10, 10, true);
    EXPECT_EQ(paint.Pixel(1, 1), kRedPixel);
    EXPECT_EQ(paint.Pixel(15, 15), kBluePixel);
    EXPECT_EQ(paint.Pixel(20, 0), kRedPixel);
    EXPECT_EQ(paint.Pixel(25, 5), kBluePixel);
    EXPECT_EQ(paint.Pixel(35, 5), kEmpty);
}

TEST(TovikCGCanvas, OffscreenRenderExportsAPng) {
    TTovikCGCanvas canvas;
    void* pixels = nullptr;
    int32_t w = -1, h = -1, stride = -1;
    EXPECT_FALSE(canvas.LockOffscreenPixels(pixels, w, h, stride));
    EXPECT_EQ(pixels, nullptr);
    canvas.BeginOffscreen(8, 6, kWhite);
    canvas.FillRect(0, 0, 4, 6, TTovikWebColor::Create(255, 0, 0, 128));
    TMemoryStream png;
    canvas.SaveAsPng(png);
    ASSERT_TRUE(canvas.LockOffscreenPixels(pixels, w, h, stride));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(stride, 32);
    canvas.UnlockOffscreenPixels(pixels);
    canvas.EndOffscreen();
    EXPECT_EQ(canvas.Context(), nullptr);
    TRasterImage image;
    ASSERT_TRUE(RasterReadImage(png.Memory(), png.Size(), image));
    EXPECT_EQ(image.Width, 8);
    EXPECT_EQ(image.Height, 6);
    const uint8_t* left = &image.Pixels[std::size_t(image.Stride) + std::size_t(image.Channels)];
    EXPECT_NEAR(left[0], 255, 1);
    EXPECT_NEAR(left[1], 127, 1);
    EXPECT_NEAR(left[2], 127, 1);
    const uint8_t* right = &image.Pixels[std::size_t(image.Stride) + 6 * std::size_t(image.Channels)];
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[1], 255);

    // Sizes cairo cannot make leave the canvas without a context.
    canvas.BeginOffscreen(0, 10, kWhite);
    EXPECT_EQ(canvas.Context(), nullptr);
    canvas.BeginOffscreen(100000, 10, kWhite);
    EXPECT_EQ(canvas.Context(), nullptr);
}

TEST(TovikCGCanvas, ImageFilesLoadByContent) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tovik-cg-canvas-images";
    std::filesystem::create_directories(folder);
    TTovikCGCanvas canvas;
    canvas.BeginOffscreen(3, 2, kRed);
    canvas.SaveAsPng((folder / "red.png").string());
    canvas.SaveAsPng((folder / "red.webp").string()); // a PNG whatever its name says
    canvas.EndOffscreen();
    {
        std::FILE* file = std::fopen((folder / "junk.xyz").string().c_str(), "wb");
        std::fputs("not an image", file);
        std::fclose(file);
    }
    for (const char* name : {"red.png", "red.webp"}) {
        const uint64_t image = canvas.LoadImage((folder / name).string());
        float w = 0, h = 0;
        canvas.GetImageSize(image, w, h);
        EXPECT_EQ(w, 3.0f) << name;
        EXPECT_EQ(h, 2.0f) << name;
        canvas.FreeImage(image);
    }
    EXPECT_EQ(canvas.LoadImage((folder / "junk.xyz").string()), 0u);
    EXPECT_EQ(canvas.LoadImage((folder / "missing.png").string()), 0u);
    EXPECT_EQ(canvas.LoadImage(folder.string()), 0u);
    EXPECT_EQ(canvas.LoadImage(""), 0u);
    std::filesystem::remove_all(folder);
}

// SVG images: files and data parsed into a renderer that draws on the same canvas, sized by the
// document (rounded), stretched into the rectangle they are drawn in, and tiled copy by copy.
TEST(TovikCGCanvas, SvgImagesAreDrawnByTheirDocument) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tovik-cg-canvas-image.svg";
    {
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        std::fputs("<svg xmlns='http://www.w3.org/2000/svg' width='10.5' height='5.5'>"
                   "<rect width='5.25' height='5.5' fill='#f00'/><rect x='5.25' width='5.25' height='5.5' fill='#00f'/>"
                   "</svg>",
                   out);
        std::fclose(out);
    }
    TTovikCGCanvas canvas;
    const uint64_t sized = canvas.LoadImage(file.string());
    ASSERT_NE(sized, 0u);
    float w = 0, h = 0, ratio = -1;
    canvas.GetImageSize(sized, w, h);
    EXPECT_EQ(w, 10.0f); // halves to even
    EXPECT_EQ(h, 6.0f);
    EXPECT_FALSE(canvas.GetImageAspectInfo(sized, ratio));
    EXPECT_NE(canvas.ImageSvgRenderer(sized), nullptr);

    const std::string_view ratioOnly = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 20'/>";
    const uint64_t unsized = canvas.LoadSvgFromData(ratioOnly.data(), int32_t(ratioOnly.size()));
    ASSERT_NE(unsized, 0u);
    EXPECT_TRUE(canvas.GetImageAspectInfo(unsized, ratio));
    EXPECT_FLOAT_EQ(ratio, 2.0f);
    const std::string_view junk = "not svg";
    EXPECT_EQ(canvas.LoadSvgFromData(junk.data(), int32_t(junk.size())), 0u);
    EXPECT_EQ(canvas.LoadSvgFromData(nullptr, 10), 0u);

    TPaint paint(100, 60);
    canvas.BeginPaint(paint.Dc());
    canvas.DrawImage(sized, 0, 0, 40, 20); // stretched: red on the left half, blue on the right
    canvas.FillTiledImage(sized, 0, 30, 20, 10, 0, 30, 100, 30);
    canvas.EndPaint();
    EXPECT_EQ(paint.Pixel(5, 10), kRedPixel);
    EXPECT_EQ(paint.Pixel(35, 10), kBluePixel);
    EXPECT_EQ(paint.Pixel(45, 10), kEmpty);
    for (const int x : {5, 25, 85})
        EXPECT_EQ(paint.Pixel(x, 55), kRedPixel) << x;
    EXPECT_EQ(paint.Pixel(95, 35), kBluePixel);
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    canvas.FreeImage(sized);
    std::filesystem::remove(file);
}

TEST(TovikCGCanvas, HostContextIsBalancedAfterAnUnbalancedPaint) {
    TTovikCGCanvas canvas;
    TPaint paint(20, 20);
    const uint64_t mask = SolidImage(canvas, 2, 2, 255, 255, 255, 255);
    cairo_save(paint.Cr());
    canvas.BeginPaint(paint.Dc());
    canvas.SaveState();
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 10, 10), kSquare);
    canvas.PushOpacity(0.5f);
    canvas.SetClipRect(TTovikPosition::Create(0, 0, 5, 5), kSquare);
    canvas.PushMask(mask, 0, 0, 20, 20);
    canvas.SaveState();
    canvas.ConcatMatrix(2, 0, 0, 2, 0, 0);
    canvas.SetBlendMode(tbmMultiply);
    canvas.PopOpacity(); // closes the mask and the level opened inside the group too
    canvas.PopMask();    // nothing left to close
    canvas.PushMask(mask, 0, 0, 20, 20);
    canvas.BeginTileRender(4, 4);
    canvas.SaveState();
    canvas.EndPaint(); // with the tile render, the mask and the first level still open
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    cairo_restore(paint.Cr());
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    // The host draws on its context again, unclipped, untransformed and with normal blending.
    cairo_set_source_rgb(paint.Cr(), 0, 0, 1);
    cairo_rectangle(paint.Cr(), 15, 15, 5, 5);
    cairo_fill(paint.Cr());
    EXPECT_EQ(paint.Pixel(17, 17), kBluePixel);
    cairo_matrix_t m;
    cairo_get_matrix(paint.Cr(), &m);
    EXPECT_EQ(m.xx, 1.0);

    // A paint begun again without an end closes the first one.
    TPaint second(4, 4);
    canvas.BeginPaint(paint.Dc());
    canvas.PushOpacity(1);
    canvas.BeginPaint(second.Dc());
    canvas.EndPaint();
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    cairo_set_source_rgb(paint.Cr(), 1, 0, 0);
    cairo_paint(paint.Cr());
    EXPECT_EQ(paint.Pixel(1, 1), kRedPixel);
    canvas.FreeImage(mask);
}

// A paint or tile render whose session cannot be recorded keeps nothing: the host's context gets
// its reference back, and the tile's bitmap and context go (the sanitizer build finds them
// otherwise).
TEST(TovikCGCanvas, SessionThatCannotBeRecordedHoldsNoHandle) {
    TPaint paint(4, 4);
    {
        TTovikCGCanvas canvas;
        g_failNextAllocation = true;
        EXPECT_THROW(canvas.BeginPaint(paint.Dc()), std::bad_alloc);
        EXPECT_EQ(cairo_get_reference_count(paint.Cr()), 1u);
        EXPECT_EQ(canvas.Context(), nullptr);
        g_failNextAllocation = true;
        EXPECT_THROW(canvas.BeginTileRender(4, 4), std::bad_alloc);
        g_failNextAllocation = false;
        EXPECT_EQ(canvas.Context(), nullptr);
    }
    EXPECT_EQ(cairo_get_reference_count(paint.Cr()), 1u);
}

// A state level, opacity group or mask level that cannot be recorded leaves no save or group on
// the host's context: what is drawn next reaches the page, and the end of the paint gives the host
// its own transform back.
TEST(TovikCGCanvas, LevelThatCannotBeRecordedLeavesTheContextBalanced) {
    const std::pair<const char*, void (*)(TTovikCGCanvas&, uint64_t)> pushes[] = {
        {"state", [](TTovikCGCanvas& canvas, uint64_t) { canvas.SaveState(); }},
        {"opacity", [](TTovikCGCanvas& canvas, uint64_t) { canvas.PushOpacity(0.5f); }},
        {"mask", [](TTovikCGCanvas& canvas, uint64_t mask) { canvas.PushMask(mask, 0, 0, 8, 8); }},
    };
    for (const auto& [name, push] : pushes) {
        SCOPED_TRACE(name);
        TPaint paint(8, 8);
        TTovikCGCanvas canvas;
        const uint64_t mask = SolidImage(canvas, 2, 2, 255, 255, 255, 255);
        canvas.BeginPaint(paint.Dc());
        canvas.ConcatMatrix(1, 0, 0, 1, 4, 4);
        g_failNextAllocation = true;
        EXPECT_THROW(push(canvas, mask), std::bad_alloc);
        g_failNextAllocation = false;
        canvas.FillRect(0, 0, 2, 2, kGreen);
        canvas.EndPaint();
        cairo_matrix_t m;
        cairo_get_matrix(paint.Cr(), &m);
        EXPECT_EQ(m.x0, 0);
        EXPECT_EQ(m.y0, 0);
        EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(paint.Pixel(4, 4), kGreenPixel);
        canvas.FreeImage(mask);
    }
}

TEST(TovikCGCanvas, BadGeometryNeverBreaksThePaint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    TTovikCGCanvas canvas;
    TPaint paint(40, 40);
    canvas.BeginPaint(paint.Dc());
    // A singular transform draws nothing until its level closes.
    canvas.SaveState();
    canvas.ConcatMatrix(0, 0, 0, 0, 5, 5);
    canvas.FillRect(0, 0, 40, 40, kRed);
    canvas.ConcatMatrix(1, 0, 0, 1, 0, 0);
    canvas.FillRect(0, 0, 40, 40, kRed);
    canvas.RestoreState();
    canvas.SaveState();
    canvas.ConcatMatrix(1e-30f, 0, 0, 1e-30f, 0, 0);
    canvas.ConcatMatrix(1e-30f, 0, 0, 1e-30f, 0, 0);
    canvas.ConcatMatrix(nan, 0, 0, 1, 0, 0);
    canvas.FillRect(0, 0, 40, 40, kRed);
    canvas.RestoreState();
    // NaN becomes 0, infinities are bounded.
    canvas.FillRect(nan, nan, 2, 2, kGreen);
    canvas.FillRect(inf, 0, inf, 40, kRed);
    canvas.FillRoundedRect(0, 0, nan, 10, 3.0f, kRed);
    canvas.SetClipRect(TTovikPosition::Create(nan, 0, 40, 40), kSquare);
    // Coordinates beyond cairo's fixed-point range: a huge rectangle still covers the paint, and
    // a line towards a far point keeps its direction.
    canvas.FillRect(-1e9f, -1e9f, 2e9f, 2e9f, kBlue);
    canvas.BeginPath();
    canvas.MoveTo(0, 20);
    canvas.LineTo(1e9f, 20 + 1e8f);
    canvas.StrokePath(kRed, 2);
    canvas.BeginPath();
    canvas.MoveTo(0, 35);
    canvas.CurveTo(1e9f, 35, -1e9f, 35, 40, 35);
    canvas.StrokePath(kGreen, 2);
    canvas.FillRect(0, 0, 2, 2, kGreen);
    canvas.EndPaint();
    EXPECT_EQ(paint.Status(), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(paint.Pixel(1, 1), kGreenPixel);
    EXPECT_EQ(paint.Pixel(30, 10), kBluePixel);
    EXPECT_EQ(paint.Pixel(10, 21), kRedPixel);
    EXPECT_EQ(paint.Pixel(30, 25), kBluePixel);
    EXPECT_EQ(paint.Pixel(20, 35), kGreenPixel);
}

} // namespace
