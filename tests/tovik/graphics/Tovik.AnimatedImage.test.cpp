/*
 * Checks the parts that play an animated image, from raw canvas bytes up to the clock that paces
 * them. The first tests allocate, clear, blend, snapshot and restore a canvas with four bytes per
 * pixel, and store it as a frame. The later ones drive two cursors: one steps through frames with
 * delays, the other follows a timeline in seconds. Both take the tick as an argument, so the tests
 * pass made-up times and need no waiting. The steps in a table run in order on one cursor, because
 * a due time depends on the ticks before it.
 */
#include "Tovik.AnimatedImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

using TBytes = std::vector<uint8_t>;

// ------------------------------------------------------------------------------------------
// Frame compositing

TEST(TovikAllocCanvas, SizeLimits) {
    // 8192 x 8192 is still accepted, one more column is not. The product alone cannot decide: -4 x
    // -4 gives 16, and in 32 bits 65536 x 65536 is 0 and 2147483647 squared is 1.
    const struct {
        int32_t width;
        int32_t height;
        bool ok;
    } cases[] = {
        {3, 2, true},        {1, 1, true},          {0, 1, false},
        {1, 0, false},       {-4, -4, false},       {8192, 8192, true},
        {8193, 8192, false}, {65536, 65536, false}, {2147483647, 2147483647, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TBytes canvas = {9, 9};
        EXPECT_EQ(TovikAllocCanvas(canvas, c.width, c.height), c.ok);
        if (c.ok) {
            // front() and back() are undefined on an empty vector, hence the ASSERT before them.
            ASSERT_EQ(canvas.size(), static_cast<std::size_t>(c.width) * c.height * 4);
            EXPECT_EQ(canvas.front(), 0);
            EXPECT_EQ(canvas.back(), 0);
        } else {
            EXPECT_EQ(canvas, (TBytes{9, 9})); // a refused size leaves the canvas alone
        }
    }
}

// The snapshot is a copy of its own, so overwriting the canvas does not change it. A restore needs
// equal lengths: four bytes do not go back into a canvas of eight, and an empty snapshot changes
// nothing.
TEST(TovikRestoreCanvas, OnlyASnapshotOfTheSameLength) {
    TBytes canvas = {1, 2, 3, 4};
    TBytes snapshot;
    TovikSnapshotCanvas(canvas, snapshot);
    canvas = {5, 6, 7, 8};
    TovikRestoreCanvas(canvas, snapshot);
    EXPECT_EQ(canvas, (TBytes{1, 2, 3, 4}));

    canvas = {5, 6, 7, 8, 9, 9, 9, 9};
    TovikRestoreCanvas(canvas, snapshot);
    EXPECT_EQ(canvas, (TBytes{5, 6, 7, 8, 9, 9, 9, 9}));
    TovikRestoreCanvas(canvas, TBytes());
    EXPECT_EQ(canvas, (TBytes{5, 6, 7, 8, 9, 9, 9, 9}));
}

// A canvas of width x height pixels whose pixel alphas read as text: "." for 0, "#" otherwise,
// one line per row.
std::string Alphas(const TBytes& canvas, int32_t width) {
    std::string text;
    // Index i + 3 is the pixel's alpha. i / 4 + 1 counts the pixels read so far, so with width 4
    // the slash follows pixels 4, 8 and 12. The width must not be 0, since it divides.
    for (std::size_t i = 0; i < canvas.size(); i += 4) {
        text += canvas[i + 3] == 0 ? '.' : '#';
        if ((i / 4 + 1) % static_cast<std::size_t>(width) == 0)
            text += '/';
    }
    return text;
}

// Each case starts from a fully opaque 4 x 3 canvas. At (-1, -1) a 2 x 2 rectangle has one pixel
// inside. From INT32_MIN a width of INT32_MAX ends at -1, still outside, while INT32_MAX +
// INT32_MAX does not fit in 32 bits; a far edge that wrapped around would clear the wrong pixels.
TEST(TovikClearCanvasRect, ClipsToTheCanvas) {
    const struct {
        int32_t canvasHeight;
        int32_t x, y, width, height;
        const char* expected;
    } cases[] = {
        {3, 1, 1, 2, 1, "####/#..#/####/"},
        {3, -1, -1, 2, 2, ".###/####/####/"},
        {3, 3, 2, 5, 5, "####/####/###./"},
        {3, 4, 0, 1, 1, "####/####/####/"},
        {3, 0, 0, 0, 3, "####/####/####/"},
        {2, 0, 0, 4, 9, "..../..../####/"},  // a smaller canvasHeight is kept
        {99, 0, 1, 4, 9, "####/..../..../"}, // a larger one is lowered to the rows there are
        {3, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, "####/####/####/"},
        {3, INT32_MAX, 0, INT32_MAX, 1, "####/####/####/"},
        {3, -2, 2, INT32_MAX, INT32_MAX, "####/####/..../"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        TBytes canvas(4 * 3 * 4, 0xFF);
        TovikClearCanvasRect(canvas, 4, c.canvasHeight, c.x, c.y, c.width, c.height);
        EXPECT_EQ(Alphas(canvas, 4), c.expected);
    }
}

// Without blend the four bytes are copied, alpha included. With blend the source is laid over the
// canvas, with colours not premultiplied. In the last case the canvas keeps 128 * (255 - 64) / 255
// = 95.9 of its alpha, the result has 64 + 95.9, rounded to 160, and blue is (200 * 64 + 100 *
// 95.9) / 159.9 = 140.
TEST(TovikBlendFrameBGRA, PixelRules) {
    const struct {
        TBytes source;
        TBytes canvas;
        bool blend;
        TBytes expected;
    } cases[] = {
        {{10, 20, 30, 128}, {1, 2, 3, 4}, false, {10, 20, 30, 128}},
        {{10, 20, 30, 0}, {1, 2, 3, 4}, false, {10, 20, 30, 0}},
        {{10, 20, 30, 255}, {1, 2, 3, 4}, true, {10, 20, 30, 255}},
        {{10, 20, 30, 0}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
        // Half-transparent over transparent keeps the source colour; over opaque it becomes opaque.
        {{0, 0, 255, 128}, {0, 0, 0, 0}, true, {0, 0, 255, 128}},
        {{0, 0, 255, 128}, {255, 0, 0, 255}, true, {127, 0, 128, 255}},
        {{200, 100, 50, 64}, {100, 0, 0, 128}, true, {140, 40, 20, 160}},
    };
    for (const auto& c : cases) {
        TBytes canvas = c.canvas;
        TovikBlendFrameBGRA(canvas, 1, c.source, 0, 0, 1, 1, c.blend);
        EXPECT_EQ(canvas, c.expected) << "source alpha " << int(c.source[3]) << " blend " << c.blend;
    }
}

TEST(TovikBlendFrameBGRA, ClipsToTheCanvas) {
    // At (-1, -1) just the frame's lower right pixel lands on the canvas, so the reading position
    // has to move with the clipped edge. In the INT32 cases INT32_MAX + 2 overflows 32 bits.
    const struct {
        int32_t x, y;
        std::size_t frameRows; // rows present in the frame's buffer
        const char* expected;
    } cases[] = {
        {0, 0, 2, "##./##./.../"},
        {-1, -1, 2, "#../.../.../"},
        {2, 2, 2, ".../.../..#/"},
        {3, 0, 2, ".../.../.../"},
        {0, -2, 2, ".../.../.../"},
        {1, 1, 1, ".../.##/.../"}, // the frame's height is lowered to its whole rows
        {INT32_MIN, INT32_MAX, 2, ".../.../.../"},
        {INT32_MAX, INT32_MIN, 2, ".../.../.../"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        TBytes canvas(3 * 3 * 4, 0);
        // The four extra bytes are half a row and must not count as one. With frameRows 1 the
        // buffer holds 12 bytes, so one of the two rows asked for is drawn.
        const TBytes frame(2 * 4 * c.frameRows + 4, 0xFF);
        TovikBlendFrameBGRA(canvas, 3, frame, c.x, c.y, 2, 2, true);
        EXPECT_EQ(Alphas(canvas, 3), c.expected);
    }
    // A width of 0, for the canvas or the frame, gives no row length to divide a buffer by; both
    // calls must return without drawing.
    TBytes canvas(3 * 3 * 4, 0);
    TovikBlendFrameBGRA(canvas, 0, TBytes(16, 0xFF), 0, 0, 2, 2, false);
    TovikBlendFrameBGRA(canvas, 3, TBytes(16, 0xFF), 0, 0, 0, 2, false);
    EXPECT_EQ(Alphas(canvas, 3), ".../.../.../");
}

// The frame gets a copy of the canvas and the delay as given. The minimum of 20 ms is applied
// later, by TTovikAnimatedImage.
TEST(TovikEmitFrame, FrameAndByteLimits) {
    TTovikRawAnimFrameArray frames;
    const TBytes canvas = {1, 2, 3, 4};
    ASSERT_TRUE(TovikEmitFrame(canvas, 70, frames));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Pixels, canvas);
    EXPECT_EQ(frames[0].Delay, 70);
    // One frame is there already, so counting from 1 fills the array to 4096. At four bytes a
    // frame the byte budget plays no part.
    for (int i = 1; i < 4096; ++i)
        ASSERT_TRUE(TovikEmitFrame(canvas, 0, frames)) << i;
    EXPECT_FALSE(TovikEmitFrame(canvas, 0, frames)); // the 4,097th
    EXPECT_EQ(frames.size(), 4096u);

    // The budget of one animation counts the frames there are times the canvas's length: 1,024
    // frames of 512 KiB make exactly 512 MiB, one more is refused. (A 110-byte GIF with an 8,192 x
    // 8,192 screen and four 1 x 1 images thus decodes to two frames of 256 MiB, not four.)
    TTovikRawAnimFrameArray counted(1023);
    // The 1,023 frames made above supply the count without pixels of their own, so the test does
    // not have to fill half a gigabyte.
    const TBytes big(512 * 1024, 7);
    EXPECT_TRUE(TovikEmitFrame(big, 0, counted));
    EXPECT_FALSE(TovikEmitFrame(big, 0, counted));
    EXPECT_EQ(counted.size(), 1024u);

    // The first frame is taken whatever its size.
    TTovikRawAnimFrameArray first;
    EXPECT_TRUE(TovikEmitFrame(TBytes(), 0, first));
    EXPECT_EQ(first.size(), 1u);
}

// ------------------------------------------------------------------------------------------
// Animated image and frame cursor

TEST(TTovikAnimatedImage, ShortDelaysBecomeTwentyMs) {
    const struct {
        int32_t delay;
        int32_t stored;
    } cases[] = {{0, 20}, {10, 20}, {19, 20}, {20, 20}, {21, 21}, {1000, 1000}, {-5, 20}};
    TTovikAnimatedImage image;
    // The handle is made from the delay to tell the frames apart. For -5 the cast wraps around and
    // adding 100 wraps back, which gives 95.
    for (const auto& c : cases)
        image.AddFrame(static_cast<uint64_t>(c.delay) + 100, c.delay);
    ASSERT_EQ(image.GetFrameCount(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < image.GetFrameCount(); ++i) {
        EXPECT_EQ(image.GetFrame(i).Delay, cases[i].stored) << cases[i].delay;
        EXPECT_EQ(image.GetFrame(i).Handle, static_cast<uint64_t>(cases[i].delay + 100));
    }
    image.ClearFrames();
    EXPECT_EQ(image.GetFrameCount(), 0);
}

// Frames get the handles 100, 101 and so on, so a handle tells which frame is shown and differs
// from the 0 that means no frame. A loopCount of 0 repeats without end.
std::unique_ptr<TTovikAnimatedImage> Image(std::vector<int32_t> delays, int32_t loopCount) {
    auto image = std::make_unique<TTovikAnimatedImage>();
    for (std::size_t i = 0; i < delays.size(); ++i)
        image->AddFrame(100 + i, delays[i]);
    image->LoopCount = loopCount;
    return image;
}

struct TCursorStep {
    uint64_t now;
    bool changed;
    int32_t frame;
    uint64_t due;
};

// Tick moves on by one frame at most, and not before the due time. The next due time is the old
// one plus the new frame's delay: a tick at 1130 gives 1100 + 100 = 1200, so small delays do not
// add up. If that sum has already passed, it counts from now: at 9000, 1100 + 200 is over, so 9000
// + 200 = 9200. The end of the last loop keeps the last frame and returns false, as the picture
// does not change.
TEST(TTovikAnimationCursor, FrameAtTimeAndNextDue) {
    const struct {
        const char* name;
        std::vector<int32_t> delays;
        int32_t loopCount;
        std::vector<TCursorStep> steps; // the cursor is created at tick 1000
    } cases[] = {
        {"plays once",
         {100, 50},
         1,
         {{1099, false, 0, 1100}, {1100, true, 1, 1150}, {1149, false, 1, 1150}, {1150, false, 1, kNever}}},
        {"plays twice",
         {100, 50},
         2,
         {{1100, true, 1, 1150}, {1150, true, 0, 1250}, {1250, true, 1, 1300}, {1300, false, 1, kNever}}},
        {"forever",
         {100, 200, 300},
         0,
         {{1100, true, 1, 1300}, {1300, true, 2, 1600}, {1600, true, 0, 1700}, {1700, true, 1, 1900}}},
        {"late ticks show the next frame only",
         {100, 200, 300},
         0,
         {{9000, true, 1, 9200}, {9250, true, 2, 9500}, {20000, true, 0, 20100}}},
        {"a slightly late tick keeps the rhythm", {100, 100}, 0, {{1130, true, 1, 1200}, {1210, true, 0, 1300}}},
        {"short delays count as 20 ms", {0, 10}, 0, {{1020, true, 1, 1040}, {1040, true, 0, 1060}}},
        {"one frame is never due", {100}, 0, {{5000, false, 0, kNever}}},
        {"no frames", {}, 0, {{5000, false, 0, kNever}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = Image(c.delays, c.loopCount);
        // The cursor is handed a plain pointer, so the image is declared first and outlives it.
        TTovikAnimationCursor cursor(image.get(), nullptr, 1000);
        for (const TCursorStep& step : c.steps) {
            SCOPED_TRACE(step.now);
            EXPECT_EQ(cursor.Tick(step.now), step.changed);
            EXPECT_EQ(cursor.FrameIndex, step.frame);
            EXPECT_EQ(cursor.DueMs(), step.due);
            EXPECT_EQ(cursor.CurrentFrameHandle(), c.delays.empty() ? 0 : 100 + static_cast<uint64_t>(step.frame));
        }
    }
}

TEST(TTovikAnimationCursor, FinishedCursorStaysOnItsLastFrame) {
    const auto image = Image({100, 100, 100}, 1);
    TTovikAnimationCursor cursor(image.get(), nullptr, 0);
    EXPECT_TRUE(cursor.Tick(100));
    EXPECT_TRUE(cursor.Tick(200));
    // The tick at 300 ends the third frame and with it the only loop. No new frame is shown, so it
    // returns false, yet Finished and LoopsDone change.
    EXPECT_FALSE(cursor.Tick(300));
    EXPECT_TRUE(cursor.Finished);
    EXPECT_EQ(cursor.LoopsDone, 1);
    EXPECT_FALSE(cursor.Tick(100000));
    EXPECT_EQ(cursor.CurrentFrameHandle(), 102u);
    EXPECT_EQ(cursor.DueMs(), kNever);
}

TEST(TTovikAnimationCursor, WithoutImageOrFrames) {
    TTovikAnimationCursor none(nullptr, nullptr, 10);
    EXPECT_FALSE(none.Tick(1000));
    EXPECT_EQ(none.DueMs(), kNever);
    EXPECT_EQ(none.CurrentFrameHandle(), 0u);

    // Frames cleared under a running cursor: nothing is due and no handle is given out.
    auto image = Image({100, 100}, 0);
    TTovikAnimationCursor cursor(image.get(), nullptr, 0);
    EXPECT_TRUE(cursor.Tick(100));
    // The cursor has moved on to frame 1, which no longer exists after this call, so a frame count
    // remembered from the start would lead it past the end.
    image->ClearFrames();
    EXPECT_FALSE(cursor.Tick(1000));
    EXPECT_EQ(cursor.CurrentFrameHandle(), 0u);
    EXPECT_EQ(cursor.DueMs(), kNever);
}

TEST(TTovikAnimationCursor, PauseShiftsTheDueTime) {
    const auto image = Image({100, 100}, 0);
    int owner = 0;
    TTovikAnimationCursor cursor(image.get(), &owner, 1000);
    EXPECT_EQ(cursor.Owner, &owner);
    cursor.Pause(1050);
    cursor.Pause(1070); // a second pause keeps the first tick
    EXPECT_EQ(cursor.PausedAt, 1050u);
    // The pause lasted 1250 - 1050 = 200 ms, which moves the due time from 1100 to 1300.
    cursor.Resume(1250);
    EXPECT_EQ(cursor.PausedAt, 0u);
    EXPECT_EQ(cursor.DueMs(), 1300u);

    cursor.Pause(2000);
    cursor.Resume(1500); // a clock that went back adds nothing
    EXPECT_EQ(cursor.DueMs(), 1300u);

    cursor.Pause(0); // tick 0 means running: the pause is not taken
    EXPECT_EQ(cursor.PausedAt, 0u);
    // No pause is recorded, so 5000 - 0 must not be added as one.
    cursor.Resume(5000);
    EXPECT_EQ(cursor.DueMs(), 1300u);

    // Times near the end of the range saturate instead of wrapping around.
    cursor.Pause(1);
    // 1300 plus a pause of almost the whole range does not fit in 64 bits; the sum stops at the
    // largest value, which reads as never due.
    cursor.Resume(kNever);
    EXPECT_EQ(cursor.DueMs(), kNever);
}

// ------------------------------------------------------------------------------------------
// Timed cursor

// A timeline with one animation that begins at 1 s and changes continuously for 2 s.
std::unique_ptr<TTovikSvgAnimTimeline> Timeline() {
    auto timeline = std::make_unique<TTovikSvgAnimTimeline>();
    TTovikSvgAnimTiming timing;
    // The picture changes from 1 s to 1 + 2 = 3 s and is still before and after.
    timing.Begins = {1};
    timing.Durations = {2};
    timing.Dur = 2;
    timeline->Timings.push_back(timing);
    return timeline;
}

TEST(TTovikTimedAnimationCursor, FollowsTheTimeline) {
    TTovikTimedAnimationCursor cursor(nullptr, 5000, Timeline());
    EXPECT_FALSE(cursor.Finished);
    EXPECT_EQ(cursor.DueMs(), 6000u); // still until a microsecond before 1 s
    // A tick before the start counts as 0 s, where 4000 - 5000 would wrap around in unsigned
    // ticks. A due time of 0 is already past, so the next tick is wanted at once for as long as
    // the picture keeps changing. The tick at 8000 still returns true to have the end state drawn;
    // after it nothing is due.
    const struct {
        uint64_t now;
        bool changed;
        double seconds;
        uint64_t due;
    } steps[] = {
        {4000, false, 0, 6000}, {5500, false, 0.5, 6000}, {6000, true, 1, 0},       {6016, true, 1.016, 0},
        {7999, true, 2.999, 0}, {8000, true, 3, kNever},  {9000, false, 3, kNever},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_EQ(cursor.Tick(step.now), step.changed);
        // 1.016 has no exact binary form, so the comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(cursor.CurrentSeconds(), step.seconds);
        EXPECT_EQ(cursor.DueMs(), step.due);
    }
    EXPECT_TRUE(cursor.Finished);
}

TEST(TTovikTimedAnimationCursor, PauseMovesTheStart) {
    TTovikTimedAnimationCursor cursor(nullptr, 1000, Timeline());
    cursor.Pause(1200);
    // While the cursor is paused a tick does nothing, although 5000 lies well past the begin at
    // 2000.
    EXPECT_FALSE(cursor.Tick(5000));
    EXPECT_EQ(cursor.DueMs(), kNever);
    cursor.Resume(1700);
    // The pause of 500 ms moves the start from 1000 to 1500, so the animation begins at 2500.
    EXPECT_EQ(cursor.StartMs, 1500u);
    EXPECT_EQ(cursor.DueMs(), 2500u);
    EXPECT_FALSE(cursor.Tick(2499));
    EXPECT_DOUBLE_EQ(cursor.CurrentSeconds(), 0.999);
    EXPECT_TRUE(cursor.Tick(2500));
}

// An empty timeline and a null one are both finished from construction on, and their ticks report
// no change.
TEST(TTovikTimedAnimationCursor, NothingToPlay) {
    TTovikTimedAnimationCursor empty(nullptr, 0, std::make_unique<TTovikSvgAnimTimeline>());
    EXPECT_TRUE(empty.Finished);
    EXPECT_EQ(empty.DueMs(), kNever);
    EXPECT_FALSE(empty.Tick(100));

    TTovikTimedAnimationCursor none(nullptr, 0, nullptr);
    EXPECT_TRUE(none.Finished);
    EXPECT_FALSE(none.Tick(100));
    EXPECT_EQ(none.DueMs(), kNever);

    // A start near the end of the tick range cannot make the due time wrap around.
    TTovikTimedAnimationCursor late(nullptr, kNever - 10, Timeline());
    // Adding 1000 ms to this start would wrap around to tick 989 and look long overdue.
    EXPECT_EQ(late.DueMs(), kNever);
}

// ------------------------------------------------------------------------------------------
// Clock

TEST(TovikAnimationInterval, FrameOrTimeUntilDue) {
    // The wait is due - now, held between 16 and 2147483647. A due time in the past must not be
    // subtracted, as 500 - 1000 would wrap to a huge wait. kNever is treated like other times:
    // from 5 it is cut to the upper limit, and from kNever - 3 it gives 3, raised to 16.
    const struct {
        uint64_t now;
        uint64_t due;
        uint32_t interval;
    } cases[] = {
        {1000, 1010, 16},
        {1000, 1016, 16},
        {1000, 1017, 17},
        {1000, 1100, 100},
        {1000, 500, 16},
        {0, 3000000000, 2147483647},
        {0, 2147483646, 2147483646},
        {5, kNever, 2147483647},
        {kNever - 3, kNever, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TovikAnimationInterval(c.now, c.due), c.interval) << c.now << " " << c.due;
}

TEST(TovikTickMs, NeverGoesBack) {
    const uint64_t first = TovikTickMs();
    // Equal is allowed, since both reads can fall in the same millisecond.
    EXPECT_GE(TovikTickMs(), first);
}

} // namespace
