#pragma once
// The games' persistent values over the player's preference store, with guarded additions,
// a per-key registry of shuffled index cycles and the level-to-island shuffle.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class GlobalData {
public:
    static constexpr int APP_ID = 1;
    static constexpr int MISSILE_MAX = 9;

    // One registered key of the shuffled index registry.
    struct RandomIndexData {
        int count = 0;              // indexes of a cycle: 0 to count - 1
        std::vector<int> tmpList;   // indexes of the current cycle not handed out yet, in hand-out order
    };

    static void setInt(std::string_view key, int value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    // The stored value, or `def` when the key is absent.
    static int intByKey(std::string_view key, int def = 0);
    static float floatByKey(std::string_view key, float def = 0);
    static std::string stringByKey(std::string_view key, std::string_view def = "");
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();

    // Stores stored + v (v when absent).
    static void addValue(std::string_view key, int v);
    // Stores stored + v unless that is negative; false (nothing stored) when it would be. Prices pass a negative v.
    static bool addValueSafe(std::string_view key, int v);
    // Stores `val` only when it is strictly greater than the stored value (0 when absent).
    static bool setIntIfBigger(std::string_view key, int val);
    static bool setFloatIfBigger(std::string_view key, float val);

    // Registers a key whose indexes 0..count-1 are handed out in shuffled cycles. A key registered
    // already keeps its first registration (logged).
    static void registerRandomKey(const std::string& key, int count);
    // Next index of the key's cycle; the last index handed out is stored under the key (-1 once a
    // cycle is used up), so a restarted app resumes at it. Unregistered key or empty cycle: logged, 0.
    static int getNextRandomIndex(const std::string& key);
    // Island of a level: each block of islandCount consecutive levels visits every island once, in an
    // order fixed by the block number. The caller's random sequence is left as it was.
    static int getIslandIdByLevel(int islandCount, int level);
    // Deletes every key and writes the starting values of the old rocket game.
    static void resetData();

    static inline std::map<std::string, RandomIndexData, std::less<>> s_data;
};
