/*
 * Turns each canvas call into a line of Calls, written before anything else happens, so a call
 * that is refused or falls back still shows. Many drawing calls stop there and touch no pixels.
 * Others pass on to TTovikCanvas for their answer or fallback; if that calls further overridden
 * methods, their lines follow the outer one. State is kept where a later call must agree with an
 * earlier one: font metrics for measuring, image pixels for sizes, and the offscreen bitmap
 * between BeginOffscreen and EndOffscreen. Fonts and images draw their handles from one counter.
 */
#include "RecordingCanvas.h"

#include "CallRecord.h"

#include <cstring>

namespace {

// The largest bitmap the fake makes (surfaces and images), so that a test of huge sizes fails
// cleanly instead of exhausting memory.
constexpr uint64_t kMaxBytes = 64ull << 20;

// The bytes of a width x height bitmap, or 0 when the size is not positive or too large.
uint64_t BitmapBytes(int32_t width, int32_t height) {
    // The sign check comes first because the casts would turn a negative size into a huge one. In
    // 64 bits the product cannot overflow, even with both sides at the int32_t maximum. The limit
    // itself is allowed: 4096 x 4096 x 4 is exactly 64 MiB and passes, while 4097 x 4096 gives 0.
    if (width < 1 || height < 1)
        return 0;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    return bytes <= kMaxBytes ? bytes : 0;
}

} // namespace

// The order of the arguments is the order in the recorded line, so changing it at a call site
// changes the text that tests compare with.
template <typename... Args>
void TRecordingCanvas::Record(std::string_view name, const Args&... args) {
    Calls.push_back(FormatCall(name, args...));
}

// A refused size leaves the pixels empty instead of throwing. Width and Height still hold what was
// asked for.
TRecordingSurface::TRecordingSurface(int32_t width, int32_t height)
    : m_pixels(std::size_t(BitmapBytes(width, height))) {
    Width = width;
    Height = height;
    // A non-empty buffer is at most 64 MiB, so width * 4 fits an int32_t here.
    Stride = m_pixels.empty() ? 0 : width * 4;
}

void TRecordingSurface::DrawToDC(uint64_t dc, int32_t x, int32_t y, int32_t width, int32_t height, bool copy) {
    // Goes into the surface's own Calls, so its order relative to the canvas's lines is not
    // recorded.
    std::string line = "DrawToDC(" + std::to_string(dc) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                       std::to_string(width) + ", " + std::to_string(height) + ", " + (copy ? "true" : "false") + ")";
    Calls.push_back(std::move(line));
}

// The pointer refers to the stored image itself and dangles once FreeImage erases it; an unknown
// handle gives null.
const std::vector<uint8_t>* TRecordingCanvas::ImagePixels(uint64_t image) const {
    const auto it = m_images.find(image);
    return it == m_images.end() ? nullptr : &it->second.Pixels;
}

float TRecordingCanvas::DoMeasureText(std::string_view text, uint64_t font) {
    Record("DoMeasureText", text, font);
    const auto it = m_fonts.find(font);
    // Counts bytes, not characters: with a ChWidth of 8, "ab" is 16 wide, and so is one letter
    // that takes two bytes in UTF-8. An unknown or deleted font measures 0.
    return it == m_fonts.end() ? 0.0f : float(text.size()) * it->second.ChWidth;
}

void TRecordingCanvas::DoDeleteFont(uint64_t font) {
    Record("DoDeleteFont", font);
    m_fonts.erase(font);
}

std::unique_ptr<TTovikSurface> TRecordingCanvas::DoCreateSurface(int32_t width, int32_t height) {
    Record("DoCreateSurface", width, height);
    // Checked before construction, because the surface's constructor would accept a bad size and
    // merely hold no pixels.
    if (BitmapBytes(width, height) == 0)
        return nullptr;
    return std::make_unique<TRecordingSurface>(width, height);
}

