#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "games/stacking/plonkit/Bottle.h"
#include "games/stacking/plonkit/Game.h"
#include "games/stacking/plonkit/PlonkitMain.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsPreview.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace plonkit;
using engine::testing::Harness;

namespace {

TEST(PlonkitRules, AimAcrossTheScreenAndTheGhostSchedule) {
    struct Aim {
        float px, width, x;
    };
    for (Aim a : {Aim{0, 540, -4}, Aim{270, 540, 0}, Aim{540, 540, 4}, Aim{135, 540, -2}, Aim{100, 0, 0},
                  Aim{NAN, 540, 0}})
        EXPECT_FLOAT_EQ(aimX(a.px, a.width), a.x) << a.px << " of " << a.width;
    // Accumulated in float, the ghosts of 6 s come every 31 steps from step 32, those of 8 s every 41 from 42.
    struct Schedule {
        float time;
        int first, every;
    };
    for (Schedule s : {Schedule{6, 32, 31}, Schedule{8, 42, 41}}) {
        std::vector<int> steps = ghostSteps(s.time);
        ASSERT_EQ(steps.size(), 9u) << s.time;
        for (std::size_t k = 0; k < steps.size(); ++k)
            EXPECT_EQ(steps[k], s.first + s.every * static_cast<int>(k)) << s.time << " s, ghost " << k;
    }
    for (float t : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_TRUE(ghostSteps(t).empty()) << t;
}

class PlonkitScene : public ::testing::Test {
protected:
    void SetUp() override { registerGame(); }

    void load() {
        ASSERT_TRUE(h.load("plonkit/scene")) << h.loadError();
        main = h.component<PlonkitMain>("Canvas");
        ASSERT_NE(main, nullptr);
        h.step();
    }
    // Restarts at level `n` as the panel buttons do.
    void playLevel(int n) {
        GlobalData::setInt("current_level", n);
        main->_mode = LoopState::SetUp;
        main->_waitTime = 0;
        h.step();
        ASSERT_EQ(main->_mode, Playing);
        ASSERT_EQ(main->_level, n);
    }
    float pillarX() { return main->levelRoot()->find("stage/pillar")->position().x; }
    // The screen x that puts the tower at world x.
    static float screenX(float x) { return (x / 8.0f + 0.5f) * static_cast<float>(Screen::width()); }
    // Holds the finger at the tower x for a few frames, then lets go.
    void drop(float x, int holdFrames = 3) {
        h.press({screenX(x), 400});
        h.step(holdFrames);
        h.release();
        h.step();
    }
    // Tower x of the rocks farthest from the pillar.
    float missX() { return pillarX() > 0 ? -3.5f : 3.5f; }
    std::vector<Transform*> pieces() {
        std::vector<Transform*> out;
        for (Transform* t : main->cube->children())
            if (t->gameObject().getComponent<RigidBody>()) out.push_back(t);
        return out;
    }

    Harness h;
    PlonkitMain* main = nullptr;
};

TEST_F(PlonkitScene, SetUpShowsNineGhostsOfTheUntouchedTowerWithAutomaticSteppingOff) {
    GlobalData::setInt("current_level", 2);
    load();
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0) << "every launch starts at the first level";
    EXPECT_EQ(main->_mode, Playing);
    EXPECT_FALSE(Physics::autoSimulation());
    EXPECT_EQ(engine::testing::textAt(h, "Canvas/level"), "Level 1");
    ASSERT_NE(main->cube.get(), nullptr);
    EXPECT_EQ(main->cube->gameObject().name(), "fall_parent");
    EXPECT_TRUE(main->cube->gameObject().activeInHierarchy());
    EXPECT_EQ(main->previewCount(), 1);
    ASSERT_EQ(main->_list.size(), 9u);
    for (auto& ref : main->_list) {
        GameObject* g = ref.get();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->transform().parent(), main->cube->parent());
        EXPECT_TRUE(g->getComponentsInChildren<Collider>(true).empty());
        EXPECT_TRUE(g->getComponentsInChildren<RigidBody>(true).empty());
        EXPECT_TRUE(g->getComponentsInChildren<Joint>(true).empty());
        EXPECT_TRUE(g->getComponentsInChildren<Bottle>(true).empty());
        for (MeshRenderer* r : g->getComponentsInChildren<MeshRenderer>(true)) {
            EXPECT_FLOAT_EQ(r->sharedMaterial()->color().a, 0.3f);
            EXPECT_TRUE(r->sharedMaterial()->blends());
        }
    }
    // The real tower stayed where the template put it; the last ghost shows it landed on the ground.
    for (Transform* p : pieces()) EXPECT_LT(std::fabs(p->position().x), 0.6f) << p->gameObject().name();
    EXPECT_GT(main->bottle()->transform().position().y, 5);
    Transform* lastBottle = main->_list.back()->transform().find("bottle");
    ASSERT_NE(lastBottle, nullptr);
    EXPECT_LT(lastBottle->position().y, 3) << "the untouched tower misses the pillar and falls";
    for (MeshRenderer* r : main->cube->gameObject().getComponentsInChildren<MeshRenderer>(true))
        EXPECT_FLOAT_EQ(r->sharedMaterial()->color().a, 1.0f) << "the real tower stays opaque";
}

