/*
 * Checks the path helpers, the system error type and the folder functions that callers use without
 * a platform object. The path tests compare plain strings, with the home and current folder filled
 * in at run time. The folder tests build real entries under Outside(), walk them with ForEachEntry
 * and gather in the callback what it reports, or create folders and look at the result.
 */
#include "Core.Platform.h"

#include "TTempHome.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

std::string CurrentFolder() {
    return std::filesystem::current_path().string();
}

TEST(CorePlatform, PathConventionsTreatBackslashAsSeparator) {
    EXPECT_EQ(AddTrailingSeparator(""), "/");
    EXPECT_EQ(AddTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(AddTrailingSeparator("/a/"), "/a/");
    // A backslash at the end already counts as a separator, so no slash is added.
    EXPECT_EQ(AddTrailingSeparator("a\\"), "a\\");
    // One separator is removed per call, not the whole run.
    EXPECT_EQ(RemoveTrailingSeparator("/a//"), "/a/");
    EXPECT_EQ(RemoveTrailingSeparator("/a\\"), "/a");
    // The root becomes an empty string, and AddTrailingSeparator turns that back into "/".
    EXPECT_EQ(RemoveTrailingSeparator("/"), "");
    EXPECT_EQ(PathFileName("/a/b\\c"), "c");
    EXPECT_EQ(PathFileName("name"), "name");
    // The separator stays with the folder part, so folder part and file name joined give the input
    // again: "/a/b\" + "c".
    EXPECT_EQ(PathFolderPart("/a/b\\c"), "/a/b\\");
    EXPECT_EQ(PathFolderPart("name"), "");
}

struct TExpandCase {
    const char* Input;
    std::string Expected; // "~" stands for $HOME, "." for the current folder
};

// TTempHome is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second fixture base.
class CorePlatformExpand : public TTempHome, public ::testing::WithParamInterface<TExpandCase> {};

TEST_P(CorePlatformExpand, ExpandsToAnAbsolutePath) {
    std::string expected = GetParam().Expected;
    // One leading character is replaced: "~/x/y" becomes Home() + "/x/y", and "./~other" becomes
    // the current folder + "/~other". Expectations that start with "/" are used as they stand.
    if (expected.starts_with("~"))
        expected = Home() + expected.substr(1);
    else if (expected.starts_with("."))
        expected = CurrentFolder() + expected.substr(1);
    EXPECT_EQ(ExpandPath(GetParam().Input), expected);
}

// A ".." at the root has nowhere to go and vanishes. Below the home it is kept once the typed
// names are used up: in "~/a/../../b/" the first ".." cancels a and the second remains, giving
// "~/../b/". "~other" is an ordinary relative name, because the tilde means the home just when it
// stands alone or before a separator.
const TExpandCase kExpandCases[] = {
    {"/a/b", "/a/b"},
    {"/a//b///c/", "/a/b/c/"},
    {"/a/./b/../c", "/a/c"},
    {"/../..", "/"},
    {"\\a\\b\\", "/a/b/"},
    {"~", "~"},
    {"~/ram/x", "~/ram/x"},
    {"~other", "./~other"},
    {"rel/x", "./rel/x"},
    {"", "./"},
    {"/a/b/..", "/a"},
    // The home stands as it is; the rest as typed is cleaned, and a ".." into the home stays.
    {"~\\x\\.\\y", "~/x/y"},
    {"~/../x", "~/../x"},
    {"~/a/../../b/", "~/../b/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CorePlatformExpand, ::testing::ValuesIn(kExpandCases));

TEST(CorePlatform, OperatingSystemErrorCarriesTheSystemText) {
    EXPECT_STREQ(EOSError(17).what(), "System error, (OS Code 17):\nFile exists");
    EXPECT_EQ(EOSError(13).ErrorCode, 13);
    // Code 0 names no error, so a general sentence takes the place of the system's text.
    EXPECT_STREQ(EOSError(0).what(), "System error, (OS Code 0):\nAn operating system call failed.");
}

class CorePlatformFolders : public TTempHome {};

TEST_F(CorePlatformFolders, ForEachEntryReportsEveryKindOfEntryAsItself) {
    const std::string folder = Outside() + "/list";
    WriteFile(folder + "/a.txt", "12345");
    WriteFile(folder + "/.hidden");
    WriteFile(folder + "/..twodots");
    WriteFile(folder + "/readonly");
    chmod((folder + "/readonly").c_str(), 0444);
    MakeFolder(folder + "/sub");
    // The relative targets "sub" and "a.txt" count from the folder that holds the links.
    MakeLink(folder + "/to-sub", "sub");
    MakeLink(folder + "/to-file", "a.txt");
    MakeLink(folder + "/dangling", "missing");
    mkfifo((folder + "/fifo").c_str(), 0644);

    std::map<std::string, TSearchRec> seen;
    ForEachEntry(folder, "*", [&](const std::string& path, const TSearchRec& entry) {
        EXPECT_EQ(path, folder + "/" + entry.Name);
        seen[entry.Name] = entry;
        return true;
    });
    // A link to a folder carries the directory flag as well as the link flag, so callers that want
    // real folders must test both. A single leading dot hides an entry, yet "..twodots" is not
    // hidden.
    const std::map<std::string, int32_t> expected = {
        {"a.txt", kAttrArchive},
        {".hidden", kAttrArchive | kAttrHidden},
        {"..twodots", kAttrArchive},
        {"readonly", kAttrArchive | kAttrReadOnly},
        {"sub", kAttrArchive | kAttrDirectory},
        {"to-sub", kAttrArchive | kAttrDirectory | kAttrSymLink},
        {"to-file", kAttrArchive | kAttrSymLink},
        {"dangling", kAttrArchive | kAttrSymLink},
        {"fifo", kAttrArchive | kAttrSysFile},
    };
    // Must come before the loop: seen[name] would quietly insert an empty record for a missing
    // entry. The exact count also shows that "." and ".." are not reported.
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [name, attributes] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(seen[name].Attr, attributes);
    }
    EXPECT_EQ(seen["a.txt"].Size, 5);
}

TEST_F(CorePlatformFolders, ForEachEntryMatchesTheMaskWholeAndCaseSensitively) {
    const std::string folder = Outside() + "/masks";
    for (const char* name : {"a.txt", "b.TXT", "\xC3\xA9.bin", "ab.bin", "DuckDuckGo.123", "DuckDuckGo"})
        WriteFile(folder + "/" + name);
    // Returns the names a mask finds as a set, since the order of a folder listing is not fixed.
    const auto matches = [&](const char* mask) {
        std::set<std::string> names;
        ForEachEntry(folder + "/", mask, [&](const std::string&, const TSearchRec& entry) {
            names.insert(entry.Name);
            return true;
        });
        return names;
    };
    EXPECT_EQ(matches("*.txt"), std::set<std::string>{"a.txt"});
    // "?" stands for one character, not one byte: the first letter of the match takes two bytes in
    // UTF-8, while "ab.bin" has one character too many.
    EXPECT_EQ(matches("?.bin"), std::set<std::string>{"\xC3\xA9.bin"});
    // The dot in the mask must be present in the name, so the entry without one is left out.
    EXPECT_EQ(matches("DuckDuckGo.*"), std::set<std::string>{"DuckDuckGo.123"});
    EXPECT_EQ(matches("a.TXT"), std::set<std::string>{});
    EXPECT_EQ(matches("ab.bin"), std::set<std::string>{"ab.bin"});
    EXPECT_EQ(matches("*").size(), 6u);
}

TEST_F(CorePlatformFolders, ForEachEntryStopsWhenAskedAndPassesErrorsOn) {
    const std::string folder = Outside() + "/stop";
    WriteFile(folder + "/one");
    WriteFile(folder + "/two");
    int calls = 0;
    // There are two files, so a walk that ignored the false would make a second call.
    ForEachEntry(folder, "*", [&](const std::string&, const TSearchRec&) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(ForEachEntry(folder, "*",
                              [](const std::string&, const TSearchRec&) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    calls = 0;
    // Neither a missing folder nor a file in place of a folder throws; the callback is just not
    // called.
    ForEachEntry(
        Outside() + "/missing", "*", [&](const std::string&, const TSearchRec&) { return ++calls, true; });
    ForEachEntry(folder + "/one", "*", [&](const std::string&, const TSearchRec&) { return ++calls, true; });
    EXPECT_EQ(calls, 0);
}

TEST_F(CorePlatformFolders, CreateFolderPathMakesMissingParentsAndRefusesAFile) {
    const std::string deep = Outside() + "/a/b/c";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(IsFolder(deep));
    // A folder that is already there counts as success, so callers need not check first.
    EXPECT_TRUE(CreateFolderPath(deep));
    WriteFile(Outside() + "/file");
    EXPECT_FALSE(CreateFolderPath(Outside() + "/file"));
    // A file in the middle of the path stops the creation as well.
    EXPECT_FALSE(CreateFolderPath(Outside() + "/file/below"));
    MakeLink(Outside() + "/link", deep);
    // A link that leads to a folder is accepted as one.
    EXPECT_TRUE(CreateFolderPath(Outside() + "/link"));
}

} // namespace
