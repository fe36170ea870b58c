/*
 * Checks the decoding of animated WebP streams into full-canvas BGRA frames with delays and a loop
 * count. Most tests build a file chunk by chunk, wrap it in a memory stream and compare each
 * composited frame with the expected canvas; one takes its file from libwebp's animation encoder
 * instead. Later frames depend on the canvas left by earlier ones, so the order of frames in a
 * built file matters. The rest covers damaged, cut and foreign input, and the stream position,
 * which both the probe and the decoder must restore.
 */
#include "Tovik.WebPAnim.h"
#include "WebPBytes.h"

#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Values are in the order blue, green, red, alpha, so red has its 255 in third place.
constexpr TBgra kRed = {0, 0, 255, 255};
constexpr TBgra kGreen = {0, 255, 0, 255};
constexpr TBgra kBlue = {255, 0, 0, 255};
constexpr TBgra kClear = {0, 0, 0, 0};
// Bits of the flag byte in a frame header: bit 0 clears the frame's rectangle after it was shown,
// bit 1 writes its pixels without blending. With neither set, a frame is blended and stays on the
// canvas.
constexpr uint8_t kDispose = 1;
constexpr uint8_t kNoBlend = 2;

bool Decode(const TBytes& bytes, TTovikRawAnimation& anim) {
    TBytesStream stream(bytes);
    return TovikDecodeWebPAnim(&stream, anim);
}

// The frame's pixels as BGRA values, row by row.
TBytes Row(std::initializer_list<TBgra> pixels) {
    return BgraPixels(pixels);
}
TBytes Rows(std::initializer_list<TBytes> rows) {
    TBytes all;
    for (const TBytes& row : rows)
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

TEST(TovikDecodeWebPAnim, CompositesFramesAtTheirOffsets) {
    // The frame arguments are x, y, width, height, delay, flags and colour. The container stores
    // offsets halved, so x and y must be even. The second frame covers columns 2 and 3, leaving
    // the left half red.
    const TBytes file = TWebPFile()
                            .Vp8x(4, 2)
                            .Anim(3)
                            .SolidFrame(0, 0, 4, 2, 100, 0, kRed)
                            .SolidFrame(2, 0, 2, 2, 50, 0, {255, 0, 0, 128}) // half-transparent blue over red
                            .Bytes();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(file, anim));
    EXPECT_EQ(anim.Width, 4);
    EXPECT_EQ(anim.Height, 2);
    EXPECT_EQ(anim.LoopCount, 3);
    ASSERT_EQ(anim.Frames.size(), 2u);
    EXPECT_EQ(anim.Frames[0].Delay, 100);
    EXPECT_EQ(anim.Frames[1].Delay, 50);
    EXPECT_EQ(anim.Frames[0].Pixels, BgraPixels(std::vector<TBgra>(8, kRed)));
    // Blue at alpha 128 over opaque red: blue is 255 * 128 / 255 = 128, red keeps 255 * 127 / 255
    // = 127, and alpha is 128 + 127 = 255.
    const TBgra mixed = {128, 0, 127, 255};
    EXPECT_EQ(anim.Frames[1].Pixels, Rows({Row({kRed, kRed, mixed, mixed}), Row({kRed, kRed, mixed, mixed})}));
}

