#pragma once
// Registration of every component type of the engine layer; call once before loading scenes.
namespace engine {

void registerPlatformTypes();

// Per module, called by registerPlatformTypes.
void registerCoreTypes();
void registerPhysicsTypes();
void registerRenderTypes();
void registerUiTypes();
void registerAnimationTypes();
void registerAudioTypes();
void registerPackageTypes();

}  // namespace engine
