// Gradient layers: a parsed gradient and the rectangle of its background layer's image become the
// style layer's drawable gradient, with its geometry in document pixels and its colour points.
#include "Tovik.Background.h"

#include "Tovik.StringId.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

namespace {

// The most colour points a repeating gradient is given.
constexpr int64_t kMaxRepeatedPoints = 1048576;
// The line length a repeating gradient without one (a conic gradient) is repeated for: about the
// circumference of a circle of 1000 px.
constexpr float kDefaultRepeatLine = 6283;
// Under this many pixels along the line a period is too short to draw.
constexpr double kMinPeriodPixels = 0.01;
// Radii are kept at least this long so that the gradient stays drawable.
constexpr float kMinRadius = 0.01f;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

bool IsFinite(float value) {
    return std::isfinite(value);
}

// Whether a gradient function id repeats; false for an id that is none of the six.
bool GradientRepeats(int32_t kind, bool& repeating) {
    switch (kind) {
    case tsid_linear_gradient:
    case tsid_radial_gradient:
    case tsid_conic_gradient:
        repeating = false;
        return true;
    case tsid_repeating_linear_gradient:
    case tsid_repeating_radial_gradient:
    case tsid_repeating_conic_gradient:
        repeating = true;
        return true;
    default:
        return false;
    }
}

// The corners of rect in the order top left, top right, bottom right, bottom left.
void Corners(const TTovikPosition& rect, TTovikPointF (&corners)[4]) {
    corners[0] = {rect.X, rect.Y};
    corners[1] = {rect.X + rect.Width, rect.Y};
    corners[2] = {rect.X + rect.Width, rect.Y + rect.Height};
    corners[3] = {rect.X, rect.Y + rect.Height};
}

// The distances from centre to the corners of rect, in the order of Corners.
void CornerDistances(const TTovikPointF& centre, const TTovikPosition& rect, float (&distances)[4]) {
    TTovikPointF corners[4];
    Corners(rect, corners);
    for (int k = 0; k < 4; ++k)
        distances[k] = TovikBgDistance(centre, corners[k]);
}

// Fills the positions of colour points whose stop gave none and keeps the positions from going
// back; clamps the hints between their points. positioned tells which points had a position.
void FixUpPositions(std::vector<TTovikColorPoint>& points, std::vector<bool>& positioned) {
    const std::size_t n = points.size();
    positioned.front() = true;
    if (!positioned.back()) {
        points.back().Offset = 1;
        positioned.back() = true;
    }
    float highest = points.front().Offset;
    for (std::size_t i = 1; i < n; ++i) {
        if (!positioned[i])
            continue;
        if (points[i].Offset < highest)
            points[i].Offset = highest;
        else
            highest = points[i].Offset;
    }
    // A run of points without positions between positioned i - 1 and j is spread evenly.
    for (std::size_t i = 1; i < n; ++i) {
        if (positioned[i])
            continue;
        std::size_t j = i;
        while (!positioned[j])
            ++j;
        const float step = (points[j].Offset - points[i - 1].Offset) / static_cast<float>(j + 1 - i);
        for (std::size_t k = i; k < j; ++k)
            points[k].Offset = points[k - 1].Offset + step;
        i = j;
    }
    points.back().HasHint = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!points[i].HasHint)
            continue;
        points[i].Hint = std::max(points[i].Hint, points[i].Offset);
        points[i].Hint = std::min(points[i].Hint, points[i + 1].Offset);
    }
}

// A gradient position on one axis of a box that starts at start and is size long: the flag of the
// start side, of the end side, of the centre or of a length, in that order; the centre without one.
float AxisPosition(uint32_t flags, uint32_t startFlag, uint32_t endFlag, uint32_t centerFlag, uint32_t lengthFlag,
                   const TTovikCssLength& length, float start, float size) {
    if (flags & startFlag)
        return start;
    if (flags & endFlag)
        return start + size;
    if (!(flags & centerFlag) && (flags & lengthFlag))
        return start + length.CalcPercent(size);
    return start + size / 2;
}

uint8_t ColorChannel(double value) {
    return static_cast<uint8_t>(std::clamp(TovikRound(value), 0.0, 255.0));
}

} // namespace

float NormalizeLength(const TTovikCssLength& length, float lineLength) {
    if (length.IsMath())
        return lineLength == 0 ? 0 : length.CalcPercent(lineLength) / lineLength;
    if (length.IsCalc())
        return lineLength == 0 ? 0 : length.Val() / lineLength + length.CalcPercentCoeff() / 100;
    if (length.Units() == cssUnitsPercentage)
        return length.Val() / 100;
    return lineLength == 0 ? length.Val() : length.Val() / lineLength;
}

