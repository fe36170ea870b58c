// The SVG canvas back-end: path recording, fill and stroke decisions, opacity groups, clips, masks,
// text with a cached font, images through a per-document cache, and the entry that fits a document
// into a rectangle. Gradient and pattern paint are in Tovik.SvgRenderer.Canvas.Paint.cpp.

#include "Tovik.SvgRenderer.Canvas.h"

#include "Platform.FileStream.h"
#include "Tovik.DataUri.h"
#include "Tovik.FontDescription.h"
#include "Tovik.Html.h"
#include "Tovik.Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// The UTF-8 characters of text, each as its own run of bytes (an ill-formed part is one run).
std::vector<std::string_view> Utf8Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        ReadUtf8Char(text, position);
        characters.push_back(text.substr(start, position - start));
    }
    return characters;
}

} // namespace

bool TTovikSvgCanvasRenderer::ChargePatternContent() {
    if (g_patternBudget <= 0)
        return false;
    --g_patternBudget;
    return true;
}

TTovikWebColor TTovikSvgCanvasRenderer::WithOpacity(TTovikWebColor color, float opacity) {
    const float alpha = TovikRound(float(color.Alpha) * opacity);
    color.Alpha = alpha > 0 ? (alpha < 255 ? uint8_t(alpha) : uint8_t(255)) : uint8_t(0);
    return color;
}

TTovikSvgCanvasRenderer::TTovikSvgCanvasRenderer(TTovikCanvas& canvas) : Canvas(canvas) {}

TTovikSvgCanvasRenderer::~TTovikSvgCanvasRenderer() {
    // The base destructor's virtual calls would not reach this class any more, so the images and the
    // font are freed here, while the overrides still work.
    if (Font != 0)
        Canvas.DeleteFont(Font);
    ClearDocument();
}

// ------------------------------------------------------------------------------------------
// Path recording

void TTovikSvgCanvasRenderer::UpdateBBox(float x, float y) {
    if (!BBoxValid) {
        BBoxMinX = BBoxMaxX = x;
        BBoxMinY = BBoxMaxY = y;
        BBoxValid = true;
        return;
    }
    BBoxMinX = std::min(BBoxMinX, x);
    BBoxMinY = std::min(BBoxMinY, y);
    BBoxMaxX = std::max(BBoxMaxX, x);
    BBoxMaxY = std::max(BBoxMaxY, y);
}

void TTovikSvgCanvasRenderer::ResetBBox() {
    BBoxMinX = BBoxMinY = BBoxMaxX = BBoxMaxY = 0;
    BBoxValid = false;
}

// While measuring, paths only grow the box: nothing is painted from them.

void TTovikSvgCanvasRenderer::DoMoveTo(float x, float y) {
    UpdateBBox(x, y);
    if (Measuring)
        return;
    Canvas.MoveTo(x, y);
    Path.push_back({TPathEntry::pkMove, x, y, 0, 0, 0, 0});
}

void TTovikSvgCanvasRenderer::DoLineTo(float x, float y) {
    UpdateBBox(x, y);
    if (Measuring)
        return;
    Canvas.LineTo(x, y);
    Path.push_back({TPathEntry::pkLine, x, y, 0, 0, 0, 0});
}

void TTovikSvgCanvasRenderer::DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    UpdateBBox(x1, y1);
    UpdateBBox(x2, y2);
    UpdateBBox(x3, y3);
    if (Measuring)
        return;
    Canvas.CurveTo(x1, y1, x2, y2, x3, y3);
    Path.push_back({TPathEntry::pkCurve, x1, y1, x2, y2, x3, y3});
}

void TTovikSvgCanvasRenderer::DoClosePath() {
    if (Measuring)
        return;
    Canvas.ClosePath();
    Path.push_back({TPathEntry::pkClose, 0, 0, 0, 0, 0, 0});
}

