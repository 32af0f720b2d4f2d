#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

namespace {

int layer(const char* name) {
    int l = LayerMask::nameToLayer(name);
    EXPECT_GE(l, 0) << name;
    return l;
}

// A 2 x 2 quad in the xz plane facing up, uv (0,0) at (-1, -1) and (1,1) at (1, 1).
std::shared_ptr<Mesh> quadMesh() {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}};
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m->setTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

}  // namespace

TEST(PhysicsQuery, LayerMatrixFiltersContactsPerCollider) {
    engine::testing::Harness h;
    GameObject* floor = makeFloor(h.scene());
    floor->setLayer(layer("ground"));
    Physics::ignoreLayerCollision(layer("debris"), layer("ground"));
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(layer("ground"), layer("debris")));
    GameObject* debris = makeBox(h.scene(), "debris", {0, 2, 0}, {1, 1, 1}, true);
    debris->setLayer(layer("debris"));
    GameObject* crate = makeBox(h.scene(), "crate", {3, 2, 0}, {1, 1, 1}, true);
    // A compound whose lower part is debris: it passes the floor until the upper part lands.
    GameObject* mixed = h.scene().createObject("mixed");
    mixed->transform().setPosition({-3, 3, 0});
    mixed->addComponent<RigidBody>()->constraints = RigidbodyConstraints::FreezeRotation;
    GameObject* low = makeBox(h.scene(), "low", {-3, 2, 0}, {1, 1, 1}, false, &mixed->transform());
    low->setLayer(layer("debris"));
    makeBox(h.scene(), "high", {-3, 3, 0}, {1, 1, 1}, false, &mixed->transform());
    auto* log = floor->addComponent<EventLog>();
    h.stepSeconds(2);
    EXPECT_LT(debris->transform().position().y, -3);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(mixed->transform().position().y, 0.5f, 0.03f);
    for (auto& e : log->entries) EXPECT_NE(e.other, "debris");
    for (auto& e : log->entries) EXPECT_NE(e.other, "low");
}

TEST(PhysicsQuery, LayerMasksFilterRays) {
    engine::testing::Harness h;
    GameObject* floor = makeFloor(h.scene());
    floor->setLayer(layer("ground"));
    GameObject* crate = makeBox(h.scene(), "crate", {0, 2, 0}, {1, 1, 1}, false);
    GameObject* hidden = makeBox(h.scene(), "hidden", {0, 4, 0}, {1, 1, 1}, false);
    hidden->setLayer(2);  // "Ignore Raycast"
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, math::down, hit));
    EXPECT_EQ(&hit.collider->gameObject(), crate);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, math::down, hit, INFINITY, Physics::AllLayers));
    EXPECT_EQ(&hit.collider->gameObject(), hidden);
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, math::down, hit, INFINITY, LayerMask::getMask({"ground"})));
    EXPECT_EQ(&hit.collider->gameObject(), floor);
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, math::down, hit, INFINITY, ~LayerMask::getMask({"ground", "Default", "Ignore Raycast"})));
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, math::down, hit, 7.0f));  // max distance
    auto all = Physics::raycastAll({0, 10, 0}, math::down, INFINITY, Physics::AllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(&all[0].collider->gameObject(), hidden);  // nearest first
    EXPECT_EQ(&all[1].collider->gameObject(), crate);
    EXPECT_EQ(&all[2].collider->gameObject(), floor);
    EXPECT_LT(all[0].distance, all[1].distance);
    // The kept-list form: the same hits in place of the list's old content; a miss leaves it empty.
    std::vector<RaycastHit> kept(5);
    EXPECT_EQ(Physics::raycastAll({0, 10, 0}, math::down, kept, INFINITY, Physics::AllLayers), 3u);
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(kept[k].collider, all[k].collider);
        EXPECT_EQ(kept[k].distance, all[k].distance);
    }
    EXPECT_EQ(Physics::raycastAll({0, 10, 0}, math::up, kept), 0u);
    EXPECT_TRUE(kept.empty());
}

// Shapes replaced at every frame (a scale tween) on a body and on a static mesh: each step and query
// sees the new size, and the replaced shapes and mesh data are freed only when nothing uses them.
TEST(PhysicsQuery, CollidersScaledEveryFrameAreHitAtTheirNewSize) {
    engine::testing::Harness h;
    GameObject* ball = makeSphere(h.scene(), "ball", {0, 0, 0}, 0.5f, true);
    ball->getComponent<RigidBody>()->isKinematic = true;
    GameObject* cube = h.scene().createObject("cube");
    cube->transform().setPosition({5, 0, 0});
    cube->addComponent<MeshCollider>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const float s = 1 + 0.25f * static_cast<float>(k);
        ball->transform().setLocalScale(Vector3(s));
        cube->transform().setLocalScale(Vector3(s));
        h.step();
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0, 10, 0}, math::down, hit));
        EXPECT_EQ(&hit.collider->gameObject(), ball);
        EXPECT_NEAR(hit.distance, 10 - 0.5f * s, 1e-3f);
        ASSERT_TRUE(Physics::raycast({5, 10, 0}, math::down, hit));
        EXPECT_EQ(&hit.collider->gameObject(), cube);
        EXPECT_NEAR(hit.distance, 10 - 0.5f * s, 1e-3f);
    }
}

// Hits at the same distance come in the order their colliders were made, for a few hits (sorted in
// place) and for many.
TEST(PhysicsQuery, RaycastAllOrdersEqualDistancesByCreation) {
    for (int count : {3, 24}) {
        SCOPED_TRACE(count);
        engine::testing::Harness h;
        std::vector<GameObject*> boxes;
        // Made far end first, so that the order of creation differs from any order along the ray.
        for (int k = 0; k < count; ++k)
            boxes.push_back(
                makeBox(h.scene(), "box", {0, 2, static_cast<float>(count - 1 - k) * 0.01f}, {1, 1, 1}, false));
        std::vector<RaycastHit> hits;
        ASSERT_EQ(Physics::raycastAll({0, 10, 0.001f}, math::down, hits), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) EXPECT_EQ(&hits[static_cast<std::size_t>(k)].collider->gameObject(), boxes[k]);
    }
}

TEST(PhysicsQuery, RayStartingInsideAColliderMissesIt) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
    };
    const Case cases[] = {
        {"box", [](GameObject& g) { g.addComponent<BoxCollider>()->size = {2, 2, 2}; }},
        {"sphere", [](GameObject& g) { g.addComponent<SphereCollider>()->radius = 1; }},
        {"capsule", [](GameObject& g) { g.addComponent<CapsuleCollider>()->direction = 0; }},
        {"convex mesh",
         [](GameObject& g) {
             auto* m = g.addComponent<MeshCollider>();
             m->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
             m->convex = true;
             g.transform().setLocalScale({2, 2, 2});
         }},
        {"part of a body",
         [](GameObject& g) {
             g.addComponent<BoxCollider>()->size = {2, 2, 2};
             g.addComponent<RigidBody>()->isKinematic = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        GameObject* g = h.scene().createObject("inside");
        c.add(*g);
        GameObject* wall = makeBox(h.scene(), "wall", {5, 0, 0}, {1, 4, 4}, false);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0.3f, 0.1f, 0}, math::right, hit));
        EXPECT_EQ(&hit.collider->gameObject(), wall);
        EXPECT_NEAR(hit.distance, 4.2f, 1e-3f);
        auto all = Physics::raycastAll({0.3f, 0.1f, 0}, math::right);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(&all[0].collider->gameObject(), wall);
        // From outside it is hit on its surface.
        ASSERT_TRUE(Physics::raycast({-5, 0.1f, 0}, math::right, hit));
        EXPECT_EQ(&hit.collider->gameObject(), g);
        EXPECT_NEAR(hit.normal.x, -1, 0.05f);
    }
}

