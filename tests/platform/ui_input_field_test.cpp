/*
 * Drives an InputField through simulated pointer, text and key events and checks its text, focus,
 * placeholder and callbacks. A fixture builds a box with a text child and a placeholder child,
 * wires them to the field and records the strings its two events pass. Input takes effect only as
 * the harness steps, so the helpers step after each event before a test reads state. The last test
 * loads a scene file instead of using the fixture.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui_support.h"

using namespace engine;
using uitest::UiScene;

namespace {

// The field is 400 x 100 canvas units at the centre: pixels 170..370, 455..505.
const Vector2 kField{270, 480};
// Shares the field's x, but y 100 is far below its lower edge at 455, so a press here misses it.
const Vector2 kElsewhere{270, 100};

// The listeners capture this, so a FieldScene must stay where it was built; a copy or move would
// leave them pointing at the old object.
struct FieldScene : UiScene {
    InputField* field = nullptr;
    Text* text = nullptr;
    Text* placeholder = nullptr;
    std::vector<std::string> changed, ended;

    FieldScene() {
        Image* box = image("edtbox", {400, 100});
        field = box->gameObject().addComponent<InputField>();
        // Anchors 0..1 with a zero size delta stretch the child over the whole box.
        RectTransform* t = rect("text", &box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        text = t->gameObject().addComponent<Text>();
        // Both children cover the box, so they opt out of raycasts and the press lands on the box
        // that carries the field.
        text->raycastTarget = false;
        RectTransform* p = rect("placeholder", &box->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        placeholder = p->gameObject().addComponent<Text>();
        placeholder->text = "Level";
        placeholder->raycastTarget = false;
        field->textComponent = Ref<Text>(text);
        field->placeholder = Ref<Graphic>(placeholder);
        field->onValueChanged.addListener([this](const MessageArg& a) { changed.push_back(std::get<std::string>(a)); });
        field->onEndEdit.addListener([this](const MessageArg& a) { ended.push_back(std::get<std::string>(a)); });
        h.step();
    }
    void tapAt(Vector2 p) {
        h.press(p);
        // Press and release fall in separate frames, so the field sees a full click.
        h.step();
        h.release();
        h.step();
    }
    void type(const std::string& s) {
        // The whole string travels in one event, which is why typing "12" later adds one entry to
        // changed, not two.
        Input::push({InputEvent::Type::Text, h.pointer(), 0, 0, KeyCode::None, s});
        h.step();
    }
    void key(KeyCode k) {
        h.key(k, true);
        h.step();
        h.key(k, false);
        h.step();
    }
};

TEST(UiInputField, ClickFocusesTypingEditsReturnEnds) {
    FieldScene s;
    s.type("ignored");
    EXPECT_EQ(s.field->text(), "");
    EXPECT_TRUE(s.placeholder->enabled());
    s.tapAt(kField);
    ASSERT_TRUE(s.field->isFocused());
    s.type("12");
    s.type("3");
    EXPECT_EQ(s.field->text(), "123");
    EXPECT_EQ(s.text->text, "123");
    EXPECT_FALSE(s.placeholder->enabled());
    s.key(KeyCode::Backspace);
    EXPECT_EQ(s.field->text(), "12");
    s.key(KeyCode::Return);
    EXPECT_FALSE(s.field->isFocused());
    s.type("9");
    EXPECT_EQ(s.field->text(), "12");
    // Typing "12", then "3", then Backspace gives these three entries. Text sent before focus or
    // after Return adds none, and Return itself reports only through ended.
    EXPECT_EQ(s.changed, (std::vector<std::string>{"12", "123", "12"}));
    EXPECT_EQ(s.ended, (std::vector<std::string>{"12"}));
}

TEST(UiInputField, PressElsewhereEndsTheEdit) {
    FieldScene s;
    s.tapAt(kField);
    s.type("7");
    s.tapAt(kElsewhere);
    EXPECT_FALSE(s.field->isFocused());
    EXPECT_EQ(s.ended, (std::vector<std::string>{"7"}));
    // A second press elsewhere does not end an edit that is over.
    s.tapAt(kElsewhere);
    EXPECT_EQ(s.ended.size(), 1u);
    // Hiding a focused field drops the focus without an end-edit call.
    s.tapAt(kField);
    ASSERT_TRUE(s.field->isFocused());
    s.field->gameObject().setActive(false);
    EXPECT_FALSE(s.field->isFocused());
    EXPECT_EQ(s.ended.size(), 1u);
}

TEST(UiInputField, ContentTypeAndLimitFilterText) {
    struct Case {
        InputField::ContentType type;
        int limit;
        const char* typed;
        const char* result;
        const char* shown;
    };
    // The limit counts characters, not bytes: four two-byte letters under limit 3 keep three
    // letters, six bytes. An integer keeps a minus only at the front, and a decimal keeps only its
    // first point, so "1.2.3" becomes "1.23". Pin and Password mask what is shown while text()
    // returns the real characters.
    const Case cases[] = {
        {InputField::ContentType::Standard, 0, "Hi there!", "Hi there!", "Hi there!"},
        {InputField::ContentType::Standard, 4, "abcdef", "abcd", "abcd"},
        {InputField::ContentType::Standard, 3, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {InputField::ContentType::IntegerNumber, 0, "-12a-3.5", "-1235", "-1235"},
        {InputField::ContentType::DecimalNumber, 0, "1.2.3", "1.23", "1.23"},
        {InputField::ContentType::Alphanumeric, 0, "a b_c9", "abc9", "abc9"},
        {InputField::ContentType::Pin, 0, "12-34", "1234", "****"},
        {InputField::ContentType::Password, 0, "pass", "pass", "****"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh scene per case keeps text and focus from carrying over.
        FieldScene s;
        s.field->contentType = c.type;
        s.field->characterLimit = c.limit;
        s.tapAt(kField);
        s.type(c.typed);
        EXPECT_EQ(s.field->text(), c.result);
        EXPECT_EQ(s.text->text, c.shown);
        // Text set in code goes through the same filter.
        s.field->setText(c.typed);
        EXPECT_EQ(s.field->text(), c.result);
    }
}

TEST(UiInputField, NotInteractableTakesNoFocus) {
    FieldScene s;
    s.field->interactable = false;
    s.tapAt(kField);
    EXPECT_FALSE(s.field->isFocused());
    s.type("5");
    EXPECT_EQ(s.field->text(), "");
}

TEST(UiInputField, SceneFileFieldIsFilteredAndShown) {
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("tests/ui_widgets")) << h.loadError();
    h.step();
    auto* field = h.component<InputField>("Canvas/edtbox");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "1234");
    EXPECT_EQ(h.component<Text>("Canvas/edtbox/text")->text, "1234");
    EXPECT_FALSE(h.component<Text>("Canvas/edtbox/placeholder")->enabled());
}

}  // namespace
