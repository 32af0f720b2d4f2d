#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/packages/SplineFollower.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

class SplineFollowerTest : public ::testing::Test {
protected:
    // A straight road 10 long along +x.
    Spline* road(std::vector<Vector3> points = {{0, 0, 0}, {10, 0, 0}}) {
        GameObject* g = h.scene().createObject("road");
        auto* s = g->addComponent<Spline>();
        s->type = Spline::Type::Linear;
        s->points = std::move(points);
        return s;
    }
    template <class T>
    T* rider(Spline* s) {
        auto* t = h.scene().createObject("rider")->addComponent<T>();
        t->spline = Ref<Spline>(s);
        return t;
    }
    engine::testing::Harness h;
};

}  // namespace

// 2 units per second on a road of 10: a fifth of it per second, stopped while following is off, and
// clamped at the end with one report.
TEST_F(SplineFollowerTest, MovesAtItsSpeedWhileFollowing) {
    auto* f = rider<SplineFollower>(road());
    f->followSpeed = 2;
    int ends = 0;
    f->onEndReached = [&] { ++ends; };
    h.step();  // starts at its start position
    h.stepSeconds(1);
    EXPECT_NEAR(f->getPercent(), 0.2, 0.02);
    EXPECT_NEAR(f->result().percent, f->getPercent(), 1e-9);
    expectNear(f->transform().position(), {static_cast<float>(f->getPercent() * 10), 0, 0});
    expectNear(f->transform().forward(), {1, 0, 0});

    f->follow = false;
    const double held = f->getPercent();
    h.stepSeconds(1);
    EXPECT_DOUBLE_EQ(f->getPercent(), held);

    f->follow = true;
    h.stepSeconds(6);
    EXPECT_DOUBLE_EQ(f->getPercent(), 1.0);
    expectNear(f->transform().position(), {10, 0, 0});
    EXPECT_EQ(ends, 1) << "standing at the end reports once";

    f->direction = SplineFollower::Direction::Backward;
    h.stepSeconds(1);
    EXPECT_NEAR(f->getPercent(), 0.8, 0.02);
    expectNear(f->transform().forward(), {-1, 0, 0});
}

