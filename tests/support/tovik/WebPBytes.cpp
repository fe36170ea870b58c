/*
 * Builds WebP bytes for tests: BGRA pixels go through libwebp into a still file, whose image
 * chunks can be cut out and wrapped into animation frames. The chunk methods append to one growing
 * byte list and return the object for chaining, so chunks lie in the file in the order of the
 * calls. Bytes puts the RIFF header in front of a copy and leaves the list as it was.
 */
#include "WebPBytes.h"

#include <webp/encode.h>

#include <cstring>
#include <stdexcept>

namespace {

// Least significant byte first; bits above the given number of bytes are dropped. 799 in 3 bytes
// gives 1F 03 00.
void PutLe(TBytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

TBytes BgraPixels(const std::vector<TBgra>& pixels) {
    TBytes bytes;
    for (const TBgra& p : pixels)
        bytes.insert(bytes.end(), {p.B, p.G, p.R, p.A});
    return bytes;
}

TBytes EncodeWebP(const TBytes& bgra, int width, int height, bool lossless) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        throw std::runtime_error("libwebp version mismatch");
    config.lossless = lossless ? 1 : 0;
    config.quality = 100;
    config.exact = 1;
    // Keeps the imported picture as ARGB; a conversion to YUV would already lose the exact colours
    // that lossless files must return.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPPictureImportBGRA(&picture, bgra.data(), width * 4) && WebPEncode(&config, &picture);
    // The picture and the writer's memory are released before ok is tested, so the throw below
    // leaks neither.
    WebPPictureFree(&picture);
    TBytes file(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok)
        throw std::runtime_error("WebP encoding failed");
    return file;
}

TBytes WebPImageChunks(const TBytes& file) {
    TBytes chunks;
    // Starts behind the 12 bytes of RIFF, size and WEBP. A step is the 8 header bytes, the payload
    // and a padding byte after an odd size: size 5 moves on by 14.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le32(file.data() + at + 4);
        const std::size_t end = at + 8 + size + (size & 1);
        if (std::memcmp(file.data() + at, "VP8X", 4) != 0)
            chunks.insert(chunks.end(), file.begin() + at, file.begin() + std::min(end, file.size()));
        at = end;
    }
    return chunks;
}

TWebPFile& TWebPFile::Chunk(std::string_view type, const TBytes& payload) {
    m_chunks.insert(m_chunks.end(), type.begin(), type.end());
    // The size field counts the payload without its padding byte.
    PutLe(m_chunks, static_cast<uint32_t>(payload.size()), 4);
    m_chunks.insert(m_chunks.end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0)
        m_chunks.push_back(0);
    return *this;
}

TWebPFile& TWebPFile::Raw(const TBytes& bytes) {
    m_chunks.insert(m_chunks.end(), bytes.begin(), bytes.end());
    return *this;
}

TWebPFile& TWebPFile::Vp8x(int canvasWidth, int canvasHeight, bool animated) {
    TBytes payload = {static_cast<uint8_t>(0x10 | (animated ? 2 : 0)), 0, 0, 0};
    // Width and height are stored less one, in 24 bits: 1 is written as 0.
    PutLe(payload, canvasWidth - 1, 3);
    PutLe(payload, canvasHeight - 1, 3);
    return Chunk("VP8X", payload);
}

TWebPFile& TWebPFile::Anim(int loopCount) {
    // Four bytes of background colour come before the 16-bit loop count.
    TBytes payload = {0, 0, 0, 0};
    PutLe(payload, loopCount, 2);
    return Chunk("ANIM", payload);
}

TWebPFile& TWebPFile::Frame(int x, int y, int width, int height, int duration, uint8_t flags,
                            const TBytes& imageChunks) {
    TBytes payload;
    // Halving drops the lowest bit, so an odd x of 5 is stored as 2 and reads back as 4.
    PutLe(payload, x / 2, 3);
    PutLe(payload, y / 2, 3);
    PutLe(payload, width - 1, 3);
    PutLe(payload, height - 1, 3);
    PutLe(payload, duration, 3);
    payload.push_back(flags);
    payload.insert(payload.end(), imageChunks.begin(), imageChunks.end());
    return Chunk("ANMF", payload);
}

TWebPFile& TWebPFile::SolidFrame(int x, int y, int width, int height, int duration, uint8_t flags, TBgra colour) {
    const TBytes pixels = BgraPixels(std::vector<TBgra>(std::size_t(width) * height, colour));
    return Frame(x, y, width, height, duration, flags, WebPImageChunks(EncodeWebP(pixels, width, height)));
}

TBytes TWebPFile::Bytes() const {
    TBytes file = {'R', 'I', 'F', 'F'};
    // Counts the WEBP tag and the chunks, but not the 8 bytes of RIFF and the size itself.
    PutLe(file, static_cast<uint32_t>(m_chunks.size() + 4), 4);
    file.insert(file.end(), {'W', 'E', 'B', 'P'});
    file.insert(file.end(), m_chunks.begin(), m_chunks.end());
    return file;
}

TBytesStream::TBytesStream(const TBytes& bytes) {
    if (!bytes.empty())
        Write(bytes.data(), bytes.size());
    SetPosition(0);
}
