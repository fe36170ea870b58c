/*
 * Ties an engine canvas to a GTK drawing area and keeps C++ exceptions out of GTK's C code. A draw
 * signal enters on_draw, which paints the frame, moves and clips the context to the client area
 * and calls Paint; Paint publishes the cairo context as the paint handle just for the time DoPaint
 * runs. Colours resolve upwards: the control's own, then the nearest coloured parent's, then the
 * theme's window background. Whether a control has a colour of its own also decides if GTK treats
 * it as painting its whole area.
 */
#include "Tovik.ControlBase.h"

#include "Tovik.Engine.h"
#include "Tovik.Handles.h"
#include "Tovik.ScopeExit.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/main.h>
#include <gtkmm/stylecontext.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// A function-local static is built on first use, so a handler can be set even while other static
// objects are still being initialised.
TTovikExceptionHandler& ExceptionHandler() {
    static TTovikExceptionHandler g_exceptionHandler;
    return g_exceptionHandler;
}

// An exception_ptr can't be looked into directly; throwing it again lets the catch clauses tell a
// std::exception, which has a message, from anything else.
void WriteToStderr(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovik: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tovik: unknown exception\n");
    }
}

// Key of the colour that TovikSetWidgetColor gives a widget.
constexpr const char* kColorKey = "tovik-control-color";

void FreeColor(gpointer data) {
    delete static_cast<TTovikWebColor*>(data);
}

// Turns a colour part of 0 to 1 into a byte, limited at both ends and rounded: 0.5 gives 127.5 and
// so 128. The negated test also sends NaN to 0.
uint8_t ColorByte(double value) {
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 255;
    return uint8_t(std::lround(value * 255));
}

} // namespace

void TovikSetExceptionHandler(TTovikExceptionHandler handler) {
    ExceptionHandler() = std::move(handler);
}

void TovikHandleException(std::exception_ptr error) {
    try {
        if (ExceptionHandler())
            ExceptionHandler()(error);
        else
            WriteToStderr(error);
    } catch (...) {
        // The handler itself failed: nothing may leave towards GTK.
    }
}

bool TovikInitGtk(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv))
        return false;
    // gtk_init_check readies only the C library; without this call gtkmm could not wrap its
    // objects in C++ classes.
    Gtk::Main::init_gtkmm_internals();
    return true;
}

float TovikControlScale(const Gtk::Widget& control) {
    GdkScreen* screen = gtk_widget_get_screen(const_cast<GtkWidget*>(control.gobj()));
    // GDK answers -1 when no resolution is set, which the test below turns into scale 1. A
    // resolution of 120 gives 120 / 96 = 1.25.
    const double dpi = screen != nullptr ? gdk_screen_get_resolution(screen) : -1;
    return dpi > 0 ? float(dpi / 96.0) : 1.0f;
}

bool NoColor(const TTovikControlColor& color) {
    return !color.has_value();
}

void TovikSetWidgetColor(Gtk::Widget& widget, TTovikControlColor color) {
    // An engine control keeps its colour in its own field, so the colour goes through SetColor,
    // which also updates its opacity. Other widgets carry a heap copy as object data.
    if (auto* control = dynamic_cast<TTovikControlBase*>(&widget)) {
        control->SetColor(color);
        return;
    }
    // GObject owns the copy: it calls FreeColor when the colour is replaced or the widget is
    // finalised. A null value removes the entry, so TovikWidgetColor then answers none.
    g_object_set_data_full(G_OBJECT(widget.gobj()), kColorKey, color ? new TTovikWebColor(*color) : nullptr, FreeColor);
    widget.queue_draw();
}

TTovikControlColor TovikWidgetColor(const Gtk::Widget& widget) {
    if (const auto* control = dynamic_cast<const TTovikControlBase*>(&widget))
        return control->Color();
    const auto* color = static_cast<const TTovikWebColor*>(g_object_get_data(G_OBJECT(widget.gobj()), kColorKey));
    if (color == nullptr)
        return std::nullopt;
    return *color;
}

TTovikWebColor TovikFormColor(Gtk::Widget& widget) {
    Gdk::RGBA background;
    Gtk::Widget* top = widget.get_toplevel();
    // The toplevel's style is asked, so that style classes on widgets in between don't change the
    // answer. A widget without a toplevel asks its own style.
    auto style = (top != nullptr ? top : &widget)->get_style_context();
    if (!style->lookup_color("theme_bg_color", background))
        return TTovikWebColor::Create(0xF6, 0xF5, 0xF4, 255);
    return TTovikWebColor::Create(ColorByte(background.get_red()), ColorByte(background.get_green()),
                                  ColorByte(background.get_blue()), 255);
}

bool TovikSystemPrefersDark() {
    // Without a display (tools, tests, a session without a window system) there is no window colour
    // to ask for.
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return false;
    // A throwaway offscreen window gives a style context with the current theme even before the
    // program has a window; the smart pointer destroys it on return.
    const std::unique_ptr<GtkWidget, TReleaseWith<&gtk_widget_destroy>> window(gtk_offscreen_window_new());
    GtkStyleContext* style = gtk_widget_get_style_context(window.get());
    GdkRGBA background{};
    bool dark = false;
    if (gtk_style_context_lookup_color(style, "theme_bg_color", &background)) {
        // The weights add up to 1, so a grey keeps its own value: a background of 0.2 in all three
        // parts gives 0.2, below 0.5, and counts as dark.
        double luminance = 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue;
        dark = luminance < 0.5;
    }
    return dark;
}

