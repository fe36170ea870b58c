#include "GUI.BrowserFrame.h"

#include "BlockingPlatform.h"
#include "FakeDialogs.h"
#include "GUI.HtmlText.h"
#include "GUI.Lang.h"
#include "GUI.SharedStyle.h"
#include "GuiWindowTest.h"
#include "Platform.RcData.h"
#include "Tovik.Document.h"
#include "Tovik.RenderInlineContext.h"
#include "Tovik.Types.h"

#include <fcntl.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The translator in a language, and the number settings of a locale, for one test.
class GuiStatusLines : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeLang();
        m_saved = DefaultFormatSettings();
    }
    void TearDown() override {
        DefaultFormatSettings() = m_saved;
        FinalizeLang();
    }
    void Use(const char* language, const char* decimal, const char* thousands) {
        Lang().SetCurrLang(language);
        DefaultFormatSettings().DecimalSeparator = decimal;
        DefaultFormatSettings().ThousandSeparator = thousands;
    }

private:
    TFormatSettings m_saved;
};

const std::string kReplacement = "\xEF\xBF\xBD";

TEST_F(GuiStatusLines, EachStateHasItsLine) {
    Use("English", ".", ",");
    const std::string odd = "/tmp/a&<>\"  b\x1B\xE9";
    const struct {
        TCacheState State;
        std::string Target;
        std::string Html;
        const char* Class;
    } cases[] = {
        {csAbsent, "", "", ""},
        {csFolder, "", "", ""},
        {csLinked, odd,
         "Redirected to <b>/<wbr>tmp/<wbr>a&amp;&lt;&gt;&quot; &nbsp;b" + kReplacement + kReplacement + "</b>",
         "linked"},
        {csLinkDangling, "/gone", "Redirected to <b>/<wbr>gone</b> (target folder is missing!)", "dangling"},
        {csLinkDangling, "", "Redirected, but the target cannot be read", "dangling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Html);
        const TStatusLine line = RedirectionLine({c.State, "/cache", c.Target});
        EXPECT_EQ(line.Html, c.Html);
        EXPECT_EQ(line.CssClass, c.Class);
    }
}

TEST_F(GuiStatusLines, TheSizeLineCountsFilesInTheUsersLanguage) {
    const struct {
        const char* Language;
        const char* Decimal;
        const char* Thousands;
        uint64_t Size, Files;
        std::string Expected;
    } cases[] = {
        {"English", ".", ",", 0, 0, ""},   // an empty folder shows nothing
        {"English", ".", ",", 0, 3, ""},   // three empty files
        {"English", ".", ",", 512, 0, ""}, // a size without files cannot be shown either
        {"English", ".", ",", 1536, 1, "1.50 KB&emsp;1 file"},
        {"English", ".", ",", 2048, 2, "2.00 KB&emsp;2 files"},
        {"English", ".", ",", 5u << 20, 1234567, "5.00 MB&emsp;1,234,567 files"},
        {"German", ",", ".", 1536, 1, "1,50 KB&emsp;1 Datei"},
        {"German", ",", ".", 1536, 1234, "1,50 KB&emsp;1.234 Dateien"},
        {"Russian", ",", "\xC2\xA0", 100, 3,
         "100 \xD0\xB1\xD0\xB0\xD0\xB9\xD1\x82&emsp;3 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        Use(c.Language, c.Decimal, c.Thousands);
        EXPECT_EQ(SizeLine(c.Size, c.Files), c.Expected);
    }
}

TEST_F(GuiStatusLines, TheStatusDocumentCarriesTheLineAndItsClasses) {
    EXPECT_EQ(StatusBody("x &amp; y", "linked"), "<div class=\"status linked\">x &amp; y</div>");
    EXPECT_EQ(StatusBody("1 file", ""), "<div class=\"status \">1 file</div>");
    const std::string css = StatusCss();
    EXPECT_EQ(css.find(BaseCss()), 0u);
    EXPECT_NE(css.find(".dangling{color:var(--red)}"), std::string::npos);
    EXPECT_NE(css.find(".linked{color:var(--accent)}"), std::string::npos);
}

// A panel bound to a cache of the temporary home, with fake dialogs.
class GuiBrowserPanel : public TGuiWindowTest {
protected:
    // Chrome's cache on macOS: $HOME/Library/Caches/Google/Chrome.
    static std::string ChromeCache() { return Caches() + "/Google/Chrome"; }

    // Binds a new panel to the first cache found.
    void Bind() {
        m_list = TBrowserList::Scan();
        ASSERT_FALSE(m_list.Empty());
        m_panel = std::make_unique<TfmBrowserCache>();
        m_window.add(*m_panel);
        m_window.show_all();
        m_panel->SetBrowser(m_list.At(0));
    }
    // The status line shown, "" when the status view is hidden.
    std::string Shown() const {
        if (!m_panel->hvStatus.get_visible())
            return "";
        const std::string& html = m_panel->hvStatus.ShownHtml();
        const size_t start = html.find("<body>") + 6;
        return html.substr(start, html.find("</body>") - start);
    }
    bool WalkDone() {
        return RunUntil([&] { return !Shown().empty(); });
    }
    // The lines of the status view as laid out, each the texts of its items joined.
    std::vector<std::string> StatusLines() const {
        std::vector<std::string> lines;
        const TTovikDocument* document = m_panel->hvStatus.GetDocument();
        if (document == nullptr)
            return lines;
        for (const std::unique_ptr<TTovikElement>& element : document->Elements) {
            const auto* box = dynamic_cast<const TTovikRenderInlineContext*>(element->GetRenderItem());
            if (element->GetTagName() != "div" || box == nullptr)
                continue;
            for (const auto& line : box->Lines()) {
                std::string text;
                for (const auto& item : line->Items())
                    if (item->Element() != nullptr && item->Element()->IsText())
                        text += item->GetEl()->Text();
                lines.push_back(text);
            }
        }
        return lines;
    }

    TScopedFakeDialogs m_dialogs;
    TBrowserList m_list;
    Gtk::Window m_window;
    std::unique_ptr<TfmBrowserCache> m_panel;
};

TEST_F(GuiBrowserPanel, AFolderShowsItsSizeOnceMeasured) {
    WriteFile(ChromeCache() + "/a", std::string(1536, 'x'));
    WriteFile(ChromeCache() + "/sub/b", std::string(512, 'x'));
    Bind();
    EXPECT_EQ(Shown(), ""); // nothing before the walk ends
    EXPECT_TRUE(m_panel->btMoveCache.get_sensitive());
    EXPECT_FALSE(m_panel->btRestoreDefault.get_sensitive());
    ASSERT_TRUE(WalkDone());
    EXPECT_EQ(Shown(), "<div class=\"status \">2.00 KB&emsp;2 files</div>");
    EXPECT_EQ(m_panel->gbBrowser.get_label(), "Google Chrome");
    EXPECT_EQ(m_panel->edCacheLocation.get_text(), ChromeCache());
}

TEST_F(GuiBrowserPanel, AnEmptyFolderNeverShowsALine) {
    MakeFolder(ChromeCache() + "/empty");
    Bind();
    Settle(300);
    EXPECT_EQ(Shown(), "");
    EXPECT_GE(m_panel->pnRedirectionStatus.get_allocated_height(), m_panel->btMoveCache.get_allocated_height());
}

TEST_F(GuiBrowserPanel, RedirectedCachesShowWhereTheyLead) {
    MakeFolder(Caches() + "/Google");
    MakeFolder(Outside() + "/t  &<x>");
    MakeLink(ChromeCache(), Outside() + "/t  &<x>");
    Bind();
    EXPECT_EQ(Shown(), "<div class=\"status linked\">Redirected to <b>" + PathHtml(Outside()) +
                           "/<wbr>t &nbsp;&amp;&lt;x&gt;</b></div>");
    EXPECT_TRUE(m_panel->btRestoreDefault.get_sensitive());
    fs::remove(Outside() + "/t  &<x>");
    m_panel->UpdateInfo();
    EXPECT_EQ(Shown(), "<div class=\"status dangling\">Redirected to <b>" + PathHtml(Outside()) +
                           "/<wbr>t &nbsp;&amp;&lt;x&gt;</b> (target folder is missing!)</div>");
    EXPECT_TRUE(m_panel->btRestoreDefault.get_sensitive());
}

TEST_F(GuiBrowserPanel, ANarrowStatusBreaksThePathAfterItsSeparators) {
    // Short names that fit a line, and one name longer than any line.
    const std::string longName(80, 'n');
    const std::string target = Outside() + "/ramdisk/Telegram/" + longName;
    MakeFolder(Caches() + "/Google");
    MakeFolder(target);
    MakeLink(ChromeCache(), target);
    for (const char* language : {"English", "German"}) {
        SCOPED_TRACE(language);
        Lang().SetCurrLang(language);
        m_window.remove();
        Bind();
        // A status view of about 280 px: wider than each short name, narrower than the path.
        ASSERT_TRUE(RunUntil([&] { return m_panel->hvStatus.get_allocated_width() > 1; }));
        const int beside = m_window.get_allocated_width() - m_panel->hvStatus.get_allocated_width();
        m_window.resize(beside + 280, 100);
        ASSERT_TRUE(RunUntil([&] {
            return std::abs(m_panel->hvStatus.get_allocated_width() - 280) <= 20 && StatusLines().size() >= 3;
        })) << m_panel->hvStatus.get_allocated_width();
        std::string text;                // the status line's text as shown, without the breaks
        std::vector<std::size_t> breaks; // where the lines end in it
        for (const std::string& line : StatusLines()) {
            text += line;
            breaks.push_back(text.size());
        }
        breaks.pop_back();
        const std::size_t pathStart = text.find(target.substr(0, target.size() - longName.size()));
        ASSERT_NE(pathStart, std::string::npos) << text;
        const std::size_t longStart = pathStart + target.size() - longName.size();
        int afterSeparator = 0, insideLongName = 0;
        for (const std::size_t at : breaks) {
            if (at <= pathStart)
                continue;
            if (at > longStart) {
                ++insideLongName;
                continue;
            }
            EXPECT_EQ(text[at - 1], '/') << "a line ends inside a name: " << text.substr(pathStart, at - pathStart);
            ++afterSeparator;
        }
        EXPECT_GE(afterSeparator, 1);
        EXPECT_GE(insideLongName, 1); // the over-long name itself wraps
    }
    Lang().SetCurrLang("English");
}

TEST_F(GuiBrowserPanel, NamesThatAreNotUtf8AreShownReadableAndKeptAsBytes) {
    const std::string target = Outside() + "/caf\xE9  \x1B";
    MakeFolder(Caches() + "/Google");
    MakeFolder(target);
    MakeLink(ChromeCache(), target);
    Bind();
    const std::string html = m_panel->hvStatus.ShownHtml();
    EXPECT_TRUE(g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr));
    EXPECT_FALSE(TovikIsBinaryString(html));
    EXPECT_NE(Shown().find("/<wbr>caf\xEF\xBF\xBD &nbsp;\xEF\xBF\xBD</b>"), std::string::npos);
    // Restoring works on the bytes: the link goes and the odd target stays.
    m_dialogs->Confirmations = {true};
    m_panel->btRestoreDefaultClick();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(ChromeCache())));
    EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(GuiBrowserPanel, MovingAsksThenLinksTheCacheToTheChosenFolder) {
    WriteFile(ChromeCache() + "/data", "x");
    WriteFile(Outside() + "/full/old", "x");
    Bind();
    // A cancelled picker and a cancelled confirmation change nothing and say nothing.
    m_dialogs->Folders = {std::nullopt, Outside() + "/ram", Outside() + "/full"};
    m_panel->btMoveCacheClick();
    m_dialogs->Confirmations = {false};
    m_panel->btMoveCacheClick();
    EXPECT_TRUE(fs::is_regular_file(ChromeCache() + "/data"));
    ASSERT_EQ(m_dialogs->Messages.size(), 1u);
    EXPECT_EQ(m_dialogs->Messages[0].Text, "The regular cache folder will be deleted and a symbolic link will be "
                                           "created instead.\n\nContinue?");
    // A folder with content is named in a warning before the question; OK moves.
    m_dialogs->Confirmations = {true};
    m_panel->btMoveCacheClick();
    ASSERT_EQ(m_dialogs->Messages.size(), 2u);
    EXPECT_EQ(m_dialogs->Messages[1].Text.rfind("The selected folder is not empty. Google Chrome will treat "
                                                "everything in it as cache and may delete it.\n\nThe regular",
                                                0),
              0u);
    EXPECT_EQ(fs::read_symlink(ChromeCache()), Outside() + "/full");
    EXPECT_EQ(Shown(), "<div class=\"status linked\">Redirected to <b>" + PathHtml(Outside()) + "/<wbr>full</b></div>");
    EXPECT_EQ(m_dialogs->Titles, std::vector<std::string>(3, "Select the new cache location"));
}

