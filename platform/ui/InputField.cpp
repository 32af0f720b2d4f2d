/*
 * Runs a text field: it filters assigned and typed text, tracks focus, and shows the result
 * through a Text, a placeholder and a caret. text_ holds the real content, and refresh must follow
 * each change to it, since the Text gets only a copy, masked for some types. Focus begins in
 * activateInputField and ends in deactivateInputField, which raises onEndEdit, or in onDisable,
 * which does not. While focused and not read-only, onUpdateSelected applies typed characters, then
 * Backspace, then Return.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/AccessorField.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {
// Counts characters, not bytes. nextCodePoint moves i forward, so the loop has no step of its own.
std::size_t codePointCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        nextCodePoint(s, i);
        ++n;
    }
    return n;
}

void popCodePoint(std::string& s) {
    if (s.empty()) return;
    // Steps back over UTF-8 continuation bytes to the lead byte, so a whole character goes. For
    // bytes 61 C3 A9, i moves from 2 to 1 and only 61 remains.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
}  // namespace

bool InputField::accepts(ContentType type, const std::string& current, char32_t ch) {
    // Control characters, line breaks and tabs among them, are refused for every content type.
    if (ch < 0x20 || ch == 0x7F) return false;
    switch (type) {
        case ContentType::IntegerNumber:
            // Characters are added at the end, so an empty current text means the minus sign would
            // come first.
            return isDigit(ch) || (ch == '-' && current.empty());
        case ContentType::DecimalNumber:
            return isDigit(ch) || (ch == '-' && current.empty()) ||
                   (ch == '.' && current.find('.') == std::string::npos);
        case ContentType::Pin: return isDigit(ch);
        case ContentType::Alphanumeric: return isDigit(ch) || isAsciiLetter(ch);
        // Code points from 0x80 up pass, which lets accented and non-Latin letters into names.
        case ContentType::Name: return ch == ' ' || ch == '\'' || ch == '-' || isAsciiLetter(ch) || ch >= 0x80;
        case ContentType::EmailAddress: return ch < 0x7F && ch != ' ';
        default: return true;
    }
}

std::string InputField::filtered(std::string_view t) const {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < t.size();) {
        char32_t cp = nextCodePoint(t, i);
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        // The rules look at what has been kept so far, not at the raw input: as a DecimalNumber,
        // "1-2.3.4" becomes "12.34". Refused characters do not use up the limit.
        if (!accepts(contentType, out, cp)) continue;
        appendUtf8(out, cp);
        ++count;
    }
    return out;
}

void InputField::setTextWithoutNotify(std::string_view t) {
    text_ = filtered(t);
    refresh();
}

void InputField::setText(std::string_view t) {
    std::string before = text_;
    setTextWithoutNotify(t);
    // Compared after filtering, so an assignment that leaves the same text raises no event.
    if (text_ != before) onValueChanged.invoke(text_);
}

void InputField::activateInputField() {
    if (!isInteractable() || !isActiveAndEnabled()) return;
    // Typing arrives through onUpdateSelected, so the field first makes itself the selected
    // object, unless it already is.
    if (auto* es = gameObject().scene() ? gameObject().scene()->findSystem<EventSystem>() : nullptr)
        if (es->currentSelectedGameObject() != &gameObject()) es->setSelectedGameObject(&gameObject());
    focused_ = true;
    // The blink is timed from here, so the caret starts out visible.
    focusTime_ = Time::unscaledTime();
    refresh();
}

void InputField::deactivateInputField() {
    // Ending the edit with Return and then losing the selection raises onEndEdit once, as the
    // second call stops here.
    if (!focused_) return;
    focused_ = false;
    refresh();
    onEndEdit.invoke(text_);
}

void InputField::onPointerClick(PointerEventData&) {
    if (!isInteractable()) return;
    activateInputField();
}

void InputField::onDeselect() {
    Selectable::onDeselect();
    deactivateInputField();
}

void InputField::onUpdateSelected() {
    if (!focused_ || readOnly) return;
    std::string before = text_;
    const std::string& typed = Input::inputString();
    std::size_t count = codePointCount(text_);
    for (std::size_t i = 0; i < typed.size();) {
        char32_t cp = nextCodePoint(typed, i);
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        if (!accepts(contentType, text_, cp)) continue;
        appendUtf8(text_, cp);
        ++count;
    }
    // Comes after the typed characters, so it removes the last of them. One character typed with
    // Backspace in the same update cancels out and raises no event.
    if (Input::getKeyDown(KeyCode::Backspace)) popCodePoint(text_);
    if (text_ != before) {
        refresh();
        onValueChanged.invoke(text_);
    }
    // Comes last so that listeners hear of the final change before the edit ends.
    if (Input::getKeyDown(KeyCode::Return)) deactivateInputField();
}

// Assigning textComponent or placeholder does not update them, so the display is brought in line
// here.
void InputField::start() { refresh(); }

void InputField::refresh() {
    if (Text* t = textComponent.get()) {
        if (contentType == ContentType::Password || contentType == ContentType::Pin)
            t->text = std::string(codePointCount(text_), '*');
        else
            t->text = text_;
        t->supportRichText = false;
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

void InputField::lateUpdate() {
    Selectable::lateUpdate();
    Text* t = textComponent.get();
    if (!t) return;
    bool on = focused_;
    if (on && caretBlinkRate > 0) {
        // Counts blinks since focus, with the caret shown in the first half of each. At a rate of
        // 2 it is on for 0.25 seconds and off for 0.25; a rate of 0 or less keeps it steady.
        float phase = (Time::unscaledTime() - focusTime_) * caretBlinkRate;
        on = phase - std::floor(phase) < 0.5f;
    }
    t->setCaret(on, caretColor);
}

// Disabling (or tearing the scene down) drops the focus without onEndEdit: its listeners may be gone.
void InputField::onDisable() {
    Selectable::onDisable();
    if (Text* t = textComponent.get()) t->setCaret(false);
    focused_ = false;
}

void registerInputFieldTypes() {
    auto input = registerType<InputField>("InputField")
                     .base<Selectable>()
                     .field("textComponent", &InputField::textComponent)
                     .field("placeholder", &InputField::placeholder)
                     .field("characterLimit", &InputField::characterLimit)
                     .enumField("contentType", &InputField::contentType,
                                {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric",
                                 "Name", "EmailAddress", "Password", "Pin", "Custom"})
                     .field("readOnly", &InputField::readOnly)
                     .field("caretColor", &InputField::caretColor)
                     .field("caretBlinkRate", &InputField::caretBlinkRate)
                     .field("onValueChanged", &InputField::onValueChanged)
                     .field("onEndEdit", &InputField::onEndEdit);
    // Setting the text through its registered field raises no onValueChanged, but it is still
    // filtered by the contentType and characterLimit in force at that moment.
    accessorField<InputField, std::string>(input, "text", [](const InputField& f) { return f.text(); },
                                           [](InputField& f, const std::string& v) { f.setTextWithoutNotify(v); });
}

}  // namespace engine
