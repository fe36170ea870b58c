// One cache's panel in the main window: the program's logo and title, where the cache lives, the
// buttons "Move..." and "Restore Default", and a one-line status drawn as a small HTML document:
// where the cache is redirected to or, for a plain folder, its size and number of files. The size
// is measured by TCacheSizeThread, a worker owned by the panel; its result comes back to the main
// loop tagged with the worker's generation, so that a result of a worker the panel has replaced is
// never shown.
#pragma once

#include "Core.Cache.h"
#include "GUI.FormHtmlView.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/dispatcher.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A program's logo as stored and as shown at each scale factor.
struct TLogo;

// What a size worker found: the byte total and file count of its tree, and which worker it was.
struct TCacheSizeResult {
    uint64_t Generation = 0;
    uint64_t Size = 0;
    uint64_t Files = 0;
};

// The way size results reach the main loop: workers post them from their threads, and the handler
// receives them on the main loop in the order they were posted. Made on the main thread, after the
// main loop's context exists; it must outlive every worker that posts to it.
class TCacheSizeMailbox {
public:
    using THandler = std::function<void(const TCacheSizeResult&)>;

    explicit TCacheSizeMailbox(THandler handler);
    TCacheSizeMailbox(const TCacheSizeMailbox&) = delete;
    TCacheSizeMailbox& operator=(const TCacheSizeMailbox&) = delete;

    // Any thread: queues result and wakes the main loop.
    void Post(const TCacheSizeResult& result);

private:
    void Deliver();

    THandler m_handler;
    std::mutex m_mutex;
    std::vector<TCacheSizeResult> m_pending;
    Glib::Dispatcher m_dispatcher;
};

// A worker thread that measures one folder with the platform's TreeSize, polling its cancel flag
// before every entry. It starts running at construction; its owner destroys it, which raises the
// flag and waits for the walk to stop. A worker asked to stop posts nothing.
class TCacheSizeThread {
public:
    TCacheSizeThread(std::string path, uint64_t generation, TCacheSizeMailbox& mailbox);
    ~TCacheSizeThread();
    TCacheSizeThread(const TCacheSizeThread&) = delete;
    TCacheSizeThread& operator=(const TCacheSizeThread&) = delete;

    // Asks the walk to stop at its next entry (the flag TreeSize polls).
    void Terminate() { Cancel.store(true); }
    bool Terminated() const { return Cancel.load(); }
    uint64_t Generation() const { return m_generation; }

    const std::string Path;
    std::atomic<bool> Cancel{false};

private:
    void Execute();

    uint64_t m_generation;
    TCacheSizeMailbox& m_mailbox;
    std::thread m_thread;
};

// The status line of a cache, without its size: for a redirected cache the translated pattern with
// the target in bold, and the class "linked" or "dangling"; empty for the other states.
struct TStatusLine {
    std::string Html;
    std::string CssClass;
};
TStatusLine RedirectionLine(const TCacheStatus& status);

// The size line of a plain folder: the size, an em space and the file count ("1 file", "2 files",
// translated, with thousands separators); empty when the size or the count is 0.
std::string SizeLine(uint64_t size, uint64_t files);

// The status document's body and style sheet for a line of class cssClass.
std::string StatusBody(const std::string& html, const std::string& cssClass);
// The style sheet after the shared base sheet: bold status text that breaks anywhere, the linked
// accent and the dangling red.
std::string StatusCss();

// The panel of one cache. Its texts are English until the main window translates it; SetBrowser
// binds it to its cache once.
class TfmBrowserCache : public Gtk::Box {
public:
    TfmBrowserCache();
    // Joins a running size worker before the widgets go.
    ~TfmBrowserCache() override;

    // Binds the panel: title, cache path, logo (raises when the program carries no logo of the
    // icon name), then UpdateInfo.
    void SetBrowser(const TBrowser& browser);
    // Reads the cache's state afresh: stops the size worker, enables the buttons by the state, shows
    // the redirection line, or starts measuring a plain folder.
    void UpdateInfo();
    // Shows a status line of class cssClass; an empty html hides the status view. While the status is
    // held, the line is kept instead and the view stays hidden.
    void ShowStatus(const std::string& html, const std::string& cssClass);
    // Holds the status lines of a panel that is not on the window's first screen: its document is
    // built when ReleaseStatus shows the last line kept. A panel holds nothing at first.
    void HoldStatus() { m_statusHeld = true; }
    void ReleaseStatus();
    bool StatusHeld() const { return m_statusHeld; }
    // A size result: shown when the size and the count are both above 0.
    void SizeDone(uint64_t size, uint64_t files);

    // The button handlers.
    void btMoveCacheClick();
    void btRestoreDefaultClick();
    // Asks prompt (with "Continue?"); on OK relocates to target, or restores when target is empty;
    // shows an error; refreshes in every case once asked. False when the user declined.
    bool Perform(const std::string& prompt, const std::string& target);

    // Called after every ShowStatus: the panel's height may have changed (the main window fits itself
    // to its panels again).
    std::function<void()> OnStatusChange;

    const TBrowser* Browser = nullptr; // owned by the main window's list
    std::unique_ptr<TCacheSizeThread> SizeThread;

    Gtk::Frame gbBrowser;
    Gtk::Image imLogo;
    Gtk::Label lbCacheLocation;
    Gtk::Entry edCacheLocation;
    Gtk::Button btMoveCache;
    Gtk::Button btRestoreDefault;
    Gtk::Frame pnRedirectionStatus;
    TFormHtmlView hvStatus;

private:
    void SizeResult(const TCacheSizeResult& result);
    // Shows the logo at the image's scale factor (again whenever that changes).
    void ShowLogo();

    Gtk::Box m_row{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Box m_details{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
    TLogo* m_logo = nullptr; // the program's logo, shared by the panels that show it
    uint64_t m_generation = 0;
    bool m_statusHeld = false;
    TStatusLine m_heldLine; // the last line shown while held
    // Where the workers post; the destructor joins the worker before the mailbox goes.
    TCacheSizeMailbox m_mailbox;
};
