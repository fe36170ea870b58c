// Still WebP images in memory, decoded with libwebp into the canvas's pixel format: blue, green,
// red, alpha with premultiplied alpha, rows top-down, stride width x 4. libwebp is reached through
// its module (Tovik.WebPCodec.h), loaded on the first picture; when it cannot be loaded every
// picture fails to decode, and the reason is said once on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a WebP file image (lossy or lossless, with or without alpha, simple or extended format).
// On success pixels holds width x height x 4 premultiplied bytes and the result is true. Pixels
// empty, width and height 0 and false when data is null, size below 1, the data does not decode,
// or the picture has more than 67,108,864 pixels (refused before anything is decoded).
bool TovikWebPDecode(const void* data, int32_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& pixels);

// Decodes a WebP file image with libwebp straight into pixels, which becomes width x height x 4
// bytes of straight-alpha BGRA; libwebp writes into that buffer, so the picture is held only once.
// False, with pixels empty, when the data does not decode to exactly width x height pixels or the
// memory is not there.
bool TovikWebPDecodeInto(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                         std::vector<uint8_t>& pixels);
// The same into a picture that the caller holds: width x height straight-alpha BGRA pixels written
// at pixels, rows stride bytes apart. False when the data does not decode to exactly width x height
// pixels; the rows may then hold part of a picture.
bool TovikWebPDecodeTo(const uint8_t* data, std::size_t size, int32_t width, int32_t height, uint8_t* pixels,
                       std::size_t stride);

// Turns straight-alpha BGRA pixels into premultiplied ones in place: alpha 0 clears the colours,
// alpha 255 keeps them, anything else turns each colour c into (c x alpha + 127) / 255.
void TovikPremultiplyBGRA(uint8_t* pixels, std::size_t pixelCount);
