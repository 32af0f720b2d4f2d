/*
 * Builds a block of tiles by copying a model tile along three axes, after removing tiles left from
 * before. The work is done once per component, whether start() or the level set-up asks first.
 */
#include "games/puzzle/scourby/MakeTiles.h"

#include <algorithm>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace scourby {

void MakeTiles::init() {
    // ScourbyMain::initLevel() calls this directly because it counts the tiles right away, and
    // start() calls it too. The flag keeps the second call from replacing tiles that were already
    // counted.
    if (_initialized) return;
    _initialized = true;
    // Collected first, because destroying a child while walking the list of children would change
    // that list.
    std::vector<engine::Ref<engine::GameObject>> old;
    for (engine::Transform* c : transform().children())
        if (c->gameObject().name() == "tile") old.emplace_back(&c->gameObject());
    for (auto& g : old)
        if (g) engine::destroyImmediate(g.get());
    if (!prefab) return;
    const engine::Vector3 origin = prefab->transform().position();
    // A negative count becomes 0 and gives an empty grid.
    auto clampCount = [](int n) { return std::clamp(n, 0, kMaxCount); };
    for (int x = 0; x < clampCount(xCount); ++x)
        for (int y = 0; y < clampCount(yCount); ++y)
            for (int z = 0; z < clampCount(zCount); ++z) {
                engine::GameObject* tile = engine::instantiate(*prefab);
                if (!tile) return;
                tile->setName("tile");
                tile->transform().setParent(&transform(), true);
                // World positions, so the parent's place does not shift the grid. With xCount 3
                // and offsetX 2 the copies stand 0, 2 and 4 from the model tile along x.
                tile->transform().setPosition(origin + engine::Vector3(offsetX * static_cast<float>(x),
                                                                       offsetY * static_cast<float>(y),
                                                                       offsetZ * static_cast<float>(z)));
                // The model tile is kept inactive so that it is no tile of the wall itself.
                tile->setActive(true);
            }
}

void registerMakeTilesTypes() {
    engine::registerType<MakeTiles>("MakeTiles")
        .field("prefab", &MakeTiles::prefab)
        .field("xCount", &MakeTiles::xCount)
        .field("yCount", &MakeTiles::yCount)
        .field("zCount", &MakeTiles::zCount)
        .field("offsetX", &MakeTiles::offsetX)
        .field("offsetY", &MakeTiles::offsetY)
        .field("offsetZ", &MakeTiles::offsetZ)
        .method("init", &MakeTiles::init);
}

}  // namespace scourby
