// Fuzzes the animated-PNG decoder and its probe on arbitrary bytes, and the zlib inflater on the
// same bytes. Defends against reads beyond chunk data and frame buffers, exceptions escaping on bad
// data, hangs, and allocations that the data does not pay for. Checks that a decoded animation is
// consistent (every frame a full canvas, at most 4,096 frames), that a failure leaves no frames,
// that the probe restores the stream position, and that a failed inflate leaves nothing.
//
// Inputs whose IHDR asks for more than 1 Mi pixels are skipped: each frame copies the whole
// canvas, and the large-canvas limits are pinned by the unit tests, so they would only slow the
// search down. Exact pixels are checked by the unit tests, not here.
#include "AnimationChecks.h"
#include "FuzzSupport.h"
#include "Platform.Stream.h"
#include "Tovik.ApngDecode.h"
#include "Tovik.Encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 20;

uint32_t U32At(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool AsksForLargeCanvas(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 12 <= size; ++i)
        if (std::memcmp(data + i, "IHDR", 4) == 0 &&
            uint64_t{U32At(data + i + 4)} * U32At(data + i + 8) > kMaxFuzzPixels)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);

    std::vector<uint8_t> inflated = {1};
    const bool inflatedOk = TovikInflateZlib(bytes, inflated, 0);
    Check(inflatedOk ? !inflated.empty() : inflated.empty());

    if (AsksForLargeCanvas(data, size))
        return 0;
    TMemoryStream stream;
    stream.Write(data, size);
    stream.SetPosition(0);
    TovikIsApngStream(&stream);
    Check(stream.Position() == 0);

    TTovikRawAnimation anim;
    if (TovikDecodeApng(&stream, anim))
        CheckDecodedAnimation(anim);
    else
        Check(anim.Frames.empty());
    return 0;
}
