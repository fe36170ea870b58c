// The fixture of the windowed program's tests that need GTK: a temporary HOME, the translator in
// English, and a way to run the main loop. They are skipped when the tests run without a display
// (the gui label runs them under Xvfb).
#pragma once

#include "GUI.Lang.h"
#include "TTempHome.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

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
    // Runs the main loop until pred holds or ten seconds have passed; answers pred.
    template <typename TPred>
    static bool RunUntil(TPred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
        return pred();
    }
    // Runs what the main loop has pending, for a little while.
    static void Settle(int milliseconds = 100) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            Glib::MainContext::get_default()->iteration(false);
    }
};
