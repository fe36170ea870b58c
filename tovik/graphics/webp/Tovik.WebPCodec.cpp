// The module that decodes WebP pictures with libwebp.
#include "Tovik.WebPCodec.h"

#include <webp/decode.h>

namespace {

// Only the header is parsed; on failure width and height keep the caller's values.
bool Info(const uint8_t* data, std::size_t size, int32_t& width, int32_t& height) {
    int infoWidth = 0, infoHeight = 0;
    if (WebPGetInfo(data, size, &infoWidth, &infoHeight) == 0)
        return false;
    width = infoWidth;
    height = infoHeight;
    return true;
}

bool DecodeTo(const uint8_t* data, std::size_t size, int32_t width, int32_t height, uint8_t* pixels,
              std::size_t stride) {
    WebPDecoderConfig config;
    // Height below 1 must be refused here, since height - 1 would wrap around in the unsigned size
    // below.
    if (width < 1 || height < 1 || stride < std::size_t(width) * 4 || !WebPInitDecoderConfig(&config))
        return false;
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    // The last row needs no padding after its pixels: width 3, height 2 and stride 16 give 16 + 12
    // = 28 bytes.
    config.output.u.RGBA.size = stride * std::size_t(height - 1) + std::size_t(width) * 4;
    // The buffer is the caller's: WebPFreeDecBuffer releases only what libwebp allocated itself.
    const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK && config.output.width == width &&
                         config.output.height == height;
    WebPFreeDecBuffer(&config.output);
    return decoded;
}

} // namespace

// C linkage keeps the exported symbol unmangled, so it matches the string kTovikWebPCodecEntry;
// the initialisers follow the table's field order.
extern "C" __attribute__((visibility("default"))) const TTovikWebPCodec TovikWebPCodec{&Info, &DecodeTo};
