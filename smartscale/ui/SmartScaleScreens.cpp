#include "smartscale/ui/SmartScaleScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "smartscale/ui/Unit_frmaiplulist.h"

void registerSmartScaleScreens()
{
    screens::registerFrame(QStringLiteral("TFrmAIPluList"), [] { return new TFrmAIPluList(*DM); });
}
