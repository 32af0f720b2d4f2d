#pragma once
// A ball of the ball-dividing puzzle: a number (a power of two) or a division sign (-1), with its
// label kept upright while the ball rolls.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Transform;
}

namespace parvish {

class DivideBall : public engine::Behaviour {
public:
    int number = 2;
    engine::Ref<engine::Transform> ui;
    bool _initialized = false;

    // Runs once: finds the child "ui" and shows the symbol.
    void init();
    void updateUI();
    std::string getSymbal() const;
    // "FF7800" while in the chain, "0097FF" otherwise, on the ball's own material.
    void setSelected(bool selected);

    void start() override { init(); }
    void update() override;
};

void registerDivideBallTypes();

}  // namespace parvish
