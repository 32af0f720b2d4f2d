#pragma once
// Test input of the layering check: an engine header that reaches into the framework.
#include "framework/loop/LevelLoop.h"
