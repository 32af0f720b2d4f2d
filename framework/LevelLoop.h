#pragma once
// The level loop every mini-game controller runs: the `_mode` state machine with its wait gate, level
// set-up, result panels, the level label, the panel buttons and the two analytics events.
//
// A controller derives from LevelLoop<itself> and supplies only what differs. Optional members of the
// controller, found at compile time (none is virtual):
//   static constexpr LoopOptions kLoop;             start-up and step options
//   void initLevel();  void updateUI();  void setCameraState(int);
//   bool onState(int mode);                         handle a state; false: the template handler runs (1, 3, 4)
//   void beforeWait(float dt); void beforeState(float dt); void afterState(float dt);
//   bool onButton(const std::string& name, engine::GameObject& button);   true: handled
//   bool onSettings(const std::string& name);       true: handled
//   void onStart(); void afterStart();
//   std::string levelText() const;
// Fields it uses when the controller has them: levelLabel (Ref<Text>), followCamera (Ref<FollowCamera>),
// _cameraTarget (Ref<CameraTarget>), levelCount (int), setButtons (Ref<SetButtons>).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/Config.h"
#include "framework/FollowCamera.h"
#include "framework/GlobalData.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {
class Text;
}
class SetButtons;

enum class StepIn { Frame, PhysicsStep };
enum class LevelAtStart { None, Zero, Fixed, LastTemplateIfDebug, Keep };
enum class SettingsHook { None, BelowInclInactive, ActiveChildren, FromField };

struct LoopOptions {
    StepIn stepIn = StepIn::Frame;
    bool frameRate60 = true;
    LevelAtStart levelAtStart = LevelAtStart::Zero;
    int fixedLevel = 0;
    bool cacheCameraTarget = true;
    SettingsHook settings = SettingsHook::BelowInclInactive;
    int startState = 1;
    bool stepAtStart = true;
    bool analytics = true;
    bool debugButtons = true;  // "btn_debug" and "btn_go"
};

namespace loop {
// Skip counter of older controllers: true (skip this set-up) while the decremented counter is >= 0.
bool consumeSkip(int& counter);
// "<folder>/prefabs/level_<n>" with n the non-negative remainder of level by count (count < 1 counts as 1).
std::string levelResource(std::string_view folder, int level, int count);
// Reads a typed level: optional blanks, optional sign, decimal digits, optional blanks; false otherwise.
bool parseLevel(std::string_view text, int& out);
void setLabel(engine::Text* label, const std::string& text);
// Text of the input field on `edtbox`; empty when there is none.
std::string inputText(engine::GameObject* edtbox);
SetButtons* findSettings(engine::GameObject& root, bool includeInactive);
void hookSettings(SetButtons* panel, std::function<void(const std::string&)> cb);
void sendLevelStarted(const std::string& level);
void sendLevelFinished(bool won, float score, const std::string& level);
}  // namespace loop

template <class D>
class LevelLoop : public engine::Behaviour {
public:
    int _mode = 0;
    int _level = 0;
    float _waitTime = 0;
    int _ignoreInitLevelCount = 0;

    static constexpr LoopOptions options() {
        if constexpr (requires { D::kLoop; }) return D::kLoop;
        else return LoopOptions{};
    }

    void start() override { loopStart(); }
    void update() override {
        if (options().stepIn == StepIn::Frame) loopStep(engine::Time::deltaTime());
    }
    void fixedUpdate() override {
        if (options().stepIn == StepIn::PhysicsStep) loopStep(engine::Time::fixedDeltaTime());
    }

    void loopStart() {
        constexpr LoopOptions o = options();
        if (o.frameRate60) engine::Time::setTargetFrameRate(60);
        switch (o.levelAtStart) {
            case LevelAtStart::Zero: GlobalData::setInt("current_level", 0); break;
            case LevelAtStart::Fixed: GlobalData::setInt("current_level", o.fixedLevel); break;
            case LevelAtStart::LastTemplateIfDebug:
                if constexpr (requires { self().levelCount; })
                    if (Config::DEBUG_MODE) GlobalData::setInt("current_level", self().levelCount - 1);
                break;
            default: break;
        }
        if constexpr (o.cacheCameraTarget && requires { self()._cameraTarget; self().followCamera; }) {
            if (self().followCamera && self().followCamera->cameraTarget)
                self()._cameraTarget = engine::Ref<CameraTarget>(
                    self().followCamera->cameraTarget->gameObject().template getComponent<CameraTarget>());
        }
        SetButtons* panel = nullptr;
        if constexpr (o.settings == SettingsHook::BelowInclInactive) panel = loop::findSettings(gameObject(), true);
        else if constexpr (o.settings == SettingsHook::ActiveChildren) panel = loop::findSettings(gameObject(), false);
        else if constexpr (o.settings == SettingsHook::FromField) panel = self().setButtons.get();
        if (panel) {
            engine::Ref<engine::Component> me(this);
            loop::hookSettings(panel, [this, me](const std::string& name) {
                if (me) settingsCallback(name);
            });
        }
        if constexpr (requires { self().onStart(); }) self().onStart();
        _mode = o.startState;
        if (o.stepAtStart) loopStep(engine::Time::deltaTime());
        if constexpr (requires { self().afterStart(); }) self().afterStart();
    }

