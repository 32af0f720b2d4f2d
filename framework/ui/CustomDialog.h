#pragma once
// Message and text-input dialogs made from a template and laid over the whole "Canvas". Every active
// button of a dialog reports its object's name to the callback; dialogs never close themselves: the
// callback's owner calls closeDialog.
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
}

class CustomDialog {
public:
    // The dialog and the name of the pressed button's object ("btn_ok", "btn_cancel", ...).
    using Callback = std::function<void(engine::GameObject* dialog, const std::string& button)>;
    using InitCallback = std::function<void(engine::GameObject* dialog)>;

    static constexpr const char* kDialogTemplate = "prefabs/dialog";
    static constexpr const char* kInputDialogTemplate = "prefabs/input_dialog";

    // "prefabs/dialog" with the texts of its "title", "message", "btn_ok/title" and "btn_cancel/title".
    static engine::GameObject* showCommDialog(const std::string& atitle, const std::string& amessage,
                                              const std::string& abtn_ok, const std::string& abtn_cancel,
                                              Callback callback);
    // "prefabs/input_dialog", the same, and its input field "edit" starting with `text`.
    static engine::GameObject* showInputDialog(const std::string& text, const std::string& atitle,
                                               const std::string& amessage, const std::string& abtn_ok,
                                               const std::string& abtn_cancel, Callback callback);
    // Instantiates the template, hooks its active buttons to `callback`, runs `init_cb` on it and lays it
    // over the canvas. None (and the line "Can't find Canvas node in current scene." in the debug log)
    // when the scene has no "Canvas" with a canvas; none when the template is missing.
    static engine::GameObject* showDialog(std::string_view templatePath, InitCallback init_cb, Callback callback);
    // Detaches the dialog from its parent and destroys it (at the end of the frame).
    static void closeDialog(engine::GameObject* dialog);
};
