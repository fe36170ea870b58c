// How long the windowed program takes from start-up to its first complete frame: the main window
// created (the scan), shown with its introduction and panels, the size of the full cache measured
// and shown, and that frame drawn; against a minimal GTK window with one label doing the same (its
// first frame drawn). Ten runs, the two kinds interleaved; the median of the ratios is reported as
// "ratio" (the target: at most 3), with the medians of both times. The home is a temporary one with a full, an empty, a
// redirected and a dangling cache. Needs a display: run it under `xvfb-run -a`.
#include "GUI.Common.h"
#include "GUI.MainView.h"
#include "Vantrel.h"

#include <benchmark/benchmark.h>
#include <glibmm/main.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

bool g_ready = false;

// The sample home: Chrome full, Firefox empty, Telegram redirected, Chromium dangling.
std::string MakeHome() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-home-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    const std::string home = pattern + "/home";
    const std::string caches = home + "/Library/Caches";
    const std::string chrome = caches + "/Google/Chrome/Cache_Data";
    fs::create_directories(chrome);
    for (int i = 0; i < 200; ++i)
        std::ofstream(chrome + "/data_" + std::to_string(i)) << std::string(1000 + i, 'x');
    fs::create_directories(caches + "/Firefox/Profiles");
    fs::create_directories(pattern + "/ram/Telegram");
    const std::string tdata = home + "/Library/Application Support/Telegram Desktop/tdata";
    fs::create_directories(tdata);
    fs::create_symlink(pattern + "/ram/Telegram", tdata + "/user_data");
    fs::create_symlink(pattern + "/gone", caches + "/Chromium");
    return home;
}

// Runs the main loop until done() holds; false after ten seconds.
template <typename TPred>
bool RunUntil(TPred done) {
    const auto end = TClock::now() + std::chrono::seconds(10);
    while (!done() && TClock::now() < end)
        Glib::MainContext::get_default()->iteration(false);
    return done();
}

double VantrelFirstFrame() {
    const auto start = TClock::now();
    TfmBrowserCacheSetup window;
    bool sizesShown = false;
    bool drawn = false;
    window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = drawn || sizesShown;
            return false;
        },
        true);
    window.show();
    RunUntil([&] {
        if (!sizesShown)
            for (auto& frame : window.Frames)
                if (frame->hvStatus.get_visible() && frame->hvStatus.ShownHtml().find("files") != std::string::npos) {
                    sizesShown = true;
                    window.queue_draw();
                }
        return drawn;
    });
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    window.hide();
    return seconds;
}

double MinimalFirstFrame() {
    const auto start = TClock::now();
    Gtk::Window window;
    Gtk::Label label("Vantrel");
    window.add(label);
    bool drawn = false;
    window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
        },
        true);
    window.show_all();
    RunUntil([&] { return drawn; });
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    window.hide();
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartUpToFirstCompleteFrame(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    std::vector<double> ratios;
    std::vector<double> programs;
    std::vector<double> baselines;
    for (auto _ : state) {
        const double baseline = MinimalFirstFrame();
        const double program = VantrelFirstFrame();
        state.SetIterationTime(program);
        ratios.push_back(program / baseline);
        programs.push_back(program);
        baselines.push_back(baseline);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["vantrel_ms"] = 1000 * Median(programs);
    state.counters["minimal_ms"] = 1000 * Median(baselines);
}
BENCHMARK(BM_StartUpToFirstCompleteFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The home must be set before anything reads it.
    const std::string home = MakeHome();
    setenv("HOME", home.c_str(), 1);
    try {
        InitializeVantrel(argc, argv);
        g_ready = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_gui_startup: %s\n", e.what());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!home.empty())
        fs::remove_all(fs::path(home).parent_path());
    return 0;
}
