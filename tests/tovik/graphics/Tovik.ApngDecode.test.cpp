/*
 * Builds small APNG files in memory and checks what the decoder and the probe make of them.
 * TPngWriter appends chunks in whatever order a test asks for, broken ones included; StreamOf
 * wraps the bytes in a memory stream and Decode runs the decoder on it. Colours are written as
 * red, green, blue, alpha, while decoded frames hold blue first, so expected pixels go through
 * Bgra. The tests lead from pixel formats and filters over frames, blending and disposal to
 * refused and truncated files, and end with the probe, which just tells whether an animation is
 * announced.
 */
#include "Tovik.ApngDecode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Zlib(const TBytes& raw) {
    // compressBound gives the largest size the result can need; compress then sets size to the
    // bytes really written, and the buffer is cut to that. The check is an EXPECT because ASSERT
    // works only in functions that return void.
    uLongf size = compressBound(raw.size());
    TBytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), raw.size()), Z_OK);
    out.resize(size);
    return out;
}

// Scanlines with filter type 0 in front of each row.
TBytes Unfiltered(const std::vector<TBytes>& rows) {
    TBytes out;
    for (const TBytes& row : rows) {
        out.push_back(0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// PNG stores numbers with the high byte first: 9 becomes 0, 0, 0, 9.
void PutU32(TBytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutU16(TBytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Writes PNG chunks with their lengths and CRCs. Image data is given as scanlines (filter bytes
// included) and compressed here.
class TPngWriter {
public:
    TPngWriter() : m_bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A} {}

    // The length field counts the data alone, while the CRC covers type and data, hence size() +
    // 4. typeAt is an index, not a pointer, because the inserts may move the buffer. A chunk takes
    // 12 bytes besides its data, and the truncation tests count on that. Order and content are not
    // checked here, so a test can write faulty files too.
    TPngWriter& Chunk(const char* type, const TBytes& data) {
        PutU32(m_bytes, static_cast<uint32_t>(data.size()));
        const std::size_t typeAt = m_bytes.size();
        m_bytes.insert(m_bytes.end(), type, type + 4);
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        PutU32(m_bytes, static_cast<uint32_t>(crc32(0, m_bytes.data() + typeAt, static_cast<uInt>(data.size() + 4))));
        return *this;
    }
    // Takes the depth before the colour type, as the chunk stores them, whereas the case tables
    // list the colour type first. The two zeros are the compression and filter methods.
    TPngWriter& Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
        TBytes d;
        PutU32(d, width);
        PutU32(d, height);
        d.insert(d.end(), {depth, colorType, 0, 0, interlace});
        return Chunk("IHDR", d);
    }
    TPngWriter& Actl(uint32_t frames, uint32_t plays = 0) {
        TBytes d;
        PutU32(d, frames);
        PutU32(d, plays);
        return Chunk("acTL", d);
    }
    // Writes the 26 bytes that describe a frame. The delay stands before dispose and blend in the
    // chunk but after them in the parameters. The default of 1 / 10 s makes 100 ms.
    TPngWriter& Fctl(uint32_t width, uint32_t height, uint32_t x = 0, uint32_t y = 0, uint8_t dispose = 0,
                     uint8_t blend = 0, uint16_t delayNum = 1, uint16_t delayDen = 10) {
        TBytes d;
        PutU32(d, m_sequence++);
        PutU32(d, width);
        PutU32(d, height);
        PutU32(d, x);
        PutU32(d, y);
        PutU16(d, delayNum);
        PutU16(d, delayDen);
        d.insert(d.end(), {dispose, blend});
        return Chunk("fcTL", d);
    }
    TPngWriter& Idat(const TBytes& scanlines) { return Chunk("IDAT", Zlib(scanlines)); }
    TPngWriter& Fdat(const TBytes& scanlines) {
        TBytes d;
        // The sequence number stands uncompressed in front of the zlib data and is no part of it.
        PutU32(d, m_sequence++);
        const TBytes z = Zlib(scanlines);
        d.insert(d.end(), z.begin(), z.end());
        return Chunk("fdAT", d);
    }
    TPngWriter& Iend() { return Chunk("IEND", {}); }
    const TBytes& Bytes() const { return m_bytes; }

private:
    TBytes m_bytes;
    // fcTL and fdAT draw from one count, as APNG asks: in the order fcTL, IDAT, fcTL, fdAT they
    // get 0, 1 and 2, and IDAT has none.
    uint32_t m_sequence = 0;
};

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.data(), bytes.size());
    // The decoder starts at the stream's position, and writing has moved that to the end.
    stream->SetPosition(0);
    return stream;
}

bool Decode(const TBytes& bytes, TTovikRawAnimation& anim) {
    const auto stream = StreamOf(bytes);
    return TovikDecodeApng(stream.get(), anim);
}

// One opaque BGRA pixel per RGB triple.
TBytes Bgra(std::initializer_list<std::array<uint8_t, 4>> rgba) {
    // Swaps red and blue and keeps the alpha it is given: {1, 2, 3, 4} becomes 3, 2, 1, 4.
    TBytes out;
    for (const auto& p : rgba)
        out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    return out;
}

// An 8-bit RGBA image of width x height filled with one colour, as unfiltered scanlines.
TBytes Fill(int width, int height, std::array<uint8_t, 4> rgba) {
    // A 2 x 1 fill in red gives nine bytes: 0 for the filter, then 255, 0, 0, 255 twice. A 1 x 1
    // fill has five, which some of the failing cases rely on.
    std::vector<TBytes> rows(static_cast<std::size_t>(height));
    for (TBytes& row : rows)
        for (int i = 0; i < width; ++i)
            row.insert(row.end(), rgba.begin(), rgba.end());
    return Unfiltered(rows);
}

constexpr std::array<uint8_t, 4> kRed = {255, 0, 0, 255};
constexpr std::array<uint8_t, 4> kGreen = {0, 255, 0, 255};
constexpr std::array<uint8_t, 4> kBlue = {0, 0, 255, 255};
constexpr std::array<uint8_t, 4> kClear = {0, 0, 0, 0};

// ------------------------------------------------------------------------------------------
// Pixel formats: each case is a one-frame animation whose default image is the frame.

struct TFormatCase {
    const char* name;
    uint8_t colorType;
    uint8_t depth;
    uint32_t width;
    uint32_t height;
    TBytes plte; // PLTE data, written when not empty
    // For a palette this is one alpha per entry. For grey and RGB it is a key of two bytes per
    // channel, and pixels equal to it get alpha 0. The full sample is compared, before it is
    // reduced to 8 bits: with key 0x1234 the sample 0x12FF stays opaque, although both come out as
    // 0x12.
    TBytes trns; // tRNS data, written when not empty
    // Samples are packed from the high bit down, and each row begins on a new byte. 0x1B is 00 01
    // 10 11, the samples 0 to 3. In the one-bit case that is 10 wide, the second byte of a row
    // holds two pixels and six unused bits.
    TBytes scanlines;
    TBytes expected; // BGRA
};

TEST(TovikDecodeApng, PixelFormats) {
    // Grey of fewer than 8 bits is stretched to the range 0 to 255: times 255 for one bit, 85 for
    // two and 17 for four, so 7 becomes 119. Of 16-bit samples the high byte is kept. A palette
    // index past the last entry is no error and gives a transparent black pixel, as index 200 of 2
    // does.
    const TFormatCase cases[] = {
        {"grey 1-bit, 10 wide: rows start on a byte",
         0,
         1,
         10,
         2,
         {},
         {},
         Unfiltered({{0xAA, 0xC0}, {0x00, 0x40}}),
         Bgra({{255, 255, 255, 255}, {0, 0, 0, 255},       {255, 255, 255, 255}, {0, 0, 0, 255},
               {255, 255, 255, 255}, {0, 0, 0, 255},       {255, 255, 255, 255}, {0, 0, 0, 255},
               {255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255},       {0, 0, 0, 255},
               {0, 0, 0, 255},       {0, 0, 0, 255},       {0, 0, 0, 255},       {0, 0, 0, 255},
               {0, 0, 0, 255},       {0, 0, 0, 255},       {0, 0, 0, 255},       {255, 255, 255, 255}})},
        {"grey 2-bit with key 3",
         0,
         2,
         4,
         1,
         {},
         {0, 3},
         Unfiltered({{0x1B}}),
         Bgra({{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 0}})},
        {"grey 4-bit",
         0,
         4,
         3,
         1,
         {},
         {},
         Unfiltered({{0x0F, 0x70}}),
         Bgra({{0, 0, 0, 255}, {255, 255, 255, 255}, {119, 119, 119, 255}})},
        {"grey 8-bit with key", 0, 8, 2, 1, {}, {0, 9}, Unfiltered({{9, 10}}), Bgra({{9, 9, 9, 0}, {10, 10, 10, 255}})},
        {"grey 16-bit: high byte, key on the full sample",
         0,
         16,
         2,
         1,
         {},
         {0x12, 0x34},
         Unfiltered({{0x12, 0x34, 0x12, 0xFF}}),
         Bgra({{0x12, 0x12, 0x12, 0}, {0x12, 0x12, 0x12, 255}})},
        {"rgb 8-bit with key",
         2,
         8,
         2,
         1,
         {},
         {0, 1, 0, 2, 0, 3},
         Unfiltered({{1, 2, 3, 1, 2, 4}}),
         Bgra({{1, 2, 3, 0}, {1, 2, 4, 255}})},
        {"rgb 16-bit: key on full samples",
         2,
         16,
         2,
         1,
         {},
         {0, 1, 0, 2, 0, 3},
         Unfiltered({{0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 1, 3}}),
         Bgra({{0, 0, 0, 0}, {0, 0, 1, 255}})},
        {"palette 2-bit, tRNS longer than the palette, index past it",
         3,
         2,
         4,
         1,
         {10, 20, 30, 40, 50, 60, 70, 80, 90},
         {128, 0, 7, 7},
         Unfiltered({{0x1B}}),
         Bgra({{10, 20, 30, 128}, {40, 50, 60, 0}, {70, 80, 90, 7}, {0, 0, 0, 0}})},
        {"palette 1-bit",
         3,
         1,
         3,
         1,
         {1, 2, 3, 4, 5, 6},
         {},
         Unfiltered({{0x40}}),
         Bgra({{1, 2, 3, 255}, {4, 5, 6, 255}, {1, 2, 3, 255}})},
        {"palette 4-bit",
         3,
         4,
         2,
         1,
         {1, 2, 3, 4, 5, 6},
         {},
         Unfiltered({{0x10}}),
         Bgra({{4, 5, 6, 255}, {1, 2, 3, 255}})},
        {"palette 8-bit, index 200 of 2",
         3,
         8,
         2,
         1,
         {1, 2, 3, 4, 5, 6},
         {},
         Unfiltered({{1, 200}}),
         Bgra({{4, 5, 6, 255}, {0, 0, 0, 0}})},
        {"grey-alpha 8-bit", 4, 8, 1, 1, {}, {}, Unfiltered({{50, 60}}), Bgra({{50, 50, 50, 60}})},
        {"grey-alpha 16-bit", 4, 16, 1, 1, {}, {}, Unfiltered({{50, 1, 60, 2}}), Bgra({{50, 50, 50, 60}})},
        {"rgba 8-bit", 6, 8, 1, 1, {}, {}, Unfiltered({{1, 2, 3, 4}}), Bgra({{1, 2, 3, 4}})},
        {"rgba 16-bit", 6, 16, 1, 1, {}, {}, Unfiltered({{1, 9, 2, 9, 3, 9, 4, 9}}), Bgra({{1, 2, 3, 4}})},
        // Filters with a 3-byte filter unit, arithmetic modulo 256.
        {"rgb sub, up, average",
         2,
         8,
         2,
         3,
         {},
         {},
         {1, 200, 20, 30, 100, 5, 5, 2, 1, 1, 1, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0},
         Bgra({{200, 20, 30, 255},
               {44, 25, 35, 255},
               {201, 21, 31, 255},
               {46, 27, 37, 255},
               {100, 10, 15, 255},
               {73, 18, 26, 255}})},
        // Paeth picks up (row 1 col 0), upper left (col 1), left (col 2); row 2 col 2 ties left
        // and upper left and takes left.
        {"grey Paeth",
         0,
         8,
         3,
         3,
         {},
         {},
         {0, 40, 30, 50, 4, 10, 60, 20, 4, 5, 216, 1},
         Bgra({{40, 40, 40, 255},
               {30, 30, 30, 255},
               {50, 50, 50, 255},
               {50, 50, 50, 255},
               {100, 100, 100, 255},
               {120, 120, 120, 255},
               {55, 55, 55, 255},
               {60, 60, 60, 255},
               {61, 61, 61, 255}})},
    };
    // The filter rows can be traced by hand. Sub: 100 + 200 = 300, kept as 44. Average: half of
    // 100 + 46 is 73, and half of 10 + 27 is rounded down to 18. Paeth, last pixel: left 60, up
    // 120 and upper left 100 give the estimate 60 + 120 - 100 = 80, which is 20 away from both
    // left and upper left; left wins, and 60 + 1 = 61.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPngWriter png;
        png.Ihdr(c.width, c.height, c.depth, c.colorType);
        // PLTE has to be written first, since a tRNS chunk ahead of it has no effect.
        if (!c.plte.empty())
            png.Chunk("PLTE", c.plte);
        if (!c.trns.empty())
            png.Chunk("tRNS", c.trns);
        // With fcTL ahead of IDAT the default image becomes the animation's only frame.
        png.Actl(1).Fctl(c.width, c.height).Idat(c.scanlines).Iend();
        TTovikRawAnimation anim;
        ASSERT_TRUE(Decode(png.Bytes(), anim));
        EXPECT_EQ(anim.Width, static_cast<int32_t>(c.width));
        EXPECT_EQ(anim.Height, static_cast<int32_t>(c.height));
        ASSERT_EQ(anim.Frames.size(), 1u);
        EXPECT_EQ(anim.Frames[0].Pixels, c.expected);
    }
}

TEST(TovikDecodeApng, TransparencyChunkRules) {
    // tRNS before PLTE has no effect; a palette image without PLTE fails.
    TPngWriter before;
    before.Ihdr(1, 1, 8, 3).Chunk("tRNS", {0}).Chunk("PLTE", {1, 2, 3}).Actl(1).Fctl(1, 1);
    before.Idat(Unfiltered({{0}})).Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(before.Bytes(), anim));
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({{1, 2, 3, 255}}));

    TPngWriter noPalette;
    noPalette.Ihdr(1, 1, 8, 3).Actl(1).Fctl(1, 1).Idat(Unfiltered({{0}})).Iend();
    EXPECT_FALSE(Decode(noPalette.Bytes(), anim));

    // A grey key shorter than two bytes is ignored.
    TPngWriter shortKey;
    shortKey.Ihdr(1, 1, 8, 0).Chunk("tRNS", {5}).Actl(1).Fctl(1, 1).Idat(Unfiltered({{0}})).Iend();
    ASSERT_TRUE(Decode(shortKey.Bytes(), anim));
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({{0, 0, 0, 255}}));
}

