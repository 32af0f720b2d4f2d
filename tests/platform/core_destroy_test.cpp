// Destroying a subtree: the order of the disable and destroy hooks, what a hook still sees, and hooks
// that destroy, create or move objects while the subtree goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Shared by the probes of every tree, so a tree's constructor empties it after setup, whatever an
// earlier case left behind.
std::vector<std::string> g_log;
// Filled by the destructor, which runs when the memory goes and not when onDestroy is called.
std::vector<std::string> g_freed;  // the objects whose probes were freed, in order

// Logs its disable and destroy hooks as "name:hook" with what it sees then, and runs a test's action.
class Probe : public Behaviour {
public:
    // Both actions run after their hook has logged its own line, so hooks they set off appear
    // behind it in the log.
    std::function<void()> whenDisabled;
    std::function<void()> whenDestroyed;
    // A Ref tests false once its object is destroyed, so it can be asked without touching a dead
    // object.
    Ref<GameObject> watched;  // logged as alive or gone in each hook

    // Reads the object's name, so an object has to outlive its components while the memory is
    // released.
    ~Probe() override { g_freed.push_back(gameObject().name()); }

    void onEnable() override { g_log.push_back(gameObject().name() + ":onEnable"); }
    void onDisable() override {
        g_log.push_back(gameObject().name() + ":onDisable" + seen());
        if (whenDisabled) whenDisabled();
    }
    void onDestroy() override {
        g_log.push_back(gameObject().name() + ":onDestroy" + seen());
        if (whenDestroyed) whenDestroyed();
    }

private:
    // The parent's name, whether the object's own probe and its second component are still found, the
    // watched object's state.
    std::string seen() const {
        // The result is appended to the hook's name and must match the expected lines to the
        // letter, for example "a:onDisable" followed by " parent=root self box watched". A root
        // has no parent and logs "-".
        const Transform* p = transform().parent();
        std::string s = " parent=" + (p ? p->gameObject().name() : std::string("-"));
        // In onDisable the probe still finds itself; by onDestroy lookups already leave it out,
        // which gives "noself".
        s += gameObject().getComponent<Probe>() ? " self" : " noself";
        // A missing marker adds nothing, so objects without one have shorter lines. In a's
        // onDestroy the marker is still found, because the probe, added first, is destroyed before
        // it. BoxMarker may be named ahead of its declaration since member function bodies are
        // compiled with the whole class known.
        s += gameObject().getComponent<BoxMarker>() ? " box" : "";
        if (watched) s += " watched";
        return s;
    }

public:
    // A second component on some objects, found by the probe's lookups while it is not destroyed.
    class BoxMarker : public Component {};
};

using BoxMarker = Probe::BoxMarker;

// root { a { a1 }, b }, and an object outside it, all awake and started.
struct Tree {
    Tree() {
        // Runs again for each case, as each builds a new tree, so registering the same type and
        // name repeatedly has to be harmless.
        registerType<Probe>("DestroyProbe");
        registerType<BoxMarker>("DestroyProbeMarker");
        // The order of creation fixes the order of siblings, and so the order of the expected log
        // lines: a and all below it come before b.
        root = make("root", nullptr);
        a = make("a", &root->transform());
        a1 = make("a1", &a->transform());
        b = make("b", &root->transform());
        a->gameObject().addComponent<BoxMarker>();
        outside = make("outside", nullptr);
        // The step completes waking and starting before the log is emptied, so the onEnable lines
        // of the setup don't appear in a case's log.
        h.step();
        g_log.clear();
    }
    // Returns the probe and not the object, since the tests set their hooks on it; a null parent
    // puts the object at the root.
    Probe* make(const std::string& name, Transform* parent) {
        return h.scene().createObject(name, parent)->addComponent<Probe>();
    }
    engine::testing::Harness h;
    // Plain pointers that own nothing. They dangle once a step has freed the objects, so a test
    // that asks afterwards needs a Ref taken earlier.
    Probe* root = nullptr;
    Probe* a = nullptr;
    Probe* a1 = nullptr;
    Probe* b = nullptr;
    Probe* outside = nullptr;
};

