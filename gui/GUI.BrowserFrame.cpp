#include "GUI.BrowserFrame.h"

#include "GUI.Common.h"
#include "GUI.HtmlText.h"
#include "GUI.Lang.h"
#include "GUI.SharedStyle.h"
#include "Platform.RcData.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

struct TLogo {
    Glib::RefPtr<Gdk::Pixbuf> Stored;                        // as stored, 128 pixels square
    std::map<int, Cairo::RefPtr<Cairo::ImageSurface>> Sized; // by scale factor
};

namespace {

constexpr int kLogoSize = 64;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 30;

// The logo stored under iconName, at the size it is stored in (128 pixels square).
Glib::RefPtr<Gdk::Pixbuf> DecodeLogo(const std::string& iconName) {
    const std::vector<uint8_t>* bytes = FindRcData(iconName);
    if (bytes == nullptr)
        throw std::runtime_error("The program carries no logo named " + iconName);
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(bytes->data(), bytes->size());
    loader->close();
    return loader->get_pixbuf();
}

// The logo as the panel shows it at a scale factor: 64 pixels square on the screen, which are
// 64 x scale device pixels taken from the stored picture (rather than enlarged from a 64-pixel
// copy), so that it is as sharp as the text beside it.
Cairo::RefPtr<Cairo::ImageSurface> SizeLogo(const Glib::RefPtr<Gdk::Pixbuf>& logo, int scale) {
    const int side = kLogoSize * scale;
    const Glib::RefPtr<Gdk::Pixbuf> sized = logo->get_width() == side && logo->get_height() == side
                                                ? logo
                                                : logo->scale_simple(side, side, Gdk::INTERP_BILINEAR);
    return Gdk::Cairo::create_surface_from_pixbuf(sized, scale);
}

// Related programs share their logo (the Chrome and Edge channels, Opera and Opera GX), and the
// pictures never change: each is decoded once and sized once per scale factor. The panels, on the
// main thread, take them from here.
TLogo& Logo(const std::string& iconName) {
    static std::map<std::string, TLogo> g_logos;
    if (const auto found = g_logos.find(iconName); found != g_logos.end())
        return found->second;
    TLogo logo{DecodeLogo(iconName), {}};
    return g_logos.emplace(iconName, std::move(logo)).first->second;
}

Cairo::RefPtr<Cairo::ImageSurface> LogoSurface(TLogo& logo, int scale) {
    scale = std::max(1, scale);
    Cairo::RefPtr<Cairo::ImageSurface>& sized = logo.Sized[scale];
    if (!sized)
        sized = SizeLogo(logo.Stored, scale);
    return sized;
}

// The confirmation of a move to target: what happens to the cache's place, after a warning when the
// target already holds something.
std::string MovePrompt(const TBrowser& browser, const std::string& target) {
    std::string prompt = Lang().GetItemName(
        InRedirectedStates(GetStatus(browser).State)
            ? "The symbolic link in the cache folder will be replaced by a link to the selected folder. The "
              "folder it points to now is left as it is."
            : "The regular cache folder will be deleted and a symbolic link will be created instead.");
    if (TargetHasContent(target))
        prompt = Format(Lang().GetItemName("The selected folder is not empty. %s will treat everything in it as "
                                           "cache and may delete it."),
                        {DisplayText(browser.Spec.Name)}) +
                 "\n\n" + prompt;
    return prompt;
}

} // namespace

