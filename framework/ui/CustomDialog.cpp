/*
 * Builds modal-style dialogs from templates and lays them over the scene's canvas. The ready-made
 * dialogs differ only in template and set-up function; both pass through one routine that finds
 * the canvas, instantiates the template, wires its buttons, runs the set-up and finally stretches
 * the result over the canvas. A click reports the dialog and the button's object name to the
 * caller's callback. Clicking does not close the dialog here, so the callback has to ask for that.
 */
#include "framework/ui/CustomDialog.h"

#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

void setChildText(GameObject* root, const char* path, const std::string& text) {
    // The path is relative to the dialog's root. A missing child or label is skipped, so a
    // template may leave out some of the texts.
    if (Transform* t = root->transform().find(path))
        if (Text* label = t->gameObject().getComponent<Text>()) label->text = text;
}

// The four texts both dialogs share.
CustomDialog::InitCallback commonTexts(const std::string& atitle, const std::string& amessage,
                                       const std::string& abtn_ok, const std::string& abtn_cancel) {
    // Captures copies, because the function returned here is used after the reference parameters
    // have gone out of scope.
    return [=](GameObject* dialog) {
        setChildText(dialog, "title", atitle);
        setChildText(dialog, "message", amessage);
        setChildText(dialog, "btn_ok/title", abtn_ok);
        setChildText(dialog, "btn_cancel/title", abtn_cancel);
    };
}

}  // namespace

GameObject* CustomDialog::showCommDialog(const std::string& atitle, const std::string& amessage,
                                         const std::string& abtn_ok, const std::string& abtn_cancel,
                                         Callback callback) {
    return showDialog(kDialogTemplate, commonTexts(atitle, amessage, abtn_ok, abtn_cancel), std::move(callback));
}

GameObject* CustomDialog::showInputDialog(const std::string& text, const std::string& atitle,
                                          const std::string& amessage, const std::string& abtn_ok,
                                          const std::string& abtn_cancel, Callback callback) {
    InitCallback texts = commonTexts(atitle, amessage, abtn_ok, abtn_cancel);
    return showDialog(
        kInputDialogTemplate,
        [texts, text](GameObject* dialog) {
            // The shared texts are captured as a function of their own, so both dialogs fill the
            // same child paths.
            texts(dialog);
            if (Transform* edit = dialog->transform().find("edit"))
                if (InputField* field = edit->gameObject().getComponent<InputField>()) field->setText(text);
        },
        std::move(callback));
}

GameObject* CustomDialog::showDialog(std::string_view templatePath, InitCallback init_cb, Callback callback) {
    GameObject* canvasObject = GameObject::find("Canvas");
    Canvas* canvas = canvasObject ? canvasObject->getComponent<Canvas>() : nullptr;
    // Checked before the template is instantiated, so a scene without a canvas leaves no stray
    // dialog behind.
    if (!canvas) {
        Log::info("Can't find Canvas node in current scene.");
        return nullptr;
    }
    GameObject* dialog = instantiate(templatePath, nullptr, false);
    if (!dialog) return nullptr;

    const Ref<GameObject> dialogRef(dialog);
    for (Button* button : dialog->getComponentsInChildren<Button>()) {
        // The name is taken before the set-up runs: a button renamed there still reports its
        // template name, and a button added there gets no listener from this loop.
        const std::string name = button->gameObject().name();
        // Holds a reference that can be tested instead of a bare pointer, so a click after the
        // dialog is gone calls nothing.
        button->onClick.addListener([dialogRef, name, callback](const MessageArg&) {
            if (GameObject* d = dialogRef.get(); d && callback) callback(d, name);
        });
    }
    if (init_cb) init_cb(dialog);
    if (!dialogRef) return nullptr;  // the set-up removed it

    // Laid over the whole canvas: stretched to its edges with no margins, centred, unscaled, unturned.
    Transform& t = dialog->transform();
    t.setParent(&canvasObject->transform(), false);
    RectTransform* rect = dialog->getComponent<RectTransform>();
    if (!rect) rect = dialog->addComponent<RectTransform>();
    // Falls back to the canvas size when the canvas has no rectangle of its own. An area of 800 by
    // 600 puts the centre at (400, 300).
    const math::Rect area = canvasObject->getComponent<RectTransform>()
                                ? canvasObject->getComponent<RectTransform>()->rect()
                                : math::Rect{0, 0, canvas->size().x, canvas->size().y};
    t.setLocalPosition({area.width / 2, area.height / 2, 0});
    // Anchors at opposite corners with a zero size delta tie the dialog's size to its parent's, so
    // it follows a resized canvas.
    rect->setAnchorMin({0, 0});
    rect->setAnchorMax({1, 1});
    rect->setPivot({0.5f, 0.5f});
    rect->setSizeDelta({0, 0});
    rect->setAnchoredPosition({0, 0});
    t.setLocalScale({1, 1, 1});
    t.setLocalRotation(math::identity);
    return dialog;
}

void CustomDialog::closeDialog(GameObject* dialog) {
    // Null and a dialog already being destroyed are accepted, so a second close does nothing.
    if (!dialog || dialog->destroying()) return;
    // Detached first, so the canvas no longer has the dialog as a child when destruction is
    // requested.
    dialog->transform().setParent(nullptr, false);
    destroy(dialog);
}