void TTovikSvgCanvasRenderer::ReplayPath() {
    for (const TPathEntry& entry : Path) {
        switch (entry.Kind) {
        case TPathEntry::pkMove:
            Canvas.MoveTo(entry.X1, entry.Y1);
            break;
        case TPathEntry::pkLine:
            Canvas.LineTo(entry.X1, entry.Y1);
            break;
        case TPathEntry::pkCurve:
            Canvas.CurveTo(entry.X1, entry.Y1, entry.X2, entry.Y2, entry.X3, entry.Y3);
            break;
        case TPathEntry::pkClose:
            Canvas.ClosePath();
            break;
        }
    }
}

// ------------------------------------------------------------------------------------------
// State, groups and clips

void TTovikSvgCanvasRenderer::DoSaveState() {
    if (Measuring) {
        m_measure.Saved.push_back(m_measure.Matrix);
        return;
    }
    // Every drawn element starts with a saved state: inside pattern content it uses one unit of the
    // pattern content budget.
    if (PatternDepth > 0)
        ChargePatternContent();
    GroupCarriesBlend = false;
    Canvas.SaveState();
}

void TTovikSvgCanvasRenderer::DoRestoreState() {
    if (Measuring) {
        if (!m_measure.Saved.empty()) {
            m_measure.Matrix = m_measure.Saved.back();
            m_measure.Saved.pop_back();
        }
        return;
    }
    Canvas.RestoreState();
}

void TTovikSvgCanvasRenderer::DoSetTransform(const TTovikMatrix& m) {
    if (Measuring) {
        // Later points are mapped by m first, then by what was in force.
        const TMeasureMatrix& t = m_measure.Matrix;
        m_measure.Matrix = {t.A * m.A + t.C * m.B, t.B * m.A + t.D * m.B,       t.A * m.C + t.C * m.D,
                            t.B * m.C + t.D * m.D, t.A * m.E + t.C * m.F + t.E, t.B * m.E + t.D * m.F + t.F};
        return;
    }
    Canvas.ConcatMatrix(m.A, m.B, m.C, m.D, m.E, m.F);
}

void TTovikSvgCanvasRenderer::DoBeginOpacity(float alpha) {
    // A measure opens no groups (and ends none, DoEndOpacity): it only learns where things paint.
    if (Measuring)
        return;
    GroupCarriesBlend = false;
    // The measure below walks elements that open groups of their own, which set these again.
    const uint8_t blendMode = OpacityBlendMode;
    const TTovikSvgContent content = OpacityContent;
    if (OpacityForShape && blendMode == 0) {
        // A group around one shape's paint, the commonest translucency of pictures: the paint itself
        // decides whether it needs one (DoFillAndStroke).
        OpacityGroups.push_back({});
        PendingShapeOpacity = alpha;
        return;
    }
    // The group is only as large as what its content paints, measured by drawing it once without
    // painting; content that cannot be measured gets a group as large as the clip.
    TTovikPosition bounds{};
    const bool bounded = MeasureContent(content, bounds);
    // An element with both opacity and a blend mode is painted normally into its group, and the
    // group is blended with what lies below (Compositing and Blending Level 1, section 3): the blend
    // mode is set before the group opens, so that it composites the group when the group ends.
    // Where the group holds nothing it leaves the backdrop as it is, in every blend mode, so a
    // bounded group blends like one as large as the clip.
    const bool blended = blendMode != 0 && Canvas.SetBlendMode(TTovikBlendMode(blendMode));
    if (bounded)
        Canvas.PushOpacityWithin(alpha, bounds);
    else
        Canvas.PushOpacity(alpha);
    OpacityGroups.push_back({blended, true});
    GroupCarriesBlend = blended;
}

void TTovikSvgCanvasRenderer::DoEndOpacity() {
    if (Measuring)
        return;
    PendingShapeOpacity = 1;
    GroupCarriesBlend = false;
    if (OpacityGroups.empty()) {
        Canvas.PopOpacity();
        return;
    }
    const TOpacityGroup group = OpacityGroups.back();
    OpacityGroups.pop_back();
    if (group.Pushed)
        Canvas.PopOpacity();
    if (group.Blended)
        Canvas.ResetBlendMode();
}

