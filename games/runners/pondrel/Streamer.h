#pragma once
// The influencer on the path: a follower count whose rank (five, each with its own model and walk)
// is checked every frame. A promotion turns the models round and swaps them halfway; a demotion swaps
// at once, plays the defeat pose and takes the steering away for 0.1 s.
#include <array>
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class AnimatorUpdate;
class PersonController;

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace pondrel {

// A 0.25 s (or `duration`) pop: a scale tween to (1, 1, 1) with a sine offset of (1, 1, 1).
void popScale(engine::GameObject* obj, float duration);

class Streamer : public engine::Behaviour {
public:
    static constexpr int kPromotionState = 33;
    static constexpr float kTurnTime = 0.25f;
    static constexpr float kPlatePop = 0.5f;
    static constexpr float kSteeringPause = 0.1f;
    static const std::array<const char*, 5> s_names;

    int follower = 0;
    engine::Ref<PersonController> personContrller;
    engine::Ref<AnimatorUpdate> animatorUpdate;
    bool _initialized = false;
    int _prevStage = 0;
    engine::Ref<engine::GameObject> _prevPerson;

    void update() override;

    // Once: the controller and the driver of its object, the shown model, 100 followers.
    void init();
    int getStage() const;
    std::string getStageName() const;
    // The child "particle", activated when inactive, plays.
    void showEffect();
    // Hides the five models.
    void hideAll();
    // Shows the model of `rank` in place of the others; the driver animates it.
    void showPerson(int rank);
    // The rank change to `state` from _prevStage; `callback` is not used.
    void changePerson(int state, std::function<void()> callback = nullptr);
    // The run is over: steering off for good, and any rank animation still under way is settled at once
    // (no late steering, no walk over the dance or the defeat).
    void stopSteering();

    engine::Transform* characters() const;
    engine::Transform* person(int rank) const;

private:
    static void attachWear(engine::Transform& model);
    void cancelTurn();
    // Bumped by every rank change and by stopSteering: continuations of an older change do nothing.
    unsigned _changeSerial = 0;
    // A demotion paused the steering and the pause has not ended.
    bool _resumeSteering = false;
};

// Registers the component types of this header; listed in pondrel::registerGame.
void registerStreamerTypes();

}  // namespace pondrel