struct Case {
    const char* name;
    // Installs hooks; `made` receives objects the hooks make, by name.
    std::function<void(Tree&, std::map<std::string, Ref<GameObject>>& made)> arrange;
    // The complete sequence, compared as a whole: a hook that is missing, repeated or out of place
    // fails the case.
    std::vector<std::string> log;
    std::vector<std::string> survivors;  // of root, a, a1, b, outside and what the hooks made
};

}  // namespace

TEST(DestroyOrder, HooksRunInOrderAndSeeTheSubtreeUntilItGoes) {
    // The destroy makes two passes over the subtree, disabling it all before the first onDestroy,
    // and the pass in which a hook acts decides the outcome. Moved out by a's onDisable, a1 has
    // not been reached and logs nothing; moved out by a's onDestroy, it was already disabled and
    // logs onEnable. Destroying a from a1's onDestroy adds no lines, because a has had both its
    // hooks by then.
    const std::vector<Case> cases = {
        {"a plain destroy: disables top down, then destroys top down, every object still in place",
         [](Tree& t, auto&) { t.a->watched = &t.b->gameObject(); },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box watched", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box watched",
          "a1:onDestroy parent=a noself", "b:onDestroy parent=root noself"},
         {"outside"}},
        {"a disable hook destroys a sibling not reached yet: it goes at once, with its own hooks only",
         [](Tree& t, auto&) {
             // The nested destroy runs to its end inside a's hook, so both lines of b come before
             // a1 is disabled, and both outer passes then skip b.
             t.a->whenDisabled = [&t] { destroyImmediate(&t.b->gameObject()); };
         },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "b:onDisable parent=root self",
          "b:onDestroy parent=root noself", "a1:onDisable parent=a self", "root:onDestroy parent=- noself",
          "a:onDestroy parent=root noself box", "a1:onDestroy parent=a noself"},
         {"outside"}},
        {"a destroy hook destroys an object outside: both go",
         [](Tree& t, auto&) {
             // An object outside the subtree gets its own two passes here, in the middle of the
             // outer destroy pass: its lines stand between those of a1 and b.
             t.a1->whenDestroyed = [&t] { destroyImmediate(&t.outside->gameObject()); };
         },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box",
          "a1:onDestroy parent=a noself", "outside:onDisable parent=- self", "outside:onDestroy parent=- noself",
          "b:onDestroy parent=root noself"},
         {}},
        {"a destroy hook destroys the object above it: nothing runs twice",
         [](Tree& t, auto&) { t.a1->whenDestroyed = [&t] { destroyImmediate(&t.a->gameObject()); }; },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box",
          "a1:onDestroy parent=a noself", "b:onDestroy parent=root noself"},
         {"outside"}},
        {"a disable hook makes an object under a dying one: it never wakes and goes with it",
         [](Tree& t, auto& made) {
             // The new object hangs under a, which is already being disabled, so its probe gets no
             // onEnable, and therefore no onDisable or onDestroy either.
             t.a->whenDisabled = [&t, &made] {
                 GameObject* n = t.h.scene().createObject("made", &t.a->transform());
                 n->addComponent<Probe>();
                 // Nothing but the hook knows this object, so it passes a Ref out through the map,
                 // which is captured by reference and has to live through the destroy call.
                 made["made"] = n;
             };
         },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box",
          "a1:onDestroy parent=a noself", "b:onDestroy parent=root noself"},
         {"outside"}},
        {"a destroy hook makes an object at the root: it wakes and stays",
         [](Tree& t, auto& made) {
             // At the root the new object is not part of the dying subtree, so its probe wakes as
             // soon as it is added. b is the last object destroyed, which makes "made:onEnable"
             // the last line.
             t.b->whenDestroyed = [&t, &made] {
                 GameObject* n = t.h.scene().createObject("made");
                 n->addComponent<Probe>();
                 made["made"] = n;
             };
         },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box",
          "a1:onDestroy parent=a noself", "b:onDestroy parent=root noself", "made:onEnable"},
         {"outside", "made"}},
        {"a disable hook moves a child not reached yet out: it stays, untouched",
         [](Tree& t, auto&) { t.a->whenDisabled = [&t] { t.a1->transform().setParent(nullptr); }; },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "b:onDisable parent=root self",
          "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box", "b:onDestroy parent=root noself"},
         {"a1", "outside"}},
        {"a destroy hook moves its child out: the child wakes again and stays",
         [](Tree& t, auto&) { t.a->whenDestroyed = [&t] { t.a1->transform().setParent(nullptr); }; },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "root:onDestroy parent=- noself", "a:onDestroy parent=root noself box",
          "a1:onEnable", "b:onDestroy parent=root noself"},
         {"a1", "outside"}},
        {"a disable hook moves an outside object in: it is disabled and destroyed with the rest",
         [](Tree& t, auto&) {
             // The move happens in the very first hook, before b is reached, so both passes find
             // outside below b. The move itself disables nothing: the one onDisable line already
             // shows b as the parent.
             t.root->whenDisabled = [&t] { t.outside->transform().setParent(&t.b->transform()); };
         },
         {"root:onDisable parent=- self", "a:onDisable parent=root self box", "a1:onDisable parent=a self",
          "b:onDisable parent=root self", "outside:onDisable parent=b self", "root:onDestroy parent=- noself",
          "a:onDestroy parent=root noself box", "a1:onDestroy parent=a noself", "b:onDestroy parent=root noself",
          "outside:onDestroy parent=b noself"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        std::map<std::string, Ref<GameObject>> made;
        c.arrange(t, made);
        // The Refs are taken while the objects are alive, because the tree's pointers can't be
        // used to reach them after the destroy.
        std::map<std::string, Ref<GameObject>> objects = {{"root", &t.root->gameObject()}, {"a", &t.a->gameObject()},
                                                          {"a1", &t.a1->gameObject()},     {"b", &t.b->gameObject()},
                                                          {"outside", &t.outside->gameObject()}};
        for (auto& [name, ref] : made) objects[name] = ref;
        // These two check that Refs to components and transforms follow the fate of their object,
        // as Refs to the object do.
        Ref<Probe> probeA(t.a);
        Ref<Transform> transformA1(&t.a1->transform());
        destroyImmediate(&t.root->gameObject());
        // Compared before the step, so the log holds just what happened within the destroy call.
        EXPECT_EQ(g_log, c.log);
        // The hooks filled the map during the destroy call, so their objects can be picked up only
        // now.
        for (auto& [name, ref] : made) objects[name] = ref;
        std::vector<std::string> alive;
        for (auto& [name, ref] : objects)
            if (ref) alive.push_back(name);
        std::vector<std::string> want = c.survivors;
        // The map yields names in sorted order while a case may list them in another: "outside",
        // "made" has to become "made", "outside" to match.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(alive, want);
        EXPECT_FALSE(probeA);
        // a1 outlives the destroy in the cases where a hook moves it out, and there its transform
        // must stay valid.
        EXPECT_EQ(static_cast<bool>(transformA1), std::count(want.begin(), want.end(), "a1") == 1);
        for (auto& [name, ref] : objects)
            if (ref) {
                // Survivors have to be in full use, not just allocated: active, and found by the
                // scene under their name as the same object.
                EXPECT_TRUE(ref->activeInHierarchy()) << name;
                EXPECT_EQ(t.h.scene().find(name), ref.get()) << name;
            }
        t.h.step();  // the memory goes; nothing may touch it
        // Asked again after the memory went: a Ref to a freed object must still test false.
        for (auto& [name, ref] : objects)
            if (std::count(want.begin(), want.end(), name) == 0) EXPECT_FALSE(ref) << name;
    }
}

