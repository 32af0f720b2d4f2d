#include "games/stacking/plonkit/Bottle.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collision.h"

namespace plonkit {

void Bottle::touch(const engine::GameObject& other) {
    if (other.name() != "ground") return;
    // The callback may rebuild the level and this bottle with it: run a copy.
    std::function<void()> cb = _callback;
    if (cb) cb();
}

void Bottle::onCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject) touch(*collision.gameObject);
}

void registerBottleTypes() { engine::registerType<Bottle>("plonkit.Bottle"); }

}  // namespace plonkit
