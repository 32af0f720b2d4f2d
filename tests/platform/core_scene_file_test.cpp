/*
 * Loads scenes and templates from JSON, copies objects, and checks that fields, references and
 * event bindings end up pointing at the right objects. Component types are registered first, since
 * the loader and the copier both work from registered fields; values kept out of the registration
 * show what a copy must not carry over. Bad input is fed in as text or as small files written to
 * the harness's data folder, and must end in an error message, not in a half-built scene. Tests
 * that move the resource root put it back afterwards, because the root is shared by all tests in
 * the process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// The order must match the names given to enumField: "slow" is 0 and "fast" is 1, and other
// integers in a file are refused.
enum class Mode { Slow, Fast };

// A component with one field of each kind the format supports.
class Linker : public Behaviour {
public:
    std::string label;
    float speed = 0;
    Ref<GameObject> other;
    Ref<Linker> peer;
    // Set by the template to its own root object, so a copy that fails to remap it would still
    // point at the original.
    Ref<GameObject> self;
    Ref<GameObject> item;
    std::vector<float> numbers;
    std::vector<Ref<GameObject>> others;
    Color tint;
    Mode mode = Mode::Slow;
    BoundEvent onPing;
    // Not registered, so neither files nor copies set it. It shows which object the last ping
    // named.
    GameObject* pingedBy = nullptr;
    // Three states: -1 while awake has not run, 0 if "other" was empty at that moment, 1 if it was
    // set.
    int awakeSawOther = -1;

    void awake() override { awakeSawOther = other ? 1 : 0; }
    void ping(GameObject* from) { pingedBy = from; }
};

// An event with no method of its own, like a button.
class Clicker : public Behaviour {
public:
    BoundEvent onClick;
};

// Makes a copy of `source` when it wakes (a copy started while another copy is being made).
class Spawner : public Behaviour {
public:
    Ref<GameObject> source;
    Ref<GameObject> mine;  // points inside this object
    // Not registered, so a copied Spawner starts with none and fills this in from its own awake.
    GameObject* made = nullptr;
    void awake() override {
        // addComponent wakes a new Spawner while source is still empty, so nothing is made then.
        // In a copy the fields are filled before awake, and that is when this starts the inner
        // copy.
        if (source) made = instantiate(*source);
    }
};

// The names given here are the keys used in the JSON. Registration order matters too, since fields
// are copied in that order. It is repeated for each test, which is allowed for the same C++ type.
void registerLinker() {
    registerType<Clicker>("Clicker").field("onClick", &Clicker::onClick);
    registerType<Spawner>("Spawner").field("source", &Spawner::source).field("mine", &Spawner::mine);
    registerType<Linker>("Linker")
        .field("label", &Linker::label)
        .field("speed", &Linker::speed)
        .field("other", &Linker::other)
        .field("peer", &Linker::peer)
        .field("self", &Linker::self)
        .field("item", &Linker::item)
        .field("numbers", &Linker::numbers)
        .field("others", &Linker::others)
        .field("tint", &Linker::tint)
        .enumField("mode", &Linker::mode, {"slow", "fast"})
        .field("onPing", &Linker::onPing)
        .method("ping", &Linker::ping);
}

class SceneFile : public ::testing::Test {
protected:
    void SetUp() override { registerLinker(); }
    engine::testing::Harness h;
};

}  // namespace

TEST_F(SceneFile, TemplateFieldsAndReferencesLoad) {
    GameObject* g = instantiate("tests/core_template");
    ASSERT_NE(g, nullptr);
    auto* l = g->getComponent<Linker>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(g->tag(), "Player");
    EXPECT_EQ(g->layer(), LayerMask::nameToLayer("road"));
    EXPECT_EQ(g->transform().localScale(), Vector3(2));
    // The template turns the object so that its forward axis points along +x.
    EXPECT_NEAR((g->transform().rotation() * math::forward).x, 1.0f, 1e-5f);
    EXPECT_EQ(l->other.get(), g->transform().find("inner")->gameObject().alive() ? &g->transform().find("inner")->gameObject() : nullptr);
    // A component reference is written in the file as an object's path; the field's type decides
    // which component on that object is taken.
    EXPECT_EQ(l->peer.get(), g->transform().find("inner")->gameObject().getComponent<Linker>());
    EXPECT_EQ(l->self.get(), g);
    EXPECT_EQ(l->awakeSawOther, 1);  // references are set before awake
    EXPECT_EQ(l->numbers, (std::vector<float>{1, 2.5f, 3}));
    EXPECT_NEAR(l->tint.b, 1.0f, 1e-6f);
    // A colour byte is divided by 255, so 0xB8, which is 184, becomes about 0.722.
    EXPECT_NEAR(l->tint.g, 0xB8 / 255.0f, 1e-6f);
    EXPECT_EQ(l->mode, Mode::Fast);
    ASSERT_TRUE(l->item);
    EXPECT_FALSE(l->item->activeInHierarchy());  // a template reference points at the prototype

    GameObject* nested = &g->transform().find("nested")->gameObject();
    // The nested object is a template instance inside this template. The checks below look at
    // values on it and at one level further down.
    EXPECT_FLOAT_EQ(nested->getComponent<Linker>()->speed, 9.0f);
    GameObject* head = &nested->transform().find("head")->gameObject();
    EXPECT_FALSE(head->activeSelf());
    EXPECT_EQ(head->getComponent<Linker>()->label, "override");
    EXPECT_EQ(head->getComponent<Linker>()->other.get(), nested);  // remapped into this copy

    l->onPing.invoke();
    EXPECT_EQ(l->peer->pingedBy, g);  // the binding's argument is the holder itself
}

TEST_F(SceneFile, InstantiateRemapsReferencesAndDropsRuntimeCallbacks) {
    GameObject* a = instantiate("tests/core_template");
    auto* la = a->getComponent<Linker>();
    int calls = 0;
    // A listener added from code lives in the running program only. The binding read from the file
    // is a separate thing, and the copy must keep that one.
    la->onPing.addListener([&](const MessageArg&) { ++calls; });
    la->label = "changed at run time";
    GameObject* b = instantiate(*a);
    auto* lb = b->getComponent<Linker>();
    EXPECT_NE(lb->other.get(), la->other.get());
    EXPECT_EQ(lb->other.get(), &b->transform().find("inner")->gameObject());
    EXPECT_EQ(lb->self.get(), b);
    EXPECT_EQ(lb->item.get(), la->item.get());  // outside the copy: kept
    EXPECT_EQ(lb->label, "changed at run time");  // registered fields are copied as they are now
    EXPECT_EQ(lb->onPing.listenerCount(), 0);
    // Runs the binding from the file on the copy. It must ping the copy's peer with the copy as
    // argument, while the listener added to the original stays silent.
    lb->onPing.invoke();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(lb->peer->pingedBy, b);
}

namespace {
// Fields over a registered base, with another base class before the component part: plain values of
// every kind as neighbours and apart, an unregistered member between two registered ones, fields with
// copy functions of their own type, and a hand-written copy in the middle.
class CopyBase : public Behaviour {
public:
    int baseCount = 0;
    Vector3 basePoint{0};
};
struct CopyMixin {
    // The virtual destructor gives this base a part of its own at the front of CopyProbe, so the
    // component part does not start at the object's address.
    virtual ~CopyMixin() = default;
    double pad[3] = {1, 2, 3};
};
// With CopyMixin first, a field's distance from the whole object differs from its distance from
// the component part. Copying with the wrong one would hit other members.
class CopyProbe : public CopyMixin, public CopyBase {
public:
    int a = 0;
    int hidden = 0;  // not a field
    float b = 0;
    bool c = false;
    Mode mode = Mode::Slow;
    std::string name;
    Color tint;
    Vector2 size{0};
    // Filled by the hand-written copy in the test; -1 means that copy never ran.
    int seenAtCopy = -1;
    double last = 0;
    Quaternion turn{1, 0, 0, 0};
    math::Rect area{};
    std::uint8_t small = 0;
    Vector4 wide{0};
    Ref<GameObject> inside;
    Ref<GameObject> outside;
    std::vector<float> numbers;
};
}  // namespace

// A copy holds every registered value (and nothing else): references inside the copy go to the copy's
// objects, and a hand-written copy sees the values registered before it copied and those after it not
// yet. The plan made by the first copy serves the next, and a field added later is copied too.
TEST(TypeRegistry, ACopyHoldsEveryFieldInTheOrderRegistered) {
    // The base goes first, since base<CopyBase>() below refuses a type that is not registered.
    registerType<CopyBase>("CopyFieldsBase").field("baseCount", &CopyBase::baseCount).field("basePoint", &CopyBase::basePoint);
    auto b = registerType<CopyProbe>("CopyFieldsProbe")
                 .base<CopyBase>()
                 .field("a", &CopyProbe::a)
                 .field("b", &CopyProbe::b)
                 .field("c", &CopyProbe::c)
                 .field("inside", &CopyProbe::inside);
    // Put straight into the field list so that it lands between "inside" and "mode". Its position
    // is the point: it must run after the first group of fields and before the second.
    FieldInfo seen;
    seen.name = "seen";
    seen.copy = [](const Component&, Component& d, CloneContext&) {
        // The cast moves from the component part back to the whole object. It is valid because
        // this function belongs to CopyProbe's own fields.
        auto& p = static_cast<CopyProbe&>(d);
        // Packs what has been copied so far into one number: 42 for a, 1000 for c and 10000 for
        // inside give 11042. Had size been copied too early, 100000 would be added.
        p.seenAtCopy = p.a + (p.c ? 1000 : 0) + (p.inside ? 10000 : 0) + (p.size.x != 0 ? 100000 : 0);
    };
    b.info().fields.push_back(std::move(seen));
    b.enumField("mode", &CopyProbe::mode, {"slow", "fast"})
        .field("name", &CopyProbe::name)
        .field("tint", &CopyProbe::tint)
        .field("size", &CopyProbe::size)
        .field("last", &CopyProbe::last)
        .field("turn", &CopyProbe::turn)
        .field("area", &CopyProbe::area)
        .field("small", &CopyProbe::small)
        .field("wide", &CopyProbe::wide)
        .field("outside", &CopyProbe::outside)
        .field("numbers", &CopyProbe::numbers);

    engine::testing::Harness h;
    GameObject* elsewhere = h.scene().createObject("elsewhere");
    GameObject* g = h.scene().createObject("probe");
    GameObject* child = h.scene().createObject("child", &g->transform());
    auto* p = g->addComponent<CopyProbe>();
    p->baseCount = 7;
    p->basePoint = {1, 2, 3};
    p->a = 42;
    p->hidden = 5;
    p->b = 2.5f;
    p->c = true;
    p->mode = Mode::Fast;
    // Long enough to need memory of its own in common string implementations, so copying the bare
    // bytes would leave two strings sharing one buffer.
    p->name = "a name longer than a short string";
    p->tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
    p->size = {5, 6};
    p->last = -8.25;
    p->turn = math::euler({10, 20, 30});
    p->area = {1, 2, 3, 4};
    p->small = 200;
    p->wide = {7, 8, 9, 10};
    p->inside = child;
    p->outside = elsewhere;
    p->numbers = {1.5f, -2};
    p->pad[0] = 9;  // not a field
    // p still holds the source, so values can be compared with it directly. The members that are
    // not fields must show the defaults of a new object: hidden is 0 although the source has 5,
    // and pad[0] is 1 although the source has 9.
    auto check = [&](const CopyProbe& q, GameObject& copy) {
        EXPECT_EQ(q.baseCount, 7);
        EXPECT_EQ(q.basePoint, Vector3(1, 2, 3));
        EXPECT_EQ(q.a, 42);
        EXPECT_EQ(q.hidden, 0);
        EXPECT_EQ(q.b, 2.5f);
        EXPECT_TRUE(q.c);
        EXPECT_EQ(q.mode, Mode::Fast);
        EXPECT_EQ(q.name, p->name);
        EXPECT_EQ(q.tint, p->tint);
        EXPECT_EQ(q.size, Vector2(5, 6));
        EXPECT_EQ(q.last, -8.25);
        EXPECT_EQ(q.turn, p->turn);
        EXPECT_EQ(q.area.x, 1);
        EXPECT_EQ(q.area.height, 4);
        EXPECT_EQ(q.small, 200);
        EXPECT_EQ(q.wide, Vector4(7, 8, 9, 10));
        // A failed ASSERT leaves this lambda only, which keeps the child(0) below from being asked
        // for when there is no child.
        ASSERT_EQ(copy.transform().childCount(), 1);
        EXPECT_EQ(q.inside.get(), &copy.transform().child(0)->gameObject());
        EXPECT_EQ(q.outside.get(), elsewhere);
        EXPECT_EQ(q.numbers, (std::vector<float>{1.5f, -2}));
        EXPECT_EQ(q.seenAtCopy, 11042);
        EXPECT_EQ(q.pad[0], 1);
    };
    for (int round = 0; round < 2; ++round) {
        GameObject* copy = instantiate(*g);
        ASSERT_NE(copy, nullptr);
        auto* q = copy->getComponent<CopyProbe>();
        ASSERT_NE(q, nullptr);
        check(*q, *copy);
    }
    // Two copies have already been made from the earlier field list, so the plan they used must be
    // rebuilt, not reused, for hidden to arrive as 5.
    b.field("hidden", &CopyProbe::hidden);
    GameObject* copy = instantiate(*g);
    EXPECT_EQ(copy->getComponent<CopyProbe>()->hidden, 5);
}

// Two games' classes of one name (two "Runner"s) cannot replace each other: a name holds one C++ type,
// and a base must be registered before the types derived from it.
TEST(TypeRegistry, ANameTakenByAnotherTypeIsRefused) {
    struct FirstRunner : Behaviour {};
    struct SecondRunner : Behaviour {};
    registerType<FirstRunner>("RegistryTestRunner");
    registerType<FirstRunner>("RegistryTestRunner");  // the same type again refills its entry
    try {
        registerType<SecondRunner>("RegistryTestRunner");
        FAIL() << "a second type took the name";
    } catch (const std::logic_error& e) {
        // The message has to name the disputed type name, since that is what someone adding a
        // class needs in order to find the clash.
        EXPECT_NE(std::string(e.what()).find("\"RegistryTestRunner\" is taken by another C++ type"), std::string::npos)
            << e.what();
    }
    // The refused registration must leave the first entry as it was, both its recorded type and
    // what it creates.
    const TypeInfo* info = TypeRegistry::instance().find("RegistryTestRunner");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->type, std::type_index(typeid(FirstRunner)));
    // create() returns an owning pointer that lives until the end of this statement, so the raw
    // pointer is tested within it and not kept.
    EXPECT_NE(dynamic_cast<FirstRunner*>(info->create().get()), nullptr);

    registerType<SecondRunner>("other.RegistryTestRunner");
    EXPECT_EQ(TypeRegistry::instance().find("other.RegistryTestRunner")->type, std::type_index(typeid(SecondRunner)));

    struct Unregistered : Behaviour {};
    struct Derived : Unregistered {};
    // The derived type's own registration goes through; it is naming the missing base that throws.
    EXPECT_THROW(registerType<Derived>("RegistryTestDerived").base<Unregistered>(), std::logic_error);
}

TEST_F(SceneFile, ACopyMadeWhileAnotherIsMadeRemapsEachOnesReferences) {
    // The inner copy is made from the awake of a component inside the outer copy; both copies' references
    // must point into their own copy, and references to the source of the other copy stay as they are.
    GameObject* linked = instantiate("tests/core_template");
    ASSERT_NE(linked, nullptr);
    Scene& scene = h.scene();
    GameObject* proto = scene.createObject("proto");
    GameObject* child = scene.createObject("child", &proto->transform());
    auto* sp = child->addComponent<Spawner>();
    // Set after addComponent, so proto's own child has already woken without making a copy. The
    // copies below are the ones that do.
    sp->source = linked;
    sp->mine = proto;
    GameObject* outer = instantiate(*proto);  // the child's awake runs inside this instantiate
    auto* osp = outer->transform().find("child")->gameObject().getComponent<Spawner>();
    ASSERT_NE(osp, nullptr);
    EXPECT_EQ(osp->mine.get(), outer);
    EXPECT_EQ(osp->source.get(), linked);
    ASSERT_NE(osp->made, nullptr);
    auto* inner = osp->made->getComponent<Linker>();
    // The inner copy was started while the outer one was unfinished. If they shared one table of
    // old and new objects, these could point into the wrong tree.
    EXPECT_EQ(inner->self.get(), osp->made);
    EXPECT_EQ(inner->other.get(), &osp->made->transform().find("inner")->gameObject());
    // A later copy of the outer copy remaps again from scratch.
    GameObject* again = instantiate(*outer);
    auto* asp = again->transform().find("child")->gameObject().getComponent<Spawner>();
    EXPECT_EQ(asp->mine.get(), again);
    EXPECT_EQ(asp->source.get(), linked);
}

TEST_F(SceneFile, TemplatesAreParsedOnce) {
    // Other tests load the same template, so without this the count could come out lower.
    Resources::clearCache();
    int before = Resources::templateParseCount();
    // Five instances and two parses: after the first one, neither the template nor the item inside
    // it is read again.
    for (int i = 0; i < 5; ++i) ASSERT_NE(instantiate("tests/core_template"), nullptr);
    EXPECT_EQ(Resources::templateParseCount() - before, 2);  // the template and its nested item
}

TEST_F(SceneFile, MissingResourceIsNoneWithALogLine) {
    Log::clear();
    EXPECT_EQ(instantiate("tests/no_such_template"), nullptr);
    EXPECT_TRUE(Log::contains("tests/no_such_template"));
    // A path that climbs out of the folder gives none in the same way as a missing file does, with
    // no exception.
    EXPECT_EQ(instantiate("../etc/passwd"), nullptr);
    // Paths with a ".." part, absolute paths and paths with a space are refused by their text
    // alone, before any file is looked for.
    EXPECT_FALSE(Resources::validPath("a/../b"));
    EXPECT_FALSE(Resources::validPath("/abs"));
    EXPECT_FALSE(Resources::validPath("a b"));
    EXPECT_TRUE(Resources::validPath("kelvorrun/prefabs/level_0"));
}

TEST_F(SceneFile, MalformedFilesGiveClearErrors) {
    struct Case {
        const char* text;
        const char* expected;  // fragment of the error
    };
    // Each error carries the place in the document, such as /objects/0/name, followed by what was
    // expected there. An empty fragment marks text that must load, placed beside near misses: mode
    // 1 is accepted while 2 and -1 are not, and 3.4e38 is accepted while 1e39 is not, since the
    // largest float is about 3.403e38. A peer of "a" works because that object holds a Linker; "b"
    // holds none.
    const Case cases[] = {
        {"{\"objects\": [", "line 1, column"},
        {"{\"objects\": [{\"name\": 3}]}", "/objects/0/name: expected a name string"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Nope\"}]}]}", "/objects/0/components/0: expected a registered component type, got \"Nope\""},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"colour\": 1}]}]}", "/objects/0/components/0/colour: expected a field of Linker"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"speed\": \"fast\"}]}]}", "/objects/0/components/0/speed: expected a number"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"mode\": \"warp\"}]}]}", "expected an integer or one of slow, fast"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"mode\": 2}]}]}", "expected an integer or one of slow, fast"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"mode\": -1}]}]}", "expected an integer or one of slow, fast"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"mode\": 1}]}]}", ""},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"tint\": \"12345\"}]}]}", "expected a colour"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"other\": \"missing/path\"}]}]}", "expected an object at path \"missing/path\""},
        {"{\"objects\": [{\"name\": \"a\", \"components\": [{\"type\": \"Linker\", \"peer\": \"a\"}]}, {\"name\": \"b\"}]}", ""},
        {"{\"objects\": [{\"name\": \"b\"}, {\"name\": \"a\", \"components\": [{\"type\": \"Linker\", \"peer\": \"b\"}]}]}", "expected a component of the field's type on \"b\""},
        {"{\"objects\": [{\"layer\": \"nolayer\"}]}", "/objects/0/layer: expected a layer name"},
        {"{\"objects\": [{\"position\": [1, 2]}]}", "/objects/0/position: expected an array of 3 numbers"},
        {"{\"objects\": [{\"position\": [1, 1e39, 2]}]}", "/objects/0/position: expected a number in the float range"},
        {"{\"objects\": [{\"scale\": -1e300}]}", "/objects/0/scale: expected a number in the float range"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"speed\": 1e39}]}]}", "/objects/0/components/0/speed: expected a number in the float range"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"speed\": 3.4e38}]}]}", ""},
        {"{\"objects\": [{\"template\": \"tests/none\"}]}", "expected a loadable template"},
        {"{\"objects\": [{\"template\": \"tests/core_item\", \"overrides\": [{\"path\": \"nope\"}]}]}", "expected a path inside the template instance"},
        {"{\"objects\": [{\"wat\": 1}]}", "expected one of the keys"},
        {"{\"objects\": [{\"components\": [{\"type\": \"Linker\", \"onPing\": [{\"target\": \"x\", \"component\": \"Linker\", \"method\": \"nope\"}]}]}]}", "expected a method of Linker"},
        {"[]", "expected a scene object with \"objects\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new scene for each case, so that the object count at the end is what this load alone
        // left behind.
        Scene scene("s", true);
        std::string err;
        try {
            loadSceneText(scene, c.text, "bad.json");
        } catch (const AssetError& e) {
            err = e.what();
        }
        if (*c.expected == '\0') {
            EXPECT_EQ(err, "");
            continue;
        }
        // The file name passed in must appear in the message as well, as the text alone does not
        // tell where it came from.
        EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_EQ(scene.objectCount(), 0);  // a failed load leaves nothing behind
    }
}

TEST_F(SceneFile, LoadSceneReportsErrorsWithoutCrashing) {
    std::string err;
    // Unlike loadSceneText, which throws, this returns false and puts the message into err.
    EXPECT_FALSE(loadScene(h.engine(), "tests/no_such_scene", &err));
    EXPECT_NE(err.find("not found"), std::string::npos);
    EXPECT_TRUE(loadScene(h.engine(), "tests/core_scene", &err)) << err;
    EXPECT_NE(h.find("world/level_parent"), nullptr);
}

TEST_F(SceneFile, UpwardBindingsReachTheNearestAncestorWithTheMethod) {
    Scene& scene = h.scene();
    // "^" looks upward from the holder, "*" accepts a component of any type that has the method,
    // and "." passes the holder itself as the argument.
    loadSceneText(scene, R"({"objects": [
      {"name": "outer", "components": [{"type": "Linker", "label": "outer"}], "children": [
        {"name": "inner", "components": [{"type": "Linker", "label": "inner"}], "children": [
          {"name": "button", "components": [{"type": "Clicker",
            "onClick": [{"target": "^", "component": "*", "method": "ping", "arg": {"object": "."}}]}]}]}]},
      {"name": "lonely", "components": [{"type": "Clicker",
        "onClick": [{"target": "^", "component": "Linker", "method": "ping"}]}]}]})", "up.json");
    GameObject* button = scene.findPath("outer/inner/button");
    // Both inner and outer have a Linker with ping. The search goes up from the button and stops
    // at inner, so outer must stay untouched.
    button->getComponent<Clicker>()->onClick.invoke();
    EXPECT_EQ(scene.findPath("outer/inner")->getComponent<Linker>()->pingedBy, button);  // the nearest one only
    EXPECT_EQ(scene.findPath("outer")->getComponent<Linker>()->pingedBy, nullptr);
    // A copy's binding starts from the copy.
    GameObject* copy = instantiate(*scene.findPath("outer"));
    GameObject* copyButton = &copy->transform().find("inner/button")->gameObject();
    // Had the binding kept the original button as its starting point or argument, the original's
    // inner would be pinged, or the copy's would see the wrong button.
    copyButton->getComponent<Clicker>()->onClick.invoke();
    EXPECT_EQ(copy->transform().find("inner")->gameObject().getComponent<Linker>()->pingedBy, copyButton);
    scene.findPath("lonely")->getComponent<Clicker>()->onClick.invoke();  // nobody above: nothing happens
}

TEST_F(SceneFile, AFieldOverriddenTwiceKeepsTheLastValue) {
    // "Linker" and "Linker#0" name the same component; the second, longer lists replace the first.
    Scene& scene = h.scene();
    loadSceneText(scene, R"({"objects": [
      {"name": "a"}, {"name": "b"}, {"name": "c"},
      {"template": "tests/core_item", "name": "x", "overrides": [
        {"components": {"Linker": {"others": ["a"],
                                   "onPing": [{"target": "a", "component": "Linker", "method": "ping"}]}}},
        {"components": {"Linker#0": {"others": ["b", "c", "b"],
                                     "onPing": [{"target": "b", "component": "Linker", "method": "ping"},
                                                {"target": "c", "component": "Linker", "method": "ping"},
                                                {"target": "x", "component": "Linker", "method": "ping",
                                                 "arg": {"object": "c"}}]}}}]}]})",
                  "twice.json");
    auto* l = scene.findPath("x")->getComponent<Linker>();
    // Three, not four: the second list replaces the first and is not added to it. "b" appears
    // twice in it, and repeats are kept.
    ASSERT_EQ(l->others.size(), 3u);
    EXPECT_EQ(l->others[0].get(), scene.findPath("b"));
    EXPECT_EQ(l->others[1].get(), scene.findPath("c"));
    EXPECT_EQ(l->others[2].get(), scene.findPath("b"));
    ASSERT_EQ(l->onPing.bindings.size(), 3u);
    EXPECT_EQ(l->onPing.bindings[0].target.get(), scene.findPath("b"));
    EXPECT_EQ(l->onPing.bindings[1].target.get(), scene.findPath("c"));
    // The first two bindings aim at b and c, which have no Linker, and so reach nobody. The third
    // must still run: it calls x's own Linker with c as argument.
    l->onPing.invoke();
    EXPECT_EQ(l->pingedBy, scene.findPath("c"));
}

TEST_F(SceneFile, TemplatesThatContainThemselvesFailToLoad) {
    // a holds b, b holds a: loading either would recurse without end.
    std::filesystem::path oldRoot = Resources::root();
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "loop");
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before anything loads it.
    std::ofstream(dir / "loop/a.json") << R"({"children": [{"template": "loop/b"}]})";
    std::ofstream(dir / "loop/b.json") << R"({"children": [{"template": "loop/a"}]})";
    std::ofstream(dir / "loop/self.json") << R"({"components": [{"type": "Linker", "item": {"template": "loop/self"}}]})";
    Resources::setRoot(dir);
    Log::clear();
    // A child that leads back to a template still being loaded cannot be cut out, so the whole
    // load fails.
    EXPECT_EQ(instantiate("loop/a"), nullptr);
    EXPECT_TRUE(Log::contains("loop/a"));
    // A field that names its own template is treated more mildly than a child: the object loads
    // and just the field stays empty.
    GameObject* self = instantiate("loop/self");  // a reference to its own template reads as none
    ASSERT_NE(self, nullptr);
    EXPECT_FALSE(self->getComponent<Linker>()->item);
    Resources::setRoot(oldRoot);
}

TEST_F(SceneFile, HostileFilesGiveClearErrors) {
    // Repeats the opening text, adds the inner text and closes as many times: depth 2 with "[" and
    // "]" around nothing gives "[[]]".
    auto nested = [](int depth, const std::string& open, const std::string& close, const std::string& inner) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // 1e400 is beyond even a double, whose limit is about 1.8e308, so the parser itself reports
    // it; 1e39 fits a double and is refused later, when the field is read. Each "children" level
    // adds two levels of JSON, an object and an array. The last case has 2 for the outer part, 60
    // times 2, and 1 for the innermost object: 123 levels, just under the limit of 128.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"objects": [{"position": [1e400, 0, 0]}]})", "bad.json: number overflow"},
        {R"({"objects": [{"components": [{"type": "Linker", "speed": -1e400}]}]})", "bad.json: number overflow"},
        {"{\"objects\": [" + nested(10000, "{\"children\": [", "]}", "{}") + "]}", "nested deeper than 128 levels"},
        {R"({"objects": [{"components": [{"type": "Linker", "numbers": )" + nested(60000, "[", "]", "") + "}]}]}",
         "nested deeper than 128 levels"},
        {"{\"objects\": [" + nested(60, "{\"children\": [", "]}", "{}") + "]}", ""},
    };
    for (const auto& [text, expected] : cases) {
        // Some of these texts run to more than 100000 characters, so the trace shows just the
        // beginning.
        SCOPED_TRACE(text.substr(0, 80));
        Scene scene("s", true);
        std::string err;
        try {
            loadSceneText(scene, text, "bad.json");
        } catch (const AssetError& e) {
            err = e.what();
        }
        if (*expected == '\0') {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_EQ(scene.objectCount(), 0);
    }
    // Every JSON reader shares the parser: a material with 1e400 is an error, not an abort.
    EXPECT_THROW(parseJsonDocument(R"({"color": [1e400]})", "m.json"), AssetError);
}

TEST_F(SceneFile, TemplatesThatMultiplyEachOtherStopAtTheObjectLimit) {
    // t0 holds ten t1, t1 ten t2, ... : seven small files would make ten million objects.
    std::filesystem::path oldRoot = Resources::root();
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "bomb");
    // The files t0 to t6 are written in turn, each naming the next one ten times. The last has an
    // empty list, which ends the chain.
    for (int i = 0; i < 7; ++i) {
        std::string kids;
        // A comma goes before each entry except the first. For i = 6 the loop does not run at all,
        // so t6 names no further file.
        for (int k = 0; k < 10 && i < 6; ++k) kids += std::string(k ? "," : "") + "{\"template\": \"bomb/t" + std::to_string(i + 1) + "\"}";
        std::ofstream(dir / ("bomb/t" + std::to_string(i) + ".json")) << "{\"children\": [" << kids << "]}";
    }
    Resources::setRoot(dir);
    Log::clear();
    // No template here contains itself, so the check for loops does not help. It is the count of
    // objects that has to stop the load.
    EXPECT_EQ(instantiate("bomb/t0"), nullptr);
    EXPECT_TRUE(Log::contains("expected at most 100000 objects"));
    GameObject* small = instantiate("bomb/t3");  // a thousand and a bit is fine
    ASSERT_NE(small, nullptr);
    int count = 0;
    // Passing true takes in inactive objects as well, and each object has one transform, so this
    // counts objects.
    for (auto* t : small->getComponentsInChildren<Transform>(true)) count += t != nullptr;
    // t3 itself, 10 t4, 100 t5 and 1000 t6 add up to 1111.
    EXPECT_EQ(count, 1111);
    Resources::setRoot(oldRoot);
}

TEST_F(SceneFile, ResourcePathsStayInsideTheAssetsFolder) {
    std::filesystem::path oldRoot = Resources::root();
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "inside");
    std::ofstream(h.dataDir() / "secret.json") << R"({"name": "secret"})";
    std::ofstream(dir / "inside/real.json") << R"({"name": "real"})";
    // The path of this link looks harmless as text, so checking the text is not enough; the place
    // it leads to has to be checked.
    std::filesystem::create_symlink(h.dataDir() / "secret.json", dir / "inside/escape.json");
    std::filesystem::create_symlink(dir / "inside/real.json", dir / "inside/alias.json");
    // A linked folder leads out in the same way without any ".." in the path.
    std::filesystem::create_directory_symlink(h.dataDir(), dir / "up");
    Resources::setRoot(dir);
    EXPECT_FALSE(Resources::readText("inside/escape", ".json"));
    EXPECT_FALSE(Resources::readText("up/secret", ".json"));
    EXPECT_TRUE(Resources::readText("inside/alias", ".json"));  // a link within the folder is fine
    EXPECT_TRUE(Resources::readText("inside/real", ".json"));
    Resources::setRoot(oldRoot);
}

TEST_F(SceneFile, LoadingASceneDropsOtherScenesCachedResources) {
    // Starts from an empty cache, so that the four loads counted below are all first loads.
    Resources::clearCache();
    int loads = 0;
    // The inner function runs when the path is not in the cache, so loads counts the misses and
    // not the requests.
    auto load = [&](const char* path) {
        return Resources::cached<int>(path, [&] {
            ++loads;
            return std::make_shared<int>(1);
        });
    };
    for (const char* p : {"kelvorrun/prefabs/a", "numbrel/prefabs/a", "materials/a", "tests/a"}) load(p);
    // Puts a parsed template into the cache too, to see that it survives the drop along with the
    // plain resources.
    ASSERT_NE(instantiate("tests/core_template"), nullptr);
    int parses = Resources::templateParseCount();
    EXPECT_EQ(loads, 4);
    // The argument is the path of the scene being entered; its first folder tells which scene's
    // resources to keep.
    Resources::dropOtherScenes("numbrel/scene");
    // Another scene's folder is loaded again; this scene's, shared folders and the tests' stay cached.
    for (const char* p : {"kelvorrun/prefabs/a", "numbrel/prefabs/a", "materials/a", "tests/a"}) load(p);
    // Of the four paths just one, in the other scene's folder, had been dropped: 4 + 1 = 5.
    EXPECT_EQ(loads, 5);
    ASSERT_NE(instantiate("tests/core_template"), nullptr);
    EXPECT_EQ(Resources::templateParseCount(), parses);
}

namespace {

// Settings keys come sorted: the layer pairs that do not collide ("ignoreCollisions" sorts first) name
// layers that "layers" declares later in the file.
TEST(ProjectFile, LayerPairsMayNameLayersDeclaredLaterInTheFile) {
    std::string error;
    ASSERT_TRUE(loadProjectSettings(&error)) << error;
    const ProjectSettings& ps = ProjectSettings::current();
    const int debris = LayerMask::nameToLayer("debris");
    const int breaks = LayerMask::nameToLayer("branch_break");
    const int rocket = LayerMask::nameToLayer("rocket");
    // A layer name missing from the settings should fail here, before its number is used to look
    // up a pair.
    ASSERT_GE(debris, 0);
    ASSERT_GE(breaks, 0);
    ASSERT_GE(rocket, 0);
    EXPECT_FALSE(ps.layersCollide(debris, breaks));
    // A pair may name one layer twice, which stops objects of that layer from colliding with each
    // other.
    EXPECT_FALSE(ps.layersCollide(rocket, rocket));
    // The layers were not switched off altogether: pairs with the default layer still collide.
    EXPECT_TRUE(ps.layersCollide(debris, LayerMask::nameToLayer("Default")));
    EXPECT_TRUE(ps.layersCollide(rocket, LayerMask::nameToLayer("Default")));
}

}  // namespace
