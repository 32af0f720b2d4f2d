#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "physics_support.h"
#include "platform/packages/ParticleRope.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/testing/Harness.h"

using namespace engine;

// A rope pinned at its top keeps its length under gravity, hangs straight down and shows on its line.
TEST(ParticleRope, PinnedRopeKeepsItsLength) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({0, 5, 0});
    g->addComponent<LineRenderer>();
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 40;
    rope->length = 4;
    rope->direction = {1, 0, 0};  // starts sideways, swings down
    rope->rebuild();
    ASSERT_EQ(rope->particleCount(), 41);
    EXPECT_NEAR(rope->restLength(), 4, 1e-4);
    h.stepSeconds(6);
    EXPECT_NEAR(rope->currentLength(), 4, 4 * 0.02);
    EXPECT_NEAR(rope->particlePosition(0).y, 5, 1e-5);
    Vector3 end = rope->particlePosition(40);
    EXPECT_LT(end.y, 5 - 3.5f);
    EXPECT_NEAR(end.x, 0, 0.5f);
    auto* line = g->getComponent<LineRenderer>();
    ASSERT_EQ(line->positionCount(), 41);
    EXPECT_EQ(line->getPosition(40), end);
    EXPECT_EQ(rope->particlePosition(99), g->transform().position());

    // The pinned start follows its object; an anchored end follows its anchor.
    GameObject* hook = h.scene().createObject("hook");
    hook->transform().setPosition({3, 5, 0});
    rope->endAnchor = Ref<Transform>(&hook->transform());
    rope->length = 3;
    rope->rebuild();
    g->transform().setPosition({0, 6, 0});
    h.step(30);
    EXPECT_NEAR(glm::distance(rope->particlePosition(0), Vector3(0, 6, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(rope->particlePosition(40), Vector3(3, 5, 0)), 0, 1e-4);
}

// A free rope dropped onto a box comes to rest on its top and keeps its length.
TEST(ParticleRope, RestsOnABox) {
    engine::testing::Harness h;
    physics_test::makeFloor(h.scene());
    physics_test::makeBox(h.scene(), "crate", {0, 0.5f, 0}, {2, 1, 2}, false);
    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({-0.8f, 1.5f, 0});
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 20;
    rope->length = 1.6f;
    rope->direction = {1, 0, 0};
    rope->pinStart = false;
    rope->rebuild();
    h.stepSeconds(3);
    for (int k = 0; k < rope->particleCount(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rope->particlePosition(k).y, 1 + rope->particleRadius, 0.03f);
    }
    EXPECT_NEAR(rope->currentLength(), 1.6f, 1.6f * 0.02f);
    EXPECT_GT(rope->solver().contactCount(), 15);
    ASSERT_FALSE(rope->solver().contacts().empty());
    EXPECT_EQ(rope->solver().contacts()[0].collider->gameObject().name(), "crate");
    EXPECT_NEAR(rope->solver().contacts()[0].normal.y, 1, 1e-3);
    Vector3 before = rope->particlePosition(10);
    h.step(30);
    EXPECT_LT(glm::distance(rope->particlePosition(10), before), 0.01f);
}

// The cloth: a grid whose pinned particles follow their target, the rest hanging below; its mesh
// follows the particles and has an inside face for each outside one.
TEST(ParticleCloth, PinsHoldTheSheet) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("cloth");
    g->transform().setPosition({0, 3, 0});
    GameObject* anchor = h.scene().createObject("anchor");
    anchor->transform().setPosition({0, 3, 0});
    auto* cloth = g->addComponent<ParticleCloth>();
    cloth->resolution = 8;
    cloth->width = 2;
    cloth->length = 2;
    cloth->rebuild();
    ASSERT_EQ(cloth->particleCount(), 81);
    cloth->pin(0, &anchor->transform());
    cloth->pin(8, &anchor->transform());
    Vector3 pin0 = cloth->particlePosition(0);
    h.stepSeconds(3);
    EXPECT_NEAR(glm::distance(cloth->particlePosition(0), pin0), 0, 1e-4);
    EXPECT_LT(cloth->particlePosition(80).y, 3 - 1.5f);  // the far edge hangs down
    anchor->transform().setPosition({1, 3, 0});
    h.step(2);
    EXPECT_NEAR(glm::distance(cloth->particlePosition(0), pin0 + Vector3(1, 0, 0)), 0, 1e-4);
    cloth->unpin(8);
    h.stepSeconds(1.5f);
    EXPECT_LT(cloth->particlePosition(8).y, 2.5f);

    auto mesh = g->getComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(mesh, cloth->mesh());
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->triangles(0).size(), mesh->triangles(1).size());
    EXPECT_NEAR(glm::distance(g->transform().transformPoint(mesh->vertices[80]), cloth->particlePosition(80)), 0, 1e-4);

    // A mesh edited from outside (a triangle past its vertices, then no sub-meshes) is still written.
    mesh->subMeshes[0].insert(mesh->subMeshes[0].end(), {0, 1, 100000});
    h.step(1);
    mesh->subMeshes.clear();
    h.step(1);
    EXPECT_NEAR(glm::distance(g->transform().transformPoint(mesh->vertices[80]), cloth->particlePosition(80)), 0, 1e-4);
}

