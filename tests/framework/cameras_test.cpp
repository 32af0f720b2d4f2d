#include <gtest/gtest.h>

#include "framework/cameras/FollowCamera.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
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
        this->target = &target->transform();
    }
    engine::testing::Harness h;
    FollowCamera* cam = nullptr;
    Transform* target = nullptr;
};

}  // namespace

TEST_F(Cameras, LargeSmoothingSnapsInOneUpdate) {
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
    EXPECT_NEAR(cam->currentFieldOfView(), start + 1.0f, 1e-4f);
    EXPECT_NEAR(cam->getComponent<Camera>()->fieldOfView, start + 1.0f, 1e-4f);
}

TEST_F(Cameras, AlignToTransformRightAfterStartUsesALookDistanceOfOne) {
    GameObject* t = h.scene().createObject("t");
    t->transform().setPosition({0, 1, 0});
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
    EXPECT_FLOAT_EQ(VelkorCamera::clampAngle(-400, -90, 90), -40);
    EXPECT_FLOAT_EQ(VelkorCamera::clampAngle(100, -90, 90), 90);
}

// One update moves each smoothed point by lerp(current, goal, dt x rate), the factor clamped to 1.
TEST_F(Cameras, SmoothingFollowsTheLerpFormula) {
    cam->cameraSmooth = 5;
    cam->targetSmooth = 3;
    h.step();
    target->setPosition({6, 1, 9});
    const float dt = Time::deltaTime();
    const Vector3 camBefore = cam->cameraTmpPos(), lookBefore = cam->targetTmpPos();
    cam->updateInner();
    const Vector3 camGoal = Vector3(6, 1, 9) + Vector3(0, 4, -9);
    expectVec(cam->transform().position(), camBefore + (camGoal - camBefore) * (dt * 5), 1e-4f);
    expectVec(cam->targetTmpPos(), lookBefore + (Vector3(6, 1, 9) - lookBefore) * (dt * 3), 1e-4f);
    expectVec(cam->transform().forward(), math::normalized(cam->targetTmpPos() - cam->transform().position()));
}

// A pinned look point holds the view while the target moves on; cancelling the pin follows again.
TEST_F(Cameras, ALookPointPinHoldsTheView) {
    cam->cameraSmooth = cam->targetSmooth = 1000;
    h.step();
    cam->setFixedTargetPosition({0, 0, 20}, true);
    expectVec(cam->targetTmpPos(), {0, 0, 20});
    target->setPosition({-7, 0, 5});
    h.step(3);
    expectVec(cam->targetTmpPos(), {0, 0, 20});
    // The camera point hangs off the pin.
    expectVec(cam->transform().position(), Vector3(0, 0, 20) + Vector3(0, 4, -9));
    cam->cancelFixedTargetPosition();
    h.step(3);
    expectVec(cam->targetTmpPos(), {-7, 0, 5});
}

// "_fixedUpdate" false in a scene file: one update per frame instead of one per physics step (50 a second).
TEST(FollowCameraScene, PerFrameModeAndFrontFadeAreSceneFields) {
    engine::testing::Harness h;
    loadSceneText(h.scene(), R"({"objects": [
        {"name": "target", "position": [0, 0, 10]},
        {"name": "wall", "layer": 16, "position": [0, 2, 3], "components": [{"type": "BoxCollider", "size": [20, 20, 1]}]},
        {"name": "cam", "tag": "MainCamera", "components": [{"type": "Camera"},
            {"type": "FollowCamera", "cameraTarget": "target", "cameraSmooth": 0.5, "targetSmooth": 0.5,
             "distanceAway": 12, "_fixedUpdate": false, "_checkFrontBuilding": true}]}]})",
                  "camera.json");
    auto* cam = h.scene().findPath("cam")->getComponent<FollowCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->_fixedUpdate);
    EXPECT_TRUE(cam->_checkFrontBuilding);
    auto countMoves = [&] {
        int moves = 0;
        for (int k = 0; k < 60; ++k) {
            const Vector3 before = cam->transform().position();
            h.step();
            if (cam->transform().position() != before) ++moves;
        }
        return moves;
    };
    EXPECT_EQ(countMoves(), 60);
    EXPECT_TRUE(cam->hasBuildingAtFront) << "the wall on the debris layer stands between camera and look point";
    auto wall = Material::load("materials/wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->color().a, 0.5f);

    cam->_fixedUpdate = true;
    const int fixedMoves = countMoves();
    EXPECT_GE(fixedMoves, 49);
    EXPECT_LE(fixedMoves, 51);
    cam->setCheckFrontBuildingEnabled(false);
    h.step(3);
    EXPECT_FALSE(cam->hasBuildingAtFront);
    EXPECT_FLOAT_EQ(wall->color().a, 1.0f);
}

