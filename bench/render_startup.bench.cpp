// How long tovik-render takes, as one process, to draw a 16 x 16 SVG icon without text into a PNG
// file (icon-theme tools start it once per icon), against minimal-icon, the least a program of ours
// does for such a picture: load cairo and libpng, draw and write 16 x 16 pixels. Each run starts
// both programs once, in turn; the median of the ratios is reported as "ratio" (the target: at most
// 1), with the medians of both times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// An icon as icon themes draw them: a rounded plate with a gradient, an outline, a glyph-like path
// with a stroke and a translucent highlight; no text.
constexpr const char* kIcon = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <defs>
    <linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#729fcf"/>
      <stop offset="1" stop-color="#3465a4"/>
    </linearGradient>
  </defs>
  <rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="url(#plate)" stroke="#204a87"/>
  <path d="M4 8h8M8 4v8" stroke="#fff" stroke-width="2" stroke-linecap="round"/>
  <path d="M2 2h12v5c-4 1-8 1-12 0z" fill="#fff" opacity="0.2"/>
</svg>
)svg";

class TIconFolder {
public:
    TIconFolder() {
        std::string pattern = (fs::temp_directory_path() / "vantrel-bench-icon-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        m_root = pattern;
        std::ofstream(Icon()) << kIcon;
    }
    ~TIconFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    TIconFolder(const TIconFolder&) = delete;
    TIconFolder& operator=(const TIconFolder&) = delete;

    std::string Icon() const { return m_root + "/icon.svg"; }
    std::string Png() const { return m_root + "/icon.png"; }

private:
    std::string m_root;
};

// Starts the program with the arguments, waits for it and answers the seconds it took; a negative
// number when it could not be started or did not exit with 0.
double TimedRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = TClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(TClock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_IconStartUp(benchmark::State& state) {
    const TIconFolder folder;
    std::vector<double> ratios;
    std::vector<double> renders;
    std::vector<double> minimals;
    for (auto _ : state) {
        const double minimal = TimedRun({MINIMAL_ICON_PATH, folder.Png()});
        const double render = TimedRun({TOVIK_RENDER_PATH, folder.Icon(), folder.Png()});
        if (minimal <= 0 || render <= 0) {
            state.SkipWithError("a program failed");
            return;
        }
        state.SetIterationTime(render);
        ratios.push_back(render / minimal);
        renders.push_back(render);
        minimals.push_back(minimal);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["tovik_ms"] = 1000 * Median(renders);
    state.counters["minimal_ms"] = 1000 * Median(minimals);
}
BENCHMARK(BM_IconStartUp)->Iterations(51)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
