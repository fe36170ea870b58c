#include "Tovik.GifDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Writes codes of varying width least significant bit first, as GIF packs them.
class TBitWriter {
public:
    void Put(int32_t code, int32_t size) {
        for (int32_t bit = 0; bit < size; ++bit, ++m_bits) {
            if (m_bits % 8 == 0)
                Bytes.push_back(0);
            Bytes.back() |= static_cast<uint8_t>(((code >> bit) & 1) << (m_bits % 8));
        }
    }
    TBytes Bytes;

private:
    std::size_t m_bits = 0;
};

// A plain GIF LZW encoder: a clear code first, a clear code whenever the table is full, and the
// end code last. Code widths grow one code later than the encoder's own table, as the decoder
// learns each string one code after it was written.
TBytes LzwEncode(const TBytes& indices, int32_t minCodeSize) {
    const int32_t clear = 1 << minCodeSize;
    int32_t size = minCodeSize + 1;
    int32_t next = clear + 2;
    std::map<std::pair<int32_t, int32_t>, int32_t> table;
    TBitWriter out;
    out.Put(clear, size);
    int32_t prefix = indices.at(0);
    bool wroteSinceClear = false;
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const auto found = table.find({prefix, indices[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Put(prefix, size);
        if (next < 4096) {
            table[{prefix, indices[i]}] = next++;
            if (next > (1 << size) && size < 12)
                ++size;
            wroteSinceClear = true;
        } else {
            out.Put(clear, size);
            table.clear();
            size = minCodeSize + 1;
            next = clear + 2;
            wroteSinceClear = false;
        }
        prefix = indices[i];
    }
    out.Put(prefix, size);
    if (wroteSinceClear && next == (1 << size) && size < 12)
        ++size; // the decoder learns one more string from the last code
    out.Put(clear + 1, size);
    return out.Bytes;
}

// The codes given as (code, width) pairs, packed.
TBytes Codes(std::initializer_list<std::pair<int32_t, int32_t>> codes) {
    TBitWriter out;
    for (const auto& [code, size] : codes)
        out.Put(code, size);
    return out.Bytes;
}

// Builds GIF files for the tests, block by block. Colours are 0xRRGGBB.
class TGif {
public:
    explicit TGif(int32_t width, int32_t height, std::vector<uint32_t> palette = {}, const char* version = "GIF89a") {
        Raw(std::string(version));
        Word(width).Word(height);
        const int32_t bits = SizeBits(palette);
        Byte(palette.empty() ? 0 : 0x80 | bits).Byte(0).Byte(0);
        Palette(palette, bits);
    }

    TGif& Byte(int32_t b) {
        Bytes.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    TGif& Word(int32_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
    TGif& Raw(const std::string& text) {
        Bytes.insert(Bytes.end(), text.begin(), text.end());
        return *this;
    }
    TGif& SubBlocks(const TBytes& data) {
        for (std::size_t i = 0; i < data.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - i);
            Byte(static_cast<int32_t>(n));
            Bytes.insert(Bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                         data.begin() + static_cast<std::ptrdiff_t>(i + n));
        }
        return Byte(0);
    }
    TGif& Gce(int32_t disposal, int32_t delayCs, int32_t transparent = -1) {
        Byte(0x21).Byte(0xF9).Byte(4).Byte((disposal << 2) | (transparent >= 0 ? 1 : 0));
        return Word(delayCs).Byte(transparent >= 0 ? transparent : 0).Byte(0);
    }
    TGif& Loop(int32_t count) {
        Byte(0x21).Byte(0xFF).Byte(11).Raw("NETSCAPE2.0");
        return Byte(3).Byte(1).Word(count).Byte(0);
    }
    // An image given as rows of colour indices (in display order; stored interlaced when asked).
    TGif& Image(int32_t left, int32_t top, int32_t width, const TBytes& indices, std::vector<uint32_t> palette = {},
                bool interlaced = false, int32_t minCodeSize = 2) {
        const int32_t height = static_cast<int32_t>(indices.size()) / width;
        const int32_t bits = SizeBits(palette);
        Byte(0x2C).Word(left).Word(top).Word(width).Word(height);
        Byte((palette.empty() ? 0 : 0x80 | bits) | (interlaced ? 0x40 : 0));
        Palette(palette, bits);
        TBytes stored = indices;
        if (interlaced) {
            stored.clear();
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int32_t row = start; row < height; row += step)
                    stored.insert(stored.end(), indices.begin() + row * width, indices.begin() + (row + 1) * width);
        }
        return Byte(minCodeSize).SubBlocks(LzwEncode(stored, minCodeSize));
    }
    // An image whose data is given as it is, after the minimum code size.
    TGif& ImageData(int32_t width, int32_t height, int32_t minCodeSize, const TBytes& data) {
        Byte(0x2C).Word(0).Word(0).Word(width).Word(height).Byte(0);
        return Byte(minCodeSize).SubBlocks(data);
    }
    TGif& Trailer() { return Byte(0x3B); }

    TBytes Bytes;

private:
    static int32_t SizeBits(const std::vector<uint32_t>& palette) {
        int32_t bits = 0;
        while ((std::size_t{2} << bits) < palette.size())
            ++bits;
        return bits;
    }
    void Palette(const std::vector<uint32_t>& palette, int32_t bits) {
        if (palette.empty())
            return;
        for (std::size_t i = 0; i < (std::size_t{2} << bits); ++i) {
            const uint32_t rgb = i < palette.size() ? palette[i] : 0;
            Byte(rgb >> 16).Byte((rgb >> 8) & 0xFF).Byte(rgb & 0xFF);
        }
    }
};

// A stream over a copy of the bytes.
class TBytesStream : public TMemoryStream {
public:
    explicit TBytesStream(const TBytes& bytes) {
        if (!bytes.empty())
            Write(bytes.data(), bytes.size());
        SetPosition(0);
    }
};

struct TDecoded {
    bool ok = false;
    TTovikRawAnimation anim;
};

TDecoded Decode(const TBytes& bytes) {
    TBytesStream stream(bytes);
    TDecoded result;
    result.ok = TovikDecodeGif(&stream, result.anim);
    return result;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
const std::vector<uint32_t> kColours = {kRed, kGreen, kBlue, kWhite};

// A frame's pixels as text: one letter per pixel ("." transparent, r g b w for the test colours,
// k for black, ? for anything else), rows separated by "/".
std::string Picture(const TTovikRawAnimation& anim, std::size_t frame) {
    std::string text;
    const TBytes& p = anim.Frames.at(frame).Pixels;
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) {
        const uint32_t bgra = p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (uint32_t{p[i + 3]} << 24);
        switch (bgra) {
        case 0:
            text += '.';
            break;
        case 0xFFFF0000:
            text += 'r';
            break;
        case 0xFF00FF00:
            text += 'g';
            break;
        case 0xFF0000FF:
            text += 'b';
            break;
        case 0xFFFFFFFF:
            text += 'w';
            break;
        case 0xFF000000:
            text += 'k';
            break;
        default:
            text += '?';
        }
        if ((i / 4 + 1) % static_cast<std::size_t>(anim.Width) == 0)
            text += '/';
    }
    return text;
}

// ------------------------------------------------------------------------------------------

TEST(TovikIsGifStream, SignatureAndPosition) {
    const struct {
        std::string bytes;
        bool gif;
    } cases[] = {{"GIF89a", true},  {"GIF87a....", true}, {"GIF88a", false},
                 {"gif89a", false}, {"GIF89", false},     {"", false}};
    for (const auto& c : cases) {
        TMemoryStream stream;
        stream.Write("xy", 2);
        stream.Write(c.bytes.data(), c.bytes.size());
        stream.SetPosition(2);
        EXPECT_EQ(TovikIsGifStream(&stream), c.gif) << c.bytes;
        EXPECT_EQ(stream.Position(), 2u);
    }
    EXPECT_FALSE(TovikIsGifStream(nullptr));
}

TEST(TovikDecodeGif, SingleImage) {
    for (const char* version : {"GIF87a", "GIF89a"}) {
        SCOPED_TRACE(version);
        const TDecoded d = Decode(TGif(2, 2, kColours, version).Image(0, 0, 2, {0, 1, 2, 3}).Trailer().Bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.anim.Width, 2);
        EXPECT_EQ(d.anim.Height, 2);
        EXPECT_EQ(d.anim.LoopCount, 1);
        ASSERT_EQ(d.anim.Frames.size(), 1u);
        EXPECT_EQ(d.anim.Frames[0].Delay, 0);
        EXPECT_EQ(d.anim.Frames[0].Pixels,
                  (TBytes{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}));
    }
}

TEST(TovikDecodeGif, LoopCountAndDelays) {
    const struct {
        int32_t loop; // -1: no NETSCAPE2.0 extension
        int32_t expected;
    } cases[] = {{-1, 1}, {0, 0}, {3, 3}, {65535, 65535}};
    for (const auto& c : cases) {
        TGif gif(1, 1, kColours);
        if (c.loop >= 0)
            gif.Loop(c.loop);
        gif.Gce(0, 0).Image(0, 0, 1, {0}).Gce(0, 7).Image(0, 0, 1, {1}).Image(0, 0, 1, {2}).Trailer();
        const TDecoded d = Decode(gif.Bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.anim.LoopCount, c.expected) << c.loop;
        ASSERT_EQ(d.anim.Frames.size(), 3u);
        EXPECT_EQ(d.anim.Frames[0].Delay, 0); // kept as the file gave it; the animated image makes it 20 ms
        EXPECT_EQ(d.anim.Frames[1].Delay, 70);
        EXPECT_EQ(d.anim.Frames[2].Delay, 0); // an extension applies to the next image only
    }
}

TEST(TovikDecodeGif, OtherApplicationAndUnknownExtensionsAreSkipped) {
    TGif gif(1, 1, kColours);
    gif.Byte(0x21).Byte(0xFF).Byte(11).Raw("XMP DataXMP").SubBlocks({1, 5, 0, 1, 2}); // not a loop count
    gif.Byte(0x21).Byte(0xFE).SubBlocks({'h', 'i'});                                  // comment
    gif.Byte(0x21).Byte(0xF9).Byte(5).Raw("12345").Byte(0);                           // wrong block size
    gif.Byte(0x21).Byte(0xFF).Byte(11).Raw("NETSCAPE2.0").SubBlocks({2, 9, 9, 9}).Byte(0);
    gif.Image(0, 0, 1, {1}).Trailer();
    const TDecoded d = Decode(gif.Bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.anim.LoopCount, 1);
    EXPECT_EQ(Picture(d.anim, 0), "g/");
}

TEST(TovikDecodeGif, TransparencyAndPartialImages) {
    TGif gif(3, 2, kColours);
    gif.Gce(1, 0, 3).Image(1, 0, 2, {0, 3, 1, 2});       // index 3 is transparent
    gif.Gce(0, 0, 0).Image(0, 0, 3, {0, 2, 2, 0, 0, 0}); // drawn over the first
    gif.Image(2, 1, 2, {3, 3, 3, 3});                    // half outside the screen
    const TDecoded d = Decode(gif.Trailer().Bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.anim.Frames.size(), 3u);
    EXPECT_EQ(Picture(d.anim, 0), ".r./.gb/");
    EXPECT_EQ(Picture(d.anim, 1), ".bb/.gb/");
    EXPECT_EQ(Picture(d.anim, 2), ".bb/.gw/");
}

TEST(TovikDecodeGif, DisposalMethods) {
    const struct {
        int32_t disposal; // of the second image
        const char* third;
    } cases[] = {
        {0, "gr/rb/"}, {1, "gr/rb/"}, {2, ".r/rb/"}, {3, "rr/rb/"}, {4, "gr/rb/"}, {7, "gr/rb/"},
    };
    for (const auto& c : cases) {
        TGif gif(2, 2, kColours);
        gif.Gce(1, 0).Image(0, 0, 2, {0, 0, 0, 0});
        gif.Gce(c.disposal, 0).Image(0, 0, 1, {1});
        gif.Image(1, 1, 1, {2});
        const TDecoded d = Decode(gif.Trailer().Bytes);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.anim.Frames.size(), 3u);
        EXPECT_EQ(Picture(d.anim, 1), "gr/rr/") << c.disposal;
        EXPECT_EQ(Picture(d.anim, 2), c.third) << c.disposal;
    }

    // Restore-to-previous on the first image brings back the empty screen.
    TGif gif(2, 1, kColours);
    gif.Gce(3, 0).Image(0, 0, 2, {0, 1}).Image(1, 0, 1, {2});
    const TDecoded d = Decode(gif.Trailer().Bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(Picture(d.anim, 1), ".b/");
}

TEST(TovikDecodeGif, Palettes) {
    // A local palette wins for its image only; an index beyond a palette's entries is opaque black.
    TGif gif(2, 1, {kRed, kGreen});
    gif.Image(0, 0, 2, {0, 1}, {kBlue, kWhite});
    gif.Image(0, 0, 2, {1, 5}, {}, false, 3);
    const TDecoded d = Decode(gif.Trailer().Bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.anim.Frames.size(), 2u);
    EXPECT_EQ(Picture(d.anim, 0), "bw/");
    EXPECT_EQ(Picture(d.anim, 1), "gk/");

    // Without any palette an image cannot be drawn.
    EXPECT_FALSE(Decode(TGif(1, 1).Image(0, 0, 1, {0}).Trailer().Bytes).ok);
    const TDecoded local = Decode(TGif(1, 1).Image(0, 0, 1, {1}, {kRed, kGreen}).Image(0, 0, 1, {0}).Bytes);
    ASSERT_TRUE(local.ok);
    EXPECT_EQ(local.anim.Frames.size(), 1u);
}

TEST(TovikDecodeGif, InterlacedRowsGoToTheirPasses) {
    // One column of ten rows; row r shows colour r. Stored interlaced, the rows come in the order
    // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<uint32_t> palette;
    TBytes indices;
    for (uint32_t r = 0; r < 10; ++r) {
        palette.push_back(r * 0x111111);
        indices.push_back(static_cast<uint8_t>(r));
    }
    const TDecoded d = Decode(TGif(1, 10, palette).Image(0, 0, 1, indices, {}, true, 4).Trailer().Bytes);
    ASSERT_TRUE(d.ok);
    const TBytes& p = d.anim.Frames.at(0).Pixels;
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(p[r * 4], r * 0x11) << "row " << r;

    // The raw code stream pins the order without the test's own interlacing.
    TGif raw(1, 10, palette);
    raw.Byte(0x2C).Word(0).Word(0).Word(1).Word(10).Byte(0x40).Byte(4).SubBlocks(LzwEncode(indices, 4));
    const TDecoded stored = Decode(raw.Trailer().Bytes);
    ASSERT_TRUE(stored.ok);
    const int rowOf[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(stored.anim.Frames[0].Pixels[rowOf[j] * 4], j * 0x11) << "decoded row " << j;
}

TEST(TovikDecodeGif, LzwRoundTripsUpToFullTables) {
    const struct {
        const char* name;
        int32_t width, height, minCodeSize, colours;
    } cases[] = {
        {"two colours", 7, 5, 2, 2},
        {"code size grows to 12 bits and the table fills", 300, 200, 8, 256},
        {"few colours, long strings", 500, 100, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> palette;
        for (int32_t i = 0; i < c.colours; ++i)
            palette.push_back(static_cast<uint32_t>(i) * 0x010101);
        TBytes indices;
        uint32_t seed = 12345;
        for (int32_t i = 0; i < c.width * c.height; ++i) {
            seed = seed * 1103515245 + 12345;
            // Runs of one colour (strings that repeat their own first byte) between noise.
            indices.push_back(static_cast<uint8_t>(i % 97 < 30 ? 1 : (seed >> 16) % static_cast<uint32_t>(c.colours)));
        }
        const TDecoded d =
            Decode(TGif(c.width, c.height, palette).Image(0, 0, c.width, indices, {}, false, c.minCodeSize).Bytes);
        ASSERT_TRUE(d.ok);
        const TBytes& p = d.anim.Frames.at(0).Pixels;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < indices.size(); ++i)
            wrong += p[i * 4] != indices[i];
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(TovikDecodeGif, LzwCodeStreams) {
    // Each case decodes a 4 x 1 image with a two-entry palette after a good first frame; the
    // picture is that of the second frame, or "" when the image fails.
    const struct {
        const char* name;
        int32_t minCodeSize;
        TBytes data;
        const char* picture;
    } cases[] = {
        {"literal codes", 2, Codes({{4, 3}, {1, 3}, {0, 3}, {1, 3}, {1, 4}, {5, 4}}), "grgg/"},
        {"a string learned one code earlier", 2, Codes({{4, 3}, {1, 3}, {0, 3}, {6, 3}, {5, 3}}), "grgr/"},
        {"the code being defined", 2, Codes({{4, 3}, {1, 3}, {6, 3}, {0, 3}, {5, 3}}), "gggr/"},
        {"clear codes anywhere", 2, Codes({{4, 3}, {4, 3}, {1, 3}, {4, 3}, {0, 3}, {1, 3}, {1, 3}, {5, 3}}), "grgg/"},
        {"stops when the picture is full", 2, Codes({{4, 3}, {1, 3}, {6, 3}, {6, 3}, {7, 3}}), "gggg/"},
        {"end code after part of the picture", 2, Codes({{4, 3}, {1, 3}, {5, 3}}), "grrr/"},
        {"no end code", 2, Codes({{4, 3}, {1, 3}}), ""},
        {"no data", 2, {}, ""},
        {"end code before any index", 2, Codes({{4, 3}, {5, 3}, {1, 3}}), ""},
        {"the code being defined without a previous code", 2, Codes({{4, 3}, {6, 3}, {5, 3}}), ""},
        {"a code beyond the table", 2, Codes({{4, 3}, {1, 3}, {7, 3}, {5, 3}}), ""},
        {"minimum code size 1", 1, Codes({{2, 2}, {1, 2}, {3, 2}}), ""},
        {"minimum code size 9", 9, Codes({{512, 10}, {1, 10}, {513, 10}}), ""},
        {"minimum code size 8", 8, Codes({{256, 9}, {1, 9}, {1, 9}, {0, 9}, {1, 9}, {257, 9}}), "ggrg/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGif gif(4, 1, {kRed, kGreen});
        gif.Image(0, 0, 4, {0, 0, 0, 0}).Gce(2, 0).ImageData(4, 1, c.minCodeSize, c.data).Trailer();
        const TDecoded d = Decode(gif.Bytes);
        ASSERT_TRUE(d.ok); // the first frame always remains
        EXPECT_EQ(d.anim.Frames.size(), std::string(c.picture).empty() ? 1u : 2u);
        if (d.anim.Frames.size() != 2)
            continue;
        EXPECT_EQ(Picture(d.anim, 1), c.picture);
    }
}

TEST(TovikDecodeGif, CodeWidthGrowsWithTheTable) {
    // With minimum code size 2 the table reaches 8 codes after the third code after the clear code,
    // so the fourth is read with 4 bits. Codes: clear, 1, 0, 6 ("1 0", learned with code 0), then in
    // 4 bits 7 ("0 1", learned with code 6) and 9 (the code being defined: "0 1 0"), end.
    const TBytes data = Codes({{4, 3}, {1, 3}, {0, 3}, {6, 3}, {7, 4}, {9, 4}, {5, 4}});
    const TDecoded d = Decode(TGif(9, 1, {kRed, kGreen}).ImageData(9, 1, 2, data).Bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(Picture(d.anim, 0), "grgrrgrgr/");
}

TEST(TovikDecodeGif, DamagedFilesKeepTheFramesBeforeTheDamage) {
    TGif gif(2, 2, kColours);
    gif.Loop(0).Gce(0, 5).Image(0, 0, 2, {0, 1, 2, 3}).Gce(0, 5).Image(0, 0, 1, {3}, {}, true).Trailer();
    const TBytes& whole = gif.Bytes;
    const TDecoded full = Decode(whole);
    ASSERT_TRUE(full.ok);
    ASSERT_EQ(full.anim.Frames.size(), 2u);
    // Cut at every length: the header and the first image are needed for a result, and no cut gives
    // more frames or other pixels than the whole file.
    std::size_t firstComplete = 0;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const TDecoded d = Decode(TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        if (!d.ok) {
            EXPECT_EQ(firstComplete, 0u) << "a longer cut lost the first frame at " << length;
            EXPECT_TRUE(d.anim.Frames.empty());
            continue;
        }
        if (firstComplete == 0)
            firstComplete = length;
        EXPECT_EQ(d.anim.Frames[0].Pixels, full.anim.Frames[0].Pixels) << length;
        if (d.anim.Frames.size() != 2)
            continue;
        EXPECT_EQ(d.anim.Frames[1].Pixels, full.anim.Frames[1].Pixels) << length;
    }
    EXPECT_GT(firstComplete, 30u);

    // Garbage after a good image ends decoding there.
    TGif junk(1, 1, kColours);
    junk.Image(0, 0, 1, {0}).Byte('x').Image(0, 0, 1, {1});
    const TDecoded j = Decode(junk.Bytes);
    ASSERT_TRUE(j.ok);
    EXPECT_EQ(j.anim.Frames.size(), 1u);
}

TEST(TovikDecodeGif, SizesAndLimits) {
    // Screens of no pixels or more than 67,108,864 pixels are refused.
    EXPECT_FALSE(Decode(TGif(0, 5, kColours).Image(0, 0, 1, {0}).Bytes).ok);
    EXPECT_FALSE(Decode(TGif(65535, 65535, kColours).Image(0, 0, 1, {0}).Bytes).ok);

    // Empty images are skipped together with their extension; oversized ones end decoding.
    TGif gif(1, 1, kColours);
    gif.Gce(0, 9, 0).ImageData(0, 3, 2, Codes({{4, 3}, {5, 3}})).Image(0, 0, 1, {0});
    gif.Byte(0x2C).Word(0).Word(0).Word(65535).Word(65535).Byte(0).Byte(2).SubBlocks({0x44, 0x01});
    gif.Image(0, 0, 1, {1});
    const TDecoded d = Decode(gif.Bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.anim.Frames.size(), 1u);
    EXPECT_EQ(d.anim.Frames[0].Delay, 0);
    EXPECT_EQ(Picture(d.anim, 0), "r/");

    // The 4,097th image ends decoding with the first 4,096 frames.
    TGif many(1, 1, kColours);
    for (int i = 0; i < 4097; ++i)
        many.Image(0, 0, 1, {static_cast<uint8_t>(i % 4)});
    const TDecoded m = Decode(many.Bytes);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.anim.Frames.size(), 4096u);

    // A tiny file with an 8,192 x 8,192 screen and four 1 x 1 images stops after two frames of
    // 256 MiB, the animation's frame budget, as a truncated file would.
    TGif huge(8192, 8192, kColours);
    for (int i = 0; i < 4; ++i)
        huge.Image(i, 0, 1, {1});
    ASSERT_LT(huge.Bytes.size(), 128u);
    const TDecoded h = Decode(huge.Bytes);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.anim.Frames.size(), 2u);

    // A wrong signature leaves the stream where it was.
    TBytesStream stream(TBytes{'G', 'I', 'F', '9', '9', 'a', 1, 0, 1, 0, 0, 0, 0});
    TTovikRawAnimation anim;
    anim.Width = 5;
    EXPECT_FALSE(TovikDecodeGif(&stream, anim));
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_EQ(anim.Width, 0);
    EXPECT_FALSE(TovikDecodeGif(nullptr, anim));
}

} // namespace
