/*
 * Connects GTK's signals to the platform-independent view core and gives the core its host
 * services. Input events are translated into client coordinates, virtual keys and wheel deltas,
 * then passed through small methods to the core, and what the core leaves unused is reported back
 * to GTK. In the other direction the core calls the Host functions set in the constructor to
 * repaint, change the cursor, take the focus, use the clipboard or restart the caret. A key press
 * is shared with the input method, whose committed text comes back through ImeCommit and is
 * treated as typed text. The core, the input method anchor and the caret timer refer to each
 * other, so their order of creation and destruction matters.
 */
#include "Tovik.HtmlView.Base.h"

#include "Tovik.Document.h"
#include "Tovik.GlibTimer.h"
#include "Tovik.NativeContainer.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kCaretBlinkMs = 530;
// The size a new view asks its container for.
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;
constexpr double kWheelNotch = 120;

// value limited to lo .. hi; NaN gives lo.
float Clamp(float value, float lo, float hi) {
    // NaN fails every comparison, so the negated test is what catches it; value < lo would let it
    // through.
    if (!(value > lo))
        return lo;
    return value > hi ? hi : value;
}

// Event coordinates are widget pixels; the client area starts inside the frame.
int32_t ClientCoordinate(double value, int border) {
    // Rounds down before taking off the frame: 10.7 with a frame of 1 gives 9. A position left of
    // the widget, such as -0.5, gives -2 and stays outside, where cutting off the fraction would
    // give -1.
    return TovikRoundToInt(std::floor(value)) - border;
}

// Keys that mean the same on any layout, with the left, right and keypad variants folded into one
// code. 0 means the key is none of these and the caller must look further.
TVirtualKey SpecialKey(guint keyval) {
    switch (keyval) {
    case GDK_KEY_BackSpace:
        return VK_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return VK_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return VK_MENU;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
        return VK_SPACE;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return VK_NEXT;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return VK_END;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return VK_HOME;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return VK_DOWN;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
        return VK_INSERT;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return VK_DELETE;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        return VK_LWIN;
    default:
        break;
    }
    // Both ranges are contiguous, so the distance from F1 carries over: F5 gives VK_F1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return TVirtualKey(VK_F1 + (keyval - GDK_KEY_F1));
    return 0;
}

TVirtualKey LetterOrDigit(guint keyval) {
    // Raised to upper case first, so c and C give the same code, VK_A + 2. A letter outside A to
    // Z, such as a Cyrillic one, gives 0.
    const guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z)
        return TVirtualKey(VK_A + (upper - GDK_KEY_A));
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return TVirtualKey(VK_0 + (keyval - GDK_KEY_0));
    return 0;
}

// The keyval of the key's hardware code in group 0 at the shift level of state; 0 when none.
guint GroupZeroKeyval(const GdkEventKey& event, GdkModifierType state) {
    GdkKeymap* keymap = nullptr;
    // The keymap belongs to a display: the one of the event's window when there is one, else the
    // default display.
    if (event.window != nullptr)
        keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
    else if (GdkDisplay* display = gdk_display_get_default())
        keymap = gdk_keymap_get_for_display(display);
    guint keyval = 0;
    // The group is fixed at 0 rather than taken from the event, so the answer doesn't depend on
    // the layout that is active now.
    if (keymap == nullptr || !gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, state, 0, &keyval,
                                                                  nullptr, nullptr, nullptr))
        return 0;
    return keyval;
}

} // namespace

// Alt arrives as GDK's MOD1, and Meta and Super both count as the one meta key. Lock states and
// mouse buttons, which share the same bit field, are dropped.
TTovikShiftState TovikShiftFromGdk(guint state) {
    TTovikShiftState shift = 0;
    if (state & GDK_SHIFT_MASK)
        shift |= kTovikShiftKey;
    if (state & GDK_CONTROL_MASK)
        shift |= kTovikCtrlKey;
    if (state & GDK_MOD1_MASK)
        shift |= kTovikAltKey;
    if (state & (GDK_META_MASK | GDK_SUPER_MASK))
        shift |= kTovikMetaKey;
    return shift;
}

