#pragma once
// The template scene's controller: the framework's level loop with the smallest game on it. A ball
// rolls forward from the first tap, a drag steers it; reaching the goal wins, falling off the road loses.
#include <functional>

#include "framework/loop/LevelLoop.h"

namespace templatedemo {

class TemplatePlayer;

class TemplateDemoMain : public LevelLoop<TemplateDemoMain> {
public:
    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 3;
    int coinReward = 10;
    engine::Ref<CameraTarget> _cameraTarget;

    engine::Ref<TemplatePlayer> _player;

    void initLevel();
    bool onState(int mode);
    void setCameraState(int state);

    static constexpr LoopHooks<TemplateDemoMain> kHooks{.initLevel = &TemplateDemoMain::initLevel,
                                                        .onState = &TemplateDemoMain::onState,
                                                        .levelLabel = &TemplateDemoMain::levelLabel,
                                                        .followCamera = &TemplateDemoMain::followCamera,
                                                        .cameraTarget = &TemplateDemoMain::_cameraTarget,
                                                        .levelCount = &TemplateDemoMain::levelCount};
};

// The ball: waits, then rolls forward at `speed`; horizontal drags (in canvas units) steer it.
class TemplatePlayer : public engine::Behaviour {
public:
    float speed = 4;
    float steer = 0.01f;
    float roadHalfWidth = 2;

    bool running() const { return _running; }
    bool fallen() const { return _fallen; }
    bool reachedGoal() const { return _goal; }
    void begin() { _running = true; }
    void stop() { _running = false; }
    void onGoal() { _goal = true; }

    void update() override;

private:
    bool _running = false;
    bool _fallen = false;
    bool _goal = false;
    bool _dragging = false;
    float _lastX = 0;
    float _fallSpeed = 0;
};

// The level's end: tells the player when it enters.
class TemplateGoal : public engine::Behaviour {
public:
    void onTriggerEnter(engine::Collider& other) override;
};

void registerTemplateDemoMainTypes();

}  // namespace templatedemo
