/*
 * Brings up the toolkit and the program's own services in a fixed order, settles the language,
 * then shows the main window and blocks in a main loop until that window hides. A process-wide
 * flag makes a completed set-up run only once. The language switch needs the translator, so it
 * follows set-up, and it comes before the window is built.
 */
#include "Vantrel.h"

#include "GUI.Common.h"
#include "GUI.Lang.h"
#include "GUI.MainView.h"
#include "GUI.SharedStyle.h"
#include "General.Locale.h"
#include "Platform.RcData.h"
#include "Tovik.Init.h"
#include "VantrelResources.h"

#include <gdkmm/pixbufloader.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <stdexcept>

namespace {

bool& Initialized() {
    static bool g_initialized = false;
    return g_initialized;
}

// The program's icon for every window.
void SetProgramIcon() {
    const std::vector<uint8_t>* bytes = FindRcData("vantrel");
    if (bytes == nullptr)
        return;
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(bytes->data(), bytes->size());
    loader->close();
    Gtk::Window::set_default_icon(loader->get_pixbuf());
}

} // namespace

void InitializeVantrel(int& argc, char**& argv) {
    if (Initialized())
        return;
    // GTK sets the process locale from the environment; the number conventions are read after it.
    if (!gtk_init_check(&argc, &argv))
        throw std::runtime_error("cannot open the display");
    Gtk::Main::init_gtkmm_internals();
    InitializeLocale();
    RegisterVantrelResources();
    InitializeLang();
    TovikInitialize();
    TokenCss();
    Glib::set_application_name(std::string(kProductName));
    SetProgramIcon();
    // Set last, so a step that throws leaves the flag false and the next call starts again from
    // the top.
    Initialized() = true;
}

void ApplyLanguageSwitch(const std::vector<std::string>& args) {
    static constexpr std::string_view kOption = "--language=";
    std::string name;
    // The last match wins: "--LANGUAGE=x --language=German" gives "German", and a bare
    // "--language=" at the end empties the name, so nothing is switched.
    for (const std::string& arg : args)
        if (arg.size() >= kOption.size() && g_ascii_strncasecmp(arg.c_str(), kOption.data(), kOption.size()) == 0)
            name = arg.substr(kOption.size());
    if (name.empty())
        return;
    const std::vector<std::string> languages = Lang().GetLanguages();
    for (const std::string& language : languages) {
        if (g_ascii_strcasecmp(language.c_str(), name.c_str()) == 0) {
            Lang().SetCurrLang(language);
            return;
        }
    }
    std::string text = Format("Unknown language \"%s\". The languages are:", {name}) + "\n";
    for (const std::string& language : languages)
        text += language + "\n";
    ShowError(text);
}

TRunResult RunVantrel(int argc, char** argv) {
    InitializeVantrel(argc, argv);
    // GTK may have taken its own options out of argc and argv by now; std::min keeps the range
    // empty when argc is 0.
    ApplyLanguageSwitch(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    TfmBrowserCacheSetup window;
    if (window.NoCaches())
        return rrNoCaches;
    auto loop = Glib::MainLoop::create();
    // Hiding the window is what ends the run below; the handler holds its own reference to loop.
    window.signal_hide().connect([loop] { loop->quit(); });
    window.show();
    loop->run();
    return rrClosed;
}
