// The operating-system layer over the POSIX system calls: TPlatformImpl, the instance GPlatform()
// creates, TOpenedFolder with the steps of a move or restore on an open folder's entries, and the
// folder-relative helpers that the layer and the core's safe tree deletion share.
#pragma once

#include "Core.Platform.h"

#include <dirent.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class TPlatformImpl : public TPlatform {
public:
    std::string BaseFolder(TBaseFolder kind) override;
    std::string FindProcess(std::span<const std::string> names) override;
    bool IsLink(std::string_view path) override;
    bool ReadLink(std::string_view path, std::string& target) override;
    void CreateDirectoryLink(std::string_view link, std::string_view target) override;
    void CreateDirectoryLinkAt(int folderFd, std::string_view name, std::string_view target) override;
    void CreateFolderAt(int folderFd, std::string_view name) override;
    void ExchangeEntriesAt(int folderFd, std::string_view a, std::string_view b) override;
    void RenameEntryAt(int folderFd, std::string_view from, std::string_view to) override;
    void RemoveLink(std::string_view path) override;
    void MakeWritable(std::string_view path) override;
    bool SamePath(std::string_view a, std::string_view b) override;
    uint64_t TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel,
                      TUnreadEntry* unread = nullptr) override;
};

// An open folder listing, closed when the handle goes.
struct TDirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirClose>;

// An open file descriptor, closed when the object goes.
class TFd {
public:
    explicit TFd(int fd = -1) : m_fd(fd) {}
    ~TFd();
    TFd(TFd&& other) noexcept : m_fd(other.Release()) {}
    TFd& operator=(TFd&& other) noexcept;
    int Get() const { return m_fd; }
    int Release();
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Fills record for the entry name of the open folder folderFd from the entry's own status, with the
// flags ForEachEntry reports; false when the entry cannot be read.
bool ReadEntryAt(int folderFd, const char* name, TSearchRec& record);

// Adds owner read, write and search permission to the entry name of the open folder folderFd
// (AT_FDCWD: name is a path), keeping its other permission bits. The entry is opened without
// following a link and changed through that descriptor, so a link, also one swapped in meanwhile,
// is never followed and stays as it is; failures are ignored.
void MakeWritableAt(int folderFd, const char* name);

// What a status call tells of one entry, the entry itself and not a link's target.
struct TEntryStatus {
    mode_t Mode = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
    uint64_t Size = 0;
    bool MountRoot = false; // a file system (or another mount of this one) is mounted at the entry
};

// The status of the entry name of the open folder folderFd (AT_FDCWD: name is a path), never
// following a link; 0, or the system's error number.
int StatusAt(int folderFd, const char* name, TEntryStatus& status);

// The status of an open descriptor; 0, or the system's error number.
int StatusOf(int fd, TEntryStatus& status);

// True when both statuses name the same entry (device and inode).
bool SameEntry(const TEntryStatus& a, const TEntryStatus& b);

// An open folder, whose descriptor someone else holds, and the steps a move or restore takes on its
// entries: each names an entry of that folder, whatever path leads to it now, and never follows a
// link at the entry itself. Making a folder or a link, exchanging and renaming go through GPlatform()
// (tests make them fail there); the others are system calls. Each step returns 0 or the system's
// error number.
class TOpenedFolder {
public:
    explicit TOpenedFolder(int fd = -1) : m_fd(fd) {}
    int Fd() const { return m_fd; }
    // The status of the entry name itself (see StatusAt).
    int Status(const std::string& name, TEntryStatus& status) const;
    // True when the entry name leads, links followed, to the folder folder.
    bool LeadsTo(const std::string& name, const TEntryStatus& folder) const;
    // Removes the entry name that is no folder (a link is removed, never its target).
    int Remove(const std::string& name) const;
    // Removes the empty folder name.
    int RemoveFolder(const std::string& name) const;
    // Removes the entry name when it is a symbolic link; anything else stays (EEXIST).
    int RemoveLink(const std::string& name) const;
    // Opens the folder name without following a link, for listing.
    int OpenFolder(const std::string& name, TFd& folder) const;
    // Makes the folder name; EEXIST when something stands there.
    int MakeFolder(const std::string& name) const;
    // Makes a symbolic link name whose content is target; EPlatformPrivilege passes on.
    int MakeLink(const std::string& name, const std::string& target) const;
    // Exchanges the entries a and b in one step (EINVAL where the file system cannot).
    int Exchange(const std::string& a, const std::string& b) const;
    // Renames the entry from to to, never replacing what stands at to.
    int Rename(const std::string& from, const std::string& to) const;

private:
    int m_fd;
};

// A mount point at or below the open folder folderFd, as the rest of its path after the folder's
// own ("" for the folder itself, "/sub/mnt" below it); false when the system lists none (or its
// mount table cannot be read).
bool FindMountWithin(int folderFd, std::string& rest);

// The error number TFolderWalk gives when an entry turned out to be another one than the one that
// was listed (replaced or moved while the walk ran).
inline constexpr int kWalkReplaced = -1;

// A depth-first walk over a folder tree without recursion, so that any depth fits any stack. The
// folders on the way down are held open as long as a budget of descriptors allows (a quarter of the
// open-file limit, at least 4 and at most 256; fewer when the process runs out of descriptors); the
// ones beyond it are closed and reopened when the walk comes back to them: through ".." of the
// sub-folder just left, or by name from the top when that one was moved, with device and inode
// checked, at the listing position where the walk left them. Sub-folders are opened without
// following a link.
class TFolderWalk {
public:
    // Takes over fd, an open folder, as the top of the walk; path names it in PathOf.
    TFolderWalk(int fd, std::string path);
    ~TFolderWalk();
    TFolderWalk(const TFolderWalk&) = delete;
    TFolderWalk& operator=(const TFolderWalk&) = delete;