// ------------------------------------------------------------------------------------------
// Frames, blending and disposal

TEST(TovikDecodeApng, DefaultImageAsFirstFrameOrNot) {
    TPngWriter withDefault;
    // Three plays end up in LoopCount, and a delay of 1 / 4 s is 250 ms.
    withDefault.Ihdr(1, 1, 8, 6).Actl(2, 3).Fctl(1, 1, 0, 0, 0, 0, 1, 4).Idat(Fill(1, 1, kRed));
    withDefault.Fctl(1, 1, 0, 0, 0, 0, 7, 0).Fdat(Fill(1, 1, kGreen)).Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(withDefault.Bytes(), anim));
    EXPECT_EQ(anim.LoopCount, 3);
    ASSERT_EQ(anim.Frames.size(), 2u);
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({kRed}));
    EXPECT_EQ(anim.Frames[0].Delay, 250);
    EXPECT_EQ(anim.Frames[1].Pixels, Bgra({kGreen}));
    EXPECT_EQ(anim.Frames[1].Delay, 70); // denominator 0 counts as 100

    // The first fcTL after IDAT: the default image is not shown; frames come from fdAT.
    TPngWriter withoutDefault;
    withoutDefault.Ihdr(1, 1, 8, 6).Actl(1).Idat(Fill(1, 1, kRed)).Fctl(1, 1).Fdat(Fill(1, 1, kBlue)).Iend();
    ASSERT_TRUE(Decode(withoutDefault.Bytes(), anim));
    // anim still held 3 from the file before, so each decode has to set the count anew.
    EXPECT_EQ(anim.LoopCount, 0);
    ASSERT_EQ(anim.Frames.size(), 1u);
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({kBlue}));
}

