// TTovikImeAnchor ties an input method to the caret of a control: it owns a GTK input-method
// context (a GtkIMMulticontext: gtkmm 3 wraps none, so the C object is used), hands the key events the control did not
// use to it, delivers committed text to the control, and places the input method's window at the control's caret.
#pragma once

#include "Tovik.Handles.h"

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <string_view>

// A caret rectangle in the control's client coordinates (left, top, right, bottom).
struct TTovikImeRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class TTovikImeAnchor {
public:
    // The caret rectangle in client coordinates; false when there is no caret.
    using TCaretQuery = std::function<bool(TTovikImeRect& rect)>;
    // Text committed by the input method.
    using TCommit = std::function<void(std::string_view text)>;

    // The control must outlive the anchor.
    TTovikImeAnchor(Gtk::Widget& control, TCaretQuery caretQuery, TCommit commit);
    ~TTovikImeAnchor();
    TTovikImeAnchor(const TTovikImeAnchor&) = delete;
    TTovikImeAnchor& operator=(const TTovikImeAnchor&) = delete;

    Gtk::Widget& Control;
    TCaretQuery CaretQuery;
    TCommit Commit;
    // Offset of the client area inside the control (its frame width).
    int ClientOffset = 0;

    // Asks for the caret and, when there is one, tells the input method where it is.
    void UpdatePosition();
    // Offers a key event to the input method; true when it used it.
    bool FilterKeypress(GdkEventKey* event);
    // The input method is composing text (a pre-edit is shown).
    bool InPreedit() const { return m_preedit; }
    // The control's window appeared or went, or the control gained or lost the focus.
    void Realized();
    void Unrealized();
    void FocusIn();
    void FocusOut();
    // The last cursor location handed to the input method, in the control's coordinates.
    const GdkRectangle& CursorLocation() const { return m_location; }
    GtkIMContext* Context() const { return m_context.get(); }

private:
    static void OnCommit(GtkIMContext* context, const char* text, gpointer self);
    static void OnPreeditStart(GtkIMContext* context, gpointer self);
    static void OnPreeditEnd(GtkIMContext* context, gpointer self);

    TGObject<GtkIMContext> m_context;
    GdkRectangle m_location{0, 0, 0, 0};
    bool m_preedit = false;
};