// Rays against convex hulls: a cube's and a sphere's hull, turned and placed, are hit where the shapes
// they wrap are, pushed out by the hull's margin, whether the hull stands alone, is a body's only
// shape, or is a part of a compound body.
TEST(PhysicsQuery, ConvexHullRaysMatchTheShapesTheyWrap) {
    constexpr float margin = 0.005f;
    constexpr float s = 1 + margin;  // the cube's faces and the sphere's radius, scaled by 2
    struct Ray {
        const char* name;
        Vector3 origin, direction;  // in the hull's frame
        float maxDistance;
        float distance;  // negative: a miss
        Vector3 normal;  // in the hull's frame; zero: not compared
    };
    struct Shape {
        const char* name;
        PrimitiveType mesh;
        float tolerance;  // of the hull alone against the wrapped shape
        std::vector<Ray> rays;
    };
    const Vector3 diagonal = glm::normalize(Vector3(1, 1, 1));
    const Vector3 oblique = glm::normalize(Vector3(1, 0.1f, 0));
    const Shape shapes[] = {
        {"cube", PrimitiveType::Cube, 1e-4f,
         {
             {"top face", {0.3f, 5, -0.2f}, math::down, INFINITY, 5 - s, {0, 1, 0}},
             {"side face, slanting", {-5, 0.2f, 0.1f}, oblique, INFINITY, (5 - s) / oblique.x, {-1, 0, 0}},
             {"corner", Vector3(-5), diagonal, INFINITY, (5 - s) * std::sqrt(3.0f), Vector3(0)},
             {"just under the top edge", {-5, s - 0.01f, 0}, math::right, INFINITY, 5 - s, {-1, 0, 0}},
             {"just over the top edge", {-5, s + 1e-3f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"beside", {s + 0.01f, 5, 0}, math::down, INFINITY, -1, Vector3(0)},
             {"from inside", {0.2f, 0.1f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"away from it", {0, 5, 0}, math::up, INFINITY, -1, Vector3(0)},
             {"short of it", {0, 5, 0}, math::down, 5 - s - 0.01f, -1, Vector3(0)},
             {"just reaching it", {0, 5, 0}, math::down, 5 - s + 0.01f, 5 - s, {0, 1, 0}},
         }},
        // Sixteen rings: the facets lie up to 2% inside the sphere.
        {"sphere", PrimitiveType::Sphere, 0.025f,
         {
             {"pole", {0, 5, 0}, math::down, INFINITY, 5 - s, {0, 1, 0}},
             {"slanting", {-5, 0.3f, 0.2f}, math::right, INFINITY, 5 - std::sqrt(s * s - 0.13f),
              glm::normalize(Vector3(-std::sqrt(s * s - 0.13f), 0.3f, 0.2f))},
             {"over it", {-5, s + 0.01f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"from inside", {0.2f, 0.1f, 0}, math::right, INFINITY, -1, Vector3(0)},
         }},
    };
    const Vector3 place(1, 2, 3);
    const Quaternion turn = math::euler(10, 30, 0);
    enum Placing { Alone, BodyShape, CompoundPart };
    for (const Shape& shape : shapes)
        for (Placing placing : {Alone, BodyShape, CompoundPart}) {
            SCOPED_TRACE(std::string(shape.name) + (placing == Alone ? " alone" : placing == BodyShape ? " on a body" : " in a compound"));
            engine::testing::Harness h;
            GameObject* holder = h.scene().createObject("holder");
            holder->transform().setPosition(place);
            holder->transform().setRotation(turn);
            GameObject* g = holder;
            if (placing == CompoundPart) {
                holder->addComponent<RigidBody>()->isKinematic = true;
                makeBox(h.scene(), "other part", place + turn * Vector3(0, 0, 30), {1, 1, 1}, false, &holder->transform());
                g = h.scene().createObject("hull", &holder->transform());
            } else if (placing == BodyShape) {
                holder->addComponent<RigidBody>()->isKinematic = true;
            }
            g->transform().setLocalScale(Vector3(2));
            auto* mc = g->addComponent<MeshCollider>();
            mc->sharedMesh = Mesh::primitive(shape.mesh);
            mc->convex = true;
            h.step();
            const float tolerance = shape.tolerance;
            for (const Ray& r : shape.rays) {
                SCOPED_TRACE(r.name);
                RaycastHit hit;
                const bool found = Physics::raycast(place + turn * r.origin, turn * r.direction, hit, r.maxDistance);
                ASSERT_EQ(found, r.distance >= 0);
                auto all = Physics::raycastAll(place + turn * r.origin, turn * r.direction, r.maxDistance);
                ASSERT_EQ(all.size(), found ? 1u : 0u);
                if (!found) continue;
                EXPECT_EQ(hit.collider, mc);
                EXPECT_EQ(all[0].collider, mc);
                EXPECT_EQ(all[0].distance, hit.distance);
                EXPECT_NEAR(hit.distance, r.distance, tolerance);
                EXPECT_NEAR(glm::length(hit.point - (place + turn * r.origin) - turn * (r.direction * hit.distance)), 0, 1e-4f);
                EXPECT_NEAR(glm::length(hit.normal), 1, 1e-4f);
                if (r.normal != Vector3(0)) {
                    EXPECT_GT(glm::dot(hit.normal, turn * r.normal), 0.97f);
                }
            }
        }
}

// Rays against boxes, spheres and capsules are tested exactly, on the surface their contacts use
// (a box's faces at its size, a sphere's and a capsule's radius), whether the shape stands alone, is a
// body's only shape, a part of a compound body, or one of a compound's many parts (kept in a tree).
TEST(PhysicsQuery, PrimitiveRaysHitTheirSurfaces) {
    struct Ray {
        const char* name;
        Vector3 origin, direction;  // in the shape's frame (a capsule's axis along y)
        float maxDistance;
        float distance;  // negative: a miss
        Vector3 normal;  // in the shape's frame
    };
    struct Shape {
        const char* name;
        std::function<Collider*(GameObject&)> add;
        Quaternion axis;  // turns the rays' frame into the collider's (a capsule along x or z)
        std::vector<Ray> rays;
    };
    const Vector3 oblique = glm::normalize(Vector3(1, 0.1f, 0));
    const std::vector<Ray> capsuleRays = {
        {"side", {-5, 0.7f, 0.1f}, math::right, INFINITY, 5 - std::sqrt(0.25f - 0.01f),
         glm::normalize(Vector3(-std::sqrt(0.25f - 0.01f), 0, 0.1f))},
        {"end", {0, 5, 0}, math::down, INFINITY, 3.5f, {0, 1, 0}},
        {"end, slanting in", {-5, 1.3f, 0}, math::right, INFINITY, 4.6f, {-0.8f, 0.6f, 0}},
        {"over the end", {-5, 1.51f, 0}, math::right, INFINITY, -1, Vector3(0)},
        {"along the axis, inside the radius", {0.3f, -5, 0}, math::up, INFINITY, 5 - 1 - 0.4f, {0.6f, -0.8f, 0}},
        {"along the axis, outside the radius", {0.51f, 5, 0}, math::down, INFINITY, -1, Vector3(0)},
        {"from inside the end", {0, 1.2f, 0}, math::up, INFINITY, -1, Vector3(0)},
        {"short of it", {-5, 0, 0}, math::right, 4.49f, -1, Vector3(0)},
        {"just reaching it", {-5, 0, 0}, math::right, 4.51f, 4.5f, {-1, 0, 0}},
    };
    auto capsule = [](int direction) {
        return [direction](GameObject& g) -> Collider* {
            auto* c = g.addComponent<CapsuleCollider>();
            c->radius = 0.25f;
            c->height = 1.5f;
            c->direction = direction;
            g.transform().setLocalScale(Vector3(2));
            return c;
        };
    };
    const Shape shapes[] = {
        {"box",
         [](GameObject& g) -> Collider* {
             auto* b = g.addComponent<BoxCollider>();
             b->size = {1, 0.5f, 2};
             b->center = {0, 0.25f, 0};
             g.transform().setLocalScale({2, 2, 2});  // half extents 1, 0.5, 2 around (0, 0.5, 0)
             return b;
         },
         math::identity,
         {
             {"top face", {0.3f, 5, -0.2f}, math::down, INFINITY, 4, {0, 1, 0}},
             {"bottom face", {0.3f, -5, 1.9f}, math::up, INFINITY, 5, {0, -1, 0}},
             {"side face, slanting", {-5, 0.2f, 0.1f}, oblique, INFINITY, 4 / oblique.x, {-1, 0, 0}},
             {"end face", {0, 0.5f, 9}, math::back, INFINITY, 7, {0, 0, 1}},
             {"just beside", {1.01f, 5, 0}, math::down, INFINITY, -1, Vector3(0)},
             {"from inside", {0.2f, 0.6f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"away from it", {0, 5, 0}, math::up, INFINITY, -1, Vector3(0)},
             {"short of it", {0, 5, 0}, math::down, 3.99f, -1, Vector3(0)},
             {"just reaching it", {0, 5, 0}, math::down, 4.01f, 4, {0, 1, 0}},
         }},
        {"sphere",
         [](GameObject& g) -> Collider* {
             auto* c = g.addComponent<SphereCollider>();
             c->radius = 0.5f;
             g.transform().setLocalScale(Vector3(2));
             return c;
         },
         math::identity,
         {
             {"pole", {0, 5, 0}, math::down, INFINITY, 4, {0, 1, 0}},
             {"slanting", {-5, 0.3f, 0.2f}, math::right, INFINITY, 5 - std::sqrt(1 - 0.13f),
              glm::normalize(Vector3(-std::sqrt(1 - 0.13f), 0.3f, 0.2f))},
             {"over it", {-5, 1.01f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"from inside", {0.2f, 0.1f, 0}, math::right, INFINITY, -1, Vector3(0)},
             {"behind it", {0, -5, 0}, math::down, INFINITY, -1, Vector3(0)},
         }},
        {"capsule along y", capsule(1), math::identity, capsuleRays},
        {"capsule along x", capsule(0), math::euler(0, 0, -90), capsuleRays},
        {"capsule along z", capsule(2), math::euler(90, 0, 0), capsuleRays},
    };
    const Vector3 place(1, 2, 3);
    const Quaternion turn = math::euler(10, 30, 0);
    enum Placing { Alone, BodyShape, CompoundPart, ManyParts };
    const char* placings[] = {" alone", " on a body", " in a compound", " among many parts"};
    for (const Shape& shape : shapes)
        for (Placing placing : {Alone, BodyShape, CompoundPart, ManyParts}) {
            SCOPED_TRACE(std::string(shape.name) + placings[placing]);
            engine::testing::Harness h;
            GameObject* holder = h.scene().createObject("holder");
            holder->transform().setPosition(place);
            holder->transform().setRotation(turn);
            GameObject* g = holder;
            if (placing != Alone) holder->addComponent<RigidBody>()->isKinematic = true;
            if (placing == CompoundPart || placing == ManyParts) {
                for (int k = 0; k < (placing == ManyParts ? 9 : 1); ++k)
                    makeBox(h.scene(), "other part", place + turn * Vector3(30, 30, 30 + 2 * k), {1, 1, 1}, false,
                            &holder->transform());
                g = h.scene().createObject("part", &holder->transform());
            }
            Collider* collider = shape.add(*g);
            h.step();
            for (const Ray& r : shape.rays) {
                SCOPED_TRACE(r.name);
                const Vector3 origin = place + turn * (shape.axis * r.origin);
                const Vector3 direction = turn * (shape.axis * r.direction);
                RaycastHit hit;
                const bool found = Physics::raycast(origin, direction, hit, r.maxDistance);
                ASSERT_EQ(found, r.distance >= 0);
                auto all = Physics::raycastAll(origin, direction, r.maxDistance);
                ASSERT_EQ(all.size(), found ? 1u : 0u);
                if (!found) continue;
                EXPECT_EQ(hit.collider, collider);
                EXPECT_EQ(all[0].collider, collider);
                EXPECT_EQ(all[0].distance, hit.distance);
                EXPECT_NEAR(hit.distance, r.distance, 1e-4f);
                EXPECT_NEAR(glm::length(hit.point - origin - direction * hit.distance), 0, 1e-4f);
                EXPECT_NEAR(glm::length(hit.normal - turn * (shape.axis * r.normal)), 0, 1e-4f);
                EXPECT_EQ(hit.rigidbody, placing == Alone ? nullptr : holder->getComponent<RigidBody>());
            }
        }
}

// A convex mesh that encloses no volume (a flat quad) is still hit, from both sides; rays that are no
// rays find nothing and leave the hit alone.
TEST(PhysicsQuery, FlatHullsAndRaysThatAreNoRays) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("flat");
    auto* mc = g->addComponent<MeshCollider>();
    mc->sharedMesh = quadMesh();
    mc->convex = true;
    GameObject* cube = h.scene().createObject("cube");
    cube->transform().setPosition({5, 0, 0});
    cube->transform().setLocalScale(Vector3(2));
    auto* cubeHull = cube->addComponent<MeshCollider>();
    cubeHull->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    cubeHull->convex = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0.2f, 5, 0.1f}, math::down, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.y, 0, 0.01f);
    ASSERT_TRUE(Physics::raycast({0.2f, -5, 0.1f}, math::up, hit));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.y, 0, 0.01f);
    EXPECT_FALSE(Physics::raycast({1.2f, 5, 0}, math::down, hit));
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Vector3 origin, direction;
        float maxDistance;
    };
    const Case cases[] = {
        {"zero direction", {5, 5, 0}, Vector3(0), INFINITY},
        {"zero length", {5, 5, 0}, math::down, 0},
        {"negative length", {5, 5, 0}, math::down, -1},
        {"length not a number", {5, 5, 0}, math::down, nan},
        {"origin not a number", {nan, 5, 0}, math::down, INFINITY},
        {"direction not a number", {5, 5, 0}, {0, nan, 0}, INFINITY},
        {"infinite origin", {5, INFINITY, 0}, math::down, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hit.distance = 123;
        EXPECT_FALSE(Physics::raycast(c.origin, c.direction, hit, c.maxDistance));
        EXPECT_EQ(hit.distance, 123);
        EXPECT_TRUE(Physics::raycastAll(c.origin, c.direction, c.maxDistance).empty());
    }
    ASSERT_TRUE(Physics::raycast({5, 5, 0}, math::down, hit));  // the cube the cases aimed at
    EXPECT_EQ(hit.collider, cubeHull);
    EXPECT_NEAR(hit.point.y, 1.005f, 1e-4f);
}

TEST(PhysicsQuery, TriggerRuleOfQueries) {
    struct Case {
        QueryTriggerInteraction rule;
        bool globalHitsTriggers;
        const char* expected;
    };
    const Case cases[] = {
        {QueryTriggerInteraction::UseGlobal, true, "trigger"},
        {QueryTriggerInteraction::UseGlobal, false, "wall"},
        {QueryTriggerInteraction::Ignore, true, "wall"},
        {QueryTriggerInteraction::Collide, false, "trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " " + std::to_string(static_cast<int>(c.rule)));
        engine::testing::Harness h;
        EXPECT_TRUE(Physics::queriesHitTriggers());  // from assets/project.json
        Physics::setQueriesHitTriggers(c.globalHitsTriggers);
        makeBox(h.scene(), "trigger", {2, 0, 0}, {1, 1, 1}, false)->getComponent<Collider>()->isTrigger = true;
        makeBox(h.scene(), "wall", {5, 0, 0}, {1, 1, 1}, false);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0, 0, 0}, math::right, hit, INFINITY, Physics::DefaultRaycastLayers, c.rule));
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        auto found = Physics::overlapBox({3.5f, 0, 0}, {2, 1, 1}, math::identity, Physics::AllLayers, c.rule);
        EXPECT_EQ(found.size(), std::string(c.expected) == "trigger" ? 2u : 1u);
    }
}

