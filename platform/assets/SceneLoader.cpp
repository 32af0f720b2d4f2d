/*
 * Builds game objects from JSON text, for templates with one root and for scenes with a list of
 * them, and reads the project settings. A Builder walks the nodes depth first, making each object
 * before its components and children. References are settled by runFixups() after the walk,
 * through the lookup that setupResolve() installs over the list of roots. The steps share a
 * LoadContext, whose pointer must name the JSON place before a check that may fail. Building runs
 * between beginBuild() and endBuild(), and a failure destroys the roots made so far and rethrows.
 */
#include "platform/assets/SceneLoader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

using nlohmann::json;

namespace engine {

namespace {

json parse(const std::string& text, const std::string& file) { return parseJsonDocument(text, file); }

// Serves one load: the object count and the list of roots run on across its nodes. node() and
// instance() call each other through addChildren(), and each returns the object it made under
// `parent`, or a root when that is null.
class Builder {
public:
    // Roots this builder makes go into `made`, so that a failed load can take back exactly those (the
    // prototypes of templates it loaded on the way are not its own and stay cached).
    Builder(Scene& scene, LoadContext& ctx, std::vector<Ref<GameObject>>& made) : scene_(scene), ctx_(ctx), made_(made) {}

    // `ptr` is the JSON pointer of this node, empty for a template's root and, for example,
    // "/objects/0/children/2" deeper in a scene. It is passed down because ctx_.pointer changes
    // with each value read.
    GameObject* node(const json& j, Transform* parent, const std::string& ptr) {
        ctx_.pointer = ptr;
        if (!j.is_object()) ctx_.fail("an object node, got " + describe(j));
        // The form is chosen before the keys are checked, as the two forms accept different ones:
        // "overrides" makes sense only beside "template".
        if (j.contains("template")) return instance(j, parent, ptr);
        static const char* keys[] = {"name", "active", "layer", "tag", "position", "rotation", "scale",
                                     "components", "children"};
        checkKeys(j, keys, sizeof(keys) / sizeof(keys[0]), ptr);
        std::string name = "GameObject";
        if (j.contains("name")) {
            ctx_.pointer = ptr + "/name";
            if (!j["name"].is_string()) ctx_.fail("a name string, got " + describe(j["name"]));
            name = j["name"].get<std::string>();
        }
        countObjects(1);
        GameObject* g = scene_.createObject(name, parent);
        // Children are left out because they go when their root is destroyed. The root is noted
        // before its properties are read, so a failure in any of them can still take it back.
        if (!parent) made_.emplace_back(g);
        applyObjectProps(*g, j, ptr);
        if (j.contains("components")) addComponents(*g, j["components"], ptr + "/components");
        if (j.contains("children")) addChildren(*g, j["children"], ptr + "/children");
        return g;
    }

private:
    // Templates that hold each other many times over would multiply into millions of objects.
    void countObjects(long long n) {
        // Callers add to the count before they create, so the limit stops a load ahead of the
        // work. One plain root with a 10-object template placed three times under it counts 1 + 3
        // * 10 = 31. A template loaded on the way has a Builder, and so a count, of its own.
        built_ += n;
        if (built_ > kMaxObjectsPerLoad)
            ctx_.fail("at most " + std::to_string(kMaxObjectsPerLoad) + " objects in one file with its templates");
    }

    // Counts the object itself too, so a leaf gives 1 and a root with two leaves gives 3.
    static long long subtreeSize(const Transform& t) {
        long long n = 1;
        for (const Transform* c : t.children()) n += subtreeSize(*c);
        return n;
    }

    // An unknown key fails the load instead of being skipped, so a misspelt property cannot pass
    // unnoticed. The error points at the node and lists the accepted keys.
    void checkKeys(const json& j, const char* const* keys, std::size_t n, const std::string& ptr) {
        for (auto& [k, _] : j.items()) {
            bool ok = false;
            for (std::size_t i = 0; i < n; ++i) ok = ok || k == keys[i];
            if (!ok) {
                ctx_.pointer = ptr;
                std::string list;
                for (std::size_t i = 0; i < n; ++i) list += (i ? ", " : "") + std::string(keys[i]);
                ctx_.fail("one of the keys " + list + ", got \"" + k + "\"");
            }
        }
    }

