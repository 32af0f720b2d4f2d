#include <gtest/gtest.h>

#include "demos/Demos.h"
#include "demos/template/TemplateDemoMain.h"
#include "framework/loop/GlobalData.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

using namespace engine;
using templatedemo::TemplateDemoMain;
using templatedemo::TemplatePlayer;

namespace {

class TemplateScene : public ::testing::Test {
protected:
    void SetUp() override {
        demos::registerDemos();
        ASSERT_TRUE(h.load("template/scene")) << h.loadError();
        main = h.scene().find("Canvas/controller")->getComponent<TemplateDemoMain>();
        ASSERT_NE(main, nullptr);
    }
    std::string label() { return h.scene().find("Canvas/controller/level")->getComponent<Text>()->text; }
    bool shown(const char* panel) { return h.scene().findPath(std::string("Canvas/controller/") + panel)->activeSelf(); }
    TemplatePlayer* player() { return main->_player.get(); }
    // A tap in the middle of the screen, away from every button.
    void tapToStart() { h.tap({270, 600}); }

    engine::testing::Harness h;
    TemplateDemoMain* main = nullptr;
};

}  // namespace

TEST_F(TemplateScene, FreshLaunchShowsLevelOneAndSendsOneLevelStarted) {
    // The controller starts during the load's first frame step; the event is there before any frame ran.
    h.step();
    EXPECT_EQ(label(), "Level 1");
    EXPECT_FALSE(shown("success"));
    EXPECT_FALSE(shown("failed"));
    EXPECT_FALSE(shown("normal"));
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].kind, "level_started");
    EXPECT_EQ(Analytics::events()[0].level, "0");
    ASSERT_NE(player(), nullptr);
    EXPECT_FALSE(player()->running());
}

TEST_F(TemplateScene, RollingStraightReachesTheGoalAndWins) {
    h.step();
    tapToStart();
    EXPECT_TRUE(player()->running());
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == 3; }, 60 * 15));
    EXPECT_FALSE(shown("success"));  // the wait keeps the end of play visible
    auto sealShown = [&] {
        for (Text* t : h.scene().findPath("Canvas")->getComponentsInChildren<Text>())
            if (t->text == "+10" && !t->gameObject().destroying()) return true;
        return false;
    };
    EXPECT_TRUE(sealShown());
    // The "+10" stamp is gone by the time the panel shows, so it never covers the panel's title.
    ASSERT_TRUE(h.stepUntil([&] { return shown("success"); }, 90));
    EXPECT_FALSE(sealShown());
    EXPECT_EQ(main->_mode, -3);
    EXPECT_FALSE(shown("failed"));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    ASSERT_EQ(Analytics::events().size(), 2u);
    EXPECT_TRUE(Analytics::events()[1].won);

    // "btn_next" builds the next level.
    GameObject* next = h.scene().find("Canvas/controller/success/btn_next");
    ASSERT_NE(next, nullptr);
    main->onBtnClicked(next);
    h.step();
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(label(), "Level 2");
    EXPECT_FALSE(shown("success"));
}

TEST_F(TemplateScene, SteeringOffTheRoadFallsAndLoses) {
    h.step();
    tapToStart();
    h.drag({270, 600}, {540, 600}, 20);  // hard right: off the edge
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == -4; }, 60 * 10));
    EXPECT_TRUE(shown("failed"));
    EXPECT_FALSE(shown("success"));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0);
    EXPECT_FALSE(Analytics::events().back().won);
    main->onBtnClicked(h.scene().find("Canvas/controller/failed/btn_restart"));
    h.step();
    EXPECT_EQ(label(), "Level 1");
    EXPECT_FALSE(player()->running());
}

TEST_F(TemplateScene, PanelAndSettingsButtonsWorkThroughTheEventSystem) {
    h.step();
    tapToStart();
    h.drag({270, 600}, {540, 600}, 20);
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == -4; }, 60 * 10));
    // A real click on "Retry": press and release over the button.
    auto retry = h.screenPointOf(*h.scene().find("Canvas/controller/failed/btn_restart"));
    ASSERT_TRUE(retry.has_value());
    h.tap(*retry);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_FALSE(shown("failed"));
    EXPECT_FALSE(player()->running());  // the tap on a button did not start the run

    // The settings panel: open it, then its restart button sets the level up again.
    auto set = h.screenPointOf(*h.scene().find("Canvas/controller/settings/btn_set"));
    ASSERT_TRUE(set.has_value());
    h.tap(*set);
    h.stepSeconds(0.5f);
    GameObject* restart = h.scene().find("Canvas/controller/settings/btn_restart");
    ASSERT_NE(restart, nullptr);
    tapToStart();
    EXPECT_TRUE(player()->running());
    auto rp = h.screenPointOf(*restart);
    ASSERT_TRUE(rp.has_value());
    h.tap(*rp);
    h.step();
    EXPECT_EQ(main->_mode, 2);
    EXPECT_FALSE(player()->running());  // a fresh level, waiting for its first tap
    EXPECT_EQ(Analytics::events().back().kind, "level_started");
}

TEST_F(TemplateScene, GoButtonJumpsToTheTypedLevel) {
    h.step();
    h.tap(*h.screenPointOf(*h.scene().find("Canvas/controller/btn_debug")));
    EXPECT_TRUE(shown("debug_pannel"));
    auto* field = h.scene().find("Canvas/controller/debug_pannel/edtbox")->getComponent<InputField>();
    ASSERT_NE(field, nullptr);
    field->setText(" -1 ");
    h.tap(*h.screenPointOf(*h.scene().find("Canvas/controller/debug_pannel/btn_go")));
    h.step();
    EXPECT_EQ(GlobalData::intByKey("current_level"), -1);
    EXPECT_EQ(label(), "Level 0");
    EXPECT_NE(player(), nullptr);  // level -1 builds the last template, not "level_-1"
    field->setText("4x");
    h.tap(*h.screenPointOf(*h.scene().find("Canvas/controller/debug_pannel/btn_go")));
    EXPECT_EQ(GlobalData::intByKey("current_level"), -1);
}
