/*
 * Keeps file-system tests inside a temporary root and runs the processes they need. The root is
 * created and HOME pointed at it during static initialisation, and the fixture then empties and
 * rebuilds the folders around each test. RemoveTree does the cleaning for the root, the fixture
 * and the fake process. The child helpers fork, run a step and return its text through a pipe, so
 * that dropped privileges or a new mount namespace end with the child.
 */
#include "TTempHome.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The temporary root of this test process, made on first use (setting HOME) and removed at exit.
class TTempRoot {
public:
    TTempRoot() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, hence the writable buffer.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
        setenv("HOME", (m_path + "/home").c_str(), 1);
    }
    ~TTempRoot() {
        // A forked child holds a copy of this object; only the process that made the folder may
        // delete it.
        if (getpid() == m_owner)
            RemoveTree(m_path);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    pid_t m_owner = getpid();
};

// Listing a folder and removing its entries need the owner's read, write and execute bits.
void MakeOwnerWritable(const fs::path& path) {
    std::error_code error;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, error);
}

} // namespace

const std::string& TTempHome::Root() {
    // Built on the first call, so it works for static initialisers in whatever order they run.
    static TTempRoot g_root;
    return g_root.Path();
}

namespace {

// Made while the test program starts, so that HOME is the temporary one before any test runs.
[[maybe_unused]] const std::string& g_earlyRoot = TTempHome::Root();

} // namespace

std::string TTempHome::Home() {
    return Root() + "/home";
}
std::string TTempHome::Caches() {
    return Home() + "/Library/Caches";
}
std::string TTempHome::AppSupport() {
    return Home() + "/Library/Application Support";
}
std::string TTempHome::Outside() {
    return Root() + "/outside";
}

void TTempHome::SetUp() {
    // The home must be the temporary one before the core reads it: a test that ran against the
    // real home could delete the user's caches.
    const std::string home = Home();
    // A failed ASSERT returns from SetUp, before the loop below deletes anything.
    ASSERT_EQ(std::getenv("HOME"), home);
    for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
        RemoveTree(entry.path().string());
    MakeFolder(Caches());
    MakeFolder(AppSupport());
    MakeFolder(Outside());
}

void TTempHome::TearDown() {
    for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
        RemoveTree(entry.path().string());
}

void TTempHome::MakeFolder(const std::string& path) {
    fs::create_directories(path);
}

void TTempHome::WriteFile(const std::string& path, std::string_view content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void TTempHome::MakeLink(const std::string& link, const std::string& target) {
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(target, link);
}

bool TTempHome::Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

unsigned TTempHome::Mode(const std::string& path) {
    struct stat status;
    // The mask also keeps the setuid, setgid and sticky bits. A result of 0 can also mean that the
    // path could not be examined.
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    // A link to a folder does not count as a folder here, so only the link goes and its target
    // stays untouched.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_directory(status)) {
        MakeOwnerWritable(path);
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
            RemoveTree(entry.path().string());
    }
    fs::remove(path, error);
}

TFakeProcess::TFakeProcess(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / "vantrel-proc-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_folder = pattern;
    const std::string program = m_folder + "/" + name;
    // A real copy is needed because /proc/<pid>/exe names the file that runs; a link would show
    // the path of sleep.
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const char* argv[] = {name.c_str(), "600", nullptr};
    if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // Wait until the child has become the copy, so that the process list shows the new name. The
    // system switches the executable link first and sets the name and the command line after it.
    const std::string folder = "/proc/" + std::to_string(m_pid) + "/";
    // Up to 500 waits of 10 ms, about five seconds. An empty command line means that the switch is
    // not finished.
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        std::ifstream cmdline(folder + "cmdline");
        if (fs::read_symlink(folder + "exe", error).string() == program && cmdline.get() != EOF)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("the fake process " + name + " did not start");
}

TFakeProcess::~TFakeProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Without the wait the killed child would stay in the process list as a zombie.
        waitpid(m_pid, nullptr, 0);
    }
    RemoveTree(m_folder);
}

bool RunningAsRoot() {
    return geteuid() == 0;
}

// mkdtemp makes the root with mode 0700, which would stop the other user at the top, hence the
// 0755. lchown changes a link itself, not its target.
void GiveToUnprivileged(const std::string& path) {
    if (!RunningAsRoot())
        return;
    // The unprivileged user must be able to reach the temporary root and the home.
    chmod(TTempHome::Root().c_str(), 0755);
    chmod(TTempHome::Home().c_str(), 0755);
    std::error_code error;
    lchown(path.c_str(), kUnprivilegedId, kUnprivilegedId);
    if (fs::is_directory(fs::symlink_status(path, error)))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
            lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId);
}

std::string RunInChild(const std::function<std::string()>& step) {
    int channel[2];
    if (pipe(channel) != 0)
        return "cannot create a pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string result;
        try {
            result = step();
        } catch (const std::exception& e) {
            result = std::string("unexpected exception: ") + e.what();
        }
        [[maybe_unused]] const ssize_t written = write(channel[1], result.data(), result.size());
        // _exit skips the exit handlers and static destructors that the child inherited from the
        // test program.
        _exit(0);
    }
    // The parent must close its copy of the write end, or the loop below would never see the end
    // of the data.
    close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t length;
    // Reading comes before waitpid: a result larger than the pipe's buffer would otherwise block
    // the child in write while the parent waits for it.
    while ((length = read(channel[0], buffer, sizeof(buffer))) > 0)
        result.append(buffer, static_cast<size_t>(length));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return result;
}

std::string RunUnprivileged(const std::function<std::string()>& step) {
    return RunInChild([&] {
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        if (RunningAsRoot() &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
            return std::string("cannot drop privileges");
        return step();
    });
}

bool EnterOwnMountNamespace() {
    // A new namespace starts with copies of the mounts that may still pass changes on to the old
    // one; making everything below "/" private stops that.
    return RunningAsRoot() && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