TEST_F(GuiBrowserPanel, RestoringFromTheKeyboardLeavesTheFocusOnMove) {
    MakeFolder(Caches() + "/Google");
    MakeFolder(Outside() + "/ram");
    MakeLink(ChromeCache(), Outside() + "/ram");
    Bind();
    m_panel->btRestoreDefault.grab_focus();
    m_dialogs->Confirmations = {true};
    m_panel->btRestoreDefault.clicked();
    ASSERT_FALSE(m_panel->btRestoreDefault.get_sensitive());
    EXPECT_TRUE(m_panel->btMoveCache.is_focus());
}

TEST_F(GuiBrowserPanel, TheCachePathIsNoTabStopButTakesAClick) {
    WriteFile(ChromeCache() + "/data", "x");
    Bind();
    // Tab and the arrow keys move past the path (its "focus" step declines and takes nothing)...
    for (Gtk::DirectionType direction : {Gtk::DIR_TAB_FORWARD, Gtk::DIR_TAB_BACKWARD, Gtk::DIR_DOWN}) {
        EXPECT_FALSE(m_panel->edCacheLocation.child_focus(direction)) << direction;
        EXPECT_FALSE(m_panel->edCacheLocation.is_focus()) << direction;
    }
    // ...but a click (which grabs the focus) lets the user scroll and select a long path, not change it.
    m_panel->edCacheLocation.grab_focus();
    EXPECT_TRUE(m_panel->edCacheLocation.is_focus());
    EXPECT_FALSE(m_panel->edCacheLocation.get_editable());
}

