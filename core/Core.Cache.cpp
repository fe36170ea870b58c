#include "Core.Cache.h"

#include "Core.Platform.Unix.h"
#include "Core.Text.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr const char* kBrowserRunning = "The %s process is running. Please close %s.";
constexpr const char* kRunningUnknown = "Cannot tell whether the %s process is running. Please close %s.";
constexpr const char* kOverlappingTarget =
    "The cache cannot be moved to %s, because that folder is %s, lies inside it or contains it.";
constexpr const char* kProbeAsTarget = "The cache cannot be moved to %s, because that is the name of the test link.";
constexpr const char* kInsideProbe =
    "The cache cannot be moved to %s, because it lies inside %s, the name of the test link.";
constexpr const char* kThroughProcessFolders = "The cache cannot be moved to %s, because that path leads through "
                                               "/proc, where it names another folder in every process.";
constexpr const char* kNoCurrentFolder = "Cannot resolve %s against the current folder: %s";
constexpr const char* kCannotCreateFolder = "Cannot create the folder %s.";
constexpr const char* kNeedsPrivilege = "Creating a link needs administrator rights: run as administrator, or turn on "
                                        "Developer Mode in Windows settings.";
constexpr const char* kCannotOpenFolder = "Cannot open the folder %s: %s";
constexpr const char* kLinkOnTheWay = "The cache cannot be moved, because %s is a symbolic link.";
constexpr const char* kLinkOnTheWayRestore = "The cache cannot be restored, because %s is a symbolic link.";
constexpr const char* kCannotCreateLink = "Cannot create the link %s: %s";
constexpr const char* kNothingLeft = "Cannot create the link %s, nor put the empty cache folder back in its place "
                                     "(%s). Nothing stands at that path now: create that folder to get the cache back.";
constexpr const char* kLinkAstray = "The link %s does not lead to %s.";
constexpr const char* kCannotDelete = "Cannot delete %s: %s";
constexpr const char* kMountedInside = "Cannot delete %s, because another file system is mounted there.";
constexpr const char* kReplacedMeanwhile = "Cannot delete %s, because it was replaced while it was being deleted.";
constexpr const char* kNotRedirected = "%s is not redirected.";
constexpr const char* kNoTarget = "No target folder given.";
constexpr const char* kHomeNotSet = "The cache cannot be moved or restored, because HOME is unset or empty.";
constexpr const char* kAnotherRun = "Another move or restore of this cache is running.";
constexpr const char* kCannotLock = "Cannot create the lock file %s: %s";
constexpr const char* kFolderLocked = "Cannot change the folder %s, because it is append-only or immutable.";
constexpr const char* kCannotMakeFolder = "Cannot create the folder %s: %s";
constexpr const char* kProbeInTheWay =
    "Cannot create the folder %s: %s. Remove what stands there, a leftover of an interrupted run, and try again.";

constexpr const char* kProbeSuffix = ".vantrel-probe";
constexpr const char* kLockSuffix = ".vantrel-lock";
// How long a move or restore waits for another one of the same cache to end.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(20);

// text in single quotes, a quote inside doubled.
std::string Quoted(std::string_view text) {
    std::string result = "'";
    for (const char c : text) {
        result += c;
        if (c == '\'')
            result += '\'';
    }
    return result + "'";
}

// The components of path between its "/" separators, empty ones left out. Only "/" separates
// here: a normalised target holds no "\" any more, and one in the cache path (from the home's
// text) is part of a name.
std::vector<std::string_view> PathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}
// True when path is folder or lies inside it, comparing component by component without regard to
// case, so that a folding that changes a name's length cannot shift the comparison.
bool IsSameOrInside(std::string_view path, std::string_view folder) {
    const std::vector<std::string_view> inner = PathComponents(path);
    const std::vector<std::string_view> outer = PathComponents(folder);
    if (outer.size() > inner.size())
        return false;
    TPlatform& platform = GPlatform();
    for (size_t i = 0; i < outer.size(); ++i)
        if (!platform.SamePath(inner[i], outer[i]))
            return false;
    return true;
}

bool Overlap(std::string_view a, std::string_view b) {
    return IsSameOrInside(a, b) || IsSameOrInside(b, a);
}

bool SamePathComponents(std::string_view a, std::string_view b) {
    return IsSameOrInside(a, b) && IsSameOrInside(b, a);
}

