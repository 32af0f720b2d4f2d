/*
 * Pins down the shuffle helpers by seeding the global generator and comparing exact results.
 * UtilsRandom::shufflePass is checked first against a known order, then serves as the reference
 * for randomList and randomArray. The generator must be seeded again before each run that is to be
 * compared, since every pass advances its state. The tests also fix how many draws a pass takes,
 * because that affects whatever draws next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "framework/helpers/Utils.h"
#include "platform/core/Random.h"

using engine::Random;

TEST(UtilsRandom, ShufflePassSwapsEachIndexWithADrawFromTheWholeList) {
    // Seed 42 draws 3, 2, 3, 3, 2, 4, 7, 0 in [0, 8). Index 4 draws 2 and index 5 draws 4: a pass
    // that only draws at or after the index would differ. Other code seeds the generator and depends
    // on exactly this order.
    Random::initState(42);
    std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7};
    UtilsRandom::shufflePass(list);
    // Starting from 0 to 7, index 0 swaps with 3, 1 with 2 and 2 with 3; index 3 stays in place.
    // Then 4 swaps with 2, 5 with 4, 6 with 7 and 7 with 0, leaving 6 2 4 1 5 0 7 3.
    EXPECT_EQ(list, (std::vector<int>{6, 2, 4, 1, 5, 0, 7, 3}));

    Random::initState(42);
    EXPECT_EQ(Utils::randomList(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), list);
    Random::initState(42);
    EXPECT_EQ(Utils::randomArray(std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}), list);
}

TEST(UtilsRandom, ShufflePassConsumesOneDrawPerEntry) {
    Random::initState(7);
    std::vector<std::string> words{"a", "b", "c", "d", "e"};
    UtilsRandom::shufflePass(words);
    auto afterPass = Random::state();
    Random::initState(7);
    // Five entries cost five draws over the full range, with no draw saved for the last entry.
    for (int i = 0; i < 5; ++i) Random::range(0, 5);
    EXPECT_EQ(Random::state(), afterPass);
}

TEST(UtilsRandom, RandomListShufflesEachCopyOnItsOwn) {
    Random::initState(3);
    auto out = Utils::randomList(std::vector<char>{'a', 'b'}, 3);
    ASSERT_EQ(out.size(), 6u);
    for (int copy = 0; copy < 3; ++copy) {
        // The copies lie one after another in the output, so each neighbouring pair must hold one
        // a and one b. Shuffling all six entries together could put two of the same letter in a
        // pair.
        std::vector<char> pair{out[2 * copy], out[2 * copy + 1]};
        std::sort(pair.begin(), pair.end());
        EXPECT_EQ(pair, (std::vector<char>{'a', 'b'})) << "copy " << copy;
    }
    EXPECT_TRUE(Utils::randomList(std::vector<int>{1, 2, 3}, 0).empty());
    EXPECT_TRUE(Utils::randomList(std::vector<int>{1, 2, 3}, -2).empty());
    EXPECT_TRUE(Utils::randomList(std::vector<int>{}, 2).empty());
}

TEST(UtilsRandom, RandomArrayAppliesThePassLoopTimesToOneList) {
    Random::initState(11);
    std::vector<int> twice{0, 1, 2, 3, 4, 5};
    UtilsRandom::shufflePass(twice);
    UtilsRandom::shufflePass(twice);
    Random::initState(11);
    EXPECT_EQ(Utils::randomArray(std::vector<int>{0, 1, 2, 3, 4, 5}, 2), twice);
    // Zero or negative passes return the list unshuffled, whereas randomList with zero or negative
    // copies returns an empty one.
    EXPECT_EQ(Utils::randomArray(std::vector<int>{0, 1, 2}, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Utils::randomArray(std::vector<int>{0, 1, 2}, -1), (std::vector<int>{0, 1, 2}));
}

TEST(UtilsRandom, IndexArrayIsAPermutationAndCopiesKeepOrder) {
    auto idx = Utils::RandomIndexArray(9);
    // Sorting removes the random order, so the comparison shows that each index from 0 to 8 occurs
    // exactly once.
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(Utils::RandomIndexArray(0).empty());
    EXPECT_EQ(Utils::copyList(std::vector<int>{3, 1, 2}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Utils::sortList<int>({3, 1, 2}, [](const int& a, const int& b) { return a > b; }),
              (std::vector<int>{3, 2, 1}));
}
