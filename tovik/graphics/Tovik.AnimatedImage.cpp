/*
 * Composites decoded pictures onto a full-size straight-alpha BGRA canvas, stores canvas copies as
 * frames, and times their playback. For each frame, the APNG decoder snapshots the canvas if it
 * must be restored later, blends the picture in, emits the canvas, and then clears or restores it
 * for the next frame. Emission obeys fixed limits plus a per-thread byte allowance that scoped
 * objects lower and put back. For playback, a cursor's Tick advances its state and DueMs reports
 * the next change, which TovikAnimationInterval turns into a timer wait.
 */
#include "Tovik.AnimatedImage.h"

#include "Tovik.ImageUtils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kFrameMs = 16;
constexpr uint64_t kMaxIntervalMs = 2147483647;

// Tick arithmetic saturates: a time past the end of the range means "never".
uint64_t AddTicks(uint64_t a, uint64_t b) {
    // The room left above a is compared before adding, because the sum itself could wrap to an
    // early tick. The saturated value equals kNeverDue.
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// Source over with straight alpha for a pixel that is neither transparent nor opaque.
void BlendPixel(uint8_t* d, const uint8_t* s) {
    const uint32_t sa = s[3];
    const uint32_t da = d[3];
    // Adding 127 rounds the division to nearest: sa 128 over da 128 gives 128 + 16383 / 255 = 192.
    const uint32_t oa = sa + (da * (255 - sa) + 127) / 255;
    if (oa == 0) {
        std::memset(d, 0, 4);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Each colour is weighted by its share of the alpha and divided by the result's alpha.
        // Rounding can push the quotient past 255: white over white with sa 1 and da 128 gives oa
        // 128 and 32831 / 128 = 256, which the cast would turn into 0 without the clamp below.
        const uint32_t c = (d[i] * da * (255 - sa) / 255 + s[i] * sa + oa / 2) / oa;
        d[i] = static_cast<uint8_t>(std::min<uint32_t>(c, 255));
    }
    d[3] = static_cast<uint8_t>(oa);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Frame compositing

bool TovikAllocCanvas(std::vector<uint8_t>& canvas, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || int64_t{width} * height > kTovikMaxCanvasPixels)
        return false;
    // The new buffer is built apart and swapped in only once it exists, so a failed allocation
    // leaves the caller's canvas intact.
    std::vector<uint8_t> fresh;
    if (!TovikTryAllocate([&]() { fresh.resize(std::size_t(width) * std::size_t(height) * 4); }))
        return false;
    canvas.swap(fresh);
    return true;
}

void TovikSnapshotCanvas(const std::vector<uint8_t>& canvas, std::vector<uint8_t>& snapshot) {
    snapshot = canvas;
}

void TovikRestoreCanvas(std::vector<uint8_t>& canvas, const std::vector<uint8_t>& snapshot) {
    if (!snapshot.empty() && snapshot.size() == canvas.size())
        std::memcpy(canvas.data(), snapshot.data(), canvas.size());
}

void TovikClearCanvasRect(std::vector<uint8_t>& canvas, int32_t canvasWidth, int32_t canvasHeight, int32_t x, int32_t y,
                          int32_t width, int32_t height) {
    if (canvasWidth < 1 || width < 1 || height < 1)
        return;
    // 64-bit bounds, so that rectangles near the ends of the 32-bit range cannot wrap around.
    const int64_t stride = int64_t{canvasWidth} * 4;
    const int64_t rows = std::min<int64_t>(canvasHeight, static_cast<int64_t>(canvas.size()) / stride);
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + width, canvasWidth);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + height, rows);
    // Only the columns need this test: a negative width would become a huge byte count in memset,
    // while an empty row range simply skips the loop.
    if (left >= right)
        return;
    for (int64_t row = top; row < bottom; ++row)
        std::memset(canvas.data() + row * stride + left * 4, 0, static_cast<std::size_t>(right - left) * 4);
}

