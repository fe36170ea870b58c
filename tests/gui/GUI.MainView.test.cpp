#include "GUI.MainView.h"

#include "Core.Browsers.Table.h"
#include "FakeDialogs.h"
#include "GuiWindowTest.h"
#include "RecordingOpener.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtest/gtest.h>
#include <gtkmm/scrollbar.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class GuiMainView : public TGuiWindowTest {
protected:
    // Makes the caches of the first count catalogue programs that have a folder of their own on
    // this system (no profiles), as plain folders holding one file, or as links to target.
    static void MakeCaches(size_t count, const std::string& target = "") {
        size_t made = 0;
        for (const TBrowserSpec& spec : BrowserSpecs()) {
            if (made == count)
                break;
            const TOSLocation& location = spec.Locations.at(kBuildOS);
            if (location.Processes.empty() || location.HasProfiles)
                continue;
            const std::string base = location.Base == bfCaches ? Caches() : AppSupport();
            const std::string path = base + "/" + location.Folders.front();
            if (Exists(path))
                continue;
            if (target.empty()) {
                WriteFile(path + "/data", "x");
            } else {
                MakeFolder(fs::path(path).parent_path());
                MakeLink(path, target);
            }
            ++made;
        }
        ASSERT_EQ(made, count);
    }
    // A relocation target whose name is too long for one line of a panel's status.
    static std::string LongTarget() { return Outside() + "/" + std::string(150, 'r'); }
    static int WorkAreaHeight(Gtk::Window& window) {
        Gdk::Rectangle area;
        window.get_display()->get_monitor_at_window(window.get_window())->get_workarea(area);
        return area.get_height();
    }
    static int ClientHeight(Gtk::Window& window) {
        int width = 0;
        int height = 0;
        window.get_size(width, height);
        return height;
    }

    TScopedFakeDialogs m_dialogs;
};

TEST_F(GuiMainView, TwoCachesFitExactly) {
    MakeCaches(2);
    TfmBrowserCacheSetup window;
    // The window gets its X window once, with the introduction and the panels already in it.
    size_t framesWhenRealized = 0;
    bool introWhenRealized = false;
    window.signal_realize().connect(
        [&] {
            framesWhenRealized = window.Frames.size();
            introWhenRealized = !window.hvIntro.ShownHtml().empty();
        },
        false);
    window.show();
    Settle(300);
    ASSERT_EQ(window.Frames.size(), 2u);
    EXPECT_EQ(framesWhenRealized, 2u);
    EXPECT_TRUE(introWhenRealized);
    EXPECT_TRUE(RunUntil([&] { return ClientHeight(window) == window.ContentHeight(); }))
        << ClientHeight(window) << " vs " << window.ContentHeight();
    EXPECT_LT(ClientHeight(window), WorkAreaHeight(window) * 3 / 4);
    EXPECT_EQ(window.Frames[1]->get_name(), "fmBrowserCache1");
    EXPECT_EQ(window.get_title().rfind("Vantrel ", 0), 0u);
    EXPECT_TRUE(m_dialogs->Messages.empty());
}

