/*
 * Maps the engine's pointer shapes to named GDK cursors and asks GDK for the input events an
 * interactive control needs. The chosen shape is kept in a field and applied when it changes and
 * again on realising, so it may be set before the control has a window.
 */
#include "Tovik.CustomControl.h"

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>

#include <string>

std::string_view TovikCursorName(TTovikCursorKind kind) {
    switch (kind) {
    case tckPointer:
        return "pointer";
    case tckText:
        return "text";
    case tckCrosshair:
        return "crosshair";
    case tckMove:
        return "move";
    case tckDefault:
        break;
    }
    return "default";
}

TTovikCustomControl::TTovikCustomControl() {
    set_can_focus(true);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK |
               Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK | Gdk::FOCUS_CHANGE_MASK);
}

void TTovikCustomControl::SetTovikCursor(TTovikCursorKind kind) {
    if (kind == m_cursor)
        return;
    m_cursor = kind;
    ApplyCursor();
}

void TTovikCustomControl::ApplyCursor() {
    Glib::RefPtr<Gdk::Window> window = get_window();
    // Before realisation there is no window; on_realize calls this again with the kept shape.
    if (!window)
        return;
    const Glib::RefPtr<Gdk::Cursor> cursor = Gdk::Cursor::create(get_display(), std::string(TovikCursorName(m_cursor)));
    window->set_cursor(cursor);
}

void TTovikCustomControl::on_realize() {
    TovikGuard([&] {
        TTovikControlBase::on_realize();
        ApplyCursor();
    });
}

bool TTovikCustomControl::on_leave_notify_event(GdkEventCrossing* event) {
    return TovikGuard(
        false,
        [&] {
            // Moving onto a child window is no leave of the control.
            if (event->detail != GDK_NOTIFY_INFERIOR)
                DoMouseLeave();
            // False lets other handlers of the signal see the leave as well.
            return false;
        });
}
