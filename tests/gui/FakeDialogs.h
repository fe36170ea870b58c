// Fake modal dialogs for the windowed program's tests: they record every message and answer
// confirmations and folder pickers from queues the test fills.
#pragma once

#include "GUI.Common.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFakeDialogs : public TGuiDialogs {
public:
    struct TMessage {
        std::string Text;
        TMessageKind Kind;
    };

    bool MessageBox(const std::string& text, TMessageKind kind) override {
        Messages.push_back({text, kind});
        if (kind != mkConfirm || Confirmations.empty())
            return true;
        const bool answer = Confirmations.front();
        Confirmations.pop_front();
        return answer;
    }

    bool SelectDirectory(const std::string& title, std::string& folder, TPickerTrail& trail) override {
        Titles.push_back(title);
        // The picker opens in the home folder, as GTK's does; then the user's part.
        if (const char* home = std::getenv("HOME"))
            trail.Visit(home);
        if (WhileOpen)
            WhileOpen(trail);
        if (Folders.empty() || !Folders.front()) {
            if (!Folders.empty())
                Folders.pop_front();
            return false;
        }
        folder = *Folders.front();
        Folders.pop_front();
        if (MakeFolders)
            std::filesystem::create_directory(folder);
        return true;
    }

    std::vector<TMessage> Messages;
    std::vector<std::string> Titles;
    // Answers of the confirmations (OK when empty) and of the folder pickers (cancelled when empty
    // or when the entry holds no folder).
    std::deque<bool> Confirmations;
    std::deque<std::optional<std::string>> Folders;
    // The picker makes the folder it answers when it is not there, as GTK's does with a name typed
    // into its location field.
    bool MakeFolders = false;
    // What the user does in the picker before it answers: going to folders (told to the trail, as
    // GTK's picker does when it shows one) and making folders there with its "Create Folder".
    std::function<void(TPickerTrail&)> WhileOpen;
};

// Puts fake dialogs in place for the life of the object.
class TScopedFakeDialogs {
public:
    TScopedFakeDialogs() {
        auto fake = std::make_unique<TFakeDialogs>();
        m_fake = fake.get();
        m_saved = ExchangeDialogs(std::move(fake));
    }
    ~TScopedFakeDialogs() { ExchangeDialogs(std::move(m_saved)); }
    TScopedFakeDialogs(const TScopedFakeDialogs&) = delete;
    TScopedFakeDialogs& operator=(const TScopedFakeDialogs&) = delete;

    TFakeDialogs* operator->() const { return m_fake; }
    TFakeDialogs& operator*() const { return *m_fake; }

private:
    TFakeDialogs* m_fake = nullptr;
    std::unique_ptr<TGuiDialogs> m_saved;
};
