/*
 * Checks the gate arithmetic on its own and then plays the real scene through a test harness. The
 * fixture loads a level, computes a ballistic velocity, taps to throw and steps the simulation
 * until the controller's mode changes. The tests read that mode throughout: 2 accepts a throw, 21
 * follows one, 3 leads to the win at -3 and 4 to the loss at -4. The stored level, the analytics
 * events and the knife list are global, so load resets or rebuilds what a test depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "framework/motion/Projectile.h"
#include "games/shooting/carvenne/BonusBox.h"
#include "games/shooting/carvenne/BrickTrigger.h"
#include "games/shooting/carvenne/CarvenneMain.h"
#include "games/shooting/carvenne/CuttingBoard.h"
#include "games/shooting/carvenne/Game.h"
#include "games/shooting/carvenne/Knife.h"
#include "games/shooting/carvenne/Multiplier.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace carvenne;

namespace {

TEST(CarvenneGate, CopiesAndLabels) {
    struct Case {
        float value;
        int alive;
        int copies;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows cover truncation, values below 1 and NaN, which make nothing, and the cap: with 10
    // alive an infinite value makes the remaining 50, and at 60 or 65 alive a gate of 3 makes
    // none.
    const Case cases[] = {
        {3, 1, 3},    {2, 4, 2},    {2.9f, 1, 2},  {1, 1, 1},    {0.5f, 1, 0},  {0, 1, 0},
        {-3, 1, 0},   {nan, 1, 0},  {100, 0, Multiplier::kMaxKnives},          {3, Multiplier::kMaxKnives - 1, 1},
        {3, Multiplier::kMaxKnives, 0},              {3, Multiplier::kMaxKnives + 5, 0},
        {std::numeric_limits<float>::infinity(), 10, Multiplier::kMaxKnives - 10},
    };
    for (const Case& c : cases) EXPECT_EQ(Multiplier::copiesFor(c.value, c.alive), c.copies) << c.value << " " << c.alive;

    Multiplier m;
    m.value = 3;
    EXPECT_EQ(m.label(), "X3");
    m.type = Multiplier::enMultiplierType::MT_PLUS;
    m.value = 2.7f;
    EXPECT_EQ(m.label(), "+2");
    // The label has to stay printable for a value that copiesFor rejects.
    m.value = nan;
    EXPECT_EQ(m.label(), "+0");
}

// Owns the harness and keeps raw pointers to the controller and the aiming projectile inside its
// scene. A call to load replaces the harness, so main, aim and object pointers taken earlier must
// not be used afterwards.
class CarvenneScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerGame();
        Analytics::clear();
    }

    // A failed ASSERT in this helper returns from load only; the calling test carries on.
    void load(int level) {
        h = std::make_unique<engine::testing::Harness>();
        ASSERT_TRUE(h->load("carvenne/scene")) << h->loadError();
        main = h->component<CarvenneMain>("Canvas/controller");
        ASSERT_NE(main, nullptr);
        h->step();
        // The scene stores level 0 at start: store the level wanted and rebuild.
        GlobalData::setInt("current_level", level);
        // Mode 1 makes the next step build the stored level and arrive in mode 2, which the
        // assertions below confirm.
        main->_mode = 1;
        h->step();
        // Cleared after the rebuild, so finishedEvents counts only what happens in the level under
        // test.
        Analytics::clear();
        ASSERT_EQ(main->_mode, 2);
        ASSERT_TRUE(main->world);
        ASSERT_NE(main->levelRoot(), nullptr);
        ASSERT_FALSE(main->_cuttingBoards.empty()) << main->levelRoot()->children().size();
        aim = h->component<Projectile>("camera_target");
        ASSERT_NE(aim, nullptr);
        h->step();  // the level's knives start and join the list
        ASSERT_FALSE(Knife::s_knives.empty());
    }

    // Boards of the level, left to right.
    std::vector<CuttingBoard*> boards() {
        std::vector<CuttingBoard*> out;
        for (auto& b : main->_cuttingBoards)
            if (b) out.push_back(b.get());
        // Tests index the result, with b[0] as the starting board, so the order must not depend on
        // how the controller stores its list.
        std::sort(out.begin(), out.end(),
                  [](CuttingBoard* a, CuttingBoard* b) { return a->transform().position().x < b->transform().position().x; });
        return out;
    }
    std::vector<BonusBox*> boxes() { return main->levelRoot()->gameObject().getComponentsInChildren<BonusBox>(false); }

    // Where the designed throw from the current board lands: the next board's top, or the second bonus box.
    Vector3 nextTarget(CuttingBoard* from) {
        // The boards come sorted by x, so the first one past the margin is the nearest to the
        // right; the 0.5 keeps the current board itself from matching.
        for (CuttingBoard* b : boards())
            if (b->transform().position().x > from->transform().position().x + 0.5f)
                return b->transform().position() + Vector3(0, 1.2f, 0);
        // No board is left to the right, so the throw goes for the boxes; at(1) throws if the
        // level has fewer than two.
        Vector3 box = boxes().at(1)->transform().position();
        return box + Vector3(0, 0.7f, 0);
    }
    // Aims the follow point's projectile from the board's first knife at `target` with the design speed 5.
    void aimAt(CuttingBoard* from, const Vector3& target) {
        ASSERT_FALSE(from->knives().empty());
        Vector3 s = from->knives().front()->transform().position();
        // The horizontal speed is fixed, which gives the flight time, and vy is then solved from y
        // = vy*t - g*t*t/2. A target 5 to the right at equal height takes t = 1 and needs vy =
        // 4.905. The target must lie to the right of the knife, or t is zero or negative.
        const float vx = 5, t = (target.x - s.x) / vx;
        const float vy = (target.y - s.y + 0.5f * 9.81f * t * t) / t;
        aim->_currentVelocity = Vector3(vx, vy, 0);
    }
    void throwNow() { h->tap({270, 600}); }
    // Throws along the designed arcs until the level ends; the number of throws.
    int playToWin() {
        int throws = 0;
        // The limit of six ends the loop if throws keep landing without finishing the level.
        while (main->_mode == 2 && throws < 6) {
            CuttingBoard* from = main->findNearestCuttingBoard();
            if (!from || from->knives().empty()) break;
            aimAt(from, nextTarget(from));
            throwNow();
            ++throws;
            // Modes 21, 3 and 4 are passing states, so waiting them out leaves either 2 for
            // another throw or an end state that stops the loop.
            h->stepUntil([&] { return main->_mode != 21 && main->_mode != 3 && main->_mode != 4; }, 400);
        }
        return throws;
    }
    int finishedEvents() {
        int n = 0;
        for (const auto& e : Analytics::events()) n += e.kind == "level_finished";
        return n;
    }

    std::unique_ptr<engine::testing::Harness> h;
    CarvenneMain* main = nullptr;
    Projectile* aim = nullptr;
};

TEST_F(CarvenneScene, SetUpLabelsTheBoxesAndFollowsTheFirstKnife) {
    load(0);
    // The camera must follow the knife on the starting board; if the scene has no object at that
    // path, the expected pointer is null.
    EXPECT_EQ(main->_cameraTarget->target.get(), h->find("world/level_parent/level/board/knife") ? &h->find("world/level_parent/level/board/knife")->transform() : nullptr);
    std::vector<BonusBox*> b = boxes();
    ASSERT_GE(b.size(), 4u);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b[i]->transform().find("title")->gameObject().getComponent<RichTextMesh>()->text, "X" + std::to_string(i + 1));
    auto gates = main->levelRoot()->gameObject().getComponentsInChildren<Multiplier>(false);
    ASSERT_FALSE(gates.empty());
    h->step();
    // Compared with label() and not with a fixed text, so the gate values in the level data can
    // change without breaking this test.
    EXPECT_EQ(gates[0]->transform().find("title")->gameObject().getComponent<RichTextMesh>()->text, gates[0]->label());
    EXPECT_EQ(Knife::liveCount(), 1);
}

TEST_F(CarvenneScene, EveryLevelIsWonAlongTheDesignedArcsOnce) {
    // Indexed by level, so a new level template needs an entry here. Level 0 has two boards: one
    // throw reaches the second and another the boxes. Level 2 has three boards and takes three
    // throws.
    const int expectedThrows[] = {2, 2, 3};
    for (int level = 0; level < CarvenneMain::kLevelTemplates; ++level) {
        SCOPED_TRACE(level);
        load(level);
        EXPECT_EQ(playToWin(), expectedThrows[level]);
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == -3; }, 200));
        EXPECT_NE(h->find("Canvas/controller/success"), nullptr);
        // Every knife that reaches the boxes calls back, yet the level counts once.
        h->stepSeconds(2);
        EXPECT_EQ(main->_mode, -3);
        // A win stores the next index without wrapping, even after the last template.
        EXPECT_EQ(GlobalData::intByKey("current_level", -1), level + 1);
        EXPECT_EQ(finishedEvents(), 1);
        EXPECT_TRUE(Analytics::events().back().won);
    }
}

TEST_F(CarvenneScene, EveryLevelIsLostByAShortThrowAndALateKnifeCannotWin) {
    for (int level = 0; level < CarvenneMain::kLevelTemplates; ++level) {
        SCOPED_TRACE(level);
        load(level);
        aim->_currentVelocity = Vector3(5, 0.5f, 0);  // drops between the boards
        throwNow();
        EXPECT_EQ(main->_mode, 21);
        h->stepSeconds(2.9f);
        EXPECT_EQ(main->_mode, 21) << "judged only 3 s after the throw";
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == -4; }, 60));
        EXPECT_NE(h->find("Canvas/controller/failed"), nullptr);
        EXPECT_EQ(Knife::liveCount(), 0);
        // A loss leaves the stored level as it was, so the same level comes up again.
        EXPECT_EQ(GlobalData::intByKey("current_level", -1), level);
        // A knife reaching a box after the loss changes nothing.
        BonusBox* box = boxes().front();
        // Called directly, as a knife's hit would do it. The 1.5 s that follow outlast the 1 s
        // wait a counted bonus starts, so a wrongly accepted win would show in the mode, the
        // stored level and the events.
        box->_callback(*box);
        h->stepSeconds(1.5f);
        EXPECT_EQ(main->_mode, -4);
        EXPECT_EQ(GlobalData::intByKey("current_level", -1), level);
        ASSERT_EQ(finishedEvents(), 1);
        EXPECT_FALSE(Analytics::events().back().won);
    }
}

TEST_F(CarvenneScene, ABonusCountsOncePerLevelAndOnlyForItsOwnLevel) {
    load(0);
    BonusBox* box = boxes().front();
    // A copy of the callback, so the old level's one can still be called after the restart without
    // touching the old box.
    auto callback = box->_callback;
    callback(*box);
    EXPECT_EQ(main->_mode, 3);
    EXPECT_FLOAT_EQ(main->_waitTime, 1);
    callback(*box);  // a second knife in the same frame
    // Just over the 1 s wait, which is enough for the first call to reach -3; the second call must
    // not add another event.
    h->stepSeconds(1.2f);
    EXPECT_EQ(main->_mode, -3);
    callback(*box);  // and one after the panel is up
    h->step();
    EXPECT_EQ(main->_mode, -3);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
    EXPECT_EQ(finishedEvents(), 1);
    // Restarted: the old level's callback no longer reaches the controller's new level.
    main->_mode = 1;
    h->step();
    ASSERT_EQ(main->_mode, 2);
    // A separate box serves as the argument, because the boxes of the old level may be gone by
    // now.
    BonusBox stale;
    callback(stale);
    EXPECT_EQ(main->_mode, 2);
}

// The entering knife survives a gate, so a gate of 3 turns one knife into 1 + 3 = 4, and a gate of
// 2 turns those into 4 + 4 * 2 = 12. The copies made by the first gate carry it in createFrom,
// which does not stop the second gate from multiplying them.
TEST_F(CarvenneScene, ThreeThenTwoMakesTwelveKnivesOnTheNextBoard) {
    load(0);
    std::vector<CuttingBoard*> b = boards();
    ASSERT_EQ(b.size(), 2u);
    Multiplier* first = main->levelRoot()->gameObject().getComponentsInChildren<Multiplier>(false).at(0);
    first->value = 3;
    aimAt(b[0], nextTarget(b[0]));
    // A second gate of value 2 on the arc, further on.
    const Vector3 s = b[0]->knives().front()->transform().position();
    const Vector3 v = aim->_currentVelocity;
    // The time at which the aimed arc is 1.6 beyond the first gate. The second gate is put at the
    // arc's height for that time, so aimAt has to run before this.
    const float t = (first->transform().position().x + 1.6f - s.x) / v.x;
    GameObject* second = engine::instantiate(first->gameObject(), first->transform().parent());
    second->transform().setPosition(Vector3(s.x + v.x * t, s.y + v.y * t - 0.5f * 9.81f * t * t, 0));
    second->getComponent<Multiplier>()->value = 2;
    throwNow();
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == 2 || main->_mode == -4; }, 400));
    ASSERT_EQ(main->_mode, 2);
    EXPECT_EQ(b[1]->knifeCount(), 12);
    EXPECT_EQ(Knife::liveCount(), 12);
    // After the landing the camera moves on to the first knife of the board that was reached.
    EXPECT_EQ(main->_cameraTarget->target.get(), &b[1]->knives().front()->transform());
}

TEST_F(CarvenneScene, TheKnifeCountIsCappedThroughGates) {
    load(0);
    std::vector<CuttingBoard*> b = boards();
    Multiplier* gate = main->levelRoot()->gameObject().getComponentsInChildren<Multiplier>(false).at(0);
    // Far above the cap: with the thrown knife alive copiesFor returns the room of 59, which makes
    // exactly 60 in play.
    gate->value = 1000;
    aimAt(b[0], nextTarget(b[0]));
    throwNow();
    // The peak is recorded after every step, since the count may fall again before the 90 steps
    // are over.
    int most = 0;
    for (int i = 0; i < 90; ++i) {
        h->step();
        most = std::max(most, Knife::liveCount());
    }
    EXPECT_EQ(most, Multiplier::kMaxKnives);
}

TEST_F(CarvenneScene, ThrowingTakesEveryKnifeOverASnapshotAndLeavesOtherChildren) {
    load(1);
    CuttingBoard* a = boards().front();
    // Two knives are needed to tell a snapshot from the live child list: detaching the first while
    // walking the live list would move the second into its place and skip it.
    ASSERT_EQ(a->knifeCount(), 2);
    // A child that is no knife; it has to be the only one left on the board after the throw.
    GameObject* marker = h->scene().createObject("marker", &a->transform());
    aim->_currentVelocity = Vector3(5, 6, 0);
    throwNow();
    EXPECT_EQ(a->knifeCount(), 0);
    ASSERT_EQ(a->transform().children().size(), 1u);
    EXPECT_EQ(a->transform().children().front(), &marker->transform());
    for (const auto& k : Knife::s_knives) {
        ASSERT_TRUE(k);
        EXPECT_FALSE(k->getComponent<RigidBody>()->isKinematic);
        // Only x is compared, because gravity changes y as soon as physics runs.
        EXPECT_NEAR(k->getComponent<RigidBody>()->velocity().x, 5, 1e-3f);
    }
}

TEST_F(CarvenneScene, NoBoardToComeBackToIsALossAndDeathIsIdempotent) {
    load(0);
    Knife* knife = Knife::s_knives.at(0).get();
    knife->dead();
    // The second call must neither fail nor remove anything more from the list.
    knife->dead();
    EXPECT_TRUE(Knife::s_knives.empty());
    h->step();
    // Destroyed at once and not at the end of the frame, so the lookup below already finds no
    // board. The loop walks a copied vector, which the destruction does not disturb.
    for (CuttingBoard* b : boards()) engine::destroyImmediate(&b->gameObject());
    EXPECT_EQ(main->findNearestCuttingBoard(), nullptr);
    // Enters the judging state directly, without a throw. With no board to return to, the first
    // step gives 4 and the next one the loss at -4.
    main->_mode = CarvenneMain::Settling;
    h->step();
    EXPECT_EQ(main->_mode, 4);
    h->step();
    EXPECT_EQ(main->_mode, -4);
}

TEST_F(CarvenneScene, JudgedByTheNearestBoardAndTheCameraDropsAFallenKnife) {
    load(2);
    std::vector<CuttingBoard*> b = boards();
    ASSERT_EQ(b.size(), 3u);
    aimAt(b[0], nextTarget(b[0]));
    throwNow();
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == 2; }, 400));
    ASSERT_GT(b[1]->knifeCount(), 0);
    // A second throw with the follow point parked over the empty last board: lost, although knives lie on b[1].
    main->_cameraTarget->target = Ref<Transform>();
    main->followCamera->cameraTarget->setPosition(b[2]->transform().position());
    main->_mode = CarvenneMain::Settling;
    h->step();
    EXPECT_EQ(main->_mode, 4);
    EXPECT_GT(b[1]->knifeCount(), 0);

    // This load replaces the scene, so the board pointers in b are dead from here on.
    load(0);
    Knife* knife = Knife::s_knives.at(0).get();
    ASSERT_EQ(main->_cameraTarget->target.get(), &knife->transform());
    // Taken off its board first, keeping its world pose, so that it counts as a loose knife when
    // it is moved below zero.
    knife->transform().setParent(nullptr, true);
    knife->transform().setPosition(Vector3(0, -0.5f, 0));
    h->step();
    EXPECT_FALSE(main->_cameraTarget->target);
}

TEST_F(CarvenneScene, ABrickStopsOnlyTheFirstKnifeAndLowKnivesDoNotStick) {
    load(1);
    BrickTrigger* brick = main->levelRoot()->gameObject().getComponentsInChildren<BrickTrigger>(false).at(0);
    Transform* half = brick->transform().find("1");
    const Vector3 at = brick->transform().position();
    // Starts a knife 1.5 to the left of the brick at speed 8, so it arrives after about 0.19 s.
    // The returned Ref turns empty when the knife is destroyed, which is how the checks below tell
    // a stopped knife from one that passed.
    auto shoot = [&](float y) {
        GameObject* k = engine::instantiate("carvenne/prefabs/knife", main->levelRoot());
        k->transform().setPosition(Vector3(at.x - 1.5f, y, 0));
        k->getComponent<Knife>()->flyToward(Vector3(8, 0, 0));
        return Ref<Knife>(k->getComponent<Knife>());
    };
    Ref<Knife> first = shoot(at.y);
    h->step(20);
    EXPECT_TRUE(brick->broken);
    EXPECT_FALSE(first);
    // The brick's halves are held kinematic until it breaks and are then left to physics.
    EXPECT_FALSE(half->gameObject().getComponent<RigidBody>()->isKinematic);
    Ref<Knife> second = shoot(at.y);
    h->step(20);
    EXPECT_TRUE(second) << "the broken brick lets later knives pass";

    // A knife hitting the last board's side below its top + 1 bounces off instead of sticking.
    CuttingBoard* board = boards().back();
    const Vector3 p = board->transform().position();
    GameObject* k = engine::instantiate("carvenne/prefabs/knife", main->levelRoot());
    // 0.5 above the board's position is under the limit of 1, and 2.2 to the left puts the knife
    // outside the board's side.
    k->transform().setPosition(p + Vector3(-2.2f, 0.5f, 0));
    k->getComponent<Knife>()->flyToward(Vector3(6, 0, 0));
    h->step(30);
    EXPECT_EQ(board->knifeCount(), 0);
}

}  // namespace