// Moves by hand through the wrap modes: Loop jumps to the start, PingPong turns round.
TEST_F(SplineFollowerTest, WrapModesAtTheEnds) {
    auto* f = rider<SplineFollower>(road());
    f->setPercent(0.9);
    f->wrapMode = SplineFollower::Wrap::Loop;
    f->move(3);
    EXPECT_NEAR(f->getPercent(), 0.2, 1e-9);
    f->wrapMode = SplineFollower::Wrap::PingPong;
    f->move(9);
    EXPECT_NEAR(f->getPercent(), 0.9, 1e-9);
    EXPECT_EQ(f->direction, SplineFollower::Direction::Backward);
    f->move(25);  // two turns in one step
    EXPECT_NEAR(f->getPercent(), 0.4, 1e-9);
    EXPECT_EQ(f->direction, SplineFollower::Direction::Backward);
    f->move(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(f->getPercent(), 0.4, 1e-9);
}

// A clip range of 0.2..0.6: the follower starts at its start, stays inside and reports the spline's
// own percent; setPercent from a projection places it on the road at once.
TEST_F(SplineFollowerTest, ClipRangeAndJumpsToAProjectedPoint) {
    Spline* s = road();
    auto* f = rider<SplineFollower>(s);
    f->clipFrom = 0.2;
    f->clipTo = 0.6;
    f->startPosition = 0.5;
    f->followSpeed = 100;
    f->follow = false;
    h.step();
    EXPECT_NEAR(f->getPercent(), 0.4, 1e-9);
    expectNear(f->transform().position(), {4, 0, 0});
    f->follow = true;
    h.step(2);
    EXPECT_DOUBLE_EQ(f->getPercent(), 0.6);

    auto near = s->project({1, 5, 3});
    ASSERT_TRUE(near);
    f->setPercent(near->percent);  // 0.1 lies before the range: held at its start
    EXPECT_DOUBLE_EQ(f->getPercent(), 0.2);
    f->clipFrom = 0;
    f->setPercent(near->percent);
    expectNear(f->transform().position(), {1, 0, 0});

    f->clipFrom = 0.7;  // reversed range: the same as 0.6..0.7
    f->clipTo = 0.6;
    EXPECT_DOUBLE_EQ(f->clipStart(), 0.6);
    EXPECT_DOUBLE_EQ(f->clipEnd(), 0.7);
}

// A positioner at clip start 0.4 with a full key shifts right and up and scales; a half weight does
// half; a key that does not cover the position does nothing.
TEST_F(SplineFollowerTest, PositionerHoldsItsPercentWithOffsetKeys) {
    auto* p = rider<SplinePositioner>(road());
    p->transform().setLocalScale({1, 2, 1});
    p->clipFrom = 0.4;
    ASSERT_TRUE(p->place());
    expectNear(p->transform().position(), {4, 0, 0});

    // Along +x the right axis is -z and up is +y.
    struct Case {
        SplineOffsetKey key;
        Vector3 position, scale;
    } cases[] = {
        {{0, 1, {1, 2}, {4, 4, 1}, 1}, {4, 2, -1}, {4, 8, 1}},
        {{0, 1, {1, 2}, {4, 4, 1}, 0.5f}, {4, 1, -0.5f}, {2.5f, 5, 1}},
        {{0.5, 1, {1, 2}, {4, 4, 1}, 1}, {4, 0, 0}, {1, 2, 1}},
        {{1, 0, {0, 3}, {1, 1, 1}, 7}, {4, 3, 0}, {1, 2, 1}},  // reversed span, weight kept to 1
    };
    for (const Case& c : cases) {
        p->offsetKeys = {c.key};
        ASSERT_TRUE(p->place());
        expectNear(p->transform().position(), c.position);
        expectNear(p->transform().localScale(), c.scale);
    }
    p->offsetKeys.clear();
    p->transform().setLocalScale({3, 3, 3});  // a tween's scale, say: without keys it is left alone
    p->setPosition(1);
    expectNear(p->transform().position(), {10, 0, 0});
    expectNear(p->transform().localScale(), {3, 3, 3});
    EXPECT_DOUBLE_EQ(p->result().percent, 1.0);

    p->spline = Ref<Spline>();
    EXPECT_FALSE(p->place()) << "no spline on its own object either";
}

// Scene files set the fields; the positioner is in place before the first frame is drawn.
TEST_F(SplineFollowerTest, SceneFilesSetTheFields) {
    loadSceneText(h.scene(), R"({"objects": [
        {"name": "path", "components": [{"type": "Spline", "splineType": "Linear",
                                         "points": [[0, 0, 0], [0, 0, 10]]}]},
        {"name": "ball", "components": [{"type": "SplinePositioner", "spline": "path", "clipFrom": 0.5,
            "offsetKeys": [{"from": 0, "to": 1, "offset": [0, 2], "scale": [4, 4, 1], "weight": 1}]}]},
        {"name": "boat", "components": [{"type": "SplineFollower", "spline": "path", "follow": false,
            "followSpeed": 3, "direction": "Backward", "wrapMode": "PingPong", "startPosition": 1}]}]})",
                  "followers.json");
    h.step();
    auto* p = h.scene().findPath("ball")->getComponent<SplinePositioner>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->offsetKeys.size(), 1u);
    expectNear(p->transform().position(), {0, 2, 5});
    expectNear(p->transform().localScale(), {4, 4, 1});
    auto* f = h.scene().findPath("boat")->getComponent<SplineFollower>();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->follow);
    EXPECT_FLOAT_EQ(f->followSpeed, 3);
    EXPECT_EQ(f->direction, SplineFollower::Direction::Backward);
    EXPECT_EQ(f->wrapMode, SplineFollower::Wrap::PingPong);
    EXPECT_DOUBLE_EQ(f->getPercent(), 1.0);
    expectNear(f->transform().forward(), {0, 0, -1});
}
