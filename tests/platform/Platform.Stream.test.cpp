/*
 * Exercises the in-memory, file and Base64-decoding streams through the interface they share:
 * reading, writing, seeking and the EStreamError raised on misuse. Many tests load a memory stream
 * through StreamOf, which hands it over rewound, and drain the stream under test with ReadAll. The
 * decoder tests put a decoder over such a source, so bad text shows up as an error from a read.
 * The file test works below the fixture's temporary root. The last test checks that a position
 * guard restores the position without replacing an exception that is already passing.
 */
#include "Platform.FileStream.h"
#include "Platform.Stream.h"
#include "TTempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Collects what lies between the current position and the end: a Read that returns 0 ends the
// loop. The chunk size bounds each request, so that tests can vary how a stream is cut up.
std::string ReadAll(TStream& stream, std::size_t chunk = 4096) {
    std::string bytes;
    std::string buffer(chunk, '\0');
    while (const std::size_t n = stream.Read(buffer.data(), chunk))
        bytes.append(buffer, 0, n);
    return bytes;
}

TMemoryStream StreamOf(const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    // Writing leaves the position behind the last byte, so without the rewind the first read would
    // return 0.
    stream.SetPosition(0);
    return stream;
}

TEST(TMemoryStream, WritesReadsAndSeeks) {
    TMemoryStream stream;
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.Write("hello", 5), 5u);
    EXPECT_EQ(stream.Position(), 5u);
    stream.SetPosition(1);
    stream.Write("EL", 2); // overwrites inside the block
    stream.Seek(0, soEnd);
    stream.Write(" world", 6); // extends it
    EXPECT_EQ(stream.Size(), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 11), "hELlo world");

    // Five back from the end at 11 is 6; two back from there is 4, where the four bytes "o wo"
    // start.
    EXPECT_EQ(stream.Seek(-5, soEnd), 6u);
    EXPECT_EQ(stream.Remaining(), 5u);
    EXPECT_EQ(stream.Seek(-2, soCurrent), 4u);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "o wo");
    EXPECT_EQ(stream.Seek(0, soEnd), 11u);
    // A read at the end returns 0 and does not raise, which is what ReadAll needs to stop.
    EXPECT_EQ(stream.Read(buffer, 4), 0u);
}

TEST(TMemoryStream, SeekOutsideRaisesAndKeepsPosition) {
    TMemoryStream stream = StreamOf("abc");
    stream.SetPosition(2);
    // With 3 bytes and the position at 2, these land on -1, on 2 + 2 = 4 and on 3 + 1 = 4, all
    // outside 0 to 3.
    EXPECT_THROW(stream.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(stream.Seek(2, soCurrent), EStreamError);
    EXPECT_THROW(stream.Seek(1, soEnd), EStreamError);
    // The extreme offsets catch arithmetic that wraps: 2 + INT64_MAX does not fit a signed 64-bit
    // integer, and INT64_MIN cannot be negated in one.
    EXPECT_THROW(stream.Seek(INT64_MIN, soEnd), EStreamError);
    EXPECT_THROW(stream.Seek(INT64_MAX, soCurrent), EStreamError);
    EXPECT_THROW(stream.SetPosition(UINT64_MAX), EStreamError);
    EXPECT_EQ(stream.Position(), 2u);
    EXPECT_EQ(stream.Seek(1, soCurrent), 3u); // the end itself is a valid position
}

TEST(TMemoryStream, SetSizeCutsAndExtends) {
    TMemoryStream stream = StreamOf("abcdef");
    stream.Seek(0, soEnd);
    stream.SetSize(2);
    EXPECT_EQ(stream.Position(), 2u); // moved back to the new end
    stream.SetSize(4);
    stream.SetPosition(0);
    // The two bytes gained by growing must be 0, not the "cd" that stood there before the cut. The
    // explicit length 4 keeps those zero bytes in the expected string.
    EXPECT_EQ(ReadAll(stream), std::string("ab\0\0", 4));
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.Position(), 0u);
}