void TTovikSvgCanvasRenderer::DoClipPath(bool evenOdd) {
    // A measure keeps what is drawn inside clips: a clip only takes away from it.
    if (Measuring) {
        ResetBBox();
        return;
    }
    Canvas.ClipPath(evenOdd ? tfrEvenOdd : tfrNonZero);
    Path.clear();
    ResetBBox();
}

void TTovikSvgCanvasRenderer::DoBeginMask(const std::string& href, float x, float y, float width, float height) {
    // The walk applies no masks while measuring; should one come, it is left out like a clip.
    if (Measuring)
        return;
    const uint64_t image = LoadImageFromHref(href);
    MaskPushed.push_back(image != 0);
    if (image != 0)
        Canvas.PushMask(image, x, y, width, height);
}

void TTovikSvgCanvasRenderer::DoEndMask() {
    if (Measuring || MaskPushed.empty())
        return;
    const bool pushed = MaskPushed.back();
    MaskPushed.pop_back();
    if (pushed)
        Canvas.PopMask();
}

// ------------------------------------------------------------------------------------------
// Measuring what an opacity group holds

double TTovikSvgCanvasRenderer::StrokeReach(float width) {
    // Half the width at round or square ends, up to the miter limit at sharp joins.
    return 0.5 * kSvgMiterLimit * std::fabs(double(width));
}

void TTovikSvgCanvasRenderer::MeasureBox(double left, double top, double right, double bottom) {
    const TMeasureMatrix& m = m_measure.Matrix;
    for (const double x : {left, right}) {
        for (const double y : {top, bottom}) {
            const double px = m.A * x + m.C * y + m.E;
            const double py = m.B * x + m.D * y + m.F;
            if (!std::isfinite(px) || !std::isfinite(py)) {
                m_measure.Unknown = true;
                return;
            }
            if (!m_measure.Painted) {
                m_measure.Left = m_measure.Right = px;
                m_measure.Top = m_measure.Bottom = py;
                m_measure.Painted = true;
            }
            m_measure.Left = std::min(m_measure.Left, px);
            m_measure.Top = std::min(m_measure.Top, py);
            m_measure.Right = std::max(m_measure.Right, px);
            m_measure.Bottom = std::max(m_measure.Bottom, py);
        }
    }
}

void TTovikSvgCanvasRenderer::MeasureText(const std::string& text, float x, float y, const TTovikSvgState& state,
                                          bool stroke) {
    // Glyphs reach beyond their advance and the font's ascent and descent (accents, overhangs,
    // glyphs of a fallback font): each run's box is grown by a line's height, at least the font
    // size, on every side, and by the stroke's reach. Decoration lines lie within that too.
    const double grow = std::max({double(state.FontSize), double(FontMetrics.Height), 0.0}) +
                        (stroke ? StrokeReach(state.StrokeWidth) : 0);
    const double top = double(y) - std::fabs(double(FontMetrics.Ascent)) - grow;
    const double bottom = double(y) + std::fabs(double(FontMetrics.Descent)) + grow;
    const auto run = [&](std::string_view characters, float runX) {
        const double advance = Canvas.MeasureText(characters, Font);
        MeasureBox(runX - grow, top, runX + std::max(advance, 0.0) + grow, bottom);
    };
    // The runs of DoDrawText.
    if (state.LetterSpacing == 0) {
        run(text, x);
        return;
    }
    float runX = x;
    for (const std::string_view character : Utf8Characters(text)) {
        run(character, runX);
        runX += Canvas.MeasureText(character, Font) + state.LetterSpacing;
    }
}

