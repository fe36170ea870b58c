/*
 * Checks the raster reader and writer against each other and against hand-made bytes. Small
 * headers in several formats test what can be told without decoding; pictures written as PNG are
 * read back and compared byte for byte; damaged or oversized input must be refused with the output
 * emptied. One test looks below the pixels: it takes the PNG file apart with zlib to see which
 * filter the writer chose for each row. Noise comes from a fixed seed, so each run sees the same
 * bytes.
 */
#include "Platform.Raster.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using TBytes = std::vector<uint8_t>;

TBytes Bytes(const std::string& text) {
    return TBytes(text.begin(), text.end());
}

TEST(RasterReadHeader, TellsFormatAndSizeFromTheFirstBytes) {
    // A recognised format is reported even when the size cannot be read, and then the missing
    // sizes are 0. The s suffix keeps zero bytes inside a literal; without it the string would end
    // at the first one. PNG sizes are big-endian, so 02 80 is 640. A JPEG frame gives the height
    // first: 00 f0 is 240, then 01 40 is 320. The BMP height fe ff ff ff is -2, which marks rows
    // stored top-down and is reported as 2.
    const struct {
        const char* name;
        std::string bytes;
        TRasterFormat format;
        int64_t width, height;
    } cases[] = {
        {"png", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x80\0\0\x01\xe0"s, rfPng, 640, 480},
        {"png cut before its size", "\x89PNG\r\n\x1a\n", rfPng, 0, 0},
        {"jpeg, fill byte and segments before the frame",
         "\xff\xd8\xff\xff\xe0\0\x04..\xff\xc0\0\x11\x08\0\xf0\x01\x40"s, rfJpeg, 320, 240},
        {"jpeg scan before any frame", "\xff\xd8\xff\xda\0\x04..\xff\xc0\0\x11\x08\0\xf0\x01\x40"s, rfJpeg, 0, 0},
        {"gif", "GIF89a\x05\0\x03\0"s, rfGif, 5, 3},
        {"gif87a cut", "GIF87a\x05", rfGif, 0, 0},
        {"bmp, rows top-down", "BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0\x04\0\0\0\xfe\xff\xff\xff"s, rfBmp, 4, 2},
        {"bmp core header", "BM\0\0\0\0\0\0\0\0\0\0\0\0\x0c\0\0\0\x06\0\x07\0\0\0\0\0"s, rfBmp, 6, 7},
        {"tiff, little-endian",
         "II*\0\x08\0\0\0\x02\0\0\x01\x03\0\x01\0\0\0\x07\0\0\0\x01\x01\x04\0\x01\0\0\0\x09\0\0\0"s, rfTiff, 7, 9},
        {"tiff, big-endian, directory past the end", "MM\0*\0\0\x10\0"s, rfTiff, 0, 0},
        {"pnm with a comment", "P6 # made by hand\n 12\t34\n255\n", rfPnm, 12, 34},
        {"pnm without a height", "P5\n12", rfPnm, 12, 0},
        {"not an image", "hello", rfUnknown, 0, 0},
        {"no pnm kind 7", "P7 1 1", rfUnknown, 0, 0},
        {"pnm magic without a separator", "P61 1", rfUnknown, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes bytes = Bytes(c.bytes);
        const TRasterHeader header = RasterReadHeader(bytes.data(), bytes.size());
        EXPECT_EQ(header.Format, c.format);
        EXPECT_EQ(header.Width, c.width);
        EXPECT_EQ(header.Height, c.height);
    }
    // A null pointer gives an unknown format even when the stated size is not 0.
    EXPECT_EQ(RasterReadHeader(nullptr, 10).Format, rfUnknown);
}

TEST(RasterReadImage, ReadsWhatTheWriterWrote) {
    // 3 x 2 pixels, red, green, blue and straight alpha, one of them fully transparent.
    const TBytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 255};
    TBytes png;
    ASSERT_TRUE(RasterWritePng(rgba.data(), rgba.size(), 3, 2, png));
    TRasterImage image;
    ASSERT_TRUE(RasterReadImage(png.data(), png.size(), image));
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.Channels, 4);
    // Rows are packed without padding: 3 pixels of 4 bytes make 12.
    EXPECT_EQ(image.Stride, 12);
    // The colour under zero alpha (0, 0, 255, 0) must survive too, which it would not if the
    // pixels were premultiplied on the way.
    EXPECT_EQ(image.Pixels, rgba);

    // A picture without alpha comes back with three channels.
    const TBytes pnm = Bytes("P6\n2 1\n255\n\x01\x02\x03\xfd\xfe\xff"s);
    // The same image object is used again, so this read must replace the size, channels and pixels
    // of the one before.
    ASSERT_TRUE(RasterReadImage(pnm.data(), pnm.size(), image));
    EXPECT_EQ(image.Channels, 3);
    EXPECT_EQ(image.Stride, 6);
    EXPECT_EQ(image.Pixels, (TBytes{1, 2, 3, 0xfd, 0xfe, 0xff}));
}

