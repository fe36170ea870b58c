/*
 * Holds the colour arithmetic behind accent colours and creates the one service object. MakeAccent
 * copies a colour into both shades, and CompleteAccent sends them through ShadeForFace, which
 * moves the HSL lightness until the WCAG contrast suffices. Colours travel as packed integers with
 * red in bits 16 to 23, while the helpers calculate with fractions from 0 to 1. IsAppDarkMode
 * instead weighs the background of a GTK text view.
 */
#include "OSUtil.h"

#include "OSUtil.Linux.h"
#include "Tovik.Handles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Indexed by TAccentSource, so the order must follow that enumeration. AccentSourceName uses at(),
// which throws for a value beyond the table.
const std::array<std::string_view, 11> kAccentSourceNames{
    "high-contrast",  "windows-palette", "windows-dwm", "mac-accent", "mac-defaults", "portal",
    "gnome-settings", "kde-globals",     "gtk-theme",   "widgetset",  "default",
};

double Channel(uint32_t color, int shift) {
    return static_cast<double>((color >> shift) & 0xFF) / 255;
}

// WCAG 2 relative luminance of a $RRGGBB colour.
double RelativeLuminance(uint32_t color) {
    // Undoes the sRGB transfer curve, because luminance weights apply to linear light.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(Channel(color, 16)) + 0.7152 * linear(Channel(color, 8)) +
           0.0722 * linear(Channel(color, 0));
}

// The CSS HSL model, hue as a fraction of the circle.
struct THsl {
    double H = 0;
    double S = 0;
    double L = 0;
};

THsl ToHsl(uint32_t color) {
    const double r = Channel(color, 16), g = Channel(color, 8), b = Channel(color, 0);
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    THsl hsl;
    hsl.L = (high + low) / 2;
    // Greys leave here with hue and saturation 0; the divisions below would otherwise divide by
    // zero.
    if (high == low)
        return hsl;
    const double d = high - low;
    hsl.S = hsl.L > 0.5 ? d / (2 - high - low) : d / (high + low);
    // The strongest channel picks the third of the circle, in sixths: offset 0 for red, 2 for
    // green, 4 for blue. Pure green gives 2, then 2 / 6 = 1/3. Adding 6 keeps hues just below red
    // positive.
    if (high == r)
        hsl.H = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
        hsl.H = (b - r) / d + 2;
    else
        hsl.H = (r - g) / d + 4;
    hsl.H /= 6;
    return hsl;
}

uint32_t ChannelByte(double value) {
    // Clamping keeps a rounding excess from spilling into the neighbouring channel once the byte
    // is shifted.
    return static_cast<uint32_t>(std::clamp(std::nearbyint(value * 255), 0.0, 255.0));
}

uint32_t FromHsl(const THsl& hsl) {
    if (hsl.S == 0) {
        const uint32_t grey = ChannelByte(hsl.L);
        return grey << 16 | grey << 8 | grey;
    }
    const double q = hsl.L < 0.5 ? hsl.L * (1 + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
    const double p = 2 * hsl.L - q;
    // Red, green and blue read the same curve a third of the circle apart, so t can leave 0 to 1
    // and is wrapped once: hue 0 asks for blue at -1/3, which becomes 2/3.
    const auto hue = [p, q](double t) {
        if (t < 0)
            t += 1;
        if (t > 1)
            t -= 1;
        if (t < 1.0 / 6)
            return p + (q - p) * 6 * t;
        if (t < 1.0 / 2)
            return q;
        if (t < 2.0 / 3)
            return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return ChannelByte(hue(hsl.H + 1.0 / 3)) << 16 | ChannelByte(hue(hsl.H)) << 8 | ChannelByte(hue(hsl.H - 1.0 / 3));
}

// A colour that GTK allocated.
using TGdkRgba = std::unique_ptr<GdkRGBA, TReleaseWith<&gdk_rgba_free>>;

// The background of the widget set's text views, white when the toolkit has no display.
uint32_t WindowColor() {
    // Widgets need a display, so this test must precede the creation of the view.
    if (gdk_screen_get_default() == nullptr)
        return 0xFFFFFF;
    // The new view's floating reference is taken over by the owner.
    const TGObject<GtkWidget> view(GTK_WIDGET(g_object_ref_sink(gtk_text_view_new())));
    GtkStyleContext* context = gtk_widget_get_style_context(view.get());
    GdkRGBA* background = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), GTK_STYLE_PROPERTY_BACKGROUND_COLOR,
                          &background, nullptr);
    // The style context returns an allocated copy, which this owner frees on both returns.
    const TGdkRgba rgba(background);
    if (rgba == nullptr)
        return 0xFFFFFF;
    return ChannelByte(rgba->red) << 16 | ChannelByte(rgba->green) << 8 | ChannelByte(rgba->blue);
}

} // namespace

bool TOSUtil::IsAppDarkMode() {
    const uint32_t color = WindowColor();
    const double r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    // Weighs the stored channel values directly, without the linear step of RelativeLuminance.
    // White gives 1, and 0x2B2B2B gives 43 / 255, about 0.17, which is dark.
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255 < 0.5;
}

std::string TOSUtil::AccentSourceName(TAccentSource source) {
    return std::string(kAccentSourceNames.at(source));
}

std::string TOSUtil::AccentHex(uint32_t color) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    // Starts at the highest of six digits and keeps leading zeros: 0x0078D4 becomes "#0078d4".
    for (int shift = 20; shift >= 0; shift -= 4)
        text += kDigits[(color >> shift) & 0xF];
    return text;
}

double TOSUtil::ContrastRatio(uint32_t a, uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // Taking the larger value on top makes the argument order irrelevant. Black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t TOSUtil::ShadeForFace(uint32_t color, bool darkFace) {
    const uint32_t face = darkFace ? 0x2B2B2B : 0xF0F0F0;
    color &= 0xFFFFFF;
    THsl hsl = ToHsl(color);
    // The contrast is tested before a step, so a colour that already reads well comes back
    // unchanged apart from its masked upper byte.
    for (int step = 0; step < 20 && ContrastRatio(color, face) < 3.0; ++step) {
        // The lightness steps in single precision.
        const float next = static_cast<float>(darkFace ? hsl.L + 0.04 : hsl.L - 0.04);
        hsl.L = darkFace ? std::min(1.0, static_cast<double>(next)) : std::max(0.0, static_cast<double>(next));
        // The next step continues from hsl, not from the rounded colour, so rounding errors do not
        // build up and the hue holds.
        color = FromHsl(hsl);
    }
    return color;
}

TAccentColor TOSUtil::MakeAccent(uint32_t color, TAccentSource source) {
    TAccentColor accent;
    accent.Color = accent.OnLight = accent.OnDark = color & 0xFFFFFF;
    accent.Source = source;
    CompleteAccent(accent);
    return accent;
}

// The shades start from what OnLight and OnDark already hold, not from Color, so a caller must
// fill both beforehand.
void TOSUtil::CompleteAccent(TAccentColor& accent) {
    accent.OnLight = ShadeForFace(accent.OnLight, false);
    accent.OnDark = ShadeForFace(accent.OnDark, true);
}

void TOSUtil::TraceLine(TTraceList* list, std::string_view name, std::string_view value) {
    if (list != nullptr)
        list->push_back(std::string(name) + ": " + std::string(value));
}

TOSUtil& GOSUtil() {
    static const std::unique_ptr<TOSUtil> instance = std::make_unique<TPlatformOSUtil>();
    return *instance;
}
