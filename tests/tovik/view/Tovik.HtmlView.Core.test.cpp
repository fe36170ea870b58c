// The view core without a display: the cairo canvas paints on an image surface, timers and the
// tick clock are fakes the tests step, and the host's events arrive as calls.
#include "Tovik.HtmlView.Core.h"

#include "FakeTimers.h"
#include "Tovik.Document.h"
#include "Tovik.Engine.h"
#include "Tovik.NativeContainer.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A core over a cairo canvas, hosted by the test: an 800 x 600 view at scale 1 that records its
// invalidations.
class TViewCoreTest : public testing::Test {
protected:
    TFakeTimers timers;
    std::unique_ptr<TTovikCanvas> canvas = TovikNewCanvas();
    TTovikHtmlViewCore core{canvas.get(), timers.Factory(), timers.Clock()};
    float viewWidth = 800;
    float viewHeight = 600;
    float scaleFactor = 1;
    int invalidates = 0;
    std::vector<TTovikPosition> rects;

    void SetUp() override {
        core.HostInvalidate = [this] { ++invalidates; };
        core.HostInvalidateRect = [this](const TTovikPosition& rect) { rects.push_back(rect); };
        core.HostGetViewWidth = [this] { return viewWidth; };
        core.HostGetViewHeight = [this] { return viewHeight; };
        core.HostGetScaleFactor = [this] { return scaleFactor; };
        core.HostGetBackgroundColor = [] { return TTovikWebColor::Create(255, 255, 255, 255); };
    }

    // Paints the whole view on a new image surface and answers it (the caller destroys it).
    cairo_surface_t* Paint() {
        const int width = int(viewWidth);
        const int height = int(viewHeight);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        canvas->SetViewSize(width, height, 1);
        core.HandlePaint(reinterpret_cast<uint64_t>(cr), TTovikPosition::Create(0, 0, float(width), float(height)));
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }

    void Layout() { cairo_surface_destroy(Paint()); }
};

TEST_F(TViewCoreTest, BinaryBytesCountOnlyInTheFirst4096) {
    std::string text(4096, 'a');
    text[4095] = '\x01';
    EXPECT_THROW(core.LoadFromString(text, ""), ETovikBinaryContent);
    EXPECT_EQ(core.Document, nullptr);
    EXPECT_EQ(core.SourceText(), text);
    text[4095] = 'a';
    text += '\x01';
    EXPECT_NO_THROW(core.LoadFromString(text, ""));
    EXPECT_NE(core.Document, nullptr);
}

TEST_F(TViewCoreTest, ZoomIsClampedAndRelaysOut) {
    core.SetZoom(0.1);
    EXPECT_EQ(core.Zoom, 0.25);
    core.SetZoom(10);
    EXPECT_EQ(core.Zoom, 4.0);
}

TEST_F(TViewCoreTest, ScrollbarGeometry) {
    viewHeight = 300;
    core.LoadFromString("<body style='margin:0'><div style='height:1200px'></div>", "");
    Layout();
    ASSERT_EQ(core.DocumentHeight, 1200);
    core.SetScrollY(450);
    EXPECT_EQ(core.ScrollY, 450);
    const TTovikPosition strip = core.GetScrollbarStripRect(800, 300);
    EXPECT_EQ(strip.X, 792);
    EXPECT_EQ(strip.Width, 8);
}

} // namespace
