#include "GUI.Common.h"

#include "Core.Cache.h"
#include "FakeDialogs.h"
#include "GUI.Lang.h"
#include "GuiWindowTest.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kReplacement = "\xEF\xBF\xBD";

// widget and everything inside it, internal children too.
void CollectWidgets(GtkWidget* widget, std::vector<GtkWidget*>& widgets) {
    widgets.push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                CollectWidgets(child, *static_cast<std::vector<GtkWidget*>*>(data));
            },
            &widgets);
}

// The name entry and the button of the folder picker's "Create Folder": the menu button in its path
// bar opens a popover holding both. False when the picker has none.
bool FindCreateFolder(Gtk::FileChooserDialog& picker, GtkEntry*& name, GtkButton*& create) {
    std::vector<GtkWidget*> widgets;
    CollectWidgets(GTK_WIDGET(picker.gobj()), widgets);
    for (GtkWidget* widget : widgets) {
        if (!GTK_IS_MENU_BUTTON(widget) || gtk_menu_button_get_popover(GTK_MENU_BUTTON(widget)) == nullptr)
            continue;
        std::vector<GtkWidget*> inside;
        CollectWidgets(GTK_WIDGET(gtk_menu_button_get_popover(GTK_MENU_BUTTON(widget))), inside);
        name = nullptr;
        create = nullptr;
        for (GtkWidget* part : inside)
            if (GTK_IS_ENTRY(part))
                name = GTK_ENTRY(part);
            else if (GTK_IS_BUTTON(part))
                create = GTK_BUTTON(part);
        if (name != nullptr && create != nullptr)
            return true;
    }
    return false;
}

// The folder picker on the screen; null when none is.
Gtk::FileChooserDialog* OpenPicker() {
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (auto* picker = dynamic_cast<Gtk::FileChooserDialog*>(window); picker != nullptr && picker->get_visible())
            return picker;
    return nullptr;
}

class GuiCommon : public TGuiWindowTest {};

TEST_F(GuiCommon, TranslatesEveryLabelAndHintInside) {
    Lang().SetCurrLang("German");
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Label label("  Current cache location ");
    Gtk::Button move("Move...");
    Gtk::Frame frame("Restore Default");
    Gtk::Label unknown("Not a key");
    Gtk::Label empty("");
    move.set_tooltip_text(" Continue? ");
    box.pack_start(label);
    box.pack_start(move);
    box.pack_start(frame);
    frame.add(unknown);
    box.pack_start(empty);
    TranslateComponents(box);
    EXPECT_EQ(label.get_text(), Lang().GetItemName("Current cache location"));
    EXPECT_EQ(move.get_label(), Lang().GetItemName("Move") + "...");
    EXPECT_EQ(frame.get_label(), Lang().GetItemName("Restore Default"));
    EXPECT_EQ(move.get_tooltip_text(), Lang().GetItemName("Continue?"));
    EXPECT_EQ(unknown.get_text(), "Not a key");
    EXPECT_EQ(empty.get_text(), "");
    EXPECT_NE(move.get_label(), "Move...");
}

TEST_F(GuiCommon, TextsThatTranslateToThemselvesKeepTheirCaptionWidgets) {
    // English translates every key to itself: nothing is rebuilt, and a blank-padded text is
    // still trimmed.
    Lang().SetCurrLang("English");
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button move("Move...");
    Gtk::Button padded(" Restore Default ");
    Gtk::Frame frame("Restore Default");
    box.pack_start(move);
    box.pack_start(padded);
    box.pack_start(frame);
    Gtk::Widget* const moveCaption = move.get_child();
    Gtk::Widget* const frameCaption = frame.get_label_widget();
    TranslateComponents(box);
    EXPECT_EQ(move.get_label(), "Move...");
    EXPECT_EQ(move.get_child(), moveCaption);
    EXPECT_EQ(frame.get_label_widget(), frameCaption);
    EXPECT_EQ(padded.get_label(), "Restore Default");
}

TEST_F(GuiCommon, CacheErrorsAreShownTranslatedWithTheirNamesReadable) {
    TScopedFakeDialogs dialogs;
    Lang().SetCurrLang("German");
    const std::string pattern = "Cannot delete %s: %s";
    ShowCacheError(ECacheError(pattern, "/tmp/caf\xE9 &  x\x1B", "Permission denied"));
    ShowCacheError(std::runtime_error("plain \xFF"));
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(dialogs->Messages[0].Text,
              Format(Lang().GetItemName(pattern), {"/tmp/caf" + kReplacement + " &  x\x1B", "Permission denied"}));
    EXPECT_NE(dialogs->Messages[0].Text.find("/tmp/caf"), std::string::npos);
    EXPECT_EQ(dialogs->Messages[0].Kind, TGuiDialogs::mkError);
    EXPECT_EQ(dialogs->Messages[1].Text, "plain " + kReplacement);
    // A pattern the translations do not know is shown in English.
    EXPECT_EQ(CacheErrorText(ECacheError("The link %s does not lead to %s.", "/a", "/b")),
              "The link /a does not lead to /b.");
}

TEST_F(GuiCommon, ConfirmationsAnswerOkOrCancel) {
    TScopedFakeDialogs dialogs;
    dialogs->Confirmations = {true, false};
    EXPECT_TRUE(ConfirmPrompt("Go?"));
    EXPECT_FALSE(ConfirmPrompt("Go?"));
    EXPECT_EQ(dialogs->Messages.back().Kind, TGuiDialogs::mkConfirm);
}

