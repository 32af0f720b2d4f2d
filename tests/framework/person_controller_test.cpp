/*
 * Plays presses, drags and releases through a test harness and checks how the steered rigid body
 * answers in velocity, facing and place relative to a spline. The fixture builds the canvas, one
 * body and its controller; tests then set the mode or fields, drag with dragAndHold and read the
 * body while the pointer is still down. One scene serves a whole test, so looped cases inherit the
 * body's state from the case before, which is why they release the pointer and step before going
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/motion/PersonController.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/packages/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"

using namespace engine;
using Mode = PersonController::CONTROL_MODE;

namespace {

void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// A 540 x 960 screen under an overlay "Canvas" of 1080 x 1920 units: one pixel of drag is two canvas
// units. The character is a weightless sphere body with the controller on it.
class PersonControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* root = h.scene().createObject("Canvas");
        root->addComponent<RectTransform>();
        root->addComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
        root->addComponent<Canvas>();
        person = makeBody("person", {0, 0, 0});
        pc = person->gameObject().addComponent<PersonController>();
        pc->enabledInteraction = true;
        h.step();
    }

    // The pose is set before the components are added, so whatever they read at that moment
    // already has the yaw. Gravity is off so that a vertical velocity can't come from falling.
    RigidBody* makeBody(const char* name, const Vector3& at, float yaw = 0) {
        GameObject* g = h.scene().createObject(name);
        g->transform().setPosition(at);
        g->transform().setEulerAngles({0, yaw, 0});
        g->addComponent<SphereCollider>()->radius = 0.5f;
        auto* body = g->addComponent<RigidBody>();
        body->useGravity = false;
        return body;
    }

    Spline* makeSpline(std::vector<Vector3> points) {
        auto* s = h.scene().createObject("road")->addComponent<Spline>();
        s->type = Spline::Type::Linear;
        s->points = std::move(points);
        return s;
    }

    // Presses at the screen centre, moves by `pixels` and holds there for a few frames.
    void dragAndHold(Vector2 pixels) {
        // The step between press and move lets one frame see the press at the centre, the point
        // from which the drag is measured. The pointer is still down on return, so the caller has
        // to release it.
        h.press(kCentre);
        h.step();
        h.moveTo(kCentre + pixels);
        h.step(4);
    }

    static constexpr Vector2 kCentre{270, 480};
    engine::testing::Harness h;
    RigidBody* person = nullptr;
    PersonController* pc = nullptr;
};

}  // namespace

TEST_F(PersonControllerTest, FreeModeTurnsTheDragIntoAGroundVelocity) {
    struct Case {
        bool distance;
        Vector2 pixels;  // canvas units are twice these
        // Screen up maps to +z and screen right to +x. For {30, 40} the drag is (60, 80) units,
        // 100 long: a speed of 2.5 along (0.6, 0.8), which gives (1.5, 0, 2).
        Vector3 want;
    } cases[] = {
        {true, {0, 50}, {0, 0, 2.5f}},      // 100 units up: 100 * 0.025
        {true, {0, 200}, {0, 0, 5}},        // 400 units: 10, cut to the speed
        {true, {30, 40}, {1.5f, 0, 2}},     // (60, 80) units
        {true, {0, -20}, {0, 0, -1}},
        {false, {0, 5}, {0, 0, 5}},         // full speed whatever the length
        {false, {-100, 0}, {-5, 0, 0}},
        {false, {0, 0}, {0, 0, 0}},         // a zero drag gives zero, not NaN
    };
    pc->speed = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " " << c.pixels.x << "," << c.pixels.y);
        pc->dragDistanceEnabled = c.distance;
        dragAndHold(c.pixels);
        expectNear(pc->_velocity, c.want);
        expectNear(person->velocity(), c.want);
        if (c.want != Vector3(0)) expectNear(person->transform().forward(), math::normalized(c.want));
        h.release();
        h.step(3);
        expectNear(person->velocity(), {0, 0, 0});
        EXPECT_FALSE(std::isnan(person->transform().forward().x)) << "a stop keeps the facing";
    }
}

TEST_F(PersonControllerTest, AlwaysRunKeepsTheVelocityUntilStopMove) {
    pc->speed = 5;
    pc->alwaysRun = true;
    // 200 canvas units give 5 with either drag setting: full speed by direction alone, or 200 *
    // 0.025 by distance.
    dragAndHold({100, 0});
    h.release();
    h.step(5);
    expectNear(person->velocity(), {5, 0, 0});
    const Vector3 before = person->transform().position();
    h.step(6);
    EXPECT_GT(person->transform().position().x, before.x + 0.4f);

    person->useGravity = true;
    // The fall of -3 must be cleared along with the run. The checks come before another step, so
    // gravity can't have added a new fall by then.
    person->setVelocity({5, -3, 0});
    pc->stopMove();
    expectNear(person->velocity(), {0, 0, 0});
    expectNear(pc->_velocity, {0, 0, 0});
}

// The first fixed step of a press frame runs before update(); the drag must not be measured from the
// previous press.
TEST_F(PersonControllerTest, APressIsAnchoredBeforeItsFirstPhysicsStep) {
    pc->speed = 5;
    pc->dragDistanceEnabled = true;
    // The tap leaves an old press point at the centre. Measured from there, the next press 200
    // pixels to the right would look like a drag of 400 units: 10, cut to 5, instead of none.
    h.tap(kCentre);
    h.step(2);
    h.press(kCentre + Vector2(200, 0));
    for (int i = 0; i < 4; ++i) {
        h.step();
        expectNear(person->velocity(), {0, 0, 0});
    }
}

TEST_F(PersonControllerTest, SteeringModeTurnsToTheDragAngleFromWorldForward) {
    pc->control_mode = Mode::SLIDE_FOR_DIRECTION_MODE;
    pc->speed = 2;
    struct Case {
        // One canvas unit is one degree, limited to 60 either way: 10 pixels give 20 degrees,
        // while -300 pixels stop at -60. The angle replaces the start yaw and is not added to it:
        // from 45, a drag of -15 pixels ends at -30, not at 15.
        float startYaw, pixels, yaw;
    } cases[] = {{130, 100, 60}, {0, 100, 60}, {45, -15, -30}, {200, -300, -60}, {0, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        person->setRotation(math::euler(0, c.startYaw, 0));
        dragAndHold({c.pixels, 0});
        const Vector3 want = math::euler(0, c.yaw, 0) * math::forward;
        expectNear(person->transform().forward(), want);
        expectNear(person->velocity(), want * 2.0f);
        h.release();
        h.step(3);
        expectNear(person->velocity(), {0, 0, 0});
    }
}

TEST_F(PersonControllerTest, RunnerModeRunsAlongTheSplineAndSlidesWithTheDrag) {
    Spline* road = makeSpline({{0, 0, -50}, {0, 0, 50}});
    GameObject* projector = h.scene().createObject("projector");
    pc->pathProjector = &projector->transform();
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    pc->speed = 3;
    pc->faceMoveDirection = true;
    pc->setSpline(road);
    h.step(3);
    expectNear(person->velocity(), {0, 0, 3});
    EXPECT_GT(pc->currentSplinePercent, 0.5);
    // Placed where the body was before the last physics step moved it on.
    expectNear(projector->transform().position(), person->transform().position(), 0.1f);
    expectNear(projector->transform().forward(), {0, 0, 1});

    dragAndHold({50, 0});  // 100 units right: 100 * 0.03 sideways
    // Sideways speed is added to the run, not taken out of it, so the body moves at sqrt(3 * 3 + 3
    // * 3), about 4.24, although speed is 3.
    expectNear(person->velocity(), {3, 0, 3});
    expectNear(person->transform().forward(), math::normalized(Vector3(3, 0, 3)));
    dragAndHold({-25, 0});
    expectNear(person->velocity(), {-1.5f, 0, 3});

    // Released: back to the run direction, turning toward it slowly.
    h.release();
    h.step(2);
    expectNear(person->velocity(), {0, 0, 3});
    // The last drag moved along (-1.5, 0, 3), which normalizes to an x of about -0.447. The first
    // bound allows no swing further left; the second shows that the facing has not snapped to the
    // run direction within two frames.
    EXPECT_GT(person->transform().forward().x, -0.45f);
    EXPECT_LT(person->transform().forward().x, 0);
}

TEST_F(PersonControllerTest, RunnerModeFacingRules) {
    // Running along +x puts the body's right side at -z. In the expected (1, 0, -3) the 1 is the
    // default speed and the 3 is 100 units * 0.03.
    Spline* road = makeSpline({{-50, 0, 0}, {50, 0, 0}});
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    pc->setSpline(road);
    struct Case {
        bool faceMove, freeFace;
        Vector3 want;
    } cases[] = {
        {false, false, {1, 0, 0}},                           // the run direction
        {true, false, math::normalized(Vector3(1, 0, -3))},  // the motion: a right drag slides toward -z
        {true, true, {0, 0, 1}},                             // left alone
    };
    for (const Case& c : cases) {
        // Facing +z is neither the run direction nor the motion, so the last case passes only if
        // nothing turns the body. There freeFaceDirection wins over faceMoveDirection, which is
        // also on.
        person->setRotation(math::identity);
        pc->faceMoveDirection = c.faceMove;
        pc->freeFaceDirection = c.freeFace;
        dragAndHold({50, 0});
        expectNear(person->transform().forward(), c.want);
        h.release();
        h.step();
    }
}

TEST_F(PersonControllerTest, RunnerModeKeepsTheBodyNearTheSpline) {
    makeSpline({{0, 0, -50}, {0, 0, 50}});
    // Assigned directly, because setSpline() also puts the body on the spline, which would hide
    // the sideways correction checked here.
    pc->spline = h.scene().findPath("road")->getComponent<Spline>();
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    pc->constrainToSpline = true;
    pc->speed = 1;
    person->setPosition({5, 2, 0});
    h.step(2);
    // The default limit is 4 units from the spline, so 5 is pulled back to that edge and not to
    // the centre line.
    EXPECT_NEAR(person->transform().position().x, 4, 1e-4f);
    EXPECT_NEAR(person->transform().position().y, 2, 1e-4f) << "the body keeps its own height";
    person->setPosition({-3, 2, person->transform().position().z});
    h.step(2);
    EXPECT_NEAR(person->transform().position().x, -3, 1e-4f) << "inside the limit nothing moves it";
}

TEST_F(PersonControllerTest, RunnerModeWithoutASplineRunsAlongTheStartForward) {
    // Ten units away from the fixture's own body, so the two spheres do not touch. The yaw of 90
    // makes its forward +x, and the controller takes that when it is added: the rotation is reset
    // before any step, yet the run goes along +x.
    RigidBody* turned = makeBody("turned", {0, 0, 10}, 90);
    auto* runner = turned->gameObject().addComponent<PersonController>();
    runner->enabledInteraction = true;
    runner->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_MODE;
    runner->speed = 4;
    turned->setRotation(math::identity);  // later turns do not change the run direction
    h.step(3);
    expectNear(turned->velocity(), {4, 0, 0});
    expectNear(turned->transform().forward(), {1, 0, 0});
}

TEST_F(PersonControllerTest, FlyModeHoldsTheSplineHeight) {
    Spline* sky = makeSpline({{0, 5, -50}, {0, 5, 50}});
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_FLY_MODE;
    pc->speed = 2;
    pc->spline = sky;
    person->setPosition({0, 3, 0});
    h.step(2);
    // The climb speed follows the remaining gap and shrinks as the body nears height 5, so it is
    // only bounded here, not compared with one value.
    EXPECT_GT(person->velocity().y, 0);
    EXPECT_LE(person->velocity().y, 20.0f + 1e-3f);  // at most (5 - 3) * 10
    h.step(40);
    EXPECT_NEAR(person->transform().position().y, 5, 0.01f);
    EXPECT_NEAR(person->velocity().z, 2, 1e-3f);

    dragAndHold({50, 0});  // the body's right axis after facing the run direction
    EXPECT_NEAR(person->velocity().x, 3, 1e-3f);

    // Pulled back to the full point on the spline, height included.
    h.release();
    pc->constrainToSpline = true;
    person->setPosition({7, 9, person->transform().position().z});
    h.step(30);
    EXPECT_NEAR(person->transform().position().x, 4, 1e-3f);
    EXPECT_NEAR(person->transform().position().y, 5, 0.01f);
}

TEST_F(PersonControllerTest, FlyModeWithoutASplineDoesNothing) {
    pc->control_mode = Mode::SLIDE_FOR_LEFTRIGHT_FLY_MODE;
    // With a spline this drag would slide the body sideways at 3. Without one this mode does not
    // fall back to the start forward, as the left-right mode does, so not even the run begins.
    dragAndHold({50, 50});
    expectNear(person->velocity(), {0, 0, 0});
    expectNear(person->transform().position(), {0, 0, 0});
}

TEST_F(PersonControllerTest, SetSplinePutsTheBodyOnItAndTheProjectorFollowsWithInteractionOff) {
    Spline* road = makeSpline({{0, 0, 0}, {0, 0, 10}});
    GameObject* projector = h.scene().createObject("projector");
    pc->pathProjector = &projector->transform();
    pc->enabledInteraction = false;
    person->setPosition({3, 1, 7});
    pc->setSpline(road);
    // Percent and projector are up to date as soon as setSpline() returns, before any step. The
    // projector takes the body's old position, not the point on the spline, and a z of 7 on a
    // length of 10 gives 0.7.
    EXPECT_NEAR(pc->currentSplinePercent, 0.7, 1e-6);
    expectNear(projector->transform().position(), {3, 1, 7});
    expectNear(projector->transform().forward(), {0, 0, 1});
    h.step(2);
    expectNear(person->transform().position(), {0, 0, 7});

    person->setPosition({0, 0, 2});
    h.step(2);
    EXPECT_NEAR(pc->currentSplinePercent, 0.2, 1e-6);
    expectNear(projector->transform().position(), {0, 0, 2});

    pc->setSpline(nullptr);
    person->setPosition({0, 0, 9});
    h.step(2);
    EXPECT_NEAR(pc->currentSplinePercent, 0.2, 1e-6) << "no spline, no projection";
}

TEST_F(PersonControllerTest, ChangeTargetDrivesAnotherBodyFromThePointerWhereItIs) {
    RigidBody* other = makeBody("other", {10, 0, 0});
    pc->speed = 5;
    pc->dragDistanceEnabled = true;
    h.press(kCentre);
    h.step();
    h.moveTo(kCentre + Vector2(0, 40));
    h.step(2);
    pc->changeTarget(other);  // the drag so far does not count for the new body
    h.step(3);
    expectNear(other->velocity(), {0, 0, 0});
    // Only the 20 pixels since the change count: 40 units * 0.025 = 1. Measured from the press it
    // would be 120 units and a speed of 3.
    h.moveTo(kCentre + Vector2(0, 60));
    h.step(3);
    expectNear(other->velocity(), {0, 0, 1});
    pc->changeTarget();
    EXPECT_EQ(pc->_rigidbody.get(), person);
}

TEST_F(PersonControllerTest, SceneFilesSetTheFields) {
    loadSceneText(h.scene(), R"({"objects": [
      {"name": "track", "components": [{"type": "Spline", "points": [[0, 0, 0], [0, 0, 10]]}]},
      {"name": "cam_target"},
      {"name": "hero", "components": [
        {"type": "SphereCollider"}, {"type": "RigidBody", "useGravity": false},
        {"type": "PersonController", "control_mode": "SLIDE_FOR_LEFTRIGHT_MODE", "speed": 12,
         "enabledInteraction": true, "spline": "track", "pathProjector": "cam_target", "moveDistanceLimit": 2.5,
         "constrainToSpline": true, "freeFaceDirection": true}]},
      {"name": "idle", "components": [{"type": "PersonController", "control_mode": -1}]},
      {"name": "fly", "components": [{"type": "PersonController", "control_mode": 3}]}]})",
                  "hero.json");
    auto* hero = h.scene().findPath("hero")->getComponent<PersonController>();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->control_mode, Mode::SLIDE_FOR_LEFTRIGHT_MODE);
    EXPECT_EQ(hero->speed, 12);
    EXPECT_EQ(hero->spline.get(), h.scene().findPath("track")->getComponent<Spline>());
    EXPECT_EQ(hero->pathProjector.get(), &h.scene().findPath("cam_target")->transform());
    EXPECT_EQ(hero->moveDistanceLimit, 2.5f);
    EXPECT_TRUE(hero->constrainToSpline && hero->freeFaceDirection && hero->enabledInteraction);
    EXPECT_EQ(h.scene().findPath("idle")->getComponent<PersonController>()->control_mode, Mode::UNKNOWN);
    EXPECT_EQ(h.scene().findPath("fly")->getComponent<PersonController>()->control_mode,
              Mode::SLIDE_FOR_LEFTRIGHT_FLY_MODE);
    // Two numbers just outside the range -1 to 3, an unknown name and a fraction. The name carries
    // its own quotes because the text is pasted into the JSON as it stands.
    for (const char* bad : {"4", "-2", "\"RUN\"", "1.5"}) {
        // A fresh scene per value keeps a failed load from leaving objects behind for the next one
        // or in the harness scene.
        Scene scratch("s", true);
        EXPECT_THROW(loadSceneText(scratch, std::string(R"({"objects": [{"name": "x", "components": [
            {"type": "PersonController", "control_mode": )") + bad + "}]}]}", "bad.json"),
                     AssetError)
            << bad;
    }
    // The loaded reference must also drive the motion: setSpline() is not called, yet the hero
    // runs along the track at the loaded speed.
    h.step(3);
    EXPECT_NEAR(hero->_rigidbody->velocity().z, 12, 1e-3f);
}
