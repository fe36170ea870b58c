#include "Platform.Raster.h"

#include "Platform.Module.h"
#include "Platform.Raster.Pixbuf.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace {

uint32_t Be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t Le16(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8);
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool StartsWith(const uint8_t* data, std::size_t size, const char* magic, std::size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// PNG: the IHDR chunk comes first and holds the size.
void PngSize(const uint8_t* data, std::size_t size, TRasterHeader& header) {
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        header.Width = Be32(data + 16);
        header.Height = Be32(data + 20);
    }
}

// JPEG: the size is in the first start-of-frame segment, found by walking the marker segments
// that come before it. A scan before any frame header leaves the size unknown.
void JpegSize(const uint8_t* data, std::size_t size, TRasterHeader& header) {
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return;
        const std::size_t length = Be16(data + pos + 2);
        if (length < 2)
            return;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (pos + 9 <= size) {
                header.Height = Be16(data + pos + 5);
                header.Width = Be16(data + pos + 7);
            }
            return;
        }
        pos += 2 + length;
    }
}

// BMP: the info header after the 14-byte file header; the old 12-byte core header has 16-bit
// sizes, every later one 32-bit signed sizes (a negative height means rows top-down).
void BmpSize(const uint8_t* data, std::size_t size, TRasterHeader& header) {
    if (size < 26)
        return;
    const uint32_t infoSize = Le32(data + 14);
    if (infoSize == 12) {
        header.Width = Le16(data + 18);
        header.Height = Le16(data + 20);
    } else if (infoSize >= 16) {
        const int64_t width = static_cast<int32_t>(Le32(data + 18));
        const int64_t height = static_cast<int32_t>(Le32(data + 22));
        header.Width = width > 0 ? width : 0;
        header.Height = height < 0 ? -height : height;
    }
}

// TIFF: the ImageWidth (256) and ImageLength (257) entries of the first image directory.
void TiffSize(const uint8_t* data, std::size_t size, TRasterHeader& header) {
    const bool little = data[0] == 'I';
    const auto u16 = [&](std::size_t at) { return little ? Le16(data + at) : Be16(data + at); };
    const auto u32 = [&](std::size_t at) { return little ? Le32(data + at) : Be32(data + at); };
    const std::size_t directory = u32(4);
    if (directory > size || size - directory < 2)
        return;
    const std::size_t count = u16(directory);
    int64_t width = 0, height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (entry + 12 > size)
            break;
        const uint32_t tag = u16(entry), type = u16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        const int64_t value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        (tag == 256 ? width : height) = value;
    }
    header.Width = width;
    header.Height = height;
}

// PNM: "P1" to "P6", then the width and the height as decimal numbers, separated by white space
// and "#" comments that run to the end of the line.
void PnmSize(const uint8_t* data, std::size_t size, TRasterHeader& header) {
    std::size_t pos = 2;
    const auto number = [&]() -> int64_t {
        while (pos < size) {
            const uint8_t c = data[pos];
            if (c == '#')
                while (pos < size && data[pos] != '\n' && data[pos] != '\r')
                    ++pos;
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
                ++pos;
            else
                break;
        }
        int64_t value = 0;
        std::size_t digits = 0;
        for (; pos < size && data[pos] >= '0' && data[pos] <= '9'; ++pos, ++digits)
            value = value < kRasterMaxPixels ? value * 10 + (data[pos] - '0') : value; // past the limit is enough
        return digits > 0 ? value : 0;
    };
    const int64_t width = number();
    const int64_t height = width > 0 ? number() : 0;
    header.Width = width;
    header.Height = height;
}

// ---- PNG through libpng ----

// The file in memory that libpng reads; running short of it is libpng's error.
struct TPngSource {
    const uint8_t* Data;
    std::size_t Size;
    std::size_t Position;
};

void ReadPngBytes(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (count > source->Size - source->Position)
        png_error(png, "the data ends early");
    std::memcpy(out, source->Data + source->Position, count);
    source->Position += count;
}

