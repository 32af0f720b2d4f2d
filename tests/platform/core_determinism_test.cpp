#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Moves by random steps, and toward the pointer while it is held.
class Walker : public Behaviour {
public:
    void update() override {
        Vector3 p = transform().position();
        p += Vector3(Random::range(-1.0f, 1.0f), Random::range(0, 3), 0) * Time::deltaTime();
        if (Input::getMouseButton(0)) p.x += Input::mousePosition().x * 0.001f;
        transform().setPosition(p);
    }
};

Vector3 play(std::uint32_t seed) {
    registerType<Walker>("Walker");
    engine::testing::Harness h(540, 960, seed);
    GameObject* g = h.scene().createObject("walker");
    g->addComponent<Walker>();
    h.step(30);
    h.drag({100, 100}, {400, 500}, 20);
    h.step(30);
    return g->transform().position();
}

}  // namespace

TEST(Determinism, SameSeedAndInputGiveTheSameResult) {
    Vector3 a = play(42), b = play(42), c = play(43);
    EXPECT_EQ(a, b);  // bit-identical
    EXPECT_NE(a, c);
}

TEST(Determinism, RandomStateCanBeSavedAndRestored) {
    Random::initState(5);
    Random::range(0, 10);
    auto saved = Random::state();
    std::vector<int> first;
    for (int i = 0; i < 8; ++i) first.push_back(Random::range(0, 1000));
    Random::setState(saved);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Random::range(0, 1000), first[i]);
    // Ranges: ints exclusive of the top, floats inclusive, empty int range gives its minimum.
    for (int i = 0; i < 1000; ++i) {
        int v = Random::range(2, 5);
        EXPECT_TRUE(v >= 2 && v < 5);
        float f = Random::range(-1.0f, 1.0f);
        EXPECT_TRUE(f >= -1.0f && f <= 1.0f);
        EXPECT_LE(glm::length(Random::insideUnitCircle()), 1.0f);
    }
    EXPECT_EQ(Random::range(3, 3), 3);
    EXPECT_EQ(Random::range(7, 2), 7);
}

TEST(Determinism, AnAllZeroStateStillGivesNumbers) {
    // A default state is all zeros, a fixed point of the generator: the rejection loops would never end.
    Random::setState(Random::State{});
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) seen.push_back(Random::range(0, 1000));
    EXPECT_NE(std::count(seen.begin(), seen.end(), seen[0]), 8);
    EXPECT_LE(glm::length(Random::insideUnitSphere()), 1.0f);
    EXPECT_NEAR(glm::length(Random::onUnitSphere()), 1.0f, 1e-5f);
}