namespace {

// root { a { a1 { a11 }, a2 }, b { b1 }, c }, and an object outside it.
struct WideTree {
    WideTree() {
        registerType<Probe>("DestroyProbe");
        registerType<BoxMarker>("DestroyProbeMarker");
        // Parents have to be listed before their children: probes[parent] for a name not made yet
        // would insert a null pointer, which is then dereferenced. Siblings are visited in the
        // order they are listed here.
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
                 {"root", ""}, {"a", "root"}, {"a1", "a"}, {"a11", "a1"}, {"a2", "a"},
                 {"b", "root"}, {"b1", "b"}, {"c", "root"}, {"outside", ""}}) {
            Transform* p = parent.empty() ? nullptr : &probes[parent]->transform();
            probes[name] = h.scene().createObject(name, p)->addComponent<Probe>();
        }
        h.step();
        // Drops the onEnable lines of the setup, so that a case starts with an empty log.
        g_log.clear();
    }
    // Takes names from the table above; an unknown one would insert a null probe and dereference
    // it.
    GameObject& operator[](const std::string& name) { return probes[name]->gameObject(); }
    engine::testing::Harness h;
    std::map<std::string, Probe*> probes;
};

struct WideCase {
    const char* name;
    std::function<void(WideTree&, std::map<std::string, Ref<GameObject>>& made)> arrange;
    std::vector<std::string> destroyLog;  // the onDestroy lines (every onDisable runs first, in order)
    // Has to be written in sorted order, as it is compared with the names from a map without being
    // sorted first.
    std::vector<std::string> survivors;
    std::vector<std::string> freed;  // children before parents, each object's children in order
};

}  // namespace