// Tries the layout-independent keys first, then the first layout without Shift, then its digits
// with Shift, and last the keyval of the active layout. Key stays 0 when none fits, and
// on_key_press_event then leaves the key to the input method.
TTovikKeyEvent TovikKeyFromGdk(const GdkEventKey& event) {
    TTovikKeyEvent result;
    result.Shift = TovikShiftFromGdk(event.state);
    // The Command key of the view's shortcuts is Ctrl on this platform.
    result.Command = (result.Shift & kTovikCtrlKey) != 0;
    // This keyval is a Tab pressed with Shift. SpecialKey folds it into plain Tab, so the
    // direction must be kept in the shift state.
    if (event.keyval == GDK_KEY_ISO_Left_Tab)
        result.Shift |= kTovikShiftKey;
    result.Key = SpecialKey(event.keyval);
    if (result.Key != 0)
        return result;
    // Letters and digits by the key's place on the first layout: Ctrl+C copies on a Cyrillic layout
    // too. A digit that needs Shift on the first layout (as on AZERTY) counts as the digit.
    result.Key = LetterOrDigit(GroupZeroKeyval(event, GdkModifierType(0)));
    if (result.Key == 0) {
        // On AZERTY the key of 1 gives an ampersand without Shift, so the first try fails and this
        // one finds the digit. Letters are not taken from this level.
        const TVirtualKey shifted = LetterOrDigit(GroupZeroKeyval(event, GDK_SHIFT_MASK));
        if (shifted >= VK_0 && shifted <= VK_9)
            result.Key = shifted;
    }
    // Serves a first layout without Latin letters: when that one is Cyrillic and the active one
    // Latin, the letter comes from the active layout.
    if (result.Key == 0)
        result.Key = LetterOrDigit(event.keyval);
    return result;
}

// Positive means away from the user, 120 to a notch. GDK's smooth delta_y grows downwards, hence
// the minus: -0.5 gives 60. Horizontal wheel directions give 0, which on_scroll_event leaves
// unhandled.
int32_t TovikWheelDelta(const GdkEventScroll& event) {
    switch (event.direction) {
    case GDK_SCROLL_UP:
        return 120;
    case GDK_SCROLL_DOWN:
        return -120;
    case GDK_SCROLL_SMOOTH:
        return TovikRoundToInt(-event.delta_y * kWheelNotch);
    default:
        return 0;
    }
}

// Answers which press of a series this is, 1 to 4; a fifth quick press starts again at 1. Each
// press is compared with the one before it, not with the first: at 1000, 1200 and 1500 ms with a
// limit of 400 the steps are 200 and 300, so the counts are 1, 2 and 3.
int32_t TTovikClickCounter::Press(uint32_t button, uint32_t timeMs, double x, double y, int32_t doubleClickTimeMs,
                                  int32_t doubleClickDistance) {
    // The subtraction is done in 64 bits because the unsigned times could wrap. A time below the
    // last one, as after the event clock starts over, begins a new series.
    const bool follows = m_count > 0 && m_count < 4 && button == m_button &&
                         int64_t(timeMs) - int64_t(m_time) <= int64_t(doubleClickTimeMs) && timeMs >= m_time &&
                         std::fabs(x - m_x) <= doubleClickDistance && std::fabs(y - m_y) <= doubleClickDistance;
    m_count = follows ? m_count + 1 : 1;
    m_button = button;
    m_time = timeMs;
    m_x = x;
    m_y = y;
    return m_count;
}

