#include <gtest/gtest.h>

#include "framework/cameras/FollowCamera.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"

using namespace engine;

// After the target jumps (a retried level puts the player back at its start), a reset camera stands
// behind it and looks at it at once, instead of turning slowly from where the target used to be.
TEST(CameraReset, AResetCameraLooksAtTheTargetAtOnce) {
    engine::testing::Harness h;
    GameObject* target = h.scene().createObject("target");
    target->transform().setPosition({0, -30, 40});  // fallen far below the road
    GameObject* camObj = h.scene().createObject("cam");
    camObj->addComponent<Camera>();
    auto* cam = camObj->addComponent<FollowCamera>();
    cam->distanceAway = 7;
    cam->distanceUp = 4;
    cam->targetSmooth = 2;
    cam->cameraTarget = Ref<Transform>(&target->transform());
    h.step(30);

    target->transform().setPosition({0, 0.5f, 0});
    cam->resetCameraPositionByTarget();
    const Vector3 look = cam->transform().position() + cam->transform().forward() * 8.06f;
    EXPECT_NEAR(glm::distance(look, Vector3(0, 0.5f, 0)), 0, 0.05f);
    h.step();
    const Vector3 toTarget = glm::normalize(Vector3(0, 0.5f, 0) - cam->transform().position());
    EXPECT_GT(glm::dot(cam->transform().forward(), toTarget), 0.999f);
}
