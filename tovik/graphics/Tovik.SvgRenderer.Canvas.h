// The SVG renderer's canvas back-end: TTovikSvgCanvasRenderer carries the renderer's drawing
// operations out on a TTovikCanvas. It forwards path geometry to the canvas while recording it and
// its bounding box, paints each finished path with colours, gradients or patterns, groups for
// opacity, clips, masks with images, draws text runs with a cached font and draws images through a
// per-document image cache. RenderToRect is the one entry through which SVG documents, inline svg
// elements and SVG images are drawn onto a canvas.
//
// Nothing here raises on bad input: a font the canvas cannot make leaves text undrawn, an image that
// cannot be loaded is not drawn, a mask image that cannot be loaded leaves its content unmasked, and
// a paint server that cannot be resolved leaves its fill or stroke unpainted. Every canvas state the
// back-end saves is restored on every way out, also when an exception passes.
#pragma once

#include "Tovik.Canvas.h"
#include "Tovik.GradientLayer.h"
#include "Tovik.ImageUtils.h"
#include "Tovik.SvgRenderer.h"
#include "Tovik.Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TTovikSvgCanvasRenderer : public TTovikSvgRendererBase {
public:
    // SVG images drawn inside SVG images (an image element, a pattern image or a mask image that
    // names an SVG file, itself included) nest at most this many renders deep on a thread; a render
    // asked for deeper draws nothing.
    static constexpr int32_t kMaxImageNesting = 4;
    // At most this many nested renders run under one outermost render, so that a document that
    // draws itself through many image elements stays bounded as a whole; further ones draw nothing.
    static constexpr int32_t kMaxNestedRenders = 1000;

    // Limits of gradient and pattern paint.
    static constexpr int32_t kMaxGradientPeriods = 256;
    static constexpr int64_t kMaxPatternTiles = 100000;
    static constexpr int32_t kMaxPatternTilePixels = 4096;
    static constexpr int32_t kMaxPatternDepth = 3;
    // Pattern content drawn under one outermost render (nested SVG images included): each rendering
    // of a pattern's content and each element drawn inside pattern content uses one unit. Once they
    // are spent no more pattern content is rendered, so that patterns filling their content with
    // themselves stay bounded (shapes then fall back to the pattern's image, if it has one). A
    // pattern fill made outside any render starts from the whole budget.
    static constexpr int32_t kPatternContentBudget = 100000;

    // One recorded path segment.
    using TPathEntry = TTovikSvgPathSegment;

    // Draws on canvas, which must outlive the renderer.
    explicit TTovikSvgCanvasRenderer(TTovikCanvas& canvas);
    // Frees the cached images and the font with the canvas, then the document.
    ~TTovikSvgCanvasRenderer() override;

    TTovikCanvas& Canvas;
    // The current text font (0 when none), its metrics and the state values it was made for.
    uint64_t Font = 0;
    TTovikFontMetrics FontMetrics{};
    std::string FontFamily;
    float FontSize = 0;
    int32_t FontWeight = 0;
    bool FontItalic = false;
    // The bounding box of the points recorded since the last paint or clip (control points
    // included), in the coordinates they were emitted in.
    float BBoxMinX = 0;
    float BBoxMinY = 0;
    float BBoxMaxX = 0;
    float BBoxMaxY = 0;
    bool BBoxValid = false;
    // Image cache key (TovikImageCacheKey) to canvas image handle; the handles other than 0 are
    // owned. A "data:" href that failed stays here with 0 until the cache is freed.
    std::unordered_map<std::string, uint64_t> ImageCache;
    // The page's budget of decoded image pixels that the images of this picture count in, SVG images
    // with their own images; not owned, it outlives every rendering. Null: the images are not
    // counted. An image past it is not drawn.
    TTovikImageBudget* ImageBudget = nullptr;
    // The nesting of pattern content being rendered.
    int32_t PatternDepth = 0;
    // One entry per open DoBeginMask: whether a canvas mask was pushed for it.
    std::vector<bool> MaskPushed;
    // One entry per open DoBeginOpacity.
    struct TOpacityGroup {
        bool Blended = false; // composited with a blend mode
        bool Pushed = false;  // a canvas group stands for it (a lone shape may do without)
    };
    std::vector<TOpacityGroup> OpacityGroups;
    // The opacity of a shape whose group waits for its paint (OpacityForShape), which then either
    // takes the opacity into its own alpha or opens a group as large as what it paints; 1 when
    // none waits.
    float PendingShapeOpacity = 1;
    // The opacity group just opened carries the blend mode of the element about to be painted in
    // it, which then paints normally inside the group; the next DoSaveState (a child element, a
    // marker) ends that.
    bool GroupCarriesBlend = false;
    // The path recorded since the last paint or clip.
    std::vector<TPathEntry> Path;

    // Draws the loaded document into the rectangle: scaled uniformly and centred to fit its view box
    // (xMidYMid meet), clipped to the view box when the root's overflow is hidden. The canvas state
    // is saved and restored around it, also when rendering raises. Draws nothing beyond
    // kMaxImageNesting nested renders or kMaxNestedRenders under one outermost render.
    void RenderToRect(float x, float y, float width, float height);

    void DoMoveTo(float x, float y) override;
    void DoLineTo(float x, float y) override;
    void DoCurveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void DoClosePath() override;
    void DoSaveState() override;
    void DoRestoreState() override;
    void DoSetTransform(const TTovikMatrix& m) override;
    // Paints the recorded path: colour, gradient or pattern fill, colour or gradient stroke, in
    // paint order, with the state's blend mode; the stroke style (cap, join, dashes) is set from the
    // state right before each stroke. Afterwards the canvas is back to butt caps, miter joins and no
    // dashes, and the recorded path and box are empty. The paint of a translucent shape alone in its
    // group (PendingShapeOpacity) takes the opacity into its alpha when it is one fill or one stroke,
    // which then cannot overlap; a fill and a stroke are painted in a group bounded by the path's box
    // and the stroke's reach.
    void DoFillAndStroke(const TTovikSvgState& state) override;
    // A canvas opacity group, except for a lone shape without a blend mode (OpacityForShape), whose
    // paint decides. The group of other content (OpacityContent) is bounded by where the content
    // paints: it is drawn once beforehand while Measuring, which paints nothing and only gathers the
    // box of every paint (a fill's points, a stroke with its reach, text runs grown by a line's
    // height, an image's rectangle) in the group's user space. Content whose reach cannot be told (an
    // SVG image whose picture overflows its view box, numbers beyond the finite, a spent
    // MeasureBudget) gets a group as large as the clip.
    void DoBeginOpacity(float alpha) override;
    void DoEndOpacity() override;
    void DoClipPath(bool evenOdd) override;
    // Pushes a canvas mask with the image of href placed on the rectangle; an image that cannot be
    // loaded leaves what follows unmasked. DoEndMask without an open mask does nothing.
    void DoBeginMask(const std::string& href, float x, float y, float width, float height) override;
    void DoEndMask() override;
    void DoDrawText(const std::string& text, float x, float y, const TTovikSvgState& state) override;
    // The advance of text in the state's font with its letter spacing; 0 without a font.
    float DoMeasureTextRun(const std::string& text, const TTovikSvgState& state) override;
    void DoDrawImage(const std::string& href, float x, float y, float width, float height) override;
    // Frees the cached images (FreeImageCache).
    void DoClearImages() override;
    // Drops the document (and with it the cached images) and the recorded path; the font stays.
    void ClearDocument() override;

    // The canvas image of an href through the image cache: "data:" URIs are decoded (as SVG when
    // they look like SVG, else as a raster image), other hrefs go to the canvas's LoadImage. 0 when
    // it cannot be loaded; a failed "data:" href is not tried again until the cache is freed, any
    // other failed href is tried again at its next use. An image past ImageBudget is refused, before
    // it is decoded when its header tells its size, and is not tried again either.
    uint64_t LoadImageFromHref(const std::string& href);
    // Frees every cached image with the canvas and empties the cache.
    void FreeImageCache();

    // The colour of the first stop of the gradient that id resolves to; transparent black when it
    // resolves to none.
    TTovikWebColor ResolveGradientFirstColor(std::string_view id);

