#include "Core.Cache.h"

#include "BrowserRows.h"
#include "Core.Platform.Unix.h"
#include "TTempHome.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>

namespace {

// Runs action and returns "<kind>: <message>" of the cache error it raises, or "no error".
template <typename TAction>
std::string CacheErrorOf(TAction action) {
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
        return e.Pattern + "|" + e.Arg1 + "|" + e.Arg2;
    }
    return "no error";
}

// The chrome cache, a plain folder with content: files, a sub-folder, a hidden file.
class CoreCache : public TTempHome {
protected:
    void SetUp() override {
        TTempHome::SetUp();
        MakeFolder(Cache());
    }
    static std::string Cache() { return Caches() + "/Google/Chrome"; }
    static std::string Probe() { return Cache() + ".vantrel-probe"; }
    static std::string Ram() { return Outside() + "/ram/Chrome"; }
    void FillCache() {
        WriteFile(Cache() + "/index", "0123456789");
        WriteFile(Cache() + "/.hidden");
        WriteFile(Cache() + "/data/blocks/0001", "abc");
    }
    const TBrowser m_chrome{Row("chrome")};
};

TEST_F(CoreCache, StatusTellsTheFourStates) {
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
             WriteFile(folder);
             MakeLink(Cache(), folder);
         },
         csLinkDangling, folder, "Redirected to %s (target folder is missing!)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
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
    EXPECT_EQ(RedirectionPattern({csLinkDangling, Cache(), ""}), "Redirected, but the target cannot be read");
}

TEST_F(CoreCache, RunningProgramStopsRelocateAndRestoreBeforeAnyChange) {
    TFakeProcess firefox("firefox");
    const std::string cache = Caches() + "/Firefox/Profiles";
    WriteFile(cache + "/keep");
    const TBrowser browser(Row("firefox"));
    const std::string running = "running: The 'firefox' process is running. Please close Mozilla Firefox.";
    EXPECT_EQ(CacheErrorOf([&] { CheckNotRunning(browser); }), running);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(browser, Ram()); }), running);
    EXPECT_TRUE(Exists(cache + "/keep"));
    EXPECT_FALSE(Exists(Ram()));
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
    spec.Locations[kBuildOS].Processes = {"vantrel-test-it's"};
    TFakeProcess helper("vantrel-test-it's");
    EXPECT_EQ(CacheErrorOf([&] { CheckNotRunning(TBrowser(spec)); }),
              "running: The 'vantrel-test-it''s' process is running. Please close Google Chrome.");
}

TEST_F(CoreCache, NormaliseTargetExpandsAndDropsOneTrailingSeparator) {
    EXPECT_EQ(NormaliseTarget("/"), "/");
    EXPECT_EQ(NormaliseTarget("/ram/x/"), "/ram/x");
    EXPECT_EQ(NormaliseTarget("\\ram\\x\\"), "/ram/x");
    EXPECT_EQ(NormaliseTarget("~/ram/../RAM"), Home() + "/RAM");
    EXPECT_EQ(NormaliseTarget("ram"), ExpandPath("ram"));
}

TEST_F(CoreCache, TargetMustNotOverlapTheCache) {
    const std::string message = "bad target: The cache cannot be moved to %s, because that folder is " + Cache() +
                                ", lies inside it or contains it.";
    struct TCase {
        std::string Target;
        std::string Shown;
    };
    std::string upper = Cache();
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
    };
    for (const TCase& c : overlapping) {
        SCOPED_TRACE(c.Target);
        const std::string expected =
            message.substr(0, message.find("%s")) + c.Shown + message.substr(message.find("%s") + 2);
        EXPECT_EQ(CacheErrorOf([&] { CheckTarget(m_chrome, c.Target); }), expected);
    }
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
    EXPECT_FALSE(TargetHasContent(Outside() + "/missing"));
}

TEST_F(CoreCache, RelocateReplacesTheCacheByALinkToTheTarget) {
    FillCache();
    WriteFile(Outside() + "/elsewhere/precious", "keep me");
    MakeLink(Cache() + "/linked-folder", Outside() + "/elsewhere");
    MakeLink(Cache() + "/linked-file", Outside() + "/elsewhere/precious");
    MakeLink(Cache() + "/data/dangling", Outside() + "/missing");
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
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, target + "/"); }),
              "bad target: Cannot create the folder " + target + ".");
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, target + "/below"); }),
              "bad target: Cannot create the folder " + target + "/below.");
    EXPECT_TRUE(Exists(Cache() + "/data/blocks/0001"));
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Cache() + "/inside"); }),
              "bad target: The cache cannot be moved to " + Cache() + "/inside, because that folder is " + Cache() +
                  ", lies inside it or contains it.");
    EXPECT_FALSE(Exists(Cache() + "/inside"));
}

