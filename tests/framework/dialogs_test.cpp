/*
 * Checks the tab bar, the table list and the dialogs by loading small scenes from JSON text and
 * reading the objects that result. A scene is stepped once so that its components set themselves
 * up, and is then searched by path; a click is simulated by invoking a button's onClick. Recording
 * callbacks append to local lists, which lets the tests compare the order of calls as well as
 * their number. Removal of rows and dialogs completes at the end of a frame, so those checks come
 * after another step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/CustomDialog.h"
#include "framework/ui/TabController.h"
#include "framework/ui/TableView.h"
#include "framework/helpers/UtilsColor.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// A tab child with a button, a background image, a "title" text and an "icon" image.
std::string tab(int i) {
    // The number in the name matters: the tab bar pairs tab_N with view_N by index. The raw string
    // is closed and reopened around it.
    return R"({"name": "tab_)" + std::to_string(i) + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "Button"}], "children": [
        {"name": "title", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "T"}]},
        {"name": "icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]})";
}
std::string view(int i) { return R"({"name": "view_)" + std::to_string(i) + R"(", "components": [{"type": "RectTransform"}]})"; }

class DialogsTest : public ::testing::Test {
protected:
    // A canvas holding a tab bar with the given children.
    TabController* tabBar(const std::vector<std::string>& children) {
        std::string list;
        // The comma goes in front of every entry but the first, so the joined list stays valid
        // JSON and an empty vector gives an empty child array.
        for (const std::string& c : children) list += (list.empty() ? "" : ",") + c;
        loadSceneText(h.scene(), R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "bar", "components": [{"type": "RectTransform"}, {"type": "TabController"}], "children": [)" +
                                     list + "]}]}]}",
                      "tabs.json");
        // This step is what makes the controller collect its tabs; the tests read its pairs right
        // after this helper returns, without calling init first.
        h.step();
        return h.component<TabController>("Canvas/bar");
    }
    // Works only for an index that has a button and for tabs built with a "title" child, because
    // neither lookup is checked for null.
    Color titleColor(TabController* c, int i) {
        return c->getButton(i)->transform().find("title")->gameObject().getComponent<Text>()->color;
    }
    engine::testing::Harness h;
};

}  // namespace

// The search pairs tabs with views from 0 up and stops at the first index where either is missing.
TEST_F(DialogsTest, TabsPairUpToTheFirstGap) {
    // In the first row index 2 is absent, so the search ends with two pairs although tab_3 and
    // view_3 are complete. In the third row tab_1 exists but carries no Button, which counts as
    // missing just the same.
    struct Case {
        const char* what;
        std::vector<std::string> children;
        std::size_t found;
    } cases[] = {
        {"pairs 0, 1 and 3", {tab(0), view(0), tab(1), view(1), tab(3), view(3)}, 2},
        {"tab 2 without its view", {tab(0), view(0), tab(1), view(1), tab(2)}, 2},
        {"a tab without a button", {tab(0), view(0), R"({"name": "tab_1"})", view(1)}, 1},
        {"none", {view(0)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads another object called Canvas, so the previous one has to go first or the
        // path lookup could return the old bar.
        h.scene().destroyAll();
        TabController* bar = tabBar(c.children);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->_initialized);
        EXPECT_EQ(bar->_infos.size(), c.found);
        bar->init();
        EXPECT_EQ(bar->_infos.size(), c.found) << "a second init finds nothing more";
        // An index one past the last pair and a negative index must both give null instead of
        // reaching outside the list.
        EXPECT_EQ(bar->getButton(static_cast<int>(c.found)), nullptr);
        EXPECT_EQ(bar->getView(-1), nullptr);
        // With no pairs there is no view 0 whose name could be read.
        if (c.found > 0) EXPECT_EQ(bar->getView(0)->gameObject().name(), "view_0");
    }
}

// Clicking tab 1 of three: every tab goes unselected, then tab 1 selected, then the click callback.
TEST_F(DialogsTest, ClickingATabSelectsItAndReportsInOrder) {
    TabController* bar = tabBar({tab(0), view(0), tab(1), view(1), tab(2), view(2)});
    ASSERT_EQ(bar->_infos.size(), 3u);
    EXPECT_EQ(bar->_currentSelected, -1);
    EXPECT_TRUE(bar->getView(1)->gameObject().activeSelf()) << "nothing is selected before the first click";

    std::vector<std::string> calls;
    // This runs during the click, so it also proves that the button and view passed in are the
    // ones the getters return for that index.
    bar->setItemUpdateCallback([&](TabController&, Button* b, Transform* v, int i, bool selected) {
        EXPECT_EQ(b, bar->getButton(i));
        EXPECT_EQ(v, bar->getView(i));
        calls.push_back("update " + std::to_string(i) + (selected ? " on" : " off"));
    });
    bar->setCallback([&](TabController& c, int i) {
        // The new selection is already stored when the click callback runs, so a listener may read
        // it from the controller.
        EXPECT_EQ(c._currentSelected, i);
        calls.push_back("click " + std::to_string(i));
    });
    bar->getButton(1)->onClick.invoke();
    // Tab 1 appears twice, first off in the sweep over all tabs and then on. A listener must
    // therefore cope with an "off" call for the very tab that is being selected.
    EXPECT_EQ(calls, (std::vector<std::string>{"update 0 off", "update 1 off", "update 2 off", "update 1 on", "click 1"}));
    EXPECT_EQ(bar->_currentSelected, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->getView(i)->gameObject().activeSelf(), i == 1) << i;
    // Selecting a tab recolours its title and its icon alike, while the titles of the other tabs
    // take the unselected colour.
    EXPECT_EQ(titleColor(bar, 1), UtilsColor::HexToColor("1f334b"));
    EXPECT_EQ(titleColor(bar, 0), UtilsColor::HexToColor("ffffff"));
    Image* icon = bar->getButton(1)->transform().find("icon")->gameObject().getComponent<Image>();
    EXPECT_EQ(icon->color, UtilsColor::HexToColor("1f334b"));

    calls.clear();
    bar->updateTabs(7);  // no such tab: all unselected, nothing else
    // The list was emptied first, so three entries leave room for one "off" per tab but for no
    // "on" and no click report.
    EXPECT_EQ(calls.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(bar->getView(i)->gameObject().activeSelf()) << i;
}

// The tab backgrounds change only with exactly two sprites.
TEST_F(DialogsTest, TabSpritesOnlyAsAPair) {
    TabController* bar = tabBar({tab(0), view(0), tab(1), view(1)});
    auto texture = std::make_shared<Texture>(4, 4);
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int k = 0; k < 3; ++k) sprites.push_back(Sprite::create(texture));
    Image* background = bar->getButton(0)->gameObject().getComponent<Image>();
    // One sprite too few and one too many: in both cases the background keeps its null sprite even
    // though tab 0 is selected.
    for (std::size_t n : {1u, 3u}) {
        bar->tab_sprites.assign(sprites.begin(), sprites.begin() + static_cast<std::ptrdiff_t>(n));
        bar->updateTabs(0);
        EXPECT_EQ(background->sprite, nullptr) << n << " sprites";
    }
    bar->tab_sprites = {sprites[0], sprites[1]};
    bar->updateTabs(0);
    // The second sprite marks the selected state and the first the unselected one, so choosing tab
    // 1 afterwards puts tab 0 back to the first.
    EXPECT_EQ(background->sprite, sprites[1]);
    bar->updateTabs(1);
    EXPECT_EQ(background->sprite, sprites[0]);
}

// Heights 100, 50, 80: items at 0, -100, -150, content 230 tall; a rebuild removes the old rows at the
// end of the frame.
TEST_F(DialogsTest, TableViewLaysItemsOutTopDown) {
    // The content is anchored and pivoted at its top edge, so it grows downwards and the item
    // offsets come out as negative y values.
    loadSceneText(h.scene(), R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "list", "components": [{"type": "RectTransform", "sizeDelta": [400, 300]},
            {"type": "ScrollRect", "content": "./content"}, {"type": "TableView"}],
         "children": [{"name": "content", "components": [{"type": "RectTransform", "anchorMin": [0, 1],
            "anchorMax": [1, 1], "pivot": [0.5, 1]}]}]}]}]})",
                  "table.json");
    h.step();
    auto* table = h.component<TableView>("Canvas/list");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->_scrollview.get(), nullptr) << "its own scroll view";
    const int heights[] = {100, 50, 80};
    std::vector<GameObject*> made;
    int updates = 0;
    // The callbacks are, in order, the item count, the height of an item, its creation and its
    // update. They capture locals by reference, so they must not be called once this test has
    // returned.
    table->setCallback([](TableView&) { return 3; }, [&](TableView&, int i) { return heights[i]; },
                       [&](TableView&, int i) {
                           GameObject* g = h.scene().createObject("item_" + std::to_string(i));
                           g->addComponent<RectTransform>();
                           // A position the layout has to correct: x and y are overwritten, while
                           // the z of 4 must survive, as the expected vectors below show.
                           g->transform().setLocalPosition({7, 7, 4});
                           made.push_back(g);
                           return g;
                       },
                       [&](TableView&, Transform*, int) { ++updates; });
    table->updateItems();
    RectTransform* content = table->_scrollview->content.get();
    ASSERT_EQ(made.size(), 3u);
    // Each offset is minus the sum of the heights before it, so the third is -(100 + 50); adding
    // the last 80 gives the content height of 230.
    const float want[] = {0, -100, -150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[static_cast<std::size_t>(i)]->transform().parent(), &content->transform());
        EXPECT_EQ(made[static_cast<std::size_t>(i)]->transform().localPosition(), Vector3(0, want[i], 4)) << i;
    }
    EXPECT_FLOAT_EQ(content->rect().height, 230);
    EXPECT_EQ(updates, 0) << "the update callback is stored, never called";

    table->updateItems();
    // Code that walks the children straight after a rebuild sees both sets, 3 old rows and 3 new
    // ones.
    EXPECT_EQ(content->transform().children().size(), 6u) << "old rows go at the end of the frame";
    h.step();
    EXPECT_EQ(content->transform().children().size(), 3u);

    // Missing callbacks and items that are not made: an empty list, or empty slots.
    table->setCallback(nullptr, nullptr, nullptr, nullptr);
    // Without a count callback the list has no items, so the rebuild only removes the old rows and
    // the height falls to 0.
    table->updateItems();
    h.step();
    EXPECT_TRUE(content->transform().children().empty());
    EXPECT_FLOAT_EQ(content->rect().height, 0);
    table->setCallback([](TableView&) { return 2; }, [](TableView&, int) { return 40; },
                       [](TableView&, int) -> GameObject* { return nullptr; }, nullptr);
    table->updateItems();
    // The space comes from the height callback and not from the objects made, so two null items
    // still take 2 * 40 = 80.
    EXPECT_FLOAT_EQ(content->rect().height, 80);
}

// Being named Canvas is not enough: the object here has no Canvas component, so the scene counts
// as having no canvas.
TEST_F(DialogsTest, NoCanvasNoDialog) {
    loadSceneText(h.scene(), R"({"objects": [{"name": "Canvas"}]})", "bare.json");
    h.step();
    // Counted before the call, so that a dialog left behind at the scene root would show up as a
    // difference.
    const std::size_t roots = h.scene().rootObjects().size();
    int calls = 0;
    EXPECT_EQ(CustomDialog::showCommDialog("t", "m", "ok", "cancel", [&](GameObject*, const std::string&) { ++calls; }),
              nullptr);
    EXPECT_TRUE(Log::contains("Can't find Canvas node in current scene."));
    EXPECT_EQ(h.scene().rootObjects().size(), roots) << "nothing is created";
    EXPECT_EQ(calls, 0);
}

// The message and input dialogs: texts set, laid over the whole canvas, every button reports its name,
// and the owner closes them.
TEST_F(DialogsTest, DialogsShowTheirTextsCoverTheCanvasAndReportButtons) {
    loadSceneText(h.scene(), R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
        {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5}]}]})",
                  "canvas.json");
    h.step();
    GameObject* canvas = h.find("Canvas");
    std::vector<std::string> pressed;
    GameObject* seen = nullptr;
    auto record = [&](GameObject* d, const std::string& button) {
        seen = d;
        pressed.push_back(button);
    };
    GameObject* dialog = CustomDialog::showCommDialog("Title", "Message", "Yes", "No", record);
    ASSERT_NE(dialog, nullptr);
    auto textOf = [](GameObject* d, const char* path) { return d->transform().find(path)->gameObject().getComponent<Text>()->text; };
    EXPECT_EQ(textOf(dialog, "title"), "Title");
    EXPECT_EQ(textOf(dialog, "message"), "Message");
    EXPECT_EQ(textOf(dialog, "btn_ok/title"), "Yes");
    EXPECT_EQ(textOf(dialog, "btn_cancel/title"), "No");
    EXPECT_EQ(dialog->transform().parent(), &canvas->transform());
    h.step();
    auto* rect = dialog->getComponent<RectTransform>();
    const math::Rect area = canvas->getComponent<RectTransform>()->rect();
    EXPECT_FLOAT_EQ(rect->rect().width, area.width) << "covers the canvas once, not twice";
    EXPECT_FLOAT_EQ(rect->rect().height, area.height);
    EXPECT_EQ(rect->anchoredPosition(), Vector2(0));
    EXPECT_EQ(dialog->transform().localScale(), Vector3(1));

    // Cancel is pressed before ok to show that each button reports its own name in the order of
    // the presses. Both can be pressed on one dialog because the first press leaves it open.
    dialog->transform().find("btn_cancel")->gameObject().getComponent<Button>()->onClick.invoke();
    dialog->transform().find("btn_ok")->gameObject().getComponent<Button>()->onClick.invoke();
    EXPECT_EQ(pressed, (std::vector<std::string>{"btn_cancel", "btn_ok"}));
    EXPECT_EQ(seen, dialog);
    EXPECT_TRUE(dialog->activeSelf()) << "a dialog does not close itself";
    CustomDialog::closeDialog(dialog);
    // Closing detaches the dialog from the canvas at once, but the object is only expected to be
    // gone from the scene after the next step.
    EXPECT_EQ(dialog->transform().parent(), nullptr);
    h.step();
    EXPECT_EQ(h.find("dialog"), nullptr);

    // The first argument fills the edit field in advance, and the callback at the end may be null.
    GameObject* input = CustomDialog::showInputDialog("Player", "Name", "Who?", "Save", "Cancel", nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->transform().find("edit")->gameObject().getComponent<InputField>()->text(), "Player");
    EXPECT_EQ(textOf(input, "btn_ok/title"), "Save");
    input->transform().find("btn_ok")->gameObject().getComponent<Button>()->onClick.invoke();  // no callback: fine

    // A prefab that cannot be found gives null, so callers have to test the result before using
    // it.
    EXPECT_EQ(CustomDialog::showDialog("prefabs/no_such_dialog", nullptr, record), nullptr);
}
