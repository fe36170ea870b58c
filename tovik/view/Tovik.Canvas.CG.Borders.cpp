// CSS borders: four sides, each with its own width, style and colour, around a box whose corners
// may be rounded with separate x and y radii.
//
// When every visible side is solid (inset and outset resolved to solid colours first) the sides are
// filled as bands of the border ring, one fill per colour. Otherwise the sides are painted in
// groups that look alike, each group clipped to its wedges of the box: solid and double sides as
// bands, groove and ridge as two half bands in two passes (the outer half like inset, the inner
// like outset), dotted and dashed sides as a dash pattern stroked along the ring or, in a box without
// rounded corners, as straight lines. Inside, sides are numbered top 0, right 1, bottom 2, left 3, and
// side k runs from corner Pk to P(k + 1): P0 top-left, P1 top-right, P2 bottom-right, P3 bottom-left.
#include "Tovik.Canvas.CG.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Dotted and dashed rings have at most this many dots or dashes.
constexpr double kMaxBorderDashes = 1000000;

const TTovikBorder& Side(const TTovikBorders& b, int k) {
    switch (k) {
    case 0:
        return b.Top;
    case 1:
        return b.Right;
    case 2:
        return b.Bottom;
    default:
        return b.Left;
    }
}

TTovikBorder& Side(TTovikBorders& b, int k) {
    return const_cast<TTovikBorder&>(Side(static_cast<const TTovikBorders&>(b), k));
}

// The width of the side's band: 0 for a side that is not drawn.
float BorderBandWidth(const TTovikBorder& side) {
    return side.Style != tbsNone && side.Style != tbsHidden && side.Width > 0 ? side.Width : 0;
}

bool IsDashedLike(const TTovikBorder& side) {
    return side.Style == tbsDotted || side.Style == tbsDashed;
}

bool IsGrooveOrRidge(const TTovikBorder& side) {
    return BorderBandWidth(side) > 0 && (side.Style == tbsGroove || side.Style == tbsRidge);
}

// Every side is either not drawn or solid.
bool BorderBandsFillable(const TTovikBorders& b) {
    for (int k = 0; k < 4; ++k)
        if (BorderBandWidth(Side(b, k)) > 0 && Side(b, k).Style != tbsSolid)
            return false;
    return true;
}

float InnerRadius(float outer, float width) {
    return std::max(0.0f, outer - width);
}

// The rectangle with each edge moved inwards by fraction x that side's band width, and the radii
// reduced by the same amounts; false when nothing is left of it.
bool InsetBorderRect(const TTovikBorders& b, float fraction, TTovikPosition& rect, TTovikBorderRadiuses& radii) {
    TTovikMargins m;
    m.Top = fraction * BorderBandWidth(b.Top);
    m.Right = fraction * BorderBandWidth(b.Right);
    m.Bottom = fraction * BorderBandWidth(b.Bottom);
    m.Left = fraction * BorderBandWidth(b.Left);
    rect.SubMargins(m);
    radii = b.Radius;
    radii.SubMargins(m);
    return rect.Width > 0 && rect.Height > 0;
}

// The length of a rounded rectangle's outline: each round corner's quarter ellipse (Ramanujan's
// approximation) replaces the two straight pieces of lengths a and b it cuts off.
double RoundedRectPerimeter(double width, double height, const TTovikBorderRadiuses& r) {
    double p = 2 * (width + height);
    const float corners[4][2] = {{r.TopLeftX, r.TopLeftY},
                                 {r.TopRightX, r.TopRightY},
                                 {r.BottomRightX, r.BottomRightY},
                                 {r.BottomLeftX, r.BottomLeftY}};
    for (const auto& corner : corners) {
        const double a = corner[0], b = corner[1];
        if (a > 0 && b > 0)
            p += std::numbers::pi / 4 * (3 * (a + b) - std::sqrt((a + 3 * b) * (b + 3 * a))) - a - b;
    }
    return p;
}