TEST(PhysicsQuery, MeshColliderHitsGiveTextureCoordinates) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("quad");
    g->transform().setPosition({0, 1, 0});
    g->transform().setLocalScale({2, 1, 2});
    auto* mc = g->addComponent<MeshCollider>();
    mc->sharedMesh = quadMesh();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({1, 5, -1}, math::down, hit));  // a quarter in from the (-2,-2) corner
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-4f);
    EXPECT_GE(hit.triangleIndex, 0);
    Vector3 b = hit.barycentricCoordinate;
    EXPECT_NEAR(b.x + b.y + b.z, 1, 1e-5f);
    // One-sided: a ray from below passes through.
    EXPECT_FALSE(Physics::raycast({1, -5, -1}, math::up, hit));
    // A mesh changed in place is rebuilt.
    mc->sharedMesh->vertices = {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}};
    mc->sharedMesh->markChanged();
    ASSERT_TRUE(Physics::raycast({1, 5, -1}, math::down, hit));
    EXPECT_NEAR(hit.point.y, 2, 1e-4f);
}

TEST(PhysicsQuery, SphereAndBoxCasts) {
    engine::testing::Harness h;
    GameObject* near = makeBox(h.scene(), "near", {0, 0, 0}, {1, 4, 4}, false);
    near->setLayer(layer("obstacle"));
    GameObject* far = makeBox(h.scene(), "far", {6, 0, 0}, {1, 4, 4}, false);
    far->setLayer(layer("door"));
    RaycastHit hit;
    ASSERT_TRUE(Physics::sphereCast({-5, 0, 0}, 0.5f, math::right, hit));
    EXPECT_EQ(&hit.collider->gameObject(), near);
    EXPECT_NEAR(hit.distance, 4.0f, 0.02f);
    EXPECT_NEAR(hit.point.x, -0.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1, 0.02f);
    EXPECT_FALSE(Physics::sphereCast({-5, 0, 0}, 0.5f, math::right, hit, 3.5f));
    // Overlapping at the start: not reported; the next collider is.
    ASSERT_TRUE(Physics::sphereCast({-0.3f, 0, 0}, 0.5f, math::right, hit));
    EXPECT_EQ(&hit.collider->gameObject(), far);
    ASSERT_TRUE(Physics::boxCast({-5, 0, 0}, {0.5f, 0.5f, 0.5f}, math::right, hit, math::identity, INFINITY,
                                 LayerMask::getMask({"door"})));
    EXPECT_EQ(hit.collider->gameObject().layer(), layer("door"));
    EXPECT_NEAR(hit.distance, 10.0f, 0.02f);
    // Turned 45 degrees the box reaches further ahead: it hits sooner.
    ASSERT_TRUE(Physics::boxCast({-5, 0, 0}, {0.5f, 0.5f, 0.5f}, math::right, hit, math::euler(0, 45, 0)));
    EXPECT_NEAR(hit.distance, 4.5f - 0.7071f, 0.03f);
}

