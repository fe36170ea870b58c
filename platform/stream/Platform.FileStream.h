// A stream over a file on disk, read or written through the C library's buffered file functions.
#pragma once

#include "Platform.Stream.h"

#include <cstdio>
#include <memory>
#include <string_view>

enum TFileStreamMode : uint8_t {
    fsmOpenRead, // an existing file, read only; other processes may read and write it meanwhile
    fsmCreate,   // a new empty file, or an existing one cut to 0 bytes, read and written
};

class TFileStream : public TStream {
public:
    // Opens the file; a file that cannot be opened or created raises EStreamError with the file's
    // name and the system's text for the error.
    TFileStream(std::string_view fileName, TFileStreamMode mode);

    std::size_t Read(void* buffer, std::size_t count) override;
    // Raises EStreamError when the file cannot be written (a full disk, a read-only stream).
    std::size_t Write(const void* buffer, std::size_t count) override;
    uint64_t Seek(int64_t offset, TSeekOrigin origin) override;
    uint64_t Size() override;

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
};