TTovikHtmlViewBase::TTovikHtmlViewBase() {
    SetBorderStyle(bsSingle);
    SetColor(TTovikWebColor::Create(255, 255, 255, 255));

    // The base constructor has made the canvas already, so the core can take its pointer here. The
    // functions below capture this; those that use ImeAnchor or CaretTimer test for null, since
    // both are made later and go before the core.
    Core = std::make_unique<TTovikHtmlViewCore>(TovikCanvas, GlibTimerFactory());
    Core->Sender = this;
    Core->HostInvalidate = [this] { queue_draw(); };
    Core->HostInvalidateRect = [this](const TTovikPosition& rect) { InvalidateClientRect(rect); };
    Core->HostSetCursor = [this](TTovikCursorKind kind) { SetTovikCursor(kind); };
    Core->HostSetFocus = [this] { grab_focus(); };
    Core->HostGetViewWidth = [this] { return float(ClientWidth()); };
    Core->HostGetViewHeight = [this] { return float(ClientHeight()); };
    Core->HostGetScaleFactor = [this] { return GetScaleFactor(); };
    Core->HostGetBackgroundColor = [this] { return GetBackgroundFill(); };
    Core->Container->SystemPrefersDarkHandler = [] { return TovikSystemPrefersDark(); };
    Core->HostCopyToClipboard = [this](std::string_view text) {
        Gtk::Clipboard::get_for_display(get_display())->set_text(Glib::ustring(std::string(text)));
    };
    Core->HostGetClipboardText = [this] { return ClipboardText(); };
    Core->HostIsFocused = [this] { return has_focus(); };
    Core->HostResetCaret = [this] {
        if (CaretTimer == nullptr)
            return;
        // Off and on again, so that a full blink interval starts from now and the caret doesn't
        // change right after it moved.
        CaretTimer->SetEnabled(false);
        CaretTimer->SetEnabled(true);
    };
    Core->HostUpdateIme = [this] {
        if (ImeAnchor != nullptr)
            ImeAnchor->UpdatePosition();
    };

    // The anchor gets two callbacks: one tells where the caret is, the other takes the text that
    // the input method commits.
    ImeAnchor = std::make_unique<TTovikImeAnchor>(
        *this, [this](TTovikImeRect& rect) { return ImeCaret(rect); },
        [this](std::string_view text) { ImeCommit(text); });
    ImeAnchor->ClientOffset = BorderWidth();

    CaretTimer = NewTimer(GlibTimerFactory());
    CaretTimer->SetInterval(kCaretBlinkMs);
    CaretTimer->OnTimer = [this] { DoCaretTimer(); };
    CaretTimer->SetEnabled(true);
}

// The timer's tick and the anchor's callbacks both use the core, so they go first. The core goes
// before the base class frees the canvas it was given.
TTovikHtmlViewBase::~TTovikHtmlViewBase() {
    CaretTimer.reset();
    ImeAnchor.reset();
    Core.reset();
}

TTovikDocument* TTovikHtmlViewBase::GetDocument() const {
    return Core != nullptr ? Core->Document.get() : nullptr;
}

std::string TTovikHtmlViewBase::ClipboardText() {
    // This waits by running the main loop, so timers and other events may be handled, also in this
    // view, before it returns. Without text on the clipboard the result is empty.
    const Glib::ustring text = Gtk::Clipboard::get_for_display(get_display())->wait_for_text();
    // The length must be in bytes: the size of a Glib::ustring counts characters and would cut off
    // text outside ASCII.
    return std::string(text.data(), text.bytes());
}

