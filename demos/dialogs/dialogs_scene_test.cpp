/*
 * Runs the dialogs scene in the harness and drives it by taps at screen points, so hit testing,
 * the widgets' callbacks and the demo's answers are checked together. The steps build on each
 * other: the dialog is closed first, then a tab is changed.
 */
#include <gtest/gtest.h>

#include "demos/Demos.h"
#include "framework/ui/TableView.h"
#include "platform/core/Transform.h"
#include "platform/testing/Harness.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

using namespace engine;

// In the test scene a tap on the dialog's OK button reaches the owner, which closes the dialog.
TEST(DialogsScene, TapsOnTheDialogAndTheTabsReachTheOwner) {
    demos::registerDemos();
    engine::testing::Harness h;
    ASSERT_TRUE(h.load("tests/framework_dialogs")) << h.loadError();
    h.step(2);
    GameObject* dialog = h.find("Canvas/dialog");
    ASSERT_NE(dialog, nullptr);
    auto* list = h.component<TableView>("Canvas/controller/tabs/view_1/list");
    ASSERT_NE(list, nullptr);
    // Twelve equals the demo's default rowCount.
    EXPECT_EQ(list->_scrollview->content->transform().children().size(), 12u);
    GameObject* ok = h.find("Canvas/dialog/btn_ok");
    auto at = h.screenPointOf(*ok);
    ASSERT_TRUE(at);
    h.tap(*at);
    h.step();
    EXPECT_EQ(h.find("Canvas/dialog"), nullptr);
    // The status shows the button's object name, not its label "OK".
    EXPECT_EQ(h.component<Text>("Canvas/controller/status")->text, "btn_ok");

    GameObject* tab = h.find("Canvas/controller/tabs/tab_2");
    ASSERT_NE(tab, nullptr);
    h.tap(*h.screenPointOf(*tab));
    h.step();
    // Object names count from zero and the status from one, so tab_2 reads "Tab 3".
    EXPECT_EQ(h.component<Text>("Canvas/controller/status")->text, "Tab 3");
    EXPECT_NE(h.find("Canvas/controller/tabs/view_2"), nullptr);
    EXPECT_EQ(h.find("Canvas/controller/tabs/view_1"), nullptr) << "hidden";
}