TTovikControlBase::TTovikControlBase() {
    UpdateOpaque();
    // During construction a virtual call reaches this class's version, so an override in a
    // descendant does not run here.
    CreateTovikCanvas();
}

TTovikControlBase::~TTovikControlBase() {
    if (OwnsCanvas)
        m_ownedCanvas.reset();
    TovikCanvas = nullptr;
}

void TTovikControlBase::CreateTovikCanvas() {
    m_ownedCanvas = TovikNewCanvas();
    TovikCanvas = m_ownedCanvas.get();
    OwnsCanvas = true;
}

float TTovikControlBase::GetScaleFactor() {
    return TovikControlScale(*this);
}

TTovikWebColor TTovikControlBase::GetBackgroundColor() {
    return GetBackgroundColor(ResolvedColor());
}

// Drops the alpha of the colour, so even a half-transparent one clears to a solid background.
TTovikWebColor TTovikControlBase::GetBackgroundColor(const TTovikWebColor& color) {
    return TTovikWebColor::Create(color.Red, color.Green, color.Blue, 255);
}

uint64_t TTovikControlBase::GetPaintHandle() {
    return reinterpret_cast<uint64_t>(m_paintContext);
}

void TTovikControlBase::SetColor(TTovikControlColor value) {
    m_color = value;
    UpdateOpaque();
    queue_draw();
}

void TTovikControlBase::UpdateOpaque() {
    // A control that shows its parents through leaves its background to them; GTK then draws the
    // parent first. An opaque one paints every pixel itself.
    m_opaque = !ShowsThrough();
    set_app_paintable(m_opaque);
}

// Stops at the first colour found: with none here and on the parent but blue on the grandparent,
// the answer is blue. Parents are read through TovikWidgetColor, so panels and engine controls
// both count.
TTovikWebColor TTovikControlBase::ResolvedColor() {
    TTovikControlColor color = m_color;
    for (const Gtk::Widget* parent = get_parent(); NoColor(color) && parent != nullptr; parent = parent->get_parent())
        color = TovikWidgetColor(*parent);
    return color ? *color : TovikFormColor(*this);
}

TTovikWebColor TTovikControlBase::GetBackgroundFill() {
    return ShowsThrough() ? TTovikWebColor::Transparent() : GetBackgroundColor();
}

void TTovikControlBase::SetBorderStyle(TTovikControlBorderStyle value) {
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    // The frame takes its pixels from the client area and counts in a descendant's size request,
    // so a new style needs a new layout as well as a repaint.
    queue_resize();
    queue_draw();
}

int TTovikControlBase::ClientWidth() const {
    const int width = get_allocated_width() - 2 * BorderWidth();
    return width > 0 ? width : 0;
}

int TTovikControlBase::ClientHeight() const {
    const int height = get_allocated_height() - 2 * BorderWidth();
    return height > 0 ? height : 0;
}

void TTovikControlBase::Paint(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (TovikCanvas == nullptr) {
        const TTovikWebColor color = ResolvedColor();
        cr->set_source_rgb(color.Red / 255.0, color.Green / 255.0, color.Blue / 255.0);
        cr->rectangle(0, 0, ClientWidth(), ClientHeight());
        cr->fill();
        return;
    }
    m_paintContext = cr->cobj();
    // Runs also when DoPaint throws, so GetPaintHandle can't hand out a context whose paint is
    // over.
    const TTovikScopeExit forget([this] { m_paintContext = nullptr; });
    DoPaint();
}

bool TTovikControlBase::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    TovikGuard([&] {
        const int border = BorderWidth();
        if (border > 0) {
            // The frame: the theme's border colour, else a mid grey, on the outermost pixels.
            Gdk::RGBA frame;
            if (!get_style_context()->lookup_color("borders", frame))
                frame.set_rgba(0.63, 0.63, 0.63, 1);
            cr->save();
            cr->set_source_rgba(frame.get_red(), frame.get_green(), frame.get_blue(), frame.get_alpha());
            cr->set_line_width(1);
            // A line of width 1 is centred on its path, so the half-pixel offset makes it fill
            // whole pixels: at width 100 it runs from 0.5 to 99.5 and covers columns 0 and 99.
            cr->rectangle(0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1);
            cr->stroke();
            cr->restore();
        }
        cr->save();
        cr->translate(border, border);
        cr->rectangle(0, 0, ClientWidth(), ClientHeight());
        cr->clip();
        // cairo's own call, which never throws: the restore runs from a destructor.
        const TTovikScopeExit restore([&cr] { cairo_restore(cr->cobj()); });
        Paint(cr);
    });
    return true;
}

void TTovikControlBase::on_style_updated() {
    TovikGuard([&] {
        Gtk::DrawingArea::on_style_updated();
        // The theme (and with it the form colour) may have changed: a control that takes its colour
        // from above paints again.
        if (ShowsThrough())
            queue_draw();
    });
}
