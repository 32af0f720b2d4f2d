/*
 * Turns one knife entering a gate's trigger into several. The trigger handler filters what entered
 * and remembers the knife, then createKnifes takes the number the cap allows from copiesFor and
 * queues one delayed callback per copy, which instantiates and launches it. The gates share
 * s_pending: it counts queued copies as if they were already in play, so two gates hit before the
 * copies appear cannot both claim the same room.
 */
#include "games/shooting/carvenne/Multiplier.h"

#include <algorithm>
#include <cmath>

#include "framework/helpers/Utils.h"
#include "games/shooting/carvenne/Knife.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

using engine::Quaternion;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace carvenne {

int Multiplier::s_pending = 0;

// The fraction is cut off before the room limit applies: 2.9 gives 2, and 3 with 59 alive gives 1.
int Multiplier::copiesFor(float value, int alive) {
    if (!(value >= 1)) return 0;  // also NaN
    const int room = std::max(0, kMaxKnives - std::max(0, alive));
    // Compared as a float before the cast, because converting infinity or a value beyond int's
    // range is undefined.
    if (value >= static_cast<float>(kMaxKnives)) return room;
    return std::min(static_cast<int>(value), room);
}

std::string Multiplier::label() const {
    // NaN, infinity and magnitudes from 1e6 up are shown as 0, so the cast stays within int's
    // range.
    const int m = std::isfinite(value) && std::fabs(value) < 1e6f ? static_cast<int>(value) : 0;
    return std::string(type == enMultiplierType::MT_PLUS ? "+" : "X") + std::to_string(m);
}

void Multiplier::updateUI() {
    if (Transform* title = transform().find("title"))
        if (auto* text = title->gameObject().getComponent<engine::RichTextMesh>()) text->setText(label());
}

void Multiplier::start() { updateUI(); }

void Multiplier::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().layer() != engine::LayerMask::nameToLayer("rocket")) return;
    Knife* knife = other.gameObject().getComponentInParent<Knife>();
    // A copy starts close to the gate that made it; without the createFrom test it would be
    // multiplied there again. Other gates still accept it.
    if (!knife || knife->isDead || knife->createFrom.get() == this) return;
    std::erase_if(_passed, [](const Ref<Knife>& k) { return !k; });
    for (const Ref<Knife>& k : _passed)
        if (k.get() == knife) return;
    _passed.emplace_back(knife);
    if (engine::RigidBody* body = other.attachedRigidbody()) createKnifes(*body);
}

void Multiplier::createKnifes(engine::RigidBody& entering) {
    const int m = copiesFor(value, Knife::liveCount() + s_pending);
    if (m <= 0) return;
    const Transform& t = entering.transform();
    const Vector3 p = t.position();
    const Quaternion rotation = t.rotation();
    Ref<Transform> parent(t.parent());
    const Vector3 angular = entering.angularVelocity();
    const Vector3 forward(0, 0, 1);
    const Vector3 u = engine::math::angleAxis(kBaseTurn, forward) * entering.velocity();
    // With m = 3 the copies leave at 2.5, 0.83 and -0.83 degrees from the entering velocity, so
    // the fan stops one step short of -2.5.
    const float step = kFan / static_cast<float>(m);
    const float zstep = kDepth / static_cast<float>(m);
    Ref<Multiplier> me(this);
    for (int i = 0; i < m; ++i) {
        ++s_pending;
        const float fi = static_cast<float>(i);
        Utils::runDelay(
            this,
            [me, parent, p, rotation, angular, u, forward, step, zstep, fi] {
                // Released before the early returns, so a copy that cannot be made still gives its
                // place back.
                s_pending = std::max(0, s_pending - 1);
                if (!me || !parent) return;
                engine::GameObject* copy = engine::instantiate("carvenne/prefabs/knife", parent.get());
                if (!copy) return;
                copy->transform().setPosition(p - forward * (zstep * fi));
                copy->transform().setRotation(rotation);
                auto* knife = copy->getComponent<Knife>();
                if (knife) knife->createFrom = me;
                if (knife) knife->flyToward(engine::math::angleAxis(-(step * fi), forward) * u);
                if (auto* body = copy->getComponent<engine::RigidBody>()) body->setAngularVelocity(angular);
            },
            0);
    }
}

void registerMultiplierTypes() {
    engine::registerType<Multiplier>("carvenne.Multiplier")
        // "type" names the component in scene files: the gate's type is written "multiplierType".
        .enumField("multiplierType", &Multiplier::type, {"MT_MULTI", "MT_PLUS"})
        .field("value", &Multiplier::value)
        .method("updateUI", &Multiplier::updateUI);
}

}  // namespace carvenne
