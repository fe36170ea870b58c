// How long the windowed program takes from start-up to its first complete frame: the main window
// created (the scan), shown with its introduction and panels, the size of the full cache measured
// and shown, and that frame drawn; against a minimal GTK window with one label doing the same (its
// first frame drawn). Ten runs, the kinds interleaved; the median of the ratios is reported as
// "ratio" (the target: at most 3), with the medians of both times. A third window shows how much of
// that a window of the same widgets costs in GTK alone: the same scan, frames, logos, labels, entries
// and buttons, with GTK labels in place of the HTML views and no size worker, to its first frame
// ("widgets_ms", and "widgets_ratio" against the one label); "vs_widgets" is the median of the
// program's time over that window's, the fair comparison of the engine's panels with GTK's own
// widgets (the target: at most 1.3 with 3 caches, at most 1.5 with 25). The runs are made with 3 and
// with 25 caches (the argument), in one home of a temporary folder: the first cache full, the others
// in turn empty, redirected and dangling; a run scans the catalogue's first rows only. Needs a
// display: run it under `xvfb-run -a`.
#include "Core.Browsers.h"
#include "Core.Platform.h"
#include "GUI.Common.h"
#include "GUI.MainView.h"
#include "Platform.RcData.h"
#include "Vantrel.h"

#include <benchmark/benchmark.h>
#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

bool g_ready = false;

// The most caches a run shows.
constexpr int kMostCaches = 25;

// The catalogue's rows that have a cache on this system, in order.
TBrowserSpecArray SupportedSpecs() {
    TBrowserSpecArray specs;
    for (const TBrowserSpec& spec : BrowserSpecs())
        if (!spec.Locations[kBuildOS].Processes.empty())
            specs.push_back(spec);
    return specs;
}

// The sample home, with a cache for each of the first kMostCaches supported programs: the first one
// full (200 files), the others in turn empty, redirected (to a folder beside the home) and dangling.
// Made after HOME is set, with the platform's base folders.
bool MakeCaches(const std::string& root) {
    const TBrowserSpecArray specs = SupportedSpecs();
    if (specs.size() < size_t(kMostCaches))
        return false;
    for (int i = 0; i < kMostCaches; ++i) {
        const TOSLocation& location = specs[i].Locations[kBuildOS];
        const std::string cache = GPlatform().BaseFolder(location.Base) + "/" + location.Folders.front();
        fs::create_directories(fs::path(cache).parent_path());
        if (i == 0) {
            fs::create_directories(cache);
            for (int file = 0; file < 200; ++file)
                std::ofstream(cache + "/data_" + std::to_string(file)) << std::string(1000 + file, 'x');
        } else if (i % 3 == 1) {
            fs::create_directories(cache);
        } else if (i % 3 == 2) {
            const std::string target = root + "/ram/" + specs[i].Key;
            fs::create_directories(target);
            fs::create_symlink(target, cache);
        } else {
            fs::create_symlink(root + "/gone/" + specs[i].Key, cache);
        }
    }
    return true;
}

// The caches of the first count supported programs: the scan a run makes.
TBrowserList ScanFirst(int count) {
    TBrowserSpecArray specs = SupportedSpecs();
    specs.resize(std::min(specs.size(), size_t(count)));
    return TBrowserList::Scan(specs);
}

// Runs the main loop until done() holds; false after ten seconds.
template <typename TPred>
bool RunUntil(TPred done) {
    const auto end = TClock::now() + std::chrono::seconds(10);
    while (!done() && TClock::now() < end)
        Glib::MainContext::get_default()->iteration(false);
    return done();
}