TEST_F(GuiBrowserPanel, ErrorsAreShownAndThePanelReadsTheStateAgain) {
    WriteFile(ChromeCache() + "/data", "x");
    Bind();
    // The cache itself as the target.
    m_dialogs->Folders = {ChromeCache() + "/inner"};
    m_panel->btMoveCacheClick();
    ASSERT_EQ(m_dialogs->Messages.size(), 1u);
    EXPECT_EQ(m_dialogs->Messages[0].Kind, TGuiDialogs::mkError);
    EXPECT_NE(m_dialogs->Messages[0].Text.find("because that folder is"), std::string::npos);
    // No folder at all: not the current folder.
    m_dialogs->Folders = {""};
    m_panel->btMoveCacheClick();
    ASSERT_EQ(m_dialogs->Messages.size(), 2u);
    EXPECT_EQ(m_dialogs->Messages[1].Text, "No target folder given.");
    // The program runs.
    TFakeProcess chrome("Google Chrome");
    m_panel->btMoveCacheClick();
    m_panel->btRestoreDefaultClick();
    ASSERT_EQ(m_dialogs->Messages.size(), 4u);
    EXPECT_EQ(m_dialogs->Messages[3].Text, "The 'Google Chrome' process is running. Please close Google Chrome.");
    EXPECT_TRUE(fs::is_regular_file(ChromeCache() + "/data"));
}

