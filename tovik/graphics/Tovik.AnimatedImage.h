// What the engine needs to play animations: the raw animation that the GIF, APNG and animated-WebP
// decoders fill, the helpers with which they composite frames on a full-size canvas, the animated
// image that keeps one canvas image per frame, and the animation cursors that tell, for one element
// on the screen, which frame or which SMIL time is current and when the next change is due. It also
// holds the host's clock: the monotonic millisecond tick that animation times are measured against,
// and the rule by which the host's animation timer picks its next interval.
//
// Canvases here are byte arrays of width x height x 4 bytes: blue, green, red, alpha with straight
// (not premultiplied) alpha, rows top-down. An animation holds at most 67,108,864 canvas pixels,
// 4,096 frames and 512 MiB of frame data in all: a file whose frames would take more stops there
// with the frames made so far, as a truncated file does, so that a tiny file with a huge canvas
// cannot make the decoder hold gigabytes.
#pragma once

#include "Tovik.SvgAnimation.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr int64_t kTovikMaxCanvasPixels = 67108864;
constexpr int32_t kTovikMaxAnimFrames = 4096;
constexpr uint64_t kTovikMaxAnimFrameBytes = 536870912;

// One composited picture of the whole canvas and its delay in milliseconds, as the file gave it.
struct TTovikRawAnimFrame {
    std::vector<uint8_t> Pixels;
    int32_t Delay = 0;
};
using TTovikRawAnimFrameArray = std::vector<TTovikRawAnimFrame>;

// What a decoder hands over: the canvas size, the loop count (0 = repeat forever, n > 0 = play n
// times) and every frame as a complete picture of the canvas.
struct TTovikRawAnimation {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t LoopCount = 0;
    TTovikRawAnimFrameArray Frames;
};

// False when width or height is below 1 or the canvas would hold more than 67,108,864 pixels (or
// the memory is not there); canvas is then unchanged. Otherwise canvas becomes width x height x 4
// zero bytes (transparent black).
bool TovikAllocCanvas(std::vector<uint8_t>& canvas, int32_t width, int32_t height);
// snapshot becomes a copy of canvas.
void TovikSnapshotCanvas(const std::vector<uint8_t>& canvas, std::vector<uint8_t>& snapshot);
// Copies snapshot back when it is not empty and has exactly canvas's length; otherwise nothing.
void TovikRestoreCanvas(std::vector<uint8_t>& canvas, const std::vector<uint8_t>& snapshot);
// Sets the rectangle's pixels to 0 in all four bytes, clipped to the canvas. Nothing happens when
// canvasWidth, width or height is below 1; canvasHeight is lowered to the whole rows canvas holds.
void TovikClearCanvasRect(std::vector<uint8_t>& canvas, int32_t canvasWidth, int32_t canvasHeight, int32_t x, int32_t y,
                          int32_t width, int32_t height);
// Puts a width x height picture (its rows top-down in frame, width x 4 bytes each; height is lowered
// to the whole rows frame holds) at (x, y) of the canvas, clipped to it. Without blend the frame's
// bytes replace the canvas's, transparency included; with blend the frame is drawn over the canvas
// (source over, straight alpha).
void TovikBlendFrameBGRA(std::vector<uint8_t>& canvas, int32_t canvasWidth, const std::vector<uint8_t>& frame,
                         int32_t x, int32_t y, int32_t width, int32_t height, bool blend);
// Appends a copy of canvas with the delay as a new frame. False, with frames unchanged, when frames
// already holds 4,096 frames or the new one would bring the frame bytes (the frame count times the
// canvas's length) over 512 MiB; the first frame is always accepted. When the memory for the copy is
// not there, the newest half of the frames is dropped to give memory back and the result is false.
// Within a TTovikFrameByteAllowance the limit of the frame bytes is the allowance when that is
// lower.
bool TovikEmitFrame(const std::vector<uint8_t>& canvas, int32_t delay, TTovikRawAnimFrameArray& frames);

// While it lives, the animations decoded on this thread keep their frame bytes within the given
// allowance (besides the first frame, which is always accepted): a host holds the decoding of an
// animation to what its image budget has left, and the decoders stop at the first frame refused.
class TTovikFrameByteAllowance {
public:
    explicit TTovikFrameByteAllowance(uint64_t bytes);
    ~TTovikFrameByteAllowance();
    TTovikFrameByteAllowance(const TTovikFrameByteAllowance&) = delete;
    TTovikFrameByteAllowance& operator=(const TTovikFrameByteAllowance&) = delete;

private:
    uint64_t m_saved;
};

// One frame of an animated image: the canvas image of the frame and its delay (at least 20 ms).
struct TTovikAnimFrame {
    uint64_t Handle = 0;
    int32_t Delay = 0;
};