private:
    // Counters shared by every renderer of the thread, since an SVG image is drawn by the canvas
    // through the RenderToRect of the image's own renderer: the nesting of RenderToRect calls, the
    // nested renders under the outermost one, and the pattern content budget left.
    inline static thread_local int32_t g_renderNesting = 0;
    inline static thread_local int32_t g_nestedRenders = 0;
    inline static thread_local int32_t g_patternBudget = kPatternContentBudget;

    // Takes one unit of the pattern content budget; false when it is spent.
    static bool ChargePatternContent();
    // Whether the file that href names may be decoded within ImageBudget, by the size its header
    // declares; true for anything but a regular file, which the canvas judges itself.
    bool FileFitsImageBudget(const std::string& href) const;
    // Counts an image just loaded in ImageBudget and hands the budget on to an SVG image; past the
    // budget the image is freed and the answer is false.
    bool ChargeImage(uint64_t image);
    // The colour with its alpha multiplied by opacity, rounded (halves to even) within 0 to 255.
    static TTovikWebColor WithOpacity(TTovikWebColor color, float opacity);
    // How far a stroke of that width reaches beyond its path's box.
    static double StrokeReach(float width);

    // A measure of what an opacity group holds (see DoBeginOpacity): the transform from the current
    // user space to the group's, the transforms of the states saved since the measure began, and
    // the box of what was painted, in the group's user space.
    struct TMeasureMatrix {
        double A, B, C, D, E, F;
    };
    struct TMeasure {
        TMeasureMatrix Matrix{1, 0, 0, 1, 0, 0};
        std::vector<TMeasureMatrix> Saved;
        double Left = 0, Top = 0, Right = 0, Bottom = 0;
        bool Painted = false;
        bool Unknown = false; // something was painted whose reach cannot be told
    };
    TMeasure m_measure;
    // Draws content with Measuring set and gives the box it paints in, in the current user space;
    // false when it cannot be told. Every budget is as it was afterwards, but MeasureBudget.
    bool MeasureContent(const TTovikSvgContent& content, TTovikPosition& bounds);
    // Adds the box, in the current user space, to what the measure painted.
    void MeasureBox(double left, double top, double right, double bottom);
    // Adds what DoDrawImage paints of the image on the rectangle, without loading it.
    void MeasureImage(const std::string& href, float x, float y, float width, float height);
    // Whether href, not loaded yet, would load as an SVG picture rather than a raster image.
    static bool MayBeSvgImage(const std::string& href);
    // Adds what DoDrawText paints of the text at the baseline (x, y) in the current font.
    void MeasureText(const std::string& text, float x, float y, const TTovikSvgState& state, bool stroke);
    void UpdateBBox(float x, float y);
    void ResetBBox();
    // Sends the recorded path again to the canvas, so that a second paint can use it.
    void ReplayPath();
    // Sets the canvas's cap, join and dashes from the state.
    void ApplyStrokeStyle(const TTovikSvgState& state);
    // The body of DoFillAndStroke, without the opacity of a lone shape.
    void PaintPath(const TTovikSvgState& state);
    void RebuildAndFill(const TTovikSvgState& state);
    void RebuildAndStroke(const TTovikSvgState& state);
    void RebuildAndStrokeGradient(const TTovikSvgState& state);
    // Makes the font of the state unless the current one matches it.
    void EnsureFont(const TTovikSvgState& state);

    // Gradient and pattern paint.
    void FillWithGradient(const TTovikSvgState& state, TTovikFillRule rule);
    void StrokeWithGradient(const TTovikSvgState& state);
    // The gradient paint of both: fills the path with rule, or strokes it with the state's stroke,
    // with the gradient that FillRef or StrokeRef names and its opacity.
    void PaintWithGradient(const TTovikSvgState& state, bool stroke, TTovikFillRule rule);
    void SetupLinearGradientLayer(TTovikLinearGradientLayer& layer, const TTovikSvgGradient& g, TTovikPointF start,
                                  TTovikPointF end, float areaX, float areaY, float areaWidth, float areaHeight,
                                  float opacity);
    static void PopulateStops(TTovikGradientBase& layer, const TTovikSvgGradient& g, float opacity);
    // Fills the recorded path with the pattern of the state's fill: tiles its image, or renders its
    // content into one tile image or once per tile.
    void FillWithPattern(const TTovikSvgState& state, TTovikFillRule rule);
    struct TPatternFill;
    // Resolves the pattern, its content or image, the path's box and the tile; false when there is
    // nothing to paint.
    bool ResolvePatternFill(const TTovikSvgState& state, TPatternFill& fill);
    static void FindPatternTiles(TPatternFill& fill);
    void FillWithPatternImage(const TPatternFill& fill);
    void FillWithPatternContent(const TPatternFill& fill);
    // The content rendered once into a tile image sized by the current scale; 0 when the budget is
    // spent or the canvas cannot render a tile.
    uint64_t RenderPatternTileImage(const TPatternFill& fill);
    void ApplyPatternContentTransform(const TPatternFill& fill);
    void RenderPatternChildren(const TDOMElement* pattern);
};

// The bounding rectangle of the rectangle's four corners mapped by the inverse of m; the rectangle
// unchanged when m's determinant is below 1e-10 in magnitude.
void InvertPatternTransform(const TTovikMatrix& m, float& x, float& y, float& width, float& height);
