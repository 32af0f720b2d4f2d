#pragma once
// Registration of the influencer runner: its component types and its scene. Call after the platform's
// and the framework's lists.
namespace pondrel {
void registerGame();
}
