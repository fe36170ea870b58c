#include "GUI.Common.h"

#include "Core.Cache.h"
#include "Core.Text.h"
#include "GUI.HtmlText.h"
#include "GUI.Lang.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtkmm.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The window a dialog belongs to: the active one, else the first visible one; null when none.
Gtk::Window* DialogParent() {
    Gtk::Window* visible = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_type_hint() != Gdk::WINDOW_TYPE_HINT_NORMAL)
            continue;
        if (window->is_active())
            return window;
        if (visible == nullptr && window->get_visible())
            visible = window;
    }
    return visible;
}

// The folder the picker opens in: the user's home folder; empty when HOME is not set.
std::string PickerHome() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// The time of the file system's clock, which stamps the files it makes.
timespec FileClockNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

// What statx tells of name in the folder open as dir (or of a path when dir is AT_FDCWD), without
// following a link at its end; false when it cannot be read.
bool StatNoFollow(int dir, const char* name, struct statx& info) {
    return statx(dir, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &info) == 0 &&
           (info.stx_mask & STATX_TYPE) != 0;
}

bool IsFolder(const struct statx& info) {
    return S_ISDIR(info.stx_mode);
}

// Whether info's birth time is since or later; unknown (nullopt) on a file system without birth times.
std::optional<bool> MadeSince(const struct statx& info, const timespec& since) {
    if ((info.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return info.stx_btime.tv_sec > since.tv_sec ||
           (info.stx_btime.tv_sec == since.tv_sec && info.stx_btime.tv_nsec >= since.tv_nsec);
}

struct TCloseFolder {
    void operator()(DIR* folder) const { closedir(folder); }
};
using TFolderHandle = std::unique_ptr<DIR, TCloseFolder>;

// The folder at path opened for reading its entries; null when it cannot be.
TFolderHandle OpenFolder(const std::string& path) {
    return TFolderHandle(opendir(path.c_str()));
}

// The folders (not links to folders) in the open folder: name, device and inode.
std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> FoldersIn(DIR* folder) {
    std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> folders;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
            continue;
        struct statx info {};
        if (StatNoFollow(dirfd(folder), entry->d_name, info) && IsFolder(info))
            folders.emplace_back(
                name, std::pair<uint64_t, uint64_t>{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino});
    }
    return folders;
}

class TGtkDialogs : public TGuiDialogs {
public:
    bool MessageBox(const std::string& text, TMessageKind kind) override {
        const std::unique_ptr<Gtk::MessageDialog> dialog = CreateMessageBox(text, kind);
        const int response = dialog->run();
        return kind != mkConfirm || response == Gtk::RESPONSE_OK;
    }

    bool SelectDirectory(const std::string& title, std::string& folder, TPickerTrail& trail) override {
        const std::unique_ptr<Gtk::FileChooserDialog> dialog = CreateFolderPicker(title);
        // Every folder the picker shows is noted as it comes: its "Create Folder" makes the new folder
        // in the folder shown. GTK goes to the home folder only on its main loop.
        trail.Visit(PickerHome());
        dialog->signal_current_folder_changed().connect(
            [&trail, picker = dialog.get()] { trail.Visit(picker->get_current_folder()); });
        if (dialog->run() != Gtk::RESPONSE_ACCEPT)
            return false;
        // The file name in the system's own bytes, which the core keeps as they are.
        folder = dialog->get_filename();
        return !folder.empty();
    }
};

std::unique_ptr<TGuiDialogs>& DialogsInstance() {
    static std::unique_ptr<TGuiDialogs> g_dialogs;
    return g_dialogs;
}

// text without the spaces and control characters around it.
std::string Trimmed(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

// The translation of a widget's text (without the blanks around it); nothing for a blank text.
std::optional<std::string> Translation(const Glib::ustring& text) {
    const std::string trimmed = Trimmed(text.raw());
    if (trimmed.empty())
        return std::nullopt;
    return Lang().GetMultiLine(trimmed);
}

// Translates one widget's own texts; answers the child that shows its caption (a button's or a
// frame's label), which must not be translated a second time. A text that its translation leaves
// as it is stays untouched: setting a button's or a frame's label builds a new caption widget.
Gtk::Widget* TranslateOne(Gtk::Widget& widget) {
    Gtk::Widget* caption = nullptr;
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        const Glib::ustring current = button->get_label();
        if (const std::optional<std::string> text = Translation(current)) {
            if (*text != current.raw())
                button->set_label(*text);
            caption = button->get_child();
        }
    } else if (auto* frame = dynamic_cast<Gtk::Frame*>(&widget)) {
        const Glib::ustring current = frame->get_label();
        if (const std::optional<std::string> text = Translation(current)) {
            if (*text != current.raw())
                frame->set_label(*text);
            caption = frame->get_label_widget();
        }
    } else if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        const Glib::ustring current = label->get_text();
        if (const std::optional<std::string> text = Translation(current); text && *text != current.raw())
            label->set_text(*text);
    }
    if (widget.get_has_tooltip())
        if (const std::optional<std::string> hint = Translation(widget.get_tooltip_text()))
            widget.set_tooltip_text(*hint);
    return caption;
}

} // namespace

