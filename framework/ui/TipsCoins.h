#pragma once
// Coins: a collectible that flies away and reports itself to the UI root, and the coin counter label.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
class Text;
}  // namespace engine

// Flies up and away at the first trigger contact, then sends "onGetCoins" (1) to "Canvas" and goes.
class FlyCoin : public engine::Behaviour {
public:
    bool _isflying = false;

    void onTriggerEnter(engine::Collider& other) override;
    // Moves by its own tween from its position to that position + (5, 10, 0); once only.
    void flyToTop();

private:
    void arrive();
};

// Shows the stored "coins" on its child "title", following the store within half a second.
class CoinsButton : public engine::Behaviour {
public:
    int _prevCoin = 0;
    float _waitTime = 0;
    engine::Ref<engine::Text> _label;

    void start() override;
    void update() override;
    void updateUI();
    void onBtnClicked(engine::GameObject& button) {}
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTipsCoinsTypes();
