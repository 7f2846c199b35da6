#include "smartscale/ui/SmartScaleScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "smartscale/ui/Unit_frmadpiclist.h"
#include "smartscale/ui/Unit_frmaidatarecvsend.h"
#include "smartscale/ui/Unit_frmaiplulist.h"
#include "smartscale/ui/Unit_frmplupiclist.h"

void registerSmartScaleScreens()
{
    screens::registerFrame(QStringLiteral("TFrmAIPluList"), [] { return new TFrmAIPluList(*DM); });
    screens::registerFrame(QStringLiteral("TFrmADPicList"), [] { return new TFrmADPicList(*DM); });
    screens::registerFrame(QStringLiteral("TFrmPluPicList"),
                           [] { return new TFrmPluPicList(*DM); });
    screens::registerDialog(QStringLiteral("TFrmAIDataRecvSend"),
                            [](QWidget *parent, const QVariantHash &, const QString &) {
                                TFrmAIDataRecvSend dialog(*DM, parent);
                                dialog.exec();
                            });
}
