// Whole-scene frame cost: one headless frame (no drawing) of a game scene while its level plays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "alloc_count.h"
#include "frame_measure.h"
#include "demos/Demos.h"
#include "framework/loop/GlobalData.h"
#include "games/growth/murrelin/Game.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/sapworth/Game.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "games/growth/stompery/Game.h"
#include "framework/motion/Projectile.h"
#include "games/puzzle/decalmo/Game.h"
#include "games/puzzle/parvish/Game.h"
#include "games/puzzle/scourby/Game.h"
#include "games/stacking/quibbet/Game.h"
#include "games/stacking/tottlen/Game.h"
#include "games/runners/fistrel/Game.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/runners/pondrel/Game.h"
#include "games/runners/pondrel/Pondrel.h"
#include "games/runners/tamblin/Game.h"
#include "games/shooting/popwick/Game.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Popwick.h"
#include "platform/render/Camera.h"
#include "games/shooting/carvenne/CarvenneMain.h"
#include "games/shooting/carvenne/Game.h"
#include "games/management/haulden/Game.h"
#include "games/management/haulden/HauldenMain.h"
#include "games/stacking/plonkit/Game.h"
#include "games/stacking/plonkit/PlonkitMain.h"
#include "games/timing/jivorin/Game.h"
#include "games/timing/jivorin/JivorinMain.h"
#include "platform/physics/PhysicsPreview.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshBake.h"
#include "platform/testing/Harness.h"

