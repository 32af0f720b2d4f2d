#include "platform/core/Scene.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "platform/core/CopyScope.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

// A walk's next visits: the children of `t`, the last on top, each with the parent it is under now.
void pushChildren(std::vector<std::pair<Transform*, Transform*>>& stack, Transform* t) {
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, t);
}

}  // namespace

Scene::Scene(std::string name, bool running) : name_(std::move(name)), running_(running) {}

Scene::~Scene() { destroyAll(); }

void Scene::destroyAll() {
    // Dead roots leave the list in one pass at the end (taking each out in turn is quadratic), and
    // nothing is freed before that pass.
    tearingDown_ = true;
    auto roots = roots_;
    for (Transform* t : roots)
        if (t->gameObject().alive()) destroyNow(t->gameObject());
    tearingDown_ = false;
    std::erase_if(roots_, [](Transform* t) { return !t->gameObject().alive() || t->parent_; });
    delayed_.clear();
    routines_.clear();
    collectGarbage();
    systems_.clear();
    systemBySlot_.clear();
}

std::size_t Scene::nextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}

// Inlined into the clone's walk (an object a call).
[[gnu::always_inline]] inline GameObject* Scene::makeObject(std::string name, Transform* parent, std::size_t components,
                                                        std::size_t children) {
    auto g = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = g.get();
    raw->name_ = std::move(name);
    raw->scene_ = this;
    raw->ownerIndex_ = static_cast<int>(owned_.size());
    ++structureVersion_;
    owned_.push_back(std::move(g));
    // The transform and the few most objects carry: a kept list, or one allocation. Lists hold at least
    // a short list's room, so that a kept short list serves any object with few entries.
    using ComponentLists = smallblocks::SpareLists<std::vector<std::unique_ptr<Component>>>;
    using ChildLists = smallblocks::SpareLists<std::vector<Transform*>>;
    ComponentLists::take(raw->components_, components);
    raw->components_.reserve(std::max(components, ComponentLists::kShort));
    Transform* t = raw->transform_;
    if (children) {
        ChildLists::take(t->children_, children);
        t->children_.reserve(std::max(children, ChildLists::kShort));
    }
    static const TypeInfo* transformInfo = findTypeInfo(typeid(Transform));
    static const int transformSlot = detail::typeSlotOf(typeid(Transform));
    t->typeInfo_ = transformInfo ? transformInfo : findTypeInfo(typeid(Transform));
    t->typeSlot_ = transformSlot;
    // What the registry holds for Transform once registered (before, every hook would count: all empty).
    t->hooks_ = detail::hookMask<Transform>();
    // Held, not owned: the transform is part of the object (see ~GameObject).
    raw->components_.emplace_back(t);
    if (parent && parent->gameObject().scene() == this) {
        t->parent_ = parent;
        if (parent->children_.capacity() == 0) {
            ChildLists::take(parent->children_);
            parent->children_.reserve(ChildLists::kShort);
        }
        parent->children_.push_back(t);
    } else {
        attachRoot(t);
    }
    // A new object is inactive: while building (or in a scene that does not run) it stays so.
    if (building_ == 0 && running_) updateActivation(*raw);
    return raw;
}

GameObject* Scene::createObject(std::string name, Transform* parent) {
    return makeObject(std::move(name), parent, 4, 0);
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_)
        if (t->gameObject().alive()) out.push_back(&t->gameObject());
    return out;
}

GameObject* Scene::findPath(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Transform* t : roots_) {
        if (!t->gameObject().alive() || t->gameObject().name() != first) continue;
        if (slash == std::string_view::npos) return &t->gameObject();
        if (Transform* r = t->find(path.substr(slash + 1))) return &r->gameObject();
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view p = nameOrPath;
        if (p.front() == '/') p.remove_prefix(1);
        GameObject* g = findPath(p);
        return g && g->activeInHierarchy() ? g : nullptr;
    }
    std::function<GameObject*(Transform*)> walk = [&](Transform* t) -> GameObject* {
        GameObject& g = t->gameObject();
        if (!g.activeInHierarchy()) return nullptr;
        if (g.name() == nameOrPath && !g.destroying()) return &g;
        for (Transform* c : t->children())
            if (GameObject* r = walk(c)) return r;
        return nullptr;
    };
    for (Transform* t : roots_)
        if (GameObject* r = walk(t)) return r;
    return nullptr;
}

