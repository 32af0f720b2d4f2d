/*
 * Checks where a follow camera stands and looks for known target positions, and also covers a
 * per-axis target follower and an orbit camera. The fixture puts the target at (2, 0, 5) with 9
 * away and 4 up, so many expectations reduce to the standing point (2, 4, -4). Most camera tests
 * step the harness once, then either call updateInner for one more update or step further frames.
 */
#include <gtest/gtest.h>

#include "framework/cameras/FollowCamera.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

void expectVec(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* target = h.scene().createObject("target");
        target->transform().setPosition({2, 0, 5});
        GameObject* camObj = h.scene().createObject("cam");
        camObj->setTag("MainCamera");
        camObj->addComponent<Camera>();
        cam = camObj->addComponent<FollowCamera>();
        cam->distanceAway = 9;
        cam->distanceUp = 4;
        cam->cameraTarget = Ref<Transform>(&target->transform());
        // The local variable hides the member of the same name, so the member has to be reached
        // through this.
        this->target = &target->transform();
    }
    engine::testing::Harness h;
    FollowCamera* cam = nullptr;
    Transform* target = nullptr;
};

}  // namespace

TEST_F(Cameras, LargeSmoothingSnapsInOneUpdate) {
    // Smoothing this strong covers the whole distance in one update, so the camera can be compared
    // with the goal itself: (2, 0, 5) plus 4 up and 9 back is (2, 4, -4).
    cam->cameraSmooth = cam->targetSmooth = 1000;
    h.step();
    cam->updateInner();
    expectVec(cam->transform().position(), {2, 4, 5 - 9});
    expectVec(cam->targetTmpPos(), {2, 0, 5});
    // Looking at the look point.
    expectVec(cam->transform().forward(), math::normalized(Vector3(0, -4, 9)));
}

TEST_F(Cameras, SmallSmoothingMovesPartOfTheWay) {
    cam->cameraSmooth = 2;
    h.step();
    Vector3 before = cam->transform().position();
    cam->updateInner();
    Vector3 after = cam->transform().position();
    Vector3 goal(2, 4, -4);
    float d0 = glm::length(goal - before), d1 = glm::length(goal - after);
    // One update must bring the camera closer, yet cover less than half of what remained.
    // Measuring from the position after the first step keeps the check independent of where that
    // step left the camera.
    EXPECT_LT(d1, d0);
    EXPECT_GT(d1, 0.5f * d0);
}

TEST_F(Cameras, APinWinsOverTheCameraPointAndStillTakesTheOffset) {
    cam->cameraSmooth = cam->targetSmooth = 1000;
    GameObject* point = h.scene().createObject("point");
    point->transform().setPosition({10, 10, 10});
    cam->setCameraPoint(&point->transform());
    cam->cameraOffset = Vector3(0, 1, 0);
    cam->setFixedCameraPosition({-3, 2, 0});
    h.step();
    cam->updateInner();
    // The pin (-3, 2, 0) plus the offset gives (-3, 3, 0). Cancelling it brings back the camera
    // point, which stayed set underneath: (10, 10, 10) plus the same offset.
    expectVec(cam->getCameraPosition(), {-3, 3, 0});
    cam->cancelFixedCameraPosition();
    expectVec(cam->getCameraPosition(), {10, 11, 10});
}

TEST_F(Cameras, ResetByTargetStandsAtTheTargetPointOnceAndClearsThePin) {
    h.step();
    cam->cameraOffset = Vector3(0, 2, 0);
    cam->setFixedCameraPosition({50, 50, 50});
    cam->resetCameraPositionByTarget();
    // The offset counts once: target + up + away + offset.
    expectVec(cam->transform().position(), {2, 4 + 2, 5 - 9});
    EXPECT_FALSE(cam->isCameraPinned());
    expectVec(cam->getCameraPositionByTarget(), {2, 6, -4});
}

TEST_F(Cameras, FieldOfViewEasesFivePercentPerUpdate) {
    h.step();
    float start = cam->currentFieldOfView();
    cam->setFieldOfView(start + 20);
    cam->updateInner();
    // The gap is 20 degrees and 5 percent of it is 1.
    EXPECT_NEAR(cam->currentFieldOfView(), start + 1.0f, 1e-4f);
    EXPECT_NEAR(cam->getComponent<Camera>()->fieldOfView, start + 1.0f, 1e-4f);
}

TEST_F(Cameras, AlignToTransformRightAfterStartUsesALookDistanceOfOne) {
    GameObject* t = h.scene().createObject("t");
    t->transform().setPosition({0, 1, 0});
    // No frame has run yet, so the target position falls one unit along the forward axis: (0, 1,
    // 0) becomes (0, 0 + 1, 1) before the offset is added.
    cam->alignToTransform(t->transform(), true);
    expectVec(cam->getTargetPosition(), Vector3(0, 1, 1) + cam->targetOffset);
}

TEST_F(Cameras, SetUseFalseFreezesTheCamera) {
    h.step();
    cam->setUse(false);
    Vector3 p = cam->transform().position();
    target->setPosition({30, 0, 30});
    h.step(10);
    expectVec(cam->transform().position(), p);
    cam->setUse(true);
    h.step(10);
    EXPECT_NE(cam->transform().position(), p);
}

TEST_F(Cameras, CameraTargetFollowsPerAxisFractions) {
    GameObject* g = h.scene().createObject("follow");
    auto* ct = g->addComponent<CameraTarget>();
    ct->target = Ref<Transform>(target);
    // Each fraction is the share of the remaining gap closed per step: x goes 0, 2, 3 on its way
    // to 4, y keeps its own 3, and z lands on 8 at once.
    ct->smoothx = 0.5f;
    ct->smoothy = 0;
    ct->smoothz = 1;
    g->transform().setPosition({0, 3, 0});
    target->setPosition({4, 0, 8});
    h.step();
    expectVec(g->transform().position(), {2, 3, 8});
    h.step();
    expectVec(g->transform().position(), {3, 3, 8});
}

TEST(OrbitCamera, StartsFromItsPlacedPitchAndYaw) {
    engine::testing::Harness h;
    struct Case {
        float pitch, yaw, expectY;
    };
    // A downward pitch reads back as 340 degrees; it must stay -20, not clamp to the upper limit.
    const Case cases[] = {{20, 0, 20}, {-20, 30, -20}, {85, 0, 85}};
    for (auto c : cases) {
        GameObject* g = h.scene().createObject("orbit");
        g->transform().setEulerAngles({c.pitch, c.yaw, 0});
        auto* v = g->addComponent<VelkorCamera>();
        h.step();
        EXPECT_NEAR(v->y, c.expectY, 1e-3f) << c.pitch;
        EXPECT_NEAR(math::deltaAngle(v->x, c.yaw), 0, 1e-3f);
    }
    // -400 is first brought back by a full turn to -40, which lies inside the limits; 100 needs no
    // turn and is cut to 90.
    EXPECT_FLOAT_EQ(VelkorCamera::clampAngle(-400, -90, 90), -40);
    EXPECT_FLOAT_EQ(VelkorCamera::clampAngle(100, -90, 90), 90);
}
