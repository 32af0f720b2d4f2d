#pragma once
// One pointer (the mouse or the finger) and the keyboard, sampled once per frame.
// Sources (the window, a test script) queue events; the engine turns them into this frame's state.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

enum class KeyCode {
    None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, Return, Escape, Backspace, Tab, LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftControl, RightControl, LeftShift, RightShift, LeftAlt, RightAlt, Count
};

// Key by name ("a", "space", "escape", "left", "leftcontrol"...); KeyCode::None when unknown.
KeyCode keyFromName(std::string_view name);
std::string keyName(KeyCode k);

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, Wheel, KeyDown, KeyUp, Text };
    Type type = Type::PointerMove;
    Vector2 position{0};  // screen pixels, origin bottom-left
    int button = 0;       // 0 left, 1 right, 2 middle
    float wheel = 0;
    KeyCode key = KeyCode::None;
    std::string text;
};

class Input {
public:
    static bool getMouseButtonDown(int button);
    static bool getMouseButton(int button);
    static bool getMouseButtonUp(int button);
    // Pointer position in screen pixels (z = 0).
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    // "Mouse X", "Mouse Y" (pointer movement this frame, in pixels scaled by 0.1),
    // "Mouse ScrollWheel", "Horizontal", "Vertical" (arrow keys, -1..1).
    static float getAxis(std::string_view name);
    static bool getKey(KeyCode k);
    static bool getKeyDown(KeyCode k);
    static bool getKeyUp(KeyCode k);
    // Text typed this frame.
    static const std::string& inputString();
    // 1 while the pointer is held, else 0.
    static int touchCount();

    // Sources push events; the engine applies them at the start of each frame.
    static void push(const InputEvent& e);
    static void beginFrame();
    static void reset();
};

}  // namespace engine
