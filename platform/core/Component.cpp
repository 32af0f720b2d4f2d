/*
 * Gives each dynamic component type a dense slot number with a hook mask, and forwards a
 * component's requests to its scene. bindType copies the slot and mask into the component, so
 * later reads need no map lookup. Delays, routines and enable changes reach the scene through the
 * game object; with no object or no scene, the scene call is skipped.
 */
#include "platform/core/Component.h"

#include <typeindex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace detail {
namespace {
struct TypeSlots {
    std::unordered_map<std::type_index, int> ids;
    std::vector<unsigned> hooks;
};
TypeSlots& typeSlots() {
    static TypeSlots s;
    return s;
}
}  // namespace

int typeSlotOf(const std::type_info& t) {
    TypeSlots& s = typeSlots();
    // The next slot is the current length of hooks: the first type gets 0, the second 1.
    auto [it, added] = s.ids.try_emplace(std::type_index(t), static_cast<int>(s.hooks.size()));
    if (added) s.hooks.push_back(kAllHooks);
    return it->second;
}

// Makes the slot if needed. Components already bound keep the mask they copied, so set it before
// the first is bound.
void setTypeHooks(const std::type_info& t, unsigned hooks) {
    typeSlots().hooks[static_cast<std::size_t>(typeSlotOf(t))] = hooks;
}

unsigned typeHooks(int slot) { return typeSlots().hooks[static_cast<std::size_t>(slot)]; }
}  // namespace detail

// A component given its slot already (a copy of one of its type) was given its hooks with it.
void Component::bindType() {
    if (typeSlot_ >= 0) return;
    // typeid gives the derived type only once construction has reached it, so this cannot run from
    // Component's own constructor.
    typeSlot_ = detail::typeSlotOf(typeid(*this));
    hooks_ = detail::typeHooks(typeSlot_);
}

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::name() const { return gameObject_->name(); }

const std::string& Component::typeName() const {
    static const std::string none;
    return typeInfo_ ? typeInfo_->name : none;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Set before the scene is told, so it sees the new state.
    enabled_ = on;
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::runDelay(float delay, std::function<void()> fn, bool realtime) {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->addDelayed(*this, delay, realtime, std::move(fn));
}

void Component::startRoutine(const std::string& name, std::function<bool()> step, bool realtime) {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->addRoutine(*this, name, realtime, std::move(step));
}

void Component::stopRoutine(const std::string& name) {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->stopRoutine(*this, name);
}

void Component::stopAllRoutines() {
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->stopAllRoutines(*this);
}

}  // namespace engine
