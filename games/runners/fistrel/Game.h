#pragma once
// Registration of the balloon-flight duel: its component types and its scene.
namespace fistrel {
void registerGame();
}
