/*
 * Each test gets a fresh harness with "kelvorrun/scene" loaded and stepped once, so it starts with
 * the controller on "Canvas" resolved into main. A test then either plays a whole level through
 * playLevel, or places single runners and prefabs under the level's parent with the spawn helpers.
 * The helpers reach the scene through h and main, so they need an open that succeeded.
 */
#pragma once
// The lance-duel runner's scene in a headless harness, shared by its scene and level tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/AnimatorUpdate.h"
#include "games/runners/kelvorrun/BonusWall.h"
#include "games/runners/kelvorrun/BridgeCreatorTrigger.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/runners/kelvorrun/KelvorRules.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "games/runners/kelvorrun/OneEnemyCreator.h"
#include "games/runners/kelvorrun/PolePile.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/services/Analytics.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

namespace kelvorrun::testing {

using namespace engine;

class KelvorScene : public ::testing::Test {
protected:
    void SetUp() override { open(540, 960); }

    // A failed assertion returns from open alone. Called from SetUp it also keeps the test body
    // from running; a test that calls open itself, for another screen size, carries on. Pointers
    // taken from the earlier scene do not outlive the call.
    void open(int width, int height) {
        kelvorrun::registerGame();
        h = std::make_unique<engine::testing::Harness>(width, height);
        ASSERT_TRUE(h->load("kelvorrun/scene")) << h->loadError();
        h->step();
        main = h->component<KelvorRunMain>("Canvas");
        ASSERT_NE(main, nullptr);
    }

    Transform* levelParent() { return main->world->transform().find("level_parent"); }
    KelvorRunner* player() { return main->runner.get(); }

    // Screen centre of a UI element.
    void tapButton(std::string_view path) { EXPECT_TRUE(engine::testing::tapPath(*h, path)) << path; }

    // Plays a level from its first frame: the level built at launch is skipped once, so it is rebuilt here.
    void playLevel(int level) {
        GlobalData::setInt("current_level", level);
        main->_ignoreInitLevelCount = 0;
        if (h->find("Canvas/normal/btn_play")) {
            tapButton("Canvas/normal/btn_play");
        } else {
            // Without a play button the level is started through the failed panel's restart
            // handler, called directly rather than tapped.
            main->onBtnClicked(&main->transform().find("failed/btn_restart")->gameObject());
            h->step();
        }
        ASSERT_EQ(main->_mode, 2);
        ASSERT_NE(player(), nullptr);
    }

    // A runner made from the template under the level, set up by one frame.
    KelvorRunner* spawn(Vector3 at, bool enemy, int poles) {
        GameObject* g = instantiate(KelvorRunMain::kRunnerTemplate, levelParent());
        auto* r = g->getComponent<KelvorRunner>();
        r->isEnemy = enemy;
        r->poleCount = poles;
        g->transform().setPosition(at);
        if (enemy) g->transform().setEulerAngles({0, 180, 0});
        // The role and the pole count are set before this step, so the runner's first frame
        // already sees them.
        h->step();
        return r;
    }
    // Takes no step, unlike spawn: the caller steps when the object should run.
    GameObject* spawnTemplate(const char* path, Vector3 at) {
        GameObject* g = instantiate(path, levelParent());
        g->transform().setPosition(at);
        return g;
    }
    // Looks at direct children and leaves out those already marked for destruction.
    static int countNamed(Transform* parent, std::string_view name) {
        int n = 0;
        for (Transform* c : parent->children())
            if (c->gameObject().name() == name && !c->gameObject().destroying()) ++n;
        return n;
    }
    static Collider* colliderOf(GameObject& g) { return g.getComponent<Collider>(); }

    std::unique_ptr<engine::testing::Harness> h;
    // Borrowed from the scene that h owns.
    KelvorRunMain* main = nullptr;
};

}  // namespace kelvorrun::testing