TEST(TovikDecodeWebPAnim, BlendDisposeAndLoopCount) {
    // A transparent frame without blending punches a hole; the same frame with blending changes
    // nothing; a disposed frame leaves its rectangle clear for the next one. No ANIM: loop forever.
    const TBytes file = TWebPFile()
                            .Vp8x(4, 2)
                            .SolidFrame(0, 0, 4, 2, 10, 0, kRed)
                            .SolidFrame(0, 0, 2, 1, 10, kNoBlend, kClear)
                            .SolidFrame(2, 0, 2, 1, 10, 0, kClear)
                            .SolidFrame(2, 0, 2, 2, 10, kDispose, kGreen)
                            .SolidFrame(0, 0, 2, 2, 10, 0, kBlue)
                            .Bytes();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(file, anim));
    EXPECT_EQ(anim.LoopCount, 0);
    ASSERT_EQ(anim.Frames.size(), 5u);
    // The unblended clear frame is 2 x 1 at the origin, so only the first two pixels of the top
    // row lose their red.
    const TBytes holed = Rows({Row({kClear, kClear, kRed, kRed}), Row({kRed, kRed, kRed, kRed})});
    EXPECT_EQ(anim.Frames[1].Pixels, holed);
    EXPECT_EQ(anim.Frames[2].Pixels, holed);
    // Disposal takes effect after the frame was shown, so the green frame itself still appears in
    // full.
    EXPECT_EQ(anim.Frames[3].Pixels, Rows({Row({kClear, kClear, kGreen, kGreen}), Row({kRed, kRed, kGreen, kGreen})}));
    // The green rectangle is now clear. It does not go back to the red that was there before, so
    // disposal means clearing and not restoring.
    EXPECT_EQ(anim.Frames[4].Pixels, Rows({Row({kBlue, kBlue, kClear, kClear}), Row({kBlue, kBlue, kClear, kClear})}));
}

TEST(TovikDecodeWebPAnim, SkipsOtherChunksWithTheirPadding) {
    // The extra chunks hold 3, 1 and 5 bytes. Odd payloads are followed by a padding byte that the
    // chunk size does not count; a reader that ignored it would look for the next header one byte
    // too early and lose the frames behind it.
    const TBytes file = TWebPFile()
                            .Vp8x(2, 2)
                            .Chunk("ICCP", {1, 2, 3})
                            .Anim(1)
                            .Chunk("XYZW", {9})
                            .SolidFrame(0, 0, 2, 2, 30, 0, kGreen)
                            .Chunk("EXIF", {1, 2, 3, 4, 5})
                            .SolidFrame(0, 0, 2, 2, 30, 0, kBlue)
                            .Bytes();
    TTovikRawAnimation anim;
    ASSERT_TRUE(Decode(file, anim));
    ASSERT_EQ(anim.Frames.size(), 2u);
    EXPECT_EQ(anim.Frames[1].Pixels, BgraPixels(std::vector<TBgra>(4, kBlue)));
}