TEST_F(GuiBrowserPanel, AnAbsentCacheCannotBeMoved) {
    // Chrome's folder is there at scan time and gone when the panel reads it.
    MakeFolder(ChromeCache());
    m_list = TBrowserList::Scan();
    fs::remove(ChromeCache());
    m_panel = std::make_unique<TfmBrowserCache>();
    m_panel->SetBrowser(m_list.At(0));
    EXPECT_FALSE(m_panel->btMoveCache.get_sensitive());
    EXPECT_FALSE(m_panel->btRestoreDefault.get_sensitive());
    EXPECT_EQ(Shown(), "");
}

TEST_F(GuiBrowserPanel, DecliningRemovesTheFolderThePickerMade) {
    WriteFile(ChromeCache() + "/data", "x");
    // An empty folder the user had before the picker opened (older than the file system clock's tick).
    MakeFolder(Outside() + "/kept");
    struct statx info {};
    if (statx(AT_FDCWD, (Outside() + "/kept").c_str(), 0, STATX_BTIME, &info) != 0 ||
        (info.stx_mask & STATX_BTIME) == 0)
        GTEST_SKIP() << "the file system keeps no birth times: the panel keeps every folder";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Bind();
    m_dialogs->MakeFolders = true;
    m_dialogs->Folders = {Outside() + "/typed", Outside() + "/kept", ChromeCache() + "/inside", Outside() + "/ram"};
    m_dialogs->Confirmations = {false, false, true};
    // Declined: the folder the picker made goes again, the user's own stays.
    m_panel->btMoveCacheClick();
    EXPECT_FALSE(fs::exists(Outside() + "/typed"));
    m_panel->btMoveCacheClick();
    EXPECT_TRUE(fs::is_directory(Outside() + "/kept"));
    // Refused (a folder inside the cache): the same.
    m_panel->btMoveCacheClick();
    EXPECT_FALSE(fs::exists(ChromeCache() + "/inside"));
    ASSERT_EQ(m_dialogs->Messages.size(), 3u);
    EXPECT_EQ(m_dialogs->Messages[2].Kind, TGuiDialogs::mkError);
    EXPECT_TRUE(fs::is_regular_file(ChromeCache() + "/data"));
    // Accepted: the cache moves into the folder the picker made.
    m_panel->btMoveCacheClick();
    EXPECT_EQ(fs::read_symlink(ChromeCache()), Outside() + "/ram");
    EXPECT_TRUE(fs::is_directory(Outside() + "/ram"));
}

