/*
 * Drives behaviours through harness frames and compares the hooks they receive, in order, with an
 * expected list. Recorder and Waker append "name:hook" strings to one global list. The fixture
 * empties that list before each test, and a test empties it again just before the step it
 * measures; only() then cuts it down to one tag. Actions hung on the hooks let a test destroy,
 * create or move objects in the middle of a frame. The timing tests rest on a frame of 1/60 s
 * against a fixed step of 0.02 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// One list for all objects, so that the order of calls between different objects can be compared
// as well as the order within one.
std::vector<std::string> g_calls;

// Records every hook it receives as "name:hook".
class Recorder : public Behaviour {
public:
    std::string tag;
    int lastInt = 0;
    float lastFloat = 0;
    std::string lastText;
    GameObject* lastObject = nullptr;
    // Runs after the hook has been recorded, so anything the action causes appears later in the
    // list than "update" itself. Left empty, it is skipped.
    std::function<void()> onUpdate;
    std::function<void()> onDestroyed;

    // The tag is read when the hook runs, not when the list is checked: a hook that fires inside
    // addComponent, before make() sets the tag, is recorded as ":awake".
    void rec(const char* hook) { g_calls.push_back(tag + ":" + hook); }
    void awake() override { rec("awake"); }
    void onEnable() override { rec("onEnable"); }
    void start() override { rec("start"); }
    void update() override {
        rec("update");
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override { rec("lateUpdate"); }
    void fixedUpdate() override { rec("fixedUpdate"); }
    void onDisable() override { rec("onDisable"); }
    void onDestroy() override {
        rec("onDestroy");
        if (onDestroyed) onDestroyed();
    }

    void ping() { rec("ping"); }
    void takeInt(int v) { lastInt = v; }
    void takeFloat(float v) { lastFloat = v; }
    void takeText(std::string s) { lastText = std::move(s); }
    void takeObject(GameObject* g) { lastObject = g; }
};

// Runs before each test in the fixture, which is fine because registering the same C++ type under
// the same name again is allowed. The method names given here are the strings NamedMessages sends.
void registerRecorder() {
    registerType<Recorder>("Recorder")
        .field("tag", &Recorder::tag)
        .method("ping", &Recorder::ping)
        .method("takeInt", &Recorder::takeInt)
        .method("takeFloat", &Recorder::takeFloat)
        .method("takeText", &Recorder::takeText)
        .method("takeObject", &Recorder::takeObject);
}

// Returns the hooks recorded for one tag, without the tag: for "a", the list {"a:start",
// "b:update"} gives {"start"}. Pass withFixed = false where the measured frame may hold a fixed
// step that the test is not about.
std::vector<std::string> only(const std::string& tag, bool withFixed = true) {
    std::vector<std::string> out;
    // rfind with position 0 can match at the start of the string and nowhere else. The colon is
    // part of the match, so tag "a" does not pick up "ab:update".
    for (auto& c : g_calls)
        if (c.rfind(tag + ":", 0) == 0 && (withFixed || c != tag + ":fixedUpdate")) out.push_back(c.substr(tag.size() + 1));
    return out;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        registerRecorder();
        g_calls.clear();
    }
    // The tag is set after addComponent, so on an active object awake and onEnable are already
    // recorded under an empty tag. The caller gets a plain pointer; tests that destroy the object
    // ask a Ref whether it is still there.
    Recorder* make(const std::string& tag, Transform* parent = nullptr) {
        GameObject* g = h.scene().createObject(tag, parent);
        auto* r = g->addComponent<Recorder>();
        r->tag = tag;
        return r;
    }
    engine::testing::Harness h;
};

}  // namespace

TEST_F(Lifecycle, HooksFollowTheFrameOrder) {
    make("a");
    // awake and onEnable at once (before the tag was set: the names are recorded with an empty tag).
    EXPECT_EQ(only(""), (std::vector<std::string>{"awake", "onEnable"}));
    g_calls.clear();
    h.step();  // 1/60 s: no fixed step yet
    EXPECT_EQ(only("a"), (std::vector<std::string>{"start", "update", "lateUpdate"}));
    g_calls.clear();
    // Two frames gather 0.0333 s; one fixed step takes 0.02 s and leaves 0.0133 s. The expected
    // list has no second "start".
    h.step();  // accumulator passes 0.02 s: one fixed step before update
    EXPECT_EQ(only("a"), (std::vector<std::string>{"fixedUpdate", "update", "lateUpdate"}));
}

TEST_F(Lifecycle, FixedStepsPerFrameFollowTheAccumulator) {
    make("a");
    int fixed = 0;
    for (int i = 0; i < 60; ++i) {
        // Emptied every frame, so that a fixed step is counted once, in the frame that ran it.
        g_calls.clear();
        h.step();
        for (auto& c : only("a")) fixed += c == "fixedUpdate";
    }
    // The 60 frames add up to exactly the end of the 50th step, so an accumulator that lost a
    // little to rounding could come out at 49.
    EXPECT_EQ(fixed, 50);  // one second at 0.02 s per step
    EXPECT_NEAR(Time::fixedDeltaTime(), 0.02f, 1e-7f);
}

TEST_F(Lifecycle, ANotANumberTimeScaleDoesNotStopTheClockForGood) {
    make("a");
    h.step();
    // A sum that takes in a NaN stays NaN, and comparisons such as "at least 0.02" are then false,
    // so an accumulator that added this frame's time would never step again.
    Time::setTimeScale(std::numeric_limits<float>::quiet_NaN());
    h.step();
    Time::setTimeScale(1);
    int fixed = 0;
    for (int i = 0; i < 60; ++i) {
        g_calls.clear();
        h.step();
        for (auto& c : only("a")) fixed += c == "fixedUpdate";
    }
    // The first frame leaves 1/60 s over. Sixty more make 1.0167 s, which still holds 50 whole
    // steps of 0.02 s.
    EXPECT_EQ(fixed, 50);
    EXPECT_TRUE(std::isfinite(Time::time()));
}

TEST_F(Lifecycle, ActivationAndDeactivationRunEnableHooksOnTheSubtree) {
    Recorder* parent = make("p");
    Recorder* child = make("c", &parent->transform());
    h.step();
    g_calls.clear();
    // Only the parent's own flag changes. The child gets onDisable because its place in the tree
    // became inactive, while its activeSelf stays true; that is why activating the parent brings
    // the child back.
    parent->gameObject().setActive(false);
    EXPECT_EQ(only("p"), (std::vector<std::string>{"onDisable"}));
    EXPECT_EQ(only("c"), (std::vector<std::string>{"onDisable"}));
    EXPECT_FALSE(child->gameObject().activeInHierarchy());
    EXPECT_TRUE(child->gameObject().activeSelf());
    g_calls.clear();
    h.step();
    EXPECT_TRUE(only("p").empty());  // inactive: no frame calls
    parent->gameObject().setActive(true);
    EXPECT_EQ(only("c"), (std::vector<std::string>{"onEnable"}));
    g_calls.clear();
    child->setEnabled(false);
    EXPECT_EQ(only("c"), (std::vector<std::string>{"onDisable"}));
    h.step();
    // The list was not emptied before the step, so the single onDisable from setEnabled must still
    // be all there is.
    EXPECT_EQ(only("c"), (std::vector<std::string>{"onDisable"}));  // disabled: no update
}

TEST_F(Lifecycle, InactiveObjectAwakesWhenFirstActivated) {
    GameObject* g = h.scene().createObject("late");
    g->setActive(false);
    // The object is inactive, so addComponent runs no hook. The tag is therefore in place before
    // awake, and the hooks are recorded under "late" and not under an empty tag.
    auto* r = g->addComponent<Recorder>();
    r->tag = "late";
    EXPECT_TRUE(g_calls.empty());
    h.step();
    EXPECT_TRUE(only("late").empty());
    g->setActive(true);
    EXPECT_EQ(only("late"), (std::vector<std::string>{"awake", "onEnable"}));
    g_calls.clear();
    h.step();
    // This is the second frame, so a fixed step is due in it too; the check is that start comes
    // ahead of whatever else runs.
    EXPECT_EQ(only("late").front(), "start");
}

namespace {
// Logs its awake and onEnable as "name:hook" and runs a test's action in each.
class Waker : public Behaviour {
public:
    // Both actions run after their hook is logged. Whatever an action wakes is therefore listed
    // after the hook that caused it and before the object's next hook.
    std::function<void()> whenAwake;
    std::function<void()> whenEnabled;
    void awake() override {
        g_calls.push_back(gameObject().name() + ":awake");
        if (whenAwake) whenAwake();
    }
    void onEnable() override {
        g_calls.push_back(gameObject().name() + ":onEnable");
        if (whenEnabled) whenEnabled();
    }
};
}  // namespace

// Waking a subtree: top down, each object's children as they are once its own hooks ran, each woken when
// its turn comes if it is still under that parent; hooks that destroy, make, move or deactivate objects.
TEST_F(Lifecycle, WakingASubtreeFollowsTheTreeAsHooksChangeIt) {
    registerType<Waker>("Waker");
    // The actions capture this struct by reference, so it has to outlive the activation that runs
    // them. No case hangs an action on root or b, so their Wakers are not kept.
    struct Tree {
        GameObject *root, *a, *a1, *b;
        Waker *wa, *wa1;
    };
    struct Case {
        const char* name;
        // Called on the finished but still inactive tree, to hang actions on its Wakers; check is
        // called once the tree has been activated.
        std::function<void(Tree&, Scene&)> arrange;
        std::vector<std::string> expected;
        std::function<void(Tree&, Scene&)> check;
    };
    // Depth first: a1, below a, comes before a's sibling b.
    const std::vector<std::string> plain = {"root:awake", "root:onEnable", "a:awake", "a:onEnable",
                                            "a1:awake",   "a1:onEnable",   "b:awake", "b:onEnable"};
    const Case cases[] = {
        {"plain", [](Tree&, Scene&) {}, plain,
         [](Tree& t, Scene&) {
             for (GameObject* g : {t.root, t.a, t.a1, t.b}) EXPECT_TRUE(g->activeInHierarchy()) << g->name();
         }},
        {"a's awake destroys b at once",
         [](Tree& t, Scene&) { t.wa->whenAwake = [&t] { destroyImmediate(t.b); }; },
         {"root:awake", "root:onEnable", "a:awake", "a:onEnable", "a1:awake", "a1:onEnable"},
         [](Tree& t, Scene&) { EXPECT_EQ(t.root->transform().childCount(), 1); }},
        {"a's awake makes an object under b",
         [](Tree& t, Scene& s) {
             // b has not woken when n is put under it, so n does not wake at once. It waits for
             // b's turn and follows b's onEnable.
             t.wa->whenAwake = [&t, &s] { s.createObject("n", &t.b->transform())->addComponent<Waker>(); };
         },
         {"root:awake", "root:onEnable", "a:awake", "a:onEnable", "a1:awake", "a1:onEnable", "b:awake",
          "b:onEnable", "n:awake", "n:onEnable"},
         [](Tree& t, Scene&) { EXPECT_TRUE(t.b->transform().child(0)->gameObject().activeInHierarchy()); }},
        {"a's awake moves a1 to the root",
         [](Tree& t, Scene&) { t.wa->whenAwake = [&t] { t.a1->transform().setParent(nullptr); }; },
         {"root:awake", "root:onEnable", "a:awake", "a1:awake", "a1:onEnable", "a:onEnable", "b:awake",
          "b:onEnable"},
         [](Tree& t, Scene&) {
             // Without a parent a1 has nothing inactive above it and wakes inside setParent. That
             // puts its two hooks between a's awake and a's onEnable.
             EXPECT_EQ(t.a1->transform().parent(), nullptr);
             EXPECT_TRUE(t.a1->activeInHierarchy());
         }},
        {"a's onEnable moves b under a1, which has not woken yet",
         [](Tree& t, Scene&) { t.wa->whenEnabled = [&t] { t.b->transform().setParent(&t.a1->transform()); }; },
         plain,
         [](Tree& t, Scene&) {
             // The order is the plain one, because b comes last both as a's sibling and as a1's
             // child. The parent is what shows that the move happened.
             EXPECT_EQ(t.b->transform().parent(), &t.a1->transform());
             EXPECT_TRUE(t.b->activeInHierarchy());
         }},
        {"a1's awake moves b under an inactive object before its turn: b is passed over",
         [](Tree& t, Scene& s) {
             t.wa1->whenAwake = [&t, &s] {
                 GameObject* off = s.createObject("off", &t.a1->transform());
                 off->setActive(false);
                 t.b->transform().setParent(&off->transform());
             };
         },
         {"root:awake", "root:onEnable", "a:awake", "a:onEnable", "a1:awake", "a1:onEnable"},
         [](Tree& t, Scene&) {
             EXPECT_EQ(t.b->transform().parent()->gameObject().name(), "off");
             EXPECT_FALSE(t.b->activeInHierarchy());
         }},
        {"a1's awake deactivates b before its turn",
         [](Tree& t, Scene&) { t.wa1->whenAwake = [&t] { t.b->setActive(false); }; },
         {"root:awake", "root:onEnable", "a:awake", "a:onEnable", "a1:awake", "a1:onEnable"},
         [](Tree& t, Scene&) { EXPECT_FALSE(t.b->activeInHierarchy()); }},
        {"a's awake deactivates a: nothing below it wakes, its sibling does",
         [](Tree& t, Scene&) { t.wa->whenAwake = [&t] { t.a->setActive(false); }; },
         {"root:awake", "root:onEnable", "a:awake", "b:awake", "b:onEnable"},
         [](Tree& t, Scene&) {
             // a is inactive by the time its awake returns, so its onEnable is left out and the
             // walk goes on to b without entering a1.
             EXPECT_FALSE(t.a->activeInHierarchy());
             EXPECT_FALSE(t.a1->activeInHierarchy());
             EXPECT_TRUE(t.b->activeInHierarchy());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene& s = h.scene();
        Tree t{};
        t.root = s.createObject("root");
        // Deactivated before any child or component is added, so building the tree runs no hooks
        // and the whole subtree wakes in the one setActive(true) below.
        t.root->setActive(false);
        t.a = s.createObject("a", &t.root->transform());
        t.a1 = s.createObject("a1", &t.a->transform());
        t.b = s.createObject("b", &t.root->transform());
        t.root->addComponent<Waker>();
        t.wa = t.a->addComponent<Waker>();
        t.wa1 = t.a1->addComponent<Waker>();
        t.b->addComponent<Waker>();
        c.arrange(t, s);
        g_calls.clear();
        t.root->setActive(true);
        EXPECT_EQ(g_calls, c.expected);
        c.check(t, s);
        // An a1 moved to the top level no longer goes with root and would stay in the scene for
        // the next case. This has to come first, while a case that left a1 under root still has it
        // alive.
        if (t.a1->alive() && !t.a1->transform().parent()) destroyImmediate(t.a1);
        destroyImmediate(t.root);
        // Lets a frame end, which is when destroyed objects are freed, before the next case builds
        // its tree.
        h.step();
    }
}

TEST_F(Lifecycle, DeferredDestroyHappensAtTheEndOfTheFrame) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    h.step();
    Ref<GameObject> ra(&a->gameObject());
    Ref<Recorder> rb(b);
    // a destroys b during its update; b is still there (and updated) this frame, gone after it.
    a->onUpdate = [&] { destroy(&b->gameObject()); };
    g_calls.clear();
    h.step();
    // b was made after a and so updates after it. This is the second frame, which brings a fixed
    // step, so fixedUpdate is filtered out.
    EXPECT_EQ(only("b", false), (std::vector<std::string>{"update", "lateUpdate", "onDisable", "onDestroy"}));
    EXPECT_FALSE(rb);
    EXPECT_TRUE(ra);
    // The action names b, which is gone now.
    a->onUpdate = nullptr;
    g_calls.clear();
    h.step();
    EXPECT_TRUE(only("b").empty());
}

TEST_F(Lifecycle, AComponentDestroyedAgainFromAHookGetsOneOnDestroy) {
    Recorder* a = make("a");
    auto* b = a->gameObject().addComponent<Recorder>();
    b->tag = "b";
    h.step();
    // b's hook removes a, whose object is already on its way out.
    b->onDestroyed = [&] { h.scene().destroyComponent(a, true); };
    g_calls.clear();
    destroyImmediate(&a->gameObject());
    EXPECT_EQ(only("a"), (std::vector<std::string>{"onDisable", "onDestroy"}));
    EXPECT_EQ(only("b"), (std::vector<std::string>{"onDisable", "onDestroy"}));
    // Runs the end of the frame, where the memory is freed, with a having been destroyed by two
    // routes.
    h.step();
}

TEST_F(Lifecycle, RefsReadAsNoneAfterDestroy) {
    Recorder* p = make("p");
    Recorder* c = make("c", &p->transform());
    Ref<GameObject> child(&c->gameObject());
    Ref<Recorder> comp(c);
    Ref<Transform> tr(&c->transform());
    // Destroying the parent takes the child along, so refs to the child's object, component and
    // transform must all read as none at once.
    destroyImmediate(&p->gameObject());
    EXPECT_FALSE(child);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(tr);
    EXPECT_EQ(comp.get(), nullptr);
    EXPECT_EQ(h.find("c"), nullptr);
    h.step();  // freeing the memory later must not touch anything
    EXPECT_FALSE(child);

    Recorder* d = make("d");
    Ref<Recorder> rd(d);
    destroy(static_cast<Component*>(d));
    EXPECT_TRUE(rd);  // component destroys wait for the end of the frame
    h.step();
    EXPECT_FALSE(rd);
}

// Starts run once, in the order the components were enabled, in the frame after the one that made
// them. A component destroyed (and freed at the end of the frame) before its first frame never starts
// and is not touched again.
TEST_F(Lifecycle, StartsRunInOrderAndNeverForComponentsGoneBeforeTheirFirstFrame) {
    Recorder* maker = make("maker");
    h.step();
    maker->onUpdate = [&] {
        maker->onUpdate = nullptr;
        Recorder* gone = make("gone");
        make("first");
        make("second");
        // Destroyed at once while its start is still waiting for the next frame.
        destroyImmediate(&gone->gameObject());
    };
    h.step();  // the frame that made them ends with "gone" freed
    g_calls.clear();
    h.step();
    std::vector<std::string> starts;
    // The size test keeps size() - 6 from wrapping below zero. "first:start" has 11 characters, so
    // the last 6 are compared from position 5.
    for (auto& c : g_calls)
        if (c.size() > 6 && c.compare(c.size() - 6, 6, ":start") == 0) starts.push_back(c);
    EXPECT_EQ(starts, (std::vector<std::string>{"first:start", "second:start"}));
    EXPECT_TRUE(only("gone").empty());
    g_calls.clear();
    h.step();
    EXPECT_EQ(only("first", false), (std::vector<std::string>{"update", "lateUpdate"}));
}

namespace {
// Kept apart from g_calls. SetUp does not empty it, so the test does.
std::vector<std::string> g_hooks;
// Types overriding some hooks only, one through a base class.
struct LateOnly : Behaviour {
    void lateUpdate() override { g_hooks.push_back("late"); }
};
struct AwakeBase : Behaviour {
    void awake() override { g_hooks.push_back("awake"); }
    void onEnable() override { g_hooks.push_back("onEnable"); }
    void start() override { g_hooks.push_back("start"); }
};
struct AwakeInherited : AwakeBase {};
}  // namespace

// A hook counts for a type when a base of it overrides it; a type without start still waits for its
// first frame before its frame hooks run.
TEST_F(Lifecycle, HooksInheritedFromABaseRunAndFrameHooksWaitForTheFirstFrame) {
    registerType<AwakeBase>("LifecycleAwakeBase");
    registerType<AwakeInherited>("LifecycleAwakeInherited");
    registerType<LateOnly>("LifecycleLateOnly");
    g_hooks.clear();
    h.scene().createObject("inherited")->addComponent<AwakeInherited>();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"awake", "onEnable"}));
    h.step();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"awake", "onEnable", "start"}));

    Recorder* maker = make("maker");
    h.step();
    maker->onUpdate = [&] {
        maker->onUpdate = nullptr;
        h.scene().createObject("late")->addComponent<LateOnly>();
        // The original comes from addComponent and the copy from instantiate; both ways of making
        // a component must hold back lateUpdate until the next frame.
        GameObject* copy = instantiate(*h.find("late"));
        // A failed ASSERT returns from the function it stands in, here just this lambda.
        ASSERT_NE(copy, nullptr);
    };
    g_hooks.clear();
    h.step();  // made during update: no lateUpdate this frame
    EXPECT_TRUE(g_hooks.empty());
    h.step();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"late", "late"}));
}

TEST_F(Lifecycle, TimedDestroy) {
    Recorder* a = make("a");
    Ref<Recorder> ra(a);
    destroy(&a->gameObject(), 0.5f);
    // Checked at 0.4 s and at 0.6 s, well to either side of 0.5 s, so the exact frame of the
    // destroy does not matter.
    h.stepSeconds(0.4f);
    EXPECT_TRUE(ra);
    h.stepSeconds(0.2f);
    EXPECT_FALSE(ra);
}

TEST_F(Lifecycle, NamedMessages) {
    Recorder* a = make("a");
    GameObject& g = a->gameObject();
    g.sendMessage("ping");
    g.sendMessage("takeInt", 7);
    g.sendMessage("takeFloat", 2);  // an int converts to a float parameter
    g.sendMessage("takeText", std::string("hi"));
    // Sent as the base type Object*, while takeObject asks for a GameObject*, so the call has to
    // find the derived type.
    g.sendMessage("takeObject", static_cast<Object*>(&g));
    // Floats convert to an int parameter only when they are in its range.
    g.sendMessage("takeInt", 3.9f);
    // The fraction is cut off, not rounded: 3.9 becomes 3.
    EXPECT_EQ(a->lastInt, 3);
    // Converting a float outside the range of int, or a NaN, is undefined in C++. Such a message
    // must leave the 3 from before in place.
    for (float bad : {1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN()}) {
        g.sendMessage("takeInt", bad);
        EXPECT_EQ(a->lastInt, 3) << bad;
    }
    g.sendMessage("takeInt", 7);
    EXPECT_EQ(only("a").back(), "ping");
    EXPECT_EQ(a->lastInt, 7);
    EXPECT_FLOAT_EQ(a->lastFloat, 2.0f);
    EXPECT_EQ(a->lastText, "hi");
    EXPECT_EQ(a->lastObject, &g);
    // Emptied so that the unheard message below must account for exactly one line.
    Log::clear();
    g.sendMessage("nobodyListens", 3);
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find("nobodyListens"), std::string::npos);
    // Two receivers on one object both get it.
    auto* second = g.addComponent<Recorder>();
    second->tag = "a";
    g_calls.clear();
    g.sendMessage("ping");
    EXPECT_EQ(only("a"), (std::vector<std::string>{"ping", "ping"}));
}

TEST_F(Lifecycle, DelayedCallsAreDroppedWithTheirOwner) {
    Recorder* a = make("a");
    Recorder* b = make("b");
    Recorder* c = make("c");
    int fired = 0, firedB = 0, firedC = 0, firedZero = 0;
    a->runDelay(0.1f, [&] { ++fired; });
    a->runDelay(0, [&] { ++firedZero; });
    b->runDelay(0.1f, [&] { ++firedB; });
    c->runDelay(0.1f, [&] { ++firedC; });
    EXPECT_EQ(firedZero, 0);  // a delay of 0 waits for the next frame
    h.step();
    EXPECT_EQ(firedZero, 1);
    destroy(&b->gameObject());
    c->gameObject().setActive(false);
    h.stepSeconds(0.05f);
    // About 0.067 s have passed, so the 0.1 s call was not yet due. A call that had merely been
    // paused would fire in the 0.2 s that follow.
    c->gameObject().setActive(true);  // coming back does not revive the dropped call
    h.stepSeconds(0.2f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedB, 0);
    EXPECT_EQ(firedC, 0);
}

TEST_F(Lifecycle, RealtimeDelaysIgnoreTheTimeScale) {
    Recorder* a = make("a");
    int scaled = 0, real = 0;
    a->runDelay(0.1f, [&] { ++scaled; });
    a->runDelay(0.1f, [&] { ++real; }, true);
    // At scale 0 the scaled clock stands still while real time goes on, so only the delay started
    // with true can run out.
    Time::setTimeScale(0);
    h.stepSeconds(0.3f);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    Time::setTimeScale(1);
    // The scaled delay was held, not dropped: it still needs its 0.1 s, and 0.2 s at normal speed
    // cover that.
    h.stepSeconds(0.2f);
    EXPECT_EQ(scaled, 1);
}

TEST_F(Lifecycle, RoutinesRunEachFrameUntilDone) {
    Recorder* a = make("a");
    int n = 0;
    // A routine goes on while its function returns true. Here n reaches 3 in the third frame, 3 <
    // 3 is false, and the other seven frames leave it alone.
    a->startRoutine("count", [&] { return ++n < 3; });
    h.step(10);
    EXPECT_EQ(n, 3);
    int m = 0;
    a->startRoutine("forever", [&] { return ++m > 0; });
    h.step(2);
    a->stopRoutine("forever");
    h.step(2);
    EXPECT_EQ(m, 2);
}
