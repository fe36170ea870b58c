/*
 * Puts the stream interface over a C file handle that the object owns and closes when it goes.
 * Reads and writes go straight to the C library, which keeps the position; Seek works out an
 * absolute target and checks it against Size, which itself moves the position and puts it back.
 */
#include "Platform.FileStream.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw EStreamError(what + ": " + std::strerror(error));
}

} // namespace

TFileStream::TFileStream(std::string_view fileName, TFileStreamMode mode) : m_file(nullptr, &std::fclose) {
    // A string view need not end in a zero byte, which fopen needs.
    const std::string name(fileName);
    m_file.reset(std::fopen(name.c_str(), mode == fsmCreate ? "w+b" : "rb"));
    if (!m_file)
        Fail(std::string(mode == fsmCreate ? "Cannot create file \"" : "Cannot open file \"") + name + "\"", errno);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    return std::fread(buffer, 1, count, m_file.get());
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    if (std::fwrite(buffer, 1, count, m_file.get()) != count)
        Fail("Cannot write to the file", errno);
    return count;
}

uint64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t current = std::ftell(m_file.get());
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? current : int64_t(Size());
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(Size()))
        throw EStreamError("Seek outside the stream");
    // Size has restored the position, so current still holds and a seek to the same place needs no
    // fseek.
    if (target != current && std::fseek(m_file.get(), long(target), SEEK_SET) != 0)
        Fail("Cannot seek in the file", errno);
    return uint64_t(target);
}

uint64_t TFileStream::Size() {
    std::FILE* file = m_file.get();
    const long current = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, current, SEEK_SET);
    return size < 0 ? 0 : uint64_t(size);
}
