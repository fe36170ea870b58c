// The canvas's paint cycle, its frames (state levels, opacity groups, masks), blend modes, the path
// machinery that keeps cairo's input valid, and the rectangle and gradient fills.
#include "Tovik.Canvas.CG.h"

#include "Tovik.SvgRenderer.Canvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// cairo keeps path coordinates as 24.8 fixed-point numbers, which wrap beyond +-8,388,608 device
// units. Paths are clipped to this bound in device space first, leaving room for stroke widths
// and miters; every surface the canvas can reach is far smaller.
constexpr double kCoordLimit = 2000000;
// Stroke widths beyond this many device pixels cover any surface already.
constexpr double kMaxDeviceLineWidth = 100000;
// A dash pattern that would need more dashes than this along its path strokes solid.
constexpr double kMaxDashCount = 10000000;
// Only so many nested masks are applied; deeper ones are counted so that pushes and pops stay paired.
constexpr std::size_t kMaxMaskDepth = 16;
// An SVG image used as a mask is drawn into a picture at most this many pixels a side.
constexpr double kMaxMaskPixels = 4096;
// A curve that crosses the coordinate bound is flattened into this many lines.
constexpr int kCurveSegments = 64;
// Control-point distance of a cubic Bezier quarter ellipse: 4 / 3 * (sqrt(2) - 1).
constexpr double kKappa = 0.5522847498307936;

// The CSS blend modes in their order, as cairo operators.
constexpr cairo_operator_t kBlendOperators[16] = {
    CAIRO_OPERATOR_OVER,       CAIRO_OPERATOR_MULTIPLY,       CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
    CAIRO_OPERATOR_DARKEN,     CAIRO_OPERATOR_LIGHTEN,        CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
    CAIRO_OPERATOR_HARD_LIGHT, CAIRO_OPERATOR_SOFT_LIGHT,     CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
    CAIRO_OPERATOR_HSL_HUE,    CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY,
};

// NaN becomes 0 and infinities the largest float, so that transforming a value stays finite.
double Finite(double value) {
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -double(FLT_MAX), double(FLT_MAX));
}

bool MatrixIsUsable(const cairo_matrix_t& m) {
    for (const double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        if (!std::isfinite(v))
            return false;
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return false;
    for (const double v : {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0})
        if (!std::isfinite(v))
            return false;
    return true;
}

double DeviceScale(cairo_t* cr) {
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    return std::max({1.0, std::abs(sx), std::abs(sy)});
}

struct TPoint {
    double X;
    double Y;
};

// A stage of the path clipper: one half-plane of the coordinate bound (Sutherland-Hodgman), fed
// points and closes of subpaths and passing on what lies inside it. Clipping a closed subpath
// against a half-plane keeps the winding number of every point inside, so fills come out as they
// would unclipped; the edges the clipper adds run along the bound, far outside every surface, so
// strokes are unchanged where they can be seen.
class TClipSink {
public:
    virtual ~TClipSink() = default;
    virtual void Point(const TPoint& p, bool startsSubpath) = 0;
    virtual void Curve(const TPoint& c1, const TPoint& c2, const TPoint& p) = 0;
    virtual void Close() = 0;
};

class TClipStage : public TClipSink {
public:
    TClipStage(int axis, double sign, double bound, TClipSink& next)
        : m_axis(axis), m_sign(sign), m_bound(bound), m_next(next) {}

    void Point(const TPoint& p, bool startsSubpath) override {
        const bool in = Inside(p);
        if (startsSubpath) {
            m_first = m_prev = p;
            m_prevIn = in;
            m_started = false;
            if (in)
                Emit(p);
            return;
        }
        if (m_prevIn && in) {
            Emit(p);
        } else if (m_prevIn) {
            Emit(Cross(m_prev, p));
        } else if (in) {
            Emit(Cross(m_prev, p));
            Emit(p);
        }
        m_prev = p;
        m_prevIn = in;
    }

    // Only curves that lie wholly inside the bound reach the stages.
    void Curve(const TPoint& c1, const TPoint& c2, const TPoint& p) override {
        m_next.Curve(c1, c2, p);
        m_prev = p;
    }

    void Close() override {
        Point(m_first, false);
        if (m_started)
            m_next.Close();
        m_started = false;
    }

private:
    bool Inside(const TPoint& p) const { return m_sign * (m_axis == 0 ? p.X : p.Y) <= m_bound; }
    TPoint Cross(const TPoint& a, const TPoint& b) const {
        const double av = m_axis == 0 ? a.X : a.Y;
        const double bv = m_axis == 0 ? b.X : b.Y;
        const double t = (m_sign * m_bound - av) / (bv - av);
        TPoint p{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
        (m_axis == 0 ? p.X : p.Y) = m_sign * m_bound;
        return p;
    }
    void Emit(const TPoint& p) {
        m_next.Point(p, !m_started);
        m_started = true;
    }

    int m_axis;
    double m_sign;
    double m_bound;
    TClipSink& m_next;
    TPoint m_first{}, m_prev{};
    bool m_prevIn = false;
    bool m_started = false;
};

// The end of the clipper: cairo's path, in device space, with its length summed up.
class TCairoSink : public TClipSink {
public:
    explicit TCairoSink(cairo_t* cr) : m_cr(cr) {}
    double Length = 0;

    void Point(const TPoint& p, bool startsSubpath) override {
        if (startsSubpath) {
            cairo_move_to(m_cr, p.X, p.Y);
            m_start = p;
        } else {
            cairo_line_to(m_cr, p.X, p.Y);
            Length += std::hypot(p.X - m_last.X, p.Y - m_last.Y);
        }
        m_last = p;
    }
    void Curve(const TPoint& c1, const TPoint& c2, const TPoint& p) override {
        cairo_curve_to(m_cr, c1.X, c1.Y, c2.X, c2.Y, p.X, p.Y);
        Length += std::hypot(c1.X - m_last.X, c1.Y - m_last.Y) + std::hypot(c2.X - c1.X, c2.Y - c1.Y) +
                  std::hypot(p.X - c2.X, p.Y - c2.Y);
        m_last = p;
    }
    void Close() override {
        cairo_close_path(m_cr);
        Length += std::hypot(m_start.X - m_last.X, m_start.Y - m_last.Y);
        m_last = m_start;
    }

private:
    cairo_t* m_cr;
    TPoint m_start{}, m_last{};
};

TPoint Bezier(const TPoint& p0, const TPoint& p1, const TPoint& p2, const TPoint& p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y};
}

// The colour of the conic wedge at t (0 to 1 of a turn): interpolated per byte between the first
// pair of colour points that holds t.
TTovikWebColor ConicColorAt(const std::vector<TTovikColorPoint>& points, double t) {
    for (std::size_t j = 0; j + 1 < points.size(); ++j) {
        const TTovikColorPoint& a = points[j];
        const TTovikColorPoint& b = points[j + 1];
        if (!(a.Offset <= t && t <= b.Offset))
            continue;
        const double span = double(b.Offset) - double(a.Offset);
        if (span <= 0.0001)
            return a.Color;
        const double f = (t - a.Offset) / span;
        const auto mix = [f](uint8_t from, uint8_t to) {
            return uint8_t(std::clamp(std::nearbyint(from + (double(to) - from) * f), 0.0, 255.0));
        };
        return TTovikWebColor::Create(mix(a.Color.Red, b.Color.Red), mix(a.Color.Green, b.Color.Green),
                                      mix(a.Color.Blue, b.Color.Blue), mix(a.Color.Alpha, b.Color.Alpha));
    }
    return t > points.back().Offset ? points.back().Color : points.front().Color;
}

// The box on the device that holds the user-space rectangle from (x1, y1) to (x2, y2) under cr's
// transform: the bounds of its four corners mapped to the device.
struct TDeviceBox {
    double Left = HUGE_VAL, Top = HUGE_VAL, Right = -HUGE_VAL, Bottom = -HUGE_VAL;
};

TDeviceBox DeviceBoxOf(cairo_t* cr, double x1, double y1, double x2, double y2) {
    TDeviceBox box;
    for (const auto& [px, py] : {std::pair{x1, y1}, std::pair{x2, y1}, std::pair{x1, y2}, std::pair{x2, y2}}) {
        double x = px, y = py;
        cairo_user_to_device(cr, &x, &y);
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x);
        box.Bottom = std::max(box.Bottom, y);
    }
    return box;
}

