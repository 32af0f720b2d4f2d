#include "games/runners/tamblin/ObstacleTrigger.h"
#include "games/runners/tamblin/tamblin_test_support.h"

using tamblin::testing::TamblinScene;
using namespace engine;
using namespace tamblin;

namespace {

class TamblinPower : public TamblinScene {
protected:
    // A gatherable crate from the template at `at`, under the level.
    RigidBody* crateAt(const Vector3& at) {
        GameObject* g = instantiate("tamblin/prefabs/crate", levelParent());
        g->transform().setPosition(at);
        return g->transform().find("box")->gameObject().getComponent<RigidBody>();
    }
    Collider* colliderOf(RigidBody* b) { return b->gameObject().getComponent<Collider>(); }
    int personLayer() { return LayerMask::nameToLayer("person"); }
};

TEST_F(TamblinPower, PressGathersWhatIsInRangeAndWalkingGathersMore) {
    playLevel(3);
    const Vector3 start = hero()->transform().position();
    auto inRange = [&] {
        int n = 0;
        for (ForceElement* e : levelParent()->gameObject().getComponentsInChildren<ForceElement>())
            n += math::distance(e->transform().position(), start) < 2.0f;
        return n;
    };
    const int already = inRange();
    ASSERT_GE(already, 1) << "the level puts crates in reach of the start";
    crateAt(start + Vector3(0, -0.92f, 4.5f));
    h->step();
    h->press(centre());
    h->step(3);
    EXPECT_EQ(power()->getObjectsCount(), already) << "bodies inside the range at the press are taken";
    for (auto& [id, d] : power()->_dictionary) {
        RigidBody* b = d.body.get();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isKinematic);
        EXPECT_FALSE(b->useGravity);
        EXPECT_EQ(b->gameObject().layer(), personLayer());
        EXPECT_EQ(b->transform().parent(), power()->_objects.get());
    }
    holdToward(Vector3(0, 0, 1));
    h->stepSeconds(1.2f);
    const int later = power()->getObjectsCount();
    EXPECT_GT(later, already) << "walking on takes the bodies it meets";

    // Orbiting: the bodies keep their distance from the centre and turn around it.
    RigidBody* first = power()->_dictionary.begin()->second.body.get();
    Vector3 a = first->transform().localPosition();
    h->step(6);
    Vector3 b = first->transform().localPosition();
    EXPECT_NEAR(std::hypot(a.x, a.z), std::hypot(b.x, b.z), 0.05f);
    EXPECT_GT(math::distance(a, b), 0.1f);
    EXPECT_LE(b.y, 1.0f + 1e-4f);

    std::vector<Ref<RigidBody>> thrown;
    for (auto& [id, d] : power()->_dictionary) thrown.push_back(d.body);
    h->release();
    h->step();
    EXPECT_EQ(power()->getObjectsCount(), 0);
    for (auto& t : thrown) {
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->isKinematic);
        EXPECT_TRUE(t->useGravity);
        EXPECT_EQ(t->gameObject().layer(), 0);
        EXPECT_NE(t->transform().parent(), power()->_objects.get());
        EXPECT_GT(t->velocity().z, 5) << "thrown ahead, where the joystick points";
    }
}