// The strip along side k that holds its band and its corner curves, keeping the outer edge.
TTovikPosition BorderSideSlab(const TTovikBorders& b, int k, TTovikPosition rect) {
    const TTovikBorderRadiuses& r = b.Radius;
    const float across[4] = {std::max(r.TopLeftY, r.TopRightY), std::max(r.TopRightX, r.BottomRightX),
                             std::max(r.BottomRightY, r.BottomLeftY), std::max(r.TopLeftX, r.BottomLeftX)};
    const float t = std::max(BorderBandWidth(Side(b, k)), across[k]);
    switch (k) {
    case 0:
        rect.Height = std::min(rect.Height, t);
        break;
    case 1:
        if (t < rect.Width) {
            rect.X += rect.Width - t;
            rect.Width = t;
        }
        break;
    case 2:
        if (t < rect.Height) {
            rect.Y += rect.Height - t;
            rect.Height = t;
        }
        break;
    default:
        rect.Width = std::min(rect.Width, t);
        break;
    }
    return rect;
}

bool SameBorderLook(const TTovikBorder& a, const TTovikBorder& b) {
    if (a.Style != b.Style || !(a.Color == b.Color))
        return false;
    if (IsDashedLike(a))
        return a.Width == b.Width;
    if (a.Style == tbsDouble)
        return (a.Width >= 3) == (b.Width >= 3);
    return true;
}

} // namespace

void TTovikCGCanvas::WedgePath(const TTovikPosition& rect, const float bands[4], const bool inGroup[4]) {
    // The joins run from each outer corner inwards in the direction of the two adjoining widths;
    // s makes the wedges of opposite sides meet, so the four wedges cover the whole box.
    const double x = rect.X, y = rect.Y, w = rect.Width, h = rect.Height;
    double s = bands[0] + bands[2] > 0 ? h / (bands[0] + bands[2]) : 0;
    if (bands[3] + bands[1] > 0 && (s == 0 || w / (bands[3] + bands[1]) < s))
        s = w / (bands[3] + bands[1]);
    const double px[4] = {x, x + w, x + w, x};
    const double py[4] = {y, y, y + h, y + h};
    const double qx[4] = {x + s * bands[3], x + w - s * bands[1], x + w - s * bands[1], x + s * bands[3]};
    const double qy[4] = {y + s * bands[0], y + s * bands[0], y + h - s * bands[2], y + h - s * bands[2]};
    NewPath();
    for (int k = 0; k < 4; ++k) {
        if (!inGroup[k])
            continue;
        const int next = (k + 1) % 4;
        SafeMoveTo(px[k], py[k]);
        SafeLineTo(px[next], py[next]);
        SafeLineTo(qx[next], qy[next]);
        SafeLineTo(qx[k], qy[k]);
        SafeClose();
    }
}