TEST(PhysicsQuery, OverlapsListCollidersInCreationOrder) {
    engine::testing::Harness h;
    GameObject* a = makeSphere(h.scene(), "a", {1, 0, 0}, 0.5f, false);
    GameObject* b = makeBox(h.scene(), "b", {-1, 0, 0}, {1, 1, 1}, true);
    b->getComponent<RigidBody>()->isKinematic = true;
    GameObject* c = makeBox(h.scene(), "c", {0, 1, 0}, {1, 1, 1}, false);
    c->setLayer(layer("enemy"));
    makeBox(h.scene(), "far", {10, 0, 0}, {1, 1, 1}, false);
    auto found = Physics::overlapSphere({0, 0, 0}, 1.0f);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(&found[0]->gameObject(), a);
    EXPECT_EQ(&found[1]->gameObject(), b);
    EXPECT_EQ(&found[2]->gameObject(), c);
    found = Physics::overlapSphere({0, 0, 0}, 1.0f, ~LayerMask::getMask({"enemy"}));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(Physics::checkSphere({10, 0.6f, 0}, 0.2f));
    EXPECT_FALSE(Physics::checkSphere({10, 2, 0}, 0.2f));
}

TEST(PhysicsQuery, BoundsAndClosestPoint) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "b", {1, 0, 0}, {2, 2, 2}, false);
    g->transform().setLocalScale({2, 1, 1});
    auto* col = g->getComponent<Collider>();
    math::Bounds bb = col->bounds();
    EXPECT_NEAR(bb.center.x, 1, 1e-4f);
    EXPECT_NEAR(bb.extents.x, 2, 1e-3f);
    EXPECT_NEAR(bb.extents.y, 1, 1e-3f);
    Vector3 p = col->closestPoint({10, 0, 0});
    EXPECT_NEAR(p.x, 3, 1e-3f);
    EXPECT_NEAR(p.y, 0, 1e-3f);
    EXPECT_EQ(col->closestPoint({1.5f, 0.2f, 0}), Vector3(1.5f, 0.2f, 0));
    RaycastHit hit;
    EXPECT_TRUE(col->raycast({{1, 5, 0}, math::down}, hit, 10));
    EXPECT_NEAR(hit.point.y, 1, 1e-4f);
    EXPECT_FALSE(col->raycast({{1, 5, 0}, math::down}, hit, 3));
}