TEST(TovikDecodeWebPAnim, DamagedFrameEndsDecodingWithTheFramesBefore) {
    // A valid 2 x 2 image, used below in a frame that declares 3 x 2, so that only the mismatch of
    // sizes can be the reason to stop.
    const TBytes twoByTwo = WebPImageChunks(EncodeWebP(BgraPixels(std::vector<TBgra>(4, kBlue)), 2, 2));
    // Each case adds one bad piece between two good frames. The canvas is 4 x 4, so a frame at
    // offset 2 with a length of 4 would end at 6, past the edge.
    const struct {
        const char* name;
        std::function<void(TWebPFile&)> add;
    } cases[] = {
        {"frame past the right edge", [](TWebPFile& f) { f.SolidFrame(2, 0, 4, 2, 10, 0, kBlue); }},
        {"frame past the bottom edge", [](TWebPFile& f) { f.SolidFrame(0, 2, 2, 4, 10, 0, kBlue); }},
        {"declared size differs from the image's", [&](TWebPFile& f) { f.Frame(0, 0, 3, 2, 10, 0, twoByTwo); }},
        {"image data is garbage",
         [](TWebPFile& f) {
             // The chunk holds the single byte 7, whereas lossless image data has to begin with
             // the signature byte 0x2f.
             f.Frame(0, 0, 2, 2, 10, 0, {'V', 'P', '8', 'L', 1, 0, 0, 0, 7});
         }},
        {"frame header too short", [](TWebPFile& f) { f.Chunk("ANMF", TBytes(16, 0)); }},
        {"chunk size with the top bit set",
         [](TWebPFile& f) {
             // Sizes are little-endian, so this one is 0x80000000, which turns negative when held
             // in a signed 32-bit integer.
             f.Raw({'J', 'U', 'N', 'K', 0, 0, 0, 0x80});
         }},
        {"chunk size past the end",
         [](TWebPFile& f) {
             // This size is 65536, far more than the bytes that follow.
             f.Raw({'J', 'U', 'N', 'K', 0, 0, 1, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWebPFile file;
        file.Vp8x(4, 4).SolidFrame(0, 0, 4, 4, 10, 0, kRed);
        c.add(file);
        file.SolidFrame(0, 0, 2, 2, 10, 0, kGreen); // never reached
        TTovikRawAnimation anim;
        // Damage after a whole frame still counts as success. A decoder that skipped the bad piece
        // and went on would return the green frame too, and the count would be 2.
        ASSERT_TRUE(Decode(file.Bytes(), anim));
        ASSERT_EQ(anim.Frames.size(), 1u);
        EXPECT_EQ(anim.Frames[0].Pixels, BgraPixels(std::vector<TBgra>(16, kRed)));
    }
}

TEST(TovikDecodeWebPAnim, RefusesWhatIsNoAnimation) {
    const TBytes still = EncodeWebP(BgraPixels({kRed}), 1, 1);
    const TBytes frame = WebPImageChunks(still);
    const TBytes animated = TWebPFile().Vp8x(1, 1).Frame(0, 0, 1, 1, 10, 0, frame).Bytes();
    // Each input must fail as a whole. The large canvas has 8193 * 8192 = 67117056 pixels, 8192
    // more than the 67108864 of 64 Mi. The cut at 20 bytes ends right after the VP8X chunk header,
    // before its flags.
    const struct {
        const char* name;
        TBytes bytes;
    } cases[] = {
        {"still image", still},
        {"extended still with a frame",
         TWebPFile().Vp8x(1, 1, /*animated=*/false).Frame(0, 0, 1, 1, 10, 0, frame).Bytes()},
        {"frame before the extended header", TWebPFile().Frame(0, 0, 1, 1, 10, 0, frame).Vp8x(1, 1).Bytes()},
        {"animation without frames", TWebPFile().Vp8x(1, 1).Anim(0).Bytes()},
        {"first frame damaged", TWebPFile().Vp8x(1, 1).Frame(0, 0, 1, 1, 10, 0, TBytes(12, 0xAB)).Bytes()},
        {"canvas over 64 Mi pixels", TWebPFile().Vp8x(8193, 8192).Frame(0, 0, 1, 1, 10, 0, frame).Bytes()},
        {"not RIFF",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1}},
        {"RIFF but not WEBP",
         {'R', 'I', 'F', 'F', 30, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 0, 0, 0}},
        {"20 bytes", TBytes(animated.begin(), animated.begin() + 20)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTovikRawAnimation anim;
        // Leftovers from an earlier use of the struct must be gone after a failure.
        anim.Width = 5;
        anim.Frames.resize(1);
        EXPECT_FALSE(Decode(c.bytes, anim));
        EXPECT_EQ(anim.Width, 0);
        EXPECT_TRUE(anim.Frames.empty());
    }
    TTovikRawAnimation anim;
    EXPECT_FALSE(TovikDecodeWebPAnim(nullptr, anim));
}

TEST(TovikDecodeWebPAnim, ReadsFromThePositionAndPutsItBack) {
    // Five bytes in front put the file at an offset other than zero, which shows that reading
    // starts at the current position and not at the start of the stream.
    TBytes bytes = {'j', 'u', 'n', 'k', '!'};
    const TBytes file = TWebPFile().Vp8x(1, 1).SolidFrame(0, 0, 1, 1, 10, 0, kGreen).Bytes();
    bytes.insert(bytes.end(), file.begin(), file.end());
    TBytesStream stream(bytes);
    stream.SetPosition(5);
    TTovikRawAnimation anim;
    EXPECT_TRUE(TovikIsWebPAnimStream(&stream));
    // The probe has to put the position back, or the decode that follows would start in the middle
    // of the header.
    EXPECT_EQ(stream.Position(), 5u);
    EXPECT_TRUE(TovikDecodeWebPAnim(&stream, anim));
    EXPECT_EQ(stream.Position(), 5u);
    EXPECT_EQ(anim.Frames.size(), 1u);
}

TEST(TovikIsWebPAnimStream, NeedsTheAnimationFlag) {
    const TBytes frame = WebPImageChunks(EncodeWebP(BgraPixels({kRed}), 1, 1));
    const TBytes animated = TWebPFile().Vp8x(1, 1).Frame(0, 0, 1, 1, 10, 0, frame).Bytes();
    // The probe needs 24 bytes: 12 for the RIFF header, 8 for the VP8X chunk header and 4 for the
    // field with the flags. It looks at no frames, so the bare header counts as an animation and
    // one byte less does not.
    const struct {
        const char* name;
        TBytes bytes;
        bool expected;
    } cases[] = {
        {"animation", animated, true},
        {"just the 24 header bytes", TBytes(animated.begin(), animated.begin() + 24), true},
        {"23 bytes", TBytes(animated.begin(), animated.begin() + 23), false},
        {"still", EncodeWebP(BgraPixels({kRed}), 1, 1), false},
        {"extended still", TWebPFile().Vp8x(1, 1, /*animated=*/false).Chunk("VP8L", {}).Bytes(), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBytesStream stream(c.bytes);
        EXPECT_EQ(TovikIsWebPAnimStream(&stream), c.expected);
        // The position is restored for a negative answer as well, including streams too short to
        // read the header.
        EXPECT_EQ(stream.Position(), 0u);
    }
    EXPECT_FALSE(TovikIsWebPAnimStream(nullptr));
}

// Three frames, cut after every byte count and then with bits of every byte flipped: no crash, and a cut
// keeps exactly the frames that lie whole before it.
TEST(TovikDecodeWebPAnim, TruncatedAndGarbledFiles) {
    const TBytes file = TWebPFile()
                            .Vp8x(3, 3)
                            .Anim(2)
                            .SolidFrame(0, 0, 3, 3, 10, 0, kRed)
                            .SolidFrame(0, 0, 2, 2, 20, kDispose, kGreen)
                            .SolidFrame(2, 2, 1, 1, 30, kNoBlend, kBlue)
                            .Bytes();
    TTovikRawAnimation full;
    ASSERT_TRUE(Decode(file, full));
    ASSERT_EQ(full.Frames.size(), 3u);

    // Frame count of the shorter cut before; one more byte may complete a frame but must not cost
    // one.
    std::size_t previous = 0;
    for (std::size_t length = 0; length <= file.size(); ++length) {
        SCOPED_TRACE(length);
        TTovikRawAnimation anim;
        // The copy keeps the RIFF size of the whole file, so the header promises more bytes than
        // the stream has.
        const bool ok = Decode(TBytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)), anim);
        // The result is true exactly when at least one frame was decoded.
        EXPECT_EQ(ok, !anim.Frames.empty());
        EXPECT_GE(anim.Frames.size(), previous);
        for (std::size_t i = 0; i < anim.Frames.size(); ++i)
            EXPECT_EQ(anim.Frames[i].Pixels, full.Frames[i].Pixels);
        previous = anim.Frames.size();
    }
    // The last round used the uncut file, so all three frames must be there.
    EXPECT_EQ(previous, 3u);

    // Two flips a byte; bigger ones in the canvas size only make the run slow (the limits are
    // the fuzz target's and the compositing helpers' tests' business).
    for (std::size_t at = 0; at < file.size() * 2; ++at) {
        SCOPED_TRACE(at);
        TBytes garbled = file;
        // Half of the counter picks the byte and its parity the bit: 6 flips 0x01 in byte 3, 7
        // flips 0x10 in the same byte.
        garbled[at / 2] ^= at % 2 ? 0x10 : 0x01;
        TTovikRawAnimation anim;
        if (Decode(garbled, anim)) {
            EXPECT_LE(anim.Frames.size(), 3u);
            // A flip may change the canvas and still decode, so the size is checked against what
            // was reported. Widths are stored less one: 3 is stored as 2, flipping 0x10 gives 18,
            // a width of 19, and each frame would need 19 * 3 * 4 = 228 bytes.
            for (const TTovikRawAnimFrame& frame : anim.Frames)
                EXPECT_EQ(frame.Pixels.size(), std::size_t(anim.Width) * anim.Height * 4);
        }
    }
}

// An animation made by libwebp's own animation encoder, which picks sub-rectangles, blending and
// disposal by itself: every decoded frame must show the picture that went in.
TEST(TovikDecodeWebPAnim, MatchesWhatTheAnimationEncoderWasGiven) {
    constexpr int kSize = 8;
    std::vector<TBytes> pictures;
    for (int n = 0; n < 4; ++n) {
        std::vector<TBgra> pixels(kSize * kSize, {40, 80, 120, 255});
        // A 3 x 3 square moves one pixel down and right per picture, reaching rows and columns 3
        // to 5 in the last, inside the 8 x 8 canvas. Odd pictures cut a clear hole into the opaque
        // background, which blending alone cannot produce, so the encoder needs its other means
        // too.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                pixels[(y + n) * kSize + x + n] = n % 2 ? TBgra{0, 0, 0, 0} : TBgra{255, 0, 0, 100};
        pictures.push_back(BgraPixels(pixels));
    }

    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    options.anim_params.loop_count = 7;
    // Keeps the encoder from choosing lossy coding for some frames, which would break the exact
    // comparison below.
    options.allow_mixed = 0;
    // The deleter frees the encoder even when a failed ASSERT leaves the test early.
    const std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(kSize, kSize, &options), &WebPAnimEncoderDelete);
    ASSERT_TRUE(encoder);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    config.exact = 1;
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        WebPPicture picture;
        ASSERT_TRUE(WebPPictureInit(&picture));
        // Must be set before the import, which otherwise converts the pixels to YUV and loses
        // exact colours.
        picture.use_argb = 1;
        picture.width = picture.height = kSize;
        ASSERT_TRUE(WebPPictureImportBGRA(&picture, pictures[n].data(), kSize * 4));
        // Timestamps are start times in milliseconds: 0, 100, 200 and 300. The result is kept so
        // that the picture is freed before an ASSERT can return.
        const bool added = WebPAnimEncoderAdd(encoder.get(), &picture, static_cast<int>(n) * 100, &config);
        WebPPictureFree(&picture);
        ASSERT_TRUE(added);
    }
    // A null picture marks the end. Its time gives the last frame its length, 400 - 300 = 100.
    ASSERT_TRUE(WebPAnimEncoderAdd(encoder.get(), nullptr, 400, nullptr));
    WebPData data;
    WebPDataInit(&data);
    ASSERT_TRUE(WebPAnimEncoderAssemble(encoder.get(), &data));
    // Copied out, because clearing the data frees the encoder's buffer.
    const TBytes file(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);

    TBytesStream stream(file);
    ASSERT_TRUE(TovikIsWebPAnimStream(&stream));
    TTovikRawAnimation anim;
    ASSERT_TRUE(TovikDecodeWebPAnim(&stream, anim));
    EXPECT_EQ(anim.Width, kSize);
    EXPECT_EQ(anim.LoopCount, 7);
    // The pictures all differ, so none may be missing or merged.
    ASSERT_EQ(anim.Frames.size(), pictures.size());
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(anim.Frames[n].Delay, 100);
        for (std::size_t i = 0; i < pictures[n].size(); i += 4) {
            const bool clear = pictures[n][i + 3] == 0; // the colour under full transparency is free
            // Colours are expected unmultiplied: the blue square must come back as 255, 0, 0, 100,
            // where premultiplied pixels would hold 100, 0, 0, 100. For clear pixels the loop
            // starts at 3 and compares alpha alone.
            for (std::size_t c = clear ? 3 : 0; c < 4; ++c)
                ASSERT_EQ(anim.Frames[n].Pixels[i + c], pictures[n][i + c]) << "pixel " << i / 4;
        }
    }
}

} // namespace
