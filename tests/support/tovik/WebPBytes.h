// WebP data for tests, made with libwebp's encoder: stills (lossless, so that pixels come back
// exactly, or lossy with alpha), the image chunks of a still (what an animation frame carries),
// and animated files put together chunk by chunk, so that a test can give each field any value,
// damaged ones included.
#pragma once

#include "Platform.Stream.h"

#include <cstdint>
#include <string_view>
#include <vector>

using TBytes = std::vector<uint8_t>;

// One straight-alpha pixel, written in the order blue, green, red, alpha.
struct TBgra {
    uint8_t B, G, R, A;
};

// width x height pixels, rows top-down.
TBytes BgraPixels(const std::vector<TBgra>& pixels);

// A still WebP file of the BGRA picture: lossless (exact, colours under full transparency kept)
// or lossy at the highest quality (alpha kept lossless).
TBytes EncodeWebP(const TBytes& bgra, int width, int height, bool lossless = true);

// The image chunks (ALPH, VP8, VP8L) of a still WebP file, as an ANMF chunk carries them.
TBytes WebPImageChunks(const TBytes& file);

// A RIFF/WEBP file built chunk by chunk; the RIFF size is filled in by Bytes().
class TWebPFile {
public:
    // Any chunk; an odd-sized payload gets its padding byte.
    TWebPFile& Chunk(std::string_view type, const TBytes& payload);
    // Bytes as they are, with no chunk header of their own.
    TWebPFile& Raw(const TBytes& bytes);
    // VP8X with the animation flag (and the alpha flag) and the canvas size.
    TWebPFile& Vp8x(int canvasWidth, int canvasHeight, bool animated = true);
    TWebPFile& Anim(int loopCount);
    // ANMF: x and y are written halved, as the format stores them. Flags: 1 = dispose to background,
    // 2 = do not blend.
    TWebPFile& Frame(int x, int y, int width, int height, int duration, uint8_t flags, const TBytes& imageChunks);
    // A frame of solid BGRA colour, encoded lossless.
    TWebPFile& SolidFrame(int x, int y, int width, int height, int duration, uint8_t flags, TBgra colour);

    TBytes Bytes() const;

private:
    TBytes m_chunks;
};

// A memory stream holding the bytes, at position 0.
class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const TBytes& bytes);
};
