// How fast TreeSize walks a cache-like tree: about 100,000 small files in 1,000 nested folders,
// with links to folders and files that the walk must skip. BM_DuSb runs `du -sb` on the same tree
// as the yardstick; TreeSize should be no slower.
#include "Core.Platform.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// Declared at global scope on purpose: inside the unnamed namespace it would name a different
// variable, not the C library's environment that BM_DuSb passes to du.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Owns the tree on disk: the constructor builds it under a new temporary folder and the destructor
// deletes it. It has 10 x 10 x 10 leaf folders, each with 100 files and two links.
class TBenchTree {
public:
    TBenchTree() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string,
        // and it is the folder's real path only after this call.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_root = pattern;
        const std::string content(300, 'x');
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                for (int c = 0; c < 10; ++c) {
                    const std::string folder =
                        m_root + "/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
                    fs::create_directories(folder);
                    for (int f = 0; f < 100; ++f) {
                        const int fd = open((folder + "/f" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT, 0644);
                        // 300 % 97 is 9, so file f gets 9 + f bytes, from 9 to 108, which stays
                        // within the 300 bytes of content.
                        if (fd < 0 || write(fd, content.data(), content.size() % 97 + f) < 0)
                            throw std::runtime_error("cannot write the tree");
                        close(fd);
                    }
                    // Followed, this link would lead back to the parent folder and round in
                    // circles, and the next would count f0 twice.
                    fs::create_symlink("..", folder + "/up");
                    fs::create_symlink("f0", folder + "/to-file");
                }
            }
        }
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the links to
    // parent folders do no harm here.
    ~TBenchTree() { fs::remove_all(m_root); }
    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
};

// Built on the first call and shared by both benchmarks, which fetch it before their loops, so
// creating the files is not timed.
const TBenchTree& Tree() {
    static TBenchTree g_tree;
    return g_tree;
}

void BM_TreeSize(benchmark::State& state) {
    const std::string& root = Tree().Root();
    uint64_t files = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GPlatform().TreeSize(root, files, nullptr));
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_TreeSize)->Unit(benchmark::kMillisecond);

void BM_DuSb(benchmark::State& state) {
    const std::string& root = Tree().Root();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Applied in the child only: du's output is discarded while this process keeps its own
    // standard output. The actions are reused for every spawn and destroyed after the loop, also
    // when it is left early.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"du", "-sb", root.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "du", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start du");
            break;
        }
        // Waiting inside the loop makes the wall-clock time cover du's whole run, not just its
        // start, and reaps the child before the next one.
        waitpid(pid, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_DuSb)->Unit(benchmark::kMillisecond);

} // namespace
