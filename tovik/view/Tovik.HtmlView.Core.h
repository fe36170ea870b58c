// The toolkit-free heart of the HTML view. TTovikHtmlViewCore keeps the source text, builds a
// document from it (or, for SVG text, an SVG image without a document), owns the native container
// that serves the document, paints through the drawing canvas, and drives scrolling, zoom, the
// overlay scroll bar, selection, focus, keys, links and animation timers. It never touches a window:
// what it needs from the control that hosts it comes through the Host* callbacks, its timers come
// from the timer factory and its time from the tick clock given at construction, and what the
// application may want to hear leaves through the On* events. The hosting control forwards its
// paint, resize, visibility, pointer and keyboard traffic to the Handle* entry points.
//
// Units: the host speaks device units (its client pixels); the document speaks CSS pixels. The
// effective scale (Zoom x HostGetScaleFactor) converts between them. View coordinates are CSS
// pixels from the view's top-left corner; document coordinates are view coordinates plus ScrollY
// on the vertical axis (the page never scrolls sideways).
//
// Main thread only. Every entry point that may run document code counts itself in DispatchDepth,
// so that a handler which replaces the document meanwhile does not free objects still on the stack.
#pragma once

#include "Platform.Lcl.h"
#include "Tovik.Element.h"
#include "Tovik.Types.h"
#include "Tovik.WebColor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;
class TTovikAnimatedImage;
class TTovikAnimationCursorBase;
class TTovikCanvas;
class TTovikDocument;
class TTovikNativeContainer;
class TTovikSvgAnimTimeline;
class TTovikSvgCanvasRenderer;

// Pointer shapes that the view asks its control to show.
enum TTovikCursorKind : uint8_t { tckDefault, tckPointer, tckText, tckCrosshair, tckMove };

// The events of the view. sender is the core's Sender: the hosting control.
using TTovikNotifyEvent = std::function<void(void* sender)>;
// A link was activated (not an in-page "#name" jump, which the view handles itself).
using TTovikAnchorClickEvent = std::function<void(void* sender, TTovikElement* element, std::string_view url)>;
// An element was clicked; true when the application handled the click.
using TTovikElementClickEvent = std::function<bool(void* sender, TTovikElement* element)>;
// Writes the bytes of the URL into the stream and sets success.
using TTovikViewFetchUrlEvent = std::function<void(void* sender, std::string_view url, TStream& stream, bool& success)>;

// The overlay scroll bar's look, owned by the view. Lengths in CSS pixels.
class TTovikScrollbarSettings {
public:
    int32_t Thickness = 4;     // width of the thumb and track
    int32_t Margin = 2;        // gap to the view's right, top and bottom edges
    int32_t MinThumbSize = 16; // smallest thumb length
    TTovikWebColor ThumbColor = TTovikWebColor::Create(128, 128, 128, 160); // thumb colour
    TTovikWebColor TrackColor = TTovikWebColor::Transparent();              // track colour; alpha 0 draws no track
    uint8_t Mode = 2;               // 0 always drawn, 1 never, 2 fading overlay, other always
    std::function<void()> OnChange; // a repaint request after a change; the view's Invalidate
};

// value rounded to the nearest whole number, halves to even, and kept inside int32; NaN gives 0.
// The view turns device and CSS coordinates into whole pixels with it.
int32_t TovikRoundToInt(double value);

class TTovikHtmlViewCore {
public:
    // Keeps the canvas (not owned; may be null, then nothing is built and the view stays empty).
    // Timers come from timers (plain, never-firing ones when it is empty); the tick clock is clock
    // (TovikTickMs when empty).
    explicit TTovikHtmlViewCore(TTovikCanvas* canvas, TTimerFactory timers = {}, TTickClock clock = {});
    ~TTovikHtmlViewCore();
    TTovikHtmlViewCore(const TTovikHtmlViewCore&) = delete;
    TTovikHtmlViewCore& operator=(const TTovikHtmlViewCore&) = delete;

    // ---- Host callbacks: filled by the hosting control right after construction ----
    // Each may stay empty unless said otherwise. Rectangles and sizes are device units.
    std::function<void()> HostInvalidate;                               // repaint the whole view
    std::function<void(const TTovikPosition& rect)> HostInvalidateRect; // repaint a part of the view
    std::function<void(TTovikCursorKind kind)> HostSetCursor;           // show a pointer shape
    std::function<void()> HostSetFocus;                                 // take the keyboard focus
    std::function<float()> HostGetViewWidth;                            // client width; must be set
    std::function<float()> HostGetViewHeight;                           // client height; must be set
    std::function<float()> HostGetScaleFactor;                          // device units per CSS pixel at zoom 1
    std::function<TTovikWebColor()> HostGetBackgroundColor;             // colour to clear with; must be set
    std::function<void(std::string_view text)> HostCopyToClipboard;     // put text on the clipboard
    std::function<std::string()> HostGetClipboardText;                  // the clipboard's text, "" when none
    std::function<bool()> HostIsFocused;                                // the view has the focus
    std::function<void()> HostResetCaret;                               // restart the caret blink period
    std::function<void()> HostUpdateIme;                                // move the input method to the caret