TEST(TovikDecodeApng, DataSplitOverSeveralChunks) {
    // One zlib stream is cut in two, and both parts belong to the same frame. The decoder must
    // drop the sequence number from the fdAT part and join the rest to the IDAT data. The number 9
    // does not follow on from the fcTL's 0, and the frame is accepted all the same.
    const TBytes z = Zlib(Fill(2, 2, kGreen));
    const std::size_t half = z.size() / 2;
    TBytes second = {0, 0, 0, 9}; // fdAT sequence number
    second.insert(second.end(), z.begin() + static_cast<std::ptrdiff_t>(half), z.end());
    TPngWriter png;
    png.Ihdr(2, 2, 8, 6).Actl(1).Fctl(2, 2);
    png.Chunk("IDAT", TBytes(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(half))).Chunk("fdAT", second).Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(png.Bytes(), anim));
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({kGreen, kGreen, kGreen, kGreen}));
}

TEST(TovikDecodeApng, FrameCountOfActl) {
    // The file holds three frames. A smaller count in acTL ends the decoding early, 0 sets no
    // limit, and a count that is too large is no error.
    const struct {
        uint32_t announced;
        std::size_t made;
    } cases[] = {{2, 2}, {0, 3}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        TPngWriter png;
        png.Ihdr(1, 1, 8, 6).Actl(c.announced).Fctl(1, 1).Idat(Fill(1, 1, kRed));
        png.Fctl(1, 1).Fdat(Fill(1, 1, kGreen)).Fctl(1, 1).Fdat(Fill(1, 1, kBlue)).Iend();
        TTovikRawAnimation anim;
        ASSERT_TRUE(Decode(png.Bytes(), anim));
        EXPECT_EQ(anim.Frames.size(), c.made);
    }
}

