#pragma once
// A scene: the objects it owns, the components it dispatches, its systems, delayed calls and destroys.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SceneSystem.h"

namespace engine {

class Scene {
public:
    // A scene that does not run calls no hooks (template stores).
    explicit Scene(std::string name = "scene", bool running = true);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    bool running() const { return running_; }

    // A new empty object; under `parent` when given. Awake/onEnable run at once when it is active.
    GameObject* createObject(std::string name = "GameObject", Transform* parent = nullptr);
    std::vector<GameObject*> rootObjects() const;
    // The root transforms, in order, without a copy.
    const std::vector<Transform*>& rootTransforms() const { return roots_; }
    // Active object by name anywhere, or by path from a root ("world/level_parent").
    GameObject* find(std::string_view nameOrPath) const;
    // Object by path from a root ("a/b/c"), inactive included.
    GameObject* findPath(std::string_view path) const;
    int objectCount() const { return static_cast<int>(owned_.size()); }

    template <class T>
    T& system() {
        const std::size_t slot = systemSlot<T>();
        if (slot < systemBySlot_.size() && systemBySlot_[slot]) return static_cast<T&>(*systemBySlot_[slot]);
        systems_.push_back(std::make_unique<T>(*this));
        if (systemBySlot_.size() <= slot) systemBySlot_.resize(slot + 1, nullptr);
        systemBySlot_[slot] = systems_.back().get();
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* findSystem() const {
        const std::size_t slot = systemSlot<T>();
        return slot < systemBySlot_.size() ? static_cast<T*>(systemBySlot_[slot]) : nullptr;
    }
    const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }

    // While building (loading, instantiating), activation hooks wait; endBuild runs them for `root`.
    void beginBuild() { ++building_; }
    void endBuild(GameObject* root);

    // Deep copy of `src` (from any scene) into this scene, with references inside the copy remapped.
    // With `keep`, only the components it accepts are copied (every object and transform still is).
    GameObject* clone(const GameObject& src, Transform* parent = nullptr, bool worldPositionStays = false,
                      const std::function<bool(const Component&)>& keep = nullptr);

    void destroy(GameObject* obj, float delay = 0);
    void destroyImmediate(GameObject* obj);
    void destroyComponent(Component* c, bool immediate = false);

    // Delayed calls and routines (see Component::runDelay).
    void addDelayed(Component& owner, float delay, bool realtime, std::function<void()> fn);
    void addRoutine(Component& owner, const std::string& name, bool realtime, std::function<bool()> step);
    void stopRoutine(Component& owner, const std::string& name);
    void stopAllRoutines(Component& owner);
    int pendingDelayedCount() const { return static_cast<int>(delayed_.size()); }

    // Frame phases, called by the engine in the order of FrameOrder.h.
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runDelayed();
    void runLateUpdate();
    void runDestroys(float dt);
    void collectGarbage();
    long frame() const { return frame_; }
    // Bumped when an object is made, destroyed, moved in the hierarchy, (de)activated, or a component is
    // added, removed, enabled or disabled.
    unsigned long structureVersion() const { return structureVersion_; }
    void structureChanged() { ++structureVersion_; }
    void setFrame(long f) { frame_ = f; }

    // Engine-internal.
    void attachRoot(Transform* t, int index = -1);
    void detachRoot(Transform* t);
    void updateActivation(GameObject& g);
    // While a destroy runs its hooks: the object it was asked for, when its walks have reached `g` and
    // nothing moved in the hierarchy since it began (so `g` still lies below it); nullptr otherwise.
    const GameObject* teardownRootOf(const GameObject& g) const {
        return g.teardown_ != 0 && g.teardown_ == teardown_.serial && teardown_.epoch == Transform::hierarchyEpoch()
                   ? teardown_.root
                   : nullptr;
    }
    void componentAdded(Component& c);
    void componentEnabledChanged(Component& c);
    // Called before a template store drops its objects.
    void destroyAll();

private:
    struct Delayed {
        Ref<Component> owner;
        GameObject* object;
        unsigned deactivations;
        float remaining;
        bool realtime;
        long createdFrame;
        std::function<void()> fn;
    };
    struct Routine {
        Ref<Component> owner;
        GameObject* object;
        unsigned deactivations;
        std::string name;
        bool realtime;
        long createdFrame;
        std::function<bool()> step;
        bool stopped = false;
    };
    struct TimedDestroy {
        Ref<GameObject> target;
        float remaining;
    };
    // The destroy whose hooks are running: its object, its number, the hierarchy epoch when it began.
    struct Teardown {
        const GameObject* root = nullptr;
        unsigned long serial = 0;
        unsigned long epoch = 0;
    };