bool TTovikSvgCanvasRenderer::MeasureContent(const TTovikSvgContent& content, TTovikPosition& bounds) {
    if (!content || MeasureBudget <= 0)
        return false;
    // What drawing changes on its way is put back, so that the drawing that follows walks the same
    // elements with the same budgets as the measure did.
    struct TRestore {
        explicit TRestore(TTovikSvgCanvasRenderer& r) : R(r) {}
        TTovikSvgCanvasRenderer& R;
        const int32_t ElementBudget = R.ElementBudget;
        const int32_t ClipBudget = R.ClipBudget;
        const int64_t SegmentBudget = R.SegmentBudget;
        const bool ClipBudgetSpent = R.ClipBudgetSpent;
        const float ViewportWidth = R.ViewportWidth;
        const float ViewportHeight = R.ViewportHeight;
        const float BBox[4] = {R.BBoxMinX, R.BBoxMinY, R.BBoxMaxX, R.BBoxMaxY};
        const bool BBoxValid = R.BBoxValid;
        ~TRestore() {
            R.Measuring = false;
            R.ElementBudget = ElementBudget;
            R.ClipBudget = ClipBudget;
            R.SegmentBudget = SegmentBudget;
            R.ClipBudgetSpent = ClipBudgetSpent;
            R.ViewportWidth = ViewportWidth;
            R.ViewportHeight = ViewportHeight;
            R.BBoxMinX = BBox[0];
            R.BBoxMinY = BBox[1];
            R.BBoxMaxX = BBox[2];
            R.BBoxMaxY = BBox[3];
            R.BBoxValid = BBoxValid;
            R.m_measure.Saved.clear();
        }
        TRestore(const TRestore&) = delete;
        TRestore& operator=(const TRestore&) = delete;
    } const restore(*this);
    m_measure.Matrix = {1, 0, 0, 1, 0, 0};
    m_measure.Painted = false;
    m_measure.Unknown = false;
    ResetBBox();
    Measuring = true;
    content();
    if (m_measure.Unknown || MeasureBudget < 0)
        return false;
    if (!m_measure.Painted) {
        // Nothing is painted: the smallest group does.
        bounds = {};
        return true;
    }
    // The box in floats, rounded outwards so that it still holds everything measured.
    const auto below = [](double value) {
        const auto f = float(value);
        return double(f) > value ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
    };
    const auto above = [](double value) {
        const auto f = float(value);
        return double(f) < value ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
    };
    bounds.X = below(m_measure.Left);
    bounds.Y = below(m_measure.Top);
    bounds.Width = above(m_measure.Right - bounds.X);
    bounds.Height = above(m_measure.Bottom - bounds.Y);
    return std::isfinite(bounds.X) && std::isfinite(bounds.Y) && std::isfinite(bounds.Width) &&
           std::isfinite(bounds.Height);
}

// ------------------------------------------------------------------------------------------
// Fill and stroke

void TTovikSvgCanvasRenderer::ApplyStrokeStyle(const TTovikSvgState& state) {
    // The state's codes are 0 to 2; anything else falls back to the canvas's first value.
    Canvas.SetPathStrokeStyle(state.LineCap <= tlcSquare ? TTovikLineCap(state.LineCap) : tlcButt,
                              state.LineJoin <= tljBevel ? TTovikLineJoin(state.LineJoin) : tljMiter);
    // SVG's initial stroke-miterlimit (the property itself is not read).
    Canvas.SetPathMiterLimit(kSvgMiterLimit);
    if (state.DashArray.empty())
        Canvas.ClearPathDashStyle();
    else
        Canvas.SetPathDashStyle(state.DashArray, state.DashOffset);
}

void TTovikSvgCanvasRenderer::RebuildAndFill(const TTovikSvgState& state) {
    ReplayPath();
    Canvas.FillPath(WithOpacity(state.FillColor, state.FillOpacity), state.EvenOddFill ? tfrEvenOdd : tfrNonZero);
}

void TTovikSvgCanvasRenderer::RebuildAndStroke(const TTovikSvgState& state) {
    ReplayPath();
    ApplyStrokeStyle(state);
    Canvas.StrokePath(WithOpacity(state.StrokeColor, state.StrokeOpacity), state.StrokeWidth);
}

void TTovikSvgCanvasRenderer::RebuildAndStrokeGradient(const TTovikSvgState& state) {
    ReplayPath();
    StrokeWithGradient(state);
}