void TTovikHtmlViewBase::InvalidateClientRect(const TTovikPosition& rect) {
    if (!get_realized())
        return;
    // Clamped to the client area first: a box far below the view (or a NaN) must not overflow the
    // conversion to whole pixels.
    const float width = float(ClientWidth());
    const float height = float(ClientHeight());
    const float left = Clamp(rect.X, 0, width);
    const float top = Clamp(rect.Y, 0, height);
    const float right = Clamp(rect.X + rect.Width, 0, width);
    const float bottom = Clamp(rect.Y + rect.Height, 0, height);
    // Rounded outwards so that partly covered pixels are repainted too: a left edge of 10.4 and a
    // width of 5.2 give pixels 10 to 16, a strip 6 wide.
    const int x0 = int(std::floor(left));
    const int y0 = int(std::floor(top));
    const int x1 = int(std::ceil(right));
    const int y1 = int(std::ceil(bottom));
    // A box wholly outside the client area is clamped to an empty one and ends here, as does one
    // with a NaN.
    if (x1 <= x0 || y1 <= y0)
        return;
    const int border = BorderWidth();
    // GTK wants widget coordinates, so the frame is added back to the client position.
    queue_draw_area(x0 + border, y0 + border, x1 - x0, y1 - y0);
}

// 400 x 300 is the size the view asks for, not a minimum: a container may give it less, down to
// its frame.
void TTovikHtmlViewBase::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 2 * BorderWidth();
    natural = std::max(minimum, kDefaultWidth);
}

void TTovikHtmlViewBase::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = 2 * BorderWidth();
    natural = std::max(minimum, kDefaultHeight);
}

void TTovikHtmlViewBase::Loaded() {
    Core->HandleLoaded();
}

void TTovikHtmlViewBase::Resize() {
    // The application's handler runs before the core is told of the new size.
    if (OnResize)
        OnResize(*this);
    if (Core != nullptr)
        Core->HandleResize();
}

void TTovikHtmlViewBase::MouseDown(bool isLeft, int32_t clickCount, int32_t x, int32_t y) {
    // A second press is always a double click. The third and fourth count as one only when clicks
    // are triggered by the press itself.
    const bool isDouble =
        clickCount == 2 || (Core->GetClickTrigger() == tctMouseDown && (clickCount == 3 || clickCount == 4));
    Core->HandleMouseDown(isLeft, isDouble, x, y);
}

void TTovikHtmlViewBase::MouseMove(int32_t x, int32_t y) {
    Core->HandleMouseMove(x, y);
}

void TTovikHtmlViewBase::MouseUp(bool isLeft, int32_t x, int32_t y) {
    Core->HandleMouseUp(isLeft, x, y);
}

bool TTovikHtmlViewBase::DoMouseWheel(TTovikShiftState shift, int32_t delta, int32_t x, int32_t y) {
    bool handled = false;
    // The application's handler is asked first and can keep the wheel from the core by setting
    // handled.
    if (OnMouseWheel)
        OnMouseWheel(*this, shift, delta, x, y, handled);
    if (handled)
        return true;
    return Core->HandleMouseWheel(delta, (shift & kTovikCtrlKey) != 0, x, y);
}

void TTovikHtmlViewBase::KeyDown(TVirtualKey& key, TTovikShiftState shift) {
    // Setting the key to 0 tells the caller that it was used up; on_key_press_event reads it that
    // way. UTF8KeyPress does the same for text by emptying it.
    if (Core->HandleKeyDown(key, shift, (shift & kTovikCtrlKey) != 0))
        key = 0;
}

void TTovikHtmlViewBase::UTF8KeyPress(std::string& text) {
    if (Core->HandleCharInput(text))
        text.clear();
}

void TTovikHtmlViewBase::DoPaint() {
    if (Core == nullptr)
        return;
    const int width = ClientWidth();
    const int height = ClientHeight();
    // get_scale_factor is GTK's whole-number window scale. GetScaleFactor, which the core asks
    // for, comes from the font resolution; the two must not be mixed up.
    TovikCanvas->SetViewSize(width, height, float(get_scale_factor()));
    auto* cr = reinterpret_cast<cairo_t*>(GetPaintHandle());
    GdkRectangle clip{0, 0, width, height};
    // The context is already moved to the client area, so the clip comes in client coordinates.
    // GDK answers false for an empty clip, and then the whole client area is passed on.
    if (cr != nullptr && !gdk_cairo_get_clip_rectangle(cr, &clip))
        clip = GdkRectangle{0, 0, width, height};
    Core->HandlePaint(GetPaintHandle(),
                      TTovikPosition::Create(float(clip.x), float(clip.y), float(clip.width), float(clip.height)));
}

