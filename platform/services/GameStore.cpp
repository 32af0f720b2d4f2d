/*
 * Turns a scene name or path into a file name that is the same for each spelling of a registered
 * game, and opens the process store on it.
 */
#include "platform/services/GameStore.h"

#include <string>

#include "platform/core/SceneRegistry.h"
#include "platform/services/PreferenceStore.h"

namespace engine {

std::filesystem::path gameStoreFile(std::string_view sceneNameOrPath) {
    std::string key(sceneNameOrPath);
    if (const SceneEntry* e = findScene(key)) {
        key = e->name;
    } else if (auto slash = key.find('/'); slash != std::string::npos) {
        key = key.substr(0, slash);  // an unregistered scene path: its folder names the game
    }
    // Replaces byte by byte, capitals included: "My Game" becomes "_y__ame".
    for (char& c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) c = '_';
    }
    // Reached for an empty name or an unregistered path that starts with a slash.
    if (key.empty()) key = "preferences";
    return PreferenceStore::dataDir() / (key + ".sqlite");
}

void openGameStore(std::string_view sceneNameOrPath) { PreferenceStore::open(gameStoreFile(sceneNameOrPath)); }

}  // namespace engine
