#pragma once
// The template main controller of a mini-game scene: the level loop with no game content.
#include "framework/loop/LevelLoop.h"

class XXXMain : public LevelLoop<XXXMain> {
public:
    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    engine::Ref<CameraTarget> _cameraTarget;

    void setCameraState(int) {}

    static constexpr LoopHooks<XXXMain> kHooks{.levelLabel = &XXXMain::levelLabel,
                                               .followCamera = &XXXMain::followCamera,
                                               .cameraTarget = &XXXMain::_cameraTarget,
                                               .levelCount = &XXXMain::levelCount};
};

// The framework's second copy of the template; it does not cache the camera's follow point.
class TestGameMain : public LevelLoop<TestGameMain> {
public:
    static constexpr LoopOptions kLoop{.cacheCameraTarget = false};
    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;

    void setCameraState(int) {}

    static constexpr LoopHooks<TestGameMain> kHooks{.levelLabel = &TestGameMain::levelLabel,
                                                    .followCamera = &TestGameMain::followCamera,
                                                    .levelCount = &TestGameMain::levelCount};
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerXXXMainTypes();
