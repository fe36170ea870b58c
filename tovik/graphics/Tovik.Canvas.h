// The engine's only way to draw: the abstract canvas that box painting, text, images, form
// controls, the SVG renderer and the view all talk to, the off-screen surface it hands out, and the
// value types that cross it. The engine never touches a native graphics context; a platform
// implementation derives from TTovikCanvas and supplies the pure virtual operations, and the base
// class answers the others as documented at each one.
//
// Conventions of every operation: coordinates, sizes and line widths are CSS pixels with y growing
// downwards (the implementation maps them to device pixels with the canvas's Scale and the device's
// own scale). Fonts and images cross the interface as opaque 64-bit handles that only the
// implementation understands; 0 means none or failure, and whoever created a handle frees it.
// Pixel buffers that cross it are 32 bits per pixel, bytes blue, green, red, alpha, with
// premultiplied alpha, rows top-down, each row starting a stride of bytes after the previous one (the
// engine's own buffers use a stride of width * 4).
//
// Drawing happens only between BeginPaint and EndPaint, BeginOffscreen and EndOffscreen,
// BeginTileRender and EndTileRender, or BeginSurfaceDraw and EndSurfaceDraw. SaveState/RestoreState,
// PushOpacity/PopOpacity and PushMask/PopMask nest and are balanced by the caller; EndPaint drops
// whatever is still pushed. A path is built with BeginPath, MoveTo, LineTo, CurveTo and ClosePath and
// consumed by exactly one fill, stroke, clip or DiscardPath. A canvas is used by one thread at a
// time. Shared between threads are only the counter that numbers canvases and the cairo canvas's
// registry of installed web fonts (fontconfig keeps application fonts for the whole process), which
// holds a lock for every change.
#pragma once

#include "Platform.Stream.h"
#include "Tovik.Borders.h"
#include "Tovik.FontDescription.h"
#include "Tovik.GradientLayer.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TTovikAnimatedImage;
class TTovikSvgRendererBase;

// The CSS blend modes in the order of CSS Compositing and Blending (hard-light before soft-light);
// the values are the codes that the style and SVG layers store.
enum TTovikBlendMode : uint8_t {
    tbmNormal,
    tbmMultiply,
    tbmScreen,
    tbmOverlay,
    tbmDarken,
    tbmLighten,
    tbmColorDodge,
    tbmColorBurn,
    tbmHardLight,
    tbmSoftLight,
    tbmDifference,
    tbmExclusion,
    tbmHue,
    tbmSaturation,
    tbmColor,
    tbmLuminosity,
};

enum TTovikLineCap : uint8_t { tlcButt, tlcRound, tlcSquare };
// The miter limit of strokes unless a caller sets another.
inline constexpr float kTovikDefaultMiterLimit = 10;

enum TTovikLineJoin : uint8_t { tljMiter, tljRound, tljBevel };

// How path fills and path clips decide what is inside.
enum TTovikFillRule : uint8_t { tfrNonZero, tfrEvenOdd };

// Other layers store these codes (mix-blend-mode, stroke-linecap, stroke-linejoin, fill-rule), so
// the values are part of the interface.
static_assert(tbmNormal == 0 && tbmColorBurn == 7 && tbmHardLight == 8 && tbmSoftLight == 9 && tbmHue == 12 &&
              tbmLuminosity == 15);
static_assert(tlcButt == 0 && tlcSquare == 2 && tljMiter == 0 && tljBevel == 2);
static_assert(tfrNonZero == 0 && tfrEvenOdd == 1);

// One entry per line found by BreakTextLines: the byte offset in the UTF-8 text at which that line
// ends (the byte count from the start of the text to the end of the line).
using TTovikTextEnds = std::vector<int32_t>;

// An entry of the canvas's shared-font table: a font handle with its metrics.
struct TTovikSharedFont {
    uint64_t Font;
    TTovikFontMetrics Metrics;
};

// An off-screen bitmap made by TTovikCanvas::DoCreateSurface. The implementation sets the size and
// the stride (Width * 4); the pixels are premultiplied BGRA, rows top-down.
class TTovikSurface {
public:
    TTovikSurface() = default;
    TTovikSurface(const TTovikSurface&) = delete;
    TTovikSurface& operator=(const TTovikSurface&) = delete;
    virtual ~TTovikSurface() = default;

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;