TEST(TovikDecodeApng, BlendSourceAndOver) {
    const std::array<uint8_t, 4> halfBlue = {0, 0, 255, 128};
    for (const uint8_t blend : {0, 1}) {
        SCOPED_TRACE(int(blend));
        TPngWriter png;
        png.Ihdr(2, 1, 8, 6).Actl(2).Fctl(2, 1).Idat(Fill(2, 1, kRed));
        // One pixel at x = 1. Over gives red 255 * 127 / 255 = 127 and blue 255 * 128 / 255 = 128.
        png.Fctl(1, 1, 1, 0, 0, blend).Fdat(Fill(1, 1, halfBlue)).Iend();
        TTovikRawAnimation anim;
        ASSERT_TRUE(Decode(png.Bytes(), anim));
        ASSERT_EQ(anim.Frames.size(), 2u);
        // Source replaces the pixel, alpha included; over mixes it into the opaque red.
        const TBytes expected = blend == 0 ? Bgra({kRed, halfBlue}) : Bgra({kRed, {127, 0, 128, 255}});
        EXPECT_EQ(anim.Frames[1].Pixels, expected);
    }
}

TEST(TovikDecodeApng, DisposeOps) {
    // A 2x1 canvas: red everywhere first, then a 1x1 green frame on the right with the dispose
    // op under test, then a 1x1 blue frame drawn over on the left. The third frame shows what
    // the dispose op left on the right.
    const struct {
        const char* name;
        uint8_t firstDispose;
        uint8_t dispose;
        std::array<uint8_t, 4> right;
    } cases[] = {
        {"none", 0, 0, kGreen},
        {"background", 0, 1, kClear},
        {"previous", 0, 2, kRed},
        {"unknown op leaves the canvas", 0, 7, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPngWriter png;
        png.Ihdr(2, 1, 8, 6).Actl(3).Fctl(2, 1, 0, 0, c.firstDispose).Idat(Fill(2, 1, kRed));
        png.Fctl(1, 1, 1, 0, c.dispose).Fdat(Fill(1, 1, kGreen));
        png.Fctl(1, 1, 0, 0, 0, 1).Fdat(Fill(1, 1, kBlue)).Iend();
        TTovikRawAnimation anim;
        ASSERT_TRUE(Decode(png.Bytes(), anim));
        ASSERT_EQ(anim.Frames.size(), 3u);
        // A frame is stored before its dispose op runs, so green shows here in all four cases; the
        // op takes effect in the frame after.
        EXPECT_EQ(anim.Frames[1].Pixels, Bgra({kRed, kGreen}));
        EXPECT_EQ(anim.Frames[2].Pixels, Bgra({kBlue, c.right}));
    }
}

// The first frame has no earlier picture to go back to, so the op acts like background: the red on
// the right is gone by the time the blue pixel is drawn.
TEST(TovikDecodeApng, PreviousOnTheFirstFrameClears) {
    TPngWriter png;
    png.Ihdr(2, 1, 8, 6).Actl(2).Fctl(2, 1, 0, 0, 2).Idat(Fill(2, 1, kRed));
    png.Fctl(1, 1, 0, 0, 0, 1).Fdat(Fill(1, 1, kBlue)).Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(png.Bytes(), anim));
    EXPECT_EQ(anim.Frames[1].Pixels, Bgra({kBlue, kClear}));
}

