// The engine's GIF decoder (GIF87a and GIF89a). Every image of the file is composited on a canvas
// of the logical screen's size, with its transparency and disposal, and the whole canvas is kept
// as one frame, so that the animation's consumer never deals with frame rectangles or disposal.
//
// Bad data never raises: decoding stops at the first block that cannot be read and keeps the
// frames decoded before it. Only errors of the stream itself propagate. The limits are those of
// every animation: at most 67,108,864 pixels for the screen and for each image, 4,096 frames and
// 512 MiB of frame data.
#pragma once

#include "Platform.Stream.h"
#include "Tovik.AnimatedImage.h"

// True when the next six bytes of the stream are "GIF87a" or "GIF89a". The stream's position is
// restored on every path (also when reading raises, which then propagates); a null stream gives
// false.
bool TovikIsGifStream(TStream* stream);

// Decodes the GIF from the stream's position. anim is cleared first; true when at least one frame
// was decoded, and anim then holds the screen's size, the loop count (1 without a NETSCAPE2.0
// extension, 0 for forever) and the frames with their delays as the file gave them. The stream's
// position is restored only when the signature does not match; otherwise it is wherever reading
// stopped.
bool TovikDecodeGif(TStream* stream, TTovikRawAnimation& anim);
