/*
 * Draws every number from one shared four-word xorshift state, so any call advances the sequence
 * for all callers. Floats are built on value(), and the shapes and rotations on those floats.
 * Restoring a saved state replays the same draws.
 */
#include "platform/core/Random.h"

namespace engine {

namespace {
Random::State s_state = [] {
    Random::State st;
    st.s = {123456789u, 362436069u, 521288629u, 88675123u};
    return st;
}();
}

void Random::initState(std::uint32_t seed) {
    // Each word from a Knuth multiplicative step, as in common xorshift seeding.
    s_state.s[0] = seed;
    s_state.s[1] = s_state.s[0] * 1812433253u + 1u;
    s_state.s[2] = s_state.s[1] * 1812433253u + 1u;
    s_state.s[3] = s_state.s[2] * 1812433253u + 1u;
    if ((s_state.s[0] | s_state.s[1] | s_state.s[2] | s_state.s[3]) == 0) s_state.s[3] = 1;
}

Random::State Random::state() { return s_state; }
void Random::setState(const State& st) {
    s_state = st;
    // All zeros is a fixed point of xorshift.
    if ((s_state.s[0] | s_state.s[1] | s_state.s[2] | s_state.s[3]) == 0) s_state.s[3] = 1;
}

std::uint32_t Random::next() {
    auto& s = s_state.s;
    // The oldest word is mixed into the newest while the others move down one place; the result is
    // both returned and kept.
    std::uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

int Random::range(int min, int max) {
    // An empty range takes no draw, leaving the sequence where it was.
    if (max <= min) return min;
    // Widened first, since max - min can exceed int: -2000000000 to 2000000000 spans 4000000000.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

// 23 bits fit a float exactly, so 0 and 1 can both come up.
float Random::value() { return static_cast<float>(next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

Vector2 Random::insideUnitCircle() {
    // Points in the square's corners are redrawn, so the number of draws varies per call.
    for (;;) {
        Vector2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float l = glm::length(p);
        // Very short vectors are redrawn, as dividing by a near-zero length would be inaccurate.
        if (l > 1e-3f) return p / l;
    }
}

Quaternion Random::rotation() {
    float u1 = value(), u2 = value() * 2 * math::PI, u3 = value() * 2 * math::PI;
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    // a² + b² = 1 already gives unit length; normalizing removes rounding error.
    return glm::normalize(Quaternion(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

}  // namespace engine
