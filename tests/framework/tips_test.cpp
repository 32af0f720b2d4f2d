/*
 * Tests short-lived interface hints and rewards: rising texts, keyed number tips, flying coins,
 * start hints, a countdown and a progress bar. The fixture loads one interface scene and keeps its
 * canvas, under which most tips are created. Tests start an effect, step the harness to moments
 * just before and after it should end, and check that the object is gone and its callback ran
 * once. Objects that destroy themselves are watched through Ref, which turns false when they are
 * freed. Coin counts go through the global store, where they are set, added to and read back.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/helpers/UtilsScene.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/XLiner.h"
#include "framework/ui/Actions.h"
#include "framework/ui/Tips.h"
#include "framework/ui/TipsCoins.h"
#include "framework/ui/TipsProgress.h"
#include "framework/ui/UtilsTips.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Counts the "onGetCoins" messages that reach the UI root and adds them to "coins", as a game would.
class CoinsReceiver : public Behaviour {
public:
    int messages = 0;
    // Counts the calls as well as adding the coins, so a message sent twice shows up even if the
    // total were put right elsewhere.
    void onGetCoins(int n) {
        ++messages;
        GlobalData::addValue("coins", n);
    }
};

void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType<CoinsReceiver>("TipsTestCoinsReceiver").method("onGetCoins", &CoinsReceiver::onGetCoins);
}

// Returns a marker text instead of failing when the tip or its title is missing, so a comparison
// reports the problem without a crash.
std::string titleText(GameObject* tip) {
    Transform* t = tip ? tip->transform().find("title") : nullptr;
    Text* label = t ? t->gameObject().getComponent<Text>() : nullptr;
    return label ? label->text : "<no title>";
}

// Objects already marked for destruction still hang below their parent until they are freed, so
// they are left out of the count.
int countNamed(Transform* parent, const std::string& name) {
    int n = 0;
    for (Transform* c : parent->children())
        if (c->gameObject().name() == name && c->gameObject().alive() && !c->gameObject().destroying()) ++n;
    return n;
}

class TipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestTypes();
        // The registry is static and outlives a scene, so keys left by an earlier test are dropped
        // before the next one starts.
        UtilsTips::s_objectByKey.clear();
        ASSERT_TRUE(h.load("tests/fw_tips_ui")) << h.loadError();
        canvas = h.find("Canvas");
        ASSERT_NE(canvas, nullptr);
    }
    // The screen point of a UI element's centre.
    Vector2 screenOf(const char* path) {
        GameObject* g = h.find(path);
        RectTransform* r = g->getComponent<RectTransform>();
        // Places the element and its parents first; the corners read below depend on that layout.
        r->placeChain();
        std::array<Vector3, 4> c = r->worldCorners();
        // Two opposite corners are enough: their average is the centre.
        return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    }
    Text* label(const char* path) { return h.component<Text>(path); }

    engine::testing::Harness h;
    GameObject* canvas = nullptr;
};

}  // namespace

TEST_F(TipsTest, TipTextRisesUnderTheCanvasAndDestroysItselfWithItsCallback) {
    int calls = 0;
    // The rise takes 0.5 s after a delay of 0.25 s, so the tip should be gone at 0.75 s.
    GameObject* tip = UtilsTips::tipText({10, 20, 0}, "Great", 0.5f, 0.25f, "00B8FF", {}, false, [&] { ++calls; });
    ASSERT_NE(tip, nullptr);
    const Ref<GameObject> ref(tip);
    EXPECT_EQ(tip->transform().parent(), &canvas->transform());
    EXPECT_EQ(titleText(tip), "Great");
    const Color title = tip->transform().find("title")->gameObject().getComponent<Text>()->color;
    EXPECT_NEAR(title.r, 0, 1e-3);
    // The green digits B8 are 184, and 184 / 255 is about 0.72.
    EXPECT_NEAR(title.g, 0xB8 / 255.0f, 1e-3);
    EXPECT_NEAR(title.b, 1, 1e-3);
    EXPECT_EQ(tip->transform().localScale(), Vector3(1.5f, 1.5f, 1));
    EXPECT_FALSE(tip->transform().find("icon")->gameObject().activeSelf()) << "no icon asked for";

    h.stepSeconds(0.5f);
    ASSERT_TRUE(ref);
    // At 0.5 s the tip has been rising for 0.25 s, half its time, so it lies strictly between its
    // start at 20 and its end at 20 + 100.
    EXPECT_GT(ref->transform().localPosition().y, 20);
    EXPECT_LT(ref->transform().localPosition().y, 120);
    h.stepSeconds(0.4f);
    EXPECT_FALSE(ref) << "gone when its rise of 100 ends";
    EXPECT_EQ(calls, 1);
    // Runs on after the tip is gone to show that the callback is not called a second time.
    h.step(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(TipsTest, TipTextColourNeedsExactlySixDigitsAndDownFalls) {
    // Read from the template rather than written as a number, so the test holds when the prefab's
    // colour changes. A colour of eight digits has to leave it as it is.
    const Color templateColour =
        Resources::loadTemplate(UtilsTips::TIP_TEXT)->transform().find("title")->gameObject().getComponent<Text>()->color;
    GameObject* eight = UtilsTips::tipText("x", 1, 0, "00B8FFFF", 0, 0, true);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->transform().find("title")->gameObject().getComponent<Text>()->color, templateColour);
    EXPECT_EQ(eight->transform().localPosition(), Vector3(0, 200, 0));
    h.stepSeconds(0.5f);
    EXPECT_LT(eight->transform().localPosition().y, 200) << "down falls";

    GameObject* icon = UtilsTips::tipText({0, 0, 0}, "x", 1, 0, {}, "sprites/no_such_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->transform().find("icon")->gameObject().activeSelf()) << "shown even when not found";
}

TEST_F(TipsTest, WorldSpaceTipRisesOneUnitWithoutAParent) {
    GameObject* tip = UtilsTips::tipTextInWorldSpace({3, 1, 2}, "+5", 0.5f, 0, "ec4243", "sprites/ignored");
    ASSERT_NE(tip, nullptr);
    const Ref<GameObject> ref(tip);
    EXPECT_EQ(tip->transform().parent(), nullptr);
    EXPECT_EQ(titleText(tip), "+5");
    h.stepSeconds(0.25f);
    // Starts at y = 1 and climbs 1 unit in 0.5 s, so it is at 1.5 after 0.25 s.
    EXPECT_NEAR(tip->transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(tip->transform().position().x, 3, 1e-4);
    h.stepSeconds(0.35f);
    EXPECT_FALSE(ref);
}

TEST_F(TipsTest, EffectCopiesFlyToTheirTargetAndGo) {
    GameObject* original = Resources::loadTemplate(UtilsTips::COIN);
    ASSERT_NE(original, nullptr);
    // The rectangle is given by its lower corner and its size: x runs from -100 to -100 + 200 =
    // 100 and y from -50 to -50 + 100 = 50. No frame is stepped before the check below, so the
    // copies are still where they were placed.
    UtilsTips::showRandomEffect(original, {-100, -50, 200, 100}, {0, 800, 0});
    std::vector<Ref<GameObject>> copies;
    for (Transform* c : canvas->transform().children())
        if (c->gameObject().name() == "coin") copies.emplace_back(&c->gameObject());
    ASSERT_EQ(copies.size(), 10u);
    for (const auto& c : copies) {
        const Vector3 p = c->transform().localPosition();
        EXPECT_TRUE(p.x >= -100 && p.x <= 100 && p.y >= -50 && p.y <= 50);
        EXPECT_EQ(c->transform().localScale(), Vector3(1.5f));
    }
    // Copies leave 0.1 s apart and fly for 0.5 s: the first is gone at 0.5 s, and the last leaves
    // at 0.9 s and is gone at 1.4 s. The checks fall at 0.55 s and 1.55 s.
    h.stepSeconds(0.55f);
    EXPECT_FALSE(copies[0]) << "the first copy leaves at once and takes 0.5 s";
    EXPECT_TRUE(copies[9]) << "the last leaves 0.9 s later";
    h.stepSeconds(1);
    for (const auto& c : copies) EXPECT_FALSE(c);

    Actions* finished = nullptr;
    // The pointer is kept just to see whether the callback ran. It is not followed later, because
    // the copy it belongs to is destroyed.
    UtilsTips::flyRubyTo(original, {0, 0, 0}, {100, 0, 0}, [&](Actions& a) { finished = &a; });
    h.stepSeconds(0.5f);
    EXPECT_EQ(finished, nullptr);
    h.stepSeconds(0.2f);
    EXPECT_NE(finished, nullptr);
    EXPECT_EQ(countNamed(&canvas->transform(), "coin"), 0);

    GameObject* tip = UtilsTips::tipText("later", 1, 0);
    UtilsTips::delayTipText(tip, 2);
    // The delay has to reach each of the tip's actions; one left without it would start while the
    // others still wait.
    for (Actions* a : tip->getComponents<Actions>()) EXPECT_FLOAT_EQ(a->delay, 2);
}

// Positive totals carry a plus sign, zero has no sign, and negative ones show their own minus: 2
// and then -7 give "-5". Repeated calls with a key have to return the same object while it lives.
TEST_F(TipsTest, KeyedTipAddsUpWhileItLives) {
    struct Case {
        std::vector<int> numbers;
        std::string shown;
    } cases[] = {
        {{1, 2}, "+3"},
        {{1, 1, 1}, "+3"},
        {{0}, "0"},
        {{-5}, "-5"},
        {{2, -7}, "-5"},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string key = "key" + std::to_string(k++);
        GameObject* first = nullptr;
        for (int n : c.numbers) {
            GameObject* tip = UtilsTips::showTipNumber(key, n, 1, 0, false, {}, 0, 0);
            if (!first) first = tip;
            EXPECT_EQ(tip, first) << "one tip per key";
            h.step();
        }
        EXPECT_EQ(titleText(first), c.shown);
    }
    // Nine frames, 0.15 s, have passed since the first tip was made, so all five tips with their 1
    // s tweens are still there.
    EXPECT_EQ(countNamed(&canvas->transform(), "tip_text"), 5);

    h.stepSeconds(1.2f);
    EXPECT_EQ(countNamed(&canvas->transform(), "tip_text"), 0);
    EXPECT_TRUE(UtilsTips::s_objectByKey.empty()) << "each tip left the registry with its tween";
    // Starts again from 1. A total remembered from the first use of the key would give "+4".
    GameObject* again = UtilsTips::showTipNumber("key0", 1, 1, 0, false, {}, 0, 0);
    EXPECT_EQ(titleText(again), "+1");
}

// A keyed tip destroyed by something other than its tween must read as absent, never be touched.
TEST_F(TipsTest, KeyedTipWhoseParentWasDestroyedIsReplaced) {
    GameObject* tip = UtilsTips::showTipNumber("reward", 1, 1, 0, false, {}, 0, 0);
    h.step();
    EXPECT_EQ(UtilsTips::showTipNumber("reward", 1, 1, 0, false, {}, 0, 0), tip);
    EXPECT_EQ(titleText(tip), "+2");

    // The registry is not told of this. Its entry for "reward" stays behind, and the next call has
    // to notice that the object is gone and build a new tip, here even without a canvas.
    destroy(canvas);
    h.step(2);  // the canvas and the tip under it are freed

    GameObject* fresh = UtilsTips::showTipNumber("reward", 1, 1, 0, false, {}, 0, 0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(titleText(fresh), "+1");
    // Finds the replacement under the same key and adds to it: 1 + 4 is 5.
    EXPECT_EQ(UtilsTips::showTipNumber("reward", 4, 1, 0, false, {}, 0, 0), fresh);
    EXPECT_EQ(titleText(fresh), "+5");

    // A scene change drops every tip as well.
    ASSERT_TRUE(h.load("tests/fw_tips_ui"));
    h.step();
    GameObject* next = UtilsTips::showTipNumber("reward", 1, 1, 0, false, {}, 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(titleText(next), "+1");
    // Looks the canvas up again, since the fixture's pointer belongs to the one destroyed above.
    EXPECT_EQ(next->transform().parent(), &h.find("Canvas")->transform());
}

TEST_F(TipsTest, SealTextStampsThenStays) {
    UtilsTips::showSealText("Perfect", 5, 1, 12, -100);
    GameObject* seal = canvas->transform().find("seal_text") ? &canvas->transform().find("seal_text")->gameObject()
                                                              : nullptr;
    ASSERT_NE(seal, nullptr);
    const Ref<GameObject> ref(seal);
    EXPECT_EQ(seal->getComponent<Text>()->text, "Perfect");
    EXPECT_EQ(seal->transform().localPosition(), Vector3(-100, 300, 0));
    EXPECT_NEAR(seal->transform().localEulerAngles().z, 12, 1e-3);
    h.stepSeconds(0.25f + 0.9f);  // the template's 0.25 s stamp, then most of the stay
    EXPECT_TRUE(ref);
    // That makes 1.35 s in all, past the 0.25 s stamp and the stay of 1 s.
    h.stepSeconds(0.2f);
    EXPECT_FALSE(ref);
}

TEST_F(TipsTest, FlyingCoinsLeaveLastFirstAndEachReportsOnceWhenGone) {
    GlobalData::setInt("coins", 10);
    std::vector<int> order;
    std::vector<long> frames;
    Transform* root = &canvas->transform();
    // The callback must run after its coin is gone: with three coins, the first call has to see
    // two left, the second one and the last none.
    UtilsTips::coinsFlyToPosition(3, {100, 100, 0}, {500, 900, 0}, [&](int j) {
        order.push_back(j);
        frames.push_back(h.scene().frame());
        EXPECT_EQ(countNamed(root, "coin"), 2 - static_cast<int>(order.size()) + 1) << "coin " << j << " is gone";
        GlobalData::addValue("coins", 1);
    });
    EXPECT_EQ(countNamed(root, "coin"), 3);
    h.stepSeconds(1.5f);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    ASSERT_EQ(frames.size(), 3u);
    // At 60 frames a second 0.05 s is 3 frames; one frame either way is allowed for rounding.
    EXPECT_NEAR(frames[1] - frames[0], 3, 1) << "0.05 s apart";
    EXPECT_NEAR(frames[2] - frames[1], 3, 1);
    // Starts at 10, and each of the three callbacks adds 1.
    EXPECT_EQ(GlobalData::intByKey("coins"), 13);
    EXPECT_EQ(countNamed(root, "coin"), 0);

    // The counter follows the store within half a second.
    h.step(31);
    EXPECT_EQ(label("Canvas/coins/title")->text, "13");
}

TEST_F(TipsTest, FlyCoinSendsOnGetCoinsOnceToTheCanvas) {
    auto* receiver = canvas->addComponent<CoinsReceiver>();
    GlobalData::setInt("coins", 0);
    GameObject* coin = h.scene().createObject("pickup");
    coin->transform().setPosition({1, 2, 3});
    // The coin flies with the action found on its own object; the test sets just its kind and
    // duration.
    Actions* move = coin->addComponent<Actions>();
    move->type = Actions::enType::MoveTo;
    move->duration = 0.5f;
    FlyCoin* fly = coin->addComponent<FlyCoin>();
    const Ref<GameObject> ref(coin);
    h.step();

    fly->flyToTop();
    fly->flyToTop();  // a second contact does not fly again
    h.stepSeconds(0.25f);
    // The whole climb is 10 units in 0.5 s, so half the time gives 5 above the start at y = 2.
    EXPECT_NEAR(coin->transform().position().y, 2 + 5, 0.5f) << "half way up";
    h.stepSeconds(0.4f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(receiver->messages, 1);
    EXPECT_EQ(GlobalData::intByKey("coins"), 1);
}

TEST_F(TipsTest, FlyCoinIsUsedUpByTheFirstColliderThatEnters) {
    auto* receiver = canvas->addComponent<CoinsReceiver>();
    GlobalData::setInt("coins", 5);
    GameObject* coin = h.scene().createObject("pickup");
    coin->addComponent<SphereCollider>()->isTrigger = true;
    Actions* move = coin->addComponent<Actions>();
    move->type = Actions::enType::MoveTo;
    move->duration = 0.5f;
    FlyCoin* fly = coin->addComponent<FlyCoin>();
    const Ref<GameObject> ref(coin);
    // Two balls fall side by side from the same height and reach the trigger at about the same
    // time. The coin may count one of them, so there must be one message and a total of 5 + 1 = 6.
    for (float x : {-0.2f, 0.2f}) {
        GameObject* ball = h.scene().createObject("ball");
        ball->transform().setPosition({x, 1.5f, 0});
        ball->addComponent<RigidBody>();
        ball->addComponent<SphereCollider>()->radius = 0.2f;
    }
    // Steps until the condition holds, giving up after 120 frames, so the test does not depend on
    // the exact frame of the contact.
    ASSERT_TRUE(h.stepUntil([&] { return fly->_isflying; }, 120)) << "a falling ball enters the trigger";
    ASSERT_TRUE(h.stepUntil([&] { return !ref; }, 120));
    EXPECT_EQ(receiver->messages, 1);
    EXPECT_EQ(GlobalData::intByKey("coins"), 6);
}

TEST_F(TipsTest, StartTipsWaitForTheFirstTouchOffTheUI) {
    int taps = 0, slides = 0, joystick = 0;
    auto* tap = h.component<TapToStartTip>("Canvas/tap_tip");
    auto* slide = h.component<SlideTip>("Canvas/slide_tip");
    auto* joy = h.component<JoystickTip>("Canvas/joystick_tip");
    ASSERT_TRUE(tap && slide && joy);
    tap->setTapCallback([&] { ++taps; });
    slide->setTapCallback([&] { ++slides; });
    joy->setTapCallback([&] { ++joystick; });
    h.step();

    h.tap(screenOf("Canvas/btn_play"));
    h.step();
    EXPECT_FALSE(tap->hasTouched) << "a press on a button is not the start";
    EXPECT_TRUE(tap->gameObject().activeSelf());
    EXPECT_TRUE(joy->gameObject().activeSelf());
    EXPECT_EQ(taps + slides + joystick, 0);

    // A point away from the interface elements. One tap there has to set off all three hints, each
    // hiding itself and calling back once.
    h.tap({270, 700});
    h.step();
    EXPECT_TRUE(tap->hasTouched);
    EXPECT_TRUE(slide->hasTouched);
    EXPECT_FALSE(tap->gameObject().activeSelf());
    EXPECT_FALSE(slide->gameObject().activeSelf());
    EXPECT_FALSE(joy->gameObject().activeSelf());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(slides, 1);
    EXPECT_EQ(joystick, 1);

    h.tap({270, 700});
    h.step();
    EXPECT_EQ(taps, 1) << "inactive until the game shows it again";
    // hasTouched is still true from the earlier tap, so being shown again has to make the hint
    // wait for a new touch.
    tap->gameObject().setActive(true);
    h.tap({270, 700});
    h.step();
    EXPECT_EQ(taps, 2);
}

TEST_F(TipsTest, JoystickHandTracesItsPathOncePerDuration) {
    auto* joy = h.component<JoystickTip>("Canvas/joystick_tip");
    Transform* hand = joy->transform().find("hand");
    // The path (-100, 0) -> (100, 0) -> (-100, 0) is 400 long; the loop takes 2 s.
    struct Case {
        // The hand covers 400 units in 2 s, 200 a second. At 1.75 s it is on the way back, at 100
        // - 150 = -50. At 2.25 s the loop has begun again, 0.25 s in, at -100 + 50 = -50.
        float seconds, x;
    } cases[] = {{0.5f, 0}, {1.0f, 100}, {1.5f, 0}, {1.75f, -50}, {2.25f, -50}};
    float elapsed = 0;
    for (const Case& c : cases) {
        // The table holds times since the start, so only the difference to the last one is
        // stepped.
        h.stepSeconds(c.seconds - elapsed);
        elapsed = c.seconds;
        // The hand moves about 3.3 units in a frame, so a tolerance of 4 allows it to be one frame
        // off.
        EXPECT_NEAR(hand->localPosition().x, c.x, 4) << c.seconds;
    }

    // A duration of 0 cannot be divided by; the hand has to rest at the first point of its path.
    joy->duration = 0;  // no NaN from a loop of no length
    h.step();
    EXPECT_EQ(hand->localPosition(), Vector3(-100, 0, 0));
}

TEST_F(TipsTest, CountDownShowsOneNumberASecondAndCallsBackOnOne) {
    auto* count = h.component<CountDownText>("Canvas/countdown");
    Text* text = label("Canvas/countdown");
    int calls = 0;
    std::string shownAtCallback;
    // Copies the text at the moment of the call, which shows that the label is updated before the
    // callback runs.
    count->setCallback([&] {
        ++calls;
        shownAtCallback = text->text;
    });
    // The checks fall at 0.9, 1.1, 2.1 and 3.1 s, a little off the full seconds, so rounding in
    // the frame times cannot change which number is shown.
    h.stepSeconds(0.9f);
    EXPECT_EQ(text->text, "") << "the first number shows one second after the start";
    h.stepSeconds(0.2f);
    EXPECT_EQ(text->text, "3");
    h.stepSeconds(1);
    EXPECT_EQ(text->text, "2");
    EXPECT_EQ(calls, 0);
    h.stepSeconds(1);
    EXPECT_EQ(text->text, "1");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shownAtCallback, "1") << "called in the frame that shows 1";
    // Runs well past the end: the label keeps its last number, the callback is not repeated and
    // the remaining seconds stop at 0 instead of going negative.
    h.stepSeconds(3);
    EXPECT_EQ(text->text, "1");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(count->seconds, 0);
}

TEST_F(TipsTest, ProgressBarEasesOverOneSecond) {
    auto* bar = h.component<XProgress>("Canvas/progress");
    Text* title = label("Canvas/progress/title");
    h.step();
    bar->setProgress(0.5f, true);
    // Thirty frames are half of the one-second ease, so the bar is half way from 0 to 0.5, at
    // 0.25.
    h.step(30);
    EXPECT_NEAR(bar->getProgress(), 0.25f, 1e-4);
    EXPECT_EQ(title->text, "25%");
    h.step(30);
    EXPECT_NEAR(bar->getProgress(), 0.5f, 1e-4);
    EXPECT_EQ(title->text, "50%");
    EXPECT_FALSE(bar->_isAnimating);

    // Without the second argument the value is set at once, and 1.3 is limited to 1.
    bar->setProgress(1.3f);
    EXPECT_FLOAT_EQ(bar->getProgress(), 1);
    EXPECT_EQ(title->text, "100%");

    // This object has no other parts for the progress to be shown on. Setting a value must do no
    // harm, and the progress reads 0 instead of 0.7.
    XProgress* bare = h.scene().createObject("bare")->addComponent<XProgress>();
    h.step();
    bare->setProgress(0.7f);
    EXPECT_EQ(bare->getProgress(), 0);
}
