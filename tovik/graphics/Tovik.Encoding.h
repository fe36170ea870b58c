// Decompression of zlib-wrapped data (RFC 1950 around RFC 1951 deflate) through the zlib library,
// for the image data of animated PNG files.
#pragma once

#include <cstdint>
#include <vector>

// Inflates input, a zlib stream with its two-byte header, into output.
//
// With expectedSize of 1 or more, true only when the data gives at least expectedSize bytes;
// output then holds exactly the first expectedSize bytes (data beyond them is not inflated). The
// output buffer grows with what the data really gives, so a short input that claims a large size
// costs no large allocation.
//
// With expectedSize below 1 the data is inflated to its end: true when the stream ends properly
// after giving at least one byte; output is cut to the bytes given. Data that would give
// 268,435,456 bytes (256 MiB) or more is refused, which stops decompression bombs.
//
// An empty input, a bad header, a preset dictionary, corrupt or truncated data give false. Whenever
// the result is false, output is empty.
bool TovikInflateZlib(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, int32_t expectedSize);