// Compositing a solid colour through an A8 mask onto premultiplied ARGB32 pixels with the OVER
// operator, with the arithmetic of pixman (which cairo composites with), so that the pixels are
// the same to the byte: the colour is multiplied by the mask, then added to the pixel multiplied
// by 255 less the result's alpha, each product rounded as (t + 0x80) * 257 >> 16 and each sum
// saturated at 255. A mask of 0 leaves the pixel as it is.
uint32_t MulUn8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

void BlendSolidScalar(uint32_t* pixels, const uint8_t* mask, int32_t count, uint32_t source) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t m = mask[i];
        if (m == 0)
            continue;
        const uint32_t alpha = 255 - MulUn8(source >> 24, m);
        const uint32_t pixel = pixels[i];
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sum = MulUn8((source >> shift) & 255, m) + MulUn8((pixel >> shift) & 255, alpha);
            result |= std::min<uint32_t>(sum, 255) << shift;
        }
        pixels[i] = result;
    }
}

#if defined(__x86_64__)
// The product of 16-bit lanes holding bytes, rounded as pixman rounds it.
__attribute__((target("avx2"))) inline __m256i MultiplyLanes(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

// OVER of the colour times the mask onto the pixels, two pixels of each half on 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i BlendLanes(__m256i colour, __m256i mask, __m256i pixels) {
    const __m256i source = MultiplyLanes(colour, mask);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(source, 0xff), 0xff);
    return _mm256_adds_epu8(source, MultiplyLanes(pixels, _mm256_xor_si256(alpha, _mm256_set1_epi16(0xff))));
}

// Eight pixels at a time.
__attribute__((target("avx2"))) void BlendSolidAvx2(uint32_t* pixels, const uint8_t* mask, int32_t count,
                                                    uint32_t source) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(source)), zero);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, mask + i, sizeof bytes);
        if (bytes == 0)
            continue;
        // Each pixel's mask in all four of its bytes.
        const __m256i spread =
            _mm256_mullo_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(bytes))), _mm256_set1_epi32(0x01010101));
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i); // NOLINT: a row of pixels read as vectors
        const __m256i destination = _mm256_loadu_si256(at);
        const __m256i low =
            BlendLanes(colour, _mm256_unpacklo_epi8(spread, zero), _mm256_unpacklo_epi8(destination, zero));
        const __m256i high =
            BlendLanes(colour, _mm256_unpackhi_epi8(spread, zero), _mm256_unpackhi_epi8(destination, zero));
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    BlendSolidScalar(pixels + i, mask + i, count - i, source);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}
#endif

// Whether this machine blends faster than cairo does (BlendSolidRows).
bool CanBlendSolid() {
#if defined(__x86_64__)
    return HasAvx2();
#else
    return false;
#endif
}

// Blends the rows of a mask onto the pixels; only where CanBlendSolid.
void BlendSolidRows(uint8_t* pixels, int32_t pixelStride, const uint8_t* mask, int32_t maskStride, int32_t width,
                    int32_t height, uint32_t source) {
#if defined(__x86_64__)
    for (int32_t row = 0; row < height; ++row)
        BlendSolidAvx2(reinterpret_cast<uint32_t*>(pixels + std::ptrdiff_t(row) * pixelStride), // NOLINT: ARGB32 rows
                       mask + std::ptrdiff_t(row) * maskStride, width, source);
#endif
}

// The premultiplied ARGB32 pixel that cairo composites for the colour (SetColor): each channel
// times the alpha made a 16-bit value rounded to the nearest, of which the high byte is kept.
uint32_t SolidPixel(const TTovikWebColor& color) {
    const double alpha = color.Alpha / 255.0;
    const auto channel = [&](uint8_t value, int shift) {
        // cairo's own rounding, which the pixels must repeat; the value is never negative.
        const auto wide = uint16_t(value / 255.0 * alpha * 65535.0 + 0.5); // NOLINT(bugprone-incorrect-roundings)
        return (uint32_t(wide) >> 8) << shift;
    };
    return channel(255, 24) | channel(color.Red, 16) | channel(color.Green, 8) | channel(color.Blue, 0);
}

} // namespace

TTovikCGImage::~TTovikCGImage() = default;

TTovikCGCanvas::TTovikCGCanvas() = default;

TTovikCGCanvas::~TTovikCGCanvas() {
    // A paint still open hands the host's context back balanced.
    EndAllSessions();
    FreeSharedFonts();
    for (uint64_t font : std::vector<uint64_t>(m_installedFonts))
        UninstallFont(font);
    // An SVG image's renderer may free images and fonts of this canvas while it goes; it then finds
    // the tables already empty.
    auto images = std::move(m_images);
    m_images.clear();
    images.clear();
    auto fonts = std::move(m_fonts);
    m_fonts.clear();
}

// --- Sessions -------------------------------------------------------------------------------

