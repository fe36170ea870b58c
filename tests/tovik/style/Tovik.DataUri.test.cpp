#include "Tovik.DataUri.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes of a decoded stream, read from its position to the end.
std::string Contents(TStream& stream) {
    std::string bytes(stream.Remaining(), '\0');
    EXPECT_TRUE(stream.ReadExactly(bytes.data(), bytes.size()));
    return bytes;
}

// Plain RFC 4648 Base64 with padding: an encoder independent of the decoder under test.
std::string Base64Encode(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

struct TDataUriCase {
    const char* uri;
    std::string expected;
};

TEST(DecodeDataUri, DecodesBase64AndPercentEncodedPayloads) {
    const TDataUriCase cases[] = {
        {"data:text/plain;base64,YWJj", "abc"},
        {"data:text/plain;charset=utf-8;base64,SGVsbG8=", "Hello"},
        {"data:;base64,YWI", "ab"},               // padding left out
        {"data:;base64,YW Jj\r\n", "abc"},        // white space inside the payload
        {"image/png;base64,AAEC", {"\0\1\2", 3}}, // without "data:": the media type is not examined
        {"data:,a%20b", "a b"},
        {"data:text/plain;charset=US-ASCII,x+y%41%zz", "x yA%zz"},
        {"data:text/html,<p>a,b</p>", "<p>a,b</p>"}, // only the first "," ends the media type
        {"data:,a;base64,YQ", "a;base64,YQ"},        // ";base64," inside a text payload stays text
        {"data:;BASE64,YQ", "YQ"},                   // the marker is matched in exact case only
    };
    for (const TDataUriCase& c : cases) {
        SCOPED_TRACE(c.uri);
        std::unique_ptr<TMemoryStream> stream;
        ASSERT_TRUE(DecodeDataUri(c.uri, stream));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Position(), 0u);
        EXPECT_EQ(Contents(*stream), c.expected);
    }
}

TEST(DecodeDataUri, FailsWithoutStream) {
    const char* const cases[] = {
        "data:,",            // nothing after the comma
        "data:;base64,",     // empty Base64 payload
        "data:;base64,  ",   // only white space
        "text/plain,abc",    // neither "data:" nor ";base64,"
        "data:abc",          // no comma
        "DATA:,abc",         // the prefix in exact case only
        "",                  //
        "data:;base64,YQ=x", // text after the padding
        "data:;base64,Y",    // a last group of one character
        "data:;base64,YW=",  // padding that does not close the group
        "data:;base64,YW*j", // a byte outside the alphabet
    };
    for (const char* uri : cases) {
        SCOPED_TRACE(uri);
        auto stream = std::make_unique<TMemoryStream>();
        EXPECT_FALSE(DecodeDataUri(uri, stream));
        EXPECT_EQ(stream, nullptr);
    }
}

TEST(DecodeDataUri, DecodesPayloadsLongerThanOneChunk) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    std::unique_ptr<TMemoryStream> stream;
    ASSERT_TRUE(DecodeDataUri("data:application/octet-stream;base64," + Base64Encode(bytes), stream));
    EXPECT_EQ(stream->Size(), bytes.size());
    EXPECT_EQ(Contents(*stream), bytes);
}

TEST(TReadOnlyStream, ReadsTheBlockInPlaceAndRefusesWrites) {
    const std::string text = "payload";
    TReadOnlyStream stream(text.data(), text.size());
    EXPECT_EQ(stream.Memory(), reinterpret_cast<const uint8_t*>(text.data()));
    EXPECT_EQ(stream.Size(), text.size());
    stream.SetPosition(3);
    EXPECT_EQ(Contents(stream), "load");
    EXPECT_THROW(stream.Write("x", 1), EStreamError);
    EXPECT_EQ(text, "payload");
}

TEST(WritePercentDecoded, WritesFromTheStartOffset) {
    TMemoryStream stream;
    WritePercentDecoded(stream, "skip:%41+b", 5);
    WritePercentDecoded(stream, "abc", 3); // at the end: nothing
    WritePercentDecoded(stream, "abc", 9);
    stream.SetPosition(0);
    EXPECT_EQ(Contents(stream), "A b");
}

} // namespace
