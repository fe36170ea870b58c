#include "Tovik.Canvas.h"

#include <atomic>

namespace {

// Canvases may be made on several threads (one shared canvas per thread), so the counter that
// numbers them is the one thing here that is incremented atomically.
std::atomic<int32_t> gCanvasCount{0};

// Wide and high enough that the line box never cuts the text.
constexpr float kUnboundedExtent = 1000000.0f;

} // namespace

TTovikCanvas::TTovikCanvas() : InstanceId(gCanvasCount.fetch_add(1, std::memory_order_relaxed) + 1) {}

bool TTovikCanvas::LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) {
    pixels = nullptr;
    width = height = stride = 0;
    return false;
}

void TTovikCanvas::SetPathStrokeStyle(TTovikLineCap cap, TTovikLineJoin join) {
    LineCap = cap;
    LineJoin = join;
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
