#pragma once
// The level loop every mini-game controller runs: the `_mode` state machine with its wait gate, level
// set-up, result panels, the level label, the panel buttons and the two analytics events.
//
// How to write a controller
//   1. Derive from LevelLoop<itself>. Keep `_mode` an int; name the states in an enum of the controller
//      (`enum State : int { ... }`), reusing the loop's names (SetUp, Playing, Won, ...) where they mean
//      the same.
//   2. Options, one expression (every field has a default; see LoopOptions):
//        static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep, .startState = Idle};
//   3. Hooks and fields, one table of member pointers, written after the members it names:
//        static constexpr LoopHooks<MyMain> kHooks{.initLevel = &MyMain::initLevel,
//                                                  .onState = &MyMain::onState,
//                                                  .levelLabel = &MyMain::levelLabel};
//      Leave out what the template does for you. A misspelt hook, a wrong signature or a wrong field type
//      does not compile; a public member named like a hook but missing from the table does not compile
//      either. Hooks may be private (the table is written inside the class).
//   4. In the registration function beside the class, after registerType<MyMain>("ns.MyMain")...:
//        MyMain::registerLoop(builder);   // binds "onBtnClicked"
//   5. Use the loop's pieces instead of copies: readLevel(), templateWon()/templateLost() (or
//      updateLevelLabel(), loop::kCurrentLevelKey, loop::kCoinsKey.
// Nothing here is virtual beyond the engine's start/update/fixedUpdate: every hook is a direct call.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/cameras/FollowCamera.h"
#include "framework/loop/Config.h"
#include "framework/loop/GlobalData.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {
class Text;
}
class SetButtons;

// The template's states. A controller may give 0 and the negative values meanings of its own.
enum LoopState : int {
    Idle = 0,        // nothing runs (waits for a button)
    SetUp = 1,       // build the level, then Playing
    Playing = 2,     // the controller's own play
    Won = 3,         // show success, store the next level, report
    Lost = 4,        // show failure, keep the level, report
    WonShown = -3,   // "success" panel up
    LostShown = -4,  // "failed" panel up
};

enum class StepIn { Frame, PhysicsStep };
enum class LevelAtStart { None, Zero, Fixed, LastTemplateIfDebug, Keep };
enum class SettingsHook { None, BelowInclInactive, ActiveChildren, FromField };

// Start-up and step options of a controller; write them as one designated initialiser.
struct LoopOptions {
    StepIn stepIn = StepIn::Frame;
    bool frameRate60 = true;
    LevelAtStart levelAtStart = LevelAtStart::Zero;
    int fixedLevel = 0;
    bool cacheCameraTarget = true;
    SettingsHook settings = SettingsHook::BelowInclInactive;
    int startState = SetUp;
    bool stepAtStart = true;
    bool analytics = true;
    bool debugButtons = true;  // "btn_debug" and "btn_go"
};

// One entry of a hook table: a member pointer of exactly type P, and whether it was given.
template <class P>
struct LoopHook {
    P ptr = nullptr;
    bool set = false;
    constexpr LoopHook() = default;
    constexpr LoopHook(std::nullptr_t) {}
    constexpr LoopHook(P p) : ptr(p), set(true) {}
};

// Hooks and fields of a controller D that the loop calls and reads; unset members get the template's
// behaviour. Written by each controller as `static constexpr LoopHooks<D> kHooks{...}`.
template <class D>
struct LoopHooks {
    LoopHook<void (D::*)()> initLevel;  // level set-up; default: read the stored level, refresh
    LoopHook<void (D::*)()> updateUI;   // refresh; default: level label and result panels
    LoopHook<bool (D::*)(int mode)> onState;  // false: the template's handler runs (SetUp, Won, Lost)
    LoopHook<void (D::*)(float dt)> beforeWait;
    LoopHook<void (D::*)(float dt)> beforeState;
    LoopHook<void (D::*)(float dt)> afterState;
    LoopHook<bool (D::*)(const std::string& name, engine::GameObject& button)> onButton;  // true: handled
    LoopHook<bool (D::*)(const std::string& name)> onSettings;                           // true: handled
    LoopHook<void (D::*)()> onStart;     // before the first state is entered
    LoopHook<void (D::*)()> afterStart;  // after the first step
    LoopHook<std::string (D::*)() const> levelText;  // the level's name in analytics; default: _level

    LoopHook<engine::Ref<engine::Text> D::*> levelLabel;    // "Level N" label
    LoopHook<engine::Ref<FollowCamera> D::*> followCamera;  // its follow point is cached at start
    LoopHook<engine::Ref<CameraTarget> D::*> cameraTarget;  // where that follow point is cached
    LoopHook<int D::*> levelCount;                          // authored levels (LastTemplateIfDebug)
    LoopHook<engine::Ref<SetButtons> D::*> setButtons;      // the settings panel (SettingsHook::FromField)
};

