// The engine's animated-PNG decoder. Each frame's image data is inflated, unfiltered and turned
// into BGRA, composited on a canvas of the image's size with the frame's blend and dispose
// operations, and the whole canvas is kept as one frame, so that the animation's consumer never
// deals with frame rectangles or disposal. A PNG without an acTL chunk is no animation here: it is
// a still image for the raster reader.
//
// The decoder reads the chunks it needs itself and checks no CRC. It decodes colour types 0, 2, 3,
// 4 and 6 at every bit depth PNG allows for them; Adam7-interlaced files are refused. Bad data
// never raises; only errors of the stream itself propagate. The limits are those of every
// animation: at most 67,108,864 canvas pixels, 4,096 frames and 512 MiB of frame data.
#pragma once

#include "Platform.Stream.h"
#include "Tovik.AnimatedImage.h"

// True when the stream starts with the PNG signature and an acTL chunk is among the first 32
// chunks, before any IDAT or IEND. The stream's position is restored on every path (also when
// reading raises, which then propagates); a null stream gives false.
bool TovikIsApngStream(TStream* stream);

// Decodes the animated PNG from the stream's position. anim is cleared first. True when the file
// has an acTL chunk and at least one frame was made; anim then holds the image's size, the number
// of plays (0 for forever) and the frames with their delays in milliseconds. When acTL announces
// fewer frames than the file holds, the frames beyond its count are dropped. A file cut short gives
// the frames completed before the cut; a file that cannot be used (bad or repeated IHDR, short
// acTL, a bad fcTL, a frame outside the canvas or without data, image data that does not inflate
// or unfilter) gives false with no frames. The stream's position is restored only when the
// signature does not match.
bool TovikDecodeApng(TStream* stream, TTovikRawAnimation& anim);
