// Fuzzes the SVG canvas back-end: the input is loaded with ParseSvg and drawn with RenderToRect
// onto a recording canvas that shows SVG images and renders tiles. The input is also the file
// "self.svg" of that canvas, so a document can draw itself through image elements, pattern images
// and mask images, and "data:" images decode as they would in the engine.
//
// It defends against crashes, hangs and unbounded work (image rendering nested or fanned out
// without end, pattern tile counts and gradient periods beyond any integer, pattern content nested
// in itself), against canvas calls left unbalanced (states, opacity groups, masks and tile renders,
// also when drawing stops early) and against image or font handles that outlive the renderer.
// Exact drawings are pinned by the unit tests.
#include "FuzzSupport.h"
#include "SvgImageCanvas.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void CheckBalanced(const std::vector<std::string>& calls) {
    int states = 0;
    int tiles = 0;
    std::vector<char> groups; // 'o' opacity, 'm' mask, innermost last
    for (const std::string& call : calls) {
        if (call == "SaveState()") {
            ++states;
        } else if (call == "RestoreState()") {
            Check(--states >= 0);
        } else if (call.starts_with("PushOpacity(")) {
            groups.push_back('o');
        } else if (call == "PopOpacity()") {
            Check(!groups.empty() && groups.back() == 'o');
            groups.pop_back();
        } else if (call.starts_with("PushMask(")) {
            groups.push_back('m');
        } else if (call == "PopMask()") {
            Check(!groups.empty() && groups.back() == 'm');
            groups.pop_back();
        } else if (call.starts_with("BeginTileRender(")) {
            ++tiles;
        } else if (call == "EndTileRender()") {
            Check(--tiles >= 0);
        }
    }
    // A refused tile render has no end.
    Check(states == 0 && groups.empty() && tiles >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSvgImageCanvas canvas;
    canvas.TileRendering = (size & 1) != 0;
    canvas.SvgFiles["self.svg"] = text;
    {
        TTovikSvgCanvasRenderer renderer(canvas);
        float width = 0;
        float height = 0;
        if (!renderer.ParseSvg(text, width, height))
            return 0;
        renderer.RenderToRect(0, 0, 200, 100);
        Check(renderer.Path.empty() && renderer.MaskPushed.empty() && renderer.PatternDepth == 0);
        CheckBalanced(canvas.Calls);
    }
    Check(canvas.ImageCount() == 0 && canvas.FontCount() == 0);
    return 0;
}