    // One pass of the loop: the wait gate, then the state handler.
    void loopStep(float dt) {
        if constexpr (requires { self().beforeWait(dt); }) self().beforeWait(dt);
        if (_waitTime > 0) {
            _waitTime -= dt;
            if (!(_waitTime > 0)) _waitTime = 0;
            return;
        }
        if constexpr (requires { self().beforeState(dt); }) self().beforeState(dt);
        bool handled = false;
        if constexpr (requires { self().onState(_mode); }) handled = self().onState(_mode);
        if (!handled) {
            switch (_mode) {
                case 1: templateSetUp(); break;
                case 3: templateWon(0); break;
                case 4: templateLost(0); break;
                default: break;
            }
        }
        if constexpr (requires { self().afterState(dt); }) self().afterState(dt);
    }

    // State 1 of the template: set up, play, refresh, level-started.
    void templateSetUp() {
        ++_setUpSerial;
        callInitLevel();
        _mode = 2;
        callUpdateUI();
        sendLevelStarted();
    }
    // State 3: success shown, next level stored, level-finished (won).
    void templateWon(float score = 0) {
        _mode = -3;
        callUpdateUI();
        GlobalData::addValue("current_level", 1);
        sendLevelFinished(true, score);
    }
    // State 4: failure shown, level kept, level-finished (lost).
    void templateLost(float score = 0) {
        _mode = -4;
        callUpdateUI();
        sendLevelFinished(false, score);
    }

    // The template's initLevel: read the stored level and refresh.
    void templateInitLevel() {
        _level = GlobalData::intByKey("current_level", 0);
        callUpdateUI();
    }
    void readLevel() { _level = GlobalData::intByKey("current_level", 0); }

    void templateUpdateUI(int normalState = 0) {
        if constexpr (requires { self().levelLabel; })
            if (self().levelLabel)
                loop::setLabel(self().levelLabel.get(), "Level " + std::to_string(static_cast<long long>(_level) + 1));
        switchResultPanels(normalState);
    }

    // "success" in -3, "failed" in -4, "normal" in normalState; the one turned on is switched first.
    void switchResultPanels(int normalState = 0) {
        const char* names[3] = {"success", "failed", "normal"};
        bool on[3] = {_mode == -3, _mode == -4, _mode == normalState};
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 3; ++i)
                if (on[i] == (pass == 0))
                    if (engine::Transform* t = transform().find(names[i])) t->gameObject().setActive(on[i]);
    }

    std::string currentLevelText() const {
        if constexpr (requires { self().levelText(); }) return self().levelText();
        else return std::to_string(_level);
    }
    void sendLevelStarted() {
        if (options().analytics) loop::sendLevelStarted(currentLevelText());
    }
    void sendLevelFinished(bool won, float score) {
        if (options().analytics) loop::sendLevelFinished(won, score, currentLevelText());
    }

    // Moves to `state` (with a wait) only from one of `allowedFrom`; false when refused.
    bool enter(int state, float wait, std::initializer_list<int> allowedFrom) {
        for (int s : allowedFrom)
            if (s == _mode) {
                _mode = state;
                _waitTime = wait;
                return true;
            }
        return false;
    }
    // Increases with every set-up, so delayed calls can tell they belong to an earlier level.
    unsigned setUpSerial() const { return _setUpSerial; }

    // Panel buttons, bound in the scene with the pressed button object.
    void onBtnClicked(engine::GameObject* button) {
        if (!button) return;
        const std::string name = button->name();
        if constexpr (requires { self().onButton(name, *button); })
            if (self().onButton(name, *button)) return;
        if (name == "btn_play" || name == "btn_restart" || name == "btn_next") {
            _mode = 1;
        } else if (options().debugButtons && name == "btn_debug") {
            if (engine::Transform* t = transform().find("debug_pannel"))
                t->gameObject().setActive(!t->gameObject().activeSelf());
        } else if (options().debugButtons && name == "btn_go") {
            engine::Transform* parent = button->transform().parent();
            engine::Transform* box = parent ? parent->find("edtbox") : nullptr;
            std::string text = loop::inputText(box ? &box->gameObject() : nullptr);
            int level = 0;
            if (text.empty() || !loop::parseLevel(text, level)) return;
            GlobalData::setInt("current_level", level);
            _mode = 1;
        }
    }

    // Registers onBtnClicked (call from the controller's registration block).
    static void registerLoop(engine::TypeBuilder<D>& t) {
        t.method("onBtnClicked", static_cast<void (D::*)(engine::GameObject*)>(&D::onBtnClicked));
    }

protected:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }

    void callInitLevel() {
        if constexpr (requires { self().initLevel(); }) self().initLevel();
        else templateInitLevel();
    }
    void callUpdateUI() {
        if constexpr (requires { self().updateUI(); }) self().updateUI();
        else templateUpdateUI(0);
    }

private:
    void settingsCallback(const std::string& name) {
        if constexpr (requires { self().onSettings(name); })
            if (self().onSettings(name)) return;
        if (name == "btn_restart") _mode = 1;
    }
    unsigned _setUpSerial = 0;
};
