#pragma once
// A cutting board: knives landing on its top stick in it and become its children; a throw sends all of
// them off along one velocity.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace carvenne {

class Knife;

class CuttingBoard : public engine::Behaviour {
public:
    // A knife sticks when it is at least this far above the board's origin.
    static constexpr float kStickHeight = 1;

    // The live knives stuck in the board, first child first.
    std::vector<Knife*> knives() const;
    int knifeCount() const { return static_cast<int>(knives().size()); }
    // Switches the board's collider off and throws every knife in it at `velocity`.
    void flyAllKnifes(const engine::Vector3& velocity);

    void onCollisionEnter(const engine::Collision& collision) override;
};

void registerCuttingBoardTypes();

}  // namespace carvenne
