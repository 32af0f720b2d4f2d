/*
 * Checks polylines sampled by arc length, components that build such a line or a Bezier curve from
 * child objects, and the weighted sums behind the curves. Liners are filled through addPosition,
 * which also refreshes their cached length, and are then sampled or trimmed at fractions of that
 * length. Component tests place children under a root and step the harness once so that the path
 * reads them; children added later count only after an explicit reread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/motion/XLiner.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

void expectNear(const Vector3& got, const Vector3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Adds the points one by one through addPosition, so the cached length is current and a point
// equal to the one before it is dropped.
XLiner linerOf(const std::vector<Vector3>& pts) {
    XLiner l;
    for (const Vector3& p : pts) l.addPosition(p);
    return l;
}

}  // namespace

TEST(XLinerTest, AddPositionSkipsARepeatOfTheEndItJoins) {
    XLiner l;
    l.addPosition({0, 0, 0});
    l.addPosition({10, 0, 0});
    l.addPosition({10, 0, 0});
    EXPECT_EQ(l.count(), 2);
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 10);

    l.addPosition({10, 0, 0}, true);  // differs from the front: prepended
    EXPECT_EQ(l.count(), 3);
    // The line now runs from 10 to 0 and back to 10, so both segments of 10 count although the end
    // points coincide.
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20);
    l.addPosition({10, 0, 0}, true);  // now equals the front
    l.addPosition({10, 0, 0.000001f}, true);  // within the engine's equality
    EXPECT_EQ(l.count(), 3);
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20);
}

// An L-shaped polyline (0,0,0) -> (3,0,0) -> (3,4,0) -> (0,4,0): segments 3, 4, 3, total 10.
TEST(XLinerTest, GetPositionWalksTheArcLength) {
    XLiner l = linerOf({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}});
    ASSERT_FLOAT_EQ(l.getTotoalLength(), 10);
    // The fallback lies off the polyline, so returning it by mistake cannot pass for a sampled
    // point.
    const Vector3 def{-1, -1, -1};
    // A fraction is turned into a distance and walked segment by segment. For 0.35 that is 3.5:
    // the first segment takes 3 and the remaining 0.5 goes up the second. For 0.85 it is 8.5,
    // which leaves 1.5 on the last segment, running back from x = 3.
    struct Case {
        float t;
        Vector3 want;
    } cases[] = {
        {0.0f, {0, 0, 0}},    {0.1f, {1, 0, 0}},   {0.3f, {3, 0, 0}},   {0.35f, {3, 0.5f, 0}},
        {0.5f, {3, 2, 0}},    {0.7f, {3, 4, 0}},   {0.85f, {1.5f, 4, 0}}, {0.999f, {0.01f, 4, 0}},
        {1.0f, {0, 4, 0}},    {1.5f, {0, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expectNear(l.getPosition(c.t, def), c.want);
    }
}

TEST(XLinerTest, GetPositionFallsBackForShortOrStaleLiners) {
    const Vector3 def{7, 8, 9};
    XLiner empty;
    expectNear(empty.getPosition(0.5f, def), def);
    XLiner one = linerOf({{1, 2, 3}});
    expectNear(one.getPosition(0.5f, def), def);
    expectNear(one.getPosition(1.0f, def), def);

    XLiner two = linerOf({{0, 0, 0}, {10, 0, 0}});
    expectNear(two.getPosition(0.25f, def), {2.5f, 0, 0});
    expectNear(two.getPosition(1.5f, def), {10, 0, 0});

    // After a trim the cached length is longer than the points: past their end is the last point.
    XLiner l = linerOf({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    l.trimLeft(0.5f);
    // The remaining points span 10, but 0.9 of the cached 20 asks for 18, so the walk runs out of
    // segments.
    expectNear(l.getPosition(0.9f, def), {20, 0, 0});

    // clear keeps the cached length but leaves no points.
    l.clear();
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20);
    expectNear(l.getPosition(0.5f, def), def);
}

TEST(XLinerTest, TrimLeftCutsTheFrontAndKeepsTheCachedLength) {
    // The cut lies at val times 20. At 0.25 it falls 5 into the first segment and makes a new
    // front point, while at 0.5 it meets an existing point, which must not appear twice. From 1
    // upwards the last point remains alone.
    struct Case {
        float val;
        std::vector<Vector3> want;
    } cases[] = {
        {0.5f, {{10, 0, 0}, {20, 0, 0}}},
        {0.25f, {{5, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        {0.75f, {{15, 0, 0}, {20, 0, 0}}},
        {0.0f, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        {1.0f, {{20, 0, 0}}},
        {2.0f, {{20, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.val);
        XLiner l = linerOf({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
        l.trimLeft(c.val);
        ASSERT_EQ(l.count(), static_cast<int>(c.want.size()));
        for (std::size_t i = 0; i < c.want.size(); ++i) expectNear(l.points()[i], c.want[i]);
        EXPECT_FLOAT_EQ(l.getTotoalLength(), 20) << "only addPosition recomputes the length";
    }

    XLiner l = linerOf({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    l.trimLeft(0.5f);
    // Adding the new segment of 10 to the cached 20 would give 30, so a result of 20 shows that
    // the length is measured afresh from the points.
    l.addPosition({30, 0, 0});
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 20) << "recomputed from (10), (20), (30)";
}

TEST(XLinerTest, TrimLeftOnFewerThanTwoPointsChangesNothing) {
    XLiner empty;
    empty.trimLeft(0.5f);
    EXPECT_EQ(empty.count(), 0) << "no origin point is made up";

    XLiner one = linerOf({{4, 5, 6}});
    one.trimLeft(0.5f);
    ASSERT_EQ(one.count(), 1);
    expectNear(one.points()[0], {4, 5, 6});
}

TEST(XLinerTest, MaxLengthDropsThePointsPastTheBound) {
    XLiner l;
    // The bound is checked while points are added, so the flag has to be set first.
    l.useMaxLen = true;
    l.addPosition({0, 0, 0});
    l.addPosition({4, 0, 0});   // 4 <= 2 + 3
    l.addPosition({10, 0, 0});  // 10 > 3 + 3: the third point goes, the length keeps its segment
    EXPECT_EQ(l.count(), 2);
    // The length does not match the two points left, which span 4, because the segment to the
    // dropped third point is still counted.
    EXPECT_FLOAT_EQ(l.getTotoalLength(), 10);
}

class XLinePathTest : public ::testing::Test {
protected:
    // The position is local to the parent, so under a root at (100, 0, 0) a child placed at (0, 5,
    // 0) has the world position (100, 5, 0).
    GameObject* make(const char* name, const Vector3& pos, GameObject* parent = nullptr) {
        GameObject* g = h.scene().createObject(name, parent ? &parent->transform() : nullptr);
        g->transform().setLocalPosition(pos);
        return g;
    }
    engine::testing::Harness h;
};

TEST_F(XLinePathTest, ReadsItsChildrenOnceBeforeTheFirstFrame) {
    GameObject* root = make("path", {100, 0, 0});
    // The component is added before its children exist, so they can be found only if reading waits
    // until the first step.
    XLinePath* path = root->addComponent<XLinePath>();
    make("a", {0, 0, 0}, root);
    make("b", {0, 0, 0}, root);  // a duplicate: listed, not added to the liner
    make("c", {0, 5, 0}, root);
    h.step();
    ASSERT_EQ(path->positions.size(), 3u);
    expectNear(path->positions[2], {100, 5, 0});
    // Positions keeps all three children, but the liner joins two distinct points, hence a length
    // of 5.
    EXPECT_FLOAT_EQ(path->getTotalLength(), 5);
    expectNear(path->calculatePosition(0.5f, {}), {100, 2.5f, 0});

    make("d", {0, 10, 0}, root);
    h.step();
    EXPECT_EQ(path->positions.size(), 3u) << "later frames do not reread";
    // After this switch the reread yields (0, 10, 0) for the last child, without the root's offset
    // of 100.
    path->useLocalPosition = true;
    path->updateChildToLinePath();
    ASSERT_EQ(path->positions.size(), 4u);
    expectNear(path->calculatePosition(1, {}), {0, 10, 0});
}

TEST_F(XLinePathTest, CreateAllChildrenByPointsClosesTheLoop) {
    // The closing point starts at the middle of first and last and is pulled toward the origin. In
    // the second case the middle (10, 1, 0) lies sqrt(101), about 10.05, from the origin, so a
    // pull of 1 scales it by about 0.9.
    struct Case {
        Vector3 first, last, closing;
    } cases[] = {
        // Half the gap would pass the origin; the pull stops 0.3 from it.
        {{4, 0, 0}, {0, 4, 0}, {0.3f / std::sqrt(2.0f), 0.3f / std::sqrt(2.0f), 0}},
        // Pulled toward the origin by half the gap, 1.
        {{10, 0, 0}, {10, 2, 0}, Vector3(10, 1, 0) * (1 - 1 / std::sqrt(101.0f))},
    };
    GameObject* root = make("path", {0, 0, 0});
    XLinePath* path = root->addComponent<XLinePath>();
    make("old", {50, 0, 0}, root);
    for (const Case& c : cases) {
        path->createAllChildrenByPoints({c.first, {6, 6, 0}, c.last}, 3);
        // Three given points, the closing point and a repeat of the first make five. The old
        // child, and the five from the previous round, must be gone without a frame in between.
        ASSERT_EQ(root->transform().childCount(), 5);
        expectNear(root->transform().child(3)->localPosition(), c.closing);
        expectNear(root->transform().child(4)->localPosition(), c.first);
        EXPECT_EQ(root->transform().child(0)->gameObject().layer(), 3);
        expectNear(root->transform().child(0)->localScale(), Vector3(0.1f));
        ASSERT_EQ(path->positions.size(), 5u);
        expectNear(path->calculatePosition(1, {}), c.first);
    }
    // With no points there is nothing to close, so no extra children are created and the earlier
    // ones are removed.
    path->createAllChildrenByPoints({});
    EXPECT_EQ(root->transform().childCount(), 0);
    EXPECT_TRUE(path->positions.empty());
}

TEST_F(XLinePathTest, ResetPathDropsChildrenAndLinerButKeepsPositions) {
    GameObject* root = make("path", {0, 0, 0});
    XLinePath* path = root->addComponent<XLinePath>();
    path->createAllChildrenByPoints({{1, 0, 0}, {1, 1, 0}});
    path->resetPath();
    EXPECT_EQ(root->transform().childCount(), 0);
    EXPECT_EQ(path->positions.size(), 4u);
    // The liner is empty after the reset, so sampling returns the fallback even though positions
    // still lists four points.
    expectNear(path->calculatePosition(0.5f, {9, 9, 9}), {9, 9, 9});
}

TEST_F(XLinePathTest, BezierPathTakesItsChildrenAsControlPointsAndHidesThem) {
    GameObject* root = make("curve", {0, 1, 0});
    XBezierPath* curve = root->addComponent<XBezierPath>();
    GameObject* a = make("a", {0, 0, 0}, root);
    make("b", {2, 4, 0}, root);
    make("c", {4, 0, 0}, root);
    h.step();
    ASSERT_EQ(curve->positions.size(), 3u);
    EXPECT_FALSE(a->activeSelf());
    expectNear(curve->calculatePosition(0), {0, 1, 0});
    // The weights at one half are 1/4, 1/2 and 1/4, giving (2, 2, 0) in local terms; the root's
    // height of 1 lifts this to y = 3.
    expectNear(curve->calculatePosition(0.5f), {2, 3, 0});
}

TEST(XBezierTest, EndPointsAndMidpoints) {
    const std::vector<Vector3> two{{0, 0, 0}, {4, 2, 0}};
    expectNear(XBezier::multiPointBezier(two, 0.25f), {1, 0.5f, 0});
    const std::vector<Vector3> three{{0, 0, 0}, {2, 4, 0}, {4, 0, 2}};
    expectNear(XBezier::multiPointBezier(three, 0.5f), (three[0] + 2.0f * three[1] + three[2]) / 4.0f);
    const std::vector<Vector3> five{{1, 2, 3}, {-4, 0, 8}, {7, 7, 7}, {0, -3, 1}, {5, 5, -5}};
    for (const auto* pts : {&two, &three, &five}) {
        expectNear(XBezier::multiPointBezier(*pts, 0), pts->front());
        expectNear(XBezier::multiPointBezier(*pts, 1), pts->back());
    }
    // No control points give the zero vector, and a single one is returned whatever the parameter
    // is.
    expectNear(XBezier::multiPointBezier({}, 0.5f), {0, 0, 0});
    expectNear(XBezier::multiPointBezier({{3, 3, 3}}, 0.7f), {3, 3, 3});
}

// With many control points the Bernstein terms must neither underflow nor overflow.
TEST(XBezierTest, ManyControlPointsStayFinite) {
    // For 200 points the largest binomial is about 4.5e58 and 0.5 to the power 199 is about 1e-60,
    // both outside the range of float, though their product is an ordinary number.
    for (int n : {16, 40, 200}) {
        SCOPED_TRACE(n);
        std::vector<Vector3> line, flat;
        for (int i = 0; i < n; ++i) {
            line.push_back({static_cast<float>(i), 0, 0});
            flat.push_back({2, -1, 5});
        }
        for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
            // Evenly spaced points on a line give the line at (n - 1) t; equal points give that point.
            const Vector3 p = XBezier::multiPointBezier(line, t);
            ASSERT_TRUE(std::isfinite(p.x));
            // The tolerance grows with n because the coordinates do: for 200 points at t = 0.5 the
            // value is 99.5 and the allowed error 0.2.
            EXPECT_NEAR(p.x, (n - 1) * t, 1e-3f * n);
            expectNear(XBezier::multiPointBezier(flat, t), {2, -1, 5});
        }
    }
}

TEST(XBezierTest, BinomialCoefficients) {
    struct Case {
        int n, k;
        double want;
    } cases[] = {{0, 0, 1}, {5, 0, 1}, {5, 2, 10}, {5, 5, 1}, {10, 3, 120}, {60, 30, 118264581564861424.0},
                 {5, 6, 0}, {5, -1, 0}};
    // The tolerance is relative, since the value for 60 over 30 is too large for a double to hold
    // every integer near it. Where k is out of range the expected 0 leaves no tolerance, so the
    // result must be exactly zero.
    for (const Case& c : cases) EXPECT_NEAR(XBezier::erxiangshi(c.n, c.k), c.want, c.want * 1e-12) << c.n << " " << c.k;
}

TEST(XBezierTest, CreateBezierPointsSamplesEvenlyAndReportsTheOrigin) {
    // The log is shared state, so it is cleared before each check that looks for the message.
    Log::clear();
    std::vector<Vector3> out{{9, 9, 9}};
    XBezier::createBezierPoints({{0, 0, 0}, {8, 0, 0}}, 4, out);
    // Four steps give five samples, both ends included, and the point already in the list makes
    // six. The samples lie 8 / 4 = 2 apart.
    ASSERT_EQ(out.size(), 6u) << "appended after what was there";
    for (int i = 0; i <= 4; ++i) expectNear(out[static_cast<std::size_t>(i) + 1], {2.0f * i, 0, 0});
    EXPECT_TRUE(Log::contains("zero!"));

    Log::clear();
    std::vector<Vector3> one;
    // Zero steps give the start point alone and must not divide by zero. That point is not the
    // origin, so nothing is logged.
    XBezier::createBezierPoints({{1, 0, 0}, {8, 0, 0}}, 0, one);
    ASSERT_EQ(one.size(), 1u);
    expectNear(one[0], {1, 0, 0});
    EXPECT_FALSE(Log::contains("zero!"));
}
