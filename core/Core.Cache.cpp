#include "Core.Cache.h"

#include "Core.Platform.Unix.h"
#include "Core.Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr const char* kBrowserRunning = "The %s process is running. Please close %s.";
constexpr const char* kRunningUnknown = "Cannot tell whether the %s process is running. Please close %s.";
constexpr const char* kOverlappingTarget =
    "The cache cannot be moved to %s, because that folder is %s, lies inside it or contains it.";
constexpr const char* kProbeAsTarget = "The cache cannot be moved to %s, because that is the name of the test link.";
constexpr const char* kNoCurrentFolder = "Cannot resolve %s against the current folder: %s";
constexpr const char* kCannotCreateFolder = "Cannot create the folder %s.";
constexpr const char* kNeedsPrivilege = "Creating a link needs administrator rights: run as administrator, or turn on "
                                        "Developer Mode in Windows settings.";
constexpr const char* kCannotOpenFolder = "Cannot open the folder %s: %s";
constexpr const char* kLinkOnTheWay = "The cache cannot be moved, because %s is a symbolic link.";
constexpr const char* kCannotCreateLink = "Cannot create the link %s: %s";
constexpr const char* kLinkAstray = "The link %s does not lead to %s.";
constexpr const char* kCannotDelete = "Cannot delete %s: %s";
constexpr const char* kMountedInside = "Cannot delete %s, because another file system is mounted there.";
constexpr const char* kReplacedMeanwhile = "Cannot delete %s, because it was replaced while it was being deleted.";
constexpr const char* kNotRedirected = "%s is not redirected.";

constexpr const char* kProbeSuffix = ".vantrel-probe";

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

// The components of path between its separators ("/" or "\"), empty ones left out.
std::vector<std::string_view> PathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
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

// path (absolute) with its deepest existing ancestor resolved as the system resolves it, links
// followed; the rest, which does not exist yet, stays as written.
std::string ResolveExisting(const std::string& path) {
    std::string head = RemoveTrailingSeparator(path);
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
    const std::string bare = RemoveTrailingSeparator(cache);
    return AddTrailingSeparator(ResolveExisting(PathFolderPart(bare))) + PathFileName(bare);
}

// The folder that holds the cache, opened once. Every later step of a move works relative to it,
// so that a folder above the cache exchanged for a link while the move runs cannot send a step
// elsewhere.
struct TCacheParent {
    TFd Folder;
    std::string Name; // the cache's name in it
    std::string Path; // the cache path, for messages
};

