#include "layouts/ui/LayoutScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "layouts/ui/Unit_frmlayoutlist.h"
#include "layouts/ui/Unit_frmpresetkeylist.h"

void registerLayoutScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPresetkeyList"),
                           [] { return new TFrmPresetkeyList(*DM); });
    screens::registerFrame(QStringLiteral("TFrmLayoutList"),
                           [] { return new TFrmLayoutList(*DM); });
}
