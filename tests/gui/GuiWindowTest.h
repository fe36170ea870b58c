// The fixture of the windowed program's tests that need GTK: a temporary HOME, the translator in
// English, and a way to run the main loop. They are skipped when the tests run without a display
// (the gui label runs them under Xvfb).
#pragma once

#include "GUI.Lang.h"
#include "TTempHome.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <chrono>

// True when the test main could set the program up on a display.
bool GuiAvailable();

class TGuiWindowTest : public TTempHome {
protected:
    void SetUp() override {
        if (!GuiAvailable())
            GTEST_SKIP() << "no display: run the gui tests under Xvfb";
        TTempHome::SetUp();
        InitializeLang();
        Lang().SetCurrLang("English");
    }

public:
    // Runs the main loop until pred holds or the time is up (generous: the sanitized build on a busy
    // machine is slow); answers pred.
    template <typename TPred>
    static bool RunUntil(TPred pred, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred() && std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
        return pred();
    }
    // The widget drawn as GTK draws it, on an image surface of its allocated size (premultiplied
    // B, G, R, A in memory).
    static Cairo::RefPtr<Cairo::ImageSurface> DrawWidget(Gtk::Widget& widget) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                                   widget.get_allocated_height());
        {
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(widget.gobj(), cr->cobj());
        }
        surface->flush();
        return surface;
    }
    // Runs what the main loop has pending, for a little while.
    static void Settle(int milliseconds = 100) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
    }
};
