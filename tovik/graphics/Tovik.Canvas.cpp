#include "Tovik.Canvas.h"

#include "Platform.FileStream.h"
#include "Platform.Raster.h"
#include "Tovik.AnimatedImage.h"
#include "Tovik.ApngDecode.h"
#include "Tovik.GifDecode.h"
#include "Tovik.ImageUtils.h"
#include "Tovik.ScopeExit.h"
#include "Tovik.WebP.h"
#include "Tovik.WebPAnim.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Canvases may be made on several threads (one shared canvas per thread), so the counter that
// numbers them is the one thing here that is incremented atomically.
std::atomic<int32_t> g_canvasCount{0};

// Wide and high enough that the line box never cuts the text.
constexpr float kUnboundedExtent = 1000000.0f;

// A font's text-width cache is emptied when it holds this many texts.
constexpr std::size_t kMaxCachedWidths = 4096;

// Tiling: beyond this many tiles a pre-rendered block of copies is tried, with at most this many
// copies and about this many pixels a side, and never more device pixels a side than the limit.
constexpr double kMaxSingleTiles = 4096;
constexpr double kMaxBlockCopies = 256;
constexpr double kMaxBlockPixels = 4096;
// Beyond this many tiles without a block, the tile is stretched so that this many cover a direction.
constexpr double kMaxStretchedTiles = 1000000;
constexpr double kStretchedTilesPerSide = 998;

constexpr int32_t kBmpHeadersSize = 54;

void PutLe16(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void PutLe32(uint8_t* p, uint32_t value) {
    PutLe16(p, value);
    PutLe16(p + 2, value >> 16);
}

// The block of copies for one direction of a tiling: how many copies (cells of the grid that the
// area needs) and how many device pixels they take at the transformation's scale.
void BlockSide(double cells, double tile, float scale, double& copies, int32_t& pixels) {
    copies = std::ceil(std::max(1.0, std::min({cells, kMaxBlockCopies, kMaxBlockCopies / tile})));
    pixels = int32_t(std::ceil(std::min(kMaxBlockPixels, std::max(1.0, copies * tile * std::max(1.0f, scale)))));
}

// Where the grid through origin starts so that its first tile covers areaStart, and how many tiles
// reach past the area's end.
void GridStart(double origin, double tile, double areaStart, double areaSize, double& start, int64_t& count) {
    double cells = (areaStart - origin) / tile;
    double fraction = cells - std::trunc(cells);
    if (fraction < 0)
        fraction += 1;
    start = areaStart - tile * fraction;
    count = int64_t(std::ceil((areaSize + areaStart - start) / tile));
}

// Fills the path with the layer as the canvas's FillPath*Gradient do, whichever fill of the kind the
// layer needs.
template <typename TLayer, typename TFill>
void FillPathWithGradient(TTovikCanvas& canvas, const TLayer& layer, TTovikFillRule rule, TFill fill) {
    constexpr TTovikBorderRadiuses kSquare{};
    canvas.SaveState();
    canvas.ClipPath(rule);
    if (layer.HasTransform) {
        const TTovikMatrix& m = layer.Transform;
        canvas.ConcatMatrix(m.A, m.B, m.C, m.D, m.E, m.F);
        (canvas.*fill)(-1, -1, 3, 3, kSquare, layer);
    } else {
        (canvas.*fill)(-1000000, -1000000, 2000000, 2000000, kSquare, layer);
    }
    canvas.RestoreState();
}

// Runs write with the canvas's off-screen pixels, when it has any, and unlocks them afterwards,
// also when write raises.
template <typename TWrite>
void WithOffscreenPixels(TTovikCanvas& canvas, TWrite write) {
    void* pixels = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    if (!canvas.LockOffscreenPixels(pixels, width, height, stride) || pixels == nullptr)
        return;
    const TTovikScopeExit unlock([&canvas, pixels] { canvas.UnlockOffscreenPixels(pixels); });
    write(pixels, width, height, stride);
}

} // namespace

TTovikCanvas::TTovikCanvas() : InstanceId(g_canvasCount.fetch_add(1, std::memory_order_relaxed) + 1) {}

float TTovikCanvas::MeasureText(std::string_view text, uint64_t font) {
    TTextWidths& widths = m_textWidths[font];
    if (const auto it = widths.find(text); it != widths.end())
        return it->second;
    const float width = DoMeasureText(text, font);
    if (widths.size() >= kMaxCachedWidths)
        widths.clear();
    widths.emplace(std::string(text), width);
    return width;
}

void TTovikCanvas::DeleteFont(uint64_t font) {
    m_textWidths.erase(font);
    DoDeleteFont(font);
}

void TTovikCanvas::ClearTextWidthCache() {
    m_textWidths.clear();
}

void TTovikCanvas::FreeSharedFonts() {
    for (const auto& [name, shared] : SharedFonts)
        DeleteFont(shared.Font);
    SharedFonts.clear();
}

bool TTovikCanvas::LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) {
    pixels = nullptr;
    width = height = stride = 0;
    return false;
}