// libpng's errors end the decode through the jump that DecodePng set; its warnings (damaged
// ancillary chunks, which it drops) are not shown.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Owns libpng's read and info structures.
class TPngReader {
public:
    TPngReader() : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning)) {
        if (m_png != nullptr)
            m_info = png_create_info_struct(m_png);
    }
    ~TPngReader() { png_destroy_read_struct(&m_png, m_info != nullptr ? &m_info : nullptr, nullptr); }
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info = nullptr;
};

// Decodes the PNG into image.Pixels (which the caller clears on failure) as 8-bit RGB or RGBA, or
// always RGBA with a hook, which then gets each row as soon as libpng has made it. libpng leaves
// by a long jump on an error, so nothing between the setjmp and the end of this function may need
// a destructor; the picture's buffer belongs to the caller's frame. Allocating the buffer may
// raise std::bad_alloc, which passes on to the caller from here, outside libpng.
bool DecodePng(const TPngReader& reader, TPngSource& source, TRasterImage& image, TRasterRowHook hook) {
    png_structp png = reader.Png();
    png_infop info = reader.Info();
    png_set_read_fn(png, &source, ReadPngBytes);
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels)
        return false;
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palettes, small bit depths and transparency keys become 8-bit RGB(A); of 16-bit samples the
    // high byte is kept.
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    const int channels = alpha || hook != nullptr ? 4 : 3;
    if (!alpha && hook != nullptr)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = std::size_t(width) * channels;
    if (png_get_rowbytes(png, info) != rowBytes)
        return false;
    image.Pixels.resize(rowBytes * height);
    uint8_t* const pixels = image.Pixels.data();
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* const row = pixels + y * rowBytes;
            png_read_row(png, row, nullptr);
            // An interlaced row is complete only after the last pass.
            if (hook != nullptr && pass == passes - 1)
                hook(row, width);
        }
    image.Width = static_cast<int32_t>(width);
    image.Height = static_cast<int32_t>(height);
    image.Channels = channels;
    image.Stride = static_cast<int32_t>(rowBytes);
    return true;
}

bool ReadPng(const uint8_t* data, std::size_t size, TRasterImage& image, TRasterRowHook hook) {
    const TPngReader reader;
    TPngSource source{data, size, 0};
    if (reader.Info() != nullptr && DecodePng(reader, source, image, hook))
        return true;
    image = TRasterImage();
    return false;
}

// The formats other than PNG go to gdk-pixbuf's module, loaded on the first such picture; without
// the module they are not read.
bool ReadWithPixbuf(TRasterFormat format, const uint8_t* data, std::size_t size, TRasterImage& image,
                    TRasterRowHook hook) {
    static const auto g_read = reinterpret_cast<TRasterPixbufRead>(
        PlatformModuleEntry(RASTER_PIXBUF_MODULE_NAME, RASTER_PIXBUF_MODULE_PATH, kRasterPixbufEntry));
    return g_read != nullptr && g_read(format, data, size, image, hook);
}

} // namespace

TRasterHeader RasterReadHeader(const uint8_t* data, std::size_t size) {
    TRasterHeader header;
    if (data == nullptr)
        return header;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) {
        header.Format = rfPng;
        PngSize(data, size, header);
    } else if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
        header.Format = rfJpeg;
        JpegSize(data, size, header);
    } else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
        header.Format = rfGif;
        if (size >= 10) {
            header.Width = Le16(data + 6);
            header.Height = Le16(data + 8);
        }
    } else if (StartsWith(data, size, "BM", 2)) {
        header.Format = rfBmp;
        BmpSize(data, size, header);
    } else if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) {
        header.Format = rfTiff;
        TiffSize(data, size, header);
    } else if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
               (data[2] == ' ' || data[2] == '\t' || data[2] == '\n' || data[2] == '\r' || data[2] == '#')) {
        header.Format = rfPnm;
        PnmSize(data, size, header);
    }
    return header;
}

bool RasterReadImage(const uint8_t* data, std::size_t size, TRasterImage& image, TRasterRowHook hook) {
    image = TRasterImage();
    const TRasterHeader header = RasterReadHeader(data, size);
    if (header.Format == rfUnknown || header.Width < 1 || header.Height < 1 ||
        header.Width * header.Height > kRasterMaxPixels)
        return false;

    if (header.Format == rfPng)
        return ReadPng(data, size, image, hook);

    return ReadWithPixbuf(header.Format, data, size, image, hook);
}
