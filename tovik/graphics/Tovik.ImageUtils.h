// Bitmap data from any raster stream in the canvas's pixel format (blue, green, red, alpha with
// premultiplied alpha, rows top-down): WebP, told by its signature, through the WebP decoder, and
// PNG, JPEG, GIF, BMP, TIFF and PNM through the raster image reader, which picks the format from
// the data. Also the whole-stream read and the out-of-memory guard that the image decoders share,
// the image size a header declares, and the budget of decoded pixels that the images of one page
// share.
#pragma once

#include "Platform.Stream.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

// Streams of this many bytes or more are not read into memory (the decoders count in 32 bits).
constexpr uint64_t kTovikMaxImageStreamBytes = 2147483648;

// Runs work, which allocates, and gives its result (true for work that returns nothing); false when
// memory ran out (std::bad_alloc), which a decoder reports as data it cannot decode rather than
// raising. Whatever work changed before the allocation failed stays changed.
template <typename TWork>
bool TovikTryAllocate(TWork&& work) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<TWork>>) {
            work();
            return true;
        } else {
            return work();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads the bytes from the stream's position to its end into bytes and puts the position back.
// False, with bytes empty, when there are kTovikMaxImageStreamBytes or more, when the stream ends
// early or raises (a stream that cannot tell its size or seek), or when the memory is not there.
bool TovikReadStreamBytes(TStream& stream, std::vector<uint8_t>& bytes);

// Decodes the still image the stream holds from its beginning. On success pixels holds height rows
// of stride (width x 4) bytes. A WebP that does not decode is tried with the raster reader too. A
// null or empty stream, data that no reader recognises, damaged data, a picture of more than
// 67,108,864 pixels or a stream that raises give false with pixels empty and the sizes 0. A memory
// stream is decoded where it lies, and the decoders write into the buffer that pixels takes over,
// so the picture is held once.
bool TovikDecodeRasterStream(TStream* stream, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                             int32_t& stride);

// The pixel size that the image's header declares: GIF, PNG (and APNG), WebP, BMP and JPEG; false
// for any other data or a header cut short. Reads from the stream's position and goes back there.
bool TovikDeclaredImageSize(TStream& stream, uint64_t& width, uint64_t& height);

// The decoded pixel bytes that the images of one page may make together: 64 Mi pixels.
inline constexpr uint64_t kTovikDecodedImageBudget = uint64_t(256) << 20;

// The decoded pixel bytes (4 a pixel, every frame of an animation counted) that the images of a
// page may make together: a budget for their memory and for the work of decoding them. Everything
// that decodes images for the page counts in it: the page's own images, CSS images, list markers
// and animations, and the images of its SVG pictures. An image past it is not loaded and shows as
// missing. An image whose header declares a size past what is left is refused before it is
// decoded; one whose size shows only once it is decoded is counted then and dropped again when it
// passes the budget (its bytes stay counted).
struct TTovikImageBudget {
    uint64_t Limit = kTovikDecodedImageBudget;
    uint64_t Bytes = 0; // counted so far

    // What is left of the budget.
    uint64_t Left() const { return Limit - std::min(Limit, Bytes); }
    // Whether the image in the stream may be decoded: false when its header declares more pixels
    // than are left (an image whose size the header does not tell passes). The stream's position is
    // kept.
    bool Fits(TStream& stream) const;
    // Counts an image of that many pixels; false when the images now pass the budget.
    bool Charge(uint64_t width, uint64_t height, uint64_t frames = 1);
};