void Scene::attachRoot(Transform* t, int index) {
    if (index < 0 || index >= static_cast<int>(roots_.size())) roots_.push_back(t);
    else roots_.insert(roots_.begin() + index, t);
}

void Scene::detachRoot(Transform* t) {
    if (tearingDown_ && t->gameObject().destroying()) return;
    roots_.erase(std::remove(roots_.begin(), roots_.end(), t), roots_.end());
}

void Scene::endBuild(GameObject* root) {
    if (building_ > 0) --building_;
    if (building_ == 0 && root) updateActivation(*root);
}

void Scene::updateActivation(GameObject& g) {
    Transform* p = g.transform_->parent_;
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    activate(g, parentActive);
}

// Top down on one stack instead of recursion: each object's children as they are once its own hooks ran,
// each woken when its turn comes if it is still under that parent (hooks may move, destroy or deactivate
// objects); nothing below an object whose hooks left it inactive or destroyed.
void Scene::activate(GameObject& top, bool parentActive) {
    if (!top.alive()) return;
    const bool want = running_ && building_ == 0 && top.active_ && parentActive && !top.destroying_;
    if (want == top.activeInHierarchy_) return;
    ++structureVersion_;
    if (!want) {
        deactivate(top, 0);
        return;
    }
    auto& stack = activateStack_;
    const std::size_t base = stack.size();
    GameObject* g = &top;
    while (g) {
        if (wake(*g)) pushChildren(stack, g->transform_);
        g = nullptr;
        while (stack.size() > base) {
            const auto [t, parent] = stack.back();
            stack.pop_back();
            GameObject& k = *t->gameObject_;
            if (t->parent_ != parent || !k.alive()) continue;
            // A child is woken as under an active parent, whatever its parent's hooks did since.
            const bool on = running_ && building_ == 0 && k.active_ && !k.destroying_;
            if (on == k.activeInHierarchy_) continue;
            ++structureVersion_;
            if (on) {
                g = &k;
                break;
            }
            deactivate(k, 0);
        }
    }
}

// Awake and onEnable of the components of an object becoming active; false when its hooks left it
// destroyed or inactive.
bool Scene::wake(GameObject& g) {
    g.activeInHierarchy_ = true;
    // The transform, always first in the list, has no hooks: only its flags change.
    assert(g.components_.front().get() == g.transform_ && !(g.transform_->hooks_ & (kHookAwake | kHookOnEnable)));
    Transform& t = *g.transform_;
    t.awoken_ = true;
    if (t.enabled_ && !t.destroyed_) t.enabledCalled_ = true;
    for (std::size_t i = 1; i < g.components_.size(); ++i) {
        Component* c = g.components_[i].get();
        if (c->destroyed_) continue;
        // Hooks a type leaves empty are not called (nothing they could do is skipped).
        if (!c->awoken_) {
            c->awoken_ = true;
            if (c->hooks_ & kHookAwake) {
                c->awake();
                if (!g.alive() || !g.activeInHierarchy_) return false;
            }
        }
        if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
            c->enabledCalled_ = true;
            if (c->hooks_ & kHookOnEnable) c->onEnable();
            if (!c->started_) queueStart(*c);
            if (!g.alive() || !g.activeInHierarchy_) return false;
        }
    }
    return true;
}

