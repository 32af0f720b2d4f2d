#pragma once
// The humanoid gallery: every child figure plays the animator state it is named after, and a child
// named "ragdoll" falls as a jointed ragdoll, so one screenshot shows the clips and the ragdoll.
#include "platform/core/Component.h"

namespace characterdemo {

class CharacterGallery : public engine::Behaviour {
public:
    void start() override;
    // Bodies below `figure` dynamic, their colliders on, its animator off (and back).
    static void setRagdoll(engine::GameObject& figure, bool enabled);
};

void registerCharacterGalleryTypes();

}  // namespace characterdemo