    // The first byte of the bitmap.
    virtual void* Bits() = 0;
    // Draws the surface into the rectangle of a native device context: with copy the surface's
    // pixels replace the destination's, otherwise they are composited over it. Nothing happens when
    // width or height is below 1.
    virtual void DrawToDC(uint64_t dc, int32_t x, int32_t y, int32_t width, int32_t height, bool copy) = 0;
    // The native context and bitmap behind the surface, where the implementation has them.
    virtual uint64_t NativeDC() { return 0; }
    virtual uint64_t NativeHandle() { return 0; }
};

class TTovikCanvas {
public:
    // Numbers the canvas from the process-wide counter (the first canvas gets 1); Scale 1, butt caps,
    // miter joins, no dashes, an empty text-width cache and shared-font table.
    TTovikCanvas();
    TTovikCanvas(const TTovikCanvas&) = delete;
    TTovikCanvas& operator=(const TTovikCanvas&) = delete;
    // Drops the text-width cache and the shared-font table. It cannot free the shared fonts: by the
    // time it runs the implementation is gone and DoDeleteFont no longer reaches it, so every
    // implementation calls FreeSharedFonts in its own destructor.
    virtual ~TTovikCanvas() = default;

    // The advance width of the text in the font. Widths are cached per font and text, so a text
    // measured before costs no call into the implementation; a font's cache that holds 4,096 texts
    // is emptied before the next one is added (no eviction one by one).
    float MeasureText(std::string_view text, uint64_t font);
    // Drops the font's cached widths, then releases the font with DoDeleteFont (also when it was
    // never measured).
    void DeleteFont(uint64_t font);
    // Drops every cached width of every font.
    void ClearTextWidthCache();

