/*
 * Checks a runner game at three depths: its plain arithmetic, its scene driven frame by frame
 * through a harness, and whole levels played by a scripted finger. The fixtures build on one
 * another: one loads the scene and runs its first frame, one swaps the level for a flat road, one
 * adds steering along a path, and the last repeats that for each route in a table. Contact tests
 * mostly call the handlers directly and then run a frame, so that removals take effect before they
 * are checked. Level, coins, log and analytics are reached through static calls, so tests that
 * repeat a case reset what they go on to read.
 */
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
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace kelvorrun;

namespace {

// ---- the arithmetic ----------------------------------------------------------------------------------

TEST(KelvorRules, BridgePoleCount) {
    // The count is the integer part of length / poleLength + 1, held to what is available: 1.1 /
    // 0.2 + 1 = 6.5 gives 6, and 0.9 / 0.25 + 1 = 4.6 gives 4.
    struct Case {
        float length, poleLength;
        int available, expected;
    };
    // The quotient in the last row, 1e60, fits neither float nor int. The limit to the available
    // poles therefore has to act before the conversion to int, which is undefined for such a
    // value.
    const Case cases[] = {
        {1.1f, 0.2f, 20, 6},    // integer part of 6.5
        {0.95f, 0.2f, 20, 5},   // integer part of 5.75
        {1.1f, 0.2f, 3, 3},     // a short lance gives all it has
        {1.1f, 0.2f, 0, 0},
        {0.05f, 0.2f, 9, 1},    // a crack still takes one pole
        {0.9f, 0.25f, 10, 4},
        {1.0f, 0.0f, 7, 7},     // no pole length: every pole, no division by zero
        {1.0f, -0.2f, 7, 7},
        {1.0f, NAN, 7, 7},
        {-1.0f, 0.2f, 7, 0},    // no gap
        {0.0f, 0.2f, 7, 0},
        {1e30f, 1e-30f, 12, 12},  // far beyond int range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " / " << c.poleLength << " with " << c.available);
        EXPECT_EQ(rules::bridgePoleCount(c.length, c.poleLength, c.available), c.expected);
    }
}

// The reward is the integer part of reward x rate; a rate of 1.3 held in binary is a hair under 1.3, so a
// plain product pays 12 for 10 x 1.3. Every wall rate against every reward a run can reach pays exactly.
TEST(KelvorRules, CoinsAreExactForEveryWallRate) {
    // Wall i pays (10 + i) / 10, so the expected value is worked out in integers only and has no
    // rounding of its own: n = 10 on wall 3 gives 10 * 13 / 10 = 13.
    for (int i = 0; i < KelvorRunMain::WALL_COUNT; ++i) {
        float rate = rules::wallRate(i);
        for (int n = 0; n <= 400; ++n) ASSERT_EQ(rules::coinsFor(static_cast<float>(n), rate), n * (10 + i) / 10)
            << n << " x " << rate;
    }
    EXPECT_EQ(rules::coinsFor(10, 1.3f), 13);
    EXPECT_EQ(rules::coinsFor(6, 1.3f), 7);    // 7.8
    EXPECT_EQ(rules::coinsFor(9, 1.5f), 13);   // 13.5
    EXPECT_EQ(rules::coinsFor(3, 1.0f), 3);
    // A rate that is not a number and a negative reward both pay 0, so neither can take coins
    // away.
    EXPECT_EQ(rules::coinsFor(4, NAN), 0);
    EXPECT_EQ(rules::coinsFor(-4, 1.5f), 0);
}

TEST(KelvorRules, WallTitlesInShortestDecimals) {
    // A whole rate shows no decimal point, and a rate such as 1.3 shows one decimal even though
    // its float is really 1.29999995.
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(0)), "x1");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(1)), "x1.1");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(3)), "x1.3");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(10)), "x2");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(99)), "x10.9");
    EXPECT_EQ(rules::shortest(7.5f), "7.5");
    EXPECT_EQ(rules::shortest(-1.0f), "-1");
}

TEST(KelvorRules, GuardsAgainstZeroScaleAndNegativeDrops) {
    // The result is 1 / scale where that is finite and not zero, otherwise 1. Dividing by 0 would
    // give an infinite size, and 1 / infinity would shrink the scaled object to nothing.
    EXPECT_FLOAT_EQ(rules::inverseScale(2), 0.5f);
    EXPECT_FLOAT_EQ(rules::inverseScale(0), 1);
    EXPECT_FLOAT_EQ(rules::inverseScale(-0.0f), 1);
    EXPECT_FLOAT_EQ(rules::inverseScale(INFINITY), 1);
    // The number to drop is held between 0 and what is in hand: -3 of 5 gives 0, and 9 of 5 gives
    // 5.
    EXPECT_EQ(rules::dropCount(-3, 5), 0);
    EXPECT_EQ(rules::dropCount(2, 5), 2);
    EXPECT_EQ(rules::dropCount(9, 5), 5);
    EXPECT_EQ(rules::dropCount(2, 0), 0);
}

TEST(KelvorRules, SpeedBonusRisesOnePerSecondToTen) {
    float bonus = 0;
    // 250 steps of 0.02 s add up to 5 s. The float sum drifts a little on the way, hence the
    // tolerance.
    for (int i = 0; i < 250; ++i) bonus = rules::speedBonus(bonus, 0.02f);  // 5 s
    EXPECT_NEAR(bonus, 5, 1e-3);
    // Ten more seconds would bring the bonus to 15, so an exact 10 shows that the limit holds.
    for (int i = 0; i < 500; ++i) bonus = rules::speedBonus(bonus, 0.02f);
    EXPECT_FLOAT_EQ(bonus, 10);
}

// ---- the scene ---------------------------------------------------------------------------------------

class KelvorScene : public ::testing::Test {
protected:
    // The canvas is 1920 units high, so at this size one canvas unit is half a pixel. Tests that
    // drag the finger rely on that.
    void SetUp() override { open(540, 960); }

    // Registration comes before the load, and one frame runs before the main component is looked
    // up, so a test starts with the launch level and its runner already built. A fatal failure in
    // here keeps the test body from running.
    void open(int width, int height) {
        kelvorrun::registerGame();
        h = std::make_unique<engine::testing::Harness>(width, height);
        ASSERT_TRUE(h->load("kelvorrun/scene")) << h->loadError();
        h->step();
        main = h->component<KelvorRunMain>("Canvas");
        ASSERT_NE(main, nullptr);
    }

    Transform* levelParent() { return main->world->transform().find("level_parent"); }
    // Read again on each call because a rebuilt level brings a new runner. A pointer kept from
    // before a restart or a next level no longer refers to the current one.
    KelvorRunner* player() { return main->runner.get(); }

    // Screen centre of a UI element.
    Vector2 screenOf(std::string_view path) {
        // A missing element is recorded as a failure and gives the point (0, 0), so the test
        // carries on instead of reading through null.
        GameObject* g = h->find(path);
        EXPECT_NE(g, nullptr) << path;
        if (!g) return {};
        auto* rt = g->getComponent<RectTransform>();
        rt->placeChain();
        return RectTransformUtility::screenRect(*rt, nullptr).center();
    }
    void tapButton(std::string_view path) { h->tap(screenOf(path)); }

