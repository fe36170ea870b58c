// The module that reads JPEG, GIF, BMP, TIFF and PNM pictures with gdk-pixbuf, naming its reader
// for the format explicitly so that no other of its readers ever sees the data.
#include "Platform.Raster.Pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char* LoaderName(TRasterFormat format) {
    switch (format) {
    case rfPng:
        return "png";
    case rfJpeg:
        return "jpeg";
    case rfGif:
        return "gif";
    case rfBmp:
        return "bmp";
    case rfTiff:
        return "tiff";
    case rfPnm:
        return "pnm";
    case rfUnknown:
        break;
    }
    return nullptr;
}

// The rows of the picture that the reader has filled. gdk-pixbuf's PNG, JPEG, BMP and PNM readers
// report no error for data that stops early and hand over a picture whose missing rows were never
// written; counting the rows they report as done tells a whole picture from a cut one. (Its TIFF
// and GIF readers report cut data themselves; a GIF's first frame may cover only part of the
// picture, so its rows are not counted.)
struct TRowsSeen {
    std::vector<bool> Rows;
    std::size_t Count = 0;

    bool All(int height) const { return height > 0 && Rows.size() == std::size_t(height) && Count == Rows.size(); }

    static void AreaUpdated(GdkPixbufLoader* loader, gint x, gint y, gint width, gint height, gpointer data) {
        auto* seen = static_cast<TRowsSeen*>(data);
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf == nullptr || height < 1)
            return;
        const int rows = gdk_pixbuf_get_height(pixbuf);
        if (rows < 1 || int64_t(rows) > kRasterMaxPixels)
            return;
        if (seen->Rows.size() != std::size_t(rows)) {
            try {
                seen->Rows.assign(std::size_t(rows), false);
            } catch (...) { // no exception may cross back into gdk-pixbuf
                return;
            }
            seen->Count = 0;
        }
        const int end = int(std::min<int64_t>(rows, int64_t(y) + height));
        for (int row = std::max(0, y); row < end; ++row)
            if (!seen->Rows[std::size_t(row)]) {
                seen->Rows[std::size_t(row)] = true;
                ++seen->Count;
            }
    }
};

// Gives a GObject reference back.
struct TObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Owns a loader and closes it exactly once: gdk-pixbuf warns about a loader freed unclosed and
// about a second close.
class TLoader {
public:
    explicit TLoader(const char* type) : m_loader(gdk_pixbuf_loader_new_with_type(type, nullptr)) {}
    // Closes the loader, which then goes with its reference.
    ~TLoader() {
        if (m_loader != nullptr)
            Close();
    }
    TLoader(const TLoader&) = delete;
    TLoader& operator=(const TLoader&) = delete;

    GdkPixbufLoader* Get() const { return m_loader.get(); }
    bool Close() {
        if (m_closed)
            return false;
        m_closed = true;
        return gdk_pixbuf_loader_close(m_loader.get(), nullptr);
    }

private:
    std::unique_ptr<GdkPixbufLoader, TObjectUnref> m_loader;
    bool m_closed = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) bool PlatformRasterPixbufRead(TRasterFormat format,
                                                                                const uint8_t* data, std::size_t size,
                                                                                TRasterImage& image,
                                                                                TRasterRowHook hook) {
    TRowsSeen seen; // declared first: the loader's last close may still report rows
    TLoader loader(LoaderName(format));
    if (loader.Get() == nullptr)
        return false;
    g_signal_connect(loader.Get(), "area-updated", G_CALLBACK(TRowsSeen::AreaUpdated), &seen);
    if (!gdk_pixbuf_loader_write(loader.Get(), data, size, nullptr))
        return false;
    const bool closed = loader.Close();
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.Get()); // the loader's, not ours
    if (!closed || pixbuf == nullptr)
        return false;

    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowStride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4) || width < 1 || height < 1 || int64_t(width) * height > kRasterMaxPixels ||
        rowStride < width * channels || (format != rfGif && !seen.All(height)))
        return false;

    // The last row of a pixbuf may end right after its pixels, short of the row stride.
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    const int outChannels = hook != nullptr ? 4 : channels;
    const std::size_t rowBytes = std::size_t(width) * outChannels;
    image.Pixels.resize(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + std::size_t(y) * rowStride;
        uint8_t* const row = image.Pixels.data() + y * rowBytes;
        if (outChannels == channels) {
            std::memcpy(row, in, rowBytes);
        } else { // RGB with alpha 255 added
            for (int x = 0; x < width; ++x, in += 3) {
                std::memcpy(row + x * 4, in, 3);
                row[x * 4 + 3] = 0xFF;
            }
        }
        // gdk-pixbuf hands over TIFF colours as libtiff's RGBA interface makes them, multiplied by
        // their alpha; they are turned back into straight alpha here.
        if (format == rfTiff && channels == 4)
            for (uint8_t* p = row; p < row + rowBytes; p += 4) {
                const unsigned alpha = p[3];
                for (int c = 0; c < 3 && alpha != 0 && alpha != 255; ++c)
                    p[c] = static_cast<uint8_t>(std::min(255u, (p[c] * 255u + alpha / 2) / alpha));
            }
        if (hook != nullptr)
            hook(row, std::size_t(width));
    }
    image.Width = width;
    image.Height = height;
    image.Channels = outChannels;
    image.Stride = static_cast<int32_t>(rowBytes);
    return true;
}
