// The engine's host for a view: the one implementation of TTovikContainer. It stands between a
// document and a drawing canvas and hands every font, text measurement, image, style-sheet import
// and drawing call of the document and the layout to the canvas. It resolves URLs, keeps the
// decoded images and animations of the current document with a short memory of failed loads,
// installs web fonts from @font-face rules, caches imported style sheets, and answers the media
// features, the viewport and the host callbacks (links, clicks, caption, cursor). It never fetches
// by itself: every URL with a fetchable scheme goes through FetchUrlHandler. Main thread only.
#pragma once

#include "Tovik.Canvas.h"
#include "Tovik.Container.h"
#include "Tovik.FontFace.h"
#include "Tovik.ImageUtils.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// An encoded image registered under a "#" name, decoded on first use; the container owns the stream.
struct TTovikPendingImage {
    std::unique_ptr<TStream> Stream;
};

// An imported style sheet: its text and the base URL of its own relative URLs.
struct TTovikCssCacheEntry {
    std::string Text;
    std::string BaseUrl;
};

// What DetectImageType finds at the start of a stream.
enum TTovikStreamImageType : uint8_t { sitUnknown, sitPng, sitJpeg, sitBmp, sitGif, sitSvg, sitWebP };

class TTovikNativeContainer;

// Writes the bytes of the URL into the stream and sets success; the container creates, reads and
// frees the stream.
using TTovikFetchUrlEvent =
    std::function<void(TTovikNativeContainer& sender, std::string_view url, TStream& stream, bool& success)>;

// Seconds on the wall clock (any fixed origin); the failure memory of images measures with it.
using TTovikWallClock = std::function<double()>;

class TTovikNativeContainer : public TTovikContainer {
public:
    // Keeps the canvas (not owned; may be null, then nothing is loaded or measured).
    explicit TTovikNativeContainer(TTovikCanvas* canvas);
    ~TTovikNativeContainer() override;
    TTovikNativeContainer(const TTovikNativeContainer&) = delete;
    TTovikNativeContainer& operator=(const TTovikNativeContainer&) = delete;

    TTovikCanvas* TargetCanvas;
    // Still images by cache key; the handles belong to the container.
    std::map<std::string, uint64_t, std::less<>> ImageCache;
    // Decoded animations of two or more frames by cache key.
    std::map<std::string, std::unique_ptr<TTovikAnimatedImage>, std::less<>> AnimatedImages;
    // Encoded images under "#" names, decoded on first use.
    std::map<std::string, TTovikPendingImage, std::less<>> PendingImages;
    // Cache keys whose last load failed, with the wall-clock time of the failure.
    std::map<std::string, double, std::less<>> FailedImages;
    // Animations taken out of AnimatedImages while a cursor still played them.
    std::vector<std::unique_ptr<TTovikAnimatedImage>> RetiredAnimations;
    // Whether a frame cursor still plays the animation.
    std::function<bool(TTovikAnimatedImage* image)> AnimationInUseHandler;
    // Imported style sheets by resolved URL.
    std::map<std::string, TTovikCssCacheEntry, std::less<>> CssCache;
    std::string DocumentBaseUrl;
    float DefaultFontSize = 16;
    std::string DefaultFontName = "serif";
    float ViewportWidth = 1024;
    float ViewportHeight = 768;
    std::function<void(TTovikNativeContainer& sender, TTovikElement* element, std::string_view url)> AnchorClickHandler;
    std::function<bool(TTovikNativeContainer& sender, TTovikElement* element)> ElementClickHandler;
    TTovikFetchUrlEvent FetchUrlHandler;
    std::function<void(TTovikNativeContainer& sender, std::string_view key, TTovikAnimatedImage* image)>
        AnimationAddedHandler;
    std::function<TTovikAnimationCursorBase*(TTovikNativeContainer& sender, TTovikElement* owner,
                                             TTovikAnimatedImage* image)>
        AcquireCursorHandler;
    std::function<void(TTovikNativeContainer& sender, TTovikAnimationCursorBase* cursor)> ReleaseCursorHandler;
    std::function<TTovikAnimationCursorBase*(TTovikNativeContainer& sender, TTovikElement* owner,
                                             std::unique_ptr<TTovikSvgAnimTimeline> timeline)>
        AcquireTimedCursorHandler;
    std::function<void(TTovikNativeContainer& sender)> CaptionChangedHandler;
    // The system clipboard's plain text, which the view connects; without them copying keeps
    // nothing and pasting finds nothing.
    std::function<void(TTovikNativeContainer& sender, std::string_view text)> ClipboardSetHandler;
    std::function<std::string(TTovikNativeContainer& sender)> ClipboardGetHandler;
    std::string DocumentCaption;
    std::string CursorName;
    // The phase of the blinking caret; the view flips it.
    bool CaretVisible = false;
    // The media type code answered in the media features: 3, screen.
    uint8_t MediaType = 3;
    TTovikColorScheme PreferredScheme = tcsAuto;
    // Whether the system's window background is dark, asked for the media features when the
    // preferred scheme is tcsAuto. The GTK view control connects it; without it (tools, tests) the
    // answer is light.
    std::function<bool()> SystemPrefersDarkHandler;
    // The clock of the failure memory; the system's wall clock unless a test sets another.
    TTovikWallClock WallClock;
    // The budget of decoded pixels of the document's images, shared with the SVG pictures drawn in
    // it (inline svg elements, SVG images, an SVG document the view shows). An image past it shows
    // as missing (with its alt text); an animation stops at the frame that would pass it.
    // ReleaseDocumentImages starts the count again.
    TTovikImageBudget ImageBudget;

