// Gradient and pattern paint of the SVG canvas back-end: linearGradient and radialGradient elements
// become gradient layers that the canvas fills or strokes the path with, spread into repeated or
// reflected periods where asked; pattern elements are tiled over the path's bounding box with one
// image, or by rendering their content once into a tile image or once per tile.

#include "Tovik.SvgRenderer.Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

namespace {

// Tile and period indexes stay within this magnitude, so that their spans and products fit in 64
// bits whatever the geometry (a huge box against a tiny tile, or values that are not finite).
constexpr double kIndexLimit = 1073741824.0; // 2^30

// Floor or Ceil results clamped into the index range before they become integers; NaN gives 0.
int64_t ClampIndex(double value) {
    if (!(value == value))
        return 0;
    return int64_t(std::clamp(value, -kIndexLimit, kIndexLimit));
}

TTovikPointF TransformPt(const TTovikMatrix& m, TTovikPointF p) {
    return {m.A * p.X + m.C * p.Y + m.E, m.B * p.X + m.D * p.Y + m.F};
}

struct TBox {
    float X, Y, Width, Height;
};

// What a gradient of two or more stops is laid out against: the recorded box, whether the gradient
// is in bounding-box units, and its gradientTransform (the identity when it has none).
struct TGradientFrame {
    TBox Box;
    bool BoxUnits;
    bool HasMatrix;
    TTovikMatrix Matrix;
};

// False when the gradient is in bounding-box units and the recorded box is not at least 0.001 wide
// and high: the path is then not painted.
bool MakeGradientFrame(const TTovikSvgCanvasRenderer& r, const TTovikSvgGradient& g, TGradientFrame& frame) {
    frame.Box = {r.BBoxMinX, r.BBoxMinY, r.BBoxMaxX - r.BBoxMinX, r.BBoxMaxY - r.BBoxMinY};
    frame.BoxUnits = !g.UserSpaceUnits;
    if (frame.BoxUnits && !(r.BBoxValid && frame.Box.Width >= 0.001f && frame.Box.Height >= 0.001f))
        return false;
    frame.HasMatrix = !g.TransformText.empty();
    frame.Matrix = frame.HasMatrix ? TTovikSvgRendererBase::ParseTransform(g.TransformText) : TTovikMatrix::Identity();
    return true;
}

// A gradient's coordinates in its own units. In user space a fraction (a percentage, or a default
// such as x2 100 % and cx, cy and r 50 %) is taken of the viewport: x by its width, y by its height
// and r by its normalised diagonal (SVG 1.1, section 7.10).
struct TGradientGeometry {
    float X1, Y1, X2, Y2, Cx, Cy, R;
};

TGradientGeometry GradientGeometry(const TTovikSvgCanvasRenderer& r, const TTovikSvgGradient& g) {
    TGradientGeometry geometry{g.X1, g.Y1, g.X2, g.Y2, g.Cx, g.Cy, g.R};
    if (!g.UserSpaceUnits)
        return geometry;
    const float diagonal = r.PctDiagonal();
    for (const auto& [bit, value, reference] :
         {std::tuple{sgaX1, &geometry.X1, r.ViewportWidth}, std::tuple{sgaY1, &geometry.Y1, r.ViewportHeight},
          std::tuple{sgaX2, &geometry.X2, r.ViewportWidth}, std::tuple{sgaY2, &geometry.Y2, r.ViewportHeight},
          std::tuple{sgaCx, &geometry.Cx, r.ViewportWidth}, std::tuple{sgaCy, &geometry.Cy, r.ViewportHeight},
          std::tuple{sgaR, &geometry.R, diagonal}})
        if ((g.Fractions & bit) != 0)
            *value = TovikClampSvgNumber(*value * reference);
    return geometry;
}

// Maps a radial layer's centre by m and scales its radii by the lengths of m's column vectors.
void TransformRadial(const TTovikMatrix& m, TTovikRadialGradientLayer& layer) {
    layer.Center = TransformPt(m, layer.Center);
    layer.RadiusX *= std::sqrt(m.A * m.A + m.B * m.B);
    layer.RadiusY *= std::sqrt(m.C * m.C + m.D * m.D);
}

// Pops a canvas opacity group on every way out of the scope when one was pushed.
class TOpacityGuard {
public:
    TOpacityGuard(TTovikCanvas& canvas, float opacity) : m_canvas(canvas), m_pushed(opacity < 1) {
        if (m_pushed)
            m_canvas.PushOpacity(opacity);
    }
    ~TOpacityGuard() {
        if (m_pushed)
            m_canvas.PopOpacity();
    }
    TOpacityGuard(const TOpacityGuard&) = delete;
    TOpacityGuard& operator=(const TOpacityGuard&) = delete;

private:
    TTovikCanvas& m_canvas;
    bool m_pushed;
};

// Frees an image with the canvas on every way out of the scope.
class TImageGuard {
public:
    TImageGuard(TTovikCanvas& canvas, uint64_t image) : m_canvas(canvas), m_image(image) {}
    ~TImageGuard() {
        if (m_image != 0)
            m_canvas.FreeImage(m_image);
    }
    TImageGuard(const TImageGuard&) = delete;
    TImageGuard& operator=(const TImageGuard&) = delete;

private:
    TTovikCanvas& m_canvas;
    uint64_t m_image;
};

} // namespace