void TTovikCGCanvas::PushSession(TSession session) {
    session.Floor = m_frames.size();
    session.Singular = m_singular;
    session.ViewWidth = m_viewWidth;
    session.ViewHeight = m_viewHeight;
    session.Scale = Scale;
    m_singular = false;
    m_sessions.push_back(std::move(session));
    m_path.clear();
}

TCairoSurface TTovikCGCanvas::PopSession(bool restore) {
    while (m_frames.size() > m_sessions.back().Floor)
        CloseFrame(restore);
    TSession session = std::move(m_sessions.back());
    m_sessions.pop_back();
    if (restore) {
        for (int32_t i = 0; i < session.BaseClips; ++i)
            cairo_restore(session.Context.get());
        // A paint and a surface draw saved the context's state when they began.
        if (session.Kind == skPaint || session.Kind == skSurface)
            cairo_restore(session.Context.get());
    }
    session.Context.reset();
    m_singular = session.Singular;
    if (session.Kind == skTile || session.Kind == skSurface) {
        m_viewWidth = session.ViewWidth;
        m_viewHeight = session.ViewHeight;
    }
    if (session.Kind == skSurface) {
        Scale = session.Scale;
        m_drawSurface = nullptr;
    }
    m_path.clear();
    return std::move(session.Bitmap);
}

void TTovikCGCanvas::EndAllSessions() {
    while (!m_sessions.empty()) {
        // The bitmaps of off-screen and tile renders go with their contexts, so their frames are
        // dropped without undoing them.
        const TSessionKind kind = m_sessions.back().Kind;
        PopSession(kind == skPaint || kind == skSurface);
    }
}

void TTovikCGCanvas::BeginPaint(uint64_t dc) {
    // A paint left open (an exception skipped its EndPaint) is closed first, so that its context
    // gets back every save and group the canvas made on it.
    EndAllSessions();
    m_peakGroupBytes = 0;
    auto* cr = reinterpret_cast<cairo_t*>(dc);
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return;
    // The session holds the reference from the start, so that it goes again if the session cannot
    // be pushed.
    TSession session;
    session.Kind = skPaint;
    session.Context.reset(cairo_reference(cr));
    PushSession(std::move(session));
    cairo_save(cr);
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, Scale, Scale);
    Transform(scale);
}

void TTovikCGCanvas::EndPaint() {
    if (!m_sessions.empty() && m_sessions.front().Kind == skPaint)
        EndAllSessions();
}

float TTovikCGCanvas::DCScale(uint64_t dc) {
    auto* cr = reinterpret_cast<cairo_t*>(dc);
    if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return 1.0f;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
    return float(std::hypot(m.xx, m.yx) * sx);
}

void TTovikCGCanvas::SetViewSize(int32_t width, int32_t height, float scale) {
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewScale = scale;
}

// --- Frames ---------------------------------------------------------------------------------

TTovikCGCanvas::TFrame& TTovikCGCanvas::OpenFrame(TFrame frame) {
    frame.Singular = m_singular;
    frame.DrawingsAtOpen = m_drawings;
    m_frames.push_back(std::move(frame));
    return m_frames.back();
}

void TTovikCGCanvas::CloseFrame(bool restore) {
    TFrame frame = std::move(m_frames.back());
    m_frames.pop_back();
    m_groupBytes -= frame.Bytes;
    cairo_t* cr = Context();
    if (restore && cr != nullptr) {
        for (int32_t i = 0; i < frame.Clips; ++i)
            cairo_restore(cr);
        if (frame.Folded && frame.Alpha < 1) {
            // The group drawn into held nothing else: its pixels take the level's opacity, within
            // the clip that held when the level opened, as the level's own group would have
            // been composited.
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_paint_with_alpha(cr, frame.Alpha);
            cairo_restore(cr);
            NoteDrawing();
        }
        if (frame.Open) {
            switch (frame.Kind) {
            case fkState:
                cairo_restore(cr);
                break;
            case fkOpacity:
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, frame.Alpha);
                if (frame.Bounded)
                    cairo_restore(cr);
                NoteDrawing();
                break;
            case fkMask: {
                const TCairoPattern group(cairo_pop_group(cr));
                // A mask on an empty rectangle hides everything, as clipping to it would.
                if (frame.MaskWidth != 0 && frame.MaskHeight != 0) {
                    const TCairoPattern mask(cairo_pattern_create_for_surface(frame.Mask.get()));
                    cairo_matrix_t m;
                    cairo_matrix_init_scale(&m, cairo_image_surface_get_width(frame.Mask.get()) / frame.MaskWidth,
                                            cairo_image_surface_get_height(frame.Mask.get()) / frame.MaskHeight);
                    cairo_matrix_translate(&m, -frame.MaskX, -frame.MaskY);
                    if (MatrixIsUsable(m)) {
                        // The mask is not interpolated; outside its rectangle everything is hidden.
                        cairo_pattern_set_matrix(mask.get(), &m);
                        cairo_pattern_set_filter(mask.get(), CAIRO_FILTER_NEAREST);
                        cairo_set_source(cr, group.get());
                        // A group that holds the page under its drawing replaces the page where the
                        // mask shows it (the mask blends between the two).
                        cairo_save(cr);
                        if (frame.HasBackdrop)
                            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                        cairo_mask(cr, mask.get());
                        cairo_restore(cr);
                        NoteDrawing();
                    }
                }
                break;
            }
            }
        }
    }
    m_singular = frame.Singular;
}

void TTovikCGCanvas::CloseFrameOfKind(TFrameKind kind) {
    const std::size_t floor = SessionFloor();
    for (std::size_t i = m_frames.size(); i > floor; --i) {
        if (m_frames[i - 1].Kind != kind)
            continue;
        // Frames opened inside this one and left open close with it, innermost first.
        while (m_frames.size() >= i)
            CloseFrame(true);
        return;
    }
}

TTovikCGCanvas::TFrame* TTovikCGCanvas::InnermostGroup() {
    for (std::size_t i = m_frames.size(); i > SessionFloor(); --i)
        if (m_frames[i - 1].Kind != fkState && m_frames[i - 1].Open)
            return &m_frames[i - 1];
    return nullptr;
}

double TTovikCGCanvas::GroupBytes() const {
    cairo_t* cr = Context();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // The extents on the device, within the surface drawn on when it is a bitmap.
    auto [left, top, right, bottom] = DeviceBoxOf(cr, x1, y1, x2, y2);
    cairo_surface_t* target = cairo_get_target(cr);
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        left = std::max(left, 0.0);
        top = std::max(top, 0.0);
        right = std::min(right, cairo_image_surface_get_width(target) / scaleX);
        bottom = std::min(bottom, cairo_image_surface_get_height(target) / scaleY);
    }
    const double width = std::max(0.0, std::ceil(right * scaleX) - std::floor(left * scaleX));
    const double height = std::max(0.0, std::ceil(bottom * scaleY) - std::floor(top * scaleY));
    return width * height * 4;
}

