// Engine package costs: splitting a box mesh into 16 convex pieces, one step of a 40-segment rope
// hanging onto a box (constraints, tethers and collision queries), and one step of a hanging cloth
// with its mesh written.
#include <benchmark/benchmark.h>

#include "platform/core/Time.h"
#include "platform/packages/Fracture.h"
#include "platform/packages/ParticleRope.h"
#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

void BM_FractureBoxInto16(benchmark::State& state) {
    auto box = Mesh::primitive(PrimitiveType::Cube);
    std::uint32_t seed = 1;
    for (auto _ : state) {
        auto pieces = fracture::split(*box, 16, seed++);
        benchmark::DoNotOptimize(pieces);
    }
    state.SetLabel("16 convex pieces with caps");
}
BENCHMARK(BM_FractureBoxInto16)->Unit(benchmark::kMicrosecond);

void BM_Rope40Step(benchmark::State& state) {
    engine::testing::Harness h;
    GameObject* block = h.scene().createObject("block");
    block->transform().setPosition({0.5f, 0.5f, 0});
    block->addComponent<BoxCollider>();
    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({0, 3, 0});
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 40;
    rope->length = 4;
    rope->direction = {1, 0, 0};
    rope->rebuild();
    h.stepSeconds(2);  // settled, lying over the block
    for (auto _ : state) rope->fixedUpdate();
    state.SetLabel("41 particles, 12 iterations, resting on a box");
}
BENCHMARK(BM_Rope40Step)->Unit(benchmark::kMicrosecond);

void BM_Cloth12Step(benchmark::State& state) {
    engine::testing::Harness h;
    GameObject* anchor = h.scene().createObject("anchor");
    anchor->transform().setPosition({0, 3, 0});
    GameObject* g = h.scene().createObject("cloth");
    g->transform().setPosition({0, 3, 0});
    g->transform().setRotation(glm::angleAxis(glm::radians(-55.0f), Vector3(1, 0, 0)));
    auto* cloth = g->addComponent<ParticleCloth>();
    cloth->width = 2;
    cloth->length = 2;
    cloth->resolution = 12;
    cloth->rebuild();
    for (int k : {0, 12, 156, 168}) cloth->pin(k, &anchor->transform());
    h.stepSeconds(1);  // hanging from its corners
    for (auto _ : state) {
        cloth->fixedUpdate();
        cloth->lateUpdate();
    }
    state.SetLabel("169 particles, 886 constraints, 12 iterations, mesh written");
}
BENCHMARK(BM_Cloth12Step)->Unit(benchmark::kMicrosecond);

}  // namespace