    // createObject with room for `components` components (the transform included) and `children` children.
    GameObject* makeObject(std::string name, Transform* parent, std::size_t components, std::size_t children);
    void activate(GameObject& g, bool parentActive);
    bool wake(GameObject& g);
    // Takes an active object's subtree out of the active hierarchy (onDisable top down); `teardown` is the
    // number of the destroy doing it, 0 for a deactivation. A destroy's walk also appends the whole
    // subtree to visits_ in the order of the walks after it; true when that list still holds (no hook
    // changed the structure), else the list is taken away again.
    bool deactivate(GameObject& g, unsigned long teardown);
    // onDestroy top down over the subtree; from visits_[from] on while it holds (from == kUnlisted: none).
    // True when the list still holds at the end, else it is taken away.
    bool runDestroyHooks(GameObject& g, unsigned long teardown, std::size_t from);
    void destroyNow(GameObject& g);
    void releaseSubtree(GameObject& g);
    // releaseSubtree over the listed subtree visits_[from..], in the same order.
    void releaseListed(std::size_t from);
    void release(GameObject& g);
    // Appends `t`'s subtree (pre-order, children in order) to visits_.
    void listSubtree(Transform& t);
    static constexpr std::size_t kUnlisted = ~std::size_t(0);
    static bool runnable(const Component* c);
    void queueStart(Component& c);
    [[gnu::noinline]] void wakeAdded(Component& c);
    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void compact();
    bool ownerValid(const Ref<Component>& owner, GameObject* obj, unsigned deactivations) const;

    std::string name_;
    bool running_;
    int building_ = 0;
    bool tearingDown_ = false;
    long frame_ = 0;
    unsigned long structureVersion_ = 0;
    std::vector<std::unique_ptr<GameObject>> owned_;
    std::vector<Transform*> roots_;
    // Components that override fixedUpdate, update and lateUpdate, in the order they were added.
    std::vector<Component*> phases_[3];
    // Components enabled and not started yet, in order; a destroyed one leaves before it is freed.
    std::vector<Component*> pendingStart_;
    std::vector<std::pair<Transform*, Transform*>> activateStack_;  // (object, the parent it was under)
    std::vector<std::pair<Transform*, Transform*>> deactivateStack_;  // (object, the parent it was under)
    // A destroy's subtree in pre-order (children in order), each object with its parent then; a nested
    // destroy appends its own after and takes them away when it is done.
    struct Visit {
        GameObject* object;
        Transform* transform;
        Transform* parent;
    };
    std::vector<Visit> visits_;
    std::vector<Transform*> listStack_;
    std::vector<std::size_t> releaseOpen_;
    Teardown teardown_;
    unsigned long teardownCount_ = 0;
    std::vector<Transform*> walkStack_;  // GameObject::forEachInSubtree
    std::vector<Transform*> releaseOrder_;  // releaseSubtree's list, kept with its storage
    std::vector<std::pair<const Component*, Component*>> clonePairs_;
    bool needCompact_ = false;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    // Systems by a number given to each system type on first use (no hashing of type names).
    std::vector<SceneSystem*> systemBySlot_;
    static std::size_t nextSystemSlot();
    template <class T>
    static std::size_t systemSlot() {
        static const std::size_t slot = nextSystemSlot();
        return slot;
    }
    std::vector<Delayed> delayed_;
    std::vector<Routine> routines_;
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<Ref<GameObject>> endOfFrameDestroys_;
    std::vector<Ref<Component>> componentDestroys_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    friend class GameObject;
    friend class Transform;
};

// The children as they were when the walk reached them, kept on one stack of the scene's shared by
// nested walks.
template <class Fn>
void GameObject::forEachInSubtree(const Fn& fn) {
    Scene* scene = scene_;
    fn(*this);
    if (!scene) {
        auto kids = transform_->children();
        for (Transform* t : kids) t->gameObject().forEachInSubtree(fn);
        return;
    }
    std::vector<Transform*>& stack = scene->walkStack_;
    const std::size_t base = stack.size();
    const auto& kids = transform_->children();
    stack.insert(stack.end(), kids.begin(), kids.end());
    const std::size_t end = stack.size();
    for (std::size_t i = base; i < end; ++i) stack[i]->gameObject().forEachInSubtree(fn);
    stack.resize(base);
}

}  // namespace engine