    // Plays a level from its first frame: the level built at launch is skipped once, so it is rebuilt here.
    void playLevel(int level) {
        // The level number and the skip count must be set before the button is pressed, because
        // the press is what starts the build and reads them.
        GlobalData::setInt("current_level", level);
        main->_ignoreInitLevelCount = 0;
        if (h->find("Canvas/normal/btn_play")) {
            tapButton("Canvas/normal/btn_play");
        } else {
            // The handler is called directly, with the button looked up through the transform. The
            // failed panel may be hidden at this point, and the harness lookup gives null for
            // hidden objects.
            main->onBtnClicked(&main->transform().find("failed/btn_restart")->gameObject());
            h->step();
        }
        // State 2 is a level being played. The other states met in these tests are 0 waiting at
        // launch, 3 and 4 the wait after a win or a loss, and -3 and -4 the success or failed
        // panel.
        ASSERT_EQ(main->_mode, 2);
        ASSERT_NE(player(), nullptr);
    }

    // A runner made from the template under the level, set up by one frame.
    KelvorRunner* spawn(Vector3 at, bool enemy, int poles) {
        GameObject* g = instantiate(KelvorRunMain::RUNNER_TEMPLATE, levelParent());
        auto* r = g->getComponent<KelvorRunner>();
        // Both fields are set before the first frame, because that frame builds the lance from
        // them. Changing poleCount later needs a call to updatePoles as well.
        r->isEnemy = enemy;
        r->poleCount = poles;
        g->transform().setPosition(at);
        // Enemies are turned round to face -z, towards a player running in +z.
        if (enemy) g->transform().setEulerAngles({0, 180, 0});
        h->step();
        return r;
    }
    // Unlike spawn, this runs no frame, so a caller that needs the object set up must step the
    // harness first.
    GameObject* spawnTemplate(const char* path, Vector3 at) {
        GameObject* g = instantiate(path, levelParent());
        g->transform().setPosition(at);
        return g;
    }
    // Looks at direct children only, and leaves out objects already marked for destruction, since
    // they can still be in the child list until they are removed.
    static int countNamed(Transform* parent, std::string_view name) {
        int n = 0;
        for (Transform* c : parent->children())
            if (c->gameObject().name() == name && !c->gameObject().destroying()) ++n;
        return n;
    }
    static Collider* colliderOf(GameObject& g) { return g.getComponent<Collider>(); }

    // The harness owns the scene, and main only points into it, so main is usable only as long as
    // this harness lives.
    std::unique_ptr<engine::testing::Harness> h;
    KelvorRunMain* main = nullptr;
};

TEST_F(KelvorScene, LaunchShowsLevelFourWaitingWithTheNormalPanel) {
    // The stored level counts from 0 and the label from 1, so 3 shows as "Level 4".
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 3);
    EXPECT_EQ(main->_mode, 0);
    EXPECT_EQ(main->levelLabel->text, "Level 4");
    EXPECT_NE(h->find("Canvas/normal"), nullptr);
    EXPECT_EQ(h->find("Canvas/success"), nullptr);
    EXPECT_EQ(h->find("Canvas/slide_tip"), nullptr);
    ASSERT_NE(player(), nullptr);
    EXPECT_NE(levelParent()->find("level_3"), nullptr);
    EXPECT_EQ(main->_bonusWall->name(), "wall");
    // The wall named by the main component is a hidden template. The copies share its name and its
    // parent, which makes 100 walls and the template, 101 in all.
    EXPECT_FALSE(main->_bonusWall->activeSelf());
    EXPECT_EQ(countNamed(main->_bonusWall->transform().parent(), "wall"), 101);

    // The runner stands until play, and play does not rebuild the level.
    Vector3 at = player()->transform().position();
    h->step(30);
    EXPECT_NEAR(player()->transform().position().z, at.z, 0.01);
    KelvorRunner* before = player();
    tapButton("Canvas/normal/btn_play");
    // The same pointer shows that pressing play kept the launch level. A rebuild would have made
    // another runner.
    EXPECT_EQ(player(), before);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(h->find("Canvas/normal"), nullptr);
    EXPECT_NE(h->find("Canvas/slide_tip"), nullptr);
    // Launching sends no event; starting the level sends exactly one, and it carries the level
    // counted from 0.
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].level, "3");
    EXPECT_EQ(main->followCamera->distanceAway, 5);
    EXPECT_EQ(main->followCamera->targetOffset, Vector3(0, 4, 0));
    h->step(20);
    EXPECT_GT(player()->transform().position().z, at.z + 1);
}

TEST_F(KelvorScene, WallsAreNumberedAndColouredInOrder) {
    Transform* stage = main->_bonusWall->transform().parent();
    std::vector<BonusWall*> walls;
    // The active check leaves out the hidden template, which has the same parent and would
    // otherwise shift every index by one.
    for (Transform* c : stage->children())
        if (c->gameObject().activeSelf())
            if (auto* w = c->gameObject().getComponent<BonusWall>()) walls.push_back(w);
    ASSERT_EQ(walls.size(), 100u);
    Vector3 origin = main->_bonusWall->transform().position();
    // First, last and a few between are enough, as position, rate and title all follow from the
    // index: wall 42 stands 420 beyond the template and pays 5.2.
    for (int i : {0, 1, 3, 42, 99}) {
        BonusWall* w = walls[static_cast<std::size_t>(i)];
        EXPECT_NEAR(w->transform().position().z, origin.z + 10 * i, 1e-3);
        EXPECT_FLOAT_EQ(w->rate, rules::wallRate(i));
        EXPECT_EQ(w->transform().find("ui/title")->gameObject().getComponent<Text>()->text,
                  "x" + rules::shortest(rules::wallRate(i)));
        int values[2];
        for (int half = 0; half < 2; ++half) {
            Transform* t = w->transform().find("wall_" + std::to_string(half));
            // The collider callback's tag carries what a half is worth, and the title on the half
            // must show the same number.
            values[half] = t->gameObject().getComponent<ColliderCallback>()->tag;
            EXPECT_EQ(t->find("ui/title")->gameObject().getComponent<Text>()->text, "+" + std::to_string(values[half]));
        }
        // Only the sum is checked, so either side may be the one worth 2.
        EXPECT_EQ(values[0] + values[1], 3) << "one half of each wall is worth 2";
    }
}

// A flat test ground in place of the level: one wide road piece.
class KelvorGround : public KelvorScene {
protected:
    void SetUp() override {
        KelvorScene::SetUp();
        clearGround();
    }
    void clearGround() {
        // Called again between table rows as well, so that poles and runners left by one row
        // cannot touch those of the next.
        Utils::DestroyAllChildren(levelParent(), true);
        GameObject* road = spawnTemplate("kelvorrun/prefabs/road", {0, -1, 0});
        // The road is centred at y = -1 and is 2 thick, so its top lies at y = 0, where runners
        // are placed. It reaches from z = -40 to z = 40 and from x = -30 to x = 30.
        road->transform().setLocalScale({60, 2, 80});
        h->step();
    }
};