// Boxes, spheres and capsules answer their nearest point exactly, as Bullet's distance query (kept for
// hulls) measures it: the shape's core grown by its margin, so a box's edges and corners are rounded by
// its margin. Each primitive is checked against a hull twin of the same rounded shape (a hull is grown
// by a margin of 0.005, so the twins have that margin), placed, turned and scaled alike.
TEST(PhysicsQuery, ClosestPointsOfPrimitivesMatchTheDistanceQuery) {
    struct Twin {
        const char* name;
        // Adds the primitive to `g` (posed and scaled) and returns its half size in g's space, core + margin.
        std::function<Vector3(GameObject& g)> primitive;
        Vector3 scale;
        std::vector<Vector3> hullPoints;  // the core, in the twin's unscaled space
    };
    const Twin twins[] = {
        {"box scaled unevenly",
         [](GameObject& g) {
             g.addComponent<BoxCollider>()->size = {2, 0.1f, 1};
             return Vector3(1, 0.05f, 0.5f);
         },
         {1.5f, 0.5f, 2},
         {{-1.495f, -0.02f, -0.995f}, {1.495f, -0.02f, -0.995f}, {-1.495f, 0.02f, -0.995f}, {1.495f, 0.02f, -0.995f},
          {-1.495f, -0.02f, 0.995f}, {1.495f, -0.02f, 0.995f}, {-1.495f, 0.02f, 0.995f}, {1.495f, 0.02f, 0.995f}}},
        {"sphere scaled",
         [](GameObject& g) {
             g.addComponent<SphereCollider>()->radius = 0.0025f;
             return Vector3(0.0025f);
         },
         {2, 1, 1},
         {{0, 0, 0}}},
        {"capsule along z, stretched",
         [](GameObject& g) {
             auto* c = g.addComponent<CapsuleCollider>();
             c->radius = 0.005f;
             c->height = 1;
             c->direction = 2;
             return Vector3(0.005f, 0.005f, 0.5f);
         },
         {1, 1, 2},
         {{0, 0, -0.995f}, {0, 0, 0.995f}}},
    };
    // Points in units of the half size, in the shape's space: off faces, edges and corners, near the
    // surface, on it, inside.
    const Vector3 points[] = {{3, 0, 0},        {0, -4, 0},          {0, 0, 2.5f},        {0.5f, 3, -0.2f},
                              {2, 2, 0},        {-2, 0, 3},          {0, 1.5f, -1.5f},    {2, 2, 2},
                              {-1.2f, 1.3f, -1.1f}, {1.05f, 0.2f, 0.1f}, {1, 0.3f, 0.2f},  {0.2f, 0.1f, -0.3f},
                              {0.1f, -0.05f, 0.1f}, {10, -7, 4}};
    for (const Twin& t : twins) {
        SCOPED_TRACE(t.name);
        engine::testing::Harness h;
        const Vector3 at(1, 2, -3);
        const Quaternion turn = math::euler(20, -35, 50);
        GameObject* prim = h.scene().createObject("prim");
        prim->transform().setPosition(at);
        prim->transform().setRotation(turn);
        prim->transform().setLocalScale(t.scale);
        const Vector3 half = t.primitive(*prim) * t.scale;
        GameObject* twin = h.scene().createObject("twin");
        twin->transform().setPosition(at);
        twin->transform().setRotation(turn);
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = t.hullPoints;
        auto* hull = twin->addComponent<MeshCollider>();
        hull->convex = true;
        hull->sharedMesh = mesh;
        const Collider* a = prim->getComponent<Collider>();
        for (const Vector3& u : points) {
            const Vector3 p = at + turn * (u * half);
            SCOPED_TRACE(::testing::Message() << "point " << u.x << ", " << u.y << ", " << u.z);
            const Vector3 exact = a->closestPoint(p), gjk = hull->closestPoint(p);
            EXPECT_NEAR(glm::distance(exact, gjk), 0, 2e-4f) << exact.x << " " << exact.y << " " << exact.z << " / "
                                                             << gjk.x << " " << gjk.y << " " << gjk.z;
            if (gjk == p) EXPECT_EQ(exact, p) << "inside: the point itself";
        }
        // The centre lies on the capsule twin's flat core, where the distance query cannot answer.
        EXPECT_EQ(a->closestPoint(at), at);
    }
}

// Known answers for shapes with margins larger than a hull's: a box of half size 1 (margin 0.04), turned,
// as a body's part off its centre, a sphere and a capsule off their centres.
TEST(PhysicsQuery, ClosestPointsOfPrimitivesOnBodiesAndOffCentre) {
    engine::testing::Harness h;
    GameObject* holder = h.scene().createObject("holder");
    holder->transform().setPosition({0, 10, 0});
    holder->transform().setRotation(math::euler(0, 90, 0));  // local x is world -z, local z is world x
    holder->addComponent<RigidBody>()->isKinematic = true;
    GameObject* part = h.scene().createObject("part", &holder->transform());
    part->transform().setLocalPosition({1, 0, 0});
    auto* box = part->addComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->center = {0, 1, 0};
    GameObject* ball = h.scene().createObject("ball");
    ball->transform().setPosition({-10, 0, 0});
    auto* sphere = ball->addComponent<SphereCollider>();
    sphere->radius = 0.5f;
    sphere->center = {0, 0, 1};
    GameObject* pill = h.scene().createObject("pill");
    pill->transform().setPosition({10, 0, 0});
    pill->transform().setLocalScale({2, 2, 2});
    auto* capsule = pill->addComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;
    capsule->direction = 0;
    h.step();
    const float k = 0.96f + 0.04f / std::sqrt(2.0f);  // a rounded edge at 45 degrees
    struct Case {
        const Collider* c;
        Vector3 p, expected;
    };
    const Case cases[] = {
        {box, {0, 11, -5}, {0, 11, -2}},            // off the face at local +x
        {box, {0, 15, -1}, {0, 12, -1}},            // above the top face
        {box, {0, 14, -4}, {0, 11 + k, -1 - k}},    // off the top edge
        {box, {0, 11.5f, -1.5f}, {0, 11.5f, -1.5f}}, // inside
        {box, {0, 11.98f, -1}, {0, 11.98f, -1}},    // inside the margin's shell
        {sphere, {-10, 0, 4}, {-10, 0, 1.5f}},
        {sphere, {-10, 0.1f, 1.2f}, {-10, 0.1f, 1.2f}},
        {capsule, {10, 5, 0}, {10, 1, 0}},          // off the side (radius 1 once scaled)
        {capsule, {20, 0, 0}, {13, 0, 0}},          // off the end (3 high, scaled to 6)
        {capsule, {14, 2, 0}, {12 + std::sqrt(0.5f), std::sqrt(0.5f), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.c->gameObject().name() << " at " << c.p.x << ", " << c.p.y << ", " << c.p.z);
        const Vector3 q = c.c->closestPoint(c.p);
        EXPECT_NEAR(q.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-4f);
    }
}

// Rays between steps find nested bodies where their transforms are now, whichever transform of the chain
// moved: queries recompute a body's pose from the body above it and check only the transforms between.
TEST(PhysicsQuery, RaysFollowNestedBodiesMovedBetweenQueries) {
    struct Case {
        const char* moved;  // the object whose transform moves 2 along x
    };
    for (Case c : {Case{"root"}, Case{"parent"}, Case{"between"}, Case{"child"}, Case{"part"}}) {
        engine::testing::Harness h;
        // root (no body) > parent (kinematic body) > between (no body) > child (kinematic body) > part (box)
        GameObject* root = h.scene().createObject("root");
        GameObject* parent = h.scene().createObject("parent", &root->transform());
        parent->addComponent<RigidBody>()->isKinematic = true;
        GameObject* between = h.scene().createObject("between", &parent->transform());
        GameObject* child = h.scene().createObject("child", &between->transform());
        child->transform().setLocalPosition({0, 1, 0});
        child->addComponent<RigidBody>()->isKinematic = true;
        makeBox(h.scene(), "part", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, false, &child->transform());
        h.step();
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0, 5, 0}, math::down, hit)) << c.moved;
        EXPECT_EQ(hit.collider->gameObject().name(), "part");
        GameObject* g = h.scene().find(c.moved);
        ASSERT_NE(g, nullptr) << c.moved;
        g->transform().setLocalPosition(g->transform().localPosition() + Vector3(2, 0, 0));
        EXPECT_FALSE(Physics::raycast({0, 5, 0}, math::down, hit)) << c.moved << ": the old place is empty";
        ASSERT_TRUE(Physics::raycast({2, 5, 0}, math::down, hit)) << c.moved;
        EXPECT_NEAR(hit.point.y, 1.25f, 1e-3f) << c.moved;
        // Back again, with no step in between: found at the first place.
        g->transform().setLocalPosition(g->transform().localPosition() - Vector3(2, 0, 0));
        EXPECT_TRUE(Physics::raycast({0, 5, 0}, math::down, hit)) << c.moved;
        EXPECT_FALSE(Physics::raycast({2, 5, 0}, math::down, hit)) << c.moved;
    }
}

