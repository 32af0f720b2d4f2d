#pragma once

namespace tottlen {
// Registers the box-stacking climber's types and scene.
void registerGame();
}  // namespace tottlen
