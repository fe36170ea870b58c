#include "Tovik.ApngDecode.h"

#include "Tovik.Encoding.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kProbeChunks = 32;

struct TTovikApngPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Alpha = 0;
};

// The state of one decode: the image header, the palette and transparency, and the canvas on
// which the frames are composited.
struct TTovikApngContext {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t Interlace = 0;
    bool HasPalette = false;
    std::array<TTovikApngPaletteEntry, 256> Palette{};
    int32_t PaletteCount = 0;
    bool HasGrayKey = false;
    uint16_t GrayKey = 0; // the grey sample that is transparent
    bool HasRgbKey = false;
    uint16_t RedKey = 0; // the colour that is transparent
    uint16_t GreenKey = 0;
    uint16_t BlueKey = 0;
    int32_t LoopCount = 0; // number of plays, 0 = forever
    // An fcTL came before the first IDAT: the default image is the first frame.
    bool DefaultImageIsFrame = false;
    // The frame store refused a frame: decoding ends with the frames it has.
    bool StopRequested = false;
    std::vector<uint8_t> Canvas; // Width x Height x 4, straight-alpha BGRA
    std::vector<uint8_t> Snapshot;
};

// One fcTL chunk.
struct TTovikApngFrameCtl {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XOffset = 0;
    int32_t YOffset = 0;
    int32_t DelayMs = 0;
    uint8_t DisposeOp = 0; // 0 none, 1 background, 2 previous
    uint8_t BlendOp = 0;   // 0 source, 1 over
};

using TBytes = std::vector<uint8_t>;

// Every number in a PNG file is big-endian.
bool ReadU32BE(TStream& stream, uint32_t& value) {
    uint8_t bytes[4];
    if (!stream.ReadExactly(bytes, 4))
        return false;
    value = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    return true;
}

uint16_t ReadU16BE(const TBytes& buffer, std::size_t offset) {
    return static_cast<uint16_t>((buffer[offset] << 8) | buffer[offset + 1]);
}

uint32_t ReadU32BEFromBuf(const TBytes& buffer, std::size_t offset) {
    return (uint32_t{buffer[offset]} << 24) | (uint32_t{buffer[offset + 1]} << 16) |
           (uint32_t{buffer[offset + 2]} << 8) | buffer[offset + 3];
}

// A 32-bit field as a signed number: values past 2^31 - 1 turn negative, which every caller
// treats as out of range.
int32_t ReadI32BEFromBuf(const TBytes& buffer, std::size_t offset) {
    const uint32_t value = ReadU32BEFromBuf(buffer, offset);
    return value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

bool MatchesType(const uint8_t (&type)[4], const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool ReadSignature(TStream& stream) {
    uint8_t bytes[8];
    return stream.ReadExactly(bytes, 8) && std::memcmp(bytes, kPngSignature, 8) == 0;
}

// PNG's Paeth predictor: of left, up and upper left, the one nearest to left + up - upper left,
// ties going to left, then up. The distances are written without p (|p - a| = |b - c| and so on),
// which the compiler turns into selects rather than branches.
inline uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
    const int pa = std::abs(int(b) - int(c));
    const int pb = std::abs(int(a) - int(c));
    const int pc = std::abs(int(a) + int(b) - 2 * int(c));
    const uint8_t bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

// Undoes the PNG scanline filters in place: raw holds height rows of a filter-type byte and
// rowBytes bytes each, and becomes height rows of rowBytes plain bytes. Bytes left of the first
// pixel and above the first row count as 0. False for a wrong length or an unknown filter type.
//
// Each row is read from where it stands and written to its final place, which lies before it (a
// row moves up by one byte per row above it), so a byte is written only after the bytes it
// overwrites have been read. The first filter unit of a row, which has nothing to its left, and
// the first row, which has nothing above it, are done apart so that the loops over the rest carry
// no tests.
bool UnfilterScanlines(TBytes& raw, std::size_t height, std::size_t rowBytes, std::size_t filterUnit) {
    if (raw.size() != (rowBytes + 1) * height)
        return false;
    const std::size_t unit = std::min(filterUnit, rowBytes);
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t filter = raw[row * (rowBytes + 1)];
        const uint8_t* src = raw.data() + row * (rowBytes + 1) + 1;
        uint8_t* cur = raw.data() + row * rowBytes;
        const uint8_t* up = row > 0 ? cur - rowBytes : nullptr;
        // With nothing above, Up adds nothing, Average adds half the left byte and Paeth takes the
        // left byte (the predictor of (a, 0, 0) is a), as Sub does.
        const uint8_t kind = up == nullptr && filter == 2 ? 0 : up == nullptr && filter == 4 ? 1 : filter;
        switch (kind) {
        case 0:
            std::memmove(cur, src, rowBytes);
            break;
        case 1:
            for (std::size_t i = 0; i < unit; ++i)
                cur[i] = src[i];
            for (std::size_t i = unit; i < rowBytes; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + cur[i - unit]);
            break;
        case 2:
            for (std::size_t i = 0; i < rowBytes; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + up[i]);
            break;
        case 3:
            if (up == nullptr) {
                for (std::size_t i = 0; i < unit; ++i)
                    cur[i] = src[i];
                for (std::size_t i = unit; i < rowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(src[i] + cur[i - unit] / 2);
                break;
            }
            for (std::size_t i = 0; i < unit; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + up[i] / 2);
            for (std::size_t i = unit; i < rowBytes; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + (unsigned(cur[i - unit]) + up[i]) / 2);
            break;
        case 4:
            // With nothing to the left the predictor of (0, b, 0) is b.
            for (std::size_t i = 0; i < unit; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + up[i]);
            for (std::size_t i = unit; i < rowBytes; ++i)
                cur[i] = static_cast<uint8_t>(src[i] + PaethPredictor(cur[i - unit], up[i], up[i - unit]));
            break;
        default:
            return false;
        }
    }
    raw.resize(rowBytes * height);
    return true;
}

// Expands samples of 1, 2 or 4 bits to one byte each, unscaled; within a byte the most
// significant bits come first, and each row starts on a byte boundary.
TBytes UnpackSubByteScanlines(const TBytes& plane, std::size_t width, std::size_t height, std::size_t rowBytes,
                              unsigned bitDepth) {
    TBytes out(width * height);
    const unsigned mask = (1u << bitDepth) - 1;
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t* src = plane.data() + row * rowBytes;
        uint8_t* dst = out.data() + row * width;
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t bit = k * bitDepth;
            dst[k] = static_cast<uint8_t>((src[bit / 8] >> (8 - bitDepth - bit % 8)) & mask);
        }
    }
    return out;
}

