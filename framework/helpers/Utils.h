/*
 * Joins the themed helper classes into one type by inheritance, so callers can write Utils::
 * before a helper without knowing which base declares it.
 */
#pragma once
// The games' static helpers, one class whose members come from a header per theme.
#include "framework/helpers/UtilsColor.h"
#include "framework/helpers/UtilsCreators.h"
#include "framework/helpers/UtilsMisc.h"
#include "framework/helpers/UtilsPhysics.h"
#include "framework/helpers/UtilsRandom.h"
#include "framework/helpers/UtilsScene.h"
#include "framework/helpers/UtilsSound.h"
#include "framework/ui/UtilsActions.h"
#include "framework/ui/UtilsTips.h"
#include "framework/ui/UtilsUi.h"

// A name declared in two of these bases makes the unqualified Utils:: call ambiguous, even with
// different parameters.
class Utils : public UtilsScene,
              public UtilsColor,
              public UtilsRandom,
              public UtilsMisc,
              public UtilsUi,
              public UtilsPhysics,
              public UtilsSound,
              public UtilsActions,
              public UtilsTips,
              public UtilsCreators {};