    // One entry of a listing: its name and type (DT_*), valid until the next call; Error is 0, or
    // the system's error number when the listing failed.
    struct TEntry {
        const char* Name = nullptr;
        unsigned char Type = DT_UNKNOWN;
        int Error = 0;
    };
    // Reads the next entry of the current folder, skipping "." and ".."; false at the end of the
    // listing or when it failed (entry.Error).
    bool Next(TEntry& entry);
    // Opens the sub-folder name of the current folder and makes it the current one. listed, when
    // given, is the status the entry was listed with; a folder found to be another entry (or a link)
    // gives kWalkReplaced. Returns 0 or the error.
    int Enter(const char* name, const TEntryStatus* listed);
    // Goes back to the parent of the current folder (not at the top); 0, or the error of reopening
    // it (kWalkReplaced when it cannot be found again).
    int Leave();
    // Starts the listing of the current folder again.
    void Rewind();

    size_t Depth() const { return m_frames.size(); }
    // The current folder's descriptor and its name in its parent (the top's path at the top).
    int FolderFd() const;
    // The steps on the current folder's entries.
    TOpenedFolder Folder() const { return TOpenedFolder(FolderFd()); }
    const std::string& FolderName() const { return m_frames.back().Name; }
    // The path of the entry name of the current folder; of the current folder itself when name is
    // empty.
    std::string PathOf(std::string_view name) const;

private:
    struct TFrame {
        DIR* Dir = nullptr; // null while closed
        TEntryStatus Status;
        std::string Name;
        long Position = 0; // the listing position while closed
    };
    int OpenBelow(int folderFd, const char* name, int& fd);
    bool CloseOneFrame();
    int Reopen(size_t index);
    int OpenByName(size_t index, int& fd);

    std::vector<TFrame> m_frames;
    size_t m_firstOpen = 1; // frames 1 .. m_firstOpen - 1 are closed; the top frame never is
    size_t m_budget;
};
