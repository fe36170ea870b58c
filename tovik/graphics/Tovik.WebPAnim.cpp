#include "Tovik.WebPAnim.h"

#include "Tovik.ImageUtils.h"
#include "Tovik.WebP.h"

#include <cstring>

namespace {

uint32_t Le16(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8);
}
uint32_t Le24(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}
uint32_t Le32(const uint8_t* p) {
    return Le24(p) | (uint32_t(p[3]) << 24);
}

void PutLe24(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
}

void PutLe32(uint8_t* p, uint32_t value) {
    PutLe24(p, value);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// The bytes of a frame with so much data that the still image around it would pass 2^31 bytes.
constexpr int64_t kMaxFrameDataBytes = 2147483618;

// Decodes one frame's image data (its ALPH, VP8 or VP8L chunks) by wrapping it in the smallest
// extended-format still image that libwebp reads: the RIFF header and a VP8X chunk with the alpha
// flag and the frame's size. The frame counts only when it decodes to exactly that size; its
// width x height straight-alpha BGRA pixels are then written at pixels, rows stride bytes apart
// (after a failure those rows may hold part of the frame). still is the working memory for the
// wrapped image, kept from frame to frame.
bool DecodeFrame(const std::vector<uint8_t>& data, int64_t offset, int64_t length, int32_t width, int32_t height,
                 uint8_t* pixels, std::size_t stride, std::vector<uint8_t>& still) {
    if (length <= 0 || width <= 0 || height <= 0 || offset < 0 || offset > int64_t(data.size()) ||
        length > int64_t(data.size()) - offset || length >= kMaxFrameDataBytes)
        return false;
    if (!TovikTryAllocate([&]() { still.resize(std::size_t(length) + 30); }))
        return false;
    uint8_t* p = still.data();
    std::memcpy(p, "RIFF", 4); // NOLINT(bugprone-not-null-terminated-result): a four-byte tag
    PutLe32(p + 4, static_cast<uint32_t>(length + 22));
    std::memcpy(p + 8, "WEBPVP8X", 8); // NOLINT(bugprone-not-null-terminated-result): two tags
    PutLe32(p + 16, 10);
    p[20] = 0x10; // alpha
    std::memset(p + 21, 0, 3);
    PutLe24(p + 24, static_cast<uint32_t>(width - 1));
    PutLe24(p + 27, static_cast<uint32_t>(height - 1));
    std::memcpy(p + 30, data.data() + offset, std::size_t(length));

    return TovikWebPDecodeTo(still.data(), still.size(), width, height, pixels, stride);
}

// The chunk walk over the whole file in memory. It keeps the frames decoded before a damaged or
// unreadable chunk; it fails outright only for an ANMF chunk in a file whose VP8X chunk does not
// announce an animation.
bool DecodeChunks(const std::vector<uint8_t>& data, TTovikRawAnimation& anim) {
    const std::size_t size = data.size();
    if (std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WEBP", 4) != 0)
        return false;
    int32_t canvasWidth = 0, canvasHeight = 0, loopCount = 0;
    bool haveVp8x = false, animated = false, haveCanvas = false;
    std::vector<uint8_t> canvas, frame, still; // frame and still: working memory kept between frames
    TTovikRawAnimFrameArray frames;

    std::size_t offset = 12;
    // offset may stand one past the end after the padding byte of a final odd-sized chunk.
    while (offset <= size && size - offset >= 8) {
        const uint8_t* type = data.data() + offset;
        const uint32_t chunkSize = Le32(type + 4);
        if ((chunkSize & 0x80000000u) != 0 || chunkSize > size - offset - 8)
            break;
        const uint8_t* payload = type + 8;
        if (std::memcmp(type, "VP8X", 4) == 0) {
            if (chunkSize >= 10 && !haveVp8x) {
                haveVp8x = true;
                animated = (payload[0] & 2) != 0;
                canvasWidth = static_cast<int32_t>(Le24(payload + 4)) + 1;
                canvasHeight = static_cast<int32_t>(Le24(payload + 7)) + 1;
            }
        } else if (std::memcmp(type, "ANIM", 4) == 0) {
            if (chunkSize >= 6)
                loopCount = static_cast<int32_t>(Le16(payload + 4));
        } else if (std::memcmp(type, "ANMF", 4) == 0) {
            if (!haveVp8x)
                break;
            if (!animated)
                return false;
            if (chunkSize < 17)
                break;
            const int32_t x = static_cast<int32_t>(Le24(payload)) * 2;
            const int32_t y = static_cast<int32_t>(Le24(payload + 3)) * 2;
            const int32_t width = static_cast<int32_t>(Le24(payload + 6)) + 1;
            const int32_t height = static_cast<int32_t>(Le24(payload + 9)) + 1;
            const int32_t duration = static_cast<int32_t>(Le24(payload + 12));
            const bool dispose = (payload[15] & 1) != 0;
            const bool blend = (payload[15] & 2) == 0;
            if (int64_t(x) + width > canvasWidth || int64_t(y) + height > canvasHeight)
                break;
            if (!haveCanvas && !(haveCanvas = TovikAllocCanvas(canvas, canvasWidth, canvasHeight)))
                break;
            const int64_t frameData = int64_t(payload - data.data()) + 16;
            if (blend) {
                // Drawn over the canvas: decoded apart first.
                const std::size_t frameStride = std::size_t(width) * 4;
                if (!TovikTryAllocate([&]() { frame.resize(frameStride * std::size_t(height)); }) ||
                    !DecodeFrame(data, frameData, int64_t(chunkSize) - 16, width, height, frame.data(), frameStride,
                                 still))
                    break;
                TovikBlendFrameBGRA(canvas, canvasWidth, frame, x, y, width, height, true);
            } else {
                // Replacing its rectangle, transparency included: decoded straight into the canvas.
                // The rectangle lies inside the canvas (checked above).
                const std::size_t canvasStride = std::size_t(canvasWidth) * 4;
                uint8_t* at = canvas.data() + std::size_t(y) * canvasStride + std::size_t(x) * 4;
                if (!DecodeFrame(data, frameData, int64_t(chunkSize) - 16, width, height, at, canvasStride, still))
                    break;
            }
            if (!TovikEmitFrame(canvas, duration, frames))
                break;
            if (dispose)
                TovikClearCanvasRect(canvas, canvasWidth, canvasHeight, x, y, width, height);
        }
        offset += 8 + std::size_t(chunkSize) + (chunkSize & 1);
    }

    if (!animated || frames.empty())
        return false;
    anim.Width = canvasWidth;
    anim.Height = canvasHeight;
    anim.LoopCount = loopCount;
    anim.Frames = std::move(frames);
    return true;
}

} // namespace

bool TovikIsWebPAnimStream(TStream* stream) {
    if (stream == nullptr)
        return false;
    const TStreamPositionGuard guard(*stream);
    uint8_t head[24];
    return stream->ReadExactly(head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WEBPVP8X", 8) == 0 && (head[20] & 2) != 0;
}

bool TovikDecodeWebPAnim(TStream* stream, TTovikRawAnimation& anim) {
    anim = TTovikRawAnimation();
    std::vector<uint8_t> data;
    return stream != nullptr && TovikReadStreamBytes(*stream, data) && data.size() >= 21 && DecodeChunks(data, anim);
}
