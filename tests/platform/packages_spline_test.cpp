/*
 * Checks splines addressed by share of arc length: evaluate turns a percent from 0 to 1 into a
 * position and direction, and project turns a world point back into the nearest percent. The
 * fixture builds splines in a harness scene, and the tests compare their samples with values
 * worked out by hand from simple shapes. Fields and transforms are changed directly between
 * queries with no rebuild call, so the next query must already reflect them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/packages/Spline.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Compares each axis on its own, so eps is an absolute limit per component, not a limit on the
// distance.
void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

class SplineTest : public ::testing::Test {
protected:
    // The fields are set after the component has been added, so the spline has to read them when
    // queried. The scene owns the object; the returned pointer is only borrowed.
    Spline* make(std::vector<Vector3> points, Spline::Type type = Spline::Type::Linear) {
        GameObject* g = h.scene().createObject("spline");
        auto* s = g->addComponent<Spline>();
        s->type = type;
        s->points = std::move(points);
        return s;
    }
    engine::testing::Harness h;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// An L of two straight legs: 10 along +x, then 10 along +z; 20 long.
TEST_F(SplineTest, EvaluateWalksTheArcLength) {
    Spline* s = make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    EXPECT_DOUBLE_EQ(s->length(), 20.0);
    struct Case {
        double percent;
        Vector3 position, forward;
        double wantPercent;
    } cases[] = {
        {0.0, {0, 0, 0}, {1, 0, 0}, 0.0},    {0.25, {5, 0, 0}, {1, 0, 0}, 0.25},
        {0.5, {10, 0, 0}, {0, 0, 1}, 0.5},   {0.75, {10, 0, 5}, {0, 0, 1}, 0.75},
        {1.0, {10, 0, 10}, {0, 0, 1}, 1.0},  {-1.0, {0, 0, 0}, {1, 0, 0}, 0.0},
        {2.0, {10, 0, 10}, {0, 0, 1}, 1.0},  {kNaN, {0, 0, 0}, {1, 0, 0}, 0.0},
    };
    // Percents outside the range clamp to the nearer end, and NaN counts as 0. At 0.5 the sample
    // sits on the corner, 10 of 20 along, and takes the direction of the leg that starts there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        auto got = s->evaluate(c.percent);
        ASSERT_TRUE(got);
        expectNear(got->position, c.position);
        expectNear(got->forward, c.forward);
        EXPECT_NEAR(got->percent, c.wantPercent, 1e-6);
    }
}

TEST_F(SplineTest, ProjectFindsTheNearestPointWithinTheRange) {
    Spline* s = make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    // A range limits the search itself. With 0.1..0.3 of 20 only x from 2 to 6 remains, so the
    // point at x 12 lands on x 6, although the second leg passes nearer to it.
    struct Case {
        Vector3 point;
        double from, to;
        Vector3 position;
        double percent;
    } cases[] = {
        {{5, 3, -2}, 0, 1, {5, 0, 0}, 0.25},
        {{12, 0, 5}, 0, 1, {10, 0, 5}, 0.75},
        {{-5, 0, 0}, 0, 1, {0, 0, 0}, 0.0},   // before the start
        {{20, 0, 20}, 0, 1, {10, 0, 10}, 1.0},  // past the end
        {{5, 0, -1}, 0.5, 1, {10, 0, 0}, 0.5},  // the nearest point is cut off: the range's end
        {{5, 0, -1}, 1, 0.5, {10, 0, 0}, 0.5},  // a reversed range is the same range
        {{12, 0, 5}, 0.1, 0.3, {6, 0, 0}, 0.3},
        {{5, 0, -1}, kNaN, kNaN, {5, 0, 0}, 0.25},  // NaN bounds: the whole spline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.z << " in " << c.from << ".." << c.to);
        auto got = s->project(c.point, c.from, c.to);
        ASSERT_TRUE(got);
        expectNear(got->position, c.position);
        EXPECT_NEAR(got->percent, c.percent, 1e-6);
        // Percent and position must agree: evaluating the projected percent leads back to the same
        // point.
        auto again = s->evaluate(got->percent);
        expectNear(again->position, got->position);
    }
}

TEST_F(SplineTest, FollowsItsObjectWhenItMoves) {
    Spline* s = make({{0, 0, 0}, {0, 0, 10}});
    s->transform().setPosition({100, 0, 0});
    s->transform().setEulerAngles({0, 90, 0});  // local forward becomes world right
    auto mid = s->evaluate(0.5);
    expectNear(mid->position, {105, 0, 0});
    expectNear(mid->forward, {1, 0, 0});
    // The rotation stays, so the line now runs from x 0 to 10 at height 2.
    s->transform().setPosition({0, 2, 0});
    expectNear(s->project({3, 0, 0})->position, {3, 2, 0});
    // Length is measured in world space: scale 2 makes 10 into 20, and the added point at local z
    // 20 makes it 40.
    s->transform().setLocalScale({2, 2, 2});
    EXPECT_NEAR(s->length(), 20.0, 1e-4);
    s->points.push_back({0, 0, 20});
    EXPECT_NEAR(s->length(), 40.0, 1e-4);
}

TEST_F(SplineTest, CurvePassesThroughItsPoints) {
    Spline* s = make({{0, 0, 0}, {5, 0, 5}, {10, 0, 0}}, Spline::Type::CatmullRom);
    expectNear(s->evaluate(0)->position, {0, 0, 0});
    expectNear(s->evaluate(1)->position, {10, 0, 0});
    auto top = s->project({5, 0, 5});
    expectNear(top->position, {5, 0, 5}, 1e-3f);
    EXPECT_NEAR(top->percent, 0.5, 1e-3);  // symmetric curve
    EXPECT_GT(top->forward.x, 0.95f);  // along the chord of the piece it lies on
    EXPECT_GT(s->length(), 2 * std::sqrt(50.0));  // longer than the straight legs
    auto peak = s->evaluate(0.5);
    EXPECT_NEAR(peak->position.z, 5, 1e-3f);
}

TEST_F(SplineTest, ClosedLoopReturnsToItsStart) {
    Spline* s = make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}});
    s->closed = true;
    // Closing adds a fourth leg back to the first point. Percent 0.875 is 35 of 40, halfway down
    // that leg, heading along -z.
    EXPECT_DOUBLE_EQ(s->length(), 40.0);
    expectNear(s->evaluate(1)->position, {0, 0, 0});
    expectNear(s->evaluate(0.875)->position, {0, 0, 5});
    expectNear(s->evaluate(0.875)->forward, {0, 0, -1});
}

// Too few or coincident points: no division by a zero length, no NaN.
TEST_F(SplineTest, DegenerateSplinesGiveFiniteSamples) {
    Spline* empty = make({});
    EXPECT_FALSE(empty->evaluate(0.5));
    EXPECT_FALSE(empty->project({1, 2, 3}));
    EXPECT_EQ(empty->length(), 0.0);

    for (auto pts : {std::vector<Vector3>{{1, 2, 3}}, std::vector<Vector3>{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}) {
        for (Spline::Type type : {Spline::Type::Linear, Spline::Type::CatmullRom}) {
            Spline* s = make(pts, type);
            // Turned so that the object's forward differs from world +z; a fallback to a fixed
            // axis would fail here.
            s->transform().setEulerAngles({0, 90, 0});
            for (auto got : {s->evaluate(0.7), s->project({9, 9, 9})}) {
                ASSERT_TRUE(got);
                expectNear(got->position, math::euler(0, 90, 0) * Vector3(1, 2, 3));
                expectNear(got->forward, {1, 0, 0});  // the object's forward
                EXPECT_EQ(got->percent, 0.0);
            }
        }
    }

    // A repeated point inside the spline: its zero-length piece borrows a neighbour's direction.
    Spline* s = make({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    // Half of 20 falls exactly on the repeated point, where the zero-length piece lies.
    auto corner = s->evaluate(0.5);
    EXPECT_FALSE(std::isnan(corner->forward.x));
    EXPECT_NEAR(math::magnitude(corner->forward), 1, 1e-5f);
    s->sampleRate = -3;
    s->type = Spline::Type::CatmullRom;
    EXPECT_NEAR(s->length(), 20.0, 1e-4);  // one straight piece per segment
}

TEST_F(SplineTest, SceneFilesSetTheFields) {
    loadSceneText(h.scene(), R"({"objects": [{"name": "road", "position": [0, 1, 0], "components": [
        {"type": "Spline", "splineType": "Linear", "closed": true, "sampleRate": 4,
         "points": [[0, 0, 0], [0, 0, 10]]}]}]})",
                  "road.json");
    auto* s = h.scene().findPath("road")->getComponent<Spline>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, Spline::Type::Linear);
    EXPECT_TRUE(s->closed);
    EXPECT_EQ(s->sampleRate, 4);
    // Closed with two points means out and back, 10 + 10. A quarter of that is 5 along z, raised
    // by the object's height of 1.
    EXPECT_DOUBLE_EQ(s->length(), 20.0);
    expectNear(s->evaluate(0.25)->position, {0, 1, 5});
}