bool PrepareColorPoints(TTovikGradientBase& layer, int32_t kind, const std::vector<TTovikGradientColorStop>& stops,
                        const TTovikWebColor& currentColor, float lineLength) {
    bool repeating = false;
    if (!GradientRepeats(kind, repeating))
        return false;
    std::vector<TTovikColorPoint>& points = layer.ColorPoints;
    points.clear();
    std::vector<bool> positioned;
    bool transparency = false;
    for (const TTovikGradientColorStop& stop : stops) {
        if (stop.IsHint) {
            // A hint before the first colour has nothing to sit between.
            if (points.empty())
                continue;
            TTovikColorPoint& last = points.back();
            last.Hint = stop.HasLength ? NormalizeLength(stop.Length, lineLength) : stop.Angle / 360;
            last.HasHint = IsFinite(last.Hint);
            continue;
        }
        const TTovikWebColor color = stop.Color.IsCurrentColor ? currentColor : stop.Color;
        if (color.Alpha == 0)
            transparency = true;
        float offset = stop.HasLength ? NormalizeLength(stop.Length, lineLength) : stop.HasAngle ? stop.Angle / 360 : 0;
        if (!IsFinite(offset))
            offset = 0;
        points.push_back(TTovikColorPoint::Create(offset, color));
        positioned.push_back(stop.HasLength || stop.HasAngle);
    }
    if (points.empty())
        return false;
    FixUpPositions(points, positioned);
    if (!repeating) {
        if (points.front().Offset > 0)
            points.insert(points.begin(), TTovikColorPoint::Create(0, points.front().Color));
        if (points.back().Offset < 1)
            points.push_back(TTovikColorPoint::Create(1, points.back().Color));
    }
    if (transparency)
        layer.ColorPointsTransparentFix();
    if (repeating)
        RepeatColorPoints(points, lineLength);
    return true;
}

void RepeatColorPoints(std::vector<TTovikColorPoint>& points, float lineLength) {
    if (points.empty())
        return;
    const double first = points.front().Offset;
    const double last = points.back().Offset;
    // In double precision, so that a period of a tenth of the line repeats exactly ten times.
    const double period = last - first;
    const double line = lineLength > 0 ? lineLength : kDefaultRepeatLine;
    if (!(line * period >= kMinPeriodPixels) || std::isinf(period)) {
        const TTovikWebColor average = AverageRepeatColor(points, period);
        points = {TTovikColorPoint::Create(0, average), TTovikColorPoint::Create(1, average)};
        return;
    }
    if (!(first > 0 || last < 1))
        return;
    const int64_t n = static_cast<int64_t>(points.size());
    const double k0 = std::floor(-first / period);
    const double k1 = std::ceil((1 - last) / period);
    // Clamped before the conversion: far-off offsets make the counts huge.
    // NOLINTNEXTLINE(bugprone-integer-division): a count of whole periods.
    const double limit = static_cast<double>(kMaxRepeatedPoints / n);
    const int64_t repetitions = static_cast<int64_t>(std::clamp(k1 - k0 + 1, 1.0, std::max(limit, 1.0)));
    const std::vector<TTovikColorPoint> period0 = points;
    points.clear();
    points.reserve(static_cast<std::size_t>(repetitions * n));
    for (int64_t r = 0; r < repetitions; ++r) {
        const double shift = (k0 + static_cast<double>(r)) * period;
        for (TTovikColorPoint point : period0) {
            point.Offset = static_cast<float>(point.Offset + shift);
            if (point.HasHint)
                point.Hint = static_cast<float>(point.Hint + shift);
            points.push_back(point);
        }
    }
}

TTovikWebColor AverageRepeatColor(const std::vector<TTovikColorPoint>& points, double period) {
    if (points.size() == 1)
        return points.front().Color;
    double r = 0, g = 0, b = 0, a = 0;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double weight = period > 0 && std::isfinite(period)
                                  ? (double(points[i + 1].Offset) - double(points[i].Offset)) / period
                                  : 1.0 / double(n - 1);
        for (const TTovikColorPoint& point : {points[i], points[i + 1]}) {
            const double c = 0.5 * weight * point.Color.Alpha / 255;
            a += c;
            r += point.Color.Red * c;
            g += point.Color.Green * c;
            b += point.Color.Blue * c;
        }
    }
    if (!(a > 0))
        return TTovikWebColor::Transparent();
    return TTovikWebColor::Create(ColorChannel(r / a), ColorChannel(g / a), ColorChannel(b / a), ColorChannel(a * 255));
}

