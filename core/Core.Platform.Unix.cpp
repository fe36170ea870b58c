#include "Core.Platform.Unix.h"

#include "Core.Text.h"
#include "Platform.Proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// One trailing separator dropped; nothing left stands for the root folder.
std::string NormaliseLinkPath(std::string_view path) {
    std::string result = RemoveTrailingSeparator(path);
    return result.empty() ? std::string("/") : result;
}

std::string ReadHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return home;
    const char* temp = std::getenv("TMPDIR");
    return temp != nullptr && *temp != '\0' ? temp : "/tmp";
}

struct TTreeWalk {
    const std::atomic<bool>* Cancel;
    uint64_t Size = 0;
    uint64_t Files = 0;
};

// Walks the open folder folderFd (owned from here on), depth first in listing order. Entries are
// looked at relative to the open folder, so that no path is built and a sub-folder swapped for a
// link is never followed.
void WalkFolder(int folderFd, TTreeWalk& walk) {
    TDirHandle dir(fdopendir(folderFd));
    if (!dir) {
        close(folderFd);
        return;
    }
    const int fd = dirfd(dir.get());
    for (;;) {
        if (walk.Cancel != nullptr && walk.Cancel->load(std::memory_order_relaxed))
            return;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr)
            return;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // The listing's type spares a status call for folders and links; others need their size.
        if (entry->d_type == DT_LNK)
            continue;
        if (entry->d_type != DT_DIR) {
            struct stat status;
            if (fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode))
                continue;
            if (!S_ISDIR(status.st_mode)) {
                ++walk.Files;
                walk.Size += static_cast<uint64_t>(status.st_size);
                continue;
            }
        }
        const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            WalkFolder(sub, walk);
    }
}

} // namespace

bool ReadEntryAt(int folderFd, const char* name, TSearchRec& record) {
    struct stat status;
    if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    record.Name = name;
    record.Size = status.st_size;
    record.Attr = kAttrArchive;
    const mode_t type = status.st_mode & S_IFMT;
    if (type == S_IFDIR) {
        record.Attr |= kAttrDirectory;
    } else if (type == S_IFLNK) {
        record.Attr |= kAttrSymLink;
        struct stat target;
        if (fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            record.Attr |= kAttrDirectory;
    } else if (type == S_IFSOCK || type == S_IFBLK || type == S_IFCHR || type == S_IFIFO) {
        record.Attr |= kAttrSysFile;
    }
    if ((status.st_mode & S_IWUSR) == 0)
        record.Attr |= kAttrReadOnly;
    if (record.Name.size() >= 2 && record.Name[0] == '.' && record.Name[1] != '.')
        record.Attr |= kAttrHidden;
    return true;
}

void MakeWritableAt(int folderFd, const char* name) {
    struct stat status;
    if (fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode))
        return;
    const mode_t mode = (status.st_mode & 07777) | S_IRWXU;
    if (fchmodat(folderFd, name, mode, AT_SYMLINK_NOFOLLOW) != 0 && errno == EOPNOTSUPP) {
        // Without /proc the C library cannot change an entry without following it; the entry was
        // no link a moment ago.
        fchmodat(folderFd, name, mode, 0);
    }
}

std::string TPlatformImpl::BaseFolder(TBaseFolder kind) {
    // Read once, on the main thread's first scan, and kept for the life of the process.
    static const std::string home = AddTrailingSeparator(ReadHomeFolder());
    return home + (kind == bfCaches ? "Library/Caches" : "Library/Application Support");
}

std::string TPlatformImpl::FindProcess(std::span<const std::string> names) {
    const int count = ProcListAllPids(nullptr, 0);
    if (count < 1)
        return {};
    std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
    const int filled = ProcListAllPids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    char path[4096];
    for (int i = 0; i < filled; ++i) {
        if (ProcPidPath(pids.at(static_cast<size_t>(i)), path, sizeof(path)) < 1)
            continue;
        const std::string fileName = PathFileName(path);
        for (const std::string& name : names)
            if (fileName == name)
                return name;
    }
    return {};
}

bool TPlatformImpl::IsLink(std::string_view path) {
    struct stat status;
    return lstat(NormaliseLinkPath(path).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool TPlatformImpl::ReadLink(std::string_view path, std::string& target) {
    target.clear();
    const std::string link = NormaliseLinkPath(path);
    std::string content(256, '\0');
    for (;;) {
        const ssize_t length = readlink(link.c_str(), content.data(), content.size());
        if (length < 0) {
            content.clear();
            break;
        }
        if (static_cast<size_t>(length) < content.size()) {
            content.resize(static_cast<size_t>(length));
            break;
        }
        content.resize(content.size() * 2);
    }
    if (!content.empty())
        target = content[0] == '/' ? content : ExpandPath(PathFolderPart(link) + content);
    return !target.empty();
}

void TPlatformImpl::CreateDirectoryLink(std::string_view link, std::string_view target) {
    if (symlink(std::string(target).c_str(), NormaliseLinkPath(link).c_str()) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::RemoveLink(std::string_view path) {
    if (!IsLink(path))
        throw EPlatformError(std::string(path) + " is not a link");
    if (unlink(NormaliseLinkPath(path).c_str()) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::MakeWritable(std::string_view path) {
    MakeWritableAt(AT_FDCWD, NormaliseLinkPath(path).c_str());
}

bool TPlatformImpl::SamePath(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j)))
            return false;
    return i == a.size() && j == b.size();
}

uint64_t TPlatformImpl::TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel) {
    TTreeWalk walk{cancel};
    // The top folder is opened following a link, so that a relocated cache is measured at its target.
    const int fd = open(NormaliseLinkPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        WalkFolder(fd, walk);
    files = walk.Files;
    return walk.Size;
}
