#include "SvgImageCanvas.h"

#include <utility>

TSvgImageCanvas::~TSvgImageCanvas() {
    // Freeing one image may free others (the images its document loaded), so take them one by one.
    while (!m_svgImages.empty())
        FreeImage(m_svgImages.begin()->first);
}

uint64_t TSvgImageCanvas::MakeSvgImage(std::string_view text) {
    auto renderer = std::make_unique<TTovikSvgCanvasRenderer>(*this);
    float width = 0;
    float height = 0;
    if (!renderer->ParseSvg(text, width, height))
        return 0;
    // A 1 x 1 image from the recording canvas gives the handle its place in the common numbering.
    const uint8_t pixel[4] = {};
    const uint64_t handle = TRecordingCanvas::LoadImageFromPixels(1, 1, pixel, 4);
    if (handle != 0)
        m_svgImages.emplace(handle, std::move(renderer));
    return handle;
}

uint64_t TSvgImageCanvas::LoadImage(std::string_view url) {
    TRecordingCanvas::LoadImage(url);
    const auto file = SvgFiles.find(url);
    return file == SvgFiles.end() ? 0 : MakeSvgImage(file->second);
}

uint64_t TSvgImageCanvas::LoadSvgFromData(const void* data, int32_t size) {
    TRecordingCanvas::LoadSvgFromData(data, size);
    if (data == nullptr || size < 1)
        return 0;
    return MakeSvgImage(std::string_view(static_cast<const char*>(data), std::size_t(size)));
}

void TSvgImageCanvas::FreeImage(uint64_t image) {
    TRecordingCanvas::FreeImage(image);
    const auto it = m_svgImages.find(image);
    if (it == m_svgImages.end())
        return;
    // Out of the map first: the renderer's destructor frees its own images through this canvas.
    const std::unique_ptr<TTovikSvgCanvasRenderer> renderer = std::move(it->second);
    m_svgImages.erase(it);
}

void TSvgImageCanvas::DrawImage(uint64_t image, float x, float y, float width, float height) {
    TRecordingCanvas::DrawImage(image, x, y, width, height);
    const auto it = m_svgImages.find(image);
    if (it != m_svgImages.end())
        it->second->RenderToRect(x, y, width, height);
}

TTovikSvgRendererBase* TSvgImageCanvas::ImageSvgRenderer(uint64_t image) {
    TRecordingCanvas::ImageSvgRenderer(image);
    const auto it = m_svgImages.find(image);
    return it == m_svgImages.end() ? nullptr : it->second.get();
}

bool TSvgImageCanvas::BeginTileRender(int32_t width, int32_t height) {
    TRecordingCanvas::BeginTileRender(width, height);
    m_inTileRender = TileRendering && width > 0 && height > 0;
    return m_inTileRender;
}

uint64_t TSvgImageCanvas::EndTileRender() {
    TRecordingCanvas::EndTileRender();
    if (!m_inTileRender)
        return 0;
    m_inTileRender = false;
    const uint8_t pixel[4] = {};
    return TRecordingCanvas::LoadImageFromPixels(1, 1, pixel, 4);
}
