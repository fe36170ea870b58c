// Byte streams: the abstract stream that the engine's decoders read from, in-memory streams over
// a block of bytes (borrowed or owned), and a stream that decodes Base64 text read from another
// stream.
//
// Positions and sizes are byte counts from the start of the stream. Errors of the stream itself
// (a write to a stream that cannot be written, a seek outside the stream, Base64 text that does not
// decode) raise EStreamError; reading past the end is no error and just reads fewer bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes into buffer and returns how many were read; 0 at the end of the
    // stream. A stream may return fewer bytes than asked before its end; ReadExactly keeps asking.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes from buffer at the position and returns count. The base stream cannot be
    // written and raises EStreamError.
    virtual std::size_t Write(const void* buffer, std::size_t count);
    // Moves the position to offset from the origin and returns the new position. A target before
    // the start or beyond the end raises EStreamError and leaves the position unchanged.
    virtual uint64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual uint64_t Size() = 0;

    uint64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(uint64_t position);
    // The bytes from the position to the end.
    uint64_t Remaining() { return Size() - Position(); }

    // Reads exactly count bytes; false when the stream ends first (the bytes that were there have
    // been read into buffer and the position stands at the end).
    bool ReadExactly(void* buffer, std::size_t count);
    // Reads source from its position until it gives no more bytes, writes what it read here in
    // chunks of 4,096 bytes, and returns the number of bytes copied.
    uint64_t CopyFrom(TStream& source);
};

// Puts a stream back at the position it had when the guard was made, however the scope is left, so
// that a probe that looks ahead never moves the stream. On a normal exit a stream that cannot seek
// back raises EStreamError from the guard; while an exception passes, the restore is still tried
// and a failure of its own is dropped, so that the first error reaches the caller.
class TStreamPositionGuard {
public:
    // Reads the position, which raises for a stream that cannot tell it.
    explicit TStreamPositionGuard(TStream& stream)
        : m_stream(stream), m_position(stream.Position()), m_exceptions(std::uncaught_exceptions()) {}
    // NOLINTNEXTLINE(bugprone-exception-escape): raising on a normal exit is this guard's contract
    ~TStreamPositionGuard() noexcept(false) {
        if (std::uncaught_exceptions() == m_exceptions) {
            m_stream.SetPosition(m_position);
            return;
        }
        try {
            m_stream.SetPosition(m_position);
        } catch (...) { // the error that is passing already says what went wrong
        }
    }
    TStreamPositionGuard(const TStreamPositionGuard&) = delete;
    TStreamPositionGuard& operator=(const TStreamPositionGuard&) = delete;

private:
    TStream& m_stream;
    uint64_t m_position;
    int m_exceptions;
};

// A stream over a block of memory that it reads in place. This class does not own the block and
// cannot be written; derived classes set the block (TMemoryStream owns and grows one).
class TCustomMemoryStream : public TStream {
public:
    std::size_t Read(void* buffer, std::size_t count) override;
    uint64_t Seek(int64_t offset, TSeekOrigin origin) override;
    uint64_t Size() override { return m_size; }

    // The first byte of the block (null for an empty stream that never had one).
    const uint8_t* Memory() const { return m_memory; }

protected:
    // Sets the block; a position beyond its new end moves to the end.
    void SetPointer(const void* memory, std::size_t size);
    std::size_t CurrentPosition() const { return m_position; }
    void SetCurrentPosition(std::size_t position) { m_position = position; }

private:
    const uint8_t* m_memory = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
};

// A growable block of memory that the stream owns: writing at the end extends it.
class TMemoryStream : public TCustomMemoryStream {
public:
    std::size_t Write(const void* buffer, std::size_t count) override;
    // Cuts or extends the block (new bytes are 0); a position beyond the new end moves to the end.
    void SetSize(std::size_t size);
    // Empties the block and moves to position 0.
    void Clear() { SetSize(0); }

private:
    std::vector<uint8_t> m_buffer;
};

// Decodes Base64 text read from a source stream, from the source's position on, as the
// "forgiving-base64 decode" of the WHATWG Infra Standard does: ASCII white space is skipped, the
// "=" padding may be left out, and bits left over after the last whole byte are dropped. Any other
// byte outside the Base64 alphabet, padding that does not close the last group, text after the
// padding, or a last group of a single character raises EStreamError from the Read that reaches
// it, and from every later Read. The stream reads forward only: it knows neither its size nor how
// to seek, and raises for both, except that Seek(0, soCurrent) tells the number of bytes decoded so
// far.
class TBase64DecodingStream : public TStream {
public:
    explicit TBase64DecodingStream(TStream& source) : m_source(source) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    uint64_t Seek(int64_t offset, TSeekOrigin origin) override;
    uint64_t Size() override;

private:
    // Decodes input until at least one byte is ready or the text ends.
    void DecodeMore();
    void Fail();

    TStream& m_source;
    uint8_t m_input[4096];
    std::size_t m_inputLength = 0;
    std::size_t m_inputPosition = 0;
    uint32_t m_bits = 0;   // the sextets of the group being read
    int m_groupLength = 0; // sextets in the group (0-3)
    int m_padding = 0;     // "=" read so far
    uint8_t m_output[3];   // decoded bytes not yet returned
    int m_outputLength = 0;
    int m_outputPosition = 0;
    bool m_ended = false;
    bool m_failed = false;
    uint64_t m_decoded = 0;
};