void TTovikCGCanvas::CountClip() {
    if (m_frames.size() > SessionFloor())
        ++m_frames.back().Clips;
    else
        ++m_sessions.back().BaseClips;
}

void TTovikCGCanvas::SaveState() {
    cairo_t* cr = Context();
    if (cr == nullptr)
        return;
    // The save is made once its frame is recorded (see OpenFrame).
    TFrame& frame = OpenFrame(TFrame{});
    cairo_save(cr);
    frame.Open = true;
}

void TTovikCGCanvas::RestoreState() {
    if (Context() != nullptr)
        CloseFrameOfKind(fkState);
}

void TTovikCGCanvas::PushOpacity(float opacity) {
    PushOpacityGroup(opacity, nullptr);
}

void TTovikCGCanvas::PushOpacityWithin(float opacity, const TTovikPosition& bounds) {
    cairo_t* cr = Context();
    if (cr == nullptr)
        return;
    // The corners' box on the device. Antialiasing reaches into the pixel beyond an edge, so the box
    // is rounded out and grown by one unit, and the clip's edge meets nothing drawn: the pixels are
    // those of an unbounded group.
    const auto [left, top, right, bottom] =
        DeviceBoxOf(cr, bounds.X, bounds.Y, double(bounds.X) + bounds.Width, double(bounds.Y) + bounds.Height);
    const double limit = kCoordLimit / DeviceScale(cr);
    if (m_singular || !(left >= -limit && top >= -limit && right <= limit && bottom <= limit)) {
        PushOpacityGroup(opacity, nullptr);
        return;
    }
    const double x = std::floor(left) - 1;
    const double y = std::floor(top) - 1;
    const cairo_rectangle_t deviceClip{x, y, std::ceil(right) + 1 - x, std::ceil(bottom) + 1 - y};
    PushOpacityGroup(opacity, &deviceClip);
}

void TTovikCGCanvas::PushOpacityGroup(float opacity, const cairo_rectangle_t* deviceClip) {
    cairo_t* cr = Context();
    if (cr == nullptr)
        return;
    TFrame group;
    group.Kind = fkOpacity;
    group.Alpha = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    // A bounded group is counted at the size of the clip as well, which bounds what it takes: past
    // the bound of open groups it folds or goes without a group as an unbounded one does.
    const double bytes = GroupBytes();
    if (m_groupBytes + bytes > kMaxOpenGroupBytes) {
        const TFrame* outer = InnermostGroup();
        group.Folded = outer != nullptr && outer->DrawingsAtOpen == m_drawings;
        OpenFrame(std::move(group));
        return;
    }
    group.Bytes = bytes;
    group.Bounded = deviceClip != nullptr;
    // The clip and the group are made once the frame is recorded (see OpenFrame).
    TFrame& frame = OpenFrame(std::move(group));
    m_groupBytes += bytes;
    m_peakGroupBytes = std::max(m_peakGroupBytes, m_groupBytes);
    if (deviceClip != nullptr) {
        cairo_save(cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, deviceClip->x, deviceClip->y, deviceClip->width, deviceClip->height);
        cairo_clip(cr);
        cairo_set_matrix(cr, &matrix);
    }
    cairo_push_group(cr);
    // Inside the group drawing starts from normal blending; the group itself is composited with
    // the blend mode in force outside.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    frame.Open = true;
}

void TTovikCGCanvas::PopOpacity() {
    if (Context() != nullptr)
        CloseFrameOfKind(fkOpacity);
}

