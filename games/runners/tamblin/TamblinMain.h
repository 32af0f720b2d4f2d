#pragma once
// The orbit-and-throw runner's controller on "Canvas": builds the level with a fresh hero, starts the
// robots shooting at the first press, counts kills (10 coins each), grades the kills of every throw's
// window and pays coins x perfect throws at the win; the level is lost when the hero dies.
//
// Update order on a release: the controller is on "Canvas" from the scene's load and the hero is made at
// every set-up, and the engine updates components in the order they were added, so in the frame the finger
// is lifted the controller runs first (field of view back to 30, a 0.2 s wait) and the hero's power then
// throws, whose "OnShoot" raises the wait to 1.2 s.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}
class JoystickTip;

namespace tamblin {

class FRunner;
class RobotEnemy;
class TouchDot;

class TamblinMain : public LevelLoop<TamblinMain> {
public:
    enum State : int { WaitFirstPress = 100 };

    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Fixed,
                                       .fixedLevel = 5,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = WaitFirstPress,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr int kLevelCount = 6;
    static constexpr int kKillCoins = 10;
    static constexpr float kKillWindow = 3;
    static constexpr float kShotPause = 1.2f;
    static constexpr float kReleaseWait = 0.2f;
    static constexpr float kWinWait = 2;
    static constexpr float kAimDistance = 5;

    engine::Ref<engine::GameObject> world;
    engine::Ref<engine::Text> levelTarget;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FRunner> runner;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<JoystickTip> tip;
    engine::Ref<TouchDot> _touchDot;
    int _coins = 0;
    int _perfectCount = 0;
    std::vector<engine::Ref<RobotEnemy>> _enemies;
    int _enemyCount = 0;
    int _killedCount = 0;
    float _countTimer = kKillWindow;
    int _tmpKillCounter = 0;

    // Loop hooks.
    void onStart();
    void initLevel();
    void updateUI();
    bool onState(int mode);
    void beforeWait(float dt);
    bool onButton(const std::string& name, engine::GameObject& button);

    void setEnemyStartShoot(bool shoot);
    void setEnemiesStill() { setEnemyStartShoot(false); }
    // The named message of a throw: opens the kill window and pauses the loop at least 1.2 s.
    void OnShoot();
    // Shows the arrow of the living robot nearest the hero (with checkSee, only one that sees him).
    RobotEnemy* findNearestEnemy(bool checkSee);

private:
    void stateSetUp();
    void statePlaying();
    void stateWon();
    void stateLost();
    void onKill(RobotEnemy* robot);
    void onHeroDied();
    void closeKillWindow();
    engine::Transform* levelParent() const;

public:
    static constexpr LoopHooks<TamblinMain> kHooks{.initLevel = &TamblinMain::initLevel,
                                                   .updateUI = &TamblinMain::updateUI,
                                                   .onState = &TamblinMain::onState,
                                                   .beforeWait = &TamblinMain::beforeWait,
                                                   .onButton = &TamblinMain::onButton,
                                                   .onStart = &TamblinMain::onStart,
                                                   .levelLabel = &TamblinMain::levelLabel,
                                                   .followCamera = &TamblinMain::followCamera};
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerTamblinMainTypes();

}  // namespace tamblin