TEST(RasterReadImage, RefusesUnknownHugeAndCutPictures) {
    TBytes rgba(64 * 64 * 4);
    uint32_t noise = 1;
    for (uint8_t& byte : rgba) { // noise compresses badly, so that the cut falls inside the rows
        noise = noise * 1103515245u + 12345u;
        // The upper bits are taken because the low bits of such a generator repeat after a short
        // period, which would compress well.
        byte = uint8_t(noise >> 16);
    }
    TBytes png;
    ASSERT_TRUE(RasterWritePng(rgba.data(), rgba.size(), 64, 64, png));
    const TBytes cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));

    // 8193 x 8193 pixels is just over the limit; the header alone tells it.
    TBytes huge = png;
    // In a PNG file the width stands at byte 16 and the height at byte 20, after the 8-byte
    // signature and the length and type of the IHDR chunk. Both become 00 00 20 01, which is 8193.
    for (const std::size_t at : {16u, 20u}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = 0x20;
        huge[at + 3] = 0x01;
    }
    const TBytes text = Bytes("not a picture");
    const TBytes pnmWithoutPixels = Bytes("P6\n2 1\n255\n");
    for (const TBytes& bytes : {cut, huge, text, pnmWithoutPixels}) {
        TRasterImage image;
        // A width other than 0 beforehand shows that a failed read resets the image and does not
        // merely leave it alone.
        image.Width = 1;
        EXPECT_FALSE(RasterReadImage(bytes.data(), bytes.size(), image));
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Pixels.empty());
    }
}

TEST(RasterWritePng, PicturesThatCompressBadlyAreWrittenWhole) {
    // Noise hardly shrinks, so the output is about as large as the pixels: 1024 bytes for side 16
    // and 262144 for side 256. The writer must cope with both without losing the end of the file.
    for (const int32_t side : {16, 256}) {
        SCOPED_TRACE(side);
        TBytes rgba(std::size_t(side) * side * 4);
        uint32_t noise = 7;
        for (uint8_t& byte : rgba) {
            noise = noise * 1103515245u + 12345u;
            byte = uint8_t(noise >> 16);
        }
        TBytes png;
        ASSERT_TRUE(RasterWritePng(rgba.data(), rgba.size(), side, side, png));
        TRasterImage image;
        ASSERT_TRUE(RasterReadImage(png.data(), png.size(), image));
        EXPECT_EQ(image.Width, side);
        EXPECT_EQ(image.Pixels, rgba);
    }
}

