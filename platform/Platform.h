#pragma once
// Registration of every component type of the engine layer: one flat list of the functions beside the
// classes. Call once before loading scenes (a program or a test main calls it, then the framework's list).
namespace engine {

void registerPlatformTypes();

}  // namespace engine
