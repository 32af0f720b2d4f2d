/*
 * Opens an SDL window with an OpenGL context, translates SDL events into engine input events, and
 * paces the frames. open has to succeed first; after that pollEvents, swap and waitFrame serve the
 * frame loop. The SDL handles and the time of the last frame live in Impl, while the drawable size
 * is pushed to Screen, from which width and height read it back. Pointer positions are converted
 * to that same pixel space.
 */
#include "platform/window/Window.h"

#include <SDL.h>

#include "platform/core/Screen.h"
#include "platform/input/Input.h"

namespace engine {

namespace {

// Letters and digits are mapped by offset, so KeyCode must keep A to Z and Alpha0 to Alpha9
// consecutive: SDLK_c is 2 past SDLK_a and gives A + 2. Unlisted keys become None, which
// pollEvents drops.
KeyCode mapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        default: return KeyCode::None;
    }
}

// SDL numbers the middle button before the right one, so a plain subtraction would swap them.
// Other buttons give -1, which pollEvents ignores.
int mouseButton(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Set once the video subsystem has started, so the destructor shuts down only what was
    // started.
    bool sdlStarted = false;
    // Performance counter value at the end of the last frame; open starts it and waitFrame
    // advances it.
    Uint64 lastTick = 0;

    // Window coordinates (top-left origin, window points) to screen pixels (bottom-left origin).
    Vector2 toScreen(int x, int y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f, sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
        // On a high-DPI display with an 800x600 window and a 1600x1200 drawable, the point (10, 0)
        // becomes (20, 1199): the top row maps to the highest pixel row.
        return {x * sx, (dh - 1) - y * sy};
    }
    // Uses drawable pixels rather than window points, to agree with toScreen.
    void updateScreenSize() const {
        int dw = 1, dh = 1;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        Screen::setSize(dw, dh);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

// Teardown runs in reverse order of creation: the context needs its window, and the window needs
// the video subsystem. The checks also cover an open that failed partway or was never called.
Window::~Window() {
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::open(int width, int height, const std::string& title, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    impl_->sdlStarted = true;
    struct Attempt {
        int profile, major, minor;
    };
    // Desktop OpenGL 3.3 core is tried first, then OpenGL ES 3.0 where that is not available.
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    std::string lastError;
    for (const Attempt& a : attempts) {
        // SDL applies these attributes when it creates the window and context, so they are set
        // beforehand and each attempt creates a new window.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!impl_->window) {
            lastError = SDL_GetError();
            continue;
        }
        impl_->context = SDL_GL_CreateContext(impl_->window);
        if (impl_->context) break;
        // The error text is saved before the window is destroyed, as later SDL calls may replace
        // it. Clearing the pointer keeps isOpen false and prevents a second destroy.
        lastError = SDL_GetError();
        SDL_DestroyWindow(impl_->window);
        impl_->window = nullptr;
    }
    if (!impl_->context) {
        if (error) *error = "cannot open an OpenGL window: " + lastError;
        return false;
    }
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    // Swaps do not wait for the display; waitFrame does the pacing.
    SDL_GL_SetSwapInterval(0);
    // SDL sends SDL_TEXTINPUT events only while text input is active.
    SDL_StartTextInput();
    impl_->updateScreenSize();
    // Starts the clock here so that the first frame's time does not include opening the window.
    impl_->lastTick = SDL_GetPerformanceCounter();
    return true;
}

void Window::setTitle(const std::string& title) {
    if (impl_->window) SDL_SetWindowTitle(impl_->window, title.c_str());
}

bool Window::isOpen() const { return impl_->window != nullptr; }

// These are drawable pixels, which can differ from the size passed to open.
int Window::width() const { return Screen::width(); }
int Window::height() const { return Screen::height(); }

// Returns false when this call saw a quit, a window close or an Escape press. The rest of the
// queue is still drained, and the result is not remembered for the next call.
bool Window::pollEvents() {
    bool keepOpen = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        InputEvent ev;
        switch (e.type) {
            case SDL_QUIT: keepOpen = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    impl_->updateScreenSize();
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    keepOpen = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ev.button = mouseButton(e.button.button);
                if (ev.button < 0) break;
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
                ev.position = impl_->toScreen(e.button.x, e.button.y);
                Input::push(ev);
                break;
            case SDL_MOUSEMOTION:
                ev.type = InputEvent::Type::PointerMove;
                ev.position = impl_->toScreen(e.motion.x, e.motion.y);
                Input::push(ev);
                break;
            case SDL_MOUSEWHEEL:
                ev.type = InputEvent::Type::Wheel;
                // With flipped scrolling SDL reports the opposite sign; negating it gives one
                // convention, so a flipped -1 becomes 1.
                ev.wheel = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
                Input::push(ev);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The press closes the window and is not forwarded; the release still goes on as a
                // KeyUp.
                if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
                    keepOpen = false;
                    break;
                }
                // A held key gives one KeyDown. Repeated characters still arrive as text events.
                if (e.key.repeat) break;
                ev.key = mapKey(e.key.keysym.sym);
                if (ev.key == KeyCode::None) break;
                ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                Input::push(ev);
                break;
            case SDL_TEXTINPUT:
                ev.type = InputEvent::Type::Text;
                ev.text = e.text.text;
                Input::push(ev);
                break;
            default: break;
        }
    }
    return keepOpen;
}

void Window::swap() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

// Waits until `seconds` have passed since the last frame and returns the measured time, which is
// longer if the frame overran.
float Window::waitFrame(float seconds) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto elapsed = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - impl_->lastTick) / freq; };
    double left = seconds - elapsed();
    // SDL_Delay may oversleep, so about the last millisecond is spent in the loop below. With
    // 0.0105 s left it sleeps 9 ms. The 0.002 threshold also keeps the unsigned cast from getting
    // a negative number.
    if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    while (elapsed() < seconds) {
    }
    // One reading serves both dt and the new lastTick, so no time is lost between frames.
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(static_cast<double>(now - impl_->lastTick) / freq);
    impl_->lastTick = now;
    return dt;
}

}  // namespace engine
