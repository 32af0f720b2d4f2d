/*
 * Ties each bullet's map entry to its component lifetime: awake adds it, onDestroy removes it, and
 * ForcePower::blowBullets walks what is listed in between.
 */
#include "games/runners/tamblin/Bullet.h"

#include "platform/core/TypeRegistry.h"

namespace tamblin {

// Built on the first call, so the map exists before the first bullet enters it.
std::map<const Bullet*, engine::Ref<engine::GameObject>>& Bullet::s_bullets() {
    static std::map<const Bullet*, engine::Ref<engine::GameObject>> bullets;
    return bullets;
}

void Bullet::awake() { s_bullets()[this] = engine::Ref<engine::GameObject>(&gameObject()); }

void Bullet::onDestroy() { s_bullets().erase(this); }

void Bullet::onCollisionEnter(const engine::Collision&) {
    if (!gameObject().destroying()) engine::destroy(&gameObject());
}

void registerBulletTypes() { engine::registerType<Bullet>("tamblin.Bullet"); }

}  // namespace tamblin
