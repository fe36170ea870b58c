// The engine's one concrete canvas: TTovikCGCanvas draws everything the engine paints (boxes,
// backgrounds, borders, images, SVG, form controls) with cairo, on a cairo context handed over by the
// host for a paint, or on bitmaps of its own for off-screen renders, tile renders and surfaces.
//
// The paint handle of BeginPaint, DCScale and TTovikSurface::DrawToDC is a cairo_t* cast to
// uint64_t; the canvas holds a reference to it from BeginPaint to EndPaint and hands it back with
// every save, group and clip it made undone. Bitmaps are cairo ARGB32 image surfaces: premultiplied
// blue, green, red, alpha bytes in memory, rows top-down, the canvas's pixel format. cairo's y axis
// already grows downwards, so nothing is flipped.
//
// cairo errors are sticky: one bad call blanks the rest of a paint. So the canvas never hands cairo a
// singular matrix (content under one draws nothing, as on a real device), a NaN (it becomes 0), a
// coordinate beyond cairo's fixed-point range (device coordinates are kept within +-4,000,000), an
// invalid dash array (one with a negative length, or no length above 0, strokes solid) or an
// unbalanced save, restore or group: every cairo save and group it makes is recorded on one
// last-in-first-out stack of frames (state levels, opacity groups, masks) with the clips made in
// each, so that whatever a caller leaves open or closes in the wrong order is undone in order.
#pragma once

#include "Tovik.CairoHandles.h"
#include "Tovik.Canvas.CG.Fonts.h"
#include "Tovik.Canvas.h"
#include "Tovik.TextBackend.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

// A font of the canvas; a font handle is a pointer to one. It holds the face chosen for it and the
// text back end's font of that face at its size (with, for small caps, the same at 0.8 x the size).
// A font that got no face (no font at all on the system, a size below 1/1024 pixel, or no text
// back end) keeps the metrics estimated from its size, measures by its ch width and draws nothing.
struct TTovikCGFont {
    TTovikFontFace Face;                  // empty when the font got no face
    std::unique_ptr<TTovikTextFont> Text; // null when the font got no face
    TTovikFontMetrics Metrics{};          // a copy of what CreateFont handed back
    bool SmallCaps = false;               // the description asks for small-caps
};

class TTovikSvgCanvasRenderer;

// An image of the canvas; an image handle is a pointer to one. A raster image holds its pixels as a
// cairo ARGB32 surface at its own size; an SVG image holds the parsed document and is drawn by it.
struct TTovikCGImage {
    TTovikCGImage() = default;
    // Defined where the SVG renderer is a complete type.
    ~TTovikCGImage();

    TCairoSurface Surface;                        // null for an SVG image
    std::unique_ptr<TTovikSvgCanvasRenderer> Svg; // drawing on the canvas that loaded the image
    int32_t Width = 0;
    int32_t Height = 0;
    bool NoExplicitSize = false; // SVG only: the document gives no width and height
    float AspectRatio = 0;       // SVG only: the document's intrinsic ratio
};

// An off-screen surface: a cairo ARGB32 image surface with memory that cairo allocates (zeroed),
// stride Width * 4. Bits is null when the bitmap could not be made (a size that is not positive or
// too large).
class TTovikCGSurface : public TTovikSurface {
public:
    TTovikCGSurface(int32_t width, int32_t height);

    void* Bits() override;
    // dc is a cairo_t*; draws with blend mode normal and full opacity, replacing the destination's
    // pixels when copy is set.
    void DrawToDC(uint64_t dc, int32_t x, int32_t y, int32_t width, int32_t height, bool copy) override;

    // The bitmap, null when it could not be made.
    cairo_surface_t* Bitmap() const { return m_bitmap.get(); }

private:
    TCairoSurface m_bitmap;
};

class TTovikCGCanvas : public TTovikCanvas {
public:
    TTovikCGCanvas();
    ~TTovikCGCanvas() override;