void TTovikHtmlViewBase::DoMouseLeave() {
    if (Core != nullptr)
        Core->HandleMouseLeave();
}

// Called on map and unmap, so animations rest while the view is not shown.
void TTovikHtmlViewBase::ShowingChanged(bool showing) {
    if (Core == nullptr)
        return;
    if (showing)
        Core->ResumeAnimations();
    else
        Core->PauseAnimations();
}

void TTovikHtmlViewBase::DoCaretTimer() {
    Core->HandleCaretTimer();
}

bool TTovikHtmlViewBase::ImeCaret(TTovikImeRect& rect) {
    TTovikDocument* document = GetDocument();
    float x = 0, y = 0, h = 0;
    if (document == nullptr || !document->GetFocusedCaretPos(x, y, h))
        return false;
    // Turns document units into client pixels: at zoom 2 and scale 1, a caret at y 150 of height
    // 16 with ScrollY 100 gets top 100 and bottom 132.
    const double f = Core->Zoom * GetScaleFactor();
    rect.Left = TovikRoundToInt(x * f);
    rect.Top = TovikRoundToInt((y - Core->ScrollY) * f);
    rect.Right = rect.Left + 1;
    rect.Bottom = rect.Top + TovikRoundToInt(h * f);
    return true;
}

// Records for on_key_press_event that text came and whether the view took it. Once one piece was
// taken, m_commitUsed stays set, even if a later piece of the same key press finds no taker.
void TTovikHtmlViewBase::ImeCommit(std::string_view text) {
    m_committed = true;
    std::string typed(text);
    UTF8KeyPress(typed);
    if (typed.empty())
        m_commitUsed = true;
}

bool TTovikHtmlViewBase::on_button_press_event(GdkEventButton* event) {
    return TovikGuard(
        true,
        [&] {
            // GDK's own double and triple presses follow the single ones; the view counts for itself.
            if (event->type != GDK_BUTTON_PRESS)
                return true;
            // These values stand when the screen has no settings object; otherwise the user's own
            // are read over them.
            gint time = 400, distance = 5;
            if (GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(gobj()))))
                g_object_get(settings, "gtk-double-click-time", &time, "gtk-double-click-distance", &distance, nullptr);
            const int32_t count = m_clicks.Press(event->button, event->time, event->x, event->y, time, distance);
            const int border = BorderWidth();
            MouseDown(event->button == 1, count, ClientCoordinate(event->x, border),
                      ClientCoordinate(event->y, border));
            return true;
        });
}

bool TTovikHtmlViewBase::on_button_release_event(GdkEventButton* event) {
    return TovikGuard(
        true,
        [&] {
            const int border = BorderWidth();
            MouseUp(event->button == 1, ClientCoordinate(event->x, border), ClientCoordinate(event->y, border));
            return true;
        });
}

bool TTovikHtmlViewBase::on_motion_notify_event(GdkEventMotion* event) {
    return TovikGuard(
        true,
        [&] {
            const int border = BorderWidth();
            MouseMove(ClientCoordinate(event->x, border), ClientCoordinate(event->y, border));
            return true;
        });
}

