#include "Core.Platform.Unix.h"

#include "Core.Text.h"
#include "Platform.Proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// One trailing separator dropped; nothing left stands for the root folder.
std::string NormaliseLinkPath(std::string_view path) {
    std::string result = RemoveTrailingSeparator(path);
    return result.empty() ? std::string("/") : result;
}

// $HOME as read (else the temporary folder), with a trailing "/". Its text is kept as it is: the
// system decides what "\\", "." and ".." in it mean (".." after a link leads up from the link's
// target), so that every step names the folder the system finds. Only a relative one is put after
// the current folder.
std::string ReadHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        home = std::getenv("TMPDIR");
    std::string result = home != nullptr && *home != '\0' ? home : "/tmp";
    if (result[0] != '/') {
        std::error_code error;
        const std::string current = std::filesystem::current_path(error).string();
        result = (error ? std::string("/") : current + "/") + result;
    }
    if (result.back() != '/')
        result += '/';
    return result;
}

// The relative content of the link at link taken from the link's folder: "." is dropped and each
// ".." removes the folder name before it. Only "/" separates, in the link's path as in its content,
// since the system reads a "\" as part of a name; a relative link path is taken from the current
// folder (EOSError when there is none).
std::string JoinLinkContent(const std::string& link, std::string_view content) {
    std::string folder = link.substr(0, link.rfind('/') + 1);
    if (!folder.starts_with('/')) {
        const std::string current = ExpandPath(".");
        folder = current + (current.ends_with('/') ? "" : "/") + folder;
    }
    size_t start = 0;
    while (start <= content.size()) {
        const size_t end = std::min(content.find('/', start), content.size());
        const std::string_view component = content.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            // folder ends in "/"; keep the root.
            const size_t slash = folder.size() > 1 ? folder.rfind('/', folder.size() - 2) : std::string::npos;
            if (slash != std::string::npos)
                folder.resize(slash + 1);
            continue;
        }
        folder += std::string(component) + "/";
    }
    if (folder.size() > 1 && !content.ends_with('/'))
        folder.pop_back();
    return folder;
}

// Folders held open by one walk: a quarter of the open-file limit, at least 4 and at most 256.
size_t DescriptorBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return std::clamp<size_t>(static_cast<size_t>(limit.rlim_cur / 4), 4, 256);
}

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

