// The engine's place in GTK's widget tree: TTovikControlBase is a drawing area that owns one
// drawing canvas of the engine, knows its display scale factor and its background colour, draws its
// optional one-pixel frame and hands the painting of its client area to its descendant. The unit
// also holds the guard that keeps C++ exceptions from crossing GTK's C callbacks: every signal
// handler of the engine's controls runs through TovikGuard, which hands an escaping exception to
// one application-wide handler.
#pragma once

#include "Tovik.Canvas.h"
#include "Tovik.WebColor.h"

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A control's own colour; none stands for "the parent's colour": the control paints no background
// of its own and shows its parents through.
using TTovikControlColor = std::optional<TTovikWebColor>;

// The frame of a control: none, or a single line of one pixel that the control draws inside its
// allocation, around the client area.
enum TTovikControlBorderStyle : uint8_t { bsNone, bsSingle };

// Receives every exception that a GTK callback of an engine control let escape.
using TTovikExceptionHandler = std::function<void(std::exception_ptr error)>;

// Replaces the application-wide handler; an empty function restores the default, which writes the
// exception's message to standard error.
void TovikSetExceptionHandler(TTovikExceptionHandler handler);
// Hands the exception to the application-wide handler; a handler that throws in turn is silenced.
void TovikHandleException(std::exception_ptr error);

// Runs f; an exception it throws goes to the application-wide handler and the fallback is answered.
template <typename TResult, typename TFunction>
TResult TovikGuard(TResult fallback, TFunction&& f) noexcept {
    try {
        return f();
    } catch (...) {
        TovikHandleException(std::current_exception());
        return fallback;
    }
}

template <typename TFunction>
void TovikGuard(TFunction&& f) noexcept {
    try {
        f();
    } catch (...) {
        TovikHandleException(std::current_exception());
    }
}

// Opens the display (gtk_init_check) and readies gtkmm's wrappers, which the engine's controls
// need before the first is made; false when no display can be opened. Safe to call again.
bool TovikInitGtk(int* argc, char*** argv);

// The display's pixels per inch (Xft.dpi) divided by 96; 1 when the display gives none.
float TovikControlScale(const Gtk::Widget& control);
// True when the colour is none: the control shows its parents through.
bool NoColor(const TTovikControlColor& color);
// Gives a plain GTK widget (a panel) the colour that the engine's controls inside it inherit.
void TovikSetWidgetColor(Gtk::Widget& widget, TTovikControlColor color);
// The colour given to a widget: an engine control's own colour, else what TovikSetWidgetColor set.
TTovikControlColor TovikWidgetColor(const Gtk::Widget& widget);
// The form colour: the theme's window background ("theme_bg_color"), opaque; light grey when the
// theme names none.
TTovikWebColor TovikFormColor(Gtk::Widget& widget);
// Whether the system's window background is dark; false without a display.
bool TovikSystemPrefersDark();

class TTovikControlBase : public Gtk::DrawingArea {
public:
    TTovikControlBase();
    ~TTovikControlBase() override;
    TTovikControlBase(const TTovikControlBase&) = delete;
    TTovikControlBase& operator=(const TTovikControlBase&) = delete;

    // The control's canvas, created at construction.
    TTovikCanvas* TovikCanvas = nullptr;
    // The control created the canvas and frees it.
    bool OwnsCanvas = false;

    // Makes the canvas through the engine's factory; a descendant may hand in one it does not own.
    virtual void CreateTovikCanvas();
    // Device pixels per CSS pixel at zoom 1: TovikControlScale.
    virtual float GetScaleFactor();
    // The resolved colour, opaque.
    virtual TTovikWebColor GetBackgroundColor();
    // The cairo_t* of the paint in progress as a 64-bit handle; 0 outside a paint.
    virtual uint64_t GetPaintHandle();
    // Paints the client area through the canvas; the paint handle is set.
    virtual void DoPaint() = 0;

    const TTovikControlColor& Color() const { return m_color; }
    void SetColor(TTovikControlColor value);
    bool ShowsThrough() const { return NoColor(m_color); }
    // Whether GTK is told that the control paints every pixel of its area itself.
    bool Opaque() const { return m_opaque; }
    // The first colour up the parent chain (the control's own first), else the form colour.
    TTovikWebColor ResolvedColor();
    // The colour the control clears with: transparent when it shows its parents through.
    TTovikWebColor GetBackgroundFill();
    static TTovikWebColor GetBackgroundColor(const TTovikWebColor& color);

    TTovikControlBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TTovikControlBorderStyle value);
    // Width of the frame on each side: 1 with bsSingle, else 0.
    int BorderWidth() const { return m_borderStyle == bsSingle ? 1 : 0; }
    // The client area: the allocation without the frame, never below 0.
    int ClientWidth() const;
    int ClientHeight() const;

    // Clears the client area with the resolved colour without an engine canvas, else DoPaint; cr is
    // already moved to the client area and clipped to it.
    void Paint(const Cairo::RefPtr<Cairo::Context>& cr);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;

private:
    void UpdateOpaque();

    std::unique_ptr<TTovikCanvas> m_ownedCanvas;
    TTovikControlColor m_color;
    TTovikControlBorderStyle m_borderStyle = bsNone;
    bool m_opaque = false;
    cairo_t* m_paintContext = nullptr;
};
