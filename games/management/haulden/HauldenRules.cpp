/*
 * Turns stored upgrade levels into gameplay numbers and prices. Each level passes through
 * clampLevel before it enters a formula, so a corrupt or huge saved value still gives a bounded
 * result.
 */
#include "games/management/haulden/HauldenRules.h"

#include <algorithm>
#include <cmath>

#include "framework/helpers/Utils.h"

namespace haulden::rules {

int clampLevel(int stored) { return std::clamp(stored, 0, kMaxUpgradeLevel); }

int capacity(int capacityLevel) {
    return static_cast<int>(Utils::getValueByLevel(100, 1000, clampLevel(capacityLevel)));
}

int crewSize(int amountLevel) { return 15 + 3 * clampLevel(amountLevel); }

float launchInterval(int speedLevel) {
    // The 0.001 floor takes over from level 59, where 0.5 * 0.9^59 is about 0.000998.
    return std::max(0.5f * std::pow(0.9f, static_cast<float>(clampLevel(speedLevel))), 0.001f);
}

float workerSpeedCap(int speedLevel) { return static_cast<float>(std::min(clampLevel(speedLevel) + 5, 100)); }

int upgradePrice(int type, int storedLevel) {
    if (!upgradeKey(type)) return 0;
    // Level 0 costs 100 and level 5 costs 600; from level 19 the price stays at 2000.
    return std::min(100 * clampLevel(storedLevel) + 100, 2000);
}

const char* upgradeKey(int type) {
    switch (type) {
        case 0: return kSpeedLevelKey;
        case 1: return kAmountLevelKey;
        case 2: return kCapacityLevelKey;
        default: return nullptr;
    }
}

float share(int stored, int total) {
    if (total <= 0) return 1;
    return static_cast<float>(stored) / static_cast<float>(total);
}

}  // namespace haulden::rules
