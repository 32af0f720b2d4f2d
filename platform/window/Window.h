#pragma once
// The desktop window (SDL2) with its OpenGL context. The mouse is the finger: presses, moves, releases,
// the wheel, keys and typed text become engine input events; Escape or closing the window quits;
// resizing sets the screen size.
#include <memory>
#include <string>

namespace engine {

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a resizable window of `width` x `height` pixels with an OpenGL 3.3 core (or ES 3) context,
    // current on this thread. False (and the reason in `error`) when it cannot.
    bool open(int width, int height, const std::string& title, std::string* error = nullptr);
    void setTitle(const std::string& title);
    // Handles pending window events; false once the window should close.
    bool pollEvents();
    // Shows the frame just drawn.
    void swap();
    // Waits until `seconds` have passed since the last call (frame pacing); returns the real time that passed.
    float waitFrame(float seconds);
    // Drawable size in pixels.
    int width() const;
    int height() const;
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
