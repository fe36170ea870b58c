// Animated pictures decoded by the engine beside the C library each decoder stands beside, in the
// same run, each side doing the whole job the engine does: every frame decoded, composited on a
// canvas of the animation's size with its disposal and blending, and kept as a copy of that canvas.
// - GIF: TovikDecodeGif beside giflib (DGifSlurp, then the frames drawn and disposed of as the GIF
//   format says, here in the benchmark).
// - Animated WebP: TovikDecodeWebPAnim beside libwebp's own demuxer and animation decoder
//   (WebPAnimDecoder, which composites itself).
// - APNG: TovikDecodeApng beside libpng. libpng has no APNG support, so each frame's image data is
//   given to it as the still PNG it was encoded from (the same bytes as the frame's fdAT data, with
//   the frame's size in IHDR), and its pixels are put on the canvas with the engine's compositing
//   helper, which both sides then share.
// The animations are made here with the libraries' encoders (giflib, libwebpmux, libpng): a
// full-frame first picture and then a smaller moving sprite with transparent parts, disposals and
// blending, like the banners and stickers that pages carry.
//
// Each iteration decodes with both, in turns that swap which goes first, and reports the median
// time of each and their ratio (library time / engine time: the engine is faster above 1). Times
// are the thread's processor time. Run pinned to one core, e.g.
// taskset -c 3 bench_animation_decode --benchmark_repetitions=3.
#include "DocFiles.h"
#include "ThreadTime.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ApngDecode.h"
#include "Tovik.GifDecode.h"
#include "Tovik.WebPAnim.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <malloc.h>
#include <png.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kFrames = 40;
constexpr int kSpriteWidth = 160;
constexpr int kSpriteHeight = 120;

using TBytes = std::vector<uint8_t>;

// A stream over bytes, read in place, as the engine reads pictures it holds in memory.
class TBytesView : public TCustomMemoryStream {
public:
    explicit TBytesView(const TBytes& bytes) { SetPointer(bytes.data(), bytes.size()); }
};

// ---------------------------------------------------------------------------------------------
// The pictures

// A palette index of the scene at (x, y) of frame f: soft diagonal bands with a little noise, so that
// it compresses like a drawing rather than like a flat fill.
uint8_t SceneIndex(int x, int y, int f, uint32_t& noise) {
    noise = noise * 1103515245 + 12345;
    const int band = ((x + 2 * y + 3 * f) / 6) % 200;
    return static_cast<uint8_t>(band + ((noise >> 29) & 3));
}

// The sprite of frame f: where it stands, and whether (x, y) inside it is transparent (outside its
// disc).
struct TSprite {
    int Left, Top;
};
TSprite SpriteOf(int f) {
    return {(f * 7) % (kWidth - kSpriteWidth), (f * 5) % (kHeight - kSpriteHeight)};
}
bool OutsideDisc(int x, int y) {
    const int dx = 2 * x - kSpriteWidth, dy = 2 * y - kSpriteHeight;
    return dx * dx * kSpriteHeight * kSpriteHeight + dy * dy * kSpriteWidth * kSpriteWidth >
           kSpriteWidth * kSpriteWidth * kSpriteHeight * kSpriteHeight;
}

// The palette's colour of an index.
void PaletteRgb(int i, uint8_t* rgb) {
    rgb[0] = static_cast<uint8_t>(i);
    rgb[1] = static_cast<uint8_t>(255 - i);
    rgb[2] = static_cast<uint8_t>(i * 7);
}

