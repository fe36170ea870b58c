#include "Tovik.Encoding.h"

#include "Tovik.ImageUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {
constexpr std::size_t kFirstChunk = 65536;
constexpr std::size_t kMaxUnknownSize = 268435456;
// zlib counts in unsigned int: larger buffers are handed over in slices of this size.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

// An inflate stream owned from the line that opens it.
class TInflateStream {
public:
    TInflateStream() { m_open = inflateInit(&z) == Z_OK; }
    ~TInflateStream() {
        if (m_open)
            inflateEnd(&z);
    }
    TInflateStream(const TInflateStream&) = delete;
    TInflateStream& operator=(const TInflateStream&) = delete;

    bool IsOpen() const { return m_open; }

    z_stream z{};

private:
    bool m_open = false;
};

enum class TInflateEnd { Ended, Full, Failed };

// Inflates input into output until the stream ends, limit bytes have been given, or the data
// fails (corrupt, or truncated: no progress with input used up). The output grows by doubling from
// 64 KiB, never past limit. On return output is cut to the bytes given.
TInflateEnd InflateUpTo(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::size_t limit) {
    TInflateStream stream;
    if (!stream.IsOpen())
        return TInflateEnd::Failed;
    z_stream& z = stream.z;
    std::size_t inPos = 0;
    std::size_t outLen = 0;
    TInflateEnd result = TInflateEnd::Failed;
    for (;;) {
        if (outLen == output.size()) {
            if (outLen == limit) {
                result = TInflateEnd::Full;
                break;
            }
            output.resize(std::min(limit, std::max(kFirstChunk, output.size() * 2)));
        }
        const std::size_t inSlice = std::min(input.size() - inPos, kMaxSlice);
        const std::size_t outSlice = std::min(output.size() - outLen, kMaxSlice);
        z.next_in = const_cast<Bytef*>(input.data() + inPos);
        z.avail_in = static_cast<uInt>(inSlice);
        z.next_out = output.data() + outLen;
        z.avail_out = static_cast<uInt>(outSlice);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t consumed = inSlice - z.avail_in;
        const std::size_t produced = outSlice - z.avail_out;
        inPos += consumed;
        outLen += produced;
        if (rc == Z_STREAM_END) {
            result = TInflateEnd::Ended;
            break;
        }
        // Z_BUF_ERROR without progress means the input is used up before the stream's end;
        // every other code is a damaged stream or a dictionary we do not have.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && (consumed != 0 || produced != 0)))
            break;
    }
    output.resize(outLen);
    return result;
}
} // namespace

bool TovikInflateZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, int32_t expectedSize) {
    output.clear();
    if (input.empty())
        return false;
    const bool ok = TovikTryAllocate([&]() {
        if (expectedSize < 1)
            return InflateUpTo(input, output, kMaxUnknownSize) == TInflateEnd::Ended && !output.empty();
        const auto expected = static_cast<std::size_t>(expectedSize);
        return InflateUpTo(input, output, expected) != TInflateEnd::Failed && output.size() == expected;
    });
    if (!ok)
        std::vector<uint8_t>().swap(output);
    return ok;
}