float SafeAspectRatio(float width, float height) {
    if (!(width > 0.01f) || !(height > 0.01f))
        return 1;
    return width / height;
}

void EndPointsFromAngle(float angle, const TTovikSize& size, TTovikPointF& start, TTovikPointF& end) {
    const float w = size.Width;
    const float h = size.Height;
    double a = angle - std::floor(double(angle) / 360) * 360;
    if (a < 0)
        a += 360;
    if (a == 0) {
        start = {0, h};
        end = {0, 0};
    } else if (a == 90) {
        start = {0, 0};
        end = {w, 0};
    } else if (a == 180) {
        start = {0, 0};
        end = {0, h};
    } else if (a == 270) {
        start = {w, 0};
        end = {0, 0};
    } else {
        // The line y = t x through the centre (y pointing up) and the perpendicular y = m x + b
        // through the corner the angle points into meet at (px, py).
        const double t = std::tan(Radians(90 - a));
        const double m = -1 / t;
        const double cx = a < 180 ? w / 2.0 : -w / 2.0;
        const double cy = a < 90 || a >= 270 ? h / 2.0 : -h / 2.0;
        const double b = cy - m * cx;
        const double px = b / (t - m);
        const double py = m * px + b;
        end = {static_cast<float>(w / 2.0 + px), static_cast<float>(h / 2.0 - py)};
        start = {static_cast<float>(w / 2.0 - px), static_cast<float>(h / 2.0 + py)};
    }
}

float TovikBgDistance(const TTovikPointF& p, const TTovikPointF& q) {
    const double dx = double(q.X) - p.X;
    const double dy = double(q.Y) - p.Y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

TTovikPointF TovikBgCalcEllipseRadius(const TTovikPointF& vector, float ratio) {
    if (!IsFinite(ratio) || ratio == 0)
        return {0, 0};
    const double dx = vector.X;
    const double dy = vector.Y;
    const double rx = std::sqrt(dx * dx + dy * dy * double(ratio) * ratio);
    return {static_cast<float>(rx), static_cast<float>(rx / ratio)};
}

TTovikPointF TovikBgFindCorner(const TTovikPointF& centre, const TTovikPosition& rect, bool farthest) {
    TTovikPointF corners[4];
    Corners(rect, corners);
    std::size_t chosen = 0;
    float chosenDistance = TovikBgDistance(centre, corners[0]);
    for (std::size_t k = 1; k < 4; ++k) {
        const float distance = TovikBgDistance(centre, corners[k]);
        if (farthest ? distance > chosenDistance : distance < chosenDistance) {
            chosen = k;
            chosenDistance = distance;
        }
    }
    return {corners[chosen].X - centre.X, corners[chosen].Y - centre.Y};
}

void MapGradientPosition(const TTovikGradient& gradient, const TTovikPosition& rect, float& x, float& y) {
    x = AxisPosition(gradient.SideFlags, kTovikGradientLeft, kTovikGradientRight, kTovikGradientCenterX,
                     kTovikGradientLengthX, gradient.PositionX, rect.X, rect.Width);
    y = AxisPosition(gradient.SideFlags, kTovikGradientTop, kTovikGradientBottom, kTovikGradientCenterY,
                     kTovikGradientLengthY, gradient.PositionY, rect.Y, rect.Height);
}

namespace {

// Hands a gradient layer out with the gradient's colour space and hue method and its colour points
// prepared along a line lineLength long; null when the stops give no colour points.
template <typename TLayer>
std::unique_ptr<TLayer> WithColorPoints(std::unique_ptr<TLayer> layer, const TTovikGradient& gradient,
                                        const TTovikWebColor& currentColor, float lineLength) {
    layer->ColorSpace = gradient.ColorSpace;
    layer->HueMethod = gradient.HueMethod;
    if (!PrepareColorPoints(*layer, gradient.Kind, gradient.Stops, currentColor, lineLength))
        return nullptr;
    return layer;
}

} // namespace

std::unique_ptr<TTovikLinearGradientLayer>
TTovikBackground::GetLinearGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                         const TTovikWebColor& currentColor) const {
    const TTovikGradient* gradient = LayerGradient(i);
    if (gradient == nullptr || !gradient->IsLinear())
        return nullptr;
    const TTovikPosition& rect = layer.OriginBox;
    float angle = gradient->Angle;
    if (gradient->SideFlags != 0) {
        // Towards a corner: the angle at which the line is perpendicular to the diagonal between
        // the two other corners.
        const double w = gradient->SideFlags & kTovikGradientBottom ? -rect.Width : rect.Width;
        const double h = gradient->SideFlags & kTovikGradientLeft ? -rect.Height : rect.Height;
        angle = static_cast<float>(90 - Degrees(std::atan2(w, h)));
    }
    auto result = std::make_unique<TTovikLinearGradientLayer>();
    EndPointsFromAngle(angle, TTovikSize::Create(rect.Width, rect.Height), result->StartPoint, result->EndPoint);
    result->StartPoint.X += rect.X;
    result->StartPoint.Y += rect.Y;
    result->EndPoint.X += rect.X;
    result->EndPoint.Y += rect.Y;
    const float line = TovikBgDistance(result->StartPoint, result->EndPoint);
    return WithColorPoints(std::move(result), *gradient, currentColor, line);
}

