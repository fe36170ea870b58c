/*
 * Paints horizontal gauges: a pill-shaped track with a bar, or slanted stripes, on top. A Draw
 * method first calls BeginGauge, which runs the inherited painting and hands back the canvas and
 * the rectangle, or null to stop there. It then reads its numbers from the attributes, brings them
 * into range and passes a plain fraction to DrawValueBar, so the drawing helpers know nothing of a
 * minimum or maximum. The order of the calls is the stacking order: the track has to come before
 * whatever covers it.
 */
#include "Tovik.ElProgress.h"

#include "Tovik.Canvas.h"
#include "Tovik.FormControl.h"
#include "Tovik.RenderNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TTovikWebColor kTrackColor = TTovikWebColor::Create(230, 230, 230, 255);
constexpr TTovikWebColor kGreen = TTovikWebColor::Create(84, 179, 40, 255);
constexpr TTovikWebColor kYellow = TTovikWebColor::Create(250, 196, 55, 255);
constexpr TTovikWebColor kRed = TTovikWebColor::Create(217, 83, 79, 255);

} // namespace

void DrawTrack(TTovikCanvas& canvas, const TTovikPosition& rect, float radius) {
    canvas.FillRoundedRect(rect.X, rect.Y, rect.Width, rect.Height, radius, kTrackColor);
}

// The outline runs clockwise from the left end of the top edge, with two quarter curves at either
// end. For width 160 and height 16, r is 8 and the straight edges run from x + 8 to x + 152.
void ClipToPill(TTovikCanvas& canvas, float x, float y, float width, float height) {
    const float r = std::min(height * 0.5f, width * 0.5f);
    // The distance of a cubic Bezier's control points that approximates a quarter circle.
    const float k = 0.5522847498f * r;
    canvas.BeginPath();
    canvas.MoveTo(x + r, y);
    canvas.LineTo(x + width - r, y);
    canvas.CurveTo(x + width - r + k, y, x + width, y + r - k, x + width, y + r);
    canvas.CurveTo(x + width, y + r + k, x + width - r + k, y + height, x + width - r, y + height);
    canvas.LineTo(x + r, y + height);
    canvas.CurveTo(x + r - k, y + height, x, y + r + k, x, y + r);
    canvas.CurveTo(x, y + r - k, x + r - k, y, x + r, y);
    canvas.ClosePath();
    canvas.ClipPath(tfrNonZero);
}

void DrawIndeterminateStripes(TTovikCanvas& canvas, const TTovikPosition& rect, const TTovikWebColor& color,
                              const TTovikPosition* clip) {
    const double x = rect.X;
    const double y = rect.Y;
    const double w = rect.Width;
    const double h = rect.Height;
    // Thinner than half a pixel, a stripe would not show; the step would also fall below what
    // single precision can add to a large position.
    if (!(h >= 0.5))
        return;
    // With h at least 0.5, step is at least 0.6, so the divisions by it below are never by zero.
    const double s = 0.6 * h;
    const double step = 2 * s;
    // Stripe i starts at p = x - h + i * step and covers [p, p + h + s] horizontally. Only the part
    // of the bar inside the clip shows.
    double left = x;
    double right = x + w;
    if (clip != nullptr) {
        left = std::max(left, static_cast<double>(clip->X));
        right = std::min(right, static_cast<double>(clip->X) + clip->Width);
    }
    // The negated comparison refuses a NaN as well as an empty span. An infinite end could give an
    // infinite stripe count, which the cast to int64_t below could not hold.
    if (!(left < right) || !std::isfinite(left) || !std::isfinite(right))
        return;
    const double start = x - h;
    // The stripes the bar holds: those with p < x + w + h.
    const double total = std::ceil((w + 2 * h) / step);
    // The first stripe whose right end passes left, the last that starts before right.
    const double first = std::max(0.0, std::floor((left - start - h - s) / step) + 1);
    // For x 0, w 160 and h 16, step is 19.2, start is -16 and total is 10, so stripes 0 to 9 are
    // drawn without a clip. A clip from 100 to 130 leaves stripes 5 to 7.
    const double last = std::min(total - 1, std::ceil((right - start) / step) - 1);
    if (!(first <= last))
        return;
    // The guard has to exist before ClipToPill narrows the clip, so that the pill does not go on
    // clipping what is painted after this function.
    TTovikCanvasStateGuard state(canvas);
    ClipToPill(canvas, rect.X, rect.Y, rect.Width, rect.Height);
    const auto count = static_cast<int64_t>(last - first) + 1;
    for (int64_t i = 0; i < count; ++i) {
        // Working p out from the index, rather than adding step again and again, keeps rounding
        // errors from piling up along a wide bar.
        const double p = start + (first + static_cast<double>(i)) * step;
        canvas.BeginPath();
        // The top edge lies h to the right of the bottom edge, over a height of h, so the stripes
        // lean at 45 degrees.
        canvas.MoveTo(static_cast<float>(p), static_cast<float>(y + h));
        canvas.LineTo(static_cast<float>(p + h), static_cast<float>(y));
        canvas.LineTo(static_cast<float>(p + h + s), static_cast<float>(y));
        canvas.LineTo(static_cast<float>(p + s), static_cast<float>(y + h));
        canvas.ClosePath();
        canvas.FillPath(color, tfrNonZero);
    }
}

