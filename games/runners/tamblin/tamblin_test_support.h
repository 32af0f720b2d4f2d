#pragma once
// The orbit-and-throw runner's scene in a headless harness, and a scripted player that walks and throws
// through the joystick, shared by the game's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "games/runners/tamblin/Bullet.h"
#include "games/runners/tamblin/FRunner.h"
#include "games/runners/tamblin/ForceElement.h"
#include "games/runners/tamblin/ForcePower.h"
#include "games/runners/tamblin/Game.h"
#include "games/runners/tamblin/MoveController.h"
#include "games/runners/tamblin/RobotCreator.h"
#include "games/runners/tamblin/RobotEnemy.h"
#include "games/runners/tamblin/TamblinMain.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "games/runners/tamblin/TouchDot.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Analytics.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"

namespace tamblin::testing {

using namespace engine;

class TamblinScene : public ::testing::Test {
protected:
    void SetUp() override {
        tamblin::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("tamblin/scene")) << h->loadError();
        h->step();
        main = h->component<TamblinMain>("Canvas");
        ASSERT_NE(main, nullptr);
    }

    Transform* levelParent() { return main->world->transform().find("level_parent"); }
    FRunner* hero() { return main->runner.get(); }
    ForcePower* power() { return hero() ? hero()->getPowerComponent() : nullptr; }
    std::vector<RobotEnemy*> robots() {
        std::vector<RobotEnemy*> out;
        for (auto& e : main->_enemies)
            if (RobotEnemy* r = e.get()) out.push_back(r);
        return out;
    }
    int living() {
        int n = 0;
        for (RobotEnemy* r : robots()) n += r->getMode() == 0;
        return n;
    }

    // Plays a level from its first frame (the level built at launch is skipped once, so it is rebuilt).
    void playLevel(int level) {
        GlobalData::setInt("current_level", level);
        main->_ignoreInitLevelCount = 0;
        main->onBtnClicked(&main->transform().find("failed/btn_restart")->gameObject());
        h->step();
        ASSERT_EQ(main->_mode, 2);
        ASSERT_NE(hero(), nullptr);
    }

    // Screen pixels per canvas unit.
    float pixelsPerUnit() const { return static_cast<float>(Screen::height()) / 1920.0f; }
    Vector2 centre() const { return Vector2(Screen::width() * 0.5f, Screen::height() * 0.4f); }
    // A finger held at the centre and dragged toward a world direction on the ground (+z is up the screen).
    void holdToward(const Vector3& dir, float canvasUnits = 100) {
        Vector3 d = rules::unitOrZero(Vector3(dir.x, 0, dir.z)) * canvasUnits * pixelsPerUnit();
        h->moveTo(centre() + Vector2(d.x, d.z));
    }

    // Plays like a player: walks at the nearest living robot with the finger down (gathering what lies on
    // the way), and lifts it to throw once close. Returns the final state (-3, -4) or the state at `seconds`.
    int winByThrowing(float seconds = 90) {
        const int frames = static_cast<int>(seconds * 60);
        bool pressed = false;
        int heldFrames = 0;
        int restFrames = 0;
        for (int i = 0; i < frames && main->_mode != -3 && main->_mode != -4; ++i) {
            FRunner* r = hero();
            RobotEnemy* target = nullptr;
            float best = 1e9f;
            if (r && !r->isDead())
                for (RobotEnemy* e : robots()) {
                    if (e->getMode() != 0) continue;
                    float d = math::distance(e->transform().position(), r->transform().position());
                    if (d < best) best = d, target = e;
                }
            if (main->_mode == 2 && target && restFrames <= 0) {
                Vector3 to = target->transform().position() - r->transform().position();
                if (!pressed) {
                    h->press(centre());
                    pressed = true;
                    heldFrames = 0;
                } else if (best < 6.5f && heldFrames > 40) {
                    holdToward(to, 4);
                    // Lift next frame with the aim on the robot.
                    h->step();
                    h->release();
                    pressed = false;
                    restFrames = 80;
                } else {
                    holdToward(to, best < 8 ? 40 : 100);
                }
                ++heldFrames;
            } else if (pressed && !(main->_mode == 2 && target)) {
                h->release();
                pressed = false;
            }
            --restFrames;
            h->step();
        }
        if (pressed) h->release();
        h->step();
        return main->_mode;
    }

    // Walks straight into the nearest robot.
    int loseByWalkingIn(float seconds = 30) {
        const int frames = static_cast<int>(seconds * 60);
        bool pressed = false;
        for (int i = 0; i < frames && main->_mode == 2; ++i) {
            FRunner* r = hero();
            RobotEnemy* target = nullptr;
            float best = 1e9f;
            for (RobotEnemy* e : robots())
                if (e->getMode() == 0) {
                    float d = math::distance(e->transform().position(), r->transform().position());
                    if (d < best) best = d, target = e;
                }
            if (!target) break;
            if (!pressed) {
                h->press(centre());
                pressed = true;
            } else {
                holdToward(target->transform().position() - r->transform().position());
            }
            h->step();
        }
        if (pressed) h->release();
        h->step();
        return main->_mode;
    }

    std::unique_ptr<engine::testing::Harness> h;
    TamblinMain* main = nullptr;
};

}  // namespace tamblin::testing