// Decodes the octal escapes (\040 for a space) with which the mount table writes a path.
std::string UnescapeMountPath(std::string_view text) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && text.size() - i >= 4 && octal(text[i + 1]) && octal(text[i + 2]) && octal(text[i + 3])) {
            result += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

// The fifth field of a line of the mount table (mount id, parent id, device, root, mount point,
// ...), the mount point; empty when the line is shorter.
std::string_view MountPointField(std::string_view line) {
    size_t start = 0;
    for (int field = 0; field < 4; ++field) {
        const size_t space = line.find(' ', start);
        if (space == std::string_view::npos)
            return {};
        start = space + 1;
    }
    return line.substr(start, line.find(' ', start) - start);
}

// A listing of the open folder fd, which it takes over (closing it when none can be made); 0, or
// the system's error number.
int OpenListing(int fd, DIR*& dir) {
    dir = fdopendir(fd);
    if (dir != nullptr)
        return 0;
    const int error = errno;
    close(fd);
    return error;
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
    const TFd fd(openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!fd || fstat(fd.Get(), &status) != 0 || S_ISLNK(status.st_mode))
        return;
    // A descriptor opened only for its path cannot be changed directly; its entry under /proc leads
    // to exactly what was opened, never to a link put in its place since.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    chmod(self.c_str(), (status.st_mode & 07777) | S_IRWXU);
}

TFd::~TFd() {
    if (m_fd >= 0)
        close(m_fd);
}

TFd& TFd::operator=(TFd&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

int TFd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

namespace {

// The status of the entry name of folderFd (with AT_EMPTY_PATH in flags: of folderFd itself),
// never following a link.

int StatusWith(int folderFd, const char* name, int flags, TEntryStatus& status) {
    struct statx extended;
    if (statx(folderFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, &extended) != 0)
        return errno;
    status.Mode = extended.stx_mode;
    status.Device = makedev(extended.stx_dev_major, extended.stx_dev_minor);
    status.Inode = extended.stx_ino;
    status.Size = extended.stx_size;
    status.MountRoot = (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                       (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
}

} // namespace

int StatusAt(int folderFd, const char* name, TEntryStatus& status) {
    return StatusWith(folderFd, name, 0, status);
}

int StatusOf(int fd, TEntryStatus& status) {
    return StatusWith(fd, "", AT_EMPTY_PATH, status);
}

bool SameEntry(const TEntryStatus& a, const TEntryStatus& b) {
    return a.Device == b.Device && a.Inode == b.Inode;
}

namespace {

// Runs a step of the platform layer; 0, or the error number of the EOSError it raised.
template <typename TStep>
int ErrorOf(TStep step) {
    try {
        step();
    } catch (const EOSError& e) {
        return e.ErrorCode;
    }
    return 0;
}

} // namespace

int TOpenedFolder::Status(const std::string& name, TEntryStatus& status) const {
    return StatusAt(m_fd, name.c_str(), status);
}

bool TOpenedFolder::LeadsTo(const std::string& name, const TEntryStatus& folder) const {
    struct stat reached;
    return fstatat(m_fd, name.c_str(), &reached, 0) == 0 && reached.st_dev == folder.Device &&
           reached.st_ino == folder.Inode;
}

int TOpenedFolder::Remove(const std::string& name) const {
    return unlinkat(m_fd, name.c_str(), 0) == 0 ? 0 : errno;
}

int TOpenedFolder::RemoveFolder(const std::string& name) const {
    return unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int TOpenedFolder::RemoveLink(const std::string& name) const {
    TEntryStatus status;
    if (const int error = Status(name, status); error != 0)
        return error;
    return S_ISLNK(status.Mode) ? Remove(name) : EEXIST;
}

int TOpenedFolder::OpenFolder(const std::string& name, TFd& folder) const {
    folder = TFd(openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder ? 0 : errno;
}

int TOpenedFolder::MakeFolder(const std::string& name) const {
    return ErrorOf([&] { GPlatform().CreateFolderAt(m_fd, name); });
}

int TOpenedFolder::MakeLink(const std::string& name, const std::string& target) const {
    return ErrorOf([&] { GPlatform().CreateDirectoryLinkAt(m_fd, name, target); });
}

int TOpenedFolder::Exchange(const std::string& a, const std::string& b) const {
    return ErrorOf([&] { GPlatform().ExchangeEntriesAt(m_fd, a, b); });
}

int TOpenedFolder::Rename(const std::string& from, const std::string& to) const {
    return ErrorOf([&] { GPlatform().RenameEntryAt(m_fd, from, to); });
}

bool FindMountWithin(int folderFd, std::string& rest) {
    char buffer[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(folderFd)).c_str(), buffer, sizeof(buffer) - 1);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer) - 1 || buffer[0] != '/')
        return false;
    const std::string folder(buffer, static_cast<size_t>(length));
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        const std::string point = UnescapeMountPath(MountPointField(line));
        if (point.empty() || !point.starts_with(folder))
            continue;
        if (point.size() == folder.size() || point[folder.size()] == '/') {
            rest = point.substr(folder.size());
            return true;
        }
    }
    return false;
}

TFolderWalk::TFolderWalk(int fd, std::string path) : m_budget(DescriptorBudget()) {
    TFrame top;
    top.Name = std::move(path);
    StatusOf(fd, top.Status);
    OpenListing(fd, top.Dir);
    m_frames.push_back(std::move(top));
}

TFolderWalk::~TFolderWalk() {
    for (TFrame& frame : m_frames)
        if (frame.Dir != nullptr)
            closedir(frame.Dir);
}

int TFolderWalk::FolderFd() const {
    return m_frames.back().Dir != nullptr ? dirfd(m_frames.back().Dir) : -1;
}

std::string TFolderWalk::PathOf(std::string_view name) const {
    std::string path = m_frames.front().Name;
    for (size_t i = 1; i < m_frames.size(); ++i)
        path += "/" + m_frames[i].Name;
    if (!name.empty())
        path += "/" + std::string(name);
    return path;
}

bool TFolderWalk::Next(TEntry& entry) {
    entry = TEntry();
    DIR* dir = m_frames.back().Dir;
    if (dir == nullptr) {
        entry.Error = EBADF;
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* listed = readdir(dir);
        if (listed == nullptr) {
            entry.Error = errno;
            return false;
        }
        const char* name = listed->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entry.Name = name;
        entry.Type = listed->d_type;
        return true;
    }
}

void TFolderWalk::Rewind() {
    if (m_frames.back().Dir != nullptr)
        rewinddir(m_frames.back().Dir);
}

// Closes the open frame nearest the top of the walk that is neither the top nor the current one,
// remembering where its listing stood; false when there is none.
bool TFolderWalk::CloseOneFrame() {
    if (m_firstOpen + 1 >= m_frames.size())
        return false;
    TFrame& frame = m_frames[m_firstOpen];
    frame.Position = telldir(frame.Dir);
    closedir(frame.Dir);
    frame.Dir = nullptr;
    ++m_firstOpen;
    return true;
}

// Opens the sub-folder name of folderFd without following a link; when the process runs out of
// descriptors, frames are closed until it works or none is left.
int TFolderWalk::OpenBelow(int folderFd, const char* name, int& fd) {
    for (;;) {
        fd = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            return 0;
        const int error = errno;
        if (!OutOfDescriptors(error) || !CloseOneFrame())
            return error;
    }
}

int TFolderWalk::Enter(const char* name, const TEntryStatus* listed) {
    int fd = -1;
    const int error = OpenBelow(FolderFd(), name, fd);
    if (error != 0)
        return listed != nullptr && (error == ELOOP || error == ENOTDIR) ? kWalkReplaced : error;
    TFrame frame;
    frame.Name = name;
    if (const int statusError = StatusOf(fd, frame.Status); statusError != 0) {
        close(fd);
        return statusError;
    }
    if (listed != nullptr && !SameEntry(*listed, frame.Status)) {
        close(fd);
        return kWalkReplaced;
    }
    if (const int listError = OpenListing(fd, frame.Dir); listError != 0)
        return listError;
    m_frames.push_back(std::move(frame));
    // The top and the frames from m_firstOpen on are open; keep within the budget.
    if (m_frames.size() - m_firstOpen + 1 > m_budget)
        CloseOneFrame();
    return 0;
}

// Opens frame index again by the names of the frames from the top down, each checked.
int TFolderWalk::OpenByName(size_t index, int& fd) {
    TFd current(dup(dirfd(m_frames.front().Dir)));
    if (!current)
        return errno;
    for (size_t i = 1; i <= index; ++i) {
        int next = -1;
        if (const int error = OpenBelow(current.Get(), m_frames[i].Name.c_str(), next); error != 0)
            return error == ELOOP || error == ENOTDIR || error == ENOENT ? kWalkReplaced : error;
        current = TFd(next);
        TEntryStatus status;
        if (StatusOf(current.Get(), status) != 0 || !SameEntry(status, m_frames[i].Status))
            return kWalkReplaced;
    }
    fd = current.Release();
    return 0;
}

// Reopens the closed frame index, the parent of the open frame index + 1, at its listing position.
int TFolderWalk::Reopen(size_t index) {
    TFrame& frame = m_frames[index];
    int fd = openat(dirfd(m_frames[index + 1].Dir), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TEntryStatus status;
    if (fd >= 0 && (StatusOf(fd, status) != 0 || !SameEntry(status, frame.Status))) {
        // The folder just left was moved elsewhere: find this one again from the top.
        close(fd);
        fd = -1;
    }
    if (fd < 0)
        if (const int error = OpenByName(index, fd); error != 0)
            return error;
    if (const int error = OpenListing(fd, frame.Dir); error != 0)
        return error;
    seekdir(frame.Dir, frame.Position);
    return 0;
}

int TFolderWalk::Leave() {
    const size_t parent = m_frames.size() - 2;
    int error = 0;
    if (m_frames[parent].Dir == nullptr) {
        error = Reopen(parent);
        if (error == 0)
            m_firstOpen = parent;
    }
    closedir(m_frames.back().Dir);
    m_frames.pop_back();
    if (m_firstOpen > m_frames.size() - 1)
        m_firstOpen = std::max<size_t>(1, m_frames.size() - 1);
    return error;
}

std::string TPlatformImpl::BaseFolder(TBaseFolder kind) {
    // Read once, on the main thread's first scan, and kept for the life of the process.
    static const std::string home = ReadHomeFolder();
    return home + std::string(BaseFolderInHome(kind));
}

std::string TPlatformImpl::FindProcess(std::span<const std::string> names) {
    // Every process sees itself in the list, so an empty one means the list cannot be read.
    const int count = ProcListAllPids(nullptr, 0);
    if (count < 1)
        throw EPlatformError("The process list cannot be read");
    std::vector<pid_t> pids(static_cast<size_t>(count) + 64);
    const int filled = ProcListAllPids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)));
    if (filled < 1)
        throw EPlatformError("The process list cannot be read");
    constexpr size_t kKernelNameLength = 15;
    char text[4096];
    for (int i = 0; i < filled; ++i) {
        const pid_t pid = pids.at(static_cast<size_t>(i));
        if (ProcPidPath(pid, text, sizeof(text)) >= 1) {
            const std::string fileName = PathFileName(text);
            for (const std::string& name : names)
                if (fileName == name)
                    return name;
            continue;
        }
        // The executable cannot be read (another user's process) or the process has ended (then it
        // has no name either). The kernel keeps the first 15 bytes of the executable's name; a
        // longer name must also stand in the command line where that can be read, so that Edge Beta
        // is not taken for Edge Dev.
        if (ProcName(pid, text, sizeof(text)) < 1)
            continue;
        const std::string kernelName = text;
        const std::string argument0 = ProcPidArgument0(pid, text, sizeof(text)) >= 1 ? text : "";
        for (const std::string& name : names) {
            if (std::string_view(name).substr(0, kKernelNameLength) != kernelName)
                continue;
            if (name.size() <= kKernelNameLength || argument0.empty() || argument0.find(name) != std::string::npos)
                return name;
        }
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
    try {
        if (!content.empty())
            target = content[0] == '/' ? content : JoinLinkContent(link, content);
    } catch (const EOSError&) {
        // A relative link path and no current folder to take it from: nothing can be read.
        target.clear();
    }
    return !target.empty();
}

void TPlatformImpl::CreateDirectoryLink(std::string_view link, std::string_view target) {
    if (symlink(std::string(target).c_str(), NormaliseLinkPath(link).c_str()) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::CreateDirectoryLinkAt(int folderFd, std::string_view name, std::string_view target) {
    if (symlinkat(std::string(target).c_str(), folderFd, std::string(name).c_str()) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::CreateFolderAt(int folderFd, std::string_view name) {
    if (mkdirat(folderFd, std::string(name).c_str(), 0777) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::ExchangeEntriesAt(int folderFd, std::string_view a, std::string_view b) {
    if (renameat2(folderFd, std::string(a).c_str(), folderFd, std::string(b).c_str(), RENAME_EXCHANGE) != 0)
        throw EOSError(errno);
}

void TPlatformImpl::RenameEntryAt(int folderFd, std::string_view from, std::string_view to) {
    const std::string source(from);
    const std::string destination(to);
    if (renameat2(folderFd, source.c_str(), folderFd, destination.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL)
        throw EOSError(errno);
    // A file system that cannot refuse to replace in the same step: look first.
    struct stat status;
    if (fstatat(folderFd, destination.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        throw EOSError(EEXIST);
    if (renameat(folderFd, source.c_str(), folderFd, destination.c_str()) != 0)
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

uint64_t TPlatformImpl::TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel,
                                 TUnreadEntry* unread) {
    uint64_t size = 0;
    files = 0;
    const auto leaveOut = [&](std::string where, int error) {
        if (unread != nullptr && unread->ErrorCode == 0 && error != 0) {
            unread->Path = std::move(where);
            unread->ErrorCode = error == kWalkReplaced ? ESTALE : error;
        }
    };
    const std::string top = NormaliseLinkPath(path);
    // The top folder is opened following a link, so that a relocated cache is measured at its target.
    const int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            leaveOut(top, error);
        return 0;
    }
    TFolderWalk walk(fd, top == "/" ? "" : top);
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            break;
        TFolderWalk::TEntry entry;
        if (!walk.Next(entry)) {
            if (entry.Error != 0)
                leaveOut(walk.PathOf(""), entry.Error);
            if (walk.Depth() == 1)
                break;
            if (const int leaveError = walk.Leave(); leaveError != 0) {
                leaveOut(walk.PathOf(""), leaveError);
                break;
            }
            continue;
        }
        // The listing's type spares a status call for folders and links; others need their size.
        if (entry.Type == DT_LNK)
            continue;
        if (entry.Type != DT_DIR) {
            TEntryStatus status;
            if (const int statusError = StatusAt(walk.FolderFd(), entry.Name, status); statusError != 0) {
                if (statusError != ENOENT)
                    leaveOut(walk.PathOf(entry.Name), statusError);
                continue;
            }
            if (S_ISLNK(status.Mode))
                continue;
            if (!S_ISDIR(status.Mode)) {
                uint64_t sum = 0;
                if (__builtin_add_overflow(size, status.Size, &sum)) {
                    leaveOut(top, EOVERFLOW);
                    break;
                }
                size = sum;
                ++files;
                continue;
            }
        }
        // A folder that has gone or become a link since it was listed is no longer part of the tree.
        const int enterError = walk.Enter(entry.Name, nullptr);
        if (enterError != 0 && enterError != ENOENT && enterError != ELOOP && enterError != ENOTDIR)
            leaveOut(walk.PathOf(entry.Name), enterError);
    }
    return size;
}
