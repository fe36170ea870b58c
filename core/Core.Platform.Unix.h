// The operating-system layer over the POSIX system calls: TPlatformImpl, the instance GPlatform()
// creates, and the folder-relative helpers that the layer and the core's safe tree deletion share.
#pragma once

#include "Core.Platform.h"

#include <dirent.h>

#include <memory>

class TPlatformImpl : public TPlatform {
public:
    std::string BaseFolder(TBaseFolder kind) override;
    std::string FindProcess(std::span<const std::string> names) override;
    bool IsLink(std::string_view path) override;
    bool ReadLink(std::string_view path, std::string& target) override;
    void CreateDirectoryLink(std::string_view link, std::string_view target) override;
    void RemoveLink(std::string_view path) override;
    void MakeWritable(std::string_view path) override;
    bool SamePath(std::string_view a, std::string_view b) override;
    uint64_t TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel) override;
};

// An open folder listing, closed when the handle goes.
struct TDirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirClose>;

// Fills record for the entry name of the open folder folderFd from the entry's own status, with the
// flags ForEachEntry reports; false when the entry cannot be read.
bool ReadEntryAt(int folderFd, const char* name, TSearchRec& record);

// Adds owner read, write and search permission to the entry name of the open folder folderFd
// (AT_FDCWD: name is a path), keeping its other permission bits. A symbolic link is left alone and
// never followed; failures are ignored.
void MakeWritableAt(int folderFd, const char* name);
