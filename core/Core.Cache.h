// What both programs do to a cache: read its state, check that its program is not running, check
// and normalise a target folder, relocate the cache behind a symbolic link to the target, and
// restore a regular cache folder. Every failure these operations detect themselves is an
// ECacheError carrying its English pattern and arguments; errors of the operating-system layer
// pass through unchanged.
#pragma once

#include "Core.Browsers.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

enum TCacheState : uint8_t {
    csAbsent,       // nothing at the cache path, or something that is neither a folder nor a link
    csFolder,       // a regular folder
    csLinked,       // a symbolic link whose target is a folder
    csLinkDangling, // a symbolic link whose target is missing, not a folder, or unreadable
};

// The cache has been relocated.
constexpr bool InRedirectedStates(TCacheState state) {
    return state == csLinked || state == csLinkDangling;
}
// There is a folder to measure.
constexpr bool InSizeableStates(TCacheState state) {
    return state == csFolder || state == csLinked;
}

struct TCacheStatus {
    TCacheState State = csAbsent;
    std::string Location; // the cache path
    std::string Target;   // the link's target as an absolute path; empty unless a link could be read
};

// A failure of a cache operation: the English message pattern, its arguments, and the formatted
// message. Callers tell the kinds apart by class.
class ECacheError : public std::runtime_error {
public:
    explicit ECacheError(std::string pattern, std::string arg1 = {}, std::string arg2 = {});
    std::string Pattern;
    std::string Arg1;
    std::string Arg2;
};

// The program that owns the cache is running.
class ECacheBrowserRunning : public ECacheError {
public:
    using ECacheError::ECacheError;
};

// A restore was asked for a cache that is no link.
class ECacheNotRedirected : public ECacheError {
public:
    using ECacheError::ECacheError;
};

// The target overlaps the cache or cannot be created.
class ECacheBadTarget : public ECacheError {
public:
    using ECacheError::ECacheError;
};

// Creating a link needs a privilege the process lacks.
class ECacheNeedsPrivilege : public ECacheError {
public:
    using ECacheError::ECacheError;
};

// The cache's state, location and link target, read afresh.
TCacheStatus GetStatus(const TBrowser& browser);

// The English status pattern of a redirected cache, to be filled with status.Target; empty for the
// other states.
std::string RedirectionPattern(const TCacheStatus& status);

// Raises ECacheBrowserRunning when one of the program's processes runs, or when the process list
// cannot be read (then nobody can tell).
void CheckNotRunning(const TBrowser& browser);

// Raises ECacheError when HOME is unset or empty: the home whose caches a move or restore changes is
// then not known (the base folders fall back to the temporary folder, which any user can write).
void CheckHome();

// The target as typed, normalised once: expanded (absolute; a leading "~" stands for the home
// folder, kept as its text was read, see ExpandPath) without a trailing "/", except "/". Raises
// ECacheBadTarget for an empty or all-blank target ("." is the current folder) and for a relative
// target when the current folder cannot be read.
std::string NormaliseTarget(std::string_view target);

// CheckTarget, TargetHasContent and Relocate take the target as NormaliseTarget gave it and use its
// text as it is, so that it is never expanded a second time; a text NormaliseTarget cannot have
// given (relative, or ending in "/") is normalised first.

// Raises ECacheBadTarget when the normalised target is the cache, lies inside it or contains it, is
// the name of the test link beside the cache or lies inside that, or leads through /proc (whose
// links name another folder in every process). Paths compare component by component without
// regard to case, first as written, then as the system resolves them (the cache's folder and the
// target's deepest existing folder, links followed); the cache's own name is not followed, so a
// target inside an earlier relocation's target passes. The cache path is taken as discovery built
// it, never expanded again.
void CheckTarget(const TBrowser& browser, std::string_view target);

// True when the target folder holds at least one entry (hidden ones too); a missing one holds none.
bool TargetHasContent(std::string_view target);

// Replaces the cache by a symbolic link to target, after the checks, creating the target and
// proving with the test link that a link to it can be made and leads there. Every step works
// relative to the cache's folder, opened once: the home by its path, every folder below it without
// following a link. The target is also compared by device and inode with the cache, the folders
// above it and every folder the deletion meets, so that a bind mount cannot hide an overlap. The
// cache's content is deleted, never following a link nor entering another file system (a mount
// inside the cache stops the move, before anything is deleted where it can be found first); an
// earlier link is only removed. The test link then takes the cache's place by exchanging names in
// one step, so that something stands at the cache path at every moment. When the link cannot be
// put there, the emptied cache folder stays (or is made again) and the move fails; if even that
// folder cannot be made, the error says which folder to create. A link found in place not to lead
// to the target is exchanged back for the emptied folder the same way. After the target's folders
// are made, a target refused (a folder above the cache, the test link's name or a folder inside it,
// told by device and inode) takes the folders made with it.
//
// Relocate and Restore refuse when HOME is unset or empty (see CheckHome) and when the cache's
// folder is append-only or immutable (what they make there could not go again), and hold the
// cache's lock while they work: the file <cache>.vantrel-lock beside the cache, removed at the end.
// A second move or restore of the cache waits a few seconds for the first, then fails with "Another
// move or restore of this cache is running."
void Relocate(const TBrowser& browser, std::string_view target);

// Replaces the cache's link by an empty regular folder; the former target stays as it is. Works
// relative to the cache's folder, opened as for Relocate: the empty folder is made beside the link
// and exchanged with it in one step, and goes again when that fails. A failure names the folder and
// the system's reason; a leftover at the test link's name is named for the user to remove.
void Restore(const TBrowser& browser);
