#include "Tovik.ImageUtils.h"

#include "Platform.Raster.h"
#include "Tovik.WebP.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

bool TovikDeclaredImageSize(TStream& stream, uint64_t& width, uint64_t& height) {
    // A JPEG's frame header may follow tables and metadata; one found in the first 64 KiB counts.
    uint8_t b[65536];
    std::size_t count;
    {
        TStreamPositionGuard guard(stream);
        count = stream.Read(b, sizeof b);
    }
    const auto le16 = [&b](std::size_t i) { return uint64_t(b[i]) | uint64_t(b[i + 1]) << 8; };
    const auto le24 = [&b, &le16](std::size_t i) { return le16(i) | uint64_t(b[i + 2]) << 16; };
    const auto be16 = [&b](std::size_t i) { return uint64_t(b[i]) << 8 | uint64_t(b[i + 1]); };
    const auto be32 = [&be16](std::size_t i) { return be16(i) << 16 | be16(i + 2); };
    if (count >= 10 && std::memcmp(b, "GIF8", 4) == 0) {
        width = le16(6);
        height = le16(8);
        return true;
    }
    if (count >= 24 && b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
        width = be32(16);
        height = be32(20);
        return true;
    }
    if (count >= 30 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0) {
        if (std::memcmp(b + 12, "VP8X", 4) == 0) {
            width = le24(24) + 1;
            height = le24(27) + 1;
            return true;
        }
        if (std::memcmp(b + 12, "VP8 ", 4) == 0) {
            width = le16(26) & 0x3FFF;
            height = le16(28) & 0x3FFF;
            return true;
        }
        if (std::memcmp(b + 12, "VP8L", 4) == 0) {
            const uint64_t bits = le24(21) | uint64_t(b[24]) << 24;
            width = (bits & 0x3FFF) + 1;
            height = (bits >> 14 & 0x3FFF) + 1;
            return true;
        }
        return false;
    }
    if (count >= 26 && b[0] == 'B' && b[1] == 'M') {
        const auto le32 = [&le16](std::size_t i) { return int32_t(uint32_t(le16(i) | le16(i + 2) << 16)); };
        width = uint64_t(std::abs(int64_t(le32(18))));
        height = uint64_t(std::abs(int64_t(le32(22))));
        return true;
    }
    if (count >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // The markers from the start of the image to the first frame header (SOF0 to SOF15, but
        // not DHT, JPG and DAC, which share their range).
        std::size_t i = 2;
        while (i + 9 < count) {
            if (b[i] != 0xFF)
                return false;
            const uint8_t marker = b[i + 1];
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = be16(i + 5);
                width = be16(i + 7);
                return true;
            }
            i += 2 + be16(i + 2);
        }
    }
    return false;
}

bool TTovikImageBudget::Fits(TStream& stream) const {
    uint64_t width = 0, height = 0;
    if (!TovikDeclaredImageSize(stream, width, height))
        return true;
    return width == 0 || height <= Left() / 4 / width;
}

bool TTovikImageBudget::Charge(uint64_t width, uint64_t height, uint64_t frames) {
    // Saturating: no count of pixels can wrap round to a small one.
    const auto times = [](uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; };
    const uint64_t bytes = times(times(times(width, height), 4), std::max<uint64_t>(frames, 1));
    Bytes = bytes > UINT64_MAX - Bytes ? UINT64_MAX : Bytes + bytes;
    return Bytes <= Limit;
}