namespace loop {
// Stored-value keys every game shares.
inline constexpr const char* kCurrentLevelKey = "current_level";
inline constexpr const char* kCoinsKey = "coins";
// The level label's text: "Level <level + 1>".
std::string levelLabelText(int level);
// Buys one level of the upgrade stored under `key`: pays `price` from "coins" and stores the level, first
// brought into [0, maxLevel], plus one. False, with nothing stored, when the coins do not cover the price.
bool buyUpgrade(const char* key, int price, int maxLevel);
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
    int _mode = Idle;
    int _level = 0;
    float _waitTime = 0;
    int _ignoreInitLevelCount = 0;

    static constexpr LoopOptions options() {
        if constexpr (requires { D::kLoop; }) return D::kLoop;
        else return LoopOptions{};
    }
    static constexpr const LoopHooks<D>& hooks() {
        static_assert(requires { D::kHooks; }, "a controller declares static constexpr LoopHooks<D> kHooks{...}");
        return D::kHooks;
    }

    void start() override { loopStart(); }
    void update() override {
        if (options().stepIn == StepIn::Frame) loopStep(engine::Time::deltaTime());
    }
    void fixedUpdate() override {
        if (options().stepIn == StepIn::PhysicsStep) loopStep(engine::Time::fixedDeltaTime());
    }

    void loopStart() {
        checkHooks();
        constexpr LoopOptions o = options();
        constexpr const LoopHooks<D>& h = hooks();
        if (o.frameRate60) engine::Time::setTargetFrameRate(60);
        switch (o.levelAtStart) {
            case LevelAtStart::Zero: GlobalData::setInt(loop::kCurrentLevelKey, 0); break;
            case LevelAtStart::Fixed: GlobalData::setInt(loop::kCurrentLevelKey, o.fixedLevel); break;
            case LevelAtStart::LastTemplateIfDebug:
                if constexpr (h.levelCount.set)
                    if (Config::DEBUG_MODE) GlobalData::setInt(loop::kCurrentLevelKey, self().*h.levelCount.ptr - 1);
                break;
            default: break;
        }
        if constexpr (o.cacheCameraTarget && h.cameraTarget.set && h.followCamera.set) {
            FollowCamera* cam = (self().*h.followCamera.ptr).get();
            if (cam && cam->cameraTarget)
                self().*h.cameraTarget.ptr =
                    engine::Ref<CameraTarget>(cam->cameraTarget->gameObject().template getComponent<CameraTarget>());
        }
        SetButtons* panel = nullptr;
        if constexpr (o.settings == SettingsHook::BelowInclInactive) panel = loop::findSettings(gameObject(), true);
        else if constexpr (o.settings == SettingsHook::ActiveChildren) panel = loop::findSettings(gameObject(), false);
        else if constexpr (o.settings == SettingsHook::FromField) {
            static_assert(h.setButtons.set, "SettingsHook::FromField needs kHooks.setButtons");
            panel = (self().*h.setButtons.ptr).get();
        }
        if (panel) {
            engine::Ref<engine::Component> me(this);
            loop::hookSettings(panel, [this, me](const std::string& name) {
                if (me) settingsCallback(name);
            });
        }
        if constexpr (h.onStart.set) (self().*h.onStart.ptr)();
        _mode = o.startState;
        if (o.stepAtStart) loopStep(engine::Time::deltaTime());
        if constexpr (h.afterStart.set) (self().*h.afterStart.ptr)();
    }