TEST(TStream, ReadExactlyReportsShortReads) {
    TMemoryStream stream = StreamOf("abcde");
    char buffer[4] = {};
    EXPECT_TRUE(stream.ReadExactly(buffer, 3));
    // Two of the three bytes asked for are left: the call returns false, yet delivers "de" and
    // moves to the end.
    EXPECT_FALSE(stream.ReadExactly(buffer, 3));
    EXPECT_EQ(std::string(buffer, 2), "de");
    EXPECT_EQ(stream.Position(), 5u);
    // Asking for no bytes succeeds even at the end.
    EXPECT_TRUE(stream.ReadExactly(buffer, 0));
}

TEST(TStream, CopyFromCopiesTheRestOfTheSource) {
    // The pattern repeats every 251 bytes, which does not line up with blocks of a power of two,
    // so a block copied twice or left out would change the result.
    std::string bytes(10000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    TMemoryStream source = StreamOf(bytes);
    source.SetPosition(100);
    TMemoryStream target;
    target.Write("x", 1);
    // The copy starts at the source's position, giving 10000 - 100 = 9900 bytes, and lands behind
    // the "x" already written to the target.
    EXPECT_EQ(target.CopyFrom(source), 9900u);
    target.SetPosition(0);
    EXPECT_EQ(ReadAll(target), "x" + bytes.substr(100));
}

using TFileStreamTest = TTempHome;

TEST_F(TFileStreamTest, WritesReadsAndNamesTheFileItCannotOpen) {
    const std::string path = Outside() + "/file.bin";
    {
        // Each block ends its stream's life before the same path is opened again.
        TFileStream file(path, fsmCreate);
        EXPECT_EQ(file.Write("hello world", 11), 11u);
        EXPECT_EQ(file.Size(), 11u);
        EXPECT_EQ(file.Seek(-5, soEnd), 6u);
        EXPECT_EQ(ReadAll(file), "world");
        EXPECT_THROW(file.Seek(12, soBeginning), EStreamError);
    }
    {
        TFileStream file(path, fsmOpenRead);
        EXPECT_EQ(ReadAll(file, 4), "hello world");
        EXPECT_THROW(file.Write("x", 1), EStreamError);
    }
    EXPECT_EQ(TFileStream(path, fsmCreate).Size(), 0u); // an existing file is cut

    // Both modes must fail here, since fsmCreate makes a file but not its missing folder, and the
    // message must hold the quoted path and the system's reason.
    for (const TFileStreamMode mode : {fsmOpenRead, fsmCreate}) {
        const std::string missing = Outside() + "/no folder/file.bin";
        try {
            TFileStream file(missing, mode);
            ADD_FAILURE() << "opened " << missing;
        } catch (const EStreamError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + missing + "\": No such file or directory"), std::string::npos)
                << e.what();
        }
    }
}

struct TBase64Case {
    const char* text;
    std::string expected; // ignored when the text must fail
    bool fails;
};

// Four characters carry 24 bits, or three bytes. In "YR==" the characters stand for 011000 and
// 010001: the first eight bits, 01100001, are "a", and the remaining 0001 is dropped.
TEST(TBase64DecodingStream, DecodesForgivingly) {
    const TBase64Case cases[] = {
        {"", "", false},
        {"YQ==", "a", false},
        {"YWI=", "ab", false},
        {"YWJj", "abc", false},
        {"YQ", "a", false},   // padding left out
        {"YWI", "ab", false}, //
        {"YR==", "a", false}, // leftover bits that are not 0 are dropped
        {" Y W\tJ\nj\f\r ", "abc", false},
        {"YW\nI= ", "ab", false},
        {"YQ= =", "a", false}, // white space inside the padding
        {"+/+/", "\xfb\xff\xbf", false},
        {"AAAA", {"\0\0\0", 3}, false},
        {"Y", "", true},        // one character cannot hold a byte
        {"YWJjZ", "", true},    //
        {"YQ=", "", true},      // padding must close the group
        {"YQ===", "", true},    //
        {"=", "", true},        //
        {"YWJj=", "", true},    //
        {"YQ==YQ==", "", true}, // nothing may follow the padding
        {"YW-j", "", true},     // the URL-safe alphabet is not Base64
        {"YW_j", "", true},     //
        {"YWJ\x80", "", true},  //
        {"YW\vJj", "", true},   // vertical tab is no ASCII white space
    };
    for (const TBase64Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMemoryStream source = StreamOf(c.text);
        TBase64DecodingStream decoder(source);
        if (c.fails) {
            EXPECT_THROW(ReadAll(decoder), EStreamError);
            // A caller that caught the first error must not take the next read for a normal end of
            // the data.
            EXPECT_THROW(ReadAll(decoder), EStreamError); // and keeps failing
        } else {
            EXPECT_EQ(ReadAll(decoder), c.expected);
        }
    }
}