void TTovikSvgCanvasRenderer::DoFillAndStroke(const TTovikSvgState& state) {
    if (Measuring) {
        // A fill stays inside the points' box, a stroke within its reach beyond it.
        if (BBoxValid && (state.HasFill || !state.FillRef.empty() || state.HasStroke)) {
            const double reach = state.HasStroke ? StrokeReach(state.StrokeWidth) : 0;
            MeasureBox(BBoxMinX - reach, BBoxMinY - reach, BBoxMaxX + reach, BBoxMaxY + reach);
        }
        ResetBBox();
        return;
    }
    if (!(PendingShapeOpacity < 1) || OpacityGroups.empty()) {
        PaintPath(state);
        return;
    }
    const float alpha = PendingShapeOpacity;
    PendingShapeOpacity = 1;
    if (!state.HasStroke || (state.FillRef.empty() && !state.HasFill)) {
        // One fill or one stroke covers each pixel once: its alpha times the opacity gives the
        // group's pixels (but for rounding), without the group.
        TTovikSvgState faded = state;
        faded.FillOpacity *= alpha;
        faded.StrokeOpacity *= alpha;
        PaintPath(faded);
        return;
    }
    // The stroke overlaps the fill: a group, only as large as the path's box and the stroke's reach
    // beyond it.
    const auto reach = float(StrokeReach(state.StrokeWidth));
    const TTovikPosition bounds{BBoxMinX - reach, BBoxMinY - reach, BBoxMaxX - BBoxMinX + 2 * reach,
                                BBoxMaxY - BBoxMinY + 2 * reach};
    if (BBoxValid && std::isfinite(bounds.Width) && std::isfinite(bounds.Height))
        Canvas.PushOpacityWithin(alpha, bounds);
    else
        Canvas.PushOpacity(alpha);
    OpacityGroups.back().Pushed = true;
    PaintPath(state);
}

void TTovikSvgCanvasRenderer::PaintPath(const TTovikSvgState& state) {
    // The stroke style (cap, join, dashes) is set right before each stroke rather than once here: a
    // pattern fill renders the pattern's own shapes, and each of those leaves the canvas's stroke
    // style reset, which would otherwise strip this element's dashes and caps from its stroke.
    bool blendSet = false;
    bool blendRefused = false;
    if (state.BlendMode != 0 && !GroupCarriesBlend) {
        blendSet = Canvas.SetBlendMode(TTovikBlendMode(state.BlendMode));
        blendRefused = !blendSet;
    }
    const TTovikWebColor fillColor = WithOpacity(state.FillColor, state.FillOpacity);
    const TTovikWebColor strokeColor = WithOpacity(state.StrokeColor, state.StrokeOpacity);
    const bool strokeServer = state.HasStroke && !state.StrokeRef.empty();
    const TTovikFillRule rule = state.EvenOddFill ? tfrEvenOdd : tfrNonZero;

    if (blendRefused || (state.FillRef.empty() && !state.HasFill)) {
        if (strokeServer) {
            StrokeWithGradient(state);
        } else if (!state.HasStroke) {
            Canvas.DiscardPath();
        } else {
            ApplyStrokeStyle(state);
            Canvas.StrokePath(strokeColor, state.StrokeWidth);
        }
    } else if (state.FillRef.empty()) {
        if (!state.HasStroke || strokeServer) {
            Canvas.FillPath(fillColor, rule);
            if (strokeServer)
                RebuildAndStrokeGradient(state);
        } else if (!state.StrokeFirst) {
            ApplyStrokeStyle(state);
            Canvas.FillAndStrokePath(fillColor, strokeColor, rule, state.StrokeWidth);
        } else {
            ApplyStrokeStyle(state);
            Canvas.StrokePath(strokeColor, state.StrokeWidth);
            RebuildAndFill(state);
        }
    } else {
        if (IsPatternFill(state.FillRef))
            FillWithPattern(state, rule);
        else
            FillWithGradient(state, rule);
        if (strokeServer)
            RebuildAndStrokeGradient(state);
        else if (state.HasStroke)
            RebuildAndStroke(state);
    }

    if (blendSet)
        Canvas.ResetBlendMode();
    Canvas.SetPathStrokeStyle(tlcButt, tljMiter);
    Canvas.SetPathMiterLimit(kTovikDefaultMiterLimit);
    Canvas.ClearPathDashStyle();
    ResetBBox();
    Path.clear();
}