void TTovikCanvas::SetPathStrokeStyle(TTovikLineCap cap, TTovikLineJoin join) {
    LineCap = cap;
    LineJoin = join;
}

void TTovikCanvas::SetPathMiterLimit(float limit) {
    MiterLimit = limit >= 1 ? limit : 1;
}

void TTovikCanvas::SetPathDashStyle(std::span<const float> dashes, float offset) {
    Dashes.assign(dashes.begin(), dashes.end());
    DashOffset = offset;
}

void TTovikCanvas::ClearPathDashStyle() {
    Dashes.clear();
    DashOffset = 0;
}

bool TTovikCanvas::InstallFontFromMemory(const void* data, int32_t size, uint64_t& font) {
    font = 0;
    return false;
}

bool TTovikCanvas::BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                                  TTovikTextEnds& ends) {
    ends.clear();
    return false;
}

void TTovikCanvas::DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                                bool rightToLeft) {
    DrawSimpleText(text, font, color, x, y);
}

void TTovikCanvas::DrawTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                      const TTovikWebColor& color, float x, float baselineY) {
    DrawText(text, font, color, x, baselineY - metrics.Ascent, kUnboundedExtent, metrics.Height);
}

bool TTovikCanvas::GetImageAspectInfo(uint64_t image, float& ratio) {
    ratio = 0;
    return false;
}

void TTovikCanvas::GetTransformScale(float& scaleX, float& scaleY) {
    scaleX = 1.0f;
    scaleY = 1.0f;
}

void TTovikCanvas::DiscardPath() {
    BeginPath();
}

void TTovikCanvas::FillPathLinearGradient(const TTovikLinearGradientLayer& layer, TTovikFillRule rule) {
    FillPathWithGradient(*this, layer, rule, &TTovikCanvas::FillLinearGradient);
}

void TTovikCanvas::FillPathRadialGradient(const TTovikRadialGradientLayer& layer, TTovikFillRule rule) {
    FillPathWithGradient(*this, layer, rule, &TTovikCanvas::FillRadialGradient);
}

void TTovikCanvas::StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth) {
    DiscardPath();
}

void TTovikCanvas::StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth) {
    DiscardPath();
}

void TTovikCanvas::DrawSimpleText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y) {
    DrawText(text, font, color, x, y, kUnboundedExtent, kUnboundedExtent);
}

void TTovikCanvas::FillRoundedRect(float x, float y, float width, float height, float radius,
                                   const TTovikWebColor& color) {
    const TTovikBorderRadiuses radii{radius, radius, radius, radius, radius, radius, radius, radius};
    FillRoundedRect(x, y, width, height, radii, color);
}

