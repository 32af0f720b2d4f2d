#pragma once
// The packages test scene's driver: breaks the crate, lets the puppet fall, picks the figure's look,
// swings the morph and writes the title, so that each package shows itself in a few frames.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class CharacterGenerator;
class Fracture;
class MeshMorph;
class RagdollPuppet;
class RichTextMesh;
}  // namespace engine

namespace packagesdemo {

class PackagesDemo : public engine::Behaviour {
public:
    engine::Ref<engine::Fracture> crate;
    engine::Ref<engine::RagdollPuppet> puppet;
    engine::Ref<engine::CharacterGenerator> figure;
    engine::Ref<engine::MeshMorph> morph;
    engine::Ref<engine::RichTextMesh> title;
    int seed = 5;
    float breakAfter = 0.1f;  // seconds
    float morphPeriod = 2;    // seconds per swing

    void start() override;
    void update() override;

private:
    float time_ = 0;
};

void registerPackagesDemoTypes();

}  // namespace packagesdemo