TEST_F(GuiMainView, ThirtyCachesTakeThreeQuartersOfTheWorkArea) {
    // Thirty profiles of one program, as a scan of its profile folders finds them (the catalogue's rows
    // for this system have no profiles, and only 25 folders of their own).
    const auto chrome = std::find_if(BrowserSpecs().begin(), BrowserSpecs().end(),
                                     [](const TBrowserSpec& spec) { return spec.Key == "chrome"; });
    ASSERT_NE(chrome, BrowserSpecs().end());
    const std::string root = Home() + "/Library/Application Support/Google/Chrome";
    TBrowserList caches;
    for (int i = 1; i <= 30; ++i) {
        const std::string profile = "Profile " + std::to_string(i);
        WriteFile(root + "/" + profile + "/Cache/data");
        caches.Add(std::make_unique<TBrowser>(*chrome, root, profile, ""));
    }
    TfmBrowserCacheSetup window(std::move(caches));
    window.show();
    Settle(300);
    ASSERT_EQ(window.Frames.size(), 30u);
    EXPECT_EQ(window.Frames[29]->gbBrowser.get_label(), "Google Chrome - Profile 30");
    EXPECT_GT(window.ContentHeight(), WorkAreaHeight(window));
    // 768 on a 1280 x 1024 screen, once the display has answered the resize.
    const int limit = WorkAreaHeight(window) * 3 / 4;
    EXPECT_TRUE(RunUntil([&] { return ClientHeight(window) == limit; })) << ClientHeight(window) << " vs " << limit;
    // The list's scroll bar stands beside the panels, visible without the pointer over it (an overlay
    // bar would leave the panels the whole width and show only while the pointer moves).
    Gtk::Widget& bar = *window.sbBrowsers.get_vscrollbar();
    EXPECT_TRUE(RunUntil([&] { return bar.get_child_visible() && bar.get_allocated_width() > 0; }));
    EXPECT_LE(window.sbBrowsers.get_child()->get_allocated_width() + bar.get_allocated_width(),
              window.sbBrowsers.get_allocated_width());
    // The last panel's status line grows when its cache moves to a folder with a long name: the
    // window stays at the limit and the list where the user scrolled it.
    auto scroll = window.sbBrowsers.get_vadjustment();
    // Once the start-up's queued fit has run (it scrolls the list to the top) and the list has its
    // allocation, scrolled to the end.
    bool idle = false;
    Glib::signal_idle().connect([&] {
        idle = true;
        return false;
    });
    ASSERT_TRUE(RunUntil([&] { return idle; }));
    ASSERT_TRUE(RunUntil([&] {
        scroll->set_value(scroll->get_upper() - scroll->get_page_size());
        return scroll->get_value() > 0;
    }));
    const double scrolled = scroll->get_value();
    m_dialogs->Folders = {LongTarget()};
    window.Frames.back()->btMoveCache.clicked();
    ASSERT_TRUE(window.Frames.back()->btRestoreDefault.get_sensitive());
    Settle(300);
    EXPECT_EQ(ClientHeight(window), limit);
    EXPECT_EQ(scroll->get_value(), scrolled);
}

TEST_F(GuiMainView, PanelsBelowTheFirstScreenBuildTheirLinesAfterTheFirstFrame) {
    // Every cache leads to the same folder: every panel shows the same line.
    MakeFolder(Outside() + "/ram");
    MakeCaches(25, Outside() + "/ram");
    TfmBrowserCacheSetup window;
    // At the window's first frame: which panels show their line, and which lie on the screen.
    std::vector<bool> shown;
    std::vector<bool> onScreen;
    window.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
            if (!shown.empty())
                return false;
            const int page = window.sbBrowsers.get_allocated_height();
            for (const std::unique_ptr<TfmBrowserCache>& frame : window.Frames) {
                shown.push_back(frame->hvStatus.get_visible() && !frame->hvStatus.ShownHtml().empty());
                int x = 0;
                int y = 0;
                frame->translate_coordinates(window.sbBrowsers, 0, 0, x, y);
                onScreen.push_back(y < page);
            }
            return false;
        },
        false);
    window.show();
    ASSERT_TRUE(RunUntil([&] { return !shown.empty(); }));
    ASSERT_EQ(shown.size(), 25u);
    // The first frame shows every panel on the screen complete; the ones below wait for it.
    EXPECT_TRUE(onScreen.front());
    EXPECT_FALSE(onScreen.back());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i] || !onScreen[i]) << i;
    EXPECT_FALSE(shown.back());
    // Soon after, every panel has its line, drawn as the first panel's is.
    TfmBrowserCache& first = *window.Frames.front();
    TfmBrowserCache& last = *window.Frames.back();
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(window.Frames.begin(), window.Frames.end(),
                           [](const auto& frame) { return frame->hvStatus.get_visible(); });
    }));
    auto scroll = window.sbBrowsers.get_vadjustment();
    ASSERT_TRUE(RunUntil([&] {
        scroll->set_value(scroll->get_upper() - scroll->get_page_size());
        return scroll->get_value() > 0 && last.hvStatus.get_allocated_height() > 1;
    }));
    Settle();
    EXPECT_EQ(last.hvStatus.ShownHtml(), first.hvStatus.ShownHtml());
    EXPECT_EQ(last.get_allocated_height(), first.get_allocated_height());
    const Cairo::RefPtr<Cairo::ImageSurface> expected = DrawWidget(first.hvStatus);
    const Cairo::RefPtr<Cairo::ImageSurface> drawn = DrawWidget(last.hvStatus);
    ASSERT_EQ(drawn->get_width(), expected->get_width());
    ASSERT_EQ(drawn->get_height(), expected->get_height());
    const size_t bytes = size_t(drawn->get_stride()) * size_t(drawn->get_height());
    EXPECT_TRUE(std::equal(drawn->get_data(), drawn->get_data() + bytes, expected->get_data()));
}