void TTovikCGCanvas::DrawBorders(const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) {
    if (!CanDraw() || !borders.IsVisible())
        return;
    TPathKeeper keeper(*this);
    cairo_t* cr = Context();
    TTovikBorders b = borders;
    b.ResolveOutsetInset();
    if (BorderBandsFillable(b)) {
        FillBorderBands(b, drawPos);
        return;
    }
    float bands[4];
    bool grooveRidge[4];
    int visible = 0;
    bool anyGrooveRidge = false;
    for (int k = 0; k < 4; ++k) {
        bands[k] = BorderBandWidth(Side(b, k));
        visible += bands[k] > 0 ? 1 : 0;
        grooveRidge[k] = IsGrooveOrRidge(Side(b, k));
        anyGrooveRidge = anyGrooveRidge || grooveRidge[k];
    }
    const bool equalBands = bands[0] == bands[1] && bands[1] == bands[2] && bands[2] == bands[3];
    const bool rounded = borders.Radius.HasRadius();
    const double x = drawPos.X, y = drawPos.Y, w = drawPos.Width, h = drawPos.Height;
    const int firstPass = anyGrooveRidge ? 1 : 0;
    const int lastPass = anyGrooveRidge ? 2 : 0;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        if (pass > 0) {
            // Groove draws its outer half like inset and its inner half like outset; ridge the reverse.
            b = borders;
            for (int k = 0; k < 4; ++k) {
                if (!grooveRidge[k])
                    continue;
                const bool groove = Side(b, k).Style == tbsGroove;
                Side(b, k).Style = (pass == 1) == groove ? tbsInset : tbsOutset;
            }
            b.ResolveOutsetInset();
        }
        bool done[4];
        for (int k = 0; k < 4; ++k)
            done[k] = bands[k] <= 0;
        for (int k = 0; k < 4; ++k) {
            if (done[k] || (pass == 2 && !grooveRidge[k]))
                continue;
            const TTovikBorder& side = Side(b, k);
            const bool dashedLike = IsDashedLike(side);
            if (dashedLike && !rounded) {
                done[k] = true;
                switch (k) {
                case 0:
                    DrawBorderSide(side, x, y + bands[0] / 2, x + w, y + bands[0] / 2);
                    break;
                case 1:
                    DrawBorderSide(side, x + w - bands[1] / 2, y, x + w - bands[1] / 2, y + h);
                    break;
                case 2:
                    DrawBorderSide(side, x, y + h - bands[2] / 2, x + w, y + h - bands[2] / 2);
                    break;
                default:
                    DrawBorderSide(side, x + bands[3] / 2, y, x + bands[3] / 2, y + h);
                    break;
                }
                continue;
            }
            bool inGroup[4] = {false, false, false, false};
            inGroup[k] = done[k] = true;
            int members = 1;
            for (int j = k + 1; j < 4; ++j) {
                if (done[j] || grooveRidge[j] != grooveRidge[k] || !SameBorderLook(Side(b, j), side))
                    continue;
                inGroup[j] = done[j] = true;
                ++members;
            }
            cairo_save(cr);
            if (members < visible) {
                WedgePath(drawPos, bands, inGroup);
                ClipPath(tfrNonZero);
            }
            if (grooveRidge[k]) {
                FillBorderBand(drawPos, (pass - 1) * 0.5f, pass * 0.5f, b, side.Color);
            } else if (!dashedLike) {
                if (side.Style == tbsDouble && side.Width >= 3) {
                    FillBorderBand(drawPos, 0, 1.0f / 3, b, side.Color);
                    FillBorderBand(drawPos, 2.0f / 3, 1, b, side.Color);
                } else {
                    FillBorderBand(drawPos, 0, 1, b, side.Color);
                }
            } else {
                if (!equalBands) {
                    // Dashes of sides with different widths stay inside their own strips of the ring.
                    NewPath();
                    for (int j = 0; j < 4; ++j) {
                        if (!inGroup[j])
                            continue;
                        const TTovikPosition slab = BorderSideSlab(b, j, drawPos);
                        RectPath(slab.X, slab.Y, slab.Width, slab.Height);
                    }
                    ClipPath(tfrNonZero);
                    ClipBorderRing(drawPos, b);
                }
                StrokeBorderDashes(drawPos, b, side);
            }
            cairo_restore(cr);
        }
    }
}

void TTovikCGCanvas::FillBorderBands(const TTovikBorders& b, const TTovikPosition& rect) {
    cairo_t* cr = Context();
    float bands[4];
    int visible = 0;
    for (int k = 0; k < 4; ++k) {
        bands[k] = BorderBandWidth(Side(b, k));
        visible += bands[k] > 0 ? 1 : 0;
    }
    const TTovikBorderRadiuses& r = b.Radius;
    const float top = bands[0], right = bands[1], bottom = bands[2], left = bands[3];
    TTovikBorderRadiuses inner;
    inner.TopLeftX = InnerRadius(r.TopLeftX, left);
    inner.TopLeftY = InnerRadius(r.TopLeftY, top);
    inner.TopRightX = InnerRadius(r.TopRightX, right);
    inner.TopRightY = InnerRadius(r.TopRightY, top);
    inner.BottomRightX = InnerRadius(r.BottomRightX, right);
    inner.BottomRightY = InnerRadius(r.BottomRightY, bottom);
    inner.BottomLeftX = InnerRadius(r.BottomLeftX, left);
    inner.BottomLeftY = InnerRadius(r.BottomLeftY, bottom);
    const double innerWidth = double(rect.Width) - left - right;
    const double innerHeight = double(rect.Height) - top - bottom;
    bool painted[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        if (painted[k] || bands[k] <= 0)
            continue;
        const TTovikWebColor color = Side(b, k).Color;
        bool inGroup[4] = {false, false, false, false};
        inGroup[k] = painted[k] = true;
        int members = 1;
        for (int j = k + 1; j < 4; ++j) {
            if (painted[j] || bands[j] <= 0 || !(Side(b, j).Color == color))
                continue;
            inGroup[j] = painted[j] = true;
            ++members;
        }
        if (color.Alpha == 0)
            continue;
        cairo_save(cr);
        if (members < visible) {
            WedgePath(rect, bands, inGroup);
            ClipPath(tfrNonZero);
        }
        if (innerWidth > 0 && innerHeight > 0) {
            NewPath();
            RectPath(rect.X, rect.Y, rect.Width, rect.Height);
            BoxPath(rect.X + left, rect.Y + top, innerWidth, innerHeight, inner);
            ClipPath(tfrEvenOdd);
        }
        NewPath();
        BoxPath(rect.X, rect.Y, rect.Width, rect.Height, r);
        SetColor(color);
        FillCurrentPath(tfrNonZero);
        cairo_restore(cr);
    }
}