TEST_F(GuiBrowserPanel, AMoveThatDoesNotHappenRemovesTheEmptyFoldersThePickerMade) {
    const std::string made = Outside() + "/New Folder";
    const std::string inner = made + "/inner";
    const std::string elsewhere = Root() + "/elsewhere";
    // What the user does in the picker: beside the home it shows, goes outside, makes a folder there
    // with "Create Folder" (the picker goes into it) and another one inside that. Meanwhile another
    // program puts a file into a new folder, makes a link to a new folder in a place the picker never
    // showed, and the user renames a folder that was there before.
    const auto playPicker = [&](TPickerTrail& trail) {
        trail.Visit(Outside());
        fs::create_directory(made);
        trail.Visit(made);
        fs::create_directory(inner);
        trail.Visit(inner);
        WriteFile(Home() + "/filled/file");
        MakeFolder(elsewhere);
        MakeLink(Outside() + "/link", elsewhere);
        fs::rename(Outside() + "/before", Outside() + "/renamed");
    };
    const struct {
        const char* Way;
        std::optional<std::string> Chosen;
        bool Confirm;
        std::vector<TGuiDialogs::TMessageKind> Messages; // the kinds of the messages shown
        bool Moves;
    } cases[] = {
        {"cancelled", std::nullopt, true, {}, false},
        {"declined", made, false, {TGuiDialogs::mkConfirm}, false},
        {"refused", ChromeCache(), true, {TGuiDialogs::mkError}, false},
        {"moved", Outside() + "/kept", true, {TGuiDialogs::mkConfirm}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        // Each way from the same start.
        fs::remove_all(Home() + "/filled");
        fs::remove_all(elsewhere);
        for (const auto& entry : fs::directory_iterator(Outside()))
            fs::remove_all(entry.path());
        WriteFile(ChromeCache() + "/data");
        MakeFolder(Outside() + "/kept");
        MakeFolder(Outside() + "/before");
        Bind();
        m_dialogs->Messages.clear();
        m_dialogs->Folders = {c.Chosen};
        m_dialogs->Confirmations = {c.Confirm};
        m_dialogs->WhileOpen = playPicker;
        m_panel->btMoveCacheClick();
        std::vector<TGuiDialogs::TMessageKind> kinds;
        for (const TFakeDialogs::TMessage& message : m_dialogs->Messages)
            kinds.push_back(message.Kind);
        EXPECT_EQ(kinds, c.Messages);
        // Without a move the empty folders the picker made go, the new one inside the other first;
        // with one, everything stays.
        EXPECT_EQ(fs::exists(made), c.Moves);
        EXPECT_EQ(fs::exists(inner), c.Moves);
        // Never a folder with something in it, one that was there before (renamed or not), a link or
        // what a link leads to.
        EXPECT_TRUE(fs::is_regular_file(Home() + "/filled/file"));
        EXPECT_TRUE(fs::is_directory(Outside() + "/kept"));
        EXPECT_TRUE(fs::is_directory(Outside() + "/renamed"));
        EXPECT_TRUE(fs::is_symlink(Outside() + "/link"));
        EXPECT_TRUE(fs::is_directory(elsewhere));
        EXPECT_EQ(fs::is_symlink(ChromeCache()), c.Moves);
        m_panel.reset();
    }
}

TEST_F(GuiBrowserPanel, TheLogoIsDrawnFromTheStoredPicture) {
    // Run at scale 1 and, as the gui-scale2 test, at GDK_SCALE=2.
    WriteFile(ChromeCache() + "/data", "x");
    Bind();
    ASSERT_TRUE(RunUntil([&] { return m_panel->imLogo.get_allocated_width() > 0; }));
    Settle();
    Gtk::Image& logo = m_panel->imLogo;
    // The stored picture (128 pixels square), at the logo's size in device pixels for a scale.
    const std::vector<uint8_t>* png = FindRcData(m_list.At(0).Spec.IconName);
    ASSERT_NE(png, nullptr);
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(png->data(), png->size());
    loader->close();
    const Glib::RefPtr<Gdk::Pixbuf> stored = loader->get_pixbuf();
    ASSERT_EQ(stored->get_width(), 128);
    int scale = 1;
    int side = 64;
    // Pixels of the logo as GTK draws it, on a surface of the window's scale, that differ from the
    // stored picture.
    const auto differing = [&] {
        // On a busy machine the size result or the scale may arrive after the settling and queue
        // a new layout: lay the window out now, as its next frame would, so that the logo is drawn
        // where it stands.
        gtk_container_check_resize(GTK_CONTAINER(logo.get_toplevel()->gobj()));
        scale = logo.get_scale_factor();
        side = 64 * scale;
        const auto expected = Gdk::Cairo::create_surface_from_pixbuf(
            side == 128 ? stored : stored->scale_simple(side, side, Gdk::INTERP_BILINEAR), 1);
        auto drawn = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, logo.get_allocated_width() * scale,
                                                 logo.get_allocated_height() * scale);
        cairo_surface_set_device_scale(drawn->cobj(), scale, scale);
        {
            auto cr = Cairo::Context::create(drawn);
            gtk_widget_draw(GTK_WIDGET(logo.gobj()), cr->cobj());
        }
        drawn->flush();
        expected->flush();
        const int left = (logo.get_allocated_width() - 64) / 2 * scale;
        const int top = (logo.get_allocated_height() - 64) / 2 * scale;
        if (left < 0 || top < 0)
            return side * side;
        int count = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 4; ++c) {
                    const int a = drawn->get_data()[(top + y) * drawn->get_stride() + (left + x) * 4 + c];
                    const int b = expected->get_data()[y * expected->get_stride() + x * 4 + c];
                    if (std::abs(a - b) > 2) {
                        ++count;
                        break;
                    }
                }
        return count;
    };
    // Settled GTK draws the stored picture; until then the window may still be taking its size.
    RunUntil([&] { return differing() == 0; });
    EXPECT_EQ(differing(), 0) << "of " << side * side << " pixels at scale " << scale;
}