// RGBA pixels of frame f's picture (the sprite's rectangle for f > 0, the whole scene for f = 0); the
// sprite's corners are transparent and its edge half transparent.
TBytes FrameRgba(int f, int& width, int& height) {
    width = f == 0 ? kWidth : kSpriteWidth;
    height = f == 0 ? kHeight : kSpriteHeight;
    TBytes rgba(std::size_t(width) * height * 4);
    uint32_t noise = 7u + f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            PaletteRgb(SceneIndex(x, y, f, noise), p);
            p[3] = f == 0 ? 255 : OutsideDisc(x, y) ? 0 : OutsideDisc(x + 3, y + 3) ? 128 : 255;
        }
    return rgba;
}

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<TBytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A GIF of kFrames frames: the scene, then the sprite moving over it with a transparent index, with
// disposals 1, 2 and 3 in turn.
TBytes MakeGif() {
    TBytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, WriteToBytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        PaletteRgb(i, rgb);
        map->Colors[i] = {rgb[0], rgb[1], rgb[2]};
    }
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, "\x01\x00\x00");
    EGifPutExtensionTrailer(gif);
    std::vector<GifPixelType> line(kWidth);
    for (int f = 0; f < kFrames; ++f) {
        const TSprite sprite = f == 0 ? TSprite{0, 0} : SpriteOf(f);
        const int width = f == 0 ? kWidth : kSpriteWidth, height = f == 0 ? kHeight : kSpriteHeight;
        GraphicsControlBlock gcb{f == 0 ? 1 : 1 + f % 3, false, 4, f == 0 ? NO_TRANSPARENT_COLOR : 255};
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, sprite.Left, sprite.Top, width, height, false, nullptr);
        uint32_t noise = 7u + f;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                line[x] = SceneIndex(x, y, f, noise);
                if (f > 0 && OutsideDisc(x, y))
                    line[x] = 255;
            }
            EGifPutLine(gif, line.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

// An animated WebP of the same frames, lossy (quality 75) or lossless.
TBytes MakeWebP(bool lossless) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(kWidth, kHeight, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = lossless ? 1 : 0;
    config.quality = 75;
    // Each frame is the canvas as the viewer should see it: the scene with the sprite drawn over it.
    int width = 0, height = 0;
    TBytes canvas = FrameRgba(0, width, height);
    for (int f = 0; f < kFrames; ++f) {
        if (f > 0) {
            const TBytes sprite = FrameRgba(f, width, height);
            const TSprite at = SpriteOf(f);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* s = &sprite[(std::size_t(y) * width + x) * 4];
                    uint8_t* d = &canvas[(std::size_t(at.Top + y) * kWidth + at.Left + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
                }
        }
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = kWidth;
        picture.height = kHeight;
        WebPPictureImportRGBA(&picture, canvas.data(), kWidth * 4);
        WebPAnimEncoderAdd(encoder, &picture, f * 40, &config);
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, kFrames * 40, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    TBytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return file;
}

// A still PNG of RGBA pixels, as libpng writes it.
TBytes EncodePng(const TBytes& rgba, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    TBytes file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

void PutU32(TBytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(TBytes& out, const char* type, const TBytes& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The concatenated IDAT data of a still PNG.
TBytes IdatData(const TBytes& png) {
    TBytes data;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length =
            uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + std::ptrdiff_t(at + 8),
                        png.begin() + std::ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    return data;
}

struct TApng {
    TBytes File;
    std::vector<TBytes> FramePngs; // each frame's image data as a still PNG
};

// An APNG of the same frames, the default image being the first frame; the sprites are blended over
// the canvas, and disposed of to the background or to the previous canvas in turn.
TApng MakeApng() {
    TApng apng;
    TBytes& out = apng.File;
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(signature, signature + 8);
    TBytes ihdr;
    PutU32(ihdr, kWidth);
    PutU32(ihdr, kHeight);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(out, "IHDR", ihdr);
    TBytes actl;
    PutU32(actl, kFrames);
    PutU32(actl, 0);
    PutChunk(out, "acTL", actl);
    uint32_t sequence = 0;
    for (int f = 0; f < kFrames; ++f) {
        int width = 0, height = 0;
        const TBytes rgba = FrameRgba(f, width, height);
        apng.FramePngs.push_back(EncodePng(rgba, width, height));
        const TSprite at = f == 0 ? TSprite{0, 0} : SpriteOf(f);
        TBytes fctl;
        PutU32(fctl, sequence++);
        PutU32(fctl, static_cast<uint32_t>(width));
        PutU32(fctl, static_cast<uint32_t>(height));
        PutU32(fctl, static_cast<uint32_t>(at.Left));
        PutU32(fctl, static_cast<uint32_t>(at.Top));
        fctl.insert(fctl.end(), {0, 4, 0, 100});                               // 4/100 s
        fctl.push_back(static_cast<uint8_t>(f == 0 ? 0 : f % 2 == 0 ? 1 : 2)); // dispose
        fctl.push_back(f == 0 ? 0 : 1);                                        // blend: source, then over
        PutChunk(out, "fcTL", fctl);
        const TBytes data = IdatData(apng.FramePngs.back());
        if (f == 0) {
            PutChunk(out, "IDAT", data);
        } else {
            TBytes fdat;
            PutU32(fdat, sequence++);
            fdat.insert(fdat.end(), data.begin(), data.end());
            PutChunk(out, "fdAT", fdat);
        }
    }
    PutChunk(out, "IEND", {});
    return apng;
}

// ---------------------------------------------------------------------------------------------
// The libraries doing the engine's job

int ReadFromBytes(GifFileType* gif, GifByteType* data, int length) {
    auto* view = static_cast<std::pair<const TBytes*, std::size_t>*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(std::size_t(length), view->first->size() - view->second);
    std::memcpy(data, view->first->data() + view->second, n);
    view->second += n;
    return static_cast<int>(n);
}

// giflib decodes; each image is drawn on the canvas (straight BGRA, transparent at first) and
// disposed of as the GIF format says, and every canvas is kept.
bool DecodeWithGiflib(const TBytes& file, bool keep = true) {
    std::pair<const TBytes*, std::size_t> view{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&view, ReadFromBytes, &error);
    if (gif == nullptr)
        return false;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) {
        DGifCloseFile(gif, &error);
        return false;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    TBytes canvas(std::size_t(width) * height * 4), previous;
    std::vector<TBytes> frames;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        if (gcb.DisposalMode == DISPOSE_PREVIOUS)
            previous = canvas;
        for (int y = 0; y < desc.Height && desc.Top + y < height; ++y) {
            const GifByteType* source = image.RasterBits + std::size_t(y) * desc.Width;
            uint8_t* target = &canvas[(std::size_t(desc.Top + y) * width + desc.Left) * 4];
            for (int x = 0; x < desc.Width && desc.Left + x < width; ++x, target += 4) {
                if (source[x] == gcb.TransparentColor || map == nullptr || source[x] >= map->ColorCount)
                    continue;
                const GifColorType& colour = map->Colors[source[x]];
                target[0] = colour.Blue;
                target[1] = colour.Green;
                target[2] = colour.Red;
                target[3] = 255;
            }
        }
        if (keep)
            frames.push_back(canvas);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            TovikClearCanvasRect(canvas, width, height, desc.Left, desc.Top, desc.Width, desc.Height);
        else if (gcb.DisposalMode == DISPOSE_PREVIOUS)
            canvas = previous;
    }
    benchmark::DoNotOptimize(frames.data());
    benchmark::DoNotOptimize(canvas.data());
    DGifCloseFile(gif, &error);
    return true;
}

// libwebp's demuxer and animation decoder composite every frame; every canvas is kept.
bool DecodeWithLibwebp(const TBytes& file, bool keep = true) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPData data{file.data(), file.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return false;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    const std::size_t bytes = std::size_t(info.canvas_width) * info.canvas_height * 4;
    std::vector<TBytes> frames;
    int count = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp))
            break;
        ++count;
        benchmark::DoNotOptimize(canvas);
        if (keep)
            frames.emplace_back(canvas, canvas + bytes);
    }
    benchmark::DoNotOptimize(frames.data());
    WebPAnimDecoderDelete(decoder);
    return count == kFrames;
}

// libpng decodes each frame's still PNG to straight BGRA; the engine's helper composites it as the
// APNG says (the first frame replaces, the others blend over, then dispose to the background or to
// the previous canvas); every canvas is kept.
bool DecodeWithLibpng(const TApng& apng, bool keep = true) {
    TBytes canvas(std::size_t(kWidth) * kHeight * 4), previous, pixels;
    std::vector<TBytes> frames;
    for (int f = 0; f < kFrames; ++f) {
        const TBytes& png = apng.FramePngs[std::size_t(f)];
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
            return false;
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            return false;
        const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
        png_image_free(&image);
        const TSprite at = f == 0 ? TSprite{0, 0} : SpriteOf(f);
        const int dispose = f == 0 ? 0 : f % 2 == 0 ? 1 : 2;
        if (dispose == 2)
            previous = canvas;
        TovikBlendFrameBGRA(canvas, kWidth, pixels, at.Left, at.Top, width, height, f != 0);
        if (keep)
            frames.push_back(canvas);
        if (dispose == 1)
            TovikClearCanvasRect(canvas, kWidth, kHeight, at.Left, at.Top, width, height);
        else if (dispose == 2)
            canvas = previous;
    }
    benchmark::DoNotOptimize(frames.data());
    benchmark::DoNotOptimize(canvas.data());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Timing

template <typename TDecode>
bool DecodeWithEngine(const TBytes& file, TDecode decode) {
    TBytesView stream(file);
    TTovikRawAnimation anim;
    const bool ok = decode(&stream, anim);
    benchmark::DoNotOptimize(anim.Frames.data());
    return ok && anim.Frames.size() == kFrames;
}

// Times the engine (as the benchmark's own time) and the library in turns that change which goes
// first. library(true) keeps every frame, as the engine does; library(false) only decodes and
// composites, keeping none: "bare_ratio" is the engine against that, a stricter yardstick than the
// same job.
template <typename TEngine, typename TLibrary>
void Beside(benchmark::State& state, TEngine engine, TLibrary library) {
    // The frames' memory is taken from the heap and kept there when it is freed, as in a program that
    // runs for a while: otherwise the kernel's clearing of fresh pages for the kept frames, the same
    // on both sides, would be most of either time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (!engine() || !library(true)) {
        state.SkipWithError("an animation did not decode");
        return;
    }
    const auto timed = [](const auto& decode) {
        const double start = ThreadSeconds();
        decode();
        return ThreadSeconds() - start;
    };
    std::vector<double> engineSeconds, librarySeconds, bareSeconds;
    for (auto _ : state) {
        const std::size_t turn = engineSeconds.size() % 3;
        double times[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t which = (turn + i) % 3;
            times[which] = which == 0   ? timed(engine)
                           : which == 1 ? timed([&] { return library(true); })
                                        : timed([&] { return library(false); });
        }
        engineSeconds.push_back(times[0]);
        librarySeconds.push_back(times[1]);
        bareSeconds.push_back(times[2]);
        state.SetIterationTime(times[0]);
    }
    const double engineMedian = Median(engineSeconds);
    const double libraryMedian = Median(librarySeconds);
    const double bareMedian = Median(bareSeconds);
    state.counters["engine_ms"] = engineMedian * 1000;
    state.counters["library_ms"] = libraryMedian * 1000;
    state.counters["time_ratio"] = engineMedian > 0 ? libraryMedian / engineMedian : 0;
    state.counters["bare_ratio"] = engineMedian > 0 ? bareMedian / engineMedian : 0;
}

void BM_GifBesideGiflib(benchmark::State& state) {
    static const TBytes file = MakeGif();
    Beside(
        state, [] { return DecodeWithEngine(file, TovikDecodeGif); },
        [](bool keep) { return DecodeWithGiflib(file, keep); });
}
BENCHMARK(BM_GifBesideGiflib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The still GIFs Debian installs under /usr/share/doc, each a one-frame animation.
void BM_DocGifsBesideGiflib(benchmark::State& state) {
    static const std::vector<std::string> texts = ReadDocFiles({".gif"});
    static const std::vector<TBytes> files = [] {
        std::vector<TBytes> bytes;
        for (const std::string& text : texts)
            bytes.emplace_back(text.begin(), text.end());
        return bytes;
    }();
    if (files.empty()) {
        state.SkipWithError("no GIF files under /usr/share/doc");
        return;
    }
    // Files either side refuses are left out of both.
    static const std::vector<const TBytes*> both = [] {
        std::vector<const TBytes*> kept;
        for (const TBytes& file : files) {
            TBytesView stream(file);
            TTovikRawAnimation anim;
            if (TovikDecodeGif(&stream, anim) && DecodeWithGiflib(file))
                kept.push_back(&file);
        }
        return kept;
    }();
    Beside(
        state,
        [] {
            for (const TBytes* file : both) {
                TBytesView stream(*file);
                TTovikRawAnimation anim;
                TovikDecodeGif(&stream, anim);
                benchmark::DoNotOptimize(anim.Frames.data());
            }
            return true;
        },
        [](bool keep) {
            for (const TBytes* file : both)
                DecodeWithGiflib(*file, keep);
            return true;
        });
    state.SetLabel(std::to_string(both.size()) + " files");
}
BENCHMARK(BM_DocGifsBesideGiflib)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_WebPAnimBesideLibwebp(benchmark::State& state) {
    static const TBytes lossy = MakeWebP(false);
    static const TBytes lossless = MakeWebP(true);
    const TBytes& file = state.range(0) != 0 ? lossless : lossy;
    Beside(
        state, [&file] { return DecodeWithEngine(file, TovikDecodeWebPAnim); },
        [&file](bool keep) { return DecodeWithLibwebp(file, keep); });
    state.SetLabel(state.range(0) != 0 ? "lossless" : "lossy");
}
BENCHMARK(BM_WebPAnimBesideLibwebp)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ApngBesideLibpng(benchmark::State& state) {
    static const TApng apng = MakeApng();
    Beside(
        state, [] { return DecodeWithEngine(apng.File, TovikDecodeApng); },
        [](bool keep) { return DecodeWithLibpng(apng, keep); });
}
BENCHMARK(BM_ApngBesideLibpng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
