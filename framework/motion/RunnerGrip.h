#pragma once
// How a runner holds what it carries, by the full-body IK weights: 2 both hands (the right hand at the first
// arm target), 1 the right hand only (at the second), 0 no hold. Other types change nothing.
#include <vector>

#include "platform/core/Math.h"

namespace engine {
class FullBodyIK;
}

void applyGripType(engine::FullBodyIK* ik, int type, const std::vector<engine::Vector3>& rightArmTargets);
