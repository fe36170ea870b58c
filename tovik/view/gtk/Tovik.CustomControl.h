// TTovikCustomControl adds to the control base what an interactive engine control needs: it takes
// part in keyboard focus traversal, hears when the pointer leaves it, and shows the engine's pointer
// shapes as GDK cursors.
#pragma once

#include "Tovik.ControlBase.h"
#include "Tovik.HtmlView.Core.h"

#include <string_view>

// The GDK cursor name of the pointer shape: "default", "pointer", "text", "crosshair", "move".
std::string_view TovikCursorName(TTovikCursorKind kind);

class TTovikCustomControl : public TTovikControlBase {
public:
    TTovikCustomControl();

    // Whether the control takes the focus by keyboard traversal (and by a click).
    bool TabStop() const { return get_can_focus(); }
    void SetTabStop(bool value) { set_can_focus(value); }

    // Shows the pointer shape over the control (a named GDK cursor once the control is realised).
    void SetTovikCursor(TTovikCursorKind kind);
    TTovikCursorKind TovikCursor() const { return m_cursor; }

    // Called when the pointer leaves the control; the base does nothing.
    virtual void DoMouseLeave() {}

protected:
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_realize() override;

private:
    void ApplyCursor();

    TTovikCursorKind m_cursor = tckDefault;
};
