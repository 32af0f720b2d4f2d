/*
 * Checks the scene's parts one at a time: what launch shows, the bonus walls, and then runners,
 * poles, piles and gaps on a bare stretch of road. The tests of the contact rules hand a collider
 * straight to the runner or the trigger instead of waiting for physics to bring them together, and
 * usually run a frame before looking at what was removed. Duels and steering do go through the
 * physics. Throughout, a runner's poleCount and its list of poles have to agree, and a pole's
 * owner decides whether touching it feeds, kills or does nothing.
 */
#include "games/runners/kelvorrun/kelvorrun_test_support.h"

using kelvorrun::testing::KelvorScene;

using namespace engine;
using namespace kelvorrun;

namespace {

TEST_F(KelvorScene, LaunchShowsLevelFourWaitingWithTheNormalPanel) {
    // The saved index counts from zero, so 3 is shown as "Level 4" and loads level_3.
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 3);
    EXPECT_EQ(main->_mode, 0);
    EXPECT_EQ(main->levelLabel->text, "Level 4");
    EXPECT_NE(h->find("Canvas/normal"), nullptr);
    EXPECT_EQ(h->find("Canvas/success"), nullptr);
    EXPECT_EQ(h->find("Canvas/slide_tip"), nullptr);
    ASSERT_NE(player(), nullptr);
    EXPECT_NE(levelParent()->find("level_3"), nullptr);
    EXPECT_EQ(main->_bonusWall->name(), "wall");
    EXPECT_FALSE(main->_bonusWall->activeSelf());
    // One hundred walls for play and the inactive template they share a parent with, which has the
    // same name.
    EXPECT_EQ(countNamed(main->_bonusWall->transform().parent(), "wall"), 101);

    // The runner stands until play, and play does not rebuild the level.
    Vector3 at = player()->transform().position();
    h->step(30);
    EXPECT_NEAR(player()->transform().position().z, at.z, 0.01);
    KelvorRunner* before = player();
    tapButton("Canvas/normal/btn_play");
    // The same pointer before and after the tap shows that the runner built at launch is the one
    // that starts running.
    EXPECT_EQ(player(), before);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(h->find("Canvas/normal"), nullptr);
    EXPECT_NE(h->find("Canvas/slide_tip"), nullptr);
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].level, "3");
    // These are the camera values for the run; the distance is part of what sets it apart from the
    // farther view used at the walls.
    EXPECT_EQ(main->followCamera->distanceAway, 5);
    EXPECT_EQ(main->followCamera->targetOffset, Vector3(0, 4, 0));
    h->step(20);
    EXPECT_GT(player()->transform().position().z, at.z + 1);
}

TEST_F(KelvorScene, WallsAreNumberedAndColouredInOrder) {
    Transform* stage = main->_bonusWall->transform().parent();
    std::vector<BonusWall*> walls;
    // Walls are gathered in child order without the inactive template, so the position in the list
    // is the wall's number.
    for (Transform* c : stage->children())
        if (c->gameObject().activeSelf())
            if (auto* w = c->gameObject().getComponent<BonusWall>()) walls.push_back(w);
    ASSERT_EQ(walls.size(), 100u);
    Vector3 origin = main->_bonusWall->transform().position();
    // Samples both ends and a few walls between. Wall 3 stands 30 behind the first and has the
    // title "x1.3"; wall 42 stands 420 behind it.
    for (int i : {0, 1, 3, 42, 99}) {
        BonusWall* w = walls[static_cast<std::size_t>(i)];
        EXPECT_NEAR(w->transform().position().z, origin.z + 10 * i, 1e-3);
        EXPECT_FLOAT_EQ(w->rate, rules::wallRate(i));
        EXPECT_EQ(w->transform().find("ui/title")->gameObject().getComponent<Text>()->text,
                  "x" + rules::shortest(rules::wallRate(i)));
        int values[2];
        for (int half = 0; half < 2; ++half) {
            Transform* t = w->transform().find("wall_" + std::to_string(half));
            // The tag is the worth of the half, and the title on the half must show the same
            // number.
            values[half] = t->gameObject().getComponent<ColliderCallback>()->tag;
            EXPECT_EQ(t->find("ui/title")->gameObject().getComponent<Text>()->text, "+" + std::to_string(values[half]));
        }
        EXPECT_EQ(values[0] + values[1], 3) << "one half of each wall is worth 2";
    }
}

