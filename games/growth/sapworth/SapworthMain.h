#pragma once
// The tree-pruning game's controller: a tree grows in front of the camera; every swipe cuts the branches
// it crosses. The level is won when the top rises above the finish height drawn for it, and lost when
// every growing tip has stalled first. A ruler beside the tree shows the marks, the tree's height, the
// finish line and the best height ever reached ("hight_score").
#include <string>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace procedural {
class TTtree;
}

namespace sapworth {

class SapworthMain : public LevelLoop<SapworthMain> {
public:
    // Between set-up and play the tree is shown and starts to grow.
    enum State : int { Waiting = -1 };
    static constexpr LoopOptions kLoop{.cacheCameraTarget = false, .debugButtons = false};
    static constexpr const char* LEVEL_FOLDER = "sapworth";
    static constexpr float GROW_DELAY = 4;
    static constexpr float PLAY_DELAY = 6;
    static constexpr float RAY_LENGTH = 100;

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<procedural::TTtree> tree;
    engine::Ref<engine::Transform> hand;
    engine::Vector3 _mouseDown{0};
    engine::Ref<engine::Transform> ui;
    engine::Ref<engine::Transform> _redLine;
    engine::Ref<engine::GameObject> _rulerItem;
    engine::Ref<engine::Text> _redLineTitle;
    float _heigthOfLevel = 0;
    engine::Vector3 _originalCameraTargetPosition{0};
    engine::Vector3 _originalCameraPosition{0};
    bool _newHighscoreFlag = false;
    int _cutBranchCount = 0;
    engine::Ref<engine::Transform> _successLine;

    void initLevel();
    void updateUI();
    void setCameraState(int state);
    void createRuler(float meters);
    // Every audio source below `world` and the controller's own follow "play_sound".
    void refreshMute();
    // The beat-detection event of the music package; it does nothing.
    void onBeat() {}

    // The seal text a swipe of `cut` branches earns on a tree of `limit` branches ("" for none).
    static std::string rating(int cut, int limit);
    // A finish height for `level`: a whole number in [8, min(level, 5) + 10).
    static float drawHeight(int level);
    // "{0:F1} M".
    static std::string heightText(float metres);
    // Counts set-ups, so the delayed calls of an earlier set-up know they are stale.
    unsigned setUpCount() const { return _setUps; }

private:
    void onStart();
    bool onSettings(const std::string& name);
    void beforeWait(float dt);
    void beforeState(float dt);
    bool onState(int mode);
    bool onButton(const std::string& name, engine::GameObject& button);
    void swipeBlock();
    void stateSetUp();
    void statePlaying();
    void stateWon();
    void stateLost();
    engine::Transform* worldChild(const char* path) const;
    unsigned _setUps = 0;

public:
    static constexpr LoopHooks<SapworthMain> kHooks{.initLevel = &SapworthMain::initLevel,
                                                    .updateUI = &SapworthMain::updateUI,
                                                    .onState = &SapworthMain::onState,
                                                    .beforeWait = &SapworthMain::beforeWait,
                                                    .beforeState = &SapworthMain::beforeState,
                                                    .onButton = &SapworthMain::onButton,
                                                    .onSettings = &SapworthMain::onSettings,
                                                    .onStart = &SapworthMain::onStart,
                                                    .levelLabel = &SapworthMain::levelLabel,
                                                    .followCamera = &SapworthMain::followCamera};
};

// Registers the component types of this header; listed in sapworth::registerGame.
void registerSapworthMainTypes();

}  // namespace sapworth
