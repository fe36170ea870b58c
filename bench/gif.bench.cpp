// The GIF decoder on the GIF files that Debian installs under /usr/share/doc (still pictures of a
// few hundred pixels up to about 650 x 520), and on a generated animation of 60 frames of
// 320 x 240 pixels, each a moving band drawn over the last, which adds compositing, transparency,
// disposal and the copying of every frame to the cost of LZW decoding.
#include "DocFiles.h"
#include "Tovik.GifDecode.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A stream over a text's bytes, read in place.
class TTextStream : public TCustomMemoryStream {
public:
    explicit TTextStream(const std::string& text) { SetPointer(text.data(), text.size()); }
};

// Image data of literal codes only (minimum code size 8), with a clear code before the table
// would widen the codes: valid LZW that any decoder must take code by code.
std::string LiteralLzw(const std::vector<uint8_t>& indices) {
    std::string data;
    uint32_t bits = 0;
    int32_t count = 0;
    auto put = [&](uint32_t code) {
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            data += static_cast<char>(bits & 0xFF);
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 254 == 0)
            put(256);
        put(indices[i]);
    }
    put(257);
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    std::string blocks;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        blocks += static_cast<char>(block.size());
        blocks += block;
    }
    return blocks + '\0';
}

std::string Animation() {
    constexpr int32_t kWidth = 320, kHeight = 240, kFrames = 60, kBand = 40;
    auto word = [](int32_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; };
    std::string gif = "GIF89a" + word(kWidth) + word(kHeight) + std::string("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i)
        gif += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i * 7)};
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int32_t f = 0; f < kFrames; ++f) {
        const int32_t top = f * (kHeight - kBand) / kFrames;
        std::vector<uint8_t> indices;
        for (int32_t y = 0; y < kBand; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                indices.push_back(static_cast<uint8_t>((x + y + f) % 16 == 0 ? 255 : (x * 3 + y + f) & 0xFE));
        // Disposal 2 every other frame, transparent index 255, 40 ms.
        gif += std::string("\x21\xF9\x04", 3) + static_cast<char>((f % 2 ? 2 : 1) << 2 | 1) + word(4) + "\xFF" + '\0';
        gif += "," + word(0) + word(top) + word(kWidth) + word(kBand) + '\0' + '\x08' + LiteralLzw(indices);
    }
    return gif + ";";
}

void Decode(benchmark::State& state, const std::vector<std::string>& files) {
    int64_t bytes = 0;
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            TTextStream stream(file);
            TTovikRawAnimation anim;
            if (!TovikDecodeGif(&stream, anim)) {
                state.SkipWithError("a GIF did not decode");
                return;
            }
            bytes += static_cast<int64_t>(file.size());
            pixels += int64_t{anim.Width} * anim.Height * static_cast<int64_t>(anim.Frames.size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

void BM_TovikDecodeGif_DocFiles(benchmark::State& state) {
    static const std::vector<std::string> files = ReadDocFiles({".gif"});
    if (files.empty()) {
        state.SkipWithError("no GIF files under /usr/share/doc");
        return;
    }
    Decode(state, files);
}
BENCHMARK(BM_TovikDecodeGif_DocFiles)->Unit(benchmark::kMillisecond);

void BM_TovikDecodeGif_Animation(benchmark::State& state) {
    static const std::vector<std::string> files = {Animation()};
    Decode(state, files);
}
BENCHMARK(BM_TovikDecodeGif_Animation)->Unit(benchmark::kMillisecond);

} // namespace
