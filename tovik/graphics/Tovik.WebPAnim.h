// Animated WebP: the extended-format container with the animation flag, read chunk by chunk. Each
// ANMF frame's image data is decoded with libwebp and composited on a canvas of the animation's
// size; every frame of the result is a complete picture of the canvas (straight-alpha BGRA).
#pragma once

#include "Platform.Stream.h"
#include "Tovik.AnimatedImage.h"

#include <cstdint>
#include <vector>

// True when the next 24 bytes of the stream read "RIFF", any size, "WEBP", "VP8X" and the VP8X
// flags byte has the animation bit (bit 1) set. The stream's position is restored on every path
// (also when reading raises, which then propagates, as it does from the GIF and APNG probes); a
// null stream or a short one gives false.
bool TovikIsWebPAnimStream(TStream* stream);

// Decodes the animation from the stream's position to its end (the position is restored). False,
// with anim empty, when the data is no animated WebP or not one frame decodes; an animation that
// breaks off after some frames yields those frames. At most 4,096 frames, 512 MiB of frame data and a
// canvas of 67,108,864 pixels are decoded; frames past those limits are dropped.
bool TovikDecodeWebPAnim(TStream* stream, TTovikRawAnimation& anim);
