/*
 * Exercises the cache operations on real files in a temporary home: reading a cache's status,
 * checking a target, moving the cache behind a link with Relocate() and undoing that with
 * Restore(). A typical test arranges the tree, runs an operation through CacheErrorOf(), which
 * turns the exception into comparable text, and then checks what still stands. CoreCacheFaulty
 * swaps the platform layer for one whose steps fail on request. Tests that alter process-wide
 * state, such as the environment, mounts or limits, run in a child process, and the racing tests
 * change names from a second thread during the operation.
 */
#include "Core.Cache.h"

#include "BrowserRows.h"
#include "Core.Platform.Unix.h"
#include "TTempHome.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

// Handed to posix_spawn in RemoveDeepTree(), so that rm runs with this process's environment.
extern char** environ;

namespace {

// Runs action and returns "<kind>: <message>" of the cache error it raises, or "no error".
template <typename TAction>
std::string CacheErrorOf(TAction action) {
    // Handlers are tried from top to bottom, so the special kinds stand before ECacheError.
    // ECacheBrowserRunning is itself an ECacheError, as CacheFieldsOf() relies on; with the
    // general handler first it would be reported as "cache error" instead of "running".
    try {
        action();
    } catch (const ECacheBrowserRunning& e) {
        return std::string("running: ") + e.what();
    } catch (const ECacheNotRedirected& e) {
        return std::string("not redirected: ") + e.what();
    } catch (const ECacheBadTarget& e) {
        return std::string("bad target: ") + e.what();
    } catch (const ECacheNeedsPrivilege& e) {
        return std::string("privilege: ") + e.what();
    } catch (const ECacheError& e) {
        return std::string("cache error: ") + e.what();
    } catch (const EOSError& e) {
        // A system error that reaches this point was not turned into a cache error on its way out;
        // the separate prefix makes an expectation of "cache error" fail on it.
        return std::string("os error: ") + e.what();
    }
    return "no error";
}

// Runs action and returns "<pattern>|<arg1>|<arg2>" of the cache error it raises, or "no error".
template <typename TAction>
std::string CacheFieldsOf(TAction action) {
    try {
        action();
    } catch (const ECacheError& e) {
        // The pattern still holds its %s marks, so the template and the two arguments are compared
        // apart from each other. Exceptions of other kinds pass through to the caller.
        return e.Pattern + "|" + e.Arg1 + "|" + e.Arg2;
    }
    return "no error";
}

// The chrome cache, a plain folder with content: files, a sub-folder, a hidden file.
class CoreCache : public TTempHome {
protected:
    void SetUp() override {
        // The home has to be ready first, because Cache() lies below it.
        TTempHome::SetUp();
        MakeFolder(Cache());
    }
    static std::string Cache() { return Caches() + "/Google/Chrome"; }
    // The test link stands beside the cache in the same folder, which lets it take the cache's
    // name by a rename or an exchange of two entries. Restore() uses the same name for the folder
    // it prepares.
    static std::string Probe() { return Cache() + ".vantrel-probe"; }
    // The fixture does not create this folder, so finding it after a refused move means that the
    // move got as far as making its target.
    static std::string Ram() { return Outside() + "/ram/Chrome"; }
    void FillCache() {
        // Later tests look for index and data/blocks/0001 to tell whether a refused move deleted
        // anything, at the top or further down.
        WriteFile(Cache() + "/index", "0123456789");
        WriteFile(Cache() + "/.hidden");
        WriteFile(Cache() + "/data/blocks/0001", "abc");
    }
    // Built with the fixture, before SetUp() makes the cache folder. That works because a pattern
    // without wildcards resolves to a path even when nothing stands there.
    const TBrowser m_chrome{Row("chrome")};
};

TEST_F(CoreCache, StatusTellsTheFourStates) {
    // Arrange turns a fresh cache folder into the state to be read; Pattern is the expected
    // message with its %s still unfilled, or empty when the cache is not redirected.
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        TCacheState State;
        std::string Target;
        std::string Pattern;
    };
    const std::string folder = Outside() + "/target";
    const std::vector<TCase> cases = {
        {"folder", [] {}, csFolder, "", ""},
        {"nothing", [] { RemoveTree(Cache()); }, csAbsent, "", ""},
        {"regular file",
         [] {
             // A file at the cache path is neither a folder nor a link, so it counts as an absent
             // cache.
             RemoveTree(Cache());
             WriteFile(Cache());
         },
         csAbsent, "", ""},
        {"link to a folder",
         [&] {
             RemoveTree(Cache());
             MakeFolder(folder);
             MakeLink(Cache(), folder);
         },
         csLinked, folder, "Redirected to %s"},
        {"relative link",
         [&] {
             RemoveTree(Cache());
             MakeFolder(Caches() + "/RAM/Chrome");
             // The link text is relative to the folder that holds the link: from Caches()/Google,
             // "../RAM/Chrome" leads to Caches()/RAM/Chrome, and the status must give that full
             // path.
             MakeLink(Cache(), "../RAM/Chrome");
         },
         csLinked, Caches() + "/RAM/Chrome", "Redirected to %s"},
        {"link to a missing folder",
         [&] {
             RemoveTree(Cache());
             MakeLink(Cache(), folder);
         },
         csLinkDangling, folder, "Redirected to %s (target folder is missing!)"},
        {"link to a file",
         [&] {
             RemoveTree(Cache());
             // The target exists but is no folder, so the link is as useless to the browser as one
             // that leads nowhere and gets the same state.
             WriteFile(folder);
             MakeLink(Cache(), folder);
         },
         csLinkDangling, folder, "Redirected to %s (target folder is missing!)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cases share the same paths, so each starts from a clean tree. Without this, the folder
        // made for "link to a folder" would still stand in "link to a missing folder" and change
        // its state from dangling to linked.
        RemoveTree(Outside());
        RemoveTree(Caches() + "/RAM");
        RemoveTree(Cache());
        MakeFolder(Cache());
        c.Arrange();
        const TCacheStatus status = GetStatus(m_chrome);
        EXPECT_EQ(status.State, c.State);
        EXPECT_EQ(status.Location, Cache());
        EXPECT_EQ(status.Target, c.Target);
        EXPECT_EQ(RedirectionPattern(status), c.Pattern);
    }
    // A dangling status with an empty target stands for a link that could not be read; its message
    // has no %s, since there is no path to show.
    EXPECT_EQ(RedirectionPattern({csLinkDangling, Cache(), ""}), "Redirected, but the target cannot be read");
}

TEST_F(CoreCache, RunningProgramStopsRelocateAndRestoreBeforeAnyChange) {
    TFakeProcess firefox("firefox");
    const std::string cache = Caches() + "/Firefox/Profiles";
    // The file shows afterwards that the refused move deleted nothing, while the absent Ram()
    // shows that the process check comes before the target is made.
    WriteFile(cache + "/keep");
    const TBrowser browser(Row("firefox"));
    const std::string running = "running: The 'firefox' process is running. Please close Mozilla Firefox.";
    EXPECT_EQ(CacheErrorOf([&] { CheckNotRunning(browser); }), running);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(browser, Ram()); }), running);
    EXPECT_TRUE(Exists(cache + "/keep"));
    EXPECT_FALSE(Exists(Ram()));
    // Restore needs a redirected cache, so the plain folder gives way to a link before the second
    // half.
    RemoveTree(cache);
    MakeFolder(Outside() + "/moved");
    MakeLink(cache, Outside() + "/moved");
    EXPECT_EQ(CacheErrorOf([&] { Restore(browser); }), running);
    EXPECT_TRUE(GPlatform().IsLink(cache));
    // The pattern and its arguments travel with the error, for the windowed program to translate.
    EXPECT_EQ(CacheFieldsOf([&] { CheckNotRunning(browser); }),
              "The %s process is running. Please close %s.|'firefox'|Mozilla Firefox");
}

