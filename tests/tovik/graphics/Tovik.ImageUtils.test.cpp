/*
 * Feeds small image files to the raster decoder and compares what comes back with premultiplied
 * BGRA rows worked out by hand. The files are made in memory by a WebP encoder, by gdk-pixbuf or
 * by libpng, or are spelled out byte by byte. DecodeBytes wraps a file in a stream and
 * DecodeStream runs the decoder on it, gathering the result and all its outputs in one TDecoded
 * for the tests to check. The refusal test cuts or damages such files and expects cleared outputs,
 * and the last test covers reading the rest of a stream without moving it.
 */
#include "Tovik.ImageUtils.h"
#include "WebPBytes.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The -1 defaults are values that neither outcome should leave behind: success gives real
// dimensions and refusal is expected to give 0, so an output the decoder never wrote shows up.
struct TDecoded {
    bool ok = false;
    std::vector<uint8_t> pixels;
    int32_t width = -1, height = -1, stride = -1;
};

TDecoded DecodeStream(TStream* stream) {
    TDecoded d;
    // Stale contents on purpose: a successful decode must replace them rather than append, and a
    // refused one must empty the vector.
    d.pixels = {1, 2, 3};
    d.ok = TovikDecodeRasterStream(stream, d.pixels, d.width, d.height, d.stride);
    return d;
}

TDecoded DecodeBytes(const TBytes& bytes) {
    TBytesStream stream(bytes);
    return DecodeStream(&stream);
}

// GLib's objects and buffers, owned from the line that makes them.
template <auto Release>
struct TReleaseWith {
    // The call operator is the template, not the struct, so one deleter type serves each handle
    // type; the pointer converts to the untyped pointer that both g_object_unref and g_free take.
    template <typename T>
    void operator()(T* handle) const {
        Release(handle);
    }
};
using TPixbuf = std::unique_ptr<GdkPixbuf, TReleaseWith<&g_object_unref>>;
using TGChars = std::unique_ptr<gchar, TReleaseWith<&g_free>>;

// An image file written by the raster library's own encoder from straight RGBA (or RGB) rows.
TBytes SaveWithPixbuf(const std::vector<uint8_t>& pixels, int width, int height, bool alpha, const char* type) {
    const int channels = alpha ? 4 : 3;
    const TPixbuf pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height));
    // Rows are copied one by one because gdk-pixbuf pads its rows to a multiple of 4 bytes while
    // the source rows are packed. Two RGB pixels take 6 bytes in the source but 8 in the pixbuf,
    // so a single copy would shift the second row.
    for (int y = 0; y < height; ++y)
        std::memcpy(gdk_pixbuf_get_pixels(pixbuf.get()) + y * gdk_pixbuf_get_rowstride(pixbuf.get()),
                    pixels.data() + y * width * channels, std::size_t(width) * channels);
    gchar* buffer = nullptr;
    gsize size = 0;
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, type, nullptr, nullptr);
    // Takes ownership before the copy below, so the buffer is freed even if building the TBytes
    // throws. A failed save yields an empty result, which callers check for.
    const TGChars owned(buffer);
    return TBytes(buffer, buffer + (saved ? size : 0));
}

// A stream that is no memory stream: it hands out at most 5 bytes a read.
class TTrickleStream : public TStream {
public:
    explicit TTrickleStream(const TBytes& bytes) : m_bytes(bytes) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        // The bytes left are part of the minimum, so 12 bytes arrive as 5, 5, 2 and then 0. A
        // caller that expects one read to fill its buffer gets too little. The subtraction cannot
        // wrap because Seek and Read keep the position at or below the size.
        const std::size_t n = std::min({count, std::size_t(5), m_bytes.size() - m_position});
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }
    uint64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // Computed in signed arithmetic so that negative offsets work; an origin that is neither
        // the beginning nor the current position counts from the end.
        const int64_t base = origin == soBeginning ? 0
                             : origin == soCurrent ? int64_t(m_position)
                                                   : int64_t(m_bytes.size());
        // Checked before the position is assigned, so a refused seek leaves the stream where it
        // was. Standing exactly at the end is allowed.
        if (base + offset < 0 || base + offset > int64_t(m_bytes.size()))
            throw EStreamError("seek outside the stream");
        m_position = std::size_t(base + offset);
        return m_position;
    }
    uint64_t Size() override { return m_bytes.size(); }

