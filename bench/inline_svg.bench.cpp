// Inline SVG against SVG files: each wallpaper SVG of Debian's desktop-base (the files under
// /usr/share/desktop-base whose path has a "wallpaper" folder; the benchmarks skip when there are
// none) is inlined in an HTML page and built into a document over the native container. File parses
// every file with the SVG renderer; Inline runs the svg element's first parse for every page, which
// writes the element's subtree back out as SVG text and parses that. Both make and free one
// renderer per picture on the cairo canvas. Inline should take at most 1.5 times as long as File:
// writing the text out is one linear pass over the subtree.
#include "DocFiles.h"
#include "Tovik.Document.h"
#include "Tovik.ElSvg.h"
#include "Tovik.Engine.h"
#include "Tovik.Init.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Made before the canvas and the pages.
struct TStarted {
    TStarted() { TovikInitialize(); }
};

struct TWallpapers {
    TStarted Started;
    std::unique_ptr<TTovikCanvas> Canvas = TovikNewCanvas();
    std::unique_ptr<TTovikNativeContainer> Container = std::make_unique<TTovikNativeContainer>(Canvas.get());
    std::vector<std::string> Files;
    std::vector<std::unique_ptr<TTovikDocument>> Pages;
    std::vector<TTovikElSvg*> Pictures;
    int64_t Bytes = 0;

    TWallpapers() {
        for (TDocFile& file : ReadDocFilesUnder("/usr/share/desktop-base", {".svg"})) {
            if (file.Path.string().find("/wallpaper") == std::string::npos)
                continue;
            auto page =
                TTovikDocument::CreateFromString("<!DOCTYPE html><html><body>" + file.Text, Container.get(), "", "");
            TTovikElSvg* picture = nullptr;
            for (const std::unique_ptr<TTovikElement>& element : page->Elements)
                if ((picture = dynamic_cast<TTovikElSvg*>(element.get())) != nullptr)
                    break;
            if (picture == nullptr)
                continue;
            Bytes += static_cast<int64_t>(file.Text.size());
            Files.push_back(std::move(file.Text));
            Pages.push_back(std::move(page));
            Pictures.push_back(picture);
        }
    }
    ~TWallpapers() {
        // The pages go before their container.
        Pictures.clear();
        Pages.clear();
    }
};

TWallpapers& Wallpapers() {
    static TWallpapers g_wallpapers;
    return g_wallpapers;
}

void BM_InlineSvgFile(benchmark::State& state) {
    TWallpapers& wallpapers = Wallpapers();
    if (wallpapers.Files.empty()) {
        state.SkipWithError("no wallpaper SVG under /usr/share/desktop-base");
        return;
    }
    for (auto _ : state)
        for (const std::string& file : wallpapers.Files) {
            TTovikSvgCanvasRenderer renderer(*wallpapers.Canvas);
            float width = 0;
            float height = 0;
            benchmark::DoNotOptimize(renderer.ParseSvg(file, width, height));
        }
    state.SetBytesProcessed(state.iterations() * wallpapers.Bytes);
    state.counters["files"] = static_cast<double>(wallpapers.Files.size());
}
BENCHMARK(BM_InlineSvgFile)->Unit(benchmark::kMillisecond);

void BM_InlineSvgEnsureParsed(benchmark::State& state) {
    TWallpapers& wallpapers = Wallpapers();
    if (wallpapers.Pictures.empty()) {
        state.SkipWithError("no wallpaper SVG under /usr/share/desktop-base");
        return;
    }
    for (auto _ : state)
        for (TTovikElSvg* picture : wallpapers.Pictures) {
            picture->SvgParseTried = false;
            picture->SvgRenderer.reset();
            picture->EnsureParsed();
            benchmark::DoNotOptimize(picture->SvgRenderer.get());
        }
    state.SetBytesProcessed(state.iterations() * wallpapers.Bytes);
    state.counters["files"] = static_cast<double>(wallpapers.Pictures.size());
}
BENCHMARK(BM_InlineSvgEnsureParsed)->Unit(benchmark::kMillisecond);

} // namespace
