#include "nettools/ui/NettoolsScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "nettools/ui/Unit_frmpingscale.h"

void registerNettoolsScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPingScale"), [] { return new TFrmPingScale(*DM); });
}