void TTovikCGCanvas::PushMask(uint64_t mask, float x, float y, float width, float height) {
    cairo_t* cr = Context();
    if (cr == nullptr)
        return;
    TFrame frame;
    frame.Kind = fkMask;
    const std::size_t depth =
        1 + std::count_if(m_frames.begin(), m_frames.end(), [](const TFrame& f) { return f.Kind == fkMask; });
    const TTovikCGImage* image = FindImage(mask);
    // An SVG image masks through a picture of it drawn at the mask rectangle's size on the device.
    uint64_t picture = 0;
    if (depth <= kMaxMaskDepth && image != nullptr && image->Svg != nullptr && !m_singular)
        picture = RasteriseMaskImage(mask, width, height);
    if (picture != 0)
        image = FindImage(picture);
    if (depth <= kMaxMaskDepth && image != nullptr && image->Surface != nullptr && !m_singular) {
        // The mask value is the luminance of each pixel times its alpha (CSS Masking, mask-type
        // luminance): with premultiplied bytes, the luminance of the premultiplied components.
        const int32_t w = cairo_image_surface_get_width(image->Surface.get());
        const int32_t h = cairo_image_surface_get_height(image->Surface.get());
        TCairoSurface grey(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
        if (cairo_surface_status(grey.get()) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(image->Surface.get());
            const uint8_t* src = cairo_image_surface_get_data(image->Surface.get());
            const int srcStride = cairo_image_surface_get_stride(image->Surface.get());
            uint8_t* dst = cairo_image_surface_get_data(grey.get());
            const int dstStride = cairo_image_surface_get_stride(grey.get());
            for (int32_t row = 0; row < h; ++row) {
                const auto* in = reinterpret_cast<const uint32_t*>(src + std::size_t(row) * srcStride);
                uint8_t* out = dst + std::size_t(row) * dstStride;
                for (int32_t col = 0; col < w; ++col) {
                    const uint32_t pixel = in[col];
                    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
                    out[col] = uint8_t((2125 * red + 7154 * green + 721 * blue + 5000) / 10000);
                }
            }
            cairo_surface_mark_dirty(grey.get());
            frame.Mask = std::move(grey);
            frame.MaskX = Finite(x);
            frame.MaskY = Finite(y);
            frame.MaskWidth = std::isfinite(width) ? width : 0;
            frame.MaskHeight = std::isfinite(height) ? height : 0;
        }
    }
    if (picture != 0)
        FreeImage(picture);
    // The group is pushed once its frame is recorded (see OpenFrame).
    TFrame& level = OpenFrame(std::move(frame));
    if (level.Mask != nullptr) {
        level.Backdrop.reset(cairo_surface_reference(cairo_get_group_target(cr)));
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        level.Open = true;
    }
}

uint64_t TTovikCGCanvas::RasteriseMaskImage(uint64_t svgImage, float width, float height) {
    float scaleX = 1, scaleY = 1;
    GetTransformScale(scaleX, scaleY);
    const auto pixels = [](double size) {
        const double value = std::ceil(size);
        return value >= 1 ? int32_t(std::min(value, double(kMaxMaskPixels))) : 1;
    };
    const int32_t w = pixels(double(scaleX) * std::fabs(width));
    const int32_t h = pixels(double(scaleY) * std::fabs(height));
    if (!std::isfinite(width) || !std::isfinite(height) || !BeginTileRender(w, h))
        return 0;
    DrawImage(svgImage, 0, 0, float(w), float(h));
    return EndTileRender();
}

void TTovikCGCanvas::PopMask() {
    if (Context() != nullptr)
        CloseFrameOfKind(fkMask);
}

bool TTovikCGCanvas::SetBlendMode(TTovikBlendMode mode) {
    cairo_t* cr = Context();
    if (cr == nullptr)
        return false;
    const cairo_operator_t op = mode < 16 ? kBlendOperators[mode] : CAIRO_OPERATOR_OVER;
    if (op != CAIRO_OPERATOR_OVER)
        CopyBackdropIntoMask();
    cairo_set_operator(cr, op);
    return true;
}

void TTovikCGCanvas::CopyBackdropIntoMask() {
    // A mask level draws into a group, which starts transparent: a blend mode there would blend
    // with nothing. So the first blend mode in it puts a copy of the page under what the group
    // holds, and the level closes by blending between the page and the group by the mask. Opacity
    // groups stay isolated, as CSS has them.
    TFrame* group = nullptr;
    for (std::size_t i = m_frames.size(); i > SessionFloor(); --i)
        if (m_frames[i - 1].Kind != fkState && m_frames[i - 1].Open) {
            group = &m_frames[i - 1];
            break;
        }
    cairo_t* cr = Context();
    if (group == nullptr || group->Kind != fkMask || group->HasBackdrop || group->Backdrop == nullptr || !CanDraw())
        return;
    group->HasBackdrop = true;
    // The whole group surface, whatever clips were set inside it, in device space: the surfaces'
    // device offsets line the two up.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    cairo_set_source_surface(cr, group->Backdrop.get(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    NoteDrawing();
}

void TTovikCGCanvas::ResetBlendMode() {
    if (cairo_t* cr = Context())
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void TTovikCGCanvas::SetClipRect(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) {
    cairo_t* cr = Context();
    if (cr == nullptr || m_singular)
        return;
    TPathKeeper keeper(*this);
    cairo_save(cr);
    CountClip();
    BoxPath(rect.X, rect.Y, rect.Width, rect.Height, radii);
    EmitPath(true);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

// --- Transforms -----------------------------------------------------------------------------

void TTovikCGCanvas::Transform(const cairo_matrix_t& m) {
    cairo_t* cr = Context();
    if (cr == nullptr || m_singular)
        return;
    cairo_matrix_t ctm, product;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_multiply(&product, &m, &ctm);
    if (MatrixIsUsable(m) && MatrixIsUsable(product))
        cairo_set_matrix(cr, &product);
    else
        m_singular = true;
}

void TTovikCGCanvas::ConcatMatrix(float a, float b, float c, float d, float e, float f) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a, b, c, d, e, f);
    Transform(m);
}

void TTovikCGCanvas::GetTransformScale(float& scaleX, float& scaleY) {
    cairo_t* cr = Context();
    if (cr == nullptr) {
        scaleX = scaleY = 1.0f;
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dx = 1, dy = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &dx, &dy);
    scaleX = float(std::hypot(m.xx, m.yx) * dx);
    scaleY = float(std::hypot(m.xy, m.yy) * dy);
}

// --- Paths ----------------------------------------------------------------------------------

bool TTovikCGCanvas::AddPoint(TPathOpKind kind, double x, double y) {
    cairo_t* cr = Context();
    if (cr == nullptr || m_singular)
        return false;
    double dx = Finite(x), dy = Finite(y);
    cairo_user_to_device(cr, &dx, &dy);
    const double limit = kCoordLimit / DeviceScale(cr);
    if (!(std::abs(dx) <= limit && std::abs(dy) <= limit))
        m_pathOutside = true;
    if (kind != pokMove && (m_path.empty() || m_path.back().Kind == pokClose)) {
        // A segment without a current point starts its subpath where the last one started (after
        // a close) or at its own first point, as cairo does.
        if (m_path.empty()) {
            m_startX = dx;
            m_startY = dy;
        }
        m_path.push_back({pokMove, m_startX, m_startY});
    }
    if (kind == pokMove) {
        m_startX = dx;
        m_startY = dy;
    }
    m_path.push_back({kind, dx, dy});
    return true;
}

TTovikCGCanvas::TPathKeeper::TPathKeeper(TTovikCGCanvas& canvas)
    : m_canvas(canvas), m_path(std::move(canvas.m_path)), m_outside(canvas.m_pathOutside), m_startX(canvas.m_startX),
      m_startY(canvas.m_startY) {
    canvas.NewPath();
}

TTovikCGCanvas::TPathKeeper::~TPathKeeper() {
    m_canvas.m_path = std::move(m_path);
    m_canvas.m_pathOutside = m_outside;
    m_canvas.m_startX = m_startX;
    m_canvas.m_startY = m_startY;
}

void TTovikCGCanvas::NewPath() {
    m_path.clear();
    m_pathOutside = false;
}

void TTovikCGCanvas::SafeMoveTo(double x, double y) {
    AddPoint(pokMove, x, y);
}

void TTovikCGCanvas::SafeLineTo(double x, double y) {
    AddPoint(pokLine, x, y);
}

void TTovikCGCanvas::SafeCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!AddPoint(pokCurve, x1, y1))
        return;
    AddPoint(pokCurveRest, x2, y2);
    AddPoint(pokCurveRest, x3, y3);
}

void TTovikCGCanvas::SafeClose() {
    if (!m_path.empty() && m_path.back().Kind != pokClose)
        m_path.push_back({pokClose, m_startX, m_startY});
}

