#pragma once
// The balloon-flight duel's race loop: two racers side by side, the player's flying while the finger is
// held and the rival's by itself; the leader wears the crown, and the first racer at rest on the sixteen
// finishing stairs decides the race. There are no levels, panels, store or coins: the play button
// starts a new race.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace fistrel {

class Runner;

class FistrelMain : public LevelLoop<FistrelMain> {
public:
    // States: Idle (play button shown), SetUp, Racing.
    enum State : int { Racing = Playing };
    static constexpr LoopOptions kLoop{.stepIn = StepIn::PhysicsStep,
                                       .frameRate60 = false,
                                       .levelAtStart = LevelAtStart::None,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = Idle,
                                       .stepAtStart = false,
                                       .analytics = false,
                                       .debugButtons = false};
    static constexpr const char* RUNNER_TEMPLATE = "prefabs/fistrel/person";
    static constexpr const char* SKIN = "man_skate";
    static constexpr const char* RIVAL_NAME = "Rosa";
    static constexpr int STAIR_COUNT = 16;

    engine::Ref<FollowCamera> followCamera;
    engine::Ref<engine::GameObject> _world;
    std::vector<engine::Ref<Runner>> _runners;  // [0] the player, [1] the rival
    engine::Ref<engine::GameObject> _finishWall;
    bool _firstTimeInit = true;

    void updateUI();
    void updateStairUIs();
    // Camera presets: the overview (before a race and after a win) or the racing view.
    void setCameraProperty(bool finish);
    void createRunners(bool enabled = true);
    void enableAllTriggers();
    void initData();
    // Crowns the runner furthest along z (the first on ties) and returns its index; -1 without runners.
    int updateRunnerCrowns();
    // Index of the first runner whose race is over; -1 when both still race.
    int findStoppedRunnerIndex() const;
    Runner* player() const;
    Runner* rival() const;

    // Loop hooks.
    void onStart();
    bool onState(int mode);
    bool onButton(const std::string& name, engine::GameObject& button);

    void update() override;

private:
    void stateRacing();
    void finishRace();
    engine::Transform* worldChild(const char* path) const;

    // Bumped by every race set-up, so the delayed win effect of an earlier race does nothing.
    unsigned _raceSerial = 0;

public:
    static constexpr LoopHooks<FistrelMain> kHooks{.updateUI = &FistrelMain::updateUI,
                                                   .onState = &FistrelMain::onState,
                                                   .onButton = &FistrelMain::onButton,
                                                   .onStart = &FistrelMain::onStart,
                                                   .followCamera = &FistrelMain::followCamera};
};

void registerFistrelMainTypes();

}  // namespace fistrel