// Top down, one stack instead of recursion: each object's children as they are once its own hooks ran,
// each visited when its turn comes if it is still under that parent and active (hooks may move, destroy
// or deactivate objects); nothing below an object its own hooks destroyed.
bool Scene::deactivate(GameObject& top, unsigned long teardown) {
    // Two forms: a destroy's with the list (and a count of the walk's own bumps of the structure version,
    // so that any other one tells a hook's change), and the plain one.
    const std::size_t from = visits_.size();
    auto walk = [&](auto listing) -> bool {
        constexpr bool list = decltype(listing)::value;
        auto& stack = deactivateStack_;
        const std::size_t base = stack.size();
        [[maybe_unused]] const unsigned long version = structureVersion_;
        [[maybe_unused]] unsigned long bumps = 0;
        if constexpr (list) visits_.push_back({&top, top.transform_, top.transform_->parent_});
        GameObject* g = &top;
        while (g) {
            g->activeInHierarchy_ = false;
            ++g->deactivations_;
            g->teardown_ = teardown;
            bool gone = false;
            g->transform_->enabledCalled_ = false;  // first in the list, no hooks
            for (std::size_t i = 1; i < g->components_.size(); ++i) {
                Component* c = g->components_[i].get();
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    if (!(c->hooks_ & kHookDisable)) continue;  // the empty default
                    c->onDisable();
                    if (!g->alive()) {
                        gone = true;
                        break;
                    }
                }
            }
            if (!gone) pushChildren(stack, g->transform_);
            g = nullptr;
            while (stack.size() > base) {
                const auto [t, parent] = stack.back();
                stack.pop_back();
                GameObject& k = *t->gameObject_;
                if (t->parent_ == parent && k.alive()) {
                    if (k.activeInHierarchy_) {
                        ++structureVersion_;
                        g = &k;
                        if constexpr (list) {
                            ++bumps;
                            visits_.push_back({&k, t, parent});
                        }
                        break;
                    }
                    if constexpr (list) listSubtree(*t);  // inactive: the later walks still visit it
                }
            }
        }
        if constexpr (list) {
            if (structureVersion_ == version + bumps) return true;
            visits_.resize(from);
        }
        return false;
    };
    // A lone object needs no list.
    if (teardown != 0 && !top.transform_->children_.empty()) return walk(std::true_type{});
    return walk(std::false_type{});
}