// The solver projects its constraints in list order (then its tethers) however it packs them: a set
// built to mix every case the packing meets — runs of independent constraints, neighbours sharing a
// moving particle, constraints sharing a pinned one, both ends pinned, no stiffness, tethers that
// cannot act — ends where a plain projection of each in turn ends.
TEST(ParticleSolver, PackedProjectionFollowsTheListOrder) {
    struct P {
        Vector3 x, prev;
        float w;
    };
    std::vector<P> ref;
    ParticleSolver s;
    s.collide = false;
    s.iterations = 7;
    std::uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    for (int i = 0; i < 40; ++i) {
        Vector3 p{rnd() * 4 - 2, rnd() * 4, rnd() * 4 - 2};
        s.addParticle(p);
        ref.push_back({p, p, 1});
    }
    for (int k : {0, 5, 17, 18}) s.setPinned(k, true), ref[k].w = 0;
    std::vector<ParticleSolver::Constraint> cs;
    for (int i = 0; i + 1 < 40; i += 2) cs.push_back({i, i + 1, -1, 1});        // independent run
    for (int i = 0; i + 1 < 40; ++i) cs.push_back({i, i + 1, -1, 0.7f});        // a chain
    for (int i = 1; i < 40; i += 3) cs.push_back({5, i, -1, 0.5f});             // around a pinned one
    cs.push_back({17, 18, -1, 1});                                               // both pinned
    cs.push_back({2, 9, -1, 0});                                                 // no stiffness
    for (int i = 0; i < 60; ++i) cs.push_back({static_cast<int>(rnd() * 40), static_cast<int>(rnd() * 40), -1, rnd()});
    for (auto& c : cs) {
        if (c.a == c.b) continue;
        float rest = glm::distance(ref[c.a].x, ref[c.b].x) * (0.6f + 0.5f * rnd());
        s.addConstraint(c.a, c.b, c.stiffness, rest);
    }
    for (int i = 1; i < 40; ++i) s.addTether(i, i % 2 ? 0 : 6, 1.5f);  // toward pinned 0; toward free 6 never acts
    ASSERT_EQ(s.constraints().size(), cs.size() - std::count_if(cs.begin(), cs.end(), [](auto& c) { return c.a == c.b; }));

    const float dt = 0.02f, keep = 1 - s.damping;
    for (int step = 0; step < 40; ++step) {
        s.step(dt);
        for (P& p : ref) {
            if (p.w <= 0) {
                p.prev = p.x;
                continue;
            }
            Vector3 v = (p.x - p.prev) * keep;
            p.prev = p.x;
            p.x += v + s.gravity * (dt * dt);
        }
        // Each projection in turn: both ends move along d by (|d| - rest) / |d| times their share of
        // the stiffness; a tether pulls its particle back only when stretched past its length.
        auto project = [](P& a, P& b, float rest, float shareA, float shareB, bool oneWay) {
            Vector3 d = b.x - a.x;
            float len = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
            if (!(len >= 1e-9f)) return;
            float f = (len - rest) / len;
            if (oneWay && !(f > 0)) return;
            a.x += d * (f * shareA);
            b.x -= d * (f * shareB);
        };
        for (int it = 0; it < s.iterations; ++it) {
            for (const auto& c : s.constraints()) {
                P& a = ref[c.a];
                P& b = ref[c.b];
                float w = a.w + b.w;
                if (w > 0) project(a, b, c.rest, c.stiffness * a.w / w, c.stiffness * b.w / w, false);
            }
            for (const auto& t : s.tethers())
                if (ref[t.particle].w > 0 && ref[t.anchor].w <= 0)
                    project(ref[t.anchor], ref[t.particle], t.maxDistance, 0, 1, true);
        }
    }
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(glm::distance(s.particles()[i].position, ref[i].x), 0, 1e-5f);
    }
    for (int k : {0, 5, 17, 18}) EXPECT_EQ(s.particles()[k].position, s.particles()[k].previous);

    // Pinning a particle after a step is seen by the next one: it stays where it is.
    s.setPinned(3, true);
    Vector3 held = s.particles()[3].position;
    s.step(dt);
    EXPECT_EQ(s.particles()[3].position, held);

    // A copy steps its own particles, not the ones it was copied from.
    ParticleSolver copy = s;
    Vector3 before = s.particles()[10].position;
    copy.step(dt);
    EXPECT_EQ(s.particles()[10].position, before);
    EXPECT_NE(copy.particles()[10].position, before);
}