int ChannelsOf(uint8_t colorType) {
    switch (colorType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Turns the unfiltered (and, below 8 bits, unpacked) samples into width x height straight-alpha
// BGRA pixels. Of 16-bit samples the high byte is kept; transparency keys compare the full sample.
bool DecodedPlaneToBGRA(const TTovikApngContext& ctx, const TBytes& plane, std::size_t width, std::size_t height,
                        TBytes& pixels) {
    const std::size_t count = width * height;
    const std::size_t sampleBytes = ctx.BitDepth == 16 ? 2 : 1;
    const std::size_t channels = static_cast<std::size_t>(ChannelsOf(ctx.ColorType));
    if (channels == 0 || plane.size() != count * channels * sampleBytes)
        return false;
    if (ctx.ColorType == 3 && !ctx.HasPalette)
        return false;
    pixels.resize(count * 4);
    const uint8_t* in = plane.data();
    uint8_t* out = pixels.data();
    // The common kinds first, a pixel at a time without the per-sample choices of the general loop
    // below, which they match byte for byte.
    if (ctx.BitDepth == 8 && ctx.ColorType == 6) {
        for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        return true;
    }
    if (ctx.BitDepth == 8 && ctx.ColorType == 2 && !ctx.HasRgbKey) {
        for (std::size_t i = 0; i < count; ++i, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
        return true;
    }
    if (ctx.ColorType == 3) {
        // Indices past the palette's end are transparent black.
        std::array<uint8_t[4], 256> colours{};
        for (int32_t i = 0; i < ctx.PaletteCount; ++i) {
            const TTovikApngPaletteEntry& e = ctx.Palette[static_cast<std::size_t>(i)];
            colours[static_cast<std::size_t>(i)][0] = e.Blue;
            colours[static_cast<std::size_t>(i)][1] = e.Green;
            colours[static_cast<std::size_t>(i)][2] = e.Red;
            colours[static_cast<std::size_t>(i)][3] = e.Alpha;
        }
        for (std::size_t i = 0; i < count; ++i, out += 4)
            std::memcpy(out, colours[in[i]], 4);
        return true;
    }
    const auto sample = [&](std::size_t pixel, std::size_t channel) -> unsigned {
        const std::size_t at = (pixel * channels + channel) * sampleBytes;
        return sampleBytes == 2 ? ReadU16BE(plane, at) : plane[at];
    };
    // The byte kept of a sample: the high byte of a 16-bit one.
    const auto high = [&](std::size_t pixel, std::size_t channel) -> uint8_t {
        return plane[(pixel * channels + channel) * sampleBytes];
    };
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t* d = pixels.data() + i * 4;
        switch (ctx.ColorType) {
        case 0: {
            const unsigned grey = sample(i, 0);
            uint8_t shown = high(i, 0);
            if (ctx.BitDepth < 8)
                shown = static_cast<uint8_t>(grey * 255 / ((1u << ctx.BitDepth) - 1));
            d[0] = d[1] = d[2] = shown;
            d[3] = ctx.HasGrayKey && grey == ctx.GrayKey ? 0 : 255;
            break;
        }
        case 2: {
            const bool keyed = ctx.HasRgbKey && sample(i, 0) == ctx.RedKey && sample(i, 1) == ctx.GreenKey &&
                               sample(i, 2) == ctx.BlueKey;
            d[0] = high(i, 2);
            d[1] = high(i, 1);
            d[2] = high(i, 0);
            d[3] = keyed ? 0 : 255;
            break;
        }
        case 4:
            d[0] = d[1] = d[2] = high(i, 0);
            d[3] = high(i, 1);
            break;
        default: // 6
            d[0] = high(i, 2);
            d[1] = high(i, 1);
            d[2] = high(i, 0);
            d[3] = high(i, 3);
            break;
        }
    }
    return true;
}

// Inflates, unfilters and converts one frame's image data of width x height pixels.
bool DecodeFrameToBGRA(const TTovikApngContext& ctx, const TBytes& data, int32_t width, int32_t height,
                       TBytes& pixels) {
    const int channels = ChannelsOf(ctx.ColorType);
    if (width < 1 || height < 1 || channels == 0)
        return false;
    const uint64_t bitsPerPixel = uint64_t(channels) * ctx.BitDepth;
    const auto filterUnit = static_cast<std::size_t>(std::max<uint64_t>(1, (bitsPerPixel + 7) / 8));
    const uint64_t rowBytes = (uint64_t(width) * bitsPerPixel + 7) / 8;
    const uint64_t expected = (rowBytes + 1) * uint64_t(height);
    if (expected > INT32_MAX)
        return false;
    TBytes raw;
    if (!TovikInflateZlib(data, raw, static_cast<int32_t>(expected)) || raw.size() != expected)
        return false;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (!UnfilterScanlines(raw, h, static_cast<std::size_t>(rowBytes), filterUnit))
        return false;
    if (ctx.BitDepth < 8 && (ctx.ColorType == 0 || ctx.ColorType == 3))
        raw = UnpackSubByteScanlines(raw, w, h, static_cast<std::size_t>(rowBytes), ctx.BitDepth);
    return DecodedPlaneToBGRA(ctx, raw, w, h, pixels);
}

// True for the colour type and bit depth pairs PNG allows.
bool ValidDepth(uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    default:
        return false;
    }
}

bool ParseIHDR(TTovikApngContext& ctx, const TBytes& data) {
    if (data.size() < 13)
        return false;
    ctx.Width = ReadI32BEFromBuf(data, 0);
    ctx.Height = ReadI32BEFromBuf(data, 4);
    ctx.BitDepth = data[8];
    ctx.ColorType = data[9];
    ctx.Interlace = data[12];
    return ctx.Width >= 1 && ctx.Height >= 1 && ctx.Interlace == 0 && ValidDepth(ctx.ColorType, ctx.BitDepth);
}

void ParsePLTE(TTovikApngContext& ctx, const TBytes& data) {
    const std::size_t n = std::min<std::size_t>(data.size() / 3, 256);
    for (std::size_t i = 0; i < n; ++i)
        ctx.Palette[i] = {data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255};
    ctx.HasPalette = true;
    ctx.PaletteCount = static_cast<int32_t>(n);
}

void ParseTRNS(TTovikApngContext& ctx, const TBytes& data) {
    switch (ctx.ColorType) {
    case 0:
        if (data.size() >= 2) {
            ctx.HasGrayKey = true;
            ctx.GrayKey = ReadU16BE(data, 0);
        }
        break;
    case 2:
        if (data.size() >= 6) {
            ctx.HasRgbKey = true;
            ctx.RedKey = ReadU16BE(data, 0);
            ctx.GreenKey = ReadU16BE(data, 2);
            ctx.BlueKey = ReadU16BE(data, 4);
        }
        break;
    case 3: {
        // Before PLTE the palette is empty and nothing changes.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(ctx.PaletteCount), data.size());
        for (std::size_t i = 0; i < n; ++i)
            ctx.Palette[i].Alpha = data[i];
        break;
    }
    default:
        break;
    }
}

bool ParseFCTL(const TBytes& data, TTovikApngFrameCtl& fc) {
    if (data.size() < 26)
        return false;
    fc.Width = ReadI32BEFromBuf(data, 4);
    fc.Height = ReadI32BEFromBuf(data, 8);
    fc.XOffset = ReadI32BEFromBuf(data, 12);
    fc.YOffset = ReadI32BEFromBuf(data, 16);
    const int32_t numerator = ReadU16BE(data, 20);
    int32_t denominator = ReadU16BE(data, 22);
    if (denominator == 0)
        denominator = 100; // APNG: a denominator of 0 means hundredths of a second
    fc.DelayMs = numerator * 1000 / denominator;
    fc.DisposeOp = data[24];
    fc.BlendOp = data[25];
    return fc.Width >= 1 && fc.Height >= 1;
}

void CompositeFrame(TTovikApngContext& ctx, const TBytes& pixels, const TTovikApngFrameCtl& fc) {
    TovikBlendFrameBGRA(ctx.Canvas, ctx.Width, pixels, fc.XOffset, fc.YOffset, fc.Width, fc.Height, fc.BlendOp == 1);
}

void ApplyDispose(TTovikApngContext& ctx, const TTovikApngFrameCtl& fc, uint8_t dispose) {
    if (dispose == 1)
        TovikClearCanvasRect(ctx.Canvas, ctx.Width, ctx.Height, fc.XOffset, fc.YOffset, fc.Width, fc.Height);
    else if (dispose == 2)
        TovikRestoreCanvas(ctx.Canvas, ctx.Snapshot);
}

// Decodes the collected data of one frame, composites it and stores the canvas as a frame. False
// when the frame does not lie inside the canvas, has no data, or its data does not decode. A frame
// the store refuses sets StopRequested and still counts as success.
bool FlushFrame(TTovikApngContext& ctx, const TBytes& data, const TTovikApngFrameCtl& fc, bool firstFrame,
                TTovikRawAnimFrameArray& frames) {
    if (fc.XOffset < 0 || fc.YOffset < 0 || int64_t{fc.Width} > int64_t{ctx.Width} - fc.XOffset ||
        int64_t{fc.Height} > int64_t{ctx.Height} - fc.YOffset || data.empty())
        return false;
    TBytes pixels;
    if (!DecodeFrameToBGRA(ctx, data, fc.Width, fc.Height, pixels))
        return false;
    // Restoring to the previous canvas makes no sense for the first frame: APNG treats it as
    // clearing to the background.
    const uint8_t dispose = fc.DisposeOp == 2 && firstFrame ? 1 : fc.DisposeOp;
    if (dispose == 2)
        TovikSnapshotCanvas(ctx.Canvas, ctx.Snapshot);
    CompositeFrame(ctx, pixels, fc);
    if (!TovikEmitFrame(ctx.Canvas, fc.DelayMs, frames)) {
        ctx.StopRequested = true;
        return true;
    }
    ApplyDispose(ctx, fc, dispose);
    return true;
}

// Reads a chunk's data of length bytes (no more than the stream still holds) and appends it to
// data; false when it cannot be read in full.
bool AppendChunkData(TStream& stream, uint32_t length, TBytes& data) {
    const std::size_t start = data.size();
    data.resize(start + length);
    if (stream.ReadExactly(data.data() + start, length))
        return true;
    data.resize(start);
    return false;
}

enum class TChunkLoopEnd { Stopped, Failed };

TChunkLoopEnd ReadChunks(TStream& stream, TTovikApngContext& ctx, TTovikRawAnimFrameArray& frames,
                         uint32_t& announcedFrames, bool& hasActl) {
    bool framePending = false;
    bool firstFrame = true;
    bool idatSeen = false;
    bool ihdrSeen = false;
    TTovikApngFrameCtl pending;
    TBytes collected; // the compressed data of the pending frame
    TBytes chunk;
    for (;;) {
        uint32_t length = 0;
        uint8_t type[4];
        if (!ReadU32BE(stream, length) || !stream.ReadExactly(type, 4) || length > stream.Remaining())
            return TChunkLoopEnd::Stopped;
        const bool isIdat = MatchesType(type, "IDAT");
        const bool isFdat = MatchesType(type, "fdAT");
        if (isIdat || isFdat) {
            const bool wanted = framePending && (isIdat ? ctx.DefaultImageIsFrame : length > 4);
            if (isIdat)
                idatSeen = true;
            if (wanted) {
                // fdAT data starts with a sequence number, which is not checked.
                uint8_t sequence[4];
                if ((isFdat && !stream.ReadExactly(sequence, 4)) ||
                    !AppendChunkData(stream, isFdat ? length - 4 : length, collected))
                    return TChunkLoopEnd::Stopped;
            } else {
                stream.Seek(length, soCurrent);
            }
        } else if (MatchesType(type, "IHDR") || MatchesType(type, "PLTE") || MatchesType(type, "tRNS") ||
                   MatchesType(type, "acTL") || MatchesType(type, "fcTL") || MatchesType(type, "IEND")) {
            chunk.clear();
            if (!AppendChunkData(stream, length, chunk))
                return TChunkLoopEnd::Stopped;
            const auto flushPending = [&]() {
                if (!framePending)
                    return true;
                if (!FlushFrame(ctx, collected, pending, firstFrame, frames))
                    return false;
                firstFrame = false;
                framePending = false;
                collected.clear();
                return true;
            };
            if (MatchesType(type, "IHDR")) {
                // A second header could change the canvas under the frames already made.
                if (ihdrSeen || !ParseIHDR(ctx, chunk) || !TovikAllocCanvas(ctx.Canvas, ctx.Width, ctx.Height))
                    return TChunkLoopEnd::Failed;
                ihdrSeen = true;
            } else if (MatchesType(type, "PLTE")) {
                ParsePLTE(ctx, chunk);
            } else if (MatchesType(type, "tRNS")) {
                ParseTRNS(ctx, chunk);
            } else if (MatchesType(type, "acTL")) {
                if (chunk.size() < 8)
                    return TChunkLoopEnd::Failed;
                announcedFrames = ReadU32BEFromBuf(chunk, 0);
                ctx.LoopCount = static_cast<int32_t>(std::min<uint32_t>(ReadU32BEFromBuf(chunk, 4), INT32_MAX));
                hasActl = true;
            } else if (MatchesType(type, "fcTL")) {
                if (!flushPending())
                    return TChunkLoopEnd::Failed;
                if (ctx.StopRequested)
                    return TChunkLoopEnd::Stopped;
                if (!ParseFCTL(chunk, pending))
                    return TChunkLoopEnd::Failed;
                framePending = true;
                if (!idatSeen)
                    ctx.DefaultImageIsFrame = true;
            } else { // IEND
                return flushPending() ? TChunkLoopEnd::Stopped : TChunkLoopEnd::Failed;
            }
        } else {
            stream.Seek(length, soCurrent);
        }
        // The CRC is not checked; a missing one ends the file at the next chunk.
        uint8_t crc[4];
        stream.ReadExactly(crc, 4);
    }
}

} // namespace