std::unique_ptr<Gtk::MessageDialog> CreateMessageBox(const std::string& text, TGuiDialogs::TMessageKind kind) {
    const bool confirm = kind == TGuiDialogs::mkConfirm;
    const Gtk::MessageType type = confirm ? Gtk::MESSAGE_QUESTION : Gtk::MESSAGE_ERROR;
    const Gtk::ButtonsType buttons = confirm ? Gtk::BUTTONS_OK_CANCEL : Gtk::BUTTONS_OK;
    std::unique_ptr<Gtk::MessageDialog> dialog;
    if (Gtk::Window* parent = DialogParent())
        dialog = std::make_unique<Gtk::MessageDialog>(*parent, DisplayText(text), false, type, buttons, true);
    else
        dialog = std::make_unique<Gtk::MessageDialog>(DisplayText(text), false, type, buttons, true);
    // GTK sets the message in bold, as the headline it expects; ours are whole sentences, some of them
    // several paragraphs, and read better in the body's weight.
    for (Gtk::Widget* child : dialog->get_message_area()->get_children())
        if (auto* label = dynamic_cast<Gtk::Label*>(child))
            gtk_label_set_attributes(label->gobj(), nullptr);
    dialog->set_title(std::string(kProductName));
    // GTK 3 no longer shows the icon of the message's type by itself.
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(confirm ? "dialog-question" : "dialog-error", Gtk::ICON_SIZE_DIALOG);
    icon->set_valign(Gtk::ALIGN_START);
    dialog->set_image(*icon);
    icon->show();
    if (confirm)
        dialog->set_default_response(Gtk::RESPONSE_OK);
    return dialog;
}

std::unique_ptr<Gtk::FileChooserDialog> CreateFolderPicker(const std::string& title) {
    auto dialog = std::make_unique<Gtk::FileChooserDialog>(DisplayText(title), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    if (Gtk::Window* parent = DialogParent())
        dialog->set_transient_for(*parent);
    dialog->set_modal(true);
    dialog->add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("_OK", Gtk::RESPONSE_ACCEPT);
    dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
    // Left to itself GTK opens on its list of recent files, where a folder typed into the location
    // field (Ctrl+L) is not taken and OK stays disabled until the user goes to a folder.
    if (const std::string home = PickerHome(); !home.empty())
        dialog->set_current_folder(home);
    return dialog;
}

TPickerTrail::TPickerTrail() : m_started(FileClockNow()) {}

void TPickerTrail::Visit(const std::string& folder) {
    if (folder.empty() || m_held.count(folder) != 0)
        return;
    const TFolderHandle listing = OpenFolder(folder);
    // A folder that cannot be listed is not noted: nothing in it can be told to be new.
    if (!listing)
        return;
    std::set<TNode>& held = m_held[folder];
    for (const auto& [name, node] : FoldersIn(listing.get()))
        held.insert(node);
    m_order.push_back(folder);
}

void TPickerTrail::RemoveMadeFolders(const std::string& chosen) const {
    // Deepest first: a folder made inside a new folder the picker went into goes before its parent.
    std::vector<std::string> folders = m_order;
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& folder : folders) {
        const TFolderHandle listing = OpenFolder(folder);
        if (!listing)
            continue;
        const int dir = dirfd(listing.get());
        const std::set<TNode>& held = m_held.at(folder);
        for (const auto& [name, node] : FoldersIn(listing.get())) {
            if (held.count(node) != 0)
                continue;
            struct statx info {};
            // Where birth times are kept, a folder made before the picker opened (by another program
            // while it was open, say) stays as well.
            if (!StatNoFollow(dir, name.c_str(), info) || !IsFolder(info) || !MadeSince(info, m_started).value_or(true))
                continue;
            // Removes only an empty folder, and never a link.
            ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        }
    }
    // The chosen folder may be one typed into the location field, in a folder the picker never showed.
    struct statx info {};
    if (!chosen.empty() && StatNoFollow(AT_FDCWD, chosen.c_str(), info) && IsFolder(info) &&
        MadeSince(info, m_started).value_or(false))
        ::rmdir(chosen.c_str());
}

TGuiDialogs& GDialogs() {
    std::unique_ptr<TGuiDialogs>& instance = DialogsInstance();
    if (!instance)
        instance = std::make_unique<TGtkDialogs>();
    return *instance;
}

std::unique_ptr<TGuiDialogs> ExchangeDialogs(std::unique_ptr<TGuiDialogs> dialogs) {
    return std::exchange(DialogsInstance(), std::move(dialogs));
}

void TranslateComponents(Gtk::Widget& widget) {
    Gtk::Widget* caption = TranslateOne(widget);
    // Every child, internal ones too, except the caption just translated.
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        std::vector<Gtk::Widget*> children;
        container->forall([&children](Gtk::Widget& child) { children.push_back(&child); });
        for (Gtk::Widget* child : children)
            if (child != caption)
                TranslateComponents(*child);
    }
}

void ShowError(const std::string& text) {
    GDialogs().MessageBox(text, TGuiDialogs::mkError);
}

std::string CacheErrorText(const std::exception& e) {
    if (const auto* cacheError = dynamic_cast<const ECacheError*>(&e)) {
        try {
            return Format(Lang().GetItemName(cacheError->Pattern),
                          {DisplayText(cacheError->Arg1), DisplayText(cacheError->Arg2)});
        } catch (const EConvertError&) {
            // A translation that does not fit its arguments: the English message is still right.
        }
    }
    return DisplayText(e.what());
}

void ShowCacheError(const std::exception& e) {
    ShowError(CacheErrorText(e));
}

bool ConfirmPrompt(const std::string& text) {
    return GDialogs().MessageBox(text, TGuiDialogs::mkConfirm);
}

std::string FormatSize(uint64_t size) {
    std::array<std::string, SByteUnits.size()> words;
    std::array<std::string_view, SByteUnits.size()> units;
    for (size_t i = 0; i < SByteUnits.size(); ++i) {
        words[i] = Lang().GetItemName(SByteUnits[i]);
        units[i] = words[i];
    }
    return FormatByteSize(size, units, DefaultFormatSettings().DecimalSeparator);
}
