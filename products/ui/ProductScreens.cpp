#include "products/ui/ProductScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "products/ui/Unit_frmpludept.h"
#include "products/ui/Unit_frmplulist.h"

void registerProductScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPluDept"), [] { return new TFrmPluDept(*DM); });
    screens::registerFrame(QStringLiteral("TFrmPluList"), [] { return new TFrmPluList(*DM); });
}
