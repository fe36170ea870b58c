// Cost of drawing real pages against laying them out, as tovik-render draws them: the HTML pages
// that the layout benchmark reads (Debian's /usr/share/doc, in path order, up to 32 MB), each built
// over the native container and the cairo canvas with its folder as base (THtmlPage). For every
// page, in one run: "layout" times Render(800); "viewport" paints the first 800 x 600 pixels on
// white and encodes them as PNG; "whole" does the same for the whole page (cut where the canvas's
// largest picture ends), as `tovik-render --full` does: painted in strips, each compressed as soon
// as it is painted, into a sink that only counts the bytes. Building the document and freeing it
// are timed in none.
//
// BM_DrawAgainstLayout reports the viewport and whole-page times against the layout's, summed over
// the pages. Targets: viewport at most 1 (only what meets the clip is drawn), whole page at most 4
// (painting shapes and rasterises every word, where layout mostly hits the width cache). With
// VANTREL_BENCH_PAGES set it lists every page (size, layout ms, viewport and whole ratios, path) on
// standard error. BM_FirstRenderAgainstSecond times a whole first render (build included) against
// the second in the same process, of Python's os.html and of the largest page of the sample.
#include "DocFiles.h"
#include "HtmlPage.h"
#include "Platform.Stream.h"
#include "ThreadTime.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr std::size_t kMaxSample = 32u << 20;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Seconds of the thread's processor time since start (a ThreadSeconds()), which the other work of a
// shared machine disturbs less than the wall clock.
double Seconds(double start) {
    return ThreadSeconds() - start;
}

// The page faults the thread has taken that needed no reading from disk: mostly the first touch of
// memory the process was given, which a first render pays for and a second one mostly reuses.
double MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt);
}

// A stream that takes what is written and keeps only its length, in place of the PNG file.
class TCountingStream : public TStream {
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        m_size += count;
        return count;
    }
    uint64_t Seek(int64_t, TSeekOrigin) override { return m_size; }
    uint64_t Size() override { return m_size; }

private:
    uint64_t m_size = 0;
};

// Paints the first height rows of the laid-out page and writes them as PNG, as tovik-render does.
void PaintToPng(THtmlPage& page, int32_t height) {
    TCountingStream png;
    benchmark::DoNotOptimize(page.WritePng(png, height));
    benchmark::DoNotOptimize(png.Size());
}

void BM_DrawAgainstLayout(benchmark::State& state) {
    TovikInitialize();
    const std::vector<TDocFile> pages = ReadDocFilesUnder("/usr/share/doc", {".html", ".htm"}, kMaxSample);
    if (pages.empty()) {
        state.SkipWithError("no HTML files under /usr/share/doc");
        return;
    }
    const bool list = std::getenv("VANTREL_BENCH_PAGES") != nullptr;
    TTovikCGCanvas canvas;
    double layout = 0, viewport = 0, whole = 0;
    for (auto _ : state)
        for (const TDocFile& file : pages) {
            if (PageTextKind(file.Text) != ptkHtml)
                continue;
            THtmlPage page(canvas, file.Path.parent_path().string(), true);
            page.Load(file.Text, kWidth, kHeight);
            double start = ThreadSeconds();
            page.Layout();
            const double layoutSeconds = Seconds(start);
            start = ThreadSeconds();
            PaintToPng(page, kHeight);
            const double viewportSeconds = Seconds(start);
            const int64_t tallest = std::min<int64_t>(kPageMaxSide, kPageMaxPixels / kWidth);
            start = ThreadSeconds();
            PaintToPng(page, int32_t(std::min(page.FullHeight(), tallest)));
            const double wholeSeconds = Seconds(start);
            layout += layoutSeconds;
            viewport += viewportSeconds;
            whole += wholeSeconds;
            if (list)
                std::fprintf(stderr, "%8zu %8.2f %6.2f %6.2f %s\n", file.Text.size(), layoutSeconds * 1000,
                             viewportSeconds / std::max(layoutSeconds, 1e-9),
                             wholeSeconds / std::max(layoutSeconds, 1e-9), file.Path.c_str());
        }
    state.counters["pages"] = double(pages.size());
    state.counters["layout s"] = layout;
    state.counters["viewport"] = viewport / std::max(layout, 1e-9);
    state.counters["whole"] = whole / std::max(layout, 1e-9);
}
BENCHMARK(BM_DrawAgainstLayout)->Iterations(1)->Unit(benchmark::kSecond);

