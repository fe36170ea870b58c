// tovik-render IN.svg OUT.png [--width W] [--height H] [--repeat N]
//
// Renders an SVG file to a PNG through the engine's SVG renderer and its cairo canvas, off screen
// on a transparent background. The picture has the document's natural size (its width and height,
// else its view box, else 300 by 150), or W pixels wide (and H high) with the document scaled to fit
// and centred, keeping its aspect ratio; with only one of W and H the other follows the document's
// ratio. Images the document names by a relative path are looked up next to the SVG file.
// With --repeat N it renders N times after one warm-up render, writes the PNG once and prints only
// "seconds=<time of the N renders>".
// Exit status: 0 done, 1 the input cannot be read, is larger than 64 MiB or holds no SVG document,
// or the PNG cannot be made or written, 2 usage.
#include "Platform.FileStream.h"
#include "ToolSupport.h"
#include "Tovik.Canvas.CG.h"
#include "Tovik.Init.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kTool = "tovik-render";
constexpr const char* kUsage = "usage: tovik-render IN.svg OUT.png [--width W] [--height H] [--repeat N]\n";
// Larger sides are refused as usage errors; the canvas also refuses pictures of too many pixels.
constexpr long kMaxSide = 32767;
// Larger inputs are refused, so that a device that never ends (/dev/zero) cannot fill the memory.
constexpr std::size_t kMaxInputBytes = std::size_t(64) << 20;

enum TReadResult { rrRead, rrUnreadable, rrTooLarge };

TReadResult ReadInput(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return rrUnreadable;
    char chunk[65536];
    try {
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            if (text.size() + std::size_t(in.gcount()) > kMaxInputBytes)
                return rrTooLarge;
            text.append(chunk, std::size_t(in.gcount()));
        }
    } catch (const std::ios_base::failure&) {
        return rrUnreadable;
    }
    return in.bad() ? rrUnreadable : rrRead;
}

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

} // namespace

int main(int argc, char** argv) {
    long repeat = 0;
    long width = 0;
    long height = 0;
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
    switch (ReadInput(input, text)) {
    case rrRead:
        break;
    case rrUnreadable:
        std::fprintf(stderr, "%s: cannot read %s\n", kTool, input);
        return 1;
    case rrTooLarge:
        std::fprintf(stderr, "%s: %s is larger than %zu MiB\n", kTool, input, kMaxInputBytes >> 20);
        return 1;
    }
    // The output path is fixed before the folder changes to the input's, where relative image
    // references are resolved.
    std::error_code error;
    const std::filesystem::path outputPath = std::filesystem::absolute(output, error);
    const std::filesystem::path inputFolder = std::filesystem::absolute(input, error).parent_path();
    if (!inputFolder.empty())
        std::filesystem::current_path(inputFolder, error);

    TovikInitialize();
    int status = 0;
    {
        TTovikCGCanvas canvas;
        TTovikSvgCanvasRenderer renderer(canvas);
        float naturalWidth = 0;
        float naturalHeight = 0;
        if (!renderer.ParseSvg(text, naturalWidth, naturalHeight)) {
            std::fprintf(stderr, "%s: no SVG document in %s\n", kTool, input);
            status = 1;
        } else {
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
            void* pixels = nullptr;
            int32_t lockedWidth = 0, lockedHeight = 0, stride = 0;
            if (!canvas.LockOffscreenPixels(pixels, lockedWidth, lockedHeight, stride)) {
                std::fprintf(stderr, "%s: cannot make a picture of %ld by %ld pixels\n", kTool, width, height);
                status = 1;
            } else {
                canvas.UnlockOffscreenPixels(pixels);
                try {
                    TFileStream stream(outputPath.string(), fsmCreate);
                    canvas.SaveAsPng(stream);
                } catch (const EStreamError&) {
                    std::fprintf(stderr, "%s: cannot write %s\n", kTool, output);
                    status = 1;
                }
            }
            canvas.EndOffscreen();
        }
    }
    TovikFinalize();
    return status;
}
