#pragma once
// A two-footed physics robot that walks by moving its feet around a closed path: each physics step both
// feet are pulled by their joint drives toward the path point of their phase, half a lap apart, while a
// constant push drives the body forward. A computer-driven robot looks ahead and reshapes its path for
// a while when an obstacle is in front. FootTrigger is the contact flag on each foot.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class ConfigurableJoint;
class RigidBody;
class Transform;
}  // namespace engine
class XLinePath;

namespace procedural {

// True while the foot's trigger touches anything: set when a collider enters, cleared when one leaves.
class FootTrigger : public engine::Behaviour {
public:
    bool collided = false;
    void onTriggerEnter(engine::Collider&) override { collided = true; }
    void onTriggerExit(engine::Collider&) override { collided = false; }
};

class Robot : public engine::Behaviour {
public:
    enum State : int { Idle = 0, Walking = 1, Holding = 2 };
    // The push on the body, world forward, in newtons.
    static constexpr float kForwardForce = 25;
    static constexpr float kMaxDriveForce = 1000;
    static constexpr float kProbeHalfExtent = 0.6f;
    static constexpr float kProbeDistance = 2;
    static constexpr float kObstacleWait = 5;

    bool autoRun = false;
    std::vector<engine::Ref<engine::RigidBody>> feet;  // two
    // The closed path, read in the path object's own space (z forward, y up).
    engine::Ref<XLinePath> path;
    // Path length travelled per second.
    float speed = 1;
    int state = Idle;

    engine::Ref<engine::ConfigurableJoint> _footJoints[2];
    engine::Ref<FootTrigger> _footTriggers[2];
    float _duration = 2;
    float _time = 0;
    float _curr = 0;
    engine::Vector3 _catchPosition1{0};
    engine::Vector3 _catchPosition2{0};
    float _driveForce = 200;
    std::vector<engine::Ref<engine::RigidBody>> _myBodys;
    std::vector<engine::Quaternion> _originRotations;
    engine::Ref<Robot> _syncRobot;
    std::vector<engine::Ref<engine::RigidBody>> _syncBodys;
    int _autoState = 1;
    float _autoStateWaitTime = 0;
    int _currColliderLayer = -1;
    float _reactionDelayTime = 2;

    void start() override { init(); }
    void fixedUpdate() override;

    // Once: the foot joints and triggers, the bodies and their rotations, the drive force.
    void init();
    // Springs of every foot drive: x half the force, y and z the force; no damper; capped at 1000.
    void setDriveForce(float force);
    // 2 clears the path and runs one step in the old state first (when active).
    void setState(int s);
    // true records every body's local rotation; false puts the recorded ones back.
    void updateOriginRotations(bool first = false);
    engine::Vector3 convertFromPathPositionToLocalPosition(const engine::Vector3& pos) const;
    void setSyncRobot(Robot* r);
    // The layer of the nearest obstacle within the probe ahead (the robot's own "enemy" layer ignored), or -1.
    int checkFront() const;
    bool isTriggered() const;
    // True when the x Euler angles of the two local rotations differ by more than 90 degrees.
    static bool checkTransforms(const engine::Transform* t1, const engine::Transform* t2);
    // One physics step of the current state.
    void step(float dt);

private:
    void walk(float dt);
    void hold();
    void react(float dt);
    engine::Vector3 catchPosition(int foot, float phase) const;
    bool _initialized = false;
};

// Registers the component types of this header; listed in the robot games' registerGame.
void registerRobotTypes();

}  // namespace procedural
