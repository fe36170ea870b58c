// A recording canvas that also shows SVG images, as the platform canvases do: SVG data given to
// LoadSvgFromData, or a URL listed in SvgFiles, becomes an image that owns an SVG canvas renderer
// drawing onto this same canvas; DrawImage of such an image records the call and then renders the
// document into the rectangle with RenderToRect. An image element may thereby name the very file
// it is in, or two files each other, which the tests of nested image rendering rely on. Other
// images behave as on the recording canvas. With TileRendering set it also renders tiles: each
// tile render ends in a 1 x 1 image that stands for the bitmap.
#pragma once

#include "RecordingCanvas.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class TSvgImageCanvas : public TRecordingCanvas {
public:
    // Frees the SVG images still loaded (their renderers free the images they hold in turn).
    ~TSvgImageCanvas() override;

    // URL to SVG text: the files LoadImage finds.
    std::map<std::string, std::string, std::less<>> SvgFiles;
    bool TileRendering = false;

    uint64_t LoadImage(std::string_view url) override;
    uint64_t LoadSvgFromData(const void* data, int32_t size) override;
    void FreeImage(uint64_t image) override;
    void DrawImage(uint64_t image, float x, float y, float width, float height) override;
    TTovikSvgRendererBase* ImageSvgRenderer(uint64_t image) override;
    bool BeginTileRender(int32_t width, int32_t height) override;
    uint64_t EndTileRender() override;

private:
    // A new image handle whose renderer holds the document; 0 when the text is no SVG document.
    uint64_t MakeSvgImage(std::string_view text);

    std::map<uint64_t, std::unique_ptr<TTovikSvgCanvasRenderer>> m_svgImages;
    bool m_inTileRender = false;
};