TEST_F(CoreCache, RunningProcessNameIsQuotedWithInnerQuotesDoubled) {
    TBrowserSpec spec = Row("chrome");
    // A made-up process name with an apostrophe replaces the row's own, so that only the helper
    // started below can match it.
    spec.Locations[kBuildOS].Processes = {"vantrel-test-it's"};
    TFakeProcess helper("vantrel-test-it's");
    EXPECT_EQ(CacheErrorOf([&] { CheckNotRunning(TBrowser(spec)); }),
              "running: The 'vantrel-test-it''s' process is running. Please close Google Chrome.");
}

TEST_F(CoreCache, NormaliseTargetExpandsAndDropsOneTrailingSeparator) {
    // The root consists of nothing but its separator; dropping that would leave an empty path, so
    // it stays.
    EXPECT_EQ(NormaliseTarget("/"), "/");
    EXPECT_EQ(NormaliseTarget("/ram/x/"), "/ram/x");
    EXPECT_EQ(NormaliseTarget("\\ram\\x\\"), "/ram/x");
    // The tilde becomes the home and "ram/.." cancels out in the text, which is why it does not
    // matter that no folder named ram exists.
    EXPECT_EQ(NormaliseTarget("~/ram/../RAM"), Home() + "/RAM");
    EXPECT_EQ(NormaliseTarget("ram"), std::filesystem::current_path().string() + "/ram");
}

TEST_F(CoreCache, TargetMustNotOverlapTheCache) {
    const std::string message = "bad target: The cache cannot be moved to %s, because that folder is " + Cache() +
                                ", lies inside it or contains it.";
    // Shown is the target as the message prints it: after normalisation, without the trailing
    // separator and with ".." worked out.
    struct TCase {
        std::string Target;
        std::string Shown;
    };
    std::string upper = Cache();
    // The upper-case spelling must count as the same folder, since names are compared without
    // regard to case. The cast to unsigned char is needed because toupper is undefined for
    // negative values other than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const TCase overlapping[] = {
        {Cache(), Cache()},
        {Cache() + "/", Cache()},
        {upper + "/", upper},
        {Cache() + "/sub/folder", Cache() + "/sub/folder"},
        {Caches() + "/Google", Caches() + "/Google"},
        {Caches() + "/google/", Caches() + "/google"},
        {Cache() + "/x/..", Cache()},
        {"/", "/"},
        // "\u017F" (long s) folds to "s", one byte shorter: names compare as whole components.
        {Home() + "/Library/Cache\u017F/Google/Chrome/sub", Home() + "/Library/Cache\u017F/Google/Chrome/sub"},
        {Home() + "/Library/Cache\u017F/Google", Home() + "/Library/Cache\u017F/Google"},
    };
    // As both programs check a typed target: normalised once, then taken as it is.
    for (const TCase& c : overlapping) {
        SCOPED_TRACE(c.Target);
        // Fills in the %s by hand: the text before it, the shown path, then the text after its two
        // characters.
        const std::string expected =
            message.substr(0, message.find("%s")) + c.Shown + message.substr(message.find("%s") + 2);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, NormaliseTarget(c.Target)); }), expected);
    }
    // Each of these shares leading characters with the cache path or ends elsewhere. "Chrome2"
    // starts like "Chrome" and "Goo" like "Google", so a comparison of bare string prefixes would
    // wrongly refuse them.
    for (const std::string& target : {Cache() + "2", Cache() + " Canary", Caches() + "/Goo", Ram()}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, target); }), "no error");
    }
}

TEST_F(CoreCache, TargetHasContentCountsHiddenEntries) {
    MakeFolder(Ram());
    EXPECT_FALSE(TargetHasContent(Ram() + "/"));
    WriteFile(Ram() + "/.DS_Store");
    EXPECT_TRUE(TargetHasContent(Ram()));
    // A missing folder has no content; it is not an error, because a move creates its target when
    // needed.
    EXPECT_FALSE(TargetHasContent(Outside() + "/missing"));
}

TEST_F(CoreCache, RelocateReplacesTheCacheByALinkToTheTarget) {
    FillCache();
    WriteFile(Outside() + "/elsewhere/precious", "keep me");
    MakeLink(Cache() + "/linked-folder", Outside() + "/elsewhere");
    MakeLink(Cache() + "/linked-file", Outside() + "/elsewhere/precious");
    MakeLink(Cache() + "/data/dangling", Outside() + "/missing");
    // The trailing slash must not get into the link, so the status below gives the target without
    // it. Neither Ram() nor its parent exists yet; the move makes both.
    Relocate(m_chrome, Ram() + "/");
    const TCacheStatus status = GetStatus(m_chrome);
    EXPECT_EQ(status.State, csLinked);
    EXPECT_EQ(status.Target, Ram());
    EXPECT_TRUE(IsFolder(Ram()));
    EXPECT_FALSE(TargetHasContent(Ram()));
    EXPECT_FALSE(Exists(Probe()));
    // Links inside the cache went without their targets.
    std::ifstream precious(Outside() + "/elsewhere/precious");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "keep me");
}

TEST_F(CoreCache, RelocateOfARelocatedCacheOnlyReplacesTheLink) {
    Relocate(m_chrome, Outside() + "/first");
    WriteFile(Outside() + "/first/entry");
    // The cache path now holds a link, so there is no cache content to delete. What the browser
    // stored in the former target stays there.
    Relocate(m_chrome, Outside() + "/second");
    EXPECT_EQ(GetStatus(m_chrome).Target, Outside() + "/second");
    EXPECT_TRUE(Exists(Outside() + "/first/entry"));
    // A target inside the former target passes: the link is not resolved.
    Relocate(m_chrome, Outside() + "/second/inner");
    EXPECT_EQ(GetStatus(m_chrome).Target, Outside() + "/second/inner");
}

TEST_F(CoreCache, RelocateToAFileLeavesTheCacheAlone) {
    FillCache();
    WriteFile(Outside() + "/file");
    const std::string target = Outside() + "/file";
    // The trailing slash is dropped from the message. In the second call the file blocks the way
    // to a folder below it, and the message names the wanted folder, not the file.
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, target + "/"); }),
              "bad target: Cannot create the folder " + target + ".");
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, target + "/below"); }),
              "bad target: Cannot create the folder " + target + "/below.");
    EXPECT_TRUE(Exists(Cache() + "/data/blocks/0001"));
    // Overlap is checked before the target is made, so the folder inside the cache must not appear
    // even for a moment's leftover.
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Cache() + "/inside"); }),
              "bad target: The cache cannot be moved to " + Cache() + "/inside, because that folder is " + Cache() +
                  ", lies inside it or contains it.");
    EXPECT_FALSE(Exists(Cache() + "/inside"));
}

TEST_F(CoreCache, LeftoverProbesAreClearedFirst) {
    // A link left by an interrupted run is recognised as a leftover although it leads nowhere, and
    // is removed before the new one is made; the empty folder further down is treated likewise.
    MakeLink(Probe(), Outside() + "/old-run");
    Relocate(m_chrome, Ram());
    EXPECT_FALSE(Exists(Probe()));
    Restore(m_chrome);
    MakeFolder(Probe());
    Relocate(m_chrome, Ram());
    EXPECT_FALSE(Exists(Probe()));
    EXPECT_EQ(GetStatus(m_chrome).State, csLinked);

    // A probe folder with content stays, so the probe cannot be made and the cache is untouched.
    Restore(m_chrome);
    WriteFile(Cache() + "/entry");
    WriteFile(Probe() + "/not-ours");
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "cache error: Cannot create the link " + Probe() + ": File exists");
    EXPECT_TRUE(Exists(Cache() + "/entry"));
    EXPECT_TRUE(Exists(Probe() + "/not-ours"));
}

TEST_F(CoreCache, RestoreLeavesAnEmptyFolderAndTheTargetAlone) {
    // Restoring does not copy anything back: the cache becomes an empty folder, and the file in
    // the target stays where the browser wrote it.
    Relocate(m_chrome, Ram());
    WriteFile(Ram() + "/cached");
    Restore(m_chrome);
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_FALSE(TargetHasContent(Cache()));
    EXPECT_TRUE(Exists(Ram() + "/cached"));

    // A dangling link is restored too.
    Relocate(m_chrome, Ram());
    // Deleting the target's parent leaves the cache's link in place but dangling.
    RemoveTree(Outside());
    ASSERT_EQ(GetStatus(m_chrome).State, csLinkDangling);
    Restore(m_chrome);
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
}

