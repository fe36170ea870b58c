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

// target expanded (absolute, "~" for the home folder) without a trailing separator, except "/".
// Raises ECacheBadTarget for a relative target when the current folder cannot be read.
std::string NormaliseTarget(std::string_view target);

// Raises ECacheBadTarget when the normalised target is the cache, lies inside it or contains it, or
// is the name of the test link beside the cache. Paths compare component by component without
// regard to case, first as written, then as the system resolves them (the cache's folder and the
// target's deepest existing folder, links followed); the cache's own name is not followed, so a
// target inside an earlier relocation's target passes.
void CheckTarget(const TBrowser& browser, std::string_view target);

// True when the target folder holds at least one entry (hidden ones too); a missing one holds none.
bool TargetHasContent(std::string_view target);

// Replaces the cache by a symbolic link to target, after the checks, creating the target and
// proving that a link can be made. Every step works relative to the cache's folder, opened once
// without following a link below the base folder. The cache's content is deleted, never following
// a link nor entering another file system (a mount inside the cache stops the move, before anything
// is deleted where it can be found first); an earlier link is only removed. When the link cannot be
// made, or does not lead to the target, an empty cache folder is put back and the move fails.
void Relocate(const TBrowser& browser, std::string_view target);

// Replaces the cache's link by an empty regular folder; the former target stays as it is.
void Restore(const TBrowser& browser);
