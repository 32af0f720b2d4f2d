#include "games/runners/tamblin/tamblin_test_support.h"
#include "platform/physics/Collision.h"

using tamblin::testing::TamblinScene;
using namespace engine;
using namespace tamblin;
using engine::testing::IsWithin;

namespace {

// A robot and the hero on an open field away from the arena, where nothing else sees or hits them.
class TamblinRobot : public TamblinScene {
protected:
    void SetUp() override {
        TamblinScene::SetUp();
        playLevel(0);
        main->setEnemiesStill();
        GameObject* field = GameObject::create("field");
        field->transform().setParent(levelParent());
        field->setLayer(LayerMask::nameToLayer("ground"));
        field->transform().setPosition(Vector3(kX, -0.5f, 0));
        field->transform().setLocalScale(Vector3(120, 1, 120));
        field->addComponent<BoxCollider>();
        placeHero(Vector3(kX, 0.92f, -20));
    }
    void placeHero(const Vector3& at) {
        hero()->transform().setPosition(at);
        hero()->getComponent<RigidBody>()->setVelocity(Vector3(0));
    }
    RobotEnemy* robotAt(const Vector3& at) {
        GameObject* g = instantiate(RobotEnemy::kTemplate, levelParent());
        g->transform().setPosition(at);
        auto* r = g->getComponent<RobotEnemy>();
        h->step();
        return r;
    }
    int bulletsUnder(Transform* parent) {
        int n = 0;
        for (Transform* c : parent->children())
            if (c->gameObject().getComponent<Bullet>() && !c->gameObject().destroying()) ++n;
        return n;
    }
    void wall(const Vector3& at) {
        GameObject* w = GameObject::create("wall");
        w->transform().setParent(levelParent());
        w->setLayer(LayerMask::nameToLayer("obstacle"));
        w->transform().setPosition(at);
        w->transform().setLocalScale(Vector3(6, 3, 0.5f));
        w->addComponent<BoxCollider>();
    }
    static constexpr float kX = 200;
};

// In range and in the open, a robot turns, walks at the hero and fires about 2.5 s after it saw him; out
// of range or behind a wall it does none of it.
TEST_F(TamblinRobot, SightWalkAndShot) {
    struct Row {
        float distance;
        bool wall, acts;
    };
    for (Row row : {Row{29, false, true}, Row{31, false, false}, Row{20, true, false}}) {
        SCOPED_TRACE(::testing::Message() << row.distance << (row.wall ? " behind a wall" : ""));
        placeHero(Vector3(kX, 0.92f, -20));
        if (row.wall) wall(Vector3(kX, 1, -20 + row.distance / 2));
        RobotEnemy* r = robotAt(Vector3(kX, 0.92f, -20 + row.distance));
        r->enableShoot = true;
        const Vector3 from = r->transform().position();
        h->stepSeconds(2.3f);
        EXPECT_EQ(bulletsUnder(levelParent()), 0) << "not before the notice and aim waits";
        h->stepSeconds(0.4f);
        EXPECT_EQ(bulletsUnder(levelParent()), row.acts ? 1 : 0);
        const Vector3 to = r->transform().position();
        if (row.acts) {
            EXPECT_LT(to.z, from.z - 2) << "walks at the hero at 1 unit a second";
            EXPECT_GT(to.z, from.z - 3.2f);
            EXPECT_NEAR(glm::dot(r->transform().forward(), Vector3(0, 0, -1)), 1, 1e-3f);
        } else {
            EXPECT_THAT(Vector3(to.x, 0, to.z), IsWithin(Vector3(from.x, 0, from.z), 0.05f));
            EXPECT_EQ(r->_state, 0) << "its cycle does not start";
        }
        destroyImmediate(&r->gameObject());
        Utils::DestroyAllChildren(levelParent(), true, "wall");
        for (Transform* c : levelParent()->children())
            if (c->gameObject().getComponent<Bullet>()) destroy(&c->gameObject());
        h->step();
    }
}

// Losing sight during the notice wait still leads to aiming; the shot needs sight in its own frame.
TEST_F(TamblinRobot, ShotNeedsSightInTheFiringFrame) {
    RobotEnemy* r = robotAt(Vector3(kX, 0.92f, -10));
    r->enableShoot = true;
    h->step(2);
    ASSERT_EQ(r->_state, 1);
    placeHero(Vector3(kX, 0.92f, 40));  // 50 away
    h->stepSeconds(2.1f);
    EXPECT_EQ(r->_state, 2);
    h->stepSeconds(0.5f);
    EXPECT_EQ(r->_state, 0);
    EXPECT_EQ(bulletsUnder(levelParent()), 0);
}

// A fired bullet that hits nothing is gone 15 s later, and out of the registry.
TEST_F(TamblinRobot, BulletLivesFifteenSeconds) {
    RobotEnemy* r = robotAt(Vector3(kX, 0.92f, 0));
    r->transform().setEulerAngles(Vector3(0, 90, 0));
    r->shoot(r->transform().position() + Vector3(10, 0, 0));
    ASSERT_EQ(bulletsUnder(levelParent()), 1);
    GameObject* b = nullptr;
    for (Transform* c : levelParent()->children())
        if (c->gameObject().getComponent<Bullet>()) b = &c->gameObject();
    Ref<GameObject> bullet(b);
    EXPECT_NEAR(math::magnitude(b->getComponent<RigidBody>()->velocity()), 6, 1e-3f);
    EXPECT_EQ(r->_bodyIK->getIKPositionWeight(), 1) << "the aiming pose stays on";
    h->stepSeconds(14.8f);
    EXPECT_TRUE(bullet);
    h->stepSeconds(0.4f);
    EXPECT_FALSE(bullet);
    for (auto& [k, g] : Bullet::s_bullets()) EXPECT_NE(g.get(), b);
}

// Hit by a body: dies above an impulse of 1, or at any touch of a body on layer "person"; a static
// surface never kills; a second death calls the level's callback no more.
TEST_F(TamblinRobot, ContactDeaths) {
    struct Row {
        float impulse;
        const char* layer;
        bool body, dies;
    };
    GameObject* other = GameObject::create("other");
    other->transform().setParent(levelParent());
    other->transform().setPosition(Vector3(kX, 5, 30));
    other->addComponent<BoxCollider>();
    auto* body = other->addComponent<RigidBody>();
    body->isKinematic = true;
    for (Row row : {Row{0.8f, "Default", true, false}, Row{1.2f, "Default", true, true},
                    Row{0.8f, "person", true, true}, Row{5, "Default", false, false}}) {
        SCOPED_TRACE(::testing::Message() << row.impulse << " " << row.layer << (row.body ? "" : " static"));
        RobotEnemy* r = robotAt(Vector3(kX, 0.92f, 10));
        int calls = 0;
        r->setCallback([&] { ++calls; });
        other->setLayer(LayerMask::nameToLayer(row.layer));
        Collision c;
        c.gameObject = other;
        c.collider = other->getComponent<Collider>();
        c.rigidbody = row.body ? body : nullptr;
        c.impulse = Vector3(row.impulse, 0, 0);
        r->onCollisionEnter(c);
        EXPECT_EQ(r->getMode(), row.dies ? 1 : 0);
        if (row.dies) {
            EXPECT_TRUE(r->_rigidbody->isKinematic) << "the ragdoll takes over";
            EXPECT_FALSE(r->_collider->enabled());
            EXPECT_FALSE(r->_arrow->activeSelf());
            r->onCollisionEnter(c);
            r->setMode(1);
        }
        EXPECT_EQ(calls, row.dies ? 1 : 0);
        destroyImmediate(&r->gameObject());
    }
}

TEST_F(TamblinRobot, SpawnerPlacesItsRobotsOnItsDisc) {
    GameObject* g = instantiate("tamblin/prefabs/robot_creator", levelParent());
    g->transform().setPosition(Vector3(kX, 0.92f, 10));
    g->transform().setLocalScale(Vector3(10, 0.05f, 10));
    auto* c = g->getComponent<RobotCreator>();
    c->count = 3;
    const int before = static_cast<int>(levelParent()->gameObject().getComponentsInChildren<RobotEnemy>().size());
    c->init();
    c->init();
    std::vector<RobotEnemy*> made;
    for (RobotEnemy* r : levelParent()->gameObject().getComponentsInChildren<RobotEnemy>())
        if (math::distance(r->transform().position(), Vector3(kX, 0.92f, 10)) < 20) made.push_back(r);
    EXPECT_EQ(static_cast<int>(levelParent()->gameObject().getComponentsInChildren<RobotEnemy>().size()), before + 3);
    ASSERT_EQ(made.size(), 3u);
    for (RobotEnemy* r : made) {
        Vector3 p = r->transform().position();
        EXPECT_LT(std::hypot(p.x - kX, p.z - 10), 5.0f);
        EXPECT_FLOAT_EQ(p.y, 0.92f);
    }
    EXPECT_FALSE(g->getComponent<Renderer>()->enabled());
}

// Robots of a rebuilt level aim at the new hero, never at the one destroyed with the old level.
TEST_F(TamblinRobot, RobotsFindTheCurrentHero) {
    GameObject* oldHero = &hero()->gameObject();
    Ref<GameObject> oldRef(oldHero);
    playLevel(1);
    EXPECT_FALSE(oldRef);
    for (RobotEnemy* r : robots()) EXPECT_EQ(r->hero(), &hero()->gameObject());
    // A robot made while the hero is gone finds none, then the next one.
    destroyImmediate(&hero()->gameObject());
    RobotEnemy* r = robotAt(Vector3(kX, 0.92f, 0));
    EXPECT_EQ(r->hero(), nullptr);
    r->enableShoot = true;
    h->step(3);
    EXPECT_EQ(bulletsUnder(levelParent()), 0);
}

}  // namespace
