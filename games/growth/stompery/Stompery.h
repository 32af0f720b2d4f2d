#pragma once
// The draw-the-legs robot race: the player draws a closed shape on the drawing canvas and it becomes the
// path of the player's robot's feet; two robots race along parallel roads of pieces and the first past
// the finish decides the level. Coins on the player's road are multiplied at a win by how far ahead the
// player finished; coins buy the robot's speed and its drive force ("torque"). The main panel (Play,
// Retry, Next Level and the upgrades) shows between levels.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Image;
class Text;
class Transform;
}  // namespace engine
namespace XXLib {
class DrawableImage;
}
namespace procedural {
class Robot;
}

namespace stompery {

class Stompery : public LevelLoop<Stompery> {
public:
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Keep,
                                       .cacheCameraTarget = false,
                                       .settings = SettingsHook::None,
                                       .startState = Idle,
                                       .stepAtStart = false,
                                       .debugButtons = false};
    static constexpr const char* ROBOT_TEMPLATE = "stompery/prefabs/robot";
    static constexpr const char* PIECE_FOLDER = "stompery/prefabs/";
    static constexpr float kLaneSpacing = 8;
    static constexpr float kRobotHeight = 5;

    engine::Ref<engine::Transform> world;
    engine::Ref<XXLib::DrawableImage> drawableImage;
    engine::Ref<FollowCamera> followCamera;
    engine::Ref<FollowCamera> renderCamera;
    engine::Ref<procedural::Robot> simpleRobot;
    // Films the preview robot into the drawing panel.
    engine::Ref<engine::Camera> previewCamera;
    engine::Ref<engine::Transform> progress;
    int drawableBackgroundType = 0;
    int _currentDrawablebackgroundType = 0;
    engine::Ref<engine::Text> label_coins;
    engine::Ref<engine::Transform> setButtonsParent;
    engine::Ref<engine::Transform> guide;
    std::vector<engine::Ref<procedural::Robot>> _robots;
    std::vector<engine::Ref<engine::Transform>> _roads;
    engine::Vector3 _startLinePosition{0};
    engine::Vector3 _endLinePosition{0};
    int _counsCount = 0;
    bool _isSetButtonShown = false;
    // Bumped by every show or hide of the settings buttons (see SetButtons::showOptionButtons).
    unsigned _setButtonsGeneration = 0;
    // The guide is wanted on screen (its tween loop stops once a stroke hid it).
    bool _guideShown = false;

    void initLevel();
    void updateUI();
    void updateProgress();
    int checkResult() const;
    engine::Transform* createRoad(const std::vector<std::string>& names, bool removeCoins);
    void destroyAll();
    void setRobotStates(int state);
    void showGuide(bool show);
    void setDrawableBackgroundType(int type);
    void showSetButtons(bool show, bool animated = false);
    void updateSetButtons();
    static int getUpgradeCoins(int type);
    static float getOpponentRobotSpeed(int level);
    void onGetCoins(int coins);
    void pauseGame(bool yes);
    // The canvas's stroke events: 0 a stroke begins, 1 it ends.
    void onDrawing(int event);
    // The drawing panel (the canvas's parent).
    engine::Transform* drawPanel() const;

private:
    void onStart();
    bool onState(int mode);
    void beforeWait(float dt);
    bool onButton(const std::string& name, engine::GameObject& button);
    void stateWon();
    void stateLost();
    void endOfLevel();
    void placePreviewCamera();
    engine::Transform* child(const char* path) const { return transform().find(path); }

public:
    static constexpr LoopHooks<Stompery> kHooks{.initLevel = &Stompery::initLevel,
                                                .updateUI = &Stompery::updateUI,
                                                .onState = &Stompery::onState,
                                                .beforeWait = &Stompery::beforeWait,
                                                .onButton = &Stompery::onButton,
                                                .onStart = &Stompery::onStart,
                                                .followCamera = &Stompery::followCamera};
};

void registerStomperyTypes();

}  // namespace stompery
