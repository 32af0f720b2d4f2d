#pragma once
// A runner of the dye race: it carries a tank of its colour's dye on its back, whose nozzle pours into
// the jelly wherever its ray meets it. The player's runner is steered by drag; a computer runner seeks
// drops of its colour, then runs to its release area and pours until the tank is empty. Bumped by a
// fuller runner, it spills its whole tank as splashes.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

class AnimatorUpdate;
class PersonController;
namespace StableFluids {
class FluitInjecter;
}

namespace murrelin {

class FluidRunner : public engine::Behaviour {
public:
    // Computer driving states.
    enum Mode : int {
        Stopped = 0,
        Seek = 1,
        RunningToDrop = -1,
        GoRelease = 2,
        RunningToRelease = -2,
        Releasing = 3,
    };
    static constexpr const char* kSplashTemplate = "murrelin/prefabs/splash_drop";
    static constexpr float kFullEnough = 3;  // seconds of dye before a computer runner goes to pour
    static constexpr int kMaxSplashes = 64;

    bool autoRun = false;
    int colorType = 0;
    float speed = 0;
    engine::Ref<engine::Transform> stacker;  // children "fluid", "tube", "pusher"
    engine::Ref<engine::Transform> releaseFluidPosition;
    engine::Ref<StableFluids::FluitInjecter> injecter;
    engine::Color injecterColor = engine::Color::red();
    float score = 0;  // seconds of dye released

    float _lastAmount = 0;
    float _currAmount = 0;
    float _duration = 1;
    float _currTime = 0;
    bool _isAnimating = false;
    engine::Ref<AnimatorUpdate> _animatorUpdate;
    engine::Ref<PersonController> _personController;
    std::function<void(FluidRunner&)> _callback;
    int _mode = Stopped;
    bool _initialized = false;

    void update() override;
    void onCollisionEnter(const engine::Collision& c) override;

    // Once: finds its parts, fits the tank, colours itself and its nozzle, and hooks the nozzle.
    void init();
    void beginMove();
    void stopMove();
    // Pours `amount` seconds of dye into the tank; the shown level follows over a short animation.
    void addColor(float amount);
    void setReleaseFluidCallback(std::function<void(FluidRunner&)> cb) { _callback = std::move(cb); }
    // Fits the tank's parts to the shown dye level.
    void updateInjecterGeomery();
    // A release step of the player's runner without the nozzle's own work.
    void MyRunUpdate();
    // The tank content (the nozzle's amount); 0 without a nozzle.
    float tank() const;
    // Spills the tank as splashes and empties it (what a bump by a fuller runner does).
    void spill();

private:
    void drive();
    void onReleased(float seconds);
    engine::Ref<engine::Transform> _fluid, _tube, _pusher;
};

// Registers the component types of this header; listed in murrelin::registerGame.
void registerFluidRunnerTypes();

}  // namespace murrelin