// The contact rule, one row per kind of thing a runner's trigger contact can meet.
TEST_F(KelvorGround, ContactRule) {
    enum class Who { Player, Enemy, DeadPlayer };
    enum class Other { OwnPole, EnemyPole, PlayerPole, OtherEnemyPole, LoosePole, FreshPile, UsedPile, Road };
    // poleGain means nothing in a row where the receiver dies, because death empties the lance.
    struct Row {
        const char* name;
        Who receiver;
        Other other;
        int poleGain;      // change of the receiver's poleCount (when it lives)
        bool receiverDies;
        bool otherTaken;   // the touched object is deactivated and destroyed
    };
    // In short, a player gathers its own and loose poles and dies on an enemy's. An enemy dies on
    // a player's pole and ignores loose poles and those of other enemies. A fresh pile gives 5 to
    // either, and a used one gives nothing.
    const Row rows[] = {
        {"player, own pole", Who::Player, Other::OwnPole, 1, false, true},
        {"player, enemy pole", Who::Player, Other::EnemyPole, 0, true, false},
        {"enemy, player pole", Who::Enemy, Other::PlayerPole, 0, true, false},
        {"enemy, other enemy's pole", Who::Enemy, Other::OtherEnemyPole, 0, false, false},
        {"player, loose pole", Who::Player, Other::LoosePole, 1, false, true},
        {"enemy, loose pole", Who::Enemy, Other::LoosePole, 0, false, false},
        {"player, fresh pile", Who::Player, Other::FreshPile, 5, false, true},
        {"enemy, fresh pile", Who::Enemy, Other::FreshPile, 5, false, true},
        {"player, used pile", Who::Player, Other::UsedPile, 0, false, false},
        {"dead player, loose pole", Who::DeadPlayer, Other::LoosePole, 0, false, false},
        {"player, road", Who::Player, Other::Road, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearGround();
        // Lanes far apart so that nothing touches by itself.
        KelvorRunner* player = spawn({-12, 0, 0}, false, 4);
        KelvorRunner* enemy = spawn({12, 0, 0}, true, 6);
        KelvorRunner* enemy2 = spawn({24, 0, 0}, true, 7);
        KelvorRunner* receiver = row.receiver == Who::Enemy ? enemy : player;
        // The player dies before the contact, so the row tests that a dead runner takes nothing
        // from the pole.
        if (row.receiver == Who::DeadPlayer) player->die();
        GameObject* other = nullptr;
        switch (row.other) {
            // Even a pole of the player's own lance counts as a pick-up: the touched object goes,
            // and the lance ends one longer, at 5 instead of 4.
            case Other::OwnPole: other = player->_poles[1].get(); break;
            case Other::EnemyPole: other = enemy->_poles.back().get(); break;
            case Other::PlayerPole: other = player->_poles.back().get(); break;
            case Other::OtherEnemyPole: other = enemy2->_poles.back().get(); break;
            case Other::LoosePole: other = spawnTemplate("kelvorrun/prefabs/loose_pole", {0, 0.9, 20}); break;
            case Other::FreshPile:
            case Other::UsedPile:
                other = spawnTemplate("kelvorrun/prefabs/pole_pile", {0, 0, -20});
                other->getComponent<PolePile>()->used = row.other == Other::UsedPile;
                break;
            // Child 0 is the road, as clearGround puts it in before anything else is spawned.
            case Other::Road: other = levelParent()->child(0) ? &levelParent()->child(0)->gameObject() : nullptr; break;
        }
        ASSERT_NE(other, nullptr);
        // The reference turns empty once its object is destroyed, so it can still be asked after
        // the frame, when the plain pointer may be dangling.
        Ref<GameObject> otherRef(other);
        int before = receiver->poleCount;
        // Calling the handler directly makes the outcome depend on the rule alone, not on physics
        // bringing the two objects together.
        receiver->proccessCollision(*colliderOf(*other));
        h->step();
        EXPECT_EQ(receiver->isDead, row.receiverDies || row.receiver == Who::DeadPlayer);
        if (row.receiverDies) {
            EXPECT_EQ(receiver->poleCount, 0);
        } else if (row.receiver != Who::DeadPlayer) {
            EXPECT_EQ(receiver->poleCount, before + row.poleGain);
            // The poles held as objects and the count must agree after each change, since other
            // code goes by either of them.
            EXPECT_EQ(static_cast<int>(receiver->_poles.size()), receiver->poleCount);
        }
        EXPECT_EQ(!otherRef, row.otherTaken);
        // When a player is the receiver, the enemy must come through unharmed, including in the
        // row where its pole kills the player.
        if (row.receiver != Who::Enemy) {
            EXPECT_FALSE(enemy->isDead);
        }
    }
}

// A pile gives its poles once, however often it is touched.
TEST_F(KelvorGround, PileGivesItsPolesOnce) {
    KelvorRunner* player = spawn({0, 0, 0}, false, 3);
    GameObject* pile = spawnTemplate("kelvorrun/prefabs/pole_pile", {-10, 0, 0});
    Collider* c = colliderOf(*pile);
    // No frame passes between the two touches, so the pile itself has to remember that it was
    // used. Removing it at the end of the frame would be too late: 3 + 5 must give 8, not 13.
    player->proccessCollision(*c);
    player->proccessCollision(*c);
    EXPECT_EQ(player->poleCount, 8);
}

// Lances meeting head on: the longer one reaches the other body first.
TEST_F(KelvorGround, DuelIsWonByTheLongerLance) {
    struct Row {
        int playerPoles, enemyPoles;
        bool playerDies, enemyDies;
    };
    // The last two rows differ by a single pole, 0.2 long, so even that small a lead has to decide
    // the duel both ways.
    const Row rows[] = {{8, 5, false, true}, {5, 8, true, false}, {7, 6, false, true}, {6, 7, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.playerPoles << " against " << row.enemyPoles);
        clearGround();
        KelvorRunner* enemy = spawn({0, 0, 12}, true, row.enemyPoles);
        KelvorRunner* player = spawn({0, 0, 0}, false, row.playerPoles);
        // Only the player is started; the enemy stands 12 ahead and waits for it.
        player->begin();
        h->stepUntil([&] { return player->isDead || enemy->isDead; }, 180);
        // Two more frames give a second death time to show, so the test would notice if both fell
        // in the same clash.
        h->step(2);
        EXPECT_EQ(player->isDead, row.playerDies);
        EXPECT_EQ(enemy->isDead, row.enemyDies);
    }
}

TEST_F(KelvorGround, BridgeTable) {
    struct Row {
        float gap;        // from the end of the near road to the trigger's near face
        int lance;
        int laid;
        float poleLength;
    };
    const Row rows[] = {
        {1.2f, 10, 6, 0.2f},   // measured 1.1: integer part of 6.5
        {1.05f, 10, 5, 0.2f},  // measured 0.95: integer part of 5.75
        {1.2f, 3, 3, 0.2f},    // a short lance lays all it has and keeps none
        {1.2f, 5, 5, 0.0f},    // no pole length: no division by zero, the whole lance is laid
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "gap " << row.gap << ", lance " << row.lance);
        // The flat ground is replaced by two roads with a gap. The near one ends at z = 0 and the
        // far one starts at z = gap: for 1.2 its centre is 11.2 and its half length 10.
        Utils::DestroyAllChildren(levelParent(), true);
        GameObject* near = spawnTemplate("kelvorrun/prefabs/road", {0, -1, -10});
        near->transform().setLocalScale({4, 2, 20});
        GameObject* far = spawnTemplate("kelvorrun/prefabs/road", {0, -1, row.gap + 10});
        far->transform().setLocalScale({4, 2, 20});
        GameObject* trigger = spawnTemplate("kelvorrun/prefabs/bridge_trigger", {0, -0.05f, row.gap + 0.5f});
        Ref<GameObject> triggerRef(trigger);
        h->step();
        KelvorRunner* runner = spawn({0.5f, 0, -8}, false, row.lance);
        // The expected counts rest on a pole 0.2 long, so the template's own value is checked
        // before the row's value replaces it.
        ASSERT_NEAR(runner->_poleLength, 0.2f, 1e-4);
        runner->_poleLength = row.poleLength;

        auto* bridge = trigger->getComponent<BridgeCreatorTrigger>();
        // The trigger is handed the collider of a pole and finds the runner through it, just as
        // when the tip of a lance enters the gap.
        bridge->onTriggerEnter(*colliderOf(*runner->_poles.back()));
        // The measured length is 0.1 less than the gap, because the bridge begins 0.1 past the end
        // of the near road.
        EXPECT_NEAR(bridge->_length, row.gap - 0.1f, 1e-3);
        h->step();
        EXPECT_FALSE(triggerRef) << "a trigger works once";
        EXPECT_EQ(countNamed(levelParent(), "pole_road"), row.laid);
        // Poles laid come out of the lance, none made or lost: of 10, 6 are laid and 4 kept.
        EXPECT_EQ(runner->poleCount, row.lance - row.laid);
        EXPECT_EQ(static_cast<int>(runner->_poles.size()), row.lance - row.laid);
        if (row.poleLength > 0) {
            // The bridge starts at the end of the near road (0.1 in) and keeps the runner's x.
            float lowest = 1e9f;
            for (Transform* c : levelParent()->children())
                if (c->gameObject().name() == "pole_road") {
                    lowest = std::min(lowest, c->position().z);
                    EXPECT_NEAR(c->position().x, 0.5f, 1e-3);
                    EXPECT_NEAR(c->position().y, -0.05f, 1e-3);
                }
            // A pole's position is its centre, so the first one lies at 0.1, where the bridge
            // starts, plus half of a 0.2 pole.
            EXPECT_NEAR(lowest, 0.1f + 0.1f, 1e-3);
        }
        // With a pole length of 0, a division would leave positions that are infinite or not a
        // number, so each object under the level is checked.
        for (Transform* c : levelParent()->children())
            EXPECT_TRUE(std::isfinite(c->position().z)) << c->gameObject().name();
    }
}

