#pragma once
// The settings panel of a game scene: an opener button "btn_set" (faces "set" and "pause") and beside
// it the option buttons "btn_sound", "btn_shake" and "btn_restart", which unfold with their tweens.
// It flips the "play_sound" and "phone_vibrate" switches and hands every pressed button's name on.
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class SetButtons : public engine::Behaviour {
public:
    using Callback = std::function<void(const std::string&)>;

    bool _isSetButtonShown = false;
    Callback _callback;

    void start() override;

    // Receives the name of every pressed panel button.
    void setCallback(Callback callback) { _callback = std::move(callback); }
    // Shows or hides the three option buttons; animated, they unfold one after another.
    void showSetButtons(bool show, bool animated = false);
    // Sets the switch marks from the stored "phone_vibrate" and "play_sound".
    void updateSetButtons();
    // Child "yes" shown when `check`, child "no" otherwise.
    void updateOptionButton(engine::GameObject* button, bool check);
    // Shows the "pause" face (or the "set" face) of the opener and folds the options away.
    void showPauseButton(bool show);
    // Click handler of the panel's buttons, by the button's name.
    void onBtnClicked(engine::GameObject& button);

    static constexpr const char* kOptionButtons[3] = {"btn_sound", "btn_shake", "btn_restart"};

private:
    engine::GameObject* child(const char* name) const;
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerSetButtonsTypes();
