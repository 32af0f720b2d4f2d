#pragma once
// The one seedable random generator, with a state that can be saved and restored.
#include <array>
#include <cstdint>

#include "platform/core/Math.h"

namespace engine {

class Random {
public:
    struct State {
        std::array<std::uint32_t, 4> s{};
        bool operator==(const State&) const = default;
    };
    static void initState(std::uint32_t seed);
    static State state();
    static void setState(const State& st);

    // Integer in [min, max); min when max <= min.
    static int range(int min, int max);
    // Float in [min, max] (both inclusive).
    static float range(float min, float max);
    // Float in [0, 1].
    static float value();
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();

private:
    static std::uint32_t next();
};

}  // namespace engine