TEST_F(CoreCache, RestoreOfAPlainFolderChangesNothing) {
    FillCache();
    EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), "not redirected: " + Cache() + " is not redirected.");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    // With nothing at the path the answer is the same as for a plain folder, and no folder is made
    // as a side effect.
    RemoveTree(Cache());
    EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), "not redirected: " + Cache() + " is not redirected.");
    EXPECT_FALSE(Exists(Cache()));
}

TEST_F(CoreCache, RelocateDeletesReadOnlyContent) {
    FillCache();
    // Modes are set from the innermost entry outwards: once data has mode 0, a user other than
    // root can no longer reach what lies below it.
    chmod((Cache() + "/data/blocks/0001").c_str(), 0400);
    chmod((Cache() + "/data/blocks").c_str(), 0500);
    chmod((Cache() + "/data").c_str(), 0);
    chmod(Cache().c_str(), 0500);
    // Ownership goes to the test user because only an owner, or root, may change a folder's mode,
    // which the deletion has to do here before it can list or empty these folders.
    GiveToUnprivileged(Caches());
    GiveToUnprivileged(Outside());
    // The work runs under another user and reports back as a string, so the state travels as its
    // number in text.
    const std::string result = RunUnprivileged([&] {
        Relocate(m_chrome, Ram());
        return std::to_string(GetStatus(m_chrome).State);
    });
    EXPECT_EQ(result, std::to_string(csLinked));
}

TEST_F(CoreCache, DeletionStopsAtTheFirstEntryItCannotDelete) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to make a folder the unprivileged test user cannot change";
    WriteFile(Cache() + "/locked/inner", "root's");
    WriteFile(Cache() + "/other");
    GiveToUnprivileged(Caches());
    GiveToUnprivileged(Outside());
    // Removing an entry takes write permission on the folder that holds it. With locked owned by
    // root, the test user can neither remove inner nor change the folder's mode, so the error
    // names inner and not locked.
    chown((Cache() + "/locked").c_str(), 0, 0);
    chown((Cache() + "/locked/inner").c_str(), 0, 0);
    const std::string result = RunUnprivileged([&] { return CacheErrorOf([&] { Relocate(m_chrome, Ram()); }); });
    EXPECT_EQ(result, "cache error: Cannot delete " + Cache() + "/locked/inner: Permission denied");
    EXPECT_TRUE(Exists(Cache() + "/locked/inner"));
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    // The target is made before the deletion starts and is not taken away when that fails.
    EXPECT_TRUE(IsFolder(Ram()));
}

// The steps of the operating-system layer that a test can make fail. MoveTarget: once a link has
// taken the name's place (by exchange or rename), the folder it leads to is moved aside and another
// made at its path, as a change on the way to the target would do.
enum class TStep { Link, LinkNeedsPrivilege, LinkElsewhere, Exchange, Rename, Folder, MoveTarget };

// The real layer, except for the steps told to fail on one entry name: with an error number, for
// lack of a privilege, or, for a link, by pointing it at another folder (the target + "-elsewhere").
class TFaultyPlatform : public TPlatformImpl {
public:
    // Only the last part of the path is kept, because the steps below receive an entry name
    // relative to an open folder. An error of 0 is still a fault, which is why Fault() answers -1
    // for "none" and callers test for >= 0.
    void Fail(TStep step, const std::string& path, int error = 0) {
        m_faults.push_back({step, PathFileName(path), error});
    }
    void Clear() { m_faults.clear(); }
    void CreateDirectoryLinkAt(int folderFd, std::string_view name, std::string_view target) override {
        if (Fault(TStep::LinkNeedsPrivilege, name) >= 0)
            throw EPlatformPrivilege("no privilege");
        if (const int error = Fault(TStep::Link, name); error >= 0)
            throw EOSError(error);
        // The link is made without an error, so the caller can notice the wrong destination only
        // by checking where it leads.
        const bool elsewhere = Fault(TStep::LinkElsewhere, name) >= 0;
        TPlatformImpl::CreateDirectoryLinkAt(folderFd, name, std::string(target) + (elsewhere ? "-elsewhere" : ""));
    }
    void CreateFolderAt(int folderFd, std::string_view name) override {
        if (const int error = Fault(TStep::Folder, name); error >= 0)
            throw EOSError(error);
        TPlatformImpl::CreateFolderAt(folderFd, name);
    }
    void ExchangeEntriesAt(int folderFd, std::string_view a, std::string_view b) override {
        // The fault may be set on either name. With none on a and EACCES (13) on b, the larger of
        // -1 and 13 is 13; with none on both, -1 lets the exchange run.
        if (const int error = std::max(Fault(TStep::Exchange, a), Fault(TStep::Exchange, b)); error >= 0)
            throw EOSError(error);
        TPlatformImpl::ExchangeEntriesAt(folderFd, a, b);
        // Runs after the real exchange, when b holds what a held before. A MoveTarget fault
        // therefore fires only when its name is passed second and a link has just arrived there.
        MoveTargetOnce(folderFd, b);
    }
    void RenameEntryAt(int folderFd, std::string_view from, std::string_view to) override {
        // Only the destination name is looked at, so a fault has to be set on the name the entry
        // is to take.
        if (const int error = Fault(TStep::Rename, to); error >= 0)
            throw EOSError(error);
        TPlatformImpl::RenameEntryAt(folderFd, from, to);
        MoveTargetOnce(folderFd, to);
    }

private:
    void MoveTargetOnce(int folderFd, std::string_view name) {
        const auto fault = std::find_if(m_faults.begin(), m_faults.end(),
                                        [&](const TFault& f) { return f.Step == TStep::MoveTarget && f.Name == name; });
        char target[4096];
        // The call gives -1 when the name is no link, and then nothing is moved. readlinkat adds
        // no terminating zero, so the string below is built from the returned length.
        const ssize_t length = readlinkat(folderFd, std::string(name).c_str(), target, sizeof(target) - 1);
        if (fault == m_faults.end() || length <= 0)
            return;
        // Each such fault fires once. Left in the list, it would fire again on a later exchange or
        // rename of that name during the same test.
        m_faults.erase(fault);
        const std::string folder(target, static_cast<size_t>(length));
        std::filesystem::rename(folder, folder + "-moved");
        // The new folder has the old path but another identity. The link's text is still right, so
        // comparing paths would find nothing amiss; only comparing the folders themselves shows
        // the change.
        std::filesystem::create_directory(folder);
    }
    struct TFault {
        TStep Step;
        std::string Name;
        int Error;
    };
    // The error of step on name, or -1 when it is to work.
    int Fault(TStep step, std::string_view name) const {
        for (const TFault& fault : m_faults)
            if (fault.Step == step && fault.Name == name)
                return fault.Error;
        return -1;
    }
    std::vector<TFault> m_faults;
};

class CoreCacheFaulty : public CoreCache {
protected:
    void SetUp() override {
        CoreCache::SetUp();
        auto platform = std::make_unique<TFaultyPlatform>();
        // Kept as a plain pointer because ownership passes to ExchangePlatform() on the next line;
        // it is valid only while the faulty layer is installed.
        m_platform = platform.get();
        m_previous = ExchangePlatform(std::move(platform));
    }
    void TearDown() override {
        // The real layer goes back in before the base class cleans up, so no fault left set can
        // disturb the removal of the temporary files.
        ExchangePlatform(std::move(m_previous));
        CoreCache::TearDown();
    }
    void Fail(TStep step, const std::string& path, int error = 0) { m_platform->Fail(step, path, error); }
    TFaultyPlatform* m_platform = nullptr;
    std::unique_ptr<TPlatform> m_previous;
};

