// The view's timers on a real GLib main loop (no display needed): a timer fires at its interval
// until stopped, restarts when changed, and a view core on these timers arms nothing for a still
// page while an animation of 100 ms frames wakes it about ten times a second, not at 60 Hz.
#include "GlibLoop.h"
#include "LoopingGif.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.GlibTimer.h"
#include "Tovik.HtmlView.Core.h"
#include "Tovik.NativeContainer.h"

#include <cairo.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

uint64_t Expiries(const std::unique_ptr<TTimer>& timer) {
    auto* glib = dynamic_cast<TGlibTimer*>(timer.get());
    return glib != nullptr ? glib->Expiries() : 0;
}

TEST(TGlibTimer, FiresWhileEnabledAndStopsFromItsHandler) {
    const std::unique_ptr<TTimer> timer = NewTimer(GlibTimerFactory());
    auto* glib = dynamic_cast<TGlibTimer*>(timer.get());
    ASSERT_NE(glib, nullptr);
    int fired = 0;
    timer->OnTimer = [&] {
        if (++fired == 3)
            timer->SetEnabled(false);
    };
    timer->SetInterval(10);
    EXPECT_FALSE(glib->Armed());
    timer->SetEnabled(true);
    EXPECT_TRUE(glib->Armed());
    RunMainLoopFor(150);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(glib->Armed());

    // A handler that sets a new interval restarts the period; the old timeout ends.
    fired = 0;
    timer->OnTimer = [&] {
        ++fired;
        timer->SetInterval(1000);
    };
    timer->SetInterval(10);
    timer->SetEnabled(true);
    RunMainLoopFor(100);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(glib->Armed());
    // Freeing a running timer cuts its timeout.
}

// A view core over the cairo canvas painting into a picture, with GLib timers.
class TCoreOnGlib : public ::testing::Test {
protected:
    TTovikCGCanvas canvas;
    std::unique_ptr<TTovikHtmlViewCore> core;
    TCairoSurface surface;

    void SetUp() override {
        core = std::make_unique<TTovikHtmlViewCore>(&canvas, GlibTimerFactory());
        core->HostGetViewWidth = [] { return 800.0f; };
        core->HostGetViewHeight = [] { return 600.0f; };
        core->HostGetBackgroundColor = [] { return TTovikWebColor::Create(255, 255, 255, 255); };
        surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600));
    }
    void TearDown() override {
        core.reset();
        surface.reset();
    }
    void Paint() {
        const TCairo cr(cairo_create(surface.get()));
        core->HandlePaint(reinterpret_cast<uint64_t>(cr.get()), TTovikPosition::Create(0, 0, 800, 600));
    }
    uint64_t AllExpiries() {
        return Expiries(core->AnimationTimer) + Expiries(core->AutoScrollTimer) + Expiries(core->ScrollbarFadeTimer);
    }
};

TEST_F(TCoreOnGlib, AStillPageArmsNoTimer) {
    core->LoadFromString("<h1>Still</h1><p>Nothing moves here.</p>", "");
    core->HandleResize();
    Paint();
    RunMainLoopFor(2000);
    EXPECT_EQ(AllExpiries(), 0u);
    EXPECT_FALSE(core->AnimationTimer->Enabled());
}

TEST_F(TCoreOnGlib, AnAnimationOf100MsFramesFiresAboutTenTimesASecond) {
    // A looping GIF of three 100 ms frames.
    auto stream = LoopingGifStream(3, 10);
    ASSERT_TRUE(core->Container->AddPendingImage("#anim", std::move(stream)));
    core->LoadFromString("<p>Moving:</p><img src='#anim' width=20 height=20>", "");
    core->HandleResize();
    Paint();
    ASSERT_FALSE(core->AnimationCursors.empty());
    RunMainLoopFor(2000);
    const uint64_t fired = Expiries(core->AnimationTimer);
    std::printf("a 100 ms animation on the GLib loop for 2 s: the animation timer fired %llu times\n",
                static_cast<unsigned long long>(fired));
    // About 20 (one per frame), never the 125 of a 16 ms poll.
    EXPECT_GE(fired, 14u);
    EXPECT_LE(fired, 24u);
}

} // namespace
