#pragma once
// A robot's bullet: listed in a process-wide registry from its creation to its destruction (the force
// power blows the listed ones away) and destroyed by its first solid contact.
#include <map>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace tamblin {

class Bullet : public engine::Behaviour {
public:
    // Live bullets by identity.
    static std::map<const Bullet*, engine::Ref<engine::GameObject>>& s_bullets();

    void awake() override;
    void onDestroy() override;
    void onCollisionEnter(const engine::Collision& collision) override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerBulletTypes();

}  // namespace tamblin
