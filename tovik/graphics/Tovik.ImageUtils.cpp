#include "Tovik.ImageUtils.h"

#include "Platform.Raster.h"
#include "Tovik.WebP.h"

#include <cstring>
#include <new>

namespace {

// The bytes of the stream from position 0: a memory stream's own block where it lies, any other
// stream read whole into storage. False when there are none, when there are
// kTovikMaxImageStreamBytes or more, or when they cannot be read.
bool StreamBytes(TStream& stream, std::vector<uint8_t>& storage, const uint8_t*& data, std::size_t& size) {
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        data = memory->Memory();
        size = static_cast<std::size_t>(memory->Size());
        return size > 0 && size < kTovikMaxImageStreamBytes;
    }
    stream.SetPosition(0);
    if (!TovikReadStreamBytes(stream, storage) || storage.empty())
        return false;
    data = storage.data();
    size = storage.size();
    return true;
}

// The reader hands over 8 bits a channel (a 16-bit source keeps each channel's high byte), so this
// is the whole conversion of a row of red, green, blue and straight alpha into the canvas's format:
// each colour c becomes c x alpha / 255, truncated, so alpha 0 gives (0, 0, 0, 0) and alpha 255 the
// colours as they are. It runs on each row as the reader completes it, in place.
void ConvertRawRowToBGRA(uint8_t* row, std::size_t width) {
    for (uint8_t* p = row; p < row + width * 4; p += 4) {
        const unsigned alpha = p[3];
        const unsigned red = p[0];
        p[0] = static_cast<uint8_t>(p[2] * alpha / 255);
        p[1] = static_cast<uint8_t>(p[1] * alpha / 255);
        p[2] = static_cast<uint8_t>(red * alpha / 255);
    }
}

// A WebP by its signature, and (also after a WebP that does not decode) the raster reader. Either
// decodes into the buffer that becomes pixels, so the picture is held once.
bool DecodeStream(TStream& stream, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height) {
    std::vector<uint8_t> storage;
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    if (stream.Size() == 0 || !StreamBytes(stream, storage, data, size))
        return false;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0 &&
        TovikWebPDecode(data, static_cast<int32_t>(size), width, height, pixels))
        return true;
    TRasterImage image;
    if (!RasterReadImage(data, size, image, ConvertRawRowToBGRA))
        return false;
    pixels = std::move(image.Pixels);
    width = image.Width;
    height = image.Height;
    return true;
}

} // namespace

bool TovikReadStreamBytes(TStream& stream, std::vector<uint8_t>& bytes) {
    bytes.clear();
    bool ok = false;
    try {
        const TStreamPositionGuard guard(stream);
        const uint64_t start = stream.Position();
        const uint64_t size = stream.Size();
        if (size > start && size - start < kTovikMaxImageStreamBytes)
            ok = TovikTryAllocate([&]() { bytes.resize(size - start); }) &&
                 stream.ReadExactly(bytes.data(), bytes.size());
        else
            ok = size == start;
    } catch (const EStreamError&) {
        ok = false;
    }
    if (!ok)
        bytes.clear();
    return ok;
}

bool TovikDecodeRasterStream(TStream* stream, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                             int32_t& stride) {
    pixels.clear();
    width = height = stride = 0;
    bool decoded = false;
    try {
        decoded = stream != nullptr && TovikTryAllocate([&]() { return DecodeStream(*stream, pixels, width, height); });
    } catch (const EStreamError&) {
        decoded = false;
    }
    if (!decoded || pixels.empty()) {
        std::vector<uint8_t>().swap(pixels);
        width = height = 0;
        return false;
    }
    stride = width * 4;
    return true;
}