double VantrelFirstFrame(int count) {
    const auto start = TClock::now();
    TfmBrowserCacheSetup window(ScanFirst(count));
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

// Shows the window and everything in it; the seconds from start until its first frame is drawn.
double ShowUntilDrawn(Gtk::Window& window, TClock::time_point start) {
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

double MinimalFirstFrame() {
    const auto start = TClock::now();
    Gtk::Window window;
    Gtk::Label label("Vantrel");
    window.add(label);
    return ShowUntilDrawn(window, start);
}

// One cache's panel as GTK widgets only: the frame, the logo, the location label and entry, the two
// buttons and the status line in its frame, with the margins of the program's panel.
class TWidgetsPanel : public Gtk::Box {
public:
    TWidgetsPanel(const TBrowser& browser, const std::string& status) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        property_margin() = 3;
        pack_start(m_frame, Gtk::PACK_SHRINK);
        m_frame.set_label(browser.Title());
        m_frame.add(m_row);
        const std::vector<uint8_t>* logo = FindRcData(browser.Spec.IconName);
        if (logo != nullptr) {
            auto loader = Gdk::PixbufLoader::create("png");
            loader->write(logo->data(), logo->size());
            loader->close();
            m_logo.set(loader->get_pixbuf()->scale_simple(64, 64, Gdk::INTERP_BILINEAR));
        }
        m_logo.set_size_request(64, 64);
        m_logo.set_margin_start(10);
        m_row.pack_start(m_logo, Gtk::PACK_SHRINK);
        m_details.set_margin_start(28);
        m_details.set_margin_end(12);
        m_row.pack_start(m_details, Gtk::PACK_EXPAND_WIDGET);
        m_location.set_halign(Gtk::ALIGN_START);
        m_details.pack_start(m_location, Gtk::PACK_SHRINK);
        m_path.set_text(browser.CachePath);
        m_path.set_editable(false);
        m_path.set_can_focus(false);
        m_details.pack_start(m_path, Gtk::PACK_SHRINK);
        m_buttons.set_margin_top(6);
        m_buttons.set_margin_bottom(8);
        m_details.pack_start(m_buttons, Gtk::PACK_SHRINK);
        for (Gtk::Button* button : {&m_move, &m_restore}) {
            button->set_size_request(100, 30);
            button->set_valign(Gtk::ALIGN_START);
            m_buttons.pack_start(*button, Gtk::PACK_SHRINK);
        }
        m_statusFrame.set_shadow_type(Gtk::SHADOW_IN);
        m_statusFrame.set_margin_start(15);
        m_statusFrame.set_valign(Gtk::ALIGN_START);
        m_buttons.pack_start(m_statusFrame, Gtk::PACK_EXPAND_WIDGET);
        m_status.set_markup("<b>" + Glib::Markup::escape_text(status) + "</b>");
        m_status.set_line_wrap(true);
        m_status.set_xalign(0);
        m_status.set_margin_start(5);
        m_status.set_margin_end(5);
        m_statusFrame.add(m_status);
        show_all();
        m_status.set_visible(!status.empty());
    }

private:
    Gtk::Frame m_frame;
    Gtk::Box m_row{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Image m_logo;
    Gtk::Box m_details{Gtk::ORIENTATION_VERTICAL};
    Gtk::Label m_location{"Current cache location"};
    Gtk::Entry m_path;
    Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Button m_move{"Move..."};
    Gtk::Button m_restore{"Restore Default"};
    Gtk::Frame m_statusFrame;
    Gtk::Label m_status;
};

double WidgetsFirstFrame(int count) {
    const auto start = TClock::now();
    const TBrowserList caches = ScanFirst(count);
    Gtk::Window window;
    Gtk::Box layout(Gtk::ORIENTATION_VERTICAL);
    layout.set_border_width(10);
    window.add(layout);
    Gtk::Frame intro;
    intro.set_shadow_type(Gtk::SHADOW_IN);
    intro.property_margin() = 3;
    Gtk::Label introText;
    introText.set_markup(
        Glib::Markup::escape_text("This application helps you move your browser cache to another location. Moving the "
                                  "cache to a RAM disk can improve your computer performance and extend your SSD's "
                                  "lifespan.") +
        "\n\nNeed more information?\n<b><u>Read this quick introduction to RAM disk "
        "software.</u></b>");
    introText.set_line_wrap(true);
    introText.set_xalign(0);
    introText.set_margin_start(8);
    introText.set_margin_end(8);
    intro.add(introText);
    layout.pack_start(intro, Gtk::PACK_SHRINK);
    Gtk::ScrolledWindow scroll;
    scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    Gtk::Box content(Gtk::ORIENTATION_VERTICAL);
    scroll.add(content);
    layout.pack_start(scroll, Gtk::PACK_EXPAND_WIDGET);
    std::vector<std::unique_ptr<TWidgetsPanel>> panels;
    for (size_t i = 0; i < caches.Count(); ++i) {
        // The same lines, the size measured here on the spot.
        const TCacheStatus status = GetStatus(caches.At(i));
        std::string line;
        if (InRedirectedStates(status.State)) {
            line = "Redirected to " + status.Target;
        } else if (status.State == csFolder) {
            uint64_t files = 0;
            const uint64_t size = GPlatform().TreeSize(status.Location, files, nullptr);
            if (size > 0 && files > 0)
                line = FormatSize(size) + "\u2003" + std::to_string(files) + " files";
        }
        panels.push_back(std::make_unique<TWidgetsPanel>(caches.At(i), line));
        content.pack_start(*panels.back(), Gtk::PACK_SHRINK);
    }
    window.set_default_size(750, 600);
    return ShowUntilDrawn(window, start);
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
    std::vector<double> widgetRatios;
    std::vector<double> widgets;
    std::vector<double> overWidgets;
    for (auto _ : state) {
        const double baseline = MinimalFirstFrame();
        const double program = VantrelFirstFrame(int(state.range(0)));
        const double widgetsOnly = WidgetsFirstFrame(int(state.range(0)));
        state.SetIterationTime(program);
        ratios.push_back(program / baseline);
        programs.push_back(program);
        baselines.push_back(baseline);
        widgetRatios.push_back(widgetsOnly / baseline);
        widgets.push_back(widgetsOnly);
        overWidgets.push_back(program / widgetsOnly);
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["vantrel_ms"] = 1000 * Median(programs);
    state.counters["minimal_ms"] = 1000 * Median(baselines);
    state.counters["widgets_ratio"] = Median(widgetRatios);
    state.counters["widgets_ms"] = 1000 * Median(widgets);
    state.counters["vs_widgets"] = Median(overWidgets);
}
BENCHMARK(BM_StartUpToFirstCompleteFrame)
    ->Arg(3)
    ->Arg(kMostCaches)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The home must be set before anything reads it.
    std::string root = (fs::temp_directory_path() / "vantrel-bench-home-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr)
        root.clear();
    const std::string home = root + "/home";
    setenv("HOME", home.c_str(), 1);
    try {
        if (root.empty() || !MakeCaches(root))
            throw std::runtime_error("the sample home cannot be made");
        InitializeVantrel(argc, argv);
        g_ready = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_gui_startup: %s\n", e.what());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!root.empty())
        fs::remove_all(root);
    return 0;
}
