#include "Tovik.GifDecode.h"

#include "Tovik.ImageUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// 256 entries of red, green, blue; entries the file does not give are 0 (opaque black once used).
using TTovikPalette = std::array<uint8_t, 768>;

constexpr int32_t kMaxLzwCodes = 4096;
constexpr int32_t kMaxLzwCodeSize = 12;

// One string of the LZW code table: its prefix code (-1 for a root), last byte, first byte and
// length.
struct TLZWEntry {
    int32_t Prefix;
    uint8_t Suffix;
    uint8_t First;
    int32_t Length;
};
using TLZWDict = std::array<TLZWEntry, kMaxLzwCodes>;
// One code's string, written back to front. No string is longer than the table.
using TLZWStack = std::array<uint8_t, kMaxLzwCodes>;

// The state of one decode. The four pending fields come from the last graphic control extension
// and apply to the next image only.
struct TTovikGifContext {
    TStream* Stream = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    bool HasGlobalPalette = false;
    TTovikPalette GlobalPalette{};
    int32_t LoopCount = 1;
    std::vector<uint8_t> Canvas;   // the logical screen, straight-alpha BGRA
    std::vector<uint8_t> Snapshot; // the canvas saved for restore-to-previous
    int32_t PendingDelay = 0;      // milliseconds
    int32_t PendingDisposal = 0;
    int32_t PendingTransparent = -1; // -1 for none
    bool HasPendingGce = false;
    // Working memory of the images, kept from one image to the next: the code table and string
    // stack of the LZW decoder, an image's data sub-blocks and its colour indices.
    std::unique_ptr<TLZWDict> Dict{new TLZWDict};
    std::unique_ptr<TLZWStack> Stack{new TLZWStack};
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Indices;
};

using TTovikGifRowMap = std::vector<int32_t>;

