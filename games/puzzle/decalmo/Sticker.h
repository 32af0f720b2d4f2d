#pragma once
// A paper sticker of the peeling puzzle: a folded sheet ("paper", from "decalmo/prefabs/paper_<n>") that
// prints one part of the level's picture through two masks; a tap unfolds or folds it back.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Material;
class Transform;
}  // namespace engine

namespace decalmo {

class Sticker : public engine::Behaviour {
public:
    int index = 0;
    bool _initialized = false;
    std::vector<std::shared_ptr<engine::Material>> _materials;
    bool _isOpen = false;

    void init() { _initialized = true; }
    // Replaces the child "paper" by the paper template for `sideCount` pieces (at least 4).
    void updatePaperMesh(int sideCount);
    // The printed sheet keeps the world's orientation whatever the sticker's turn.
    void updatePaperRotate();
    void setPictureIndex(int picIndex, int maskCount, int maskIndex, int pieceIndex1, int pieceIndex2,
                         float randomMaskAngle);
    // Drops the masks: the whole picture shows.
    void makeStickerClear();
    bool isStickerOpen() const { return _isOpen; }
    void setStickerOpen(bool open, bool animation = true);
    void flipOutOfScreen(const engine::Vector3& pos, float angle, std::function<void()> callback);
    void updateHintColor(const engine::Color&) {}

    engine::Transform* paper() const;
    void awake() override { init(); }
};

void registerStickerTypes();

}  // namespace decalmo
