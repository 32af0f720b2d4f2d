#pragma once
// The orbit-and-throw runner's scene in a headless harness, and a scripted player that walks and throws
// through the joystick, shared by the game's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Tips.h"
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
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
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

    // The nearest body the power could gather that lies at least `clear` from every living robot.
    GameObject* nearestProp(const Vector3& from, float clear) {
        GameObject* best = nullptr;
        float bestD = 1e9f;
        for (ForceElement* e : levelParent()->gameObject().getComponentsInChildren<ForceElement>()) {
            GameObject& g = e->gameObject();
            if (!g.getComponent<RigidBody>() || power()->isHeld(g)) continue;
            Vector3 p = g.transform().position();
            if (p.y < -1) continue;
            bool nearRobot = false;
            for (RobotEnemy* r : robots())
                if (r->getMode() == 0 && math::distance(r->transform().position(), p) < clear) nearRobot = true;
            if (nearRobot) continue;
            float d = math::distance(Vector3(p.x, from.y, p.z), from);
            if (d < bestD) bestD = d, best = &g;
        }
        return best;
    }

    // A robot bullet that will pass near the hero within a second.
    bool bulletComing(const Vector3& me, Vector3* course = nullptr) {
        for (auto& [b, g] : Bullet::s_bullets()) {
            GameObject* o = g.get();
            if (!o || o->layer() != LayerMask::nameToLayer("rocket")) continue;
            auto* body = o->getComponent<RigidBody>();
            Vector3 p = o->transform().position(), v = body ? body->velocity() : Vector3(0);
            for (float t = 0; t <= 1.0f; t += 0.1f)
                if (math::distance(Vector3(p.x + v.x * t, me.y, p.z + v.z * t), me) < 1.2f) {
                    if (course) *course = v;
                    return true;
                }
        }
        return false;
    }

    // `dir` turned aside where it would run into the arena's outer walls.
    Vector3 awayInside(const Vector3& me, Vector3 dir) {
        Transform* level = levelParent()->childCount() > 0 ? levelParent()->child(0) : nullptr;
        Transform* west = level ? level->find("wall_0") : nullptr;
        Transform* north = level ? level->find("wall_3") : nullptr;
        const float hw = west ? -west->position().x - 0.5f : 7;
        const float far = north ? north->position().z - 0.5f : 20;
        if ((me.x < -hw + 2 && dir.x < 0) || (me.x > hw - 2 && dir.x > 0)) dir.x = 0;
        if ((me.z < -2 && dir.z < 0) || (me.z > far - 2 && dir.z > 0)) dir.z = 0;
        if (std::fabs(dir.x) + std::fabs(dir.z) < 1e-3f) dir = Vector3(me.x > 0 ? -1 : 1, 0, me.z < 0 ? 1 : -1);
        return dir;
    }

    // Plays like a player: with fewer than two bodies in orbit walks to the nearest loose one (away from
    // the robots) with the finger down; with two or more walks at the nearest living robot and lifts the
    // finger to throw once close. Returns the final state (-3, -4) or the state at `seconds`.
    int winByThrowing(float seconds = 120) {
        const int frames = static_cast<int>(seconds * 60);
        bool pressed = false;
        int restFrames = 0;
        int heldFrames = 0;
        int unstuckFrames = 0;
        Vector3 unstuck(0), lastPosition(0);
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
            if (main->_mode == 2 && target) {
                const Vector3 me = r->transform().position();
                const Vector3 toRobot = target->transform().position() - me;
                const int held = power()->getObjectsCount();
                // The aim stays where it was for the loop's pause after a throw: no throw before it ends.
                const bool canThrow = restFrames <= 0 && heldFrames > 20;
                if (!pressed) {
                    h->press(centre());
                    pressed = true;
                    heldFrames = 0;
                } else if (Vector3 course(0); bulletComing(me, &course) && (heldFrames <= 30 || restFrames > 0)) {
                    // Too soon to blow it away: step aside.
                    holdToward(Vector3(-course.z, 0, course.x), 100);
                } else if ((canThrow && ((held >= 2 && best < 6.5f) || (held >= 1 && best < 3.5f))) ||
                           (heldFrames > 30 && bulletComing(me))) {
                    holdToward(toRobot, 4);
                    h->step();
                    h->release();
                    pressed = false;
                    restFrames = 80;
                } else if (best < 3.0f) {
                    holdToward(awayInside(me, -toRobot), 100);
                } else if (unstuckFrames > 0) {
                    holdToward(unstuck, 100);
                } else if (held >= 2) {
                    holdToward(toRobot, best < 8 ? 40 : 100);
                } else if (GameObject* prop = nearestProp(me, 3.5f)) {
                    holdToward(prop->transform().position() - me, 100);
                } else {
                    holdToward(-toRobot, 60);
                }
                ++heldFrames;
                // Walking into a wall: go round it for a while.
                if (i % 20 == 0) {
                    if (unstuckFrames <= 0 && heldFrames > 20 && math::distance(me, lastPosition) < 0.4f) {
                        Vector3 side(toRobot.z, 0, -toRobot.x);
                        // Round the nearer end of what blocks the way.
                        if ((side.x > 0) != (me.x > 0)) side = -side;
                        unstuck = side;
                        unstuckFrames = 60;
                    }
                    lastPosition = me;
                }
                --unstuckFrames;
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
        // The loss shows after the pause of the hero's last throw.
        h->stepUntil([this] { return main->_mode == -4 || main->_mode == -3; }, 240);
        return main->_mode;
    }

    std::unique_ptr<engine::testing::Harness> h;
    TamblinMain* main = nullptr;
};

}  // namespace tamblin::testing
