// The WebP decoder on libwebp, built as a module of its own (webp/, libtovik_webp.so) that the
// WebP reader loads on the first WebP picture it meets: a program that draws no WebP picture never
// maps libwebp.
#pragma once

#include <cstddef>
#include <cstdint>

// The module's entry, a table of its functions under the name kTovikWebPCodecEntry.
struct TTovikWebPCodec {
    // Whether data holds a WebP picture's header, with the picture's size; libwebp's WebPGetInfo.
    bool (*Info)(const uint8_t* data, std::size_t size, int32_t& width, int32_t& height);
    // Decodes data into width x height straight-alpha BGRA pixels at pixels, rows stride bytes apart
    // (stride at least width x 4); false when the data does not decode to exactly that size, and the
    // rows may then hold part of a picture.
    bool (*DecodeTo)(const uint8_t* data, std::size_t size, int32_t width, int32_t height, uint8_t* pixels,
                     std::size_t stride);
};
constexpr const char* kTovikWebPCodecEntry = "TovikWebPCodec";
