// A looping animated GIF for the tests of animation timers: one-pixel frames, each shown for the
// same delay, repeated for ever (NETSCAPE2.0 loop count 0).
#pragma once

#include "Platform.Stream.h"

#include <cstdint>
#include <memory>

// The GIF's bytes in a memory stream at position 0; delayCs in hundredths of a second.
std::unique_ptr<TMemoryStream> LoopingGifStream(int frameCount, uint16_t delayCs);