// The page our first-render target is stated for: Python's library reference of the os module, as
// Debian installs it in /usr/share/doc/python3.N (the newest N); empty when none is installed.
std::filesystem::path PythonOsPage() {
    std::filesystem::path newest;
    long newestMinor = -1;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/usr/share/doc", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Only the folder of the interpreter's own package: python3.N-venv and the like are links
        // to it or hold other documents.
        const std::string name = it->path().filename().string();
        if (!name.starts_with("python3.") || name.size() == 8 ||
            name.find_first_not_of("0123456789", 8) != std::string::npos)
            continue;
        const std::filesystem::path page = it->path() / "html" / "library" / "os.html";
        const long minor = std::strtol(name.c_str() + 8, nullptr, 10);
        if (minor > newestMinor && std::filesystem::is_regular_file(page, ec)) {
            newest = page;
            newestMinor = minor;
        }
    }
    return newest;
}

// The largest HTML page of at most 1 MB of the benchmark's sample; null when there is none.
const TDocFile* LargestPage(const std::vector<TDocFile>& pages) {
    const TDocFile* largest = nullptr;
    for (const TDocFile& file : pages)
        if (file.Text.size() <= (1u << 20) && PageTextKind(file.Text) == ptkHtml &&
            (largest == nullptr || file.Text.size() > largest->Text.size()))
            largest = &file;
    return largest;
}

// The first render of a page in a process against the second, as tovik-render makes them: the page
// built, laid out and painted (first 800 x 600 pixels, PNG) twice on one canvas, each time in a new
// page. The first pays for the cold text-measuring caches and for growing the heap; "first/second"
// is its time against the second's, and "first faults K" and "second faults K" count the page
// faults of each (thousands). Argument 0 renders Python's os.html (read alone, so that the
// heap is a fresh process's), or the largest page of the sample where Python's documentation is
// not installed; argument 1 renders the largest page of at most 1 MB of the sample (Node's fs.html
// here), whose first render pays more in page faults. The label names the page. Meaningful only in
// a fresh process: run each argument alone (--benchmark_filter=BM_FirstRender.*/0/, then /1/).
void BM_FirstRenderAgainstSecond(benchmark::State& state) {
    TovikInitialize();
    TDocFile named;
    named.Path = state.range(0) == 0 ? PythonOsPage() : std::filesystem::path();
    // The sample stays read while the page renders, as it was when this benchmark timed only it.
    std::vector<TDocFile> pages;
    const TDocFile* chosen = &named;
    if (named.Path.empty() || ReadPageFile(named.Path.string(), named.Text) != prRead ||
        PageTextKind(named.Text) != ptkHtml) {
        pages = ReadDocFilesUnder("/usr/share/doc", {".html", ".htm"}, kMaxSample);
        chosen = LargestPage(pages);
        if (chosen == nullptr) {
            state.SkipWithError("no HTML files under /usr/share/doc");
            return;
        }
    }
    const TDocFile& page = *chosen;
    TTovikCGCanvas canvas;
    double seconds[2] = {};
    double faults[2] = {};
    for (auto _ : state)
        for (int i = 0; i < 2; ++i) {
            const double startFaults = MinorFaults();
            const double start = ThreadSeconds();
            THtmlPage html(canvas, page.Path.parent_path().string(), true);
            html.Load(page.Text, kWidth, kHeight);
            html.Layout();
            PaintToPng(html, kHeight);
            seconds[i] = Seconds(start);
            faults[i] = MinorFaults() - startFaults;
        }
    state.SetLabel(page.Path.string());
    state.counters["KB"] = double(page.Text.size()) / 1024;
    state.counters["first s"] = seconds[0];
    state.counters["first/second"] = seconds[0] / std::max(seconds[1], 1e-9);
    state.counters["first faults K"] = faults[0] / 1000;
    state.counters["second faults K"] = faults[1] / 1000;
}
BENCHMARK(BM_FirstRenderAgainstSecond)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
