/*
 * Exercises the helpers that work on live scene objects: delayed calls, child removal and
 * iteration, lookups by name, button faces and a repeating timer. The fixture gives each test its
 * own Harness, and time moves only when a test steps it, so delays can be counted in frames.
 * Delayed calls belong to an owner component and end with it. Several tests check both sides of a
 * frame boundary, because immediate and deferred effects differ there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/helpers/Utils.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

class UtilsSceneTest : public ::testing::Test {
protected:
    GameObject* make(const std::string& name, GameObject* parent = nullptr) {
        // Without a parent the object becomes a root of the scene, which the lookups by top-level
        // name depend on.
        return h.scene().createObject(name, parent ? &parent->transform() : nullptr);
    }
    std::vector<std::string> childNames(GameObject* g) {
        std::vector<std::string> out;
        for (Transform* c : g->transform().children()) out.push_back(c->gameObject().name());
        return out;
    }
    engine::testing::Harness h;
};

// A plain behaviour to own delayed calls.
class Owner : public Behaviour {};

}  // namespace

TEST_F(UtilsSceneTest, RunDelayCallsOnceAfterTheDelay) {
    auto* owner = make("owner")->addComponent<Owner>();
    int calls = 0;
    // At 1/60 s a frame, 0.25 s is 15 frames: 10 frames are too few and 20 are enough. The further
    // 30 show that the call does not repeat.
    Utils::runDelay(owner, [&] { ++calls; }, 0.25f);
    h.step(10);
    EXPECT_EQ(calls, 0);
    h.step(10);
    EXPECT_EQ(calls, 1);
    h.step(30);
    EXPECT_EQ(calls, 1);

    int zero = 0;
    Utils::runDelay(owner, [&] { ++zero; }, 0);
    EXPECT_EQ(zero, 0) << "a delay of 0 waits for the next frame";
    h.step();
    EXPECT_EQ(zero, 1);
}

TEST_F(UtilsSceneTest, RunDelayIsDroppedWithItsOwner) {
    auto* destroyed = make("destroyed")->addComponent<Owner>();
    auto* deactivated = make("deactivated")->addComponent<Owner>();
    int calls = 0;
    Utils::runDelay(destroyed, [&] { ++calls; }, 0.1f);
    Utils::runDelay(deactivated, [&] { ++calls; }, 0.1f);
    // One frame passes first, so both calls are already waiting when their owners go away.
    h.step();
    destroyImmediate(&destroyed->gameObject());
    // Deactivating the owner drops the call rather than pausing it: nothing fires after the object
    // is active again, although 20 frames exceed the 0.1 s delay.
    deactivated->gameObject().setActive(false);
    h.step(20);
    deactivated->gameObject().setActive(true);
    h.step(20);
    EXPECT_EQ(calls, 0);
    // Without an owner the call is discarded, even with a delay of 0.
    Utils::runDelay(nullptr, [&] { ++calls; }, 0);
    h.step();
    EXPECT_EQ(calls, 0);
}

TEST_F(UtilsSceneTest, RunDelayInRealTimeIgnoresTheTimeScale) {
    auto* owner = make("owner")->addComponent<Owner>();
    int scaled = 0, real = 0;
    Time::setTimeScale(0);
    Utils::runDelay(owner, [&] { ++scaled; }, 0.1f);
    Utils::runDelay(owner, [&] { ++real; }, 0.1f, true);
    h.step(20);
    // The time scale is static state, so it is put back to 1 before the test ends.
    Time::setTimeScale(1);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
}

TEST_F(UtilsSceneTest, DestroyAllChildrenWithAFilterKeepsTheOthersInOrder) {
    GameObject* parent = make("parent");
    for (const char* n : {"coin", "a", "coin", "b", "coin"}) make(n, parent);
    // Child 1 is the one named a, so this coin sits below an object that the filter keeps.
    GameObject* grandchild = make("coin", &parent->transform().child(1)->gameObject());
    // With true the children are gone when the call returns, with no step needed. The matches are
    // first, middle and last in the list, so removing while walking must not skip a neighbour.
    Utils::DestroyAllChildren(parent, true, "coin");
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(grandchild->alive()) << "only direct children";

    Utils::DestroyAllChildren(parent, false);
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"a", "b"})) << "deferred: listed until the frame ends";
    h.step();
    EXPECT_TRUE(childNames(parent).empty());
    Utils::DestroyAllChildren(static_cast<GameObject*>(nullptr));
}

TEST_F(UtilsSceneTest, LookupsOnTheUiRootAndTheRoots) {
    EXPECT_EQ(Utils::getCanvasObject(), nullptr);
    // Asking before a Canvas exists must not fix the answer: the same lookup has to find the
    // component once it is added.
    EXPECT_EQ(Utils::getMainScript<Owner>(), nullptr);
    GameObject* canvas = make("Canvas");
    auto* main = canvas->addComponent<Owner>();
    EXPECT_EQ(Utils::getMainScript<Owner>(), main);
    destroyImmediate(canvas);
    EXPECT_EQ(Utils::getMainScript<Owner>(), nullptr) << "the cache reads none once the root is gone";
    GameObject* again = make("Canvas");
    // After the first root was destroyed, a new object with the same name must be found in its
    // place.
    EXPECT_EQ(Utils::getCanvasObject(), again);

    GameObject* top = make("top");
    // A child with the same name as its parent makes sure that the search returns the root.
    make("top", top);
    EXPECT_EQ(Utils::FindTopObject("top"), top);
    EXPECT_EQ(Utils::FindTopObject("nothing"), nullptr);

    auto* added = Utils::makesureAddComponent<Owner>(top);
    // The second call returns the existing component instead of adding another, which the count of
    // 1 below confirms.
    EXPECT_EQ(Utils::makesureAddComponent<Owner>(top), added);
    EXPECT_EQ(top->getComponents<Owner>().size(), 1u);
}

TEST_F(UtilsSceneTest, LoopChildrenAndPrefixedChildren) {
    GameObject* parent = make("parent");
    for (const char* n : {"door_1", "wall", "door_2", "Door_3"}) make(n, parent);
    std::vector<std::string> all, doors;
    Utils::loopChildren(&parent->transform(), [&](Transform* c, int i) {
        all.push_back(std::to_string(i) + c->gameObject().name());
    });
    // The callback receives the position among all children, not among the matches, so door_2
    // reports 2. The prefix is case-sensitive, which leaves out Door_3.
    Utils::loopObjectChildren(&parent->transform(), "door_", [&](Transform* c, int i) {
        doors.push_back(std::to_string(i) + c->gameObject().name());
    });
    EXPECT_EQ(all, (std::vector<std::string>{"0door_1", "1wall", "2door_2", "3Door_3"}));
    EXPECT_EQ(doors, (std::vector<std::string>{"0door_1", "2door_2"}));
    // A null callback must be tolerated even though the parent has children.
    Utils::loopChildren(&parent->transform(), nullptr);
}

// The two faces are children found by name, and exactly one of them is active: image_sel when
// selected, image otherwise.
TEST_F(UtilsSceneTest, ButtonSelectionFaces) {
    GameObject* button = make("btn");
    GameObject* sel = make("image_sel", button);
    GameObject* img = make("image", button);
    Utils::setButtonSel(button, true);
    EXPECT_TRUE(sel->activeSelf());
    EXPECT_FALSE(img->activeSelf());
    EXPECT_TRUE(Utils::isButtonSelected(button));
    Utils::setButtonSel(button, false);
    EXPECT_FALSE(Utils::isButtonSelected(button));
    EXPECT_TRUE(img->activeSelf());
}

TEST_F(UtilsSceneTest, WaitObjectRepeats) {
    int fired = 0;
    // 0.105 s takes 7 frames of 1/60 s; the excess is dropped at each firing.
    Utils::WaitObject w{0.105f, [&] { ++fired; }};
    auto* owner = make("owner")->addComponent<Owner>();
    owner->startRoutine("tick", [&] {
        w.update();
        // Returning true keeps the routine running, so the timer is updated again in the next
        // frame.
        return true;
    });
    // Five waits of 7 frames need 35 and a sixth would need 42, so 37 frames leave room on either
    // side.
    h.step(37);
    EXPECT_EQ(fired, 5);
}
