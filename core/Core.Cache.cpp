#include "Core.Cache.h"

#include "Core.Platform.Unix.h"
#include "Core.Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

constexpr const char* kBrowserRunning = "The %s process is running. Please close %s.";
constexpr const char* kOverlappingTarget =
    "The cache cannot be moved to %s, because that folder is %s, lies inside it or contains it.";
constexpr const char* kCannotCreateFolder = "Cannot create the folder %s.";
constexpr const char* kNeedsPrivilege = "Creating a link needs administrator rights: run as administrator, or turn on "
                                        "Developer Mode in Windows settings.";
constexpr const char* kCannotDelete = "Cannot delete %s: %s";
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

// True when path is folder or lies inside it, comparing as text without regard to case.
bool IsSameOrInside(std::string_view path, std::string_view folder) {
    const std::string p = AddTrailingSeparator(path);
    const std::string f = AddTrailingSeparator(folder);
    return GPlatform().SamePath(std::string_view(p).substr(0, f.size()), f);
}

// Proves that a link to target can be made beside the cache, with a test link that is removed
// again; a leftover of an interrupted run goes first.
void ProbeLinkCreation(std::string_view cachePath, const std::string& target) {
    TPlatform& platform = GPlatform();
    const std::string probe = RemoveTrailingSeparator(cachePath) + kProbeSuffix;
    if (platform.IsLink(probe))
        platform.RemoveLink(probe);
    else if (IsFolder(probe))
        rmdir(probe.c_str());
    try {
        platform.CreateDirectoryLink(probe, target);
    } catch (const EPlatformPrivilege&) {
        throw ECacheNeedsPrivilege(kNeedsPrivilege);
    }
    platform.RemoveLink(probe);
}

[[noreturn]] void RaiseDeleteError(const std::string& path) {
    const int error = errno;
    throw ECacheError(kCannotDelete, path, SystemErrorText(error));
}

// Adds owner write permission to an entry whose attributes say it is read-only.
void ClearReadOnly(int folderFd, const char* name, int32_t attributes) {
    if (attributes != -1 && (attributes & kAttrReadOnly) != 0)
        MakeWritableAt(folderFd, name);
}

void DeleteFolderAt(int parentFd, const char* name, int32_t attributes, const std::string& path);

// Deletes every entry of the open folder folderFd (owned from here on); path names it in messages.
// Files, devices and every link are unlinked, the link never followed; real folders are deleted
// in turn. The first failure ends the whole deletion.
void DeleteEntries(int folderFd, const std::string& path) {
    TDirHandle dir(fdopendir(folderFd));
    if (!dir) {
        close(folderFd);
        return;
    }
    const int fd = dirfd(dir.get());
    const std::string folder = AddTrailingSeparator(path);
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        TSearchRec record;
        if (std::string_view(name) == "." || std::string_view(name) == ".." || !ReadEntryAt(fd, name, record))
            continue;
        const std::string entryPath = folder + record.Name;
        if ((record.Attr & kAttrDirectory) == 0) {
            ClearReadOnly(fd, name, record.Attr);
            if (unlinkat(fd, name, 0) != 0)
                RaiseDeleteError(entryPath);
        } else if ((record.Attr & kAttrSymLink) != 0) {
            // A link to a folder: the link goes, the linked folder stays.
            if (unlinkat(fd, name, 0) != 0)
                throw EOSError(errno);
        } else {
            DeleteFolderAt(fd, name, record.Attr, entryPath);
        }
    }
}

// Deletes the folder name of the open folder parentFd with everything in it. The folder is opened
// without following a link, so that a folder swapped for a link while the deletion runs only
// fails to be removed.
void DeleteFolderAt(int parentFd, const char* name, int32_t attributes, const std::string& path) {
    ClearReadOnly(parentFd, name, attributes);
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        DeleteEntries(fd, path);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0)
        RaiseDeleteError(path);
}

// Deletes the folder path and its content, never following a link.
void DeleteTree(std::string_view path) {
    // Without a trailing "/", which would make the system follow a link standing at the path.
    const std::string folder = RemoveTrailingSeparator(path);
    TSearchRec record;
    const int32_t attributes = ReadEntryAt(AT_FDCWD, folder.c_str(), record) ? record.Attr : -1;
    DeleteFolderAt(AT_FDCWD, folder.c_str(), attributes, folder);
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
    const std::string process = browser.RunningProcess();
    if (!process.empty())
        throw ECacheBrowserRunning(kBrowserRunning, Quoted(process), browser.Spec.Name);
}

std::string NormaliseTarget(std::string_view target) {
    const std::string expanded = ExpandPath(target);
    return expanded == "/" ? expanded : RemoveTrailingSeparator(expanded);
}

void CheckTarget(const TBrowser& browser, std::string_view target) {
    const std::string cache = ExpandPath(browser.CachePath);
    const std::string normalised = NormaliseTarget(target);
    if (IsSameOrInside(normalised, cache) || IsSameOrInside(cache, normalised))
        throw ECacheBadTarget(kOverlappingTarget, normalised, cache);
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
    const std::string& cache = browser.CachePath;
    const std::string normalised = NormaliseTarget(target);
    if (!CreateFolderPath(normalised))
        throw ECacheBadTarget(kCannotCreateFolder, normalised);
    ProbeLinkCreation(cache, normalised);
    // Nothing at the cache path has been touched until here.
    TPlatform& platform = GPlatform();
    if (platform.IsLink(cache))
        platform.RemoveLink(cache);
    else if (IsFolder(cache))
        DeleteTree(cache);
    try {
        platform.CreateDirectoryLink(cache, normalised);
    } catch (...) {
        CreateFolderPath(cache);
        throw;
    }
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
