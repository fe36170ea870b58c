#include "GUI.MainView.h"

#include "Core.Text.h"
#include "GUI.Common.h"
#include "GUI.HtmlText.h"
#include "GUI.Lang.h"
#include "GUI.SharedStyle.h"
#include "OSUtil.Linux.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <glibmm/main.h>

#include <algorithm>
#include <thread>
#include <utility>

TfmBrowserCacheSetup* g_browserCacheSetup = nullptr;

namespace {

// The work area of the monitor window is on (before it is, the primary or the first monitor).
Gdk::Rectangle WorkArea(Gtk::Window& window) {
    Glib::RefPtr<Gdk::Display> display = window.get_display();
    Glib::RefPtr<Gdk::Monitor> monitor;
    if (window.get_window())
        monitor = display->get_monitor_at_window(window.get_window());
    if (!monitor)
        monitor = display->get_primary_monitor();
    if (!monitor && display->get_n_monitors() > 0)
        monitor = display->get_monitor(0);
    Gdk::Rectangle area(0, 0, 1280, 1024);
    if (monitor)
        monitor->get_workarea(area);
    return area;
}

} // namespace

std::string IntroBody() {
    return "<p>" +
           HtmlText(Lang().GetItemName("This application helps you move your browser cache to another location. "
                                       "Moving the cache to a RAM disk can improve your computer performance and "
                                       "extend your SSD's lifespan.")) +
           "</p><p>" + HtmlText(Lang().GetItemName("Need more information?")) + "<br>" +
           LinkHtml(ArticleUrl, Lang().GetItemName("Read this quick introduction to RAM disk software.")) + "</p>";
}

std::string IntroCss() {
    return BaseCss() + "p{margin:0 0 .8em}p:last-child{margin:0}a{font-weight:bold;text-decoration:underline}";
}

std::string NoBrowsersText() {
    std::string text = Lang().GetItemName("No supported web browsers have been found.") + "\n\n" +
                       Lang().GetItemName("Currently supported browsers are:") + "\n";
    const std::vector<std::string> names = SupportedNames();
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : "\n") + names[i];
    return text;
}

TfmBrowserCacheSetup::TfmBrowserCacheSetup() : TfmBrowserCacheSetup(TBrowserList::Scan()) {}

TfmBrowserCacheSetup::TfmBrowserCacheSetup(TBrowserList caches) : FoundCaches(std::move(caches)) {
    g_browserCacheSetup = this;
    m_layout.set_border_width(kBorderWidth);
    add(m_layout);

    pnIntro.set_shadow_type(Gtk::SHADOW_IN);
    pnIntro.property_margin() = kAround;
    hvIntro.set_margin_start(8);
    hvIntro.set_margin_end(8);
    hvIntro.set_margin_top(4);
    hvIntro.set_margin_bottom(4);
    pnIntro.add(hvIntro);
    m_layout.pack_start(pnIntro, Gtk::PACK_SHRINK);

    sbBrowsers.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    sbBrowsers.set_shadow_type(Gtk::SHADOW_NONE);
    // A list longer than the window shows its scroll bar beside the panels at all times, so that the
    // user sees there is more; GTK's overlay bar would show only while the pointer moves over the list.
    sbBrowsers.set_overlay_scrolling(false);
    sbBrowsers.add(sbBrowsersContent);
    m_layout.pack_start(sbBrowsers, Gtk::PACK_EXPAND_WIDGET);
    m_layout.show_all();

    hvIntro.OnAnchorClick() = [this](void*, TTovikElement*, std::string_view url) { IntroAnchorClick(url); };

    set_default_size(750, 173);
    TranslateComponents(*this);
    set_title(Format("%s %s", {std::string(kProductName), ProductVersion()}));
    if (FoundCaches.Empty())
        ReportNoBrowsers();
}

TfmBrowserCacheSetup::~TfmBrowserCacheSetup() {
    m_queuedFit.disconnect();
    m_queuedRefit.disconnect();
    m_firstDraw.disconnect();
    m_queuedRelease.disconnect();
    m_scrolled.disconnect();
    Frames.clear();
    if (g_browserCacheSetup == this)
        g_browserCacheSetup = nullptr;
}

void TfmBrowserCacheSetup::ReportNoBrowsers() {
    ShowError(NoBrowsersText());
}

void TfmBrowserCacheSetup::on_show() {
    // The content and the height come first: GTK then realizes, sizes and maps the whole window
    // once, instead of the panels being added to a window already on the screen and the window
    // being resized after it appeared.
    try {
        if (!IntroShown) {
            IntroShown = true;
            ShowIntro();
            AddFrames();
        }
        FitHeight(0);
    } catch (const std::exception& e) {
        ShowError(DisplayText(e.what()));
    }
    Gtk::Window::on_show();
    // Once more when GTK has finished the pending layout.
    m_queuedFit.disconnect();
    m_queuedFit = Glib::signal_idle().connect([this] {
        FitHeight(0);
        return false;
    });
}

void TfmBrowserCacheSetup::ShowIntro() {
    hvIntro.ShowBody(IntroBody(), IntroCss());
}