// Every kind of change a query must follow at once, made between two queries with no step between:
// the second query finds the collider where and as it is now, and no longer where or as it was.
TEST(PhysicsQuery, QueriesSeeChangesMadeSinceTheLastQuery) {
    struct Case {
        const char* name;
        // Builds the scene; the collider "box" starts as a 1 x 1 x 1 box at x = 0.
        std::function<void(Scene&)> build;
        // Changes it so that a ray down at x = 4 hits its top at `top`, and one at x = 0 misses it.
        std::function<void(Scene&)> change;
        float top;
        bool writesSettings = false;  // writes a collider's settings (read by a query run once it ends)
    };
    auto plain = [](Scene& s) { makeBox(s, "box", {0, 0, 0}, {1, 1, 1}, false); };
    auto underHolder = [](Scene& s) {
        GameObject* holder = s.createObject("holder");
        GameObject* mid = s.createObject("mid", &holder->transform());
        makeBox(s, "box", {0, 0, 0}, {1, 1, 1}, false, &mid->transform());
    };
    auto onBody = [](Scene& s) {
        GameObject* holder = s.createObject("holder");
        holder->addComponent<RigidBody>()->isKinematic = true;
        makeBox(s, "box", {0, 0, 0}, {1, 1, 1}, false, &holder->transform());
    };
    // A kinematic body without colliders (as an animated bone is) above the box's own body, or beside
    // a static box.
    auto belowBareBody = [](Scene& s) {
        GameObject* bone = s.createObject("bone");
        bone->addComponent<RigidBody>()->isKinematic = true;
        GameObject* holder = s.createObject("holder", &bone->transform());
        holder->addComponent<RigidBody>()->isKinematic = true;
        makeBox(s, "box", {0, 0, 0}, {1, 1, 1}, false, &holder->transform());
    };
    auto besideBareBody = [](Scene& s) {
        s.createObject("bone")->addComponent<RigidBody>()->isKinematic = true;
        makeBox(s, "box", {0, 0, 0}, {1, 1, 1}, false);
    };
    auto find = [](Scene& s, const char* name) { return s.find(name); };
    // A ray and a sphere overlap that can only find ground (there is none).
    auto otherLayers = [] {
        RaycastHit hit;
        EXPECT_FALSE(Physics::raycast({4, 5, 0}, math::down, hit, INFINITY, LayerMask::getMask({"ground"})));
        EXPECT_TRUE(Physics::overlapSphere({4, 0, 0}, 0.1f, LayerMask::getMask({"ground"})).empty());
    };
    const Case cases[] = {
        {"static collider moved", plain, [&](Scene& s) { find(s, "box")->transform().setPosition({4, 0, 0}); }, 0.5f},
        {"grandparent of a static collider moved", underHolder,
         [&](Scene& s) { find(s, "holder")->transform().setPosition({4, 0, 0}); }, 0.5f},
        {"grandparent scaled", underHolder,
         [&](Scene& s) {
             Transform& t = find(s, "holder")->transform();
             t.setLocalScale({2, 2, 2});
             t.setPosition({4, 0, 0});
         },
         1.0f},
        {"static collider moved under a moved parent", plain,
         [&](Scene& s) {
             GameObject* p = s.createObject("p");
             p->transform().setPosition({4, 1, 0});
             find(s, "box")->transform().setParent(&p->transform(), false);
         },
         1.5f},
        {"body moved by its transform", onBody,
         [&](Scene& s) { find(s, "holder")->transform().setPosition({4, 0, 0}); }, 0.5f},
        {"part of a body moved within it", onBody,
         [&](Scene& s) { find(s, "box")->transform().setLocalPosition({4, 0, 0}); }, 0.5f},
        {"body teleported", onBody,
         [&](Scene& s) { find(s, "holder")->getComponent<RigidBody>()->setPosition({4, 0, 0}); }, 0.5f},
        {"body added, then its object moved", plain,
         [&](Scene& s) {
             GameObject* g = find(s, "box");
             g->addComponent<RigidBody>()->isKinematic = true;
             g->transform().setPosition({4, 0, 0});
         },
         0.5f},
        {"body removed from a moved holder", onBody,
         [&](Scene& s) {
             GameObject* holder = find(s, "holder");
             holder->transform().setPosition({4, 0, 0});
             s.destroyComponent(holder->getComponent<RigidBody>(), true);
         },
         0.5f},
        {"part moved over to another body", onBody,
         [&](Scene& s) {
             GameObject* other = s.createObject("other");
             other->transform().setPosition({4, 0, 0});
             other->addComponent<RigidBody>()->isKinematic = true;
             find(s, "box")->transform().setParent(&other->transform(), false);
         },
         0.5f},
        {"size grown and centre moved", plain,
         [&](Scene& s) {
             auto* box = find(s, "box")->getComponent<BoxCollider>();
             box->size = {1, 3, 1};
             box->center = {4, 0, 0};
         },
         1.5f, true},
        {"centre of a part moved", onBody,
         [&](Scene& s) { find(s, "box")->getComponent<BoxCollider>()->center = {4, 0, 0}; }, 0.5f, true},
        // Queries that cannot hit a moved body leave it where it was in Bullet: whatever can see it
        // afterwards sees it where it is.
        {"body moved, then a query for other layers", onBody,
         [&](Scene& s) {
             find(s, "holder")->transform().setPosition({4, 0, 0});
             otherLayers();
         },
         0.5f},
        {"body moved twice with a query for other layers between", onBody,
         [&](Scene& s) {
             find(s, "holder")->transform().setPosition({2, 0, 0});
             otherLayers();
             find(s, "holder")->transform().setPosition({4, 0, 0});
             otherLayers();
         },
         0.5f},
        {"body moved past a query for other layers, then put on a queried one", onBody,
         [&](Scene& s) {
             find(s, "holder")->transform().setPosition({4, 0, 0});
             RaycastHit hit;
             EXPECT_FALSE(Physics::raycast({4, 5, 0}, math::down, hit, INFINITY, LayerMask::getMask({"enemy"})));
             find(s, "box")->setLayer(layer("enemy"));
             EXPECT_TRUE(Physics::raycast({4, 5, 0}, math::down, hit, INFINITY, LayerMask::getMask({"enemy"})));
         },
         0.5f},
        {"body moved past a query for other layers, then its bounds and pose read and turned", onBody,
         [&](Scene& s) {
             find(s, "holder")->transform().setPosition({4, 0, 0});
             otherLayers();
             EXPECT_NEAR(find(s, "box")->getComponent<Collider>()->bounds().center.x, 4, 1e-3f);
             auto* rb = find(s, "holder")->getComponent<RigidBody>();
             EXPECT_NEAR(rb->position().x, 4, 1e-5f);
             rb->setRotation(math::euler(0, 90, 0));
             EXPECT_NEAR(find(s, "holder")->transform().position().x, 4, 1e-5f);
         },
         0.5f},
        {"body moved past a query for other layers, then removed", onBody,
         [&](Scene& s) {
             GameObject* holder = find(s, "holder");
             holder->transform().setPosition({4, 0, 0});
             otherLayers();
             s.destroyComponent(holder->getComponent<RigidBody>(), true);
         },
         0.5f},
        {"body moved past a query for other layers, then a ray at this collider only", onBody,
         [&](Scene& s) {
             find(s, "holder")->transform().setPosition({4, 0, 0});
             otherLayers();
             RaycastHit hit;
             EXPECT_TRUE(find(s, "box")->getComponent<Collider>()->raycast({{4, 5, 0}, math::down}, hit, 10));
         },
         0.5f},
        {"size grown and centre moved past a query for other layers", plain,
         [&](Scene& s) {
             auto* box = find(s, "box")->getComponent<BoxCollider>();
             box->size = {1, 3, 1};
             box->center = {4, 0, 0};
             otherLayers();
         },
         1.5f, true},
        {"centre of a part moved past a query for other layers", onBody,
         [&](Scene& s) {
             find(s, "box")->getComponent<BoxCollider>()->center = {4, 0, 0};
             otherLayers();
         },
         0.5f, true},
        // No query finds a body without colliders: queries leave it whole, a flush that needs it
        // works its pose out.
        {"body without colliders above a body moved past queries", belowBareBody,
         [&](Scene& s) {
             find(s, "bone")->transform().setPosition({2, 0, 0});
             otherLayers();
             find(s, "bone")->transform().setPosition({4, 0, 0});
             otherLayers();
         },
         0.5f},
        {"body without colliders moved past a query, then given the collider", besideBareBody,
         [&](Scene& s) {
             find(s, "bone")->transform().setPosition({4, 0, 0});
             otherLayers();
             find(s, "box")->transform().setParent(&find(s, "bone")->transform(), false);
         },
         0.5f},
        {"body without colliders moved past a query, then its pose read", besideBareBody,
         [&](Scene& s) {
             find(s, "bone")->transform().setPosition({4, 0, 0});
             otherLayers();
             EXPECT_NEAR(find(s, "bone")->getComponent<RigidBody>()->position().x, 4, 1e-5f);
             find(s, "box")->transform().setPosition({4, 0, 0});
         },
         0.5f},
        {"body left without its collider, moved, and given it back", onBody,
         [&](Scene& s) {
             auto* box = find(s, "box")->getComponent<BoxCollider>();
             box->setEnabled(false);
             otherLayers();
             find(s, "holder")->transform().setPosition({4, 0, 0});
             otherLayers();
             box->setEnabled(true);
         },
         0.5f},
        {"replaced by a sphere elsewhere", plain,
         [&](Scene& s) {
             GameObject* g = find(s, "box");
             s.destroyComponent(g->getComponent<BoxCollider>(), true);
             g->addComponent<SphereCollider>()->center = {4, 0, 0};
         },
         0.5f},
    };
    // Each change also comes between queries of a query run (which stays open over the step after);
    // settings written inside a run are read once it ends.
    for (bool inRun : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(inRun ? "inside a query run" : "without a query run");
        engine::testing::Harness h;
        c.build(h.scene());
        h.step();
        std::optional<PhysicsWorld::QueryRun> run;
        if (inRun) run.emplace(Physics::world());
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0, 5, 0}, math::down, hit));
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
        EXPECT_FALSE(Physics::raycast({4, 5, 0}, math::down, hit));
        c.change(h.scene());
        if (c.writesSettings) run.reset();
        ASSERT_TRUE(Physics::raycast({4, 5, 0}, math::down, hit));
        EXPECT_NEAR(hit.point.y, c.top, 2e-3f);
        EXPECT_FALSE(Physics::raycast({0, 5, 0}, math::down, hit)) << "the old place is empty";
        EXPECT_EQ(Physics::overlapSphere({4, c.top - 0.2f, 0}, 0.1f).size(), 1u);
        EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, 0.1f).empty());
        // And a step later it is still there (the step's own pass agrees with the queries').
        h.step();
        ASSERT_TRUE(Physics::raycast({4, 5, 0}, math::down, hit));
        EXPECT_NEAR(hit.point.y, c.top, 2e-3f);
    }
}