    // ---- URLs and images ----
    std::string ResolveUrl(std::string_view url, std::string_view base) const;
    // The URL itself for "#name", "@name" and "data:" URLs, else the resolved URL.
    std::string CacheKey(std::string_view url, std::string_view base) const;
    bool TryGetCachedHandle(std::string_view key, uint64_t& handle) const;
    // The image of the URL, loaded once and then kept; 0 when there is none. A failed URL is not
    // tried again for 5 seconds.
    uint64_t GetCachedImage(std::string_view url, std::string_view base);
    uint64_t DecodeStreamToHandle(TStream* stream, std::string_view key);
    // Counts the image just loaded under key against the budget; past the budget the image is
    // freed again and the answer is 0, else the handle. An SVG image's own images count in the
    // same budget.
    uint64_t ChargeImage(std::string_view key, uint64_t handle);
    // Decodes an animation; true when one of two or more frames went into AnimatedImages under
    // key. Otherwise handle may still hold the first frame as a still image.
    bool TryDecodeAnimated(TStream* stream, std::string_view key, uint64_t& handle);
    // The image in the program's raw-data block of that name; 0 when there is none.
    uint64_t LoadFromResource(std::string_view name);
    uint64_t ResolvePendingImage(std::string_view name);
    // Registers encoded image bytes under a "#" name; they are decoded on first use and survive
    // ReleaseDocumentImages. A name of fewer than two characters or without "#" is refused.
    bool AddPendingImage(std::string_view name, std::unique_ptr<TStream> stream);
    // Frees the frames' images through the canvas and empties the frame list.
    void FreeAnimation(TTovikAnimatedImage& image);
    void DropAnimation(std::string_view key);
    void PurgeRetiredAnimations(bool force);
    // Forgets the current document's images and failures; "#" entries and animations still played
    // by a cursor stay.
    void ReleaseDocumentImages();

    // ---- Fonts and style sheets ----
    // Installs the first truetype source of the entry that can be read, or marks the entry failed.
    void FetchAndInstallFontFace(TTovikFontFaceEntry& entry);
    // Rewrites the family list of the description to the installed families of the matching
    // @font-face entries, installing them on first use; true when a name was replaced.
    bool SubstituteWebFonts(TTovikFontDescription& description, TTovikFontFaceRegistry& faces);
    void ClearCssCache() { CssCache.clear(); }