// An animation ready to show: one canvas image per frame. The images behind the handles belong to
// whoever built the animated image, who frees each with the canvas before freeing this.
class TTovikAnimatedImage {
public:
    static constexpr int32_t kMinDelayMs = 20;

    std::vector<TTovikAnimFrame> Frames;
    int32_t LoopCount = 0; // 0 = forever
    int32_t Width = 0;
    int32_t Height = 0;

    // Appends the frame; a delay below 20 ms (0 and 10 ms are common in files) becomes 20 ms, as
    // browsers show such frames.
    void AddFrame(uint64_t handle, int32_t delayMs);
    // Empties the list; the images are not freed.
    void ClearFrames() { Frames.clear(); }
    int32_t GetFrameCount() const { return static_cast<int32_t>(Frames.size()); }
    // index must lie in 0 ... GetFrameCount() - 1.
    const TTovikAnimFrame& GetFrame(int32_t index) const { return Frames[static_cast<std::size_t>(index)]; }
};

// The playback position of one animation for one owner (the element that shows it, compared by
// address, not owned). Times are ticks of TovikTickMs.
class TTovikAnimationCursorBase {
public:
    static constexpr uint64_t kNeverDue = UINT64_MAX;

    void* Owner;
    bool Finished = false;
    uint64_t PausedAt = 0; // the tick of the pause; 0 = running

    explicit TTovikAnimationCursorBase(void* owner) : Owner(owner) {}
    virtual ~TTovikAnimationCursorBase() = default;

    // Remembers the tick of the first pause; a second pause keeps it. A pause at tick 0 leaves the
    // cursor running, as PausedAt 0 means running.
    void Pause(uint64_t nowMs);
    // Ends a pause: the cursor's times move on by the length of the pause, so that the animation
    // goes on where it stood.
    void Resume(uint64_t nowMs);

    // Advances to nowMs; true when what is shown has changed.
    virtual bool Tick(uint64_t nowMs) = 0;
    // The tick at which the next change is due; kNeverDue when none is.
    virtual uint64_t DueMs() const = 0;

protected:
    // Shifts the cursor's times by the length of a pause.
    virtual void DoResume(uint64_t pausedSpanMs) = 0;
};

// The frame cursor over an animated image: it shows the frames in order, wraps around after the
// last and finishes after LoopCount plays when LoopCount is positive (the last frame stays shown).
// A cursor that falls behind does not replay the frames it missed: it shows the next frame and
// times it from the tick that showed it. Tick and DueMs do not look at PausedAt.
class TTovikAnimationCursor : public TTovikAnimationCursorBase {
public:
    const TTovikAnimatedImage* Image; // not owned
    int32_t FrameIndex = 0;
    uint64_t DueAt = 0; // the tick at which the current frame ends
    int32_t LoopsDone = 0;

    TTovikAnimationCursor(const TTovikAnimatedImage* image, void* owner, uint64_t nowMs);

    bool Tick(uint64_t nowMs) override;
    uint64_t DueMs() const override;
    // The image of the current frame; 0 when there is none.
    uint64_t CurrentFrameHandle() const;

protected:
    void DoResume(uint64_t pausedSpanMs) override;
};

// The time cursor over the SMIL timeline of an SVG image: it tells the animation time at which the
// SVG is sampled and, from the timeline, until when nothing changes. It is finished as soon as the
// timeline says that nothing will change any more (also when it has no timeline).
class TTovikTimedAnimationCursor : public TTovikAnimationCursorBase {
public:
    std::unique_ptr<TTovikSvgAnimTimeline> Timeline;
    uint64_t StartMs;        // the tick of animation time 0
    double CurrentMs = 0;    // the animation time in milliseconds
    double StillUntilMs = 0; // the animation time until which nothing changes; +infinity for never

    TTovikTimedAnimationCursor(void* owner, uint64_t nowMs, std::unique_ptr<TTovikSvgAnimTimeline> timeline);

    bool Tick(uint64_t nowMs) override;
    uint64_t DueMs() const override;
    // The animation time in seconds at which the SVG is sampled.
    double CurrentSeconds() const { return CurrentMs / 1000; }

protected:
    void DoResume(uint64_t pausedSpanMs) override;

private:
    // Finds until when nothing changes after the animation time tMs.
    void Still(double tMs);
};

// The monotonic tick count in milliseconds (never goes back, unrelated to the wall clock).
uint64_t TovikTickMs();

// The next interval of the animation timer for a change due at dueMs: 16 ms when the change is due
// now or within 16 ms (it is served at the next frame), otherwise the time until it is due, at most
// 2,147,483,647 ms. A dueMs of all bits set means nothing is due and gives that maximum.
uint32_t TovikAnimationInterval(uint64_t nowMs, uint64_t dueMs);
