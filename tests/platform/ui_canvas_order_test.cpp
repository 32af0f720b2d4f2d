// The kept drawing order of root canvases follows every change that moves a canvas in it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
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
    engine::testing::Harness h;
    GameObject* cam = nullptr;
    GameObject* holder = nullptr;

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
    Canvas* canvas(const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = h.scene().createObject(name, parent ? &parent->transform() : nullptr);
        return g->addComponent<Canvas>();
    }
    GameObject* find(const std::string& path) { return h.scene().findPath(path); }
    Canvas* canvasOf(const std::string& path) { return find(path)->getComponent<Canvas>(); }
    std::vector<std::string> order() {
        std::vector<std::string> names;
        for (Canvas* c : h.scene().system<EventSystem>().rootCanvasesInDrawOrder()) names.push_back(c->name());
        return names;
    }
};

struct OrderCase {
    const char* what;
    std::function<void(OrderScene&)> setup;
    std::vector<std::string> before;
    std::function<void(OrderScene&)> change;
    std::vector<std::string> after;
};

TEST(CanvasOrder, KeptOrderFollowsEveryChange) {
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
        OrderScene s;
        c.setup(s);
        EXPECT_EQ(s.order(), c.before);
        c.change(s);
        EXPECT_EQ(s.order(), c.after);
        // And the frame's layout pass sees the same order.
        s.h.step();
        EXPECT_EQ(s.order(), c.after);
    }
}

}  // namespace
