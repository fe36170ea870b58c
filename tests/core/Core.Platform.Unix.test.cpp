/*
 * Runs the Unix platform object against real files, links and processes and compares what it
 * returns or leaves on disk. Tests that need entries make them under Outside() first, then call
 * GPlatform() and look at the outcome. Path comparison is driven by a table, the tree-size tests
 * share one prepared tree, and the process tests start helpers and search for them by name. Where
 * permissions matter, the call sits in a lambda passed to RunUnprivileged, which hands its
 * findings back as one string to compare.
 */
#include "Core.Platform.Unix.h"

#include "Platform.Proc.h"
#include "TTempHome.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

class CorePlatformUnix : public TTempHome {
protected:
    TPlatform& Platform() { return GPlatform(); }
};

TEST_F(CorePlatformUnix, BaseFoldersLieInTheHomeLibrary) {
    EXPECT_EQ(Platform().BaseFolder(bfCaches), Caches());
    EXPECT_EQ(Platform().BaseFolder(bfAppSupport), AppSupport());
    EXPECT_EQ(Platform().BaseFolder(bfAppData), AppSupport());
}

TEST_F(CorePlatformUnix, IsLinkLooksAtTheEntryItself) {
    MakeFolder(Outside() + "/folder");
    MakeLink(Outside() + "/link", Outside() + "/folder");
    MakeLink(Outside() + "/dangling", Outside() + "/missing");
    EXPECT_TRUE(Platform().IsLink(Outside() + "/link"));
    // The system resolves "link/" to the folder behind the link, so an lstat of this spelling
    // would see a folder. The trailing slash has to go before the check.
    EXPECT_TRUE(Platform().IsLink(Outside() + "/link/"));
    // A check that followed the link would find nothing here and answer false.
    EXPECT_TRUE(Platform().IsLink(Outside() + "/dangling"));
    EXPECT_FALSE(Platform().IsLink(Outside() + "/folder"));
    EXPECT_FALSE(Platform().IsLink(Outside() + "/missing"));
    EXPECT_FALSE(Platform().IsLink(""));
}

TEST_F(CorePlatformUnix, ReadLinkGivesAnAbsoluteTarget) {
    MakeFolder(Outside() + "/a/b");
    MakeLink(Outside() + "/a/b/relative", "../x");
    MakeLink(Outside() + "/a/b/absolute", "/somewhere/else");
    // Starts with text in it, so that a call that leaves the output alone shows up.
    std::string target = "stale";
    EXPECT_TRUE(Platform().ReadLink(Outside() + "/a/b/relative/", target));
    // The relative target counts from the folder that holds the link: /a/b plus ../x gives /a/x.
    // Nothing exists at that path, so the target need not be there for the call to succeed.
    EXPECT_EQ(target, Outside() + "/a/x");
    EXPECT_TRUE(Platform().ReadLink(Outside() + "/a/b/absolute", target));
    EXPECT_EQ(target, "/somewhere/else");
    EXPECT_FALSE(Platform().ReadLink(Outside() + "/a/b", target));
    // Failure also clears the output, which still held "/somewhere/else" from the call before.
    EXPECT_EQ(target, "");
    EXPECT_FALSE(Platform().ReadLink(Outside() + "/missing", target));
    // "\\" is part of a name to the system, also in the link's own path.
    MakeFolder(Outside() + "/a\\b");
    MakeLink(Outside() + "/a\\b/relative", "../x\\y/./z/");
    EXPECT_TRUE(Platform().ReadLink(Outside() + "/a\\b/relative", target));
    // The ".." takes away the whole name a\b and leads to Outside(); x\y stays one name, "./"
    // drops out and the final slash is kept. Were the backslash a separator, ".." would remove
    // just the b and the result would begin with /a.
    EXPECT_EQ(target, Outside() + "/x\\y/z/");
}

TEST_F(CorePlatformUnix, CreateDirectoryLinkKeepsTheTargetAsGivenAndNeverReplaces) {
    // The slash after the link's own name must be dropped, as the system makes no link under such
    // a path. The slash after the target belongs to the stored text and stays.
    Platform().CreateDirectoryLink(Outside() + "/link/", "relative/target/");
    std::string target;
    ASSERT_TRUE(Platform().ReadLink(Outside() + "/link", target));
    EXPECT_EQ(target, Outside() + "/relative/target/");
    try {
        Platform().CreateDirectoryLink(Outside() + "/link", "/elsewhere");
        FAIL() << "an existing link was replaced";
    } catch (const EOSError& e) {
        EXPECT_STREQ(e.what(), "System error, (OS Code 17):\nFile exists");
    }
}

