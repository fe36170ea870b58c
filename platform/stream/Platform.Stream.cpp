/*
 * Holds the parts of the stream base class that rest on the virtual Read, Write and Seek, and the
 * streams over memory and over Base64 text. The memory streams share one pointer, size and
 * position; the writable one owns a buffer and must hand its address on again after each resize.
 * The decoding stream pulls text from its source in blocks, and DecodeMore turns it into up to
 * three bytes at a time, which Read hands out. It runs forward only, and bad text ends it for
 * good.
 */
#include "Platform.Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t kCopyChunk = 4096;

// The position that offset from origin gives, or an EStreamError when it lies outside 0 ... size.
uint64_t SeekTarget(int64_t offset, TSeekOrigin origin, uint64_t position, uint64_t size) {
    uint64_t base = 0;
    switch (origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = position;
        break;
    case soEnd:
        base = size;
        break;
    default:
        throw EStreamError("Invalid seek origin");
    }
    // Compare in unsigned arithmetic on both sides so that neither direction can overflow.
    const uint64_t magnitude = offset < 0 ? 0 - static_cast<uint64_t>(offset) : static_cast<uint64_t>(offset);
    // With size 10 and position 4, an offset of -5 is refused (5 > 4), while 6 is allowed (6 = 10
    // - 4) and gives 10, the end. The subtraction relies on the position never lying past the
    // size.
    if (offset < 0 ? magnitude > base : magnitude > size - base)
        throw EStreamError("Seek outside the stream");
    return offset < 0 ? base - magnitude : base + magnitude;
}

// The value of a byte of the Base64 alphabet (RFC 4648 section 4), or -1.
int Base64Value(uint8_t c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// ASCII white space as the WHATWG Infra Standard defines it.
bool IsAsciiWhiteSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

} // namespace

std::size_t TStream::Write(const void* buffer, std::size_t count) {
    throw EStreamError("Stream does not support writing");
}

void TStream::SetPosition(uint64_t position) {
    // Seek takes a signed offset, so a larger position would arrive there as a negative one.
    if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw EStreamError("Seek outside the stream");
    Seek(static_cast<int64_t>(position), soBeginning);
}

// Read may give fewer bytes than asked, so it is called until the count is reached or it gives 0.
// On false, the bytes read so far are in the buffer and the stream has moved past them.
bool TStream::ReadExactly(void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = Read(out + done, count - done);
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

// Copies from the source's current position to its end without asking its size, so a decoding
// stream can be a source too. Write's result is not looked at: a Write has to take all the bytes
// or throw.
uint64_t TStream::CopyFrom(TStream& source) {
    uint8_t chunk[kCopyChunk];
    uint64_t total = 0;
    for (;;) {
        const std::size_t n = source.Read(chunk, sizeof chunk);
        if (n == 0)
            return total;
        Write(chunk, n);
        total += n;
    }
}

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
    const std::size_t n = std::min(count, m_size - m_position);
    if (n > 0) {
        std::memcpy(buffer, m_memory + m_position, n);
        m_position += n;
    }
    return n;
}

uint64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    m_position = static_cast<std::size_t>(SeekTarget(offset, origin, m_position, m_size));
    return m_position;
}

void TCustomMemoryStream::SetPointer(const void* memory, std::size_t size) {
    m_memory = static_cast<const uint8_t*>(memory);
    m_size = size;
    // A smaller block pulls the position back to its end; Read's subtraction would wrap round if
    // the position lay past the size.
    m_position = std::min(m_position, size);
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0)
        return 0;
    const std::size_t position = CurrentPosition();
    // Compared by subtraction because position + count could itself overflow.
    if (count > m_buffer.max_size() - position)
        throw EStreamError("Memory stream too large");
    if (position + count > m_buffer.size()) {
        m_buffer.resize(position + count);
        // Growing may move the buffer, so the base class needs the new address before anything
        // reads. Writing 5 bytes at position 6 of 8 overwrites 2 and grows the stream to 11.
        SetPointer(m_buffer.data(), m_buffer.size());
    }
    std::memcpy(m_buffer.data() + position, buffer, count);
    SetCurrentPosition(position + count);
    return count;
}

