#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/packages/CharacterGenerator.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// A figure with hair (3 looks, one of them the elder's, optional), a body (2 looks, coloured) and a hat
// slot naming an option that is not there.
class CharacterTest : public ::testing::Test {
protected:
    CharacterGenerator* make(const std::string& name) {
        GameObject* g = h.scene().createObject(name);
        GameObject* looks = h.scene().createObject("looks", &g->transform());
        for (const char* n : {"hair_short", "hair_long", "hair_elder", "body_a", "body_b"}) {
            GameObject* o = h.scene().createObject(n, &looks->transform());
            o->addComponent<MeshRenderer>()->setSharedMaterial(std::make_shared<Material>());
        }
        auto* gen = g->addComponent<CharacterGenerator>();
        gen->slots = {{"hair", {"hair_short", "hair_long", "hair_elder"}, {}, true},
                      {"body", {"body_a", "body_b"}, {Color(1, 0, 0, 1), Color(0, 0, 1, 1), Color(0, 1, 0, 1)}, false},
                      {"hat", {"hat_missing"}, {}, false}};
        return gen;
    }
    int shown(CharacterGenerator* gen, const std::string& slotPrefix) {
        int n = 0;
        for (Transform* t : gen->transform().find("looks")->children())
            n += t->gameObject().name().rfind(slotPrefix, 0) == 0 && t->gameObject().activeSelf();
        return n;
    }
    engine::testing::Harness h;
};

}  // namespace

// The same seed gives the same look (on another generator too) and leaves the global generator alone;
// the look shows one option per slot, tinted with its colour.
TEST_F(CharacterTest, SeededLookRepeats) {
    auto* a = make("a");
    auto* b = make("b");
    Log::clear();
    a->makeReady();
    EXPECT_TRUE(Log::contains("no option named 'hat_missing'"));
    EXPECT_EQ(shown(a, "hair"), 0);
    EXPECT_EQ(shown(a, "body"), 0);
    auto before = Random::state();
    CharacterLook la = a->randomizeWithSeed(42);
    EXPECT_EQ(Random::state(), before);
    EXPECT_EQ(a->randomizeWithSeed(42), la);
    EXPECT_EQ(b->randomizeWithSeed(42), la);
    ASSERT_EQ(la.options.size(), 3u);
    EXPECT_EQ(la.options[2], -1);  // the hat slot has nothing to show
    EXPECT_EQ(shown(a, "body"), 1);
    EXPECT_LE(shown(a, "hair"), 1);
    GameObject* body = a->chosen("body");
    ASSERT_TRUE(body);
    ASSERT_GE(la.colors[1], 0);
    EXPECT_EQ(body->getComponent<MeshRenderer>()->sharedMaterial()->color(), a->slots[1].colors[la.colors[1]]);

    bool differs = false;
    for (std::uint32_t s = 1; s < 20 && !differs; ++s) differs = !(a->randomizeWithSeed(s) == la);
    EXPECT_TRUE(differs);
}

// An option switched off is never picked; apply shows a given look and reads bad indices as none.
TEST_F(CharacterTest, SwitchedOffOptionsAndApply) {
    auto* gen = make("c");
    gen->setOptionEnabled("hair_elder", false);
    for (std::uint32_t s = 1; s <= 60; ++s) {
        CharacterLook l = gen->randomizeWithSeed(s);
        ASSERT_NE(l.options[0], 2) << "seed " << s;
    }
    gen->setOptionEnabled("hair_elder", true);
    gen->apply({{2, 9, 0}, {-1, 1, 5}});
    EXPECT_EQ(gen->chosen("hair")->name(), "hair_elder");
    EXPECT_EQ(gen->chosen("body"), nullptr);
    EXPECT_EQ(gen->look().options, (std::vector<int>{2, -1, -1}));
    EXPECT_EQ(gen->look().colors, (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(shown(gen, "body"), 0);
}