void TovikBlendFrameBGRA(std::vector<uint8_t>& canvas, int32_t canvasWidth, const std::vector<uint8_t>& frame,
                         int32_t x, int32_t y, int32_t width, int32_t height, bool blend) {
    if (canvasWidth < 1 || width < 1 || height < 1)
        return;
    const int64_t canvasStride = int64_t{canvasWidth} * 4;
    const int64_t frameStride = int64_t{width} * 4;
    const int64_t canvasRows = static_cast<int64_t>(canvas.size()) / canvasStride;
    const int64_t frameRows = std::min<int64_t>(height, static_cast<int64_t>(frame.size()) / frameStride);
    // These bounds count in the frame's own columns and rows. With x = -3, width 5 and a canvas 10
    // wide, columns 3 and 4 remain and land on canvas columns 0 and 1.
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t{x});
    const int64_t endColumn = std::min<int64_t>(width, canvasWidth - int64_t{x});
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{y});
    const int64_t endRow = std::min<int64_t>(frameRows, canvasRows - int64_t{y});
    if (firstColumn >= endColumn)
        return;
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint8_t* s = frame.data() + row * frameStride + firstColumn * 4;
        uint8_t* d = canvas.data() + (y + row) * canvasStride + (x + firstColumn) * 4;
        if (!blend) {
            std::memcpy(d, s, static_cast<std::size_t>(endColumn - firstColumn) * 4);
            continue;
        }
        // Opaque pixels are copied and transparent ones skipped, so BlendPixel only gets source
        // alphas of 1 to 254.
        for (int64_t column = firstColumn; column < endColumn; ++column, s += 4, d += 4)
            if (s[3] == 255)
                std::memcpy(d, s, 4);
            else if (s[3] != 0)
                BlendPixel(d, s);
    }
}

namespace {
thread_local uint64_t g_frameByteAllowance = UINT64_MAX;
} // namespace

TTovikFrameByteAllowance::TTovikFrameByteAllowance(uint64_t bytes) : m_saved(g_frameByteAllowance) {
    // Taking the minimum means a nested allowance can tighten the outer one but never widen it.
    // Nested objects must end in reverse order on the thread that made them, as each puts back the
    // value it found.
    g_frameByteAllowance = std::min(bytes, m_saved);
}

TTovikFrameByteAllowance::~TTovikFrameByteAllowance() {
    g_frameByteAllowance = m_saved;
}

