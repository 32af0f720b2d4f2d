#pragma once
// The catching trigger of the last stage: every attacker that floats into it is caught once and pays
// a coin where it entered.
#include <map>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace popwick {

class Killer;

class CageSensor : public engine::Behaviour {
public:
    // The caught attackers (a set keyed by the attacker).
    std::map<const Killer*, engine::Ref<Killer>> killers;

    int caughtCount() const { return static_cast<int>(killers.size()); }
    void onTriggerEnter(engine::Collider& other) override;
};

void registerCageSensorTypes();

}  // namespace popwick
