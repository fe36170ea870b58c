#include "Platform.Raster.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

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

bool RasterWritePng(const uint8_t* rgba, std::size_t size, int32_t width, int32_t height, std::vector<uint8_t>& png) {
    png.clear();
    if (rgba == nullptr || width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels ||
        size < std::size_t(width) * std::size_t(height) * 4)
        return false;
    // One pass into a buffer guessed from the picture's size, which fits a page or a drawing (they
    // compress well); a picture that needs more is written again into a buffer of the size the
    // first pass reported.
    const std::size_t guess = std::size_t(width) * std::size_t(height) / 2 + 65536;
    png_alloc_size_t length = guess;
    for (int pass = 0; pass < 2; ++pass) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        const png_alloc_size_t room = length;
        png.resize(room);
        if (png_image_write_to_memory(&image, png.data(), &length, 0, rgba, 0, nullptr)) {
            png.resize(length);
            return true;
        }
        png_image_free(&image);
        // A failure that is not a lack of room ends it.
        if (length <= room)
            break;
    }
    png.clear();
    return false;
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
    // One cheap filter for every row: trying all five per row costs more than it saves on pages,
    // whose rows repeat their left neighbours.
    png_set_filter(state.Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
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