TEST_F(PlonkitScene, TheHeldFingerSlidesTheTowerAndRebuildsThePreviewEachFrameWithoutCopyingAgain) {
    load();
    const Vector3 person0 = main->person->position();
    const float y0 = main->cube->position().y;
    struct Hold {
        float px, x;
    };
    for (Hold c : {Hold{0, -4}, Hold{540, 4}, Hold{270, 0}, Hold{405, 2}}) {
        h.press({c.px, 400});
        h.step();
        EXPECT_NEAR(main->cube->position().x, c.x, 1e-4f) << c.px;
        EXPECT_FLOAT_EQ(main->cube->position().y, y0);
        EXPECT_NEAR(main->person->position().x, person0.x + c.x, 1e-4f);
        EXPECT_FLOAT_EQ(main->person->position().y, person0.y);
        h.release();
        // Back to the same level without dropping: the release would drop, so restart instead.
        main->_mode = LoopState::SetUp;
        h.step();
    }
    // While held and moving: one preview a frame, the same ghosts and the same copies in the preview world.
    h.press({400, 400});
    h.step();
    const long previews = main->previewCount();
    std::vector<GameObject*> ghosts;
    for (auto& g : main->_list) ghosts.push_back(g.get());
    const int copies = main->preview().scene().objectCount();
    const int objects = h.scene().objectCount();
    for (int i = 0; i < 5; ++i) {
        h.moveTo({410.0f + 10.0f * static_cast<float>(i), 400});
        h.step();
    }
    EXPECT_EQ(main->previewCount(), previews + 5);
    ASSERT_EQ(main->_list.size(), ghosts.size());
    for (std::size_t k = 0; k < ghosts.size(); ++k) EXPECT_EQ(main->_list[k].get(), ghosts[k]);
    EXPECT_EQ(main->preview().scene().objectCount(), copies);
    EXPECT_EQ(h.scene().objectCount(), objects);
    EXPECT_FALSE(Physics::autoSimulation());
    EXPECT_EQ(main->_mode, Playing);
    // The real tower does not move while aiming.
    for (Transform* p : pieces()) EXPECT_GT(p->position().y, 4.5f);
}

// Every ghost's pieces, in the order of the ghosts.
struct GhostPoses {
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
};
GhostPoses ghostPoses(const PlonkitMain& main) {
    GhostPoses out;
    for (const auto& g : main._list)
        for (Transform* t : g->getComponentsInChildren<Transform>(true)) {
            out.positions.push_back(t->position());
            out.rotations.push_back(t->rotation());
        }
    return out;
}