TEST_F(CoreCache, LeftoverProbesAreClearedFirst) {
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
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }), "os error: System error, (OS Code 17):\nFile exists");
    EXPECT_TRUE(Exists(Cache() + "/entry"));
    EXPECT_TRUE(Exists(Probe() + "/not-ours"));
}

TEST_F(CoreCache, RestoreLeavesAnEmptyFolderAndTheTargetAlone) {
    Relocate(m_chrome, Ram());
    WriteFile(Ram() + "/cached");
    Restore(m_chrome);
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_FALSE(TargetHasContent(Cache()));
    EXPECT_TRUE(Exists(Ram() + "/cached"));

    // A dangling link is restored too.
    Relocate(m_chrome, Ram());
    RemoveTree(Outside());
    ASSERT_EQ(GetStatus(m_chrome).State, csLinkDangling);
    Restore(m_chrome);
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
}

TEST_F(CoreCache, RestoreOfAPlainFolderChangesNothing) {
    FillCache();
    EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), "not redirected: " + Cache() + " is not redirected.");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    RemoveTree(Cache());
    EXPECT_EQ(CacheErrorOf([&] { Restore(m_chrome); }), "not redirected: " + Cache() + " is not redirected.");
    EXPECT_FALSE(Exists(Cache()));
}

TEST_F(CoreCache, RelocateDeletesReadOnlyContent) {
    FillCache();
    chmod((Cache() + "/data/blocks/0001").c_str(), 0400);
    chmod((Cache() + "/data/blocks").c_str(), 0500);
    chmod((Cache() + "/data").c_str(), 0);
    chmod(Cache().c_str(), 0500);
    GiveToUnprivileged(Caches());
    GiveToUnprivileged(Outside());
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
    chown((Cache() + "/locked").c_str(), 0, 0);
    chown((Cache() + "/locked/inner").c_str(), 0, 0);
    const std::string result = RunUnprivileged([&] { return CacheErrorOf([&] { Relocate(m_chrome, Ram()); }); });
    EXPECT_EQ(result, "cache error: Cannot delete " + Cache() + "/locked/inner: Permission denied");
    EXPECT_TRUE(Exists(Cache() + "/locked/inner"));
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_TRUE(IsFolder(Ram()));
}

// The real layer, except that links cannot be made at one path.
class TLinkRefusingPlatform : public TPlatformImpl {
public:
    TLinkRefusingPlatform(std::string refused, bool privilege)
        : m_refused(std::move(refused)), m_privilege(privilege) {}
    void CreateDirectoryLink(std::string_view link, std::string_view target) override {
        if (link == m_refused) {
            if (m_privilege)
                throw EPlatformPrivilege("no privilege");
            throw EOSError(EACCES);
        }
        TPlatformImpl::CreateDirectoryLink(link, target);
    }

private:
    std::string m_refused;
    bool m_privilege;
};

class CoreCacheLinkRefused : public CoreCache {
protected:
    void Refuse(const std::string& path, bool privilege) {
        m_previous = ExchangePlatform(std::make_unique<TLinkRefusingPlatform>(path, privilege));
    }
    void TearDown() override {
        if (m_previous)
            ExchangePlatform(std::move(m_previous));
        CoreCache::TearDown();
    }
    std::unique_ptr<TPlatform> m_previous;
};

TEST_F(CoreCacheLinkRefused, AFailedLinkPutsAnEmptyCacheFolderBack) {
    FillCache();
    Refuse(Cache(), false);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "os error: System error, (OS Code 13):\nPermission denied");
    EXPECT_EQ(GetStatus(m_chrome).State, csFolder);
    EXPECT_FALSE(TargetHasContent(Cache()));
    EXPECT_TRUE(IsFolder(Ram()));
}

TEST_F(CoreCacheLinkRefused, AMissingPrivilegeStopsTheProbe) {
    FillCache();
    Refuse(Probe(), true);
    EXPECT_EQ(CacheErrorOf([&] { Relocate(m_chrome, Ram()); }),
              "privilege: Creating a link needs administrator rights: run as administrator, or turn on Developer "
              "Mode in Windows settings.");
    EXPECT_TRUE(Exists(Cache() + "/index"));
    EXPECT_TRUE(IsFolder(Ram()));
}

} // namespace