// Reads count bytes or as many as the stream still has; returns how many were read.
std::size_t ReadUpTo(TStream& stream, uint8_t* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = stream.Read(buffer + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool ReadByte(TTovikGifContext& ctx, uint8_t& value) {
    return ReadUpTo(*ctx.Stream, &value, 1) == 1;
}

// Little-endian, as every number in a GIF.
bool ReadWord(TTovikGifContext& ctx, int32_t& value) {
    uint8_t bytes[2];
    if (ReadUpTo(*ctx.Stream, bytes, 2) != 2)
        return false;
    value = bytes[0] | (bytes[1] << 8);
    return true;
}

// Skips count bytes by reading them: seeking past the end would be an error of the stream.
void SkipBytes(TTovikGifContext& ctx, std::size_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        const std::size_t chunk = count < sizeof scratch ? count : sizeof scratch;
        if (ReadUpTo(*ctx.Stream, scratch, chunk) != chunk)
            return;
        count -= chunk;
    }
}

// Appends the data sub-blocks to data until a zero-length block or the end of the stream (the
// bytes of a cut-off last block included); returns the total length.
std::size_t ReadSubBlocks(TTovikGifContext& ctx, std::vector<uint8_t>& data) {
    uint8_t length = 0;
    uint8_t block[255];
    while (ReadByte(ctx, length) && length != 0) {
        const std::size_t n = ReadUpTo(*ctx.Stream, block, length);
        data.insert(data.end(), block, block + n);
        if (n != length)
            break;
    }
    return data.size();
}

void SkipSubBlocks(TTovikGifContext& ctx) {
    uint8_t length = 0;
    uint8_t block[255];
    while (ReadByte(ctx, length) && length != 0)
        if (ReadUpTo(*ctx.Stream, block, length) != length)
            return;
}

// A colour table of 2^(sizeBits + 1) entries; the rest of the palette is 0.
bool ReadPalette(TTovikGifContext& ctx, int32_t sizeBits, TTovikPalette& palette) {
    palette.fill(0);
    const std::size_t bytes = std::size_t{3} << ((sizeBits & 7) + 1);
    return ReadUpTo(*ctx.Stream, palette.data(), bytes) == bytes;
}

// Writes the string of code to the output (cut where the output is full), followed by extra when
// it is not negative; returns the string's first byte. A string that fits is written back to front
// straight into the output; one that does not goes through the stack and is cut.
uint8_t EmitDictString(const TLZWDict& dict, TLZWStack& stack, int32_t code, int32_t extra, uint8_t* out,
                       std::size_t outLen, std::size_t& written) {
    const std::size_t stringLength = static_cast<std::size_t>(dict[static_cast<std::size_t>(code)].Length);
    const std::size_t length = stringLength + (extra >= 0 ? 1 : 0);
    const bool fits = length <= outLen - written;
    uint8_t* target = fits ? out + written : stack.data();
    if (extra >= 0)
        target[stringLength] = static_cast<uint8_t>(extra);
    for (std::size_t i = stringLength; i-- > 0;) {
        const TLZWEntry& entry = dict[static_cast<std::size_t>(code)];
        target[i] = entry.Suffix;
        code = entry.Prefix;
    }
    const uint8_t first = target[0];
    if (fits) {
        written += length;
    } else {
        std::memcpy(out + written, stack.data(), outLen - written);
        written = outLen;
    }
    return first;
}

// GIF's variable-length LZW (GIF89a), codes read least significant bit first. Fills out with up
// to outLen colour indices and sets written to their number; indices the code stream does not reach
// are left as they are. Fails on a minimum code size outside 2 ... 8, on a code that is not in the
// table, when the data ends before an end code or a full output, and when the end code comes
// before any index. The table and the stack are scratch space: only the entries of codes below the
// next free code are ever read, and each is written first.
bool DecodeLZW(const std::vector<uint8_t>& data, int32_t minCodeSize, uint8_t* out, std::size_t outLen,
               std::size_t& written, TLZWDict& dict, TLZWStack& stack) {
    written = 0;
    if (minCodeSize < 2 || minCodeSize > 8)
        return false;
    const int32_t clearCode = 1 << minCodeSize;
    const int32_t endCode = clearCode + 1;
    for (int32_t i = 0; i < clearCode; ++i)
        dict[static_cast<std::size_t>(i)] = {-1, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 1};
    int32_t codeSize = minCodeSize + 1;
    int32_t nextFree = clearCode + 2;
    int32_t previous = -1;
    std::size_t bytePos = 0;
    uint32_t bits = 0; // bits read but not yet used, the next code in the lowest
    int32_t bitCount = 0;
    for (;;) {
        while (bitCount < codeSize) {
            if (bytePos == data.size())
                return false;
            bits |= uint32_t{data[bytePos++]} << bitCount;
            bitCount += 8;
        }
        const int32_t code = static_cast<int32_t>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return written > 0;
        uint8_t first;
        if (code < nextFree) {
            first = EmitDictString(dict, stack, code, -1, out, outLen, written);
        } else if (code == nextFree && previous >= 0) {
            // The string being defined: the previous string and its own first byte.
            const uint8_t previousFirst = dict[static_cast<std::size_t>(previous)].First;
            first = EmitDictString(dict, stack, previous, previousFirst, out, outLen, written);
        } else {
            return false;
        }
        if (written == outLen)
            return true;
        if (previous >= 0 && nextFree < kMaxLzwCodes) {
            const TLZWEntry& prefix = dict[static_cast<std::size_t>(previous)];
            dict[static_cast<std::size_t>(nextFree)] = {previous, first, prefix.First, prefix.Length + 1};
            ++nextFree;
            if (nextFree == (1 << codeSize) && codeSize < kMaxLzwCodeSize)
                ++codeSize;
        }
        previous = code;
    }
}

// The image rows in the order an interlaced image stores them: every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
TTovikGifRowMap DeinterlaceRowMap(int32_t height) {
    TTovikGifRowMap map;
    map.reserve(static_cast<std::size_t>(height));
    constexpr int32_t kStart[] = {0, 4, 2, 1};
    constexpr int32_t kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t row = kStart[pass]; row < height; row += kStep[pass])
            map.push_back(row);
    return map;
}

