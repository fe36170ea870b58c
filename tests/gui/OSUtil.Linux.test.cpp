/*
 * Tests the operating system services behind TPlatformOSUtil: opening links and folders, the
 * accent colour, restart arguments, environment expansion, folders, file times and system figures.
 * Each test works in temporary folders and replaces the environment variables it depends on. The
 * expected folders and the colour lookup are those of macOS, while dark mode is steered through
 * GTK's theme variable. Values that differ between machines are only checked for consistency with
 * each other.
 */
#include "OSUtil.Linux.h"

#include "Core.Platform.h"
#include "RecordingOpener.h"
#include "TScopedEnv.h"
#include "TTempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tests work in the temporary folders of TTempHome.
using OSUtilLinux = TTempHome;

TEST_F(OSUtilLinux, OpenURLHandsTheLinkOverWhole) {
    TRecordingOpener opener(Outside() + "/bin");
    TPlatformOSUtil util;
    // Each link must arrive as exactly one unchanged argument, whatever spaces, quotes or leading
    // dash it holds. If a shell took part, the second link would run touch and leave a file named
    // pwned, which is looked for after the loop.
    const std::string urls[] = {
        "https://example.com/ram disk?q=\"a b\"&x='y'",
        "https://example.com/$(touch pwned);`id`|cat",
        "-n",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(util.OpenURL(url));
        EXPECT_EQ(opener.Arguments(), std::vector<std::string>{url});
    }
    EXPECT_FALSE(fs::exists("pwned"));
    // The result follows the opener's exit status: 3 means failure, although the link was still
    // handed over.
    opener.ExitWith(3);
    EXPECT_FALSE(util.OpenURL("https://example.com/"));
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{"https://example.com/"});
}

TEST_F(OSUtilLinux, OpenURLFailsWithoutAnOpener) {
    TScopedEnv env;
    // PATH names only an empty temporary folder, so no opener can be found.
    env.Set("PATH", Outside());
    EXPECT_FALSE(TPlatformOSUtil().OpenURL("https://example.com/"));
}

TEST_F(OSUtilLinux, ShowInFolderOpensTheFolderHoldingTheFile) {
    TRecordingOpener opener(Outside() + "/bin");
    EXPECT_TRUE(TPlatformOSUtil().ShowInFolder("/tmp/some folder/file.txt"));
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{"/tmp/some folder/"});
}

TEST_F(OSUtilLinux, TheAccentFollowsThePreferenceLookup) {
    TTraceList trace;
    TAccentColor accent;
    EXPECT_TRUE(TPlatformOSUtil().ReadAccentColor(accent, &trace));
    EXPECT_EQ(accent.Color, 0x007AFFu);
    EXPECT_EQ(accent.Source, asMacDefaults);
    // The trace lists the sources in the order they were tried. A preference that is not set
    // counts as value 4, which gives #007aff, so the lookup still succeeds.
    EXPECT_EQ(trace, (TTraceList{"mac-accent: needs macOS 10.14", "mac-defaults: AppleAccentColor not set",
                                 "mac-defaults: AppleAccentColor 4 #007aff"}));

    const struct {
        TPreferenceValue Value;
        bool Found;
        uint32_t Color;
        const char* LastTrace;
    } cases[] = {
        {int64_t{2}, true, 0xFFC600, "mac-defaults: AppleAccentColor 2 #ffc600"},
        {int64_t{-1}, true, 0x989898, "mac-defaults: AppleAccentColor -1 #989898"},
        {int64_t{7}, false, 0x0078D4, "default: #0078d4"},
        {std::string("blue"), false, 0x0078D4, "default: #0078d4"},
    };
    // All cases write to the same accent. A failed lookup must therefore overwrite it with the
    // default: value 7 comes right after -1 and has to give 0x0078D4, not the 0x989898 left from
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LastTrace);
        trace.clear();
        EXPECT_EQ(ReadAccentColorFrom(c.Value, accent, &trace), c.Found);
        EXPECT_EQ(accent.Color, c.Color);
        EXPECT_EQ(accent.Source, c.Found ? asMacDefaults : asDefault);
        EXPECT_EQ(accent.OnLight, TOSUtil::ShadeForFace(c.Color, false));
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), c.LastTrace);
    }
}

TEST_F(OSUtilLinux, RestartPassesOneRestartOption) {
    // Every spelling of -restart is removed regardless of case, and a single one is put in front.
    // The other arguments keep their order, and "--restart" stays because it is a different word.
    EXPECT_EQ(RestartArguments({"a", "-RESTART", "-restart", "b", "-Restart", "--restart"}),
              (std::vector<std::string>{"-restart", "a", "b", "--restart"}));
    EXPECT_EQ(RestartArguments({}), std::vector<std::string>{"-restart"});
}