TEST_F(CorePlatformUnix, RemoveLinkRemovesOnlyLinks) {
    MakeFolder(Outside() + "/folder");
    WriteFile(Outside() + "/folder/keep");
    MakeLink(Outside() + "/link", Outside() + "/folder");
    // With the slash left on, the system would look at the folder behind the link instead of the
    // link.
    Platform().RemoveLink(Outside() + "/link/");
    EXPECT_FALSE(Exists(Outside() + "/link"));
    EXPECT_TRUE(Exists(Outside() + "/folder/keep"));
    // Kept in a variable because the message must quote the path as the caller passed it, slash
    // included, and not a trimmed form.
    const std::string asGiven = Outside() + "/folder/";
    try {
        Platform().RemoveLink(asGiven);
        FAIL() << "a folder was taken for a link";
    } catch (const EPlatformError& e) {
        EXPECT_EQ(e.what(), asGiven + " is not a link");
    }
    EXPECT_TRUE(Exists(Outside() + "/folder/keep"));
    // A missing path is an error here too, unlike in MakeWritable, which passes over it.
    EXPECT_THROW(Platform().RemoveLink(Outside() + "/missing"), EPlatformError);
}

TEST_F(CorePlatformUnix, MakeWritableAddsOwnerPermissionsAndLeavesLinksAlone) {
    MakeFolder(Outside() + "/folder");
    chmod((Outside() + "/folder").c_str(), 0500);
    Platform().MakeWritable(Outside() + "/folder/");
    EXPECT_EQ(Mode(Outside() + "/folder"), 0700u);
    WriteFile(Outside() + "/file");
    chmod((Outside() + "/file").c_str(), 02444);
    Platform().MakeWritable(Outside() + "/file");
    // The owner's 0700 is added to what is there: 02444 | 0700 = 02744. The set-group-ID bit and
    // the read bits of group and others survive; setting a fixed mode would lose them.
    EXPECT_EQ(Mode(Outside() + "/file"), 02744u);
    WriteFile(Outside() + "/target");
    chmod((Outside() + "/target").c_str(), 0400);
    MakeLink(Outside() + "/link", Outside() + "/target");
    Platform().MakeWritable(Outside() + "/link");
    // chmod follows links, so without a check for them the target would have gone from 0400 to
    // 0700.
    EXPECT_EQ(Mode(Outside() + "/target"), 0400u);
    // Passes as long as nothing is thrown: a missing path is no error.
    Platform().MakeWritable(Outside() + "/missing");
}

struct TSamePathCase {
    const char* A;
    const char* B;
    bool Same;
};

class CorePlatformSamePath : public ::testing::TestWithParam<TSamePathCase> {};

TEST_P(CorePlatformSamePath, ComparesWithoutRegardToCase) {
    EXPECT_EQ(GPlatform().SamePath(GetParam().A, GetParam().B), GetParam().Same);
    // The answer must not depend on the order of the two paths, so the table needs one row per
    // pair.
    EXPECT_EQ(GPlatform().SamePath(GetParam().B, GetParam().A), GetParam().Same);
}

// Matching paths can differ in byte length: the Kelvin sign takes three bytes and k one, so
// comparing lengths first would give wrong answers. Separators are not evened out, which is why
// "/a/b" and "/a/b/" differ.
const TSamePathCase kSamePathCases[] = {
    {"/Users/A/x", "/users/a/X", true},
    {"/a/b", "/a/b/", false},
    {"/a/b", "/a/c", false},
    {"", "", true},
    {"/caf\xC3\xA9", "/CAF\xC3\x89", true},           // é and É
    {"/\xCE\xA3\xCE\xB1", "/\xCF\x82\xCE\x91", true}, // Σα and ςΑ: final sigma folds like sigma
    {"/\xC3\x9F", "/\xE1\xBA\x9E", true},             // ß and capital sharp s
    {"/\xE2\x84\xAA", "/k", true},                    // the Kelvin sign folds to k
    {"/\xD0\x96", "/\xD0\xB6", true},                 // Cyrillic Ж and ж
    {"/\xF0\x90\x90\x80", "/\xF0\x90\x90\xA8", true}, // Deseret, beyond the first plane
    {"/\xC3\xA9", "/e", false},
    {"/\xFF", "/\xFF", true}, // ill-formed bytes equal only themselves
    {"/\xFF", "/\xFE", false},
    {"/\xC3", "/\xC3\xA9", false},
    {"/\xE1\xBA\x9E", "/ss", false}, // simple folding: no expansion
};