// Per-axis following by a fraction of the gap per frame, and only on the chosen axes.
TEST(SmallCameras, SmoothFollowMovesOnTheChosenAxes) {
    engine::testing::Harness h;
    GameObject* t = h.scene().createObject("t");
    t->transform().setPosition({4, 6, 8});
    auto* f = h.scene().createObject("f")->addComponent<MySmoothFollow>();
    f->target = Ref<Transform>(&t->transform());
    f->smooth = 0.5f;
    f->x = f->z = true;
    h.step();
    expectVec(f->transform().position(), {2, 0, 4});
    h.step();
    expectVec(f->transform().position(), {3, 0, 6});
    f->target = Ref<Transform>();
    h.step();
    expectVec(f->transform().position(), {3, 0, 6});
}

TEST(SmallCameras, LookAtCameraTurnsTowardTheMainCamera) {
    engine::testing::Harness h;
    GameObject* camObj = h.scene().createObject("cam");
    camObj->setTag("MainCamera");
    camObj->addComponent<Camera>();
    camObj->transform().setPosition({0, 0, -10});
    auto* board = h.scene().createObject("board")->addComponent<LookAtCamera>();
    board->transform().setPosition({10, 0, -10});
    h.step();
    expectVec(board->transform().forward(), {-1, 0, 0});
    board->transform().setPosition({0, 0, -10});  // on the camera: no direction, no turn
    h.step();
    expectVec(board->transform().forward(), {-1, 0, 0});
}

// The orbit camera: the wheel zooms a step within its bounds, a right drag or a Control + left drag
// orbits, a plain left drag does nothing.
TEST(OrbitCamera, WheelAndDragsSteerIt) {
    engine::testing::Harness h;
    GameObject* pivot = h.scene().createObject("pivot");
    auto* v = h.scene().createObject("orbit")->addComponent<VelkorCamera>();
    v->pivot = Ref<Transform>(&pivot->transform());
    h.step();
    auto push = [](InputEvent::Type type, Vector2 at, int button = 0, float wheel = 0) {
        InputEvent e;
        e.type = type;
        e.position = at;
        e.button = button;
        e.wheel = wheel;
        Input::push(e);
    };
    push(InputEvent::Type::Wheel, {100, 100}, 0, 1);
    h.step();
    EXPECT_FLOAT_EQ(v->targetDistance, 9);
    for (int k = 0; k < 10; ++k) {
        push(InputEvent::Type::Wheel, {100, 100}, 0, -1);
        h.step();
    }
    EXPECT_FLOAT_EQ(v->targetDistance, v->maxDistance);

    // A right drag of 50 pixels: 5 axis units x 250 x 0.02 = 25 degrees.
    push(InputEvent::Type::PointerMove, {100, 100});
    h.step();
    push(InputEvent::Type::PointerDown, {100, 100}, 1);
    h.step();
    push(InputEvent::Type::PointerMove, {150, 100}, 1);
    h.step();
    push(InputEvent::Type::PointerUp, {150, 100}, 1);
    h.step(120);
    EXPECT_NEAR(v->targetX, 25, 1e-3f);
    EXPECT_NEAR(v->x, 25, 0.1f);
    EXPECT_NEAR(v->distance, v->maxDistance, 0.05f);
    expectVec(v->transform().position(), math::euler(v->y, v->x, 0) * Vector3(0, 0, -v->distance), 1e-3f);

    // A plain left drag does not orbit; with Control held it does.
    push(InputEvent::Type::PointerDown, {150, 100}, 0);
    h.step();
    push(InputEvent::Type::PointerMove, {200, 100}, 0);
    h.step();
    EXPECT_NEAR(v->targetX, 25, 1e-3f);
    h.key(KeyCode::LeftControl, true);
    push(InputEvent::Type::PointerMove, {250, 100}, 0);
    h.step();
    EXPECT_NEAR(v->targetX, 50, 1e-3f);
    push(InputEvent::Type::PointerMove, {250, 0}, 0);  // 100 down: tilt up by 24, within the limits
    h.step();
    EXPECT_NEAR(v->targetY, 24, 1e-3f);
    push(InputEvent::Type::PointerMove, {250, -300}, 0);
    h.step();
    EXPECT_FLOAT_EQ(v->targetY, v->yMaxLimit);
}
