#pragma once
// The garbage truck. It drives along its road to a point, throws workers along its aim arc while the
// player holds a finger down, stores and pays for every piece they bring, and empties its load at the
// dump piece by piece.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class ParticleSystem;
class RichTextMesh;
class SplineFollower;
class Transform;
}  // namespace engine
class Projectile;

namespace haulden {

class WalkMan;
class YellowWorker;

class ShoppingBus : public engine::Behaviour {
public:
    // Seconds from a press to the first launch of the hold.
    static constexpr float kFirstLaunchDelay = 0.5f;
    // Seconds the load takes to be emptied, and each piece's flight to the dump.
    static constexpr float kEmptyTime = 3;
    static constexpr float kThrowTime = 0.5f;

    int maxWorkerAmount = 10;
    int capacity = 3000;
    engine::Ref<Projectile> projectile;
    float _createWorkerInterval = 0.5f;
    float _waitTime = 0;
    engine::Ref<engine::RichTextMesh> _label;
    engine::Ref<engine::Transform> _garbageParent;
    bool _isPopGarbage = false;
    bool _initialized = false;
    engine::Ref<engine::SplineFollower> _follower;
    double _targetPercent = 0;
    std::function<void()> _moveToCallback;
    engine::Ref<engine::ParticleSystem> _smoke;
    bool _canInteraction = false;
    int _earn = 0;

    void start() override { init(); }
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    void init();
    // Capacity, crew size and launch interval from the stored upgrade levels.
    void resetCapacityAndWorkerAmount();
    void setInteractionEnabled(bool enabled) { _canInteraction = enabled; }
    void showProjectile(bool show);
    bool projectileShown() const;
    void updateUI();
    int getGarbageCount() const;
    bool isFull() const { return getGarbageCount() >= capacity; }
    // The full crew is out and every one of them is stuck.
    bool isAllWorkerStuck() const;
    int getEarnCoin() const { return _earn; }
    void addEarnCoin(int coin);
    // Drives along the road until `percent` (0..1) is reached, then calls `cb`.
    void moveToPercent(double percent, std::function<void()> cb);
    // Drives to the road point nearest `position`.
    void moveToPosition(const engine::Vector3& position, std::function<void()> cb);
    // Stores and pays for a piece once; ignored while emptying.
    void onProcessGarbage(WalkMan* garbage);
    // Throws the whole load to `stationPos`, one piece after another over kEmptyTime.
    void popAllGarbage(const engine::Vector3& stationPos);
    void OnCollisionWithWorker(YellowWorker& worker);

private:
    void launchWorker();
};

void registerShoppingBusTypes();

}  // namespace haulden