    // Touches only the properties whose keys are present. That lets template instances and
    // overrides share it with plain nodes: what they leave out keeps the value the template gave.
    // Position, rotation and scale are local to the parent.
    void applyObjectProps(GameObject& g, const json& j, const std::string& ptr) {
        if (j.contains("name")) {
            ctx_.pointer = ptr + "/name";
            if (!j["name"].is_string()) ctx_.fail("a name string, got " + describe(j["name"]));
            g.setName(j["name"].get<std::string>());
        }
        if (j.contains("active")) {
            ctx_.pointer = ptr + "/active";
            if (!j["active"].is_boolean()) ctx_.fail("true or false, got " + describe(j["active"]));
            g.setActive(j["active"].get<bool>());
        }
        if (j.contains("layer")) {
            ctx_.pointer = ptr + "/layer";
            const json& l = j["layer"];
            // Stays -1 for any JSON kind but an integer or a string, so the one range check below
            // refuses those as well. A value of 2.0 is a JSON float, not an integer, and is
            // refused too.
            int layer = -1;
            if (l.is_number_integer()) layer = l.get<int>();
            else if (l.is_string()) layer = LayerMask::nameToLayer(l.get<std::string>());
            if (layer < 0 || layer > 31) ctx_.fail("a layer name of the project or an index 0..31, got " + describe(l));
            g.setLayer(layer);
        }
        if (j.contains("tag")) {
            ctx_.pointer = ptr + "/tag";
            if (!j["tag"].is_string()) ctx_.fail("a tag string, got " + describe(j["tag"]));
            g.setTag(j["tag"].get<std::string>());
        }
        Transform& t = g.transform();
        if (j.contains("position")) {
            ctx_.pointer = ptr + "/position";
            Vector3 v;
            FieldCodec<Vector3>::read(j["position"], v, ctx_);
            t.setLocalPosition(v);
        }
        if (j.contains("rotation")) {
            ctx_.pointer = ptr + "/rotation";
            Quaternion q;
            FieldCodec<Quaternion>::read(j["rotation"], q, ctx_);
            t.setLocalRotation(q);
        }
        if (j.contains("scale")) {
            ctx_.pointer = ptr + "/scale";
            const json& s = j["scale"];
            Vector3 v;
            if (s.is_number()) v = Vector3(readFloat(s, ctx_));
            else FieldCodec<Vector3>::read(s, v, ctx_);
            t.setLocalScale(v);
        }
    }

    // `info` must describe the actual type of `c`, because the field readers it supplies write
    // into that object. Entries of a component list carry "type" among their fields and pass
    // allowType; in overrides the type is in the key, so a "type" there is looked up like any
    // field. "enabled" is handled before the lookup, since it is set through Component itself.
    void readFields(Component& c, const TypeInfo& info, const json& j, const std::string& ptr, bool allowType) {
        for (auto& [k, v] : j.items()) {
            ctx_.pointer = ptr + "/" + k;
            if (allowType && k == "type") continue;
            if (k == "enabled") {
                if (!v.is_boolean()) ctx_.fail("true or false, got " + describe(v));
                c.setEnabled(v.get<bool>());
                continue;
            }
            const FieldInfo* f = info.field(k);
            if (!f) ctx_.fail("a field of " + info.name + ", got \"" + k + "\"");
            f->read(c, v, ctx_);
        }
    }

