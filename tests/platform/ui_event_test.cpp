/*
 * Drives the UI event system with scripted pointer input and checks what buttons, drag hooks,
 * scroll views and sliders make of it. A test builds a small canvas scene, steps it once where
 * placement must settle, then alternates pointer calls on the harness with steps. Pointer calls
 * set input and a step lets the event system act on it, so the expected callbacks depend on which
 * calls share a frame. Positions given to the harness are screen pixels while UI sizes are canvas
 * units, at half a pixel per unit here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "tests/platform/ui_support.h"

using namespace engine;
using uitest::UiScene;

namespace {

// The button is 200 x 100 canvas units at the centre: pixels x 220..320, y 455..505.
const Vector2 kOn{270, 480};
// Still on the button, 20 pixels inside its right edge and 5 below its top. It lies about 36
// pixels from kOn, far enough to count as a drag where something handles drags.
const Vector2 kOnEdge{300, 500};
const Vector2 kOff{60, 100};

// One row of the click table. The setup changes the scene before its first frame, the gesture then
// plays the pointer input, and clicks is the exact number of onClick calls expected.
struct ClickCase {
    const char* name;
    std::function<void(UiScene&, Button&)> setup;
    std::function<void(engine::testing::Harness&)> gesture;
    int clicks;
};

// The step between press and release puts them in separate frames; the last step delivers the
// release. Without it a caller would check its results before the click was handled.
void tap(engine::testing::Harness& h, Vector2 p) {
    h.press(p);
    h.step();
    h.release();
    h.step();
}

// The move gets a frame of its own while the button is held, so the event system sees a held
// pointer travel before it sees the release.
void pressThenRelease(engine::testing::Harness& h, Vector2 from, Vector2 to) {
    h.press(from);
    h.step();
    h.moveTo(to);
    h.step();
    h.release();
    h.step();
}

auto noSetup = [](UiScene&, Button&) {};
auto tapOn = [](engine::testing::Harness& h) { tap(h, kOn); };

TEST(UiEventSystem, ClickFiresOnlyForAPressAndReleaseOverTheSameButton) {
    const ClickCase cases[] = {
        {"press and release on the button", noSetup, tapOn, 1},
        {"press and release within one frame", noSetup,
         [](engine::testing::Harness& h) {
             // No step separates the two calls, so one frame holds both the press and the release.
             // The click must not be lost for want of a frame in which the pointer is down.
             h.press(kOn);
             h.release();
             h.step();
         },
         1},
        {"pressed on it, released elsewhere", noSetup, [](engine::testing::Harness& h) { pressThenRelease(h, kOn, kOff); }, 0},
        {"pressed elsewhere, released on it", noSetup, [](engine::testing::Harness& h) { pressThenRelease(h, kOff, kOn); }, 0},
        {"wanders off and comes back before the release", noSetup,
         [](engine::testing::Harness& h) {
             h.press(kOn);
             h.step();
             // Leaving the button while held does not cancel the click by itself: what counts is
             // that the release lands on the object that was pressed. The return is to a different
             // point on the button, so an equal position is not required.
             h.moveTo(kOff);
             h.step();
             h.moveTo(kOnEdge);
             h.step();
             h.release();
             h.step();
         },
         1},
        {"moves on the button with no drag handler above", noSetup,
         [](engine::testing::Harness& h) { pressThenRelease(h, kOn, kOnEdge); }, 1},
        {"not interactable", [](UiScene&, Button& b) { b.interactable = false; }, tapOn, 0},
        {"button component disabled", [](UiScene&, Button& b) { b.setEnabled(false); }, tapOn, 0},
        {"button object inactive", [](UiScene&, Button& b) { b.gameObject().setActive(false); }, tapOn, 0},
        {"canvas group above not interactable",
         [](UiScene& s, Button&) { s.canvasObject->addComponent<CanvasGroup>()->interactable = false; }, tapOn, 0},
        {"covered by a later ray-cast target", [](UiScene& s, Button&) { s.image("cover", {400, 400}); }, tapOn, 0},
        {"covered by a graphic that is not a ray-cast target",
         [](UiScene& s, Button&) { s.image("cover", {400, 400})->raycastTarget = false; }, tapOn, 1},
        {"covered by a canvas group that lets the pointer through",
         [](UiScene& s, Button&) {
             Image* cover = s.image("cover", {400, 400});
             // The cover stays above the button and its image is still a ray-cast target; the
             // group alone takes it out of the ray cast, so the tap reaches the button below.
             cover->gameObject().addComponent<CanvasGroup>()->blocksRaycasts = false;
         },
         tapOn, 1},
        {"covered by a higher canvas",
         [](UiScene& s, Button&) {
             GameObject* top = s.h.scene().createObject("Top");
             // The higher sorting order puts this whole canvas in front of the one with the
             // button, whatever the order of siblings inside either canvas.
             top->addComponent<Canvas>()->sortingOrder = 5;
             GameObject* panel = s.h.scene().createObject("panel", &top->transform());
             panel->addComponent<RectTransform>()->setSizeDelta({1000, 1000});
             panel->addComponent<Image>();
         },
         tapOn, 0},
        {"inside a scroll view that takes the drag",
         [](UiScene& s, Button& b) {
             Image* view = s.image("view", {600, 600});
             auto* scroll = view->gameObject().addComponent<ScrollRect>();
             // Anchors at 0 and 1 with no extra size make the content fill the view, so the button
             // moved into it is still centred.
             RectTransform* content = s.rect("content", &view->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
             scroll->content = Ref<RectTransform>(content);
             // Passing false keeps the button's local placement under the new parent, so kOn still
             // hits it. The 20 pixel move then becomes a drag of the scroll view, which costs the
             // button its click although the release is over it.
             b.transform().setParent(&content->transform(), false);
         },
         [](engine::testing::Harness& h) { pressThenRelease(h, kOn, kOn + Vector2(0, 20)); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row keeps one row's disabled objects, covers and groups from
        // reaching the next.
        UiScene s;
        Button* b = s.button("btn", {200, 100});
        int clicks = 0;
        b->onClick.addListener([&](const MessageArg&) { ++clicks; });
        c.setup(s, *b);
        // This frame runs after the setup and before the gesture, so the first press meets the
        // scene as the row describes it.
        s.h.step();
        c.gesture(s.h);
        EXPECT_EQ(clicks, c.clicks);
    }
}

// Receives clicks bound in a scene file.
class UiClickRecorder : public Behaviour {
public:
    std::vector<std::string> clicked;
    // The sender arrives as a reference to the button's object, which lets one handler serve
    // several buttons and tell them apart by name.
    void onBtnClicked(GameObject& button) { clicked.push_back(button.name()); }
};

TEST(UiEventSystem, SceneBoundClickPassesTheButtonObject) {
    // Registration comes before the load because the scene file refers to the component and its
    // method by these names.
    registerType<UiClickRecorder>("UiClickRecorder").method("onBtnClicked", &UiClickRecorder::onBtnClicked);
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("tests/ui_buttons")) << h.loadError();
    auto* rec = h.component<UiClickRecorder>("Canvas");
    ASSERT_NE(rec, nullptr);
    h.step();
    // btn_play: 300 x 120 units centred 400 units below the centre: pixels 195..345, 250..310.
    tap(h, {270, 280});
    // btn_next: anchored to the top-right corner, 200 x 100 units, 20 units in: pixels 430..530, 900..950.
    tap(h, {480, 925});
    // This point is on neither button, so the recorder must not gain a third entry.
    tap(h, {100, 700});
    EXPECT_EQ(rec->clicked, (std::vector<std::string>{"btn_play", "btn_next"}));
}

// The first tap runs a handler that destroys the very button being clicked, and another one 150
// pixels above it, while the event is still being delivered. The event system may not use either
// object afterwards.
TEST(UiEventSystem, ClickHandlerMayDestroyTheButtonAndOthers) {
    UiScene s;
    Button* a = s.button("a", {200, 100});
    Button* cover = s.button("b", {200, 100}, {0, 300});
    // Refs turn false once their object is destroyed, whereas the raw pointers a and cover dangle
    // after the first tap and must not be used again.
    Ref<GameObject> aObj(&a->gameObject()), coverObj(&cover->gameObject());
    a->onClick.addListener([&](const MessageArg&) {
        destroyImmediate(aObj.get());
        destroyImmediate(coverObj.get());
    });
    s.h.step();
    tap(s.h, kOn);
    EXPECT_FALSE(aObj);
    EXPECT_FALSE(coverObj);
    // A second tap on the same spot checks that no pressed or hovered state still leads to the
    // destroyed button.
    tap(s.h, kOn);
}

TEST(UiEventSystem, PointerOverUiCountsActiveRaycastTargets) {
    struct Case {
        const char* name;
        std::function<void(UiScene&, Image&)> setup;
        // Pointer position in pixels. The image spans x 220..320, so 320.5 in the table is half a
        // pixel outside and must miss.
        Vector2 at;
        bool over;
    };
    const Case cases[] = {
        {"over the image", [](UiScene&, Image&) {}, kOn, true},
        {"beside it", [](UiScene&, Image&) {}, kOff, false},
        {"just past the right edge", [](UiScene&, Image&) {}, {320.5f, 480}, false},
        {"not a ray-cast target", [](UiScene&, Image& i) { i.raycastTarget = false; }, kOn, false},
        {"image disabled", [](UiScene&, Image& i) { i.setEnabled(false); }, kOn, false},
        {"canvas inactive", [](UiScene& s, Image&) { s.canvasObject->setActive(false); }, kOn, false},
        {"canvas disabled", [](UiScene& s, Image&) { s.canvas->setEnabled(false); }, kOn, false},
        {"canvas group blocks no ray casts",
         [](UiScene& s, Image&) { s.canvasObject->addComponent<CanvasGroup>()->blocksRaycasts = false; }, kOn, false},
        {"fully transparent still hits", [](UiScene&, Image& i) { i.color.a = 0; }, kOn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiScene s;
        Image* img = s.image("img", {200, 100});
        c.setup(s, *img);
        s.h.moveTo(c.at);
        s.h.step();
        EXPECT_EQ(s.events().isPointerOverGameObject(), c.over);
        // The same question asked directly at a point instead of through the pointer state of the
        // last frame; both answers must agree.
        EXPECT_EQ(EventSystem::current()->raycastAll(c.at).empty(), !c.over);
    }
}

// Expected order at kOn: b is a later sibling than a and so lies above a and its child, a child
// lies above its parent, and the canvas with order -1 comes last however large its image is.
TEST(UiEventSystem, RaycastAllListsHitsTopmostFirst) {
    UiScene s;
    Image* a = s.image("a", {400, 400});
    s.image("a_child", {300, 300}, {0, 0}, &a->gameObject());
    s.image("b", {200, 200});
    // Centred 400 units to the right, at pixel 470, so it covers x 445..495 and must be absent
    // from the hits at 270.
    s.image("elsewhere", {100, 100}, {400, 0});
    GameObject* low = s.h.scene().createObject("LowCanvas");
    low->addComponent<Canvas>()->sortingOrder = -1;
    GameObject* back = s.h.scene().createObject("back", &low->transform());
    back->addComponent<RectTransform>()->setSizeDelta({2000, 2000});
    back->addComponent<Image>();
    // Places the rects at once, without a frame, so the ray cast below has current positions to
    // test.
    Canvas::forceUpdateCanvases();

    auto hits = s.events().raycastAll(kOn);
    std::vector<std::string> names;
    for (auto& r : hits) names.push_back(r.gameObject->name());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a_child", "a", "back"}));
    // Depth falls strictly along the list, also across the step from one canvas to the next, so no
    // two hits tie.
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GT(hits[i - 1].depth, hits[i].depth);
    EXPECT_EQ(hits.front().screenPosition, kOn);
}

// Traces the deltas frame by frame: 270 to 274 is too short to start a drag, 274 to 300 begins it
// and gives 26, and the last move gives (30, 10). The sum is (56, 10), because the first 4 pixels
// belong to a frame without a drag call.
TEST(UiEventSystem, DragHooksGetPressDragAndRelease) {
    UiScene s;
    Image* pad = s.image("pad", {400, 400});
    auto* ph = pad->gameObject().addComponent<PointerHandler>();
    std::vector<std::string> calls;
    Vector2 total{0};
    ph->onPointerDownHook = [&](PointerEventData&) { calls.push_back("down"); };
    ph->onBeginDragHook = [&](PointerEventData&) { calls.push_back("begin"); };
    ph->onDragHook = [&](PointerEventData& e) {
        calls.push_back("drag");
        total += e.delta;
    };
    ph->onEndDragHook = [&](PointerEventData&) { calls.push_back("end"); };
    ph->onPointerUpHook = [&](PointerEventData&) { calls.push_back("up"); };
    s.h.step();
    s.h.press(kOn);
    s.h.step();
    s.h.moveTo(kOn + Vector2(4, 0));  // under the drag threshold
    s.h.step();
    s.h.moveTo(kOn + Vector2(30, 0));
    s.h.step();
    s.h.moveTo(kOn + Vector2(60, 10));
    // The move and the release share a frame: the drag hook must still get this last move before
    // up and end, in that order.
    s.h.release();
    s.h.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
    EXPECT_EQ(total, Vector2(56, 10));
}

TEST(UiEventSystem, ScrollRectDragMovesContentWithinTheView) {
    UiScene s;
    Image* view = s.image("view", {400, 400});
    auto* scroll = view->gameObject().addComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // Without inertia the content stays where the release leaves it, so the second drag starts
    // from exactly 160.
    scroll->inertia = false;
    // Content 400 x 1000 units, its top at the view's top.
    RectTransform* content = s.rect("content", &view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 1000}, {0, 0});
    scroll->content = Ref<RectTransform>(content);
    s.h.step();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);
    // Drag up 100 pixels in steps of 20: the content follows from where the drag began (after the first
    // step, past the threshold), 80 pixels = 160 canvas units.
    s.h.drag(kOn, kOn + Vector2(0, 100), 5);
    EXPECT_NEAR(content->anchoredPosition().y, 160, 1e-3);
    EXPECT_NEAR(content->anchoredPosition().x, 0, 1e-6);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 160.0f / 600.0f, 1e-4);
    // Far past the end: clamped to 600 units of travel.
    s.h.drag(kOn, kOn + Vector2(0, 400), 5);
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-3);
    scroll->setVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
}

TEST(UiEventSystem, SliderFollowsThePointer) {
    UiScene s;
    RectTransform* sliderRect = s.rect("slider", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 40}, {0, 0});
    // The image gives the pointer something to hit on the slider's object.
    sliderRect->gameObject().addComponent<Image>();
    auto* slider = sliderRect->gameObject().addComponent<Slider>();
    RectTransform* fill = s.rect("fill", &sliderRect->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    slider->fillRect = Ref<RectTransform>(fill);
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    std::vector<float> seen;
    slider->onValueChanged.addListener([&](const MessageArg& a) { seen.push_back(std::get<float>(a)); });
    s.h.step();
    // The track spans pixels 170..370; a press at 270 is the middle.
    s.h.press(kOn);
    s.h.step();
    EXPECT_EQ(slider->value(), 5);
    // 180 of the track's 200 pixels is 0.9, which on the range 0..10 gives 9.
    s.h.moveTo({350, 480});
    s.h.step();
    EXPECT_EQ(slider->value(), 9);
    // Past the right end the value stops at the maximum. Move and release fall in one frame and
    // must yield a single change, as the list of seen values shows.
    s.h.moveTo({500, 480});
    s.h.release();
    s.h.step();
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(seen, (std::vector<float>{5, 9, 10}));
    EXPECT_EQ(fill->anchorMax(), Vector2(1, 1));
    // Values set from code are held to the range too. The fill follows at once through its right
    // anchor, which is the value's share of the range: 0 here, 1 at the maximum.
    slider->setValue(-3);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(fill->anchorMax(), Vector2(0, 1));
}

}  // namespace