    // ---- Events ----
    void* Sender = nullptr; // the hosting control, handed to every event
    TTovikAnchorClickEvent OnAnchorClick;
    TTovikElementClickEvent OnElementClick;
    TTovikViewFetchUrlEvent OnFetchUrl;
    TTovikNotifyEvent OnBeforeParse; // before each HTML document is parsed
    TTovikNotifyEvent OnAfterParse;  // after each HTML document is parsed
    TTovikNotifyEvent OnBeforePaint;
    TTovikNotifyEvent OnAfterPaint;
    TTovikNotifyEvent OnScrollChanged; // ScrollY changed, or a layout changed DocumentHeight

    // ---- State ----
    std::unique_ptr<TTovikDocument> Document;             // null when none
    std::unique_ptr<TTovikSvgCanvasRenderer> SvgRenderer; // set instead of Document for an SVG source
    TTovikAnimationCursorBase* SvgCursor = nullptr;       // the animated SVG source's cursor; in AnimationCursors
    float SvgWidth = 0;
    float SvgHeight = 0;
    std::unique_ptr<TTovikNativeContainer> Container;
    TTovikCanvas* Canvas; // not owned
    std::vector<std::string> Source;
    std::string BaseUrl;
    std::string UserCss;
    bool NeedsLayout = true;
    float ScrollY = 0;
    float DocumentHeight = 0;
    double Zoom = 1.0;
    std::vector<TTovikPosition> RedrawBoxes; // scratch list for the document's pointer handlers
    TTovikScrollbarSettings ScrollbarSettings;
    bool Selecting = false;
    bool WordSelecting = false;
    bool ThumbDragging = false;
    float ThumbGrabOffset = 0;
    std::unique_ptr<TTimer> AutoScrollTimer;
    float AutoScrollSpeed = 0;
    int32_t AutoScrollStep = 20;
    int32_t AutoScrollAccel = 0;
    int32_t AutoScrollZone = 10;
    int32_t AccelThreshold = 3;
    int32_t MaxAccel = 3;
    int32_t LastDragX = 0;
    int32_t LastDragY = 0;
    uint64_t LastAnchorJumpMs = 0;
    int32_t DispatchDepth = 0;
    // Documents and SVG renderers replaced while a handler was running; freed when the last one returns.
    std::vector<std::unique_ptr<TTovikDocument>> RetiredDocuments;
    std::vector<std::unique_ptr<TTovikSvgCanvasRenderer>> RetiredSvgRenderers;
    bool PressMaySelect = false;
    int32_t LastViewWidth = -1;
    int32_t LastViewHeight = -1;
    double LastScale = 0;
    int32_t Generation = 0;
    float ScrollbarOpacity = 0;
    bool ScrollbarHovered = false;
    std::unique_ptr<TTimer> ScrollbarFadeTimer;
    std::unique_ptr<TTimer> AnimationTimer;
    std::vector<std::unique_ptr<TTovikAnimationCursorBase>> AnimationCursors;
    TTickClock Clock;

    // ---- Documents ----
    // Loads html with its base URL and rebuilds, even when the text is the same. Raises
    // ETovikBinaryContent for binary text, and ETovikPageTooLarge for a page that would make more
    // elements, or take more memory, than a page may (the view then stays empty).
    void LoadFromString(std::string_view html, std::string_view baseUrl);
    // The source as lines (joined with "\n"), and setting them (a rebuild).
    std::string SourceText() const;
    void SetLines(const std::vector<std::string>& lines);
    // Rebuild only when the value changes.
    void SetBaseUrl(std::string_view url);
    void SetUserCss(std::string_view css);
    TTovikColorScheme GetColorScheme() const;
    void SetColorScheme(TTovikColorScheme scheme);
    TTovikClickTrigger GetClickTrigger() const;
    void SetClickTrigger(TTovikClickTrigger trigger);
    // The host finished loading its properties: builds the document when there is source text.
    void HandleLoaded();
    void RebuildDocument();
    void ReleaseDocument();
    void LeaveDispatch();

