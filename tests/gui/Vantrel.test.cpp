#include "Vantrel.h"

#include "FakeDialogs.h"
#include "GUI.HtmlText.h"
#include "GUI.MainView.h"
#include "GuiWindowTest.h"
#include "ReferenceImage.h"

#include <X11/Xlib.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class GuiStartUp : public TGuiWindowTest {
protected:
    // RunVantrel as the program calls it, with args after the program's name; step runs on the main
    // loop once the main window is shown, and closes it.
    TRunResult Run(std::vector<std::string> args, std::function<void(TfmBrowserCacheSetup&)> step = {}) {
        args.insert(args.begin(), "vantrel");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        sigc::connection poll = Glib::signal_timeout().connect(
            [step] {
                if (g_browserCacheSetup == nullptr || !g_browserCacheSetup->get_mapped())
                    return true;
                TfmBrowserCacheSetup& window = *g_browserCacheSetup;
                if (step)
                    step(window);
                window.hide();
                return false;
            },
            20);
        const TRunResult result = RunVantrel(static_cast<int>(args.size()), argv.data());
        poll.disconnect();
        return result;
    }

    TScopedFakeDialogs m_dialogs;
};

TEST_F(GuiStartUp, TheLanguageOptionPicksASectionWithoutRegardToCase) {
    const struct {
        const char* Arg;
        const char* Language;
    } cases[] = {
        {"--language=german", "German"},
        {"--LANGUAGE=GERMAN", "German"},
        {"--Language=chinese (traditional)", "Chinese (Traditional)"},
        {"--languages=german", "English"}, // another option
        {"german", "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arg);
        Lang().SetCurrLang("English");
        ApplyLanguageSwitch({c.Arg});
        EXPECT_EQ(Lang().CurrentLanguage(), c.Language);
    }
    EXPECT_TRUE(m_dialogs->Messages.empty());
}

TEST_F(GuiStartUp, AnUnknownLanguageListsTheLanguagesAndGoesOn) {
    Lang().SetCurrLang("Polish");
    ApplyLanguageSwitch({"--language=klingon"});
    ASSERT_EQ(m_dialogs->Messages.size(), 1u);
    const std::string& text = m_dialogs->Messages[0].Text;
    const std::string head = "Unknown language \"klingon\". The languages are:\n";
    ASSERT_EQ(text.rfind(head, 0), 0u);
    std::string expected;
    for (const std::string& language : Lang().GetLanguages())
        expected += language + "\n";
    EXPECT_EQ(text.substr(head.size()), expected);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 34);
    EXPECT_EQ(Lang().CurrentLanguage(), "Polish");
}

TEST_F(GuiStartUp, WithoutCachesTheProgramListsWhatItSupportsAndEndsWithOne) {
    EXPECT_EQ(Run({}), rrNoCaches);
    ASSERT_EQ(m_dialogs->Messages.size(), 1u);
    EXPECT_EQ(m_dialogs->Messages[0].Text, NoBrowsersText());
    EXPECT_EQ(m_dialogs->Messages[0].Text.rfind("No supported web browsers have been found.\n\nCurrently supported "
                                                "browsers are:\nArc\n",
                                                0),
              0u);
}

// Every entry under root (links not followed) with what it is: a file's content, a link's target.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path == skip || path.rfind(skip + "/", 0) == 0) {
            std::error_code error;
            if (it->is_directory(error) && !it->is_symlink())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            entries[path] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            entries[path] = "file " + std::to_string(it->file_size());
        else
            entries[path] = "folder";
    }
    return entries;
}

// The end-to-end home: Chrome full, Firefox empty, Telegram redirected, Chromium dangling.
struct TSampleHome {
    explicit TSampleHome(GuiStartUp&) {
        TTempHome::WriteFile(Chrome() + "/Cache_Data/data_0", std::string(1536, 'x'));
        TTempHome::WriteFile(Chrome() + "/Cache_Data/data_1", std::string(20480, 'x'));
        TTempHome::WriteFile(Chrome() + "/index", "index\n");
        TTempHome::MakeFolder(TTempHome::Caches() + "/Firefox/Profiles");
        TTempHome::WriteFile(TTempHome::Outside() + "/Telegram/media_0", "media\n");
        TTempHome::MakeFolder(TTempHome::AppSupport() + "/Telegram Desktop/tdata");
        TTempHome::MakeLink(TTempHome::AppSupport() + "/Telegram Desktop/tdata/user_data",
                            TTempHome::Outside() + "/Telegram");
        TTempHome::MakeLink(TTempHome::Caches() + "/Chromium", TTempHome::Outside() + "/gone");
    }
    static std::string Chrome() { return TTempHome::Caches() + "/Google/Chrome"; }
};

// The panel of the cache at path.
TfmBrowserCache* PanelOf(TfmBrowserCacheSetup& window, const std::string& path) {
    for (auto& frame : window.Frames)
        if (frame->Browser->CachePath == path)
            return frame.get();
    return nullptr;
}

