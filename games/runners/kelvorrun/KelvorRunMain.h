#pragma once
// The lance-duel runner's controller on "Canvas": builds a level with a fresh runner and a row of 100
// bonus walls, starts the run, pays coins once the runner has spent its last pole on the walls, and ends
// the level lost when the runner dies.
#include <string>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}
class SlideTip;

namespace kelvorrun {

class KelvorRunner;

class KelvorRunMain : public LevelLoop<KelvorRunMain> {
public:
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Fixed,
                                       .fixedLevel = 3,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = Idle,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr int LEVEL_COUNT = 6;
    static constexpr int WALL_COUNT = 100;
    static constexpr float WALL_SPACING = 10;
    static constexpr const char* RUNNER_TEMPLATE = "kelvorrun/prefabs/runner";

    engine::Ref<engine::GameObject> world;
    engine::Ref<KelvorRunner> runner;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<SlideTip> slideTip;
    float _rewardCount = 0;
    float _rewardRate = 1;
    engine::Ref<engine::GameObject> _bonusWall;
    int _coinCount = 0;

    // Loop hooks.
    void onStart();
    bool onState(int mode);
    void initLevel();
    void updateUI();

    void createRunner();
    void setCameraState(int state);
    // Named messages from the bonus walls.
    void onCoinsAdd(int n) { _rewardCount += static_cast<float>(n); }
    void onCoinsRate(float r) { _rewardRate = r; }

private:
    void stateSetUp();
    void statePlaying();
    void stateWon();
    void stateLost();
    void hideSlideTip();
    engine::Transform* levelParent() const;

public:
    static constexpr LoopHooks<KelvorRunMain> kHooks{.initLevel = &KelvorRunMain::initLevel,
                                                     .updateUI = &KelvorRunMain::updateUI,
                                                     .onState = &KelvorRunMain::onState,
                                                     .onStart = &KelvorRunMain::onStart,
                                                     .levelLabel = &KelvorRunMain::levelLabel,
                                                     .followCamera = &KelvorRunMain::followCamera};
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerKelvorRunMainTypes();

}  // namespace kelvorrun
