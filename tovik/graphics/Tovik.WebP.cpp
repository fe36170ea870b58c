#include "Tovik.WebP.h"

#include "Tovik.AnimatedImage.h"

#include <webp/decode.h>

#include <memory>
#include <new>

void TovikPremultiplyBGRA(uint8_t* pixels, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        uint8_t* p = pixels + i * 4;
        const unsigned alpha = p[3];
        if (alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            p[c] = alpha == 0 ? 0 : static_cast<uint8_t>((p[c] * alpha + 127) / 255);
    }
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
    int infoWidth = 0, infoHeight = 0;
    if (!WebPGetInfo(bytes, static_cast<std::size_t>(size), &infoWidth, &infoHeight) ||
        int64_t(infoWidth) * infoHeight > kTovikMaxCanvasPixels)
        return false;

    int w = 0, h = 0;
    const std::unique_ptr<uint8_t, decltype(&WebPFree)> decoded(
        WebPDecodeBGRA(bytes, static_cast<std::size_t>(size), &w, &h), &WebPFree);
    if (!decoded || w < 1 || h < 1)
        return false;
    const std::size_t count = std::size_t(w) * std::size_t(h);
    try {
        pixels.assign(decoded.get(), decoded.get() + count * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TovikPremultiplyBGRA(pixels.data(), count);
    width = w;
    height = h;
    return true;
}