TEST_F(KelvorGround, GapTriggerWithNoRoadBehindLogsAndStays) {
    // The road ends at z = 40, so at 300 there is nothing behind the trigger to measure to, and
    // the length comes out as -1.
    GameObject* trigger = spawnTemplate("kelvorrun/prefabs/bridge_trigger", {0, -0.05f, 300});
    h->step();
    KelvorRunner* runner = spawn({0, 0, 0}, false, 5);
    Log::clear();
    trigger->getComponent<BridgeCreatorTrigger>()->onTriggerEnter(*colliderOf(*runner->_poles.back()));
    EXPECT_TRUE(Log::contains("length:-1, runner:runner"));
    h->step();
    // A failed measurement uses up neither the trigger nor the lance. Only a bridge that was
    // really laid removes the trigger.
    EXPECT_TRUE(trigger->alive());
    EXPECT_EQ(runner->poleCount, 5);
    // A pole of nobody's counts no more.
    GameObject* loose = spawnTemplate("kelvorrun/prefabs/loose_pole", {0, 0.9, 290});
    // The log must be cleared again: the message expected next is the beginning of the earlier
    // one, which would satisfy the check by itself.
    Log::clear();
    trigger->getComponent<BridgeCreatorTrigger>()->onTriggerEnter(*colliderOf(*loose));
    EXPECT_TRUE(Log::contains("length:-1, runner:"));
}

TEST_F(KelvorGround, DroppedPoles) {
    KelvorRunner* player = spawn({0, 0, 0}, false, 6);
    player->dropPoles(-3);
    EXPECT_EQ(player->poleCount, 6) << "a negative count drops nothing and adds nothing";
    EXPECT_EQ(static_cast<int>(player->_poles.size()), 6);
    // Poles dropped under a name keep it, and the name decides later whether they can be picked
    // up.
    player->dropPoles(2, "pole_road");
    EXPECT_EQ(player->poleCount, 4);
    EXPECT_EQ(countNamed(levelParent(), "pole_road"), 2);
    // Ten are asked for but four are left, so four are dropped and the count stops at 0.
    player->dropPoles(10);
    EXPECT_EQ(player->poleCount, 0);
    player->transform().setPosition({-10, 0, 0});  // out of reach of what it dropped
    EXPECT_EQ(countNamed(levelParent(), "pole"), 4);
    for (Transform* c : levelParent()->children())
        if (c->gameObject().name() == "pole") {
            auto* body = c->gameObject().getComponent<RigidBody>();
            ASSERT_NE(body, nullptr);
            // Dropped poles spin about the vertical axis. The value is read before a frame has
            // run, so nothing has slowed it yet.
            EXPECT_NEAR(body->angularVelocity().y, 10, 0.5);
        }
    // Unnamed drops are loose poles again; named ones are not.
    h->step(60);
    GameObject* loose = nullptr;
    GameObject* road = nullptr;
    for (Transform* c : levelParent()->children()) {
        if (c->gameObject().name() == "pole") loose = &c->gameObject();
        if (c->gameObject().name() == "pole_road") road = &c->gameObject();
    }
    ASSERT_TRUE(loose && road);
    EXPECT_GT(loose->transform().position().y, -0.5f) << "dropped poles lie on the road";
    // The named pole is tried first, while the count is still 0, so a wrongly accepted one would
    // show at once.
    player->proccessCollision(*colliderOf(*road));
    EXPECT_EQ(player->poleCount, 0);
    player->proccessCollision(*colliderOf(*loose));
    EXPECT_EQ(player->poleCount, 1);
}

