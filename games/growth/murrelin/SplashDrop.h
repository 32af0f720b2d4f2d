#pragma once
// A spilled blob of dye: it falls, and where it first touches something it leaves a stain that fades
// over three seconds and throws five short-lived bits.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Material;
}

namespace murrelin {

class SplashDrop : public engine::Behaviour {
public:
    static constexpr float kStainFade = 3;
    static constexpr float kBitLife = 0.5f;
    static constexpr int kBits = 5;

    bool destroyWhenCollide = true;
    engine::Color color = engine::Color::red();
    float scale = 1;
    std::vector<std::shared_ptr<engine::Material>> splashMaterials;

    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;

    engine::GameObject* createSplashQuad(const engine::Vector3& position, const engine::Vector3& normal);
    void createSplashParticles(const engine::Vector3& position);

private:
    bool _splashed = false;
};

void registerSplashDropTypes();

}  // namespace murrelin
