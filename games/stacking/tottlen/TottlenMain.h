#pragma once
// The box-stacking climber's controller on "Canvas", where the boxes report: builds a level with its
// climber and a bonus staircase of ten steps, starts the run at the first press, pays a coin per box and,
// at the win, the boxes again times the multiplier of the highest step reached.
#include <string>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace engine {
class Collider;
class Text;
class Transform;
}  // namespace engine
class TriggerCallback;

namespace tottlen {

class StackPerson;

class TottlenMain : public LevelLoop<TottlenMain> {
public:
    enum State : int { Running = 21 };
    static constexpr int kBonusSteps = 10;
    static constexpr float kResultWait = 1;
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep, .cacheCameraTarget = false};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    int _score = 0;
    int _bonusIndex = 1;
    engine::Ref<StackPerson> _person;
    engine::Ref<engine::Transform> _bonusItemParent;

    void initLevel();
    bool onState(int mode);
    void updateUI() { templateUpdateUI(); }
    // Ten steps (count) under the level's "bonus_stairs/item_parent", and the end wall after them.
    void createBonusItems(engine::Transform* level, int count);
    void setCameraState(int state);
    // "onScore", sent to "Canvas" by a box picked up.
    void onScore();
    // What a contact relay of the level does when something enters it.
    void onRelay(TriggerCallback& relay, engine::Collider* other);

    engine::Transform* levelRoot() const { return _levelRoot.get(); }

private:
    void stateRunning();
    engine::Ref<engine::Transform> _levelRoot;

public:
    static constexpr LoopHooks<TottlenMain> kHooks{.initLevel = &TottlenMain::initLevel,
                                                   .updateUI = &TottlenMain::updateUI,
                                                   .onState = &TottlenMain::onState,
                                                   .levelLabel = &TottlenMain::levelLabel,
                                                   .followCamera = &TottlenMain::followCamera,
                                                   .levelCount = &TottlenMain::levelCount};
};

// Registers the component types of this header; listed in tottlen::registerGame.
void registerTottlenMainTypes();

}  // namespace tottlen