bool TTovikHtmlViewBase::on_scroll_event(GdkEventScroll* event) {
    return TovikGuard(
        false,
        [&] {
            int32_t delta = TovikWheelDelta(*event);
            // No vertical movement: answering false lets a widget further out have the event.
            if (delta == 0)
                return false;
            const TTovikShiftState shift = TovikShiftFromGdk(event->state);
            if ((shift & kTovikCtrlKey) != 0 && event->direction == GDK_SCROLL_SMOOTH) {
                // Touchpads send many small deltas: they add up to one zoom step per notch's worth.
                if ((m_zoomWheel > 0) != (delta > 0))
                    m_zoomWheel = 0;
                // With smooth deltas of -48 the sum goes -48, -96, -144. The third one passes 120,
                // so one step of -120 is sent and -24 is kept for the next. A change of direction
                // first drops what was collected.
                m_zoomWheel += delta;
                if (std::abs(m_zoomWheel) < 120)
                    return true;
                delta = m_zoomWheel > 0 ? 120 : -120;
                m_zoomWheel -= delta;
            } else {
                // Any other scroll drops the collected remainder, so it can't add to a later zoom
                // gesture.
                m_zoomWheel = 0;
            }
            const int border = BorderWidth();
            return DoMouseWheel(shift, delta, ClientCoordinate(event->x, border), ClientCoordinate(event->y, border));
        });
}

bool TTovikHtmlViewBase::on_key_press_event(GdkEventKey* event) {
    return TovikGuard(
        false,
        [&] {
            // While the input method composes, it sees every key first.
            if (ImeAnchor->InPreedit() && ImeAnchor->FilterKeypress(event))
                return true;
            const TTovikKeyEvent mapped = TovikKeyFromGdk(*event);
            // The view's own keys come before the input method here, so shortcuts and caret
            // movement work when nothing is being composed.
            if (mapped.Key != 0) {
                TVirtualKey key = mapped.Key;
                KeyDown(key, mapped.Shift);
                if (key == 0)
                    return true;
            }
            // A key the view left goes to the input method, whose committed text is typed text. The
            // key goes on to the window when that text found no taker.
            m_committed = false;
            // Both flags must be cleared before the key is filtered, since ImeCommit may run
            // inside that call and set them.
            m_commitUsed = false;
            const bool filtered = ImeAnchor->FilterKeypress(event);
            if (m_committed)
                return m_commitUsed;
            // Nothing was committed, so the input method decides: it may have kept the key, for
            // example a dead key that waits for its letter.
            return filtered;
        });
}

bool TTovikHtmlViewBase::on_focus_in_event(GdkEventFocus* event) {
    return TovikGuard(
        false,
        [&] {
            // The base handler runs first; the repaint lets the core draw for the new focus state.
            // False leaves the event to other handlers.
            TTovikCustomControl::on_focus_in_event(event);
            ImeAnchor->FocusIn();
            queue_draw();
            return false;
        });
}

bool TTovikHtmlViewBase::on_focus_out_event(GdkEventFocus* event) {
    return TovikGuard(
        false,
        [&] {
            TTovikCustomControl::on_focus_out_event(event);
            ImeAnchor->FocusOut();
            queue_draw();
            return false;
        });
}

void TTovikHtmlViewBase::on_size_allocate(Gtk::Allocation& allocation) {
    TovikGuard([&] {
        // Must come before Resize: it stores the new allocation, from which ClientWidth and
        // ClientHeight are worked out.
        TTovikCustomControl::on_size_allocate(allocation);
        Resize();
    });
}

void TTovikHtmlViewBase::on_map() {
    TovikGuard([&] {
        TTovikCustomControl::on_map();
        ShowingChanged(true);
    });
}

void TTovikHtmlViewBase::on_unmap() {
    TovikGuard([&] {
        TTovikCustomControl::on_unmap();
        ShowingChanged(false);
    });
}

void TTovikHtmlViewBase::on_realize() {
    TovikGuard([&] {
        TTovikCustomControl::on_realize();
        // The frame may have changed since construction, so the offset is taken again before the
        // anchor is told of the window, which exists once the base handler has run.
        ImeAnchor->ClientOffset = BorderWidth();
        ImeAnchor->Realized();
    });
}

void TTovikHtmlViewBase::on_unrealize() {
    TovikGuard([&] {
        // The reverse order of on_realize: the anchor lets go while the window still exists, as
        // the base handler takes it away.
        ImeAnchor->Unrealized();
        TTovikCustomControl::on_unrealize();
    });
}
