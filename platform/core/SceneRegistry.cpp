/*
 * Keeps one process-wide scene list that registration fills and lookups scan in order.
 */
#include "platform/core/SceneRegistry.h"

namespace engine {

static std::vector<SceneEntry>& entries() {
    // Built on first use, so static initializers elsewhere can register in any order.
    static std::vector<SceneEntry> e;
    return e;
}

void registerScene(SceneEntry entry) {
    for (auto& e : entries())
        if (e.name == entry.name) {
            e = std::move(entry);
            return;
        }
    // Growth may reallocate, invalidating pointers findScene returned earlier.
    entries().push_back(std::move(entry));
}

const std::vector<SceneEntry>& registeredScenes() { return entries(); }

const SceneEntry* findScene(const std::string& nameOrPath) {
    // An earlier entry's path beats a later entry's name.
    for (auto& e : entries())
        if (e.name == nameOrPath || e.path == nameOrPath) return &e;
    return nullptr;
}

}  // namespace engine
