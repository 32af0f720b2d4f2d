// Engine package costs: splitting a box mesh into 16 convex pieces, and one step of a 40-segment rope
// hanging onto a box (constraints, tethers and collision queries).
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

}  // namespace
