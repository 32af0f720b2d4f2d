/*
 * Checks an aiming preview: dragging the pointer alters a launch velocity and a heading, and a row
 * of dots is laid along the ballistic arc that follows from them. The formula is tested first
 * against written-out arithmetic, and later tests use it to say where dots and a thrown ball
 * belong. With the fixture, a test makes an aim object, sets its fields and steps once to have the
 * dots built; dragAndHold then leaves the pointer down so that the result can be read before the
 * release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/motion/Projectile.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/Trajectory.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace engine;
using PM = Projectile::enProjectileMode;

namespace {

void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Throws a ball with the aimed velocity when the pointer is let go, as the games do.
class Thrower : public Behaviour {
public:
    Projectile* aim = nullptr;
    RigidBody* ball = nullptr;
    void update() override {
        if (!Input::getMouseButtonUp(0) || ball) return;
        GameObject* g = gameObject().scene()->createObject("ball");
        g->transform().setPosition(aim->transform().position());
        g->addComponent<SphereCollider>()->radius = 0.1f;
        ball = g->addComponent<RigidBody>();
        // _currentVelocity would not do here: it is relative to the aim's heading, while the body
        // needs a world velocity.
        ball->setVelocity(aim->getCurrentVelocity());
    }
};

// Counts physics steps.
class StepCounter : public Behaviour {
public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};

// A 540 x 960 screen under an overlay "Canvas" of 1080 x 1920 units (one pixel of drag is two units),
// with a button-sized image in its lower left corner, and an aiming object at the origin.
class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* root = h.scene().createObject("Canvas");
        root->addComponent<RectTransform>();
        root->addComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
        root->addComponent<Canvas>();
        GameObject* button = h.scene().createObject("button", &root->transform());
        auto* rect = button->addComponent<RectTransform>();
        rect->setSizeDelta({200, 200});
        // Offsets count from the canvas centre at (540, 960), so the image's centre is at (100,
        // 100) and it covers 0 to 200 units both ways, which is 0 to 100 pixels.
        rect->setAnchoredPosition({-440, -860});
        button->addComponent<Image>();
    }

    // Returns before any step, so a test can still set the count, colour or scale that the dots
    // are built from. The yaw is set before the component is added and becomes its starting
    // heading.
    Projectile* makeAim(float yaw = 0) {
        GameObject* g = h.scene().createObject("aim");
        g->transform().setEulerAngles({0, yaw, 0});
        auto* p = g->addComponent<Projectile>();
        return p;
    }

    void dragAndHold(Vector2 pixels, Vector2 from = kCentre) {
        h.press(from);
        h.step();
        h.moveTo(from + pixels);
        h.step(2);
    }

    static constexpr Vector2 kCentre{270, 480};
    engine::testing::Harness h;
};

}  // namespace

TEST(TrajectoryTest, PositionsFollowTheBallisticFormula) {
    const Vector3 g{0, -9.81f, 0};
    struct Case {
        Vector3 origin, velocity;
        float t;
    } cases[] = {{{0, 0, 0}, {0, 5, 5}, 0}, {{0, 0, 0}, {0, 5, 5}, 0.5f}, {{1, 2, 3}, {-2, 0, 4}, 1.25f},
                 {{0, 10, 0}, {0, 0, 0}, 2}};
    for (const Case& c : cases) {
        // Written out by hand so that the function is not compared with itself. For the third case
        // x = 1 - 2 * 1.25 = -1.5, z = 3 + 4 * 1.25 = 8, and y = 2 - 0.5 * 9.81 * 1.5625, about
        // -5.66.
        const Vector3 want{c.origin.x + c.velocity.x * c.t, c.origin.y + c.velocity.y * c.t - 0.5f * 9.81f * c.t * c.t,
                           c.origin.z + c.velocity.z * c.t};
        expectNear(Trajectory::positionAt(c.origin, c.velocity, g, c.t), want);
        expectNear(Trajectory::velocityAt(c.velocity, g, c.t), c.velocity + g * c.t);
    }
    // The leftover point shows that points() replaces the contents and does not append; the
    // negative count further down has to leave the vector empty too.
    std::vector<Vector3> pts{{9, 9, 9}};
    Trajectory::points({0, 0, 0}, {0, 5, 5}, g, 0.1f, 4, pts);
    ASSERT_EQ(pts.size(), 4u);
    expectNear(pts[0], {0, 0, 0});
    expectNear(pts[3], Trajectory::positionAt({0, 0, 0}, {0, 5, 5}, g, 0.3f));
    Trajectory::points({0, 0, 0}, {0, 5, 5}, g, 0.1f, -2, pts);
    EXPECT_TRUE(pts.empty());
}

TEST_F(ProjectileTest, GeneratedDotsLieOnTheArcAndShrink) {
    Projectile* p = makeAim();
    p->color = Color::red();
    p->ballScale = 2;
    h.step();
    ASSERT_EQ(p->_balls.size(), 10u);
    const float g = Physics::gravity().y;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        GameObject* dot = p->_balls[static_cast<std::size_t>(i)].get();
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->transform().parent(), &p->transform());
        EXPECT_EQ(dot->activeSelf(), i > 0) << "the dot at the origin stays hidden";
        const float t = 0.1f * static_cast<float>(i);
        expectNear(dot->transform().localPosition(), {0, 5 * t + 0.5f * g * t * t, 5 * t});
        // The size falls from 0.5 toward 0.1, times ballScale. Dot 5 gets 2 * (0.5 - 0.2) = 0.6.
        // Dividing by the count of 10, not by 9, leaves the last dot at 0.28, short of the end
        // value 0.2.
        const float s = 2 * (0.5f + (0.1f - 0.5f) * static_cast<float>(i) / 10.0f);
        expectNear(dot->transform().localScale(), Vector3(s), 1e-5f);
        // A collider on a dot would bring the preview into the physics, where it could stop the
        // ball it predicts.
        EXPECT_EQ(dot->getComponent<Collider>(), nullptr);
        ASSERT_NE(dot->getComponent<MeshFilter>(), nullptr);
        EXPECT_EQ(dot->getComponent<MeshRenderer>()->sharedMaterial()->color(), Color::red());
        if (i > 0) {
            const Vector3 prev = p->_balls[static_cast<std::size_t>(i - 1)]->transform().position();
            expectNear(dot->transform().forward(), math::normalized(dot->transform().position() - prev));
        }
    }
}

TEST_F(ProjectileTest, CustomDotsAreTheChildrenInOrder) {
    GameObject* g = h.scene().createObject("aim");
    std::vector<GameObject*> kids;
    for (const char* n : {"a", "b", "c"}) {
        kids.push_back(h.scene().createObject(n, &g->transform()));
        kids.back()->transform().setLocalScale(Vector3(3));
    }
    auto* p = g->addComponent<Projectile>();
    p->ballType = Projectile::enBallType::BT_CUSTOM;
    p->timeInterval = 0.2f;
    h.step();
    ASSERT_EQ(p->_balls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->_balls[static_cast<std::size_t>(i)].get(), kids[static_cast<std::size_t>(i)]);
        // Custom dots keep the scale they were given, unlike the generated ones.
        expectNear(kids[static_cast<std::size_t>(i)]->transform().localScale(), Vector3(3));
    }
    expectNear(kids[2]->transform().localPosition(),
               Trajectory::positionAt({0, 0, 0}, {0, 5, 5}, {0, Physics::gravity().y, 0}, 0.4f));
    EXPECT_EQ(g->transform().childCount(), 3) << "no generated dots beside them";
}

TEST_F(ProjectileTest, SpeedDragChangesTheLengthWithinTheBounds) {
    struct Case {
        float pixelsUp;
        float wantLength;
    } cases[] = {
        {30, std::sqrt(50.0f) + 1},  // 60 units: 60 * 0.05 / 3 = 1 along the velocity
        {-30, std::sqrt(50.0f) - 1},
        {200, 10},                    // over the top: cut to maxSpeed
        {-100, 5},                    // under the bottom: raised to minSpeed
        {0, std::sqrt(50.0f)},
    };
    Projectile* p = makeAim();
    h.step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsUp);
        // A drag alters the stored velocity, so each case starts again from a length of sqrt(50),
        // about 7.07. For 200 pixels the sum is 7.07 + 400 * 0.05 / 3, about 13.74, cut to 10.
        // Holding for two frames must not add the change twice.
        p->_currentVelocity = {0, 5, 5};
        dragAndHold({0, c.pixelsUp});
        EXPECT_NEAR(math::magnitude(p->_currentVelocity), c.wantLength, 1e-3f);
        expectNear(math::normalized(p->_currentVelocity), math::normalized(Vector3(0, 1, 1)));
        const float t = 0.3f;
        expectNear(p->_balls[3]->transform().localPosition(),
                   Trajectory::positionAt({0, 0, 0}, p->_currentVelocity, {0, Physics::gravity().y, 0}, t));
        h.release();
        h.step();
    }
}

TEST_F(ProjectileTest, SideDragTurnsTheHeadingAndTheObjectHoldsIt) {
    Projectile* p = makeAim(20);
    h.step();
    dragAndHold({30, 0});  // 60 units: 10 degrees
    EXPECT_NEAR(p->_eulerAnglues.y, 30, 1e-3f);
    EXPECT_NEAR(p->transform().eulerAngles().y, 30, 1e-2f);
    h.release();
    h.step();
    // The next drag starts from the heading at its press.
    dragAndHold({-45, 0});
    EXPECT_NEAR(p->transform().eulerAngles().y, 15, 1e-2f);
    h.release();
    h.step();

    // Held against the parent's turning.
    GameObject* boat = h.scene().createObject("boat");
    p->transform().setParent(&boat->transform());
    // The parent's turn of 90 would carry the aim from 15 to 105 if its heading were kept relative
    // to the parent.
    boat->transform().setEulerAngles({0, 90, 0});
    h.step();
    EXPECT_NEAR(p->transform().eulerAngles().y, 15, 1e-2f);
    expectNear(p->getCurrentVelocity(), math::euler(0, 15, 0) * p->_currentVelocity);
}

TEST_F(ProjectileTest, VerticalModeRaisesOnlyTheUpwardPartWithASideDrag) {
    Projectile* p = makeAim();
    p->mode = PM::PM_Y;
    h.step();
    // 60 units * 0.05 / 3 = 1 is added to y alone, from 5 to 6, while the forward part stays 5, so
    // this mode changes the steepness of the arc as well as its speed.
    dragAndHold({30, 200});  // 60 units right; the upward drag does not count
    expectNear(p->_currentVelocity, {0, 6, 5});
    EXPECT_NEAR(p->transform().eulerAngles().y, 0, 1e-3f) << "the heading stays";

    p->mode = static_cast<PM>(7);  // an unknown mode aims nothing
    h.release();
    h.step();
    dragAndHold({100, 100});
    expectNear(p->_currentVelocity, {0, 6, 5});
}

TEST_F(ProjectileTest, PressesOverTheUiOrWithInteractionOffAreIgnored) {
    Projectile* p = makeAim();
    h.step();
    // The press at (20, 20) pixels is (40, 40) units, inside the image. The drag then leaves the
    // image, ending 240 units up, and is still ignored: what counts is where the press began.
    dragAndHold({0, 100}, {20, 20});  // on the image in the corner
    EXPECT_FALSE(p->_mouseDown);
    expectNear(p->_currentVelocity, {0, 5, 5});
    h.release();
    h.step();
    p->interaction = false;
    dragAndHold({0, 100});
    EXPECT_FALSE(p->_mouseDown);
    expectNear(p->_currentVelocity, {0, 5, 5});
}

TEST_F(ProjectileTest, TouchShowDotsOnlyWhilePressed) {
    Projectile* p = makeAim();
    p->touchShowReleaseHide = true;
    h.step();
    auto shown = [&] {
        int n = 0;
        for (auto& b : p->_balls) n += b->activeSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 0) << "hidden until the first press";
    dragAndHold({0, 10});
    // Nine of the ten, since the dot at the origin stays hidden even during a press.
    EXPECT_EQ(shown(), 9);
    EXPECT_FALSE(p->_balls[0]->activeSelf());
    h.release();
    h.step();
    EXPECT_EQ(shown(), 0);
}

// Zero velocity, no gravity and no dots: nothing divides by zero or turns to NaN.
TEST_F(ProjectileTest, DegenerateAimsStayFinite) {
    // Gravity is global, so it is put back below for later tests. The checks in between are EXPECT
    // and not ASSERT, so a failed one does not skip that line.
    Physics::setGravity({0, 0, 0});
    Projectile* p = makeAim();
    p->_currentVelocity = {0, 0, 0};
    h.step();
    // A zero velocity has no direction to lengthen, so the drag leaves it at zero and minSpeed
    // does not raise it. With the dots all in one place there is also no direction from one to the
    // next to face along.
    dragAndHold({40, 40});
    expectNear(p->_currentVelocity, {0, 0, 0});
    for (auto& b : p->_balls) {
        const Quaternion q = b->transform().rotation();
        EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
        EXPECT_FALSE(std::isnan(b->transform().localScale().x));
    }
    Physics::setGravity({0, -9.81f, 0});

    Projectile* none = makeAim();
    none->ballCount = 0;
    Projectile* negative = makeAim();
    negative->ballCount = -4;
    h.step();
    EXPECT_TRUE(none->_balls.empty());
    EXPECT_TRUE(negative->_balls.empty());
    none->drawBalls();
}

TEST_F(ProjectileTest, ReleaseThrowsAlongThePreviewedArc) {
    Projectile* p = makeAim(90);
    p->transform().setPosition({0, 1, 0});
    auto* thrower = h.scene().createObject("thrower")->addComponent<Thrower>();
    thrower->aim = p;
    h.step();
    dragAndHold({0, 30});
    const Vector3 launch = p->getCurrentVelocity();
    // The yaw of 90 turns local +z into world +x, so the length of about 8.07 splits into 5.71
    // along x and 5.71 upward.
    expectNear(launch, math::normalized(Vector3(1, 1, 0)) * (std::sqrt(50.0f) + 1));
    h.release();
    h.step();
    ASSERT_NE(thrower->ball, nullptr);
    auto* counter = thrower->ball->gameObject().addComponent<StepCounter>();
    // Taken together with the new step counter, so the flight time below runs from this position
    // and not from the release.
    const Vector3 start = thrower->ball->transform().position();
    h.step(30);
    // Time comes from counted physics steps of 0.02 s, since frames and physics steps need not
    // match one to one.
    const float t = 0.02f * static_cast<float>(counter->steps);
    ASSERT_GT(t, 0.3f);
    // The solver integrates in steps, so the body trails the exact arc by a little.
    expectNear(thrower->ball->transform().position(),
               Trajectory::positionAt(start, launch, Physics::gravity(), t), 0.1f);
}

TEST_F(ProjectileTest, SceneFilesSetTheFields) {
    loadSceneText(h.scene(), R"({"objects": [{"name": "cannon", "components": [
        {"type": "Projectile", "mode": "PM_Y", "ballType": 0, "minSpeed": 2, "maxSpeed": 20, "ballCount": 4,
         "timeInterval": 0.25, "color": "ff0000", "ballScale": 0.5, "_currentVelocity": [0, 3, 4],
         "touchShowReleaseHide": true, "angleFixedWithWorld": false, "interaction": false}]}]})",
                  "cannon.json");
    auto* p = h.scene().findPath("cannon")->getComponent<Projectile>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mode, PM::PM_Y);
    EXPECT_EQ(p->maxSpeed, 20);
    EXPECT_EQ(p->color, Color::red());
    expectNear(p->_currentVelocity, {0, 3, 4});
    EXPECT_TRUE(p->touchShowReleaseHide);
    EXPECT_FALSE(p->angleFixedWithWorld || p->interaction);
    // Interaction is off, yet the dots are still built: the flag stops the aiming, not the
    // preview.
    h.step();
    EXPECT_EQ(p->_balls.size(), 4u);
}
