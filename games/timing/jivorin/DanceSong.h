#pragma once
// One song of the dance game, on its level template: the looping music, whose length is one move (so
// the music sets the tempo the dancer moves at), and per move the pose time and the turn of the figures.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace jivorin {

class DanceSong : public engine::Component {
public:
    static constexpr int kMoves = 7;

    std::string music = "audio/dance_music";
    std::vector<float> timePoints;  // seconds into each move's 2 s clip
    std::vector<float> rotations;   // degrees about the vertical axis

    // Empty when the song can be played; else what is wrong with it.
    std::string problem() const;
};

void registerDanceSongTypes();

}  // namespace jivorin
