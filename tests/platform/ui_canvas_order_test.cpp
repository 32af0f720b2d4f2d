// The kept drawing order of root canvases follows every change that moves a canvas in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

namespace {

using namespace engine;

// Roots: cam, a, b, w (world space), holder with c1 and c2 below it.
struct OrderScene {
    // Declared first so that the scene exists when the constructor fills it.
    engine::testing::Harness h;
    GameObject* cam = nullptr;
    GameObject* holder = nullptr;

    // Creation order sets the sibling order that breaks ties: cam is root 0, then a, b, w and
    // holder. With cam first, destroying it shifts the index of every other root.
    OrderScene() {
        Scene& s = h.scene();
        cam = s.createObject("cam");
        cam->addComponent<Camera>();
        canvas("a");
        canvas("b");
        canvas("w")->renderMode = RenderMode::WorldSpace;
        holder = s.createObject("holder");
        canvas("c1", holder);
        canvas("c2", holder);
    }
    // Returns the new canvas so that a caller can set a field on it in the same statement. Without
    // a parent, the object becomes a root of the scene.
    Canvas* canvas(const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = h.scene().createObject(name, parent ? &parent->transform() : nullptr);
        return g->addComponent<Canvas>();
    }
    GameObject* find(const std::string& path) { return h.scene().findPath(path); }
    Canvas* canvasOf(const std::string& path) { return find(path)->getComponent<Canvas>(); }
    // Asks the event system afresh on each call. It returns names and not pointers, so a list
    // taken before a canvas was destroyed can still be compared.
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (Canvas* c : h.scene().system<EventSystem>().rootCanvasesInDrawOrder()) names.push_back(c->name());
        return names;
    }
};

// One change and the order expected on either side of it. The setup runs before the first reading,
// the change after it.
struct OrderCase {
    const char* what;
    std::function<void(OrderScene&)> setup;
    std::vector<std::string> before;
    std::function<void(OrderScene&)> change;
    std::vector<std::string> after;
};

