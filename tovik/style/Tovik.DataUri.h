// Decoding of "data:" URIs (RFC 2397) into memory streams, for images and style sheets given
// inline. The payload is Base64 when the media type ends with ";base64", percent-encoded
// otherwise; the media type and its parameters are not returned.
#pragma once

#include "Platform.Stream.h"

#include <cstddef>
#include <memory>
#include <string_view>

// A stream that reads a block of memory in place, without owning or copying it. It cannot be
// written; the block must outlive the stream.
class TReadOnlyStream : public TCustomMemoryStream {
public:
    TReadOnlyStream(const void* memory, std::size_t length) { SetPointer(memory, length); }
};

// Decodes uri into a new memory stream positioned at 0, and returns true when it holds at least
// one byte. When the text before the first "," ends with ";base64" (exact case), what follows that
// "," is Base64 (decoded in place, without a copy; the "data:" prefix is not required then).
// Otherwise the text must begin with "data:" (exact case) and hold a ",", and what follows the
// first "," is percent-decoded as TTovikUrl::Decode does. An empty result, Base64 that does not
// decode, or a text of neither form gives false and no stream. Never raises on bad input.
bool DecodeDataUri(std::string_view uri, std::unique_ptr<TMemoryStream>& stream);

// Writes the bytes of text from offset start on, percent-decoded as TTovikUrl::Decode does, to
// stream in one write. A start at or beyond the end writes nothing.
void WritePercentDecoded(TStream& stream, std::string_view text, std::size_t start);
