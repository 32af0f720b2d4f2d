#pragma once
// A step of the bonus ladder: coloured from its materials by index and labelled "<index + 1>X"; the
// step the stack reaches ping-pongs its tween.
#include <memory>
#include <vector>

#include "platform/core/Component.h"

namespace engine {
class Material;
}

namespace quibbet {

class BonusItem : public engine::Behaviour {
public:
    int index = 0;
    std::vector<std::shared_ptr<engine::Material>> materials;
    bool _initialized = false;

    // Once: material index mod the count, and the title's label.
    void init();
    void showAnimation();

    void start() override { init(); }
};

void registerBonusItemTypes();

}  // namespace quibbet