TEST(TovikDecodeApng, FrameOffsets) {
    // A 1x1 frame at (1, 1) of a 2x2 canvas lies inside.
    TPngWriter inside;
    // The fcTL comes after IDAT, so the red default image is not drawn and the other three pixels
    // stay clear.
    inside.Ihdr(2, 2, 8, 6).Actl(1).Idat(Fill(2, 2, kRed)).Fctl(1, 1, 1, 1).Fdat(Fill(1, 1, kBlue)).Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(inside.Bytes(), anim));
    EXPECT_EQ(anim.Frames[0].Pixels, Bgra({kClear, kClear, kClear, kBlue}));

    // A frame has to lie wholly inside the 2 x 2 canvas; the decoder refuses what
    // TovikBlendFrameBGRA alone would clip. Sums in 32 bits are not enough for the check: y =
    // 0xFFFFFFFF plus height 1 is 0, and 0x80000000 is negative as an int32_t.
    const struct {
        const char* name;
        uint32_t width, height, x, y;
    } outside[] = {
        {"past the right edge", 2, 1, 1, 0},
        {"past the bottom", 1, 2, 0, 1},
        {"x beyond the canvas", 1, 1, 2, 0},
        {"x past 2^31 (negative)", 1, 1, 0x80000000u, 0},
        {"y near 2^32", 1, 1, 0, 0xFFFFFFFFu},
        {"width past 2^31", 0x80000001u, 1, 0, 0},
        {"width 0", 0, 1, 0, 0},
    };
    for (const auto& c : outside) {
        SCOPED_TRACE(c.name);
        TPngWriter png;
        png.Ihdr(2, 2, 8, 6).Actl(1).Idat(Fill(2, 2, kRed)).Fctl(c.width, c.height, c.x, c.y);
        png.Fdat(Fill(1, 1, kBlue)).Iend();
        EXPECT_FALSE(Decode(png.Bytes(), anim));
        EXPECT_TRUE(anim.Frames.empty());
    }
}

