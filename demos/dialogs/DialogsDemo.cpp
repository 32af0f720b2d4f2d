/*
 * Connects a tab bar, a row list and two buttons to one behaviour and shows the outcome of tab
 * changes and dialog answers in the status text. start() sets up whichever widgets are assigned,
 * and both dialogs report to answered(), which writes the status and closes the dialog. Callbacks
 * that need the demo hold a Ref and test it before use, so a late call does nothing once the demo
 * is gone.
 */
#include "demos/dialogs/DialogsDemo.h"

#include "framework/ui/CustomDialog.h"
#include "framework/ui/TabController.h"
#include "framework/ui/TableView.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace dialogsdemo {

namespace {

// A missing object or Button is skipped silently, so a scene may leave either button out. The
// listener keeps its own copy of fn, which therefore outlives this call.
void onClick(Transform& root, const char* path, std::function<void()> fn) {
    if (Transform* t = root.find(path))
        if (Button* b = t->gameObject().getComponent<Button>()) b->onClick.addListener([fn](const MessageArg&) { fn(); });
}

}  // namespace

void DialogsDemo::start() {
    const Ref<DialogsDemo> self(this);
    if (TabController* t = tabs.get()) {
        t->init();
        // The index counts from zero: the default firstTab of 1 is the second page, which this
        // callback would show as "Tab 2".
        t->setCallback([self](TabController&, int index) {
            if (DialogsDemo* d = self.get(); d && d->status)
                d->status->text = "Tab " + std::to_string(index + 1);
        });
        t->updateTabs(firstTab);
    }
    if (TableView* l = list.get()) {
        l->init();
        // The second callback returns 160 for rows 0, 3, 6 and 9 and 120 for the rest, so the
        // twelve default rows add up to 4 * 160 + 8 * 120 = 1600.
        l->setCallback([self](TableView&) { return self ? self->rowCount : 0; },
                       [](TableView&, int index) { return index % 3 == 0 ? 160 : 120; },
                       [](TableView&, int index) -> GameObject* {
                           GameObject* row = instantiate("tests/framework_dialog_row");
                           if (!row) return nullptr;
                           // A row without a "title" child is still returned, just without its
                           // text.
                           if (Transform* title = row->transform().find("title"))
                               if (Text* text = title->gameObject().getComponent<Text>())
                                   text->text = "Row " + std::to_string(index + 1);
                           return row;
                       },
                       nullptr);
        l->updateItems();
    }
    onClick(transform(), "btn_dialog", [self] {
        if (self) self->showMessage();
    });
    onClick(transform(), "btn_input", [self] {
        if (self) self->showInput();
    });
    if (dialogAtStart) showMessage();
}

void DialogsDemo::showMessage() {
    const Ref<DialogsDemo> self(this);
    CustomDialog::showCommDialog("Notice", "Leave the level?\nYour progress is kept.", "OK", "Cancel",
                                 [self](GameObject* dialog, const std::string& button) {
                                     if (DialogsDemo* d = self.get()) d->answered(dialog, button);
                                 });
}

void DialogsDemo::showInput() {
    const Ref<DialogsDemo> self(this);
    CustomDialog::showInputDialog("Player", "Name", "What should we call you?", "Save", "Cancel",
                                  [self](GameObject* dialog, const std::string& button) {
                                      if (DialogsDemo* d = self.get()) d->answered(dialog, button);
                                  });
}

// Any button closes the dialog, and a typed text is added whichever button it was: "btn_ok" with
// "Ann" in the field gives "btn_ok: Ann". The field belongs to the dialog, so it is read before
// the dialog is closed.
void DialogsDemo::answered(GameObject* dialog, const std::string& button) {
    std::string answer = button;
    if (Transform* edit = dialog->transform().find("edit"))
        if (InputField* field = edit->gameObject().getComponent<InputField>()) answer += ": " + field->text();
    if (Text* s = status.get()) s->text = answer;
    CustomDialog::closeDialog(dialog);
}

void registerDialogsDemoTypes() {
    registerType<DialogsDemo>("DialogsDemo")
        .field("tabs", &DialogsDemo::tabs)
        .field("list", &DialogsDemo::list)
        .field("status", &DialogsDemo::status)
        .field("rowCount", &DialogsDemo::rowCount)
        .field("firstTab", &DialogsDemo::firstTab)
        .field("dialogAtStart", &DialogsDemo::dialogAtStart);
}

}  // namespace dialogsdemo
