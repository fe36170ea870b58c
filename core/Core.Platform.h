// The operating-system layer of the cache relocation core. The abstract class TPlatform, reached
// through the process-wide instance GPlatform(), answers what tests must be able to replace: the
// base folders, the process list, links, the tree size, and the steps that make, exchange or rename
// an entry of an open folder. A move or restore takes its steps on the entries of the cache's folder
// through TOpenedFolder (Core.Platform.Unix.h), which hands those steps to TPlatform and makes the
// others (status, removal) itself; its deletion walks with TFolderWalk. This unit also holds the
// path conventions shared by the whole core ("\" counts as a separator like "/"), the folder
// enumeration ForEachEntry and the layer's errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The operating systems of the catalogue's columns. The system is built for poMacOS.
enum TPlatformOS : uint8_t { poWindows, poMacOS, poLinux };

// The column of the catalogue that this build reads: a constant of the build, never decided at run time.
inline constexpr TPlatformOS kBuildOS = poMacOS;

// The base folders a catalogue location is relative to (see TPlatform::BaseFolder).
enum TBaseFolder : uint8_t { bfCaches, bfAppSupport, bfAppData };

// Where a base folder lies inside the home folder: "Library/Caches" or "Library/Application Support".
std::string_view BaseFolderInHome(TBaseFolder kind);

// A failure of this layer (the message only).
class EPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creating a link needs a privilege that the process lacks. This layer never raises it on this
// system; the core's link probe turns it into its own error.
class EPlatformPrivilege : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

// An operating-system call failed. The message reads "System error, (OS Code <n>):", a line feed
// and the system's text for the error number.
class EOSError : public std::runtime_error {
public:
    explicit EOSError(int errorCode);
    int ErrorCode;
};

// The system's text for an error number ("An operating system call failed." for 0). It does not
// depend on the process locale's translations.
std::string SystemErrorText(int errorCode);

// Attribute flags of an enumerated entry, taken from the entry's own status (the link itself, not
// its target).
inline constexpr int32_t kAttrReadOnly = 0x01;  // the owner-write permission bit is clear
inline constexpr int32_t kAttrHidden = 0x02;    // name of two or more characters starting with one "."
inline constexpr int32_t kAttrSysFile = 0x04;   // socket, block or character device, FIFO
inline constexpr int32_t kAttrDirectory = 0x10; // a folder, or a symbolic link whose target is a folder
inline constexpr int32_t kAttrArchive = 0x20;   // always set
inline constexpr int32_t kAttrSymLink = 0x400;  // a symbolic link

// What ForEachEntry reports of one entry.
struct TSearchRec {
    std::string Name;
    int64_t Size = 0;
    int32_t Attr = 0;
};

// The callback of ForEachEntry: the entry's full path and record; returns true to go on.
using TEntryFunc = std::function<bool(const std::string& path, const TSearchRec& entry)>;

// Calls entryFunc for each entry of folder whose name matches mask ("*" any run of characters,
// "?" one UTF-8 character, otherwise exact and case-sensitive), in the order the system lists
// them, skipping "." and "..", until entryFunc returns false. Symbolic links are reported as
// themselves. An unreadable or missing folder calls nothing. An exception of entryFunc passes on.
void ForEachEntry(std::string_view folder, std::string_view mask, const TEntryFunc& entryFunc);

// Path conventions of the core; "\" counts as a separator like "/".
// Appends "/" unless path already ends in a separator; an empty path becomes "/".
std::string AddTrailingSeparator(std::string_view path);
// Removes one final separator, never more.
std::string RemoveTrailingSeparator(std::string_view path);
// What follows the last separator.
std::string PathFileName(std::string_view path);
// Everything up to and including the last separator (empty when there is none).
std::string PathFolderPart(std::string_view path);
// Makes path absolute: a leading "~" alone or before a separator stands for HomeFolder (), kept as
// it is; a relative path is taken from the current folder. In the rest of path as given, "\"
// becomes "/", runs of "/" collapse, "." is dropped and ".." removes the component before it; a ".."
// that would climb into the home stays, for the system to follow from the home as it finds it. A
// trailing "/" stays. Raises EOSError when a relative path meets a current folder that cannot be
// read (it was removed, or a folder above it cannot be searched).
std::string ExpandPath(std::string_view path);
// The home folder the program uses, with a trailing "/": the one the base folders lie in (see
// TPlatform::BaseFolder), as its text was read.
std::string HomeFolder();
// True when path is a folder or a symbolic link to a folder (links are followed).
bool IsFolder(const std::string& path);
// Creates path as a folder with every missing parent; true when a folder (or a link to one) stands
// there afterwards, also when it was there before. The folders it made are added to made (when
// given), from the top down.
bool CreateFolderPath(const std::string& path, std::vector<std::string>* made = nullptr);

