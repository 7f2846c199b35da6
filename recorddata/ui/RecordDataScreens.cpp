#include "recorddata/ui/RecordDataScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "recorddata/ui/Unit_frmbarckword.h"
#include "recorddata/ui/Unit_frmbarcodeinfo.h"
#include "recorddata/ui/Unit_frmetlist.h"
#include "recorddata/ui/Unit_frmflowinfo.h"
#include "recorddata/ui/Unit_frmoperator.h"
#include "recorddata/ui/Unit_frmoperatorconfig.h"
#include "recorddata/ui/Unit_frmpicmanage.h"
#include "recorddata/ui/Unit_frmshopextinfo.h"
#include "recorddata/ui/Unit_frmtareinfo.h"
#include "recorddata/ui/Unit_frmtextinput.h"

void registerRecordDataScreens()
{
    screens::registerFrame(QStringLiteral("TFrmBarcodeInfo"),
                           [] { return new TFrmBarcodeInfo(*DM); });
    screens::registerFrame(QStringLiteral("TFrmOperator"), [] { return new TFrmOperator(*DM); });
    screens::registerFrame(QStringLiteral("TFrmTareInfo"), [] { return new TFrmTareInfo(*DM); });
    screens::registerFrame(QStringLiteral("TFrmBarckword"), [] { return new TFrmBarckword(*DM); });
    screens::registerDialog(QStringLiteral("TFrmOperatorConfig"),
                            &TFrmOperatorConfig::runFromMainWindow);
    // Extra texts, label pictures, shop and receipt texts, the transaction viewer.
    screens::registerFrame(QStringLiteral("TFrmEtList"), [] { return new TFrmEtList(*DM); });
    screens::registerFrame(QStringLiteral("TFrmFlowInfo"), [] { return new TFrmFlowInfo(*DM); });
    screens::registerFrame(QStringLiteral("TFrmShopExtInfo"),
                           [] { return new TFrmShopExtInfo(*DM); });
    screens::registerDialog(QStringLiteral("TFrmTextInput"), &TFrmTextInput::runFromMainWindow);
    screens::registerFrame(QStringLiteral("TFrmPicManage"), [] { return new TFrmPicManage(*DM); });
}
