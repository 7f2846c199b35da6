#include "smartscale/ui/SmartScaleScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"

void registerSmartScaleScreens() { }
