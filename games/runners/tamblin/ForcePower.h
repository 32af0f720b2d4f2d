#pragma once
// The hero's force power: while the finger is held it gathers every gatherable body that touches its
// trigger (and, at the press, those resting inside it already), lifts it under the child "objects" and swings it
// around the hero; when the finger is lifted it throws everything at the aim point, plays the "wind"
// burst and blows robot bullets near the hero away.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

namespace tamblin {

class ForcePower : public engine::Behaviour {
public:
    // One held body.
    struct Data {
        engine::Ref<engine::RigidBody> body;
        float height = 0;  // local height it rises to
        float speed = 0;   // orbit speed, degrees per second
        engine::Ref<engine::Transform> parent;  // its parent before it was gathered
        Data() = default;
        Data(engine::RigidBody* b, float h, float s, engine::Transform* p);
    };

    static constexpr float kOrbitSpeed = 300;
    static constexpr float kSpinSpeed = 100;
    static constexpr float kRobotFactor = 3;
    static constexpr float kDetachDelay = 0.5f;
    // Bodies inside the range at the press are taken in the physics steps right after it, unless they are
    // flying (a body just thrown is still inside the range when the finger goes down again at once).
    static constexpr float kSweepMaxSpeed = 2;

    float force = 20;
    engine::Vector3 targetPosition{0};
    // Held bodies by the identity of their object, in the order they were gathered.
    std::map<std::uint64_t, Data> _dictionary;
    engine::Ref<engine::Transform> _objects;
    bool _collectEnabled = false;
    float _collectEnergyTime = 0;
    float _collectEnergyTimeMax = 1;
    float _maxAffectRadius = 10;
    int _pressSweep = 0;  // physics steps left in which bodies already inside are taken

    int getObjectsCount() const { return static_cast<int>(_dictionary.size()); }
    void setFocePowerCollectEnabled(bool enabled) { _collectEnabled = enabled; }
    // Releases every held body (with the throw speed when useSpeed), turns the hero to world forward and
    // sends "OnShoot" to "Canvas".
    void throwAllObjects(bool useSpeed = true);
    // Releases one held body; the caller forgets it.
    void removeFromPerson(const Data& d, bool useSpeed, float delay);
    // Drops `obj` out of the orbit without a throw when it is held.
    void detachFromPerson(engine::GameObject* obj);
    // Puts every rigid body of root's hierarchy, root included, on `layer`.
    static void setRigidBodyLayer(engine::GameObject* root, int layer);
    void blowBullets();
    // Gathers the body of `other` when gathering is on and it may be gathered; true when it was taken.
    bool gather(engine::Collider& other);
    bool isHeld(const engine::GameObject& obj) const;

    void awake() override;
    void update() override;
    void fixedUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;

private:
    void orbit(float dt);
    void releaseBurst();
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerForcePowerTypes();

}  // namespace tamblin
