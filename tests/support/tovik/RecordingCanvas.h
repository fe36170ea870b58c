// A canvas for tests of every layer that draws: it paints no pixels but writes one line of text
// per call into Calls, in the order of the calls, so that a test compares what was drawn as text
// ("FillRect(0, 0, 10, 20, #FF0000FF)"). Numbers are written in their shortest fixed form, colours
// as "#" with their hexadecimal text, texts in double quotes, records in brackets.
//
// Beyond recording it keeps what a caller reads back: fonts get handles and metrics derived from
// their size (ascent 0.8, descent 0.2 and height 1 times the size; every byte of text as wide as
// half the size), images made from pixels keep a copy of them, and surfaces own a zeroed bitmap.
// Operations whose base class answers on its own record the call and then run the base, so that
// a test still sees what the base does (DiscardPath starts a new path). An image loaded by URL
// fails with 0. Tiled images, path fills with a gradient, images and animations from streams and
// the PNG and BMP export are not overridden: the base's bodies run and record the calls they make.
// BeginOffscreen makes a bitmap filled with the background, which LockOffscreenPixels hands out
// until EndOffscreen.
#pragma once

#include "Tovik.Canvas.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TRecordingSurface : public TTovikSurface {
public:
    // A zeroed bitmap of that size, stride width * 4 (no bitmap and sizes kept when the size is not
    // positive or too large).
    TRecordingSurface(int32_t width, int32_t height);

    // The DrawToDC calls.
    std::vector<std::string> Calls;

    void* Bits() override { return m_pixels.data(); }
    void DrawToDC(uint64_t dc, int32_t x, int32_t y, int32_t width, int32_t height, bool copy) override;

private:
    std::vector<uint8_t> m_pixels;
};

class TRecordingCanvas : public TTovikCanvas {
public:
    ~TRecordingCanvas() override { FreeSharedFonts(); }

    std::vector<std::string> Calls;
    // The off-screen bitmap between BeginOffscreen and EndOffscreen (premultiplied BGRA, rows of
    // width * 4 bytes, top-down); tests may paint into it.
    std::vector<uint8_t> OffscreenPixels;

    // The base class's state, readable by tests.
    using TTovikCanvas::Dashes;
    using TTovikCanvas::DashOffset;
    using TTovikCanvas::InstanceId;
    using TTovikCanvas::LineCap;
    using TTovikCanvas::LineJoin;
    using TTovikCanvas::Scale;
    using TTovikCanvas::SharedFonts;
    // The one-radius rounded rectangle beside the override below.
    using TTovikCanvas::FillRoundedRect;

    // The bytes of an image made from pixels (rows of width * 4 bytes, top-down); null for a handle
    // the canvas does not know.
    const std::vector<uint8_t>* ImagePixels(uint64_t image) const;
    // How many fonts and images are alive.
    std::size_t FontCount() const { return m_fonts.size(); }
    std::size_t ImageCount() const { return m_images.size(); }

