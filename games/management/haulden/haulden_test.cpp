/*
 * Checks the haulden game at three depths: plain rule functions, single objects in a bare scene,
 * and whole levels played in the loaded scene. The scene tests share a fixture in which load()
 * builds a fresh harness on a stored level and waits for the truck to park, startPlay() taps it
 * into play, and aimAt() with hold() throws workers. Game state is read between harness steps, so
 * a check often needs a step before it. Some tests hand pieces straight to the truck's
 * onProcessGarbage() to reach a share of the debris without waiting for workers. The last two
 * tests run every level template, once to a win and once to a loss.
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
#include "framework/ui/Actions.h"
#include "framework/ui/TipsProgress.h"
#include "games/management/haulden/Game.h"
#include "games/management/haulden/HauldenMain.h"
#include "games/management/haulden/HauldenRules.h"
#include "games/management/haulden/House.h"
#include "games/management/haulden/Mall.h"
#include "games/management/haulden/ShoppingBus.h"
#include "games/management/haulden/WalkMan.h"
#include "games/management/haulden/YellowWorker.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/packages/Fracture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace haulden;
using engine::testing::textAt;

namespace {

TEST(HauldenRules, UpgradeValuesAndPricesByStoredLevel) {
    struct Case {
        int level;
        int capacity, crew;
        float interval, speedCap;
        int price;
    };
    const Case cases[] = {
        {0, 100, 15, 0.5f, 5, 100},
        {1, 190, 18, 0.45f, 6, 200},
        {9, 651, 42, 0.1937f, 14, 1000},
        {10, 686, 45, 0.1743f, 15, 1100},
        {19, 878, 72, 0.0675f, 24, 2000},
        {95, 999, 300, 0.001f, 100, 2000},
        {-7, 100, 15, 0.5f, 5, 100},  // a negative stored level reads as 0: no price pays the player
        {std::numeric_limits<int>::max(), 1000, 15 + 3 * rules::kMaxUpgradeLevel, 0.001f, 100, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rules::capacity(c.level), c.capacity);
        EXPECT_EQ(rules::crewSize(c.level), c.crew);
        EXPECT_NEAR(rules::launchInterval(c.level), c.interval, 1e-3f);
        EXPECT_FLOAT_EQ(rules::workerSpeedCap(c.level), c.speedCap);
        for (int type = 0; type < 3; ++type) EXPECT_EQ(rules::upgradePrice(type, c.level), c.price);
        // The three upgrades, types 0 to 2, share one price scale; a type just outside that range
        // on either side costs 0.
        EXPECT_EQ(rules::upgradePrice(3, c.level), 0);
        EXPECT_EQ(rules::upgradePrice(-1, c.level), 0);
    }
    EXPECT_FLOAT_EQ(rules::share(7, 10), 0.7f);
    EXPECT_FLOAT_EQ(rules::share(0, 0), 1.0f) << "no debris: nothing left to collect, never NaN";
    EXPECT_FALSE(std::isnan(rules::share(0, 0)));
}

// Walks one piece through its states in sequence, each check building on what the state before
// left behind. The collider on the child object is there to show that a state reaches the whole
// hierarchy and not just the piece's own object.
TEST(HauldenPieces, StatesSetBodyCollidersAndActivity) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("piece");
    g->setTag("walkman");
    g->transform().setLocalScale(Vector3(0.5f, 1, 2));
    auto* body = g->addComponent<RigidBody>();
    body->mass = 2;
    g->addComponent<BoxCollider>();
    GameObject* child = h.scene().createObject("part", &g->transform());
    child->addComponent<SphereCollider>();
    auto* piece = g->addComponent<WalkMan>();
    piece->init();
    EXPECT_TRUE(piece->canBeCarried());

    piece->setState(WalkMan::Carried);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(g->activeSelf());
    for (Collider* c : g->getComponentsInChildren<Collider>(true)) EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(piece->canBeCarried()) << "a kinematic piece is not loose";

    piece->setState(WalkMan::Stored);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_FLOAT_EQ(body->mass, 2);
    EXPECT_FALSE(g->activeSelf());
    // The body is no longer kinematic at this point, so a loose body alone is not enough: an
    // inactive piece cannot be carried either.
    EXPECT_FALSE(piece->canBeCarried());

    piece->setState(7);
    EXPECT_FALSE(g->activeSelf()) << "other values change nothing";

    piece->setState(WalkMan::Dumped);
    // The colliders are counted only after a step, so that any whose removal waits for the end of
    // the frame are gone by then.
    h.step();
    EXPECT_TRUE(g->activeSelf());
    EXPECT_FALSE(body->isKinematic);
    std::vector<Collider*> left = g->getComponentsInChildren<Collider>(true);
    ASSERT_EQ(left.size(), 1u) << "one box replaces every collider";
    EXPECT_NE(dynamic_cast<BoxCollider*>(left[0]), nullptr);
    EXPECT_TRUE(left[0]->enabled());
    // The uneven scale given before init() is still the recorded one after every state change.
    EXPECT_EQ(piece->_originalScale, Vector3(0.5f, 1, 2));
}

// Builds nested groups and expects one flat list under "main". "a" climbs two levels, out of
// "inner" and then out of "group". The inactive "hidden" is not moved up and does not become a
// piece, while "inner" is kept by destroyParent = false and counts as one, which makes four.
TEST(HauldenPieces, GroupsFlattenIntoTheHouseAndFragmentsBecomePieces) {
    engine::testing::Harness h;
    GameObject* house = h.scene().createObject("house");
    GameObject* main = h.scene().createObject("main", &house->transform());
    GameObject* group = h.scene().createObject("group", &main->transform());
    group->addComponent<ExplodeChildren>();
    GameObject* inner = h.scene().createObject("inner", &group->transform());
    inner->addComponent<ExplodeChildren>()->destroyParent = false;
    h.scene().createObject("a", &inner->transform());
    h.scene().createObject("b", &group->transform());
    h.scene().createObject("hidden", &group->transform())->setActive(false);
    h.scene().createObject("c", &main->transform());
    auto* component = house->addComponent<House>();
    component->init();
    // "group" is gone; "inner" stays (without its own child, moved up) beside b, c and a.
    std::vector<std::string> names;
    for (Transform* t : main->transform().children()) names.push_back(t->gameObject().name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "inner"}));
    EXPECT_EQ(component->getGarbageCount(), 4);
    for (Transform* t : main->transform().children()) {
        EXPECT_EQ(t->gameObject().tag(), "walkman");
        EXPECT_NE(t->gameObject().getComponent<WalkMan>(), nullptr);
    }

    // The fracture hook gives fragments pieces while it lives and lets go of the event when destroyed.
    GameObject* hook = h.scene().createObject("hook");
    hook->addComponent<TestFractureEvent>();
    // Gives the hook a frame to start in before the first fracture is initialised; the fragment
    // gets its WalkMan only if the hook is already listening.
    h.step();
    GameObject* rock = h.scene().createObject("rock");
    GameObject* part = h.scene().createObject("part", &rock->transform());
    part->addComponent<MeshFilter>()->sharedMesh = Mesh::load("primitives/cube");
    auto* fracture = rock->addComponent<Fracture>();
    fracture->preSplit = true;
    fracture->initialize();
    EXPECT_NE(part->getComponent<WalkMan>(), nullptr);
    // Immediate destruction ends the hook before the second rock breaks. That rock is set up
    // exactly like the first, so its fragment having no WalkMan shows that the pieces come from
    // the hook and that nothing of it lingers.
    engine::destroyImmediate(hook);
    GameObject* rock2 = h.scene().createObject("rock2");
    GameObject* part2 = h.scene().createObject("part", &rock2->transform());
    part2->addComponent<MeshFilter>()->sharedMesh = Mesh::load("primitives/cube");
    auto* f2 = rock2->addComponent<Fracture>();
    f2->preSplit = true;
    f2->initialize();
    EXPECT_EQ(part2->getComponent<WalkMan>(), nullptr);
}

// Holds one loaded scene and the helpers that play it. The harness owns everything in the scene;
// main, bus and aim are plain pointers into it, valid until the next load. A test that loads a
// scene by other means than load() has to fetch them again itself.
class HauldenScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerGame();
        Analytics::clear();
    }

    // Opens the scene on `level` and waits for the truck to park (the tap-to-start wait).
    void load(int level) {
        h = std::make_unique<engine::testing::Harness>(540, 960);
        // Stored before the scene is loaded, because the scene picks its level while it is being
        // set up.
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(h->load("haulden/scene")) << h->loadError();
        main = h->component<HauldenMain>("Canvas");
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::WaitingForTap; }, 600));
        bus = main->_bus.get();
        ASSERT_NE(bus, nullptr);
        aim = bus->projectile.get();
        ASSERT_NE(aim, nullptr);
        h->step();
    }
    // The first tap (not on the upgrade bar) starts the level.
    void startPlay() {
        h->tap({270, 700});
        ASSERT_EQ(main->_mode, 2);
    }
    // Aims the arc so that a worker lands at `target` (ground height), launched upward at 6.
    void aimAt(const Vector3& target) {
        // Works out the flight time from the fixed upward speed and then the forward speed that
        // covers the distance in that time. With no drop t = 12 / 9.81, about 1.22 s, so a target
        // 6 away needs about 4.9 forward. The 0.6 ends the flight that far above the target
        // height. The target may lie at most about 1.2 above the launch point, or the square root
        // has a negative argument.
        const Vector3 from = aim->transform().position();
        const Vector3 flat(target.x - from.x, 0, target.z - from.z);
        const float d = glm::length(flat);
        const float vy = 6, g = 9.81f, drop = from.y - target.y - 0.6f;
        const float t = (vy + std::sqrt(vy * vy + 2 * g * drop)) / g;
        // The yaw is measured from +z towards +x, hence atan2(x, z): a target straight along +x
        // gives 90 degrees. The velocity is stated in the turned frame, so its sideways part stays
        // 0 and the whole flat speed goes into z.
        aim->_eulerAnglues = Vector3(0, glm::degrees(std::atan2(flat.x, flat.z)), 0);
        aim->_currentVelocity = Vector3(0, vy, d / t);
        // Also while a finger is down: the held aim starts from these.
        aim->_downAngles = aim->_eulerAnglues;
        aim->_downVolocity = aim->_currentVelocity;
        h->step();
    }
    // Collects the pieces that workers could still fetch, afresh on each call, since carried and
    // stored ones drop out. Only direct children of a house's main object are looked at, so a
    // piece moved to another parent is not listed. The height test leaves out pieces that have
    // fallen below the ground.
    std::vector<WalkMan*> loosePieces() {
        std::vector<WalkMan*> out;
        for (auto& house : main->_houses)
            if (house && house->_main)
                for (Transform* t : house->_main->children())
                    if (auto* p = t->gameObject().getComponent<WalkMan>(); p && p->canBeCarried() &&
                                                                         t->position().y > -1)
                        out.push_back(p);
        return out;
    }
    Vector3 pen() { return main->levelRoot()->find("pen")->position(); }
    // Holds the finger on empty ground for `seconds`.
    void hold(float seconds) {
        h->press({270, 700});
        h->stepSeconds(seconds);
        h->release();
        h->step();
    }
    // A player who throws workers at the debris that is left until the level is won.
    bool playToWin(float limit = 240) {
        // Counts game seconds, not real ones: a round with a throw adds 3 and a round of waiting
        // adds 1. Once the level is marked complete no more workers are thrown and the loop just
        // lets time run until play ends. The final wait then covers the drive and the emptying.
        float t = 0;
        while (main->_mode == 2 && t < limit) {
            if (!main->_isLevelCompeleted) {
                std::vector<WalkMan*> left = loosePieces();
                if (!left.empty()) {
                    // The piece nearest the truck, reached over the house it belongs to.
                    std::sort(left.begin(), left.end(), [&](WalkMan* a, WalkMan* b) {
                        return glm::length(a->transform().position() - bus->transform().position()) <
                               glm::length(b->transform().position() - bus->transform().position());
                    });
                    aimAt(left.front()->transform().position());
                    hold(2);
                    t += 2;
                }
            }
            h->stepSeconds(1);
            t += 1;
        }
        return h->stepUntil([&] { return main->_mode == WonShown; }, 60 * 60);
    }
    int coins() { return GlobalData::intByKey("coins", 0); }

    std::unique_ptr<engine::testing::Harness> h;
    HauldenMain* main = nullptr;
    ShoppingBus* bus = nullptr;
    Projectile* aim = nullptr;
};

TEST_F(HauldenScene, SetUpParksTheTruckAndShowsTheBarFromTheSecondLevel) {
    // Covers the first level, where the upgrade bar is missing, the second, where it first
    // appears, and level 8, which reuses the first template. The label counts from 1, so stored
    // level 8 reads "Level 9".
    for (int level : {0, 1, 8}) {
        SCOPED_TRACE(level);
        load(level);
        EXPECT_EQ(main->levelRoot()->gameObject().name(), "level");
        EXPECT_EQ(main->_level, level);
        EXPECT_EQ(textAt(*h, "Canvas/level"), "Level " + std::to_string(level + 1));
        EXPECT_EQ(main->levelRoot()->find("available_ground")->gameObject().activeSelf(), false);
        EXPECT_THAT(bus->transform().position(),
                    engine::testing::IsWithin(main->levelRoot()->find("truck_position")->position(), 0.3f));
        EXPECT_TRUE(h->find("Canvas/normal") != nullptr);
        EXPECT_EQ(h->find("Canvas/normal/bottom") != nullptr, level != 0);
        EXPECT_TRUE(bus->projectileShown());
        EXPECT_GT(main->_houseDebrisCount, 8);
        EXPECT_FLOAT_EQ(main->getGarbageTakenPercent(), 0);
        EXPECT_EQ(engine::testing::countEvents("level_started"), 1);
    }
    // Level 8 is template 0 again: the same houses.
    load(0);
    const int first = main->_houseDebrisCount;
    load(8);
    EXPECT_EQ(main->_houseDebrisCount, first);
}

TEST_F(HauldenScene, HoldingLaunchesAlongTheArcOnePerIntervalUpToTheCrew) {
    load(0);
    startPlay();
    // A crew of 3 instead of the usual 15 fills up within two seconds, so the limit can be watched
    // in a short test.
    bus->maxWorkerAmount = 3;
    aimAt(main->_houses[0]->transform().position());
    const Vector3 v = aim->getCurrentVelocity();
    const Vector3 from = aim->transform().position();
    h->press({270, 700});
    h->stepSeconds(0.45f);
    EXPECT_EQ(YellowWorker::liveCount(), 0) << "the first worker leaves about 0.5 s after the press";
    ASSERT_TRUE(h->stepUntil([&] { return YellowWorker::liveCount() == 1; }, 10));
    // Taken while exactly one worker is alive, so the first map entry is that worker. The map is
    // ordered by instance id, and later entries need not come after it in launch order. The Ref
    // turns empty once the worker is gone, which the end of the test relies on.
    Ref<YellowWorker> first = YellowWorker::s_workers.begin()->second;
    EXPECT_THAT(first->_rigidbody->velocity(), engine::testing::IsWithin(v, 0.5f));
    // In flight it follows the arc the dots show.
    const Vector3 start = first->transform().position();
    EXPECT_THAT(start, engine::testing::IsWithin(from + v / 60.0f, 0.5f));
    h->stepSeconds(0.3f);
    // After 0.3 s gravity has pulled the worker 0.5 * 9.81 * 0.09, about 0.44, below the straight
    // line along v. That is more than the tolerance of 0.3, so a flight without gravity would
    // fail.
    const float t = 0.3f;
    EXPECT_THAT(first->transform().position(),
                engine::testing::IsWithin(start + v * t + Vector3(0, -0.5f * 9.81f * t * t, 0), 0.3f));
    ASSERT_TRUE(h->stepUntil([&] { return YellowWorker::liveCount() == 3; }, 120));
    // Three more launch intervals pass with the finger still down, time enough for extra workers
    // if the limit did not hold.
    h->stepSeconds(1.5f);
    EXPECT_EQ(YellowWorker::liveCount(), 3) << "never more than the crew at once";
    h->release();
    // The first one has landed near the aimed point and stands up to work.
    ASSERT_TRUE(first);
    EXPECT_NE(first->_mode, YellowWorker::Thrown);
    Vector3 landed = first->transform().position();
    Vector3 aimed = main->_houses[0]->transform().position();
    EXPECT_LT(glm::length(Vector3(landed.x - aimed.x, 0, landed.z - aimed.z)), 3.5f);
    // One that falls off the ground for good leaves the crew and frees its place.
    first->_rigidbody->isKinematic = true;
    first->transform().setPosition(Vector3(0, YellowWorker::kFallLimit - 1, 0));
    h->step(2);
    EXPECT_FALSE(first);
    EXPECT_EQ(YellowWorker::liveCount(), 2);
}

TEST_F(HauldenScene, AWorkerFetchesAPieceAndEachPieceIsPaidOnce) {
    load(0);
    startPlay();
    const int coins0 = coins();
    // A worker standing beside a loose piece away from the house.
    WalkMan* piece = loosePieces().front();
    // Taken out of the house first, so that the piece lies on its own in the level, 2 units from
    // where the worker is put.
    piece->transform().setParent(main->levelRoot(), true);
    piece->transform().setPosition(Vector3(6, 0.5f, -6));
    GameObject* g = engine::instantiate(YellowWorker::TEMPLATE, main->levelRoot());
    g->transform().setPosition(Vector3(8, 0.7f, -6));
    auto* worker = g->getComponent<YellowWorker>();
    worker->shoppingBus = Ref<ShoppingBus>(bus);
    // Called by hand because start() would run only with a later step. The later start() calls
    // init() again without harm, as it does its work once. Setting the mode to Landed afterwards
    // skips the throw.
    worker->init();
    worker->_mode = YellowWorker::Landed;
    // The plain pointer dangles as soon as the worker vanishes at the truck; from here on the Ref
    // tells whether it is still there.
    Ref<YellowWorker> alive(worker);
    ASSERT_TRUE(h->stepUntil([&] { return alive && alive->getGarbage() == piece; }, 240));
    EXPECT_TRUE(piece->_rigidbody->isKinematic);
    // The piece hangs under "body", the part that carries the bobbing action, so it moves along
    // with the worker's bob.
    EXPECT_EQ(piece->transform().parent(), worker->transform().find("body"));
    ASSERT_TRUE(h->stepUntil([&] { return !alive; }, 600)) << "it walks back to the truck and vanishes there";
    EXPECT_EQ(bus->getGarbageCount(), 1);
    EXPECT_EQ(piece->transform().parent(), bus->_garbageParent.get());
    EXPECT_EQ(coins(), coins0 + 1);
    EXPECT_EQ(bus->getEarnCoin(), 1);
    h->stepSeconds(1.2f);
    EXPECT_FALSE(piece->gameObject().activeSelf()) << "stored";

    // The same piece touching the truck again, and a worker touching two truck colliders in one step.
    Collision touch;
    touch.gameObject = &piece->gameObject();
    // The contact is built by hand and delivered directly. The piece is already stored, so neither
    // the count nor the coins may move.
    bus->onCollisionEnter(touch);
    EXPECT_EQ(bus->getGarbageCount(), 1);
    WalkMan* second = loosePieces().front();
    GameObject* w2 = engine::instantiate(YellowWorker::TEMPLATE, main->levelRoot());
    auto* carrier = w2->getComponent<YellowWorker>();
    carrier->shoppingBus = Ref<ShoppingBus>(bus);
    carrier->init();
    carrier->_mode = YellowWorker::Working;
    carrier->carryWalkMan(second);
    Collision bin, cab;
    bin.gameObject = &bus->transform().find("bin")->gameObject();
    cab.gameObject = &bus->transform().find("cab")->gameObject();
    // Both contacts arrive without a step between them, while the worker still exists, and the
    // direct call to the truck makes a third. One piece may be counted and paid for all three.
    carrier->onCollisionEnter(bin);
    carrier->onCollisionEnter(cab);
    bus->OnCollisionWithWorker(*carrier);
    EXPECT_EQ(bus->getGarbageCount(), 2);
    EXPECT_EQ(coins(), coins0 + 2);
    EXPECT_EQ(bus->getEarnCoin(), 2);
    // A loose piece dropped on the truck is stored once, however often it bounces.
    WalkMan* third = loosePieces().front();
    // Dropped from 4 above the truck, so real contacts deliver it this time, possibly several of
    // them within the two seconds.
    third->transform().setParent(main->levelRoot(), true);
    third->transform().setPosition(bus->transform().position() + Vector3(0, 4, -0.7f));
    h->stepSeconds(2);
    EXPECT_EQ(bus->getGarbageCount(), 3);
    EXPECT_EQ(coins(), coins0 + 3);
}

TEST_F(HauldenScene, SharesCompleteThenPayTheBonusAndTheDumpRunWins) {
    load(0);
    startPlay();
    const int total = main->_houseDebrisCount;
    // The number of pieces that reaches a share of 0.7, rounded up: 20 pieces give 14, and 21 give
    // 14.7 and so 15. Taking off 1e-4 first keeps a product that lands a rounding error above a
    // whole number from asking for one piece too many.
    const int mark = static_cast<int>(std::ceil(total * 0.7f - 1e-4f));
    std::vector<WalkMan*> pieces = loosePieces();
    ASSERT_EQ(static_cast<int>(pieces.size()), total);
    const int coins0 = coins();
    // One worker is still out while the pieces come in, so the truck waits for it.
    GameObject* out = engine::instantiate(YellowWorker::TEMPLATE, main->levelRoot());
    out->transform().setPosition(Vector3(6, 0.7f, 6));
    // Kinematic, so it stays where it is and never reaches the truck by itself. The init() below
    // enters it among the live workers, which is what makes the truck wait.
    out->getComponent<RigidBody>()->isKinematic = true;
    out->getComponent<YellowWorker>()->init();
    for (int i = 0; i < total; ++i) {
        bus->onProcessGarbage(pieces[static_cast<std::size_t>(i)]);
        // The level compares the share with the mark in its own update, so each delivery needs a
        // step before the flags are read.
        h->step();
        EXPECT_EQ(main->_isLevelCompeleted, i + 1 >= mark) << i;
        EXPECT_EQ(GlobalData::intByKey("current_level"), i + 1 >= mark ? 1 : 0);
    }
    EXPECT_TRUE(main->_isPerfectCompleted);
    // Half the pieces, cut to a whole number: 21 give 10. Delivery pays 1 coin a piece, so with 20
    // pieces the earnings stand at 20 + 10 = 30 here and at 50 after the load is paid out at the
    // dump.
    const int bonus = total / 2;
    EXPECT_EQ(bus->getEarnCoin(), total + bonus);
    EXPECT_EQ(coins(), coins0 + total + bonus);
    EXPECT_TRUE(h->find("world/confetti") != nullptr);
    EXPECT_EQ(main->_mode, 2) << "a worker is still out";
    engine::destroy(out);
    // No worker is out: the truck drives to the dump, turns and empties its load there.
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::Emptying || main->_mode == 3; }, 600));
    ASSERT_TRUE(h->stepUntil([&] { return bus->_isPopGarbage; }, 120));
    // The stored coins jump by the full load at once, while the truck's own earnings figure climbs
    // piece by piece. The two therefore differ until the emptying is over.
    EXPECT_EQ(coins(), coins0 + 2 * total + bonus) << "the load is paid at once";
    const int earn0 = bus->getEarnCoin();
    h->step();
    // A piece delivered while emptying is ignored.
    GameObject* extra = engine::instantiate(pieces[0]->gameObject(), main->levelRoot());
    WalkMan* late = extra->getComponent<WalkMan>();
    // The copy is marked as not delivered, so that it is the emptying, and not an earlier
    // delivery, that turns it away.
    late->_delivered = false;
    bus->onProcessGarbage(late);
    EXPECT_EQ(bus->getEarnCoin(), earn0);
    h->stepSeconds(1.6f);
    EXPECT_GT(bus->getEarnCoin(), earn0);
    EXPECT_LT(bus->getEarnCoin(), earn0 + total) << "one piece after another over 3 s";
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == WonShown; }, 300));
    EXPECT_EQ(bus->getEarnCoin(), 2 * total + bonus);
    EXPECT_EQ(bus->getGarbageCount(), 0);
    EXPECT_NE(h->find("Canvas/success"), nullptr);
    const AnalyticsEvent* done = engine::testing::lastEvent("level_finished");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->won);
    EXPECT_FLOAT_EQ(done->score, static_cast<float>(2 * total + bonus));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1) << "raised at the mark, not again at the win";
    // Next: the following level is built.
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/success/btn_next"));
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::WaitingForTap; }, 600));
    EXPECT_EQ(main->_level, 1);
}

TEST_F(HauldenScene, AStuckWorkerAfterTheMarkDoesNotHoldTheLevel) {
    load(0);
    startPlay();
    std::vector<WalkMan*> pieces = loosePieces();
    // The division cuts and the 1 makes up for it: 20 pieces give 15 against a mark of 14, and 21
    // give 15 against 15, so the mark is reached for any count.
    for (int i = 0; i < static_cast<int>(pieces.size()) * 7 / 10 + 1; ++i) bus->onProcessGarbage(pieces[static_cast<std::size_t>(i)]);
    // A worker shut in the yard can never come back.
    GameObject* g = engine::instantiate(YellowWorker::TEMPLATE, main->levelRoot());
    g->transform().setPosition(pen() + Vector3(0, 0.7f, 0));
    auto* worker = g->getComponent<YellowWorker>();
    worker->shoppingBus = Ref<ShoppingBus>(bus);
    worker->init();
    worker->_mode = YellowWorker::Landed;
    // The worker has to be live before this step, in which the level notices the mark; with nobody
    // out the truck would be free to drive off at once.
    h->step();
    ASSERT_TRUE(main->_isLevelCompeleted);
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::DrivingToDump; }, 60 * 8));
    EXPECT_EQ(YellowWorker::liveCount(), 0);
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == WonShown; }, 60 * 15));
}

TEST_F(HauldenScene, ALevelWithoutDebrisHasAShareAndEnds) {
    load(0);
    // Iterates over a copy of the child list, because destroying a child at once changes the list
    // itself. The count below is set by hand, as the level took it when it was built.
    for (auto& house : main->_houses)
        for (Transform* t : std::vector<Transform*>(house->_main->children())) engine::destroyImmediate(&t->gameObject());
    main->_houseDebrisCount = 0;
    h->tap({270, 700});
    EXPECT_FLOAT_EQ(main->getGarbageTakenPercent(), 1);
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == WonShown; }, 60 * 15));
    EXPECT_TRUE(std::isfinite(main->progress->getProgress()));
}

TEST_F(HauldenScene, UpgradesBuyAtTheirPriceAndPersist) {
    load(1);
    // Enough for three upgrades at the first price of 100. Two purchases leave 100, which still
    // pays for the third kind, while the kinds already bought now cost 200 and their price loses
    // its white colour. The third purchase leaves 0.
    GlobalData::setInt("coins", 300);
    main->updateUI();
    const char* bar = "Canvas/normal/bottom/";
    auto coinsColour = [&](const char* b) {
        return h->find(std::string(bar) + b + "/coins")->getComponent<Text>()->color;
    };
    ASSERT_TRUE(engine::testing::tapPath(*h, std::string(bar) + "btn_upgrade_speed"));
    ASSERT_TRUE(engine::testing::tapPath(*h, std::string(bar) + "btn_upgrade_amount"));
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(coinsColour("btn_upgrade_capacity"), Color::white()) << "coins equal to the price buy";
    EXPECT_NE(coinsColour("btn_upgrade_speed"), Color::white());
    ASSERT_TRUE(engine::testing::tapPath(*h, std::string(bar) + "btn_upgrade_capacity"));
    EXPECT_EQ(coins(), 0);
    // 200 each now: all refused, nothing changes.
    for (const char* b : {"btn_upgrade_speed", "btn_upgrade_amount", "btn_upgrade_capacity"})
        ASSERT_TRUE(engine::testing::tapPath(*h, std::string(bar) + b));
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(GlobalData::intByKey("speed_level"), 1);
    EXPECT_EQ(GlobalData::intByKey("amount_level"), 1);
    EXPECT_EQ(GlobalData::intByKey("capacity_level"), 1);
    EXPECT_EQ(bus->maxWorkerAmount, 18);
    EXPECT_EQ(bus->capacity, 190);
    EXPECT_NEAR(bus->_createWorkerInterval, 0.45f, 1e-4f);
    EXPECT_EQ(textAt(*h, std::string(bar) + "btn_upgrade_amount/title"), "Worker\n(18)");
    // The label shows the stored level plus 1, so stored level 1 reads "Lv.2".
    EXPECT_EQ(textAt(*h, std::string(bar) + "btn_upgrade_speed/level"), "Lv.2");
    EXPECT_EQ(textAt(*h, std::string(bar) + "btn_upgrade_speed/coins"), "200");
    EXPECT_EQ(main->_mode, HauldenMain::WaitingForTap) << "a tap on the bar does not start the level";

    auto file = PreferenceStore::instance().file();
    // Closing the store and opening it again on the same file makes the reloaded scene read what
    // was really written, not values kept in memory.
    PreferenceStore::close();
    PreferenceStore::open(file);
    ASSERT_TRUE(h->load("haulden/scene")) << h->loadError();
    main = h->component<HauldenMain>("Canvas");
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::WaitingForTap; }, 600));
    // Goes through the freshly fetched main, because the fixture's bus still points at the truck
    // of the scene before the reload.
    EXPECT_EQ(main->_bus->maxWorkerAmount, 18);
    EXPECT_EQ(textAt(*h, std::string(bar) + "btn_upgrade_capacity/level"), "Lv.2");
    EXPECT_EQ(textAt(*h, std::string(bar) + "btn_upgrade_capacity/coins"), "200");
}

TEST_F(HauldenScene, ARestartAfterTheMarkReplaysTheSameLevel) {
    load(2);
    startPlay();
    std::vector<WalkMan*> pieces = loosePieces();
    // Eight tenths lies above the mark of 0.7, so the stored level has already gone up to 3 when
    // the restart is tapped. The restart must still build level 2, the one being played.
    for (std::size_t i = 0; i < pieces.size() * 8 / 10; ++i) bus->onProcessGarbage(pieces[i]);
    h->step();
    ASSERT_EQ(GlobalData::intByKey("current_level"), 3);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/settings/btn_set"));
    h->step(20);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/settings/btn_restart"));
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == HauldenMain::WaitingForTap; }, 600));
    EXPECT_EQ(main->_level, 2);
    EXPECT_FALSE(main->_isLevelCompeleted);
    EXPECT_EQ(main->_bus->getGarbageCount(), 0);
}

TEST_F(HauldenScene, EveryLevelIsWonByAScriptedPlayer) {
    // One pass per template. The stored level must go up by exactly one and a single finish event,
    // a won one, must be sent, although the mark and the win come at different moments.
    for (int level = 0; level < HauldenMain::kLevelTemplates; ++level) {
        SCOPED_TRACE(level);
        load(level);
        startPlay();
        ASSERT_TRUE(playToWin()) << "mode " << main->_mode << " share " << main->getGarbageTakenPercent();
        EXPECT_EQ(GlobalData::intByKey("current_level"), level + 1);
        EXPECT_EQ(engine::testing::countFinished(true), 1);
        EXPECT_EQ(engine::testing::countFinished(false), 0);
        Analytics::clear();
    }
}

TEST_F(HauldenScene, EveryLevelIsLostWhenTheCrewIsShutInTheYard) {
    for (int level = 0; level < HauldenMain::kLevelTemplates; ++level) {
        SCOPED_TRACE(level);
        load(level);
        startPlay();
        // Throws spread along the yard, so the crew lines up against its wall instead of piling up.
        h->press({270, 700});
        int throwAt = 0;
        ASSERT_TRUE(h->stepUntil([&] {
            // A new aim every 30 steps, moving along z in nine places from -4 to 4 around the
            // pen's middle: the counter is 1 at the first throw, giving 0 - 4, and 31 at the next,
            // giving 1 - 4. After the ninth it starts again at -4. aimAt() also writes the held
            // aim, so it takes effect with the finger down.
            if (throwAt++ % 30 == 0) aimAt(pen() + Vector3(0, 0, static_cast<float>((throwAt / 30) % 9 - 4)));
            return main->_mode != 2;
        }, 60 * 40))
            << YellowWorker::liveCount() << " workers out" << [&] {
                   // Built only when the wait runs out: lists the positions of the workers not
                   // counted as stuck, the ones that kept the level from being lost.
                   std::string out;
                   for (auto& [id, w] : YellowWorker::s_workers)
                       if (w && !w->isStuck()) {
                           Vector3 p = w->transform().position();
                           out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
                       }
                   return out;
               }();
        h->release();
        h->step(2);
        EXPECT_EQ(main->_mode, LostShown);
        EXPECT_EQ(textAt(*h, "Canvas/failed/image_label/title"), "Failed. All your worker is stuck.");
        EXPECT_EQ(GlobalData::intByKey("current_level"), level);
        EXPECT_EQ(engine::testing::countFinished(false), 1);
        // Every worker stops, shows it is stuck, and its bob ends.
        for (auto& [id, w] : YellowWorker::s_workers) {
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->_stopped);
            EXPECT_TRUE(w->transform().find("emoji")->gameObject().activeSelf());
        }
        // A stopped worker finishes the bob it is in, so the repeat count is read only after half
        // a second.
        h->stepSeconds(0.5f);
        for (auto& [id, w] : YellowWorker::s_workers)
            EXPECT_EQ(w->transform().find("body")->gameObject().getComponent<Actions>()->_repeat, 0);
        Analytics::clear();
    }
}

}  // namespace