// A flat test ground in place of the level: one wide road piece.
class KelvorGround : public KelvorScene {
protected:
    // The base fixture has to load the scene first, since the ground is built under its level
    // parent.
    void SetUp() override {
        KelvorScene::SetUp();
        clearGround();
    }
    void clearGround() {
        Utils::DestroyAllChildren(levelParent(), true);
        // The road is 2 high and centred at y -1, so its top is at y 0, where the runners are
        // placed. It reaches from -30 to 30 in x and from -40 to 40 in z, and objects of a test
        // must stay inside that to have ground under them.
        GameObject* road = spawnTemplate("kelvorrun/prefabs/road", {0, -1, 0});
        road->transform().setLocalScale({60, 2, 80});
        h->step();
    }
};

// The contact rule, one row per kind of thing a runner's trigger contact can meet.
TEST_F(KelvorGround, ContactRule) {
    enum class Who { Player, Enemy, DeadPlayer };
    enum class Other { OwnPole, EnemyPole, PlayerPole, OtherEnemyPole, LoosePole, FreshPile, UsedPile, Road };
    struct Row {
        const char* name;
        Who receiver;
        Other other;
        int poleGain;      // change of the receiver's poleCount (when it lives)
        bool receiverDies;
        bool otherTaken;   // the touched object is deactivated and destroyed
    };
    // A pole held by the other side kills the runner that touches it, but enemies do not harm each
    // other. Loose poles are for the player alone, while a fresh pile gives 5 to either side. In
    // the first row the player touches a pole of its own lance: that pole is taken and the count
    // goes from 4 to 5.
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
        // Death comes before the contact, so the row shows that a dead runner picks nothing up.
        if (row.receiver == Who::DeadPlayer) player->die();
        GameObject* other = nullptr;
        switch (row.other) {
            case Other::OwnPole: other = player->_poles[1].get(); break;
            case Other::EnemyPole: other = enemy->_poles.back().get(); break;
            case Other::PlayerPole: other = player->_poles.back().get(); break;
            case Other::OtherEnemyPole: other = enemy2->_poles.back().get(); break;
            case Other::LoosePole: other = spawnTemplate("kelvorrun/prefabs/loose_pole", {0, 0.9, 20}); break;
            case Other::FreshPile:
            case Other::UsedPile:
                other = spawnTemplate("kelvorrun/prefabs/pole_pile", {0, 0, -20});
                // The flag is set by hand, so the pile is still there to be touched but has
                // nothing left to give.
                other->getComponent<PolePile>()->used = row.other == Other::UsedPile;
                break;
            // The road is the first child because clearGround lays it before the runners are
            // spawned.
            case Other::Road: other = levelParent()->child(0) ? &levelParent()->child(0)->gameObject() : nullptr; break;
        }
        ASSERT_NE(other, nullptr);
        // The reference turns empty when the object is destroyed, whereas the plain pointer could
        // not be tested after the frame below.
        Ref<GameObject> otherRef(other);
        int before = receiver->poleCount;
        receiver->proccessCollision(*colliderOf(*other));
        // The frame lets the removal of the touched object take effect before otherRef is read.
        h->step();
        EXPECT_EQ(receiver->isDead, row.receiverDies || row.receiver == Who::DeadPlayer);
        if (row.receiverDies) {
            EXPECT_EQ(receiver->poleCount, 0);
        } else if (row.receiver != Who::DeadPlayer) {
            EXPECT_EQ(receiver->poleCount, before + row.poleGain);
            // The list must follow the count after every change, as other code reaches for the tip
            // through _poles.back().
            EXPECT_EQ(static_cast<int>(receiver->_poles.size()), receiver->poleCount);
        }
        EXPECT_EQ(!otherRef, row.otherTaken);
        // A contact acts on its receiver only: a player that runs into an enemy's pole dies
        // without harming that enemy.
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
    player->proccessCollision(*c);
    // No frame runs between the two contacts, so the pile has to be marked as used during the
    // first one; waiting for its removal would be too late. The count goes from 3 to 8 and not to
    // 13.
    player->proccessCollision(*c);
    EXPECT_EQ(player->poleCount, 8);
}