double TTovikCGCanvas::EmitPath(bool forFill, cairo_t* into, double shiftX, double shiftY) {
    cairo_t* const context = Context();
    cairo_t* const cr = into != nullptr ? into : context;
    cairo_new_path(cr);
    if (m_path.empty())
        return 0;
    // The points are in device space already: emit them with the identity transform, then put the
    // transform back (cairo's path is not part of its saved state).
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (shiftX != 0 || shiftY != 0)
        cairo_translate(cr, shiftX, shiftY);
    TCairoSink sink(cr);
    const double limit = kCoordLimit / DeviceScale(context);
    if (!m_pathOutside) {
        for (std::size_t i = 0; i < m_path.size(); ++i) {
            const TPathOp& op = m_path[i];
            switch (op.Kind) {
            case pokMove:
                sink.Point({op.X, op.Y}, true);
                break;
            case pokLine:
                sink.Point({op.X, op.Y}, false);
                break;
            case pokCurve:
                sink.Curve({op.X, op.Y}, {m_path[i + 1].X, m_path[i + 1].Y}, {m_path[i + 2].X, m_path[i + 2].Y});
                i += 2;
                break;
            case pokCurveRest:
                break;
            case pokClose:
                sink.Close();
                break;
            }
        }
    } else {
        TClipStage bottom(1, 1, limit, sink);
        TClipStage top(1, -1, limit, bottom);
        TClipStage right(0, 1, limit, top);
        TClipStage left(0, -1, limit, right);
        bool open = false; // a subpath is open and not closed
        TPoint last{};
        const auto inside = [limit](const TPoint& p) { return std::abs(p.X) <= limit && std::abs(p.Y) <= limit; };
        for (std::size_t i = 0; i < m_path.size(); ++i) {
            const TPathOp& op = m_path[i];
            const TPoint p{op.X, op.Y};
            switch (op.Kind) {
            case pokMove:
                // A fill closes every subpath; the clipper must see that edge too.
                if (open && forFill)
                    left.Close();
                left.Point(p, true);
                open = true;
                last = p;
                break;
            case pokLine:
                left.Point(p, false);
                last = p;
                break;
            case pokCurve: {
                const TPoint c2{m_path[i + 1].X, m_path[i + 1].Y};
                const TPoint end{m_path[i + 2].X, m_path[i + 2].Y};
                if (inside(last) && inside(p) && inside(c2) && inside(end))
                    left.Curve(p, c2, end);
                else
                    for (int s = 1; s <= kCurveSegments; ++s)
                        left.Point(Bezier(last, p, c2, end, double(s) / kCurveSegments), false);
                last = end;
                i += 2;
                break;
            }
            case pokCurveRest:
                break;
            case pokClose:
                left.Close();
                open = false;
                last = p;
                break;
            }
        }
        if (open && forFill)
            left.Close();
    }
    cairo_restore(cr);
    return sink.Length;
}

void TTovikCGCanvas::RectPath(double x, double y, double width, double height) {
    x = Finite(x);
    y = Finite(y);
    width = Finite(width);
    height = Finite(height);
    SafeMoveTo(x, y);
    SafeLineTo(x + width, y);
    SafeLineTo(x + width, y + height);
    SafeLineTo(x, y + height);
    SafeClose();
}

void TTovikCGCanvas::QuarterArc(double cx, double cy, double rx, double ry, int quadrant) {
    // Quadrant q runs from q * 90 to (q + 1) * 90 degrees, in the direction of growing angles
    // (clockwise on screen, y pointing down).
    static constexpr double kCos[5] = {1, 0, -1, 0, 1};
    static constexpr double kSin[5] = {0, 1, 0, -1, 0};
    const double c0 = kCos[quadrant], s0 = kSin[quadrant];
    const double c1 = kCos[quadrant + 1], s1 = kSin[quadrant + 1];
    const double x0 = cx + rx * c0, y0 = cy + ry * s0;
    const double x1 = cx + rx * c1, y1 = cy + ry * s1;
    SafeCurveTo(x0 - kKappa * rx * s0, y0 + kKappa * ry * c0, x1 + kKappa * rx * s1, y1 - kKappa * ry * c1, x1, y1);
}

void TTovikCGCanvas::RoundedRectPath(double x, double y, double w, double h, const TTovikBorderRadiuses& radii) {
    x = Finite(x);
    y = Finite(y);
    w = Finite(w);
    h = Finite(h);
    TTovikBorderRadiuses r = radii;
    for (float* v : {&r.TopLeftX, &r.TopLeftY, &r.TopRightX, &r.TopRightY, &r.BottomRightX, &r.BottomRightY,
                     &r.BottomLeftX, &r.BottomLeftY})
        *v = float(Finite(*v));
    const auto round = [](float rx, float ry) { return rx > 0 && ry > 0; };
    SafeMoveTo(x, y + r.TopLeftY);
    if (round(r.TopLeftX, r.TopLeftY))
        QuarterArc(x + r.TopLeftX, y + r.TopLeftY, r.TopLeftX, r.TopLeftY, 2);
    else
        SafeLineTo(x, y);
    SafeLineTo(x + w - r.TopRightX, y);
    if (round(r.TopRightX, r.TopRightY))
        QuarterArc(x + w - r.TopRightX, y + r.TopRightY, r.TopRightX, r.TopRightY, 3);
    else
        SafeLineTo(x + w, y);
    SafeLineTo(x + w, y + h - r.BottomRightY);
    if (round(r.BottomRightX, r.BottomRightY))
        QuarterArc(x + w - r.BottomRightX, y + h - r.BottomRightY, r.BottomRightX, r.BottomRightY, 0);
    else
        SafeLineTo(x + w, y + h);
    SafeLineTo(x + r.BottomLeftX, y + h);
    if (round(r.BottomLeftX, r.BottomLeftY))
        QuarterArc(x + r.BottomLeftX, y + h - r.BottomLeftY, r.BottomLeftX, r.BottomLeftY, 1);
    else
        SafeLineTo(x, y + h);
    SafeClose();
}

void TTovikCGCanvas::BoxPath(double x, double y, double width, double height, const TTovikBorderRadiuses& radii) {
    if (radii.HasRadius())
        RoundedRectPath(x, y, width, height, radii);
    else
        RectPath(x, y, width, height);
}

void TTovikCGCanvas::EllipsePath(double x, double y, double width, double height) {
    const double rx = Finite(width) / 2, ry = Finite(height) / 2;
    const double cx = Finite(x) + rx, cy = Finite(y) + ry;
    SafeMoveTo(cx + rx, cy);
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        QuarterArc(cx, cy, rx, ry, quadrant);
    SafeClose();
}

