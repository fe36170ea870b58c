// The HTML view of the program's windows: the engine's view made to match the desktop theme (no
// frame, no tab stop, its parent's colour, the theme's font and text colour, the dark colour scheme
// under a dark theme), fed with a body and a style sheet wrapped into a document with the shared
// colour tokens, and as tall as its content at the width it gets (GTK's height-for-width). The
// wheel over it is swallowed: the program's views never scroll.
#pragma once

#include "Tovik.HtmlView.h"

#include <pangomm/fontdescription.h>

#include <string>

// The theme's window background is dark: R x 299 + G x 587 + B x 114 < 128,000.
bool DarkTheme();
// tcsDark under a dark theme, else tcsLight.
TTovikColorScheme ThemeScheme();

// The body rule's declarations for a font of pixelSize (12 when 0), the family (the system's
// sans-serif face when empty or "default") and the text colour 0xRRGGBB:
// "font:14px "Cantarell",sans-serif;color:#2e3436".
std::string BodyCssFor(int pixelSize, const std::string& family, uint32_t color);

class TFormHtmlView : public TTovikHtmlView {
public:
    TFormHtmlView();

    // BodyCssFor with the widget's theme font (its size in CSS pixels, the family that Pango loads for
    // it) and text colour.
    std::string BodyCss();
    // The family of the font Pango loads for font on this widget: the theme's own family when it is
    // installed, else the one fontconfig put in its place; font's family when nothing loads.
    std::string LoadedFamily(const Pango::FontDescription& font);
    // Shows body in a document whose style sheet is the token sheet, css and the body rule.
    void ShowBody(const std::string& body, const std::string& css);
    // Shows html in the theme's colour scheme and fits the view to it.
    void ShowDocument(const std::string& html);
    // Makes the view as tall as its document at its width (asks GTK for a new size).
    void Fit();

    // The last document shown, as given.
    const std::string& ShownHtml() const { return m_shownHtml; }

    bool DoMouseWheel(TTovikShiftState shift, int32_t delta, int32_t x, int32_t y) override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    // The height of the document laid out at width device pixels, in device pixels.
    int HeightForWidth(int width) const;

    std::string m_shownHtml;
};
