#pragma once

namespace plonkit {
// Registers the bottle-dropping game's types and scene.
void registerGame();
}  // namespace plonkit
