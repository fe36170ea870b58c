// The raster image reader: PNG, JPEG, GIF, BMP, TIFF and PNM images in memory. PNG is read with
// libpng straight into the picture's own buffer; the other formats with gdk-pixbuf, whose reader
// for the format is named explicitly, so that no other of its readers ever sees the data. The
// format is told by our own look at the first bytes. The picture size is read from the header
// before any reader runs, and an image of more than kRasterMaxPixels pixels is refused without
// being decoded, so that a few bytes cannot ask for gigabytes. gdk-pixbuf is called from a module
// loaded on the first picture that needs it (see Platform.Raster.Pixbuf.h); without the module such
// pictures are not read, after a word on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum TRasterFormat : uint8_t { rfUnknown, rfPng, rfJpeg, rfGif, rfBmp, rfTiff, rfPnm };

// The largest picture the reader decodes (64 Mi pixels, 256 MiB as 8-bit RGBA).
constexpr int64_t kRasterMaxPixels = 67108864;

// What the header tells: the format (rfUnknown when none of the six matches) and the picture size
// (0 x 0 when the header is too short or damaged to tell it).
struct TRasterHeader {
    TRasterFormat Format = rfUnknown;
    int64_t Width = 0;
    int64_t Height = 0;
};

TRasterHeader RasterReadHeader(const uint8_t* data, std::size_t size);

// A decoded picture: 8 bits a channel, Channels 3 (red, green, blue) or 4 (red, green, blue and
// straight alpha), rows top-down, Stride bytes apart. A 16-bit source keeps the high byte of each
// channel.
struct TRasterImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    int32_t Stride = 0;
    std::vector<uint8_t> Pixels;
};

// Rewrites one row of 4-byte pixels (red, green, blue, straight alpha) in place, into whatever
// 4-byte layout the caller wants.
using TRasterRowHook = void (*)(uint8_t* row, std::size_t width);

// Decodes the first picture of the data (the first frame of a GIF). False, with image empty, when
// the format is none of the six, the header shows no size or one over kRasterMaxPixels, or the
// reader reports damaged data (a PNG cut short or with a damaged critical chunk included). With a
// row hook the picture always has 4 channels (a picture without alpha gets alpha 255) and packed
// rows (Stride = Width x 4), and each row goes through the hook once it is complete, while it is
// still in the cache, so that the caller's conversion costs no pass of its own over the picture.
bool RasterReadImage(const uint8_t* data, std::size_t size, TRasterImage& image, TRasterRowHook hook = nullptr);

// Writes a PNG file of the picture into png: rgba holds height rows of width x 4 bytes (red, green,
// blue and straight alpha, 8 bits each), rows top-down, and the file stores it as 8-bit RGBA.
// False, with png empty, when width or height is below 1, the picture has more than
// kRasterMaxPixels pixels, rgba is shorter than the picture or the writer fails. Written with
// libpng.
bool RasterWritePng(const uint8_t* rgba, std::size_t size, int32_t width, int32_t height, std::vector<uint8_t>& png);

// One row of width pixels of a canvas bitmap (premultiplied blue, green, red, alpha bytes) as
// straight red, green, blue, alpha bytes, as PNG files hold them.
void RasterBgraRowToRgba(const uint8_t* bgra, uint8_t* rgba, int32_t width);

// A PNG file of 8-bit RGBA written row by row, top-down, so that a tall picture never needs to be
// held whole: the file's bytes gather in Output as the rows are compressed, for the caller to take
// away between rows. Begin writes the header; each WriteRow takes width x 4 bytes (red, green,
// blue, straight alpha); End writes the rest once height rows were given. Every step answers
// false once the writer failed (a size out of range, a row too many or too few, libpng's error),
// and does nothing more.
class TRasterPngWriter {
public:
    TRasterPngWriter();
    ~TRasterPngWriter();
    TRasterPngWriter(const TRasterPngWriter&) = delete;
    TRasterPngWriter& operator=(const TRasterPngWriter&) = delete;

    bool Begin(int32_t width, int32_t height);
    bool WriteRow(const uint8_t* rgba);
    bool End();

    // The bytes written and not yet taken.
    std::vector<uint8_t> Output;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};
