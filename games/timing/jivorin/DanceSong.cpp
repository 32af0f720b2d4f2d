/*
 * Checks that a song's pose times and turns can be danced, and registers the song type by field
 * name so that level data can fill it.
 */
#include "games/timing/jivorin/DanceSong.h"

#include <cmath>

#include "games/timing/jivorin/JivorinMain.h"
#include "platform/core/TypeRegistry.h"

namespace jivorin {

std::string DanceSong::problem() const {
    if (timePoints.size() != kMoves || rotations.size() != kMoves)
        return "needs " + std::to_string(kMoves) + " time points and rotations";
    // Negated so that NaN fails as well; 2.0 is refused, since the upper bound is exclusive.
    for (float t : timePoints)
        if (!(t >= 0 && t < JivorinMain::kMoveLength)) return "a time point is outside its move";
    for (float r : rotations)
        if (!std::isfinite(r)) return "a rotation is not a number";
    return {};
}

void registerDanceSongTypes() {
    engine::registerType<DanceSong>("jivorin.DanceSong")
        .field("music", &DanceSong::music)
        .field("timePoints", &DanceSong::timePoints)
        .field("rotations", &DanceSong::rotations);
}

}  // namespace jivorin