bool TRecordingCanvas::LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) {
    Record("LockOffscreenPixels");
    // Empty when no offscreen is open and also when BeginOffscreen refused the size; both leave
    // the answer to the base class.
    if (OffscreenPixels.empty())
        return TTovikCanvas::LockOffscreenPixels(pixels, width, height, stride);
    // Lends the vector's own memory, so the pointer holds until the next BeginOffscreen or
    // EndOffscreen. Rows are packed, without padding.
    pixels = OffscreenPixels.data();
    width = m_offscreenWidth;
    height = m_offscreenHeight;
    stride = m_offscreenWidth * 4;
    return true;
}

void TRecordingCanvas::UnlockOffscreenPixels(void* pixels) {
    // The lock took no copy, so there is nothing to write back or release.
    Record("UnlockOffscreenPixels");
}

void TRecordingCanvas::BeginPaint(uint64_t dc) {
    Record("BeginPaint", dc);
}

void TRecordingCanvas::EndPaint() {
    Record("EndPaint");
}

float TRecordingCanvas::DCScale(uint64_t dc) {
    Record("DCScale", dc);
    return TTovikCanvas::DCScale(dc);
}

bool TRecordingCanvas::BeginSurfaceDraw(TTovikSurface& surface, float scale) {
    Record("BeginSurfaceDraw", surface, scale);
    return TTovikCanvas::BeginSurfaceDraw(surface, scale);
}

void TRecordingCanvas::EndSurfaceDraw() {
    Record("EndSurfaceDraw");
}

void TRecordingCanvas::ClearSurface(const TTovikWebColor& color) {
    Record("ClearSurface", color);
}

void TRecordingCanvas::DrawSurface(TTovikSurface& surface, float x, float y, float width, float height, float opacity) {
    Record("DrawSurface", surface, x, y, width, height, opacity);
}

void TRecordingCanvas::SaveState() {
    // No stack is kept: an unbalanced save or restore shows only in the order of the recorded
    // lines.
    Record("SaveState");
}

void TRecordingCanvas::RestoreState() {
    Record("RestoreState");
}

void TRecordingCanvas::PushOpacity(float opacity) {
    Record("PushOpacity", opacity);
}

void TRecordingCanvas::PushOpacityWithin(float opacity, const TTovikPosition& bounds) {
    Record("PushOpacityWithin", opacity, bounds);
}

void TRecordingCanvas::PopOpacity() {
    Record("PopOpacity");
}

void TRecordingCanvas::PushMask(uint64_t mask, float x, float y, float width, float height) {
    Record("PushMask", mask, x, y, width, height);
}

void TRecordingCanvas::PopMask() {
    Record("PopMask");
}

bool TRecordingCanvas::SetBlendMode(TTovikBlendMode mode) {
    // Enum values are recorded as their numbers, here and in the stroke, fill-rule and line
    // methods, so renumbering an enum changes the expected lines.
    Record("SetBlendMode", int32_t(mode));
    return TTovikCanvas::SetBlendMode(mode);
}

void TRecordingCanvas::ResetBlendMode() {
    Record("ResetBlendMode");
}

void TRecordingCanvas::SetPathStrokeStyle(TTovikLineCap cap, TTovikLineJoin join) {
    Record("SetPathStrokeStyle", int32_t(cap), int32_t(join));
    TTovikCanvas::SetPathStrokeStyle(cap, join);
}

void TRecordingCanvas::SetPathDashStyle(std::span<const float> dashes, float offset) {
    Record("SetPathDashStyle", dashes, offset);
    TTovikCanvas::SetPathDashStyle(dashes, offset);
}

void TRecordingCanvas::ClearPathDashStyle() {
    Record("ClearPathDashStyle");
    TTovikCanvas::ClearPathDashStyle();
}

void TRecordingCanvas::SetClipRect(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) {
    // The clip is not applied to anything; later calls are recorded with their full, unclipped
    // coordinates.
    Record("SetClipRect", rect, radii);
}

void TRecordingCanvas::FillRect(float x, float y, float width, float height, const TTovikWebColor& color) {
    // Fills leave OffscreenPixels alone, so an open offscreen keeps its background colour whatever
    // is drawn on it.
    Record("FillRect", x, y, width, height, color);
}

