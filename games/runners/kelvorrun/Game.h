#pragma once
// Registration of the lance-duel runner: its component types and its scene.
namespace kelvorrun {
void registerGame();
}
