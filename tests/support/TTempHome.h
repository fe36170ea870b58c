// File-system test support: a fresh temporary HOME for every test (never the real home), running
// fake programs, and steps run in a child process without root's privileges.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// A test fixture whose HOME is a temporary folder, emptied before and after every test. The folder
// is made once per process, before anything reads HOME (the core reads it once), and removed at
// exit. Beside the home there is an empty folder Outside() for relocation targets.
class TTempHome : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The temporary root holding home/ and outside/.
    static const std::string& Root();
    // $HOME.
    static std::string Home();
    // $HOME/Library/Caches and $HOME/Library/Application Support, present in every test.
    static std::string Caches();
    static std::string AppSupport();
    // A folder beside the home, present and empty in every test.
    static std::string Outside();

    // Creates a folder with its parents.
    static void MakeFolder(const std::string& path);
    // Writes a file (creating its folder).
    static void WriteFile(const std::string& path, std::string_view content = "x");
    // Creates a symbolic link whose content is target.
    static void MakeLink(const std::string& link, const std::string& target);
    // True when something (also a dangling link) stands at path.
    static bool Exists(const std::string& path);
    // The permission bits of path (not following a link).
    static unsigned Mode(const std::string& path);
};

// A running process whose executable file name is name: a copy of sleep started from a private
// folder. It is killed and reaped when the object goes.
class TFakeProcess {
public:
    explicit TFakeProcess(const std::string& name);
    ~TFakeProcess();
    TFakeProcess(const TFakeProcess&) = delete;
    TFakeProcess& operator=(const TFakeProcess&) = delete;
    pid_t Pid() const { return m_pid; }

private:
    std::string m_folder;
    pid_t m_pid = -1;
};

// True when the tests run as root, where permission checks do not apply.
bool RunningAsRoot();

// The user and group ids of the unprivileged user that RunUnprivileged switches to under root.
inline constexpr uid_t kUnprivilegedId = 65534;

// Gives path and everything under it to the unprivileged user (not following links), and lets it
// reach the temporary root. Does nothing when the tests do not run as root.
void GiveToUnprivileged(const std::string& path);

// Runs step in a forked child and returns what it returned. An exception escaping step comes back
// as "unexpected exception: <message>".
std::string RunInChild(const std::function<std::string()>& step);

// The same, but under root the child first drops to the unprivileged user, so that permission
// failures happen.
std::string RunUnprivileged(const std::function<std::string()>& step);

// In a child of RunInChild: gives the process a mount namespace of its own, so that what it mounts
// is seen by nobody else and goes with it. False when the system does not allow it (not root, or a
// sandbox that forbids it).
bool EnterOwnMountNamespace();

// Removes path and everything under it, giving the owner permission where needed; never follows links.
void RemoveTree(const std::string& path);
