#pragma once
// Registration of the orbit-and-throw runner: its component types and its scene. Call after the
// platform's and the framework's lists.
namespace tamblin {
void registerGame();
}