// ------------------------------------------------------------------------------------------
// Text

void TTovikSvgCanvasRenderer::EnsureFont(const TTovikSvgState& state) {
    if (Font != 0 && state.FontFamily == FontFamily && std::fabs(FontSize - state.FontSize) <= 0.01f &&
        FontWeight == state.FontWeight && FontItalic == state.Italic)
        return;
    if (Font != 0) {
        Canvas.DeleteFont(Font);
        Font = 0;
    }
    TTovikFontDescription descr;
    descr.Init();
    descr.Family = state.FontFamily;
    descr.Size = state.FontSize;
    descr.Weight = state.FontWeight;
    if (state.Italic)
        descr.Style = 1;
    FontMetrics = {};
    Font = Canvas.CreateFont(descr, FontMetrics);
    FontFamily = state.FontFamily;
    FontSize = state.FontSize;
    FontWeight = state.FontWeight;
    FontItalic = state.Italic;
}

float TTovikSvgCanvasRenderer::DoMeasureTextRun(const std::string& text, const TTovikSvgState& state) {
    EnsureFont(state);
    if (Font == 0)
        return 0;
    float width = Canvas.MeasureText(text, Font);
    if (state.LetterSpacing != 0) {
        const std::size_t count = Utf8Characters(text).size();
        if (count > 1)
            width += float(count - 1) * state.LetterSpacing;
    }
    return width;
}

void TTovikSvgCanvasRenderer::DoDrawText(const std::string& text, float x, float y, const TTovikSvgState& state) {
    EnsureFont(state);
    if (Font == 0)
        return;

    switch (state.DominantBaseline) {
    case 1: // hanging
        y += 0.8f * FontMetrics.Ascent;
        break;
    case 2: // middle
        y += 0.5f * FontMetrics.XHeight;
        break;
    case 3: // central
        y += FontMetrics.Ascent - 0.5f * FontMetrics.Height;
        break;
    case 4: // mathematical
        y += 0.5f * FontMetrics.Ascent;
        break;
    case 5: // ideographic
    case 7: // text-after-edge
        y -= FontMetrics.Descent;
        break;
    case 6: // text-before-edge
        y += FontMetrics.Ascent;
        break;
    default:
        break;
    }

    const bool fill = state.HasFill;
    const bool stroke = state.HasStroke && state.StrokeWidth > 0;
    if (!fill && !stroke)
        return;
    if (Measuring) {
        MeasureText(text, x, y, state, stroke);
        return;
    }

    TTovikWebColor fillColor = state.FillColor;
    if (!state.FillRef.empty()) {
        const TTovikWebColor first = ResolveGradientFirstColor(state.FillRef);
        if (first.Alpha != 0)
            fillColor = first;
    }
    fillColor = WithOpacity(fillColor, state.FillOpacity);
    const TTovikWebColor strokeColor = WithOpacity(state.StrokeColor, state.StrokeOpacity);

    const auto drawRun = [&](std::string_view run, float runX) {
        if (fill && stroke && state.StrokeFirst)
            Canvas.StrokeTextAtBaseline(run, Font, FontMetrics, strokeColor, runX, y, state.StrokeWidth);
        if (fill)
            Canvas.DrawTextAtBaseline(run, Font, FontMetrics, fillColor, runX, y);
        if (stroke && !(fill && state.StrokeFirst))
            Canvas.StrokeTextAtBaseline(run, Font, FontMetrics, strokeColor, runX, y, state.StrokeWidth);
    };

    float width = 0;
    if (state.LetterSpacing == 0) {
        drawRun(text, x);
        width = Canvas.MeasureText(text, Font);
    } else {
        float runX = x;
        for (const std::string_view character : Utf8Characters(text)) {
            drawRun(character, runX);
            runX += Canvas.MeasureText(character, Font) + state.LetterSpacing;
        }
        width = runX - x - state.LetterSpacing;
        if (!(width > 0))
            width = 0;
    }

    if (state.TextDecoration == 0)
        return;
    const TTovikWebColor lineColor = fill ? fillColor : strokeColor;
    const float thickness = SvgDecorationThickness * state.FontSize;
    const auto drawLine = [&](float lineY) {
        Canvas.DrawLine(x, lineY, x + width, lineY, lineColor, TTovikBorderStyle(0), thickness);
    };
    if ((state.TextDecoration & 1) != 0)
        drawLine(y + SvgDecorationUnderlineOffset * state.FontSize);
    if ((state.TextDecoration & 2) != 0)
        drawLine(y - FontMetrics.Ascent);
    if ((state.TextDecoration & 4) != 0)
        drawLine(y - 0.5f * FontMetrics.XHeight);
}

