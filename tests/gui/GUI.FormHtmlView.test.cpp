/*
 * Tests the HTML view against real GTK widgets: its CSS follows the theme's font, its height
 * follows its document, and its colours follow the theme's scheme. The CSS rule is tested as a
 * plain function. The other tests put a view in a shown window, and those that fill it with
 * ShowBody then wait with RunUntil or Settle, because layout and drawing happen in the main loop.
 */
#include "GUI.FormHtmlView.h"

#include "GUI.BrowserFrame.h"
#include "GUI.SharedStyle.h"
#include "GuiWindowTest.h"
#include "Tovik.Document.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(GuiFormHtmlViewCss, TheBodyRuleFollowsTheThemeFont) {
    EXPECT_EQ(BodyCssFor(15, "Cantarell", 0x2e3436), "font:15px \"Cantarell\",sans-serif;color:#2E3436");
    // A size of 0 falls back to 12px, and an empty family, like the word Default below, gives the
    // unquoted system-ui.
    EXPECT_EQ(BodyCssFor(0, "", 0x000000), "font:12px system-ui,sans-serif;color:#000000");
    EXPECT_EQ(BodyCssFor(13, "Default", 0xFFFFFF), "font:13px system-ui,sans-serif;color:#FFFFFF");
}

using GuiFormHtmlView = TGuiWindowTest;

TEST_F(GuiFormHtmlView, TheBodyNamesTheTypefaceOfTheWidgetsBesideIt) {
    // A theme font that is not installed, as Adwaita's Cantarell often is not: Pango draws GTK's
    // labels in the face fontconfig puts in its place, and the body rule must name that face, not
    // the theme's word for it.
    struct TThemeFont {
        // Saved is initialised from Settings, so the members must keep this order. The destructor
        // restores the font even when an ASSERT leaves the test early.
        Glib::RefPtr<Gtk::Settings> Settings = Gtk::Settings::get_default();
        Glib::ustring Saved = Settings->property_gtk_font_name();
        ~TThemeFont() { Settings->property_gtk_font_name() = Saved; }
    } themeFont;
    themeFont.Settings->property_gtk_font_name() = "Cantarell 11";
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Label label("Current cache location");
    TFormHtmlView view;
    box.pack_start(label, Gtk::PACK_SHRINK);
    box.pack_start(view, Gtk::PACK_SHRINK);
    window.add(box);
    window.show_all();
    // The first run carries the font Pango chose for the label's text. The line belongs to the
    // layout and is not freed here.
    PangoLayoutLine* line = pango_layout_get_line_readonly(label.get_layout()->gobj(), 0);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->runs, nullptr);
    const PangoItem* item = static_cast<PangoGlyphItem*>(line->runs->data)->item;
    PangoFontDescription* drawn = pango_font_describe(item->analysis.font);
    // The family string belongs to the description, so it is copied before the description is
    // freed.
    const std::string family = pango_font_description_get_family(drawn);
    pango_font_description_free(drawn);
    EXPECT_NE(family, "Cantarell");
    EXPECT_NE(view.BodyCss().find(" \"" + family + "\",sans-serif;"), std::string::npos)
        << view.BodyCss() << " vs " << family;
}

// Counts the pixels of the view's picture within a small distance of rgb.
int PixelsNear(TFormHtmlView& view, uint32_t rgb) {
    const auto surface = TGuiWindowTest::DrawWidget(view);
    const int width = surface->get_width();
    const int height = surface->get_height();
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = surface->get_data() + y * surface->get_stride() + x * 4;
            // Only opaque pixels count, as their colour is not scaled by alpha. For 0x4f8a00 red
            // may be 56 to 102, for 0x8cc63f 117 to 163, so no pixel counts for both accents.
            if (p[3] == 255 && std::abs(p[2] - int(rgb >> 16 & 0xFF)) < 24 &&
                std::abs(p[1] - int(rgb >> 8 & 0xFF)) < 24 && std::abs(p[0] - int(rgb & 0xFF)) < 24)
                ++count;
        }
    return count;
}

TEST_F(GuiFormHtmlView, TheViewIsAsTallAsItsTextAndSwallowsTheWheel) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    TFormHtmlView view;
    box.pack_start(view, Gtk::PACK_SHRINK);
    window.add(box);
    window.set_default_size(300, 10);
    window.show_all();
    // The view takes its document's height at the width it gets.
    const auto fits = [&] {
        return view.GetDocument() != nullptr &&
               view.get_allocated_height() ==
                   static_cast<int>(std::ceil(view.GetDocument()->Height() * view.GetScaleFactor()));
    };
    view.ShowBody("<p style=\"margin:0\">One line</p>", BaseCss());
    ASSERT_TRUE(RunUntil(fits));
    const int oneLine = view.get_allocated_height();
    EXPECT_GT(oneLine, 8);
    view.ShowBody("<p style=\"margin:0\">One line<br>Two<br>Three</p>", BaseCss());
    // The old document at its old height still satisfies fits, so the wait also asks for a changed
    // height.
    ASSERT_TRUE(RunUntil([&] { return fits() && view.get_allocated_height() != oneLine; }));
    // Each height is rounded up, hence the slack of 3: a line of 16.2 gives 17, three give 49, and
    // 3 * 17 - 3 is 48.
    EXPECT_GE(view.get_allocated_height(), 3 * oneLine - 3);
    EXPECT_TRUE(view.DoMouseWheel(0, -120, 5, 5));
    EXPECT_EQ(view.BorderWidth(), 0);
    EXPECT_FALSE(view.get_can_focus());
    EXPECT_NE(view.ShownHtml().find("<style>" + TokenCss()), std::string::npos);
}

TEST_F(GuiFormHtmlView, TheThemeChoosesTheColourScheme) {
    // The gui tests run once with GTK_THEME=Adwaita and once with Adwaita:dark.
    const char* theme = std::getenv("GTK_THEME");
    // The null test must come first, since a std::string cannot be built from a null pointer.
    const bool dark = theme != nullptr && std::string(theme).ends_with(":dark");
    EXPECT_EQ(DarkTheme(), dark);
    EXPECT_EQ(ThemeScheme(), dark ? tcsDark : tcsLight);
    Gtk::Window window;
    TFormHtmlView view;
    window.add(view);
    window.set_default_size(400, 10);
    window.show_all();
    view.ShowBody(StatusBody("Redirected to <b>/somewhere/else</b>", "linked"), StatusCss());
    Settle();
    ASSERT_EQ(view.ColorScheme(), dark ? tcsDark : tcsLight);
    // The linked line is drawn in the accent token of the theme's column.
    const int light = PixelsNear(view, 0x4f8a00);
    const int darkAccent = PixelsNear(view, 0x8cc63f);
    EXPECT_GT(dark ? darkAccent : light, 20);
    EXPECT_EQ(dark ? light : darkAccent, 0);
}

} // namespace
