// TTovikHtmlViewBase is the GTK control that shows HTML: a focusable drawing area that owns a view
// core, answers the core's host callbacks with GTK calls, and forwards its paint, size, visibility,
// pointer, wheel and keyboard traffic to the core. It runs the caret blink timer, feeds the keys
// the view does not use to an input method, counts clicks itself (GTK's double-click events are
// ignored) and puts copied text on the clipboard. Every GTK callback runs under TovikGuard.
#pragma once

#include "Tovik.CustomControl.h"
#include "Tovik.HtmlView.Core.h"
#include "Tovik.Ime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TTovikDocument;

// A key event of GDK in the view's terms: the virtual key code (0 when the key has none), the
// modifiers, and whether the Command key (Ctrl here) is held.
struct TTovikKeyEvent {
    TVirtualKey Key = 0;
    TTovikShiftState Shift = 0;
    bool Command = false;
};

// The modifier bits of a GDK event state: Shift, Ctrl, Alt (Mod1), Meta or Super.
TTovikShiftState TovikShiftFromGdk(guint state);

// Maps a GDK key event: special keys by their keyval (ISO_Left_Tab is Shift+Tab), letters and
// digits by the keyval that the key's hardware code gives in group 0, so that Ctrl+C is the same
// key on every layout.
TTovikKeyEvent TovikKeyFromGdk(const GdkEventKey& event);

// The wheel delta of a GDK scroll event: +120 a notch up, -120 a notch down, round(-dy x 120) for a
// smooth scroll; 0 for sideways scrolls and smooth scrolls without a vertical part.
int32_t TovikWheelDelta(const GdkEventScroll& event);

// Counts the presses of a button that follow each other within the double-click time and distance:
// 1 for a single press, up to 4, then 1 again.
class TTovikClickCounter {
public:
    int32_t Press(uint32_t button, uint32_t timeMs, double x, double y, int32_t doubleClickTimeMs,
                  int32_t doubleClickDistance);
    void Reset() { m_count = 0; }

private:
    uint32_t m_button = 0;
    uint32_t m_time = 0;
    double m_x = 0;
    double m_y = 0;
    int32_t m_count = 0;
};

class TTovikHtmlViewBase : public TTovikCustomControl {
public:
    TTovikHtmlViewBase();
    ~TTovikHtmlViewBase() override;

    // The view core; owned.
    std::unique_ptr<TTovikHtmlViewCore> Core;
    // Blinks the caret every 530 ms for the life of the control.
    std::unique_ptr<TTimer> CaretTimer;
    std::unique_ptr<TTovikImeAnchor> ImeAnchor;

    // ---- Properties ----
    const std::string& BaseUrl() const { return Core->BaseUrl; }
    void SetBaseUrl(std::string_view url) { Core->SetBaseUrl(url); }
    const std::string& UserCss() const { return Core->UserCss; }
    void SetUserCss(std::string_view css) { Core->SetUserCss(css); }
    double Zoom() const { return Core->Zoom; }
    // Clamped to 0.25 .. 4.
    void SetZoom(double zoom) { Core->SetZoom(zoom); }
    TTovikColorScheme ColorScheme() const { return Core->GetColorScheme(); }
    void SetColorScheme(TTovikColorScheme scheme) { Core->SetColorScheme(scheme); }
    TTovikClickTrigger ClickTrigger() const { return Core->GetClickTrigger(); }
    void SetClickTrigger(TTovikClickTrigger trigger) { Core->SetClickTrigger(trigger); }
    // The current document; null when none is loaded or the source is SVG.
    TTovikDocument* GetDocument() const;

    // ---- The core's events (Sender is this control) ----
    TTovikAnchorClickEvent& OnAnchorClick() { return Core->OnAnchorClick; }
    TTovikElementClickEvent& OnElementClick() { return Core->OnElementClick; }
    TTovikViewFetchUrlEvent& OnFetchUrl() { return Core->OnFetchUrl; }
    TTovikNotifyEvent& OnBeforeParse() { return Core->OnBeforeParse; }
    TTovikNotifyEvent& OnAfterParse() { return Core->OnAfterParse; }
    TTovikNotifyEvent& OnBeforePaint() { return Core->OnBeforePaint; }
    TTovikNotifyEvent& OnAfterPaint() { return Core->OnAfterPaint; }
    TTovikNotifyEvent& OnScrollChanged() { return Core->OnScrollChanged; }

    // ---- The control's own events ----
    // The wheel turned over the control; setting handled keeps it from the view.
    std::function<void(TTovikHtmlViewBase& sender, TTovikShiftState shift, int32_t delta, int32_t x, int32_t y,
                       bool& handled)>
        OnMouseWheel;
    // The control's size changed.
    std::function<void(TTovikHtmlViewBase& sender)> OnResize;

    // ---- Entry points (positions in client coordinates) ----
    // The application finished setting the properties: builds the document when Lines were given.
    virtual void Loaded();
    virtual void Resize();
    // clickCount: 1 single, 2 double, 3 triple, 4 quadruple.
    virtual void MouseDown(bool isLeft, int32_t clickCount, int32_t x, int32_t y);
    virtual void MouseMove(int32_t x, int32_t y);
    virtual void MouseUp(bool isLeft, int32_t x, int32_t y);
    // OnMouseWheel first; when it leaves the wheel, the core. True when the wheel was used.
    virtual bool DoMouseWheel(TTovikShiftState shift, int32_t delta, int32_t x, int32_t y);
    // The core's key handling; key becomes 0 when the view used it.
    virtual void KeyDown(TVirtualKey& key, TTovikShiftState shift);
    // Typed text; emptied when the view used it.
    virtual void UTF8KeyPress(std::string& text);
    void DoPaint() override;
    void DoMouseLeave() override;
    // The control was shown (mapped) or hidden.
    void ShowingChanged(bool showing);
    void DoCaretTimer();

    // The input method's caret rectangle: false without a document or caret.
    bool ImeCaret(TTovikImeRect& rect);
    void ImeCommit(std::string_view text);

protected:
    // The view asks for 400 x 300 and takes whatever its container gives it.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_map() override;
    void on_unmap() override;
    void on_realize() override;
    void on_unrealize() override;

private:
    void InvalidateClientRect(const TTovikPosition& rect);
    std::string ClipboardText();

    TTovikClickCounter m_clicks;
    // Smooth Ctrl+wheel deltas not yet worth a zoom step.
    int32_t m_zoomWheel = 0;
    // Typed text that the input method committed during the key event in progress was used.
    bool m_commitUsed = false;
    bool m_committed = false;
};