TEST_F(KelvorGround, LanceKeepsItsSizeOnAScaledRunner) {
    struct Row {
        float scaleZ, lanceScale;
    };
    // The lance is scaled by the inverse of the runner's z scale, on x as well as on z: 2 gives
    // 0.5. A scale of 0 has no inverse and leaves the lance at 1.
    for (Row row : {Row{2, 0.5f}, Row{1, 1}, Row{0, 1}}) {
        GameObject* g = instantiate(KelvorRunMain::RUNNER_TEMPLATE, levelParent());
        g->transform().setLocalScale({1, 1, row.scaleZ});
        h->step();
        Vector3 s = g->transform().find("kelvor_parent")->localScale();
        EXPECT_FLOAT_EQ(s.x, row.lanceScale) << row.scaleZ;
        EXPECT_FLOAT_EQ(s.z, row.lanceScale) << row.scaleZ;
    }
}

TEST_F(KelvorGround, EnemyFromItsPlaceholder) {
    GameObject* placeholder = levelParent()->gameObject().scene()->createObject("enemy_0", levelParent());
    placeholder->transform().setPosition({3, 0, 15});
    placeholder->transform().setEulerAngles({0, 180, 0});
    Ref<GameObject> placeholderRef(placeholder);
    // The component is added after the position and rotation are set, so the enemy it makes can
    // take over the final pose.
    placeholder->addComponent<OneEnemyCreator>();
    h->step();
    GameObject* enemyObj = h->find("enemy");
    ASSERT_NE(enemyObj, nullptr);
    EXPECT_FALSE(placeholderRef) << "the placeholder goes";
    auto* enemy = enemyObj->getComponent<KelvorRunner>();
    EXPECT_TRUE(enemy->isEnemy);
    // The pole count is not fixed; the accepted range is 5 to 9.
    EXPECT_GE(enemy->poleCount, 5);
    EXPECT_LT(enemy->poleCount, 10);
    EXPECT_NEAR(enemyObj->transform().position().x, 3, 1e-3);
    EXPECT_NEAR(enemyObj->transform().forward().z, -1, 1e-3);
    Transform* lance = enemyObj->transform().find("kelvor_parent");
    EXPECT_NEAR(lance->position().y - enemyObj->transform().position().y, 0.5f, 0.02f);
    auto* head = enemy->head()->gameObject().getComponent<Renderer>();
    // Material 1 marks a living enemy, on the head as well as on the poles. The death test below
    // finds 2 on a dead enemy's head and 0 on the poles it dropped.
    EXPECT_EQ(head->sharedMaterial(), enemy->materials[1]);
    EXPECT_EQ(enemy->_poles[0]->getComponent<Renderer>()->sharedMaterial(), enemy->materials[1]);
}

TEST_F(KelvorGround, EnemyDeath) {
    KelvorRunner* enemy = spawn({0, 0, 10}, true, 7);
    KelvorRunner* player = spawn({-6, 0, 0}, false, 3);
    Transform* character = enemy->transform().find("character");
    auto* head = enemy->head()->gameObject().getComponent<Renderer>();
    // Kinematic bodies are not moved by forces, so the ragdoll is off as long as all of them are.
    // With no bodies at all the answer would also be true; the later check that it turns false
    // shows that there are some.
    auto bodiesKinematic = [&] {
        for (RigidBody* b : character->gameObject().getComponentsInChildren<RigidBody>(true))
            if (!b->isKinematic) return false;
        return true;
    };
    ASSERT_TRUE(bodiesKinematic());

    enemy->proccessCollision(*colliderOf(*player->_poles.back()));
    EXPECT_TRUE(enemy->isDead);
    EXPECT_EQ(head->sharedMaterial(), enemy->materials[2]) << "the head greys at once";
    EXPECT_EQ(character->gameObject().getComponent<Animator>()->getInteger("state"), AnimatorUpdate::DIE);
    EXPECT_TRUE(bodiesKinematic()) << "the ragdoll waits";
    EXPECT_TRUE(character->gameObject().getComponent<Animator>()->enabled());
    // All seven poles fall at the moment of death, without waiting for the ragdoll.
    EXPECT_EQ(countNamed(levelParent(), "pole"), 7);

    // The two waits bracket the delay of 0.2 s: nothing has changed after 0.1 s, and everything
    // has after 0.25 s.
    h->stepSeconds(0.1f);
    EXPECT_TRUE(bodiesKinematic());
    h->stepSeconds(0.15f);
    EXPECT_FALSE(bodiesKinematic()) << "ragdoll after 0.2 s";
    EXPECT_FALSE(character->gameObject().getComponent<Animator>()->enabled());
    // The runner's own body and capsule are taken out of the simulation when the ragdoll's bodies
    // come in, so the two do not push against each other.
    EXPECT_TRUE(enemy->getComponent<RigidBody>()->isKinematic);
    EXPECT_FALSE(enemy->getComponent<CapsuleCollider>()->enabled());
    EXPECT_EQ(enemy->getComponent<RigidBody>()->constraints, RigidbodyConstraints::None);

    // A dead enemy ignores further contacts; its poles are the player's to pick up.
    enemy->proccessCollision(*colliderOf(*player->_poles.back()));
    // The poles are collected first, because a pick-up destroys the pole, and that could change
    // the child list while it is being walked.
    std::vector<GameObject*> dropped;
    for (Transform* c : levelParent()->children())
        if (c->gameObject().name() == "pole") dropped.push_back(&c->gameObject());
    ASSERT_EQ(dropped.size(), 7u);
    EXPECT_EQ(dropped[0]->getComponent<Renderer>()->sharedMaterial(), enemy->materials[0]);
    for (GameObject* p : dropped) player->proccessCollision(*colliderOf(*p));
    // Three poles of its own and the enemy's seven make 10.
    EXPECT_EQ(player->poleCount, 10);
}

TEST_F(KelvorGround, PlayerDeathIsARagdollAtOnce) {
    KelvorRunner* player = spawn({0, 0, 0}, false, 4);
    KelvorRunner* enemy = spawn({6, 0, 10}, true, 5);
    // No frame is run after this contact, so everything checked below has to happen inside the
    // call. An enemy's ragdoll, by contrast, waits 0.2 s.
    player->proccessCollision(*colliderOf(*enemy->_poles.back()));
    EXPECT_TRUE(player->isDead);
    EXPECT_EQ(player->poleCount, 0);
    EXPECT_TRUE(player->getComponent<RigidBody>()->isKinematic);
    EXPECT_FALSE(player->getComponent<CapsuleCollider>()->enabled());
    Transform* character = player->transform().find("character");
    for (RigidBody* b : character->gameObject().getComponentsInChildren<RigidBody>(true)) EXPECT_FALSE(b->isKinematic);
    EXPECT_EQ(countNamed(levelParent(), "pole"), 4);
}