std::unique_ptr<TTovikRadialGradientLayer>
TTovikBackground::GetRadialGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                         const TTovikWebColor& currentColor) const {
    const TTovikGradient* gradient = LayerGradient(i);
    if (gradient == nullptr || !gradient->IsRadial())
        return nullptr;
    const TTovikPosition& rect = layer.OriginBox;
    TTovikPointF centre{};
    MapGradientPosition(*gradient, rect, centre.X, centre.Y);
    const float dx1 = std::fabs(centre.X - rect.X);
    const float dx2 = std::fabs(centre.X - (rect.X + rect.Width));
    const float dy1 = std::fabs(centre.Y - rect.Y);
    const float dy2 = std::fabs(centre.Y - (rect.Y + rect.Height));
    float corners[4];
    CornerDistances(centre, rect, corners);
    const bool circle = gradient->Shape == 1;
    float rx = 0;
    float ry = 0;
    switch (gradient->SizeKeyword) {
    case 1: // closest-corner
    case 3: // farthest-corner
    {
        const bool farthest = gradient->SizeKeyword == 3;
        if (circle) {
            rx = ry = farthest ? *std::max_element(corners, corners + 4) : *std::min_element(corners, corners + 4);
        } else {
            // The ellipse through the corner with the aspect of the side distances.
            const float sidesX = farthest ? std::max(dx1, dx2) : std::min(dx1, dx2);
            const float sidesY = farthest ? std::max(dy1, dy2) : std::min(dy1, dy2);
            const TTovikPointF radii =
                TovikBgCalcEllipseRadius(TovikBgFindCorner(centre, rect, farthest), SafeAspectRatio(sidesX, sidesY));
            rx = radii.X;
            ry = radii.Y;
        }
        break;
    }
    case 2: // closest-side
        rx = std::min(dx1, dx2);
        ry = std::min(dy1, dy2);
        if (circle)
            rx = ry = std::min(rx, ry);
        break;
    case 4: // farthest-side
        rx = std::max(dx1, dx2);
        ry = std::max(dy1, dy2);
        if (circle)
            rx = ry = std::max(rx, ry);
        break;
    default:
        break;
    }
    if (!gradient->RadiusX.IsPredefined())
        rx = gradient->RadiusX.CalcPercent(rect.Width);
    if (!gradient->RadiusY.IsPredefined())
        ry = gradient->RadiusY.CalcPercent(rect.Height);
    else if (!gradient->RadiusX.IsPredefined())
        ry = rx;
    auto result = std::make_unique<TTovikRadialGradientLayer>();
    result->Center = centre;
    result->RadiusX = rx > kMinRadius ? rx : kMinRadius;
    result->RadiusY = ry > kMinRadius ? ry : kMinRadius;
    const float line = result->RadiusX;
    return WithColorPoints(std::move(result), *gradient, currentColor, line);
}

std::unique_ptr<TTovikConicGradientLayer>
TTovikBackground::GetConicGradientLayer(int32_t i, const TTovikBackgroundLayer& layer,
                                        const TTovikWebColor& currentColor) const {
    const TTovikGradient* gradient = LayerGradient(i);
    if (gradient == nullptr || !gradient->IsConic())
        return nullptr;
    auto result = std::make_unique<TTovikConicGradientLayer>();
    MapGradientPosition(*gradient, layer.OriginBox, result->Center.X, result->Center.Y);
    result->StartAngle = gradient->FromAngle;
    float corners[4];
    CornerDistances(result->Center, layer.OriginBox, corners);
    result->Radius = *std::max_element(corners, corners + 4);
    return WithColorPoints(std::move(result), *gradient, currentColor, 0);
}