    // Makes an off-screen surface of that pixel size; the caller owns it. The base makes none.
    virtual std::unique_ptr<TTovikSurface> DoCreateSurface(int32_t width, int32_t height) { return nullptr; }
    // The pixels of the current off-screen target (see BeginOffscreen), to be handed back with
    // UnlockOffscreenPixels. The base has none: null pixels, sizes 0, false.
    virtual bool LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride);
    virtual void UnlockOffscreenPixels(void* pixels) {}

    // Starts painting into a native device context (the paint handle of a control); the canvas's
    // Scale applies from here.
    virtual void BeginPaint(uint64_t dc) = 0;
    // Ends painting and drops every state still pushed.
    virtual void EndPaint() = 0;
    // Device pixels per unit of the context; the base answers 1.
    virtual float DCScale(uint64_t dc) { return 1.0f; }

    // Sends drawing into the surface at the scale until EndSurfaceDraw; false when the canvas
    // cannot (the base never can).
    virtual bool BeginSurfaceDraw(TTovikSurface& surface, float scale) { return false; }
    virtual void EndSurfaceDraw() {}
    // Fills the surface being drawn on with the colour.
    virtual void ClearSurface(const TTovikWebColor& color) {}
    // Draws the surface into the rectangle with the opacity (0 to 1).
    virtual void DrawSurface(TTovikSurface& surface, float x, float y, float width, float height, float opacity) {}

    // Pushes and pops the drawing state: clip, transformation and blend mode.
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    // Starts a group that is composited with the opacity when it is popped.
    virtual void PushOpacity(float opacity) {}
    // PushOpacity for drawing that stays inside bounds (in the current user space): the canvas may
    // make the group only as large as bounds within the clip, so that it costs what the drawing
    // covers rather than the whole target. What is drawn outside bounds may be lost. PopOpacity
    // ends it. The base calls PushOpacity.
    virtual void PushOpacityWithin(float opacity, const TTovikPosition& bounds) { PushOpacity(opacity); }
    virtual void PopOpacity() {}
    // Starts a group masked by the image (a handle) placed on the rectangle.
    virtual void PushMask(uint64_t mask, float x, float y, float width, float height) {}
    virtual void PopMask() {}
    // The blend mode of what follows; false when the mode is not supported (the base supports none).
    virtual bool SetBlendMode(TTovikBlendMode mode) { return false; }
    // Back to normal blending.
    virtual void ResetBlendMode() {}

    // The stroke style and dash pattern of later path strokes; the base stores them in LineCap,
    // LineJoin, Dashes (a copy) and DashOffset.
    virtual void SetPathStrokeStyle(TTovikLineCap cap, TTovikLineJoin join);
    // The miter limit of later path strokes (below 1, or not a number, gives 1); the base stores it
    // in MiterLimit.
    virtual void SetPathMiterLimit(float limit);
    virtual void SetPathDashStyle(std::span<const float> dashes, float offset);
    // No dashes: empties Dashes and sets DashOffset to 0.
    virtual void ClearPathDashStyle();

    // Intersects the clip with the rectangle rounded by the radii.
    virtual void SetClipRect(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) = 0;
    virtual void FillRect(float x, float y, float width, float height, const TTovikWebColor& color) = 0;
    virtual void FillRoundedRect(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                 const TTovikWebColor& color) = 0;
    // Fills the rectangle, rounded by the radii, with a gradient layer.
    virtual void FillLinearGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                    const TTovikLinearGradientLayer& layer) = 0;
    virtual void FillRadialGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                    const TTovikRadialGradientLayer& layer) = 0;
    virtual void FillConicGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                                   const TTovikConicGradientLayer& layer) = 0;
    // Draws the four borders of a box whose border box is drawPos. Callers pass whether the box is
    // the root element's; an implementation may ignore the flag.
    virtual void DrawBorders(const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) = 0;

    // Makes a font and fills its metrics; 0 when it cannot.
    virtual uint64_t CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) = 0;
    // Makes a font from the bytes of a font file; the base cannot (font 0, false).
    virtual bool InstallFontFromMemory(const void* data, int32_t size, uint64_t& font);
    // Releases a font made by InstallFontFromMemory.
    virtual void UninstallFont(uint64_t font) {}

    // Draws one line of text whose line box has its top-left corner at (x, y).
    virtual void DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                          float width, float height) = 0;
    // Breaks the text into lines no wider than maxWidth and gives where each line ends; false when
    // the implementation cannot (the base: ends emptied, false), and the caller breaks the text itself.
    virtual bool BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                                TTovikTextEnds& ends);
    // Draws one line with the given base direction; the base ignores the direction and draws it
    // with DrawSimpleText.
    virtual void DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                              bool rightToLeft);
    // Draws text positioned by its baseline; the base calls DrawText at (x, baselineY - ascent) with
    // width 1,000,000 and the metrics' height.
    virtual void DrawTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                    const TTovikWebColor& color, float x, float baselineY);
    // Outlines text positioned by its baseline; the base draws nothing.
    virtual void StrokeTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                                      const TTovikWebColor& color, float x, float baselineY, float lineWidth) {}
    // Typographic points to pixels.
    virtual float PtToPx(float pt) = 0;

    // Makes an image from a location the implementation understands (a file path); 0 on failure.
    virtual uint64_t LoadImage(std::string_view url) = 0;
    // Makes an image from premultiplied BGRA rows; the pixels are copied and the caller keeps its
    // buffer.
    virtual uint64_t LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) = 0;
    // Releases an image; 0 is ignored.
    virtual void FreeImage(uint64_t image) = 0;
    // The natural size; 0 by 0 for a handle the canvas does not know.
    virtual void GetImageSize(uint64_t image, float& width, float& height) = 0;
    // The intrinsic aspect ratio when the image has one (SVG images); the base: ratio 0, false.
    virtual bool GetImageAspectInfo(uint64_t image, float& ratio);
    // Draws the image scaled into the rectangle.
    virtual void DrawImage(uint64_t image, float x, float y, float width, float height) = 0;
    // Repeats the image, one tile at (x, y) of the tile size, over the area; tiles that straddle the
    // area's edges are drawn whole (the caller clips).
    // The base draws the tiles one by one with DrawImage over a grid extended to the left and up so
    // that its first tile covers the area's corner. Nothing is drawn for image 0 or a tile or area
    // size of 0 or less. When more than 4,096 tiles would be needed and the canvas can render tiles
    // (BeginTileRender), a block of up to 256 x 256 copies (at most 4,096 device pixels a side) is
    // rendered first and tiled in their place; when it cannot and more than 1,000,000 would be
    // needed, the tile is stretched so that about 1,000 cover each direction.
    virtual void FillTiledImage(uint64_t image, float x, float y, float tileWidth, float tileHeight, float areaX,
                                float areaY, float areaWidth, float areaHeight);
    // Decodes a still raster image (PNG, JPEG, GIF, BMP, TIFF, PNM or WebP) read from the stream
    // from its beginning and makes it with LoadImageFromPixels; 0 when it cannot.
    virtual uint64_t LoadImageFromStream(TStream& stream);
    // Decodes an image file with LoadImageFromStream; a file that cannot be opened raises the
    // stream's error (EStreamError).
    virtual uint64_t LoadWebPFile(std::string_view fileName);
    // Decodes an animated GIF, APNG or animated WebP (probed in that order) and makes one image per
    // frame with LoadImageFromPixels. The caller owns the result and the images of its frames. Null
    // for a null stream, data that is none of the three or does not decode, no frames, or a frame
    // whose image cannot be made (the images made before it are freed).
    std::unique_ptr<TTovikAnimatedImage> LoadAnimatedFromStream(TStream* stream);
    // Makes an image from SVG text; the base cannot (0).
    virtual uint64_t LoadSvgFromData(const void* data, int32_t size) { return 0; }
    // The SVG renderer behind an SVG image, owned by the image; the base knows none (null).
    virtual TTovikSvgRendererBase* ImageSvgRenderer(uint64_t image) { return nullptr; }

    // Sends drawing into a fresh transparent bitmap of that pixel size; false when the canvas
    // cannot (the base never can).
    virtual bool BeginTileRender(int32_t width, int32_t height) { return false; }
    // Ends BeginTileRender and turns the bitmap into a new image that the caller frees; 0 on failure
    // (the base always fails).
    virtual uint64_t EndTileRender() { return 0; }
    // The scale factors of the current transformation; the base answers 1 and 1.
    virtual void GetTransformScale(float& scaleX, float& scaleY);

    // Makes an off-screen bitmap of that pixel size filled with the background and draws into it
    // until EndOffscreen, which releases it.
    virtual void BeginOffscreen(int32_t width, int32_t height, const TTovikWebColor& background) = 0;
    virtual void EndOffscreen() = 0;
    // Write the off-screen pixels (LockOffscreenPixels) as PNG or BMP into the stream; nothing is
    // written when there are none. The pixels are unlocked again in every case.
    virtual void SaveAsPng(TStream& stream);
    virtual void SaveAsBmp(TStream& stream);
    // The same into a new file (an existing one is replaced), through the stream variants above; the
    // file is created, and left empty, also when there is nothing to write. A file that cannot be
    // created raises the stream's error (EStreamError).
    virtual void SaveAsPng(std::string_view fileName);
    virtual void SaveAsBmp(std::string_view fileName);

    // Write premultiplied BGRA rows (stride bytes apart) as a 32-bit bottom-up BMP file with the
    // 40-byte information header and the bytes as they are, or as an 8-bit RGBA PNG file with the
    // colours un-premultiplied. Nothing is written when pixels is null, width or height is below 1,
    // or stride is below width x 4.
    static void WriteBmpStream(TStream& stream, const void* pixels, int32_t width, int32_t height, int32_t stride);
    static void WritePngStream(TStream& stream, const void* pixels, int32_t width, int32_t height, int32_t stride);

    // Fills and strokes the ellipse inscribed in the rectangle.
    virtual void FillEllipse(float x, float y, float width, float height, const TTovikWebColor& color) = 0;
    virtual void DrawEllipse(float x, float y, float width, float height, const TTovikWebColor& color,
                             float lineWidth) = 0;
    virtual void DrawRect(float x, float y, float width, float height, const TTovikWebColor& color,
                          float lineWidth) = 0;
    // Strokes a segment, dotted or dashed by the border style.
    virtual void DrawLine(float x1, float y1, float x2, float y2, const TTovikWebColor& color, TTovikBorderStyle style,
                          float lineWidth) = 0;
    // Strokes an open polyline through the points, given as x, y pairs.
    virtual void StrokePolyline(std::span<const float> points, const TTovikWebColor& color, float lineWidth) = 0;

    // Path building; the base keeps no path, so these do nothing.
    virtual void BeginPath() {}
    virtual void MoveTo(float x, float y) {}
    virtual void LineTo(float x, float y) {}
    // A cubic Bezier segment: two control points, then the end point.
    virtual void CurveTo(float x1, float y1, float x2, float y2, float x3, float y3) {}
    virtual void ClosePath() {}
    // Path consumers: each uses up the path. Strokes use the stroke style and dashes set above.
    virtual void FillPath(const TTovikWebColor& color, TTovikFillRule rule) {}
    virtual void StrokePath(const TTovikWebColor& color, float lineWidth) {}
    // Fills first, then strokes.
    virtual void FillAndStrokePath(const TTovikWebColor& fillColor, const TTovikWebColor& strokeColor,
                                   TTovikFillRule rule, float lineWidth) {}
    // Drops the path without drawing; the base starts a new path (BeginPath).
    virtual void DiscardPath();
    // Intersects the clip with the path.
    virtual void ClipPath(TTovikFillRule rule) {}
    // Fill the path with a gradient layer. The base clips to the path (inside SaveState and
    // RestoreState) and fills a rectangle with the layer that covers the clip: the layer's own unit
    // square with a margin of one when the layer carries a transformation (applied first), otherwise
    // 2,000,000 pixels a side around the origin.
    virtual void FillPathLinearGradient(const TTovikLinearGradientLayer& layer, TTovikFillRule rule);
    virtual void FillPathRadialGradient(const TTovikRadialGradientLayer& layer, TTovikFillRule rule);
    // Stroke the path with a gradient layer; the base only discards the path (DiscardPath).
    virtual void StrokePathLinearGradient(const TTovikLinearGradientLayer& layer, float lineWidth);
    virtual void StrokePathRadialGradient(const TTovikRadialGradientLayer& layer, float lineWidth);

    // Multiplies the current transformation by the affine matrix (a, b, c, d, e, f in SVG order, as
    // TTovikMatrix).
    virtual void ConcatMatrix(float a, float b, float c, float d, float e, float f) {}
    // Whether ConcatMatrix takes effect; the base answers true.
    virtual bool SupportsTransform() { return true; }
    // The size in pixels and the scale of the view the canvas paints.
    virtual void SetViewSize(int32_t width, int32_t height, float scale) {}
    // The zoom that BeginPaint applies; the base stores it in Scale.
    virtual void SetScale(float scale) { Scale = scale; }

    // DrawText with width and height 1,000,000: text that is never cut by its line box.
    void DrawSimpleText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y);
    // FillRoundedRect with the same radius, horizontal and vertical, at all four corners.
    void FillRoundedRect(float x, float y, float width, float height, float radius, const TTovikWebColor& color);

