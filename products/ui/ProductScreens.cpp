#include "products/ui/ProductScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "products/ui/Unit_frmpludept.h"
#include "products/ui/Unit_frmplulist.h"

void registerProductScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPluDept"), [] { return new TFrmPluDept; });
    screens::registerFrame(QStringLiteral("TFrmPluList"), [] { return new TFrmPluList; });
}