// Steering: the sideways speed follows the finger's distance from its press point in canvas units, so it
// is the same on every screen size.
TEST(KelvorSteering, SidewaysSpeedFromDragInCanvasUnits) {
    // This local struct hides the engine's Screen class for the rest of the test.
    struct Screen {
        int w, h;
    };
    // All three sizes have the same 9:16 shape, so only the scale differs: 0.5, 1 and 2/3 of a
    // pixel per canvas unit.
    for (Screen s : {Screen{540, 960}, Screen{1080, 1920}, Screen{720, 1280}}) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        kelvorrun::registerGame();
        engine::testing::Harness h(s.w, s.h);
        ASSERT_TRUE(h.load("kelvorrun/scene"));
        h.step();
        auto* main = h.component<KelvorRunMain>("Canvas");
        h.tap(RectTransformUtility::screenRect(*h.find("Canvas/normal/btn_play")->getComponent<RectTransform>(),
                                               nullptr).center());
        KelvorRunner* runner = main->runner.get();
        ASSERT_TRUE(runner && !runner->_stopped);
        float pixelsPerUnit = static_cast<float>(s.h) / 1920.0f;
        Vector2 from(s.w * 0.5f, s.h * 0.55f);
        h.press(from);
        // The press needs a frame of its own to fix the point from which the drag is measured.
        h.step();
        h.moveTo(from + Vector2(50 * pixelsPerUnit, 0));
        h.step(6);
        auto* body = runner->getComponent<RigidBody>();
        // The speed is 0.04 for each canvas unit of drag, so 50 units give 2.
        EXPECT_NEAR(body->velocity().x, 2.0f, 0.05f);
        float x0 = runner->transform().position().x;
        // Thirty frames at speed 2 cover 1 unit, which makes a harness frame 1/60 s.
        h.step(30);
        EXPECT_NEAR(runner->transform().position().x - x0, 1.0f, 0.1f);
        h.release();
        h.step(3);
        EXPECT_NEAR(body->velocity().x, 0, 1e-3) << "releasing stops the sideways motion";
        // Only the sideways part stops; the runner keeps going forward at about 10.
        EXPECT_NEAR(body->velocity().z, 10, 0.3f);
    }
}

// A press is read once per frame: a frame without a physics step still records it, and one with two
// steps takes it once.
TEST_F(KelvorScene, PressIsLatchedPerFrame) {
    tapButton("Canvas/normal/btn_play");
    KelvorRunner* runner = player();
    struct Row {
        float frame;  // length of the frame in which the press arrives
        int steps;    // physics steps that frame takes
    };
    // Physics advances in steps of 0.02 s, so from an empty step clock these frames take no step,
    // one step and two.
    for (Row row : {Row{0.004f, 0}, Row{0.02f, 1}, Row{0.04f, 2}}) {
        SCOPED_TRACE(row.steps);
        h->step(3);
        // Short frames until one takes a step: the step clock then starts from (almost) nothing.
        for (int i = 0; i < 40; ++i) {
            // After the frame that takes a step, less than 1 ms is left on the step clock. Forty
            // such frames last 40 ms, twice a physics step, so the loop reaches one before it runs
            // out.
            h->engine().step(0.001f);
            if (h->engine().lastFixedSteps() > 0) break;
        }
        Vector2 from(120, 500);  // well off the centre, so a missed press shows
        h->press(from);
        h->engine().step(row.frame);
        ASSERT_EQ(h->engine().lastFixedSteps(), row.steps);
        // The finger moves before another frame runs. A press point read only now would lie under
        // the moved finger and give a drag of 0 instead of 50 units.
        h->moveTo(from + Vector2(25, 0));  // 50 canvas units at this size
        h->step(4);
        EXPECT_NEAR(runner->getComponent<RigidBody>()->velocity().x, 2.0f, 0.05f);
        h->release();
        // One frame with the finger up lets the next row begin with a new press.
        h->step();
    }
}

// ---- whole levels ------------------------------------------------------------------------------------

// Steers like a player: holds the finger down and keeps it beside the press point so that the runner
// heads for the path's x a little ahead of it. An empty path never touches the screen.
class KelvorRun : public KelvorScene {
public:
    // A point the runner should pass: x when it has come as far as z. It is public because the
    // route table outside the fixture uses it too.
    struct Waypoint {
        float z, x;
    };
    // Between two points x changes in a straight line, and outside the path the nearest end's x
    // holds. From {4, 0} to {6, -1}, z = 5 gives -0.5. Points must be in order of rising z; two
    // with the same z never cause a division by zero, as the earlier one already catches that z.
    static float pathX(const std::vector<Waypoint>& path, float z) {
        if (path.empty()) return 0;
        if (z <= path.front().z) return path.front().x;
        for (std::size_t i = 1; i < path.size(); ++i)
            if (z <= path[i].z) {
                float t = (z - path[i - 1].z) / (path[i].z - path[i - 1].z);
                return path[i - 1].x + (path[i].x - path[i - 1].x) * t;
            }
        return path.back().x;
    }

protected:
    // Runs until the level ends (state -3 or -4) or `frames` pass; returns the final state.
    int run(const std::vector<Waypoint>& path, int frames = 2400) {
        const float unitsToPixels = static_cast<float>(Screen::height()) / 1920.0f;
        const Vector2 down(Screen::width() * 0.5f, Screen::height() * 0.55f);
        bool pressed = false;
        for (int i = 0; i < frames && main->_mode != -3 && main->_mode != -4; ++i) {
            KelvorRunner* r = player();
            // The finger is down only while a living runner is playing. Once the runner dies or
            // the level is decided, the branch below lifts it.
            if (!path.empty() && r && !r->isDead && main->_mode == 2) {
                Vector3 p = r->transform().position();
                // Aiming 2.5 ahead gives about a quarter of a second at speed 10 to get across
                // before a turn.
                float want = pathX(path, p.z + 2.5f);
                // The wanted sideways speed is 4 times the distance still missing, and dividing by
                // 0.04 turns it into drag. Being 0.5 off asks for speed 2, which is 50 units. The
                // limit of 500 units allows a speed of 20.
                float units = std::clamp((want - p.x) * 4.0f / 0.04f, -500.0f, 500.0f);
                if (!pressed) {
                    // The first frame only presses; dragging starts one frame later, measured from
                    // this fixed point.
                    h->press(down);
                    pressed = true;
                } else {
                    h->moveTo(down + Vector2(units * unitsToPixels, 0));
                }
            } else if (pressed) {
                h->release();
                pressed = false;
            }
            h->step();
        }
        // The finger must not stay down when time runs out, or the caller's next tap would meet a
        // press still in progress.
        if (pressed) h->release();
        // If the frames run out first, this is the state the level was in, so a run that never
        // ends fails a check for -3 or -4.
        return main->_mode;
    }
    int levelFinishedCount(bool won) {
        int n = 0;
        for (auto& e : Analytics::events())
            if (e.kind == "level_finished" && e.won == won) ++n;
        return n;
    }
};

