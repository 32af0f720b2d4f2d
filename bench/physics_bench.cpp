// Physics step costs: 500 boxes settling in a container, and a small world stepped by hand 300 times
// per frame (a preview of the next 6 s, as the bottle-drop game does each frame while aiming); a
// solver's collision pass of sphere overlaps and closest points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsPreview.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

GameObject* box(Scene& s, const char* name, Vector3 pos, Vector3 size, bool body, Transform* parent = nullptr) {
    GameObject* g = s.createObject(name, parent);
    g->transform().setPosition(pos);
    g->addComponent<BoxCollider>()->size = size;
    if (body) g->addComponent<RigidBody>();
    return g;
}

void container(Scene& s, float half, float wall) {
    box(s, "floor", {0, -0.5f, 0}, {2 * half + 2, 1, 2 * half + 2}, false);
    box(s, "wall_l", {-half - 0.5f, wall / 2, 0}, {1, wall, 2 * half + 2}, false);
    box(s, "wall_r", {half + 0.5f, wall / 2, 0}, {1, wall, 2 * half + 2}, false);
    box(s, "wall_b", {0, wall / 2, -half - 0.5f}, {2 * half, wall, 1}, false);
    box(s, "wall_f", {0, wall / 2, half + 0.5f}, {2 * half, wall, 1}, false);
}

// 500 boxes dropped in a 10 x 5 x 10 grid into a container, stepped for the first 5 s of settling.
void BM_Settle500Boxes(benchmark::State& state) {
    engine::testing::Harness h;
    Scene& s = h.scene();
    container(s, 6, 4);
    int n = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z, ++n) {
                GameObject* g = box(s, "box", {x * 1.15f - 5.2f, 1 + y * 1.2f, z * 1.15f - 5.2f}, {1, 1, 1}, true);
                g->transform().setEulerAngles({(n * 7) % 30 * 1.0f, (n * 13) % 90 * 1.0f, 0});
            }
    PhysicsWorld& w = *Physics::world();
    w.autoSimulation = false;
    w.simulate(0.02f);
    for (auto _ : state) w.simulate(0.02f);
    int asleep = 0;
    for (GameObject* g : s.rootObjects())
        if (auto* rb = g->getComponent<RigidBody>()) asleep += rb->isSleeping();
    state.counters["asleep_at_end"] = asleep;
    state.SetLabel("ms per step, 500 bodies");
}
BENCHMARK(BM_Settle500Boxes)->Unit(benchmark::kMillisecond)->Iterations(250);

