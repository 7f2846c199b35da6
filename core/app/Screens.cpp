#include "core/app/Screens.h"

#include "core/ui/CoreScreens.h"
#include "core/ui/ScreenRegistry.h"
#include "layouts/ui/LayoutScreens.h"
#include "nettools/ui/NettoolsScreens.h"
#include "products/ui/ProductScreens.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "smartscale/ui/SmartScaleScreens.h"
#include "transfer/ui/TransferScreens.h"

// Each subsystem registers its screens under the keys of core/ui/ScreenRegistry.h, e.g.
//   screens::registerFrame(screens::Frame::PluList, [] { return new TFrmPluList(*DM); });
//   screens::registerFrame(screens::Frame::TareInfo, [] { return new TFrmTareInfo(*DM); },
//                          &TFrmTareInfo::RefreshList); // refreshed by the main window
//   screens::registerDialog(screens::Dialog::TextInput, &TFrmTextInput::runFromMainWindow);
//   screens::registerAction(screens::Action::ScaleClock, ...);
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