TEST_F(KelvorRun, LevelZeroToTheWallsIsAWin) {
    playLevel(0);
    EXPECT_EQ(main->_level, 0);
    ASSERT_NE(levelParent()->find("level_0"), nullptr);
    KelvorRunner* runner = player();
    int laid = 0;
    bool sawFarCamera = false;
    // Nothing touches the screen here: level 0 is won by running straight ahead.
    for (int i = 0; i < 2400 && main->_mode == 2; ++i) {
        h->step();
        laid = std::max(laid, countNamed(levelParent(), "pole_road"));
        // The camera distance is watched during the run, because it has to change to 9 while the
        // walls are being hit and not only at the end.
        if (runner->isTouchWall && main->followCamera->distanceAway == 9) sawFarCamera = true;
    }
    ASSERT_EQ(main->_mode, 3) << "at z " << runner->transform().position().z;
    EXPECT_FALSE(runner->isDead);
    EXPECT_TRUE(runner->isTouchWall);
    EXPECT_EQ(runner->poleCount, 0);
    EXPECT_TRUE(sawFarCamera);
    EXPECT_GE(laid, 6) << "the gap took a bridge of six poles";
    int coins = main->_coinCount;
    EXPECT_GT(coins, 0);
    EXPECT_EQ(coins, rules::coinsFor(main->_rewardCount, main->_rewardRate));
    EXPECT_EQ(GlobalData::intByKey("coins", 0), coins) << "coins are paid at the win, before the wait";
    GameObject* seal = h->find("Canvas/seal_text");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->getComponent<Text>()->text, "Coins:" + rules::shortest(main->_rewardCount) + "x" +
                                                     rules::shortest(main->_rewardRate) + "=" + std::to_string(coins));
    EXPECT_EQ(levelFinishedCount(true), 0) << "the success panel waits 4 s";
    // The waits of 3.9 s and then 0.2 s close in on the 4 s from both sides.
    h->stepSeconds(3.9f);
    EXPECT_EQ(main->_mode, 3);
    h->stepSeconds(0.2f);
    EXPECT_EQ(main->_mode, -3);
    EXPECT_NE(h->find("Canvas/success"), nullptr);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
    EXPECT_EQ(levelFinishedCount(true), 1);
    EXPECT_EQ(levelFinishedCount(false), 0);
    const AnalyticsEvent& last = Analytics::events().back();
    // The event names the level just won, although the stored level has already moved on to 1.
    EXPECT_EQ(last.level, "0");
    EXPECT_FLOAT_EQ(last.score, static_cast<float>(coins));
    // The label shows the total held, which equals this level's coins because the run began with
    // none.
    EXPECT_EQ(h->find("Canvas/coins/title")->getComponent<Text>()->text, std::to_string(coins));

    // Next builds level 1 with a fresh runner.
    tapButton("Canvas/success/btn_next");
    EXPECT_EQ(main->_mode, 2);
    EXPECT_NE(levelParent()->find("level_1"), nullptr);
    EXPECT_EQ(main->levelLabel->text, "Level 2");
    EXPECT_FALSE(player()->isTouchWall);
}

TEST_F(KelvorRun, RunIntoMagmaIsALoss) {
    playLevel(0);
    // The runner is led to x = 1.3 by z = 68, just before the pool it is expected to die in,
    // between z = 70 and z = 78.
    int end = run({{60, 0}, {68, 1.3f}, {80, 1.3f}});
    EXPECT_EQ(end, -4);
    KelvorRunner* runner = player();
    EXPECT_TRUE(runner->isDead);
    EXPECT_GT(runner->transform().position().z, 70);
    EXPECT_LT(runner->transform().position().z, 78);
    EXPECT_NE(h->find("Canvas/failed"), nullptr);
    EXPECT_EQ(levelFinishedCount(false), 1);
    EXPECT_EQ(levelFinishedCount(true), 0);
    // A loss neither moves the stored level on nor pays anything.
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    // Retry builds the same level again.
    tapButton("Canvas/failed/btn_restart");
    EXPECT_EQ(main->_mode, 2);
    EXPECT_FALSE(player()->isDead);
    EXPECT_NE(levelParent()->find("level_0"), nullptr);
}

// Each wall broken takes two poles (one when one is left); the last pole spent wins, paid the sum of the
// halves hit times the rate of the last wall broken.
TEST_F(KelvorRun, WallsTakeTwoPolesEach) {
    struct Row {
        int poles, walls;
    };
    // Seven poles go as 2, 2, 2 and 1, so four walls fall. With no poles at all, the first wall
    // still falls and ends the level.
    for (Row row : {Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{3, 2}, Row{7, 4}}) {
        SCOPED_TRACE(::testing::Message() << row.poles << " poles");
        // The rows share one scene, so events and coins from the row before must be cleared. The
        // payment is compared with the whole total further down.
        Analytics::clear();
        GlobalData::setInt("coins", 0);
        playLevel(0);
        KelvorRunner* r = player();
        Vector3 wall = main->_bonusWall->transform().position();
        r->transform().setPosition({-1.2f, 0, wall.z - 3});  // in line with the left halves
        // Setting the count does not change the lance by itself; updatePoles makes the pole
        // objects match it.
        r->poleCount = row.poles;
        r->updatePoles();
        h->stepUntil([&] { return main->_mode != 2; }, 900);
        ASSERT_EQ(main->_mode, 3);
        int sum = 0, broken = 0;
        for (Transform* c : main->_bonusWall->transform().parent()->children()) {
            auto* w = c->gameObject().getComponent<BonusWall>();
            // Only fallen walls count, and the hidden template is left out.
            if (!w || !w->_isDown || !c->gameObject().activeSelf()) continue;
            ++broken;
            // The runner keeps to the left, so the halves it hits are those named wall_0.
            sum += c->find("wall_0")->gameObject().getComponent<ColliderCallback>()->tag;
        }
        EXPECT_EQ(broken, row.walls);
        EXPECT_FLOAT_EQ(main->_rewardRate, rules::wallRate(row.walls - 1));
        // The last of n walls pays (9 + n) / 10, worked out in integers: with four walls the rate
        // is 1.3, and a sum of 6 pays 78 / 10, which is 7.
        EXPECT_EQ(main->_coinCount, sum * (9 + row.walls) / 10);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), main->_coinCount);
        h->stepSeconds(4.1f);
        ASSERT_EQ(main->_mode, -3);
        main->onBtnClicked(&main->transform().find("success/btn_next")->gameObject());
        h->step();
    }
}

// A runner that dies in the frame in which it also spent its last pole on a wall has lost, and is paid
// nothing.
TEST_F(KelvorRun, DeathInTheFrameOfTheWinPaysNothing) {
    playLevel(0);
    h->step(10);
    KelvorRunner* runner = player();
    // A reward of 2 at rate 1.5 would pay 3 coins if this counted as a win, so the zero checked
    // below means something.
    main->onCoinsAdd(2);
    main->onCoinsRate(1.5f);
    runner->isTouchWall = true;
    runner->die();  // drops every pole: the wall condition holds in the same frame
    h->step();
    // The wait after a loss is entered, not the one after a win (3): death is decided before the
    // spent lance.
    EXPECT_EQ(main->_mode, 4);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr);
    h->stepSeconds(4.1f);
    EXPECT_EQ(main->_mode, -4);
    EXPECT_EQ(levelFinishedCount(false), 1);
    EXPECT_EQ(levelFinishedCount(true), 0);
    EXPECT_FLOAT_EQ(Analytics::events().back().score, 0);
}

