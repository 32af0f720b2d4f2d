#pragma once
// A knife of the throwing game: stuck (kinematic) in a board until thrown, then a spinning rigid body on
// the "rocket" layer. Live knives are listed in s_knives.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace carvenne {

class Multiplier;

class Knife : public engine::Behaviour {
public:
    static constexpr float kSpin = -18;

    // The live knives, in the order they started; emptied at every set-up.
    static std::vector<engine::Ref<Knife>> s_knives;
    bool isDead = false;
    // The gate that made this knife; none for the level's own knives.
    engine::Ref<Multiplier> createFrom;

    // Sticks where it is.
    void still();
    // Flies off at `velocity` (world), spinning about the world z axis.
    void flyToward(const engine::Vector3& velocity);
    // Leaves the list and is destroyed; a second call does nothing. The camera moves on to the first live knife.
    void dead();

    void start() override;
    void onDestroy() override;

    // Knives of s_knives still alive (destroyed ones are skipped).
    static int liveCount();
    static void clearAll() { s_knives.clear(); }
};

void registerKnifeTypes();

}  // namespace carvenne