// Queries inside a query run, nested or not, answer as the same queries without one, whatever their
// filters, in a scene with static colliders, triggers, layers, resting and falling bodies and a
// kinematic body moved before the run (left where it was by a query that cannot find it).
TEST(PhysicsQuery, QueriesInsideARunAnswerAsWithoutOne) {
    engine::testing::Harness h;
    Scene& s = h.scene();
    makeFloor(s);
    makeBox(s, "crate", {0, 0.5f, 0}, {1, 1, 1}, true);
    makeSphere(s, "ball", {2, 3, 0}, 0.5f, true);
    GameObject* zone = makeBox(s, "zone", {-2, 1, 0}, {2, 2, 2}, false);
    zone->getComponent<Collider>()->isTrigger = true;
    GameObject* enemy = makeBox(s, "enemy", {0, 1, 3}, {1, 2, 1}, false);
    enemy->setLayer(layer("enemy"));
    GameObject* arm = makeBox(s, "arm", {3, 1, 3}, {0.5f, 2, 0.5f}, true);
    arm->getComponent<RigidBody>()->isKinematic = true;
    arm->setLayer(layer("enemy"));
    h.step(3);
    // Narrow filters first: a later, wider one must not take the narrow one's sync for its own.
    const std::uint32_t masks[] = {LayerMask::getMask({"ground"}), LayerMask::getMask({"enemy"}),
                                   Physics::DefaultRaycastLayers, Physics::AllLayers};
    const QueryTriggerInteraction rules[] = {QueryTriggerInteraction::Collide, QueryTriggerInteraction::Ignore};
    std::vector<Collider*> found;
    Vector3 armAt(0);
    // Every query once, each answer written out; `inner` opens a nested run for the second half.
    auto ask = [&](bool inner) {
        std::string out;
        std::optional<PhysicsWorld::QueryRun> nested;
        int n = 0;
        for (std::uint32_t mask : masks)
            for (QueryTriggerInteraction rule : rules) {
                if (inner && ++n == 5) nested.emplace(Physics::world());
                for (float x = -3; x <= 4; x += 1) {
                    Physics::overlapSphere({x, 1, 0.5f * x}, 0.8f, found, mask, rule);
                    for (Collider* c : found) out += c->gameObject().name() + " ";
                    RaycastHit hit;
                    if (Physics::raycast({x, 6, 0.5f * x}, math::down, hit, INFINITY, mask, rule))
                        out += hit.collider->gameObject().name() + "@" + std::to_string(hit.point.y) + " ";
                    if (Physics::sphereCast({x, 6, 3}, 0.3f, math::down, hit, INFINITY, mask, rule))
                        out += "cast " + hit.collider->gameObject().name() + "@" + std::to_string(hit.distance) + " ";
                    out += "| ";
                }
                Physics::overlapSphere(armAt, 0.2f, found, mask, rule);
                for (Collider* c : found) out += c->gameObject().name() + " ";
                RaycastHit hit;
                if (Physics::raycast(armAt + Vector3(0, 5, 0), math::down, hit, INFINITY, mask, rule))
                    out += hit.collider->gameObject().name() + "@" + std::to_string(hit.point.y) + " ";
                out += "\n";
            }
        RaycastHit hit;
        if (arm->getComponent<Collider>()->raycast({armAt + Vector3(0, 5, 0), math::down}, hit, 10))
            out += "arm@" + std::to_string(hit.point.y);
        return out;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The arm is seen away, then moved to its place, and a query that cannot find it leaves it
        // away in Bullet.
        armAt = {3, 1.5f + 0.5f * round, 3 + round};
        auto place = [&] {
            arm->transform().setPosition({20, 1, 20});
            EXPECT_TRUE(Physics::raycast({20, 6, 20}, math::down, 10));
            arm->transform().setPosition(armAt);
            EXPECT_FALSE(Physics::raycast({9, 6, 0}, math::down, 10, LayerMask::getMask({"ground"})));
        };
        place();
        const std::string plain = ask(false);
        EXPECT_NE(plain.find("arm@"), std::string::npos);
        place();
        {
            PhysicsWorld::QueryRun run(Physics::world());
            EXPECT_EQ(ask(false), plain);
            place();
            EXPECT_EQ(ask(true), plain);
        }
        place();
        EXPECT_EQ(ask(false), plain);
        h.step();
    }
}

