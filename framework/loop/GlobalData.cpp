/*
 * Reads and writes the games' persistent values through the one PreferenceStore instance, and
 * builds two kinds of shuffled order on top. The index cycles keep their remaining entries in
 * s_data and their position in the store under the same key, so a key must be registered in each
 * run before indexes are drawn from it. The island order keeps nothing and is recomputed from the
 * level.
 */
#include "framework/loop/GlobalData.h"

#include <limits>

#include "framework/helpers/UtilsRandom.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/PreferenceStore.h"

using engine::PreferenceStore;

namespace {
PreferenceStore& store() { return PreferenceStore::instance(); }

// Sums saturate at the int range instead of overflowing.
int saturate(long long v) {
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void GlobalData::setInt(std::string_view key, int value) { store().setInt(key, value); }
void GlobalData::setFloat(std::string_view key, float value) { store().setFloat(key, value); }
void GlobalData::setString(std::string_view key, std::string_view value) { store().setString(key, value); }

int GlobalData::intByKey(std::string_view key, int def) { return store().hasKey(key) ? store().getInt(key, def) : def; }
float GlobalData::floatByKey(std::string_view key, float def) {
    return store().hasKey(key) ? store().getFloat(key, def) : def;
}
std::string GlobalData::stringByKey(std::string_view key, std::string_view def) {
    return store().hasKey(key) ? store().getString(key, def) : std::string(def);
}

bool GlobalData::hasKey(std::string_view key) { return store().hasKey(key); }
void GlobalData::deleteKey(std::string_view key) { store().deleteKey(key); }
void GlobalData::deleteAll() { store().deleteAll(); }

void GlobalData::addValue(std::string_view key, int v) {
    // The sum is widened before adding, since an int sum could overflow: 2147483647 plus 1 stays
    // at 2147483647.
    if (hasKey(key)) setInt(key, saturate(static_cast<long long>(intByKey(key)) + v));
    else setInt(key, v);
}

bool GlobalData::addValueSafe(std::string_view key, int v) {
    long long sum = static_cast<long long>(intByKey(key, 0)) + v;
    // With 50 stored, v = -80 returns false and leaves 50, while v = -50 succeeds and stores 0.
    if (sum < 0) return false;
    setInt(key, saturate(sum));
    return true;
}

bool GlobalData::setIntIfBigger(std::string_view key, int val) {
    // An absent key counts as 0, so a first value of 0 or less is not stored.
    if (val <= intByKey(key, 0)) return false;
    setInt(key, val);
    return true;
}

bool GlobalData::setFloatIfBigger(std::string_view key, float val) {
    // Written as a negation so that a NaN `val` is refused too.
    if (!(val > floatByKey(key, 0))) return false;
    setFloat(key, val);
    return true;
}

void GlobalData::registerRandomKey(const std::string& key, int count) {
    if (s_data.count(key)) {
        engine::Log::error("GlobalData.RegisterRandomKey(" + key + "): the key is registered already");
        return;
    }
    // The list starts empty, which makes the first draw shuffle a cycle; the stored position is
    // not touched here.
    s_data.emplace(key, RandomIndexData{count, {}});
}

int GlobalData::getNextRandomIndex(const std::string& key) {
    auto it = s_data.find(key);
    if (it == s_data.end()) {
        engine::Log::info("Do you forget call GlobalData.RegisterRandomKey(" + key + ") first?");
        return 0;
    }
    RandomIndexData& d = it->second;
    if (d.tmpList.empty()) {
        if (d.count <= 0) {
            engine::Log::info("GlobalData.getNextRandomIndex(" + key + "): the key has no indexes");
            return 0;
        }
        std::vector<int> fresh;
        fresh.reserve(static_cast<std::size_t>(d.count));
        for (int i = 0; i < d.count; ++i) fresh.push_back(i);
        // This shuffle draws from the shared engine generator and so advances the caller's random
        // sequence.
        d.tmpList = UtilsRandom::randomList(fresh, 1);
        // Resume at the stored index; one outside 0..count-1 cannot be found and is ignored.
        int r = intByKey(key, -1);
        // Drops what precedes the stored index in the new shuffle. With 2, 0, 3, 1 and a stored 3,
        // the cycle becomes 3, 1 and 3 is handed out again. A stored -1 keeps the full cycle.
        if (hasKey(key) && r >= 0 && r < d.count)
            while (!d.tmpList.empty() && d.tmpList.front() != r) d.tmpList.erase(d.tmpList.begin());
    }
    int a = d.tmpList.front();
    d.tmpList.erase(d.tmpList.begin());
    // Storing -1 with the last index lets the next refill start a full cycle instead of resuming.
    setInt(key, d.tmpList.empty() ? -1 : a);
    return a;
}

int GlobalData::getIslandIdByLevel(int islandCount, int level) {
    if (islandCount < 1) return 0;
    engine::Random::State saved = engine::Random::state();
    // The seed depends on the block alone: with 5 islands, levels 0 to 4 use 1230 and levels 5 to
    // 9 use 1231. The state saved above must be restored after the shuffle.
    engine::Random::initState(static_cast<std::uint32_t>(static_cast<long long>(level / islandCount) + 1230));
    std::vector<int> islands;
    for (int i = 0; i < islandCount; ++i) islands.push_back(i);
    islands = UtilsRandom::randomList(islands, 1);
    engine::Random::setState(saved);
    int index = level % islandCount;
    // The remainder of a negative level is negative in C++: level -1 with 5 islands gives -1,
    // which becomes slot 4.
    if (index < 0) index += islandCount;
    return islands[static_cast<std::size_t>(index)];
}

void GlobalData::resetData() {
    deleteAll();
    setInt("game_level", 29);
    setInt("missile_level", 0);
    for (int i = 0; i < 9; ++i) setInt("rocket_unlock_" + std::to_string(i), 1);
    setInt("coins", 0);
    setInt("rocket_unlock_0", 1);
}