void Scene::listSubtree(Transform& t) {
    auto& stack = listStack_;
    stack.clear();
    stack.push_back(&t);
    while (!stack.empty()) {
        Transform* n = stack.back();
        stack.pop_back();
        visits_.push_back({n->gameObject_, n, n->parent_});
        const auto& kids = n->children_;
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
}

void Scene::componentAdded(Component& c) {
    ++structureVersion_;
    registerComponent(c);
    if (c.gameObject_->activeInHierarchy_) wakeAdded(c);
}

// A component added to an active object wakes at once.
void Scene::wakeAdded(Component& c) {
    GameObject& g = *c.gameObject_;
    c.awoken_ = true;
    if (c.hooks_ & kHookAwake) c.awake();
    if (c.alive() && g.activeInHierarchy_ && c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        if (c.hooks_ & kHookOnEnable) c.onEnable();
        if (!c.started_) queueStart(c);
    }
}

void Scene::componentEnabledChanged(Component& c) {
    ++structureVersion_;
    GameObject& g = *c.gameObject_;
    if (!g.activeInHierarchy_ || c.destroyed_) return;
    if (c.enabled_ && !c.enabledCalled_) {
        if (!c.awoken_) {
            c.awoken_ = true;
            c.awake();
        }
        c.enabledCalled_ = true;
        c.onEnable();
        if (!c.started_) queueStart(c);
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
}

namespace {
constexpr unsigned kPhaseHooks[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};
}

namespace {
// Transform has no subclasses: its type slot alone tells a transform.
bool isTransform(const Component& c) {
    static const int slot = detail::typeSlotOf(typeid(Transform));
    return c.typeSlot() == slot || (c.typeSlot() < 0 && componentCast<Transform>(const_cast<Component*>(&c)));
}
}  // namespace

void Scene::registerComponent(Component& c) {
    if (!(c.hooks_ & (kHookFixedUpdate | kHookUpdate | kHookLateUpdate)) || !running_ || isTransform(c)) return;
    for (int p = 0; p < 3; ++p) {
        if (!(c.hooks_ & kPhaseHooks[p])) continue;
        c.phaseIndex_[p] = static_cast<int>(phases_[p].size());
        phases_[p].push_back(&c);
    }
}

void Scene::unregisterComponent(Component& c) {
    if (!(c.hooks_ & (kHookFixedUpdate | kHookUpdate | kHookLateUpdate))) return;  // never listed
    for (int p = 0; p < 3; ++p) {
        int i = c.phaseIndex_[p];
        auto& list = phases_[p];
        if (i >= 0 && i < static_cast<int>(list.size()) && list[static_cast<std::size_t>(i)] == &c) {
            list[static_cast<std::size_t>(i)] = nullptr;
            needCompact_ = true;
        }
        c.phaseIndex_[p] = -1;
    }
}

void Scene::compact() {
    if (!needCompact_) return;
    for (int p = 0; p < 3; ++p) {
        auto& list = phases_[p];
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[w] = list[r];
            list[w]->phaseIndex_[p] = static_cast<int>(w);
            ++w;
        }
        list.resize(w);
    }
    needCompact_ = false;
}

GameObject* Scene::clone(const GameObject& src, Transform* parent, bool worldPositionStays,
                         const std::function<bool(const Component&)>& keep) {
    beginBuild();
    CloneContext ctx;
    // The list's storage is kept between clones (a clone started meanwhile takes a fresh one).
    std::vector<std::pair<const Component*, Component*>> pairs = std::move(clonePairs_);
    pairs.clear();
    auto make = [&](auto& self, const GameObject& s, Transform* p) -> GameObject* {
        GameObject* d = makeObject(std::string(), p, s.components_.size(), s.transform_->children_.size());
        d->name_ = s.name_;  // copied once, in place
        d->tag_ = s.tag_;
        d->layer_ = s.layer_;
        d->active_ = s.active_;
        ctx.add(&s, d);
        ctx.add(s.transform_, d->transform_);
        d->transform_->localPosition_ = s.transform_->localPosition_;
        d->transform_->localRotation_ = s.transform_->localRotation_;
        d->transform_->localScale_ = s.transform_->localScale_;
        d->transform_->stampNew();
        for (auto& c : s.components_) {
            if (c.get() == s.transform_ || c->destroyed_) continue;
            if (keep && !keep(*c)) continue;
            if (!c->typeInfo_) {
                Log::warning("instantiate: skipped an unregistered component on " + s.name());
                continue;
            }
            auto nc = c->typeInfo_->create();
            nc->enabled_ = c->enabled_;
            // A component's type entry is that of its own type (registerType's factory makes exactly it), so
            // the copy is of the source's type: it takes the source's slot, no lookup.
            assert(typeid(*nc) == typeid(*c));
            if (c->typeSlot_ >= 0) {
                nc->typeSlot_ = c->typeSlot_;
                nc->hooks_ = c->hooks_;
            }
            // Attached in place: the copy is inactive while it is built, so nothing wakes yet.
            Component* raw = nc.get();
            raw->gameObject_ = d;
            raw->typeInfo_ = c->typeInfo_;
            if (raw->typeSlot_ < 0) raw->bindType();
            d->components_.push_back(std::move(nc));
            ++structureVersion_;
            registerComponent(*raw);
            ctx.add(c.get(), raw);
            pairs.emplace_back(c.get(), raw);
        }
        for (Transform* ch : s.transform_->children_) self(self, ch->gameObject(), d->transform_);
        return d;
    };
    // Made under a parent of this scene at once (nothing in the copy is awake to be told of the move); the
    // copy's world pose as a root is its local pose. A parent inside the source itself waits for the copy
    // to be complete (the walk over the source would reach the copy).
    // Made there, the copy changes nothing kept about the objects that were there before it (their
    // parents, rects and canvases above): the hierarchy epoch stays.
    const bool underParent =
        parent && parent->gameObject().scene() == this && !parent->isChildOf(*src.transform_);
    GameObject* root;
    {
        CopyScope making;
        root = make(make, src, underParent ? parent : nullptr);
    }
    if (underParent) {
        if (worldPositionStays) {
            const Transform& st = *src.transform_;
            root->transform_->keepWorldPose(st.localPosition_, st.localRotation_, st.localScale_);
        }
    }
    for (auto& [s, d] : pairs) s->typeInfo_->copyFields(*s, *d, ctx);
    clonePairs_ = std::move(pairs);
    if (parent && !underParent) root->transform_->setParent(parent, worldPositionStays);
    endBuild(root);
    return root;
}

void Scene::destroy(GameObject* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (!running_) {
        destroyNow(*obj);
        collectGarbage();
        return;
    }
    if (delay > 0) timedDestroys_.push_back({Ref<GameObject>(obj), delay});
    else {
        obj->destroying_ = true;
        endOfFrameDestroys_.emplace_back(obj);
    }
}

void Scene::destroyImmediate(GameObject* obj) {
    if (!obj || !obj->alive()) return;
    destroyNow(*obj);
    if (!running_) collectGarbage();
}

void Scene::destroyComponent(Component* c, bool immediate) {
    // A destroyed component is already through onDestroy (or about to be, with its object).
    if (!c || !c->alive() || c->destroyed_ || componentCast<Transform>(c)) return;
    if (!immediate && running_) {
        componentDestroys_.emplace_back(c);
        return;
    }
    ++structureVersion_;
    Transform::hierarchyChanged();
    GameObject& g = *c->gameObject_;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
    }
    if (c->awoken_) c->onDestroy();
    if (!c->alive()) return;
    c->destroyed_ = true;
    unregisterComponent(*c);
    c->invalidateHandle();
    for (auto it = g.components_.begin(); it != g.components_.end(); ++it)
        if (it->get() == c) {
            componentGraveyard_.push_back(std::move(*it));
            g.components_.erase(it);
            break;
        }
}

