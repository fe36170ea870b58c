// What every window of the windowed program shares: its title, its modal dialogs (errors,
// confirmations and the folder picker, behind an interface that tests replace with fakes), the
// translation of a window's texts, cache errors in the user's language, and byte sizes with
// translated unit words.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gtk {
class FileChooserDialog;
class MessageDialog;
class Widget;
} // namespace Gtk

// The product's name: the application title, the dialogs' caption and the start of the window's.
inline constexpr std::string_view kProductName = "Vantrel";

// The folders a folder picker went to while it was open, each noted with the folders it held when
// the picker first came there. The picker can make folders: its "Create Folder" button makes one in
// the folder it shows (and goes into it), and a name typed into its location field is made when OK
// is pressed. A move that does not happen (the picker cancelled, the move declined or refused) takes
// those away again with RemoveMadeFolders, as long as they are still empty.
class TPickerTrail {
public:
    // Starts the trail: the file system's clock now, which stamps the folders made from here on.
    TPickerTrail();

    // Notes what folder holds, the first time the picker comes to it (later visits change nothing).
    void Visit(const std::string& folder);
    // The folders visited, in the order the picker first came to them.
    const std::vector<std::string>& Visited() const { return m_order; }

    // Removes the empty folders the picker made: each folder inside a visited one that was not there
    // at its visit (and, where the file system keeps birth times, was made since the trail started),
    // deepest first, so that a new folder the user made inside another new one goes with it; and
    // chosen, the folder the picker answered, when it is empty and was made since the trail started
    // (a file system without birth times keeps it: it cannot tell it from one the user had). Never a
    // folder that was there before, never one with anything in it, and never a symbolic link or what
    // it leads to.
    void RemoveMadeFolders(const std::string& chosen) const;

private:
    // A folder by its device and inode: a folder the user renamed in the picker is still the same.
    using TNode = std::pair<uint64_t, uint64_t>;

    timespec m_started{};
    std::vector<std::string> m_order;
    // The folders each visited folder held at its visit.
    std::map<std::string, std::set<TNode>> m_held;
};

// The program's modal dialogs. The real ones are GTK dialogs over the program's active window.
class TGuiDialogs {
public:
    enum TMessageKind : uint8_t { mkError, mkConfirm };

    virtual ~TGuiDialogs() = default;
    // A message box with text and the application title as caption: mkError with the error icon and
    // an OK button (the answer is true), mkConfirm with the question icon and OK and Cancel (true
    // when OK was chosen).
    virtual bool MessageBox(const std::string& text, TMessageKind kind) = 0;
    // A folder picker titled title, opening in the user's home folder; false when cancelled. folder
    // receives the chosen path as the system's bytes; trail is told every folder the picker shows
    // before the user can make a folder there.
    virtual bool SelectDirectory(const std::string& title, std::string& folder, TPickerTrail& trail) = 0;
};

// The dialogs in use: the GTK ones unless a test put others in place.
TGuiDialogs& GDialogs();
// The GTK message box MessageBox runs: text in the body's weight beside the error or question icon,
// the application title as caption, over the active window; a confirmation's default is OK.
std::unique_ptr<Gtk::MessageDialog> CreateMessageBox(const std::string& text, TGuiDialogs::TMessageKind kind);
// The GTK folder picker SelectDirectory runs, titled title, opening in the user's home folder.
std::unique_ptr<Gtk::FileChooserDialog> CreateFolderPicker(const std::string& title);
// Puts dialogs in place of the ones in use and returns those (null when none were made yet); null
// brings the GTK ones back at the next use.
std::unique_ptr<TGuiDialogs> ExchangeDialogs(std::unique_ptr<TGuiDialogs> dialogs);

// Translates the texts of widget and of every widget inside it: each label's text and each
// tooltip, trimmed, when not empty, through Lang().GetMultiLine.
void TranslateComponents(Gtk::Widget& widget);

// An error box with text (shown as valid UTF-8).
void ShowError(const std::string& text);
// A cache error with its pattern translated and filled again with its two arguments, shown as text
// (names that are not UTF-8 with U+FFFD for each bad sequence); any other error with its message.
void ShowCacheError(const std::exception& e);
// The text ShowCacheError shows.
std::string CacheErrorText(const std::exception& e);
// A confirmation with OK and Cancel; true for OK.
bool ConfirmPrompt(const std::string& text);

// FormatByteSize with the translated words "bytes", "KB", "MB", "GB", "TB" and the locale's
// decimal separator.
std::string FormatSize(uint64_t size);