// Lances meeting head on: the longer one reaches the other body first.
TEST_F(KelvorGround, DuelIsWonByTheLongerLance) {
    struct Row {
        int playerPoles, enemyPoles;
        bool playerDies, enemyDies;
    };
    // The close rows differ by one pole, 0.2 of reach, and both orders are tried, so neither side
    // wins merely for being the player.
    const Row rows[] = {{8, 5, false, true}, {5, 8, true, false}, {7, 6, false, true}, {6, 7, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.playerPoles << " against " << row.enemyPoles);
        clearGround();
        KelvorRunner* enemy = spawn({0, 0, 12}, true, row.enemyPoles);
        KelvorRunner* player = spawn({0, 0, 0}, false, row.playerPoles);
        // Only the player is set going, so it closes the distance of 12 by itself.
        player->begin();
        h->stepUntil([&] { return player->isDead || enemy->isDead; }, 180);
        // Two more frames give the winner time to die as well, which would show a duel that kills
        // both.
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
    // The number of poles is the integer part of length / poleLength + 1, limited by the lance.
    // For 1.1 that is 5.5 + 1 = 6.5, so 6 poles, and 6 * 0.2 = 1.2 covers the measured length.
    const Row rows[] = {
        {1.2f, 10, 6, 0.2f},   // measured 1.1: integer part of 6.5
        {1.05f, 10, 5, 0.2f},  // measured 0.95: integer part of 5.75
        {1.2f, 3, 3, 0.2f},    // a short lance lays all it has and keeps none
        {1.2f, 5, 5, 0.0f},    // no pole length: no division by zero, the whole lance is laid
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "gap " << row.gap << ", lance " << row.lance);
        // This table lays its own two roads, because the wide ground of the fixture would fill the
        // gap.
        Utils::DestroyAllChildren(levelParent(), true);
        // The near road is 20 long and centred at z -10, so it ends at z 0. The far road begins at
        // z = gap, and so does the near face of the trigger.
        GameObject* near = spawnTemplate("kelvorrun/prefabs/road", {0, -1, -10});
        near->transform().setLocalScale({4, 2, 20});
        GameObject* far = spawnTemplate("kelvorrun/prefabs/road", {0, -1, row.gap + 10});
        far->transform().setLocalScale({4, 2, 20});
        GameObject* trigger = spawnTemplate("kelvorrun/prefabs/bridge_trigger", {0, -0.05f, row.gap + 0.5f});
        Ref<GameObject> triggerRef(trigger);
        h->step();
        // The runner stands well back, so its lance does not reach the trigger and the call below
        // is the only contact.
        KelvorRunner* runner = spawn({0.5f, 0, -8}, false, row.lance);
        ASSERT_NEAR(runner->_poleLength, 0.2f, 1e-4);
        // The measured value is checked first and then replaced, which is how the last row gets a
        // pole length of zero.
        runner->_poleLength = row.poleLength;

        auto* bridge = trigger->getComponent<BridgeCreatorTrigger>();
        // The tip of the lance is what reaches a gap first, and the runner is found from that
        // pole.
        bridge->onTriggerEnter(*colliderOf(*runner->_poles.back()));
        // The measurement starts 0.1 beyond the end of the near road, so a gap of 1.2 gives 1.1.
        EXPECT_NEAR(bridge->_length, row.gap - 0.1f, 1e-3);
        h->step();
        EXPECT_FALSE(triggerRef) << "a trigger works once";
        EXPECT_EQ(countNamed(levelParent(), "pole_road"), row.laid);
        EXPECT_EQ(runner->poleCount, row.lance - row.laid);
        EXPECT_EQ(static_cast<int>(runner->_poles.size()), row.lance - row.laid);
        // With a pole length of zero there is no spacing to check, so that row only has to give
        // finite positions further down.
        if (row.poleLength > 0) {
            // The bridge starts at the end of the near road (0.1 in) and keeps the runner's x.
            float lowest = 1e9f;
            for (Transform* c : levelParent()->children())
                if (c->gameObject().name() == "pole_road") {
                    lowest = std::min(lowest, c->position().z);
                    EXPECT_NEAR(c->position().x, 0.5f, 1e-3);
                    EXPECT_NEAR(c->position().y, -0.05f, 1e-3);
                }
            // The first pole's centre lies 0.1 beyond the road's end plus half a pole of 0.2, at z
            // 0.2.
            EXPECT_NEAR(lowest, 0.1f + 0.1f, 1e-3);
        }
        // Dividing by the zero pole length would show up here as an infinite or NaN position.
        for (Transform* c : levelParent()->children())
            EXPECT_TRUE(std::isfinite(c->position().z)) << c->gameObject().name();
    }
}

