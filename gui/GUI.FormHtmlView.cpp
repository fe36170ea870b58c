#include "GUI.FormHtmlView.h"

#include "GUI.SharedStyle.h"
#include "General.Format.h"
#include "Tovik.Document.h"

#include <gtkmm.h>
#include <pangomm/fontdescription.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

uint8_t ColorByte(double component) {
    return static_cast<uint8_t>(std::clamp(std::nearbyint(component * 255.0), 0.0, 255.0));
}

// The theme's window background, read from a style context of a plain window.
Gdk::RGBA ThemeBackground() {
    Gdk::RGBA background("#f6f5f4");
    auto screen = Gdk::Screen::get_default();
    if (!screen)
        return background;
    auto style = Gtk::StyleContext::create();
    Gtk::WidgetPath path;
    path.path_append_type(GTK_TYPE_WINDOW);
    style->set_path(path);
    style->set_screen(screen);
    Gdk::RGBA found;
    if (style->lookup_color("theme_bg_color", found))
        background = found;
    return background;
}

} // namespace

bool DarkTheme() {
    const Gdk::RGBA face = ThemeBackground();
    const int luma =
        ColorByte(face.get_red()) * 299 + ColorByte(face.get_green()) * 587 + ColorByte(face.get_blue()) * 114;
    return luma < 128000;
}

TTovikColorScheme ThemeScheme() {
    return DarkTheme() ? tcsDark : tcsLight;
}

std::string BodyCssFor(int pixelSize, const std::string& family, uint32_t color) {
    const bool systemFace = family.empty() || g_ascii_strcasecmp(family.c_str(), "default") == 0;
    const std::string families = systemFace ? "system-ui,sans-serif" : "\"" + family + "\",sans-serif";
    return Format("font:%dpx %s;color:#%.2x%.2x%.2x",
                  {pixelSize == 0 ? 12 : pixelSize, families, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF});
}

TFormHtmlView::TFormHtmlView() {
    // The height follows the content (height-for-width), not the engine view's 400 x 300 default.
    set_size_request(-1, -1);
    SetBorderStyle(bsNone);
    set_can_focus(false);
    SetColor(std::nullopt);
}

std::string TFormHtmlView::LoadedFamily(const Pango::FontDescription& font) {
    // The theme names a family that may not be installed (Adwaita asks for Cantarell): Pango then
    // draws GTK's labels and buttons in the family fontconfig chose in its place, and that is the one
    // the document must name, or the engine would pick its own stand-in for the generic family and
    // the window would show two typefaces.
    // Every view of the window asks for the same theme font: the answer is kept per description, so
    // that the panels do not each make a Pango context and load the font again.
    static std::map<std::string, std::string> g_loaded;
    const std::string key = font.to_string();
    if (const auto found = g_loaded.find(key); found != g_loaded.end())
        return found->second;
    std::string family = font.get_family();
    const Glib::RefPtr<Pango::Context> context = get_pango_context();
    if (const Glib::RefPtr<Pango::Font> loaded = context ? context->load_font(font) : Glib::RefPtr<Pango::Font>())
        if (const Glib::ustring name = loaded->describe().get_family(); !name.empty())
            family = name;
    return g_loaded.emplace(key, family).first->second;
}

std::string TFormHtmlView::BodyCss() {
    auto style = get_style_context();
    const Pango::FontDescription font = style->get_font(Gtk::STATE_FLAG_NORMAL);
    // Sizes in points become CSS pixels at 96 per inch; an absolute size is in device pixels.
    const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
    const double pixels = font.get_size_is_absolute() ? size / std::max(0.01f, GetScaleFactor()) : size * 96.0 / 72.0;
    const Gdk::RGBA text = style->get_color(Gtk::STATE_FLAG_NORMAL);
    const uint32_t color = uint32_t(ColorByte(text.get_red())) << 16 | uint32_t(ColorByte(text.get_green())) << 8 |
                           ColorByte(text.get_blue());
    return BodyCssFor(static_cast<int>(std::nearbyint(pixels)), LoadedFamily(font), color);
}

void TFormHtmlView::ShowBody(const std::string& body, const std::string& css) {
    ShowDocument("<html><head><style>" + TokenCss() + css + "body{" + BodyCss() + "}</style></head><body>" + body +
                 "</body></html>");
}

void TFormHtmlView::ShowDocument(const std::string& html) {
    SetColorScheme(ThemeScheme());
    m_shownHtml = html;
    LoadFromString(html, "");
    Fit();
}

void TFormHtmlView::Fit() {
    queue_resize();
    queue_draw();
}

bool TFormHtmlView::DoMouseWheel(TTovikShiftState, int32_t, int32_t, int32_t) {
    return true;
}

int TFormHtmlView::HeightForWidth(int width) const {
    TTovikDocument* document = GetDocument();
    if (document == nullptr)
        return 0;
    auto* self = const_cast<TFormHtmlView*>(this);
    const float scale = std::max(0.01f, self->GetScaleFactor());
    const int client = std::max(0, width - 2 * BorderWidth());
    document->Render(std::nearbyint(static_cast<float>(client) / scale));
    return static_cast<int>(std::ceil(document->Height() * scale)) + 2 * BorderWidth();
}

Gtk::SizeRequestMode TFormHtmlView::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void TFormHtmlView::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Any width will do: the text wraps; the panels give the view what is left.
    minimum = 40;
    natural = 200;
}

void TFormHtmlView::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = HeightForWidth(width);
}

void TFormHtmlView::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int width = 0;
    int unused = 0;
    get_preferred_width_vfunc(width, unused);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
}