// ------------------------------------------------------------------------------------------
// Images

bool TTovikSvgCanvasRenderer::FileFitsImageBudget(const std::string& href) const {
    std::error_code error;
    if (ImageBudget == nullptr || !std::filesystem::is_regular_file(href, error))
        return true;
    try {
        TFileStream file(href, fsmOpenRead);
        return ImageBudget->Fits(file);
    } catch (const std::exception&) {
        return true;
    }
}

bool TTovikSvgCanvasRenderer::ChargeImage(uint64_t image) {
    if (ImageBudget == nullptr)
        return true;
    float width = 0, height = 0;
    Canvas.GetImageSize(image, width, height);
    const auto side = [](float length) { return length > 0 ? uint64_t(std::min(length, 1e9f)) : uint64_t(0); };
    if (!ImageBudget->Charge(side(width), side(height))) {
        Canvas.FreeImage(image);
        return false;
    }
    if (auto* svg = dynamic_cast<TTovikSvgCanvasRenderer*>(Canvas.ImageSvgRenderer(image)))
        svg->ImageBudget = ImageBudget;
    return true;
}

uint64_t TTovikSvgCanvasRenderer::LoadImageFromHref(const std::string& href) {
    const std::string key = TovikImageCacheKey(href);
    if (const auto it = ImageCache.find(key); it != ImageCache.end())
        return it->second;

    uint64_t image = 0;
    if (href.starts_with("data:")) {
        // A data URI that fails is remembered as 0, so it is decoded once per document.
        ImageCache[key] = 0;
        std::unique_ptr<TMemoryStream> stream;
        if (!DecodeDataUri(href, stream))
            return 0;
        const uint64_t size = stream->Size();
        if (size > uint64_t(std::numeric_limits<int32_t>::max()))
            return 0;
        if (TovikDataLooksLikeSvg(stream->Memory(), int32_t(size)))
            image = Canvas.LoadSvgFromData(stream->Memory(), int32_t(size));
        else if (ImageBudget == nullptr || ImageBudget->Fits(*stream))
            image = Canvas.LoadImageFromStream(*stream);
    } else if (FileFitsImageBudget(href)) {
        image = Canvas.LoadImage(href);
    } else {
        // Past the budget: remembered as refused, so the file is not read at every rendering.
        ImageCache[key] = 0;
        return 0;
    }
    if (image == 0)
        return 0;
    if (!ChargeImage(image)) {
        ImageCache[key] = 0;
        return 0;
    }
    ImageCache[key] = image;
    return image;
}

void TTovikSvgCanvasRenderer::FreeImageCache() {
    for (const auto& [key, image] : ImageCache)
        if (image != 0)
            Canvas.FreeImage(image);
    ImageCache.clear();
}

