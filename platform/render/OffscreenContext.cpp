/*
 * Creates an OpenGL context through EGL without a window or any surface, so drawing has to go to
 * framebuffer objects. Creation checks for the needed extensions, initialises the display, tries
 * desktop OpenGL and then OpenGL ES, and leaves the new context current on the calling thread.
 * Failures return null with a text that includes the EGL error code. The object owns the context,
 * while the display outlives it.
 */
#include "platform/render/OffscreenContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <vector>

namespace engine {

struct OffscreenContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// eglGetError reports on the thread's latest EGL call and resets the code, so this must run before
// any further EGL call. After a mere extension check the code may be 0x3000, which means success.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + " (EGL error 0x" + [] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(eglGetError()));
        return std::string(buf);
    }() + ")";
    return false;
}

// Tries one client API: desktop OpenGL 3.3 core, or OpenGL ES 3.
EGLContext makeContext(EGLDisplay d, bool desktop) {
    // The bound API is per-thread state that eglCreateContext reads, so it has to be set first.
    if (!eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API)) return EGL_NO_CONTEXT;
    const EGLint renderable = desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT;
    const EGLint attribs[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                              EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, attribs, &config, 1, &count) || count < 1) {
        // Surfaceless displays may offer configs without any surface type.
        const EGLint loose[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
        if (!eglChooseConfig(d, loose, &config, 1, &count) || count < 1) config = nullptr;
    }
    std::vector<EGLint> ctx;
    if (desktop)
        ctx = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    else
        ctx = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    // Without a matching config, a context can still be made if the display supports contexts that
    // have none.
    if (!config && !epoxy_has_egl_extension(d, "EGL_KHR_no_config_context")) return EGL_NO_CONTEXT;
    return eglCreateContext(d, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, ctx.data());
}

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error) {
    // Passing no display asks for the client extensions, which can be read before a display
    // exists.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        fail(error, "EGL has no surfaceless platform");
        return nullptr;
    }
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) {
        fail(error, "no surfaceless EGL display");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
        fail(error, "cannot initialise EGL");
        return nullptr;
    }
    // Display extensions can be queried only once the display is initialised.
    if (!epoxy_has_egl_extension(d, "EGL_KHR_surfaceless_context")) {
        fail(error, "EGL cannot make a context current without a surface");
        return nullptr;
    }
    EGLContext c = makeContext(d, true);
    if (c == EGL_NO_CONTEXT) c = makeContext(d, false);
    if (c == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c)) {
        // The error is recorded before the context is destroyed, as that call would replace the
        // EGL error code.
        fail(error, "cannot create an OpenGL 3.3 or OpenGL ES 3 context");
        if (c != EGL_NO_CONTEXT) eglDestroyContext(d, c);
        return nullptr;
    }
    auto out = std::unique_ptr<OffscreenContext>(new OffscreenContext());
    out->impl_ = std::make_unique<Impl>();
    out->impl_->display = d;
    out->impl_->context = c;
    // glGetString needs a current context, which the successful eglMakeCurrent above provides; a
    // null result is shown as "?".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    out->description_ = std::string(version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";
    return out;
}

// Needed before GL calls on another thread or after another context was current. EGL allows a
// context to be current on only one thread at a time.
void OffscreenContext::makeCurrent() { eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context); }

OffscreenContext::~OffscreenContext() {
    if (!impl_) return;
    // Released first because EGL puts off destroying a context while it is current. This clears
    // whichever context the calling thread has current.
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->context);
    // The display stays initialised for the rest of the process: terminating it unloads the driver
    // and drops what it still holds, and the next context would load it all again.
}

}  // namespace engine