TEST_F(PlonkitScene, AStillFingerKeepsItsGhostsAndTheSlightestMoveRebuildsThemAsAFreshPreviewWould) {
    load();
    const int perPreview = static_cast<int>(PlonkitMain::kAimPreview / PlonkitMain::kStep);
    h.press({400, 400});
    h.step();
    const long previews = main->previewCount();
    const long steps = main->preview().world().stepCount();
    std::vector<GameObject*> ghosts;
    for (auto& g : main->_list) ghosts.push_back(g.get());
    ASSERT_EQ(ghosts.size(), 9u);
    const GhostPoses held = ghostPoses(*main);
    // Held still: the same ghosts in the same poses, and no preview step.
    for (int i = 0; i < 4; ++i) {
        h.step();
        EXPECT_EQ(main->previewCount(), previews) << "frame " << i;
    }
    EXPECT_EQ(main->preview().world().stepCount(), steps);
    ASSERT_EQ(main->_list.size(), ghosts.size());
    for (std::size_t k = 0; k < ghosts.size(); ++k) EXPECT_EQ(main->_list[k].get(), ghosts[k]);
    const GhostPoses still = ghostPoses(*main);
    EXPECT_EQ(still.positions, held.positions);
    EXPECT_EQ(still.rotations, held.rotations);

    // A quarter of a pixel moves the tower: a new preview, in the same ghosts (steps once the copies
    // are all at rest move nothing and are left out).
    h.moveTo({400.25f, 400});
    h.step();
    EXPECT_EQ(main->previewCount(), previews + 1);
    EXPECT_GT(main->preview().world().stepCount(), steps);
    EXPECT_LE(main->preview().world().stepCount(), steps + perPreview);
    for (std::size_t k = 0; k < ghosts.size(); ++k) EXPECT_EQ(main->_list[k].get(), ghosts[k]);
    const GhostPoses moved = ghostPoses(*main);
    EXPECT_NE(moved.positions, held.positions);
    h.step();
    EXPECT_EQ(main->previewCount(), previews + 1) << "still again";

    // The same spot aimed at straight after a new set-up: the same ghosts' poses.
    h.release();
    main->_mode = LoopState::SetUp;
    h.step();
    h.press({400.25f, 400});
    h.step();
    const GhostPoses fresh = ghostPoses(*main);
    ASSERT_EQ(fresh.positions.size(), moved.positions.size());
    for (std::size_t i = 0; i < fresh.positions.size(); ++i)
        EXPECT_THAT(fresh.positions[i], engine::testing::IsWithin(moved.positions[i], 1e-4f)) << "piece " << i;
    h.release();
    h.step();

    // A tap without a drag gets its one preview in the frame of the press, then drops.
    playLevel(0);
    const long beforeTap = main->previewCount();
    h.tap({screenX(pillarX()), 400});
    EXPECT_EQ(main->previewCount(), beforeTap + 1);
    EXPECT_NEAR(main->cube->position().x, pillarX(), 1e-4f);
    EXPECT_EQ(main->_mode, Won);
    EXPECT_TRUE(main->_list.empty());
}

TEST_F(PlonkitScene, ASetUpFromTheSameStartShowsTheKeptPreviewExactlyAsRunningItAgainWould) {
    load();
    playLevel(2);
    ASSERT_EQ(main->_list.size(), 9u);
    const GhostPoses run = ghostPoses(*main);
    long steps = main->preview().world().stepCount();
    // Whether the preview world stepped since the last call.
    auto stepped = [&] {
        const long now = main->preview().world().stepCount();
        const bool moved = now != steps;
        steps = now;
        return moved;
    };
    const long previews = main->previewCount();
    auto expectKept = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(stepped()) << "no preview step";
        EXPECT_EQ(main->previewCount(), previews);
        ASSERT_EQ(main->_list.size(), 9u);
        const GhostPoses kept = ghostPoses(*main);
        EXPECT_EQ(kept.positions, run.positions);
        EXPECT_EQ(kept.rotations, run.rotations);
        for (auto& g : main->_list) {
            EXPECT_TRUE(g->getComponentsInChildren<Collider>(true).empty());
            for (MeshRenderer* r : g->getComponentsInChildren<MeshRenderer>(true))
                EXPECT_FLOAT_EQ(r->sharedMaterial()->color().a, 0.3f);
        }
    };
    playLevel(2);
    expectKept("a restart");
    playLevel(5);
    expectKept("a later level with the same template");

    // Another start runs its own preview; back at the first start, running it again gives exactly the
    // kept ghosts, and those are kept again.
    const Vector3 gravity = ProjectSettings::current().gravity;
    auto otherStart = [&] {
        ProjectSettings::current().gravity.y *= 0.5f;
        playLevel(2);
        ProjectSettings::current().gravity = gravity;
    };
    otherStart();
    EXPECT_TRUE(stepped()) << "a different gravity";
    EXPECT_NE(ghostPoses(*main).positions, run.positions);
    playLevel(2);
    EXPECT_TRUE(stepped()) << "the first start, run again";
    EXPECT_EQ(ghostPoses(*main).positions, run.positions);
    EXPECT_EQ(ghostPoses(*main).rotations, run.rotations);
    playLevel(2);
    EXPECT_FALSE(stepped()) << "kept again";

    // Aiming after a kept set-up previews as after a run one.
    h.press({400, 400});
    h.step();
    const GhostPoses aimKept = ghostPoses(*main);
    h.release();
    otherStart();
    playLevel(2);
    ASSERT_TRUE(stepped()) << "run, not kept";
    h.press({400, 400});
    h.step();
    const GhostPoses aimRun = ghostPoses(*main);
    EXPECT_EQ(aimRun.positions, aimKept.positions);
    EXPECT_EQ(aimRun.rotations, aimKept.rotations);
    h.release();
}