protected:
    // Releases the font of every entry of the shared-font table with DeleteFont and empties the
    // table. Each implementation calls it from its destructor, while its DoDeleteFont still works.
    void FreeSharedFonts();

    // The advance width of the text in the font, measured by the implementation.
    virtual float DoMeasureText(std::string_view text, uint64_t font) = 0;
    // Releases a font made by CreateFont.
    virtual void DoDeleteFont(uint64_t font) = 0;

    // Set at construction, unique among the canvases of the process.
    int32_t InstanceId;
    float Scale = 1.0f;
    TTovikLineCap LineCap = tlcButt;
    TTovikLineJoin LineJoin = tljMiter;
    float MiterLimit = kTovikDefaultMiterLimit;
    std::vector<float> Dashes;
    float DashOffset = 0;
    // Fonts shared by name, filled by the implementation; the canvas owns the fonts in it.
    std::map<std::string, TTovikSharedFont, std::less<>> SharedFonts;

private:
    // Looks texts up by std::string_view without making a std::string.
    struct TTextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using TTextWidths = std::unordered_map<std::string, float, TTextHash, std::equal_to<>>;

    std::unordered_map<uint64_t, TTextWidths> m_textWidths;
};

// Saves the canvas state for the life of the guard and restores it on every way out of the scope,
// also when a canvas call raised, so that a paint's state stack stays balanced.
class TTovikCanvasStateGuard {
public:
    explicit TTovikCanvasStateGuard(TTovikCanvas& canvas) : m_canvas(canvas) { m_canvas.SaveState(); }
    ~TTovikCanvasStateGuard() { m_canvas.RestoreState(); }
    TTovikCanvasStateGuard(const TTovikCanvasStateGuard&) = delete;
    TTovikCanvasStateGuard& operator=(const TTovikCanvasStateGuard&) = delete;

private:
    TTovikCanvas& m_canvas;
};
