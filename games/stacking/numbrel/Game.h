#pragma once
// The physics number-merge box: its component types and its scene.
namespace numbrel {

void registerGame();

}  // namespace numbrel