// Collisions are looked up for groups of neighbouring particles at once; every particle still meets
// what it touches: a long rope laid over two boxes far apart, and a cloth falling on a small ball
// under its middle, rest on them, and a trigger in the way is passed through.
TEST(ParticleSolver, EveryParticleMeetsTheCollidersItTouches) {
    engine::testing::Harness h;
    physics_test::makeBox(h.scene(), "left", {-3.5f, 0.5f, 0}, {2, 1, 1}, false);
    physics_test::makeBox(h.scene(), "right", {3.5f, 0.5f, 0}, {2, 1, 1}, false);
    GameObject* ghost = physics_test::makeBox(h.scene(), "ghost", {0, 0.5f, 0}, {1, 1, 1}, false);
    ghost->getComponent<BoxCollider>()->isTrigger = true;
    physics_test::makeSphere(h.scene(), "ball", {0, 0.5f, 5}, 0.3f, false);

    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({-4.3f, 1.1f, 0});
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 99;  // 100 particles: several query groups
    rope->length = 8.6f;
    rope->direction = {1, 0, 0};
    rope->pinStart = false;
    rope->rebuild();

    GameObject* c = h.scene().createObject("cloth");
    c->transform().setPosition({0, 1.2f, 5});
    auto* cloth = c->addComponent<ParticleCloth>();
    cloth->resolution = 10;
    cloth->rebuild();
    h.stepSeconds(0.6f);

    // Both ends lie on their boxes; the middle hangs through the trigger.
    for (int k : {0, 5, 94, 99}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rope->particlePosition(k).y, 1 + rope->particleRadius, 0.03f);
    }
    EXPECT_LT(rope->particlePosition(50).y, 0.6f);
    bool left = false, right = false;
    for (const auto& ct : rope->solver().contacts()) {
        ASSERT_TRUE(ct.collider);
        EXPECT_NE(ct.collider->gameObject().name(), "ghost");
        left = left || ct.collider->gameObject().name() == "left";
        right = right || ct.collider->gameObject().name() == "right";
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    // The cloth's middle particle lies on the ball's top; its corners fall past it.
    int middle = 5 * cloth->columns() + 5;
    EXPECT_NEAR(glm::distance(cloth->particlePosition(middle), Vector3(0, 0.5f, 5)), 0.3f + cloth->particleRadius, 0.03f);
    EXPECT_LT(cloth->particlePosition(0).y, 0.5f);
    ASSERT_FALSE(cloth->solver().contacts().empty());
    EXPECT_EQ(cloth->solver().contacts()[0].collider->gameObject().name(), "ball");
}