void TTovikCGCanvas::FillCurrentPath(TTovikFillRule rule) {
    cairo_t* cr = Context();
    EmitPath(true);
    cairo_set_fill_rule(cr, rule == tfrEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    NoteDrawing();
    NewPath();
}

bool TTovikCGCanvas::FillThroughCoverage(const TTovikWebColor& color, TTovikFillRule rule) {
    // cairo composites a translucent fill span by span, a call into pixman for each run of every
    // row, which costs more than the blending itself for the small shapes pictures are made of.
    // Filled into a coverage mask of the shape's box and composited through it at once, the mask
    // holds the coverage cairo would have composited with and full coverage composites the colour
    // as it is; only a pixel of partial coverage may differ by 1, where cairo's spans round the
    // colour's alpha with the coverage and the mask rounds the premultiplied colour. Only on a
    // plain image target, normal compositing and a clip of whole device pixels, where the clip cuts
    // the result as it would have cut the spans.
    cairo_t* cr = Context();
    if (m_path.empty() || m_pathOutside || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER)
        return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1)
        return false;
    // The path's box on the device, rounded out and grown by the pixel antialiasing reaches into.
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const TPathOp& op : m_path) {
        left = std::min(left, op.X);
        top = std::min(top, op.Y);
        right = std::max(right, op.X);
        bottom = std::max(bottom, op.Y);
    }
    left = std::floor(left) - 1;
    top = std::floor(top) - 1;
    right = std::ceil(right) + 1;
    bottom = std::ceil(bottom) + 1;
    // A wide shape pays little for its rows beside its pixels; its mask would cost more.
    if (!(right - left <= kCoverageMaxSide && bottom - top <= kCoverageMaxSide))
        return false;
    // The clip's rectangles are asked for on the device, where a rotation cannot hide them.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    const bool wholePixels = clips->status == CAIRO_STATUS_SUCCESS;
    m_coverageClips.clear();
    if (wholePixels)
        for (int i = 0; i < clips->num_rectangles; ++i)
            m_coverageClips.push_back(clips->rectangles[i]);
    cairo_rectangle_list_destroy(clips);
    if (!wholePixels) {
        cairo_set_matrix(cr, &matrix);
        return false;
    }
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    left = std::max(left, std::floor(clipLeft));
    top = std::max(top, std::floor(clipTop));
    right = std::min(right, std::ceil(clipRight));
    bottom = std::min(bottom, std::ceil(clipBottom));
    if (!(right > left && bottom > top)) {
        cairo_set_matrix(cr, &matrix);
        return false;
    }
    const auto width = int32_t(right - left);
    const auto height = int32_t(bottom - top);
    const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    m_coverage.assign(std::size_t(stride) * std::size_t(height), 0);
    {
        const TCairoSurface mask(
            cairo_image_surface_create_for_data(m_coverage.data(), CAIRO_FORMAT_A8, width, height, stride));
        const TCairo fill(cairo_create(mask.get()));
        cairo_set_antialias(fill.get(), cairo_get_antialias(cr));
        cairo_set_tolerance(fill.get(), cairo_get_tolerance(cr));
        EmitPath(true, fill.get(), -left, -top);
        cairo_set_fill_rule(fill.get(), rule == tfrEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(fill.get());
        cairo_surface_flush(mask.get());
        SetColor(color);
        if (!BlendCoverage(target, color, int32_t(left), int32_t(top), width, height, stride))
            cairo_mask_surface(cr, mask.get(), left, top);
    }
    cairo_set_matrix(cr, &matrix);
    NoteDrawing();
    NewPath();
    return true;
}

bool TTovikCGCanvas::BlendCoverage(cairo_surface_t* target, const TTovikWebColor& color, int32_t left, int32_t top,
                                   int32_t width, int32_t height, int32_t stride) {
    // The mask's pixels blended straight into the target's, each clip rectangle's share, where
    // that is faster than cairo; device pixel (x, y) is the target's (x + offsetX, y + offsetY).
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (!CanBlendSolid() || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY))
        return false;
    cairo_surface_flush(target);
    uint8_t* pixels = cairo_image_surface_get_data(target);
    if (pixels == nullptr)
        return false;
    const int32_t pixelStride = cairo_image_surface_get_stride(target);
    const double surfaceRight = cairo_image_surface_get_width(target) - offsetX;
    const double surfaceBottom = cairo_image_surface_get_height(target) - offsetY;
    const uint32_t source = SolidPixel(color);
    for (const cairo_rectangle_t& clip : m_coverageClips) {
        const double x1 = std::max({clip.x, double(left), -offsetX});
        const double y1 = std::max({clip.y, double(top), -offsetY});
        const double x2 = std::min({clip.x + clip.width, double(left) + width, surfaceRight});
        const double y2 = std::min({clip.y + clip.height, double(top) + height, surfaceBottom});
        if (!(x2 > x1 && y2 > y1))
            continue;
        const auto x = int32_t(x1), y = int32_t(y1);
        BlendSolidRows(pixels + std::ptrdiff_t(y + int32_t(offsetY)) * pixelStride +
                           std::ptrdiff_t(x + int32_t(offsetX)) * 4,
                       pixelStride, m_coverage.data() + std::ptrdiff_t(y - top) * stride + (x - left), stride,
                       int32_t(x2) - x, int32_t(y2) - y, source);
    }
    cairo_surface_mark_dirty(target);
    return true;
}

void TTovikCGCanvas::StrokeCurrentPath(double lineWidth, TTovikLineCap cap, TTovikLineJoin join,
                                       std::span<const float> dashes, float dashOffset, double miterLimit) {
    cairo_t* cr = Context();
    const double length = EmitPath(false);
    if (PrepareStroke(lineWidth, cap, join, dashes, dashOffset, length, miterLimit)) {
        cairo_stroke(cr);
        NoteDrawing();
        if (cap == tlcSquare)
            SquareCapsOfDots();
    }
    ResetStroke();
    NewPath();
}

void TTovikCGCanvas::SquareCapsOfDots() {
    // cairo draws no square cap on a sub-path of length 0 (a move, then lines to the same point or a
    // close), whose direction it cannot tell; SVG 2 (section 13.5.6) draws it as a square aligned
    // with the user space, its side the line width. The path points are in device space.
    cairo_t* cr = Context();
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    if (m_pathOutside || cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS)
        return;
    const double half = cairo_get_line_width(cr) / 2;
    bool drew = false;
    for (std::size_t i = 0; i < m_path.size(); ++i) {
        if (m_path[i].Kind != pokMove)
            continue;
        const double x = m_path[i].X, y = m_path[i].Y;
        std::size_t end = i + 1;
        bool dot = false;
        for (; end < m_path.size() && m_path[end].Kind != pokMove; ++end) {
            const TPathOp& op = m_path[end];
            if (op.Kind != pokClose && (op.X != x || op.Y != y))
                break;
            dot = true;
        }
        if (!dot || (end < m_path.size() && m_path[end].Kind != pokMove))
            continue;
        double ux = x, uy = y;
        cairo_matrix_transform_point(&toUser, &ux, &uy);
        cairo_rectangle(cr, ux - half, uy - half, 2 * half, 2 * half);
        drew = true;
    }
    if (drew)
        cairo_fill(cr);
}

