/*
 * Sets up each direct child once, at start, either as a physics ragdoll or as an animated figure.
 * start() chooses by the child's name and setRagdoll() does the switching, so bodies, colliders
 * and animator change together.
 */
#include "demos/characters/CharacterGallery.h"

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace characterdemo {

void CharacterGallery::setRagdoll(GameObject& figure, bool enabled) {
    for (RigidBody* b : figure.getComponentsInChildren<RigidBody>(true)) b->isKinematic = !enabled;
    for (Collider* c : figure.getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
    if (auto* a = figure.getComponent<Animator>()) a->setEnabled(!enabled);
}

void CharacterGallery::start() {
    for (Transform* child : transform().children()) {
        GameObject& figure = child->gameObject();
        if (figure.name() == "ragdoll") {
            setRagdoll(figure, true);
            // Without this, a ragdoll that also has an Animator would be handed back to animation
            // below.
            continue;
        }
        if (auto* a = figure.getComponent<Animator>()) {
            setRagdoll(figure, false);
            // A "state" no transition tests keeps the played state.
            if (a->hasParameter("state")) a->setInteger("state", -1);
            a->play(figure.name(), 0, 0.0f);
            // A step of zero seconds evaluates the state just played without moving past its
            // start.
            a->update(0);
        }
    }
}

void registerCharacterGalleryTypes() { registerType<CharacterGallery>("CharacterGallery"); }

}  // namespace characterdemo
