// Fuzzes the still-picture path for PNG: the raster reader's libpng decode (chunk walk, IHDR
// sizes, palettes and transparency, bit depths, interlacing, data cut short) and the row-by-row
// conversion into the canvas's format. Any input that does not start with the PNG signature gets
// one in front, so that every input reaches libpng.
//
// It defends against crashes, hangs and runaway memory, and checks what the decoder promises: a
// decoded picture has width x height x 4 bytes with no colour above its alpha; a failed one leaves
// nothing behind. Pictures over 4 Mi pixels are skipped by their IHDR: the size limit is pinned by
// the unit tests, and decoding such pictures would only slow the fuzzer down.
#include "FuzzSupport.h"
#include "Tovik.ImageUtils.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

class TBytesView : public TCustomMemoryStream {
public:
    explicit TBytesView(const std::vector<uint8_t>& bytes) { SetPointer(bytes.data(), bytes.size()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1048576)
        return 0;
    std::vector<uint8_t> file;
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        file.assign(kSignature, kSignature + 8);
    file.insert(file.end(), data, data + size);
    if (file.size() >= 24) {
        const auto be32 = [&file](std::size_t at) {
            return uint64_t(file[at]) << 24 | uint64_t(file[at + 1]) << 16 | uint64_t(file[at + 2]) << 8 | file[at + 3];
        };
        if (be32(16) * be32(20) > 4194304)
            return 0;
    }

    TBytesView stream(file);
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, stride = 0;
    if (TovikDecodeRasterStream(&stream, pixels, width, height, stride)) {
        Check(width > 0 && height > 0 && stride == width * 4);
        Check(pixels.size() == std::size_t(width) * std::size_t(height) * 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            Check(pixels[i] <= pixels[i + 3] && pixels[i + 1] <= pixels[i + 3] && pixels[i + 2] <= pixels[i + 3]);
    } else {
        Check(pixels.empty() && width == 0 && height == 0 && stride == 0);
    }
    return 0;
}
