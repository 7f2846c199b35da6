/*
 * Gives the screen registry a factory and a refresh method for both list screens; DM is
 * dereferenced only when a factory runs.
 */
#include "layouts/ui/LayoutScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "layouts/ui/Unit_frmlayoutlist.h"
#include "layouts/ui/Unit_frmpresetkeylist.h"

void registerLayoutScreens()
{
    screens::registerFrame(
            screens::Frame::PresetkeyList, [] { return new TFrmPresetkeyList(*DM); },
            &TFrmPresetkeyList::RefreshList);
    screens::registerFrame(
            screens::Frame::LayoutList, [] { return new TFrmLayoutList(*DM); },
            &TFrmLayoutList::RefreshList);
}
