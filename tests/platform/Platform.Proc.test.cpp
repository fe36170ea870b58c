#include "Platform.Proc.h"
#include "TTempHome.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<pid_t> AllPids() {
    std::vector<pid_t> pids(static_cast<size_t>(ProcListAllPids(nullptr, 0)) + 64);
    pids.resize(static_cast<size_t>(ProcListAllPids(pids.data(), static_cast<int>(pids.size() * sizeof(pid_t)))));
    return pids;
}

std::string PathOf(pid_t pid, uint32_t bufferSize = 4096) {
    std::string buffer(bufferSize, '\0');
    const int length = ProcPidPath(pid, buffer.data(), bufferSize);
    EXPECT_TRUE(length == 0 || buffer[static_cast<size_t>(length)] == '\0');
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

std::string NameOf(pid_t pid) {
    char buffer[64];
    const int length = ProcName(pid, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

std::string ArgumentOf(pid_t pid) {
    char buffer[256];
    const int length = ProcPidArgument0(pid, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

TEST(ProcListAllPids, ListsEveryProcessAndFillsOnlyWhatFits) {
    const TFakeProcess helper("vantrel-proc-list");
    const std::vector<pid_t> pids = AllPids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), helper.Pid()), pids.end());

    pid_t two[3] = {0, 0, -7};
    EXPECT_EQ(ProcListAllPids(two, 2 * sizeof(pid_t) + 3), 2); // room for two ids, not three
    EXPECT_GT(two[0], 0);
    EXPECT_EQ(two[2], -7);
    EXPECT_EQ(ProcListAllPids(two, 0), 0);
}

TEST(ProcPidPath, GivesTheExecutableEvenAfterItWasRemoved) {
    std::string path;
    pid_t gone = 0;
    {
        const TFakeProcess helper("vantrel-proc-path");
        gone = helper.Pid();
        path = PathOf(helper.Pid());
        ASSERT_TRUE(path.ends_with("/vantrel-proc-path")) << path;
        EXPECT_EQ(PathOf(helper.Pid(), uint32_t(path.size()) + 1), path); // just room for the zero byte
        EXPECT_EQ(PathOf(helper.Pid(), uint32_t(path.size())), "");
        EXPECT_EQ(ProcPidPath(helper.Pid(), nullptr, 100), 0);

        // An executable replaced while it runs still names the program that runs.
        ASSERT_EQ(unlink(path.c_str()), 0);
        EXPECT_EQ(PathOf(helper.Pid()), path);
    }
    EXPECT_EQ(PathOf(gone), ""); // ended and reaped
}

// The kernel's name of a process, cut to 15 bytes, stays readable where its executable link is
// hidden (another user's process).
TEST(ProcName, NamesALiveProcessEvenWhereItsPathIsHidden) {
    const TFakeProcess helper("vantrel-proc-hidden-link");
    const pid_t pid = helper.Pid();
    EXPECT_EQ(NameOf(pid), "vantrel-proc-hi");
    EXPECT_EQ(ArgumentOf(pid), "vantrel-proc-hidden-link");
    if (!RunningAsRoot())
        return; // only root can look at it as another user
    EXPECT_EQ(RunUnprivileged([pid] { return "[" + PathOf(pid) + "] " + NameOf(pid); }), "[] vantrel-proc-hi");
}

TEST(ProcName, GoesWhenTheProcessHasEnded) {
    // A child that has exited but is not yet collected (a zombie) has neither name nor path.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0); // waits without collecting
    EXPECT_EQ(NameOf(child), "");
    EXPECT_EQ(PathOf(child), "");
    waitpid(child, nullptr, 0);
}

} // namespace