void TTovikCGCanvas::SetColor(const TTovikWebColor& color) {
    cairo_set_source_rgba(Context(), color.Red / 255.0, color.Green / 255.0, color.Blue / 255.0, color.Alpha / 255.0);
}

bool TTovikCGCanvas::PrepareStroke(double lineWidth, TTovikLineCap cap, TTovikLineJoin join,
                                   std::span<const float> dashes, float dashOffset, double deviceLength,
                                   double miterLimit) {
    cairo_t* cr = Context();
    if (!(lineWidth > 0))
        return false;
    float sx = 1, sy = 1;
    GetTransformScale(sx, sy);
    const double scale = std::max(double(sx), double(sy));
    cairo_set_line_width(cr, std::min(lineWidth, scale > 0 ? kMaxDeviceLineWidth / scale : lineWidth));
    cairo_set_line_cap(cr, cap == tlcRound    ? CAIRO_LINE_CAP_ROUND
                           : cap == tlcSquare ? CAIRO_LINE_CAP_SQUARE
                                              : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, join == tljRound   ? CAIRO_LINE_JOIN_ROUND
                            : join == tljBevel ? CAIRO_LINE_JOIN_BEVEL
                                               : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, miterLimit >= 1 ? miterLimit : 1);
    if (dashes.empty())
        return true;
    // cairo refuses a dash array with a negative length or none above 0, and the error would blank
    // the rest of the paint: such a pattern strokes solid, as an SVG dash array that is not valid
    // does. So does one that would need more dashes than anybody can see.
    double period = 0;
    for (const float d : dashes) {
        if (!(d >= 0) || !std::isfinite(d))
            return true;
        period += d;
    }
    if (dashes.size() % 2 != 0)
        period *= 2;
    const double devicePeriod = period * std::min(double(sx), double(sy));
    if (!(period > 0) || !(devicePeriod > 0) || deviceLength / devicePeriod > kMaxDashCount)
        return true;
    std::vector<double> lengths(dashes.begin(), dashes.end());
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), Finite(dashOffset));
    return true;
}

void TTovikCGCanvas::ResetStroke() {
    cairo_t* cr = Context();
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, kTovikDefaultMiterLimit);
}

// --- Fills ----------------------------------------------------------------------------------

void TTovikCGCanvas::FillRect(float x, float y, float width, float height, const TTovikWebColor& color) {
    FillShape(
        color, [&] { RectPath(x, y, width, height); });
}

void TTovikCGCanvas::FillRoundedRect(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                     const TTovikWebColor& color) {
    FillShape(
        color, [&] { BoxPath(x, y, width, height, radii); });
}

bool TTovikCGCanvas::AddColorStops(cairo_pattern_t* pattern, const TTovikGradientBase& layer) {
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS)
        return false;
    for (const TTovikColorPoint& point : layer.ColorPoints) {
        const TTovikWebColor& c = point.Color;
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(Finite(point.Offset), 0.0, 1.0), c.Red / 255.0,
                                          c.Green / 255.0, c.Blue / 255.0, c.Alpha / 255.0);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
}

void TTovikCGCanvas::FillWithPattern(TCairoPattern pattern, const TTovikGradientBase& layer, TTovikFillRule rule) {
    if (AddColorStops(pattern.get(), layer)) {
        cairo_set_source(Context(), pattern.get());
        FillCurrentPath(rule);
    }
    NewPath();
}

TCairoPattern TTovikCGCanvas::LinearPattern(const TTovikLinearGradientLayer& layer) {
    return TCairoPattern(cairo_pattern_create_linear(Finite(layer.StartPoint.X), Finite(layer.StartPoint.Y),
                                                     Finite(layer.EndPoint.X), Finite(layer.EndPoint.Y)));
}

void TTovikCGCanvas::FillLinearGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                        const TTovikLinearGradientLayer& layer) {
    if (!CanDraw() || layer.ColorPoints.size() < 2)
        return;
    TPathKeeper keeper(*this);
    NewPath();
    BoxPath(x, y, width, height, radii);
    FillWithPattern(LinearPattern(layer), layer, tfrNonZero);
}

void TTovikCGCanvas::FillRadialGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                        const TTovikRadialGradientLayer& layer) {
    const double rx = Finite(layer.RadiusX), ry = Finite(layer.RadiusY);
    if (!CanDraw() || layer.ColorPoints.size() < 2 || rx < 0.001 || ry < 0.001)
        return;
    TPathKeeper keeper(*this);
    // A circle of radius rx in a space squeezed vertically by rx / ry: the ellipse with radii rx
    // and ry around the centre.
    const double cx = Finite(layer.Center.X), cy = Finite(layer.Center.Y) * rx / ry;
    TCairoPattern pattern(cairo_pattern_create_radial(cx, cy, 0, cx, cy, rx));
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1, rx / ry);
    cairo_pattern_set_matrix(pattern.get(), &m);
    NewPath();
    BoxPath(x, y, width, height, radii);
    FillWithPattern(std::move(pattern), layer, tfrNonZero);
}

void TTovikCGCanvas::FillConicGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                       const TTovikConicGradientLayer& layer) {
    // Fewer than 2 colour points leave no pair to interpolate between: nothing is drawn, as with
    // the other gradients.
    if (!CanDraw() || layer.ColorPoints.size() < 2)
        return;
    TPathKeeper keeper(*this);
    const double cx = Finite(layer.Center.X), cy = Finite(layer.Center.Y);
    const double reachX = std::max(std::abs(x - cx), std::abs(x + double(width) - cx));
    const double reachY = std::max(std::abs(y - cy), std::abs(y + double(height) - cy));
    const double r = std::max(1.0, Finite(std::max(reachX, reachY) * 1.5));
    SaveState();
    SetClipRect(TTovikPosition::Create(x, y, width, height), radii);
    cairo_t* cr = Context();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    constexpr double kDegree = std::numbers::pi / 180;
    const double start = Finite(layer.StartAngle) - 90;
    for (int i = 0; i < 360; ++i) {
        const TTovikWebColor color = ConicColorAt(layer.ColorPoints, i / 360.0);
        if (color.Alpha == 0)
            continue;
        // Angle 0 points up and angles grow clockwise on screen.
        const double a = (start + i) * kDegree, b = a + kDegree;
        NewPath();
        SafeMoveTo(cx, cy);
        SafeLineTo(cx + r * std::cos(a), cy + r * std::sin(a));
        SafeLineTo(cx + r * std::cos(b), cy + r * std::sin(b));
        SafeClose();
        SetColor(color);
        FillCurrentPath(tfrNonZero);
    }
    RestoreState();
}
