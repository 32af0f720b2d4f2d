#pragma once
// Tween component: animates one property of its object (position, rotation, scale, colour or alpha)
// from a start to an end value over a duration, after a delay, once, several times or endlessly,
// optionally back and forth, and raises a finished event.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class RigidBody;
class Material;
}

class Actions;

// The finished event of a tween. Methods bound in the scene and listeners added in code receive the
// finished Actions; removeAllListeners drops only the code listeners.
class ActionsFinishedEvent : public engine::BoundEvent {
public:
    using Callback = std::function<void(Actions&)>;
    int addListener(Callback fn);
    void invoke(Actions& finished) const;
};

namespace engine {
template <>
struct FieldCodec<ActionsFinishedEvent> {
    static void read(const nlohmann::json& j, ActionsFinishedEvent& e, LoadContext& ctx) {
        FieldCodec<BoundEvent>::read(j, e, ctx);
    }
    static void copy(const ActionsFinishedEvent& s, ActionsFinishedEvent& d, CloneContext& ctx) {
        FieldCodec<BoundEvent>::copy(s, d, ctx);
    }
};
}  // namespace engine

class Actions : public engine::Behaviour {
public:
    enum class enType { Unknown = 0, MoveTo = 1, RotateTo = 2, ScaleTo = 3, ColorTo = 4, AlphaTo = 5 };
    using Callback = ActionsFinishedEvent::Callback;

    // A control whose colour a ColorTo or AlphaTo drives: an image, a text label or a material.
    struct ColorControl {
        enum class Kind { Image, Text, Material, Other };
        Kind kind = Kind::Other;
        engine::Ref<engine::Component> component;     // the image or label
        std::shared_ptr<engine::Material> material;   // the material
    };

    enType type = enType::Unknown;
    engine::Ref<engine::Transform> moveFrom;
    engine::Ref<engine::Transform> moveTo;
    engine::Ref<engine::Transform> lookAtTarget;
    engine::Vector3 moveFromPosition{0};
    engine::Vector3 moveToPosition{0};
    engine::Vector3 scaleFrom{0};
    engine::Vector3 scaleTo{0};
    engine::Vector3 rotateFrom{0};
    engine::Vector3 rotateTo{0};
    engine::Color colorFrom{0, 0, 0, 0};
    engine::Color colorTo{0, 0, 0, 0};
    float alphaFrom = 0;
    float alphaTo = 0;
    bool reverseLoop = false;
    ActionsFinishedEvent _action;
    bool _runAfterLoad = false;
    bool _callbackOnce = true;
    int repeat = 1;          // passes per run; negative: endless; 0: none
    float duration = 1;      // seconds per pass
    float delay = 0;         // seconds before the first pass (before every pass when endless)
    bool isWorldPositon = false;
    engine::Vector3 sinOffset{0};
    bool useRealTime = false;
    bool runWhenEnable = false;
    bool useEulerAngle = false;
    bool useOriginalColor = false;
    bool useSharedMaterial = false;
    float reverseLoopDelay = 0;
    bool dontAffactChildren = false;
    bool useRigidBody = false;

    std::vector<ColorControl> _colorableControls;
    std::vector<engine::Color> _originColors;
    float _tmpDuration = 0;
    float _waitTime = 0;
    int _repeat = 0;
    bool _reverse = false;
    bool _initialized = false;
    bool _firstFlag = true;
    engine::Ref<engine::RigidBody> _rigidbody;

    void start() override;
    void onEnable() override;
    void update() override;

    // Collects the controls to colour (once) and starts the run asked for at load.
    void init();
    // Starts a run: the pose of t = 0 at once, then the delay, then the passes. `callback` replaces
    // the code listener of the run before and fires when this run finishes.
    void runAction(bool reverse = false, Callback callback = nullptr);
    // Endless back-and-forth: each finished run starts the opposite one in the next frame.
    void reverseLoopAnimation(bool reverse = false);
    // Runs every Actions of this object with `delay` set on each; the callback goes to the longest one.
    void runAllSiblingActions(bool reverse = false, Callback callback = nullptr, float delay = 0);
    // The same keeping each one's delay; the callback goes to the one that ends last.
    void runAllSiblingActionsNoDelay(bool reverse = false, Callback callback = nullptr);
    // Applies the pose of progress t in [0, 1].
    void updateProperties(float t);
    void setChildrenColor(const engine::Color& c);
    void setChildrenColorByOriginalColor(bool reverse, float t);
    void setChildrenAlpha(float alpha);

    // Scene-bindable forms (forward runs).
    void runForward() { runAction(false); }
    void reverseLoopForward() { reverseLoopAnimation(false); }
    void runAllSiblingsForward() { runAllSiblingActions(false); }

private:
    void collectControls();
    void setControlColor(std::size_t i, const engine::Color& c);
    engine::Color controlColor(const ColorControl& control) const;
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerActionsTypes();
