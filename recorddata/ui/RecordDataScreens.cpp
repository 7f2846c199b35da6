#include "recorddata/ui/RecordDataScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "recorddata/ui/Unit_frmbarckword.h"
#include "recorddata/ui/Unit_frmbarcodeinfo.h"
#include "recorddata/ui/Unit_frmoperator.h"
#include "recorddata/ui/Unit_frmoperatorconfig.h"
#include "recorddata/ui/Unit_frmtareinfo.h"

void registerRecordDataScreens()
{
    screens::registerFrame(QStringLiteral("TFrmBarcodeInfo"),
                           [] { return new TFrmBarcodeInfo(*DM); });
    screens::registerFrame(QStringLiteral("TFrmOperator"), [] { return new TFrmOperator(*DM); });
    screens::registerFrame(QStringLiteral("TFrmTareInfo"), [] { return new TFrmTareInfo(*DM); });
    screens::registerFrame(QStringLiteral("TFrmBarckword"), [] { return new TFrmBarckword(*DM); });
    screens::registerDialog(QStringLiteral("TFrmOperatorConfig"),
                            &TFrmOperatorConfig::runFromMainWindow);
}