// The label inside a message box that shows its text.
Gtk::Label* MessageLabel(Gtk::MessageDialog& dialog) {
    for (Gtk::Widget* child : dialog.get_message_area()->get_children())
        if (auto* label = dynamic_cast<Gtk::Label*>(child); label != nullptr && label->get_visible())
            return label;
    return nullptr;
}

TEST_F(GuiCommon, MessageBoxesShowTheTextAsItIsBesideTheirIcon) {
    struct TCase {
        TGuiDialogs::TMessageKind Kind;
        const char* Icon;
        std::vector<Gtk::ResponseType> Buttons;
    };
    const std::string text = "The folder <b>&amp; \"x\"\x1B\n\nContinue?";
    for (const TCase& c :
         {TCase{TGuiDialogs::mkError, "dialog-error", {Gtk::RESPONSE_OK}},
          TCase{TGuiDialogs::mkConfirm, "dialog-question", {Gtk::RESPONSE_OK, Gtk::RESPONSE_CANCEL}}}) {
        SCOPED_TRACE(c.Icon);
        const std::unique_ptr<Gtk::MessageDialog> dialog = CreateMessageBox(text, c.Kind);
        EXPECT_EQ(dialog->get_title(), "Vantrel");
        Gtk::Label* label = MessageLabel(*dialog);
        ASSERT_NE(label, nullptr);
        // Markup characters and a control character are shown as they are, and nothing is set in bold.
        EXPECT_EQ(label->get_text(), text);
        EXPECT_EQ(label->get_attributes().gobj(), nullptr);
        auto* icon = dynamic_cast<Gtk::Image*>(dialog->get_image());
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->get_visible());
        EXPECT_EQ(icon->property_icon_name().get_value(), c.Icon);
        for (Gtk::ResponseType response : c.Buttons)
            EXPECT_NE(dialog->get_widget_for_response(response), nullptr) << response;
        EXPECT_EQ(dialog->get_widget_for_response(Gtk::RESPONSE_CANCEL) != nullptr, c.Buttons.size() == 2);
    }
}

TEST_F(GuiCommon, TheFolderPickerOpensInTheHomeFolder) {
    const std::unique_ptr<Gtk::FileChooserDialog> picker = CreateFolderPicker("Select the new cache location");
    EXPECT_EQ(picker->get_title(), "Select the new cache location");
    EXPECT_EQ(picker->get_action(), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
    // GTK goes to the folder on its main loop.
    EXPECT_TRUE(RunUntil([&] { return picker->get_current_folder() == Home(); })) << picker->get_current_folder();
}

TEST_F(GuiCommon, TheTrailSeesTheFolderThePickersCreateFolderMakes) {
    const std::string made = Home() + "/Made here";
    // The user's part, played on the picker's own main loop: in the home folder, "Create Folder" with
    // a name (GTK makes the folder and goes into it), then Cancel. A budget of steps ends a picker
    // that never gets there.
    int steps = 0;
    bool created = false;
    // Ticks to wait in each folder before acting: GTK's path bar looks its buttons' icons up
    // asynchronously, and moving on while a lookup is out trips an assertion inside GTK.
    int settle = 0;
    std::string failure;
    sigc::connection user = Glib::signal_timeout().connect(
        [&] {
            Gtk::FileChooserDialog* picker = OpenPicker();
            if (picker == nullptr)
                return ++steps < 400;
            if (++steps >= 400) {
                failure = "the picker did not get to its folders";
                picker->response(Gtk::RESPONSE_CANCEL);
                return false;
            }
            if (!created) {
                if (picker->get_current_folder() != Home() || ++settle < 8)
                    return true;
                settle = 0;
                GtkEntry* name = nullptr;
                GtkButton* create = nullptr;
                if (!FindCreateFolder(*picker, name, create)) {
                    failure = "the picker has no Create Folder";
                    picker->response(Gtk::RESPONSE_CANCEL);
                    return false;
                }
                gtk_entry_set_text(name, "Made here");
                gtk_button_clicked(create);
                created = true;
                return true;
            }
            if (picker->get_current_folder() != made || ++settle < 8)
                return true;
            picker->response(Gtk::RESPONSE_CANCEL);
            return false;
        },
        25);
    TPickerTrail trail;
    std::string folder;
    const bool chosen = GDialogs().SelectDirectory("Select the new cache location", folder, trail);
    user.disconnect();
    ASSERT_EQ(failure, "");
    EXPECT_FALSE(chosen);
    ASSERT_TRUE(fs::is_directory(made));
    // The picker told the trail the home folder before the user could make a folder in it.
    EXPECT_EQ(trail.Visited(), (std::vector<std::string>{Home(), made}));
    trail.RemoveMadeFolders(folder);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_directory(Caches()));
}

TEST_F(GuiCommon, SizesUseTheTranslatedUnitsAndTheLocaleSeparator) {
    const TFormatSettings saved = DefaultFormatSettings();
    DefaultFormatSettings().DecimalSeparator = ",";
    Lang().SetCurrLang("Russian");
    EXPECT_EQ(FormatSize(1536), "1,50 " + Lang().GetItemName("KB"));
    EXPECT_EQ(FormatSize(12), "12 " + Lang().GetItemName("bytes"));
    DefaultFormatSettings() = saved;
}

} // namespace