    // One pass of the loop: the wait gate, then the state handler.
    void loopStep(float dt) {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.beforeWait.set) (self().*h.beforeWait.ptr)(dt);
        if (_waitTime > 0) {
            _waitTime -= dt;
            if (!(_waitTime > 0)) _waitTime = 0;
            return;
        }
        if constexpr (h.beforeState.set) (self().*h.beforeState.ptr)(dt);
        bool handled = false;
        if constexpr (h.onState.set) handled = (self().*h.onState.ptr)(_mode);
        if (!handled) {
            switch (_mode) {
                case SetUp: templateSetUp(); break;
                case Won: templateWon(0); break;
                case Lost: templateLost(0); break;
                default: break;
            }
        }
        if constexpr (h.afterState.set) (self().*h.afterState.ptr)(dt);
    }

    // SetUp of the template: set up, play, refresh, level-started.
    void templateSetUp() {
        ++_setUpSerial;
        callInitLevel();
        _mode = Playing;
        callUpdateUI();
        sendLevelStarted();
    }
    // Won: success shown, next level stored, level-finished (won).
    void templateWon(float score = 0) {
        _mode = WonShown;
        callUpdateUI();
        GlobalData::addValue(loop::kCurrentLevelKey, 1);
        sendLevelFinished(true, score);
    }
    // Lost: failure shown, level kept, level-finished (lost).
    void templateLost(float score = 0) {
        _mode = LostShown;
        callUpdateUI();
        sendLevelFinished(false, score);
    }

    // The template's initLevel: read the stored level and refresh.
    void templateInitLevel() {
        readLevel();
        callUpdateUI();
    }
    void readLevel() { _level = GlobalData::intByKey(loop::kCurrentLevelKey, 0); }

    // "Level <n>" on the label of kHooks.levelLabel, when there is one.
    void updateLevelLabel() {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.levelLabel.set)
            if (self().*h.levelLabel.ptr) loop::setLabel((self().*h.levelLabel.ptr).get(), loop::levelLabelText(_level));
    }
    void templateUpdateUI(int normalState = Idle) {
        updateLevelLabel();
        switchResultPanels(normalState);
    }

    // "success" in WonShown, "failed" in LostShown, "normal" in normalState; the one turned on is switched first.
    void switchResultPanels(int normalState = Idle) {
        const char* names[3] = {"success", "failed", "normal"};
        bool on[3] = {_mode == WonShown, _mode == LostShown, _mode == normalState};
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 3; ++i)
                if (on[i] == (pass == 0))
                    if (engine::Transform* t = transform().find(names[i])) t->gameObject().setActive(on[i]);
    }

    std::string currentLevelText() const {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.levelText.set) return (self().*h.levelText.ptr)();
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
        constexpr const LoopHooks<D>& h = hooks();
        const std::string name = button->name();
        if constexpr (h.onButton.set)
            if ((self().*h.onButton.ptr)(name, *button)) return;
        if (name == "btn_play" || name == "btn_restart" || name == "btn_next") {
            _mode = SetUp;
        } else if (options().debugButtons && name == "btn_debug") {
            if (engine::Transform* t = transform().find("debug_pannel"))
                t->gameObject().setActive(!t->gameObject().activeSelf());
        } else if (options().debugButtons && name == "btn_go") {
            engine::Transform* parent = button->transform().parent();
            engine::Transform* box = parent ? parent->find("edtbox") : nullptr;
            std::string text = loop::inputText(box ? &box->gameObject() : nullptr);
            int level = 0;
            if (text.empty() || !loop::parseLevel(text, level)) return;
            GlobalData::setInt(loop::kCurrentLevelKey, level);
            _mode = SetUp;
        }
    }

    // Registers onBtnClicked (call from the controller's registration function).
    static void registerLoop(engine::TypeBuilder<D>& t) {
        t.method("onBtnClicked", static_cast<void (D::*)(engine::GameObject*)>(&D::onBtnClicked));
    }

protected:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }

    void callInitLevel() {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.initLevel.set) (self().*h.initLevel.ptr)();
        else templateInitLevel();
    }
    void callUpdateUI() {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.updateUI.set) (self().*h.updateUI.ptr)();
        else templateUpdateUI(Idle);
    }

private:
    // A public member named like a hook or a loop field must be in kHooks, or it would never be used.
    static constexpr void checkHooks() {
        constexpr const LoopHooks<D>& h = hooks();
#define MINIGAMES_LOOP_LISTED(m) \
    static_assert(!requires { &D::m; } || h.m.set, "D::" #m " is not in kHooks: add ." #m " = &D::" #m);
        MINIGAMES_LOOP_LISTED(initLevel)
        MINIGAMES_LOOP_LISTED(updateUI)
        MINIGAMES_LOOP_LISTED(onState)
        MINIGAMES_LOOP_LISTED(beforeWait)
        MINIGAMES_LOOP_LISTED(beforeState)
        MINIGAMES_LOOP_LISTED(afterState)
        MINIGAMES_LOOP_LISTED(onButton)
        MINIGAMES_LOOP_LISTED(onSettings)
        MINIGAMES_LOOP_LISTED(onStart)
        MINIGAMES_LOOP_LISTED(afterStart)
        MINIGAMES_LOOP_LISTED(levelText)
        MINIGAMES_LOOP_LISTED(levelLabel)
#undef MINIGAMES_LOOP_LISTED
        if constexpr (options().cacheCameraTarget)
            static_assert(!requires { &D::_cameraTarget; &D::followCamera; } ||
                              (h.cameraTarget.set && h.followCamera.set),
                          "D caches its camera target: add .followCamera and .cameraTarget to kHooks");
        if constexpr (options().levelAtStart == LevelAtStart::LastTemplateIfDebug)
            static_assert(h.levelCount.set, "LevelAtStart::LastTemplateIfDebug needs kHooks.levelCount");
    }

    void settingsCallback(const std::string& name) {
        constexpr const LoopHooks<D>& h = hooks();
        if constexpr (h.onSettings.set)
            if ((self().*h.onSettings.ptr)(name)) return;
        if (name == "btn_restart") _mode = SetUp;
    }
    unsigned _setUpSerial = 0;
};
