#pragma once
// Registration of the framework's component types: one flat list of the functions beside the classes.
// Call after engine::registerPlatformTypes() (the framework's types derive from the engine's).
void registerFrameworkTypes();