// A panel whose size walks wait for the test.
class GuiBrowserPanelWalks : public GuiBrowserPanel {
protected:
    void SetUp() override {
        GuiBrowserPanel::SetUp();
        if (IsSkipped())
            return;
        auto platform = std::make_unique<TBlockingPlatform>();
        m_platform = platform.get();
        m_saved = ExchangePlatform(std::move(platform));
    }
    void TearDown() override {
        // The panel joins its worker while the platform it walks with is still there.
        m_panel.reset();
        if (m_platform != nullptr)
            ExchangePlatform(std::move(m_saved));
        GuiBrowserPanel::TearDown();
    }
    // Waits until the walk that ended has posted its result: the post follows the walk at once.
    static void LetThePostHappen() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

    TBlockingPlatform* m_platform = nullptr;
    std::unique_ptr<TPlatform> m_saved;
};

TEST_F(GuiBrowserPanelWalks, ARefreshMidWalkShowsOnlyTheNewResult) {
    WriteFile(ChromeCache() + "/data", "x");
    Bind();
    std::vector<std::string> shown; // every status line the panel showed
    m_panel->OnStatusChange = [&] { shown.push_back(Shown()); };
    m_platform->WaitStarted(1);
    // The first walk ends and posts its result; before the main loop delivers it, the panel refreshes
    // (as after a move) and starts a second walk. The old result arrives while the new walk runs.
    m_platform->ReleaseWalk(0, 100, 1);
    m_platform->WaitEnded(1);
    LetThePostHappen();
    m_panel->UpdateInfo();
    m_platform->WaitStarted(2);
    Settle();
    m_platform->ReleaseWalk(1, 2048, 3);
    ASSERT_TRUE(WalkDone());
    Settle();
    EXPECT_EQ(Shown(), "<div class=\"status \">2.00 KB&emsp;3 files</div>");
    for (const std::string& line : shown)
        EXPECT_EQ(line.find("100 bytes"), std::string::npos) << line;
}

TEST_F(GuiBrowserPanelWalks, APanelDestroyedMidWalkStopsItsWalk) {
    WriteFile(ChromeCache() + "/data", "x");
    Bind();
    m_platform->WaitStarted(1);
    // The destructor raises the walk's flag and waits for it.
    m_panel.reset();
    EXPECT_EQ(m_platform->Ended(), 1);
    // A result posted just before its panel goes is never delivered to the freed panel.
    Bind();
    m_platform->WaitStarted(2);
    m_platform->ReleaseWalk(1, 100, 1);
    m_platform->WaitEnded(2);
    LetThePostHappen();
    m_panel.reset();
    Settle();
}

} // namespace
