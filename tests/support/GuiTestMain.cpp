// The main of the windowed program's tests. On a display (the tests run under
// tests/support/run-under-xvfb.sh, which sets VANTREL_XVFB) the program is set up as at start-up:
// GTK, the locale, the resources, the translator, the engine and the shared style. Without one only
// the resources are registered, and the window tests skip.
#include "Vantrel.h"
#include "VantrelResources.h"

#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool g_guiAvailable = false;

} // namespace

bool GuiAvailable() {
    return g_guiAvailable;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("VANTREL_XVFB") != nullptr) {
        InitializeVantrel(argc, argv);
        g_guiAvailable = true;
    } else {
        Glib::init();
        RegisterVantrelResources();
    }
    return RUN_ALL_TESTS();
}