TEST_F(CoreCacheFaulty, ALinkThatCannotTakeTheCachesPlaceLeavesTheEmptiedFolder) {
    FillCache();
    // EACCES is a true failure and ends the move, unlike EINVAL in later tests, which means that
    // the file system cannot exchange names and leads to a rename. By this step the content is
    // already deleted, so an empty folder is what remains.
    Fail(TStep::Exchange, Cache(), EACCES);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "cache error: Cannot create the link " + Cache() + ": Permission denied");
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_FALSE(TargetHasContent(Cache()));
    EXPECT_FALSE(Exists(Probe()));
    EXPECT_TRUE(IsFolder(Ram()));
}

TEST_F(CoreCacheFaulty, AMissingPrivilegeStopsTheProbe) {
    FillCache();
    // This fault throws its own exception type, so it needs no error number. The link is tried out
    // before the deletion, which is why the cache content survives.
    Fail(TStep::LinkNeedsPrivilege, Probe());
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "privilege: Creating a link needs administrator rights: run as administrator, or turn on Developer "
              "Mode in Windows settings.");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_TRUE(IsFolder(Ram()));
}

TEST_F(CoreCacheFaulty, AProbeThatLeadsElsewhereStopsTheMoveBeforeAnyDeletion) {
    FillCache();
    // The folder has to exist so that the test link is a working one: the move must stop because
    // it leads to the wrong folder, not because it dangles.
    MakeFolder(Ram() + "-elsewhere");
    Fail(TStep::LinkElsewhere, Probe());
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "cache error: The link " + Probe() + " does not lead to " + Ram() + ".");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_FALSE(Exists(Probe()));
}

TEST_F(CoreCacheFaulty, WithoutExchangeTheLinkIsRenamedIntoPlace) {
    // A file system that cannot exchange two names: the former entry goes first.
    FillCache();
    // The fault stays set for the whole test, so all three changes take the rename path: folder to
    // link, link to link, and link to folder.
    Fail(TStep::Exchange, Cache(), EINVAL);
    Relocate(m_chrome, Ram());
    EXPECT_EQ(GetStatus(m_chrome).State, csLinked);
    Relocate(m_chrome, Outside() + "/other");
    EXPECT_EQ(GetStatus(m_chrome).Target, Outside() + "/other");
    Restore(m_chrome);
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_FALSE(Exists(Probe()));
}

TEST_F(CoreCacheFaulty, WhenNeitherLinkNorFolderCanBeMadeTheErrorSaysWhatToCreate) {
    FillCache();
    // Three faults close every way out in turn: no exchange, no rename of the link into place, and
    // no new folder after that. The message must carry both reasons, EACCES for the link and EROFS
    // for the folder.
    Fail(TStep::Exchange, Cache(), EINVAL);
    Fail(TStep::Rename, Cache(), EACCES);
    Fail(TStep::Folder, Cache(), EROFS);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "cache error: Cannot create the link " + Cache() +
                  ", nor put the empty cache folder back in its place (link: Permission denied; folder: Read-only "
                  "file system). Nothing stands at that path now: create that folder to get the cache back.");
    EXPECT_FALSE(Exists(Cache()));
    EXPECT_FALSE(Exists(Probe()));
}

TEST_F(CoreCacheFaulty, ALinkFoundToLeadElsewhereGivesTheCachePathBack) {
    // The target is moved aside just after the link took the cache's place: the last check finds the
    // link leading elsewhere.
    struct TCase {
        const char* Name;
        bool Exchange;    // the file system exchanges two names in one step
        bool FolderFails; // an empty cache folder cannot be made
        std::string Expected;
        TCacheState State;
    };
    const std::string astray = "cache error: The link " + Cache() + " does not lead to " + Ram() + ".";
    // In the first case folders cannot be made, yet a folder comes back: the emptied one was kept
    // by the exchange and is swapped in again. After a rename it is gone, so a new one is needed,
    // and the third case denies that as well.
    const TCase cases[] = {
        {"exchanged back", true, true, astray, csFolder},
        {"renamed, the folder made again", false, false, astray, csFolder},
        {"renamed, no folder can be made", false, true,
         "cache error: Cannot create the link " + Cache() +
             ", nor put the empty cache folder back in its place (link: it does not lead to " + Ram() +
             "; folder: Read-only file system). Nothing stands at that path now: create that folder to get the "
             "cache back.",
         csAbsent},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Exchange and Folder faults stay in the list until cleared, so those of one case would
        // otherwise act in the next.
        m_platform->Clear();
        RemoveTree(Outside());
        RemoveTree(Cache());
        FillCache();
        TEntryStatus before;
        // Remembers which folder stands at the cache path, to compare it later with the one found
        // after the move.
        ASSERT_EQ(StatusAt(AT_FDCWD, Cache().c_str(), before), 0);
        if (!c.Exchange)
            Fail(TStep::Exchange, Cache(), EINVAL);
        if (c.FolderFails)
            Fail(TStep::Folder, Cache(), EROFS);
        Fail(TStep::MoveTarget, Cache());
        EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }), c.Expected);
        EXPECT_EQ(GetStatus(m_chrome).State, c.State);
        EXPECT_FALSE(Exists(Probe()));
        // The moved folder proves that the fault really fired, and so that the error came from the
        // final check of the link.
        EXPECT_TRUE(IsFolder(Ram() + "-moved"));
        // Exchanged back, the emptied cache folder itself stands at the cache path again.
        TEntryStatus after;
        // After a rename the former folder no longer exists, so only the exchanging case can get
        // the very same one back.
        if (!c.Exchange)
            continue;
        ASSERT_EQ(StatusAt(AT_FDCWD, Cache().c_str(), after), 0);
        EXPECT_TRUE(SameEntry(before, after));
    }
}

TEST_F(CoreCacheFaulty, ARestoreThatCannotMakeItsFolderKeepsTheLinkAndSaysWhy) {
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::string Expected;
    };
    // The cases follow the steps of a restore: an empty folder is made under the test link's name,
    // then exchanged with the cache's link. The third blocks the first step with a folder that
    // still has content and so cannot be cleared away.
    const TCase cases[] = {
        {"making the folder beside the link", [&] { Fail(TStep::Folder, Probe(), EACCES); },
         "cache error: Cannot create the folder " + Probe() + ": Permission denied"},
        {"exchanging it with the link", [&] { Fail(TStep::Exchange, Cache(), EACCES); },
         "cache error: Cannot create the folder " + Cache() + ": Permission denied"},
        {"a leftover of an interrupted run", [&] { WriteFile(Probe() + "/not-ours"); },
         "cache error: Cannot create the folder " + Probe() +
             ": File exists. Remove what stands there, a leftover of an interrupted run, and try again."},
    };
    // One move serves all cases, since a failed restore must leave the link as it was, and each
    // round checks that.
    Relocate(m_chrome, Ram());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_platform->Clear();
        // Clears the leftover that a former case put there, which a restore refuses to remove by
        // itself.
        RemoveTree(Probe());
        c.Arrange();
        EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), c.Expected);
        EXPECT_EQ(GetStatus(m_chrome).State, csLinked);
        // Nothing the restore made stays; what it did not make does.
        EXPECT_EQ(Exists(Probe()), Exists(Probe() + "/not-ours"));
        EXPECT_FALSE(Exists(Cache() + ".vantrel-lock"));
    }
}

