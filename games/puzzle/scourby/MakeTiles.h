#pragma once
// Fills a grid with copies of a tile, named "tile", placed from the tile's own position by the offsets.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace scourby {

class MakeTiles : public engine::Behaviour {
public:
    static constexpr int kMaxCount = 64;  // per axis

    engine::Ref<engine::GameObject> prefab;
    int xCount = 1, yCount = 1, zCount = 1;
    float offsetX = 0, offsetY = 0, offsetZ = 0;
    bool _initialized = false;

    // Runs once: replaces the children named "tile" by the grid.
    void init();

    void start() override { init(); }
};

void registerMakeTilesTypes();

}  // namespace scourby
