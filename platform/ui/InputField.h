#pragma once
// A one-line text box: a click gives it the keyboard focus; typed text (filtered by the content type and
// the character limit) goes in, Backspace removes the last character, Return or a press elsewhere ends
// the edit. Its text shows in `textComponent`; `placeholder` shows while it is empty.
#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"

namespace engine {

class Text;

// A one-line text box with the keyboard focus on a click.
class InputField : public Selectable {
public:
    enum class ContentType {
        Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin, Custom
    };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit = 0;  // 0: no limit
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    float caretBlinkRate = 0.85f;  // blinks per second; 0: steady
    BoundEvent onValueChanged;     // argument: the text
    BoundEvent onEndEdit;          // argument: the text

    const std::string& text() const { return text_; }
    // Sets the text, filtered like typed text; fires onValueChanged when it changes.
    void setText(std::string_view t);
    void setTextWithoutNotify(std::string_view t);
    bool isFocused() const { return focused_; }
    void activateInputField();
    // Ends the edit (fires onEndEdit) when it had the focus.
    void deactivateInputField();
    // Whether `ch` may be added after `current` under the content type.
    static bool accepts(ContentType type, const std::string& current, char32_t ch);

    unsigned handledEvents() const override { return Selectable::handledEvents() | PointerEvents::Click; }
    void onPointerClick(PointerEventData& e) override;
    bool wantsSelection() const override { return isInteractable(); }
    void onDeselect() override;
    void onUpdateSelected() override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;

private:
    std::string filtered(std::string_view t) const;
    void refresh();
    std::string text_;
    bool focused_ = false;
    float focusTime_ = 0;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerInputFieldTypes();

}  // namespace engine
