/*
 * Hands placeholder replacement straight to AutoCreateInstance and keeps no state.
 */
#include "framework/helpers/UtilsCreators.h"

#include "framework/helpers/SmallBehaviours.h"

void UtilsCreators::createAllCreators(engine::GameObject* parent) { AutoCreateInstance::createAll(parent); }