// Local poses of every transform below `t`, depth first.
void posesBelow(const Transform& t, std::vector<Vector3>& positions, std::vector<Quaternion>& rotations) {
    for (const Transform* c : t.children()) {
        positions.push_back(c->localPosition());
        rotations.push_back(c->localRotation());
        posesBelow(*c, positions, rotations);
    }
}

TEST_F(PlonkitScene, EachGhostIsTheCopyAfterItsStepOfAFullRun) {
    load();
    const std::vector<int> at = ghostSteps(PlonkitMain::kAimPreview);
    for (int level = 0; level < 3; ++level)
        for (bool onPillar : {true, false}) {
            playLevel(level);
            const float x = onPillar ? pillarX() : missX();
            SCOPED_TRACE("level " + std::to_string(level) + ", x " + std::to_string(x));
            h.press({screenX(x), 400});
            h.step();
            ASSERT_EQ(main->_list.size(), at.size());
            // Every one of the 300 steps, run again from the same start, without leaving any out.
            main->preview().reset();
            std::size_t k = 0;
            for (int i = 1; i <= static_cast<int>(PlonkitMain::kAimPreview / PlonkitMain::kStep); ++i) {
                main->preview().step(PlonkitMain::kStep);
                if (k >= at.size() || i != at[k]) continue;
                std::vector<Vector3> copyP, ghostP;
                std::vector<Quaternion> copyR, ghostR;
                posesBelow(*main->previewTower(), copyP, copyR);
                posesBelow(main->_list[k]->transform(), ghostP, ghostR);
                EXPECT_EQ(ghostP, copyP) << "ghost " << k;
                EXPECT_EQ(ghostR, copyR) << "ghost " << k;
                ++k;
            }
            EXPECT_EQ(k, at.size());
            h.release();
            h.step();
        }
}

// Bottle positions of the preview at its ghosts, and of the real drop after the same numbers of steps.
struct Path {
    Vector3 start{0};
    std::vector<Vector3> ghost, real;
};

Path ghostAndRealPath(Harness& h, PlonkitMain& main, float screenX) {
    Path p;
    h.press({screenX, 400});
    h.step(2);
    for (auto& g : main._list) p.ghost.push_back(g->transform().find("bottle")->position());
    const std::vector<int> steps = ghostSteps(PlonkitMain::kAimPreview);
    Transform* bottle = &main.bottle()->transform();
    p.start = bottle->position();
    h.release();
    h.step();
    const long base = Physics::world()->stepCount();
    std::size_t k = 0;
    for (int frame = 0; frame < 600 && k < steps.size(); ++frame) {
        const long done = Physics::world()->stepCount() - base;
        while (k < steps.size() && done >= steps[k]) {
            if (done == steps[k]) p.real.push_back(bottle->position());
            ++k;
        }
        h.step();
    }
    return p;
}

