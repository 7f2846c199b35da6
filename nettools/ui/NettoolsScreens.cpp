#include "nettools/ui/NettoolsScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmnetscout.h"
#include "nettools/ui/Unit_frmpingscale.h"

void registerNettoolsScreens()
{
    screens::registerFrame(screens::Frame::PingScale, [] { return new TFrmPingScale(*DM); });
    // The scale registry's finder button: modal, adding into the registry; the registry screen
    // re-reads its list after each add and rewrites the address file when the finder closes.
    screens::registerScaleFinder([](QWidget *parent, const std::function<void()> &added) {
        if (!DM_SearchScale || !DM)
            return;
        TFrmNetscout finder(*DM_SearchScale, parent);
        finder.SetRegistry(DM->conn, added);
        finder.exec();
    });
}
