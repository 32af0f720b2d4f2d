/*
 * Tests a set of small scene behaviours: steady turning, facing a target, placeholders that swap
 * themselves for a template, a relay for trigger and contact events, delayed callbacks, and a
 * static table of resources. Most tests build their objects by hand in the harness scene, step it
 * at 60 frames a second and compare poses, names or recorded calls. Templates live in a separate
 * scene, so they are not counted or found among the objects under test. The last two tests need no
 * scene and check lookups and type registration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/helpers/SmallBehaviours.h"
#include "framework/helpers/TriggerCallback.h"
#include "framework/helpers/UtilsCreators.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Compares component by component with a tolerance, because rotations added up over many frames do
// not land exactly on the expected value.
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class SmallBehavioursTest : public ::testing::Test {
protected:
    GameObject* make(const std::string& name, GameObject* parent = nullptr) {
        return h.scene().createObject(name, parent ? &parent->transform() : nullptr);
    }
    engine::testing::Harness h;
};

// Records the relay messages it receives.
class RelayReceiver : public Behaviour {
public:
    std::vector<std::string> got;
    void onEnter(TriggerCallback* relay) { got.push_back("enter:" + relay->type); }
    void onExit(TriggerCallback* relay) { got.push_back("exit:" + relay->type); }
};

// The type registry outlives a single test and two tests need this type, so the static flag keeps
// the registration to one per process. The method names given here are the strings the relay is
// later told to send.
void registerReceiver() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType<RelayReceiver>("TestRelayReceiver")
        .method("onEnter", &RelayReceiver::onEnter)
        .method("onExit", &RelayReceiver::onExit);
}

}  // namespace

TEST_F(SmallBehavioursTest, TurningBehavioursTurnAtTheirRates) {
    // The start is tilted by 90 degrees about x so that own-axis and world-axis turns give
    // different results; from an untilted start both would end in the same pose.
    const Quaternion start = math::euler(90, 0, 0);
    auto* own = make("own");
    own->transform().setRotation(start);
    auto* spinOwn = own->addComponent<AutoRotation>();
    spinOwn->speed = 90;
    auto* world = make("world");
    world->transform().setRotation(start);
    auto* spinWorld = world->addComponent<AutoRotation>();
    spinWorld->speed = 90;
    spinWorld->worldSpace = true;
    auto* euler = make("euler");
    auto* rot = euler->addComponent<Rotate>();
    // The rate is eulerAngles times speed: 30 degrees times 3 is 90 degrees a second about y,
    // which takes forward to +x after one second.
    rot->eulerAngles = {0, 30, 0};
    rot->speed = 3;
    auto* idle = make("idle")->addComponent<Rotate>();
    idle->eulerAngles = {10, 10, 10};  // speed 0: no turn

    h.step(60);  // one second
    const Quaternion quarter = math::angleAxis(90, {0, 1, 0});
    // The order of the product tells the two modes apart. With the turn on the right it happens in
    // the object's own frame, and forward ends on +x. With the turn on the left it happens about
    // the world's y axis, along which the tilted forward already lies, so forward does not move.
    expectNear(own->transform().forward(), (start * quarter) * math::forward);
    expectNear(world->transform().forward(), (quarter * start) * math::forward);
    expectNear(euler->transform().forward(), {1, 0, 0});
    expectNear(idle->transform().forward(), math::forward);
}

TEST_F(SmallBehavioursTest, LookAtFacesItsTargetWhenSet) {
    auto* eye = make("eye");
    auto* look = eye->addComponent<LookAt>();
    h.step();
    expectNear(eye->transform().forward(), math::forward);  // no target: no turn

    auto* target = make("target");
    target->transform().setPosition({5, 0, 5});
    look->target = &target->transform();
    h.step();
    expectNear(eye->transform().forward(), math::normalized(Vector3{1, 0, 1}));

    // With the target on the eye the direction has length zero and cannot be normalized, so the
    // behaviour has to keep its last rotation.
    target->transform().setPosition(eye->transform().position());
    h.step();
    Vector3 f = eye->transform().forward();
    EXPECT_FALSE(std::isnan(f.x) || std::isnan(f.y) || std::isnan(f.z)) << "a target on the eye keeps the rotation";
    expectNear(f, math::normalized(Vector3{1, 0, 1}));

    // The behaviour still holds its reference while the next frame runs. That reference has to
    // read as empty once the target is destroyed, and the update must then do nothing.
    destroyImmediate(target);
    h.step();
    EXPECT_FALSE(look->target);
}

TEST_F(SmallBehavioursTest, PlaceholdersAreReplacedByOneTreeWithTheirPose) {
    Scene protos("protos", false);
    GameObject* leaf = protos.createObject("Leaf");
    protos.createObject("leafChild", &leaf->transform());
    GameObject* branch = protos.createObject("Branch");
    GameObject* slot = protos.createObject("slot", &branch->transform());
    slot->transform().setLocalPosition({0, 1, 0});
    // Makes the template itself contain a placeholder, so replacing the outer one brings in
    // another that has to be replaced in turn.
    slot->addComponent<AutoCreateInstance>()->prefab = leaf;

    GameObject* level = make("level");
    level->transform().setPosition({10, 0, 0});
    // Position, rotation and scale all differ from the defaults, so a pose value that is not
    // carried over to the replacement shows up below.
    GameObject* ph = make("ph", level);
    ph->transform().setLocalPosition({1, 2, 3});
    ph->transform().setRotation(math::euler(0, 90, 0));
    ph->transform().setLocalScale({2, 2, 2});
    ph->addComponent<AutoCreateInstance>()->prefab = branch;
    GameObject* unset = make("unset", level);
    unset->addComponent<AutoCreateInstance>();
    GameObject* hidden = make("hidden", level);
    hidden->addComponent<AutoCreateInstance>()->prefab = leaf;
    // Deactivated after its template is set, so being inactive is the one reason left for it to
    // stay.
    hidden->setActive(false);
    // A Ref turns false when its object is destroyed, where the plain pointer would still look
    // valid.
    Ref<GameObject> phRef(ph);

    UtilsCreators::createAllCreators(level);

    EXPECT_FALSE(phRef) << "the placeholder is destroyed at once";
    EXPECT_NE(h.scene().findPath("level/unset"), nullptr) << "an unset template leaves the placeholder";
    EXPECT_NE(h.scene().findPath("level/hidden"), nullptr) << "inactive placeholders stay";
    std::vector<GameObject*> made;
    // Matched by the start of the name, so the check does not depend on what an instance's name
    // may have after the template's.
    for (Transform* c : level->transform().children())
        if (c->gameObject().name().rfind("Branch", 0) == 0) made.push_back(&c->gameObject());
    ASSERT_EQ(made.size(), 1u);
    Transform& b = made[0]->transform();
    // The level sits at x = 10 and the placeholder at (1, 2, 3) inside it, which gives (11, 2, 3)
    // in the world. The turn of 90 degrees about y takes forward to +x.
    expectNear(b.position(), {11, 2, 3});
    expectNear(b.forward(), {1, 0, 0});
    expectNear(b.localScale(), {2, 2, 2});

    // The branch's own slot became a leaf at the slot's pose, children and all.
    ASSERT_EQ(b.children().size(), 1u);
    GameObject& l = b.children()[0]->gameObject();
    EXPECT_EQ(l.name().rfind("Leaf", 0), 0u) << l.name();
    EXPECT_EQ(l.transform().children().size(), 1u);
    // Goes through the branch's transform because the slot's offset of (0, 1, 0) is turned and
    // scaled with it: at scale 2 the leaf lies 2 units above the branch.
    expectNear(l.transform().position(), b.transformPoint({0, 1, 0}));
    for (AutoCreateInstance* p : made[0]->getComponentsInChildren<AutoCreateInstance>(true))
        ADD_FAILURE() << "placeholder left on " << p->gameObject().name();
}

TEST_F(SmallBehavioursTest, ReplacingReturnsTheInstanceOrNone) {
    Scene protos("protos", false);
    GameObject* leaf = protos.createObject("Leaf");
    // A template whose root is itself a placeholder: the result is what replaced it.
    GameObject* wrapper = protos.createObject("Wrapper");
    wrapper->addComponent<AutoCreateInstance>()->prefab = leaf;

    auto* unset = make("unset")->addComponent<AutoCreateInstance>();
    EXPECT_EQ(unset->createObjectAndDeleteSelf(), nullptr);
    EXPECT_NE(h.find("unset"), nullptr);

    auto* ph = make("ph")->addComponent<AutoCreateInstance>();
    ph->prefab = wrapper;
    // Two replacements happen inside this call: first by the wrapper, whose own root is a
    // placeholder, then by the leaf. Returning the wrapper would hand the caller an object that is
    // already destroyed, which is why alive is checked.
    GameObject* got = ph->createObjectAndDeleteSelf();
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->alive());
    EXPECT_EQ(got->name().rfind("Leaf", 0), 0u) << got->name();
    EXPECT_EQ(got->getComponent<AutoCreateInstance>(), nullptr);
}

// One slot grows a chain with a single new placeholder at each depth. Two slots double them, 1, 2,
// 4, 8, so a limit on depth alone would still let the number of objects run up; hence the second
// check against kMaxObjects.
TEST_F(SmallBehavioursTest, SelfContainingTemplatesStop) {
    struct Case {
        const char* name;
        int selfSlots;
    };
    for (const Case& c : {Case{"one slot", 1}, Case{"two slots", 2}}) {
        SCOPED_TRACE(c.name);
        // Drops the lines of the case before, whose message would otherwise satisfy the check in
        // this one.
        Log::clear();
        Scene protos("protos", false);
        GameObject* tpl = protos.createObject("Loop");
        for (int k = 0; k < c.selfSlots; ++k)
            protos.createObject("slot", &tpl->transform())->addComponent<AutoCreateInstance>()->prefab = tpl;
        GameObject* level = make("level");
        make("ph", level)->addComponent<AutoCreateInstance>()->prefab = tpl;
        // Counted after the level and its placeholder exist, so the difference is what the
        // expansion added.
        int before = h.scene().objectCount();
        UtilsCreators::createAllCreators(level);
        EXPECT_TRUE(Log::contains("nested too deeply"));
        EXPECT_LE(h.scene().objectCount() - before, AutoCreateInstance::kMaxObjects);
        // Both cases share the harness scene, so the first tree has to go before the second is
        // counted.
        destroyImmediate(level);
        h.step();
    }
}

TEST_F(SmallBehavioursTest, ParentThatIsAPlaceholderIsReplacedToo) {
    Scene protos("protos", false);
    GameObject* leaf = protos.createObject("Leaf");
    GameObject* root = make("root");
    GameObject* ph = make("ph", root);
    ph->addComponent<AutoCreateInstance>()->prefab = leaf;
    // A placeholder below another placeholder: it goes when its parent is replaced, so the walk
    // must not come back to it afterwards.
    make("inner", ph)->addComponent<AutoCreateInstance>()->prefab = leaf;
    Ref<GameObject> phRef(ph);
    UtilsCreators::createAllCreators(ph);
    EXPECT_FALSE(phRef);
    ASSERT_EQ(root->transform().children().size(), 1u) << "its children went with it";
    EXPECT_EQ(root->transform().children()[0]->gameObject().name().rfind("Leaf", 0), 0u);
    // A null parent is accepted; the test passes here by simply returning.
    UtilsCreators::createAllCreators(nullptr);
}

TEST_F(SmallBehavioursTest, RelayCallsBackOnEntryAndMessagesBothWays) {
    registerReceiver();
    auto* relay = make("relay")->addComponent<TriggerCallback>();
    relay->type = "gate";
    GameObject* other = make("other");
    auto* col = other->addComponent<BoxCollider>();
    auto* rx = other->addComponent<RelayReceiver>();
    std::vector<std::string> calls;
    relay->setCallback([&](TriggerCallback* r, Collider* c) {
        calls.push_back(r->type + "/" + c->gameObject().name());
    });
    Collision contact;
    contact.collider = col;
    contact.gameObject = other;

    // Entry events are expected to give both a callback and a message, exit events a message
    // alone. The lambdas call the relay's handlers directly, so no physics step is involved.
    struct Case {
        const char* name;
        std::function<void()> event;
        std::vector<std::string> calls, messages;
    };
    const std::vector<Case> cases = {
        {"trigger enter", [&] { relay->onTriggerEnter(*col); }, {"gate/other"}, {"enter:gate"}},
        {"contact", [&] { relay->onCollisionEnter(contact); }, {"gate/other"}, {"enter:gate"}},
        {"trigger exit", [&] { relay->onTriggerExit(*col); }, {}, {"exit:gate"}},
        {"contact end", [&] { relay->onCollisionExit(contact); }, {}, {"exit:gate"}},
    };
    // Set after the table is built; the events read the names when they run, which also lets the
    // second pass reuse the same table with empty names.
    relay->MessageMethodEnter = "onEnter";
    relay->MessageMethodExit = "onExit";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        rx->got.clear();
        c.event();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(rx->got, c.messages);
    }

    // Empty names and no callback: nothing, not even a log line.
    relay->MessageMethodEnter.clear();
    relay->MessageMethodExit.clear();
    relay->setCallback(nullptr);
    rx->got.clear();
    Log::clear();
    // The same four events again. The log is cleared first, so a warning about an empty name or a
    // missing callback would be caught.
    for (const Case& c : cases) c.event();
    EXPECT_TRUE(rx->got.empty());
    EXPECT_TRUE(Log::lines().empty());

    // A message nobody receives is dropped quietly; a callback that destroys the other object stops the message.
    relay->MessageMethodEnter = "nobodyListens";
    relay->onTriggerEnter(*col);
    EXPECT_TRUE(Log::lines().empty());
    relay->MessageMethodEnter = "onEnter";
    relay->setCallback([&](TriggerCallback*, Collider*) { destroyImmediate(other); });
    relay->onTriggerEnter(*col);
    EXPECT_TRUE(rx->got.empty());
}

TEST_F(SmallBehavioursTest, RelayOnATriggerReportsABodyPassingThrough) {
    registerReceiver();
    GameObject* zone = make("zone");
    zone->addComponent<BoxCollider>()->isTrigger = true;
    auto* relay = zone->addComponent<TriggerCallback>();
    relay->type = "zone";
    relay->MessageMethodEnter = "onEnter";
    relay->MessageMethodExit = "onExit";
    std::vector<std::string> calls;
    relay->setCallback([&](TriggerCallback*, Collider* c) { calls.push_back(c->gameObject().name()); });
    GameObject* ball = make("ball");
    ball->transform().setPosition({-2, 0, 0});
    ball->addComponent<SphereCollider>()->radius = 0.25f;
    auto* rb = ball->addComponent<RigidBody>();
    rb->useGravity = false;
    rb->setVelocity({5, 0, 0});
    auto* rx = ball->addComponent<RelayReceiver>();
    // At 5 units a second the ball moves from x = -2 through the zone's centre at 0.4 s and
    // reaches x = 5.5, well clear of it, so both the entry and the exit fall inside the 1.5 s.
    h.stepSeconds(1.5f);
    // One entry, although the ball overlaps the zone for several frames: the relay reports the
    // crossing and not the overlap.
    EXPECT_EQ(calls, std::vector<std::string>{"ball"});
    EXPECT_EQ(rx->got, (std::vector<std::string>{"enter:zone", "exit:zone"}));
}

TEST_F(SmallBehavioursTest, DelayedCallbacksRunOnceInOrder) {
    auto* mgr = make("mgr")->addComponent<DelayCallbackManager>();
    std::vector<std::pair<std::string, long>> fired;
    long frame = 0;
    // Copies the name, since the parameter is gone by the time the callback runs, but refers to
    // fired and frame, so the frame recorded is the one in which the callback fires.
    auto rec = [&](const std::string& n) { return [&fired, &frame, n] { fired.emplace_back(n, frame); }; };
    mgr->addCallback(1, rec("one"));
    mgr->addCallback(2, rec("two"));
    mgr->addCallback(0.5f, nullptr);  // no callback: just removed
    // Due in the same frame as "one", and adds to the manager's list while the manager is walking
    // it. The entry has a delay of 0, so it is due as soon as it is looked at.
    mgr->addCallback(1, [&] {
        fired.emplace_back("adder", frame);
        mgr->addCallback(0, rec("added"));
    });
    // Counts in the outer variable that the callbacks read. The 130 frames are 2.17 s, enough for
    // the 2 s entry.
    for (frame = 1; frame <= 130; ++frame) h.step();
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0].first, "one");
    // One second is 60 frames; the extra frame allows for rounding when frame times are added up.
    EXPECT_GE(fired[0].second, 60);
    EXPECT_LE(fired[0].second, 61);
    EXPECT_EQ(fired[1].first, "adder");
    EXPECT_EQ(fired[1].second, fired[0].second) << "the walk goes on after a removal";
    EXPECT_EQ(fired[2].first, "added");
    EXPECT_EQ(fired[2].second, fired[1].second + 1) << "an entry added during the walk waits for the next frame";
    EXPECT_EQ(fired[3].first, "two");
    EXPECT_GE(fired[3].second - fired[0].second, 59);
    EXPECT_LE(fired[3].second - fired[0].second, 61);
    // The entry without a callback has to be gone too, although nothing recorded it.
    EXPECT_TRUE(mgr->_datas.empty());
}

TEST_F(SmallBehavioursTest, UnscaledCallbacksIgnoreTheTimeScale) {
    auto* mgr = make("mgr")->addComponent<DelayCallbackManager>();
    int scaled = 0, unscaled = 0;
    mgr->addCallback(0.5f, [&] { ++scaled; });
    mgr->addCallback(0.5f, [&] { ++unscaled; }, true);
    Time::setTimeScale(0);
    // Forty frames are 0.67 s of real time, past the 0.5 s delay, while scaled time has not moved.
    // After the scale is back at 1 the scaled entry needs its full 0.5 s, which the next forty
    // frames cover.
    h.step(40);
    Time::setTimeScale(1);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
    h.step(40);
    EXPECT_EQ(scaled, 1);
}

TEST(ResourcesData, LookupsFallBackQuietly) {
    ResourcesData::loadData();
    EXPECT_TRUE(ResourcesData::bInitizlized);
    EXPECT_EQ(ResourcesData::getTexture2DByName("none"), nullptr);
    EXPECT_EQ(ResourcesData::getPrefabByName("none"), nullptr);
    ResourcesData::colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1)};
    struct Case {
        int index;
        Color want;
    };
    // With two colours the valid indices are 0 and 1. The cases add the neighbours on both sides
    // and a very large index; these give black and do not read outside the list.
    for (const Case& c : {Case{-1, Color::black()}, Case{0, Color(1, 0, 0, 1)}, Case{1, Color(0, 1, 0, 1)},
                          Case{2, Color::black()}, Case{1 << 30, Color::black()}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ResourcesData::getColorByIndex(c.index), c.want);
    }
    // The table is static, so it is emptied and marked as not loaded for the tests that follow.
    ResourcesData::colors.clear();
    ResourcesData::bInitizlized = false;
}

// Fields are looked up by their registered strings, so a field left out of the registration still
// compiles and is caught here at run time. The empty list checks that the type itself is known.
TEST(SmallBehaviourTypes, SceneFieldsAreRegistered) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    const std::vector<Case> cases = {
        {"TriggerCallback", {"type", "triggerType", "user_tag", "MessageMethodEnter", "MessageMethodExit"}},
        {"AutoCreateInstance", {"prefab"}},
        {"AutoRotation", {"axis", "speed", "worldSpace"}},
        {"Rotate", {"speed", "eulerAngles"}},
        {"LookAt", {"target"}},
        {"DelayCallbackManager", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* info = TypeRegistry::instance().find(c.type);
        ASSERT_NE(info, nullptr);
        for (const char* f : c.fields) EXPECT_NE(info->field(f), nullptr) << f;
    }
}
