// The main window: an introduction drawn by an HTML view, with a link to an article about RAM
// disks, and below it one panel per cache found, in a scroll box. The window is as tall as its
// content, at most three quarters of the work area of its monitor.
#pragma once

#include "Core.Browsers.h"
#include "GUI.BrowserFrame.h"
#include "GUI.FormHtmlView.h"

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <memory>
#include <string>
#include <vector>

// The article the introduction links to.
inline constexpr const char* ArticleUrl = "https://en.wikipedia.org/wiki/RAM_drive";

// The introduction's body: the two translated paragraphs and the link, escaped.
std::string IntroBody();
// The introduction's style sheet: the shared base sheet, paragraph spacing and the bold link.
std::string IntroCss();

// The text of the error shown when no cache was found: the two translated sentences and the
// supported programs, one a line.
std::string NoBrowsersText();

class TfmBrowserCacheSetup : public Gtk::Window {
public:
    // Translates the window, sets its caption and scans for caches; with none found it reports
    // them and NoCaches() is true (the program then ends with exit code 1).
    TfmBrowserCacheSetup();
    // The same over caches found beforehand, in place of the scan.
    explicit TfmBrowserCacheSetup(TBrowserList caches);
    ~TfmBrowserCacheSetup() override;

    bool NoCaches() const { return FoundCaches.Empty(); }

    // The client height: the content's height at the current width, at most three quarters of
    // the work area's height; the window is centred on the work area again and the scroll box
    // scrolled to the top.
    void FitHeight(int data);
    // The height the content wants at the window's current width.
    int ContentHeight();
    // The client height FitHeight gives: the content's height, at most three quarters of the work
    // area of the window's monitor.
    int FittedHeight();

    TBrowserList FoundCaches;
    bool IntroShown = false;

    Gtk::Box pnIntroBox{Gtk::ORIENTATION_VERTICAL};
    Gtk::Frame pnIntro;
    TFormHtmlView hvIntro;
    Gtk::ScrolledWindow sbBrowsers;
    Gtk::Box sbBrowsersContent{Gtk::ORIENTATION_VERTICAL};
    // The panels in the order of FoundCaches.
    std::vector<std::unique_ptr<TfmBrowserCache>> Frames;

protected:
    void on_show() override;

private:
    void AddFrames();
    void ReportNoBrowsers();
    void ShowIntro();
    void IntroAnchorClick(std::string_view url);
    // Once the main loop is idle: the fitted height again, after a panel's status line changed.
    void QueueRefit();
    // The panels below the first screen hold their status lines until the window's first frame is
    // drawn: their documents are built then, before anyone can scroll to them.
    void HoldPanelsBelowFirstScreen();
    void ReleaseHeldPanels();
    // Shows the first held panel's line; false when none was left.
    bool ReleaseNextPanel();

    static constexpr int kBorderWidth = 10;
    static constexpr int kAround = 3;
    Gtk::Box m_layout{Gtk::ORIENTATION_VERTICAL};
    sigc::connection m_queuedFit;
    sigc::connection m_queuedRefit;
    sigc::connection m_firstDraw;
    sigc::connection m_queuedRelease;
    sigc::connection m_scrolled;
};

// The main window while it exists; null otherwise.
extern TfmBrowserCacheSetup* g_browserCacheSetup;