// ------------------------------------------------------------------------------------------
// Damaged and refused files

TEST(TovikDecodeApng, UnusableFilesFail) {
    // Adds the same ordinary one-pixel frame to whatever header the case has written.
    const auto frame = [](TPngWriter& png) -> TPngWriter& {
        return png.Actl(1).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Iend();
    };
    std::vector<std::pair<std::string, TBytes>> cases;
    const auto add = [&](const std::string& name, TPngWriter png) { cases.emplace_back(name, png.Bytes()); };
    {
        TPngWriter png;
        add("interlaced", frame(png.Ihdr(1, 1, 8, 6, 1)));
    }
    // PNG has no colour types 1 and 5. Of the real ones, grey takes 1, 2, 4, 8 or 16 bits, palette
    // the same up to 8, and the other three just 8 or 16.
    const struct { uint8_t colorType, depth; } badDepths[] = {{0, 3}, {2, 4}, {3, 16}, {4, 1}, {6, 2}, {5, 8}, {1, 8}};
    for (const auto& d : badDepths) {
        TPngWriter png;
        add("type " + std::to_string(d.colorType) + " depth " + std::to_string(d.depth),
            frame(png.Ihdr(1, 1, d.depth, d.colorType)));
    }
    {
        TPngWriter png;
        add("width 0", frame(png.Ihdr(0, 1, 8, 6)));
    }
    {
        TPngWriter png;
        add("height past 2^31", frame(png.Ihdr(1, 0x80000000u, 8, 6)));
    }
    {
        TPngWriter png;
        // 8193 x 8192 is 67,117,056 pixels, one column above the 67,108,864 that are still
        // accepted.
        add("canvas over 64 Mi pixels", frame(png.Ihdr(8193, 8192, 8, 6)));
    }
    {
        TPngWriter png;
        // Twelve bytes, one less than an IHDR has: the interlace byte is left out.
        add("short IHDR", frame(png.Chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0})));
    }
    {
        TPngWriter png;
        // The second header fits the frame that follows it and the first frame is complete, yet
        // the whole file is refused: the canvas size must not change midway.
        png.Ihdr(1, 1, 8, 6).Actl(2).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Ihdr(2, 2, 8, 6);
        add("second IHDR", png.Fctl(2, 2).Fdat(Fill(2, 2, kRed)).Iend());
    }
    {
        TPngWriter png;
        add("no acTL", png.Ihdr(1, 1, 8, 6).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        // Four bytes of eight: the play count is missing.
        add("short acTL", png.Ihdr(1, 1, 8, 6).Chunk("acTL", {0, 0, 0, 1}).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        // Without an fcTL the IDAT picture belongs to no frame.
        add("no frames", png.Ihdr(1, 1, 8, 6).Actl(1).Idat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        add("missing IDAT", png.Ihdr(1, 1, 8, 6).Actl(1).Fctl(1, 1).Iend());
    }
    {
        TPngWriter png;
        TBytes shortFctl(25, 0);
        // 25 bytes are one short of a full fcTL. Bytes 7 and 11 are the low bytes of width and
        // height behind the sequence number, so the frame size itself is a valid 1 x 1.
        shortFctl[7] = shortFctl[11] = 1;
        add("short fcTL", png.Ihdr(1, 1, 8, 6).Actl(1).Chunk("fcTL", shortFctl).Idat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        // The header arrives after the first frame, which is too late to give that frame a size or
        // format.
        png.Actl(2).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Fctl(1, 1).Ihdr(1, 1, 8, 6);
        add("frame before IHDR", png.Fdat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        // 0x78, 0x9C is a valid zlib header; the 0xFF after it announces a block type that deflate
        // does not define.
        png.Ihdr(1, 1, 8, 6).Actl(1).Fctl(1, 1).Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF});
        add("data that does not inflate", png.Iend());
    }
    {
        TPngWriter png;
        // A row of two RGBA pixels needs 1 + 8 = 9 bytes, and this data inflates to 5.
        add("too little data", png.Ihdr(2, 1, 8, 6).Actl(1).Fctl(2, 1).Idat(Fill(1, 1, kRed)).Iend());
    }
    {
        TPngWriter png;
        // PNG defines the filter types 0 to 4.
        add("unknown filter type", png.Ihdr(1, 1, 8, 6).Actl(1).Fctl(1, 1).Idat({5, 1, 2, 3, 4}).Iend());
    }
    {
        TPngWriter png;
        png.Ihdr(1, 1, 8, 6).Actl(2).Fctl(1, 1).Idat(Fill(1, 1, kRed));
        // Bad data drops the good first frame too, unlike a file that is cut short, which keeps
        // its completed frames.
        add("a bad later frame fails the whole file", png.Fctl(1, 1).Fdat({9, 0, 0, 0, 0}).Iend());
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TTovikRawAnimation anim;
        // Old values are put in first, so the test sees that a failure clears them.
        anim.Width = 5;
        anim.Frames.resize(1);
        EXPECT_FALSE(Decode(bytes, anim));
        EXPECT_TRUE(anim.Frames.empty());
        EXPECT_EQ(anim.Width, 0);
    }
}

TEST(TovikDecodeApng, TruncatedFileKeepsCompletedFrames) {
    TPngWriter png;
    png.Ihdr(1, 1, 8, 6).Actl(3).Fctl(1, 1).Idat(Fill(1, 1, kRed));
    png.Fctl(1, 1).Fdat(Fill(1, 1, kGreen));
    const std::size_t twoFramesEnd = png.Bytes().size();
    png.Fctl(1, 1).Fdat(Fill(1, 1, kBlue)).Iend();
    const TBytes& full = png.Bytes();
    // Cut inside the third fcTL: the second frame was still pending there, so only the first one
    // is complete. Cut inside the last fdAT or before IEND: two frames; the third is pending and
    // never emitted.
    const struct {
        std::size_t size;
        std::size_t frames;
    } cases[] = {
        {twoFramesEnd + 10, 1},
        {full.size() - 20, 2},
        {full.size() - 12, 2},
        {full.size(), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TTovikRawAnimation anim;
        ASSERT_TRUE(Decode(TBytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size)), anim));
        EXPECT_EQ(anim.Frames.size(), c.frames);
    }
    // Cut before any frame was complete: nothing to show.
    TTovikRawAnimation anim;
    // Signature 8, IHDR 25 and acTL 20 make 53 bytes, so 60 ends seven bytes into the first fcTL.
    EXPECT_FALSE(Decode(TBytes(full.begin(), full.begin() + 60), anim));
}

TEST(TovikDecodeApng, CrcIsNotChecked) {
    TPngWriter png;
    png.Ihdr(1, 1, 8, 6).Actl(1).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Iend();
    TBytes bytes = png.Bytes();
    // Offset 29 follows 8 bytes of signature, 8 of length and type and 13 of data.
    bytes[8 + 8 + 13] ^= 0xFF; // the IHDR's CRC
    TTovikRawAnimation anim;
    EXPECT_TRUE(Decode(bytes, anim));
}

TEST(TovikDecodeApng, StopsAt4096Frames) {
    TPngWriter png;
    // A count of 0 sets no limit, so the decoder's own applies. The 4,097th frame is left out
    // without making the file fail. Each numerator is the frame's index over 10, so the last frame
    // kept, index 4095, has 4095 * 100 = 409,500 ms.
    png.Ihdr(1, 1, 8, 6).Actl(0);
    for (int i = 0; i < 4097; ++i)
        png.Fctl(1, 1, 0, 0, 0, 0, static_cast<uint16_t>(i)).Fdat(Fill(1, 1, kRed));
    png.Iend();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(png.Bytes(), anim));
    ASSERT_EQ(anim.Frames.size(), 4096u);
    EXPECT_EQ(anim.Frames.back().Delay, 409500);
}