    float DoMeasureText(std::string_view text, uint64_t font) override;
    void DoDeleteFont(uint64_t font) override;
    std::unique_ptr<TTovikSurface> DoCreateSurface(int32_t width, int32_t height) override;
    bool LockOffscreenPixels(void*& pixels, int32_t& width, int32_t& height, int32_t& stride) override;
    void UnlockOffscreenPixels(void* pixels) override;
    void BeginPaint(uint64_t dc) override;
    void EndPaint() override;
    float DCScale(uint64_t dc) override;
    bool BeginSurfaceDraw(TTovikSurface& surface, float scale) override;
    void EndSurfaceDraw() override;
    void ClearSurface(const TTovikWebColor& color) override;
    void DrawSurface(TTovikSurface& surface, float x, float y, float width, float height, float opacity) override;
    void SaveState() override;
    void RestoreState() override;
    void PushOpacity(float opacity) override;
    void PushOpacityWithin(float opacity, const TTovikPosition& bounds) override;
    void PopOpacity() override;
    void PushMask(uint64_t mask, float x, float y, float width, float height) override;
    void PopMask() override;
    bool SetBlendMode(TTovikBlendMode mode) override;
    void ResetBlendMode() override;
    void SetPathStrokeStyle(TTovikLineCap cap, TTovikLineJoin join) override;
    void SetPathDashStyle(std::span<const float> dashes, float offset) override;
    void ClearPathDashStyle() override;
    void SetClipRect(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) override;
    void FillRect(float x, float y, float width, float height, const TTovikWebColor& color) override;
    void FillRoundedRect(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                         const TTovikWebColor& color) override;
    void FillLinearGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                            const TTovikLinearGradientLayer& layer) override;
    void FillRadialGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                            const TTovikRadialGradientLayer& layer) override;
    void FillConicGradient(float x, float y, float width, float height, const TTovikBorderRadiuses& radii,
                           const TTovikConicGradientLayer& layer) override;
    void DrawBorders(const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) override;
    uint64_t CreateFont(const TTovikFontDescription& descr, TTovikFontMetrics& metrics) override;
    bool InstallFontFromMemory(const void* data, int32_t size, uint64_t& font) override;
    void UninstallFont(uint64_t font) override;
    void DrawText(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y, float width,
                  float height) override;
    bool BreakTextLines(std::string_view text, uint64_t font, float maxWidth, bool rightToLeft,
                        TTovikTextEnds& ends) override;
    void DrawTextLine(std::string_view text, uint64_t font, const TTovikWebColor& color, float x, float y,
                      bool rightToLeft) override;
    void DrawTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                            const TTovikWebColor& color, float x, float baselineY) override;
    void StrokeTextAtBaseline(std::string_view text, uint64_t font, const TTovikFontMetrics& metrics,
                              const TTovikWebColor& color, float x, float baselineY, float lineWidth) override;
    float PtToPx(float pt) override;
    uint64_t LoadImage(std::string_view url) override;
    uint64_t LoadImageFromPixels(int32_t width, int32_t height, const void* pixels, int32_t stride) override;
    void FreeImage(uint64_t image) override;
    void GetImageSize(uint64_t image, float& width, float& height) override;
    bool GetImageAspectInfo(uint64_t image, float& ratio) override;
    void DrawImage(uint64_t image, float x, float y, float width, float height) override;
    uint64_t LoadSvgFromData(const void* data, int32_t size) override;
    TTovikSvgRendererBase* ImageSvgRenderer(uint64_t image) override;
    bool BeginTileRender(int32_t width, int32_t height) override;
    uint64_t EndTileRender() override;
    void GetTransformScale(float& scaleX, float& scaleY) override;
    void BeginOffscreen(int32_t width, int32_t height, const TTovikWebColor& background) override;
    void EndOffscreen() override;
    void FillEllipse(float x, float y, float width, float height, const TTovikWebColor& color) override;
    void DrawEllipse(float x, float y, float width, float height, const TTovikWebColor& color,
                     float lineWidth) override;
    void DrawRect(float x, float y, float width, float height, const TTovikWebColor& color, float lineWidth) override;
    void DrawLine(float x1, float y1, float x2, float y2, const TTovikWebColor& color, TTovikBorderStyle style,
                  float lineWidth) override;
    void StrokePolyline(std::span<const float> points, const TTovikWebColor& color, float lineWidth) override;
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
    void ConcatMatrix(float a, float b, float c, float d, float e, float f) override;
    bool SupportsTransform() override;
    void SetViewSize(int32_t width, int32_t height, float scale) override;
    void SetScale(float scale) override;

private:
    struct TImage {
        int32_t Width;
        int32_t Height;
        std::vector<uint8_t> Pixels;
    };

    template <typename... Args>
    void Record(std::string_view name, const Args&... args);

    std::map<uint64_t, TTovikFontMetrics> m_fonts;
    std::map<uint64_t, TImage> m_images;
    uint64_t m_nextHandle = 1; // fonts and images share one numbering
    int32_t m_offscreenWidth = 0;
    int32_t m_offscreenHeight = 0;
};