void TTovikCanvas::FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX,
                                  float areaY, float areaWidth, float areaHeight) {
    // Sizes that are not finite would make the tile counts meaningless (NaN loop bounds).
    for (const float value : {x, y, tileWidth, tileHeight, areaX, areaY, areaWidth, areaHeight})
        if (!std::isfinite(value))
            return;
    if (image == 0 || tileWidth <= 0 || tileHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return;
    double tw = tileWidth, th = tileHeight;
    const double cols = areaWidth / tw + 2;
    const double rows = areaHeight / th + 2;
    if (rows * cols > kMaxSingleTiles) {
        float scaleX = 1, scaleY = 1;
        GetTransformScale(scaleX, scaleY);
        double kx = 1, ky = 1;
        int32_t pxW = 1, pxH = 1;
        BlockSide(cols, tw, scaleX, kx, pxW);
        BlockSide(rows, th, scaleY, ky, pxH);
        if (kx * ky > 1 && BeginTileRender(pxW, pxH)) {
            ConcatMatrix(float(pxW / (kx * tw)), 0, 0, float(pxH / (ky * th)), 0, 0);
            for (int32_t row = 0; row < int32_t(ky); ++row)
                for (int32_t col = 0; col < int32_t(kx); ++col)
                    DrawImage(image, float(col * tw), float(row * th), float(tw), float(th));
            const uint64_t block = EndTileRender();
            if (block == 0)
                return;
            FillTiledImage(block, x, y, float(kx * tw), float(ky * th), areaX, areaY, areaWidth, areaHeight);
            FreeImage(block);
            return;
        }
        if (rows * cols > kMaxStretchedTiles) {
            if (cols > 1000)
                tw = areaWidth / kStretchedTilesPerSide;
            if (rows > 1000)
                th = areaHeight / kStretchedTilesPerSide;
        }
    }
    double startX = 0, startY = 0;
    int64_t nx = 0, ny = 0;
    GridStart(x, tw, areaX, areaWidth, startX, nx);
    GridStart(y, th, areaY, areaHeight, startY, ny);
    for (int64_t row = 0; row < ny; ++row)
        for (int64_t col = 0; col < nx; ++col)
            DrawImage(image, float(startX + double(col) * tw), float(startY + double(row) * th), float(tw), float(th));
}

uint64_t TTovikCanvas::LoadImageFromStream(TStream& stream) {
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0, stride = 0;
    if (!TovikDecodeRasterStream(&stream, pixels, width, height, stride))
        return 0;
    return LoadImageFromPixels(width, height, pixels.data(), stride);
}

uint64_t TTovikCanvas::LoadWebPFile(std::string_view fileName) {
    TFileStream stream(fileName, fsmOpenRead);
    return LoadImageFromStream(stream);
}

std::unique_ptr<TTovikAnimatedImage> TTovikCanvas::LoadAnimatedFromStream(TStream* stream) {
    if (stream == nullptr)
        return nullptr;
    TTovikRawAnimation raw;
    bool decoded = false;
    if (TovikIsGifStream(stream))
        decoded = TovikDecodeGif(stream, raw);
    else if (TovikIsApngStream(stream))
        decoded = TovikDecodeApng(stream, raw);
    else if (TovikIsWebPAnimStream(stream))
        decoded = TovikDecodeWebPAnim(stream, raw);
    if (!decoded || raw.Frames.empty())
        return nullptr;
    auto animated = std::make_unique<TTovikAnimatedImage>();
    animated->Width = raw.Width;
    animated->Height = raw.Height;
    animated->LoopCount = raw.LoopCount;
    const std::size_t pixelCount = std::size_t(std::max(raw.Width, 0)) * std::size_t(std::max(raw.Height, 0));
    for (TTovikRawAnimFrame& frame : raw.Frames) {
        uint64_t handle = 0;
        // A frame shorter than the canvas would be read past its end.
        if (frame.Pixels.size() >= pixelCount * 4) {
            TovikPremultiplyBGRA(frame.Pixels.data(), pixelCount);
            handle = LoadImageFromPixels(raw.Width, raw.Height, frame.Pixels.data(), raw.Width * 4);
        }
        // The frame's bytes go at once, so that the animation is held only once in memory.
        std::vector<uint8_t>().swap(frame.Pixels);
        if (handle == 0) {
            for (const TTovikAnimFrame& made : animated->Frames)
                FreeImage(made.Handle);
            animated->ClearFrames();
            return nullptr;
        }
        animated->AddFrame(handle, frame.Delay);
    }
    return animated;
}

void TTovikCanvas::SaveAsPng(TStream& stream) {
    WithOffscreenPixels(
        *this, [&stream](const void* pixels, int32_t width, int32_t height,
                         int32_t stride) { WritePngStream(stream, pixels, width, height, stride); });
}

void TTovikCanvas::SaveAsBmp(TStream& stream) {
    WithOffscreenPixels(
        *this, [&stream](const void* pixels, int32_t width, int32_t height,
                         int32_t stride) { WriteBmpStream(stream, pixels, width, height, stride); });
}

void TTovikCanvas::SaveAsPng(std::string_view fileName) {
    TFileStream stream(fileName, fsmCreate);
    SaveAsPng(static_cast<TStream&>(stream));
}

void TTovikCanvas::SaveAsBmp(std::string_view fileName) {
    TFileStream stream(fileName, fsmCreate);
    SaveAsBmp(static_cast<TStream&>(stream));
}

void TTovikCanvas::WriteBmpStream(TStream& stream, const void* pixels, int32_t width, int32_t height, int32_t stride) {
    if (pixels == nullptr || width < 1 || height < 1 || stride < int64_t(width) * 4)
        return;
    const uint64_t imageSize = uint64_t(width) * uint64_t(height) * 4;
    // The header counts the file in 32 bits; a larger picture cannot be written as BMP.
    if (imageSize + kBmpHeadersSize > UINT32_MAX)
        throw EStreamError("The picture is too large for a BMP file");
    uint8_t header[kBmpHeadersSize] = {'B', 'M'};
    PutLe32(header + 2, uint32_t(kBmpHeadersSize + imageSize));
    PutLe32(header + 10, kBmpHeadersSize);
    PutLe32(header + 14, 40);
    PutLe32(header + 18, uint32_t(width));
    PutLe32(header + 22, uint32_t(height));
    PutLe16(header + 26, 1);
    PutLe16(header + 28, 32);
    PutLe32(header + 34, uint32_t(imageSize));
    stream.Write(header, sizeof header);
    // Bottom-up: the last row of the buffer is the first row of the file.
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    for (int32_t row = height - 1; row >= 0; --row)
        stream.Write(bytes + std::size_t(stride) * std::size_t(row), std::size_t(width) * 4);
}

void TTovikCanvas::WritePngStream(TStream& stream, const void* pixels, int32_t width, int32_t height, int32_t stride) {
    if (pixels == nullptr || width < 1 || height < 1 || stride < int64_t(width) * 4)
        return;
    // Every byte is written below: the buffer is not cleared first (a page's picture is large).
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    const std::unique_ptr<uint8_t[]> rgba(new uint8_t[size]);
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    for (int32_t row = 0; row < height; ++row)
        RasterBgraRowToRgba(bytes + std::size_t(stride) * std::size_t(row), rgba.get() + std::size_t(row) * width * 4,
                            width);
    std::vector<uint8_t> png;
    if (!RasterWritePng(rgba.get(), size, width, height, png))
        throw EStreamError("The picture cannot be written as PNG");
    stream.Write(png.data(), png.size());
}