// Draws the image's colour indices onto the canvas as opaque pixels, skipping the transparent
// index and whatever falls outside the logical screen.
void CompositeFrame(TTovikGifContext& ctx, const std::vector<uint8_t>& indices, int32_t left, int32_t top,
                    int32_t width, int32_t height, const TTovikPalette& palette, int32_t transparent, bool interlaced) {
    // The palette as the canvas's pixels: blue, green, red and an opaque alpha.
    std::array<uint8_t[4], 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i][0] = palette[i * 3 + 2];
        colours[i][1] = palette[i * 3 + 1];
        colours[i][2] = palette[i * 3];
        colours[i][3] = 255;
    }
    const TTovikGifRowMap rowMap = interlaced ? DeinterlaceRowMap(height) : TTovikGifRowMap();
    const int32_t columns = std::min(width, ctx.Width - left);
    for (int32_t j = 0; j < height; ++j) {
        const int32_t y = top + (interlaced ? rowMap[static_cast<std::size_t>(j)] : j);
        if (y >= ctx.Height)
            continue;
        const uint8_t* source = indices.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(width);
        uint8_t* target =
            ctx.Canvas.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.Width) + static_cast<std::size_t>(left)) * 4;
        for (int32_t k = 0; k < columns; ++k)
            if (source[k] != transparent)
                std::memcpy(target + static_cast<std::size_t>(k) * 4, colours[source[k]], 4);
    }
}

// Prepares the canvas for the next image: 2 clears the image's rectangle, 3 brings back the canvas
// as it was before the image; 0, 1 and the undefined values 4 to 7 leave it.
void ApplyDisposal(TTovikGifContext& ctx, int32_t disposal, int32_t left, int32_t top, int32_t width, int32_t height) {
    if (disposal == 2)
        TovikClearCanvasRect(ctx.Canvas, ctx.Width, ctx.Height, left, top, width, height);
    else if (disposal == 3)
        TovikRestoreCanvas(ctx.Canvas, ctx.Snapshot);
}

// Reads a block-size byte; true when it is size. Otherwise skips that many bytes and the
// sub-blocks after them.
bool ExpectFixedBlock(TTovikGifContext& ctx, uint8_t size) {
    uint8_t actual = 0;
    if (!ReadByte(ctx, actual))
        return false;
    if (actual == size)
        return true;
    SkipBytes(ctx, actual);
    SkipSubBlocks(ctx);
    return false;
}

void ParseGraphicControlExt(TTovikGifContext& ctx) {
    if (!ExpectFixedBlock(ctx, 4))
        return;
    uint8_t fields[5]; // packed fields, delay low, delay high, transparent index, terminator
    if (ReadUpTo(*ctx.Stream, fields, 5) != 5)
        return;
    ctx.HasPendingGce = true;
    ctx.PendingDisposal = (fields[0] >> 2) & 7;
    ctx.PendingDelay = (fields[1] | (fields[2] << 8)) * 10;
    ctx.PendingTransparent = (fields[0] & 1) != 0 ? fields[3] : -1;
}

void ParseApplicationExt(TTovikGifContext& ctx) {
    if (!ExpectFixedBlock(ctx, 11))
        return;
    char identifier[11];
    if (ReadUpTo(*ctx.Stream, reinterpret_cast<uint8_t*>(identifier), 11) != 11)
        return;
    if (std::string_view(identifier, 11) != "NETSCAPE2.0") {
        SkipSubBlocks(ctx);
        return;
    }
    uint8_t length = 0;
    uint8_t block[255];
    while (ReadByte(ctx, length) && length != 0) {
        if (ReadUpTo(*ctx.Stream, block, length) != length)
            return;
        if (length == 3 && block[0] == 1)
            ctx.LoopCount = block[1] | (block[2] << 8); // 0 = forever
    }
}

void ParseExtension(TTovikGifContext& ctx) {
    uint8_t label = 0;
    if (!ReadByte(ctx, label))
        return;
    if (label == 0xF9)
        ParseGraphicControlExt(ctx);
    else if (label == 0xFF)
        ParseApplicationExt(ctx);
    else
        SkipSubBlocks(ctx);
}

void ResetPendingGce(TTovikGifContext& ctx) {
    ctx.HasPendingGce = false;
    ctx.PendingDelay = 0;
    ctx.PendingDisposal = 0;
    ctx.PendingTransparent = -1;
}

