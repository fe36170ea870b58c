// Fuzzes the SVG canvas back-end: the input is loaded with ParseSvg and drawn with RenderToRect
// onto a recording canvas that shows SVG images and renders tiles. The input is also the file
// "self.svg" of that canvas, so a document can draw itself through image elements, pattern images
// and mask images, and "data:" images decode as they would in the engine.
//
// It defends against crashes, hangs and unbounded work (image rendering nested or fanned out
// without end, pattern tile counts and gradient periods beyond any integer, pattern content nested
// in itself), against canvas calls left unbalanced or ended out of order (states, opacity groups,
// masks and tile renders, also when drawing stops early) and against image or font handles that
// outlive the renderer.
// Exact drawings are pinned by the unit tests.
#include "FuzzSupport.h"
#include "SvgImageCanvas.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The recording canvas of the tests, checking as it goes that states, opacity groups, masks and
// tile renders are ended in the order they were begun (the record itself is dropped now and then
// to keep long drawings small). Bitmaps are tiled in one call, as the platform canvases do; SVG
// images go through the base class, which draws them tile by tile.
class TFuzzCanvas : public TSvgImageCanvas {
public:
    void SaveState() override {
        TSvgImageCanvas::SaveState();
        Open('s');
    }
    void RestoreState() override {
        TSvgImageCanvas::RestoreState();
        Close('s');
    }
    void PushOpacity(float opacity) override {
        TSvgImageCanvas::PushOpacity(opacity);
        Open('o');
    }
    void PopOpacity() override {
        TSvgImageCanvas::PopOpacity();
        Close('o');
    }
    void PushMask(uint64_t mask, float x, float y, float width, float height) override {
        TSvgImageCanvas::PushMask(mask, x, y, width, height);
        Open('m');
    }
    void PopMask() override {
        TSvgImageCanvas::PopMask();
        Close('m');
    }
    bool BeginTileRender(int32_t width, int32_t height) override {
        const bool begun = TSvgImageCanvas::BeginTileRender(width, height);
        if (begun)
            Open('t');
        return begun;
    }
    uint64_t EndTileRender() override {
        Close('t');
        return TSvgImageCanvas::EndTileRender();
    }
    void FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX, float areaY,
                        float areaWidth, float areaHeight) override {
        if (ImageSvgRenderer(image) != nullptr)
            TSvgImageCanvas::FillTiledImage(image, x, y, tileWidth, tileHeight, areaX, areaY, areaWidth, areaHeight);
        else
            Calls.push_back("FillTiledImage");
    }

    // Nothing is left open.
    bool Balanced() const { return m_open.empty(); }

private:
    void Open(char kind) {
        m_open.push_back(kind);
        if (Calls.size() > 4096)
            Calls.clear();
    }
    void Close(char kind) {
        // Tile renders keep their own states: a state may not be restored across one.
        Check(!m_open.empty() && m_open.back() == kind);
        m_open.pop_back();
    }

    std::vector<char> m_open; // innermost last
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TFuzzCanvas canvas;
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
        Check(canvas.Balanced());
    }
    Check(canvas.ImageCount() == 0 && canvas.FontCount() == 0);
    return 0;
}
