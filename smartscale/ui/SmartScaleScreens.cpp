/*
 * Tells the screen registry how to create and refresh three list frames and how to run one dialog,
 * so other code can open them by their enum value.
 */
#include "smartscale/ui/SmartScaleScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "smartscale/ui/Unit_frmadpiclist.h"
#include "smartscale/ui/Unit_frmaidatarecvsend.h"
#include "smartscale/ui/Unit_frmaiplulist.h"
#include "smartscale/ui/Unit_frmplupiclist.h"

void registerSmartScaleScreens()
{
    // DM is dereferenced when the factory runs, not here, so it must be set by the time a screen
    // opens.
    screens::registerFrame(
            screens::Frame::AIPluList, [] { return new TFrmAIPluList(*DM); },
            &TFrmAIPluList::RefreshList);
    screens::registerFrame(
            screens::Frame::ADPicList, [] { return new TFrmADPicList(*DM); },
            &TFrmADPicList::RefreshList);
    screens::registerFrame(
            screens::Frame::PluPicList, [] { return new TFrmPluPicList(*DM); },
            &TFrmPluPicList::RefreshList);
    // The dialog lives on the stack, and exec holds the call until it closes.
    screens::registerDialog(screens::Dialog::AIDataRecvSend,
                            [](QWidget *parent, const QVariantHash &, const QString &) {
                                TFrmAIDataRecvSend dialog(*DM, parent);
                                dialog.exec();
                            });
}
