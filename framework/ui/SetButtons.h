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
    // Bumped by every show or hide: delayed unfold steps and tween ends of an older call do nothing.
    unsigned _generation = 0;

    void start() override;

    // Receives the name of every pressed panel button.
    void setCallback(Callback callback) { _callback = std::move(callback); }
    // Shows or hides the three option buttons; animated, they unfold one after another.
    void showSetButtons(bool show, bool animated = false);
    // Sets the switch marks from the stored "phone_vibrate" and "play_sound".
    void updateSetButtons();
    // Child "yes" shown when `check`, child "no" otherwise.
    static void updateOptionButton(engine::GameObject* button, bool check);
    // Shows the "pause" face (or the "set" face) of the opener and folds the options away.
    void showPauseButton(bool show);
    // Click handler of the panel's buttons, by the button's name.
    void onBtnClicked(engine::GameObject& button);

    static constexpr const char* kOptionButtons[3] = {"btn_sound", "btn_shake", "btn_restart"};

    // The panel's steps over any parent of its buttons, for controllers that keep the buttons under an object
    // of their own; the component uses them over its own object. None does anything without a parent.
    //
    // Shows or hides the option buttons under `parent`. `owner` runs the delayed unfold steps and holds
    // `generation` (a member of it), which every call bumps: steps and tween ends of an older call do nothing.
    static void showOptionButtons(engine::Transform* parent, engine::Component& owner, unsigned& generation,
                                  bool show, bool animated);
    // Sets the switch marks under `parent` from the stored switches.
    static void updateOptionButtons(engine::Transform* parent);
    // For "btn_shake" and "btn_sound": flips the button's switch, updates the marks and returns true; any
    // other name is left alone (false).
    static bool flipSwitch(engine::Transform* parent, const std::string& name);
    // The "pause" face of the opener "btn_set" when `pause`, else its "set" face.
    static void showOpenerFace(engine::Transform* parent, bool pause);
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerSetButtonsTypes();