// path without its trailing "/" (the root stays "/").
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The cache path as discovery built it: absolute, from the home as read. It is never expanded
// again, so that "\" and ".." in the home's text keep the meaning the system gives them, and every
// step works on the folder that list and status show.
std::string CacheLocation(const TBrowser& browser) {
    return WithoutTrailingSlash(browser.CachePath);
}

// path (absolute) with its deepest existing ancestor resolved as the system resolves it, links
// followed; the rest, which does not exist yet, stays as written.
std::string ResolveExisting(const std::string& path) {
    std::string head = WithoutTrailingSlash(path);
    std::string tail;
    for (;;) {
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(head.empty() ? "/" : head.c_str(), nullptr),
                                                               &std::free);
        if (real)
            return std::string(real.get()) == "/" && !tail.empty() ? tail : real.get() + tail;
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos || head.empty())
            return path;
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
}

// The cache path as the system resolves it: its folder resolved, its own name kept (the cache may
// be the link of an earlier relocation, which is replaced, not followed).
std::string ResolveCache(const std::string& cache) {
    const size_t slash = cache.rfind('/');
    if (slash == std::string::npos)
        return cache;
    const std::string folder = ResolveExisting(cache.substr(0, slash + 1));
    return folder + (folder.ends_with('/') ? "" : "/") + cache.substr(slash + 1);
}