void DrawValueBar(TTovikCanvas& canvas, const TTovikPosition& rect, float fraction, float radius,
                  const TTovikWebColor& color) {
    // Written as a negation so that a fraction that is not a number draws nothing either.
    if (!(fraction > 0))
        return;
    fraction = std::min(fraction, 1.0f);
    // A bar narrower than its two round ends would lose its shape: at 160 x 16 with radius 8, a
    // fraction of 0.05 gives 8, which is raised to 16. The outer limit keeps the bar inside a box
    // narrower than that.
    const float width = std::min(std::max(fraction * rect.Width, 2 * radius), rect.Width);
    canvas.FillRoundedRect(rect.X, rect.Y, width, rect.Height, radius, color);
}

// Needs low <= high, which the meter's Draw ensures. With low 30, high 70 and optimum 80, a value
// of 70 is green, 30 yellow and 29 red. An optimum between the bounds leaves both outer regions
// one step off, so red does not occur.
TTovikWebColor MeterColor(float value, float low, float high, float optimum) {
    if (optimum > high) {
        if (value >= high)
            return kGreen;
        return value >= low ? kYellow : kRed;
    }
    if (optimum < low) {
        if (value <= low)
            return kGreen;
        return value <= high ? kYellow : kRed;
    }
    return value >= low && value <= high ? kGreen : kYellow;
}

// ---- Gauges ----

void TTovikElGauge::GetContentSize(TTovikSize& size, float) {
    size = {160, 16};
}

std::unique_ptr<TTovikRenderNode> TTovikElGauge::CreateRenderItem(TTovikRenderNode* parent) {
    return TovikCreateInputBox(this, parent);
}

TTovikCanvas* TTovikElGauge::BeginGauge(uint64_t hdc, float x, float y, const TTovikPosition* clip,
                                        TTovikRenderNode* item, TTovikPosition& rect) {
    // This runs ahead of the checks, so the inherited painting happens even when null is returned.
    // Callers may use rect only after a non-null result.
    TTovikHtmlTag::Draw(hdc, x, y, clip, item);
    TTovikCanvas* canvas = GetCanvas(*this);
    if (canvas == nullptr || item == nullptr || !ControlRect(*item, x, y, clip, rect))
        return nullptr;
    return canvas;
}

// ---- Progress ----

void TTovikElProgress::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikPosition rect;
    TTovikCanvas* canvas = BeginGauge(hdc, x, y, clip, item, rect);
    if (canvas == nullptr)
        return;
    const float radius = rect.Height * 0.5f;
    DrawTrack(*canvas, rect, radius);
    float max = AttrFloat(*this, "max", 1);
    // Keeps the division below from dividing by zero or flipping the sign: a max of 0 or -5 counts
    // as 1, so a value of 0.25 fills a quarter.
    if (max <= 0)
        max = 1;
    // Separates a missing value, which gets stripes, from a value of 0, which leaves the bare
    // track.
    bool found = false;
    const float value = AttrFloat(*this, "value", 0, found);
    if (!found)
        DrawIndeterminateStripes(*canvas, rect, kTovikAccentColor, clip);
    else
        DrawValueBar(*canvas, rect, value / max, radius, kTovikAccentColor);
}

std::string TTovikElProgress::DumpGetName() const {
    return "progress";
}

// ---- Meter ----

void TTovikElMeter::Draw(uint64_t hdc, float x, float y, const TTovikPosition* clip, TTovikRenderNode* item) {
    TTovikPosition rect;
    TTovikCanvas* canvas = BeginGauge(hdc, x, y, clip, item, rect);
    if (canvas == nullptr)
        return;
    const float min = AttrFloat(*this, "min", 0);
    // The order matters, as each limit is used by the lines after it: max is raised to min, then
    // low is held between them, and high between low and max. With min 0, max 10, low 8 and high
    // 4, high becomes 8.
    const float max = std::max(AttrFloat(*this, "max", 1), min);
    const float value = std::min(std::max(AttrFloat(*this, "value", 0), min), max);
    const float low = std::max(std::min(AttrFloat(*this, "low", min), max), min);
    const float high = std::max(std::min(AttrFloat(*this, "high", max), max), low);
    const float optimum = std::max(std::min(AttrFloat(*this, "optimum", 0.5f * (max + min)), max), min);
    const float radius = rect.Height * 0.5f;
    DrawTrack(*canvas, rect, radius);
    // Equal ends would divide by zero, so they give an empty bar. Min 20, max 70 and value 30 give
    // 10 / 50 = 0.2.
    const float fraction = max > min ? (value - min) / (max - min) : 0;
    DrawValueBar(*canvas, rect, fraction, radius, MeterColor(value, low, high, optimum));
}

std::string TTovikElMeter::DumpGetName() const {
    return "meter";
}