bool TovikEmitFrame(const std::vector<uint8_t>& canvas, int32_t delay, TTovikRawAnimFrameArray& frames) {
    const uint64_t n = frames.size();
    const uint64_t limit = std::min(kTovikMaxAnimFrameBytes, g_frameByteAllowance);
    // The size test assumes that all stored frames have this canvas's length. A 1000 x 1000 canvas
    // takes 4,000,000 bytes, so 134 frames fit in 512 MiB and the 135th is refused.
    if (n != 0 && (n >= static_cast<uint64_t>(kTovikMaxAnimFrames) || (n + 1) * canvas.size() > limit))
        return false;
    // The slot may already have been added when copying the pixels fails, so the cleanup must also
    // drop it. With n = 5, three frames stay whether or not the slot exists; with n = 0, none do.
    if (!TovikTryAllocate([&]() { frames.emplace_back().Pixels = canvas; })) {
        // Out of memory: give back the newest half (the new slot included) so that what remains can
        // still be shown.
        frames.resize(std::min<std::size_t>(frames.size(), static_cast<std::size_t>((n + 1) / 2)));
        return false;
    }
    frames.back().Delay = delay;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animated image

void TTovikAnimatedImage::AddFrame(uint64_t handle, int32_t delayMs) {
    Frames.push_back({handle, std::max(delayMs, kMinDelayMs)});
}

// ---------------------------------------------------------------------------------------------
// Cursors

void TTovikAnimationCursorBase::Pause(uint64_t nowMs) {
    if (PausedAt == 0)
        PausedAt = nowMs;
}

void TTovikAnimationCursorBase::Resume(uint64_t nowMs) {
    if (PausedAt == 0)
        return;
    // A resume tick earlier than the pause shifts nothing, since the unsigned difference would
    // wrap to a huge span.
    if (PausedAt < nowMs)
        DoResume(nowMs - PausedAt);
    PausedAt = 0;
}

namespace {
// A frame's delay as ticks; AddFrame keeps it at 20 ms or more, a record written otherwise counts
// as no delay rather than as a huge one.
uint64_t DelayTicks(const TTovikAnimFrame& frame) {
    return static_cast<uint64_t>(std::max(frame.Delay, 0));
}
} // namespace

TTovikAnimationCursor::TTovikAnimationCursor(const TTovikAnimatedImage* image, void* owner, uint64_t nowMs)
    : TTovikAnimationCursorBase(owner), Image(image) {
    if (Image != nullptr && Image->GetFrameCount() > 0)
        DueAt = AddTicks(nowMs, DelayTicks(Image->GetFrame(0)));
}

bool TTovikAnimationCursor::Tick(uint64_t nowMs) {
    if (Finished || Image == nullptr || Image->GetFrameCount() < 2 || nowMs < DueAt)
        return false;
    const int32_t count = Image->GetFrameCount();
    if (FrameIndex < count - 1 && FrameIndex >= 0) {
        ++FrameIndex;
    } else {
        // A play is counted when its last frame ends, not when it appears. With 3 frames and
        // LoopCount 2, the second time frame 2 runs out sets Finished and leaves FrameIndex at 2.
        ++LoopsDone;
        if (Image->LoopCount > 0 && LoopsDone >= Image->LoopCount) {
            Finished = true;
            return false;
        }
        FrameIndex = 0;
    }
    const uint64_t delay = DelayTicks(Image->GetFrame(FrameIndex));
    // Counting from the old due time keeps late ticks from adding up: due at 100, ticked at 105, a
    // 40 ms frame ends at 140, not 145. Ticked at 200 instead, it ends at 240 through the check
    // below.
    DueAt = AddTicks(DueAt, delay);
    if (DueAt <= nowMs) // fell behind: time the new frame from now instead of replaying
        DueAt = AddTicks(nowMs, delay);
    return true;
}

uint64_t TTovikAnimationCursor::DueMs() const {
    if (Finished || Image == nullptr || Image->GetFrameCount() < 2)
        return kNeverDue;
    return DueAt;
}

uint64_t TTovikAnimationCursor::CurrentFrameHandle() const {
    if (Image == nullptr || FrameIndex < 0 || FrameIndex >= Image->GetFrameCount())
        return 0;
    return Image->GetFrame(FrameIndex).Handle;
}

void TTovikAnimationCursor::DoResume(uint64_t pausedSpanMs) {
    DueAt = AddTicks(DueAt, pausedSpanMs);
}

TTovikTimedAnimationCursor::TTovikTimedAnimationCursor(void* owner, uint64_t nowMs,
                                                       std::unique_ptr<TTovikSvgAnimTimeline> timeline)
    : TTovikAnimationCursorBase(owner), Timeline(std::move(timeline)), StartMs(nowMs) {
    // Sets StillUntilMs and Finished before the first Tick, so DueMs can be asked at once.
    Still(0);
}

void TTovikTimedAnimationCursor::Still(double tMs) {
    // The timeline works in seconds and the cursor in milliseconds; infinity survives the scaling
    // and marks the end.
    StillUntilMs = Timeline ? Timeline->StillUntil(tMs / 1000) * 1000 : HUGE_VAL;
    Finished = std::isinf(StillUntilMs);
}

bool TTovikTimedAnimationCursor::Tick(uint64_t nowMs) {
    if (Finished || PausedAt != 0)
        return false;
    const double t = nowMs > StartMs ? static_cast<double>(nowMs - StartMs) : 0;
    // Stored even when false is returned, so CurrentSeconds keeps following the clock through
    // still stretches.
    CurrentMs = t;
    if (StillUntilMs > t)
        return false;
    Still(t);
    return true;
}

uint64_t TTovikTimedAnimationCursor::DueMs() const {
    if (Finished || PausedAt != 0)
        return kNeverDue;
    // The still stretch is already over, so something is changing now; tick 0 is always past and
    // makes TovikAnimationInterval choose its shortest wait.
    if (CurrentMs >= StillUntilMs)
        return 0;
    // The timeline keeps times within 1e15 s, so the ceiling fits; the sum saturates.
    return AddTicks(StartMs, static_cast<uint64_t>(std::ceil(StillUntilMs)));
}

void TTovikTimedAnimationCursor::DoResume(uint64_t pausedSpanMs) {
    // Moving the start keeps the animation time unchanged: start 1000, paused at 3000 and resumed
    // at 8000 gives start 6000, and both moments are at 2000 ms.
    StartMs = AddTicks(StartMs, pausedSpanMs);
}

// ---------------------------------------------------------------------------------------------
// Clock

uint64_t TovikTickMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

uint32_t TovikAnimationInterval(uint64_t nowMs, uint64_t dueMs) {
    // Compared as a difference, so that a tick near the top of the range cannot wrap around.
    if (dueMs <= nowMs || dueMs - nowMs <= kFrameMs)
        return kFrameMs;
    const uint64_t wait = dueMs - nowMs;
    // The cap comes before the narrowing cast, which would otherwise turn a wait of 4,294,967,297
    // ms into 1 ms.
    return static_cast<uint32_t>(wait < kMaxIntervalMs ? wait : kMaxIntervalMs);
}
