#include "app/Run.h"

#include <cstdio>

#include "platform/assets/SceneLoader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/Screen.h"
#include "platform/services/PreferenceStore.h"

int runScene(const RunOptions& opt) {
    const engine::SceneEntry* entry = engine::findScene(opt.scene);
    std::string path = entry ? entry->path : opt.scene;
    if (!opt.dataDir.empty()) engine::PreferenceStore::setDataDir(opt.dataDir);
    engine::Random::initState(opt.seed);
    engine::Screen::setSize(opt.width, opt.height);
    std::string err;
    if (!engine::loadProjectSettings(&err)) {
        std::fprintf(stderr, "minigames: %s\n", err.c_str());
        return 1;
    }
    engine::Log::setEcho(true);
    engine::Engine eng;
    if (!engine::loadScene(eng, path, &err)) {
        std::fprintf(stderr, "minigames: cannot load scene %s: %s\n", path.c_str(), err.c_str());
        return 1;
    }
    if (opt.window) {
        std::fprintf(stderr, "minigames: no window support in this build\n");
        return 1;
    }
    for (int i = 0; i < opt.frames; ++i) eng.step(1.0f / 60.0f);
    std::printf("ran %d frames of %s\n", opt.frames, path.c_str());
    return 0;
}
