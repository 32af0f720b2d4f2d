/*
 * Forwards creator set-up for an object to AutoCreateInstance.
 */
#include "framework/UtilsCreators.h"

#include "framework/SmallBehaviours.h"

void UtilsCreators::createAllCreators(engine::GameObject* parent) { AutoCreateInstance::createAll(parent); }
