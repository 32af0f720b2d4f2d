#pragma once
// The scenes the program can open, registered one line per game or demo.
#include <string>
#include <vector>

namespace engine {

struct SceneEntry {
    std::string family;  // "runners", "stacking", "shooting", "growth", "demos", "tests"
    std::string name;    // short name used on the command line ("kelvorrun")
    std::string path;    // scene resource path ("kelvorrun/scene")
    std::string title;   // one line for `minigames list`
};

void registerScene(SceneEntry entry);
const std::vector<SceneEntry>& registeredScenes();
// Entry by short name or by scene path; nullptr when unknown.
const SceneEntry* findScene(const std::string& nameOrPath);

}  // namespace engine