    // ---- TTovikContainer ----
    uint64_t CreateFont(const TTovikFontDescription& description, TTovikDocument* document,
                        TTovikFontMetrics& metrics) override;
    void DeleteFont(uint64_t font) override;
    void UninstallFont(uint64_t font) override;
    float TextWidth(std::string_view text, uint64_t font) override;
    void DrawText(uint64_t hdc, std::string_view text, uint64_t font, const TTovikWebColor& color,
                  const TTovikPosition& pos) override;
    float PtToPx(float pt) override;
    float GetDefaultFontSize() override { return DefaultFontSize; }
    std::string GetDefaultFontName() override { return DefaultFontName; }
    void DrawListMarker(uint64_t hdc, const TTovikListMarker& marker) override;
    void LoadImage(std::string_view url, std::string_view baseUrl, bool redrawOnReady) override;
    void GetImageSize(std::string_view url, std::string_view baseUrl, TTovikSize& size) override;
    void GetImageInfo(std::string_view url, std::string_view baseUrl, TTovikSize& size, bool& hasRatio,
                      float& ratio) override;
    void DrawImage(uint64_t hdc, const TTovikBackgroundLayer& layer, std::string_view url, std::string_view baseUrl,
                   uint64_t frame, double seconds) override;
    TTovikAnimatedImage* GetAnimatedImage(std::string_view url, std::string_view baseUrl) override;
    TTovikAnimationCursorBase* AcquireAnimationCursor(TTovikElement* owner, TTovikAnimatedImage* image) override;
    void ReleaseAnimationCursor(TTovikAnimationCursorBase* cursor) override;
    TTovikAnimationCursorBase* AcquireTimedAnimationCursor(TTovikElement* owner,
                                                           std::unique_ptr<TTovikSvgAnimTimeline> timeline) override;
    std::unique_ptr<TTovikSvgAnimTimeline> CreateSvgAnimationTimeline(std::string_view url,
                                                                      std::string_view baseUrl) override;
    void DrawSolidFill(uint64_t hdc, const TTovikBackgroundLayer& layer, const TTovikWebColor& color) override;
    void DrawLinearGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikLinearGradientLayer& gradient) override;
    void DrawRadialGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                            const TTovikRadialGradientLayer& gradient) override;
    void DrawConicGradient(uint64_t hdc, const TTovikBackgroundLayer& layer,
                           const TTovikConicGradientLayer& gradient) override;
    void DrawBorders(uint64_t hdc, const TTovikBorders& borders, const TTovikPosition& drawPos, bool root) override;
    void SetCaption(std::string_view caption) override;
    void SetBaseUrl(std::string_view url) override { DocumentBaseUrl = url; }
    void Link(TTovikDocument*, TTovikElement*) override {}
    void OnAnchorClick(std::string_view url, TTovikElement* anchor) override;
    bool OnElementClick(TTovikElement* element) override;
    void OnMouseEvent(TTovikElement*, TTovikMouseEvent) override {}
    void SetCursor(std::string_view cursor) override { CursorName = cursor; }
    void TransformText(std::string& text, TTovikTextTransform transform) override;
    void ImportCss(std::string& text, std::string_view url, std::string& baseUrl) override;
    void PushOpacity(float opacity) override;
    void PopOpacity() override;
    void SetClip(const TTovikPosition& rect, const TTovikBorderRadiuses& radii) override;
    void DelClip() override;
    void SaveState() override;
    void RestoreState() override;
    void ConcatMatrix(const TTovikMatrix& matrix) override;
    bool SupportsTransform() override;
    void GetViewport(TTovikPosition& viewport) override;
    void GetMediaFeatures(TTovikMediaFeatures& features) override;
    void GetLanguage(std::string& language, std::string& culture) override;
    std::unique_ptr<TTovikElement> CreateElement(std::string_view, const TTovikAttributeMap*,
                                                 TTovikDocument*) override {
        return nullptr;
    }
    void DrawHighlight(uint64_t hdc, const TTovikPosition& rect, const TTovikWebColor& color) override;
    void DrawLine(uint64_t hdc, const TTovikWebColor& color, uint8_t style, float x1, float y1, float x2, float y2,
                  float lineWidth) override;
    // TargetCanvas.
    TTovikCanvas* NativeCanvas() override { return TargetCanvas; }
    // ImageBudget.
    TTovikImageBudget* NativeImageBudget() override { return &ImageBudget; }
    // Through ClipboardSetHandler and ClipboardGetHandler.
    void SetClipboardText(std::string_view text) override;
    std::string GetClipboardText() override;
    // CaretVisible.
    bool IsCaretVisible() const override { return CaretVisible; }

private:
    double Now() const;
    // Asks the fetch handler for the URL's bytes; null when there is no handler, it refuses or it
    // delivers nothing.
    std::unique_ptr<TStream> Fetch(std::string_view url);
    uint64_t LoadFile(std::string_view path, std::string_view key);
    template <typename TGradient>
    void FillGradientLayer(const TTovikBackgroundLayer& layer, const TGradient& gradient,
                           void (TTovikCanvas::*fill)(float, float, float, float, const TTovikBorderRadiuses&,
                                                      const TGradient&));
};

// What the first bytes of the stream are; the stream's position is kept.
TTovikStreamImageType DetectImageType(TStream& stream);
// The text begins with "http://" or "https://" and is longer than seven characters.
bool IsHttpUrl(std::string_view text);
// The URL has a scheme of at least two characters other than "data" (a drive letter is none).
bool HasFetchableScheme(std::string_view url);
// "%" and two hexadecimal digits become the byte they spell; every other byte stays.
std::string PercentDecode(std::string_view text);