TEST_F(CoreCache, TargetsAreComparedAsTheSystemResolvesThem) {
    FillCache();
    MakeLink(Outside() + "/to-cache", Cache());
    MakeLink(Outside() + "/to-library", Home() + "/Library");
    // Through this alias the cache has a path that shares no leading folder with Cache(), so
    // comparing the written paths alone would miss the overlap.
    MakeLink(Outside() + "/home-alias", Home());
    MakeLink(Outside() + "/to-google", Caches() + "/Google");
    MakeFolder(Outside() + "/real-ram");
    MakeLink(Outside() + "/to-ram", Outside() + "/real-ram");
    const auto overlap = [&](const std::string& target) {
        return "bad target: The cache cannot be moved to " + target + ", because that folder is " + Cache() +
               ", lies inside it or contains it.";
    };
    const auto probe = [&](const std::string& target) {
        return "bad target: The cache cannot be moved to " + target + ", because that is the name of the test link.";
    };
    const auto insideProbe = [&](const std::string& target, const std::string& probe) {
        return "bad target: The cache cannot be moved to " + target + ", because it lies inside " + probe +
               ", the name of the test link.";
    };
    struct TCase {
        std::string Target;
        std::string Expected;
    };
    // Each target is given as written, and the message repeats it that way. A target inside the
    // test link's name is reported with the name's own path, so
    // "to-google/CHROME.vantrel-probe/a/b" is said to lie inside Probe(), in spite of its case.
    const TCase cases[] = {
        {Outside() + "/to-cache", overlap(Outside() + "/to-cache")},
        {Outside() + "/to-cache/sub/folder", overlap(Outside() + "/to-cache/sub/folder")},
        {Outside() + "/to-library", overlap(Outside() + "/to-library")},
        {Outside() + "/home-alias/Library/Caches/Google/Chrome",
         overlap(Outside() + "/home-alias/Library/Caches/Google/Chrome")},
        {Outside() + "/home-alias/Library", overlap(Outside() + "/home-alias/Library")},
        {Probe(), probe(Probe())},
        {Probe() + "/", probe(Probe())},
        {Outside() + "/to-google/Chrome.vantrel-probe", probe(Outside() + "/to-google/Chrome.vantrel-probe")},
        {Probe() + "/sub", insideProbe(Probe() + "/sub", Probe())},
        {Outside() + "/to-google/CHROME.vantrel-probe/a/b",
         insideProbe(Outside() + "/to-google/CHROME.vantrel-probe/a/b", Probe())},
        {Outside() + "/to-google/Chrome2", "no error"},
        {Outside() + "/to-ram/Chrome", "no error"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, c.Target); }), c.Expected);
        // An accepted target is only checked here, because actually moving would turn the cache
        // into a link and spoil the cases that follow.
        if (c.Expected == "no error")
            continue;
        EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, c.Target); }), c.Expected);
        EXPECT_TRUE(Exists(Cache() + "/index"));
        EXPECT_FALSE(Exists(Probe()));
    }
    // A target behind a link is linked to as written and lands at the link's target.
    Relocate(m_chrome, Outside() + "/to-ram/Chrome");
    EXPECT_EQ(GetStatus(m_chrome).Target, Outside() + "/to-ram/Chrome");
    EXPECT_TRUE(IsFolder(Outside() + "/real-ram/Chrome"));
}

TEST_F(CoreCache, ARelativeTargetNeedsACurrentFolder) {
    const std::string gone = Outside() + "/gone";
    MakeFolder(gone);
    // Changing and deleting the current folder would upset every later test in this process, so a
    // child does it.
    const std::string result = RunInChild([&] {
        // Once its folder is deleted, a process has no path to put before "ram/x", and the system
        // reports that no such file or directory exists.
        if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)
            return std::string("cannot remove the current folder");
        return CacheErrorOf([] { NormaliseTarget("ram/x"); }) + "\n" +
               CacheErrorOf([&] { Relocate(m_chrome, "ram/x"); });
    });
    const std::string error = "bad target: Cannot resolve ram/x against the current folder: No such file or directory";
    EXPECT_EQ(result, error + "\n" + error);
    EXPECT_TRUE(IsFolder(Cache()));
}

TEST_F(CoreCache, AnEmptyTargetIsRefusedBeforeAnyChange) {
    // An unset variable typed as the target would otherwise name the current folder.
    FillCache();
    for (const char* target : {"", " ", " \t\n "}) {
        // Prints the target quoted and escaped; blanks, tabs and line breaks would be invisible in
        // the failure message.
        SCOPED_TRACE(testing::PrintToString(target));
        const std::string refused = "bad target: No target folder given.";
        EXPECT_EQ(CacheErrorOf([&] { NormaliseTarget(target); }), refused);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, target); }), refused);
        EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, target); }), refused);
        EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
        EXPECT_TRUE(Exists(Cache() + "/index"));
    }
}

TEST_F(CoreCache, MovesAndRestoresNeedAHome) {
    // Without HOME the base folders lie in the temporary folder, which any user can write.
    FillCache();
    // Both browsers get their paths while HOME is still set, so they point into the test's home.
    // The refusal must come from looking at HOME when the operation starts, not from a wrong path.
    const TBrowser firefox(Row("firefox"));
    MakeFolder(Outside() + "/firefox");
    MakeLink(Caches() + "/Firefox/Profiles", Outside() + "/firefox");
    const std::string result = RunInChild([&] {
        std::string errors;
        // The cast gives both list items the type const char*; a bare nullptr beside "" would
        // leave the list without a common type. The null entry means unset, the other one set but
        // empty.
        for (const char* home : {static_cast<const char*>(nullptr), ""}) {
            if (home == nullptr)
                unsetenv("HOME");
            else
                setenv("HOME", home, 1);
            errors += CacheErrorOf([&] { Relocate(m_chrome, Ram()); }) + "\n";
            errors += CacheErrorOf([&] { Restore(firefox); }) + "\n";
        }
        return errors;
    });
    const std::string refused = "cache error: The cache cannot be moved or restored, because HOME is unset or empty.\n";
    // Two settings of HOME times two operations make four identical lines.
    EXPECT_EQ(result, refused + refused + refused + refused);
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_FALSE(Exists(Ram()));
    EXPECT_EQ(GetStatus(firefox).State, csLinked);
}

TEST_F(CoreCache, AnotherRunHoldingTheCachesLockStopsTheMove) {
    FillCache();
    const std::string lockFile = Cache() + ".vantrel-lock";
    {
        // A flock lock belongs to the opened file, not to the process, so the move's own opening
        // of the lock file conflicts with this one although both happen in the same process. The
        // lock ends when held is closed at the end of the block.
        const TFd held(open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(flock(held.Get(), LOCK_EX), 0);
        EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
                  "cache error: Another move or restore of this cache is running.");
        EXPECT_TRUE(Exists(Cache() + "/index"));
        EXPECT_FALSE(Exists(Ram()));
        // The refused move must leave the file alone, because it belongs to the run that holds the
        // lock.
        EXPECT_TRUE(Exists(lockFile));
    }
    // Once the other run ends, the move goes ahead and takes its lock file with it.
    Relocate(m_chrome, Ram());
    EXPECT_EQ(GetStatus(m_chrome).State, csLinked);
    EXPECT_FALSE(Exists(lockFile));
}

TEST_F(CoreCache, FoldersRemovedByAnotherWhileTheMoveDeletesCountAsDeleted) {
    constexpr int kTrials = 10;
    constexpr int kFolders = 40;
    for (int trial = 0; trial < kTrials; ++trial) {
        RemoveTree(Cache());
        RemoveTree(Outside());
        for (int i = 0; i < kFolders; ++i)
            for (int f = 0; f < 4; ++f)
                WriteFile(Cache() + "/d" + std::to_string(i) + "/f" + std::to_string(f));
        std::thread remover([&] {
            // The remover works from the last folder to the first, and over ten trials the two
            // deletions meet at different points, with entries vanishing between being listed and
            // being deleted.
            for (int i = kFolders - 1; i >= 0; --i) {
                // The remover loses races as well. An exception leaving a thread would end the
                // whole program, so its errors go into a variable instead.
                std::error_code ignored;
                std::filesystem::remove_all(Cache() + "/d" + std::to_string(i), ignored);
            }
        });
        const std::string error = CacheErrorOf([&] { Relocate(m_chrome, Ram()); });
        // Joined before any assertion: a failing ASSERT leaves the test at once, and destroying a
        // thread that is still joinable terminates the program.
        remover.join();
        ASSERT_EQ(error, "no error") << "trial " << trial;
        ASSERT_EQ(GetStatus(m_chrome).State, csLinked) << "trial " << trial;
        Restore(m_chrome);
    }
}

