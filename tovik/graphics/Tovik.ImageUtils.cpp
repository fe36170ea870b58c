#include "Tovik.ImageUtils.h"

#include "Platform.Raster.h"
#include "Tovik.WebP.h"

#include <cstring>
#include <new>

namespace {

// A WebP stream: a memory stream is decoded where it lies, any other stream is read whole first.
bool DecodeWebP(TStream& stream, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t& stride) {
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        if (memory->Size() >= kTovikMaxImageStreamBytes ||
            !TovikWebPDecode(memory->Memory(), static_cast<int32_t>(memory->Size()), width, height, pixels))
            return false;
    } else {
        std::vector<uint8_t> bytes;
        stream.SetPosition(0);
        if (!TovikReadStreamBytes(stream, bytes) ||
            !TovikWebPDecode(bytes.data(), static_cast<int32_t>(bytes.size()), width, height, pixels))
            return false;
    }
    stride = width * 4;
    return true;
}

// The reader hands over 8 bits a channel (a 16-bit source keeps each channel's high byte), so this
// is the whole conversion: alpha 0 gives (0, 0, 0, 0), alpha 255 the colours as they are, anything
// else each colour c as c x alpha / 255, truncated. Nothing (pixels empty) for an empty picture.
void ConvertRawImageToBGRA(const TRasterImage& image, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                           int32_t& stride) {
    if (image.Width < 1 || image.Height < 1 || (image.Channels != 3 && image.Channels != 4))
        return;
    pixels.resize(std::size_t(image.Width) * std::size_t(image.Height) * 4);
    uint8_t* out = pixels.data();
    for (int32_t y = 0; y < image.Height; ++y) {
        const uint8_t* in = image.Pixels.data() + std::size_t(y) * image.Stride;
        for (int32_t x = 0; x < image.Width; ++x, in += image.Channels, out += 4) {
            const unsigned a = image.Channels == 4 ? in[3] : 255;
            if (a == 0) {
                std::memset(out, 0, 4);
            } else {
                out[0] = static_cast<uint8_t>(in[2] * a / 255);
                out[1] = static_cast<uint8_t>(in[1] * a / 255);
                out[2] = static_cast<uint8_t>(in[0] * a / 255);
                out[3] = static_cast<uint8_t>(a);
            }
        }
    }
    width = image.Width;
    height = image.Height;
    stride = image.Width * 4;
}

} // namespace

bool TovikReadStreamBytes(TStream& stream, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint64_t start = 0;
    bool ok = false;
    try {
        start = stream.Position();
        const uint64_t size = stream.Size();
        if (size > start && size - start < kTovikMaxImageStreamBytes) {
            bytes.resize(size - start);
            ok = stream.ReadExactly(bytes.data(), bytes.size());
        } else {
            ok = size == start;
        }
        stream.SetPosition(start);
    } catch (const EStreamError&) {
        ok = false;
    } catch (const std::bad_alloc&) {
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
    if (stream == nullptr)
        return false;
    try {
        if (stream->Size() == 0)
            return false;
        stream->SetPosition(0);
        uint8_t head[12];
        if (stream->ReadExactly(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
            std::memcmp(head + 8, "WEBP", 4) == 0 && DecodeWebP(*stream, pixels, width, height, stride))
            return true;
        stream->SetPosition(0);
        std::vector<uint8_t> bytes;
        TRasterImage image;
        if (TovikReadStreamBytes(*stream, bytes) && RasterReadImage(bytes.data(), bytes.size(), image))
            ConvertRawImageToBGRA(image, pixels, width, height, stride);
    } catch (const EStreamError&) {
    } catch (const std::bad_alloc&) {
    }
    if (pixels.empty()) {
        width = height = stride = 0;
        return false;
    }
    return true;
}
