/*
 * Turns a RunOptions into one run of a scene and an exit code. Settings, the random seed and the
 * optional input script come first, then a GL backend if a window or a screenshot is wanted, and
 * last the engine and its scene. From there control goes either to the window loop in play or to a
 * plain loop of fixed steps, and both save screenshots through saveScreenshot. The locals of
 * runScene depend on their order of declaration, because they are torn down in reverse.
 */
#include "app/Run.h"

#include <optional>

#include "platform/input/InputScript.h"

#include <cstdio>

#include "platform/assets/SceneLoader.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/GameStore.h"
#include "platform/services/PreferenceStore.h"
#include "platform/window/Window.h"

namespace {

// Puts the null backend back before the GL context that the real one used goes away.
struct BackendGuard {
    ~BackendGuard() { engine::Graphics::setBackend(nullptr); }
};

// Closes the sound device (opened only in the window) before the window shuts SDL down.
struct AudioGuard {
    // Stays false in headless runs and when the device fails to open, so the destructor then
    // closes nothing.
    bool open = false;
    ~AudioGuard() {
        if (open) engine::Audio::closeDevice();
    }
};

bool saveScreenshot(const std::string& file) {
    auto pixels = engine::Graphics::backend().capture();
    if (!pixels || !pixels->savePng(file)) {
        std::fprintf(stderr, "minigames: cannot write the screenshot %s\n", file.c_str());
        return false;
    }
    std::printf("screenshot %s (%dx%d)\n", file.c_str(), pixels->width(), pixels->height());
    return true;
}

// The window loop: one frame per pass at the target frame rate (60 when the game sets none), until the
// window closes or `frames` frames have run (0: no limit).
int play(engine::Engine& eng, engine::Window& window, const RunOptions& opt, engine::InputScriptPlayer* script) {
    int frame = 0;
    // The first step has no measured frame time yet, so it takes 1/60 s.
    float dt = 1.0f / 60.0f;
    while (window.pollEvents()) {
        // Looked up on every pass, so whichever scene the engine holds now has a render system
        // before it is stepped.
        if (!eng.scene().findSystem<engine::RenderSystem>()) eng.scene().system<engine::RenderSystem>();
        if (script) script->beforeStep();
        eng.step(dt);
        ++frame;
        // With frames = 3 this turns true on the third pass; with 0 it stays false and only
        // closing the window ends the loop.
        const bool last = opt.frames > 0 && frame >= opt.frames;
        // Captured after the step has drawn and before the swap, since OpenGL leaves the back
        // buffer undefined after swapping.
        if (last && !opt.screenshot.empty() && !saveScreenshot(opt.screenshot)) return 1;
        window.swap();
        if (last) break;
        int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
        // The time returned by the wait becomes the next step's dt. The rate is read anew on each
        // pass, so a change made by the game counts from the next wait: 30 asks for 1/30 s.
        dt = window.waitFrame(1.0f / static_cast<float>(fps));
    }
    std::printf("played %d frames of %s\n", frame, eng.scene().name().c_str());
    return 0;
}

}  // namespace

int runScene(const RunOptions& opt) {
    const engine::SceneEntry* entry = engine::findScene(opt.scene);
    // A name missing from the registry is taken as a resource path, so unregistered scenes can be
    // run too.
    std::string path = entry ? entry->path : opt.scene;
    if (!opt.dataDir.empty()) engine::PreferenceStore::setDataDir(opt.dataDir);
    engine::openGameStore(entry ? entry->name : path);
    // Seeded before the scene loads, so random draws made while loading already follow the seed.
    engine::Random::initState(opt.seed);
    engine::Screen::setSize(opt.width, opt.height);
    std::string err;
    if (!engine::loadProjectSettings(&err)) {
        std::fprintf(stderr, "minigames: %s\n", err.c_str());
        return 1;
    }
    engine::Log::setEcho(true);
    std::optional<engine::InputScriptPlayer> script;
    if (!opt.inputFile.empty()) {
        try {
            // Load errors arrive as exceptions here, unlike the err string used elsewhere, and are
            // turned into the same message and exit code.
            script.emplace(engine::InputScript::load(opt.inputFile));
        } catch (const engine::InputScriptError& e) {
            std::fprintf(stderr, "minigames: %s\n", e.what());
            return 1;
        }
    }

    // The drawing context comes first so that it outlives the engine's scene.
    std::unique_ptr<engine::OffscreenContext> offscreen;
    engine::Window window;
    // Destruction runs backwards from here: the engine, the sound device, the backend, then the
    // window and the offscreen context. Moving one of these declarations changes which of them is
    // still alive when another shuts down.
    BackendGuard guard;
    AudioGuard audio;
    if (opt.window) {
        std::string title = "minigames - " + (entry && !entry->title.empty() ? entry->title : path);
        if (!window.open(opt.width, opt.height, title, &err)) {
            std::fprintf(stderr, "minigames: %s\n", err.c_str());
            return 1;
        }
        auto gl = engine::GlBackend::create(engine::GlBackend::Target::Window, &err);
        if (!gl) {
            std::fprintf(stderr, "minigames: %s\n", err.c_str());
            return 1;
        }
        engine::Graphics::setBackend(std::move(gl));
        // A device that does not open is no failure: the game is played on without it.
        audio.open = engine::Audio::openDevice();
    } else if (!opt.screenshot.empty()) {
        offscreen = engine::OffscreenContext::create(&err);
        std::unique_ptr<engine::GlBackend> gl;
        // Tried only with a context in hand, so the one null check below covers both failures and
        // err holds the message of the step that failed.
        if (offscreen) gl = engine::GlBackend::create(engine::GlBackend::Target::Offscreen, &err);
        if (!gl) {
            std::fprintf(stderr, "minigames: cannot render a screenshot: %s\n", err.c_str());
            return 1;
        }
        engine::Graphics::setBackend(std::move(gl));
    }

    engine::Engine eng;
    if (!engine::loadScene(eng, path, &err)) {
        std::fprintf(stderr, "minigames: cannot load scene %s: %s\n", path.c_str(), err.c_str());
        return 1;
    }
    if (opt.window) {
        eng.setRenderEnabled(true);
        return play(eng, window, opt, script ? &*script : nullptr);
    }
    for (int i = 0; i < opt.frames; ++i) {
        // Only the last frame is drawn, when a screenshot is asked for.
        if (!opt.screenshot.empty() && i == opt.frames - 1) {
            eng.scene().system<engine::RenderSystem>();
            eng.setRenderEnabled(true);
        }
        if (script) script->beforeStep();
        eng.step(1.0f / 60.0f);
    }
    std::printf("ran %d frames of %s\n", opt.frames, path.c_str());
    if (!opt.screenshot.empty()) {
        // With zero frames the loop above never ran, so the loaded scene is drawn once directly to
        // give the capture a picture.
        if (opt.frames == 0) eng.scene().system<engine::RenderSystem>().render();
        if (!saveScreenshot(opt.screenshot)) return 1;
    }
    return 0;
}
