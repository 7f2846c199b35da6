#include "nettools/ui/NettoolsScreens.h"

#include "core/base/ProfileIni.h"
#include "core/dm/DmSettings.h"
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
        // The shop's smart-scale FTP account, the one the FTP operations log in with, for the
        // finder's FTP command.
        const SmartScaleFtpSection ftp = SmartScaleFtpSection::read(
                ProfileIni(DM->AppPath + QStringLiteral("config.ini")), SmartScaleFtpSection());
        DM_SearchScale->FtpUser = ftp.user;
        DM_SearchScale->FtpPassword = ftp.password;
        TFrmNetscout finder(*DM_SearchScale, parent);
        finder.SetRegistry(DM->conn, added);
        finder.exec();
    });
}