TEST(CanvasOrder, KeptOrderFollowsEveryChange) {
    // The world-space canvas comes first although it was created after a and b. The rest share one
    // mode and one sorting order, so their places in the hierarchy decide.
    const std::vector<std::string> plain = {"w", "a", "b", "c1", "c2"};
    auto none = [](OrderScene&) {};
    const std::vector<OrderCase> cases = {
        {"sorting order raised", none, plain, [](OrderScene& s) { s.canvasOf("a")->sortingOrder = 1; },
         {"w", "b", "c1", "c2", "a"}},
        {"child moved first", none, plain, [](OrderScene& s) { s.find("holder/c2")->transform().setAsFirstSibling(); },
         {"w", "a", "b", "c2", "c1"}},
        {"root moved last", none, plain, [](OrderScene& s) { s.find("a")->transform().setAsLastSibling(); },
         {"w", "b", "c1", "c2", "a"}},
        {"moved under another canvas", none, plain,
         [](OrderScene& s) { s.find("holder/c1")->transform().setParent(&s.find("b")->transform()); },
         {"w", "a", "b", "c2"}},
        {"moved out to the root", none, plain,
         [](OrderScene& s) { s.find("holder/c1")->transform().setParent(nullptr); }, {"w", "a", "b", "c2", "c1"}},
        {"canvas added above two", none, plain, [](OrderScene& s) { s.holder->addComponent<Canvas>(); },
         {"w", "a", "b", "holder"}},
        {"canvas above two removed", [](OrderScene& s) { s.holder->addComponent<Canvas>(); }, {"w", "a", "b", "holder"},
         [](OrderScene& s) { s.h.scene().destroyComponent(s.holder->getComponent<Canvas>(), true); }, plain},
        {"object deactivated", none, plain, [](OrderScene& s) { s.find("b")->setActive(false); },
         {"w", "a", "c1", "c2"}},
        {"parent deactivated", none, plain, [](OrderScene& s) { s.holder->setActive(false); }, {"w", "a", "b"}},
        {"canvas disabled", none, plain, [](OrderScene& s) { s.canvasOf("b")->setEnabled(false); },
         {"w", "a", "c1", "c2"}},
        {"canvas enabled again", [](OrderScene& s) { s.canvasOf("b")->setEnabled(false); }, {"w", "a", "c1", "c2"},
         [](OrderScene& s) { s.canvasOf("b")->setEnabled(true); }, plain},
        {"render mode changed", none, plain,
         [](OrderScene& s) { s.canvasOf("a")->renderMode = RenderMode::WorldSpace; }, {"a", "w", "b", "c1", "c2"}},
        {"camera of a camera canvas destroyed",
         [](OrderScene& s) {
             Canvas* b = s.canvasOf("b");
             // Camera canvases draw between world-space and overlay ones, which puts b ahead of a.
             // When the camera is destroyed, b is ordered as an overlay again and the plain order
             // returns.
             b->renderMode = RenderMode::ScreenSpaceCamera;
             b->worldCamera = Ref<Camera>(s.cam->getComponent<Camera>());
         },
         {"w", "b", "a", "c1", "c2"}, [](OrderScene& s) { destroyImmediate(s.cam); }, plain},
        {"canvas destroyed", none, plain, [](OrderScene& s) { destroyImmediate(s.find("a")); }, {"w", "b", "c1", "c2"}},
        {"canvas created", none, plain, [](OrderScene& s) { s.canvas("c0", s.holder)->sortingOrder = -1; },
         {"w", "c0", "a", "b", "c1", "c2"}},
        {"earlier root destroyed", none, plain, [](OrderScene& s) { destroyImmediate(s.cam); }, plain},
        // The order checked again in full after an unrelated change, then a canvas's own field changed.
        {"sorting order raised after an unrelated object came", none, plain,
         [](OrderScene& s) {
             s.h.scene().createObject("other");
             // Reading the order here makes the system check it after the unrelated object came,
             // so the change to b meets an order that has just been confirmed.
             EXPECT_EQ(s.order(), (std::vector<std::string>{"w", "a", "b", "c1", "c2"}));
             s.canvasOf("b")->sortingOrder = 2;
         },
         {"w", "a", "c1", "c2", "b"}},
        {"render mode changed after a frame", [](OrderScene& s) { s.h.step(); }, plain,
         [](OrderScene& s) { s.canvasOf("holder/c2")->renderMode = RenderMode::WorldSpace; },
         {"w", "c2", "a", "b", "c1"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so no change leaks into the next.
        OrderScene s;
        c.setup(s);
        // This reading also matters for the one after the change: it makes the system work out an
        // order to keep. Without it, the second reading would be the first ever and could not show
        // that a kept order is updated.
        EXPECT_EQ(s.order(), c.before);
        c.change(s);
        EXPECT_EQ(s.order(), c.after);
        // And the frame's layout pass sees the same order.
        s.h.step();
        EXPECT_EQ(s.order(), c.after);
    }
}

// The order as a plain sort gives it: render mode, sorting order, then sibling indices from the scene root
// down (the root's index among the scene's roots first).
std::vector<Canvas*> referenceOrder(Scene& scene) {
    using Key = std::tuple<int, int, std::vector<int>>;
    std::vector<std::pair<Key, Canvas*>> items;
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(Transform&)> visit = [&](Transform& t) {
        for (Canvas* c : t.gameObject().getComponents<Canvas>()) {
            // A canvas nested below another is not listed on its own, and neither is one that is
            // disabled or inactive.
            if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
            std::vector<int> key;
            const Transform* cur = &t;
            // Climbs towards the root, adding each object's index among its siblings. The loop
            // stops at the root without adding it, and its place among the scene's roots is looked
            // up below.
            for (; cur->parent(); cur = cur->parent()) key.push_back(cur->siblingIndex());
            const auto& roots = scene.rootTransforms();
            key.push_back(static_cast<int>(std::find(roots.begin(), roots.end(), cur) - roots.begin()));
            // The indices were gathered from the bottom up, but the one nearest the root must
            // decide first. In the scene above, holder/c2 gathers 1 and then 4, which becomes {4,
            // 1} and sorts after b's {2}.
            std::reverse(key.begin(), key.end());
            // The effective mode, not the field, decides: a camera canvas whose camera is gone
            // counts as what it falls back to.
            RenderMode m = c->effectiveRenderMode();
            int rank = m == RenderMode::WorldSpace ? 0 : m == RenderMode::ScreenSpaceCamera ? 1 : 2;
            items.push_back({Key{rank, c->sortingOrder, key}, c});
        }
        for (Transform* k : t.children()) visit(*k);
    };
    for (Transform* r : scene.rootTransforms()) visit(*r);
    // Only the keys are compared, so memory addresses play no part, and canvases with equal keys
    // stay in the order of the walk.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    for (auto& [key, c] : items) out.push_back(c);
    return out;
}

// A tree of plain objects and canvases (some nested, some world space, two sorting orders), changed at random
// between checks: siblings moved, objects moved under others, (de)activated, destroyed and made, canvases
// disabled, sorting orders changed, frames run. The kept order always equals a plain sort.
TEST(CanvasOrder, KeptOrderEqualsAPlainSortThroughRandomChanges) {
    engine::testing::Harness h;
    Scene& scene = h.scene();
    // A fixed seed gives the same sequence of changes on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(7);
    // Gives 0 to n - 1; n must be above zero, as it is the divisor. Taking the remainder directly
    // avoids the standard distributions, whose results differ between libraries.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // A handle reads as null once its object is destroyed. Entries are not removed, so the list's
    // size gives each new object a name not used before.
    std::vector<Ref<GameObject>> objects;
    auto alive = [&] {
        std::vector<GameObject*> out;
        for (auto& r : objects)
            if (GameObject* g = r.get()) out.push_back(g);
        return out;
    };
    auto make = [&] {
        std::vector<GameObject*> all = alive();
        // With no living object, or one time in six, the new object is a root; otherwise it goes
        // below a random living one, which lets the tree grow deep and canvases nest.
        Transform* parent = all.empty() || pick(6) == 0 ? nullptr : &all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))]->transform();
        GameObject* g = scene.createObject("o" + std::to_string(objects.size()), parent);
        // Two objects in five get a canvas. The others matter too, since moving a plain object
        // moves the canvases below it.
        if (pick(5) < 2) {
            auto* c = g->addComponent<Canvas>();
            c->renderMode = pick(3) == 0 ? RenderMode::WorldSpace : RenderMode::ScreenSpaceOverlay;
            c->sortingOrder = pick(4) == 0 ? 1 : 0;
        }
        objects.emplace_back(g);
    };
    for (int i = 0; i < 150; ++i) make();
    EventSystem& es = scene.system<EventSystem>();
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Every third round makes three changes before the check, so the kept order must also cope
        // with several at once.
        for (int n = round % 3 == 0 ? 3 : 1; n > 0; --n) {
            // Listed again for each change, because the one before may have destroyed or made
            // objects.
            std::vector<GameObject*> all = alive();
            GameObject* g = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
            GameObject* other = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
            // Three of the eleven numbers move an object among its siblings, the likeliest change.
            // The default handles 8 and runs a frame.
            switch (pick(11)) {
                case 9:
                case 10:
                case 0: g->transform().setSiblingIndex(pick(8)); break;
                case 1:
                    // An object cannot go below itself or one of its own descendants, as that
                    // would make a loop in the tree.
                    if (other != g && !other->transform().isChildOf(g->transform()))
                        g->transform().setParent(&other->transform());
                    break;
                case 2: g->transform().setParent(nullptr); break;
                case 3: g->setActive(!g->activeSelf()); break;
                case 4:
                    // Skipped while 40 or fewer objects live, to keep the tree from thinning out
                    // over the 400 rounds.
                    if (all.size() > 40) destroyImmediate(g);
                    break;
                case 5: make(); break;
                case 6:
                    // Gives -1, 0 or 1, so canvases can move both before and after those at the
                    // default.
                    if (auto* c = g->getComponent<Canvas>()) c->sortingOrder = pick(3) - 1;
                    break;
                case 7:
                    if (auto* c = g->getComponent<Canvas>()) c->setEnabled(!c->enabled());
                    break;
                default: h.step(); break;
            }
        }
        // Compares the canvases themselves, in order. The first mismatch ends the test, and the
        // trace names its round.
        ASSERT_EQ(es.rootCanvasesInDrawOrder(), referenceOrder(scene));
    }
}

}  // namespace