TEST(TovikDecodeApng, SignatureMismatchRestoresPosition) {
    TBytes bytes = {'x', 'y'};
    TPngWriter png;
    png.Ihdr(1, 1, 8, 6).Actl(1).Fctl(1, 1).Idat(Fill(1, 1, kRed)).Iend();
    bytes.insert(bytes.end(), png.Bytes().begin(), png.Bytes().end());
    const auto stream = StreamOf(bytes);
    TTovikRawAnimation anim;
    EXPECT_FALSE(TovikDecodeApng(stream.get(), anim));
    // After a mismatch the position is back where it was, so another reader can try the same
    // bytes.
    EXPECT_EQ(stream->Position(), 0u);
    // Decoding starts at the stream's position.
    stream->SetPosition(2);
    EXPECT_TRUE(TovikDecodeApng(stream.get(), anim));
    EXPECT_FALSE(TovikDecodeApng(nullptr, anim));
}

// ------------------------------------------------------------------------------------------
// Probe

TEST(TovikIsApngStream, Probe) {
    std::vector<std::pair<std::string, std::pair<TBytes, bool>>> cases;
    const auto add = [&](const std::string& name, const TPngWriter& png, bool expected) {
        cases.push_back({name, {png.Bytes(), expected}});
    };
    {
        TPngWriter png;
        add("acTL after IHDR", png.Ihdr(1, 1, 8, 6).Actl(1).Idat(Fill(1, 1, kRed)).Iend(), true);
    }
    {
        TPngWriter png;
        add("still PNG", png.Ihdr(1, 1, 8, 6).Idat(Fill(1, 1, kRed)).Iend(), false);
    }
    {
        TPngWriter png;
        // acTL counts only ahead of the image data.
        add("acTL after IDAT", png.Ihdr(1, 1, 8, 6).Idat(Fill(1, 1, kRed)).Actl(1).Iend(), false);
    }
    {
        TPngWriter png;
        add("acTL after IEND", png.Ihdr(1, 1, 8, 6).Iend().Actl(1), false);
    }
    {
        TPngWriter png;
        png.Ihdr(1, 1, 8, 6);
        // IHDR is chunk 1 and the texts are chunks 2 to 31, so acTL is the 32nd, the last one the
        // probe looks at.
        for (int i = 0; i < 30; ++i)
            png.Chunk("tEXt", {'a'});
        add("acTL as chunk 32", png.Actl(1), true);
    }
    {
        TPngWriter png;
        png.Ihdr(1, 1, 8, 6);
        // One text more moves acTL out of reach, so a long run of other chunks cannot keep the
        // probe reading.
        for (int i = 0; i < 31; ++i)
            png.Chunk("tEXt", {'a'});
        add("acTL as chunk 33", png.Actl(1), false);
    }
    {
        TPngWriter png;
        png.Chunk("tEXt", TBytes(10, 'a'));
        TBytes bytes = png.Bytes();
        // Offset 11 is the low byte of the first length field, behind the 8 bytes of signature:
        // the length 10 becomes 200.
        bytes[11] = 200; // the chunk claims more than the file holds
        cases.push_back({"chunk past the end", {bytes, false}});
    }
    cases.push_back({"signature only", {TPngWriter().Bytes(), false}});
    cases.push_back({"GIF", {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, false}});
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        const auto stream = StreamOf(c.first);
        stream->SetPosition(3);
        EXPECT_EQ(TovikIsApngStream(stream.get()), false); // not at the signature
        stream->SetPosition(0);
        EXPECT_EQ(TovikIsApngStream(stream.get()), c.second);
        // The position is restored whatever the answer, so a decode can follow on the same stream.
        EXPECT_EQ(stream->Position(), 0u);
    }
    EXPECT_FALSE(TovikIsApngStream(nullptr));
}

} // namespace
