// Hosts for tests of the document and layout layers, so that positions and sizes compute by hand.
//
// TFakeContainer has fixed metrics: a font's metrics follow from its size as in the recording
// canvas (FixedFontMetrics: every byte of text half the size wide), the default font is 16 px
// "serif", the screen and the viewport are 800 x 600 CSS pixels, imported style sheets and image
// sizes come from maps the test fills, and clicks and what the document tells its host are kept for
// the test to read. It draws nothing.
//
// TRecordingContainer draws by writing one line per drawing call into Calls, in the notation of
// the recording canvas ("DrawText(1, \"ab\", 2, #000000FF, [0 0 16 16])").
//
// TCanvasContainer hands the form controls a canvas, as the view's container does: fonts are made
// and measured on it, the controls and background colours draw on it, and the clipboard is a string the test fills and
// reads.
#pragma once

#include "Tovik.Canvas.h"
#include "Tovik.Container.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFakeContainer : public TTovikContainer {
public:
    static constexpr float kDefaultFontSize = 16;
    static constexpr float kScreenWidth = 800;
    static constexpr float kScreenHeight = 600;

    // Style-sheet texts by URL; an imported sheet's base URL becomes its URL. A URL asked for with a
    // base URL is looked up as the path it names beside the base, as image sizes are.
    std::map<std::string, std::string, std::less<>> Sheets;
    // Image sizes by URL; other images are not available (0 x 0). A URL asked for with a base URL is
    // looked up as the path it names beside the base ("../b.png" with "/a/c.css": "/b.png").
    std::map<std::string, TTovikSize, std::less<>> ImageSizes;
    // The elements whose click the host handles.
    std::set<const TTovikElement*> HandledClicks;

    // What the document told its host, in order.
    std::vector<const TTovikElement*> ElementClicks;
    std::vector<std::string> AnchorClicks;
    std::string Caption;
    std::string BaseUrl;
    std::string Cursor;
    // The pointer's enter and leave reports, in order.
    std::vector<std::pair<const TTovikElement*, TTovikMouseEvent>> MouseEvents;
    // How often text was measured, image sizes asked for and style sheets imported.
    int TextWidthCalls = 0;
    int ImageSizeCalls = 0;
    int ImportCssCalls = 0;
    // When set, the image-size question after this many throws, so that a layout running away
    // stops at once instead of running until the test times out.
    int ImageSizeCallLimit = 0;

    // The fonts alive.
    std::size_t FontCount() const { return m_fonts.size(); }

    uint64_t CreateFont(const TTovikFontDescription& description, TTovikDocument* document,
                        TTovikFontMetrics& metrics) override;
    void DeleteFont(uint64_t font) override;
    float TextWidth(std::string_view text, uint64_t font) override;
    void DrawText(uint64_t hdc, std::string_view text, uint64_t font, const TTovikWebColor& color,
                  const TTovikPosition& pos) override {}
    float PtToPx(float pt) override { return pt * 96 / 72; }
    float GetDefaultFontSize() override { return kDefaultFontSize; }
    std::string GetDefaultFontName() override { return "serif"; }
    void DrawListMarker(uint64_t hdc, const TTovikListMarker& marker) override {}
    void LoadImage(std::string_view url, std::string_view baseUrl, bool redrawOnReady) override {}
    void GetImageSize(std::string_view url, std::string_view baseUrl, TTovikSize& size) override;
    void DrawImage(uint64_t hdc, const TTovikBackgroundLayer& layer, std::string_view url, std::string_view baseUrl,
                   uint64_t frame, double seconds) override {}
    void DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) override {}
    void DrawLinearGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikLinearGradientLayer& gradient) override {}
    void DrawRadialGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikRadialGradientLayer& gradient) override {}
    void DrawConicGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                           const TTovikConicGradientLayer& gradient) override {}
    void DrawBorders(uint64_t hdc, const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) override {}
    void SetCaption(std::string_view caption) override { Caption = caption; }
    void SetBaseUrl(std::string_view url) override { BaseUrl = url; }
    void Link(TTovikDocument* document, TTovikElement* link) override {}
    void OnAnchorClick(std::string_view url, TTovikElement* anchor) override { AnchorClicks.emplace_back(url); }
    bool OnElementClick(TTovikElement* element) override;
    void OnMouseEvent(TTovikElement* element, TTovikMouseEvent event) override {
        MouseEvents.emplace_back(element, event);
    }
    void SetCursor(std::string_view cursor) override { Cursor = cursor; }
    // ASCII letters only.
    void TransformText(std::string& text, TTovikTextTransform transform) override;
    void ImportCss(std::string& text, std::string_view url, std::string& baseUrl) override;
    void SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) override {}
    void DelClip() override {}
    void SaveState() override {}
    void RestoreState() override {}
    void ConcatMatrix(const TTovikMatrix& matrix) override {}
    bool SupportsTransform() override { return true; }
    void GetViewport(TTovikPosition& viewport) override { viewport = {0, 0, kScreenWidth, kScreenHeight}; }
    // A colour screen of 800 x 600 at 96 dots per inch, light.
    void GetMediaFeatures(TTovikMediaFeatures& features) override;
    void GetLanguage(std::string& language, std::string& culture) override;
    std::unique_ptr<TTovikElement> CreateElement(std::string_view tagName, const TTovikAttributeMap* attributes,
                                                 TTovikDocument* document) override {
        return nullptr;
    }

