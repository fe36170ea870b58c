#include "Platform.Raster.h"

#include <png.h>

bool RasterWritePng(const uint8_t* rgba, std::size_t size, int32_t width, int32_t height, std::vector<uint8_t>& png) {
    png.clear();
    if (rgba == nullptr || width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels ||
        size < std::size_t(width) * std::size_t(height) * 4)
        return false;
    // One pass into a buffer guessed from the picture's size, which fits a page or a drawing (they
    // compress well); a picture that needs more is written again into a buffer of the size the
    // first pass reported.
    const std::size_t guess = std::size_t(width) * std::size_t(height) / 2 + 65536;
    png_alloc_size_t length = guess;
    for (int pass = 0; pass < 2; ++pass) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        const png_alloc_size_t room = length;
        png.resize(room);
        if (png_image_write_to_memory(&image, png.data(), &length, 0, rgba, 0, nullptr)) {
            png.resize(length);
            return true;
        }
        png_image_free(&image);
        // A failure that is not a lack of room ends it.
        if (length <= room)
            break;
    }
    png.clear();
    return false;
}
