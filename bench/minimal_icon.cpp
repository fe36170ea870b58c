// minimal-icon OUT.png
//
// The yardstick of tovik-render's start-up: the least a program of ours does to make an icon's
// picture. It loads cairo and libpng, draws a 16 x 16 picture (a disc with a gradient and an
// outline) and writes it as PNG with libpng. Exit status: 0 done, 1 the PNG cannot be written,
// 2 usage.
#include <cairo.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Each handle is owned from the line that makes it, released by the library's function.
template <auto Release>
struct TReleaseWith {
    template <typename T>
    void operator()(T* handle) const {
        Release(handle);
    }
};
struct TCloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TCloseFile>;
using TCairo = std::unique_ptr<cairo_t, TReleaseWith<&cairo_destroy>>;
using TCairoSurface = std::unique_ptr<cairo_surface_t, TReleaseWith<&cairo_surface_destroy>>;
using TCairoPattern = std::unique_ptr<cairo_pattern_t, TReleaseWith<&cairo_pattern_destroy>>;

constexpr int kSide = 16;

void Draw(cairo_surface_t* surface) {
    const TCairo cr(cairo_create(surface));
    const TCairoPattern gradient(cairo_pattern_create_linear(0, 0, 0, kSide));
    cairo_pattern_add_color_stop_rgb(gradient.get(), 0, 0.45, 0.62, 0.81);
    cairo_pattern_add_color_stop_rgb(gradient.get(), 1, 0.20, 0.40, 0.64);
    cairo_arc(cr.get(), kSide / 2.0, kSide / 2.0, kSide / 2.0 - 1, 0, 6.283185307179586);
    cairo_set_source(cr.get(), gradient.get());
    cairo_fill_preserve(cr.get());
    cairo_set_source_rgb(cr.get(), 0.13, 0.29, 0.53);
    cairo_set_line_width(cr.get(), 1);
    cairo_stroke(cr.get());
    cairo_surface_flush(surface);
}

// Writes the surface's premultiplied native-endian ARGB as 8-bit RGBA rows.
bool WritePng(cairo_surface_t* surface, const char* path) {
    const TFile file(std::fopen(path, "wb"));
    if (file == nullptr)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    png_byte rows[kSide * kSide * 4];
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            const unsigned alpha = pixel >> 24;
            png_byte* out = rows + (y * kSide + x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                const unsigned value = (pixel >> (16 - 8 * channel)) & 0xFF;
                out[channel] = png_byte(alpha == 0 ? 0 : (value * 255 + alpha / 2) / alpha);
            }
            out[3] = png_byte(alpha);
        }
    return png_image_write_to_stdio(&image, file.get(), 0, rows, kSide * 4, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: minimal-icon OUT.png\n", stderr);
        return 2;
    }
    const TCairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide));
    Draw(surface.get());
    if (!WritePng(surface.get(), argv[1])) {
        std::fprintf(stderr, "minimal-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