// The filter type byte that starts each row of a PNG file (its IDAT chunks inflated).
TBytes RowFilters(const TBytes& png, int32_t width, int32_t height) {
    TBytes compressed;
    // Chunks follow the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data and a
    // 4-byte checksum; the length counts the data alone, hence the step of length + 12.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | std::size_t(png[at + 3]);
        // The IDAT chunks are pieces of a single zlib stream, so their data must be joined in file
        // order before it can be inflated.
        if (std::string(png.begin() + std::ptrdiff_t(at) + 4, png.begin() + std::ptrdiff_t(at) + 8) == "IDAT")
            compressed.insert(compressed.end(), png.begin() + std::ptrdiff_t(at) + 8,
                              png.begin() + std::ptrdiff_t(at + 8 + length));
        at += length + 12;
    }
    // One filter byte goes before the pixels of each row, so 32 pixels take 129 bytes. This holds
    // only for 8-bit RGBA without interlacing.
    const std::size_t rowBytes = std::size_t(width) * 4 + 1;
    TBytes rows(rowBytes * std::size_t(height));
    // uncompress takes the room in size and puts the inflated length there. A stream of any other
    // length than expected gives an empty result, which the caller's check of the row count
    // catches.
    uLongf size = uLongf(rows.size());
    if (uncompress(rows.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK || size != rows.size())
        return {};
    TBytes filters;
    for (int32_t row = 0; row < height; ++row)
        filters.push_back(rows[std::size_t(row) * rowBytes]);
    return filters;
}

// Rows that mostly repeat their left neighbours (a page's text and margins) are stored unfiltered,
// rows whose pixels all differ (a photograph, a gradient) with the Paeth filter; the picture reads
// back as written either way.
TEST(RasterWritePng, FiltersEachRowByWhatItHolds) {
    constexpr int32_t kWidth = 32;
    // After the first row, the order covers each change between the two kinds of row and each kind
    // following itself, so a choice carried over from the row above would show.
    const bool flat[] = {false, true, true, false, false, true, false};
    constexpr int32_t kHeight = int32_t(std::size(flat));
    TBytes rgba;
    for (int32_t row = 0; row < kHeight; ++row)
        for (int32_t col = 0; col < kWidth; ++col) {
            if (flat[row]) {
                // Only columns 10 and 13 differ from their left neighbour; the other 29 pixels
                // that have one repeat it.
                const uint8_t grey = col >= 10 && col < 13 ? 0 : 255; // a dot of text on white
                rgba.insert(rgba.end(), {grey, grey, grey, 255});
            } else {
                // Red rises by 7 and green falls by 5 with each column, without wrapping within 32
                // columns, so no pixel equals its left neighbour.
                rgba.insert(rgba.end(), {uint8_t(col * 7 + row), uint8_t(200 - col * 5), uint8_t(row * 30), 255});
            }
        }
    TBytes png;
    ASSERT_TRUE(RasterWritePng(rgba.data(), rgba.size(), kWidth, kHeight, png));
    TRasterImage image;
    ASSERT_TRUE(RasterReadImage(png.data(), png.size(), image));
    EXPECT_EQ(image.Pixels, rgba);
    const TBytes filters = RowFilters(png, kWidth, kHeight);
    ASSERT_EQ(filters.size(), std::size_t(kHeight));
    // The first row is libpng's choice; then 0 is no filter, 4 Paeth.
    EXPECT_EQ(TBytes(filters.begin() + 1, filters.end()), (TBytes{0, 0, 4, 4, 0, 4}));
}

TEST(RasterWritePng, RefusesWhatItCannotWrite) {
    const TBytes rgba(16, 0x80);
    // Old content in the output shows that a refused call empties it.
    TBytes png = {1, 2, 3};
    // 16 bytes are exactly 2 x 2 pixels of 4 bytes, so the null pointer is the only reason to
    // refuse here.
    EXPECT_FALSE(RasterWritePng(nullptr, 16, 2, 2, png));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(RasterWritePng(rgba.data(), rgba.size(), 0, 2, png));
    EXPECT_FALSE(RasterWritePng(rgba.data(), rgba.size(), 2, -1, png));
    EXPECT_FALSE(RasterWritePng(rgba.data(), rgba.size() - 1, 2, 2, png)); // one byte short
    EXPECT_FALSE(RasterWritePng(rgba.data(), rgba.size(), 8193, 8193, png));
    EXPECT_TRUE(png.empty());
}

} // namespace