TEST_F(CoreCache, AnAppendOnlyCacheFolderIsRefusedBeforeAnythingIsMade) {
    // Entries can be made in such a folder but never removed: a test link or folder made there for a
    // moment would stay and block every later run.
    const std::string folder = Caches() + "/Google";
    // Returns false when the file system keeps no such flags or the process may not change them,
    // which the first use takes as the reason to skip.
    const auto setAppendOnly = [&](bool on) {
        const TFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int flags = 0;
        if (!fd || ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        // The flags are read first and only the append-only bit is changed, so the others set on
        // the folder stay as they were.
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        return ioctl(fd.Get(), FS_IOC_SETFLAGS, &flags) == 0;
    };
    FillCache();
    MakeFolder(Outside() + "/old");
    const std::string refused =
        "cache error: Cannot change the folder " + folder + ", because it is append-only or immutable.";
    const auto nothingMade = [&] { return !Exists(Probe()) && !Exists(Cache() + ".vantrel-lock") && !Exists(Ram()); };
    if (!setAppendOnly(true))
        GTEST_SKIP() << "needs a file system and the privilege to make a folder append-only";
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }), refused);
    EXPECT_TRUE(nothingMade());
    EXPECT_TRUE(Exists(Cache() + "/index"));
    // The flag has to come off while the test swaps the cache folder for a link, since it bars
    // removing entries from the test's own hands too.
    ASSERT_TRUE(setAppendOnly(false));
    RemoveTree(Cache());
    MakeLink(Cache(), Outside() + "/old");
    ASSERT_TRUE(setAppendOnly(true));
    EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), refused);
    EXPECT_TRUE(nothingMade());
    EXPECT_EQ(GetStatus(m_chrome).State, csLinked);
    // Left on, the flag would keep the temporary home from being deleted.
    ASSERT_TRUE(setAppendOnly(false));
}

TEST_F(CoreCache, ALinkAboveTheCacheStopsTheMove) {
    RemoveTree(Caches() + "/Google");
    // The cache is reached through a linked parent folder here, so deleting its content would
    // delete files that lie outside Caches().
    WriteFile(Outside() + "/google/Chrome/keep", "keep");
    MakeLink(Caches() + "/Google", Outside() + "/google");
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "cache error: The cache cannot be moved, because " + Caches() + "/Google is a symbolic link.");
    EXPECT_TRUE(Exists(Outside() + "/google/Chrome/keep"));
    EXPECT_FALSE(Exists(Ram()));
}

TEST_F(CoreCache, AFolderThatCannotBeOpenedIsReportedWithItsOwnError) {
    struct TCase {
        unsigned Mode;
        std::string Shown; // the path the error names
    };
    // Write and search but no reading: the folder cannot be listed. Reading but no search: its
    // entries cannot be looked at.
    const TCase cases[] = {{0300, Cache() + "/locked"}, {0600, Cache() + "/locked/inner"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        WriteFile(Cache() + "/locked/inner");
        chmod((Cache() + "/locked").c_str(), c.Mode);
        GiveToUnprivileged(Caches());
        GiveToUnprivileged(Outside());
        EXPECT_EQ(RunUnprivileged([&] { return CacheErrorOf([&] { Relocate(m_chrome, Ram()); }); }),
                  "cache error: Cannot delete " + c.Shown + ": Permission denied");
        // Opens the folder again so that the next round can write into it and a run without root
        // can see inner on the next line.
        chmod((Cache() + "/locked").c_str(), 0700);
        EXPECT_TRUE(Exists(Cache() + "/locked/inner"));
    }
}

TEST_F(CoreCache, AnUnreadableProcessListStopsEveryChange) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to hide the process list in a mount namespace of its own";
    FillCache();
    const std::string result = RunInChild([&] {
        // An empty file system over /proc hides the process list, and the child's own mount
        // namespace keeps the rest of the system from seeing it. A skip inside the child would not
        // reach the test, so it is passed on as text.
        if (!EnterOwnMountNamespace() || mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return std::string("skip");
        // The two calls answer differently on purpose: RunningProcess() reports no name when the
        // list cannot be read, while a move treats not knowing as a reason to stop.
        return CacheErrorOf([&] { Relocate(m_chrome, Ram()); }) + "\n" + "running: [" + m_chrome.RunningProcess() + "]";
    });
    if (result == "skip")
        GTEST_SKIP() << "this system allows no mount namespace of the test's own";
    EXPECT_EQ(result, "running: Cannot tell whether the 'Google Chrome' process is running. Please close Google "
                      "Chrome.\nrunning: []");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_FALSE(Exists(Ram()));
}

TEST_F(CoreCache, MountsInsideTheCacheStopTheMoveBeforeAnyDeletion) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to mount file systems";
    struct TCase {
        const char* Name;
        std::string Point; // where something is mounted
        bool Bind;         // a bind mount of a folder outside (same device), else a new file system
    };
    // The bound folder has the same device number as the cache, so comparing devices alone would
    // miss it, and a deletion would go on into the folder outside.
    const TCase cases[] = {
        {"file system inside", Cache() + "/data/mnt", false},
        {"folder outside bound inside", Cache() + "/data/bound", true},
        {"the cache itself", Cache(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveTree(Cache());
        FillCache();
        WriteFile(Outside() + "/victim/keep", "keep");
        const std::string result = RunInChild([&] {
            // Made before the mount, because a mount needs an existing folder to cover.
            MakeFolder(c.Point);
            if (!EnterOwnMountNamespace())
                return std::string("skip");
            const bool mounted =
                c.Bind ? mount((Outside() + "/victim").c_str(), c.Point.c_str(), nullptr, MS_BIND, nullptr) == 0
                       : mount("none", c.Point.c_str(), "tmpfs", 0, nullptr) == 0;
            if (!mounted)
                return std::string("skip");
            WriteFile(c.Point + "/mounted", "mounted");
            // A mount on the cache folder hides what FillCache() wrote before, so the markers are
            // written again into the mounted file system.
            if (c.Point == Cache())
                FillCache();
            const std::string error = CacheErrorOf([&] { Relocate(m_chrome, Ram()); });
            // Checked in the child, since the mounted file system exists in its namespace only and
            // cannot be seen by the test afterwards.
            const bool kept = Exists(Cache() + "/index") && Exists(Cache() + "/data/blocks/0001") &&
                              Exists(c.Point + "/mounted") && Exists(Outside() + "/victim/keep");
            return error + (kept ? "" : " (something was deleted)");
        });
        if (result == "skip")
            GTEST_SKIP() << "this system allows no mounts in a mount namespace of the test's own";
        EXPECT_EQ(result, "cache error: Cannot delete " + c.Point + ", because another file system is mounted there.");
        EXPECT_TRUE(Exists(Outside() + "/victim/keep"));
    }
}

// Exchanges two names in a loop (renameat2 with RENAME_EXCHANGE) on a thread of its own, until the
// object goes. The constructor returns once the loop runs, so that on a busy machine the operation
// under test does not finish before the thread is first scheduled.
class TNameExchanger {
public:
    TNameExchanger(std::string a, std::string b) : m_a(std::move(a)), m_b(std::move(b)), m_thread([this] { Run(); }) {
        while (!m_started)
            std::this_thread::yield();
    }
    // Stops the loop and puts both names back where they were.
    ~TNameExchanger() {
        m_stop = true;
        m_thread.join();
        // Each exchange swaps the names and the next one swaps them back, so after an odd number,
        // say 3, one more is needed. The count is final only after the join.
        if (m_exchanges % 2 != 0)
            renameat2(AT_FDCWD, m_a.c_str(), AT_FDCWD, m_b.c_str(), RENAME_EXCHANGE);
    }
    int Exchanges() const { return m_exchanges; }

private:
    void Run() {
        m_started = true;
        // Failed attempts are not counted and simply tried again, since the move under test may
        // have removed or replaced one of the names for a moment.
        while (!m_stop)
            if (renameat2(AT_FDCWD, m_a.c_str(), AT_FDCWD, m_b.c_str(), RENAME_EXCHANGE) == 0)
                ++m_exchanges;
    }
    std::string m_a;
    std::string m_b;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_exchanges{0};
    // Members are initialised in the order of their declaration. The thread comes last because its
    // loop starts at once and uses all the others.
    std::thread m_thread;
};

TEST_F(CoreCache, NamesExchangedWhileAMoveRunsNeverReachOutside) {
    // Each case exchanges a real folder on the way with a link to a victim folder outside, shaped so
    // that a path looked up again at the wrong moment leads into the victim.
    struct TCase {
        const char* Name;
        std::string Real;
        std::string Decoy;  // a link to Outside()/victim
        std::string Victim; // what must stay as it is
    };
    const std::string victim = Outside() + "/victim";
    // Victim is where the rest of the cache path lands while the decoy stands in for the real
    // folder. With Caches() exchanged, Caches()/Google/Chrome leads to victim/Google/Chrome; with
    // the cache itself exchanged, it leads to victim.
    const TCase cases[] = {
        {"the base folder", Caches(), Home() + "/Library/Decoy", victim + "/Google/Chrome"},
        {"a folder above the cache", Caches() + "/Google", Caches() + "/Decoy", victim + "/Chrome"},
        {"the cache itself", Cache(), Caches() + "/Google/Decoy", victim},
        {"a folder inside the cache", Cache() + "/data", Cache() + "/decoy", victim},
        {"a read-only folder inside the cache", Cache() + "/read-only", Cache() + "/decoy", victim},
    };
    constexpr int kTrials = 24;
    constexpr int kFiles = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int exchanges = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            RemoveTree(Caches() + "/Google");
            RemoveTree(c.Decoy);
            RemoveTree(Outside());
            for (int i = 0; i < kFiles; ++i) {
                // The cache and the victim hold folders of the same names, data and read-only, so
                // a step that ends up in the victim finds something to delete or to change.
                WriteFile(Cache() + "/data/f" + std::to_string(i), "cache");
                WriteFile(Cache() + "/read-only/f" + std::to_string(i), "cache");
                WriteFile(c.Victim + "/read-only/keep" + std::to_string(i), "keep");
                WriteFile(c.Victim + "/data/keep" + std::to_string(i), "keep");
                WriteFile(c.Victim + "/keep" + std::to_string(i), "keep");
            }
            // A folder with mode 0500 must be made writable before it can be emptied. Should that
            // change hit the victim instead, the mode checks after the move show it even if no
            // file is lost.
            chmod((Cache() + "/read-only").c_str(), 0500);
            chmod((c.Victim + "/read-only").c_str(), 0500);
            chmod(c.Victim.c_str(), 0500);
            MakeLink(c.Decoy, victim);
            {
                // Lives only in this block, so that the loop has stopped and both names are back
                // in place before the victim is examined.
                TNameExchanger exchanger(c.Real, c.Decoy);
                // Whether the move succeeds depends on when the names change, so either outcome is
                // allowed; what counts is that the victim stays as it is.
                const std::string error = CacheErrorOf([&] { Relocate(m_chrome, Ram()); });
                exchanges += exchanger.Exchanges();
            }
            EXPECT_EQ(Mode(c.Victim), 0500u);
            EXPECT_EQ(Mode(c.Victim + "/read-only"), 0500u);
            for (int i = 0; i < kFiles; ++i) {
                ASSERT_TRUE(Exists(c.Victim + "/keep" + std::to_string(i))) << "trial " << trial;
                ASSERT_TRUE(Exists(c.Victim + "/data/keep" + std::to_string(i))) << "trial " << trial;
                ASSERT_TRUE(Exists(c.Victim + "/read-only/keep" + std::to_string(i))) << "trial " << trial;
            }
        }
        // Without a single exchange the trials would have raced against nothing and passed for no
        // reason.
        EXPECT_GT(exchanges, 0);
    }
}