TfmBrowserCache::TfmBrowserCache()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), lbCacheLocation("Current cache location"), btMoveCache("Move..."),
      btRestoreDefault("Restore Default"), m_mailbox([this](const TCacheSizeResult& r) { SizeResult(r); }) {
    pack_start(gbBrowser, Gtk::PACK_SHRINK);
    gbBrowser.add(m_row);

    imLogo.set_size_request(kLogoSize, kLogoSize);
    imLogo.set_margin_start(10);
    imLogo.set_valign(Gtk::ALIGN_CENTER);
    imLogo.property_scale_factor().signal_changed().connect([this] { ShowLogo(); });
    m_row.pack_start(imLogo, Gtk::PACK_SHRINK);

    m_details.set_margin_start(28);
    m_details.set_margin_end(12);
    m_row.pack_start(m_details, Gtk::PACK_EXPAND_WIDGET);

    lbCacheLocation.set_halign(Gtk::ALIGN_START);
    lbCacheLocation.set_margin_top(4);
    m_details.pack_start(lbCacheLocation, Gtk::PACK_SHRINK);

    edCacheLocation.set_editable(false);
    // Not a tab stop, but a click still puts the caret in it, so that a path longer than the field can
    // be scrolled, selected and copied: keyboard focus moves past it unless it already has the focus.
    edCacheLocation.signal_focus().connect(
        [this](Gtk::DirectionType) {
            if (!edCacheLocation.has_focus())
                g_signal_stop_emission_by_name(edCacheLocation.gobj(), "focus");
            return false;
        },
        false);
    edCacheLocation.set_margin_top(3);
    m_details.pack_start(edCacheLocation, Gtk::PACK_SHRINK);

    m_buttons.set_margin_top(6);
    m_buttons.set_margin_bottom(8);
    m_details.pack_start(m_buttons, Gtk::PACK_SHRINK);
    btMoveCache.set_size_request(kButtonWidth, kButtonHeight);
    btMoveCache.set_valign(Gtk::ALIGN_START);
    m_buttons.pack_start(btMoveCache, Gtk::PACK_SHRINK);
    btRestoreDefault.set_size_request(kButtonWidth, kButtonHeight);
    btRestoreDefault.set_valign(Gtk::ALIGN_START);
    btRestoreDefault.set_margin_start(12);
    m_buttons.pack_start(btRestoreDefault, Gtk::PACK_SHRINK);

    // The status area is never lower than the buttons; the view in it is centred with 4 pixels
    // above and below, and shown only when there is a line to show.
    pnRedirectionStatus.set_shadow_type(Gtk::SHADOW_IN);
    pnRedirectionStatus.set_margin_start(15);
    pnRedirectionStatus.set_size_request(-1, kButtonHeight);
    pnRedirectionStatus.set_valign(Gtk::ALIGN_START);
    m_buttons.pack_start(pnRedirectionStatus, Gtk::PACK_EXPAND_WIDGET);
    hvStatus.set_margin_start(5);
    hvStatus.set_margin_end(5);
    hvStatus.set_margin_top(4);
    hvStatus.set_margin_bottom(4);
    hvStatus.set_valign(Gtk::ALIGN_CENTER);
    hvStatus.set_no_show_all(true);
    pnRedirectionStatus.add(hvStatus);

    btMoveCache.signal_clicked().connect([this] { btMoveCacheClick(); });
    btRestoreDefault.signal_clicked().connect([this] { btRestoreDefaultClick(); });
    show_all();
}

TfmBrowserCache::~TfmBrowserCache() {
    SizeThread.reset();
}

void TfmBrowserCache::SetBrowser(const TBrowser& browser) {
    Browser = &browser;
    // Names are the system's bytes; they are shown as UTF-8, and the core keeps the bytes.
    gbBrowser.set_label(DisplayText(browser.Title()));
    edCacheLocation.set_text(DisplayText(browser.CachePath));
    m_logo = &Logo(browser.Spec.IconName);
    ShowLogo();
    UpdateInfo();
}

void TfmBrowserCache::ShowLogo() {
    if (m_logo != nullptr)
        imLogo.set(LogoSurface(*m_logo, imLogo.get_scale_factor()));
}

void TfmBrowserCache::UpdateInfo() {
    SizeThread.reset();
    const TCacheStatus status = GetStatus(*Browser);
    // A restored cache disables the button just used; the keyboard's focus goes to "Move..." of the
    // same panel rather than out of the window's focus chain.
    const bool restoreFocused = btRestoreDefault.is_focus();
    btMoveCache.set_sensitive(status.State != csAbsent);
    btRestoreDefault.set_sensitive(InRedirectedStates(status.State));
    if (restoreFocused && !btRestoreDefault.get_sensitive() && btMoveCache.get_sensitive())
        btMoveCache.grab_focus();
    if (InRedirectedStates(status.State)) {
        const TStatusLine line = RedirectionLine(status);
        ShowStatus(line.Html, line.CssClass);
        return;
    }
    ShowStatus("", "");
    // Only a plain folder is measured here; a linked cache shows where it leads instead.
    if (status.State == csFolder)
        SizeThread = std::make_unique<TCacheSizeThread>(status.Location, ++m_generation, m_mailbox);
}

