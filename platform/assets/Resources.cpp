/*
 * Finds files below one root folder, reads them, and keeps parsed templates as prototype objects
 * that instantiate() copies. A template request goes from loadTemplate() through readText() and
 * file(), where the path is checked, to loadTemplateInto(), which builds the prototype in a scene
 * of its own. Results stay in two static maps, one for templates and one for typed resources. A
 * failed template is stored as null, so it is neither read nor logged again while that entry
 * stays.
 */
#include "platform/assets/Resources.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/assets/SceneLoader.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#ifndef MINIGAMES_ASSET_DIR
#define MINIGAMES_ASSET_DIR "assets"
#endif

namespace engine {

namespace {
std::filesystem::path& rootPath() {
    static std::filesystem::path p = [] {
        // An empty variable counts as unset. The lambda runs once, on the first call, so a later
        // change of the environment has no effect and setRoot() is the way to move the folder.
        if (const char* env = std::getenv("MINIGAMES_ASSETS"); env && *env) return std::filesystem::path(env);
        return std::filesystem::path(MINIGAMES_ASSET_DIR);
    }();
    return p;
}

// Prototypes of parsed templates live in a scene that never runs.
Scene& store() {
    static Scene s("templates", false);
    return s;
}
// A null Ref marks a template that failed to load. std::less<> lets find() take a string_view
// without building a string.
std::map<std::string, Ref<GameObject>, std::less<>>& templates() {
    static std::map<std::string, Ref<GameObject>, std::less<>> t;
    return t;
}
}  // namespace

const std::filesystem::path& Resources::root() { return rootPath(); }
void Resources::setRoot(const std::filesystem::path& dir) {
    rootPath() = dir;
    // What is cached came from the old folder, so it must go together with it.
    clearCache();
}

bool Resources::validPath(std::string_view path) {
    if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/') return false;
    std::size_t segStart = 0;
    // The loop goes one step past the end so that the last segment passes the same check as those
    // closed by a slash. For "a//b" the slash at index 2 closes substr(2, 0), which is empty, and
    // the path is refused.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string_view seg = path.substr(segStart, i - segStart);
            if (seg.empty() || seg == "." || seg == "..") return false;
            segStart = i + 1;
            continue;
        }
        char c = path[i];
        // Upper case fails here; file() lowers its copy of the path before it asks. A dot is fine
        // inside a segment, as in "level.v2".
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::filesystem::path> Resources::file(std::string_view pathIn, std::string_view ext) {
    std::string path(pathIn);
    for (char& c : path)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!validPath(path)) return std::nullopt;
    std::filesystem::path p = root() / (path + std::string(ext));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    // A symbolic link may not lead outside the assets folder.
    auto real = std::filesystem::canonical(p, ec);
    if (ec) return std::nullopt;
    // Both sides are made canonical, so a root that is itself a link still compares equal. With
    // base /a/assets, a link to /a/other/x.json gives ../other/x.json, whose first element is
    // "..".
    auto base = std::filesystem::canonical(root(), ec);
    if (ec) return std::nullopt;
    auto rel = real.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") {
        Log::warning("resource " + path + " leads outside the assets folder; ignored");
        return std::nullopt;
    }
    return p;
}

std::optional<std::string> Resources::readText(std::string_view path, std::string_view ext) {
    auto f = file(path, ext);
    if (!f) return std::nullopt;
    std::ifstream in(*f, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::vector<unsigned char>> Resources::readBytes(std::string_view path, std::string_view ext) {
    auto f = file(path, ext);
    if (!f) return std::nullopt;
    std::ifstream in(*f, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Resources::templateExists(std::string_view path) { return file(path, ".json").has_value(); }

GameObject* Resources::loadTemplate(std::string_view path) {
    auto it = templates().find(path);
    if (it != templates().end()) return it->second.get();
    // Templates being parsed: one that holds itself, directly or through others, would recurse without end.
    static std::set<std::string, std::less<>> loading;
    // With a holding b and b holding a, the inner request for a gets null here, which fails b, and
    // the null for b then fails a.
    if (loading.count(path)) {
        Log::error("template contains itself: " + std::string(path));
        return nullptr;
    }
    GameObject* root = nullptr;
    auto text = readText(path, ".json");
    if (!text) {
        Log::warning("resource not found: " + std::string(path));
    } else {
        // Counts attempts, failed ones included; an answer from the map leaves it unchanged.
        ++s_parseCount;
        // Takes the path out of `loading` however the block is left, also by an exception that the
        // catch below does not handle. Nested loads insert their own paths meanwhile, which leaves
        // a std::set iterator valid.
        struct Mark {
            std::set<std::string, std::less<>>& set;
            std::set<std::string, std::less<>>::iterator it;
            ~Mark() { set.erase(it); }
        } mark{loading, loading.emplace(path).first};
        try {
            root = loadTemplateInto(store(), *text, "assets/" + std::string(path) + ".json");
        } catch (const AssetError& e) {
            Log::error(e.what());
            root = nullptr;
        }
    }
    templates().emplace(std::string(path), Ref<GameObject>(root));
    return root;
}

void Resources::clearCache() {
    // The prototypes belong to the store scene, so clearing the map alone would leave them there.
    // Pointers that loadTemplate() handed out earlier must not be used afterwards.
    for (auto& [_, r] : templates())
        if (r) store().destroyImmediate(r.get());
    templates().clear();
    cache().clear();
}

// The type is part of the key, so one path can hold resources of several types, and cached() can
// cast the void pointer back to the type it was stored under.
std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& Resources::cache() {
    static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> c;
    return c;
}

static Scene* runningScene() {
    Engine* e = Engine::current();
    return e ? &e->scene() : nullptr;
}

GameObject* instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    // A parent decides the scene, even if that is not the running one. Without a parent or a
    // current engine there is nowhere to put the copy, and the result is null.
    Scene* s = parent ? parent->gameObject().scene() : runningScene();
    if (!s || !original.alive()) return nullptr;
    return s->clone(original, parent, worldPositionStays);
}

GameObject* instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    Scene* s = parent ? parent->gameObject().scene() : runningScene();
    if (!s || !original.alive()) return nullptr;
    // Place before activation so that awake sees the final pose.
    s->beginBuild();
    // The copy is attached to its parent first, since the position and rotation set next replace
    // the pose it was cloned with.
    GameObject* g = s->clone(original, parent, false);
    g->transform().setPosition(position);
    g->transform().setRotation(rotation);
    s->endBuild(g);
    return g;
}

GameObject* instantiate(std::string_view templatePath, Transform* parent, bool worldPositionStays) {
    GameObject* proto = Resources::loadTemplate(templatePath);
    if (!proto) return nullptr;
    return instantiate(*proto, parent, worldPositionStays);
}

}  // namespace engine
