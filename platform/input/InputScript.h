#pragma once
// Scripted input for `minigames run --input FILE` and for tests: a text file with one event per line.
//
//   # a comment (blank lines are ignored too)
//   <frame> down <x> <y> [left|right|middle]   press a pointer button (left when not named)
//   <frame> move <x> <y>                       move the pointer
//   <frame> up [<x> <y>] [left|right|middle]   release (at the last pointer position without x y)
//   <frame> wheel <dy>                         turn the wheel (positive: away from the player)
//   <frame> key <name>                         press a key ("space", "a", "return", "left", ...)
//   <frame> keyup <name>                       release a key
//   <frame> text <characters>                  type text: the rest of the line after one space;
//                                              \n, \t, \s (space) and \\ are escapes
//
// Frames count from 1: the events of frame N go into the input before the N-th Engine::step. Lines must
// come in frame order (equal frames keep their order). Coordinates are screen pixels with the origin at
// the bottom-left, or percentages of the screen width and height with a '%' suffix ("50% 25%"), resolved
// with the screen size when the frame plays. Errors name the line and what was expected.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/Input.h"

namespace engine {

// A script that cannot be used: the file, the line and what was expected.
class InputScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A coordinate as written: pixels, or a fraction of the screen size.
struct ScriptCoord {
    float value = 0;
    bool fraction = false;
    float resolve(int screenSize) const { return fraction ? value * static_cast<float>(screenSize) : value; }
};

// One line of a script.
struct ScriptEvent {
    long frame = 1;
    int line = 0;
    InputEvent::Type type = InputEvent::Type::PointerMove;
    bool hasPosition = false;
    ScriptCoord x, y;
    int button = 0;
    float wheel = 0;
    KeyCode key = KeyCode::None;
    std::string text;
};

// A parsed script: its events in frame order.
class InputScript {
public:
    // Throws InputScriptError ("<file>:<line>: expected ..., got ...").
    static InputScript parse(std::string_view text, const std::string& file = "input");
    // Refuses a directory, a device and a file larger than maxFileSize.
    static InputScript load(const std::filesystem::path& path);
    static constexpr std::size_t maxFileSize = 4 * 1024 * 1024;

    const std::vector<ScriptEvent>& events() const { return events_; }
    // The frame of the last event (0 for an empty script).
    long lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<ScriptEvent> events_;
};

// Plays a script into engine::Input: call beforeStep() right before each Engine::step.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(InputScript script);
    // Pushes the events of the next frame (1, 2, ...) and counts it.
    void beforeStep();
    // Pushes the events of `frame` (and of any earlier frame not yet played).
    void pushFrame(long frame);
    long nextFrame() const { return nextFrame_; }
    bool finished() const { return index_ >= script_.events().size(); }

private:
    InputScript script_;
    std::size_t index_ = 0;
    long nextFrame_ = 1;
    Vector2 pointer_{0};
    bool hasPointer_ = false;
};

}  // namespace engine
