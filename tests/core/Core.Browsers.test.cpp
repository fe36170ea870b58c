/*
 * Tests how browser rows become TBrowser objects with a cache path, and how a TBrowserList
 * collects and finds them. The tests lay out folders, files and links in a temporary home, then
 * let TBrowser resolve a row's folder patterns or let TBrowserList::Scan() list the caches that
 * are present. TestSpec() supplies rows with folder patterns of the test's choice, and the two
 * Keys() helpers reduce a list or a search result to its keys for comparison. The remaining tests
 * cover titles, keys, lookup, running processes and the supported names.
 */
#include "Core.Browsers.h"

#include "BrowserRows.h"
#include "TTempHome.h"

namespace {

std::vector<std::string> Keys(const TBrowserList& list) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < list.Count(); ++i)
        keys.push_back(list.At(i).Key());
    return keys;
}

std::vector<std::string> Keys(const TBrowserArray& found) {
    std::vector<std::string> keys;
    for (const TBrowser* browser : found)
        keys.push_back(browser->Key());
    return keys;
}

// A row for this system with the given folder patterns and profiles.
TBrowserSpec TestSpec(std::vector<std::string> folders, bool hasProfiles = false) {
    // Starting from the chrome row keeps its key, processes and base folder, so test patterns
    // resolve below Caches() and the resulting keys begin with "chrome".
    TBrowserSpec spec = Row("chrome");
    spec.Locations[kBuildOS].Folders = std::move(folders);
    spec.Locations[kBuildOS].HasProfiles = hasProfiles;
    return spec;
}

class CoreBrowsers : public TTempHome {};

TEST_F(CoreBrowsers, ScanListsPresentCachesInCatalogueOrder) {
    // The folders are made in another order than the expected list, so the result can only match
    // if the scan follows the table.
    MakeFolder(Caches() + "/Google/Chrome");
    MakeFolder(AppSupport() + "/Telegram Desktop/tdata/user_data");
    MakeFolder(Caches() + "/Firefox/Profiles");
    MakeLink(Caches() + "/com.operasoftware.Opera", Outside() + "/gone"); // dangling: still listed
    MakeFolder(Outside() + "/vivaldi");
    MakeLink(Caches() + "/Vivaldi", Outside() + "/vivaldi"); // link to a folder
    WriteFile(Caches() + "/Steam");                          // a file: left out
    WriteFile(Outside() + "/file");
    MakeLink(Caches() + "/Chromium", Outside() + "/file"); // link to a file: left out
    MakeFolder(AppSupport() + "/Discord/Cache");           // no macOS location
    const TBrowserList list = TBrowserList::Scan();
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"opera", "firefox", "chrome", "vivaldi", "telegram"}));
    const TBrowser& chrome = list.At(2);
    EXPECT_EQ(chrome.CachePath, Caches() + "/Google/Chrome");
    EXPECT_EQ(chrome.Spec.Key, "chrome");
    EXPECT_EQ(chrome.Location.Processes, std::vector<std::string>{"Google Chrome"});
    EXPECT_EQ(chrome.Profile, "");
    EXPECT_EQ(chrome.Title(), "Google Chrome");
    EXPECT_EQ(list.At(4).CachePath, AppSupport() + "/Telegram Desktop/tdata/user_data");
}

TEST_F(CoreBrowsers, ScanOfAnEmptyHomeFindsNothing) {
    EXPECT_TRUE(TBrowserList::Scan().Empty());
}

TEST_F(CoreBrowsers, PatternsResolveWildcardsAndFallBackInOrder) {
    MakeFolder(Caches() + "/Packages/Other.1/Cache");
    MakeFolder(Caches() + "/Packages/Vendor.1/Cache");
    MakeFolder(Caches() + "/Packages/Vendor.2/Cache");
    WriteFile(Caches() + "/Packages/Vendor.file");
    // The pattern's backslashes work as separators here too. Vendor.file matches the wildcard but
    // has no Cache below it, and either of the two vendor folders may win, since the order of a
    // directory listing is not fixed.
    const TBrowser wildcard(TestSpec({"Packages\\Vendor.*\\Cache"}));
    EXPECT_TRUE(wildcard.CachePath == Caches() + "/Packages/Vendor.1/Cache" ||
                wildcard.CachePath == Caches() + "/Packages/Vendor.2/Cache")
        << wildcard.CachePath;

    MakeFolder(Caches() + "/Second");
    EXPECT_EQ(TBrowser(TestSpec({"First/Cache", "Second"})).CachePath, Caches() + "/Second");
    EXPECT_EQ(TBrowser(TestSpec({"Nothing.*/Cache", "Second"})).CachePath, Caches() + "/Second");
    EXPECT_EQ(TBrowser(TestSpec({"Second", "Third"})).CachePath, Caches() + "/Second");
    // None present: the last pattern's resolution.
    EXPECT_EQ(TBrowser(TestSpec({"Second/x", "Third//y/"})).CachePath, Caches() + "/Third/y");
    // A pattern that resolves to a present folder wins at once, so the unmatched wildcard after it
    // does not clear the path.
    EXPECT_EQ(TBrowser(TestSpec({"Second", "Missing.*"})).CachePath, Caches() + "/Second");
    // With no match there is no name to put in place of the wildcard, so the path stays empty,
    // whereas a literal pattern still yields the path where the cache would be.
    EXPECT_EQ(TBrowser(TestSpec({"Missing.*"})).CachePath, "");
}

