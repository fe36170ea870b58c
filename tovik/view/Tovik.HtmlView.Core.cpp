/*
 * Loads a page or an SVG picture from text, keeps it as lines and paints it through the canvas at
 * the host's scale. A load or a changed setting goes through RebuildDocument, which drops the old
 * page, parses the new one and asks for a repaint; layout waits for HandlePaint, which runs it
 * when NeedsLayout is set. Sizes come from the host in device pixels and are divided by the
 * effective scale into CSS pixels. Because host and page handlers can replace the page in
 * mid-call, Generation stops outdated rebuilds, and documents released during a dispatch are kept
 * until LeaveDispatch.
 */
#include "Tovik.HtmlView.Core.h"

#include "Tovik.AnimatedImage.h"
#include "Tovik.Canvas.h"
#include "Tovik.Document.h"
#include "Tovik.Html.h"
#include "Tovik.NativeContainer.h"
#include "Tovik.RenderNode.h"
#include "Tovik.ScopeExit.h"
#include "Tovik.SvgRenderer.Canvas.h"

#include <cmath>
#include <limits>
#include <utility>

// Rounds and saturates, since casting a double outside the int32_t range is undefined: NaN gives 0
// and 3e9 gives 2147483647.
int32_t TovikRoundToInt(double value) {
    if (!(value == value))
        return 0;
    value = TovikRound(value);
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The timers and the container call back into this object through a captured this, so the
// destructor has to stop or detach them before the members they use are gone.
TTovikHtmlViewCore::TTovikHtmlViewCore(TTovikCanvas* canvas, TTimerFactory timers, TTickClock clock)
    : Canvas(canvas), Clock(std::move(clock)) {
    AutoScrollTimer = NewTimer(timers);
    AutoScrollTimer->SetInterval(50);
    AutoScrollTimer->OnTimer = [this] { DoAutoScrollTimer(); };
    // No interval is set here: StartScrollbarHide sets it each time before it enables the timer.
    ScrollbarFadeTimer = NewTimer(timers);
    ScrollbarFadeTimer->OnTimer = [this] { DoScrollbarHideTimer(); };
    ScrollbarSettings.OnChange = [this] { Invalidate(); };

    Container = std::make_unique<TTovikNativeContainer>(canvas);
    Container->AnchorClickHandler = [this](TTovikNativeContainer&, TTovikElement* element, std::string_view url) {
        DoAnchorClick(element, url);
    };
    Container->ElementClickHandler = [this](TTovikNativeContainer&, TTovikElement* element) {
        return DoElementClick(element);
    };
    Container->FetchUrlHandler = [this](TTovikNativeContainer&, std::string_view url, TStream& stream, bool& success) {
        DoFetchUrl(url, stream, success);
    };
    Container->AcquireCursorHandler = [this](TTovikNativeContainer&, TTovikElement* owner, TTovikAnimatedImage* image) {
        return DoAcquireAnimationCursor(owner, image);
    };
    Container->AnimationInUseHandler = [this](TTovikAnimatedImage* image) { return DoAnimationInUse(image); };
    Container->ReleaseCursorHandler = [this](TTovikNativeContainer&, TTovikAnimationCursorBase* cursor) {
        DoReleaseAnimationCursor(cursor);
    };
    Container->AcquireTimedCursorHandler = [this](TTovikNativeContainer&, TTovikElement* owner,
                                                  std::unique_ptr<TTovikSvgAnimTimeline> timeline) {
        return DoAcquireTimedCursor(owner, std::move(timeline));
    };
    // Text controls cut, copy and paste through the host's clipboard.
    Container->ClipboardSetHandler = [this](TTovikNativeContainer&, std::string_view text) {
        if (HostCopyToClipboard)
            HostCopyToClipboard(text);
    };
    Container->ClipboardGetHandler = [this](TTovikNativeContainer&) {
        return HostGetClipboardText ? HostGetClipboardText() : std::string();
    };

    AnimationTimer = NewTimer(timers);
    AnimationTimer->SetInterval(16);
    AnimationTimer->OnTimer = [this] { DoAnimationTick(); };
}

TTovikHtmlViewCore::~TTovikHtmlViewCore() {
    // The order matters: the timers go first so that no tick meets a half-freed view, then the
    // pages, which were built on the container and so must go before it.
    AutoScrollTimer.reset();
    ScrollbarFadeTimer.reset();
    SvgRenderer.reset();
    Document.reset();
    RetiredDocuments.clear();
    RetiredSvgRenderers.clear();
    // Freeing the images below must not call back into a core that is going.
    Container->AcquireCursorHandler = nullptr;
    Container->AnimationInUseHandler = nullptr;
    Container->ReleaseCursorHandler = nullptr;
    Container->AcquireTimedCursorHandler = nullptr;
    AnimationTimer.reset();
    // SvgCursor is a plain pointer that owns nothing, so it is only cleared here.
    SvgCursor = nullptr;
    AnimationCursors.clear();
    Container.reset();
}

// ---- Documents ----

void TTovikHtmlViewCore::LoadFromString(std::string_view html, std::string_view baseUrl) {
    BaseUrl = baseUrl;
    Container->DocumentBaseUrl = BaseUrl;
    // Only a load from text empties the style sheet cache; SetLines and the setters below rebuild
    // with the cache kept.
    Container->ClearCssCache();
    Source.clear();
    // Lines split at line feeds; a carriage return before one stays in its line, so that joining
    // the lines again gives the text back.
    std::size_t start = 0;
    while (start <= html.size()) {
        const std::size_t end = html.find('\n', start);
        if (end == std::string_view::npos) {
            // Text that ends in a line feed gets no empty last line: "a", line feed, "b", line
            // feed gives the two lines "a" and "b". Empty html gives no lines at all, which
            // RebuildDocument treats as no page.
            if (start < html.size())
                Source.emplace_back(html.substr(start));
            break;
        }
        Source.emplace_back(html.substr(start, end - start));
        start = end + 1;
    }
    RebuildDocument();
}

std::string TTovikHtmlViewCore::SourceText() const {
    std::string text;
    for (std::size_t i = 0; i < Source.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += Source[i];
    }
    return text;
}

void TTovikHtmlViewCore::SetLines(const std::vector<std::string>& lines) {
    Source = lines;
    RebuildDocument();
}

void TTovikHtmlViewCore::SetBaseUrl(std::string_view url) {
    if (url == BaseUrl)
        return;
    BaseUrl = url;
    Container->DocumentBaseUrl = BaseUrl;
    RebuildDocument();
}

void TTovikHtmlViewCore::SetUserCss(std::string_view css) {
    if (css == UserCss)
        return;
    UserCss = css;
    RebuildDocument();
}

TTovikColorScheme TTovikHtmlViewCore::GetColorScheme() const {
    return Container != nullptr ? Container->PreferredScheme : tcsAuto;
}

// A new scheme only has the media queries checked again, so the parsed page and its scroll
// position stay, unlike with SetBaseUrl and SetUserCss, which rebuild from the source.
void TTovikHtmlViewCore::SetColorScheme(TTovikColorScheme scheme) {
    if (Container == nullptr || Container->PreferredScheme == scheme)
        return;
    Container->PreferredScheme = scheme;
    RecheckMedia();
}

TTovikClickTrigger TTovikHtmlViewCore::GetClickTrigger() const {
    return Container->ClickTrigger;
}

void TTovikHtmlViewCore::SetClickTrigger(TTovikClickTrigger trigger) {
    Container->ClickTrigger = trigger;
}

void TTovikHtmlViewCore::HandleLoaded() {
    if (!Source.empty())
        RebuildDocument();
}

void TTovikHtmlViewCore::RebuildDocument() {
    // Handlers called below may start another load, which raises Generation again. If this run got
    // 5 and OnBeforeParse loads a page, the counter is 6 on return, and this run stops instead of
    // replacing the newer page.
    const int32_t generation = ++Generation;
    ReleaseDocument();
    // The host hears of the reset only if there was a position or height to reset.
    if (ScrollY != 0 || DocumentHeight != 0) {
        ScrollY = 0;
        DocumentHeight = 0;
        DoScrollChanged();
    }
    NeedsLayout = true;
    // A drag in progress refers to the old page, so the auto-scroll and all drag flags end with
    // it.
    StopAutoScroll();
    Selecting = false;
    WordSelecting = false;
    ThumbDragging = false;
    if (Source.empty() || Canvas == nullptr) {
        Invalidate();
        return;
    }

    const std::string text = SourceText();
    // The old page is already released here, so a caller that catches this exception is left with
    // a view that has no document.
    if (TovikIsBinaryString(text))
        throw ETovikBinaryContent();

    if (TovikIsLikelySvg(text)) {
        auto renderer = std::make_unique<TTovikSvgCanvasRenderer>(*Canvas);
        // The picture's images count in the budget of decoded pixels that a page's images share.
        renderer->ImageBudget = &Container->ImageBudget;
        // If the parse fails, the renderer is dropped and neither Document nor SvgRenderer is set,
        // so the next paint shows only the background.
        if (renderer->ParseSvg(text, SvgWidth, SvgHeight)) {
            SvgRenderer = std::move(renderer);
            if (SvgRenderer->HasAnimations())
                SvgCursor = DoAcquireTimedCursor(nullptr, SvgRenderer->CreateAnimationTimeline());
        }
        Invalidate();
        return;
    }

    if (OnBeforeParse) {
        OnBeforeParse(Sender);
        if (Generation != generation)
            return;
    }
    Container->DocumentBaseUrl = BaseUrl;
    const double scale = GetEffectiveScale();
    // The size is set before parsing so that styles computed during it can use it. With 1000
    // device pixels at scale 1.5 the width is 666.67, rounded to 667.
    Container->ViewportWidth = float(TovikRoundToInt(ViewWidthDevice() / scale));
    Container->ViewportHeight = float(TovikRoundToInt(ViewHeightDevice() / scale));
    std::unique_ptr<TTovikDocument> document =
        TTovikDocument::CreateFromString(text, Container.get(), TovikDefaultMasterCss(), UserCss);
    // Parsing can call handlers too. An outdated result is freed here, before it ever becomes
    // Document.
    if (Generation != generation)
        return;
    Document = std::move(document);
    Document->OnChange = [this](TTovikDocument&) { DoDocumentChange(); };
    // This handler may load another page, so nothing after it may rely on the document assigned
    // above.
    if (OnAfterParse)
        OnAfterParse(Sender);
    Invalidate();
}

// Detaches the current page at once, so Document and SvgRenderer are null on return, but frees it
// only when DispatchDepth is 0. Otherwise the page waits in the retired lists for LeaveDispatch.
void TTovikHtmlViewCore::ReleaseDocument() {
    if (SvgCursor != nullptr) {
        TTovikAnimationCursorBase* cursor = SvgCursor;
        // Cleared before the release, so that nothing called from there finds a cursor that is on
        // its way out.
        SvgCursor = nullptr;
        DoReleaseAnimationCursor(cursor);
    }
    if (DispatchDepth <= 0) {
        Document.reset();
        SvgRenderer.reset();
    } else {
        // A handler of this core is on the stack and may still use them.
        if (Document != nullptr)
            RetiredDocuments.push_back(std::move(Document));
        if (SvgRenderer != nullptr)
            RetiredSvgRenderers.push_back(std::move(SvgRenderer));
    }
    Container->ReleaseDocumentImages();
}

void TTovikHtmlViewCore::LeaveDispatch() {
    --DispatchDepth;
    // Only the outermost dispatch frees: going from depth 2 to 1 keeps the retired pages, because
    // the outer handler may still use them.
    if (DispatchDepth != 0 || (RetiredDocuments.empty() && RetiredSvgRenderers.empty()))
        return;
    // Moved out first: freeing a document may call back into the core.
    std::vector<std::unique_ptr<TTovikDocument>> documents = std::move(RetiredDocuments);
    std::vector<std::unique_ptr<TTovikSvgCanvasRenderer>> renderers = std::move(RetiredSvgRenderers);
    RetiredDocuments.clear();
    RetiredSvgRenderers.clear();
    documents.clear();
    renderers.clear();
    Container->PurgeRetiredAnimations(false);
}

// Only marks the layout as stale, so several changes before the next paint cost a single layout.
void TTovikHtmlViewCore::DoDocumentChange() {
    NeedsLayout = true;
    Invalidate();
}

bool TTovikHtmlViewCore::DoElementClick(TTovikElement* element) {
    return OnElementClick ? OnElementClick(Sender, element) : false;
}

// Without a host handler, stream and success stay as the container passed them.
void TTovikHtmlViewCore::DoFetchUrl(std::string_view url, TStream& stream, bool& success) {
    if (OnFetchUrl)
        OnFetchUrl(Sender, url, stream, success);
}

// ---- Painting, resizing, invalidation ----

double TTovikHtmlViewCore::GetEffectiveScale() const {
    // The result is device pixels per CSS pixel: zoom 1.5 on a host with factor 2 gives 3.
    if (!HostGetScaleFactor)
        return Zoom;
    const float factor = HostGetScaleFactor();
    // A host that answers no usable factor counts as 1, so that no size is divided by 0.
    return factor > 0 && std::isfinite(factor) ? Zoom * factor : Zoom;
}

float TTovikHtmlViewCore::ViewWidthDevice() const {
    return HostGetViewWidth ? HostGetViewWidth() : 0;
}

float TTovikHtmlViewCore::ViewHeightDevice() const {
    return HostGetViewHeight ? HostGetViewHeight() : 0;
}

float TTovikHtmlViewCore::ViewWidth() const {
    return float(ViewWidthDevice() / GetEffectiveScale());
}

float TTovikHtmlViewCore::ViewHeight() const {
    return float(ViewHeightDevice() / GetEffectiveScale());
}

// Turns a device coordinate into whole CSS pixels: 301 at scale 1.5 is 200.67 and gives 201.
int32_t TTovikHtmlViewCore::ViewPoint(int32_t deviceUnits) const {
    return TovikRoundToInt(deviceUnits / GetEffectiveScale());
}

// Never negative: a page of 400 in a view of 600 gives 0, which lets callers use it as the upper
// bound of a range that starts at 0.
float TTovikHtmlViewCore::MaxScroll(float viewHeight) const {
    return DocumentHeight - viewHeight > 0 ? DocumentHeight - viewHeight : 0;
}

void TTovikHtmlViewCore::Invalidate() {
    if (HostInvalidate)
        HostInvalidate();
}

// Takes document coordinates: with ScrollY at 1000, a rectangle at Y 1200 is 200 below the top of
// the view. Parts of the view that don't scroll, such as the scroll bar, go to
// InvalidateScreenRect directly.
void TTovikHtmlViewCore::InvalidateRect(const TTovikPosition& rect) {
    TTovikPosition screen = rect;
    screen.Y -= ScrollY;
    InvalidateScreenRect(screen);
}

void TTovikHtmlViewCore::InvalidateScreenRect(const TTovikPosition& rect) {
    // A host without partial repaints gets the whole view repainted.
    if (!HostInvalidateRect) {
        Invalidate();
        return;
    }
    const double scale = GetEffectiveScale();
    HostInvalidateRect(TTovikPosition::Create(float(rect.X * scale), float(rect.Y * scale), float(rect.Width * scale),
                                              float(rect.Height * scale)));
}

// An element that is null or has no render item gives an empty rectangle at 0, 0, so callers can't
// take that position as a real place on the page.
TTovikPosition TTovikHtmlViewCore::ElementDocBounds(TTovikElement* element) const {
    if (element == nullptr)
        return TTovikPosition::Create(0, 0, 0, 0);
    const TTovikRenderNode* item = element->GetRenderItem();
    return item != nullptr ? item->AbsolutePos() : TTovikPosition::Create(0, 0, 0, 0);
}

void TTovikHtmlViewCore::HandlePaint(uint64_t dc, const TTovikPosition& paintRect) {
    // Keeps a page that a handler replaces during the paint alive until the paint is over.
    TDispatchGuard guard(*this);
    if (OnBeforePaint)
        OnBeforePaint(Sender);
    if (Canvas == nullptr)
        return;
    const double scale = GetEffectiveScale();
    // Set at each paint because the host's factor can change without a call to SetZoom.
    Canvas->SetScale(float(scale));
    Canvas->BeginPaint(dc);
    {
        // Ends the paint when this block is left, also by an exception from the layout, and so
        // before OnAfterPaint runs.
        const TTovikScopeExit endPaint([this] { Canvas->EndPaint(); });
        const float width = float(ViewWidthDevice() / scale);
        const float height = float(ViewHeightDevice() / scale);
        const TTovikPosition clip =
            TTovikPosition::Create(float(paintRect.X / scale), float(paintRect.Y / scale),
                                   float(paintRect.Width / scale), float(paintRect.Height / scale));
        const TTovikWebColor back = HostGetBackgroundColor ? HostGetBackgroundColor() : TTovikWebColor::Transparent();
        if (SvgRenderer != nullptr) {
            // A picture is scaled to the view and drawn whole, so the background is filled beyond
            // the clip as well.
            Canvas->FillRect(0, 0, width, height, back);
            // A still picture has no cursor; the cast then gives null and no time is set.
            if (auto* cursor = dynamic_cast<TTovikTimedAnimationCursor*>(SvgCursor))
                SvgRenderer->SetAnimationTime(cursor->CurrentSeconds());
            SvgRenderer->RenderToRect(0, 0, width, height);
        } else {
            Canvas->FillRect(clip.X, clip.Y, clip.Width, clip.Height, back);
            if (NeedsLayout && Document != nullptr) {
                TTovikDocument* document = Document.get();
                Container->ViewportWidth = TovikRound(width);
                Container->ViewportHeight = TovikRound(height);
                const float oldHeight = DocumentHeight;
                document->Render(TovikRound(width));
                // A handler may have replaced the document during the layout.
                if (Document.get() == document) {
                    DocumentHeight = document->Height();
                    // The host is told of a new height too, since the scroll range depends on it
                    // even when ScrollY stays the same.
                    if (DocumentHeight != oldHeight)
                        DoScrollChanged();
                    NeedsLayout = false;
                    // A page that shrank can leave the position past its end: at height 1000 in a
                    // view of 600, a ScrollY of 2000 becomes 400 before anything is drawn.
                    ClampScroll(height);
                }
            }
            // A page that replaced the old one during the layout has none of its own yet, so it
            // isn't drawn now; its rebuild has asked for another paint.
            if (Document != nullptr && !NeedsLayout) {
                Document->Draw(0, 0, -ScrollY, &clip);
                if (height < DocumentHeight && ShouldDrawScrollbar())
                    DrawScrollbar(width, height, clip);
            }
        }
    }
    if (OnAfterPaint)
        OnAfterPaint(Sender);
}

void TTovikHtmlViewCore::HandleResize() {
    const double scale = GetEffectiveScale();
    const int32_t width = TovikRoundToInt(ViewWidthDevice() / scale);
    const int32_t height = TovikRoundToInt(ViewHeightDevice() / scale);
    Container->ViewportWidth = float(width);
    Container->ViewportHeight = float(height);
    // Sizes are compared in whole CSS pixels: at scale 4, going from 1600 to 1601 device pixels
    // stays at 400 and needs no new layout. The exact height may still have changed, so the scroll
    // position is clamped, unless a pending layout will do that.
    if (width == LastViewWidth && height == LastViewHeight && scale == LastScale) {
        if (!NeedsLayout)
            ClampScroll(float(ViewHeightDevice() / scale));
        return;
    }
    LastViewWidth = width;
    LastViewHeight = height;
    LastScale = scale;
    RecheckMedia();
}

void TTovikHtmlViewCore::RecheckMedia() {
    // Styles that read the viewport's size (vw, vh, vmin, vmax) hold pixels for the size they were
    // computed at, as a page built before the host had its first size (a GTK control answers 1 x 1
    // until it is allocated) holds them for that size: any other size styles the page again.
    if (Document != nullptr && (Document->CheckMediaChanged() || Document->ViewportChanged()))
        Document->Rebuild();
    // Set even if no style changed, because the lines must still be broken for the new width.
    NeedsLayout = true;
    Invalidate();
}