private:
    // Held by value, so a stream may be built from a temporary list of bytes.
    TBytes m_bytes;
    std::size_t m_position = 0;
};

TEST(TovikDecodeRasterStream, WebPFromMemoryAndOtherStreams) {
    // Red 255 at alpha 128 rounds to 128; red 1 at alpha 128 rounds to 1 in the WebP path.
    const TBytes file = EncodeWebP(BgraPixels({{0, 0, 255, 128}, {0, 0, 1, 128}, {5, 6, 7, 255}}), 3, 1);
    const TBytes expected = BgraPixels({{0, 0, 128, 128}, {0, 0, 1, 128}, {5, 6, 7, 255}});
    TBytesStream memory(file);
    memory.SetPosition(7); // decoding starts at the beginning wherever the stream stands
    TTrickleStream trickle(file);
    // The casts give both list elements the same pointer type, without which the loop's list could
    // not be deduced.
    for (TStream* stream : {static_cast<TStream*>(&memory), static_cast<TStream*>(&trickle)}) {
        const TDecoded d = DecodeStream(stream);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 3);
        EXPECT_EQ(d.height, 1);
        EXPECT_EQ(d.stride, 12);
        EXPECT_EQ(d.pixels, expected);
    }
}

TEST(TovikDecodeRasterStream, RasterFormatsArePremultipliedByTruncation) {
    // Straight RGBA: red 255 at alpha 128 gives 255 x 128 / 255 = 128; red 1 at alpha 128 gives 0
    // (truncated, where the WebP path rounds to 1); alpha 0 clears the colour.
    const std::vector<uint8_t> rgba = {255, 0, 0, 128, 1, 0, 0, 128, 10, 20, 30, 255, 9, 9, 9, 0};
    // The same pixels as above with red and blue swapped: 10, 20, 30 in RGBA order becomes 30, 20,
    // 10 in BGRA order, unchanged in value because its alpha is 255.
    const TBytes expectedRgba = BgraPixels({{0, 0, 128, 128}, {0, 0, 0, 128}, {30, 20, 10, 255}, {0, 0, 0, 0}});
    const std::vector<uint8_t> rgb = {255, 0, 0, 1, 2, 3, 10, 20, 30, 200, 100, 50};
    // Files without alpha come out fully opaque, with a fourth byte of 255 added to each pixel.
    const TBytes expectedRgb = BgraPixels({{0, 0, 255, 255}, {3, 2, 1, 255}, {30, 20, 10, 255}, {50, 100, 200, 255}});

    // TIFF alpha passes through premultiplied colours inside the reader: one step of rounding.
    const struct {
        const char* type;
        bool alpha;
        int tolerance;
    } cases[] = {{"png", true, 0}, {"png", false, 0}, {"bmp", false, 0}, {"tiff", true, 1}, {"tiff", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.alpha ? " with alpha" : ""));
        const TBytes file = SaveWithPixbuf(c.alpha ? rgba : rgb, 2, 2, c.alpha, c.type);
        ASSERT_FALSE(file.empty());
        const TDecoded d = DecodeBytes(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 2);
        EXPECT_EQ(d.height, 2);
        // Output rows hold 4 bytes a pixel whatever the file holds, so 2 pixels make 8 even for
        // RGB input.
        EXPECT_EQ(d.stride, 8);
        const TBytes& expected = c.alpha ? expectedRgba : expectedRgb;
        // Stops the test on a size mismatch, since the loop below indexes the decoded pixels by
        // the expected length.
        ASSERT_EQ(d.pixels.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(d.pixels[i], expected[i], c.tolerance) << "byte " << i;
    }
}

// A PNG file written with libpng's own writer, in the forms the raster library's encoder does not
// make: rows holds the samples as the colour type and bit depth lay them out (16-bit samples
// big-endian), palette and transparency the PLTE and tRNS entries.
struct TPngForm {
    // The rows are packed without padding or filter bytes, and their total size must divide evenly
    // by the image height, because WritePng derives the row length from it. An empty palette or
    // transparency means that the chunk is not written.
    int colorType;
    int bitDepth;
    bool interlaced;
    TBytes rows;
    std::vector<png_color> palette = {};
    TBytes transparency = {};
};

