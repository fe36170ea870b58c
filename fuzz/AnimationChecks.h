// What every decoded animation must be, whichever decoder made it: a canvas of at least 1 by 1
// within the pixel limit, 1 to 4,096 frames, each exactly the canvas's size with a delay of 0 or
// more, and all frames together within the frame store's byte limit. A broken invariant aborts,
// which libFuzzer and the sanitizers report as a crash with its input.
#pragma once

#include "FuzzSupport.h"
#include "Tovik.AnimatedImage.h"

#include <cstddef>
#include <cstdint>

inline void CheckDecodedAnimation(const TTovikRawAnimation& anim) {
    Check(anim.Width >= 1 && anim.Height >= 1 && int64_t(anim.Width) * anim.Height <= kTovikMaxCanvasPixels);
    Check(!anim.Frames.empty() && anim.Frames.size() <= static_cast<std::size_t>(kTovikMaxAnimFrames));
    const std::size_t frameBytes = static_cast<std::size_t>(anim.Width) * static_cast<std::size_t>(anim.Height) * 4;
    Check(anim.Frames.size() * frameBytes <= kTovikMaxAnimFrameBytes);
    for (const TTovikRawAnimFrame& frame : anim.Frames)
        Check(frame.Pixels.size() == frameBytes && frame.Delay >= 0);
}
