#include "Tovik.Encoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Compresses data as one zlib stream with the given level and strategy.
TBytes Deflate(const TBytes& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    TBytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Text that compresses well but not to nothing: a dynamic Huffman block at the default level.
TBytes SampleText(std::size_t size) {
    TBytes text(size);
    uint32_t state = 12345;
    for (auto& b : text) {
        state = state * 1103515245 + 12345;
        b = static_cast<uint8_t>("abcdefgh  \n"[(state >> 16) % 11]);
    }
    return text;
}

// The type of the first deflate block (0 stored, 1 fixed, 2 dynamic), after the two header bytes.
int FirstBlockType(const TBytes& zlibData) {
    return (zlibData[2] >> 1) & 3;
}

TEST(TovikInflateZlib, InflatesEachBlockType) {
    const TBytes text = SampleText(5000);
    const struct {
        const char* name;
        TBytes data;
        int blockType;
    } cases[] = {
        {"stored", Deflate(text, 0), 0},
        {"fixed", Deflate(text, 6, Z_FIXED), 1},
        {"dynamic", Deflate(text, 9), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FirstBlockType(c.data), c.blockType);
        TBytes out;
        EXPECT_TRUE(TovikInflateZlib(c.data, out, 5000));
        EXPECT_EQ(out, text);
        out.clear();
        EXPECT_TRUE(TovikInflateZlib(c.data, out, 0));
        EXPECT_EQ(out, text);
    }
}

TEST(TovikInflateZlib, ExpectedSize) {
    const TBytes text = SampleText(1000);
    const TBytes data = Deflate(text, 9);
    TBytes out;
    // Fewer bytes than the data gives: the first ones, and success.
    EXPECT_TRUE(TovikInflateZlib(data, out, 10));
    EXPECT_EQ(out, TBytes(text.begin(), text.begin() + 10));
    // More than the data gives: failure with nothing.
    EXPECT_FALSE(TovikInflateZlib(data, out, 1001));
    EXPECT_TRUE(out.empty());
    // A size far beyond the data fails without reserving that much first.
    EXPECT_FALSE(TovikInflateZlib(data, out, 2147483647));
    EXPECT_TRUE(out.empty());
}

TEST(TovikInflateZlib, UnknownSizeReadsAcrossGrowingChunks) {
    const TBytes text = SampleText(100000); // more than the first 64 KiB chunk
    TBytes out = {1, 2, 3};
    ASSERT_TRUE(TovikInflateZlib(Deflate(text, 6), out, 0));
    EXPECT_EQ(out.size(), 100000u);
    EXPECT_EQ(out, text);
    // A stream that ends without giving a byte has nothing to show.
    EXPECT_FALSE(TovikInflateZlib(Deflate({}, 6), out, -1));
}

TEST(TovikInflateZlib, DamagedDataFails) {
    const TBytes text = SampleText(3000);
    const TBytes good = Deflate(text, 9);
    TBytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    TBytes badHeader = good;
    badHeader[1] ^= 1; // header check bits no longer match
    TBytes badMethod = good;
    badMethod[0] = 0x79; // compression method 9
    TBytes corrupt = good;
    corrupt[2] = 0xFF; // block type 3 does not exist
    TBytes badChecksum = good;
    badChecksum.back() ^= 0xFF;
    // A header that asks for a preset dictionary (FDICT) and its dictionary id.
    TBytes dictionary = {0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00};
    const struct {
        const char* name;
        TBytes data;
        int32_t expectedSize;
    } cases[] = {
        {"empty", {}, 0},
        {"empty with size", {}, 10},
        {"truncated", truncated, 0},
        {"truncated with size", truncated, 3000},
        {"bad header check", badHeader, 0},
        {"bad method", badMethod, 3000},
        {"corrupt block", corrupt, 3000},
        {"checksum", badChecksum, 0},
        {"preset dictionary", dictionary, 0},
        {"raw deflate without header", TBytes(good.begin() + 2, good.end()), 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes out = {7};
        EXPECT_FALSE(TovikInflateZlib(c.data, out, c.expectedSize));
        EXPECT_TRUE(out.empty());
    }
}

TEST(TovikInflateZlib, RefusesDataOf256MiBOrMore) {
    // 257 MiB of zeros compress to about 1 MiB: a decompression bomb in miniature.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    const TBytes zeros(1 << 20);
    TBytes bomb(8 << 20);
    z.next_out = bomb.data();
    z.avail_out = static_cast<uInt>(bomb.size());
    for (int i = 0; i < 257; ++i) {
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        ASSERT_EQ(deflate(&z, i == 256 ? Z_FINISH : Z_NO_FLUSH), i == 256 ? Z_STREAM_END : Z_OK);
    }
    bomb.resize(z.total_out);
    deflateEnd(&z);
    TBytes out;
    EXPECT_FALSE(TovikInflateZlib(bomb, out, 0));
    EXPECT_TRUE(out.empty());
    // With a size to fill, only that much is inflated.
    EXPECT_TRUE(TovikInflateZlib(bomb, out, 4096));
    EXPECT_EQ(out, TBytes(4096));
}

} // namespace