// One image: decoded, drawn on the canvas, kept as a frame and disposed of. False stops decoding.
bool ParseImageDescriptor(TTovikGifContext& ctx, TTovikRawAnimFrameArray& frames) {
    int32_t left = 0, top = 0, width = 0, height = 0;
    uint8_t flags = 0;
    if (!ReadWord(ctx, left) || !ReadWord(ctx, top) || !ReadWord(ctx, width) || !ReadWord(ctx, height) ||
        !ReadByte(ctx, flags))
        return false;
    const bool hasLocalPalette = (flags & 0x80) != 0;
    const bool interlaced = (flags & 0x40) != 0;
    uint8_t minCodeSize = 0;
    if (width == 0 || height == 0) {
        // Nothing to draw: skip the image's data and forget its extension.
        if (hasLocalPalette)
            SkipBytes(ctx, std::size_t{3} << ((flags & 7) + 1));
        if (ReadByte(ctx, minCodeSize))
            SkipSubBlocks(ctx);
        ResetPendingGce(ctx);
        return true;
    }
    if (int64_t{width} * height > kTovikMaxCanvasPixels)
        return false;
    TTovikPalette localPalette;
    if (hasLocalPalette && !ReadPalette(ctx, flags, localPalette))
        return false;
    if (!hasLocalPalette && !ctx.HasGlobalPalette)
        return false;
    const TTovikPalette& palette = hasLocalPalette ? localPalette : ctx.GlobalPalette;

    if (!ReadByte(ctx, minCodeSize))
        return false;
    std::vector<uint8_t>& data = ctx.Data;
    data.clear();
    ReadSubBlocks(ctx, data);
    std::vector<uint8_t>& indices = ctx.Indices;
    if (!TovikTryAllocate(
            [&]() { indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)); }))
        return false;
    std::size_t written = 0;
    if (!DecodeLZW(data, minCodeSize, indices.data(), indices.size(), written, *ctx.Dict, *ctx.Stack))
        return false;
    // Indices the code stream did not reach are 0.
    std::fill(indices.begin() + static_cast<std::ptrdiff_t>(written), indices.end(), uint8_t{0});

    const int32_t disposal = ctx.HasPendingGce ? ctx.PendingDisposal : 0;
    const int32_t transparent = ctx.HasPendingGce ? ctx.PendingTransparent : -1;
    if (disposal == 3 && !TovikTryAllocate([&]() { TovikSnapshotCanvas(ctx.Canvas, ctx.Snapshot); }))
        return false;
    CompositeFrame(ctx, indices, left, top, width, height, palette, transparent, interlaced);
    if (!TovikEmitFrame(ctx.Canvas, ctx.PendingDelay, frames))
        return false;
    ApplyDisposal(ctx, disposal, left, top, width, height);
    ResetPendingGce(ctx);
    return true;
}

bool HasGifSignature(const uint8_t* bytes) {
    return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0;
}

} // namespace

bool TovikIsGifStream(TStream* stream) {
    if (stream == nullptr)
        return false;
    const TStreamPositionGuard guard(*stream);
    uint8_t signature[6];
    return ReadUpTo(*stream, signature, 6) == 6 && HasGifSignature(signature);
}

bool TovikDecodeGif(TStream* stream, TTovikRawAnimation& anim) {
    anim = TTovikRawAnimation();
    if (stream == nullptr)
        return false;
    const uint64_t position = stream->Position();
    uint8_t signature[6];
    if (ReadUpTo(*stream, signature, 6) != 6 || !HasGifSignature(signature)) {
        stream->SetPosition(position);
        return false;
    }

    // Logical screen descriptor. The background colour and the aspect ratio are not used: the
    // canvas starts transparent, as browsers show it.
    TTovikGifContext ctx;
    ctx.Stream = stream;
    uint8_t screen[7];
    if (ReadUpTo(*stream, screen, 7) != 7)
        return false;
    ctx.Width = screen[0] | (screen[1] << 8);
    ctx.Height = screen[2] | (screen[3] << 8);
    const uint8_t flags = screen[4];
    if ((flags & 0x80) != 0) {
        if (!ReadPalette(ctx, flags, ctx.GlobalPalette))
            return false;
        ctx.HasGlobalPalette = true;
    }
    if (!TovikAllocCanvas(ctx.Canvas, ctx.Width, ctx.Height))
        return false;

    TTovikRawAnimFrameArray frames;
    uint8_t introducer = 0;
    while (ReadByte(ctx, introducer)) {
        if (introducer == 0)
            continue;
        if (introducer == 0x21)
            ParseExtension(ctx);
        else if (introducer != 0x2C || !ParseImageDescriptor(ctx, frames))
            break; // the trailer, an unknown block or a damaged image
    }
    if (frames.empty())
        return false;
    anim.Width = ctx.Width;
    anim.Height = ctx.Height;
    anim.LoopCount = ctx.LoopCount;
    anim.Frames = std::move(frames);
    return true;
}