TEST_F(KelvorRun, LevelSixIsLevelZeroAgain) {
    playLevel(6);
    // The courses come round after six, but the stored number and the label go on counting.
    EXPECT_EQ(main->_level, 6);
    EXPECT_NE(levelParent()->find("level_0"), nullptr);
    EXPECT_EQ(main->levelLabel->text, "Level 7");
}

// Every level can be won by steering along its course and lost by steering into its first magma pool.
struct LevelRoute {
    int level;
    // Both paths start from the same place. The first keeps clear of the magma up to the walls,
    // and the second turns into the first pool.
    std::vector<KelvorRun::Waypoint> win;
    std::vector<KelvorRun::Waypoint> lose;
};

// Each pair is z, then x. Level 0 needs one point only: the last x of a path holds from there on,
// so the runner is kept at x = 0 all the way.
const LevelRoute kRoutes[] = {
    {0, {{0, 0}}, {{66, 0}, {70, 1.3f}}},
    {1, {{4, 0}, {6, -1}, {11, -1}, {14, 1}, {44, 1}, {51, 1}, {53, -1}, {70, -1}, {74, 1}, {96, 0}},
     {{4, 0}, {6, -1}, {11, -1}, {14, 1}, {42, 1}, {46, -1}}},
    {2, {{0, 0}, {10, 0}, {13, -0.9f}, {19.5f, -0.9f}, {23, 0.9f}, {78, 0.9f}, {82, -0.9f}, {108, -0.9f}},
     {{0, 0}, {10, 0}, {13, -0.9f}, {30, -0.9f}}},
    {3, {{0, 0}, {10, 0}, {13, -1}, {18.5f, -1}, {21, 1}, {38, 1}, {44, 1.3f}, {70, 1.3f}, {73, -1}, {90, -1}},
     {{0, 0}, {10, 0}, {13, -1}, {18.5f, -1}, {21, 1}, {38, 1}, {44, 1.3f}, {52, 1.3f}, {56, -1.2f}}},
    {4, {{2, 0}, {6, -0.8f}, {10, -0.8f}, {13, 0.8f}, {53, 0.8f}, {56, -0.8f}, {90, -0.8f}, {94, 0.8f}, {112, 0.8f}},
     {{2, 0}, {6, -0.8f}, {22, -0.8f}}},
    {5, {{0, 0}, {10, 0}, {13, -0.8f}, {19.5f, -0.8f}, {22, 0.8f}, {44, 0.8f}, {47, -0.8f}, {67, -0.8f}, {70, 0.8f},
         {88, 0.8f}, {92, -0.8f}, {98, -0.8f}, {102, 0.8f}, {108, 0.8f}, {112, -0.8f}, {130, -0.8f}},
     {{0, 0}, {10, 0}, {13, -0.8f}, {19.5f, -0.8f}, {22, 0.8f}, {25, -0.8f}}},
};

// GoogleTest uses this function to print the parameter; without it, a failing case would be shown
// as raw bytes.
void PrintTo(const LevelRoute& route, std::ostream* os) { *os << "level " << route.level; }

// The parameter comes through WithParamInterface because the base already derives from Test, and
// TestWithParam would bring in a second one.
class KelvorLevel : public KelvorRun, public ::testing::WithParamInterface<LevelRoute> {};

TEST_P(KelvorLevel, WinnableAlongItsRoute) {
    const LevelRoute& route = GetParam();
    playLevel(route.level);
    ASSERT_NE(levelParent()->find("level_" + std::to_string(route.level)), nullptr);
    int end = run(route.win);
    KelvorRunner* r = player();
    // The message gives the place where the run ended, which is what is needed to correct a
    // waypoint.
    EXPECT_EQ(end, -3) << "ended at z " << r->transform().position().z << " x " << r->transform().position().x;
    EXPECT_GT(main->_coinCount, 0);
    EXPECT_EQ(levelFinishedCount(true), 1);
}

TEST_P(KelvorLevel, LostInItsFirstMagmaPool) {
    const LevelRoute& route = GetParam();
    playLevel(route.level);
    int end = run(route.lose);
    KelvorRunner* r = player();
    EXPECT_EQ(end, -4) << "ended at z " << r->transform().position().z << " x " << r->transform().position().x;
    EXPECT_EQ(levelFinishedCount(false), 1);
}

// Test names end in the level number, as in level_3. They have to be unique, so a second route for
// the same level would need another naming.
INSTANTIATE_TEST_SUITE_P(Levels, KelvorLevel, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<LevelRoute>& info) {
                             return "level_" + std::to_string(info.param.level);
                         });

// A level drawn headless: the course, the lava and the runner show.
TEST_F(KelvorRun, ScreenshotOfALevel) {
    std::string error;
    auto context = OffscreenContext::create(&error);
    std::unique_ptr<GlBackend> gl;
    if (context) gl = GlBackend::create(GlBackend::Target::Offscreen, &error);
    // On a machine that cannot draw offscreen, the test is skipped and does not count as failed.
    if (!gl) GTEST_SKIP() << "no offscreen drawing here: " << error;
    // Declared after the context, so it is destroyed first and the backend is let go while its
    // context still exists. It also runs when an assertion ends the test early.
    struct BackendGuard {
        ~BackendGuard() { Graphics::setBackend(nullptr); }
    } guard;
    Graphics::setBackend(std::move(gl));
    playLevel(0);
    h->stepUntil([&] { return player()->transform().position().z > 36; }, 600);
    h->scene().system<RenderSystem>();
    // Drawing is switched on only for the one frame that is captured; the run up to here needs no
    // picture.
    h->engine().setRenderEnabled(true);
    h->step();
    std::shared_ptr<Texture> shot = Graphics::backend().capture();
    ASSERT_NE(shot, nullptr);
    // The environment variable, when set, names the file to write; otherwise the picture goes to
    // the harness's data directory.
    const char* out = std::getenv("KELVORRUN_SCREENSHOT");
    ASSERT_TRUE(shot->savePng(out ? std::string(out) : (h->dataDir() / "kelvorrun.png").string()));
    int lava = 0, road = 0;
    const Color lavaColor = Utils::HexToColor("ff5a1f");
    // Every fourth pixel in each direction is enough: at 540 x 960 that makes 135 x 240 = 32400
    // samples.
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            Color c = shot->getPixel(x, y);
            if (std::fabs(c.r - lavaColor.r) < 0.08f && std::fabs(c.g - lavaColor.g) < 0.08f &&
                std::fabs(c.b - lavaColor.b) < 0.08f)
                ++lava;
            // The road is recognised by a light, bluish tone: blue clearly above red, and no
            // channel dark.
            if (c.b > c.r + 0.1f && c.b > 0.45f && c.g > 0.4f && c.r > 0.3f) ++road;
        }
    int samples = (shot->width() / 4) * (shot->height() / 4);
    // At least a twentieth of the samples, 1620 at this size, must match, so a few stray pixels
    // cannot pass for the lava.
    EXPECT_GT(lava, samples / 20) << "the lava sea beside the course";
    EXPECT_GT(road, samples / 20) << "the road ahead";
}

}  // namespace
