/*
 * Builds the GIF as raw bytes: a fixed start, one group of blocks per frame and a closing byte.
 */
#include "LoopingGif.h"

#include <string>

std::unique_ptr<TMemoryStream> LoopingGifStream(int frameCount, uint16_t delayCs) {
    // The explicit length is needed because the bytes contain zeros, at which a plain literal
    // would end.
    std::string bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19);
    bytes += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frameCount; ++i) {
        // Graphic control extension with the delay, then a one-pixel image block.
        bytes += std::string("\x21\xF9\x04\x00", 4);
        // Low byte first: a delay of 300 (0x012C) is written as 0x2C, 0x01.
        bytes += char(delayCs & 0xFF);
        bytes += char(delayCs >> 8);
        bytes += std::string("\x00\x00", 2);
        bytes += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
    }
    bytes += ";";
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.data(), bytes.size());
    stream->SetPosition(0);
    return stream;
}