void TRecordingCanvas::FillRoundedRect(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                       const TTovikWebColor& color) {
    Record("FillRoundedRect", x, y, width, height, radii, color);
}

void TRecordingCanvas::FillLinearGradient(float x, float y, float width, float height,
                                          const TTovikBorderRadiuses& radii, const TTovikLinearGradientLayer& layer) {
    Record("FillLinearGradient", x, y, width, height, radii, layer);
}

void TRecordingCanvas::FillRadialGradient(float x, float y, float width, float height,
                                          const TTovikBorderRadiuses& radii, const TTovikRadialGradientLayer& layer) {
    Record("FillRadialGradient", x, y, width, height, radii, layer);
}

void TRecordingCanvas::FillConicGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                         const TTovikConicGradientLayer& layer) {
    Record("FillConicGradient", x, y, width, height, radii, layer);
}

void TRecordingCanvas::DrawBorders(const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) {
    Record("DrawBorders", borders, drawPos, root);
}

uint64_t TRecordingCanvas::CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) {
    Record("CreateFont", descr);
    // The size alone decides the metrics; the rest of the description shows in the recorded line
    // but does not affect measuring.
    metrics = FixedFontMetrics(descr.Size);
    // Each call gets a new handle, even for a description seen before, so a test can tell fonts
    // apart and match each creation with its deletion.
    const uint64_t font = m_nextHandle++;
    m_fonts[font] = metrics;
    return font;
}

bool TRecordingCanvas::InstallFontFromMemory(const void* data, int32_t size, uint64_t& font) {
    // The line holds the size but not the data pointer, whose value could differ from run to run.
    Record("InstallFontFromMemory", size);
    return TTovikCanvas::InstallFontFromMemory(data, size, font);
}

void TRecordingCanvas::UninstallFont(uint64_t font) {
    Record("UninstallFont", font);
}

void TRecordingCanvas::DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                                float width, float height) {
    Record("DrawText", text, font, color, x, y, width, height);
}

bool TRecordingCanvas::BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                                      TTovikTextEnds& ends) {
    // The ends are an output, still unfilled at this point, so they are not part of the line.
    Record("BreakTextLines", text, font, maxWidth, rightToLeft);
    return TTovikCanvas::BreakTextLines(text, font, maxWidth, rightToLeft, ends);
}

void TRecordingCanvas::DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                                    bool rightToLeft) {
    Record("DrawTextLine", text, font, color, x, y, rightToLeft);
    TTovikCanvas::DrawTextLine(text, font, color, x, y, rightToLeft);
}

void TRecordingCanvas::DrawTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                          const TTovikWebColor& color, float x, float baselineY) {
    Record("DrawTextAtBaseline", text, font, metrics, color, x, baselineY);
    TTovikCanvas::DrawTextAtBaseline(text, font, metrics, color, x, baselineY);
}

void TRecordingCanvas::StrokeTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                            const TTovikWebColor& color, float x, float baselineY, float lineWidth) {
    Record("StrokeTextAtBaseline", text, font, metrics, color, x, baselineY, lineWidth);
}

float TRecordingCanvas::PtToPx(float pt) {
    Record("PtToPx", pt);
    // 12 pt gives 16 px.
    return pt * 96.0f / 72.0f;
}

uint64_t TRecordingCanvas::LoadImage(std::string_view url) {
    // No URL yields an image here; a test that needs a handle with a size and pixels gets it from
    // LoadImageFromPixels.
    Record("LoadImage", url);
    return 0;
}

