/*
 * Registers a factory for the department list and the PLU list, each building its frame on the
 * shared DM.
 */
#include "products/ui/ProductScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "products/ui/Unit_frmpludept.h"
#include "products/ui/Unit_frmplulist.h"

void registerProductScreens()
{
    screens::registerFrame(screens::Frame::PluDept, [] { return new TFrmPluDept(*DM); });
    screens::registerFrame(screens::Frame::PluList, [] { return new TFrmPluList(*DM); });
}