// Which bodies the power takes, and how fast each leaves at the release toward an aim point 5 units off.
TEST_F(TamblinPower, GatherRulesAndThrowSpeeds) {
    playLevel(0);
    main->setEnemiesStill();
    const Vector3 me = hero()->transform().position();
    ForcePower* p = power();

    RigidBody* crate = crateAt(me + Vector3(1, 0, 0));
    RigidBody* late = crateAt(me + Vector3(-1, 0, 0));
    GameObject* plain = GameObject::create("plain");
    plain->transform().setParent(levelParent());
    plain->addComponent<BoxCollider>();
    plain->addComponent<RigidBody>();
    GameObject* marked = GameObject::create("marked");
    marked->transform().setParent(levelParent());
    marked->addComponent<BoxCollider>();
    marked->addComponent<ForceElement>();  // no body of its own
    // A robot already down (before its first frame, so its character driver starts after the death and
    // must not stand it up again): its parts are loose bodies now.
    RobotEnemy* robot = robots().front();
    int calls = 0;
    robot->setCallback([&] { ++calls; });
    robot->setMode(1);
    RigidBody* hips = robot->transform().findInDescendants("hips")->gameObject().getComponent<RigidBody>();
    h->step();
    EXPECT_FALSE(hips->isKinematic) << "still a ragdoll after its first frame";
    EXPECT_FALSE(p->gather(*colliderOf(late))) << "gathering is off";
    p->setFocePowerCollectEnabled(true);

    EXPECT_FALSE(p->gather(*plain->getComponent<Collider>())) << "no marker";
    EXPECT_FALSE(p->gather(*marked->getComponent<Collider>())) << "no body";
    EXPECT_TRUE(p->gather(*colliderOf(crate)));
    EXPECT_FALSE(p->gather(*colliderOf(crate))) << "taken once however often it touches";

    // A robot part: its robot is dead already (its report is not made again); the part leaves three times
    // as fast, and the robot turns grey.
    Collider* hipsShape = hips->transform().find("hips_mesh")->gameObject().getComponent<Collider>();
    ASSERT_EQ(hipsShape->attachedRigidbody(), hips);
    EXPECT_TRUE(p->gather(*hipsShape));
    EXPECT_EQ(robot->getMode(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(robot->gameObject().layer(), personLayer());
    EXPECT_EQ(p->getObjectsCount(), 2);
    p->gather(*colliderOf(late));
    p->detachFromPerson(&late->gameObject());

    p->targetPosition = me + Vector3(0, 0, 5);
    const Vector3 crateFrom = crate->transform().position();
    const Vector3 hipsFrom = hips->transform().position();
    p->throwAllObjects(true);
    EXPECT_EQ(p->getObjectsCount(), 0);
    EXPECT_NEAR(math::magnitude(crate->velocity()), 20, 1e-3f);
    EXPECT_NEAR(glm::dot(math::normalized(crate->velocity()), math::normalized(p->targetPosition - crateFrom)), 1, 1e-4f);
    EXPECT_NEAR(math::magnitude(hips->velocity()), 60, 1e-3f);
    EXPECT_NEAR(glm::dot(math::normalized(hips->velocity()), math::normalized(p->targetPosition - hipsFrom)), 1, 1e-4f);
    EXPECT_EQ(hips->gameObject().layer(), 0) << "released bodies are on the default layer at once";
    EXPECT_EQ(robot->gameObject().layer(), 0);
    auto* skin = robot->transform().findInDescendants("spine2_mesh")->gameObject().getComponent<Renderer>();
    EXPECT_EQ(skin->sharedMaterial(), robot->deadMaterial[1]);
    EXPECT_EQ(calls, 1);
}

TEST_F(TamblinPower, BlowRadiusGrowsWithTheHold) {
    struct Row {
        float held, radius;
    };
    for (Row row : {Row{0.01f, 0.1f}, Row{0.5f, 5}, Row{1, 10}, Row{2, 10}, Row{-1, 0}}) {
        SCOPED_TRACE(row.held);
        EXPECT_NEAR(rules::blowRadius(row.held, 1, 10), row.radius, 1e-4f);
    }
    EXPECT_EQ(rules::blowRadius(1, 0, 10), 0) << "no maximum hold: no radius, no division";
}

// After a full charge, a bullet 5 units off flies straight away at its own speed; one 11 units off and one
// right at the hero keep their course.
TEST_F(TamblinPower, BulletsNearTheHeroAreBlownAway) {
    playLevel(0);
    main->setEnemiesStill();
    const Vector3 me = hero()->transform().position();
    auto shot = [&](const Vector3& at, const Vector3& v) {
        GameObject* b = instantiate("tamblin/prefabs/bullet", levelParent());
        b->transform().setPosition(at);
        auto* body = b->getComponent<RigidBody>();
        body->setVelocity(v);
        return body;
    };
    RigidBody* nearBody = shot(me + Vector3(3, 0, 4), Vector3(0, 0, -6));
    RigidBody* farBody = shot(me + Vector3(0, 0, 11), Vector3(0, 0, -6));
    RigidBody* atHero = shot(me, Vector3(6, 0, 0));
    power()->_collectEnergyTime = 1;
    power()->blowBullets();
    EXPECT_NEAR(math::magnitude(nearBody->velocity()), 6, 1e-3f);
    EXPECT_NEAR(glm::dot(math::normalized(nearBody->velocity()), Vector3(0.6f, 0, 0.8f)), 1, 1e-4f);
    EXPECT_EQ(nearBody->gameObject().layer(), LayerMask::nameToLayer("person"));
    EXPECT_EQ(farBody->velocity(), Vector3(0, 0, -6));
    EXPECT_EQ(farBody->gameObject().layer(), LayerMask::nameToLayer("rocket"));
    const Vector3 v = atHero->velocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_EQ(v, Vector3(6, 0, 0));
}

// A held body that passes a knock-off strip drops without a throw and is on the default layer again half a
// second later; when the level is rebuilt before then, the late layer change finds nothing and does nothing.
TEST_F(TamblinPower, KnockedOffBodiesDropAndTheirLateLayerChangeIsSafe) {
    playLevel(2);
    main->setEnemiesStill();
    const Vector3 me = hero()->transform().position();
    RigidBody* crate = crateAt(me + Vector3(1, 0, 0));
    h->step();
    power()->setFocePowerCollectEnabled(true);
    ASSERT_TRUE(power()->gather(*colliderOf(crate)));
    auto* strip = levelParent()->gameObject().getComponentInChildren<ObstacleTrigger>();
    ASSERT_NE(strip, nullptr);
    strip->onTriggerEnter(*colliderOf(crate));
    EXPECT_EQ(power()->getObjectsCount(), 0);
    EXPECT_FALSE(crate->isKinematic);
    EXPECT_EQ(crate->velocity(), Vector3(0));
    EXPECT_EQ(crate->gameObject().layer(), personLayer());
    h->stepSeconds(0.3f);
    EXPECT_EQ(crate->gameObject().layer(), personLayer());
    h->stepSeconds(0.3f);
    EXPECT_EQ(crate->gameObject().layer(), 0);

    // A body nobody holds is left alone.
    power()->setFocePowerCollectEnabled(false);
    RigidBody* loose = crateAt(me + Vector3(-1, 0, 0));
    h->step();
    strip->onTriggerEnter(*colliderOf(loose));
    EXPECT_TRUE(loose->isKinematic);
    EXPECT_EQ(loose->gameObject().layer(), 0);

    // Knocked off, then the level is rebuilt at once: the prop and the hero go, the delay finds nothing.
    RigidBody* doomed = crateAt(me + Vector3(0, 0, 1));
    h->step();
    power()->setFocePowerCollectEnabled(true);
    ASSERT_TRUE(power()->gather(*colliderOf(doomed)));
    power()->detachFromPerson(&doomed->gameObject());
    Ref<GameObject> gone(&doomed->gameObject());
    playLevel(2);
    h->stepSeconds(0.7f);
    EXPECT_FALSE(gone);
    EXPECT_EQ(main->_mode, 2);
}

// Lifting the finger with nothing held still turns the hero to world forward and opens a kill window.
TEST_F(TamblinPower, EmptyReleaseStillShoots) {
    playLevel(0);
    main->setEnemiesStill();
    hero()->transform().setEulerAngles(Vector3(0, 90, 0));
    main->_countTimer = 0;
    main->_waitTime = 0;
    h->press(centre());
    h->step(3);
    h->release();
    h->step();
    EXPECT_EQ(power()->getObjectsCount(), 0);
    EXPECT_GT(main->_countTimer, 2.9f);
    EXPECT_NEAR(glm::dot(hero()->transform().forward(), math::forward), 1, 1e-4f);
}

}  // namespace