void TfmBrowserCache::ShowStatus(const std::string& html, const std::string& cssClass) {
    // The status area is never lower than the buttons (the theme decides their height).
    int minimum = 0;
    int natural = 0;
    btMoveCache.get_preferred_height(minimum, natural);
    pnRedirectionStatus.set_size_request(-1, std::max(natural, kButtonHeight));
    if (m_statusHeld) {
        m_heldLine = {html, cssClass};
        hvStatus.set_visible(false);
        return;
    }
    hvStatus.set_visible(!html.empty());
    if (!html.empty())
        hvStatus.ShowBody(StatusBody(html, cssClass), StatusCss());
    if (OnStatusChange)
        OnStatusChange();
}

void TfmBrowserCache::ReleaseStatus() {
    if (!m_statusHeld)
        return;
    m_statusHeld = false;
    const TStatusLine line = std::move(m_heldLine);
    m_heldLine = {};
    // A panel that kept no line shows none already.
    if (!line.Html.empty())
        ShowStatus(line.Html, line.CssClass);
}

void TfmBrowserCache::SizeResult(const TCacheSizeResult& result) {
    // A result of a worker that was replaced or asked to stop is stale.
    if (!SizeThread || SizeThread->Generation() != result.Generation || SizeThread->Terminated())
        return;
    try {
        SizeDone(result.Size, result.Files);
    } catch (const std::exception& e) {
        ShowCacheError(e);
    }
}

void TfmBrowserCache::SizeDone(uint64_t size, uint64_t files) {
    const std::string line = SizeLine(size, files);
    if (!line.empty())
        ShowStatus(line, "");
}

void TfmBrowserCache::btMoveCacheClick() {
    // GTK's folder picker makes the folder whose name the user typed into its location field (Ctrl+L),
    // and its "Create Folder" button makes one in the folder it shows. When the user then cancels the
    // picker or declines, or the folder cannot take the cache, every such folder is removed again if
    // it is still empty: a move that did not happen leaves nothing behind.
    std::string target;
    bool wentAhead = false;
    TPickerTrail trail;
    try {
        CheckNotRunning(*Browser);
        if (GDialogs().SelectDirectory(Lang().GetItemName("Select the new cache location"), target, trail)) {
            // Normalised once, as the console program does; every later step takes this text as it is.
            target = NormaliseTarget(target);
            CheckTarget(*Browser, target);
            wentAhead = Perform(MovePrompt(*Browser, target), target);
        }
    } catch (const std::exception& e) {
        ShowCacheError(e);
    }
    if (!wentAhead)
        trail.RemoveMadeFolders(target);
}

void TfmBrowserCache::btRestoreDefaultClick() {
    try {
        CheckNotRunning(*Browser);
        Perform(Lang().GetItemName("The symbolic link in the cache folder will be deleted and a regular cache folder "
                                   "will be created."),
                "");
    } catch (const std::exception& e) {
        ShowCacheError(e);
    }
}

bool TfmBrowserCache::Perform(const std::string& prompt, const std::string& target) {
    if (!ConfirmPrompt(prompt + "\n\n" + Lang().GetItemName("Continue?")))
        return false;
    try {
        if (!target.empty())
            Relocate(*Browser, target);
        else
            Restore(*Browser);
    } catch (const std::exception& e) {
        ShowCacheError(e);
    }
    // What is on disk now, whether the operation went through or stopped half-way.
    UpdateInfo();
    return true;
}

TStatusLine RedirectionLine(const TCacheStatus& status) {
    if (!InRedirectedStates(status.State))
        return {};
    return {FormatPathHtml(Lang().GetItemName(RedirectionPattern(status)), {status.Target}),
            status.State == csLinked ? "linked" : "dangling"};
}

std::string SizeLine(uint64_t size, uint64_t files) {
    if (size == 0 || files == 0)
        return {};
    const auto count = static_cast<int64_t>(std::min<uint64_t>(files, std::numeric_limits<int64_t>::max()));
    return HtmlText(FormatSize(size)) + "&emsp;" +
           HtmlText(Lang().PluralFmt("%.0n file", "%.0n files", count, {static_cast<double>(files)}));
}

std::string StatusBody(const std::string& html, const std::string& cssClass) {
    return "<div class=\"status " + cssClass + "\">" + html + "</div>";
}

std::string StatusCss() {
    return BaseCss() + ".status{font-weight:bold;overflow-wrap:anywhere}.linked{color:var(--accent)}"
                       ".dangling{color:var(--red)}";
}