// A hook deep in the subtree that changes the structure while the destroy hooks run: the objects still
// waiting are visited as they hang then, each once.
TEST(DestroyOrder, StructureChangedDeepInTheWalk) {
    // Shared by the cases because their actions all sit in destroy hooks, and by the first of
    // those the disable pass is over.
    const std::vector<std::string> disables = {
        "root:onDisable parent=- self", "a:onDisable parent=root self",  "a1:onDisable parent=a self",
        "a11:onDisable parent=a1 self", "a2:onDisable parent=a self",    "b:onDisable parent=root self",
        "b1:onDisable parent=b self",   "c:onDisable parent=root self"};
    // Each case gives two orders: the hooks go parents first, the memory goes children first. When
    // a2's hook destroys b at once, b's hooks run at their usual place in the log, yet b1 and b
    // head the freed list, since that inner destroy finished before the outer one. When a's hook
    // moves b1 to the root, b1 is enabled again before a1 is destroyed, and it is not freed.
    const std::vector<WideCase> cases = {
        {"nothing changes", [](WideTree&, auto&) {},
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "a1:onDestroy parent=a noself",
          "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself", "b:onDestroy parent=root noself",
          "b1:onDestroy parent=b noself", "c:onDestroy parent=root noself"},
         {"outside"},
         {"a11", "a1", "a2", "a", "b1", "b", "c", "root"}},
        {"a later root child moved under an object not reached yet goes there, once",
         [](WideTree& t, auto&) {
             // c was due last, after b. Moved below a2, which is still waiting, it is visited
             // right after a2 and logs a2 as its parent, and it is freed before a2.
             t.probes["a1"]->whenDestroyed = [&t] { t["c"].transform().setParent(&t["a2"].transform()); };
         },
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "a1:onDestroy parent=a noself",
          "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself", "c:onDestroy parent=a2 noself",
          "b:onDestroy parent=root noself", "b1:onDestroy parent=b noself"},
         {"outside"},
         {"a11", "a1", "c", "a2", "a", "b1", "b", "root"}},
        {"a grandchild of a later object moved under one nearer comes before its old parent",
         [](WideTree& t, auto&) {
             // The visit to b1 moves ahead of b, its former parent, and b then has no child left
             // to visit.
             t.probes["a11"]->whenDestroyed = [&t] { t["b1"].transform().setParent(&t["a2"].transform()); };
         },
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "a1:onDestroy parent=a noself",
          "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself", "b1:onDestroy parent=a2 noself",
          "b:onDestroy parent=root noself", "c:onDestroy parent=root noself"},
         {"outside"},
         {"a11", "a1", "b1", "a2", "a", "b", "c", "root"}},
        {"an object made under a later one never wakes and goes with it",
         [](WideTree& t, auto& made) {
             // b has been disabled but not yet destroyed, so the new probe doesn't wake and logs
             // nothing. Its memory still goes with the subtree: "made" is freed after b1, its
             // elder sibling, and before b.
             t.probes["a11"]->whenDestroyed = [&t, &made] {
                 GameObject* n = t.h.scene().createObject("made", &t["b"].transform());
                 n->addComponent<Probe>();
                 made["made"] = n;
             };
         },
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "a1:onDestroy parent=a noself",
          "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself", "b:onDestroy parent=root noself",
          "b1:onDestroy parent=b noself", "c:onDestroy parent=root noself"},
         {"outside"},
         {"a11", "a1", "a2", "a", "b1", "made", "b", "c", "root"}},
        {"a later object destroyed at once runs its hooks then and not again",
         [](WideTree& t, auto&) { t.probes["a2"]->whenDestroyed = [&t] { destroyImmediate(&t["b"]); }; },
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "a1:onDestroy parent=a noself",
          "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself", "b:onDestroy parent=root noself",
          "b1:onDestroy parent=b noself", "c:onDestroy parent=root noself"},
         {"outside"},
         {"b1", "b", "a11", "a1", "a2", "a", "c", "root"}},
        {"an object moved out of the subtree before it is reached stays",
         [](WideTree& t, auto&) { t.probes["a"]->whenDestroyed = [&t] { t["b1"].transform().setParent(nullptr); }; },
         {"root:onDestroy parent=- noself", "a:onDestroy parent=root noself", "b1:onEnable",
          "a1:onDestroy parent=a noself", "a11:onDestroy parent=a1 noself", "a2:onDestroy parent=a noself",
          "b:onDestroy parent=root noself", "c:onDestroy parent=root noself"},
         {"b1", "outside"},
         {"a11", "a1", "a2", "a", "b", "c", "root"}},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, since the one before was destroyed and its structure changed.
        WideTree t;
        std::map<std::string, Ref<GameObject>> made;
        c.arrange(t, made);
        std::map<std::string, Ref<GameObject>> objects;
        // Turns the plain probe pointers into Refs before the destroy, for the checks that come
        // after it.
        for (auto& [name, probe] : t.probes) objects[name] = &probe->gameObject();
        destroyImmediate(&t["root"]);
        // The log of a case is the common disable lines followed by its own destroy lines.
        std::vector<std::string> want = disables;
        want.insert(want.end(), c.destroyLog.begin(), c.destroyLog.end());
        EXPECT_EQ(g_log, want);
        for (auto& [name, ref] : made) objects[name] = ref;
        std::vector<std::string> alive;
        for (auto& [name, ref] : objects)
            if (ref) alive.push_back(name);
        EXPECT_EQ(alive, c.survivors);
        // Emptied after the destroy and right before the step. The expected list names each
        // destroyed object, so this also checks that destroyImmediate runs the hooks but leaves
        // freeing the memory to the step.
        g_freed.clear();
        t.h.step();  // the memory goes; nothing may touch it
        for (auto& [name, ref] : objects)
            if (std::count(c.survivors.begin(), c.survivors.end(), name) == 0) EXPECT_FALSE(ref) << name;
        // Checks each destructor ran once and children went first; a survivor in this list would
        // mean that its memory was released too.
        EXPECT_EQ(g_freed, c.freed);
    }
}
