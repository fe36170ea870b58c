#include "Core.Browsers.h"

#include "Core.Text.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool LessAsciiNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// A folder, a link to a folder, or a link whose target cannot be reached (missing or unreadable):
// a cache whose target folder has gone is still listed.
bool IsPresent(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        return true;
    if (!S_ISLNK(status.st_mode))
        return false;
    struct stat target;
    return stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode);
}

// Full paths of the entries of folder matching mask that are folders or links to folders, in
// listing order.
std::vector<std::string> ListSubfolders(const std::string& folder, std::string_view mask) {
    std::vector<std::string> result;
    ForEachEntry(folder, mask, [&](const std::string& path, const TSearchRec& entry) {
        if ((entry.Attr & kAttrDirectory) != 0)
            result.push_back(path);
        return true;
    });
    return result;
}

// base followed by the components of pattern; a wildcard component takes the first matching
// sub-folder in listing order, and none makes the whole result empty.
std::string ResolvePattern(const std::string& base, std::string_view pattern) {
    std::string result = base;
    size_t start = 0;
    while (start <= pattern.size()) {
        const size_t end = std::min(pattern.find_first_of("/\\", start), pattern.size());
        const std::string_view component = pattern.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        if (component.find_first_of("*?") != std::string_view::npos) {
            const std::vector<std::string> matches = ListSubfolders(result, component);
            if (matches.empty())
                return {};
            result = matches.front();
        } else {
            // Joined with "/" alone: a "\\" in the home's text is part of a name, not a separator.
            result += (result.ends_with('/') ? "" : "/") + std::string(component);
        }
    }
    return result;
}

// The first resolution of location's patterns that is present, else the last one's.
std::string FindDataFolder(const TOSLocation& location) {
    const std::string base = GPlatform().BaseFolder(location.Base);
    std::string result;
    for (const std::string& pattern : location.Folders) {
        result = ResolvePattern(base, pattern);
        if (IsPresent(result))
            break;
    }
    return result;
}

// One cache for each profile sub-folder of root that holds a present "Cache", except the system
// profile.
void AddProfiles(TBrowserList& list, const TBrowserSpec& spec, const std::string& root) {
    if (!IsFolder(root))
        return;
    for (const std::string& folder : ListSubfolders(root, "*")) {
        if (!IsPresent(folder + "/Cache"))
            continue;
        const std::string profile = folder.substr(folder.rfind('/') + 1);
        if (EqualsAsciiNoCase(profile, "System Profile"))
            continue;
        list.Add(std::make_unique<TBrowser>(spec, root, profile, ""));
    }
}

} // namespace

TBrowser::TBrowser(const TBrowserSpec& spec)
    : Spec(spec), Location(spec.Locations.at(kBuildOS)), CachePath(FindDataFolder(Location)) {}

TBrowser::TBrowser(const TBrowserSpec& spec, std::string_view root, std::string_view profile,
                   std::string_view qualifier)
    : Spec(spec), Location(spec.Locations.at(kBuildOS)), Profile(profile), Qualifier(qualifier),
      CachePath(std::string(root) + (root.ends_with('/') ? "" : "/") + std::string(profile) + "/Cache") {}

std::string TBrowser::Title() const {
    std::string title = Spec.Name;
    if (!Profile.empty())
        title = FormatPattern("%s - %s", {Spec.Name, Profile});
    if (!Qualifier.empty())
        title += FormatPattern(" [%s]", {Qualifier});
    return title;
}

std::string TBrowser::RunningProcess() const {
    try {
        return GPlatform().FindProcess(Location.Processes);
    } catch (const EPlatformError&) {
        // Shown as not running; CheckNotRunning refuses a change in that case.
        return {};
    }
}

std::string TBrowser::Key() const {
    std::string key = Spec.Key;
    if (!Profile.empty())
        key += "/" + Profile;
    if (!Qualifier.empty())
        key += "@" + Qualifier;
    return key;
}

TBrowserList TBrowserList::Scan() {
    return Scan(BrowserSpecs());
}

TBrowserList TBrowserList::Scan(const TBrowserSpecArray& specs) {
    TBrowserList list;
    for (const TBrowserSpec& spec : specs) {
        const TOSLocation& location = spec.Locations.at(kBuildOS);
        if (location.Processes.empty())
            continue;
        if (location.HasProfiles) {
            const std::string root = FindDataFolder(location);
            if (!root.empty())
                AddProfiles(list, spec, root);
            continue;
        }
        auto browser = std::make_unique<TBrowser>(spec);
        if (IsPresent(browser->CachePath))
            list.Add(std::move(browser));
    }
    return list;
}

TBrowserArray TBrowserList::Find(std::string_view key) const {
    for (const auto& browser : m_items)
        if (EqualsAsciiNoCase(browser->Key(), key))
            return {browser.get()};
    TBrowserArray found;
    for (const auto& browser : m_items)
        if (EqualsAsciiNoCase(browser->Spec.Key, key))
            found.push_back(browser.get());
    return found;
}

void TBrowserList::Add(std::unique_ptr<TBrowser> browser) {
    m_items.push_back(std::move(browser));
}

std::vector<std::string> SupportedNames() {
    std::vector<std::string> names;
    for (const TBrowserSpec& spec : BrowserSpecs()) {
        if (spec.Locations.at(kBuildOS).Processes.empty())
            continue;
        const auto at = std::lower_bound(names.begin(), names.end(), spec.Name, LessAsciiNoCase);
        if (at == names.end() || !EqualsAsciiNoCase(*at, spec.Name))
            names.insert(at, spec.Name);
    }
    return names;
}
