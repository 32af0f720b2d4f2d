#pragma once
// A racer of the balloon-flight duel, the player's or the rival's: runs along its lane, takes off while
// the fly input is held and balloons are tied, glides when it lets go, lets one balloon go at a time in
// the air, dies on an obstacle when it holds none, and finishes at rest on the stairs.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class Collider;
class FullBodyIK;
class GameObject;
class Material;
class RigidBody;
class Text;
struct Collision;
}  // namespace engine

namespace fistrel {

class Balloon;

class Runner : public engine::Behaviour {
public:
    static constexpr const char* BALLOON_TEMPLATE = "prefabs/fistrel/balloon";
    static constexpr float ROPE_LENGTH = 1.5f;
    static constexpr float PROBE_DOWN = 1.2f;
    static constexpr float RIVAL_PROBE = 6;
    static constexpr float RIVAL_HOLD = 1.5f;

    float bonusRate = 1;
    bool autoRun = false;
    engine::Ref<engine::Text> _text;
    engine::Ref<engine::GameObject> crown;
    int state = 0;  // 0 racing, 1 finished, 2 dead

    engine::Ref<engine::RigidBody> _rigidbody;
    float _speed = 0;
    float _originSpeed = 8;
    float _forwardSpeed = 8;
    int _mode = 0;
    std::vector<engine::Ref<Balloon>> _balloons;  // oldest first
    float _originX = 0;
    engine::Ref<engine::Animator> _animator;
    bool _isTouchDown = false;
    bool _isDead = false;
    float _jumpTime = 0;
    int _collisionCount = 0;
    engine::Ref<engine::GameObject> _ui;
    engine::Ref<engine::FullBodyIK> _bodyIK;
    std::vector<engine::Vector3> _rightArmTargets;
    bool _initialized = false;
    int _updatePersonLastMode = -1;
    bool _enableRun = false;
    float _releaseBalloonTime = 0;
    float _flyTime = 0;
    int _sensorCollisionCount = 0;
    int _obstacleCollisionCount = 0;

    void init();
    void setName(const std::string& name);
    // Shows the child of "character/Geometry" named str and hides the others.
    void setSkin(const std::string& str);
    void setCrownVisible(bool visible);
    // Its own confetti, once: shown, then removed 5 s later.
    void runCompleteEffect();
    void setRunnerEnabled(bool enabled) { _enableRun = enabled; }
    void fly() { _isTouchDown = true; }
    void stopFly() { _isTouchDown = false; }
    void releaseAllBalloons();
    // The count label shows the tied balloons.
    void updateUI();
    void die() { _isDead = true; }
    bool isExist(const Balloon* b) const;
    // True when nothing lies within 3 below the point `distance` ahead.
    bool emptyRoadOnFront(float distance) const;

    int getMode() const;
    void updatePersonState();
    void updateBalloonsState(int s);
    Balloon* createBalloon(const engine::Vector3& pos, std::shared_ptr<engine::Material> m, int s = 1);
    void playCollectAnimation(const engine::Vector3& pos, std::shared_ptr<engine::Material> m);
    void releaseBalloon(Balloon* b);
    bool hasObstacleOnFront(float distance) const;
    bool isOnRoad() const;
    bool isOnStage() const;
    void setEnableRagdoll(bool enabled);
    // Arm pose of the IK rig: 2 both hands up, 1 the right hand up, 0 none; other values change nothing.
    void setIKType(int type);
    // Live balloons still tied, oldest first.
    int balloonCount() const;

    void start() override { init(); }
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& c) override;
    void onCollisionExit(const engine::Collision& c) override;

private:
    void pruneBalloons();
    bool probe(const engine::Vector3& dir, float distance, std::uint32_t mask) const;
    engine::Transform* character() const;

    int _roadLayer = -1, _sensorLayer = -1, _obstacleLayer = -1, _vehicleLayer = -1;
    std::uint32_t _roadMask = 0, _sensorMask = 0, _notPersonMask = 0;
    engine::Ref<engine::Collider> _collider;
    bool _effectDone = false;
};

void registerRunnerTypes();

}  // namespace fistrel
