/*
 * Turns and aims objects each frame, swaps placeholders for template instances, steps timed
 * callbacks and looks up registered assets. Replacement is mutually recursive: replace
 * instantiates a template, then replaceInside finds placeholders in the instance and calls replace
 * on them one level deeper. Objects may be destroyed midway, so Refs are checked again afterwards.
 */
#include "framework/helpers/SmallBehaviours.h"

#include "framework/helpers/TriggerCallback.h"

#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Texture.h"

using engine::GameObject;
using engine::Ref;
using engine::Space;
using engine::Time;

void AutoRotation::update() {
    transform().rotate(axis, speed * Time::deltaTime(), worldSpace ? Space::World : Space::Self);
}

void Rotate::update() { transform().rotate(eulerAngles * (speed * Time::deltaTime()), Space::Self); }

void LookAt::update() {
    if (engine::Transform* t = target.get()) transform().lookAt(*t);
}

GameObject* AutoCreateInstance::createObjectAndDeleteSelf() {
    Pass pass;
    return replace(0, pass);
}

void AutoCreateInstance::createAll(GameObject* parent) {
    if (!parent) return;
    // One Pass covers the whole sweep, so the placeholders under parent share a single object
    // budget and at most one logged error.
    Pass pass;
    replaceInside(parent, 0, pass);
}

namespace {

int countObjects(const engine::Transform& t) {
    int n = 1;
    for (const engine::Transform* c : t.children()) n += countObjects(*c);
    return n;
}

}  // namespace

GameObject* AutoCreateInstance::replace(int depth, Pass& pass) {
    GameObject* tpl = prefab.get();
    if (!tpl) return nullptr;
    int size = countObjects(tpl->transform());
    // Checked before anything is copied: with 9990 objects already counted, a template of 11 is
    // refused and one of 10 still fits. Depth starts at 0, so 16 is still replaced and 17 is not.
    if (depth > kMaxNesting || size > kMaxObjects - pass.objects) {
        if (!pass.logged)
            engine::Log::error("AutoCreateInstance: placeholders nested too deeply under " + gameObject().name() +
                               "; the rest are left in place");
        pass.logged = true;
        return nullptr;
    }
    pass.objects += size;
    Ref<GameObject> self(&gameObject());
    const engine::Transform& t = gameObject().transform();
    // Copied out now because start-up code run by instantiate may remove this placeholder, after
    // which t must not be read.
    const engine::Vector3 position = t.position();
    const engine::Quaternion rotation = t.rotation();
    const engine::Vector3 scale = t.localScale();
    GameObject* made = engine::instantiate(*tpl, t.parent(), false);
    if (!made) return nullptr;
    made->transform().setPosition(position);
    made->transform().setRotation(rotation);
    made->transform().setLocalScale(scale);
    // If the instance's root is itself a placeholder, made becomes the object that replaced it.
    made = replaceInside(made, depth + 1, pass);
    // The instance's own start-up code may already have removed the placeholder.
    if (self) engine::destroyImmediate(self.get());
    return made;
}

GameObject* AutoCreateInstance::replaceInside(GameObject* root, int depth, Pass& pass) {
    Ref<GameObject> rootRef(root);
    // Collected as Refs up front, since each replacement adds and destroys objects in the tree
    // being searched.
    std::vector<Ref<AutoCreateInstance>> found;
    for (AutoCreateInstance* p : root->getComponentsInChildren<AutoCreateInstance>()) found.emplace_back(p);
    GameObject* result = root;
    for (auto& ref : found) {
        // An earlier replacement may have destroyed or hidden this one.
        AutoCreateInstance* p = ref.get();
        if (!p || !p->gameObject().activeInHierarchy()) continue;
        // Compared before the call, because replace destroys the placeholder's object, which may
        // be the root itself.
        bool isRoot = &p->gameObject() == rootRef.get();
        GameObject* made = p->replace(depth, pass);
        if (isRoot && made) result = made;
    }
    return result;
}

void DelayCallbackManager::addCallback(float duration, std::function<void()> callback, bool unscaledTime) {
    DelayCbData d;
    d.duration = duration;
    d.callback = std::move(callback);
    d.unscaledTime = unscaledTime;
    _datas.push_back(std::move(d));
}

void DelayCallbackManager::update() {
    // Fixes how many entries this frame steps. With A due and B waiting, a C added by A's callback
    // lands behind B, and the count runs out before reaching it.
    std::size_t pending = _datas.size();
    std::size_t i = 0;
    Ref<DelayCallbackManager> self(this);
    while (pending > 0 && i < _datas.size()) {
        --pending;
        DelayCbData& d = _datas[i];
        d.time += d.unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        if (d.time < d.duration) {
            ++i;
            continue;
        }
        // Moved out and erased before the call, because a callback that uses addCallback can
        // reallocate _datas and leave d dangling. The next entry slides into index i, so i stays.
        std::function<void()> cb = std::move(d.callback);
        _datas.erase(_datas.begin() + static_cast<std::ptrdiff_t>(i));
        if (cb) cb();
        if (!self) return;
    }
}

std::shared_ptr<engine::Texture> ResourcesData::getTexture2DByName(std::string_view name) {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
}

GameObject* ResourcesData::getPrefabByName(std::string_view name) {
    auto it = prefabs.find(name);
    // Null means either an unknown name or an entry whose object no longer exists.
    return it == prefabs.end() ? nullptr : it->second.get();
}

engine::Color ResourcesData::getColorByIndex(int clrIdx) {
    if (clrIdx < 0 || static_cast<std::size_t>(clrIdx) >= colors.size()) return engine::Color::black();
    return colors[static_cast<std::size_t>(clrIdx)];
}

void registerSmallBehavioursTypes() {
    using engine::registerType;
    registerType<AutoRotation>("AutoRotation")
        .field("axis", &AutoRotation::axis)
        .field("speed", &AutoRotation::speed)
        .field("worldSpace", &AutoRotation::worldSpace);
    registerType<Rotate>("Rotate").field("speed", &Rotate::speed).field("eulerAngles", &Rotate::eulerAngles);
    registerType<LookAt>("LookAt").field("target", &LookAt::target);
    registerType<AutoCreateInstance>("AutoCreateInstance").field("prefab", &AutoCreateInstance::prefab);
    registerType<DelayCallbackManager>("DelayCallbackManager");
}