INSTANTIATE_TEST_SUITE_P(Cases, CorePlatformSamePath, ::testing::ValuesIn(kSamePathCases));

TEST_F(CorePlatformUnix, FindProcessMatchesTheExecutableFileNameExactly) {
    TFakeProcess helper("Vantrel Test Helper");
    // The name that runs comes second, so the search has to go on past one without a match.
    const std::vector<std::string> exact = {"nothing-runs-so", "Vantrel Test Helper"};
    const std::vector<std::string> lower = {"vantrel test helper"};
    EXPECT_EQ(Platform().FindProcess(exact), "Vantrel Test Helper");
    // Process names are compared with regard to case, unlike the paths in SamePath.
    EXPECT_EQ(Platform().FindProcess(lower), "");
    EXPECT_EQ(Platform().FindProcess({}), "");
}

// When several of the names are running, the process that the system lists first decides the
// answer. Both orders of the names must therefore give the same result.
TEST_F(CorePlatformUnix, FindProcessFollowsTheSystemOrderNotTheNames) {
    TFakeProcess first("vantrel-test-first");
    TFakeProcess second("vantrel-test-second");
    // Which of the two the system lists first.
    std::vector<pid_t> pids(static_cast<size_t>(ProcListAllPids(nullptr, 0)) + 64);
    // The first call gives the number of processes, and the 64 spare places allow for some that
    // start before the second. The buffer size is passed in bytes, but the result is used as a
    // count of entries and cuts off the unfilled tail.
    pids.resize(static_cast<size_t>(ProcListAllPids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)))));
    std::string listedFirst;
    for (const pid_t pid : pids) {
        if (pid == first.Pid() || pid == second.Pid()) {
            listedFirst = pid == first.Pid() ? "vantrel-test-first" : "vantrel-test-second";
            break;
        }
    }
    // FindProcess answers "" when it finds nothing, so an empty expectation would let a failed
    // search pass below.
    ASSERT_FALSE(listedFirst.empty());
    const std::vector<std::string> forward = {"vantrel-test-first", "vantrel-test-second"};
    const std::vector<std::string> backward = {"vantrel-test-second", "vantrel-test-first"};
    EXPECT_EQ(Platform().FindProcess(forward), listedFirst);
    EXPECT_EQ(Platform().FindProcess(backward), listedFirst);
}

// Prepares a tree whose file sizes use different decimal places, so a wrong total tells which file
// was missed or counted twice: 3010, for example, means that the 200 bytes of b are gone.
class CorePlatformTreeSize : public CorePlatformUnix {
protected:
    void SetUp() override {
        CorePlatformUnix::SetUp();
        // 10 + 200 + 3000 + 0 bytes in four entries that count; links count for nothing.
        WriteFile(Outside() + "/tree/a", std::string(10, 'a'));
        WriteFile(Outside() + "/tree/sub/b", std::string(200, 'b'));
        WriteFile(Outside() + "/tree/sub/deeper/c", std::string(3000, 'c'));
        // Has to follow the file sub/b, since mkfifo does not make missing parent folders. The
        // pipe adds one to the count and nothing to the size.
        mkfifo((Outside() + "/tree/sub/fifo").c_str(), 0644);
        // Lies outside the tree and is far larger than it, so following either link to it would
        // lift the total from 3210 to at least 103210.
        WriteFile(Outside() + "/big/huge", std::string(100000, 'h'));
        MakeLink(Outside() + "/tree/to-big", Outside() + "/big");
        MakeLink(Outside() + "/tree/sub/to-huge", Outside() + "/big/huge");
        MakeLink(Outside() + "/tree/dangling", Outside() + "/missing");
        MakeLink(Outside() + "/to-tree", Outside() + "/tree");
    }
    uint64_t Size(const std::string& path, uint64_t& files, const std::atomic<bool>* cancel = nullptr) {
        // A value no test expects: a count that TreeSize leaves unset or adds to does not go
        // unnoticed.
        files = 12345;
        return Platform().TreeSize(path, files, cancel);
    }
};

