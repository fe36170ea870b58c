/*
 * Checks the table that BrowserSpecs() returns, first as a whole and then row by row. The
 * whole-table tests count rows, keys and icons and hold every row's macOS column to a few common
 * rules. The last test looks up single rows by key through Row() and compares their process names,
 * base folders and cache folders per system. Nothing here touches the file system or changes the
 * table.
 */
#include "Core.Browsers.Table.h"

#include "BrowserRows.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using TNames = std::vector<std::string>;

TEST(CoreBrowsersTable, IsBuiltOnceWithUniqueKeys) {
    const TBrowserSpecArray& specs = BrowserSpecs();
    // Comparing addresses, not contents, shows that a second call hands out the same array instead
    // of building an equal one.
    EXPECT_EQ(&specs, &BrowserSpecs());
    ASSERT_EQ(specs.size(), 34u);
    EXPECT_EQ(specs.front().Key, "opera");
    EXPECT_EQ(specs.back().Key, "chromium");
    std::set<std::string> keys;
    std::set<std::string> icons;
    for (const TBrowserSpec& spec : specs) {
        keys.insert(spec.Key);
        icons.insert(spec.IconName);
    }
    EXPECT_EQ(keys.size(), 34u);
    // Unlike keys, icons may repeat: 34 rows use 27 names, and the four edge rows sharing one icon
    // account for three of the seven repeats.
    EXPECT_EQ(icons.size(), 27u);
    for (const char* edge : {"edge", "edge-beta", "edge-canary", "edge-dev"})
        EXPECT_EQ(Row(edge).IconName, "msedge");
}

TEST(CoreBrowsersTable, MacColumnCoversTwentyFiveRowsWithoutProfiles) {
    std::set<std::string> unsupported;
    for (const TBrowserSpec& spec : BrowserSpecs()) {
        const TOSLocation& mac = spec.Locations.at(poMacOS);
        EXPECT_FALSE(mac.HasProfiles) << spec.Key;
        // An empty process list marks a row as unsupported on macOS, and then it may name no
        // folder either.
        if (mac.Processes.empty()) {
            unsupported.insert(spec.Key);
            EXPECT_TRUE(mac.Folders.empty()) << spec.Key;
        } else {
            ASSERT_EQ(mac.Folders.size(), 1u) << spec.Key;
            // macOS folders are literal paths with forward slashes, so they hold no wildcard and
            // no backslash.
            EXPECT_EQ(mac.Folders[0].find_first_of("*?\\"), std::string::npos) << spec.Key;
        }
    }
    // Nine unsupported keys leave 34 - 9 = 25 supported rows.
    EXPECT_EQ(unsupported, (std::set<std::string>{"dragon", "maxthon", "cent", "iron", "discord", "teams", "slack",
                                                  "mercury", "code"}));
}

TEST(CoreBrowsersTable, RowsCarryTheirThreeColumns) {
    const TBrowserSpec& chrome = Row("chrome");
    EXPECT_EQ(chrome.IconName, "chrome");
    EXPECT_EQ(chrome.Name, "Google Chrome");
    EXPECT_EQ(chrome.Locations[poMacOS].Processes, TNames{"Google Chrome"});
    EXPECT_EQ(chrome.Locations[poMacOS].Base, bfCaches);
    EXPECT_EQ(chrome.Locations[poMacOS].Folders, TNames{"Google/Chrome"});
    EXPECT_EQ(chrome.Locations[poWindows].Folders, TNames{"Google\\Chrome\\User Data"});
    EXPECT_TRUE(chrome.Locations[poWindows].HasProfiles);
    EXPECT_EQ(chrome.Locations[poLinux].Processes, TNames{"chrome"});

    const TBrowserSpec& telegram = Row("telegram");
    EXPECT_EQ(telegram.Locations[poMacOS].Base, bfAppSupport);
    EXPECT_EQ(telegram.Locations[poMacOS].Folders, TNames{"Telegram Desktop/tdata/user_data"});
    EXPECT_EQ(telegram.Locations[poLinux].Base, bfAppData);
    EXPECT_EQ(telegram.Locations[poLinux].Processes, (TNames{"Telegram", "telegram-desktop"}));

    // This row also names the process of the brave row, so a running Brave Browser counts for
    // both.
    EXPECT_EQ(Row("brave-origin").Locations[poMacOS].Processes, (TNames{"Brave Origin", "Brave Browser"}));
    EXPECT_EQ(Row("brave").Locations[poMacOS].Processes, TNames{"Brave Browser"});
    EXPECT_EQ(Row("opera-gx").Locations[poMacOS].Processes, Row("opera").Locations[poMacOS].Processes);
    EXPECT_EQ(Row("steam").Locations[poWindows].Folders,
              (TNames{"Steam\\htmlcache\\Default\\Cache", "Steam\\HtmlCache\\Cache"}));
    EXPECT_EQ(Row("steam").Locations[poMacOS].Processes, TNames{"steam_osx"});
    EXPECT_TRUE(Row("chromium").Locations[poWindows].Processes.empty());
    EXPECT_TRUE(Row("chromium").Locations[poLinux].HasProfiles);
    EXPECT_EQ(Row("duckduckgo").Locations[poWindows].Folders,
              TNames{"Packages\\DuckDuckGo.*\\LocalState\\EBWebView\\Default\\Cache"});
    EXPECT_TRUE(Row("duckduckgo").Locations[poLinux].Processes.empty());
}

} // namespace