// Opens the folder that holds the cache. Links above the base folder (the home itself may be one)
// are followed; below it each folder is opened without following a link, and one found there stops
// the move.
TCacheParent OpenCacheParent(const TBrowser& browser) {
    TCacheParent parent;
    parent.Path = RemoveTrailingSeparator(ExpandPath(browser.CachePath));
    parent.Name = PathFileName(parent.Path);
    const std::string folder = PathFolderPart(parent.Path);
    std::string base = AddTrailingSeparator(GPlatform().BaseFolder(browser.Location.Base));
    if (!folder.starts_with(base))
        base = "/";
    std::string walked = RemoveTrailingSeparator(base);
    TFd current(open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) {
        const int error = errno;
        throw ECacheError(kCannotOpenFolder, walked.empty() ? "/" : walked, SystemErrorText(error));
    }
    for (const std::string_view component : PathComponents(std::string_view(folder).substr(base.size()))) {
        const std::string name(component);
        walked += "/" + name;
        TEntryStatus status;
        int error = StatusAt(current.Get(), name.c_str(), status);
        if (error == 0 && S_ISLNK(status.Mode))
            throw ECacheError(kLinkOnTheWay, walked);
        TFd next(error == 0 ? openat(current.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
        if (!next) {
            error = error != 0 ? error : errno;
            if (error == ELOOP || (error == ENOTDIR && S_ISDIR(status.Mode)))
                throw ECacheError(kLinkOnTheWay, walked);
            throw ECacheError(kCannotOpenFolder, walked, SystemErrorText(error));
        }
        current = std::move(next);
    }
    parent.Folder = std::move(current);
    return parent;
}

[[noreturn]] void RaiseDeleteError(const std::string& path, int error) {
    if (error == kWalkReplaced)
        throw ECacheError(kReplacedMeanwhile, path);
    throw ECacheError(kCannotDelete, path, SystemErrorText(error));
}

// Proves that a link to target can be made beside the cache, with a test link that is removed
// again; a leftover of an interrupted run goes first.
void ProbeLinkCreation(const TCacheParent& parent, const std::string& target) {
    const int folder = parent.Folder.Get();
    const std::string name = parent.Name + kProbeSuffix;
    const std::string path = parent.Path + kProbeSuffix;
    TEntryStatus status;
    if (StatusAt(folder, name.c_str(), status) == 0) {
        if (S_ISLNK(status.Mode) && unlinkat(folder, name.c_str(), 0) != 0)
            RaiseDeleteError(path, errno);
        // A leftover folder goes only when it is empty; a full one makes the probe fail below.
        if (S_ISDIR(status.Mode))
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
    try {
        GPlatform().CreateDirectoryLinkAt(folder, name, target);
    } catch (const EPlatformPrivilege&) {
        throw ECacheNeedsPrivilege(kNeedsPrivilege);
    } catch (const EOSError& e) {
        throw ECacheError(kCannotCreateLink, path, SystemErrorText(e.ErrorCode));
    }
    if (unlinkat(folder, name.c_str(), 0) != 0)
        RaiseDeleteError(path, errno);
}

// Deletes everything the walk's top folder holds, on the file system device. Files, devices and
// every link are unlinked, a link never followed; a folder is opened without following a link,
// checked to be the one listed, emptied and removed. An entry on another file system (or a mount of
// this one) stops the deletion before it is entered. The first failure ends the whole deletion.
void DeleteContent(TFolderWalk& walk, dev_t device) {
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
            if (unlinkat(walk.FolderFd(), folder.c_str(), AT_REMOVEDIR) != 0) {
                const int removeError = errno;
                RaiseDeleteError(walk.PathOf(folder), removeError);
            }
            passes.back().Removed = true;
            continue;
        }
        const std::string entry = listed.Name;
        TEntryStatus status;
        if (const int statusError = StatusAt(walk.FolderFd(), entry.c_str(), status); statusError != 0) {
            if (statusError == ENOENT)
                continue;
            RaiseDeleteError(walk.PathOf(entry), statusError);
        }
        if (status.Device != device || status.MountRoot)
            throw ECacheError(kMountedInside, walk.PathOf(entry));
        if (!S_ISDIR(status.Mode)) {
            // An entry needs no permission of its own to be unlinked, only its folder's.
            if (unlinkat(walk.FolderFd(), entry.c_str(), 0) != 0 && errno != ENOENT) {
                const int unlinkError = errno;
                RaiseDeleteError(walk.PathOf(entry), unlinkError);
            }
            passes.back().Removed = true;
            continue;
        }
        if ((status.Mode & S_IWUSR) == 0)
            MakeWritableAt(walk.FolderFd(), entry.c_str());
        if (const int enterError = walk.Enter(entry.c_str(), &status); enterError != 0)
            RaiseDeleteError(walk.PathOf(entry), enterError);
        passes.emplace_back();
    }
}

// Deletes the cache folder, listed in its parent with status, and everything in it, never following
// a link. The folder opened must be the one listed; nothing is deleted when a file system is
// mounted in it.
void DeleteTree(const TCacheParent& parent, const TEntryStatus& status) {
    const int folder = parent.Folder.Get();
    if ((status.Mode & S_IWUSR) == 0)
        MakeWritableAt(folder, parent.Name.c_str());
    TFd cache(openat(folder, parent.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!cache)
        RaiseDeleteError(parent.Path, errno == ELOOP || errno == ENOTDIR ? kWalkReplaced : errno);
    TEntryStatus opened;
    if (StatusOf(cache.Get(), opened) != 0 || !SameEntry(opened, status))
        RaiseDeleteError(parent.Path, kWalkReplaced);
    std::string mount;
    if (FindMountWithin(cache.Get(), mount))
        throw ECacheError(kMountedInside, parent.Path + mount);
    {
        TFolderWalk walk(cache.Release(), parent.Path);
        DeleteContent(walk, opened.Device);
    }
    if (unlinkat(folder, parent.Name.c_str(), AT_REMOVEDIR) != 0)
        RaiseDeleteError(parent.Path, errno);
}

// Clears the cache path for the link: an earlier relocation's link goes (its target stays), a
// cache folder is deleted, nothing there is fine. targetStatus is the target folder, which must not
// be the cache itself by any path.
void ClearCachePath(const TCacheParent& parent, const TEntryStatus& targetStatus, const std::string& target) {
    const int folder = parent.Folder.Get();
    TEntryStatus status;
    if (const int error = StatusAt(folder, parent.Name.c_str(), status); error != 0) {
        if (error == ENOENT)
            return;
        RaiseDeleteError(parent.Path, error);
    }
    if (S_ISLNK(status.Mode)) {
        if (unlinkat(folder, parent.Name.c_str(), 0) != 0)
            RaiseDeleteError(parent.Path, errno);
        return;
    }
    // Anything else at the cache path is left for the link to fail on.
    if (!S_ISDIR(status.Mode))
        return;
    if (SameEntry(status, targetStatus))
        throw ECacheBadTarget(kOverlappingTarget, target, parent.Path);
    if (status.MountRoot)
        throw ECacheError(kMountedInside, parent.Path);
    DeleteTree(parent, status);
}

// Puts the link to target at the cache path and checks that it leads to the target folder
// (targetStatus). When it cannot be made, or leads elsewhere, an empty cache folder stands there
// again and the error passes on.
void MakeCacheLink(const TCacheParent& parent, const std::string& target, const TEntryStatus& targetStatus) {
    const int folder = parent.Folder.Get();
    const char* name = parent.Name.c_str();
    try {
        GPlatform().CreateDirectoryLinkAt(folder, parent.Name, target);
    } catch (const EOSError& e) {
        mkdirat(folder, name, 0777);
        throw ECacheError(kCannotCreateLink, parent.Path, SystemErrorText(e.ErrorCode));
    } catch (...) {
        mkdirat(folder, name, 0777);
        throw;
    }
    struct stat reached;
    if (fstatat(folder, name, &reached, 0) == 0 && reached.st_dev == targetStatus.Device &&
        reached.st_ino == targetStatus.Inode)
        return;
    // Something on the way to the target changed while the move ran: the link goes again.
    TEntryStatus made;
    if (StatusAt(folder, name, made) == 0 && S_ISLNK(made.Mode))
        unlinkat(folder, name, 0);
    mkdirat(folder, name, 0777);
    throw ECacheError(kLinkAstray, parent.Path, target);
}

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

std::string NormaliseTarget(std::string_view target) {
    std::string expanded;
    try {
        expanded = ExpandPath(target);
    } catch (const EOSError& e) {
        throw ECacheBadTarget(kNoCurrentFolder, std::string(target), SystemErrorText(e.ErrorCode));
    }
    return expanded == "/" ? expanded : RemoveTrailingSeparator(expanded);
}

void CheckTarget(const TBrowser& browser, std::string_view target) {
    const std::string cache = ExpandPath(browser.CachePath);
    const std::string normalised = NormaliseTarget(target);
    const std::string probe = RemoveTrailingSeparator(cache) + kProbeSuffix;
    if (Overlap(normalised, cache))
        throw ECacheBadTarget(kOverlappingTarget, normalised, cache);
    if (SamePathComponents(normalised, probe))
        throw ECacheBadTarget(kProbeAsTarget, normalised);
    // The same tests on the paths as the system resolves them, the way every later step follows
    // them: through a link (or ".." after one) another text can name the cache or a folder around it.
    const std::string resolvedCache = ResolveCache(cache);
    const std::string resolvedTarget = ResolveExisting(normalised);
    if (Overlap(resolvedTarget, resolvedCache))
        throw ECacheBadTarget(kOverlappingTarget, normalised, cache);
    if (SamePathComponents(resolvedTarget, resolvedCache + kProbeSuffix))
        throw ECacheBadTarget(kProbeAsTarget, normalised);
}

bool TargetHasContent(std::string_view target) {
    bool found = false;
    ForEachEntry(NormaliseTarget(target), "*", [&](const std::string&, const TSearchRec&) {
        found = true;
        return false;
    });
    return found;
}

void Relocate(const TBrowser& browser, std::string_view target) {
    CheckNotRunning(browser);
    CheckTarget(browser, target);
    const std::string normalised = NormaliseTarget(target);
    const TCacheParent parent = OpenCacheParent(browser);
    if (!CreateFolderPath(normalised))
        throw ECacheBadTarget(kCannotCreateFolder, normalised);
    // The target exists now and resolves whole: a link inside it may still lead into the cache.
    CheckTarget(browser, normalised);
    TEntryStatus targetStatus;
    {
        const TFd folder(open(normalised.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder || StatusOf(folder.Get(), targetStatus) != 0)
            throw ECacheBadTarget(kCannotCreateFolder, normalised);
    }
    ProbeLinkCreation(parent, normalised);
    // Nothing at the cache path has been touched until here.
    ClearCachePath(parent, targetStatus, normalised);
    MakeCacheLink(parent, normalised, targetStatus);
}

void Restore(const TBrowser& browser) {
    CheckNotRunning(browser);
    TPlatform& platform = GPlatform();
    const std::string& cache = browser.CachePath;
    if (!platform.IsLink(cache))
        throw ECacheNotRedirected(kNotRedirected, cache);
    platform.RemoveLink(cache);
    if (!CreateFolderPath(cache))
        throw ECacheError(kCannotCreateFolder, cache);
}