// Each object's children as they are once its own hooks ran (the walk of forEachInSubtree, on one stack).
// The disable walk's list gives the same order while no hook changes the structure; from a change on,
// the walk goes on from the children the list's objects had when it was made.
bool Scene::runDestroyHooks(GameObject& top, unsigned long teardown, std::size_t from) {
    auto hooks = [teardown](GameObject& o) {
        o.teardown_ = teardown;
        if (o.transform_->awoken_) o.transform_->destroyed_ = true;  // first in the list, no hooks
        for (std::size_t i = 1; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                if (c->hooks_ & kHookDestroy) c->onDestroy();
            }
        }
    };
    if (from == kUnlisted) {
        hooks(top);
        if (top.transform_->children_.empty()) return false;  // a lone object: no stack
    }
    auto& stack = walkStack_;
    const std::size_t base = stack.size();
    Transform* next = top.transform_;
    if (from != kUnlisted) {
        const std::size_t end = visits_.size();
        const unsigned long version = structureVersion_;
        std::size_t i = from;
        for (; i < end; ++i) {
            hooks(*visits_[i].object);
            if (structureVersion_ != version) break;
        }
        if (i == end) return true;
        // Still waiting, as the stack walk below would have them: the later children of the objects above
        // visits_[i] (taken when those were visited), nearest on top; visits_[i]'s own as they are now.
        std::vector<Transform*> above;  // from the top down to visits_[i]
        for (std::size_t j = from; j <= i; ++j) {
            while (!above.empty() && above.back() != visits_[j].parent) above.pop_back();
            above.push_back(visits_[j].transform);
        }
        above.pop_back();
        for (std::size_t j = end; j-- > i + 1;)
            if (std::find(above.begin(), above.end(), visits_[j].parent) != above.end())
                stack.push_back(visits_[j].transform);
        next = visits_[i].transform;
        visits_.resize(from);
    }
    for (;;) {
        const auto& kids = next->children_;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        if (stack.size() == base) return false;
        next = stack.back();
        stack.pop_back();
        hooks(*next->gameObject_);
    }
}

void Scene::destroyNow(GameObject& g) {
    if (!g.alive()) return;
    ++structureVersion_;
    g.destroying_ = true;
    // Disable hooks, then destroy hooks, over the whole subtree. The disable walk lists the subtree for
    // the walks after it (a lone object needs no list); each walk drops the list once it no longer holds.
    const Teardown outer = teardown_;
    teardown_ = {&g, ++teardownCount_, Transform::hierarchyEpoch()};
    const std::size_t from = visits_.size();
    bool listed = false;
    if (g.activeInHierarchy_) {
        ++structureVersion_;
        listed = deactivate(g, teardown_.serial);
    }
    if (g.alive()) listed = runDestroyHooks(g, teardown_.serial, listed ? from : kUnlisted);
    teardown_ = outer;
    if (!g.alive()) return;
    Transform* t = g.transform_;
    Transform::hierarchyChanged();  // the subtree leaves its parent
    if (t->parent_) {
        auto& sib = t->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
        t->parent_ = nullptr;
        t->forgetWorld();
    } else {
        detachRoot(t);
    }
    if (listed) releaseListed(from);
    else releaseSubtree(g);
}

