/*
 * Queued events become per-frame answers here. push only appends; beginFrame clears the edges,
 * wheel and text of the frame before, then replays the queue in order onto the one shared State
 * that the getters read. Answers therefore stay the same between two beginFrame calls, unless
 * reset comes in between. A name table beside it turns key codes into text and back.
 */
#include "platform/input/Input.h"

#include <array>
#include <cctype>

namespace engine {

namespace {
// held and keyHeld carry over from frame to frame; the down and up arrays are edges that last one
// frame.
struct State {
    std::vector<InputEvent> queue;
    std::array<bool, 3> held{}, down{}, up{};
    std::array<bool, static_cast<int>(KeyCode::Count)> keyHeld{}, keyDown{}, keyUp{};
    Vector2 position{0}, lastPosition{0}, delta{0};
    Vector2 wheel{0};
    std::string text;
};
State& st() {
    static State s;
    return s;
}

// Indexed by KeyCode, so the order must follow the enum. The assert below checks the count but not
// the order: two swapped names would still compile.
const char* kKeyNames[] = {"none", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                           "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4",
                           "5", "6", "7", "8", "9", "space", "return", "escape", "backspace", "tab", "left",
                           "right", "up", "down", "leftcontrol", "rightcontrol", "leftshift", "rightshift",
                           "leftalt", "rightalt"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<int>(KeyCode::Count));
}  // namespace

KeyCode keyFromName(std::string_view name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "enter") n = "return";
    if (n == "esc") n = "escape";
    // Starts at 1, so "none" is not matched and ends in the same result as an unknown name.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i)
        if (n == kKeyNames[i]) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

std::string keyName(KeyCode k) {
    int i = static_cast<int>(k);
    return (i >= 0 && i < static_cast<int>(KeyCode::Count)) ? kKeyNames[i] : "none";
}

static bool validButton(int b) { return b >= 0 && b < 3; }
// Leaves out None and Count. The getters and beginFrame test this before indexing, since Count is
// one past the end of the key arrays.
static bool validKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }

bool Input::getMouseButtonDown(int b) { return validButton(b) && st().down[b]; }
bool Input::getMouseButton(int b) { return validButton(b) && st().held[b]; }
bool Input::getMouseButtonUp(int b) { return validButton(b) && st().up[b]; }
Vector3 Input::mousePosition() { return {st().position.x, st().position.y, 0}; }
Vector2 Input::mouseScrollDelta() { return st().wheel; }
bool Input::getKey(KeyCode k) { return validKey(k) && st().keyHeld[static_cast<int>(k)]; }
bool Input::getKeyDown(KeyCode k) { return validKey(k) && st().keyDown[static_cast<int>(k)]; }
bool Input::getKeyUp(KeyCode k) { return validKey(k) && st().keyUp[static_cast<int>(k)]; }
const std::string& Input::inputString() { return st().text; }
// down[0] is tested too, so a press and release inside one frame still counts as a touch for that
// frame.
int Input::touchCount() { return st().held[0] || st().down[0] ? 1 : 0; }

float Input::getAxis(std::string_view name) {
    auto& s = st();
    if (name == "Mouse X") return s.delta.x * 0.1f;
    if (name == "Mouse Y") return s.delta.y * 0.1f;
    if (name == "Mouse ScrollWheel") return s.wheel.y * 0.1f;
    // Opposite keys cancel: left and right together give 1 - 1 = 0.
    if (name == "Horizontal")
        return (getKey(KeyCode::RightArrow) || getKey(KeyCode::D) ? 1.0f : 0.0f) -
               (getKey(KeyCode::LeftArrow) || getKey(KeyCode::A) ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (getKey(KeyCode::UpArrow) || getKey(KeyCode::W) ? 1.0f : 0.0f) -
               (getKey(KeyCode::DownArrow) || getKey(KeyCode::S) ? 1.0f : 0.0f);
    return 0;
}

void Input::push(const InputEvent& e) { st().queue.push_back(e); }

void Input::beginFrame() {
    auto& s = st();
    s.down.fill(false);
    s.up.fill(false);
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.wheel = Vector2(0);
    s.text.clear();
    // Taken before the events are applied, so delta is the net movement: x going 10, 14, 12 gives
    // 2.
    s.lastPosition = s.position;
    // The queue is taken out whole; the clear gives the moved-from vector a known empty state for
    // the next pushes.
    auto q = std::move(s.queue);
    s.queue.clear();
    for (auto& e : q) {
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                s.position = e.position;
                if (validButton(e.button)) {
                    // An edge is set only when the state changes, so a repeated press gives none.
                    // Press and release in one queue set both down and up and leave held false.
                    if (!s.held[e.button]) s.down[e.button] = true;
                    s.held[e.button] = true;
                }
                break;
            case InputEvent::Type::PointerUp:
                s.position = e.position;
                if (validButton(e.button)) {
                    if (s.held[e.button]) s.up[e.button] = true;
                    s.held[e.button] = false;
                }
                break;
            case InputEvent::Type::PointerMove: s.position = e.position; break;
            case InputEvent::Type::Wheel: s.wheel.y += e.wheel; break;
            case InputEvent::Type::KeyDown:
                if (validKey(e.key)) {
                    int k = static_cast<int>(e.key);
                    if (!s.keyHeld[k]) s.keyDown[k] = true;
                    s.keyHeld[k] = true;
                }
                break;
            case InputEvent::Type::KeyUp:
                if (validKey(e.key)) {
                    int k = static_cast<int>(e.key);
                    if (s.keyHeld[k]) s.keyUp[k] = true;
                    s.keyHeld[k] = false;
                }
                break;
            case InputEvent::Type::Text: s.text += e.text; break;
        }
    }
    s.delta = s.position - s.lastPosition;
}

// Also drops events still queued, held keys and the pointer position.
void Input::reset() { st() = State{}; }

}  // namespace engine