    using TTovikCanvas::FillRoundedRect;
    using TTovikCanvas::SaveAsBmp;
    using TTovikCanvas::SaveAsPng;

    // Paint cycle.
    void BeginPaint(uint64_t dc) override;
    void EndPaint() override;
    float DCScale(uint64_t dc) override;
    void SetViewSize(int32_t width, int32_t height, float scale) override;

    // State levels, clips, opacity groups, masks, blend modes.
    void SaveState() override;
    void RestoreState() override;
    void SetClipRect(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) override;
    // An opacity group costs a surface the size of the clip's extents on the device. While the
    // open groups hold kMaxOpenGroupBytes, a further level opens none: in a group that nothing was
    // drawn in yet (a translucent box whose only content is another) it draws straight into that
    // group, whose pixels then take the level's opacity when it closes, as compositing a group of
    // them onto the empty one would give; elsewhere it draws without a group, at full opacity.
    void PushOpacity(float opacity) override;
    // The group is clipped to bounds mapped to the device and rounded out to whole device pixels,
    // with one more all round, so that cairo makes it only that large.
    void PushOpacityWithin(float opacity, const TTovikPosition& bounds) override;
    void PopOpacity() override;
    // The bytes of the opacity groups open now, and the most they held since the last paint or
    // off-screen render began.
    double OpenGroupBytes() const { return m_groupBytes; }
    double PeakGroupBytes() const { return m_peakGroupBytes; }
    static constexpr double kMaxOpenGroupBytes = 256.0 * 1024 * 1024;
    void PushMask(uint64_t mask, float x, float y, float width, float height) override;
    void PopMask() override;
    bool SetBlendMode(TTovikBlendMode mode) override;
    void ResetBlendMode() override;

    // Rectangle and gradient fills.
    void FillRect(float x, float y, float width, float height, const TTovikWebColor& color) override;
    void FillRoundedRect(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                         const TTovikWebColor& color) override;
    void FillLinearGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                            const TTovikLinearGradientLayer& layer) override;
    void FillRadialGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                            const TTovikRadialGradientLayer& layer) override;
    // 360 flat wedges of one degree, drawn without antialiasing so that neighbours leave no seams;
    // a layer with fewer than 2 colour points draws nothing.
    void FillConicGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                           const TTovikConicGradientLayer& layer) override;

    // CSS borders of every style, with rounded corners; the root flag is not used.
    void DrawBorders(const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) override;

    // Fonts and text.
    uint64_t CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) override;
    void DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y, float width,
                  float height) override;
    bool BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                        TTovikTextEnds& ends) override;
    void DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                      bool rightToLeft) override;
    void StrokeTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                              const TTovikWebColor& color, float x, float baselineY, float lineWidth) override;
    float PtToPx(float pt) override;
    // Web fonts: the bytes are written to a private file that fontconfig adds to its application
    // fonts, and the shared font map is told to look again, so that the font's own family name
    // then finds it. Handles count from 1 and live until UninstallFont or the canvas goes.
    bool InstallFontFromMemory(const void* data, int32_t size, uint64_t& font) override;
    void UninstallFont(uint64_t font) override;

    // Images.
    uint64_t LoadImage(std::string_view url) override;
    uint64_t LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) override;
    // An SVG image: the document parsed by an SVG renderer that draws on this canvas; its size is the
    // document's, rounded to whole pixels.
    uint64_t LoadSvgFromData(const void* data, int32_t size) override;
    void FreeImage(uint64_t image) override;
    void GetImageSize(uint64_t image, float& width, float& height) override;
    bool GetImageAspectInfo(uint64_t image, float& ratio) override;
    TTovikSvgRendererBase* ImageSvgRenderer(uint64_t image) override;
    void DrawImage(uint64_t image, float x, float y, float width, float height) override;
    void FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX, float areaY,
                        float areaWidth, float areaHeight) override;

    // Shapes.
    void FillEllipse(float x, float y, float width, float height, const TTovikWebColor& color) override;
    void DrawEllipse(float x, float y, float width, float height, const TTovikWebColor& color,
                     float lineWidth) override;
    void DrawRect(float x, float y, float width, float height, const TTovikWebColor& color, float lineWidth) override;
    void DrawLine(float x1, float y1, float x2, float y2, const TTovikWebColor& color, TTovikBorderStyle style,
                  float lineWidth) override;
    void StrokePolyline(std::span<const float> points, const TTovikWebColor& color, float lineWidth) override;

    // Paths.
    void BeginPath() override;
    void MoveTo(float x, float y) override;
    void LineTo(float x, float y) override;
    void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void ClosePath() override;
    void FillPath(const TTovikWebColor& color, TTovikFillRule rule) override;
    void StrokePath(const TTovikWebColor& color, float lineWidth) override;
    void FillAndStrokePath(const TTovikWebColor& fillColor, const TTovikWebColor& strokeColor, TTovikFillRule rule,
                           float lineWidth) override;
    void DiscardPath() override;
    void ClipPath(TTovikFillRule rule) override;
    void StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth) override;
    void StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth) override;

    // Transforms.
    void ConcatMatrix(float a, float b, float c, float d, float e, float f) override;
    void GetTransformScale(float& scaleX, float& scaleY) override;

    // Tile rendering (nests: a tile render may begin inside another), surfaces, off-screen rendering.
    bool BeginTileRender(int32_t width, int32_t height) override;
    uint64_t EndTileRender() override;
    std::unique_ptr<TTovikSurface> DoCreateSurface(int32_t width, int32_t height) override;
    bool BeginSurfaceDraw(TTovikSurface& surface, float scale) override;
    void EndSurfaceDraw() override;
    void ClearSurface(const TTovikWebColor& color) override;
    void DrawSurface(TTovikSurface& surface, float x, float y, float width, float height, float opacity) override;
    void BeginOffscreen(int32_t width, int32_t height, const TTovikWebColor& background) override;
    void EndOffscreen() override;
    bool LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) override;
    void UnlockOffscreenPixels(void* pixels) override;

    // The context drawing goes to now (the paint's, or a bitmap's of the canvas); null when idle.
    cairo_t* Context() const { return m_sessions.empty() ? nullptr : m_sessions.back().Context.get(); }

