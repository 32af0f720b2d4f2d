/*
 * Sets the solver weight and both hand effectors' weights together for each known type, so a new
 * hold overrides the weights of the one before.
 */
#include "framework/motion/RunnerGrip.h"

#include "platform/core/Transform.h"
#include "platform/packages/FullBodyIK.h"

using engine::FullBodyIK;

void applyGripType(FullBodyIK* ik, int type, const std::vector<engine::Vector3>& rightArmTargets) {
    if (!ik) return;
    // With too short a list or no target transform, the target stays where it was and the weights
    // are still set: type 1 with a one-entry list changes weights only.
    auto grip = [&](std::size_t i) {
        if (i < rightArmTargets.size() && ik->rightHandEffector.target)
            ik->rightHandEffector.target->setLocalPosition(rightArmTargets[i]);
    };
    switch (type) {
        case 2:
            ik->setIKPositionWeight(1);
            grip(0);
            FullBodyIK::setWeights(ik->rightHandEffector, 1, 1);
            FullBodyIK::setWeights(ik->leftHandEffector, 1, 1);
            break;
        case 1:
            ik->setIKPositionWeight(1);
            grip(1);
            FullBodyIK::setWeights(ik->rightHandEffector, 1, 1);
            FullBodyIK::setWeights(ik->leftHandEffector, 0, 0);
            break;
        case 0:
            ik->setIKPositionWeight(0);
            FullBodyIK::setWeights(ik->rightHandEffector, 0, 0);
            FullBodyIK::setWeights(ik->leftHandEffector, 0, 0);
            break;
        default: break;
    }
}
