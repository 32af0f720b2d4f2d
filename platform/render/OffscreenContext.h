#pragma once
// An OpenGL context with no window or display (EGL on Mesa's surfaceless platform), for rendering
// screenshots in headless runs. It is current on the creating thread while it lives.
#include <memory>
#include <string>

namespace engine {

class OffscreenContext {
public:
    // nullptr (and the reason in `error`) when no such context can be made here.
    static std::unique_ptr<OffscreenContext> create(std::string* error = nullptr);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;
    // "OpenGL 4.5 core (llvmpipe ...)" and the like.
    const std::string& description() const { return description_; }
    void makeCurrent();

private:
    OffscreenContext() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string description_;
};

}  // namespace engine