void TTovikCGCanvas::FillBorderBand(const TTovikPosition& rect, float outer, float inner, const TTovikBorders& b,
                                    const TTovikWebColor& color) {
    if (color.Alpha == 0)
        return;
    cairo_t* cr = Context();
    cairo_save(cr);
    TTovikPosition innerRect = rect;
    TTovikBorderRadiuses innerRadii;
    if (InsetBorderRect(b, inner, innerRect, innerRadii)) {
        NewPath();
        RectPath(rect.X, rect.Y, rect.Width, rect.Height);
        BoxPath(innerRect.X, innerRect.Y, innerRect.Width, innerRect.Height, innerRadii);
        ClipPath(tfrEvenOdd);
    }
    TTovikPosition outerRect = rect;
    TTovikBorderRadiuses outerRadii;
    if (InsetBorderRect(b, outer, outerRect, outerRadii)) {
        NewPath();
        BoxPath(outerRect.X, outerRect.Y, outerRect.Width, outerRect.Height, outerRadii);
        SetColor(color);
        FillCurrentPath(tfrNonZero);
    }
    cairo_restore(cr);
}

void TTovikCGCanvas::ClipBorderRing(const TTovikPosition& rect, const TTovikBorders& b) {
    NewPath();
    BoxPath(rect.X, rect.Y, rect.Width, rect.Height, b.Radius);
    ClipPath(tfrNonZero);
    TTovikPosition inner = rect;
    TTovikBorderRadiuses innerRadii;
    if (InsetBorderRect(b, 1, inner, innerRadii)) {
        NewPath();
        BoxPath(inner.X, inner.Y, inner.Width, inner.Height, innerRadii);
        RectPath(rect.X, rect.Y, rect.Width, rect.Height);
        ClipPath(tfrEvenOdd);
    }
}

void TTovikCGCanvas::StrokeBorderDashes(const TTovikPosition& rect, const TTovikBorders& b, const TTovikBorder& side) {
    if (side.Color.Alpha == 0)
        return;
    // The centre line of the ring.
    TTovikPosition centre = rect;
    TTovikBorderRadiuses radii;
    if (!InsetBorderRect(b, 0.5f, centre, radii))
        return;
    const double perimeter = RoundedRectPerimeter(centre.Width, centre.Height, radii);
    if (!(perimeter > 0) || !std::isfinite(perimeter))
        return;
    const double width = side.Width;
    float dashes[2];
    float phase = 0;
    TTovikLineCap cap = tlcButt;
    if (side.Style == tbsDotted) {
        // One round dot per period.
        const double count = std::clamp(std::nearbyint(perimeter / (2 * width)), 1.0, kMaxBorderDashes);
        const double period = perimeter / count;
        dashes[0] = 0;
        dashes[1] = float(period);
        cap = tlcRound;
    } else {
        const double count = std::clamp(std::nearbyint(perimeter / (3 * width)), 1.0, kMaxBorderDashes);
        const double period = perimeter / count;
        dashes[0] = float(2 * period / 3);
        dashes[1] = float(period / 3);
        phase = float(period / 3);
    }
    NewPath();
    RoundedRectPath(centre.X, centre.Y, centre.Width, centre.Height, radii);
    SetColor(side.Color);
    StrokeCurrentPath(width, cap, tljMiter, dashes, phase);
}

void TTovikCGCanvas::DrawBorderSide(const TTovikBorder& side, float x1, float y1, float x2, float y2) {
    if (BorderBandWidth(side) <= 0 || side.Color.Alpha == 0)
        return;
    const float width = side.Width;
    const float dotted[2] = {0, 2 * width};
    const float dashed[2] = {3 * width, 3 * width};
    std::span<const float> dashes;
    TTovikLineCap cap = tlcButt;
    if (side.Style == tbsDotted) {
        dashes = dotted;
        cap = tlcRound;
    } else if (side.Style == tbsDashed) {
        dashes = dashed;
    }
    NewPath();
    SafeMoveTo(x1, y1);
    SafeLineTo(x2, y2);
    SetColor(side.Color);
    StrokeCurrentPath(width, cap, tljMiter, dashes, 0);
}