uint64_t TRecordingCanvas::LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) {
    Record("LoadImageFromPixels", width, height, stride);
    // BitmapBytes is asked before the stride is compared, because it bounds the width and so keeps
    // width * 4 from overflowing. A stride shorter than a row, including a negative one, is
    // refused.
    if (pixels == nullptr || BitmapBytes(width, height) == 0 || stride < width * 4)
        return 0;
    TImage image{width, height, {}};
    const std::size_t rowBytes = std::size_t(width) * 4;
    image.Pixels.resize(rowBytes * std::size_t(height));
    // Copied row by row, because the source rows may be padded while the stored ones are packed.
    // For a 2 x 2 image with a stride of 12, the rows are read at bytes 0 and 12 and stored at 0
    // and 8. The caller's buffer is not needed afterwards.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(image.Pixels.data() + rowBytes * std::size_t(row),
                    static_cast<const uint8_t*>(pixels) + std::size_t(stride) * std::size_t(row), rowBytes);
    const uint64_t handle = m_nextHandle++;
    m_images.emplace(handle, std::move(image));
    return handle;
}

void TRecordingCanvas::FreeImage(uint64_t image) {
    Record("FreeImage", image);
    // Erasing an unknown handle does nothing, so a double free shows as two recorded lines and not
    // as a failure.
    m_images.erase(image);
}

void TRecordingCanvas::GetImageSize(uint64_t image, float& width, float& height) {
    Record("GetImageSize", image);
    // An unknown or freed image answers 0 x 0, so both outputs are set in every case.
    const auto it = m_images.find(image);
    width = it == m_images.end() ? 0.0f : float(it->second.Width);
    height = it == m_images.end() ? 0.0f : float(it->second.Height);
}

bool TRecordingCanvas::GetImageAspectInfo(uint64_t image, float& ratio) {
    Record("GetImageAspectInfo", image);
    return TTovikCanvas::GetImageAspectInfo(image, ratio);
}

void TRecordingCanvas::DrawImage(uint64_t image, float x, float y, float width, float height) {
    Record("DrawImage", image, x, y, width, height);
}

uint64_t TRecordingCanvas::LoadSvgFromData(const void* data, int32_t size) {
    Record("LoadSvgFromData", size);
    return TTovikCanvas::LoadSvgFromData(data, size);
}

TTovikSvgRendererBase* TRecordingCanvas::ImageSvgRenderer(uint64_t image) {
    Record("ImageSvgRenderer", image);
    return TTovikCanvas::ImageSvgRenderer(image);
}

bool TRecordingCanvas::BeginTileRender(int32_t width, int32_t height) {
    Record("BeginTileRender", width, height);
    return TTovikCanvas::BeginTileRender(width, height);
}

uint64_t TRecordingCanvas::EndTileRender() {
    Record("EndTileRender");
    return TTovikCanvas::EndTileRender();
}

void TRecordingCanvas::GetTransformScale(float& scaleX, float& scaleY) {
    Record("GetTransformScale");
    TTovikCanvas::GetTransformScale(scaleX, scaleY);
}

void TRecordingCanvas::BeginOffscreen(int32_t width, int32_t height, const TTovikWebColor& background) {
    Record("BeginOffscreen", width, height, background);
    const uint64_t bytes = BitmapBytes(width, height);
    // A refused size zeroes both sides and, through the resize below, empties the pixels, so the
    // three members always agree.
    m_offscreenWidth = bytes == 0 ? 0 : width;
    m_offscreenHeight = bytes == 0 ? 0 : height;
    // The background premultiplied, as the canvas's pixels are.
    const auto premultiplied = [&background](uint8_t c) { return uint8_t((c * background.Alpha + 127) / 255); };
    // Stored as blue, green, red, alpha. The added 127 rounds to the nearest value: red 255 at
    // alpha 128 is (32640 + 127) / 255 = 128, so that pixel is 0, 0, 128, 128.
    const uint8_t pixel[4] = {premultiplied(background.Blue), premultiplied(background.Green),
                              premultiplied(background.Red), background.Alpha};
    OffscreenPixels.resize(std::size_t(bytes));
    // Overwrites every byte, since resize keeps old contents when an offscreen is begun again
    // without an end. The index modulo 4 picks the channel because the rows have no padding.
    for (std::size_t i = 0; i < OffscreenPixels.size(); ++i)
        OffscreenPixels[i] = pixel[i % 4];
}