// True when the system, resolving path, passes through the process file system (/proc, and /dev/fd,
// which leads there). Its links name each process's own folders, so a link through them would lead
// every program that follows it somewhere else: its own current folder, its own descriptors.
bool LeadsThroughProcessFolders(const std::string& path) {
    std::vector<std::string> pending; // the components still to walk, the next one last
    const auto push = [&](std::string_view text) {
        const std::vector<std::string_view> components = PathComponents(text);
        for (auto component = components.rbegin(); component != components.rend(); ++component)
            pending.emplace_back(*component);
    };
    push(path);
    std::string current = "/"; // resolved so far, no link in it
    int links = 0;
    for (;;) {
        struct statfs system;
        if (statfs(current.c_str(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC)
            return true;
        if (pending.empty())
            return false;
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            current.resize(std::max<size_t>(1, current.rfind('/')));
            continue;
        }
        const std::string next = (current == "/" ? current : current + "/") + name;
        struct stat status;
        // What does not exist yet is made as plain folders.
        if (lstat(next.c_str(), &status) != 0)
            return false;
        if (!S_ISLNK(status.st_mode)) {
            current = next;
            continue;
        }
        // A link loop, or a link that cannot be read, leaves the target to fail when it is made.
        std::string content(4096, '\0');
        const ssize_t length = readlink(next.c_str(), content.data(), content.size());
        if (++links > 40 || length <= 0 || static_cast<size_t>(length) >= content.size())
            return false;
        content.resize(static_cast<size_t>(length));
        if (content[0] == '/')
            current = "/";
        push(content);
    }
}

// The folder that holds the cache, opened once. Every later step of a move or a restore works
// relative to it, so that a folder above the cache exchanged for a link meanwhile cannot send a
// step elsewhere.
struct TCacheParent {
    TFd Handle;
    TOpenedFolder Folder; // the steps on its entries
    std::string Name;     // the cache's name in it
    std::string Path;     // the cache path, for messages
    std::string Probe;    // the name of the test link beside the cache
};

// Opens the folder that holds the cache. The home folder is opened by its path (it may be a link);
// every folder below it, the base folder included, is opened without following a link, and a link
// found there stops the change with linkPattern.
TCacheParent OpenCacheParent(const TBrowser& browser, const char* linkPattern) {
    TCacheParent parent;
    parent.Path = CacheLocation(browser);
    const size_t slash = parent.Path.rfind('/');
    if (slash == std::string::npos || slash + 1 == parent.Path.size())
        throw ECacheError(kCannotOpenFolder, parent.Path, SystemErrorText(ENOTDIR));
    parent.Name = parent.Path.substr(slash + 1);
    parent.Probe = parent.Name + kProbeSuffix;
    const std::string folder = parent.Path.substr(0, slash + 1);
    // The home is the base folder without its place in the home.
    const std::string base = GPlatform().BaseFolder(browser.Location.Base);
    const std::string_view inHome = BaseFolderInHome(browser.Location.Base);
    std::string home = "/";
    if (base.size() > inHome.size() && base.ends_with(inHome) && base[base.size() - inHome.size() - 1] == '/' &&
        folder.starts_with(base.substr(0, base.size() - inHome.size())))
        home = base.substr(0, base.size() - inHome.size());
    std::string walked = WithoutTrailingSlash(home);
    TFd current(open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        const int error = errno;
        throw ECacheError(kCannotOpenFolder, walked, SystemErrorText(error));
    }
    for (const std::string_view component : PathComponents(std::string_view(folder).substr(home.size()))) {
        const std::string name(component);
        walked += (walked == "/" ? "" : "/") + name;
        TEntryStatus status;
        int error = StatusAt(current.Get(), name.c_str(), status);
        if (error == 0 && S_ISLNK(status.Mode))
            throw ECacheError(linkPattern, walked);
        TFd next(error == 0 ? openat(current.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
        if (!next) {
            error = error != 0 ? error : errno;
            if (error == ELOOP || (error == ENOTDIR && S_ISDIR(status.Mode)))
                throw ECacheError(linkPattern, walked);
            throw ECacheError(kCannotOpenFolder, walked, SystemErrorText(error));
        }
        current = std::move(next);
    }
    parent.Handle = std::move(current);
    parent.Folder = TOpenedFolder(parent.Handle.Get());
    return parent;
}

// Refuses a change in a folder that lets entries be made but not removed (append-only) or not
// changed at all (immutable): every entry a move or restore makes there for a moment would stay.
void CheckChangeable(const TCacheParent& parent) {
    const TFd folder(openat(parent.Folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (folder && ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0)
        throw ECacheError(kFolderLocked, parent.Path.substr(0, parent.Path.rfind('/')));
}

// The lock of one cache, held for a whole move or restore: an exclusive lock on the file
// <cache>.vantrel-lock beside the cache, made when missing and removed by the holder at the end.
// Another holder is waited for a short while. A lock taken on a file that its holder removed
// meanwhile guards nothing, so the name must still lead to the locked file.
class TCacheLock {
public:
    explicit TCacheLock(const TCacheParent& parent) : m_folder(parent.Folder), m_name(parent.Name + kLockSuffix) {
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            TFd file(openat(m_folder.Fd(), m_name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!file) {
                const int error = errno;
                throw ECacheError(kCannotLock, parent.Path + kLockSuffix, SystemErrorText(error));
            }
            if (flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
                TEntryStatus named;
                TEntryStatus held;
                if (m_folder.Status(m_name, named) == 0 && StatusOf(file.Get(), held) == 0 && SameEntry(named, held)) {
                    m_file = std::move(file);
                    return;
                }
                continue;
            }
            if (errno != EWOULDBLOCK) {
                const int error = errno;
                throw ECacheError(kCannotLock, parent.Path + kLockSuffix, SystemErrorText(error));
            }
            if (std::chrono::steady_clock::now() >= deadline)
                throw ECacheError(kAnotherRun);
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    ~TCacheLock() { m_folder.Remove(m_name); }
    TCacheLock(const TCacheLock&) = delete;
    TCacheLock& operator=(const TCacheLock&) = delete;

private:
    TOpenedFolder m_folder;
    std::string m_name;
    TFd m_file; // closed after the name is removed
};

// The open folder fd and every folder above it up to the root, as the system goes up through "..":
// from the root of a bind mount that leads up from where it is mounted, so a folder shown at a
// second path is still told by its device and inode.
std::vector<TEntryStatus> FolderAndAncestors(int fd) {
    std::vector<TEntryStatus> chain;
    TFd current(openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (current) {
        TEntryStatus status;
        // The root is its own parent.
        if (StatusOf(current.Get(), status) != 0 || (!chain.empty() && SameEntry(chain.back(), status)))
            break;
        chain.push_back(status);
        current = TFd(openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return chain;
}

// The target of a move: its normalised path, and its folder with every folder above it (the target
// first), by device and inode.
struct TTarget {
    std::string Path;
    std::vector<TEntryStatus> Chain;
    // A folder on the target's way is mounted there from the cache's file system and is none of the
    // cache's own folders above it: a bind mount, which may show a folder inside the cache.
    bool MountedFromCacheSystem = false;

    // True when status is the target or a folder above it: the cache folder may not be one of them,
    // nor any folder inside the cache.
    bool HasOnItsWay(const TEntryStatus& status) const {
        return std::any_of(
            Chain.begin(), Chain.end(), [&](const TEntryStatus& s) { return SameEntry(s, status); });
    }
};

[[noreturn]] void RaiseDeleteError(const std::string& path, int error) {
    if (error == kWalkReplaced)
        throw ECacheError(kReplacedMeanwhile, path);
    throw ECacheError(kCannotDelete, path, SystemErrorText(error));
}

// Removes a leftover of an interrupted run at the probe name: a link, or an empty folder (a full
// one stays, and the next step fails on it).
void ClearLeftoverProbe(const TCacheParent& parent) {
    TEntryStatus status;
    if (parent.Folder.Status(parent.Probe, status) != 0)
        return;
    if (S_ISLNK(status.Mode))
        if (const int error = parent.Folder.Remove(parent.Probe); error != 0)
            RaiseDeleteError(parent.Path + kProbeSuffix, error);
    if (S_ISDIR(status.Mode))
        parent.Folder.RemoveFolder(parent.Probe);
}

// Removes the link at the probe name, if a link stands there; anything else is left alone.
void RemoveProbeLink(const TCacheParent& parent) {
    parent.Folder.RemoveLink(parent.Probe);
}

// Proves that a link to the target can be made beside the cache, with the test link, which must
// lead to the target folder. The test link stays: it becomes the cache's link.
void MakeProbeLink(const TCacheParent& parent, const TTarget& target) {
    ClearLeftoverProbe(parent);
    const std::string path = parent.Path + kProbeSuffix;
    int error = 0;
    try {
        error = parent.Folder.MakeLink(parent.Probe, target.Path);
    } catch (const EPlatformPrivilege&) {
        throw ECacheNeedsPrivilege(kNeedsPrivilege);
    }
    if (error != 0)
        throw ECacheError(kCannotCreateLink, path, SystemErrorText(error));
    if (!parent.Folder.LeadsTo(parent.Probe, target.Chain.front())) {
        RemoveProbeLink(parent);
        throw ECacheError(kLinkAstray, path, target.Path);
    }
}

// Deletes everything the walk's top folder holds, on the file system device. Files, devices and
// every link are unlinked, a link never followed; a folder is opened without following a link,
// checked to be the one listed, emptied and removed. An entry on another file system (or a mount of
// this one) stops the deletion before it is entered, and so does a folder that is the target or
// holds it. The first failure ends the whole deletion.
void DeleteContent(TFolderWalk& walk, dev_t device, const TTarget& target, const std::string& cache) {
    // Per open folder: whether something in it went in this pass, and whether it was listed twice.
    // Removing entries while a listing runs may make some file systems skip others, so a folder
    // from which something went is listed once more before it is removed.
    struct TPass {
        bool Removed = false;
        bool Repeated = false;
    };
    std::vector<TPass> passes(1);
    for (;;) {
        TFolderWalk::TEntry listed;
        if (!walk.Next(listed)) {
            if (listed.Error != 0)
                RaiseDeleteError(walk.PathOf(""), listed.Error);
            if (passes.back().Removed && !passes.back().Repeated) {
                passes.back() = {false, true};
                walk.Rewind();
                continue;
            }
            if (walk.Depth() == 1)
                return;
            const std::string folder = walk.FolderName();
            if (const int leaveError = walk.Leave(); leaveError != 0)
                RaiseDeleteError(walk.PathOf(""), leaveError);
            passes.pop_back();
            // A folder removed by someone else meanwhile is deleted all the same.
            if (const int removeError = walk.Folder().RemoveFolder(folder); removeError != 0 && removeError != ENOENT)
                RaiseDeleteError(walk.PathOf(folder), removeError);
            passes.back().Removed = true;
            continue;
        }
        const std::string entry = listed.Name;
        TEntryStatus status;
        if (const int statusError = walk.Folder().Status(entry, status); statusError != 0) {
            if (statusError == ENOENT)
                continue;
            RaiseDeleteError(walk.PathOf(entry), statusError);
        }
        if (status.Device != device || status.MountRoot)
            throw ECacheError(kMountedInside, walk.PathOf(entry));
        if (!S_ISDIR(status.Mode)) {
            // An entry needs no permission of its own to be unlinked, only its folder's.
            if (const int unlinkError = walk.Folder().Remove(entry); unlinkError != 0 && unlinkError != ENOENT)
                RaiseDeleteError(walk.PathOf(entry), unlinkError);
            passes.back().Removed = true;
            continue;
        }
        // The target shown at another path (a bind mount of this folder, or of a folder around it).
        if (target.HasOnItsWay(status))
            throw ECacheBadTarget(kOverlappingTarget, target.Path, cache);
        if ((status.Mode & S_IWUSR) == 0)
            MakeWritableAt(walk.FolderFd(), entry.c_str());
        if (const int enterError = walk.Enter(entry.c_str(), &status); enterError != 0) {
            if (enterError == ENOENT)
                continue;
            RaiseDeleteError(walk.PathOf(entry), enterError);
        }
        passes.emplace_back();
    }
}

// True when a folder inside the cache folder fd (which the function takes over), on its file system
// device, is the target or a folder above it. Only folders are looked at; what cannot be read is
// left to the deletion, which checks every folder it meets again.
bool HoldsTargetsWay(int fd, const std::string& path, dev_t device, const TTarget& target) {
    TFolderWalk walk(fd, path);
    for (;;) {
        TFolderWalk::TEntry listed;
        if (!walk.Next(listed)) {
            if (walk.Depth() == 1 || walk.Leave() != 0)
                return false;
            continue;
        }
        if (listed.Type != DT_DIR && listed.Type != DT_UNKNOWN)
            continue;
        TEntryStatus status;
        if (walk.Folder().Status(listed.Name, status) != 0 || !S_ISDIR(status.Mode) || status.Device != device ||
            status.MountRoot)
            continue;
        if (target.HasOnItsWay(status))
            return true;
        walk.Enter(listed.Name, &status);
    }
}

// Empties the folder name of folder, listed there with status, never following a link; path names
// it in messages. The folder opened must be the one listed; nothing is deleted when a file system is
// mounted in it. The emptied folder itself stays.
void EmptyFolder(const TOpenedFolder& folder, const std::string& name, const std::string& path,
                 const TEntryStatus& status, const TTarget& target, const std::string& cache) {
    if ((status.Mode & S_IWUSR) == 0)
        MakeWritableAt(folder.Fd(), name.c_str());
    TFd opened;
    if (const int error = folder.OpenFolder(name, opened); error != 0)
        RaiseDeleteError(path, error == ELOOP || error == ENOTDIR ? kWalkReplaced : error);
    TEntryStatus openedStatus;
    if (StatusOf(opened.Get(), openedStatus) != 0 || !SameEntry(openedStatus, status))
        RaiseDeleteError(path, kWalkReplaced);
    std::string mount;
    if (FindMountWithin(opened.Get(), mount))
        throw ECacheError(kMountedInside, path + mount);
    // Where a bind mount may show a folder inside the cache as the target, the cache is searched for
    // it first, so that the move is refused before anything is deleted.
    if (target.MountedFromCacheSystem) {
        const int again = openat(opened.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (again >= 0 && HoldsTargetsWay(again, path, openedStatus.Device, target))
            throw ECacheBadTarget(kOverlappingTarget, target.Path, cache);
    }
    TFolderWalk walk(opened.Release(), path);
    DeleteContent(walk, openedStatus.Device, target, cache);
}

// What stood at the cache path before the link took its place.
enum class TFormer { Nothing, Link, Folder };

// Readies the cache path for the link: an earlier relocation's link stays until the link takes its
// place (its target stays as it is), a cache folder is emptied, nothing there is fine. A folder that
// is the target or lies above it is refused before anything is deleted; anything else at the cache
// path (a file) stays, and the move fails on it.
TFormer EmptyCachePath(const TCacheParent& parent, const TTarget& target) {
    TEntryStatus status;
    if (const int error = parent.Folder.Status(parent.Name, status); error != 0) {
        if (error == ENOENT)
            return TFormer::Nothing;
        RaiseDeleteError(parent.Path, error);
    }
    if (S_ISLNK(status.Mode))
        return TFormer::Link;
    if (!S_ISDIR(status.Mode))
        throw ECacheError(kCannotCreateLink, parent.Path, SystemErrorText(EEXIST));
    if (target.HasOnItsWay(status))
        throw ECacheBadTarget(kOverlappingTarget, target.Path, parent.Path);
    if (status.MountRoot)
        throw ECacheError(kMountedInside, parent.Path);
    EmptyFolder(parent.Folder, parent.Name, parent.Path, status, target, parent.Path);
    return TFormer::Folder;
}

// Removes what stands at the probe name after the exchange: the former link, or the emptied cache
// folder (with whatever was written into it meanwhile). A failure leaves a leftover that the next
// run clears or names; the move itself is done.
void RemoveFormer(const TCacheParent& parent, TFormer former, const TTarget& target) {
    const TOpenedFolder& folder = parent.Folder;
    TEntryStatus status;
    if (folder.Status(parent.Probe, status) != 0)
        return;
    if (former == TFormer::Link && S_ISLNK(status.Mode)) {
        folder.Remove(parent.Probe);
        return;
    }
    if (former != TFormer::Folder || !S_ISDIR(status.Mode) || folder.RemoveFolder(parent.Probe) == 0)
        return;
    try {
        EmptyFolder(folder, parent.Probe, parent.Path + kProbeSuffix, status, target, parent.Path);
        folder.RemoveFolder(parent.Probe);
    } catch (const std::exception&) {
    }
}

// Takes a link that does not lead to the target away from the cache path and puts back what stood
// there: by exchanging the two names again where the link took the former entry's place that way
// (exchanged), else by removing the link and renaming the former entry back or making an empty
// cache folder. Raises the error that says where things stand.
[[noreturn]] void TakeBackAstrayLink(const TCacheParent& parent, TFormer former, const TTarget& target,
                                     bool exchanged) {
    const TOpenedFolder& folder = parent.Folder;
    if (exchanged && folder.Exchange(parent.Probe, parent.Name) == 0) {
        RemoveProbeLink(parent);
        throw ECacheError(kLinkAstray, parent.Path, target.Path);
    }
    // The link goes first; if it cannot, it stays and the message says that it leads elsewhere.
    if (folder.RemoveLink(parent.Name) != 0)
        throw ECacheError(kLinkAstray, parent.Path, target.Path);
    if (!exchanged || folder.Rename(parent.Probe, parent.Name) != 0) {
        if (const int error = folder.MakeFolder(parent.Name); error != 0) {
            throw ECacheError(kNothingLeft, parent.Path,
                              "link: it does not lead to " + target.Path + "; folder: " + SystemErrorText(error));
        }
        if (exchanged)
            RemoveFormer(parent, former, target);
    }
    throw ECacheError(kLinkAstray, parent.Path, target.Path);
}

// Puts the test link, which leads to the target, at the cache path, and checks that it leads there
// once in place (only a change on the way to the target since the probe can lead it elsewhere).
// Where the file system can, it exchanges the two names in one step, so that the cache path holds
// the emptied folder (or the former link) until the very moment it holds the new link, and the
// former entry waits at the probe name until the check passes; a kill leaves one of them there,
// never nothing. Elsewhere the former entry goes first and the link is renamed into its place; if
// that fails, an empty cache folder is made again, and if even that fails the error says so.
void PutLinkInPlace(const TCacheParent& parent, TFormer former, const TTarget& target) {
    const TOpenedFolder& folder = parent.Folder;
    if (former != TFormer::Nothing) {
        const int exchangeError = folder.Exchange(parent.Probe, parent.Name);
        if (exchangeError == 0) {
            if (!folder.LeadsTo(parent.Name, target.Chain.front()))
                TakeBackAstrayLink(parent, former, target, true);
            RemoveFormer(parent, former, target);
            return;
        }
        // The cache path still holds the emptied folder or the former link.
        if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP)
            throw ECacheError(kCannotCreateLink, parent.Path, SystemErrorText(exchangeError));
        const int removeError =
            former == TFormer::Folder ? folder.RemoveFolder(parent.Name) : folder.Remove(parent.Name);
        if (removeError != 0)
            RaiseDeleteError(parent.Path, removeError);
    }
    const int linkError = folder.Rename(parent.Probe, parent.Name);
    if (linkError == 0) {
        if (!folder.LeadsTo(parent.Name, target.Chain.front()))
            TakeBackAstrayLink(parent, former, target, false);
        return;
    }
    if (const int error = folder.MakeFolder(parent.Name); error != 0) {
        throw ECacheError(kNothingLeft, parent.Path,
                          "link: " + SystemErrorText(linkError) + "; folder: " + SystemErrorText(error));
    }
    throw ECacheError(kCannotCreateLink, parent.Path, SystemErrorText(linkError));
}

// The folders a move made on the way to its target, removed again when the target is refused after
// they were made; rmdir never takes a folder that holds something.
void RemoveMadeFolders(const std::vector<std::string>& made) {
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        rmdir(folder->c_str());
}

// target as the later steps use it: the text NormaliseTarget gave, as it is, so that it is never
// expanded twice. A text NormaliseTarget cannot have given (relative, or ending in "/") has not
// been normalised and is normalised here.
std::string TargetPath(std::string_view target) {
    if (target.starts_with('/') && (target == "/" || !target.ends_with('/')))
        return std::string(target);
    return NormaliseTarget(target);
}

// The target folder exists: refuses it when it is a folder above the cache, or the test link's name
// or inside it, told by device and inode, which a bind mount keeps (the cache and what lies inside
// it are refused where the deletion meets them: see EmptyCachePath and DeleteContent). Notes
// whether a folder on the target's way is a bind mount from the cache's file system.
void CheckTargetChain(const TCacheParent& parent, TTarget& to) {
    const std::vector<TEntryStatus> above = FolderAndAncestors(parent.Folder.Fd());
    const auto isAbove = [&](const TEntryStatus& status) {
        return std::any_of(above.begin(), above.end(), [&](const TEntryStatus& a) { return SameEntry(a, status); });
    };
    if (isAbove(to.Chain.front()))
        throw ECacheBadTarget(kOverlappingTarget, to.Path, parent.Path);
    TEntryStatus probe;
    if (parent.Folder.Status(parent.Probe, probe) == 0 && S_ISDIR(probe.Mode) && to.HasOnItsWay(probe)) {
        if (SameEntry(to.Chain.front(), probe))
            throw ECacheBadTarget(kProbeAsTarget, to.Path);
        throw ECacheBadTarget(kInsideProbe, to.Path, parent.Path + kProbeSuffix);
    }
    to.MountedFromCacheSystem =
        !above.empty() && std::any_of(to.Chain.begin(), to.Chain.end(), [&](const TEntryStatus& s) {
            return s.MountRoot && s.Device == above.front().Device && !isAbove(s);
        });
}

// Makes the folder name in the open folder of parent; a failure names the folder at path and the
// system's reason, and a leftover at the probe name says what to remove.
void MakeFolderAt(const TCacheParent& parent, const std::string& name, const std::string& path) {
    if (const int error = parent.Folder.MakeFolder(name); error != 0)
        throw ECacheError(name == parent.Probe && error == EEXIST ? kProbeInTheWay : kCannotMakeFolder, path,
                          SystemErrorText(error));
}

// Runs an undo step when the scope it guards is left by an exception, unless the scope told it that
// all went well.
class TUndoOnFailure {
public:
    explicit TUndoOnFailure(std::function<void()> undo) : m_undo(std::move(undo)) {}
    ~TUndoOnFailure() {
        if (m_undo)
            m_undo();
    }
    TUndoOnFailure(const TUndoOnFailure&) = delete;
    TUndoOnFailure& operator=(const TUndoOnFailure&) = delete;
    void Done() { m_undo = nullptr; }

private:
    std::function<void()> m_undo;
};

} // namespace

ECacheError::ECacheError(std::string pattern, std::string arg1, std::string arg2)
    : std::runtime_error(FormatPattern(pattern, {arg1, arg2})), Pattern(std::move(pattern)), Arg1(std::move(arg1)),
      Arg2(std::move(arg2)) {}

TCacheStatus GetStatus(const TBrowser& browser) {
    TPlatform& platform = GPlatform();
    TCacheStatus status;
    status.Location = browser.CachePath;
    if (!platform.IsLink(status.Location))
        status.State = IsFolder(status.Location) ? csFolder : csAbsent;
    else if (platform.ReadLink(status.Location, status.Target))
        status.State = IsFolder(status.Target) ? csLinked : csLinkDangling;
    else
        status.State = csLinkDangling;
    return status;
}

std::string RedirectionPattern(const TCacheStatus& status) {
    if (status.State == csLinked)
        return "Redirected to %s";
    if (status.State == csLinkDangling) {
        return status.Target.empty() ? "Redirected, but the target cannot be read"
                                     : "Redirected to %s (target folder is missing!)";
    }
    return {};
}

void CheckNotRunning(const TBrowser& browser) {
    std::string process;
    try {
        process = GPlatform().FindProcess(browser.Location.Processes);
    } catch (const EPlatformError&) {
        // Without the process list nobody can tell; a cache in use must not be deleted.
        const std::string& name =
            browser.Location.Processes.empty() ? browser.Spec.Name : browser.Location.Processes.front();
        throw ECacheBrowserRunning(kRunningUnknown, Quoted(name), browser.Spec.Name);
    }
    if (!process.empty())
        throw ECacheBrowserRunning(kBrowserRunning, Quoted(process), browser.Spec.Name);
}

void CheckHome() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        throw ECacheError(kHomeNotSet);
}

std::string NormaliseTarget(std::string_view target) {
    if (target.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos)
        throw ECacheBadTarget(kNoTarget);
    std::string expanded;
    try {
        expanded = ExpandPath(target);
    } catch (const EOSError& e) {
        throw ECacheBadTarget(kNoCurrentFolder, std::string(target), SystemErrorText(e.ErrorCode));
    }
    // Only "/" goes: a "\" at the end stems from the home's text and is part of a name there.
    return WithoutTrailingSlash(std::move(expanded));
}

void CheckTarget(const TBrowser& browser, std::string_view target) {
    const std::string cache = CacheLocation(browser);
    const std::string normalised = TargetPath(target);
    const std::string probe = cache + kProbeSuffix;
    const auto checkProbe = [&](const std::string& path, const std::string& probePath) {
        if (SamePathComponents(path, probePath))
            throw ECacheBadTarget(kProbeAsTarget, normalised);
        if (IsSameOrInside(path, probePath))
            throw ECacheBadTarget(kInsideProbe, normalised, probe);
    };
    if (Overlap(normalised, cache))
        throw ECacheBadTarget(kOverlappingTarget, normalised, cache);
    checkProbe(normalised, probe);
    if (LeadsThroughProcessFolders(normalised))
        throw ECacheBadTarget(kThroughProcessFolders, normalised);
    // The same tests on the paths as the system resolves them, the way every later step follows
    // them: through a link (or ".." after one) another text can name the cache or a folder around it.
    const std::string resolvedCache = ResolveCache(cache);
    const std::string resolvedTarget = ResolveExisting(normalised);
    if (Overlap(resolvedTarget, resolvedCache))
        throw ECacheBadTarget(kOverlappingTarget, normalised, cache);
    checkProbe(resolvedTarget, resolvedCache + kProbeSuffix);
}

bool TargetHasContent(std::string_view target) {
    bool found = false;
    ForEachEntry(TargetPath(target), "*", [&](const std::string&, const TSearchRec&) {
        found = true;
        return false;
    });
    return found;
}

void Relocate(const TBrowser& browser, std::string_view target) {
    CheckHome();
    CheckNotRunning(browser);
    TTarget to{TargetPath(target), {}};
    CheckTarget(browser, to.Path);
    const TCacheParent parent = OpenCacheParent(browser, kLinkOnTheWay);
    CheckChangeable(parent);
    const TCacheLock lock(parent);
    std::vector<std::string> made;
    if (!CreateFolderPath(to.Path, &made))
        throw ECacheBadTarget(kCannotCreateFolder, to.Path);
    {
        TUndoOnFailure removeMade([&] { RemoveMadeFolders(made); });
        // The target exists now and resolves whole: a link inside it may still lead into the cache.
        CheckTarget(browser, to.Path);
        const TFd folder(open(to.Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder)
            to.Chain = FolderAndAncestors(folder.Get());
        if (to.Chain.empty())
            throw ECacheBadTarget(kCannotCreateFolder, to.Path);
        CheckTargetChain(parent, to);
        removeMade.Done();
    }
    MakeProbeLink(parent, to);
    // Nothing at the cache path has been touched until here.
    TUndoOnFailure removeProbe([&] { RemoveProbeLink(parent); });
    const TFormer former = EmptyCachePath(parent, to);
    PutLinkInPlace(parent, former, to);
    removeProbe.Done();
}

void Restore(const TBrowser& browser) {
    CheckHome();
    CheckNotRunning(browser);
    const std::string cache = CacheLocation(browser);
    if (!GPlatform().IsLink(cache))
        throw ECacheNotRedirected(kNotRedirected, cache);
    const TCacheParent parent = OpenCacheParent(browser, kLinkOnTheWayRestore);
    CheckChangeable(parent);
    const TCacheLock lock(parent);
    const TOpenedFolder& folder = parent.Folder;
    TEntryStatus status;
    if (folder.Status(parent.Name, status) != 0 || !S_ISLNK(status.Mode))
        throw ECacheNotRedirected(kNotRedirected, cache);
    // The empty folder is made beside the link and exchanged with it, so that the cache path holds
    // the link until it holds the folder. The folder made goes again when that fails.
    ClearLeftoverProbe(parent);
    MakeFolderAt(parent, parent.Probe, cache + kProbeSuffix);
    const int exchangeError = folder.Exchange(parent.Probe, parent.Name);
    if (exchangeError == 0) {
        RemoveProbeLink(parent);
        return;
    }
    folder.RemoveFolder(parent.Probe);
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP)
        throw ECacheError(kCannotMakeFolder, cache, SystemErrorText(exchangeError));
    // A file system that cannot exchange: the link goes first.
    if (const int error = folder.Remove(parent.Name); error != 0)
        RaiseDeleteError(cache, error);
    MakeFolderAt(parent, parent.Name, cache);
}