// The window's picture, drawn as GTK draws it, as RGBA.
TRasterImage DrawWindow(Gtk::Window& window) {
    const auto surface = TGuiWindowTest::DrawWidget(window);
    const int width = surface->get_width();
    const int height = surface->get_height();
    TRasterImage image{width, height, 4, width * 4, std::vector<uint8_t>(size_t(width) * height * 4)};
    const uint8_t* data = surface->get_data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = data + y * surface->get_stride() + x * 4; // premultiplied B, G, R, A
            uint8_t* q = &image.Pixels[(size_t(y) * width + x) * 4];
            const int a = p[3];
            for (int c = 0; c < 3; ++c)
                q[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, p[2 - c] * 255 / a));
            q[3] = static_cast<uint8_t>(a);
        }
    return image;
}

TEST_F(GuiStartUp, EndToEndTheWindowShowsTheCachesAndMovesOne) {
    TSampleHome home(*this);
    const std::string ram = Outside() + "/ram";
    MakeFolder(ram);
    const auto homeBefore = Snapshot(Home(), TSampleHome::Chrome());
    const auto outsideBefore = Snapshot(Outside(), ram);
    bool checked = false;
    const TRunResult result = Run({}, [&](TfmBrowserCacheSetup& window) {
        ASSERT_EQ(window.Frames.size(), 4u);
        TfmBrowserCache* chrome = PanelOf(window, TSampleHome::Chrome());
        ASSERT_NE(chrome, nullptr);
        // The sizes have arrived: the full cache shows its line.
        ASSERT_TRUE(RunUntil([&] { return chrome->hvStatus.get_visible(); }));
        Settle(300);
        // The temporary root's random name is shown as a fixed one, so that the picture does not
        // depend on it.
        const std::string root = Root();
        const std::string fixed = root.substr(0, root.size() - 6) + "XXXXXX";
        // The status lines show it as HTML, with break opportunities after its separators.
        const auto fix = [&](std::string text) {
            for (const auto& [from, to] : {std::pair(root, fixed), std::pair(PathHtml(root), PathHtml(fixed))})
                for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
                    text.replace(at, from.size(), to);
            return text;
        };
        for (auto& frame : window.Frames) {
            frame->edCacheLocation.set_text(fix(frame->edCacheLocation.get_text()));
            if (frame->hvStatus.get_visible()) {
                // Rewritten past ShowStatus, a line may wrap otherwise: the panel says so, as ShowStatus does.
                frame->hvStatus.ShowDocument(fix(frame->hvStatus.ShownHtml()));
                frame->OnStatusChange();
            }
        }
        Settle(300);
        // The window fits its height when it is shown and again whenever a status line changes (on a
        // busy machine the sizes arrive after the show): draw it once it has its content's height.
        EXPECT_TRUE(RunUntil([&] {
            int width = 0;
            int height = 0;
            window.get_size(width, height);
            return height == window.ContentHeight();
        }));
        Settle(100);
        EXPECT_TRUE(MatchesReference(DrawWindow(window), VANTREL_FIXTURES_DIR "/gui/main-window.png", "main-window"));
        // The user picks a folder and confirms; the click goes through the button.
        m_dialogs->Folders = {ram};
        m_dialogs->Confirmations = {true};
        chrome->btMoveCache.clicked();
        EXPECT_EQ(fs::read_symlink(TSampleHome::Chrome()), ram);
        EXPECT_NE(chrome->hvStatus.ShownHtml().find("Redirected to <b>" + PathHtml(ram) + "</b>"), std::string::npos);
        EXPECT_TRUE(chrome->btRestoreDefault.get_sensitive());
        checked = true;
    });
    EXPECT_EQ(result, rrClosed);
    EXPECT_TRUE(checked);
    // Only the cache changed: nothing else in the home, and the chosen folder is still empty.
    EXPECT_EQ(Snapshot(Home(), TSampleHome::Chrome()), homeBefore);
    EXPECT_EQ(Snapshot(Outside(), ram), outsideBefore);
    EXPECT_TRUE(fs::is_empty(ram));
    // Only the confirmation was asked; no error.
    ASSERT_EQ(m_dialogs->Messages.size(), 1u);
    EXPECT_EQ(m_dialogs->Messages[0].Kind, TGuiDialogs::mkConfirm);
}

// True when the X display has a top-level window whose name begins with prefix.
bool DisplayHasWindow(const std::string& prefix) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name != nullptr)
            found = std::string(name).rfind(prefix, 0) == 0;
        if (name != nullptr)
            XFree(name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

TEST_F(GuiStartUp, TheProgramShowsItsWindowAndKeepsRunning) {
    TSampleHome home(*this);
    const char* argv[] = {VANTREL_PATH, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, VANTREL_PATH, nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    // The sanitized program may take a while to start on a busy machine.
    const bool shown = RunUntil([] { return DisplayHasWindow("Vantrel "); }, 120s);
    std::this_thread::sleep_for(2s);
    int status = 0;
    const bool running = waitpid(child, &status, WNOHANG) == 0;
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(running);
}

} // namespace
