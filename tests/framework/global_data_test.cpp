/*
 * Checks the key-value layer that holds a game's progress: defaults, guarded sums, best scores,
 * island orders, random index cycles and the purchase of upgrades. GlobalData's static calls end
 * in the PreferenceStore, and the fixture creates a new harness for each test. The random cycles
 * also need a registration in the static s_data, so a key has to be registered before its first
 * draw, and each cycle tested here uses a key of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>

#include "framework/loop/Config.h"
#include "framework/loop/GlobalData.h"
#include "framework/loop/LevelLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/Harness.h"

using engine::PreferenceStore;

namespace {

class GlobalDataTest : public ::testing::Test {
protected:
    engine::testing::Harness h;
};

struct AddSafeCase {
    // Empty means that the key is absent before the call, which the test keeps apart from a stored
    // 0.
    std::optional<int> stored;
    int v;
    bool accepted;
    int after;
};

}  // namespace

TEST_F(GlobalDataTest, ReadsGiveTheCallersDefaultForAbsentKeys) {
    EXPECT_EQ(GlobalData::intByKey("missing"), 0);
    EXPECT_EQ(GlobalData::intByKey("missing", 7), 7);
    EXPECT_EQ(GlobalData::floatByKey("missing", 2.5f), 2.5f);
    EXPECT_EQ(GlobalData::stringByKey("missing", "none"), "none");
    GlobalData::setInt("i", 3);
    GlobalData::setFloat("f", 1.25f);
    GlobalData::setString("s", "abc");
    EXPECT_EQ(GlobalData::intByKey("i", 9), 3);
    EXPECT_EQ(GlobalData::floatByKey("f"), 1.25f);
    EXPECT_EQ(GlobalData::stringByKey("s"), "abc");
    GlobalData::deleteKey("i");
    EXPECT_FALSE(GlobalData::hasKey("i"));
    GlobalData::deleteAll();
    EXPECT_FALSE(GlobalData::hasKey("s"));
}

TEST_F(GlobalDataTest, AddValueSafeRefusesANegativeBalance) {
    // 30 - 50 would be -20, so the change is refused and 30 stays, whereas 50 - 50 = 0 is still
    // allowed. An absent key counts as 0, which is why adding -1 to it is refused.
    const AddSafeCase cases[] = {
        {30, -50, false, 30},
        {50, -50, true, 0},
        {std::nullopt, 10, true, 10},
        {std::nullopt, -1, false, 0},
        {0, 0, true, 0},
    };
    for (const auto& c : cases) {
        // The key is left over from the previous case, so it is removed to let the rows without a
        // stored value start from an absent key.
        GlobalData::deleteKey("coins");
        if (c.stored) GlobalData::setInt("coins", *c.stored);
        SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? *c.stored : -999) << " v " << c.v);
        EXPECT_EQ(GlobalData::addValueSafe("coins", c.v), c.accepted);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), c.after);
        // A refused change must not create the key as a side effect; an accepted one leaves it
        // stored.
        EXPECT_EQ(GlobalData::hasKey("coins"), c.stored.has_value() || c.accepted);
    }
}

TEST_F(GlobalDataTest, AddValueStartsFromTheValueOnAnAbsentKey) {
    GlobalData::addValue("coins", 5);
    EXPECT_EQ(GlobalData::intByKey("coins"), 5);
    // The plain variant has no lower limit at zero: 5 - 8 is stored as -3.
    GlobalData::addValue("coins", -8);
    EXPECT_EQ(GlobalData::intByKey("coins"), -3);
}

// Sums past the int range stop at its ends instead of wrapping round.
TEST_F(GlobalDataTest, AddValueSaturatesAtTheIntRange) {
    // The last row guards against clamping too eagerly: operands of opposite sign cannot overflow,
    // and INT_MAX + INT_MIN is exactly -1.
    const struct {
        int stored, v, after;
    } cases[] = {
        {INT_MAX - 1, 10, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 1, -10, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.v);
        GlobalData::setInt("coins", c.stored);
        GlobalData::addValue("coins", c.v);
        EXPECT_EQ(GlobalData::intByKey("coins"), c.after);
    }
    GlobalData::setInt("coins", INT_MAX - 5);
    // The sum is cut to INT_MAX but still reported as accepted, so the caller does not learn that
    // only 5 of the 100 were added.
    EXPECT_TRUE(GlobalData::addValueSafe("coins", 100));
    EXPECT_EQ(GlobalData::intByKey("coins"), INT_MAX);
}

TEST_F(GlobalDataTest, SetIfBiggerStoresOnlyStrictlyGreaterValues) {
    // An absent key compares as 0, so a value of 0 is not greater and nothing is written.
    EXPECT_FALSE(GlobalData::setIntIfBigger("best", 0));
    EXPECT_FALSE(GlobalData::hasKey("best"));
    EXPECT_TRUE(GlobalData::setIntIfBigger("best", 1));
    EXPECT_EQ(GlobalData::intByKey("best"), 1);
    EXPECT_FALSE(GlobalData::setIntIfBigger("best", 1));
    EXPECT_FALSE(GlobalData::setIntIfBigger("best", -4));
    EXPECT_EQ(GlobalData::intByKey("best"), 1);

    EXPECT_FALSE(GlobalData::setFloatIfBigger("hight_score", 0));
    EXPECT_TRUE(GlobalData::setFloatIfBigger("hight_score", 2.5f));
    EXPECT_FALSE(GlobalData::setFloatIfBigger("hight_score", 2.5f));
    EXPECT_EQ(GlobalData::floatByKey("hight_score"), 2.5f);
}

TEST_F(GlobalDataTest, ValuesSurviveAReopenedStore) {
    GlobalData::setInt("current_level", 4);
    GlobalData::addValue("coins", 120);
    auto file = PreferenceStore::instance().file();
    // Closing the store and opening the same file again shows that the values were written out and
    // not just held in memory. The path is read beforehand, while the store is still open.
    PreferenceStore::close();
    PreferenceStore::open(file);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 4);
    EXPECT_EQ(GlobalData::intByKey("coins"), 120);
}

TEST_F(GlobalDataTest, IslandsOfOneBlockArePermutationsAndTheCallersSequenceIsKept) {
    // The generator is put into a known state and compared at the end, because the lookup draws
    // random numbers of its own and must give the caller's sequence back untouched.
    engine::Random::initState(99);
    const auto before = engine::Random::state();
    for (int block = 0; block < 3; ++block) {
        std::set<int> seen;
        // A block is as long as the number of islands: with 4 of them, levels 0 to 3, 4 to 7 and 8
        // to 11. Each island must come up once per block.
        for (int level = block * 4; level < block * 4 + 4; ++level) {
            int island = GlobalData::getIslandIdByLevel(4, level);
            EXPECT_EQ(island, GlobalData::getIslandIdByLevel(4, level)) << "same level, same island";
            seen.insert(island);
        }
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "block " << block;
    }
    EXPECT_EQ(engine::Random::state(), before);
}

TEST_F(GlobalDataTest, IslandOrderIsFixedByTheBlockNumber) {
    // The shooter's courses depend on this order. Block 0 seeds 1230, whose draws in [0, 4) are
    // 1, 3, 1, 3: [0,1,2,3] -> [1,0,2,3] -> [1,3,2,0] -> [1,2,3,0] -> [1,2,3,0].
    std::vector<int> order;
    // Each draw swaps the slot of its turn with the drawn slot. The third draw, 1, swaps slots 2
    // and 1 and turns [1,3,2,0] into [1,2,3,0]; the fourth, 3, swaps slot 3 with itself. Levels 4
    // to 7 belong to block 1, which has its own order.
    for (int level = 0; level < 8; ++level) order.push_back(GlobalData::getIslandIdByLevel(4, level));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, 0, 2, 3, 1}));
}

TEST_F(GlobalDataTest, IslandOfBadInputStaysInRange) {
    EXPECT_EQ(GlobalData::getIslandIdByLevel(0, 5), 0);
    int island = GlobalData::getIslandIdByLevel(3, -1);
    EXPECT_GE(island, 0);
    EXPECT_LT(island, 3);
}

TEST_F(GlobalDataTest, IslandOfTheLargestLevelStaysInRange) {
    // A debug-typed level may be any int; the seed of its block must not overflow.
    EXPECT_EQ(GlobalData::getIslandIdByLevel(1, INT_MAX), 0);
    int island = GlobalData::getIslandIdByLevel(2, INT_MAX);
    EXPECT_GE(island, 0);
    EXPECT_LT(island, 2);
}

TEST_F(GlobalDataTest, RandomIndexCycleHandsOutEveryIndexOnceAndStoresTheLast) {
    GlobalData::registerRandomKey("cycle_a", 3);
    // A multiset keeps repeats, so an index handed out twice would make the comparison fail.
    std::multiset<int> got;
    for (int i = 0; i < 3; ++i) {
        int a = GlobalData::getNextRandomIndex("cycle_a");
        got.insert(a);
        // The store holds the index handed out last until the cycle is used up; the third draw
        // leaves -1 there instead, and the next call begins a new cycle.
        EXPECT_EQ(GlobalData::intByKey("cycle_a"), i < 2 ? a : -1);
    }
    EXPECT_EQ(got, (std::multiset<int>{0, 1, 2}));
    std::multiset<int> next;
    for (int i = 0; i < 3; ++i) next.insert(GlobalData::getNextRandomIndex("cycle_a"));
    EXPECT_EQ(next, (std::multiset<int>{0, 1, 2}));
}

TEST_F(GlobalDataTest, RandomIndexCycleResumesAtTheStoredIndex) {
    GlobalData::registerRandomKey("cycle_resume", 5);
    // A stored index found at the first draw, as after a restart, is handed out again before the
    // cycle moves on.
    GlobalData::setInt("cycle_resume", 3);
    EXPECT_EQ(GlobalData::getNextRandomIndex("cycle_resume"), 3);
}

TEST_F(GlobalDataTest, RandomIndexRegistryNeverLoopsOnBadState) {
    // A stored index outside the cycle is ignored; a cycle of no indexes gives 0 with a log line.
    GlobalData::registerRandomKey("cycle_bad_store", 3);
    GlobalData::setInt("cycle_bad_store", 7);
    int a = GlobalData::getNextRandomIndex("cycle_bad_store");
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 3);

    GlobalData::registerRandomKey("cycle_empty", 0);
    EXPECT_EQ(GlobalData::getNextRandomIndex("cycle_empty"), 0);
    GlobalData::registerRandomKey("cycle_negative", -2);
    EXPECT_EQ(GlobalData::getNextRandomIndex("cycle_negative"), 0);
}

TEST_F(GlobalDataTest, UnregisteredAndDuplicateKeysAreLogged) {
    EXPECT_EQ(GlobalData::getNextRandomIndex("never_registered"), 0);
    EXPECT_TRUE(engine::Log::contains("Do you forget call GlobalData.RegisterRandomKey(never_registered) first?"));
    GlobalData::registerRandomKey("twice", 2);
    GlobalData::registerRandomKey("twice", 9);
    // The first registration wins: the later call with 9 leaves the count at 2.
    EXPECT_EQ(GlobalData::s_data.at("twice").count, 2);
}

TEST_F(GlobalDataTest, ResetDataWritesTheStartingValues) {
    GlobalData::setInt("coins", 50);
    GlobalData::setInt("other", 1);
    GlobalData::resetData();
    // The reset removes keys it knows nothing about, not only those it sets again.
    EXPECT_FALSE(GlobalData::hasKey("other"));
    EXPECT_EQ(GlobalData::intByKey("game_level"), 29);
    EXPECT_EQ(GlobalData::intByKey("coins", -1), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(GlobalData::intByKey("rocket_unlock_" + std::to_string(i)), 1);
    // The starting values above are checked with debug mode on; switching the constant off stops
    // the compilation here, before the test could run with other settings.
    static_assert(Config::DEBUG_MODE);
}

TEST_F(GlobalDataTest, BuyingAnUpgradePaysAndRaisesTheLevelInRange) {
    struct Case {
        int coins;
        std::optional<int> stored;
        bool bought;
        int coinsAfter, levelAfter;
    } cases[] = {
        {100, std::nullopt, true, 0, 1},
        {250, 4, true, 150, 5},
        {99, 4, false, 99, 4},       // short of the price: nothing paid, nothing stored
        {100, -7, true, 0, 1},       // a negative stored level counts as 0
        {100, 5000, true, 0, 1001},  // one above the cap, which reads back as the cap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coins);
        GlobalData::setInt("coins", c.coins);
        GlobalData::deleteKey("speed_level");
        if (c.stored) GlobalData::setInt("speed_level", *c.stored);
        // The price is 100 and the cap 1000. With 250 coins and level 4 this leaves 150 and level
        // 5; a stored 5000 is first cut to 1000 and then raised by one.
        EXPECT_EQ(loop::buyUpgrade("speed_level", 100, 1000), c.bought);
        EXPECT_EQ(GlobalData::intByKey("coins"), c.coinsAfter);
        EXPECT_EQ(GlobalData::intByKey("speed_level", c.stored.value_or(0)), c.levelAfter);
    }
    GlobalData::setInt("coins", 500);
    EXPECT_FALSE(loop::buyUpgrade(nullptr, 100, 1000)) << "no key: nothing to buy";
    // The null key is refused before any payment, although 500 coins would cover the price.
    EXPECT_EQ(GlobalData::intByKey("coins"), 500);
}