bool TovikIsApngStream(TStream* stream) {
    if (!stream)
        return false;
    const TStreamPositionGuard guard(*stream);
    if (!ReadSignature(*stream))
        return false;
    for (int i = 0; i < kProbeChunks; ++i) {
        uint32_t length = 0;
        uint8_t type[4];
        if (!ReadU32BE(*stream, length) || !stream->ReadExactly(type, 4))
            return false;
        if (MatchesType(type, "acTL"))
            return true;
        if (MatchesType(type, "IDAT") || MatchesType(type, "IEND"))
            return false;
        // Data and CRC; a chunk that runs past the end leaves no next chunk to read.
        if (uint64_t{length} + 4 > stream->Remaining())
            return false;
        stream->Seek(int64_t{length} + 4, soCurrent);
    }
    return false;
}

bool TovikDecodeApng(TStream* stream, TTovikRawAnimation& anim) {
    anim = TTovikRawAnimation();
    if (!stream)
        return false;
    const uint64_t start = stream->Position();
    if (!ReadSignature(*stream)) {
        stream->SetPosition(start);
        return false;
    }
    TTovikApngContext ctx;
    TTovikRawAnimFrameArray frames;
    uint32_t announcedFrames = 0;
    bool hasActl = false;
    if (ReadChunks(*stream, ctx, frames, announcedFrames, hasActl) == TChunkLoopEnd::Failed || !hasActl ||
        frames.empty())
        return false;
    if (announcedFrames != 0 && announcedFrames < frames.size())
        frames.resize(announcedFrames);
    anim.Width = ctx.Width;
    anim.Height = ctx.Height;
    anim.LoopCount = ctx.LoopCount;
    anim.Frames = std::move(frames);
    return true;
}
