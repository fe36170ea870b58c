// Fuzzes the animated-WebP decoder, its probe and the still WebP decoder with arbitrary bytes: the
// RIFF chunk walk (sizes, padding, chunks cut short), the VP8X, ANIM and ANMF fields (canvas and
// frame sizes, offsets, flags) and the frame data that libwebp decodes inside the decoder's own
// wrapper.
//
// It defends against crashes, hangs and runaway memory, and checks the promises of the decoders:
// the probe puts the position back; an animation has 1 to 4,096 frames, each a whole canvas of at
// most 64 Mi pixels, within 512 MiB in all; a failed decode leaves nothing behind; a still comes out
// premultiplied (no colour above its alpha). Canvases over 4 Mi pixels are skipped: the limits on
// them are pinned by the unit tests, and copying their frames would only slow the fuzzer down.
#include "AnimationChecks.h"
#include "FuzzSupport.h"
#include "Tovik.WebP.h"
#include "Tovik.WebPAnim.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The canvas size of the first VP8X chunk, found the way the decoder walks the chunks.
int64_t FirstCanvasPixels(const uint8_t* data, size_t size) {
    for (size_t at = 12; at <= size && size - at >= 8;) {
        const uint32_t chunk =
            data[at + 4] | (data[at + 5] << 8) | (data[at + 6] << 16) | (uint32_t(data[at + 7]) << 24);
        if (chunk > size - at - 8)
            return 0;
        if (std::memcmp(data + at, "VP8X", 4) == 0 && chunk >= 10) {
            const uint8_t* p = data + at + 8;
            return int64_t((p[4] | (p[5] << 8) | (p[6] << 16)) + 1) * ((p[7] | (p[8] << 8) | (p[9] << 16)) + 1);
        }
        at += 8 + size_t(chunk) + (chunk & 1);
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1048576 || FirstCanvasPixels(data, size) > 4194304)
        return 0;
    TMemoryStream stream;
    stream.Write("xyz", 3); // the decoders read from the position, not from 0
    if (size > 0)
        stream.Write(data, size);
    stream.SetPosition(3);

    TovikIsWebPAnimStream(&stream);
    Check(stream.Position() == 3);

    TTovikRawAnimation anim;
    if (TovikDecodeWebPAnim(&stream, anim)) {
        CheckDecodedAnimation(anim);
        Check(anim.LoopCount >= 0 && anim.LoopCount <= 65535);
    } else {
        Check(anim.Width == 0 && anim.Frames.empty());
    }
    Check(stream.Position() == 3);

    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (TovikWebPDecode(data, static_cast<int32_t>(size), width, height, pixels)) {
        Check(pixels.size() == size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
            Check(pixels[i] <= pixels[i + 3] && pixels[i + 1] <= pixels[i + 3] && pixels[i + 2] <= pixels[i + 3]);
    } else {
        Check(width == 0 && height == 0 && pixels.empty());
    }
    return 0;
}
