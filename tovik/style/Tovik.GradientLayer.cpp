/*
 * Recolours the fully transparent points of a gradient layer in place, so that fades to and from
 * them keep their neighbours' hue.
 */
#include "Tovik.GradientLayer.h"

namespace {

// The colour with alpha 0, its red, green, blue and current-colour flag kept.
TTovikWebColor Transparent(TTovikWebColor color) {
    color.Alpha = 0;
    return color;
}

} // namespace

void TTovikGradientBase::ColorPointsTransparentFix() {
    std::vector<TTovikColorPoint>& points = ColorPoints;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].Color.Alpha != 0 || points.size() < 2)
            continue;
        if (i == 0) {
            points[i].Color = Transparent(points[i + 1].Color);
        } else if (i + 1 == points.size()) {
            points[i].Color = Transparent(points[i - 1].Color);
        } else {
            // Red, transparent, blue at 0, 0.5, 1 become red, clear red at 0.5, clear blue at 0.5,
            // blue; the increment then steps onto the original point, which keeps its hint.
            const TTovikColorPoint before =
                TTovikColorPoint::Create(points[i].Offset, Transparent(points[i - 1].Color));
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), before);
            ++i;
            points[i].Color = Transparent(points[i + 1].Color);
        }
    }
}