TEST_F(KelvorGround, GapTriggerWithNoRoadBehindLogsAndStays) {
    // The ground ends at z 40, so at z 300 there is no road before the trigger to measure from and
    // the length is reported as -1.
    GameObject* trigger = spawnTemplate("kelvorrun/prefabs/bridge_trigger", {0, -0.05f, 300});
    h->step();
    KelvorRunner* runner = spawn({0, 0, 0}, false, 5);
    Log::clear();
    trigger->getComponent<BridgeCreatorTrigger>()->onTriggerEnter(*colliderOf(*runner->_poles.back()));
    EXPECT_TRUE(Log::contains("length:-1, runner:runner"));
    h->step();
    // No bridge was laid, so the trigger is not used up and the lance keeps its poles.
    EXPECT_TRUE(trigger->alive());
    EXPECT_EQ(runner->poleCount, 5);
    // A pole of nobody's counts no more.
    GameObject* loose = spawnTemplate("kelvorrun/prefabs/loose_pole", {0, 0.9, 290});
    // The earlier line, "length:-1, runner:runner", also contains the text looked for below, so
    // without clearing the log the check would pass on the old entry.
    Log::clear();
    trigger->getComponent<BridgeCreatorTrigger>()->onTriggerEnter(*colliderOf(*loose));
    EXPECT_TRUE(Log::contains("length:-1, runner:"));
}