TEST_F(GuiMainView, TheWindowFollowsAPanelWhoseStatusLineChangesHeight) {
    MakeCaches(2);
    TfmBrowserCacheSetup window;
    window.show();
    ASSERT_TRUE(RunUntil([&] {
        return window.Frames.size() == 2 && window.Frames[0]->hvStatus.get_visible() &&
               window.Frames[1]->hvStatus.get_visible();
    }));
    ASSERT_TRUE(RunUntil([&] { return ClientHeight(window) == window.ContentHeight(); }));
    const int before = ClientHeight(window);
    // Moved to a folder with a long name, the panel's status line takes several lines: the window
    // grows with it rather than cutting the panel below off.
    m_dialogs->Folders = {LongTarget()};
    window.Frames[0]->btMoveCache.clicked();
    ASSERT_TRUE(window.Frames[0]->btRestoreDefault.get_sensitive());
    EXPECT_TRUE(RunUntil([&] {
        return ClientHeight(window) > before && ClientHeight(window) == window.ContentHeight();
    })) << ClientHeight(window)
        << " vs " << window.ContentHeight() << ", before " << before;
    // Restored, the cache is an empty folder without a status line: the window is as tall as before.
    window.Frames[0]->btRestoreDefault.clicked();
    EXPECT_TRUE(RunUntil([&] { return ClientHeight(window) == before; })) << ClientHeight(window) << " vs " << before;
    EXPECT_TRUE(m_dialogs->Messages.size() == 2 && m_dialogs->Messages[1].Kind == TGuiDialogs::mkConfirm);
}

TEST_F(GuiMainView, AWiderWindowMakesTheIntroductionShorter) {
    MakeCaches(1);
    TfmBrowserCacheSetup window;
    window.show();
    // Once the start-up's queued fit has run (it keeps the width it finds), from a narrow window,
    // where the introduction takes several lines, to a wide one.
    bool idle = false;
    Glib::signal_idle().connect([&] {
        idle = true;
        return false;
    });
    ASSERT_TRUE(RunUntil([&] { return idle; }));
    window.resize(520, ClientHeight(window));
    ASSERT_TRUE(RunUntil([&] { return window.get_allocated_width() == 520; })) << window.get_allocated_width();
    Settle(300);
    const int narrow = window.hvIntro.get_allocated_height();
    window.resize(1200, ClientHeight(window));
    EXPECT_TRUE(RunUntil([&] {
        return window.get_allocated_width() == 1200 && window.hvIntro.get_allocated_height() < narrow;
    })) << window.hvIntro.get_allocated_height()
        << " vs " << narrow;
    EXPECT_GT(window.hvIntro.get_allocated_height(), 0);
}

TEST_F(GuiMainView, TheIntroductionsLinkOpensTheArticle) {
    MakeCaches(1);
    TRecordingOpener opener(Outside() + "/bin");
    TfmBrowserCacheSetup window;
    window.show();
    Settle(300);
    // Whatever link of the introduction is clicked, the article opens, without a shell between.
    window.hvIntro.OnAnchorClick()(&window.hvIntro, nullptr, "https://elsewhere.example/");
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{ArticleUrl});
}

TEST_F(GuiMainView, TheIntroductionIsTranslatedAndLinksTheArticle) {
    Lang().SetCurrLang("French");
    EXPECT_NE(IntroBody().find(std::string("<a href=\"") + ArticleUrl + "\">" +
                               Lang().GetItemName("Read this quick introduction to RAM disk software.") + "</a>"),
              std::string::npos);
    EXPECT_EQ(IntroBody().rfind("<p>" + Lang().GetItemName("This application helps you move your browser cache to "
                                                           "another location. Moving the cache to a RAM disk can "
                                                           "improve your computer performance and extend your SSD's "
                                                           "lifespan."),
                                0),
              0u);
}

} // namespace
