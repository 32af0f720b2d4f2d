/*
 * Presses the buttons of a settings panel and checks what shows afterwards: the option buttons,
 * the marks of the switches, the face of the opener and the stored values. The fixture loads a
 * scene, finds the panel and records the names its callback receives. Presses go straight to the
 * panel's handler, and tweens advance as the harness steps at 60 frames a second, so moments of
 * the fold are counted in frames. The last test uses the prefab instead of the scene's panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "framework/ui/SetButtons.h"
#include "platform/assets/Resources.h"
#include "platform/core/Time.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

class SetButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { load(); }
    // The time scale is global and one test sets it to 0; without this reset the stopped clock
    // would carry over into later tests.
    void TearDown() override { Time::setTimeScale(1); }
    // Also called in mid-test to load the scene a second time, so it looks the panel up and sets
    // the callback again for the new instance.
    void load() {
        ASSERT_TRUE(h.load("tests/framework_settings")) << h.loadError();
        h.step();
        panel = h.component<SetButtons>("controller/settings");
        ASSERT_NE(panel, nullptr);
        panel->setCallback([this](const std::string& name) { pressed.push_back(name); });
    }
    GameObject* obj(const std::string& path) {
        Transform* t = panel->transform().find(path);
        return t ? &t->gameObject() : nullptr;
    }
    bool shown(const std::string& path) { return obj(path)->activeSelf(); }
    void click(const std::string& name) { panel->onBtnClicked(*obj(name)); }

    engine::testing::Harness h;
    SetButtons* panel = nullptr;
    std::vector<std::string> pressed;
};

}  // namespace

TEST_F(SetButtonsTest, StartsFoldedWithTheSetFaceAndMarksFromTheStore) {
    EXPECT_FALSE(panel->_isSetButtonShown);
    for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
    EXPECT_TRUE(shown("btn_set/set"));
    EXPECT_FALSE(shown("btn_set/pause"));
    EXPECT_TRUE(shown("btn_sound/yes"));
    EXPECT_FALSE(shown("btn_sound/no"));
    EXPECT_TRUE(shown("btn_shake/yes"));
}

TEST_F(SetButtonsTest, EveryPressReachesTheCallback) {
    for (const char* name : {"btn_set", "btn_sound", "btn_shake", "btn_restart", "btn_set"}) click(name);
    GameObject* other = h.scene().createObject("btn_next");
    panel->onBtnClicked(*other);
    EXPECT_EQ(pressed, (std::vector<std::string>{"btn_set", "btn_sound", "btn_shake", "btn_restart", "btn_set", "btn_next"}));
}

TEST_F(SetButtonsTest, SwitchesFlipAndTheMarksFollow) {
    click("btn_sound");
    // The default of -1 tells a missing key from a stored 0. The store holds 0 for on: the "yes"
    // mark shows at 0 and the "no" mark at 1.
    EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 1);
    EXPECT_FALSE(shown("btn_sound/yes"));
    EXPECT_TRUE(shown("btn_sound/no"));
    click("btn_sound");
    EXPECT_EQ(GlobalData::intByKey("play_sound", -1), 0);
    EXPECT_TRUE(shown("btn_sound/yes"));

    // A stored 1 turns into 0 and the other values here turn into 1, so 2 and -1 are back in range
    // after one press.
    struct Case {
        int stored, after;
        bool markOn;
    } cases[] = {{0, 1, false}, {1, 0, true}, {2, 1, false}, {-1, 1, false}};
    for (const auto& c : cases) {
        // Written past the panel, so the press has to read the store afresh. In the last row a 1
        // remembered from the row before would flip to 0 instead of 1.
        GlobalData::setInt("phone_vibrate", c.stored);
        click("btn_shake");
        EXPECT_EQ(GlobalData::intByKey("phone_vibrate"), c.after) << "stored " << c.stored;
        EXPECT_EQ(shown("btn_shake/yes"), c.markOn) << "stored " << c.stored;
        EXPECT_EQ(shown("btn_shake/no"), !c.markOn) << "stored " << c.stored;
    }
}

TEST_F(SetButtonsTest, SwitchesPersistAcrossAReopenedStore) {
    click("btn_sound");
    click("btn_shake");
    // Asked for while the store is still open, then used to open it again, so the values checked
    // below have been through the file.
    auto file = PreferenceStore::instance().file();
    PreferenceStore::close();
    PreferenceStore::open(file);
    load();
    EXPECT_EQ(GlobalData::intByKey("play_sound"), 1);
    EXPECT_EQ(GlobalData::intByKey("phone_vibrate"), 1);
    EXPECT_TRUE(shown("btn_sound/no"));
    EXPECT_FALSE(shown("btn_sound/yes"));
    EXPECT_TRUE(shown("btn_shake/no"));
}

TEST_F(SetButtonsTest, OpenerUnfoldsTheOptionsOneAfterAnotherAndFoldsThemBack) {
    click("btn_set");
    EXPECT_TRUE(panel->_isSetButtonShown);
    // The steps are due at 0, 0.05 and 0.1 s. One frame (0.017 s) reaches the first, four frames
    // (0.067 s) the second and seven (0.117 s) the third.
    h.step();
    EXPECT_TRUE(shown("btn_sound"));
    EXPECT_FALSE(shown("btn_shake"));
    EXPECT_FALSE(shown("btn_restart"));
    EXPECT_NEAR(obj("btn_sound")->transform().localScale().x, 0, 0.2f) << "played from its end values";
    h.step(3);
    EXPECT_TRUE(shown("btn_shake"));
    EXPECT_FALSE(shown("btn_restart"));
    h.step(3);
    EXPECT_TRUE(shown("btn_restart"));
    // Nineteen frames are 0.317 s, past the 0.2 s at which the last tween ends: it starts at 0.1 s
    // and takes 0.1 s.
    h.step(12);
    for (const char* b : SetButtons::kOptionButtons) {
        EXPECT_TRUE(shown(b)) << b;
        EXPECT_EQ(obj(b)->transform().localScale(), Vector3(1)) << b;
        EXPECT_FLOAT_EQ(obj(b)->getComponent<Actions>()->duration, 0.1f);
    }

    click("btn_set");
    EXPECT_FALSE(panel->_isSetButtonShown);
    // Seven frames are 0.117 s, enough for the restart button's 0.1 s tween but not for the sound
    // button, which folds later.
    h.step(7);
    EXPECT_FALSE(shown("btn_restart")) << "folds first and hides when its tween ends";
    EXPECT_TRUE(shown("btn_sound"));
    h.step(20);
    for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
}

TEST_F(SetButtonsTest, UnfoldingRunsInRealTime) {
    // Scaled time stands still at 0, so the unfold can finish only on unscaled time. The 20 frames
    // are 0.33 s, more than the 0.2 s it takes.
    Time::setTimeScale(0);
    click("btn_set");
    h.step(20);
    for (const char* b : SetButtons::kOptionButtons) EXPECT_TRUE(shown(b)) << b;
}

TEST_F(SetButtonsTest, ASecondToggleMidwayCancelsTheFirstOnesSteps) {
    // Show at 0 (steps due at 0, 0.05, 0.1 s), hide at 2/60 s: the show steps still due are dropped,
    // so no button comes back on a panel that counts as folded.
    click("btn_set");
    h.step(2);
    click("btn_set");
    h.step(30);
    for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
    EXPECT_FALSE(panel->_isSetButtonShown);
}

TEST_F(SetButtonsTest, FoldingAtOnceDuringTheUnfoldLeavesEveryButtonHidden) {
    // framesFirst sets how far the unfold has got when it is cut off. After 1 or 2 frames just the
    // step due at 0 has run. After 5 frames (0.083 s) two steps have run, their tweens are
    // unfinished and the third step is pending.
    struct Case {
        const char* what;
        int framesFirst;
        std::function<void(SetButtons&)> fold;
    } cases[] = {
        {"pause face at once", 1, [](SetButtons& p) { p.showPauseButton(true); }},
        {"hidden at once, tweens under way", 5, [](SetButtons& p) { p.showSetButtons(false, false); }},
        {"restart pressed", 2, [this](SetButtons&) { click("btn_restart"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ends unfolded, so the panel is folded at once to make the next press an
        // unfold.
        panel->showSetButtons(false, false);
        click("btn_set");
        h.step(c.framesFirst);
        c.fold(*panel);
        h.step(30);
        for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
        EXPECT_FALSE(panel->_isSetButtonShown);
        // A later unfold still works.
        click("btn_set");
        h.step(30);
        for (const char* b : SetButtons::kOptionButtons) EXPECT_TRUE(shown(b)) << b;
    }
}

TEST_F(SetButtonsTest, PauseFaceAndRestartFoldTheOptions) {
    // Without the second argument the change is immediate: the buttons are checked with no frame
    // stepped in between.
    panel->showSetButtons(true);
    for (const char* b : SetButtons::kOptionButtons) EXPECT_TRUE(shown(b)) << b;
    panel->showPauseButton(true);
    EXPECT_TRUE(shown("btn_set/pause"));
    EXPECT_FALSE(shown("btn_set/set"));
    for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
    panel->showSetButtons(true);
    click("btn_restart");
    for (const char* b : SetButtons::kOptionButtons) EXPECT_FALSE(shown(b)) << b;
}

TEST(SetButtonsPrefab, EachFaceOfTheOpenerShowsAlone) {
    // What the opener draws besides its own back must belong to the face shown: no label of the "set" face
    // under the pause bars, nothing of the "pause" face over the label.
    engine::testing::Harness h;
    ASSERT_TRUE(h.load("tests/framework_settings")) << h.loadError();
    GameObject* root = instantiate("prefabs/ui/settings");
    ASSERT_NE(root, nullptr);
    h.step();
    SetButtons* panel = root->getComponent<SetButtons>();
    ASSERT_NE(panel, nullptr);
    GameObject& opener = root->transform().find("btn_set")->gameObject();
    // Comes back to the first face, so that leaving the pause face is tested as well as entering
    // it.
    for (bool pause : {false, true, false}) {
        SCOPED_TRACE(pause ? "pause face" : "set face");
        panel->showPauseButton(pause);
        Transform* face = opener.transform().find(pause ? "pause" : "set");
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->gameObject().activeInHierarchy());
        int drawn = 0;
        std::string labels;
        // The check relies on this walk leaving out inactive objects; the graphics of the hidden
        // face would otherwise count as drawn outside the shown one.
        for (Graphic* g : opener.getComponentsInChildren<Graphic>()) {
            if (&g->gameObject() == &opener) continue;
            EXPECT_TRUE(g->transform().isChildOf(*face)) << g->gameObject().name() << " drawn outside the face";
            if (auto* t = dynamic_cast<Text*>(g)) labels += t->text;
            ++drawn;
        }
        // Keeps the loop above from passing on an empty face.
        EXPECT_GE(drawn, pause ? 2 : 1);
        EXPECT_EQ(labels, pause ? "" : "Set");
    }
}