TEST_F(KelvorGround, DroppedPoles) {
    KelvorRunner* player = spawn({0, 0, 0}, false, 6);
    player->dropPoles(-3);
    EXPECT_EQ(player->poleCount, 6) << "a negative count drops nothing and adds nothing";
    EXPECT_EQ(static_cast<int>(player->_poles.size()), 6);
    // Dropped poles take the given name, and the name decides what they are afterwards:
    // "pole_road" is part of a bridge, the default "pole" can be picked up.
    player->dropPoles(2, "pole_road");
    EXPECT_EQ(player->poleCount, 4);
    EXPECT_EQ(countNamed(levelParent(), "pole_road"), 2);
    // Asking for 10 drops just the 4 that are left, and the count stops at zero.
    player->dropPoles(10);
    EXPECT_EQ(player->poleCount, 0);
    player->transform().setPosition({-10, 0, 0});  // out of reach of what it dropped
    EXPECT_EQ(countNamed(levelParent(), "pole"), 4);
    for (Transform* c : levelParent()->children())
        if (c->gameObject().name() == "pole") {
            auto* body = c->gameObject().getComponent<RigidBody>();
            ASSERT_NE(body, nullptr);
            // The spin is read before any frame has run, so it is the one given at the drop, with
            // little time for damping or contact.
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
    // A bridge pole leaves the count at 0, so a runner does not gather up the bridge it is
    // crossing; the unnamed one then raises it to 1.
    player->proccessCollision(*colliderOf(*road));
    EXPECT_EQ(player->poleCount, 0);
    player->proccessCollision(*colliderOf(*loose));
    EXPECT_EQ(player->poleCount, 1);
}

TEST_F(KelvorGround, LanceKeepsItsSizeOnAScaledRunner) {
    struct Row {
        float scaleZ, lanceScale;
    };
    for (Row row : {Row{2, 0.5f}, Row{1, 1}, Row{0, 1}}) {
        GameObject* g = instantiate(KelvorRunMain::kRunnerTemplate, levelParent());
        // The scale is set before the runner's first frame. The lance parent then gets the inverse
        // of the z scale, 2 giving 0.5, so the poles keep their size; a scale of 0 gives 1 instead
        // of an infinite value.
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
    // The creator is added after position and angles are set, since the enemy takes both over from
    // the placeholder.
    placeholder->addComponent<OneEnemyCreator>();
    h->step();
    GameObject* enemyObj = h->find("enemy");
    ASSERT_NE(enemyObj, nullptr);
    EXPECT_FALSE(placeholderRef) << "the placeholder goes";
    auto* enemy = enemyObj->getComponent<KelvorRunner>();
    EXPECT_TRUE(enemy->isEnemy);
    // The number of poles may differ from run to run, so a range of 5 to 9 is checked and not one
    // value.
    EXPECT_GE(enemy->poleCount, 5);
    EXPECT_LT(enemy->poleCount, 10);
    EXPECT_NEAR(enemyObj->transform().position().x, 3, 1e-3);
    // Half a turn about y makes the enemy face -z, towards a player who runs along +z.
    EXPECT_NEAR(enemyObj->transform().forward().z, -1, 1e-3);
    Transform* lance = enemyObj->transform().find("kelvor_parent");
    EXPECT_NEAR(lance->position().y - enemyObj->transform().position().y, 0.5f, 0.02f);
    auto* head = enemy->head()->gameObject().getComponent<Renderer>();
    // The second material marks an enemy, on its head as well as on its poles.
    EXPECT_EQ(head->sharedMaterial(), enemy->materials[1]);
    EXPECT_EQ(enemy->_poles[0]->getComponent<Renderer>()->sharedMaterial(), enemy->materials[1]);
}

TEST_F(KelvorGround, EnemyDeath) {
    KelvorRunner* enemy = spawn({0, 0, 10}, true, 7);
    KelvorRunner* player = spawn({-6, 0, 0}, false, 3);
    Transform* character = enemy->transform().find("character");
    auto* head = enemy->head()->gameObject().getComponent<Renderer>();
    // True when no ragdoll body is left to physics, inactive ones included. It would also be true
    // for a character without bodies, but the later check for false rules that out.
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
    // The whole lance falls at the moment of death and does not wait for the ragdoll.
    EXPECT_EQ(countNamed(levelParent(), "pole"), 7);

    h->stepSeconds(0.1f);
    EXPECT_TRUE(bodiesKinematic());
    // 0.1 s and then 0.25 s in total lie on either side of the delay of 0.2 s.
    h->stepSeconds(0.15f);
    EXPECT_FALSE(bodiesKinematic()) << "ragdoll after 0.2 s";
    // The animator has to be off by now, or it would go on posing the bones that physics is
    // moving.
    EXPECT_FALSE(character->gameObject().getComponent<Animator>()->enabled());
    EXPECT_TRUE(enemy->getComponent<RigidBody>()->isKinematic);
    // The runner's own body and capsule step aside, so that the character's separate bodies can
    // fall freely.
    EXPECT_FALSE(enemy->getComponent<CapsuleCollider>()->enabled());
    EXPECT_EQ(enemy->getComponent<RigidBody>()->constraints, RigidbodyConstraints::None);

    // A dead enemy ignores further contacts; its poles are the player's to pick up.
    enemy->proccessCollision(*colliderOf(*player->_poles.back()));
    std::vector<GameObject*> dropped;
    for (Transform* c : levelParent()->children())
        if (c->gameObject().name() == "pole") dropped.push_back(&c->gameObject());
    ASSERT_EQ(dropped.size(), 7u);
    // Fallen poles go back to the first material and no longer look like an enemy's.
    EXPECT_EQ(dropped[0]->getComponent<Renderer>()->sharedMaterial(), enemy->materials[0]);
    // Picking up all 7 takes the player from 3 to 10, so poles that were deadly in the enemy's
    // hands are now ordinary loose ones.
    for (GameObject* p : dropped) player->proccessCollision(*colliderOf(*p));
    EXPECT_EQ(player->poleCount, 10);
}

TEST_F(KelvorGround, PlayerDeathIsARagdollAtOnce) {
    KelvorRunner* player = spawn({0, 0, 0}, false, 4);
    KelvorRunner* enemy = spawn({6, 0, 10}, true, 5);
    // No frame runs between this contact and the checks, so unlike an enemy's the player's ragdoll
    // has to start within the call itself.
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
    struct Screen {
        int w, h;
    };
    for (Screen s : {Screen{540, 960}, Screen{1080, 1920}, Screen{720, 1280}}) {
        SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
        // Each size needs a harness of its own, so the test does without the fixture and has to
        // register the game before loading its scene.
        kelvorrun::registerGame();
        engine::testing::Harness h(s.w, s.h);
        ASSERT_TRUE(h.load("kelvorrun/scene"));
        h.step();
        auto* main = h.component<KelvorRunMain>("Canvas");
        // The button's place in pixels depends on the screen size, so the tap is aimed at the
        // centre of its rectangle as laid out.
        h.tap(RectTransformUtility::screenRect(*h.find("Canvas/normal/btn_play")->getComponent<RectTransform>(),
                                               nullptr).center());
        KelvorRunner* runner = main->runner.get();
        ASSERT_TRUE(runner && !runner->_stopped);
        // The canvas is 1920 units high at each size. The same drag of 50 units is 25 pixels on a
        // screen 960 high and 50 on one 1920 high.
        float pixelsPerUnit = static_cast<float>(s.h) / 1920.0f;
        Vector2 from(s.w * 0.5f, s.h * 0.55f);
        h.press(from);
        // The press needs a frame to be taken as the origin; the move after it is then measured
        // from there.
        h.step();
        h.moveTo(from + Vector2(50 * pixelsPerUnit, 0));
        h.step(6);
        auto* body = runner->getComponent<RigidBody>();
        // 50 units times 0.04 is a sideways speed of 2.
        EXPECT_NEAR(body->velocity().x, 2.0f, 0.05f);
        float x0 = runner->transform().position().x;
        h.step(30);
        // Thirty frames are half a second, in which a speed of 2 covers 1 unit. This checks that
        // the body really moves at the speed it reports.
        EXPECT_NEAR(runner->transform().position().x - x0, 1.0f, 0.1f);
        h.release();
        h.step(3);
        EXPECT_NEAR(body->velocity().x, 0, 1e-3) << "releasing stops the sideways motion";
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
    // A physics step is 0.02 s, so frames of 0.004, 0.02 and 0.04 s take none, one and two steps.
    for (Row row : {Row{0.004f, 0}, Row{0.02f, 1}, Row{0.04f, 2}}) {
        SCOPED_TRACE(row.steps);
        h->step(3);
        // Short frames until one takes a step: the step clock then starts from (almost) nothing.
        for (int i = 0; i < 40; ++i) {
            // Frames of 1 ms stop right after a step, which leaves next to nothing on the step
            // clock. Otherwise a remainder could add a step to the frame under test; forty of them
            // are twice as long as a step.
            h->engine().step(0.001f);
            if (h->engine().lastFixedSteps() > 0) break;
        }
        Vector2 from(120, 500);  // well off the centre, so a missed press shows
        h->press(from);
        h->engine().step(row.frame);
        // Confirms that the frame took the intended number of steps, without which the row would
        // not test its case.
        ASSERT_EQ(h->engine().lastFixedSteps(), row.steps);
        h->moveTo(from + Vector2(25, 0));  // 50 canvas units at this size
        h->step(4);
        // The speed is 2 only if the press itself became the origin. A press lost in the frame
        // without steps would have the drag measured from somewhere else.
        EXPECT_NEAR(runner->getComponent<RigidBody>()->velocity().x, 2.0f, 0.05f);
        // The finger is lifted and a frame run, so that the next row begins with a new press.
        h->release();
        h->step();
    }
}

}  // namespace
