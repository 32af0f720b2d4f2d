/*
 * Pins down the maths and scene conventions that game code relies on: axis directions, Euler
 * order, transforms down a parent chain, lookups by name and path, and cloning. The tests that
 * need a Scene build their own, so no objects carry over between them. Expected values are either
 * worked out by hand or computed by a second route through glm, then compared with what the
 * transforms report. Vectors go through expectVec with a small tolerance, while some matrix checks
 * demand exact equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

using namespace engine;

namespace {
// The tolerance is absolute and per component, so eps has to suit the size of the values. A NaN
// component fails, since no comparison with NaN holds.
void expectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

// The axis and rotation facts every game's rotation sense depends on.
TEST(Conventions, AxesAndEulerOrder) {
    struct Case {
        const char* what;
        Vector3 euler;
        Vector3 in;
        Vector3 out;
    };
    // The last two rows tell the orders apart. For {90, 90, 0}, x turns up into forward and y
    // turns that into right; with y first, up would stay put and x would leave it at forward. For
    // {90, 0, 90}, z turns right into up and x turns up into forward; x first would end at up.
    const Case cases[] = {
        {"+90 about y turns forward into right", {0, 90, 0}, math::forward, math::right},
        {"+90 about y turns right into back", {0, 90, 0}, math::right, math::back},
        {"+90 about x turns forward into down", {90, 0, 0}, math::forward, math::down},
        {"+90 about z turns right into up", {0, 0, 90}, math::right, math::up},
        {"z first, then x, then y", {90, 90, 0}, math::up, math::right},
        {"z then x: up goes to forward via x", {90, 0, 90}, math::right, math::forward},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectVec(math::euler(c.euler) * c.in, c.out);
    }
    // Composition order q = qy * qx * qz.
    Quaternion q = math::euler(30, 40, 50);
    Quaternion composed = math::angleAxis(40, math::up) * math::angleAxis(30, math::right) * math::angleAxis(50, math::forward);
    // q and -q are the same rotation, so the dot product of two matching ones may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(glm::dot(q, composed)), 1.0f, 1e-5f);
}

TEST(Conventions, EulerAnglesRoundTrip) {
    const Vector3 angles[] = {{0, 0, 0}, {10, 20, 30}, {45, 300, 15}, {350, 90, 0}, {0, 180, 0}, {80, 10, 200}};
    for (auto a : angles) {
        Quaternion q = math::euler(a);
        // Rotations are compared, not angles, because one rotation has several Euler triples: {0,
        // 180, 0} is also {180, 0, 180}.
        Quaternion back = math::euler(math::eulerAngles(q));
        EXPECT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-4f) << a.x << "," << a.y << "," << a.z;
    }
    // Here the triple itself must come back, so this tolerance is in degrees.
    expectVec(math::eulerAngles(math::euler(10, 20, 30)), {10, 20, 30}, 1e-3f);
}

TEST(Conventions, LookRotationAndTransformAxes) {
    Quaternion q = math::lookRotation(math::right);
    expectVec(q * math::forward, math::right);
    expectVec(q * math::up, math::up);

    Scene scene;
    GameObject* parent = scene.createObject("parent");
    GameObject* child = scene.createObject("child", &parent->transform());
    parent->transform().setPosition({10, 0, 0});
    parent->transform().setEulerAngles({0, 90, 0});
    parent->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({0, 0, 1});
    // Scale, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the quarter turn
    // about y makes it (2, 0, 0), and the parent's position brings it to (12, 0, 0).
    expectVec(child->transform().position(), {12, 0, 0});
    expectVec(child->transform().forward(), math::right);
    child->transform().setPosition({10, 5, 0});
    // The way back: (10, 5, 0) less the parent's position is (0, 5, 0), which the turn about y
    // leaves alone and the scale halves to 2.5.
    expectVec(child->transform().localPosition(), {0, 2.5f, 0});
    expectVec(parent->transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1});

    // With true the world pose is kept, so the local scale of 1 under a parent scaled by 2 has to
    // become 2 at the root.
    child->transform().setParent(nullptr, true);
    expectVec(child->transform().position(), {10, 5, 0});
    expectVec(child->transform().lossyScale(), {2, 2, 2});
    child->transform().lookAt(Vector3(10, 5, 10));
    expectVec(child->transform().forward(), math::forward);
}

TEST(Conventions, FindByPathAndSiblings) {
    Scene scene;
    GameObject* world = scene.createObject("world");
    GameObject* lp = scene.createObject("level_parent", &world->transform());
    GameObject* a = scene.createObject("a", &lp->transform());
    scene.createObject("b", &lp->transform());
    EXPECT_EQ(scene.find("world/level_parent/a"), a);
    // A bare name also reaches an object deep in the tree; the path given to a transform's find
    // below starts at its children, without its own name.
    EXPECT_EQ(scene.find("a"), a);
    EXPECT_EQ(world->transform().find("level_parent/b")->gameObject().name(), "b");
    EXPECT_EQ(world->transform().find("level_parent/zz"), nullptr);
    EXPECT_EQ(lp->transform().child(5), nullptr);
    EXPECT_EQ(lp->transform().child(-1), nullptr);
    // The order goes from a, b to b, a, which puts a at index 1.
    a->transform().setAsLastSibling();
    EXPECT_EQ(lp->transform().child(1), &a->transform());
    a->setActive(false);
    // find passes over inactive objects while findPath still returns them, so code that looks for
    // a hidden object needs the latter.
    EXPECT_EQ(scene.find("a"), nullptr);
    EXPECT_EQ(scene.findPath("world/level_parent/a"), a);
}

TEST(Conventions, PlacingUnderAParentScaledToZeroStaysFinite) {
    // A parent flattened on one axis, or shrunk to nothing (a pop-in animation), has no inverse.
    Scene scene;
    GameObject* flat = scene.createObject("flat");
    flat->transform().setLocalPosition({5, 0, 0});
    flat->transform().setLocalScale({1, 0, 1});
    GameObject* a = scene.createObject("a", &flat->transform());
    a->transform().setPosition({6, 2, 3});
    Vector3 local = a->transform().localPosition();
    ASSERT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    // x and z can be reached through the parent, but each local y lands on the parent's height, so
    // the 2 asked for ends up as 0.
    expectVec(a->transform().position(), {6, 0, 3});

    GameObject* none = scene.createObject("none");
    none->transform().setLocalScale(Vector3(0));
    GameObject* b = scene.createObject("b");
    b->transform().setLocalPosition({1, 2, 3});
    // At scale 0 each local position lands on the parent's origin, so the world position (1, 2, 3)
    // cannot be kept; the test asks for finite values and no more.
    b->transform().setParent(&none->transform(), true);
    local = b->transform().localPosition();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
}

// The world matrix is translation * rotation * scale down the chain: the same values the three matrix
// products give, for a table of poses (mirrored, flattened, turned, far away).
TEST(Conventions, WorldMatrixIsTranslationRotationScaleDownTheChain) {
    struct Pose {
        Vector3 position, euler, scale;
    };
    // Each pose becomes a child of the one before, so the zero x scale and the far position of the
    // fourth also reach the fifth.
    const Pose poses[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},         {{1.5f, -2, 3}, {30, 45, 60}, {2, 0.5f, 1}},
        {{-7, 0.25f, 9}, {-90, 10, 180}, {-1, 1, 3}}, {{1e6f, -3e5f, 7}, {5, -170, 33}, {0, 1, 1}},
        {{0.1f, 0.2f, 0.3f}, {89.9f, 0, -45}, {1e-3f, 4, -2}},
    };
    // Climbs from t to the root and multiplies each ancestor on the left, which gives root * ... *
    // t. It reads the stored local rotation, so the Euler conversion plays no part in a mismatch.
    auto reference = [](const Transform& t) {
        Matrix4x4 m(1.0f);
        for (const Transform* p = &t; p; p = p->parent())
            m = glm::translate(Matrix4x4(1.0f), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
                glm::scale(Matrix4x4(1.0f), p->localScale()) * m;
        return m;
    };
    Scene scene;
    Transform* parent = nullptr;
    for (const Pose& p : poses) {
        GameObject* g = scene.createObject("link", parent);
        g->transform().setLocalPosition(p.position);
        g->transform().setLocalEulerAngles(p.euler);
        g->transform().setLocalScale(p.scale);
        parent = &g->transform();
        // One link on its own, then the chain so far.
        GameObject* single = scene.createObject("single");
        single->transform().setLocalPosition(p.position);
        single->transform().setLocalEulerAngles(p.euler);
        single->transform().setLocalScale(p.scale);
        // For a single link the floats must be equal, rounding included, so a change to how the
        // matrix is built has to keep its results.
        EXPECT_EQ(single->transform().localToWorldMatrix(), reference(single->transform()));
        const Matrix4x4 m = parent->localToWorldMatrix(), r = reference(*parent);
        // Rounding adds up down the chain, so the tolerance grows with the entry: about 1 for an
        // entry of 1e6, but 1e-6 for a zero.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[c][k], r[c][k], 1e-6f * (1 + std::fabs(r[c][k]))) << c << k;
    }
}

// The inverse of a world matrix, asked for in turn of several transforms and again after they move, is
// always the inverse of the matrix as it is now (an answer kept for one pose is never given for another).
TEST(Conventions, WorldToLocalFollowsEveryChange) {
    Scene scene;
    GameObject* a = scene.createObject("a");
    GameObject* b = scene.createObject("b");
    GameObject* child = scene.createObject("child", &a->transform());
    a->transform().setLocalPosition({1, 2, 3});
    a->transform().setLocalEulerAngles({10, 20, 30});
    b->transform().setLocalScale({2, 2, 2});
    child->transform().setLocalPosition({0, 1, 0});
    auto expectInverse = [](const Transform& t) {
        EXPECT_EQ(t.worldToLocalMatrix(), glm::inverse(t.localToWorldMatrix())) << t.gameObject().name();
    };
    const Vector3 p{4, -5, 6};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Asking for a twice in a row repeats the question for one pose; going on to b and child
        // and back to a would show an answer handed to the wrong transform.
        for (const Transform* t : {&a->transform(), &a->transform(), &b->transform(), &child->transform(),
                                   &a->transform()})
            expectInverse(*t);
        // Placing a child by its world position reads its parent's inverse twice; both times the current one.
        child->transform().setPosition(p);
        expectVec(child->transform().position(), p);
        // z is 1 in the first round and 2 in the second, so the pose changes both times. The
        // child's own pose is not set here, yet its world matrix moves with its parent and its
        // inverse has to follow.
        a->transform().setLocalPosition({-2, 0, 1 + static_cast<float>(round)});
        expectInverse(a->transform());
        expectInverse(child->transform());
        child->transform().setPosition(p);
        expectVec(child->transform().position(), p);
        // Checked by the first read of the second round, which must already include this scale.
        a->transform().setLocalScale({1, 3, 1});
    }
}

// A copy goes under its parent with its local pose (or keeping its pose as a root as its world pose),
// also when the parent lies inside the source: the copy then holds one copy of the source, no more.
TEST(Conventions, ACopyGoesUnderItsParentWithItsPose) {
    Scene scene;
    GameObject* src = scene.createObject("box");
    src->transform().setLocalPosition({1, 2, 3});
    src->transform().setLocalEulerAngles({0, 90, 0});
    src->transform().setLocalScale(Vector3(2));
    scene.createObject("c", &src->transform());
    GameObject* holder = scene.createObject("holder");
    holder->transform().setLocalPosition({10, 0, 0});
    holder->transform().setLocalEulerAngles({0, 0, 90});
    holder->transform().setLocalScale(Vector3(4));

    GameObject* local = scene.clone(*src, &holder->transform(), false);
    EXPECT_EQ(local->transform().parent(), &holder->transform());
    expectVec(local->transform().localPosition(), {1, 2, 3});
    expectVec(local->transform().localScale(), Vector3(2));
    // With true the copy takes the source's world pose, so under a holder scaled by 4 its local
    // scale has to be 2 / 4 = 0.5.
    GameObject* world = scene.clone(*src, &holder->transform(), true);
    expectVec(world->transform().position(), {1, 2, 3});
    expectVec(world->transform().lossyScale(), Vector3(2));
    expectVec(world->transform().forward(), src->transform().forward());
    EXPECT_EQ(holder->transform().childCount(), 2);
    for (GameObject* g : {local, world}) EXPECT_EQ(g->transform().childCount(), 1);
    int roots = 0;
    for (GameObject* g : scene.rootObjects()) roots += g->name() == "box";
    EXPECT_EQ(roots, 1) << "copies made under a parent never stay at the root";

    Transform* inner = src->transform().child(0);
    // The target is the source's own child c, so the tree grows inside what is being copied. The
    // copied c has no children, which shows that the new copy was not taken into itself.
    GameObject* nested = scene.clone(*src, inner, false);
    EXPECT_EQ(nested->transform().parent(), inner);
    ASSERT_EQ(nested->transform().childCount(), 1);
    EXPECT_EQ(nested->transform().child(0)->childCount(), 0);
    GameObject* sibling = scene.clone(*src, &src->transform(), false);
    EXPECT_EQ(src->transform().childCount(), 2);
    EXPECT_EQ(sibling->transform().childCount(), 1);
    EXPECT_EQ(sibling->transform().child(0)->childCount(), 1) << "the copy made inside it before";
}
