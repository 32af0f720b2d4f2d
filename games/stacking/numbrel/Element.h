#pragma once
// A numbered block of the merge box: shows its number and colour, and merges with an equal block it
// keeps touching into one block of twice the number.
#include <cstdint>
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

namespace numbrel {

class Element : public engine::Behaviour {
public:
    // Called on the survivor of a merge with (survivor, removed block).
    using Callback = std::function<void(Element& survivor, Element& removed)>;

    std::int64_t number = 2;
    engine::Ref<engine::Text> title;
    // Took part in a merge this frame; cleared every frame.
    bool merged = false;

    // The halving count of n (see Board.h).
    static int getMultiCount(std::int64_t n);

    void updateUI();
    // Takes the colour material "materials/colors/<halving count mod 11>" as the shared material.
    void updateColor();
    void setCallback(Callback callback) { _callback = std::move(callback); }
    // Merges e2 (the block whose contact ran) with e1: the lower one goes, the higher one doubles;
    // on equal heights e1 survives.
    void mergeElement(Element& e1, Element& e2);

    void start() override;
    void update() override { merged = false; }
    void onCollisionStay(const engine::Collision& collision) override;

private:
    Callback _callback;
};

void registerElementTypes();

}  // namespace numbrel
