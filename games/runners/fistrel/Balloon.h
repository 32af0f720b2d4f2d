#pragma once
// A balloon: a physics body tied by a limited-distance joint (the rope) to what it carries, driven every
// physics step at one of five preset velocities times speedMutilplier, with its rope drawn from the
// balloon to the holder. It knows nothing of who holds it, so any game can tie one to any body.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class ConfigurableJoint;
class GameObject;
class Material;
class RigidBody;
}  // namespace engine

namespace fistrel {

class Balloon : public engine::Behaviour {
public:
    static constexpr const char* COLOR_FOLDER = "materials/balloon_colors/";
    static constexpr int COLOR_COUNT = 10;
    static constexpr const char* EXPLODE_SOUND = "audio/balloon_explode";

    // The rope: the joint on the balloon's own object, connected to the holder's body.
    engine::Ref<engine::ConfigurableJoint> joint;
    float speedMutilplier = 1;

    engine::Ref<engine::RigidBody> _rigidbody;
    int _mode = 0;   // 2 once set up: driven at its velocity
    int _state = 0;  // the last preset asked for
    engine::Ref<engine::GameObject> _personHand;
    engine::Ref<engine::GameObject> _line;
    bool _ropeEnabled = true;
    engine::Vector3 _velocity{0};
    engine::Ref<engine::GameObject> _linePoint;
    bool _initialized = false;

    // Set-up, once: finds the joint, the holder, the rope and its end point, takes a random colour and
    // the launch preset 5. The creator may call it before the first frame, after tying the joint.
    void init();
    // Shared material of the child "balloon".
    void setMaterial(std::shared_ptr<engine::Material> m);
    // Records the state; 1 to 5 also choose its velocity preset, other values keep the velocity.
    void setBalloonState(int state);
    int getState() const { return _state; }
    void setVelocity(const engine::Vector3& v) { _velocity = v; }
    // Stops drawing the rope and destroys the joint: the balloon flies free.
    void releaseRope();
    // Destroys the balloon with a burst of its confetti and, when asked, a pop.
    void explode(bool sound = true);

    // The velocity preset of a state; false for states without one.
    static bool presetVelocity(int state, engine::Vector3& out);

    void start() override { init(); }
    void fixedUpdate() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    void hideRope();
};

// The registration block of Balloon (idempotent), for every game that uses it.
void registerBalloonTypes();

}  // namespace fistrel