// Runs of a world destroyed first forget it, and a run without a world does nothing.
TEST(PhysicsQuery, QueryRunsOutlivingTheirWorld) {
    engine::testing::Harness h;
    PhysicsWorld::QueryRun none(nullptr);
    auto other = std::make_unique<Scene>();
    makeBox(*other, "b", {0, 0, 0}, {1, 1, 1}, false);
    PhysicsWorld& w = other->system<PhysicsWorld>();
    PhysicsWorld::QueryRun outer(&w);
    RaycastHit hit;
    {
        PhysicsWorld::QueryRun inner(&w);
        EXPECT_TRUE(w.raycast({0, 5, 0}, math::down, hit));
    }
    PhysicsWorld::QueryRun later(&w);
    EXPECT_TRUE(w.raycast({0, 5, 0}, math::down, hit));
    other.reset();
}

// A trigger switched on between two queries is skipped by a query that ignores triggers, and one
// switched off again is hit; a collider whose object is switched off is not found until it is back.
TEST(PhysicsQuery, QueriesFollowTriggerAndActiveSwitchesBetweenQueries) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "box", {0, 0, 0}, {1, 1, 1}, false);
    auto* box = g->getComponent<BoxCollider>();
    RaycastHit hit;
    const auto ray = [&] {
        return Physics::raycast({0, 5, 0}, math::down, hit, INFINITY, Physics::DefaultRaycastLayers,
                                QueryTriggerInteraction::Ignore);
    };
    ASSERT_TRUE(ray());
    box->isTrigger = true;
    EXPECT_FALSE(ray());
    box->isTrigger = false;
    EXPECT_TRUE(ray());
    g->setActive(false);
    EXPECT_FALSE(ray());
    g->setActive(true);
    EXPECT_TRUE(ray());
}

// Two worlds (two scenes) share the transforms' change log: changes in one scene, read by its world,
// are not lost for the other, and neither world is moved by the other scene's changes.
TEST(PhysicsQuery, TwoWorldsEachFollowTheirOwnScene) {
    engine::testing::Harness h;
    Scene other;
    GameObject* a = makeBox(h.scene(), "a", {0, 0, 0}, {1, 1, 1}, false);
    GameObject* b = makeBox(other, "b", {0, 0, 0}, {1, 1, 1}, false);
    PhysicsWorld& wa = h.scene().system<PhysicsWorld>();
    PhysicsWorld& wb = other.system<PhysicsWorld>();
    RaycastHit hit;
    ASSERT_TRUE(wa.raycast({0, 5, 0}, math::down, hit));
    ASSERT_TRUE(wb.raycast({0, 5, 0}, math::down, hit));
    a->transform().setPosition({4, 0, 0});
    b->transform().setPosition({-4, 0, 0});
    EXPECT_TRUE(wa.raycast({4, 5, 0}, math::down, hit));
    EXPECT_FALSE(wa.raycast({-4, 5, 0}, math::down, hit));
    a->transform().setPosition({8, 0, 0});
    EXPECT_TRUE(wb.raycast({-4, 5, 0}, math::down, hit)) << "b's move was read by the other world first";
    EXPECT_FALSE(wb.raycast({0, 5, 0}, math::down, hit));
    EXPECT_TRUE(wa.raycast({8, 5, 0}, math::down, hit));
    EXPECT_FALSE(wa.raycast({4, 5, 0}, math::down, hit));
}

// Hulls and triangle trees made again from the same points are taken from the ones already made; a
// mesh whose points changed, told or not, gets shapes of its own.
TEST(PhysicsQuery, MeshShapesMadeAgainFromTheSamePointsAreTheSame) {
    for (bool convex : {true, false}) {
        SCOPED_TRACE(convex ? "hull" : "triangle mesh");
        engine::testing::Harness h;
        const auto cube = Mesh::primitive(PrimitiveType::Cube);
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = cube->vertices;
        mesh->setTriangles(cube->triangles());
        auto place = [&](float x) {
            GameObject* g = h.scene().createObject("mesh");
            g->transform().setPosition({x, 0, 0});
            auto* mc = g->addComponent<MeshCollider>();
            mc->sharedMesh = mesh;
            mc->convex = convex;
            h.step();
            return g;
        };
        auto drop = [](float x) {
            RaycastHit hit;
            return Physics::raycast({x, 5, 0.1f}, math::down, hit) ? hit.distance : -1.0f;
        };
        GameObject* a = place(0);
        const float first = drop(0);
        ASSERT_GT(first, 0);
        GameObject* b = place(10);
        EXPECT_EQ(drop(10), first);
        EXPECT_EQ(drop(0), first);
        destroy(a);
        destroy(b);
        h.step();
        for (Vector3& v : mesh->vertices) v *= 2;  // not told: the points decide
        place(20);
        EXPECT_NEAR(drop(20), first - 0.5f, 1e-4f);
        for (Vector3& v : mesh->vertices) v *= 0.5f;
        mesh->markChanged();
        place(30);
        EXPECT_EQ(drop(30), first);
    }
}