[[gnu::always_inline]] inline void Scene::release(GameObject& g) {
    // The transform first, as in the list (never in a phase list).
    assert(g.components_.front().get() == g.transform_ && !(g.transform_->hooks_ & (kHookDisable | kHookDestroy)));
    g.transform_->destroyed_ = true;
    g.transform_->invalidateHandle();
    for (std::size_t i = 1, n = g.components_.size(); i < n; ++i) {
        Component* c = g.components_[i].get();
        c->destroyed_ = true;
        unregisterComponent(*c);
        c->invalidateHandle();
    }
    g.invalidateHandle();
    int idx = g.ownerIndex_;
    if (idx >= 0 && idx < static_cast<int>(owned_.size()) && owned_[idx].get() == &g) {
        graveyard_.push_back(std::move(owned_[idx]));
        if (idx != static_cast<int>(owned_.size()) - 1) {
            owned_[idx] = std::move(owned_.back());
            owned_[idx]->ownerIndex_ = idx;
        }
        owned_.pop_back();
    }
    g.ownerIndex_ = -1;
}

// Children before parents, each object's children in order (no hooks run here: the tree stands still).
// The order is that of a pre-order walk taking the children last to first, read backwards.
void Scene::releaseSubtree(GameObject& top) {
    if (top.transform_->children_.empty()) {  // a lone object: no lists
        release(top);
        return;
    }
    std::vector<Transform*>& order = releaseOrder_;
    std::vector<Transform*>& stack = walkStack_;
    const std::size_t base = stack.size();
    order.clear();
    stack.push_back(top.transform_);
    while (stack.size() > base) {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(t);
        stack.insert(stack.end(), t->children_.begin(), t->children_.end());
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) release(*(*it)->gameObject_);
    order.clear();
}

// The same order from the pre-order list: an object goes once the entries below it are through, when an
// entry comes whose parent is not it.
void Scene::releaseListed(std::size_t from) {
    // No hook runs here: the list and the stack of the objects still open stand still.
    const Visit* const list = visits_.data();
    const std::size_t end = visits_.size();
    auto& open = releaseOpen_;
    if (open.size() < end - from) open.resize(end - from);
    std::size_t* const bottom = open.data();
    std::size_t* top = bottom;
    for (std::size_t i = from; i < end; ++i) {
        const Transform* parent = list[i].parent;
        while (top != bottom && list[top[-1]].transform != parent) release(*list[*--top].object);
        *top++ = i;
    }
    while (top != bottom) release(*list[*--top].object);
    visits_.resize(from);
}

void Scene::collectGarbage() {
    if (tearingDown_) return;
    if (!graveyard_.empty() || !componentGraveyard_.empty()) {
        // A freed transform's address may come back with a new object: what was kept by address goes.
        Transform::hierarchyChanged();
        // Components about to be freed leave the start list (every one of them is marked destroyed).
        if (!pendingStart_.empty()) std::erase_if(pendingStart_, [](const Component* c) { return c->destroyed_; });
    }
    // Objects freed here may own components that are still referenced by the graveyard list order;
    // components first, then objects.
    componentGraveyard_.clear();
    graveyard_.clear();
    compact();
}

void Scene::addDelayed(Component& owner, float delay, bool realtime, std::function<void()> fn) {
    if (!owner.alive() || !fn) return;
    GameObject* g = &owner.gameObject();
    delayed_.push_back({Ref<Component>(&owner), g, g->deactivations_, delay, realtime, frame_, std::move(fn)});
}

void Scene::addRoutine(Component& owner, const std::string& name, bool realtime, std::function<bool()> step) {
    if (!owner.alive() || !step) return;
    GameObject* g = &owner.gameObject();
    routines_.push_back({Ref<Component>(&owner), g, g->deactivations_, name, realtime, frame_, std::move(step)});
}

void Scene::stopRoutine(Component& owner, const std::string& name) {
    for (auto& r : routines_)
        if (r.owner.get() == &owner && r.name == name) r.stopped = true;
}

void Scene::stopAllRoutines(Component& owner) {
    for (auto& r : routines_)
        if (r.owner.get() == &owner) r.stopped = true;
}

bool Scene::ownerValid(const Ref<Component>& owner, GameObject* obj, unsigned deactivations) const {
    return owner && obj->alive() && obj->activeInHierarchy_ && obj->deactivations_ == deactivations;
}

