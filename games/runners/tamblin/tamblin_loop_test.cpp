#include "games/runners/tamblin/tamblin_test_support.h"
#include "platform/physics/Collision.h"

using tamblin::testing::TamblinScene;
using namespace engine;
using namespace tamblin;

namespace {

using TamblinLoop = TamblinScene;

// The texts of the seals on the screen, oldest first, joined by "|".
std::string sealText(engine::testing::Harness& h) {
    std::string out;
    GameObject* canvas = h.find("Canvas");
    for (Transform* c : canvas->transform().children()) {
        if (c->gameObject().name() != "seal_text" || c->gameObject().destroying()) continue;
        auto* t = c->gameObject().getComponent<Text>();
        out += (out.empty() ? "" : "|") + (t ? t->text : std::string());
    }
    return out;
}
void clearSeals(engine::testing::Harness& h) {
    while (GameObject* seal = h.find("Canvas/seal_text")) destroyImmediate(seal);
}

// A launch shows level 6 built and waiting; the first press anywhere plays it without a rebuild; after the
// last template, "btn_next" comes round to the first.
TEST_F(TamblinLoop, LaunchWaitsForTheFirstPressThenPlaysTheBuiltLevel) {
    EXPECT_EQ(main->_mode, TamblinMain::WaitFirstPress);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 5);
    EXPECT_EQ(main->levelLabel->text, "Level 6");
    ASSERT_NE(levelParent()->find("level_5"), nullptr);
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/kills/title"), "0/" + std::to_string(main->_enemyCount));
    EXPECT_FALSE(hero()->getComponent<MoveController>()->enabledInteraction);
    for (RobotEnemy* r : robots()) EXPECT_FALSE(r->enableShoot);
    GameObject* level = &levelParent()->find("level_5")->gameObject();
    FRunner* first = hero();

    h->step(30);
    EXPECT_EQ(main->_mode, TamblinMain::WaitFirstPress);
    h->tap(Vector2(100, 800));
    h->stepSeconds(1.5f);
    EXPECT_EQ(main->_mode, Playing);
    EXPECT_EQ(&levelParent()->find("level_5")->gameObject(), level) << "not rebuilt";
    EXPECT_EQ(hero(), first);
    EXPECT_TRUE(hero()->getComponent<MoveController>()->enabledInteraction);
    for (RobotEnemy* r : robots()) EXPECT_TRUE(r->enableShoot);
    EXPECT_TRUE(main->tip->gameObject().activeSelf()) << "the drag hint shows when play begins";
    EXPECT_EQ(engine::testing::lastEvent("level_started")->level, "5");

    // The win of level 6 stores 6; "btn_next" then builds template 0.
    GlobalData::setInt("current_level", 6);
    main->_mode = WonShown;
    main->updateUI();
    EXPECT_TRUE(engine::testing::tapPath(*h, "Canvas/success/btn_next"));
    h->step(2);
    EXPECT_EQ(main->_mode, Playing);
    EXPECT_NE(levelParent()->find("level_0"), nullptr);
    EXPECT_EQ(main->levelLabel->text, "Level 7");
}

// The kill window grades at its close, also when the timer lands exactly on 0.
TEST_F(TamblinLoop, KillWindowGrades) {
    playLevel(5);
    main->setEnemiesStill();
    struct Row {
        int kills;
        const char* text;
        int perfect;
    };
    int perfect = 0;
    for (Row row : {Row{1, "", 0}, Row{2, "Nice Hit!", 0}, Row{3, "Nice Hit!", 0}, Row{4, "Perfect Hit!", 1},
                    Row{5, "Perfect Hit!", 1}}) {
        SCOPED_TRACE(row.kills);
        clearSeals(*h);
        main->OnShoot();
        main->_tmpKillCounter = row.kills;
        main->_countTimer = 0.5f;
        main->beforeWait(0.25f);
        EXPECT_EQ(sealText(*h), "");
        main->beforeWait(0.25f);  // lands on 0 exactly
        EXPECT_EQ(main->_countTimer, 0);
        EXPECT_EQ(sealText(*h), row.text);
        perfect += row.perfect;
        EXPECT_EQ(main->_perfectCount, perfect);
        main->beforeWait(0.25f);
        EXPECT_EQ(main->_perfectCount, perfect) << "one grade per window";
    }
}

// Ten robots, four of them inside one throw's window: 100 coins in play, 100 x 1 at the win.
TEST_F(TamblinLoop, KillsPayAndAPerfectThrowMultipliesAtTheWin) {
    struct Row {
        int inWindow, bonus;
    };
    for (Row row : {Row{4, 100}, Row{1, 0}}) {
        SCOPED_TRACE(row.inWindow);
        Analytics::clear();
        clearSeals(*h);
        GlobalData::setInt("coins", 0);
        playLevel(5);
        main->setEnemiesStill();
        std::vector<RobotEnemy*> all = robots();
        ASSERT_EQ(all.size(), 10u);
        main->OnShoot();
        for (int i = 0; i < row.inWindow; ++i) all[i]->setMode(1);
        EXPECT_EQ(main->_coins, 10 * row.inWindow);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), 10 * row.inWindow);
        h->stepSeconds(3.1f);
        for (std::size_t i = row.inWindow; i < all.size(); ++i) all[i]->setMode(1);
        clearSeals(*h);
        EXPECT_EQ(main->_killedCount, 10);
        EXPECT_EQ(engine::testing::textAt(*h, "Canvas/kills/title"), "10/10");
        EXPECT_EQ(main->_mode, Won);
        h->stepSeconds(2.1f);
        EXPECT_EQ(main->_mode, WonShown);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), 100 + row.bonus);
        EXPECT_EQ(GlobalData::intByKey("current_level", 0), 6);
        const AnalyticsEvent* e = engine::testing::lastEvent("level_finished");
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->score, static_cast<float>(row.bonus));
        EXPECT_EQ(sealText(*h), row.bonus > 0 ? "Coins:100" : "");
        EXPECT_EQ(engine::testing::textAt(*h, "Canvas/coins/title"), std::to_string(100 + row.bonus));
    }
}

