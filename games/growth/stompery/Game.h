#pragma once

namespace stompery {
// Registers the robot race's types (the drawing canvas's and the robot's with them) and its scene.
void registerGame();
}  // namespace stompery
