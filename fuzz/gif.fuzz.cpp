// Fuzzes the GIF decoder with arbitrary bytes. It defends against crashes, hangs and runaway memory
// on damaged headers, palettes, extensions, image descriptors and LZW code streams, and checks what
// the decoder promises: the probe keeps the stream's position and agrees with the decoder on the
// signature; a failed decode leaves an empty animation; a successful one has 1 to 4,096 frames,
// each a whole canvas of the logical screen, within 512 MiB in all, and every pixel is either
// transparent black or opaque, as GIF has no partial transparency. Pixel values themselves are
// pinned by the unit tests.
//
// Inputs whose logical screen has more than 65,536 pixels are skipped: large canvases only make
// every frame slower to copy and reach nothing that a small one does not.
#include "AnimationChecks.h"
#include "FuzzSupport.h"
#include "Tovik.GifDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A stream over the fuzzer's bytes, read in place.
class TInputStream : public TCustomMemoryStream {
public:
    TInputStream(const uint8_t* data, std::size_t size) { SetPointer(data, size); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 10 && uint32_t(data[6] | (data[7] << 8)) * uint32_t(data[8] | (data[9] << 8)) > 65536)
        return 0;
    TInputStream stream(data, size);
    const bool signature = size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
    Check(TovikIsGifStream(&stream) == signature);
    Check(stream.Position() == 0);

    TTovikRawAnimation anim;
    const bool ok = TovikDecodeGif(&stream, anim);
    if (!signature)
        Check(stream.Position() == 0);
    if (!ok) {
        Check(anim.Frames.empty() && anim.Width == 0 && anim.Height == 0);
        return 0;
    }
    Check(signature);
    CheckDecodedAnimation(anim);
    Check(anim.LoopCount >= 0 && anim.LoopCount <= 65535);
    for (const TTovikRawAnimFrame& frame : anim.Frames) {
        Check(frame.Delay <= 655350);
        for (std::size_t i = 0; i < frame.Pixels.size(); i += 4) {
            const uint8_t* p = frame.Pixels.data() + i;
            Check(p[3] == 255 || (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0));
        }
    }
    return 0;
}