// The hero dies once; a death after the win leaves the win; a kill after the death pays nothing.
TEST_F(TamblinLoop, DeathCountsOnceAndOnlyInPlay) {
    playLevel(0);
    main->setEnemiesStill();
    hero()->die();
    hero()->die();
    robots().front()->setMode(1);
    EXPECT_EQ(main->_killedCount, 0);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    h->stepSeconds(1.5f);
    EXPECT_EQ(main->_mode, LostShown);
    EXPECT_EQ(engine::testing::countFinished(false), 1);
    EXPECT_TRUE(h->find("Canvas/failed")->activeSelf());
    for (RobotEnemy* r : robots()) EXPECT_FALSE(r->enableShoot);

    Analytics::clear();
    playLevel(0);
    main->setEnemiesStill();
    for (RobotEnemy* r : robots()) r->setMode(1);
    ASSERT_EQ(main->_mode, Won);
    hero()->die();  // during the 2 s before the result
    h->stepSeconds(3.5f);
    EXPECT_EQ(main->_mode, WonShown);
    hero()->die();
    h->step(2);
    EXPECT_EQ(main->_mode, WonShown);
    EXPECT_EQ(engine::testing::countFinished(true), 1);
    EXPECT_EQ(engine::testing::countFinished(false), 0);
}

// Touching a robot kills the hero; the robot falls over but is not counted.
TEST_F(TamblinLoop, TouchingARobotKillsTheHeroOnly) {
    playLevel(0);
    main->setEnemiesStill();
    RobotEnemy* r = robots().front();
    Collision c;
    c.gameObject = &r->gameObject();
    c.collider = r->gameObject().getComponent<Collider>();
    c.rigidbody = r->getComponent<RigidBody>();
    hero()->onCollisionEnter(c);
    EXPECT_TRUE(hero()->isDead());
    EXPECT_EQ(r->getMode(), 0);
    EXPECT_TRUE(r->_rigidbody->isKinematic) << "its ragdoll is on";
    // Its own contact rule leaves the hero's touch to the hero.
    Collision back;
    back.gameObject = &hero()->gameObject();
    back.collider = hero()->getComponent<Collider>();
    back.rigidbody = hero()->getComponent<RigidBody>();
    back.impulse = Vector3(50, 0, 0);
    r->onCollisionEnter(back);
    EXPECT_EQ(r->getMode(), 0);
    EXPECT_EQ(main->_killedCount, 0);
    EXPECT_EQ(main->_mode, Lost);
}

// Release order: the controller's release step runs before the power's throw, so the field of view goes
// back to 30 and the pause after a throw is the throw's 1.2 s. While held the view widens with the bodies.
TEST_F(TamblinLoop, ReleaseResetsTheViewAndPausesForTheThrow) {
    for (auto [held, fov] : {std::pair{0, 30.f}, std::pair{3, 33.f}, std::pair{12, 40.f}})
        EXPECT_EQ(rules::aimFieldOfView(held), fov);
    playLevel(3);
    main->setEnemiesStill();
    h->press(centre());
    h->step();
    holdToward(Vector3(0, 0, 1));
    h->step(20);
    const int held = power()->getObjectsCount();
    ASSERT_GT(held, 0);
    EXPECT_EQ(main->followCamera->getCurrentTargetFOV(), rules::aimFieldOfView(held));
    h->release();
    h->step();
    EXPECT_EQ(main->followCamera->getCurrentTargetFOV(), 30);
    EXPECT_NEAR(main->_waitTime, TamblinMain::kShotPause, 0.02f);
}

// Walking: a drag of d canvas units walks at 0.05 d units a second, at most 5, keeping the fall speed;
// a press without a drag and an aim point at the hero leave every direction finite.
TEST_F(TamblinLoop, DragWalksAndZeroDirectionsStayFinite) {
    playLevel(0);
    main->setEnemiesStill();
    MoveController* mover = hero()->getComponent<MoveController>();
    for (auto [drag, speed] : {std::pair{40.f, 2.f}, std::pair{100.f, 5.f}, std::pair{200.f, 5.f}}) {
        SCOPED_TRACE(drag);
        EXPECT_NEAR(math::magnitude(rules::dragVelocity(mover->velocityForDrag(Vector2(drag, 0)))), speed, 1e-4f);
    }
    h->press(centre());
    h->step(3);
    const Quaternion q = hero()->transform().rotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
    hero()->setForceTargetPosition(hero()->transform().position());
    hero()->updateUILookDirection();
    const Vector3 d = hero()->shootDirection;
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.z));
    const Quaternion u = hero()->ui->transform().rotation();
    EXPECT_TRUE(std::isfinite(u.x) && std::isfinite(u.w));

    holdToward(Vector3(1, 0, 0), 40);
    h->step(10);
    const Vector3 v = hero()->getComponent<RigidBody>()->velocity();
    EXPECT_NEAR(std::hypot(v.x, v.z), 2, 0.05f);
    EXPECT_GT(v.x, 1.9f);
    h->release();
    h->step(2);
    const Vector3 w = hero()->getComponent<RigidBody>()->velocity();
    EXPECT_NEAR(std::hypot(w.x, w.z), 0, 0.05f) << "lifting the finger stops the walk";
}

}  // namespace