TEST_F(OSUtilLinux, ExpandEnvironmentReplacesReferencesAsWritten) {
    TScopedEnv env;
    env.Set("VANTREL_X", "abc");
    TPlatformOSUtil util;
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"$VANTREL_X/y", "abc/y"},        {"$vantrel_x", "$vantrel_x"}, // case counts
        {"$VANTREL_XY", "abcY"},                                        // no word boundary
        {"${VANTREL_X}", "${VANTREL_X}"}, {"$VANTREL_X$VANTREL_X", "abcabc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(util.ExpandEnvironment(c.Text), c.Expected);
    }
}

TEST_F(OSUtilLinux, FoldersAndWritability) {
    TScopedEnv env;
    TPlatformOSUtil util;
    // A slash at the end of HOME must not lead to a double slash in the path.
    for (const char* home : {"/home/u", "/home/u/"}) {
        env.Set("HOME", home);
        EXPECT_EQ(util.GetDataPath(), "/home/u/Library/Preferences");
    }
    EXPECT_EQ(util.GetCommonPath(), "/Users/Shared/Library/Preferences");
    EXPECT_TRUE(util.IsPathWritable(Outside()));
    EXPECT_TRUE(fs::is_empty(Outside())); // the probe is gone again
    EXPECT_FALSE(util.IsPathWritable(Outside() + "/missing"));
}

TEST_F(OSUtilLinux, FileInfoGivesLocalTimesAndSize) {
    TScopedEnv env;
    env.Set("TZ", "UTC");
    // Makes the C library read TZ again; localtime_r is not obliged to notice the change by
    // itself.
    tzset();
    const std::string file = Outside() + "/f";
    std::ofstream(file) << "abc";
    const timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimes(file.c_str(), times), 0);
    TPlatformOSUtil util;
    TDateTime created = 0, modified = 0;
    uint64_t size = 0;
    ASSERT_TRUE(util.GetFileInfo(file, created, modified, size));
    EXPECT_EQ(size, 3u);
    // 1700000000 seconds are about 19675.926 days, so the result is near 45244.926. The tolerance
    // allows for rounding in the floating-point day number.
    EXPECT_NEAR(modified, 25569 + 1700000000 / 86400.0, 1e-9); // 1970-01-01 is day 25569
    // utimes sets only the access and modification times, so the creation time can only be given a
    // lower bound.
    EXPECT_GT(created, 45000.0);
    EXPECT_FALSE(util.GetFileInfo(Outside() + "/missing", created, modified, size));
    EXPECT_DOUBLE_EQ(LocalDateTime(0), 25569.0);
    // -2209161600 seconds are exactly -25569 days, which leads back to day zero.
    EXPECT_DOUBLE_EQ(LocalDateTime(-2209161600), 0.0); // 1899-12-30
    // POSIX reverses the sign in TZ: "UTC-2" lies two hours east of UTC, so the epoch falls at
    // 02:00 local time.
    env.Set("TZ", "UTC-2");
    tzset();
    EXPECT_DOUBLE_EQ(LocalDateTime(0), 25569 + 2 / 24.0);
}

TEST_F(OSUtilLinux, SystemFiguresAreConsistent) {
    TPlatformOSUtil util;
    uint64_t freeBytes = 1, totalBytes = 2;
    ASSERT_TRUE(util.GetDiskSpace("/", freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    // Known values go in so that the sum below shows whether the failed call wrote to either of
    // them.
    freeBytes = 1;
    totalBytes = 2;
    EXPECT_FALSE(util.GetDiskSpace("/no/such/folder", freeBytes, totalBytes));
    EXPECT_EQ(freeBytes + totalBytes, 3u); // untouched
    ASSERT_TRUE(util.GetMemoryInfo(freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_FALSE(util.GetUserName().empty());
    EXPECT_FALSE(util.GetCompName().empty());
    EXPECT_EQ(util.GetSmallIconSize().Width, util.GetSmallIconSize().Height);
    EXPECT_GT(util.GetSmallIconSize().Width, 0);
    const int32_t weekStart = util.GetDefaultWeekStart();
    EXPECT_TRUE(weekStart >= 1 && weekStart <= 7) << weekStart;
    EXPECT_EQ(util.IsUserAdmin(), geteuid() == 0);
}

TEST_F(OSUtilLinux, DarkModeFollowsTheTheme) {
    TScopedEnv env;
    TPlatformOSUtil util;
    env.Set("GTK_THEME", "Adwaita:dark");
    EXPECT_TRUE(util.IsSystemDarkMode());
    // The same object must now give the other answer, so the theme may not be remembered from the
    // first call.
    env.Set("GTK_THEME", "Adwaita");
    EXPECT_FALSE(util.IsSystemDarkMode());
    EXPECT_FALSE(util.IsAppDarkMode()); // no display: the toolkit's light default
    EXPECT_FALSE(util.PlaySound("/no/such/sound.oga"));
    // Repeated calls return the same object.
    EXPECT_EQ(&GOSUtil(), &GOSUtil());
}

} // namespace
