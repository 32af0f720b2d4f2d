#pragma once
// The bow-and-balloon shooter's loop. A level is a course of four stages (two ordinary ones chosen by
// the level, the boss stage of the level's island and the bonus stage); the player is carried from
// stage to stage and must send every attacker flying before one reaches him. On the bonus stage the
// bow shoots plain arrows at hanging balloons while the flown attackers drift into the cage. Coins
// buy two upgrades, bow speed and balloon size.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
class Actions;

namespace popwick {

class Bow;
class CageSensor;
class Killer;
class Me;

class Popwick : public LevelLoop<Popwick> {
public:
    // Idle is the main panel; SetUp builds the level.
    enum State : int {
        StageSetUp = 2,
        PlayingStage = 3,
        StageCleared = 4,
        LevelLost = 5,
        LevelWon = 6,
        WinEffects = -6,
    };
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Zero,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = Idle,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr const char* STAGE_FOLDER = "popwick/prefabs/levels_element/";
    static constexpr const char* ENEMY_TEMPLATE = "popwick/prefabs/enemy_1";
    static constexpr int STAGE_COUNT = 4;
    static constexpr float RAY_LENGTH = 1000;
    // The bonus stage ends this long after its attackers were let go, even when some are stuck short
    // of the end point.
    static constexpr float BONUS_TIME_LIMIT = 25;

    engine::Ref<Me> me;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<CageSensor> cage;
    engine::Ref<engine::Text> label_coins;
    engine::Ref<Actions> dark_screen;
    engine::Ref<engine::Transform> setButtonsParent;
    engine::Ref<engine::Text> label;
    engine::Ref<engine::Image> _progress;
    int _skipCreateStageCount = 0;
    int _skipRandomStageCount = 0;
    int _currStageIndex = 0;
    std::vector<engine::Ref<engine::Transform>> _stages;
    engine::Ref<engine::GameObject> _world;
    std::vector<engine::Ref<Killer>> _killers;
    engine::Ref<engine::Transform> _endPoint;
    engine::Ref<engine::Transform> _endMePoint;
    engine::Quaternion _originalBowRotaion{1, 0, 0, 0};
    int _coinsCount = 0;
    int _gameResult = 0;
    int _levelIndex = 0;
    bool _isSetButtonShown = false;
    // Bumped by every show or hide of the settings buttons (see SetButtons::showOptionButtons).
    unsigned _setButtonsGeneration = 0;
    bool _showHoldTip = false;
    std::vector<std::string> stage_names;
    bool _touchdown = false;
    // Seconds the bonus stage has been running with its attackers let go (for BONUS_TIME_LIMIT).
    float _bonusTime = -1;

    static int getUpgradeCoins(int type);
    void onGetCoinsMessage(const engine::Vector3& wpos, int coins);
    void initLevel();
    void createStages();
    void replaceEnemy(engine::Transform* stage);
    void initStage();
    void flyToNextLevel(std::function<void()> cb, std::function<void()> cb1);
    void explodeAllBalloons(bool immediate = true);
    void lookNearestEnemy();
    int getCatchedEnemyCount() const;
    bool isAllEnemyDone() const;
    bool isStageClear() const;
    bool isLastStage() const { return !_stages.empty() && _currStageIndex >= static_cast<int>(_stages.size()) - 1; }
    void restart();
    void pauseGame(bool yes);
    void updateUI();
    void showSetButtons(bool show, bool animated = false);
    void updateSetButtons();

private:
    void onStart();
    bool onState(int mode);
    void beforeWait(float dt);
    void afterState(float dt);
    bool onButton(const std::string& name, engine::GameObject& button);
    std::string levelText() const { return std::to_string(_levelIndex); }

    void statePlaying();
    void stateWon();
    void shootAtPointer();
    bool pointerRay(engine::Vector3& point) const;
    void setCameraSmooth(float s);
    void handOverLoseCallback();
    Bow* bow() const;
    engine::Transform* child(const char* path) const { return transform().find(path); }

public:
    static constexpr LoopHooks<Popwick> kHooks{.initLevel = &Popwick::initLevel,
                                               .updateUI = &Popwick::updateUI,
                                               .onState = &Popwick::onState,
                                               .beforeWait = &Popwick::beforeWait,
                                               .afterState = &Popwick::afterState,
                                               .onButton = &Popwick::onButton,
                                               .onStart = &Popwick::onStart,
                                               .levelText = &Popwick::levelText,
                                               .followCamera = &Popwick::followCamera};
};

void registerPopwickTypes();

}  // namespace popwick
