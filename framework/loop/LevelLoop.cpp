/*
 * Holds the parts of the level loop that do not depend on the controller's type, so the template
 * in the header can call them without including the settings panel, input field or analytics
 * classes. The helpers that take a pointer to a label, input box or panel accept null and then do
 * nothing or return empty text.
 */
#include "framework/loop/LevelLoop.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "framework/ui/SetButtons.h"
#include "platform/services/Analytics.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace loop {

std::string levelLabelText(int level) { return "Level " + std::to_string(static_cast<long long>(level) + 1); }

// A counter of 2 skips two calls: it drops to 1, then to 0, and the third call returns false.
bool consumeSkip(int& counter) { return --counter >= 0; }

bool buyUpgrade(const char* key, int price, int maxLevel) {
    if (!key || !GlobalData::addValueSafe(kCoinsKey, -price)) return false;
    GlobalData::setInt(key, std::clamp(GlobalData::intByKey(key, 0), 0, maxLevel) + 1);
    return true;
}

std::string levelResource(std::string_view folder, int level, int count) {
    if (count < 1) count = 1;
    int n = level % count;
    // The C++ remainder keeps the sign of the level: level -1 with count 5 gives -1, lifted here
    // to 4.
    if (n < 0) n += count;
    return std::string(folder) + "/prefabs/level_" + std::to_string(n);
}

bool parseLevel(std::string_view t, int& out) {
    std::size_t i = 0, n = t.size();
    while (i < n && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(t[n - 1]))) --n;
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i >= n) return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // One past INT_MAX may pass here because INT_MIN has that magnitude; the range check after
        // the sign is applied refuses it when positive. Stopping this early also keeps v from
        // overflowing on long input.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

void setLabel(engine::Text* label, const std::string& text) {
    if (label) label->text = text;
}

std::string inputText(engine::GameObject* edtbox) {
    if (!edtbox) return "";
    auto* field = edtbox->getComponent<engine::InputField>();
    return field ? field->text() : "";
}

SetButtons* findSettings(engine::GameObject& root, bool includeInactive) {
    return root.getComponentInChildren<SetButtons>(includeInactive);
}

void hookSettings(SetButtons* panel, std::function<void(const std::string&)> cb) {
    if (panel) panel->setCallback(std::move(cb));
}

void sendLevelStarted(const std::string& level) { engine::Analytics::levelStarted(level); }

void sendLevelFinished(bool won, float score, const std::string& level) {
    engine::Analytics::levelFinished(won, score, level, {});
}

}  // namespace loop
