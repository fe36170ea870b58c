// Discovery: turns the catalogue into the list of caches that exist for the current user. Each
// cache found is one TBrowser (the catalogue row, its location for this system, the profile and the
// cache path); TBrowserList::Scan builds the owning list in catalogue order.
#pragma once

#include "Core.Browsers.Table.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One cache found on this machine. It never changes after construction; what stands at CachePath
// is read afresh by the status operation each time.
class TBrowser {
public:
    // A program without profiles: its cache is the first present resolution of its folder patterns.
    explicit TBrowser(const TBrowserSpec& spec);
    // One profile's cache: root/profile/Cache.
    TBrowser(const TBrowserSpec& spec, std::string_view root, std::string_view profile, std::string_view qualifier);

    // The display name, with " - <profile>" and " [<qualifier>]" when they are set.
    std::string Title() const;
    // The first of the program's process names that is running, in the system's process order;
    // empty when none runs, or when the process list cannot be read.
    std::string RunningProcess() const;
    // The key on the console command line: the catalogue key, "/<profile>", "@<qualifier>".
    std::string Key() const;

    TBrowserSpec Spec;
    TOSLocation Location; // Spec's location for this build's operating system
    std::string Profile;
    std::string Qualifier;
    std::string CachePath; // a folder or a symbolic link may stand there
};

// Non-owning references into a TBrowserList.
using TBrowserArray = std::vector<TBrowser*>;

// The owning list of the caches found, in discovery order.
class TBrowserList {
public:
    // Scans the catalogue's rows for this system, in order, and returns the caches present.
    // Unreadable folders only leave programs out.
    static TBrowserList Scan();
    // The same over the given rows in place of the catalogue.
    static TBrowserList Scan(const TBrowserSpecArray& specs);

    // The cache whose key equals key (ASCII case-insensitive); otherwise every cache whose program
    // key equals it, in list order; otherwise nothing.
    TBrowserArray Find(std::string_view key) const;

    void Add(std::unique_ptr<TBrowser> browser);
    size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    TBrowser& At(size_t index) const { return *m_items.at(index); }

private:
    std::vector<std::unique_ptr<TBrowser>> m_items;
};

// The display names of the programs supported on this system, sorted without regard to case, each once.
std::vector<std::string> SupportedNames();