namespace {

// Loads a scene, presses `start` (a button's path, or empty for a tap at the screen centre), then measures frames.
void runScene(benchmark::State& state, const char* scene, const char* start) {
    demos::registerDemos();
    fistrel::registerGame();
    kelvorrun::registerGame();
    engine::testing::Harness h;
    if (!h.load(scene)) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    engine::Vector2 p(270, 480);
    if (*start)
        if (engine::GameObject* b = h.find(start))
            if (auto sp = h.screenPointOf(*b)) p = *sp;
    h.tap(p);
    h.step(30);
    bench::measureFrames(state, h);
}

// Loads a game's scene at `level` (when not negative), taps `at` after five frames and measures frames
// once `frames` more have run.
void tapAndMeasure(benchmark::State& state, void (*registerGame)(), const char* scene, int level,
                   engine::Vector2 at, int frames, std::uint32_t seed = 1,
                   const std::function<void(engine::testing::Harness&, bool after)>& around = {}) {
    registerGame();
    engine::testing::Harness h(540, 960, seed);
    if (level >= 0) GlobalData::setInt("current_level", level);
    if (!h.load(scene)) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    h.tap(at);
    h.step(frames);
    if (around) around(h, false);
    bench::measureFrames(state, h);
    if (around) around(h, true);
}

void BM_TemplateSceneFrame(benchmark::State& state) { runScene(state, "template/scene", ""); }
BENCHMARK(BM_TemplateSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_KelvorRunSceneFrame(benchmark::State& state) { runScene(state, "kelvorrun/scene", "Canvas/normal/btn_play"); }
BENCHMARK(BM_KelvorRunSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The engine test scenes: the packages together (fracture, ragdoll, rope, cloth, morph, text, shapes),
// and the shared humanoid with its clips and its ragdoll.
void BM_PackagesSceneFrame(benchmark::State& state) { runScene(state, "tests/packages_scene", ""); }
BENCHMARK(BM_PackagesSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_CharactersSceneFrame(benchmark::State& state) { runScene(state, "tests/characters", ""); }
BENCHMARK(BM_CharactersSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The ball-dividing puzzle with its ten balls dropped and settled in the tray.
void BM_ParvishSceneFrame(benchmark::State& state) {
    tapAndMeasure(state, parvish::registerGame, "parvish/scene", -1, {270, 480}, 240);
}
BENCHMARK(BM_ParvishSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The tiled-wall saw game's heaviest level (the most tiles) with the saw turning.
void BM_ScourbySceneFrame(benchmark::State& state) {
    tapAndMeasure(state, scourby::registerGame, "scourby/scene", 2, {270, 600}, 30);
}
BENCHMARK(BM_ScourbySceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The cup game's heaviest course (the last level, where it starts): the cup in the air over the cups.
void BM_QuibbetSceneFrame(benchmark::State& state) {
    tapAndMeasure(state, quibbet::registerGame, "quibbet/scene", -1, {270, 500}, 20);
}
BENCHMARK(BM_QuibbetSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The climber's heaviest level (the last) in its run: the stack under him, boxes and obstacles ahead.
void BM_TottlenSceneFrame(benchmark::State& state) {
    tapAndMeasure(state, tottlen::registerGame, "tottlen/scene", 2, {270, 600}, 60);
}
BENCHMARK(BM_TottlenSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The sticker puzzle's heaviest board (six stickers, level 34 with this seed's draws) while a flap folds.
void BM_DecalmoSceneFrame(benchmark::State& state) {
    tapAndMeasure(state, decalmo::registerGame, "decalmo/scene", 34, {70, 350}, 10);
}
BENCHMARK(BM_DecalmoSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The duel's race: pickups, the rival's first flight with its balloons and ropes, the player at the hurdle.
void BM_FistrelSceneFrame(benchmark::State& state) { runScene(state, "fistrel/scene", "Canvas/main/btn_play"); }
BENCHMARK(BM_FistrelSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The pruning game with its tree grown to the branch limit: every growing branch rebuilds its mesh and
// sways each frame.
void BM_SapworthSceneFrame(benchmark::State& state) {
    sapworth::registerGame();
    engine::testing::Harness h(540, 960, 4);
    if (!h.load("sapworth/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.stepSeconds(20);
    bench::measureFrames(state, h);
}
BENCHMARK(BM_SapworthSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
// The same tree swaying after a swipe (a swipe sets every branch swaying): every branch turns each frame,
// so its tip, tube and break colliders follow.
void BM_SapworthSwayingFrame(benchmark::State& state) {
    sapworth::registerGame();
    engine::testing::Harness h(540, 960, 4);
    if (!h.load("sapworth/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.stepSeconds(20);
    auto* main = h.component<sapworth::SapworthMain>("Canvas/controller");
    procedural::TTtree* tree = main ? main->tree.get() : nullptr;
    if (!tree) return state.SkipWithError("no tree");
    tree->shake(9.424778f);
    h.step();
    bench::measureFrames(state, h);
}
BENCHMARK(BM_SapworthSwayingFrame)->Unit(benchmark::kMicrosecond)->Iterations(240);
// The dye race's heaviest level: four runners, three of them driven, their nozzles stepping the jelly.
void BM_MurrelinSceneFrame(benchmark::State& state) {
    long steps = 0;
    tapAndMeasure(state, murrelin::registerGame, "murrelin/scene", 2, {270, 480}, 900, 4, [&](engine::testing::Harness& h, bool after) {
        auto* j = h.component<StableFluids::FluidJelly>("world/level_parent/level/pool/jelly");
        const long n = j ? j->stepCount() : 0;
        steps = after ? n - steps : n;
    });
    state.counters["solver_steps_per_frame"] = bench::perIteration(state, static_cast<double>(steps));
}
BENCHMARK(BM_MurrelinSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
// The shooter's heaviest stage: five walking attackers, two of them already carried off by their balloons.
void BM_PopwickSceneFrame(benchmark::State& state) {
    popwick::registerGame();
    engine::testing::Harness h;
    if (!h.load("popwick/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    auto* main = h.component<popwick::Popwick>("Canvas");
    main->stage_names = {"stage_9", "stage_bonus"};
    main->_skipRandomStageCount = 1;
    main->_mode = LoopState::SetUp;
    h.stepUntil([&] { return main->_mode == popwick::Popwick::PlayingStage; }, 30);
    h.stepSeconds(2.5f);
    for (int i = 0; i < 2 && i < static_cast<int>(main->_killers.size()); ++i) {
        engine::Vector3 s = engine::Camera::main()->worldToScreenPoint(main->_killers[i]->head->position() -
                                                                     engine::Vector3(0, 0.5f, 0));
        h.press({s.x, s.y});
        h.step(40);
        h.release();
        h.step(20);
    }
    bench::measureFrames(state, h);
}
BENCHMARK(BM_PopwickSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
// The knife game's heaviest level (three boards, gates and bricks) with the first throw's knives in the air.
void BM_CarvenneSceneFrame(benchmark::State& state) {
    carvenne::registerGame();
    engine::testing::Harness h;
    if (!h.load("carvenne/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step();
    GlobalData::setInt("current_level", 2);
    if (auto* main = h.component<carvenne::CarvenneMain>("Canvas/controller")) main->_mode = 1;
    h.step(5);
    // The designed first throw of that level: through the tripling gate and into the brick.
    if (auto* aim = h.component<Projectile>("camera_target")) aim->_currentVelocity = engine::Vector3(5, 9.09f, 0);
    h.tap({270, 600});
    h.step(35);
    bench::measureFrames(state, h);
}
BENCHMARK(BM_CarvenneSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
// The garbage-truck game's heaviest level (four houses of loose blocks) with the full crew out at work.
void BM_HauldenSceneFrame(benchmark::State& state) {
    haulden::registerGame();
    engine::testing::Harness h;
    GlobalData::setInt("current_level", 7);
    if (!h.load("haulden/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    auto* main = h.component<haulden::HauldenMain>("Canvas");
    h.stepUntil([&] { return main && main->_mode == haulden::HauldenMain::WaitingForTap; }, 600);
    h.tap({270, 700});
    h.press({270, 700});
    h.stepSeconds(9);
    h.release();
    h.step();
    bench::measureFrames(state, h);
}
BENCHMARK(BM_HauldenSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The bottle game's third level with the finger pressed at `finger` (over the pillar) for five frames;
// none (and the benchmark skipped) when the scene or its controller is missing.
plonkit::PlonkitMain* plonkitPressed(benchmark::State& state, engine::testing::Harness& h, engine::Vector2 finger) {
    plonkit::registerGame();
    if (!h.load("plonkit/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return nullptr;
    }
    h.step();
    auto* main = h.component<plonkit::PlonkitMain>("Canvas");
    if (!main) {
        state.SkipWithError("no controller");
        return nullptr;
    }
    GlobalData::setInt("current_level", 2);
    main->_mode = 1;
    h.step();
    h.press(finger);
    h.step(5);
    return main;
}

constexpr engine::Vector2 kPlonkitFinger{(3.0f / 8 + 0.5f) * 540, 400};

// The bottle game's third level with the finger held on the screen, still (`drift` 0) or moving sideways by
// `drift` pixels a frame (a new preview every frame).
void runPlonkitHeld(benchmark::State& state, float drift) {
    engine::testing::Harness h;
    engine::Vector2 finger = kPlonkitFinger;
    plonkit::PlonkitMain* main = plonkitPressed(state, h, finger);
    if (!main) return;
    const long steps0 = main->preview().world().stepCount();
    const long previews0 = main->previewCount();
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        if (drift != 0) {
            // Back and forth over 40 pixels, so the tower stays over the same stage.
            finger.x += drift;
            if (finger.x > 500 || finger.x < 460) drift = -drift;
            h.moveTo(finger);
        }
        const std::uint64_t before = bench::allocationCount();
        h.step();
        allocs += bench::allocationCount() - before;
    }
    state.counters["allocs_per_frame"] = bench::perIteration(state, static_cast<double>(allocs));
    const auto steps = static_cast<double>(main->preview().world().stepCount() - steps0);
    const auto previews = static_cast<double>(main->previewCount() - previews0);
    state.counters["previews"] = previews;
    // Steps a preview really runs: those after every copy came to rest are left out.
    if (previews > 0) state.counters["steps_per_preview"] = steps / previews;
    if (steps > 0)
        state.counters["preview_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlonkitHeldFrame(benchmark::State& state) { runPlonkitHeld(state, 0); }
BENCHMARK(BM_PlonkitHeldFrame)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(5);
void BM_PlonkitDragFrame(benchmark::State& state) { runPlonkitHeld(state, 0.5f); }
BENCHMARK(BM_PlonkitDragFrame)->Unit(benchmark::kMicrosecond)->Iterations(100)->Repetitions(5);
// The preview alone on the same spot: its world put back and stepped 300 times (no ghosts), with the
// share of the copies' bodies awake over the steps.
void BM_PlonkitPreviewSteps(benchmark::State& state) {
    engine::testing::Harness h;
    plonkit::PlonkitMain* main = plonkitPressed(state, h, kPlonkitFinger);
    if (!main) return;
    engine::PhysicsPreview& preview = main->preview();
    engine::Transform* copy = main->previewTower();
    if (!copy) {
        state.SkipWithError("no preview");
        return;
    }
    std::vector<engine::RigidBody*> bodies = copy->gameObject().getComponentsInChildren<engine::RigidBody>();
    double awake = 0, steps = 0, allAsleep = 0;
    for (auto _ : state) {
        preview.reset();
        for (int i = 0; i < 300; ++i) {
            preview.step(plonkit::PlonkitMain::kStep);
            int n = 0;
            for (engine::RigidBody* rb : bodies) n += rb->isSleeping() ? 0 : 1;
            awake += n;
            allAsleep += n == 0;
            ++steps;
        }
    }
    state.counters["awake_share"] = awake / (steps * static_cast<double>(bodies.size()));
    state.counters["all_asleep_share"] = allAsleep / steps;
    state.counters["bodies"] = static_cast<double>(bodies.size());
}
BENCHMARK(BM_PlonkitPreviewSteps)->Unit(benchmark::kMicrosecond)->Iterations(50);
// The robot race's longest road (level 8: two doors, stairs and a low bar) with both robots walking.
void BM_StomperySceneFrame(benchmark::State& state) {
    stompery::registerGame();
    engine::testing::Harness h;
    GlobalData::setInt("current_level", 8);
    if (!h.load("stompery/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    h.tap({270, 260});
    h.step(5);
    // An oval drawn on the canvas, one point a frame.
    for (int k = 0; k <= 24; ++k) {
        float a = 6.2831853f * static_cast<float>(k) / 24.0f;
        engine::Vector2 p(270 - 85 * std::cos(a), 160 + 25 * std::sin(a));
        if (k == 0) h.press(p);
        else h.moveTo(p);
        h.step();
    }
    h.release();
    h.step(300);
    bench::measureFrames(state, h);
}
BENCHMARK(BM_StomperySceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);
// The influencer runner's heaviest level (the last: the most gates and road) while the runner runs
// between its gates.
void BM_PondrelSceneFrame(benchmark::State& state) {
    pondrel::registerGame();
    engine::testing::Harness h;
    GlobalData::setInt("current_level", 2);
    if (!h.load("pondrel/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step();
    GlobalData::setInt("current_level", 2);
    auto* main = h.component<pondrel::Pondrel>("Canvas");
    if (!main) return state.SkipWithError("no controller");
    main->_mode = LoopState::SetUp;
    h.step(2);
    h.press({270, 300});
    h.step(90);
    if (main->_mode != pondrel::Pondrel::Running) return state.SkipWithError("the runner is not running");
    bench::measureFrames(state, h);
}
BENCHMARK(BM_PondrelSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The orbit-and-throw runner's heaviest level (the last, where a launch starts): ten robots walking and
// shooting, the hero walking with eight crates in orbit.
void BM_TamblinSceneFrame(benchmark::State& state) {
    tamblin::registerGame();
    engine::testing::Harness h;
    if (!h.load("tamblin/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    h.press({270, 380});
    h.step();
    h.release();
    h.step(90);
    h.press({270, 380});
    h.step();
    h.moveTo({270, 420});
    h.step(30);
    bench::measureFrames(state, h);
}
BENCHMARK(BM_TamblinSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The dance game's fastest song (the last level) while the dancer dances a move under its ghost (the
// glowing copy of a hit, baked just before, lives for the first half second).
bool loadJivorin(benchmark::State& state, engine::testing::Harness& h) {
    jivorin::registerGame();
    if (!h.load("jivorin/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return false;
    }
    h.step();
    return true;
}

void BM_JivorinSceneFrame(benchmark::State& state) {
    engine::testing::Harness h;
    if (!loadJivorin(state, h)) return;
    auto* main = h.component<jivorin::JivorinMain>("Canvas");
    GlobalData::setInt("current_level", 2);
    main->_mode = 1;
    h.step();
    h.tap({270, 520});
    h.step(3);
    main->createMeshEffect();
    h.step(5);
    bench::measureFrames(state, h);
}
BENCHMARK(BM_JivorinSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// One glowing copy: the posed humanoid's sixteen shapes baked into one mesh.
void BM_JivorinBakeDancer(benchmark::State& state) {
    engine::testing::Harness h;
    if (!loadJivorin(state, h)) return;
    engine::GameObject* dancer = h.find("world/dancer");
    for (auto _ : state) benchmark::DoNotOptimize(engine::bakeMeshes(dancer->transform(), true));
}
BENCHMARK(BM_JivorinBakeDancer)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
