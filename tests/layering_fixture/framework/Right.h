#pragma once
// Test input of the layering check: a framework header that includes the engine only.
#include "platform/core/Component.h"