protected:
    float DoMeasureText(std::string_view text, uint64_t font) override;
    void DoDeleteFont(uint64_t font) override;

private:
    enum TFrameKind : uint8_t { fkState, fkOpacity, fkMask };

    // One open state level, opacity group or mask level.
    struct TFrame {
        TFrameKind Kind = fkState;
        // A cairo save (state level) or group (opacity, applied mask) stands for the frame in the
        // context; a mask level beyond the nesting limit, or one whose image cannot mask, has none.
        bool Open = false;
        int32_t Clips = 0;     // cairo saves made for clips while this frame was the innermost one
        bool Singular = false; // the singular-transform flag when the frame opened, put back on close
        float Alpha = 1;       // opacity group
        bool Bounded = false;  // opacity group: a cairo save with the clip to its bounds lies under it
        // An opacity group: the bytes of its surface; a level past the bound: drawn straight into
        // the empty group it lies in (Folded), or without a group.
        double Bytes = 0;
        bool Folded = false;
        // The drawings made before the frame opened (m_drawings), to tell that none was made in it.
        uint64_t DrawingsAtOpen = 0;
        TCairoSurface Mask; // the A8 mask of an applied mask level
        double MaskX = 0, MaskY = 0, MaskWidth = 0, MaskHeight = 0;
        // An applied mask level: the surface its group was opened on (a reference), and whether a
        // copy of it lies under the group's drawing, which a blend mode asked for.
        TCairoSurface Backdrop;
        bool HasBackdrop = false;
    };

    enum TSessionKind : uint8_t { skPaint, skOffscreen, skTile, skSurface };

    // Where drawing goes: a paint on the host's context, or one of the canvas's bitmaps. Tile renders
    // and surface draws stack on top of the paint or off-screen render they happen in; the frames
    // opened during a session lie above its floor.
    struct TSession {
        TSessionKind Kind = skPaint;
        TCairo Context;                        // a reference to the host's (paint) or the session's own
        TCairoSurface Bitmap;                  // off-screen and tile sessions: the bitmap drawn on
        std::size_t Floor = 0;                 // frames below this index belong to outer sessions
        int32_t BaseClips = 0;                 // clips made with no frame of the session open
        bool Singular = false;                 // the outer singular-transform flag, put back at the end
        int32_t ViewWidth = 0, ViewHeight = 0; // the outer view size, put back at the end
        float Scale = 1;                       // surface draw: the outer canvas scale, put back
    };

    // Frames. OpenFrame records the frame and answers the record: a save or group is made in the
    // context only once its frame is recorded, so that a failure to record it leaves the context's
    // stack and the frames in step.
    TFrame& OpenFrame(TFrame frame);
    void CloseFrame(bool restore);
    // Closes the innermost frame of the kind above the session's floor, with the frames opened
    // after it; nothing when there is none.
    void CloseFrameOfKind(TFrameKind kind);
    // Copies what lies under the innermost group into it when that group is an applied mask level,
    // so that a blend mode inside the mask blends with the page (see SetBlendMode).
    void CopyBackdropIntoMask();
    // Counts a cairo save made for a clip in the innermost frame, or in the session.
    void CountClip();
    // The innermost frame of the session that drew into a group of its own; null when drawing goes
    // to the session's own surface.
    TFrame* InnermostGroup();
    // The bytes a group opened now would take: the clip's extents on the device, 4 bytes a pixel.
    double GroupBytes() const;
    // Opens an opacity group, within deviceClip (device units) when one is given; past the bound of
    // open groups a level folds or goes without a group (see PushOpacity).
    void PushOpacityGroup(float opacity, const cairo_rectangle_t* deviceClip);
    // Something was drawn into the group or surface drawing goes to now.
    void NoteDrawing() { ++m_drawings; }
    // Sessions.
    void PushSession(TSession session);
    // Begins an off-screen or tile session on a new transparent bitmap of that size, which becomes
    // the view size; false when the bitmap or its context cannot be made.
    bool PushBitmapSession(TSessionKind kind, int32_t width, int32_t height);
    // Closes the frames of the innermost session (restoring the context when restore is set) and
    // the session itself; answers the bitmap of an off-screen or tile session.
    TCairoSurface PopSession(bool restore);
    void EndAllSessions();
    std::size_t SessionFloor() const { return m_sessions.empty() ? 0 : m_sessions.back().Floor; }

    // Whether drawing reaches the context: there is one and the transform is not singular.
    bool CanDraw() const { return Context() != nullptr && !m_singular; }
    // Multiplies the current transform by m; a product that is not invertible marks the transform
    // singular instead, so that drawing stops until the frame that holds it closes.
    void Transform(const cairo_matrix_t& m);

    // Paths. Points are taken to device space as they are added (NaN becomes 0) and kept by the
    // canvas until a fill, stroke or clip hands them to cairo; a path that reaches beyond the
    // fixed-point range is clipped to it first.
    enum TPathOpKind : uint8_t { pokMove, pokLine, pokCurve, pokCurveRest, pokClose };
    struct TPathOp {
        TPathOpKind Kind;
        double X, Y; // device space; a curve is one pokCurve (first control point) and two pokCurveRest
    };
    // Keeps the caller's path aside while an operation builds paths of its own (a clip rectangle,
    // a fill, a border), and puts it back when it goes.
    class TPathKeeper {
    public:
        explicit TPathKeeper(TTovikCGCanvas& canvas);
        ~TPathKeeper();
        TPathKeeper(const TPathKeeper&) = delete;
        TPathKeeper& operator=(const TPathKeeper&) = delete;

    private:
        TTovikCGCanvas& m_canvas;
        std::vector<TPathOp> m_path;
        bool m_outside;
        double m_startX, m_startY;
    };
    bool AddPoint(TPathOpKind kind, double x, double y);
    void SafeMoveTo(double x, double y);
    void SafeLineTo(double x, double y);
    void SafeCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void SafeClose();
    void NewPath();
    // Replaces cairo's path with the canvas's and answers its device length (an upper bound). A
    // fill closes every subpath, a stroke leaves open ones open. into: another context to emit the
    // path into, its points moved by (shiftX, shiftY) device pixels.
    double EmitPath(bool forFill, cairo_t* into = nullptr, double shiftX = 0, double shiftY = 0);
    void RectPath(double x, double y, double width, double height);
    // A quarter of the ellipse around (cx, cy): quadrant 0 from 0 to 90 degrees, and so on.
    void QuarterArc(double cx, double cy, double rx, double ry, int quadrant);
    // A rounded rectangle starting on the left edge below the top-left corner and running
    // clockwise on screen; corners whose x or y radius is not above 0 are square.
    void RoundedRectPath(double x, double y, double width, double height, const TTovikBorderRadiuses& radii);
    // RoundedRectPath when some radius is above 0, otherwise RectPath.
    void BoxPath(double x, double y, double width, double height, const TTovikBorderRadiuses& radii);
    void EllipsePath(double x, double y, double width, double height);
    // Fill or stroke the canvas's path and empty it.
    void FillCurrentPath(TTovikFillRule rule);
    // Fills the canvas's path with a translucent colour through a coverage mask of its box and
    // empties the path; false, with nothing done, where that would not give cairo's own pixels or
    // would cost more (a box wider or taller than kCoverageMaxSide device pixels).
    bool FillThroughCoverage(const TTovikWebColor& color, TTovikFillRule rule);
    // Blends the colour through the coverage mask of width x height at (left, top) on the device
    // into the image target within m_coverageClips, with cairo's arithmetic; false, with nothing
    // done, where cairo composites faster.
    bool BlendCoverage(cairo_surface_t* target, const TTovikWebColor& color, int32_t left, int32_t top, int32_t width,
                       int32_t height, int32_t stride);
    static constexpr double kCoverageMaxSide = 512;
    void StrokeCurrentPath(double lineWidth, TTovikLineCap cap, TTovikLineJoin join, std::span<const float> dashes,
                           float dashOffset, double miterLimit = kTovikDefaultMiterLimit);
    // After a stroke with square caps: fills the squares of the path's sub-paths of length 0.
    void SquareCapsOfDots();

    // Fill or stroke the shape that build adds to a fresh path, keeping the caller's path aside;
    // nothing when the canvas cannot draw or the colour is transparent.
    template <typename TBuild>
    void FillShape(const TTovikWebColor& color, TBuild build) {
        if (!CanDraw() || color.Alpha == 0)
            return;
        TPathKeeper keeper(*this);
        build();
        SetColor(color);
        FillCurrentPath(tfrNonZero);
    }
    template <typename TBuild>
    void StrokeShape(const TTovikWebColor& color, float lineWidth, TTovikLineCap cap, TTovikLineJoin join,
                     std::span<const float> dashes, TBuild build) {
        if (!CanDraw() || color.Alpha == 0)
            return;
        TPathKeeper keeper(*this);
        build();
        SetColor(color);
        StrokeCurrentPath(lineWidth, cap, join, dashes, 0);
    }

    void SetColor(const TTovikWebColor& color);
    // Line width, caps, joins and dash for a stroke of the path just emitted; false when nothing
    // would be drawn (a width that is not above 0).
    bool PrepareStroke(double lineWidth, TTovikLineCap cap, TTovikLineJoin join, std::span<const float> dashes,
                       float dashOffset, double deviceLength, double miterLimit = kTovikDefaultMiterLimit);
    void ResetStroke();
    // Gradients: the layer's colour points as stops, extending the first and last colour; false
    // when cairo cannot make the pattern.
    static bool AddColorStops(cairo_pattern_t* pattern, const TTovikGradientBase& layer);
    static TCairoPattern LinearPattern(const TTovikLinearGradientLayer& layer);
    // Fill or stroke the canvas's path with the pattern and empty the path.
    void FillWithPattern(TCairoPattern pattern, const TTovikGradientBase& layer, TTovikFillRule rule);
    void StrokeWithPattern(TCairoPattern pattern, const TTovikGradientBase& layer, float lineWidth);

    // Borders.
    void FillBorderBands(const TTovikBorders& borders, const TTovikPosition& rect);
    void FillBorderBand(const TTovikPosition& rect, float outer, float inner, const TTovikBorders& borders,
                        const TTovikWebColor& color);
    void ClipBorderRing(const TTovikPosition& rect, const TTovikBorders& borders);
    void StrokeBorderDashes(const TTovikPosition& rect, const TTovikBorders& borders, const TTovikBorder& side);
    void DrawBorderSide(const TTovikBorder& side, float x1, float y1, float x2, float y2);
    void WedgePath(const TTovikPosition& rect, const float bands[4], const bool inGroup[4]);

    // Text: the canvas's layouts of the text back end, made on first use.
    bool EnsureText();
    // Draws or, with a stroke width above 0, strokes the text as one line whose baseline starts at
    // (x, baseline).
    void ShowText(std::string_view text, const TTovikCGFont& font, const TTovikWebColor& color, double x,
                  double baseline, TTovikTextDirection direction, bool smallCaps, double strokeWidth);

    // Images: fills the rectangle fill* with the image stretched onto (x, y, width, height) and
    // extended beyond it as extend says, keeping the caller's path aside.
    void FillRectWithImage(cairo_surface_t* image, double x, double y, double width, double height,
                           cairo_extend_t extend, double fillX, double fillY, double fillWidth, double fillHeight);

    // Handles: the canvas owns every image and font it made until FreeImage or DeleteFont.
    TTovikCGImage* FindImage(uint64_t image) const;
    // A raster picture of an SVG image at the device size of a width by height rectangle (at most
    // 4096 pixels a side), for masking; 0 when it cannot be drawn. The caller frees it.
    uint64_t RasteriseMaskImage(uint64_t svgImage, float width, float height);
    TTovikCGFont* FindFont(uint64_t font) const;
    // A raster image made from the bitmap; 0 for a null bitmap.
    uint64_t AdoptBitmap(TCairoSurface bitmap);
    uint64_t LoadSvgFile(const std::string& fileName);

    std::vector<TSession> m_sessions;
    std::vector<TFrame> m_frames;
    // The drawings that reached a context (fills, strokes, text, surfaces, groups composited).
    uint64_t m_drawings = 0;
    // The bytes of the open opacity groups, and the most they held in this paint.
    double m_groupBytes = 0;
    double m_peakGroupBytes = 0;
    bool m_singular = false;
    // The coverage mask of FillThroughCoverage, kept for the next fill, and the rectangles of the
    // clip it is blended within (on the device).
    std::vector<uint8_t> m_coverage;
    std::vector<cairo_rectangle_t> m_coverageClips;
    std::vector<TPathOp> m_path;
    bool m_pathOutside = false;               // some point lies beyond the fixed-point range
    double m_startX = 0, m_startY = 0;        // where the current subpath started
    TTovikCGSurface* m_drawSurface = nullptr; // the surface of an active surface draw
    int32_t m_viewWidth = 800;
    int32_t m_viewHeight = 600;
    float m_viewScale = 1;
    std::unordered_map<uint64_t, std::unique_ptr<TTovikCGImage>> m_images;
    std::unordered_map<uint64_t, std::unique_ptr<TTovikCGFont>> m_fonts;
    std::vector<uint64_t> m_installedFonts; // this canvas's web fonts, uninstalled when it goes
    std::unique_ptr<TTovikTextLayouts> m_text;
};
