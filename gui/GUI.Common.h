// What every window of the windowed program shares: its title, its modal dialogs (errors,
// confirmations and the folder picker, behind an interface that tests replace with fakes), the
// translation of a window's texts, cache errors in the user's language, and byte sizes with
// translated unit words.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Gtk {
class FileChooserDialog;
class MessageDialog;
class Widget;
} // namespace Gtk

// The product's name: the application title, the dialogs' caption and the start of the window's.
inline constexpr std::string_view kProductName = "Vantrel";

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
    // receives the chosen path as the system's bytes.
    virtual bool SelectDirectory(const std::string& title, std::string& folder) = 0;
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
