#include "core/app/Screens.h"

#include "core/ui/CoreScreens.h"
#include "core/ui/ScreenRegistry.h"
#include "layouts/ui/LayoutScreens.h"
#include "nettools/ui/NettoolsScreens.h"
#include "products/ui/ProductScreens.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "smartscale/ui/SmartScaleScreens.h"
#include "transfer/ui/TransferScreens.h"

// Each subsystem's screens join here, one line each, e.g.
//   screens::registerFrame("TFrmPluList", [] { return new TFrmPluList(*DM); });
//   screens::registerDialog("TFrmTextInput", &TFrmTextInput::runFromMainWindow);
//   screens::registerAction("ScaleClock", &adjustScaleClocks);
// Frame classes: TFrmPluDept TFrmPluList TFrmAIPluList TFrmEtList TFrmTareInfo
// TFrmPresetkeyList TFrmBarckword TFrmBarcodeInfo TFrmOperator TFrmPicManage TFrmShopExtInfo
// TFrmIpAddress TFrmDeptScale TFrmPingScale TFrmUserInfo TFrmLayoutList TFrmPluPicList
// TFrmADPicList TFrmFlowInfo. Dialogs: TFrmTextInput TFrmOperatorConfig TFrmAIDataRecvSend
// TFrmQRAM TFrmChangePwd TFrmScaleMenuList.
void registerScreens()
{
    registerCoreScreens();
    registerProductScreens();
    registerRecordDataScreens();
    registerTransferScreens();
    registerNettoolsScreens();
    registerSmartScaleScreens();
    registerLayoutScreens();
}