TEST_F(CoreCache, NamesExchangedWhileARestoreRunsNeverReachOutside) {
    // The folder above the relocated cache is exchanged with a link to a victim folder that holds a
    // link of the cache's name, which a restore looking the cache's path up again would take for the
    // cache's link.
    const std::string victim = Outside() + "/victim";
    constexpr int kTrials = 48;
    int exchanges = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        RemoveTree(Caches() + "/Google");
        RemoveTree(Caches() + "/Decoy");
        RemoveTree(victim);
        MakeFolder(Ram());
        MakeLink(Cache(), Ram());
        MakeFolder(victim + "/kept");
        // Seen through the decoy, this link stands at the cache path, and replacing it would look
        // just like an ordinary restore.
        MakeLink(victim + "/Chrome", victim + "/kept");
        MakeLink(Caches() + "/Decoy", victim);
        {
            TNameExchanger exchanger(Caches() + "/Google", Caches() + "/Decoy");
            const std::string error = CacheErrorOf([&] { Restore(m_chrome); });
            exchanges += exchanger.Exchanges();
        }
        ASSERT_TRUE(GPlatform().IsLink(victim + "/Chrome")) << "trial " << trial;
        // The two entries are kept and Chrome. Any other number means that something was removed
        // from the victim or that a lock file or prepared folder was left in it.
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(victim), {}), 2) << "trial " << trial;
    }
    EXPECT_GT(exchanges, 0);
}

TEST_F(CoreCache, SomethingStandsAtTheCachePathWhileItIsMovedAndRestored) {
    // A watcher looks at the cache path over and over while the cache goes from a folder to a link,
    // from one link to another and back to a folder.
    constexpr int kCycles = 20;
    std::atomic<bool> stop{false};
    std::atomic<int> looks{0};
    std::atomic<int> missing{0};
    std::thread watcher([&] {
        struct stat status;
        while (!stop) {
            // lstat looks at the entry itself, so a link counts as standing there whatever it
            // leads to. Only an empty name is a miss.
            if (lstat(Cache().c_str(), &status) != 0)
                ++missing;
            ++looks;
        }
    });
    for (int i = 0; i < kCycles; ++i) {
        WriteFile(Cache() + "/entry");
        // Each cycle makes three changes at the path, 60 in all for 20 cycles, and the file
        // written before it gives the deletion something to do while the watcher looks.
        Relocate(m_chrome, Ram());
        Relocate(m_chrome, Outside() + "/other");
        Restore(m_chrome);
    }
    // The counters are compared only after the watcher has ended, so no look is still under way.
    stop = true;
    watcher.join();
    EXPECT_GT(looks, 0);
    EXPECT_EQ(missing, 0);
}

TEST_F(CoreCache, TargetsThroughProcessFoldersAreRefused) {
    // Such a path names another folder in every process: the browser would follow the link to its own
    // current folder, its own descriptors, its own root.
    FillCache();
    MakeLink(Outside() + "/to-self", "/proc/self/cwd");
    // On Linux /dev/fd is itself a link to /proc/self/fd, so targets below it lead into /proc
    // without naming it.
    MakeLink(Outside() + "/to-fd", "/dev/fd");
    // A path with the process number also depends on a process: it leads to that process's root
    // and is refused like the "self" forms.
    const std::string root = "/proc/" + std::to_string(getpid()) + "/root";
    const std::string targets[] = {
        "/proc",     "/proc/self/cwd", "/proc/self/cwd/ram",       "/proc/thread-self/cwd/ram", root + Ram(),
        "/dev/fd/0", "/dev/fd/ram",    Outside() + "/to-self/ram", Outside() + "/to-fd",
    };
    const auto refused = [](const std::string& target) {
        return "bad target: The cache cannot be moved to " + target +
               ", because that path leads through /proc, where it names another folder in every process.";
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, target); }), refused(NormaliseTarget(target)));
    }
    const std::string result = RunInChild([&] {
        // With Outside() as the current folder, the target would mean Outside()/ram. Its absence
        // at the end shows that the move did not follow the path before refusing it.
        if (chdir(Outside().c_str()) != 0)
            return std::string("cannot change the current folder");
        return CacheErrorOf([&] { Relocate(m_chrome, "/proc/self/cwd/ram"); });
    });
    EXPECT_EQ(result, refused("/proc/self/cwd/ram"));
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_FALSE(Exists(Outside() + "/ram"));
}