TEST_F(CorePlatformTreeSize, CountsEntriesBelowWithoutFollowingLinks) {
    uint64_t files = 0;
    EXPECT_EQ(Size(Outside() + "/tree/", files), 3210u);
    // The four are a, b, c and the pipe; the folders sub and deeper are not counted.
    EXPECT_EQ(files, 4u);
}

// A link is followed when it is the starting path itself, in contrast to links met during the
// walk.
TEST_F(CorePlatformTreeSize, MeasuresALinkGivenAsThePathAtItsTarget) {
    uint64_t files = 0;
    EXPECT_EQ(Size(Outside() + "/to-tree", files), 3210u);
    EXPECT_EQ(files, 4u);
}

TEST_F(CorePlatformTreeSize, MissingPathFileAndRaisedCancelFlagCountNothing) {
    uint64_t files = 0;
    EXPECT_EQ(Size(Outside() + "/missing", files), 0u);
    EXPECT_EQ(files, 0u);
    // The file holds 10 bytes, but the walk counts what lies below a folder, and a file has
    // nothing below it.
    EXPECT_EQ(Size(Outside() + "/tree/a", files), 0u);
    EXPECT_EQ(files, 0u);
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(Size(Outside() + "/tree", files, &cancel), 0u);
    EXPECT_EQ(files, 0u);
}

TEST_F(CorePlatformTreeSize, LeavesOutFoldersItCannotReadAndSaysWhich) {
    // Root reads folders whatever their mode, so the walk must run as another user. That user
    // needs to own the entries, or the chmod inside the lambda would be refused.
    GiveToUnprivileged(Outside());
    const std::string result = RunUnprivileged([&] {
        chmod((Outside() + "/tree/sub/deeper").c_str(), 0);
        uint64_t files = 0;
        TUnreadEntry unread;
        const uint64_t size = GPlatform().TreeSize(Outside() + "/tree", files, nullptr, &unread);
        return std::to_string(size) + " in " + std::to_string(files) + ", left out " + unread.Path + ": " +
               SystemErrorText(unread.ErrorCode);
    });
    // Losing deeper takes away the 3000 bytes of c and one file: 10 + 200 + 0 = 210 in a, b and
    // the pipe. The rest of the tree is still measured.
    EXPECT_EQ(result, "210 in 3, left out " + Outside() + "/tree/sub/deeper: Permission denied");
}

TEST_F(CorePlatformUnix, FindProcessIgnoresProcessesThatHaveEnded) {
    TFakeProcess ended("vantrel-zombie");
    // Killed but not yet collected: a zombie, which still has its name in the process list.
    kill(ended.Pid(), SIGKILL);
    const std::string stat = "/proc/" + std::to_string(ended.Pid()) + "/stat";
    // kill returns before the process has ended, so its state is polled for up to about five
    // seconds. In the stat line the state letter follows the name in parentheses, hence the search
    // for ") Z ".
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(stat);
        std::string line;
        std::getline(in, line);
        if (line.find(") Z ") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<std::string> names = {"vantrel-zombie"};
    EXPECT_EQ(Platform().FindProcess(names), "");
}

TEST_F(CorePlatformUnix, FindProcessTellsOtherUsersProcessesByTheirKernelName) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to run a process whose executable another user cannot read";
    // The kernel keeps "Vantrel Test He" of both names; the command line tells them apart.
    TFakeProcess helper("Vantrel Test Helper Long");
    const std::string result = RunUnprivileged([&] {
        const std::vector<std::string> running = {"Vantrel Test Helper Long"};
        const std::vector<std::string> other = {"Vantrel Test Helper Other"};
        return GPlatform().FindProcess(running) + "|" + GPlatform().FindProcess(other);
    });
    // Nothing after the bar means that the second name, equal in its first 15 bytes, was not taken
    // for the running one.
    EXPECT_EQ(result, "Vantrel Test Helper Long|");
}

} // namespace
