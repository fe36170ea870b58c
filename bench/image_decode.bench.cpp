// Still pictures of 4096 x 4096 pixels decoded by the engine beside the library underneath, in the
// same run: PNG through TovikDecodeRasterStream beside libpng's simplified API
// (png_image_begin_read_from_memory and png_image_finish_read into RGBA), and WebP (lossy) through
// TovikDecodeRasterStream beside WebPDecodeRGBA. Two pictures of the same drawing: one with an
// alpha channel that is partly translucent, one opaque.
//
// Each iteration decodes with both, in turns that swap which goes first, and reports the median
// time of each, their ratio (library time / engine time: the engine is faster above 1), and the
// peak memory each decode adds, measured once per decoder in a child process of its own as the
// growth of the resident set's high-water mark (decoding a picture that the process already holds
// in memory). Times are the thread's processor time, kernel time for page faults included, so that
// other work on a shared machine disturbs them less than it would wall-clock times. Run pinned to
// one core, e.g. taskset -c 3 bench_image_decode --benchmark_repetitions=3.
#include "Platform.Raster.h"
#include "ThreadTime.h"
#include "Tovik.ImageUtils.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;

// A stream over a picture's bytes, read in place, as the engine reads images it holds in memory.
class TBytesView : public TCustomMemoryStream {
public:
    explicit TBytesView(const std::vector<uint8_t>& bytes) { SetPointer(bytes.data(), bytes.size()); }
};

// RGBA rows of a drawing with smooth gradients, fine noise (so that it compresses like a picture,
// not like a flat fill) and, with alpha, a translucent disc with a soft edge over a transparent
// corner.
std::vector<uint8_t> Drawing(bool alpha) {
    std::vector<uint8_t> rgba(std::size_t(kSide) * kSide * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245 + 12345;
            const int jitter = int(noise >> 28) - 8;
            uint8_t* p = &rgba[(std::size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(std::clamp(x / 16 + jitter, 0, 255));
            p[1] = uint8_t(std::clamp(y / 16 + jitter, 0, 255));
            p[2] = uint8_t(((x + y) / 32) & 0xFF);
            const int dx = x - kSide / 2, dy = y - kSide / 2;
            const int distance = int(std::sqrt(double(dx) * dx + double(dy) * dy));
            p[3] = !alpha                 ? 255
                   : distance < kSide / 4 ? 255
                   : distance < kSide / 2 ? uint8_t(255 - (distance - kSide / 4) * 255 / (kSide / 4))
                   : x < kSide / 8        ? 0
                                          : 160;
        }
    return rgba;
}

std::vector<uint8_t> EncodeWebP(const std::vector<uint8_t>& rgba) {
    uint8_t* output = nullptr;
    const std::size_t size = WebPEncodeRGBA(rgba.data(), kSide, kSide, kSide * 4, 80, &output);
    std::vector<uint8_t> file(output, output + size);
    WebPFree(output);
    return file;
}

struct TPicture {
    std::vector<uint8_t> Png;
    std::vector<uint8_t> WebP;
};

const TPicture& Picture(bool alpha) {
    static const auto make = [](bool withAlpha) {
        const std::vector<uint8_t> rgba = Drawing(withAlpha);
        TPicture picture;
        RasterWritePng(rgba.data(), rgba.size(), kSide, kSide, picture.Png);
        picture.WebP = EncodeWebP(rgba);
        return picture;
    };
    static const TPicture withAlpha = make(true);
    static const TPicture opaque = make(false);
    return alpha ? withAlpha : opaque;
}

bool DecodeWithEngine(const std::vector<uint8_t>& file) {
    TBytesView stream(file);
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, stride = 0;
    const bool ok = TovikDecodeRasterStream(&stream, pixels, width, height, stride) && width == kSide;
    benchmark::DoNotOptimize(pixels.data());
    return ok;
}

bool DecodeWithLibpng(const std::vector<uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    auto* buffer = static_cast<png_bytep>(std::malloc(PNG_IMAGE_SIZE(image)));
    const bool ok = buffer != nullptr && png_image_finish_read(&image, nullptr, buffer, 0, nullptr);
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    png_image_free(&image);
    return ok && image.width == kSide;
}

bool DecodeWithLibwebp(const std::vector<uint8_t>& file) {
    int width = 0, height = 0;
    uint8_t* pixels = WebPDecodeRGBA(file.data(), file.size(), &width, &height);
    benchmark::DoNotOptimize(pixels);
    WebPFree(pixels);
    return pixels != nullptr && width == kSide;
}

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// How far one decode raises the resident set's high-water mark, in bytes, measured in a child so
// that neither the parent's earlier peaks nor memory its allocator keeps from earlier decodes count.
// -1 when the machine cannot tell.
double PeakGrowth(const std::function<bool()>& decode) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        long growth = -1;
        if (std::ofstream("/proc/self/clear_refs") << "5") {
            const long before = StatusKiB("VmHWM:");
            if (decode())
                growth = StatusKiB("VmHWM:") - before;
        }
        (void)!write(channel[1], &growth, sizeof growth);
        _exit(0);
    }
    long growth = -1;
    if (child > 0) {
        (void)!read(channel[0], &growth, sizeof growth);
        waitpid(child, nullptr, 0);
    }
    close(channel[0]);
    close(channel[1]);
    return growth < 0 ? -1 : double(growth) * 1024;
}

// Times the engine (as the benchmark's own time) and the library in alternating order.
void Beside(benchmark::State& state, const std::vector<uint8_t>& file, bool (*library)(const std::vector<uint8_t>&)) {
    const auto engine = [&file]() { return DecodeWithEngine(file); };
    const auto other = [&file, library]() { return library(file); };
    if (!engine() || !other()) {
        state.SkipWithError("a picture did not decode");
        return;
    }
    const double enginePeak = PeakGrowth(engine);
    const double libraryPeak = PeakGrowth(other);
    std::vector<double> engineSeconds, librarySeconds;
    for (auto _ : state) {
        const auto timed = [](const auto& decode) {
            const double start = ThreadSeconds();
            decode();
            return ThreadSeconds() - start;
        };
        const bool engineFirst = engineSeconds.size() % 2 == 0;
        const double first = engineFirst ? timed(engine) : timed(other);
        const double second = engineFirst ? timed(other) : timed(engine);
        engineSeconds.push_back(engineFirst ? first : second);
        librarySeconds.push_back(engineFirst ? second : first);
        state.SetIterationTime(engineSeconds.back());
    }
    const double engineMedian = Median(engineSeconds);
    const double libraryMedian = Median(librarySeconds);
    state.counters["engine_ms"] = engineMedian * 1000;
    state.counters["library_ms"] = libraryMedian * 1000;
    state.counters["time_ratio"] = engineMedian > 0 ? libraryMedian / engineMedian : 0;
    state.counters["engine_peak_MiB"] = enginePeak / 1048576;
    state.counters["library_peak_MiB"] = libraryPeak / 1048576;
    state.counters["memory_ratio"] = libraryPeak > 0 ? enginePeak / libraryPeak : 0;
    state.SetLabel(state.range(0) != 0 ? "alpha" : "opaque");
}

void BM_PngBesideLibpng(benchmark::State& state) {
    Beside(state, Picture(state.range(0) != 0).Png, DecodeWithLibpng);
}
BENCHMARK(BM_PngBesideLibpng)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_WebPBesideLibwebp(benchmark::State& state) {
    Beside(state, Picture(state.range(0) != 0).WebP, DecodeWithLibwebp);
}
BENCHMARK(BM_WebPBesideLibwebp)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