    // ---- Painting, resizing, invalidation ----
    // Paints on the native paint handle dc (handed to the canvas's BeginPaint) the area paintRect,
    // in device units.
    void HandlePaint(uint64_t dc, const TTovikPosition& paintRect);
    // After every size change of the host.
    void HandleResize();
    // Styles the document again when a media query now answers differently or its styles read a
    // viewport size that changed; lays it out again at the next paint in every case.
    void RecheckMedia();
    void Invalidate();
    // rect in document coordinates.
    void InvalidateRect(const TTovikPosition& rect);
    // rect in view coordinates (CSS pixels).
    void InvalidateScreenRect(const TTovikPosition& rect);
    double GetEffectiveScale() const;
    // The element's box in document coordinates; zeros without a render item.
    TTovikPosition ElementDocBounds(TTovikElement* element) const;
    // The view size in CSS pixels (host size / effective scale, not rounded).
    float ViewWidth() const;
    float ViewHeight() const;

    // ---- Pointer, keys and links ----
    // Positions in device units of the host's client area.
    void HandleMouseDown(bool isLeft, bool isDouble, int32_t x, int32_t y);
    void HandleMouseMove(int32_t x, int32_t y);
    void HandleMouseUp(bool isLeft, int32_t x, int32_t y);
    void HandleMouseLeave();
    // delta: 120 a notch, positive towards the top; zoomModifier: Ctrl held. True when used.
    bool HandleMouseWheel(int32_t delta, bool zoomModifier, int32_t x, int32_t y);
    // key: a virtual key code (VK_*); command: the Command key (Ctrl here) held. True when used.
    bool HandleKeyDown(TVirtualKey key, TTovikShiftState shift, bool command);
    // Typed or input-method text; true when a focused control took it.
    bool HandleCharInput(std::string_view text);
    // The host's caret timer (530 ms).
    void HandleCaretTimer();
    void ResetCaret();
    void UpdateCursorFromCss();
    void DoAnchorClick(TTovikElement* element, std::string_view url);
    bool DoElementClick(TTovikElement* element);
    void DoFetchUrl(std::string_view url, TStream& stream, bool& success);
    void DoDocumentChange();

    // ---- Scrolling, zoom, scroll bar, auto-scroll ----
    void SetScrollY(float y);
    void ClampScroll(float viewHeight);
    void DoScrollChanged();
    void SetZoom(double value);
    bool ShouldDrawScrollbar() const;
    TTovikPosition GetScrollbarStripRect(float width, float height) const;
    void ShowScrollbar();
    void StartScrollbarHide();
    void InvalidateScrollbar();
    void DoScrollbarHideTimer();
    void UpdateAutoScroll(int32_t y, float viewHeight, int32_t dx);
    void StopAutoScroll();
    void DoAutoScrollTimer();

    // ---- Animation ----
    uint64_t NowMs() const;
    TTovikAnimationCursorBase* DoAcquireAnimationCursor(TTovikElement* owner, TTovikAnimatedImage* image);
    TTovikAnimationCursorBase* DoAcquireTimedCursor(TTovikElement* owner,
                                                    std::unique_ptr<TTovikSvgAnimTimeline> timeline);
    void AddAnimationCursor(std::unique_ptr<TTovikAnimationCursorBase> cursor);
    void DoReleaseAnimationCursor(TTovikAnimationCursorBase* cursor);
    bool DoAnimationInUse(TTovikAnimatedImage* image) const;
    void ScheduleAnimTimer(uint64_t now);
    void DoAnimationTick();
    // The host's visibility changed.
    void PauseAnimations();
    void ResumeAnimations();

private:
    // The host's client size in device units; 0 when the host does not say.
    float ViewWidthDevice() const;
    float ViewHeightDevice() const;
    // A device-unit coordinate of the host in whole CSS pixels of the view.
    int32_t ViewPoint(int32_t deviceUnits) const;
    // A scroll by the wheel or a key to target (already clamped), with the fading bar shown.
    void UserScrollTo(float target);
    // The largest scroll position for a view height in CSS pixels: 0 when the document fits.
    float MaxScroll(float viewHeight) const;
    // Draws the overlay scroll bar for a view of width x height CSS pixels inside clip.
    void DrawScrollbar(float width, float height, const TTovikPosition& clip);
    // Counts an entry point in DispatchDepth for its lifetime; LeaveDispatch on every way out.
    class TDispatchGuard {
    public:
        explicit TDispatchGuard(TTovikHtmlViewCore& core) : m_core(core) { ++core.DispatchDepth; }
        ~TDispatchGuard() { m_core.LeaveDispatch(); }
        TDispatchGuard(const TDispatchGuard&) = delete;
        TDispatchGuard& operator=(const TDispatchGuard&) = delete;

    private:
        TTovikHtmlViewCore& m_core;
    };
};
