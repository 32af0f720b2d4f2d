#pragma once
// The games' static helpers, one class whose members come from a header per theme.
#include "framework/UtilsActions.h"
#include "framework/UtilsColor.h"
#include "framework/UtilsCreators.h"
#include "framework/UtilsMisc.h"
#include "framework/UtilsPhysics.h"
#include "framework/UtilsRandom.h"
#include "framework/UtilsScene.h"
#include "framework/UtilsSound.h"
#include "framework/UtilsTips.h"
#include "framework/UtilsUi.h"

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