void TfmBrowserCacheSetup::AddFrames() {
    for (size_t i = 0; i < FoundCaches.Count(); ++i) {
        auto frame = std::make_unique<TfmBrowserCache>();
        frame->set_name(Format("fmBrowserCache%d", {i}));
        TranslateComponents(*frame);
        frame->property_margin() = kAround;
        frame->OnStatusChange = [this] { QueueRefit(); };
        sbBrowsersContent.pack_start(*frame, Gtk::PACK_SHRINK);
        Frames.push_back(std::move(frame));
    }
    sbBrowsersContent.show_all();
    // Every panel holds its status line until it is known to be on the first screen.
    for (const std::unique_ptr<TfmBrowserCache>& frame : Frames)
        frame->HoldStatus();
    for (size_t i = 0; i < FoundCaches.Count(); ++i)
        Frames[i]->SetBrowser(FoundCaches.At(i));
    HoldPanelsBelowFirstScreen();
}

void TfmBrowserCacheSetup::HoldPanelsBelowFirstScreen() {
    // A panel whose top lies within the tallest the window can be is shown in full now; its line may
    // make it taller, which only moves the panels after it further down. The heights (margins
    // included) are the least GTK may give at the window's whole inner width, the most a panel gets:
    // a panel is never higher up than found here, so none that the first frame shows is left holding.
    int width = 0;
    int height = 0;
    get_size(width, height);
    const int inner = std::max(1, width - 2 * kBorderWidth);
    const int limit = WorkArea(*this).get_height() * 3 / 4;
    int minimum = 0;
    int natural = 0;
    pnIntro.get_preferred_height_for_width(inner, minimum, natural);
    int top = kBorderWidth + minimum;
    bool holding = false;
    for (const std::unique_ptr<TfmBrowserCache>& frame : Frames) {
        if (top >= limit) {
            holding = true;
            continue;
        }
        frame->ReleaseStatus();
        frame->get_preferred_height_for_width(inner, minimum, natural);
        top += minimum;
    }
    if (!holding)
        return;
    // The rest once the first frame is on the screen, or as soon as the list is scrolled.
    m_firstDraw = signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            m_firstDraw.disconnect();
            // One panel at a time, each when the main loop has nothing else to do: a size that
            // arrives or a frame to draw does not wait for all of them.
            m_queuedRelease = Glib::signal_idle().connect([this] { return ReleaseNextPanel(); });
            return false;
        },
        true);
    m_scrolled = sbBrowsers.get_vadjustment()->signal_value_changed().connect([this] {
        if (sbBrowsers.get_vadjustment()->get_value() > 0)
            ReleaseHeldPanels();
    });
}

bool TfmBrowserCacheSetup::ReleaseNextPanel() {
    for (const std::unique_ptr<TfmBrowserCache>& frame : Frames)
        if (frame->StatusHeld()) {
            frame->ReleaseStatus();
            return true;
        }
    m_scrolled.disconnect();
    return false;
}

void TfmBrowserCacheSetup::ReleaseHeldPanels() {
    m_firstDraw.disconnect();
    m_queuedRelease.disconnect();
    m_scrolled.disconnect();
    for (const std::unique_ptr<TfmBrowserCache>& frame : Frames)
        frame->ReleaseStatus();
}

int TfmBrowserCacheSetup::ContentHeight() {
    int width = 0;
    int height = 0;
    get_size(width, height);
    const int inner = std::max(1, width - 2 * kBorderWidth);
    int minimum = 0;
    int intro = 0;
    pnIntro.get_preferred_height_for_width(inner - 2 * kAround, minimum, intro);
    int panels = 0;
    sbBrowsersContent.get_preferred_height_for_width(inner, minimum, panels);
    return 2 * kBorderWidth + intro + 2 * kAround + panels;
}

int TfmBrowserCacheSetup::FittedHeight() {
    return std::min(ContentHeight(), WorkArea(*this).get_height() * 3 / 4);
}

void TfmBrowserCacheSetup::FitHeight(int) {
    const int height = FittedHeight();
    int width = 0;
    int unused = 0;
    get_size(width, unused);
    resize(width, height);
    const Gdk::Rectangle area = WorkArea(*this);
    move(area.get_x() + (area.get_width() - width) / 2, area.get_y() + (area.get_height() - height) / 2);
    sbBrowsers.get_vadjustment()->set_value(0);
}

void TfmBrowserCacheSetup::QueueRefit() {
    // A status line that changes after start-up (a size that arrives, a move, a restore) can make its
    // panel taller or shorter. The window follows, so that no panel is cut off and no space is left
    // empty; it stays where the user put it and the list keeps its scroll position.
    if (m_queuedRefit.connected())
        return;
    m_queuedRefit = Glib::signal_idle().connect([this] {
        if (get_visible()) {
            const int height = FittedHeight();
            int width = 0;
            int current = 0;
            get_size(width, current);
            if (height != current)
                resize(width, height);
        }
        return false;
    });
}

void TfmBrowserCacheSetup::IntroAnchorClick(std::string_view) {
    // The introduction has one link. The opener may wait for the browser it starts, so it runs on a
    // thread of its own that nothing waits for; it shares no state with the program.
    std::thread([] { TPlatformOSUtil().OpenURL(ArticleUrl); }).detach();
}
