/*
 * Fills the screen registry with a way to open each master-data screen. Frames are registered as
 * factories that build a new widget per call and look up DM only when called, so registering
 * builds no screen. Dialogs are registered as static functions that run the dialog themselves.
 */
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
    screens::registerFrame(screens::Frame::BarcodeInfo, [] { return new TFrmBarcodeInfo(*DM); });
    screens::registerFrame(screens::Frame::Operator, [] { return new TFrmOperator(*DM); });
    // The tare and picture frames also register their RefreshList. The other frames are registered
    // without a refresh; the trace code frame, for one, reads its rows in its constructor and
    // after each save.
    screens::registerFrame(
            screens::Frame::TareInfo, [] { return new TFrmTareInfo(*DM); },
            &TFrmTareInfo::RefreshList);
    screens::registerFrame(screens::Frame::Barckword, [] { return new TFrmBarckword(*DM); });
    screens::registerDialog(screens::Dialog::OperatorConfig,
                            &TFrmOperatorConfig::runFromMainWindow);
    // Extra texts, label pictures, shop and receipt texts, the transaction viewer.
    screens::registerFrame(screens::Frame::EtList, [] { return new TFrmEtList(*DM); });
    screens::registerFrame(screens::Frame::FlowInfo, [] { return new TFrmFlowInfo(*DM); });
    screens::registerFrame(screens::Frame::ShopExtInfo, [] { return new TFrmShopExtInfo(*DM); });
    screens::registerDialog(screens::Dialog::TextInput, &TFrmTextInput::runFromMainWindow);
    screens::registerFrame(
            screens::Frame::PicManage, [] { return new TFrmPicManage(*DM); },
            &TFrmPicManage::RefreshList);
}
