#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/SmallBlocks.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

class WideAligned : public Component {
public:
    alignas(64) float lanes[16] = {};
};

}  // namespace

// Blocks of every size class are distinct, 16-byte aligned, keep what is written into them, and come
// back for reuse once released; sizes above the largest class and zero still work.
TEST(SmallBlocks, BlocksAreAlignedDistinctAndReused) {
    std::vector<std::pair<void*, std::size_t>> live;
    std::set<void*> seen;
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(17),
                             std::size_t(200), smallblocks::kMaxBlock, smallblocks::kMaxBlock + 1, std::size_t(5000)})
        for (int i = 0; i < 50; ++i) {
            void* p = smallblocks::allocate(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            EXPECT_TRUE(seen.insert(p).second) << "block handed out twice, size " << size;
            std::memset(p, static_cast<int>(i), size);
            live.emplace_back(p, size);
        }
    for (std::size_t k = 0; k < live.size(); ++k) {
        auto [p, size] = live[k];
        const auto* bytes = static_cast<const unsigned char*>(p);
        const auto expected = static_cast<unsigned char>(k % 50);
        for (std::size_t b = 0; b < size; ++b) ASSERT_EQ(bytes[b], expected) << "size " << size;
    }
    for (auto [p, size] : live) smallblocks::release(p, size);
    smallblocks::release(nullptr, 16);
    // Released blocks serve new requests again (straight from the global allocator in sanitizer builds).
    void* again = smallblocks::allocate(200);
    EXPECT_NE(again, nullptr);
    smallblocks::release(again, 200);
}

// Objects and components come from the blocks; a type that asks for wider alignment still gets it.
TEST(SmallBlocks, OverAlignedComponentsKeepTheirAlignment) {
    engine::testing::Harness h;
    std::vector<WideAligned*> parts;
    for (int i = 0; i < 20; ++i) {
        GameObject* g = h.scene().createObject("wide");
        parts.push_back(g->addComponent<WideAligned>());
    }
    for (WideAligned* w : parts) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w->lanes) % 64, 0u);
        w->lanes[15] = 1;
    }
}

namespace {
class Marker : public Component {};
}  // namespace

// Objects made after others went reuse their lists' storage, and start with none of their entries: only
// their own transform, no children; a level built again matches the one before.
TEST(SmallBlocks, ObjectsMadeAfterOthersWentStartWithEmptyLists) {
    engine::testing::Harness h;
    auto build = [&](const char* name) {
        GameObject* root = h.scene().createObject(name);
        for (int i = 0; i < 3; ++i) {
            GameObject* c = h.scene().createObject("child", &root->transform());
            c->addComponent<Marker>();
            c->addComponent<Marker>();
            h.scene().createObject("leaf", &c->transform());
        }
        return root;
    };
    GameObject* first = build("first");
    destroyImmediate(first);
    h.step();  // frees the objects: their lists are kept
    for (int round = 0; round < 2; ++round) {
        GameObject* plain = h.scene().createObject("plain");
        EXPECT_EQ(plain->components().size(), 1u);
        EXPECT_EQ(plain->getComponent<Marker>(), nullptr);
        EXPECT_TRUE(plain->transform().children().empty());
        GameObject* again = build("again");
        ASSERT_EQ(again->transform().childCount(), 3);
        for (Transform* c : again->transform().children()) {
            EXPECT_EQ(c->gameObject().components().size(), 3u);
            EXPECT_EQ(c->gameObject().getComponents<Marker>().size(), 2u);
            ASSERT_EQ(c->childCount(), 1);
            EXPECT_EQ(c->child(0)->gameObject().name(), "leaf");
            EXPECT_EQ(c->child(0)->parent(), c);
        }
        GameObject* copy = h.scene().clone(*again);
        ASSERT_EQ(copy->transform().childCount(), 3);
        EXPECT_EQ(copy->transform().child(2)->childCount(), 1);
        destroyImmediate(again);
        destroyImmediate(plain);
        destroyImmediate(copy);
        h.step();
    }
}