// 200 small sphere overlaps over a grid among 40 boxes, spheres and capsules (a falling body's parts
// and static ones), then the closest point of each collider found, as a cloth's step makes them; in a
// query run (1) or each on its own (0). Per pass of 200.
void BM_OverlapPass200(benchmark::State& state) {
    engine::testing::Harness h;
    Scene& s = h.scene();
    container(s, 6, 2);
    for (int i = 0; i < 35; ++i) {
        const Vector3 at((i % 7) * 1.6f - 4.8f, 0.5f + (i / 7) * 0.3f, (i / 7) * 1.6f - 3.2f);
        GameObject* g = s.createObject("part");
        g->transform().setPosition(at);
        g->transform().setEulerAngles({i * 11.0f, i * 23.0f, 0});
        if (i % 3 == 0) g->addComponent<BoxCollider>()->size = {0.6f, 0.4f, 0.8f};
        else if (i % 3 == 1) g->addComponent<SphereCollider>()->radius = 0.35f;
        else g->addComponent<CapsuleCollider>()->radius = 0.2f;
        if (i % 5 == 0) g->addComponent<RigidBody>();
    }
    h.step(3);
    PhysicsWorld* w = Physics::world();
    const bool run = state.range(0) != 0;
    std::vector<Collider*> found;
    long hits = 0;
    for (auto _ : state) {
        PhysicsWorld::QueryRun r(run ? w : nullptr);
        for (int k = 0; k < 200; ++k) {
            const Vector3 p((k % 20) * 0.5f - 5, 0.6f + (k / 20) % 2 * 0.4f, (k / 20) * 0.8f - 4);
            w->overlapSphere(p, 0.3f, found);
            hits += static_cast<long>(found.size());
            for (Collider* c : found) {
                Vector3 q = c->closestPoint(p);
                benchmark::DoNotOptimize(q);
            }
        }
    }
    state.counters["found_per_pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapPass200)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A tower of 30 boxes (3 columns of 10) on a holder. Toppling: dropped from 1 unit with every other
// layer shifted, so it falls over and tumbles for most of the 6 s; standing: resting on the ground.
GameObject* tower(Scene& s, Transform* parent, bool toppling) {
    GameObject* holder = s.createObject("fall_parent", parent);
    holder->transform().setPosition({0, toppling ? 1.0f : 0.0f, 0});
    for (int layer = 0; layer < 10; ++layer)
        for (int col = 0; col < 3; ++col) {
            float shift = toppling ? (layer % 2 ? 0.1f : -0.1f) : 0.0f;
            Vector3 p{col * 1.02f - 1.02f, holder->transform().position().y + 0.25f + layer * 0.5f, shift};
            box(s, "piece", p, {1, 0.5f, 1}, true, &holder->transform());
        }
    return holder;
}

const char* towerLabel(bool toppling) { return toppling ? "toppling tower" : "standing tower"; }

int awakeCount(const std::vector<RigidBody*>& bodies) {
    int n = 0;
    for (RigidBody* rb : bodies) n += rb->isSleeping() ? 0 : 1;
    return n;
}

// Each frame: a copy of the tower is instantiated, stepped 300 times by hand and destroyed.
void BM_PreviewCopy30Bodies300Steps(benchmark::State& state) {
    bool toppling = state.range(0) != 0;
    engine::testing::Harness h;
    Scene& s = h.scene();
    box(s, "ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    GameObject* level = s.createObject("level_parent");
    GameObject* real = tower(s, &level->transform(), toppling);
    PhysicsWorld& w = *Physics::world();
    w.autoSimulation = false;
    real->setActive(false);
    double awake = 0, steps = 0;
    std::vector<RigidBody*> bodies;
    for (auto _ : state) {
        GameObject* copy = instantiate(*real, &level->transform());
        copy->setActive(true);
        bodies = copy->getComponentsInChildren<RigidBody>();
        for (int i = 0; i < 300; ++i) {
            w.simulate(0.02f);
            awake += awakeCount(bodies);
            ++steps;
        }
        destroyImmediate(copy);
    }
    s.collectGarbage();
    state.counters["awake_share"] = awake / (steps * static_cast<double>(bodies.size()));
    state.SetLabel(std::string("ms per frame: copy + 300 steps of 30 bodies, ") + towerLabel(toppling));
}
BENCHMARK(BM_PreviewCopy30Bodies300Steps)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The copy kept in a preview world of its own: each frame it is put back into the tower's pose (with no
// contact history, as a fresh copy) and stepped 300 times.
void BM_PreviewReset300Steps30Bodies(benchmark::State& state) {
    bool toppling = state.range(0) != 0;
    engine::testing::Harness h;
    Scene& s = h.scene();
    GameObject* ground = box(s, "ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    GameObject* real = tower(s, nullptr, toppling);
    Physics::world()->autoSimulation = false;
    PhysicsPreview preview;
    preview.add(*ground);
    GameObject* copy = preview.add(*real);
    std::vector<RigidBody*> bodies = copy->getComponentsInChildren<RigidBody>();
    double awake = 0, steps = 0;
    for (auto _ : state) {
        preview.reset();
        for (int i = 0; i < 300; ++i) {
            preview.step(0.02f);
            awake += awakeCount(bodies);
            ++steps;
        }
    }
    state.counters["awake_share"] = awake / (steps * static_cast<double>(bodies.size()));
    state.SetLabel(std::string("ms per frame: reset + 300 preview steps of 30 bodies, ") + towerLabel(toppling));
}
BENCHMARK(BM_PreviewReset300Steps30Bodies)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same 300 steps without the copy: the tower is put back and stepped again.
void BM_Manual300Steps30Bodies(benchmark::State& state) {
    bool toppling = state.range(0) != 0;
    engine::testing::Harness h;
    Scene& s = h.scene();
    box(s, "ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    GameObject* t = tower(s, nullptr, toppling);
    std::vector<std::pair<RigidBody*, Vector3>> start;
    for (Transform* c : t->transform().children())
        start.emplace_back(c->gameObject().getComponent<RigidBody>(), c->position());
    PhysicsWorld& w = *Physics::world();
    w.autoSimulation = false;
    double awake = 0, points = 0, steps = 0;
    for (auto _ : state) {
        for (auto& [rb, p] : start) {
            rb->setPosition(p);
            rb->setRotation(math::identity);
            rb->setVelocity(Vector3(0));
            rb->setAngularVelocity(Vector3(0));
        }
        for (int i = 0; i < 300; ++i) {
            w.simulate(0.02f);
            for (auto& entry : start) awake += entry.first->isSleeping() ? 0 : 1;
            points += w.stats().contactPoints;
            ++steps;
        }
    }
    state.counters["awake_share"] = awake / (steps * static_cast<double>(start.size()));
    state.counters["contacts_per_step"] = points / steps;
    state.SetLabel(std::string("ms per frame: 300 steps of 30 bodies, ") + towerLabel(toppling));
}
BENCHMARK(BM_Manual300Steps30Bodies)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
