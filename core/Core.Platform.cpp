/*
 * Implements the path conventions, the masked folder listing, the error texts and the process-wide
 * platform slot on top of POSIX calls. ForEachEntry opens a folder, tests each name with MatchFrom
 * and has ReadEntryAt fill the record that the callback gets. ExpandPath works on text alone,
 * apart from asking for the home or the current folder. HomeFolder takes its answer from
 * GPlatform(), so an instance put in by ExchangePlatform also decides what "~" means. The state
 * shared here is the pointer in PlatformInstance().
 */
#include "Core.Platform.h"

#include "Core.Platform.Unix.h"
#include "Core.Text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// The base class is initialised before ErrorCode, so the message is built from the parameter and
// not from the member.
EOSError::EOSError(int errorCode)
    : std::runtime_error("System error, (OS Code " + std::to_string(errorCode) + "):\n" + SystemErrorText(errorCode)),
      ErrorCode(errorCode) {}

std::string SystemErrorText(int errorCode) {
    if (errorCode == 0)
        return "An operating system call failed.";
    // The untranslated description, whatever the process locale says.
    if (const char* text = strerrordesc_np(errorCode))
        return text;
    return "Unknown error " + std::to_string(errorCode);
}

namespace {

bool IsPathSeparator(char c) {
    return c == '/' || c == '\\';
}

// Matches name against mask from the given offsets: "*" any run of bytes, "?" one character.
bool MatchFrom(std::string_view name, size_t n, std::string_view mask, size_t m) {
    while (m < mask.size()) {
        if (mask[m] == '*') {
            while (m < mask.size() && mask[m] == '*')
                ++m;
            // A mask that ends in "*" takes whatever is left of the name, also nothing. Otherwise
            // each later start is tried: "*.txt" on "a.txt" fails at offset 0 and matches at 1.
            if (m == mask.size())
                return true;
            for (size_t start = n; start <= name.size(); ++start)
                if (MatchFrom(name, start, mask, m))
                    return true;
            return false;
        }
        if (n >= name.size())
            return false;
        // NextCodePoint moves n past the whole character, so one "?" takes both bytes of a
        // two-byte letter; a malformed byte counts as one character.
        if (mask[m] == '?')
            NextCodePoint(name, n);
        else if (mask[m] == name[n])
            ++n;
        else
            return false;
        ++m;
    }
    return n == name.size();
}

} // namespace

void ForEachEntry(std::string_view folder, std::string_view mask, const TEntryFunc& entryFunc) {
    const std::string folderPath = AddTrailingSeparator(folder);
    TDirHandle dir(opendir(folderPath.c_str()));
    if (!dir)
        return;
    // The end of the listing and a read error both give null and end the loop alike.
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !MatchFrom(name, 0, mask, 0))
            continue;
        TSearchRec record;
        // Reading relative to the open descriptor stays with the folder that was opened, even if
        // its path is renamed meanwhile. An entry that cannot be read, such as one just deleted,
        // is skipped.
        if (!ReadEntryAt(dirfd(dir.get()), entry->d_name, record))
            continue;
        if (!entryFunc(folderPath + record.Name, record))
            break;
    }
}

std::string_view BaseFolderInHome(TBaseFolder kind) {
    // Every kind but bfCaches, so bfAppData too, gets the Application Support folder.
    return kind == bfCaches ? "Library/Caches" : "Library/Application Support";
}

std::string AddTrailingSeparator(std::string_view path) {
    std::string result(path);
    if (result.empty() || !IsPathSeparator(result.back()))
        result += '/';
    return result;
}

std::string RemoveTrailingSeparator(std::string_view path) {
    if (!path.empty() && IsPathSeparator(path.back()))
        path.remove_suffix(1);
    return std::string(path);
}

std::string PathFileName(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string PathFolderPart(std::string_view path) {
    const size_t last = path.find_last_of("/\\");
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExpandPath(std::string_view path) {
    // "~name" is not the home: it is treated as a relative path.
    const bool fromHome = path == "~" || (path.size() > 1 && path[0] == '~' && IsPathSeparator(path[1]));
    std::string text(fromHome ? path.substr(1) : path);
    // This runs before the home or the current folder is joined on, so a backslash in either of
    // those stays part of a folder name.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::string result;
    if (fromHome) {
        result = HomeFolder();
        // Each component below brings its own "/", so the home loses its final one; a home of "/"
        // becomes empty here.
        while (!result.empty() && result.back() == '/')
            result.pop_back();
    } else if (text.empty() || text[0] != '/') {
        std::error_code error;
        const std::string current = std::filesystem::current_path(error).string();
        if (error)
            throw EOSError(error.value());
        text = current + "/" + text;
    }
    // The components are views into text, which must not change from here on.
    std::vector<std::string_view> components;
    size_t climbs = 0; // ".." that climb into the home
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        // With nothing left to remove, ".." is dropped at the root ("/../a" gives "/a") but
        // counted below the home: "~/a/../../b" removes a, counts one climb and gives the home
        // followed by "/../b".
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
            else if (fromHome)
                ++climbs;
            continue;
        }
        components.push_back(component);
    }
    for (size_t i = 0; i < climbs; ++i)
        result += "/..";
    for (const std::string_view component : components) {
        result += '/';
        result += component;
    }
    // An empty result means the root, as for "/a/..".
    if (result.empty() || (!text.empty() && text.back() == '/'))
        result += '/';
    return result;
}

std::string HomeFolder() {
    const std::string base = GPlatform().BaseFolder(bfCaches);
    const std::string_view inHome = BaseFolderInHome(bfCaches);
    // Cutting the suffix leaves the "/" before it: "/home/u/Library/Caches" gives "/home/u/". A
    // base that does not end this way falls back to "/".
    if (base.size() > inHome.size() && base.ends_with(inHome))
        return base.substr(0, base.size() - inHome.size());
    return "/";
}

bool IsFolder(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreateFolderPath(const std::string& path, std::vector<std::string>* made) {
    if (IsFolder(path))
        return true;
    // Create each missing folder from the top down; one that exists already (or a link to one) is
    // fine, anything else in the way makes the last test fail.
    const auto make = [&](const std::string& folder) {
        if (::mkdir(folder.c_str(), 0777) == 0 && made != nullptr)
            made->push_back(folder);
    };
    // The search starts at 1 to pass over a leading "/": "/a/b" makes "/a" here and "/a/b" after
    // the loop. Folders made before a later failure stay on disk and in made.
    for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1))
        make(path.substr(0, end));
    make(path);
    return IsFolder(path);
}

namespace {

std::unique_ptr<TPlatform>& PlatformInstance() {
    static std::unique_ptr<TPlatform> g_platform;
    return g_platform;
}

} // namespace

TPlatform& GPlatform() {
    std::unique_ptr<TPlatform>& instance = PlatformInstance();
    // Neither the test nor the creation takes a lock, so the first call must be over before
    // threads share the instance.
    if (!instance)
        instance = std::make_unique<TPlatformImpl>();
    return *instance;
}

std::unique_ptr<TPlatform> ExchangePlatform(std::unique_ptr<TPlatform> platform) {
    // After the swap the parameter owns the old instance. References from earlier GPlatform()
    // calls still point to that one and die with it; passing null makes the next GPlatform()
    // create a new TPlatformImpl.
    std::swap(PlatformInstance(), platform);
    return platform;
}