void TMemoryStream::SetSize(std::size_t size) {
    m_buffer.resize(size);
    SetPointer(m_buffer.data(), m_buffer.size());
}

std::size_t TBase64DecodingStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        if (m_outputPosition == m_outputLength) {
            DecodeMore();
            // Still nothing after DecodeMore means that the text has ended; Read then returns what
            // it has, or 0.
            if (m_outputPosition == m_outputLength)
                break;
        }
        const std::size_t n = std::min(count - done, static_cast<std::size_t>(m_outputLength - m_outputPosition));
        std::memcpy(out + done, m_output + m_outputPosition, n);
        m_outputPosition += static_cast<int>(n);
        done += n;
    }
    m_decoded += done;
    return done;
}

// Refills the output with one group's bytes, or leaves it empty at the end. The bits of an
// unfinished group stay in m_bits, so a group may straddle two input blocks.
void TBase64DecodingStream::DecodeMore() {
    if (m_failed)
        throw EStreamError("Invalid Base64 data");
    m_outputLength = m_outputPosition = 0;
    while (!m_ended) {
        if (m_inputPosition == m_inputLength) {
            m_inputLength = m_source.Read(m_input, sizeof m_input);
            m_inputPosition = 0;
            if (m_inputLength == 0) {
                // The end of the text: the padding must have closed the group, and a group of one
                // sextet holds no whole byte.
                m_ended = true;
                // Missing padding is accepted, incomplete padding is not: "TQ" and "TQ==" both
                // give one byte, "TQ=" fails.
                if ((m_padding > 0 && m_groupLength + m_padding != 4) || m_groupLength == 1)
                    Fail();
                if (m_groupLength == 2) {
                    // Two sextets hold 12 bits, of which the low 4 are dropped: "TQ" is 19 and 16,
                    // so 1232, and 1232 >> 4 is 77, "M".
                    m_output[0] = static_cast<uint8_t>(m_bits >> 4);
                    m_outputLength = 1;
                } else if (m_groupLength == 3) {
                    m_output[0] = static_cast<uint8_t>(m_bits >> 10);
                    m_output[1] = static_cast<uint8_t>(m_bits >> 2);
                    m_outputLength = 2;
                }
                return;
            }
        }
        const uint8_t c = m_input[m_inputPosition++];
        if (IsAsciiWhiteSpace(c))
            continue;
        if (c == '=') {
            // Padding may follow a group of two or three sextets and fills it up to four.
            if (m_padding == 0 ? m_groupLength < 2 : m_groupLength + m_padding >= 4)
                Fail();
            ++m_padding;
            continue;
        }
        const int value = Base64Value(c);
        // Once padding has begun, only more padding or white space may follow.
        if (value < 0 || m_padding > 0)
            Fail();
        m_bits = (m_bits << 6) | static_cast<uint32_t>(value);
        if (++m_groupLength == 4) {
            m_output[0] = static_cast<uint8_t>(m_bits >> 16);
            m_output[1] = static_cast<uint8_t>(m_bits >> 8);
            m_output[2] = static_cast<uint8_t>(m_bits);
            m_outputLength = 3;
            m_bits = 0;
            m_groupLength = 0;
            return;
        }
    }
}

void TBase64DecodingStream::Fail() {
    // Remembered so that each later DecodeMore throws again instead of going on after the bad
    // character.
    m_failed = true;
    throw EStreamError("Invalid Base64 data");
}

uint64_t TBase64DecodingStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Only the question for the current position is answered, with the count of bytes handed out.
    if (offset == 0 && origin == soCurrent)
        return m_decoded;
    throw EStreamError("Base64 decoding stream cannot seek");
}

uint64_t TBase64DecodingStream::Size() {
    throw EStreamError("Base64 decoding stream has no known size");
}