TEST(TBase64DecodingStream, ReadsInAnyChunkSize) {
    // "Many hands make light work." (RFC 4648 test style), with line breaks across input chunks.
    std::string text;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        text += "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu\r\n";
        expected += "Many hands make light work.";
    }
    // Chunks of 1 and 2 are smaller than the three bytes of a group, so the decoder must keep the
    // rest of a group for the next read; 5 ends inside groups, and 4096 spans many lines.
    for (const std::size_t chunk : {1, 2, 5, 4096}) {
        SCOPED_TRACE(chunk);
        TMemoryStream source = StreamOf(text);
        TBase64DecodingStream decoder(source);
        EXPECT_EQ(ReadAll(decoder, chunk), expected);
        // The position counts decoded bytes, 600 * 27 = 16200, not the 600 * 38 = 22800 characters
        // of the source.
        EXPECT_EQ(decoder.Position(), expected.size());
    }
}

TEST(TBase64DecodingStream, ReadsForwardOnly) {
    TMemoryStream source = StreamOf("YWJj");
    TBase64DecodingStream decoder(source);
    char byte;
    EXPECT_EQ(decoder.Read(&byte, 1), 1u);
    EXPECT_EQ(decoder.Position(), 1u);
    EXPECT_THROW(decoder.SetPosition(0), EStreamError);
    EXPECT_THROW(decoder.Size(), EStreamError);
    EXPECT_THROW(decoder.Write("x", 1), EStreamError);
}

TEST(TStreamPositionGuard, PutsTheStreamBackOnEveryExit) {
    TMemoryStream stream = StreamOf("abcdef");
    stream.SetPosition(2);
    {
        // The guard needs a name: an unnamed temporary would be destroyed at the end of this
        // statement, before the position moves.
        const TStreamPositionGuard guard(stream);
        stream.SetPosition(5);
    }
    EXPECT_EQ(stream.Position(), 2u);
    const auto raiseAfterMoving = [&stream]() {
        const TStreamPositionGuard guard(stream);
        stream.SetPosition(4);
        throw EStreamError("first error");
    };
    try {
        raiseAfterMoving();
        ADD_FAILURE() << "nothing raised";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "first error");
    }
    EXPECT_EQ(stream.Position(), 2u);

    // A stream that reads forward only cannot be put back: the guard says so on a normal exit, and
    // keeps the error that is passing otherwise.
    TMemoryStream source = StreamOf("YWJjZGVm");
    TBase64DecodingStream forwardOnly(source);
    // Reading moves the decoder off 0, and it refuses to go back. With raise false the guard's
    // destructor lets that error out; with raise true a second exception leaving the destructor
    // during unwinding would end the program through std::terminate.
    const auto lookAhead = [&forwardOnly](bool raise) {
        const TStreamPositionGuard guard(forwardOnly);
        char bytes[2];
        forwardOnly.Read(bytes, 2);
        if (raise)
            throw std::runtime_error("first error");
    };
    EXPECT_THROW(lookAhead(false), EStreamError);
    EXPECT_THROW(lookAhead(true), std::runtime_error);
}

} // namespace