    void addComponents(GameObject& g, const json& list, const std::string& ptr) {
        ctx_.pointer = ptr;
        if (!list.is_array()) ctx_.fail("an array of components, got " + describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string p = ptr + "/" + std::to_string(i);
            ctx_.pointer = p;
            const json& cj = list[i];
            // The index is part of the pointer by now, so the error tells which entry of the list
            // is wrong.
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx_.fail("a component object with a \"type\", got " + describe(cj));
            std::string type = cj["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::instance().find(type);
            if (!info) ctx_.fail("a registered component type, got \"" + type + "\"");
            // An object has its Transform from the start, so an entry of that type fills in the
            // existing one instead of adding a second.
            Component* c = type == "Transform" ? &g.transform() : g.addComponent(type);
            // The owner is set just for the reading of this component's fields and then put back,
            // so that what is read next does not take this object for its own.
            GameObject* prevOwner = ctx_.owner;
            ctx_.owner = &g;
            readFields(*c, *info, cj, p, true);
            ctx_.owner = prevOwner;
        }
    }

    void addChildren(GameObject& g, const json& list, const std::string& ptr) {
        ctx_.pointer = ptr;
        if (!list.is_array()) ctx_.fail("an array of child nodes, got " + describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) node(list[i], &g.transform(), ptr + "/" + std::to_string(i));
    }

    // The order of steps decides what each one sees. Root properties and overrides go first, onto
    // the bare copy; components and children listed beside the template come last. An override
    // path therefore cannot reach a child added here, and "Type#index" does not count a component
    // added here.
    GameObject* instance(const json& j, Transform* parent, const std::string& ptr) {
        static const char* keys[] = {"template", "name", "active", "layer", "tag", "position", "rotation",
                                     "scale", "overrides", "components", "children"};
        checkKeys(j, keys, sizeof(keys) / sizeof(keys[0]), ptr);
        ctx_.pointer = ptr + "/template";
        if (!j["template"].is_string()) ctx_.fail("a template path, got " + describe(j["template"]));
        std::string path = j["template"].get<std::string>();
        GameObject* proto = Resources::loadTemplate(path);
        // Null covers a missing file, a malformed one and a template that holds itself.
        // loadTemplate() logs the cause when it first meets it, and this error names the place
        // that asked for it.
        if (!proto) ctx_.fail("a loadable template, got \"" + path + "\"");
        // The whole prototype is counted before the copy is made, as clone() brings in all of its
        // objects at once.
        countObjects(subtreeSize(proto->transform()));
        GameObject* g = scene_.clone(*proto, parent, false);
        if (!parent) made_.emplace_back(g);
        applyObjectProps(*g, j, ptr);
        if (j.contains("overrides")) {
            const json& ov = j["overrides"];
            ctx_.pointer = ptr + "/overrides";
            if (!ov.is_array()) ctx_.fail("an array of overrides, got " + describe(ov));
            for (std::size_t i = 0; i < ov.size(); ++i) applyOverride(*g, ov[i], ptr + "/overrides/" + std::to_string(i));
        }
        if (j.contains("components")) addComponents(*g, j["components"], ptr + "/components");
        if (j.contains("children")) addChildren(*g, j["children"], ptr + "/children");
        return g;
    }

    // Changes one object inside a template instance. Without a path, or with an empty one, that
    // object is the root of the instance; otherwise the path is searched from the root down and
    // must exist.
    void applyOverride(GameObject& root, const json& o, const std::string& ptr) {
        ctx_.pointer = ptr;
        if (!o.is_object()) ctx_.fail("an override object, got " + describe(o));
        static const char* keys[] = {"path", "name", "active", "layer", "tag", "position", "rotation", "scale",
                                     "components"};
        checkKeys(o, keys, sizeof(keys) / sizeof(keys[0]), ptr);
        std::string path = o.contains("path") && o["path"].is_string() ? o["path"].get<std::string>() : "";
        GameObject* target = &root;
        if (!path.empty()) {
            Transform* t = root.transform().find(path);
            ctx_.pointer = ptr + "/path";
            if (!t) ctx_.fail("a path inside the template instance, got \"" + path + "\"");
            target = &t->gameObject();
        }
        applyObjectProps(*target, o, ptr);
        if (!o.contains("components")) return;
        const json& comps = o["components"];
        ctx_.pointer = ptr + "/components";
        if (!comps.is_object()) ctx_.fail("an object of component overrides by type, got " + describe(comps));
        for (auto& [key, fields] : comps.items()) {
            std::string p = ptr + "/components/" + key;
            ctx_.pointer = p;
            std::string type = key;
            int nth = 0;
            // The index tells apart several components of one type, counted from 0. "Light#1"
            // splits at position 5 into type "Light" and nth 1, the second match; a plain "Light"
            // keeps nth 0, the first.
            if (auto hash = key.find('#'); hash != std::string::npos) {
                type = key.substr(0, hash);
                try {
                    // std::stoi throws when no number can be read or it does not fit an int; both
                    // end in the same load error.
                    nth = std::stoi(key.substr(hash + 1));
                } catch (...) {
                    ctx_.fail("\"Type\" or \"Type#index\", got \"" + key + "\"");
                }
            }
            Component* c = nullptr;
            int seen = 0;
            // && stops early, so `seen` goes up for matching components alone. With nth 1 the
            // first match compares 0 and is passed over, the second compares 1 and is taken. A
            // negative index equals no count, so it ends in the failure below.
            for (auto& comp : target->components())
                if (comp->typeInfo() && comp->typeInfo()->is(type) && seen++ == nth) {
                    c = comp.get();
                    break;
                }
            if (!c) ctx_.fail("a component " + key + " on \"" + target->name() + "\"");
            if (!fields.is_object()) ctx_.fail("an object of field values, got " + describe(fields));
            GameObject* prevOwner = ctx_.owner;
            ctx_.owner = target;
            // Fields are looked up in the found component's own type info, not by the type text in
            // the key.
            readFields(*c, *c->typeInfo(), fields, p, false);
            ctx_.owner = prevOwner;
        }
    }

    Scene& scene_;
    LoadContext& ctx_;
    // A reference to the caller's list, which lives outside the try block: the Builder is already
    // gone when the catch handler needs the roots.
    std::vector<Ref<GameObject>>& made_;
    long long built_ = 0;
};

// Installs the two callbacks of the context. `roots` is captured by pointer because it is still
// empty here and fills up during the build, so the list must live as long as the context is used.
// A reference takes three forms: "." is the owner itself, "./a/b" starts below the owner, and
// "a/b" starts at a root named "a".
void setupResolve(LoadContext& ctx, std::vector<GameObject*>* roots) {
    ctx.loadTemplate = [](const std::string& p) { return Resources::loadTemplate(p); };
    ctx.resolve = [roots](const std::string& path, GameObject* owner) -> GameObject* {
        if (path == ".") return owner;
        if (path.rfind("./", 0) == 0) {
            if (!owner) return nullptr;
            Transform* t = owner->transform().find(path.substr(2));
            return t ? &t->gameObject() : nullptr;
        }
        std::string_view p = path;
        auto slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        // Roots may share a name, so a path that is not found below one match is tried below the
        // next. With two roots "door" of which the second has a child "handle", "door/handle"
        // finds that child, while plain "door" gives the first one.
        for (GameObject* r : *roots) {
            if (!r->alive() || r->name() != first) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform().find(p.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    };
}

// Drops what a failed load built.
void removeMade(Scene& scene, const std::vector<Ref<GameObject>>& made) {
    for (auto& r : made)
        if (r) scene.destroyImmediate(r.get());
    scene.collectGarbage();
}

}  // namespace

GameObject* loadTemplateInto(Scene& scene, const std::string& text, const std::string& file) {
    // Parsing comes before beginBuild(), so malformed JSON throws with the scene unchanged and
    // nothing to take back.
    json j = parse(text, file);
    LoadContext ctx;
    ctx.file = file;
    std::vector<GameObject*> roots;
    setupResolve(ctx, &roots);
    std::vector<Ref<GameObject>> made;
    // A template that names another one loads it from inside node(). Both are built in the
    // templates scene, so a second beginBuild() can run there before the first endBuild(), and the
    // calls must stay paired on every way out.
    scene.beginBuild();
    GameObject* root = nullptr;
    try {
        Builder b(scene, ctx, made);
        // A root that is itself a template instance is left as it is, because a name added here
        // would act as an override of the one it gets from its template.
        if (j.is_object() && !j.contains("name") && !j.contains("template")) {
            // A template's root is named after its file unless it says otherwise.
            std::string stem = file.substr(file.find_last_of('/') + 1);
            // Cut at the first dot: "assets/props/crate.json" becomes "crate.json" and then
            // "crate", and so would "crate.v2.json".
            stem = stem.substr(0, stem.find('.'));
            j["name"] = stem;
        }
        root = b.node(j, nullptr, "");
        // Must come before runFixups(), since the lookup searches this list for references that
        // start with a root's name.
        roots.push_back(root);
        ctx.runFixups();
    } catch (...) {
        // The build is closed first, with no object to activate, and then the half-made roots are
        // destroyed. Rethrowing leaves it to the caller to log the error and decide what takes the
        // place of the result.
        scene.endBuild(nullptr);
        removeMade(scene, made);
        throw;
    }
    scene.endBuild(root);
    return root;
}

void loadSceneText(Scene& scene, const std::string& text, const std::string& file) {
    json j = parse(text, file);
    LoadContext ctx;
    ctx.file = file;
    if (!j.is_object() || !j.contains("objects")) ctx.fail("a scene object with \"objects\"");
    // Unknown top-level keys are refused before any object is made.
    for (auto& [k, _] : j.items())
        if (k != "objects" && k != "name") {
            ctx.pointer = "/" + k;
            ctx.fail("the key \"objects\" or \"name\", got \"" + k + "\"");
        }
    if (j.contains("name") && j["name"].is_string()) scene.setName(j["name"].get<std::string>());
    const json& objs = j["objects"];
    ctx.pointer = "/objects";
    if (!objs.is_array()) ctx.fail("an array of object nodes, got " + describe(objs));
    std::vector<GameObject*> roots;
    setupResolve(ctx, &roots);
    std::vector<Ref<GameObject>> made;
    scene.beginBuild();
    try {
        Builder b(scene, ctx, made);
        // References wait until this loop is done, so an object may name a root that comes later
        // in the file.
        for (std::size_t i = 0; i < objs.size(); ++i)
            roots.push_back(b.node(objs[i], nullptr, "/objects/" + std::to_string(i)));
        ctx.runFixups();
    } catch (...) {
        scene.endBuild(nullptr);
        removeMade(scene, made);
        throw;
    }
    // Activation is held back until all roots are there and their references are set, so the first
    // object to awake can already reach the others.
    scene.endBuild(nullptr);
    // What runs when one root is activated may destroy a later one, hence the check before each.
    for (GameObject* r : roots)
        if (r->alive()) scene.updateActivation(*r);
}

void loadSceneInto(Scene& scene, std::string_view resourcePath) {
    auto text = Resources::readText(resourcePath, ".json");
    // A missing scene throws, unlike a missing template, which yields null. Scene text is not
    // cached, so each load reads the file again.
    if (!text) throw AssetError("scene not found: " + std::string(resourcePath));
    loadSceneText(scene, *text, "assets/" + std::string(resourcePath) + ".json");
}

bool loadScene(Engine& engine, std::string_view resourcePath, std::string* error) {
    auto scene = std::make_unique<Scene>(std::string(resourcePath), true);
    // The unique_ptr is given away below, while the loading still needs the scene.
    Scene* raw = scene.get();
    // The new scene becomes current before its objects awake, so lookups by name find them.
    engine.setScene(std::move(scene));
    // Runs before the new scene is read, so the templates it loads go into a cache that has
    // already been thinned out.
    Resources::dropOtherScenes(resourcePath);
    try {
        loadSceneInto(*raw, resourcePath);
    } catch (const AssetError& e) {
        if (error) *error = e.what();
        Log::error(e.what());
        // A failed load may leave the scene renamed or without its objects, so an empty one takes
        // its place and the engine still has a current scene. `raw` must not be used from here on.
        // Errors other than AssetError pass through to the caller.
        engine.setScene(std::make_unique<Scene>("empty", true));
        return false;
    }
    return true;
}

bool loadProjectSettings(std::string* error) {
    ProjectSettings& ps = ProjectSettings::current();
    // Starts from the defaults, so a setting from an earlier load does not survive when the file
    // no longer names it. A missing file is not an error and leaves those defaults in place.
    ps = ProjectSettings();
    auto text = Resources::readText("project", ".json");
    if (!text) return true;
    LoadContext ctx;
    ctx.file = "assets/project.json";
    try {
        json j = parse(*text, ctx.file);
        if (!j.is_object()) ctx.fail("an object");
        // Layer names first: the other settings name layers, whatever the key order of the file.
        if (auto it = j.find("layers"); it != j.end()) {
            ctx.pointer = "/layers";
            if (!it->is_object()) ctx.fail("an object of index: name");
            for (auto& [idx, name] : it->items()) {
                // Stays -1 when the key is not a number, so the range check below handles that
                // case as well: "12" gives 12, while "ui" gives -1 and fails.
                int i = -1;
                try {
                    i = std::stoi(idx);
                } catch (...) {
                }
                if (i < 0 || i > 31 || !name.is_string()) ctx.fail("layer \"0\"..\"31\": name");
                ps.layerNames[i] = name.get<std::string>();
            }
        }
        for (auto& [k, v] : j.items()) {
            ctx.pointer = "/" + k;
            if (k == "layers") {
                // Already applied above; without this branch the key would fall through to the
                // unknown-setting failure.
                continue;
            } else if (k == "ignoreCollisions") {
                if (!v.is_array()) ctx.fail("an array of [layer, layer] pairs");
                for (auto& pair : v) {
                    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                        ctx.fail("a [layer, layer] pair of names");
                    int a = LayerMask::nameToLayer(pair[0].get<std::string>());
                    int b = LayerMask::nameToLayer(pair[1].get<std::string>());
                    // A negative index means the name is not known, which by now includes each
                    // name the file itself declares.
                    if (a < 0 || b < 0) ctx.fail("layer names declared under \"layers\", got " + pair.dump());
                    ps.setLayersCollide(a, b, false);
                }
            } else if (k == "tags") {
                FieldCodec<std::vector<std::string>>::read(v, ps.tags, ctx);
            } else if (k == "queriesHitTriggers") {
                FieldCodec<bool>::read(v, ps.queriesHitTriggers, ctx);
            } else if (k == "referenceResolution") {
                FieldCodec<Vector2>::read(v, ps.referenceResolution, ctx);
            } else if (k == "fixedDeltaTime") {
                FieldCodec<float>::read(v, ps.fixedDeltaTime, ctx);
                // Written as a negated range so that a NaN, for which both comparisons are false,
                // is refused too. 0.02 and 1 pass; 0 and 1.5 fail.
                if (!(ps.fixedDeltaTime > 0.0001f && ps.fixedDeltaTime <= 1.0f)) ctx.fail("a step in (0.0001, 1]");
            } else if (k == "gravity") {
                FieldCodec<Vector3>::read(v, ps.gravity, ctx);
            } else {
                ctx.fail("a project setting (layers, ignoreCollisions, tags, queriesHitTriggers, "
                         "referenceResolution, fixedDeltaTime, gravity), got \"" + k + "\"");
            }
        }
    } catch (const AssetError& e) {
        if (error) *error = e.what();
        Log::error(e.what());
        return false;
    }
    // Reached only when the whole file was accepted, so a malformed one leaves the running time
    // step as it was.
    Time::setFixedDeltaTime(ps.fixedDeltaTime);
    return true;
}

}  // namespace engine