TBytes WritePng(const TPngForm& form, int width, int height) {
    TBytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the jump target has to be set before the
    // calls below that can fail. The empty result is what the caller asserts against.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Each piece libpng emits is appended to the vector handed over as the io pointer. The lambda
    // captures nothing, which is what lets it convert to a plain C function pointer.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, std::size_t size) {
            static_cast<TBytes*>(png_get_io_ptr(p))
                ->insert(static_cast<TBytes*>(png_get_io_ptr(p))->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), form.bitDepth, form.colorType,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes out the chunks that
    // precede the image data.
    if (!form.palette.empty())
        png_set_PLTE(png, info, form.palette.data(), int(form.palette.size()));
    if (!form.transparency.empty())
        png_set_tRNS(png, info, form.transparency.data(), int(form.transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // Derived from the data, so it suits any bit depth: 2 bytes of 2-bit grey over 2 rows give 1
    // byte a row, and 24 bytes of 16-bit RGB give 12.
    const std::size_t rowBytes = form.rows.size() / std::size_t(height);
    for (int y = 0; y < height; ++y)
        rows.push_back(const_cast<png_bytep>(form.rows.data()) + std::size_t(y) * rowBytes);
    // Takes the whole image as row pointers and makes the Adam7 passes itself, so interlaced forms
    // need no other handling here.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Every form is widened to 8-bit RGBA by the reader before the conversion; 16-bit samples keep their
// high byte.
TEST(TovikDecodeRasterStream, PngFormsBecomeTheSamePixels) {
    const TBytes opaque = BgraPixels({{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {64, 64, 64, 255}});
    // The 2-bit samples 0 to 3 widened by a factor of 85. The row byte 0x10 holds samples 0 and 1
    // in its upper four bits, and 0xB0 holds 2 and 3.
    const TBytes grey = BgraPixels({{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}});
    // Expected values use the truncating conversion: grey 200 at alpha 128 gives 200 x 128 / 255 =
    // 100. In the palette case the rows are indexes and the transparency list gives one alpha per
    // entry, so index 0, red at alpha 128, becomes 0, 0, 128, 128, and index 2 at alpha 0 is
    // cleared.
    const struct {
        const char* name;
        TPngForm form;
        TBytes expected;
    } cases[] = {
        {"grey, 2 bits", {PNG_COLOR_TYPE_GRAY, 2, false, {0x10, 0xB0}}, grey},
        {"grey and alpha",
         {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {200, 128, 10, 255, 7, 0, 255, 255}},
         BgraPixels({{100, 100, 100, 128}, {10, 10, 10, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}})},
        {"palette with transparency",
         {PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2, 1}, {{255, 0, 0}, {0, 0, 255}, {9, 9, 9}}, {128, 255, 0}},
         BgraPixels({{0, 0, 128, 128}, {255, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}})},
        {"RGB, 16 bits",
         {PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 1, 0, 2, 0,    3, 0,  9, 0xFF, 9, 0,  9,
                                          0,    9, 0, 9, 0xFF, 9, 64, 1, 64,   2, 64, 3}},
         opaque},
        {"RGBA, interlaced",
         {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 64, 64, 64, 255}},
         opaque},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TBytes file = WritePng(c.form, 2, 2);
        ASSERT_FALSE(file.empty());
        const TDecoded d = DecodeBytes(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 2);
        EXPECT_EQ(d.stride, 8);
        EXPECT_EQ(d.pixels, c.expected);
    }
}

TEST(TovikDecodeRasterStream, FormatsWithoutAnEncoderHere) {
    // The "#c" line is a header comment that the reader has to skip to reach the width.
    const TBytes pnm = {'P', '6', ' ', '#', 'c', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3, 4, 5, 6};
    // A 1 x 1 GIF whose only pixel is its transparent colour.
    const TBytes gif = {'G',  'I', 'F', '8', '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0xff, 0xff,
                        0xff, 0,   0,   0,   0x21, 0xf9, 4, 1, 0, 0,    0,    0, 0x2c, 0,    0,
                        0,    0,   1,   0,   1,    0,    0, 2, 2, 0x44, 1,    0, 0x3b};
    const TBytes jpeg = SaveWithPixbuf(std::vector<uint8_t>(16 * 8 * 3, 128), 16, 8, false, "jpeg");

    TDecoded d = DecodeBytes(pnm);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, BgraPixels({{3, 2, 1, 255}, {6, 5, 4, 255}}));
    d = DecodeBytes(gif);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, BgraPixels({{0, 0, 0, 0}}));
    // JPEG is lossy, so only the dimensions are compared and not the pixels.
    d = DecodeBytes(jpeg);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
}