void TRecordingCanvas::EndOffscreen() {
    Record("EndOffscreen");
    // The pixels are gone after this, so a test must read or copy them before the offscreen ends.
    OffscreenPixels.clear();
    m_offscreenWidth = m_offscreenHeight = 0;
}

void TRecordingCanvas::FillEllipse(float x, float y, float width, float height, const TTovikWebColor& color) {
    Record("FillEllipse", x, y, width, height, color);
}

void TRecordingCanvas::DrawEllipse(float x, float y, float width, float height, const TTovikWebColor& color,
                                   float lineWidth) {
    Record("DrawEllipse", x, y, width, height, color, lineWidth);
}

void TRecordingCanvas::DrawRect(float x, float y, float width, float height, const TTovikWebColor& color,
                                float lineWidth) {
    Record("DrawRect", x, y, width, height, color, lineWidth);
}

void TRecordingCanvas::DrawLine(float x1, float y1, float x2, float y2, const TTovikWebColor& color,
                                TTovikBorderStyle style, float lineWidth) {
    Record("DrawLine", x1, y1, x2, y2, color, int32_t(style), lineWidth);
}

void TRecordingCanvas::StrokePolyline(std::span<const float> points, const TTovikWebColor& color, float lineWidth) {
    Record("StrokePolyline", points, color, lineWidth);
}

void TRecordingCanvas::BeginPath() {
    // No path is built up: the path methods below record their coordinates, and a fill or stroke
    // does not know whether any points came before it.
    Record("BeginPath");
}

void TRecordingCanvas::MoveTo(float x, float y) {
    Record("MoveTo", x, y);
}

void TRecordingCanvas::LineTo(float x, float y) {
    Record("LineTo", x, y);
}

void TRecordingCanvas::CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    Record("CurveTo", x1, y1, x2, y2, x3, y3);
}

void TRecordingCanvas::ClosePath() {
    Record("ClosePath");
}

void TRecordingCanvas::FillPath(const TTovikWebColor& color, TTovikFillRule rule) {
    Record("FillPath", color, int32_t(rule));
}

void TRecordingCanvas::StrokePath(const TTovikWebColor& color, float lineWidth) {
    Record("StrokePath", color, lineWidth);
}

void TRecordingCanvas::FillAndStrokePath(const TTovikWebColor& fillColor, const TTovikWebColor& strokeColor,
                                         TTovikFillRule rule, float lineWidth) {
    // Recorded as a single call; it does not go through FillPath and StrokePath, so no lines of
    // theirs appear.
    Record("FillAndStrokePath", fillColor, strokeColor, int32_t(rule), lineWidth);
}

void TRecordingCanvas::DiscardPath() {
    Record("DiscardPath");
    TTovikCanvas::DiscardPath();
}

void TRecordingCanvas::ClipPath(TTovikFillRule rule) {
    Record("ClipPath", int32_t(rule));
}

void TRecordingCanvas::StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth) {
    Record("StrokePathLinearGradient", layer, lineWidth);
    // The base class supplies the fallback; whatever overridden methods it uses for that add their
    // lines after this one.
    TTovikCanvas::StrokePathLinearGradient(layer, lineWidth);
}

void TRecordingCanvas::StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth) {
    Record("StrokePathRadialGradient", layer, lineWidth);
    TTovikCanvas::StrokePathRadialGradient(layer, lineWidth);
}

void TRecordingCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f) {
    // The matrix is neither accumulated nor applied, so the coordinates in later lines are the
    // ones the caller passed, before any transform.
    Record("ConcatMatrix", a, b, c, d, e, f);
}

bool TRecordingCanvas::SupportsTransform() {
    Record("SupportsTransform");
    return TTovikCanvas::SupportsTransform();
}

void TRecordingCanvas::SetViewSize(int32_t width, int32_t height, float scale) {
    // The scale is recorded but not handed to the base class, unlike in SetScale below.
    Record("SetViewSize", width, height, scale);
}

void TRecordingCanvas::SetScale(float scale) {
    Record("SetScale", scale);
    TTovikCanvas::SetScale(scale);
}