void InvertPatternTransform(const TTovikMatrix& m, float& x, float& y, float& width, float& height) {
    const double det = double(m.A) * m.D - double(m.B) * m.C;
    if (!(std::fabs(det) >= 1e-10))
        return;
    // The inverse of (A C E; B D F; 0 0 1).
    const double a = m.D / det, b = -m.B / det, c = -m.C / det, d = m.A / det;
    const double e = -(a * m.E + c * m.F), f = -(b * m.E + d * m.F);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const double corners[4][2] = {
        {x, y}, {x + double(width), y}, {x, y + double(height)}, {x + double(width), y + double(height)}};
    for (int i = 0; i < 4; ++i) {
        const double px = a * corners[i][0] + c * corners[i][1] + e;
        const double py = b * corners[i][0] + d * corners[i][1] + f;
        if (i == 0) {
            minX = maxX = px;
            minY = maxY = py;
            continue;
        }
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    x = float(minX);
    y = float(minY);
    width = float(maxX - minX);
    height = float(maxY - minY);
}

TTovikWebColor TTovikSvgCanvasRenderer::ResolveGradientFirstColor(std::string_view id) {
    const TTovikSvgGradient* g = ResolveGradientStops(id);
    if (g == nullptr || g->Stops.empty())
        return TTovikWebColor::Transparent();
    return g->Stops.front().Color;
}

void TTovikSvgCanvasRenderer::PopulateStops(TTovikGradientBase& layer, const TTovikSvgGradient& g, float opacity) {
    for (const TTovikSvgGradientStop& stop : g.Stops)
        layer.ColorPoints.push_back(TTovikColorPoint::Create(stop.Offset, WithOpacity(stop.Color, opacity)));
}

void TTovikSvgCanvasRenderer::SetupLinearGradientLayer(TTovikLinearGradientLayer& layer, const TTovikSvgGradient& g,
                                                       TTovikPointF start, TTovikPointF end, float areaX, float areaY,
                                                       float areaWidth, float areaHeight, float opacity) {
    const double dx = double(end.X) - start.X;
    const double dy = double(end.Y) - start.Y;
    const double length2 = dx * dx + dy * dy;
    // Pad: the stops once between the two points; the canvas extends the end colours.
    if (!g.HasSpread || g.Spread == 0 || g.Stops.size() < 2 || !(length2 >= 1e-9) || !std::isfinite(length2)) {
        layer.StartPoint = start;
        layer.EndPoint = end;
        PopulateStops(layer, g, opacity);
        return;
    }

    // Repeat or reflect: enough whole periods of the stops to cover the area's corners, projected on
    // the gradient line (t = 0 at the start point, 1 at the end point).
    double tMin = 0, tMax = 1;
    const double corners[4][2] = {{areaX, areaY},
                                  {double(areaX) + areaWidth, areaY},
                                  {areaX, double(areaY) + areaHeight},
                                  {double(areaX) + areaWidth, double(areaY) + areaHeight}};
    for (const auto& corner : corners) {
        const double t = ((corner[0] - start.X) * dx + (corner[1] - start.Y) * dy) / length2;
        if (t < tMin)
            tMin = t;
        if (t > tMax)
            tMax = t;
    }
    int64_t lo = ClampIndex(std::floor(tMin));
    int64_t hi = ClampIndex(std::ceil(tMax));
    if (lo >= hi)
        hi = lo + 1;
    int64_t n = hi - lo;
    if (n > kMaxGradientPeriods) {
        // Too many periods: the ones around the middle of the projected range.
        const int64_t middle = ClampIndex(std::floor((tMin + tMax) * 0.5));
        lo = middle - kMaxGradientPeriods / 2;
        hi = middle + kMaxGradientPeriods / 2;
        n = kMaxGradientPeriods;
    }

    layer.StartPoint = {float(start.X + double(lo) * dx), float(start.Y + double(lo) * dy)};
    layer.EndPoint = {float(start.X + double(hi) * dx), float(start.Y + double(hi) * dy)};
    layer.ColorPoints.reserve(layer.ColorPoints.size() + std::size_t(n) * g.Stops.size());
    for (int64_t i = 0; i < n; ++i) {
        const float base = float(i) / float(n);
        if (g.Spread == 2 && ((i + lo) & 1) != 0) {
            for (auto stop = g.Stops.rbegin(); stop != g.Stops.rend(); ++stop)
                layer.ColorPoints.push_back(
                    TTovikColorPoint::Create(base + (1 - stop->Offset) / float(n), WithOpacity(stop->Color, opacity)));
        } else {
            for (const TTovikSvgGradientStop& stop : g.Stops)
                layer.ColorPoints.push_back(
                    TTovikColorPoint::Create(base + stop.Offset / float(n), WithOpacity(stop.Color, opacity)));
        }
    }
}

void TTovikSvgCanvasRenderer::FillWithGradient(const TTovikSvgState& state, TTovikFillRule rule) {
    PaintWithGradient(state, false, rule);
}

void TTovikSvgCanvasRenderer::StrokeWithGradient(const TTovikSvgState& state) {
    PaintWithGradient(state, true, tfrNonZero);
}

void TTovikSvgCanvasRenderer::PaintWithGradient(const TTovikSvgState& state, bool stroke, TTovikFillRule rule) {
    const float opacity = stroke ? state.StrokeOpacity : state.FillOpacity;
    // The gradient's one colour, where it paints only one.
    const auto paintColour = [&](TTovikWebColor color) {
        if (!stroke) {
            Canvas.FillPath(WithOpacity(color, opacity), rule);
            return;
        }
        ApplyStrokeStyle(state);
        Canvas.StrokePath(WithOpacity(color, opacity), state.StrokeWidth);
    };
    const TTovikSvgGradient* g = ResolveGradientStops(stroke ? state.StrokeRef : state.FillRef);
    if (g == nullptr || g->Stops.empty()) {
        Canvas.DiscardPath();
        return;
    }
    if (g->Stops.size() == 1) {
        paintColour(g->Stops.front().Color);
        return;
    }
    TGradientFrame frame;
    if (!MakeGradientFrame(*this, *g, frame)) {
        Canvas.DiscardPath();
        return;
    }
    const TGradientGeometry geometry = GradientGeometry(*this, *g);
    // A radial gradient of radius 0 paints its last stop's colour (SVG 1.1, section 13.2.3).
    if (g->IsRadial && geometry.R == 0) {
        paintColour(g->Stops.back().Color);
        return;
    }

    // In bounding-box units a fill keeps the gradient's coordinates and gives the layer the box's
    // transform, over the unit square; a stroke takes them into user space instead and its layer has
    // no transform.
    const TBox& box = frame.Box;
    const bool layerInBox = frame.BoxUnits && !stroke;
    const bool toUser = frame.BoxUnits && stroke;
    const auto point = [&](float x, float y) -> TTovikPointF {
        return toUser ? TTovikPointF{box.X + box.Width * x, box.Y + box.Height * y} : TTovikPointF{x, y};
    };
    const auto setTransform = [&](TTovikGradientBase& layer) {
        if (!layerInBox)
            return;
        layer.HasTransform = true;
        layer.Transform = TTovikMatrix{box.Width, 0, 0, box.Height, box.X, box.Y};
    };

    if (!g->IsRadial) {
        TTovikLinearGradientLayer layer;
        setTransform(layer);
        TTovikPointF p1 = point(geometry.X1, geometry.Y1), p2 = point(geometry.X2, geometry.Y2);
        if (frame.HasMatrix) {
            p1 = TransformPt(frame.Matrix, p1);
            p2 = TransformPt(frame.Matrix, p2);
        }
        const TBox area = layerInBox ? TBox{0, 0, 1, 1} : box;
        SetupLinearGradientLayer(layer, *g, p1, p2, area.X, area.Y, area.Width, area.Height, opacity);
        if (!stroke) {
            Canvas.FillPathLinearGradient(layer, rule);
            return;
        }
        ApplyStrokeStyle(state);
        Canvas.StrokePathLinearGradient(layer, state.StrokeWidth);
        return;
    }
    // Radial gradients are always padded; the focal point is not used.
    TTovikRadialGradientLayer layer;
    setTransform(layer);
    layer.Center = point(geometry.Cx, geometry.Cy);
    layer.RadiusX = toUser ? box.Width * geometry.R : geometry.R;
    layer.RadiusY = toUser ? box.Height * geometry.R : geometry.R;
    if (frame.HasMatrix)
        TransformRadial(frame.Matrix, layer);
    PopulateStops(layer, *g, opacity);
    if (!stroke) {
        Canvas.FillPathRadialGradient(layer, rule);
        return;
    }
    ApplyStrokeStyle(state);
    Canvas.StrokePathRadialGradient(layer, state.StrokeWidth);
}

// One pattern fill: the resolved pattern, the path's box, the tile, and the grid of tiles that meet
// the box.
struct TTovikSvgCanvasRenderer::TPatternFill {
    TTovikSvgPatternInfo Info;
    // The pattern's elements are rendered as its content (else its image is tiled).
    bool ContentMode = false;
    uint64_t Image = 0;
    // The path's box, taken into the pattern's coordinates once its transform is applied.
    TBox Box{};
    // The first tile, in user space or in the box's units (patternUnits).
    TBox Tile{};
    // The tiles I0..I1 across and J0..J1 down that meet the box, and how many they are.
    int64_t I0 = 0, I1 = 0, J0 = 0, J1 = 0;
    int64_t Count = 0;
    bool DrawTileByTile = false;
};

void TTovikSvgCanvasRenderer::FillWithPattern(const TTovikSvgState& state, TTovikFillRule rule) {
    TPatternFill fill;
    if (!ResolvePatternFill(state, fill)) {
        Canvas.DiscardPath();
        return;
    }

    const TTovikCanvasStateGuard saved(Canvas);
    Canvas.ClipPath(rule);
    const TOpacityGuard opacity(Canvas, state.FillOpacity);
    if (fill.Info.HasTransform) {
        const TTovikMatrix& t = fill.Info.Transform;
        Canvas.ConcatMatrix(t.A, t.B, t.C, t.D, t.E, t.F);
        InvertPatternTransform(t, fill.Box.X, fill.Box.Y, fill.Box.Width, fill.Box.Height);
    }
    const TBox& tile = fill.Tile;
    // A tile that underflowed to nothing or overflowed cannot be laid out.
    if (!(tile.Width > 0 && tile.Height > 0 && std::isfinite(tile.Width) && std::isfinite(tile.Height) &&
          std::isfinite(tile.X) && std::isfinite(tile.Y)))
        return;
    FindPatternTiles(fill);

    if (!fill.ContentMode)
        FillWithPatternImage(fill);
    else
        FillWithPatternContent(fill);
}

bool TTovikSvgCanvasRenderer::ResolvePatternFill(const TTovikSvgState& state, TPatternFill& fill) {
    TTovikSvgPatternInfo& info = fill.Info;
    if (!GetPatternInfo(state.FillRef, info) || !BBoxValid)
        return false;
    if (PatternDepth == 0 && g_renderNesting == 0)
        g_patternBudget = kPatternContentBudget;
    fill.ContentMode =
        info.HasContent && info.ContentNode != nullptr && PatternDepth < kMaxPatternDepth && g_patternBudget > 0;
    if (!fill.ContentMode && !info.ImageHref.empty())
        fill.Image = LoadImageFromHref(info.ImageHref);
    fill.Box = TBox{BBoxMinX, BBoxMinY, BBoxMaxX - BBoxMinX, BBoxMaxY - BBoxMinY};
    const TBox& box = fill.Box;
    if ((!fill.ContentMode && fill.Image == 0) || !(box.Width > 0) || !(box.Height > 0))
        return false;
    // The tile follows patternUnits (SVG 1.1, section 13.3): in user space a percentage is taken of
    // the viewport, as for gradients; in bounding-box units the values are fractions of the box.
    const auto userSpace = [&](float value, uint8_t bit, float reference) {
        return (info.Fractions & bit) != 0 ? TovikClampSvgNumber(value * reference) : value;
    };
    fill.Tile = info.UserSpaceUnits
                    ? TBox{userSpace(info.X, 1, ViewportWidth), userSpace(info.Y, 2, ViewportHeight),
                           userSpace(info.Width, 4, ViewportWidth), userSpace(info.Height, 8, ViewportHeight)}
                    : TBox{box.X + box.Width * info.X, box.Y + box.Height * info.Y, box.Width * info.Width,
                           box.Height * info.Height};
    return true;
}

void TTovikSvgCanvasRenderer::FindPatternTiles(TPatternFill& fill) {
    const TBox& box = fill.Box;
    const TBox& tile = fill.Tile;
    // The tiles that meet the box. Indexes are clamped before they become integers and the count is
    // taken in 64 bits, so that no grid can wrap around the tile limit.
    fill.I0 = ClampIndex(std::floor((double(box.X) - tile.X) / tile.Width));
    fill.I1 = ClampIndex(std::ceil((double(box.Width) + box.X - tile.X) / tile.Width)) - 1;
    fill.J0 = ClampIndex(std::floor((double(box.Y) - tile.Y) / tile.Height));
    fill.J1 = ClampIndex(std::ceil((double(box.Height) + box.Y - tile.Y) / tile.Height)) - 1;
    fill.Count = fill.I1 < fill.I0 || fill.J1 < fill.J0 ? 0 : (fill.I1 - fill.I0 + 1) * (fill.J1 - fill.J0 + 1);
    fill.DrawTileByTile = fill.Count > 0 && fill.Count <= kMaxPatternTiles;
}

void TTovikSvgCanvasRenderer::FillWithPatternImage(const TPatternFill& fill) {
    const TTovikSvgPatternInfo& info = fill.Info;
    const TBox& box = fill.Box;
    const TBox& tile = fill.Tile;
    // The image's place in the tile: through the viewBox, else in the box's units when
    // patternContentUnits asks for them (SVG 1.1, section 13.3); a place with no area fills the tile.
    float ix = info.ImageX, iy = info.ImageY, iw = info.ImageWidth, ih = info.ImageHeight;
    if (info.HasViewBox) {
        const float sx = tile.Width / info.ViewBoxWidth, sy = tile.Height / info.ViewBoxHeight;
        ix = (info.ImageX - info.ViewBoxX) * sx;
        iy = (info.ImageY - info.ViewBoxY) * sy;
        iw = info.ImageWidth * sx;
        ih = info.ImageHeight * sy;
    } else if (info.ContentBoundingBoxUnits) {
        if (info.ImageWidth <= 1.01f && info.ImageHeight <= 1.01f) {
            ix = tile.Width * info.ImageX;
            iy = tile.Height * info.ImageY;
            iw = tile.Width * info.ImageWidth;
            ih = tile.Height * info.ImageHeight;
        } else {
            ix = iy = iw = ih = 0;
        }
    }
    if (!(iw > 0) || !(ih > 0)) {
        ix = iy = 0;
        iw = tile.Width;
        ih = tile.Height;
    }
    if (std::fabs(ix) < 0.001f && std::fabs(iy) < 0.001f && std::fabs(iw - tile.Width) < 0.001f &&
        std::fabs(ih - tile.Height) < 0.001f) {
        Canvas.FillTiledImage(fill.Image, tile.X, tile.Y, tile.Width, tile.Height, box.X, box.Y, box.Width, box.Height);
    } else if (fill.DrawTileByTile) {
        for (int64_t j = fill.J0; j <= fill.J1; ++j)
            for (int64_t i = fill.I0; i <= fill.I1; ++i)
                Canvas.DrawImage(fill.Image, tile.X + float(i) * tile.Width + ix, tile.Y + float(j) * tile.Height + iy,
                                 iw, ih);
    }
}

void TTovikSvgCanvasRenderer::FillWithPatternContent(const TPatternFill& fill) {
    // The pattern's own elements record and paint their own paths, so this element's path, box and
    // depth are set aside and come back on every way out.
    struct TContentScope {
        TTovikSvgCanvasRenderer& R;
        std::vector<TPathEntry> Path;
        float MinX, MinY, MaxX, MaxY;
        bool Valid;
        explicit TContentScope(TTovikSvgCanvasRenderer& r)
            : R(r), Path(std::move(r.Path)), MinX(r.BBoxMinX), MinY(r.BBoxMinY), MaxX(r.BBoxMaxX), MaxY(r.BBoxMaxY),
              Valid(r.BBoxValid) {
            R.Path.clear();
            R.ResetBBox();
            ++R.PatternDepth;
        }
        ~TContentScope() {
            --R.PatternDepth;
            R.Path = std::move(Path);
            R.BBoxMinX = MinX;
            R.BBoxMinY = MinY;
            R.BBoxMaxX = MaxX;
            R.BBoxMaxY = MaxY;
            R.BBoxValid = Valid;
        }
    };
    const TContentScope scope(*this);

    const TBox& tile = fill.Tile;
    // More than four tiles: the content is rendered once into a tile image, and that image is tiled.
    const uint64_t tileImage = fill.Count > 4 ? RenderPatternTileImage(fill) : 0;
    if (tileImage != 0) {
        const TImageGuard freeTile(Canvas, tileImage);
        Canvas.FillTiledImage(tileImage, tile.X, tile.Y, tile.Width, tile.Height, tile.X + float(fill.I0) * tile.Width,
                              tile.Y + float(fill.J0) * tile.Height, float(fill.I1 - fill.I0 + 1) * tile.Width,
                              float(fill.J1 - fill.J0 + 1) * tile.Height);
        return;
    }
    if (!fill.DrawTileByTile)
        return;
    for (int64_t j = fill.J0; j <= fill.J1; ++j) {
        for (int64_t i = fill.I0; i <= fill.I1; ++i) {
            if (!ChargePatternContent())
                return;
            const TTovikCanvasStateGuard tileState(Canvas);
            Canvas.ConcatMatrix(1, 0, 0, 1, tile.X + float(i) * tile.Width, tile.Y + float(j) * tile.Height);
            Canvas.BeginPath();
            Canvas.MoveTo(0, 0);
            Canvas.LineTo(tile.Width, 0);
            Canvas.LineTo(tile.Width, tile.Height);
            Canvas.LineTo(0, tile.Height);
            Canvas.ClosePath();
            Canvas.ClipPath(tfrNonZero);
            ApplyPatternContentTransform(fill);
            RenderPatternChildren(fill.Info.ContentNode);
        }
    }
}

uint64_t TTovikSvgCanvasRenderer::RenderPatternTileImage(const TPatternFill& fill) {
    const TBox& tile = fill.Tile;
    // The tile image is sized by the current scale.
    float scaleX = 1, scaleY = 1;
    Canvas.GetTransformScale(scaleX, scaleY);
    const auto pixels = [](double size) {
        const double value = std::ceil(size);
        return value >= 1 ? int32_t(std::min(value, double(kMaxPatternTilePixels))) : 1;
    };
    const int32_t pw = pixels(double(scaleX) * tile.Width);
    const int32_t ph = pixels(double(scaleY) * tile.Height);
    if (!ChargePatternContent() || !Canvas.BeginTileRender(pw, ph))
        return 0;
    try {
        Canvas.ConcatMatrix(float(pw) / tile.Width, 0, 0, float(ph) / tile.Height, 0, 0);
        ApplyPatternContentTransform(fill);
        RenderPatternChildren(fill.Info.ContentNode);
    } catch (...) {
        const uint64_t unfinished = Canvas.EndTileRender();
        if (unfinished != 0)
            Canvas.FreeImage(unfinished);
        throw;
    }
    return Canvas.EndTileRender();
}

void TTovikSvgCanvasRenderer::ApplyPatternContentTransform(const TPatternFill& fill) {
    // The content's coordinates follow the viewBox, else patternContentUnits (SVG 1.1, section 13.3).
    const TTovikSvgPatternInfo& info = fill.Info;
    if (info.HasViewBox) {
        const float sx = fill.Tile.Width / info.ViewBoxWidth, sy = fill.Tile.Height / info.ViewBoxHeight;
        Canvas.ConcatMatrix(sx, 0, 0, sy, -info.ViewBoxX * sx, -info.ViewBoxY * sy);
    } else if (info.ContentBoundingBoxUnits) {
        Canvas.ConcatMatrix(fill.Box.Width, 0, 0, fill.Box.Height, 0, 0);
    }
}

void TTovikSvgCanvasRenderer::RenderPatternChildren(const TDOMElement* pattern) {
    // The content inherits from the document's root state, not from the element that uses the
    // pattern.
    for (const TDOMNode* child = pattern->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (child->NodeType != kDomElementNode)
            continue;
        const auto* element = static_cast<const TDOMElement*>(child);
        const TTovikSvgState childState = InheritState(element, RootState);
        RenderElement(element, childState);
    }
}