TEST_F(PlonkitScene, TheGhostPathMatchesTheRealDropOfTheSameAim) {
    load();
    for (int level = 0; level < 3; ++level) {
        // Both worlds start clean from the same poses, so a clean landing and a tower breaking up on the
        // ramps follow their ghosts alike.
        for (bool onPillar : {true, false}) {
            playLevel(level);
            const float x = onPillar ? pillarX() : missX();
            SCOPED_TRACE("level " + std::to_string(level) + ", x " + std::to_string(x));
            Path p = ghostAndRealPath(h, *main, screenX(x));
            ASSERT_EQ(p.ghost.size(), 9u);
            ASSERT_EQ(p.real.size(), 9u);
            for (std::size_t k = 0; k < p.ghost.size(); ++k)
                EXPECT_THAT(p.real[k], engine::testing::IsWithin(p.ghost[k], 0.05f)) << "ghost " << k;
            EXPECT_GT(glm::length(p.ghost.back() - p.start), 0.7f) << "the bottle fell";
        }
    }
}

TEST_F(PlonkitScene, APreviewWhoseBottleHitsTheGroundLosesNothing) {
    load();
    h.press({screenX(missX()), 400});
    h.step(3);
    // The preview's bottle lay on the ground: no copy calls the game.
    EXPECT_LT(main->_list.back()->transform().find("bottle")->position().y, 2);
    EXPECT_EQ(main->_mode, Playing);
    EXPECT_EQ(main->preview().scene().findPath("fall_parent/bottle")->getComponent<Bottle>(), nullptr);
    h.release();
    h.step();
    EXPECT_EQ(main->_mode, Won) << "dropped: waiting";
}

TEST_F(PlonkitScene, EveryLevelIsWonOnThePillarAndLostOnTheRocks) {
    load();
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        playLevel(level);
        drop(pillarX());
        EXPECT_TRUE(main->_list.empty()) << "the release clears the ghosts";
        EXPECT_TRUE(Physics::autoSimulation());
        h.stepSeconds(9.5f);
        EXPECT_EQ(main->_mode, Won) << "still waiting";
        h.stepSeconds(1);
        EXPECT_EQ(main->_mode, WonShown);
        EXPECT_EQ(GlobalData::intByKey("current_level"), level + 1);
        EXPECT_TRUE(h.find("Canvas/success") != nullptr);
        EXPECT_GT(main->bottle()->transform().position().y, 2) << "the bottle stands on the pillar";

        playLevel(level);
        drop(missX());
        EXPECT_TRUE(h.stepUntil([&] { return main->_mode == Lost; }, 300)) << "the bottle touched the ground";
        EXPECT_GT(main->_waitTime, 0) << "the failure shows when the wait ends";
        h.stepSeconds(10.5f);
        EXPECT_EQ(main->_mode, LostShown);
        EXPECT_EQ(GlobalData::intByKey("current_level"), level);
        EXPECT_TRUE(h.find("Canvas/failed") != nullptr);
    }
    // The next button plays the following level, which previews and drops like the first.
    playLevel(0);
    drop(pillarX());
    h.stepSeconds(11);
    ASSERT_EQ(main->_mode, WonShown);
    ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/success/btn_next"));
    EXPECT_EQ(main->_level, 1);
    EXPECT_EQ(engine::testing::textAt(h, "Canvas/level"), "Level 2");
    EXPECT_FALSE(Physics::autoSimulation());
    EXPECT_EQ(main->_list.size(), 9u);
    for (Transform* p : pieces()) EXPECT_GT(p->position().y, 4.5f) << "the new tower hangs still";
}

TEST_F(PlonkitScene, ABottleTouchAfterTheSuccessPanelOrOfAnythingButTheGroundChangesNothing) {
    load();
    GameObject* ground = main->levelRoot()->find("stage/ground") ? &main->levelRoot()->find("stage/ground")->gameObject()
                                                                   : nullptr;
    ASSERT_NE(ground, nullptr);
    drop(pillarX());
    h.stepSeconds(11);
    ASSERT_EQ(main->_mode, WonShown);
    main->bottle()->touch(*ground);
    h.step();
    EXPECT_EQ(main->_mode, WonShown);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    // Anything not named "ground" is not the ground.
    playLevel(1);
    main->bottle()->touch(main->levelRoot()->find("stage/pillar")->gameObject());
    EXPECT_EQ(main->_mode, Playing);
}

}  // namespace
