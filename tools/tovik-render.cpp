// tovik-render IN OUT.png [--width W] [--height H] [--full] [--repeat N]
//
// Renders an HTML page or an SVG image to a PNG through the engine and its cairo canvas, off
// screen. Like the view, it tells the two apart by content: text that begins like an SVG document
// is an image, other text a page; binary content is refused.
//
// A page is drawn as the view draws it, in a viewport of W x H pixels (800 x 600 by default) on
// white: its relative URLs resolve in the page's folder, "file:" URLs are read and other schemes
// refused. With --full the picture shows the whole page (at least H high); a page taller than the
// largest picture is cut, with a warning.
//
// An SVG image is drawn on a transparent background at the document's natural size (its width and
// height, else its view box, else 300 by 150), or W pixels wide (and H high) with the document
// scaled to fit and centred, keeping its aspect ratio; with only one of W and H the other follows
// the document's ratio. Images it names by a relative path are looked up next to the SVG file.
//
// A page's picture is painted in strips of rows, each written into the PNG file as soon as it is
// painted, so that a tall picture costs the memory of one strip rather than of the whole.
//
// With --repeat N it renders N times after one warm-up render, writes the PNG once and prints only
// "seconds=<time of the N renders>".
// Exit status: 0 done, 1 the input cannot be read, is larger than 64 MiB, holds binary content or
// no SVG document, is a page that makes more elements or takes more memory than a page may
// (kTovikMaxPageElements, kTovikMaxPageBytes) or cannot be rendered in the memory there is, or the PNG cannot be made
// or written, or a module that the picture needed (the text back end, the reader of JPEG, GIF, BMP,
// TIFF and PNM pictures) cannot be loaded: the picture is then written without what the module
// would have drawn, and the reason is on standard error; 2 usage.
#include "HtmlPage.h"
#include "Platform.FileStream.h"
#include "Platform.Module.h"
#include "Platform.Stream.h"
#include "ToolSupport.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kTool = "tovik-render";
constexpr const char* kUsage = "usage: tovik-render IN OUT.png [--width W] [--height H] [--full] [--repeat N]\n";
// Larger sides are refused as usage errors; the canvas also refuses pictures of too many pixels.
constexpr long kMaxSide = kPageMaxSide;
// An HTML page's viewport when no size is given.
constexpr long kDefaultPageWidth = 800;
constexpr long kDefaultPageHeight = 600;

bool ParseSide(std::string_view text, long& side) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), side);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && side >= 1 && side <= kMaxSide;
}

// A length of the document in whole pixels: rounded, at least 1, at most kMaxSide + 1 (which the
// canvas then refuses).
long PixelSide(double length) {
    if (!(length >= 1))
        return 1;
    return length > double(kMaxSide) ? kMaxSide + 1 : std::lround(length);
}

// Writes the off-screen picture of the canvas to path; false, after saying so, when it cannot.
bool WritePng(TTovikCanvas& canvas, const std::filesystem::path& path, const char* shownPath) {
    try {
        TFileStream stream(path.string(), fsmCreate);
        canvas.SaveAsPng(stream);
        return true;
    } catch (const EStreamError&) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, shownPath);
        return false;
    }
}

int RenderSvg(const std::string& text, const char* input, const char* output, const std::filesystem::path& outputPath,
              long width, long height, long repeat) {
    TTovikCGCanvas canvas;
    // The images of the picture share the budget of decoded pixels that the view gives a page.
    TTovikImageBudget imageBudget;
    TTovikSvgCanvasRenderer renderer(canvas);
    renderer.ImageBudget = &imageBudget;
    float naturalWidth = 0;
    float naturalHeight = 0;
    if (!renderer.ParseSvg(text, naturalWidth, naturalHeight)) {
        std::fprintf(stderr, "%s: no SVG document in %s\n", kTool, input);
        return 1;
    }
    if (width == 0 && height == 0) {
        width = PixelSide(naturalWidth);
        height = PixelSide(naturalHeight);
    } else if (height == 0) {
        height = PixelSide(double(width) * naturalHeight / naturalWidth);
    } else if (width == 0) {
        width = PixelSide(double(height) * naturalWidth / naturalHeight);
    }
    const auto render = [&] {
        canvas.BeginOffscreen(int32_t(width), int32_t(height), TTovikWebColor::Transparent());
        renderer.RenderToRect(0, 0, float(width), float(height));
    };
    if (repeat > 0)
        PrintTimedPasses(repeat, render);
    else
        render();
    int status = 0;
    void* pixels = nullptr;
    int32_t lockedWidth = 0, lockedHeight = 0, stride = 0;
    if (!canvas.LockOffscreenPixels(pixels, lockedWidth, lockedHeight, stride)) {
        std::fprintf(stderr, "%s: cannot make a picture of %ld by %ld pixels\n", kTool, width, height);
        status = 1;
    } else {
        canvas.UnlockOffscreenPixels(pixels);
        status = WritePng(canvas, outputPath, output) ? 0 : 1;
    }
    canvas.EndOffscreen();
    return status;
}

