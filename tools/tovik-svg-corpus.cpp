// Loads and renders every SVG file under the given folders (by default /usr/share/icons and
// /usr/share/doc) through the recording SVG renderer, as a check that real documents neither crash
// nor hang the renderer. Prints one line per file that did not load, then the counts and the
// slowest file:
//   tovik-svg-corpus [--verbose] [folder...]
// --verbose names each file before it is loaded, so that a crash shows the file that caused it.
#include "RecordingSvgRenderer.h"
#include "ToolSupport.h"
#include "Tovik.Init.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    TovikInitialize();
    bool verbose = false;
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--verbose")
            verbose = true;
        else
            roots.emplace_back(argv[i]);
    if (roots.empty())
        roots = {"/usr/share/icons", "/usr/share/doc"};

    long files = 0;
    long loaded = 0;
    long calls = 0;
    double slowest = 0;
    std::string slowestPath;
    for (const std::string& root : roots) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error) || it->path().extension() != ".svg")
                continue;
            const std::string path = it->path().string();
            std::string text;
            if (!ReadFile(path.c_str(), text)) {
                std::printf("unreadable %s\n", path.c_str());
                continue;
            }
            if (verbose) {
                std::printf("%s\n", path.c_str());
                std::fflush(stdout);
            }
            ++files;
            const auto start = std::chrono::steady_clock::now();
            TRecordingSvgRenderer renderer;
            float width = 0;
            float height = 0;
            if (renderer.ParseSvg(text, width, height)) {
                ++loaded;
                renderer.RenderDocument();
                renderer.SetAnimationTime(1);
                renderer.RenderDocument();
                calls += static_cast<long>(renderer.Calls.size());
            } else {
                std::printf("not loaded %s\n", path.c_str());
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds > slowest) {
                slowest = seconds;
                slowestPath = path;
            }
        }
    }
    std::printf("files=%ld loaded=%ld calls=%ld slowest=%.3fs %s\n", files, loaded, calls, slowest,
                slowestPath.c_str());
    return 0;
}