TEST(TovikDecodeRasterStream, RefusesWithoutRaising) {
    std::vector<uint8_t> noise(32 * 32 * 4);
    // Repeatable but varied bytes, such as 2 x 7919 >> 3 = 1979, stored as 187. A flat picture
    // would compress so well that half a file might still hold much of it.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    const TBytes png = SaveWithPixbuf(noise, 32, 32, true, "png");
    const auto half = [](const TBytes& b) {
        return TBytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2));
    };
    std::vector<uint8_t> rgbNoise(noise.begin(), noise.begin() + 32 * 32 * 3);
    // The header takes 13 bytes and the pixels 3072, so half the file, 1542 bytes, holds only 15
    // complete rows of 96 bytes.
    TBytes pnm = {'P', '6', '\n', '3', '2', ' ', '3', '2', '\n', '2', '5', '5', '\n'};
    pnm.insert(pnm.end(), rgbNoise.begin(), rgbNoise.end());
    TBytes hugePng = png; // the same file claiming 100000 x 100000 pixels
    // The PNG header stores width at bytes 16 to 19 and height at 20 to 23, big-endian. 100000 is
    // 0x000186A0, and the leading byte of each is already 0 because the real size is 32.
    hugePng[17] = 0x01, hugePng[18] = 0x86, hugePng[19] = 0xA0;
    hugePng[21] = 0x01, hugePng[22] = 0x86, hugePng[23] = 0xA0;
    const TBytes webp = EncodeWebP(BgraPixels({{1, 2, 3, 255}}), 1, 1);
    TBytes brokenWebp = webp;
    // The first 20 bytes, the RIFF header and the first chunk's header, stay intact, so the file
    // still passes for WebP and fails only on its contents.
    std::fill(brokenWebp.begin() + 20, brokenWebp.end(), 0x5A);
    const struct {
        const char* name;
        TBytes bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        // The raster library takes these cut files for whole ones unless the rows are counted.
        {"truncated PNG", half(png)},
        {"truncated JPEG", half(SaveWithPixbuf(rgbNoise, 32, 32, false, "jpeg"))},
        {"truncated BMP", half(SaveWithPixbuf(rgbNoise, 32, 32, false, "bmp"))},
        {"truncated PNM", half(pnm)},
        {"truncated TIFF", half(SaveWithPixbuf(rgbNoise, 32, 32, false, "tiff"))},
        {"PNG claiming 10^10 pixels", hugePng},
        {"PNM claiming 10^10 pixels", {'P', '5', '\n', '1', '0', '0',  '0', '0', '0', ' ',  '1',
                                       '0', '0', '0',  '0', '0', '\n', '2', '5', '5', '\n', 0}},
        {"PNM without a size", {'P', '5', '\n', '#', '\n'}},
        {"BMP signature and junk",
         {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"JPEG signature and junk",
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}},
        {"TIFF signature and junk", {'I', 'I', '*', 0, 8, 0, 0, 0, 1, 0, 0, 1, 3, 0, 1, 0, 0, 0, 5, 0, 0, 0}},
        {"WebP that does not decode", brokenWebp},
        {"WebP that stops short", TBytes(webp.begin(), webp.begin() + 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDecoded d = DecodeBytes(c.bytes);
        EXPECT_FALSE(d.ok);
        // These checks work against the values DecodeStream starts with, three stale bytes and -1,
        // so they prove that a refusal resets each output.
        EXPECT_TRUE(d.pixels.empty());
        EXPECT_EQ(d.width, 0);
        EXPECT_EQ(d.height, 0);
        EXPECT_EQ(d.stride, 0);
    }

    EXPECT_FALSE(DecodeStream(nullptr).ok);
    TBytesStream text(TBytes{'*', '*', '*', '*'});
    TBase64DecodingStream base64(text); // cannot tell its size: raises inside, false outside
    EXPECT_FALSE(DecodeStream(&base64).ok);
}

TEST(TovikReadStreamBytes, ReadsTheRestAndKeepsThePosition) {
    TTrickleStream stream({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    stream.SetPosition(3);
    TBytes bytes;
    ASSERT_TRUE(TovikReadStreamBytes(stream, bytes));
    // The 9 remaining bytes need two reads, of 5 and 4, so this also shows that short reads are
    // joined.
    EXPECT_EQ(bytes, (TBytes{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Back at 3, where reading began, and not at the end.
    EXPECT_EQ(stream.Position(), 3u);
}

} // namespace
