#include "products/ui/ProductScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "products/ui/Unit_frmpludept.h"

void registerProductScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPluDept"), [] { return new TFrmPluDept; });
}