TEST_F(CoreCache, TargetsMountedFromTheCacheOrAFolderAroundItAreRefused) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to mount file systems";
    // A bind mount shows a folder at a second path, with the same device and inode: the target is
    // that second path, or a path inside it.
    const std::string bound = Outside() + "/bound";
    struct TCase {
        const char* Name;
        std::string Source; // what is mounted at bound
        std::string Target;
    };
    // In the third case the whole home appears at bound, so bound/Library/Caches/Google/Chrome/sub
    // lies inside the cache although its text shares nothing with Cache(). Only comparing the
    // folders by device and inode reveals that.
    const TCase cases[] = {
        {"a folder inside the cache", Cache() + "/data", bound},
        {"the folder holding the cache", Caches() + "/Google", bound},
        {"the home, the target inside the cache", Home(), bound + "/Library/Caches/Google/Chrome/sub"},
        {"the home, the target the folder holding the cache", Home(), bound + "/Library/Caches/Google"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveTree(Cache());
        FillCache();
        // Entries that a deletion would likely meet before the folder mounted elsewhere.
        for (int i = 0; i < 20; ++i)
            WriteFile(Cache() + "/f" + std::to_string(i));
        const std::string result = RunInChild([&] {
            MakeFolder(bound);
            // The namespace comes first, so that the mount stays private to the child and ends
            // with it.
            if (!EnterOwnMountNamespace() || mount(c.Source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("skip");
            return CacheErrorOf([&] { Relocate(m_chrome, c.Target); });
        });
        if (result == "skip")
            GTEST_SKIP() << "this system allows no mounts in a mount namespace of the test's own";
        EXPECT_EQ(result, "bad target: The cache cannot be moved to " + c.Target + ", because that folder is " +
                              Cache() + ", lies inside it or contains it.");
        // Refused before anything was deleted.
        EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(Exists(Cache() + "/f" + std::to_string(i)));
        EXPECT_TRUE(Exists(Cache() + "/index"));
        EXPECT_TRUE(Exists(Cache() + "/data/blocks/0001"));
    }
}

TEST_F(CoreCache, TheTestLinksNameReachedThroughABindMountIsRefused) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to mount file systems";
    // The home's Library shown at a second path: the target's folders, once made, are the test link's
    // name (or lie inside it) by device and inode. They go again, so that no leftover blocks later runs.
    const std::string bound = Outside() + "/bound";
    const std::string probe = bound + "/Caches/Google/Chrome.vantrel-probe";
    struct TCase {
        std::string Target;
        std::string Expected;
    };
    // The first target is the test link's name itself, the second lies two folders below it. The
    // second message names Probe(), the path through the home, although the target was given
    // through bound.
    const TCase cases[] = {
        {probe, "bad target: The cache cannot be moved to " + probe + ", because that is the name of the test link."},
        {probe + "/s/t", "bad target: The cache cannot be moved to " + probe + "/s/t, because it lies inside " +
                             Probe() + ", the name of the test link."},
    };
    FillCache();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target);
        const std::string result = RunInChild([&] {
            MakeFolder(bound);
            if (!EnterOwnMountNamespace() ||
                mount((Home() + "/Library").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("skip");
            return CacheErrorOf([&] { Relocate(m_chrome, c.Target); });
        });
        if (result == "skip")
            GTEST_SKIP() << "this system allows no mounts in a mount namespace of the test's own";
        EXPECT_EQ(result, c.Expected);
        EXPECT_FALSE(Exists(Probe()));
        EXPECT_TRUE(Exists(Cache() + "/index"));
    }
    // An ordinary move must still work afterwards, which shows that neither refused target left
    // anything at the test link's name.
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }), "no error");
}

// Runs step on a thread whose stack is stackBytes long.
void RunOnStack(size_t stackBytes, const std::function<void()>& step) {
    // Plain pthreads are used because std::thread offers no way to choose the stack size.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    // A lambda without captures converts to the function pointer that pthread_create expects; the
    // step itself travels as the argument.
    auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // Only the address of step is handed over. It stays valid because the join below waits for the
    // thread before this function returns.
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&step)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Makes a chain of depth folders named "d" under folder, with a file "leaf" of 4 bytes at the
// bottom, without building a path that long.
void MakeDeepTree(const std::string& folder, int depth) {
    // Each level is opened relative to the one above, which is then closed, so at most two
    // descriptors are in use. At 20,000 levels of "/d" a path would be 40,000 bytes long, far
    // beyond what a system call accepts.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && fd >= 0; ++i) {
        mkdirat(fd, "d", 0755);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    // A failed open ends the loop early with a negative descriptor, so a tree that is too shallow
    // is caught here instead of passing unnoticed.
    ASSERT_GE(fd, 0);
    const int leaf = openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(write(leaf, "leaf", 4), 4);
    close(leaf);
    close(fd);
}

// Removes a tree too deep for paths, with the system's rm.
void RemoveDeepTree(const std::string& path) {
    // The "--" ends the options, so a path that begins with a dash is still taken as a path.
    const char* argv[] = {"rm", "-rf", "--", path.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/rm", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
        waitpid(pid, nullptr, 0);
}

TEST_F(CoreCache, DeepTreesAreMeasuredAndDeletedOnASmallStack) {
    const std::string result = RunInChild([&] {
        // Removing 20,000 folders from a disk that discards freed blocks takes a minute; where the test
        // may, the tree lives in memory (a file system mounted above the cache, seen by this child alone).
        if (EnterOwnMountNamespace())
            mount("none", (Caches() + "/Google").c_str(), "tmpfs", 0, nullptr);
        // A file system mounted on the parent folder hides the cache folder that SetUp() made, so
        // it is made again. If the mount did not work, the tree is simply built on disk.
        MakeFolder(Cache());
        MakeDeepTree(Cache(), 20000);
        std::string outcome;
        // The stack is 4 MiB. A walk that calls itself once per level would have about 209 bytes
        // for each of the 20,000 levels, too little for such a function.
        RunOnStack(4 << 20, [&] {
            uint64_t files = 0;
            const uint64_t size = GPlatform().TreeSize(Cache(), files, nullptr);
            const std::string error = CacheErrorOf([&] { Relocate(m_chrome, Ram()); });
            outcome = std::to_string(size) + " bytes in " + std::to_string(files) + ", then " + error + ", " +
                      std::to_string(GetStatus(m_chrome).State);
        });
        // When the move failed, the deep tree still stands and has to go with rm, since a removal
        // that builds full paths could not reach its bottom.
        if (!GPlatform().IsLink(Cache()))
            RemoveDeepTree(Cache());
        return outcome;
    });
    // Only the leaf file counts towards the totals: its 4 bytes, and none of the folders above it.
    EXPECT_EQ(result, "4 bytes in 1, then no error, " + std::to_string(csLinked));
}

TEST_F(CoreCache, WalksKeepWithinALowOpenFileLimit) {
    // Deeper than the walk may hold open, with files and a side folder at every level, so that the
    // folders closed on the way down must be found again at the place where they were left.
    constexpr int kDepth = 40;
    std::string level = Cache();
    for (int i = 0; i < kDepth; ++i) {
        // Every level holds five files of 2 bytes and one of 1 byte, 11 bytes in 6 files. Over 40
        // levels that makes the expected 440 bytes in 240 files.
        for (int f = 0; f < 5; ++f)
            WriteFile(level + "/f" + std::to_string(f), "12");
        WriteFile(level + "/side/s", "3");
        level += "/next";
    }
    MakeFolder(level);
    const std::string result = RunInChild([&] {
        // Room for only a handful of descriptors beyond those open now.
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        // The limit is one above the highest number a descriptor may have. With 9 as the highest
        // in use it becomes 14, so new ones can take 10 to 13 and whatever is free below, far
        // fewer than the 40 levels to walk.
        const rlimit limit{static_cast<rlim_t>(highest) + 5, static_cast<rlim_t>(highest) + 5};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return std::string("cannot lower the open-file limit");
        uint64_t files = 0;
        const uint64_t size = GPlatform().TreeSize(Cache(), files, nullptr);
        return std::to_string(size) + " bytes in " + std::to_string(files) + ", then " +
               CacheErrorOf([&] { Relocate(m_chrome, Ram()); });
    });
    EXPECT_EQ(result, std::to_string(kDepth * 11) + " bytes in " + std::to_string(kDepth * 6) + ", then no error");
    EXPECT_EQ(GetStatus(m_chrome).State, csLinked);
}

} // namespace
