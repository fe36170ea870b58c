// The resolved form of one gradient, ready to draw: its colour points along the gradient and its
// geometry in pixels. The document layer builds one from a parsed gradient and a concrete box when
// it paints a background, the SVG back-end from SVG gradient elements; the canvas draws it. Whoever
// builds a layer owns it.
#pragma once

#include "Tovik.Matrix.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <vector>

// A colour stop of a gradient layer.
struct TTovikColorPoint {
    // 0 at the start of the gradient, 1 at its end (for a conic gradient a fraction of a full
    // turn); repeated gradients reach beyond 0-1.
    float Offset;
    TTovikWebColor Color;
    float Hint; // the offset of a colour hint between this point and the next one
    bool HasHint;

    static TTovikColorPoint Create(float offset, const TTovikWebColor& color) { return {offset, color, 0, false}; }
};

class TTovikGradientBase {
public:
    TTovikGradientBase() = default;
    virtual ~TTovikGradientBase() = default;

    std::vector<TTovikColorPoint> ColorPoints; // in drawing order
    // Copied from the CSS gradient (0 for SVG gradients); the canvases do not read them.
    uint8_t ColorSpace = 0;
    uint8_t HueMethod = 0;
    // When set, the layer's geometry is in a space that Transform maps to the drawing space (SVG
    // gradients in bounding-box units); the path-filling canvas operations apply it.
    bool HasTransform = false;
    TTovikMatrix Transform = TTovikMatrix::Identity();

    // Makes each fully transparent point (whatever its red, green and blue) fade its neighbours
    // towards their own colour instead of towards transparent black: the first point takes the
    // colour of the second, the last the colour of the one before it, and a point in between is
    // split in two at its offset, the first half with the previous point's colour and the second
    // with the next point's colour. Alpha stays 0; a single point is left alone.
    void ColorPointsTransparentFix();
};

// Offset 0 lies at the start point, 1 at the end point.
class TTovikLinearGradientLayer : public TTovikGradientBase {
public:
    TTovikPointF StartPoint{};
    TTovikPointF EndPoint{};
};

// Offset 1 lies on the ellipse of the two radii around the centre.
class TTovikRadialGradientLayer : public TTovikGradientBase {
public:
    TTovikPointF Center{};
    float RadiusX = 0;
    float RadiusY = 0;
};

class TTovikConicGradientLayer : public TTovikGradientBase {
public:
    TTovikPointF Center{};
    float StartAngle = 0; // degrees: the conic gradient's from angle
    float Radius = 0;     // from the centre to the farthest corner of the box, which the drawing covers
};
