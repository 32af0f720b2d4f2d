#pragma once
// Reads scene and template files (JSON) into objects; see docs/scene-format.md.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"

namespace engine {

class Engine;

// Most objects one scene or template file may build, counting the objects of the templates it holds.
constexpr int kMaxObjectsPerLoad = 100000;

// Builds the objects of a scene file into `scene`; throws AssetError on bad input.
void loadSceneInto(Scene& scene, std::string_view resourcePath);
// Parses scene JSON text (already read) into `scene`; `file` names it in errors.
void loadSceneText(Scene& scene, const std::string& text, const std::string& file);
// Builds a template file's root into `scene` (not yet activated when the scene is building).
GameObject* loadTemplateInto(Scene& scene, const std::string& text, const std::string& file);

// Loads a scene by resource path and makes it the engine's running scene.
// Returns false and fills `error` when it cannot be loaded.
bool loadScene(Engine& engine, std::string_view resourcePath, std::string* error = nullptr);

// Reads assets/project.json into ProjectSettings::current(); a missing file keeps the defaults.
bool loadProjectSettings(std::string* error = nullptr);

}  // namespace engine