// The first entry a tree walk had to leave out: its path and the system's error number (0: none).
struct TUnreadEntry {
    std::string Path;
    int ErrorCode = 0;
};

// The abstract operating-system layer. Paths given to IsLink, ReadLink, RemoveLink, MakeWritable,
// TreeSize and the link path of CreateDirectoryLink lose one trailing separator first; an empty
// path then stands for "/".
class TPlatform {
public:
    virtual ~TPlatform() = default;
    // The absolute path of a base folder: the home folder, "/" and BaseFolderInHome (kind). The home
    // is $HOME as read, never expanded ("\\" and ".." in it mean what the system makes of them); a
    // relative one is taken from the current folder.
    virtual std::string BaseFolder(TBaseFolder kind) = 0;
    // The first of names that a running process has as its executable file name, in the order of
    // the system's process list; empty when none runs. Names compare exactly; where a process's
    // executable cannot be read, its kernel name (cut to 15 bytes) stands in, checked against its
    // command line where that can be read. Processes that have ended (zombies) do not count. Raises
    // EPlatformError when the process list cannot be read.
    virtual std::string FindProcess(std::span<const std::string> names) = 0;
    // True when path itself is a symbolic link (also a dangling one).
    virtual bool IsLink(std::string_view path) = 0;
    // Reads a link's target as an absolute path; a relative content is taken from the link's folder.
    // False (and an empty target) when path is no readable link. The target may not exist.
    virtual bool ReadLink(std::string_view path, std::string& target) = 0;
    // Creates a symbolic link at link whose content is target exactly as given; raises EOSError,
    // also when something already stands at link.
    virtual void CreateDirectoryLink(std::string_view link, std::string_view target) = 0;
    // The same at the entry name of the open folder folderFd, whatever path leads to that folder now.
    virtual void CreateDirectoryLinkAt(int folderFd, std::string_view name, std::string_view target) = 0;
    // Creates the folder name in the open folder folderFd; raises EOSError, also when something
    // already stands there.
    virtual void CreateFolderAt(int folderFd, std::string_view name) = 0;
    // Exchanges the entries a and b of the open folder folderFd in one step, so that neither name is
    // missing at any moment; raises EOSError (EINVAL where the file system cannot exchange).
    virtual void ExchangeEntriesAt(int folderFd, std::string_view a, std::string_view b) = 0;
    // Renames the entry from of the open folder folderFd to to; raises EOSError, also when something
    // already stands at to (it is never replaced).
    virtual void RenameEntryAt(int folderFd, std::string_view from, std::string_view to) = 0;
    // Removes the symbolic link at path; raises EPlatformError "<path> is not a link" for anything
    // else, which is never removed, and EOSError when the system refuses.
    virtual void RemoveLink(std::string_view path) = 0;
    // Gives the owner read, write and search permission on path; leaves a symbolic link alone and
    // ignores failures.
    virtual void MakeWritable(std::string_view path) = 0;
    // True when both paths are the same text without regard to letter case, over all of Unicode.
    virtual bool SamePath(std::string_view a, std::string_view b) = 0;
    // Total bytes (logical sizes) of the entries under path that are neither folders nor links,
    // with their count in files. Symbolic links inside are never followed; a link given as path is
    // measured at its target. A raised cancel flag stops the walk within one entry and what was
    // counted until then is returned. Raises nothing: an entry or folder that cannot be read is left
    // out, and the first one is stored in unread (when given), so that a caller can tell a partial
    // count. A total beyond 64 bits stops the walk, with path and EOVERFLOW in unread. A missing
    // path, or one that is no folder, counts nothing and leaves unread alone.
    virtual uint64_t TreeSize(std::string_view path, uint64_t& files, const std::atomic<bool>* cancel,
                              TUnreadEntry* unread = nullptr) = 0;
};

// The process-wide operating-system layer, created on first use (first from the main thread,
// before any worker starts) and freed at exit.
TPlatform& GPlatform();

// Puts platform in place of the process-wide instance and returns the one it replaces (null when
// none was made yet). Tests use it to put a narrow fake in front of the real layer.
std::unique_ptr<TPlatform> ExchangePlatform(std::unique_ptr<TPlatform> platform);
