/*
 * Runs several engine packages side by side in one scene. start() does the one-time setup of
 * figure, morph, puppet and title, and update() advances a clock that breaks the crate once and
 * swings the morph. Each part is optional and is skipped when it is not assigned.
 */
#include "demos/packages/PackagesDemo.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/CharacterGenerator.h"
#include "platform/packages/Fracture.h"
#include "platform/packages/MeshMorph.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/render/Mesh.h"

using namespace engine;

namespace packagesdemo {

void PackagesDemo::start() {
    if (figure) figure->randomizeWithSeed(static_cast<std::uint32_t>(seed));
    if (morph && morph->baseMesh() && morph->channelCount() == 0) {
        // Squash: flatter and wider.
        auto target = morph->baseMesh()->clone();
        // The clone is scaled, so the base mesh keeps its shape: a vertex at (1, 1, 1) has its
        // target at (1.4, 0.5, 1.4).
        for (auto& v : target->vertices) v *= Vector3(1.4f, 0.5f, 1.4f);
        morph->addChannelFromTarget("squash", *target);
    }
    if (puppet) puppet->goLoose();
    if (title) title->setText("<color=#ffd24a>Packages</color>");
}

void PackagesDemo::update() {
    float before = time_;
    time_ += Time::deltaTime();
    // True only in the frame where the clock crosses breakAfter, for example from 1.99 to 2.01
    // with a limit of 2.
    if (crate && !crate->initialized() && before < breakAfter && time_ >= breakAfter) {
        int n = static_cast<int>(crate->initialize().size());
        if (title) title->continueText("<color=#7fd0ff>" + std::to_string(n) + "</color> pieces");
    }
    // The weight starts at 0, reaches 100 after half a period and returns to 0 after a full one. A
    // period of zero would divide by zero, hence the test.
    if (morph && morph->channelCount() > 0 && morphPeriod > 0)
        morph->setPercent(0, 50 - 50 * std::cos(time_ * 6.2831853f / morphPeriod));
}

void registerPackagesDemoTypes() {
    registerType<PackagesDemo>("PackagesDemo")
        .field("crate", &PackagesDemo::crate)
        .field("puppet", &PackagesDemo::puppet)
        .field("figure", &PackagesDemo::figure)
        .field("morph", &PackagesDemo::morph)
        .field("title", &PackagesDemo::title)
        .field("seed", &PackagesDemo::seed)
        .field("breakAfter", &PackagesDemo::breakAfter)
        .field("morphPeriod", &PackagesDemo::morphPeriod);
}

}  // namespace packagesdemo
