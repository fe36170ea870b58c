/*
 * Signals from the GTK context return through static callbacks that get the anchor as user data:
 * commits go on to the Commit callback, pre-edit signals only flip m_preedit. The context needs a
 * client window, so Realized must follow the control getting one and Unrealized detaches it again.
 */
#include "Tovik.Ime.h"

#include "Tovik.ControlBase.h"

#include <utility>

TTovikImeAnchor::TTovikImeAnchor(Gtk::Widget& control, TCaretQuery caretQuery, TCommit commit)
    : Control(control), CaretQuery(std::move(caretQuery)), Commit(std::move(commit)),
      m_context(gtk_im_multicontext_new()) {
    g_signal_connect(m_context.get(), "commit", G_CALLBACK(OnCommit), this);
    g_signal_connect(m_context.get(), "preedit-start", G_CALLBACK(OnPreeditStart), this);
    g_signal_connect(m_context.get(), "preedit-end", G_CALLBACK(OnPreeditEnd), this);
}

TTovikImeAnchor::~TTovikImeAnchor() {
    // The handlers hold a raw pointer to this anchor, so they go first; no signal raised during
    // teardown can then reach it.
    g_signal_handlers_disconnect_by_data(m_context.get(), this);
    gtk_im_context_set_client_window(m_context.get(), nullptr);
}

void TTovikImeAnchor::OnCommit(GtkIMContext*, const char* text, gpointer self) {
    auto* anchor = static_cast<TTovikImeAnchor*>(self);
    TovikGuard([&] {
        if (anchor->Commit && text != nullptr)
            anchor->Commit(text);
    });
}

void TTovikImeAnchor::OnPreeditStart(GtkIMContext*, gpointer self) {
    static_cast<TTovikImeAnchor*>(self)->m_preedit = true;
}

void TTovikImeAnchor::OnPreeditEnd(GtkIMContext*, gpointer self) {
    static_cast<TTovikImeAnchor*>(self)->m_preedit = false;
}

void TTovikImeAnchor::UpdatePosition() {
    if (!Control.get_realized() || !CaretQuery)
        return;
    TTovikImeRect rect;
    if (!CaretQuery(rect))
        return;
    // Edges become origin and size: with ClientOffset 2, a caret of 10, 20, 11, 36 gives x 12, y
    // 22, width 1, height 16.
    m_location =
        GdkRectangle{rect.Left + ClientOffset, rect.Top + ClientOffset, rect.Right - rect.Left, rect.Bottom - rect.Top};
    gtk_im_context_set_cursor_location(m_context.get(), &m_location);
}

// The commit signal can fire inside this call, so Commit may run before it returns.
bool TTovikImeAnchor::FilterKeypress(GdkEventKey* event) {
    return gtk_im_context_filter_keypress(m_context.get(), event);
}

void TTovikImeAnchor::Realized() {
    gtk_im_context_set_client_window(m_context.get(), Control.get_window() ? Control.get_window()->gobj() : nullptr);
}

void TTovikImeAnchor::Unrealized() {
    gtk_im_context_set_client_window(m_context.get(), nullptr);
}

void TTovikImeAnchor::FocusIn() {
    gtk_im_context_focus_in(m_context.get());
    UpdatePosition();
}

void TTovikImeAnchor::FocusOut() {
    gtk_im_context_focus_out(m_context.get());
    gtk_im_context_reset(m_context.get());
    // Cleared here too, so the flag does not depend on the reset raising preedit-end.
    m_preedit = false;
}
