#include "Tovik.WebP.h"

#include "Platform.Module.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ImageUtils.h"
#include "Tovik.WebPCodec.h"

#include <bit>
#include <cstring>

namespace {

// libwebp's functions, from the module loaded on the first WebP picture; null when it cannot be
// loaded (said on standard error once), and every WebP picture then fails to decode.
const TTovikWebPCodec* WebPCodec() {
    static const auto* const g_codec = static_cast<const TTovikWebPCodec*>(
        PlatformModuleEntry(TOVIK_WEBP_MODULE_NAME, TOVIK_WEBP_MODULE_PATH, kTovikWebPCodecEntry));
    return g_codec;
}

} // namespace

void TovikPremultiplyBGRA(uint8_t* pixels, std::size_t pixelCount) {
    static_assert(std::endian::native == std::endian::little, "the pixel words below are read little-endian");
    // Blue and red are worked on together in the two halves of one 32-bit word: c x alpha + 127
    // stays below 65,536 in each half, and for such an x, x / 255 is (x + 1 + (x >> 8)) >> 8, so no
    // carry crosses between the halves. Alpha 0 comes out as 0 from the same sums.
    for (uint8_t* p = pixels; p < pixels + pixelCount * 4; p += 4) {
        const uint32_t alpha = p[3];
        if (alpha == 255)
            continue;
        uint32_t pixel;
        std::memcpy(&pixel, p, 4);
        uint32_t blueRed = (pixel & 0x00FF00FFu) * alpha + 0x007F007Fu;
        blueRed = ((blueRed + 0x00010001u + ((blueRed >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        uint32_t green = ((pixel >> 8) & 0xFFu) * alpha + 0x7Fu;
        green = ((green + 1 + (green >> 8)) >> 8) & 0xFFu;
        pixel = blueRed | (green << 8) | (alpha << 24);
        std::memcpy(p, &pixel, 4);
    }
}

bool TovikWebPDecodeTo(const uint8_t* data, std::size_t size, int32_t width, int32_t height, uint8_t* pixels,
                       std::size_t stride) {
    const TTovikWebPCodec* codec = WebPCodec();
    return codec != nullptr && codec->DecodeTo(data, size, width, height, pixels, stride);
}

bool TovikWebPDecodeInto(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                         std::vector<uint8_t>& pixels) {
    pixels.clear();
    if (width < 1 || height < 1)
        return false;
    const std::size_t stride = std::size_t(width) * 4;
    if (!TovikTryAllocate([&]() { pixels.resize(stride * std::size_t(height)); }))
        return false;
    if (TovikWebPDecodeTo(data, size, width, height, pixels.data(), stride))
        return true;
    std::vector<uint8_t>().swap(pixels);
    return false;
}

bool TovikWebPDecode(const void* data, int32_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels) {
    pixels.clear();
    width = 0;
    height = 0;
    if (data == nullptr || size < 1)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A few header bytes can claim a 16383 x 16383 picture; such sizes are refused before libwebp
    // allocates for them.
    const TTovikWebPCodec* codec = WebPCodec();
    int32_t infoWidth = 0, infoHeight = 0;
    if (codec == nullptr || !codec->Info(bytes, static_cast<std::size_t>(size), infoWidth, infoHeight) ||
        int64_t(infoWidth) * infoHeight > kTovikMaxCanvasPixels)
        return false;

    if (!TovikWebPDecodeInto(bytes, static_cast<std::size_t>(size), infoWidth, infoHeight, pixels))
        return false;
    TovikPremultiplyBGRA(pixels.data(), std::size_t(infoWidth) * std::size_t(infoHeight));
    width = infoWidth;
    height = infoHeight;
    return true;
}
