#pragma once
// The merge-box controller: drops numbered blocks into a box the player spins by dragging, wins a level
// when a merge reaches the target, loses when the box is full at a drop, and keeps the board in the
// store ("level_elements") so that it carries over to the next level and survives a restart.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "games/stacking/numbrel/Element.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
class Text;
}  // namespace engine

namespace numbrel {

class NumbrelMain : public LevelLoop<NumbrelMain> {
public:
    // States of its own: the loss comes before the win (3 and 4 swap the loop's Won and Lost).
    enum State : int {
        WaitPlay = 0,      // waits for "btn_play"
        SetUpBoard = 1,    // restores the saved board, else starts a fresh one
        Play = 2,          // drops blocks, merges
        Lose = 3,          // the box was full at a drop
        Win = 4,           // a merge reached the target
        Restoring = -2,    // rebuilding the saved board block by block
        LossShown = -3,    // lost: "Retry" on the play button
        WinShown = -4,     // won: "Next Level" on the play button
    };
    static constexpr LoopOptions kLoop{.stepIn = StepIn::PhysicsStep,
                                       .frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Keep,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = WaitPlay,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr float kSpawnInterval = 1.5f;

    engine::Ref<engine::RigidBody> boxFrame;
    engine::Ref<engine::Transform> world;

    float _createTime = 0;
    std::int64_t _targetNumber = 0;
    std::int64_t _maxNumber = 2;
    std::vector<engine::Ref<Element>> _elements;
    engine::Vector3 _prevDown{0};
    int _mergeCount = 0;
    float _waitPerfectTime = 2;
    std::int64_t _nextNumber = 0;

    void initLevel();
    Element* createElement(std::int64_t n);
    void deleteElement(Element& e);
    void destroyAllElements();
    void updateUI();
    // Stores the board under "level_elements" and returns the text.
    std::string writeElements();
    // Rebuilds the saved board, one block every 0.2 s, then calls back with whether any was rebuilt.
    void readElements(std::function<void(bool)> callback);
    static int getMultiCount(std::int64_t n);
    // The highest free point of a 10 x 10 grid over the box's "cap" width; (0, -100, 0) and false when none.
    bool getAvailablePosition(engine::Vector3& position);
    // Live blocks on the board, in order of creation.
    std::vector<Element*> elements();

    // Loop hooks.
    void afterStart();
    void beforeWait(float dt);
    bool onState(int mode);
    bool onButton(const std::string& name, engine::GameObject& button);

    void awake() override;
    void update() override;

private:
    void onMerged(Element& survivor, Element& removed);
    void judgeCombo(float dt);
    void stepPlay(float dt);
    void endRestore(bool rebuilt);
    void lose();
    void win();
    void setBoxSpin(float radiansPerSecond);
    void pruneElements();
    void setActive(engine::Transform* t, bool on);
    void setText(const engine::Ref<engine::Text>& t, const std::string& s);

    engine::Ref<engine::Transform> _tip;
    engine::Ref<engine::Transform> _createPoint;
    engine::Ref<engine::Transform> _preview;
    engine::Ref<engine::Text> _previewTitle;
    engine::Ref<engine::Transform> _btnPlay;
    engine::Ref<engine::Text> _btnPlayTitle;
    engine::Ref<engine::Text> _levelText;
    engine::Ref<engine::Text> _targetText;
    // Physics steps taken, and the last one that found the pointer held (a drag starts fresh after a gap).
    long _stepIndex = 0;
    long _lastHeldStep = -2;
    // Bumped by every restore, so the delayed calls of an earlier one do nothing.
    unsigned _restoreSerial = 0;
    bool _restoreMergedToTarget = false;  // a merge during the restore reached the target

public:
    static constexpr LoopHooks<NumbrelMain> kHooks{.initLevel = &NumbrelMain::initLevel,
                                                   .updateUI = &NumbrelMain::updateUI,
                                                   .onState = &NumbrelMain::onState,
                                                   .beforeWait = &NumbrelMain::beforeWait,
                                                   .onButton = &NumbrelMain::onButton,
                                                   .afterStart = &NumbrelMain::afterStart};
};

void registerNumbrelMainTypes();

}  // namespace numbrel
