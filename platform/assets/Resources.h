#pragma once
// Resources by path: lower-case, slash-separated, relative to the assets folder, without extension
// ("kelvorrun/prefabs/level_0" is assets/kelvorrun/prefabs/level_0.json). Templates are parsed once
// and cached; a missing resource is none plus a log line, a malformed one a logged error naming the file.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/AssetError.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"

namespace engine {

class Scene;

class Resources {
public:
    // Assets folder: the MINIGAMES_ASSETS environment variable, else the folder the build was made from.
    static const std::filesystem::path& root();
    static void setRoot(const std::filesystem::path& dir);

    // True for a safe resource path: non-empty, [a-z0-9_-] segments separated by '/', no "." or "..".
    static bool validPath(std::string_view path);
    // File for a resource path with extension `ext` (".json", ".wav"...); none when invalid or missing.
    static std::optional<std::filesystem::path> file(std::string_view path, std::string_view ext);
    static std::optional<std::string> readText(std::string_view path, std::string_view ext);
    static std::optional<std::vector<unsigned char>> readBytes(std::string_view path, std::string_view ext = "");

    // The cached prototype of a template, parsed on first use; nullptr when missing or malformed (logged).
    static GameObject* loadTemplate(std::string_view path);
    static bool templateExists(std::string_view path);
    static int templateParseCount() { return s_parseCount; }
    // Drops every cached template and resource (tests).
    static void clearCache();
    // Before loading `scenePath`: drops the cached templates and resources of other scenes' folders (a
    // first path segment that holds a scene file of its own); shared folders and this scene's stay.
    static void dropOtherScenes(std::string_view scenePath);

    // Typed resource cache: the loader runs once per path; a null result is cached too.
    template <class T>
    static std::shared_ptr<T> cached(std::string_view path, const std::function<std::shared_ptr<T>()>& loader) {
        auto key = std::make_pair(std::type_index(typeid(T)), std::string(path));
        auto it = cache().find(key);
        if (it != cache().end()) return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> r = loader();
        cache()[key] = r;
        return r;
    }

    // A JSON resource ("<path>.json") parsed once by `parse(text, file)`; a missing file is none plus a
    // warning naming `what`, a malformed one (AssetError) none plus the error.
    template <class T, class Parse>
    static std::shared_ptr<T> cachedJson(const std::string& path, const char* what, Parse parse) {
        return cached<T>(path, [&]() -> std::shared_ptr<T> {
            auto text = readText(path, ".json");
            if (!text) {
                Log::warning(std::string(what) + " not found: " + path);
                return nullptr;
            }
            try {
                return parse(*text, "assets/" + path + ".json");
            } catch (const AssetError& e) {
                Log::error(e.what());
                return nullptr;
            }
        });
    }
    // Last segment of a resource path ("materials/colors/3" -> "3").
    static std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

private:
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& cache();
    static inline int s_parseCount = 0;
};

// Copies an object or template prototype into the running scene (awake/onEnable run at once when active).
GameObject* instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Instantiates a template by resource path; nullptr (and a log line) when it cannot be loaded.
GameObject* instantiate(std::string_view templatePath, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T>
    requires std::is_base_of_v<Component, T>
T* instantiate(const T& component, Transform* parent = nullptr, bool worldPositionStays = false) {
    GameObject* g = instantiate(component.gameObject(), parent, worldPositionStays);
    return g ? g->template getComponent<T>() : nullptr;
}

}  // namespace engine