bool TTovikSvgCanvasRenderer::MayBeSvgImage(const std::string& href) {
    if (href.starts_with("data:")) {
        // As LoadImageFromHref tells them apart: by the bytes, whatever type the URI declares.
        std::unique_ptr<TMemoryStream> stream;
        if (!DecodeDataUri(href, stream))
            return false;
        const uint64_t size = stream->Size();
        return size <= uint64_t(std::numeric_limits<int32_t>::max()) &&
               TovikDataLooksLikeSvg(stream->Memory(), int32_t(size));
    }
    // The canvas reads a file as SVG by its extension.
    std::string extension = std::filesystem::path(href).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == ".svg";
}

void TTovikSvgCanvasRenderer::DoDrawImage(const std::string& href, float x, float y, float width, float height) {
    if (Measuring) {
        MeasureImage(href, x, y, width, height);
        return;
    }
    const uint64_t image = LoadImageFromHref(href);
    if (image != 0)
        Canvas.DrawImage(image, x, y, width, height);
}

void TTovikSvgCanvasRenderer::MeasureImage(const std::string& href, float x, float y, float width, float height) {
    // Only the image's box is wanted: an image not loaded yet is not loaded (nor decoded) for it,
    // so the drawing that follows is the one that loads it. A raster image fills its rectangle. An
    // SVG image is fitted inside it, but only a picture that clips to its view box stays there;
    // whether it does is known once it is loaded, so until then its reach cannot be told.
    const auto cached = ImageCache.find(TovikImageCacheKey(href));
    if (cached == ImageCache.end()) {
        if (MayBeSvgImage(href))
            m_measure.Unknown = true;
        else
            MeasureBox(x, y, double(x) + width, double(y) + height);
        return;
    }
    if (cached->second == 0)
        return; // refused or failed: not drawn
    const TTovikSvgRendererBase* svg = Canvas.ImageSvgRenderer(cached->second);
    if (svg != nullptr && (svg->OverflowVisible || !(svg->ViewBoxWidth > 0.01f) || !(svg->ViewBoxHeight > 0.01f)))
        m_measure.Unknown = true;
    else
        MeasureBox(x, y, double(x) + width, double(y) + height);
}

void TTovikSvgCanvasRenderer::DoClearImages() {
    FreeImageCache();
}

void TTovikSvgCanvasRenderer::ClearDocument() {
    TTovikSvgRendererBase::ClearDocument();
    Path.clear();
    ResetBBox();
}

// ------------------------------------------------------------------------------------------
// Drawing a document

void TTovikSvgCanvasRenderer::RenderToRect(float x, float y, float width, float height) {
    if (g_renderNesting == 0) {
        g_nestedRenders = 0;
        g_patternBudget = kPatternContentBudget;
    } else if (g_renderNesting >= kMaxImageNesting || g_nestedRenders >= kMaxNestedRenders) {
        return;
    } else {
        ++g_nestedRenders;
    }
    struct TNesting {
        TNesting() { ++g_renderNesting; }
        ~TNesting() { --g_renderNesting; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;
    } const nesting;
    const TTovikCanvasStateGuard saved(Canvas);
    Canvas.ConcatMatrix(1, 0, 0, 1, x, y);
    if (ViewBoxWidth > 0.01f && ViewBoxHeight > 0.01f) {
        const float scale = std::min(width / ViewBoxWidth, height / ViewBoxHeight);
        const float dx = (width - scale * ViewBoxWidth) * 0.5f;
        const float dy = (height - scale * ViewBoxHeight) * 0.5f;
        if (std::fabs(dx) > 0.01f || std::fabs(dy) > 0.01f)
            Canvas.ConcatMatrix(1, 0, 0, 1, dx, dy);
        Canvas.ConcatMatrix(scale, 0, 0, scale, 0, 0);
        if (!OverflowVisible)
            Canvas.SetClipRect(TTovikPosition{0, 0, ViewBoxWidth, ViewBoxHeight}, TTovikBorderRadiuses{});
    }
    if (std::fabs(ViewBoxX) > 0.01f || std::fabs(ViewBoxY) > 0.01f)
        Canvas.ConcatMatrix(1, 0, 0, 1, -ViewBoxX, -ViewBoxY);
    RenderDocument();
}