private:
    std::map<uint64_t, TTovikFontMetrics> m_fonts;
    uint64_t m_nextFont = 1;
};

// A fake host whose media width a test sets, to change which media queries hold.
class TWidthContainer : public TFakeContainer {
public:
    float Width = kScreenWidth;
    void GetMediaFeatures(TTovikMediaFeatures& features) override {
        TFakeContainer::GetMediaFeatures(features);
        features.Width = Width;
    }
};

class TRecordingContainer : public TFakeContainer {
public:
    std::vector<std::string> Calls;

    void DrawText(uint64_t hdc, std::string_view text, uint64_t font, const TTovikWebColor& color,
                  const TTovikPosition& pos) override;
    void DrawListMarker(uint64_t hdc, const TTovikListMarker& marker) override;
    void DrawImage(uint64_t hdc, const TTovikBackgroundLayer& layer, std::string_view url, std::string_view baseUrl,
                   uint64_t frame, double seconds) override;
    void DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) override;
    void DrawLinearGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikLinearGradientLayer& gradient) override;
    void DrawRadialGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikRadialGradientLayer& gradient) override;
    void DrawConicGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                           const TTovikConicGradientLayer& gradient) override;
    void DrawBorders(uint64_t hdc, const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) override;
    void PushOpacity(float opacity) override;
    void PopOpacity() override;
    void SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) override;
    void DelClip() override;
    void SaveState() override;
    void RestoreState() override;
    void ConcatMatrix(const TTovikMatrix& matrix) override;
    void DrawHighlight(uint64_t hdc, const TTovikPosition& rect, const TTovikWebColor& color) override;
    void DrawLine(uint64_t hdc, const TTovikWebColor& color, uint8_t style, float x1, float y1, float x2, float y2,
                  float lineWidth) override;
};

class TCanvasContainer : public TFakeContainer {
public:
    explicit TCanvasContainer(TTovikCanvas& canvas) : m_canvas(canvas) {}

    std::string Clipboard;
    // Whether the caret's blink shows it now.
    bool CaretVisible = false;

    uint64_t CreateFont(const TTovikFontDescription& description, TTovikDocument* document,
                        TTovikFontMetrics& metrics) override {
        return m_canvas.CreateFont(description, metrics);
    }
    void DeleteFont(uint64_t font) override { m_canvas.DeleteFont(font); }
    float TextWidth(std::string_view text, uint64_t font) override { return m_canvas.MeasureText(text, font); }
    // A background colour fills the layer's border box on the canvas, clipped to its clip box.
    void DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) override;
    TTovikCanvas* NativeCanvas() override { return &m_canvas; }
    void SetClipboardText(std::string_view text) override { Clipboard = text; }
    std::string GetClipboardText() override { return Clipboard; }
    bool IsCaretVisible() const override { return CaretVisible; }

private:
    TTovikCanvas& m_canvas;
};
