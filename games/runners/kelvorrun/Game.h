#pragma once
// Registration of the lance-duel runner: its component types and its scene. Call after the platform's
// and the framework's lists.
namespace kelvorrun {
void registerGame();
}
