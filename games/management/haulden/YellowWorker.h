#pragma once
// A worker thrown from the truck along the aim arc. It lands, stands up, walks to a loose debris piece
// its sensor finds, picks it up and walks back to the truck; touching the truck it vanishes and the truck
// stores the piece. A worker that finds nothing walks back too.
#include <cstdint>
#include <map>

#include "games/management/haulden/WalkMan.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
}

namespace haulden {

class ShoppingBus;

class YellowWorker : public engine::Behaviour {
public:
    enum Mode : int { Thrown = 0, Landed = 1, Working = 2 };
    static constexpr const char* TEMPLATE = "haulden/prefabs/worker";
    // Seconds of a movement check, and the distance below which the worker counts as stuck.
    static constexpr float kCheckWindow = 3;
    static constexpr float kStuckDistance = 0.1f;
    static constexpr float kWalkToPieceSpeed = 3;
    static constexpr float kLandedWait = 1;
    // A worker that falls below this height has left the ground for good and is removed.
    static constexpr float kFallLimit = -30;

    float maxSpeed = 2;
    float maxForce = 50;
    // The live workers by the instance id of their object.
    static inline std::map<std::uint64_t, engine::Ref<YellowWorker>> s_workers;
    engine::Ref<ShoppingBus> shoppingBus;
    int _mode = Thrown;
    float _waitTime = 0;
    engine::Ref<WalkMan> _walkman;
    engine::Ref<WalkMan> _carriedWalkman;
    bool _stopped = false;
    engine::Ref<engine::RigidBody> _rigidbody;
    float _timeLength = 0;
    engine::Vector3 _prevPosition{0};
    bool _isStuck = false;
    bool _initialized = false;
    // Touched the truck: handed over once, gone at the end of the frame.
    bool _atTruck = false;

    void start() override { init(); }
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionStay(const engine::Collision& collision) override;
    void onTriggerStay(engine::Collider& other) override;
    void onDestroy() override;

    // Once: speed cap from "speed_level", its body, its place among the live workers, a random bob.
    void init();
    WalkMan* getGarbage() const { return _carriedWalkman.get(); }
    // Acts no more; its bob ends after the current pass.
    void stopWorking();
    void carryWalkMan(WalkMan* man);
    bool isStuck() const { return _isStuck; }
    // Lets go of the carried piece where it is (loose again) and leaves the level.
    void dismiss();

    // Live workers (entries whose worker is gone are dropped).
    static int liveCount();
    static void removeAllWorkders();
    static bool isAllWorkerEmpty();
    static void stopAllWorking();

private:
    void updateCheckMovement(float dt);
    void faceFlat(const engine::Vector3& point);
    engine::Vector3 truckPosition() const;
};

void registerYellowWorkerTypes();

}  // namespace haulden
