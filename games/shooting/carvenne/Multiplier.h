#pragma once
// A gate of the throwing game: every knife entering its trigger that it did not make itself gets int(value)
// copies, spread over a narrow fan in the throwing plane.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
}

namespace carvenne {

class Knife;

class Multiplier : public engine::Behaviour {
public:
    // The type changes only the label.
    enum class enMultiplierType { MT_MULTI = 0, MT_PLUS = 1 };
    static constexpr float kBaseTurn = 2.5f;   // degrees about the world forward axis
    static constexpr float kFan = 5.0f;        // degrees spread over the copies
    static constexpr float kDepth = 0.1f;      // total spacing of the copies along the world z axis
    // Live and pending knives of a level never exceed this: a gate makes fewer copies (or none) near it.
    static constexpr int kMaxKnives = 60;

    enMultiplierType type = enMultiplierType::MT_MULTI;
    float value = 1;

    // The copies a gate of `value` makes when `alive` knives (pending copies included) are in play.
    static int copiesFor(float value, int alive);
    // The gate's label: "X" or "+" followed by int(value).
    std::string label() const;
    void updateUI();
    void createKnifes(engine::RigidBody& entering);

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Knives this gate already multiplied: a spinning knife may leave and re-enter the trigger.
    std::vector<engine::Ref<Knife>> _passed;

    // Copies asked for but not yet made (they appear in the next frame), over all gates.
    static int s_pending;
};

void registerMultiplierTypes();

}  // namespace carvenne
