#include "Platform.Raster.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

void RasterBgraRowToRgba(const uint8_t* bgra, uint8_t* rgba, int32_t width) {
    for (int32_t col = 0; col < width; ++col, bgra += 4, rgba += 4) {
        const unsigned alpha = bgra[3];
        // Red, green, blue from blue, green, red; only a partly transparent pixel is divided by its
        // alpha (most of a page is opaque).
        if (alpha == 255 || alpha == 0) {
            rgba[0] = bgra[2];
            rgba[1] = bgra[1];
            rgba[2] = bgra[0];
        } else {
            for (int c = 0; c < 3; ++c)
                rgba[c] = uint8_t(std::min(255u, (bgra[2 - c] * 255u + alpha / 2) / alpha));
        }
        rgba[3] = uint8_t(alpha);
    }
}

struct TRasterPngWriter::TState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Rows = 0;
    bool Failed = false;
    bool Begun = false;

    ~TState() {
        if (Png != nullptr)
            png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
    }
};

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // libpng calls back from C: a failure to grow the buffer becomes libpng's error, which jumps
    // back to the step that asked for the write.
    try {
        output->insert(output->end(), data, data + length);
    } catch (...) {
        png_error(png, "out of memory");
    }
}

void FlushNothing(png_structp) {}

// Whether at least a quarter of the row's pixels repeat their left neighbours, as in the text,
// flat colours and margins of a page. Such a row compresses best unfiltered: the same glyph drawn
// twice gives the same bytes, which zlib finds far back; a row of photograph or gradient, whose
// pixels all differ a little, compresses best after the Paeth filter.
bool RowRepeatsItself(const uint8_t* rgba, int32_t width) {
    int32_t repeats = 0;
    for (int32_t col = 1; col < width; ++col, rgba += 4)
        repeats += std::memcmp(rgba, rgba + 4, 4) == 0;
    return repeats * 4 >= width;
}

// libpng's warnings are of no use here.
void IgnoreWarning(png_structp, png_const_charp) {}

} // namespace

TRasterPngWriter::TRasterPngWriter() : m_state(std::make_unique<TState>()) {}

TRasterPngWriter::~TRasterPngWriter() = default;

bool TRasterPngWriter::Begin(int32_t width, int32_t height) {
    TState& state = *m_state;
    if (state.Begun || width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels) {
        state.Failed = true;
        return false;
    }
    state.Begun = true;
    state.Width = width;
    state.Height = height;
    state.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    if (state.Png != nullptr)
        state.Info = png_create_info_struct(state.Png);
    if (state.Png == nullptr || state.Info == nullptr) {
        state.Failed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(state.Png))) {
        state.Failed = true;
        return false;
    }
    png_set_write_fn(state.Png, &Output, AppendBytes, FlushNothing);
    png_set_IHDR(state.Png, state.Info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Each row is stored unfiltered or with the Paeth filter, chosen by WriteRow, and compressed
    // with zlib's default strategy (libpng's own choice for filtered rows, Z_FILTERED, gives up
    // most of the long matches a page's picture is made of). The first row is left to libpng's
    // choice between the two, which also has it keep the previous row that Paeth needs.
    png_set_filter(state.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_PAETH);
    png_set_compression_strategy(state.Png, Z_DEFAULT_STRATEGY);
    png_write_info(state.Png, state.Info);
    return true;
}

bool TRasterPngWriter::WriteRow(const uint8_t* rgba) {
    TState& state = *m_state;
    if (!state.Begun || state.Failed || rgba == nullptr || state.Rows >= state.Height) {
        state.Failed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(state.Png))) {
        state.Failed = true;
        return false;
    }
    if (state.Rows > 0)
        png_set_filter(state.Png, PNG_FILTER_TYPE_BASE,
                       RowRepeatsItself(rgba, state.Width) ? PNG_FILTER_NONE : PNG_FILTER_PAETH);
    png_write_row(state.Png, rgba);
    ++state.Rows;
    return true;
}

bool TRasterPngWriter::End() {
    TState& state = *m_state;
    if (!state.Begun || state.Failed || state.Rows != state.Height) {
        state.Failed = true;
        return false;
    }
    if (setjmp(png_jmpbuf(state.Png))) {
        state.Failed = true;
        return false;
    }
    png_write_end(state.Png, state.Info);
    return true;
}

bool RasterWritePng(const uint8_t* rgba, std::size_t size, int32_t width, int32_t height, std::vector<uint8_t>& png) {
    png.clear();
    if (rgba == nullptr || width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels ||
        size < std::size_t(width) * std::size_t(height) * 4)
        return false;
    TRasterPngWriter writer;
    bool written = writer.Begin(width, height);
    for (int32_t row = 0; written && row < height; ++row)
        written = writer.WriteRow(rgba + std::size_t(row) * std::size_t(width) * 4);
    if (!written || !writer.End())
        return false;
    png.swap(writer.Output);
    return true;
}