int RenderHtml(const std::string& text, const std::string& folder, const char* input, const char* output,
               const std::filesystem::path& outputPath, long width, long height, bool full, long repeat) {
    if (width == 0)
        width = kDefaultPageWidth;
    if (height == 0)
        height = kDefaultPageHeight;
    TTovikCGCanvas canvas;
    THtmlPage page(canvas, folder, true);
    long pictureHeight = height;
    const auto layOut = [&] {
        page.Load(text, int32_t(width), int32_t(height));
        page.Layout();
        if (full) {
            // The tallest picture the canvas makes at this width.
            const long tallest = long(std::min<int64_t>(kPageMaxSide, kPageMaxPixels / width));
            const int64_t pageHeight = page.FullHeight();
            pictureHeight = long(std::min<int64_t>(pageHeight, std::max(tallest, height)));
            if (pageHeight > pictureHeight && repeat == 0)
                std::fprintf(stderr, "%s: warning: the page is taller than %ld pixels; the picture is cut there\n",
                             kTool, pictureHeight);
        }
    };
    // The picture is painted in strips straight into the PNG file; a picture the canvas cannot
    // make is refused before the file is made, and the file of a paint that fails is removed.
    bool written = false;
    try {
        if (repeat > 0)
            PrintTimedPasses(repeat, [&] {
                layOut();
                TMemoryStream png;
                page.WritePng(png, int32_t(pictureHeight));
            });
        else
            layOut();
        if (pictureHeight > kMaxSide || int64_t(width) * pictureHeight > kPageMaxPixels) {
            std::fprintf(stderr, "%s: cannot make a picture of %ld by %ld pixels\n", kTool, width, pictureHeight);
            return 1;
        }
        TFileStream png(outputPath.string(), fsmCreate);
        written = page.WritePng(png, int32_t(pictureHeight));
    } catch (const EStreamError&) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, output);
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: cannot render %s: %s\n", kTool, input, error.what());
        return 1;
    }
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
        std::fprintf(stderr, "%s: cannot make a picture of %ld by %ld pixels\n", kTool, width, pictureHeight);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    long repeat = 0;
    long width = 0;
    long height = 0;
    bool full = false;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            if (!ParseRepeat(kTool, argv[++i], repeat))
                return 2;
        } else if ((arg == "--width" || arg == "--height") && i + 1 < argc) {
            if (!ParseSide(argv[++i], arg == "--width" ? width : height)) {
                std::fprintf(stderr, "%s: %s needs a whole number from 1 to %ld\n", kTool, argv[i - 1], kMaxSide);
                return 2;
            }
        } else if (arg == "--full") {
            full = true;
        } else if (arg.starts_with("-") || pathCount == 2) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            paths[pathCount++] = argv[i];
        }
    }
    if (pathCount != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* input = paths[0];
    const char* output = paths[1];

    std::string text;
    switch (ReadPageFile(input, text)) {
    case prRead:
        break;
    case prUnreadable:
        std::fprintf(stderr, "%s: cannot read %s\n", kTool, input);
        return 1;
    case prTooLarge:
        std::fprintf(stderr, "%s: %s is larger than %zu MiB\n", kTool, input, kPageMaxFileBytes >> 20);
        return 1;
    }
    const TPageTextKind kind = PageTextKind(text);
    if (kind == ptkBinary) {
        std::fprintf(stderr, "%s: %s holds binary content\n", kTool, input);
        return 1;
    }
    // The output path is fixed before the folder changes to the input's, where an SVG image's
    // relative image references are resolved.
    std::error_code error;
    const std::filesystem::path outputPath = std::filesystem::absolute(output, error);
    const std::filesystem::path inputFolder = std::filesystem::absolute(input, error).parent_path();
    if (!inputFolder.empty())
        std::filesystem::current_path(inputFolder, error);

    // An SVG image is drawn by the graphics layer alone, which reads none of the tables that the
    // engine's start-up builds for pages (names, style tables, the layout's registrations): a run
    // that draws one icon does without them.
    int status = 0;
    if (kind == ptkSvg) {
        status = RenderSvg(text, input, output, outputPath, width, height, repeat);
    } else {
        TovikInitialize();
        status = RenderHtml(text, inputFolder.string(), input, output, outputPath, width, height, full, repeat);
        TovikFinalize();
    }
    return status == 0 && PlatformModuleFailed() ? 1 : status;
}