TEST_F(CoreBrowsers, ProfilesGiveOneCacheEachExceptTheSystemProfile) {
    const std::string root = Caches() + "/Profiled";
    MakeFolder(root + "/Default/Cache");
    MakeFolder(root + "/Profile 1/Cache");
    MakeFolder(root + "/No Cache/Other");
    // The odd capitals show that the system profile is recognised whatever its case.
    MakeFolder(root + "/system PROFILE/Cache");
    MakeFolder(Outside() + "/moved");
    MakeLink(root + "/Linked/Cache", Outside() + "/moved-away"); // dangling cache link: present
    WriteFile(root + "/file");
    const TBrowserList list = TBrowserList::Scan({TestSpec({"Profiled"}, true)});
    std::vector<std::string> keys = Keys(list);
    // Profiles come in the order of the directory listing, so the keys are sorted before they are
    // compared.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"chrome/Default", "chrome/Linked", "chrome/Profile 1"}));
    for (size_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.At(i).CachePath, root + "/" + list.At(i).Profile + "/Cache");
    EXPECT_TRUE(TBrowserList::Scan({TestSpec({"Missing"}, true)}).Empty());
}

TEST_F(CoreBrowsers, TitleAndKeyNameProfileAndQualifier) {
    const TBrowser plain(Row("chrome"));
    EXPECT_EQ(plain.Title(), "Google Chrome");
    EXPECT_EQ(plain.Key(), "chrome");
    // The root is given with a trailing slash here and without one below; the cache path must not
    // end up with a doubled separator.
    const TBrowser profile(Row("chrome"), "/root/", "Default", "");
    EXPECT_EQ(profile.Title(), "Google Chrome - Default");
    EXPECT_EQ(profile.Key(), "chrome/Default");
    EXPECT_EQ(profile.CachePath, "/root/Default/Cache");
    // The fourth argument is the qualifier: it follows the profile in brackets in the title and
    // after "@" in the key, and adds nothing when empty.
    const TBrowser qualified(Row("chrome"), "/root", "Default", "work");
    EXPECT_EQ(qualified.Title(), "Google Chrome - Default [work]");
    EXPECT_EQ(qualified.Key(), "chrome/Default@work");
}

TEST_F(CoreBrowsers, FindPrefersTheWholeKeyThenTheProgramKey) {
    TBrowserList list;
    list.Add(std::make_unique<TBrowser>(Row("firefox")));
    list.Add(std::make_unique<TBrowser>(Row("chrome"), "/root", "Default", ""));
    list.Add(std::make_unique<TBrowser>(Row("chrome"), "/root", "Profile 1", ""));
    // Lookup ignores case, for whole keys as well as for the profile part further down.
    EXPECT_EQ(Keys(list.Find("FIREFOX")), std::vector<std::string>{"firefox"});
    // No entry has the whole key "chrome", so the search falls back to the program key and returns
    // both profiles in list order.
    EXPECT_EQ(Keys(list.Find("chrome")), (std::vector<std::string>{"chrome/Default", "chrome/Profile 1"}));
    EXPECT_EQ(Keys(list.Find("chrome/profile 1")), std::vector<std::string>{"chrome/Profile 1"});
    // A key with an unknown profile does not fall back to the program, or a mistyped profile would
    // select every profile of it.
    EXPECT_TRUE(list.Find("chrome/Other").empty());
    EXPECT_TRUE(list.Find("").empty());
}

TEST_F(CoreBrowsers, RunningProcessCountsForEveryRowThatNamesIt) {
    TFakeProcess brave("Brave Browser");
    EXPECT_EQ(TBrowser(Row("brave")).RunningProcess(), "Brave Browser");
    EXPECT_EQ(TBrowser(Row("brave-origin")).RunningProcess(), "Brave Browser");
    EXPECT_EQ(TBrowser(Row("chrome")).RunningProcess(), "");
}

TEST(CoreBrowsersNames, SupportedNamesAreSortedAndUnique) {
    // These 25 names belong to the 25 rows that have a macOS location.
    EXPECT_EQ(SupportedNames(),
              (std::vector<std::string>{"Arc",           "Brave",      "Brave Origin",    "Chrome Beta",
                                        "Chrome Canary", "Chrome Dev", "Chromium",        "DuckDuckGo",
                                        "Edge",          "Edge Beta",  "Edge Canary",     "Edge Dev",
                                        "Google Chrome", "LibreWolf",  "Mozilla Firefox", "Mozilla Thunderbird",
                                        "Opera",         "Opera GX",   "Pale Moon",       "Steam",
                                        "Telegram",      "Ulaa",       "Vivaldi",         "Waterfox",
                                        "Yandex Browser"}));
}

} // namespace