// Starts added by a start() run after the ones already listed, in rounds (at most 64 a call).
void Scene::runStarts() {
    std::size_t next = 0;
    for (int guard = 0; guard < 64 && next < pendingStart_.size(); ++guard) {
        const std::size_t end = pendingStart_.size();
        for (; next < end; ++next) {
            Component* c = pendingStart_[next];
            if (c->started_ || c->destroyed_) continue;
            if (c->enabled_ && c->gameObject_->activeInHierarchy_) {
                c->started_ = true;
                c->start();
            }
        }
    }
    pendingStart_.erase(pendingStart_.begin(), pendingStart_.begin() + static_cast<std::ptrdiff_t>(next));
}

// Being started gates only start() and the frame phases: a type with none of them is never listed.
void Scene::queueStart(Component& c) {
    if (c.hooks_ & (kHookStart | kHookFixedUpdate | kHookUpdate | kHookLateUpdate)) pendingStart_.push_back(&c);
}

bool Scene::runnable(const Component* c) {
    return c && c->started_ && c->enabled_ && !c->destroyed_ && c->gameObject_->activeInHierarchy_;
}

// Indexed with the size at the start: components added by a hook wait for the next frame.
void Scene::runFixedUpdate() {
    auto& list = phases_[0];
    for (std::size_t i = 0, n = list.size(); i < n; ++i)
        if (runnable(list[i])) list[i]->fixedUpdate();
}

void Scene::runUpdate() {
    auto& list = phases_[1];
    for (std::size_t i = 0, n = list.size(); i < n; ++i)
        if (runnable(list[i])) list[i]->update();
}

void Scene::runLateUpdate() {
    auto& list = phases_[2];
    for (std::size_t i = 0, n = list.size(); i < n; ++i)
        if (runnable(list[i])) list[i]->lateUpdate();
}

void Scene::runDelayed() {
    float dt = Time::deltaTime(), udt = Time::unscaledDeltaTime();
    if (!delayed_.empty()) {
        std::vector<Delayed> due;
        std::size_t w = 0;
        for (std::size_t r = 0; r < delayed_.size(); ++r) {
            Delayed& d = delayed_[r];
            if (!ownerValid(d.owner, d.object, d.deactivations)) continue;  // dropped with its owner
            if (d.createdFrame < frame_) {
                d.remaining -= d.realtime ? udt : dt;
                if (d.remaining <= 0) {
                    due.push_back(std::move(d));
                    continue;
                }
            }
            if (w != r) delayed_[w] = std::move(d);
            ++w;
        }
        delayed_.resize(w);
        for (auto& d : due)
            if (ownerValid(d.owner, d.object, d.deactivations)) d.fn();
    }
    if (!routines_.empty()) {
        std::size_t n = routines_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Routine& r = routines_[i];
            if (r.stopped || !ownerValid(r.owner, r.object, r.deactivations)) {
                r.stopped = true;
                continue;
            }
            auto step = r.step;  // the step may start routines and grow the list
            bool more = step();
            if (!more) routines_[i].stopped = true;
        }
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const Routine& r) { return r.stopped; }),
                        routines_.end());
    }
}

void Scene::runDestroys(float dt) {
    for (int guard = 0; guard < 16; ++guard) {
        bool any = false;
        if (!timedDestroys_.empty()) {
            std::vector<Ref<GameObject>> due;
            std::size_t w = 0;
            for (std::size_t r = 0; r < timedDestroys_.size(); ++r) {
                auto& td = timedDestroys_[r];
                if (!td.target) continue;
                if (guard == 0) td.remaining -= dt;
                if (td.remaining <= 0) {
                    due.push_back(td.target);
                    continue;
                }
                timedDestroys_[w++] = std::move(td);
            }
            timedDestroys_.resize(w);
            for (auto& d : due)
                if (d) destroyNow(*d), any = true;
        }
        if (!endOfFrameDestroys_.empty()) {
            auto list = std::move(endOfFrameDestroys_);
            endOfFrameDestroys_.clear();
            for (auto& d : list)
                if (d) destroyNow(*d), any = true;
        }
        if (!componentDestroys_.empty()) {
            auto list = std::move(componentDestroys_);
            componentDestroys_.clear();
            for (auto& c : list)
                if (c) destroyComponent(c.get(), true), any = true;
        }
        if (!any) break;
    }
    collectGarbage();
}

}  // namespace engine
