#include "transfer/ui/TransferScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "transfer/ui/ScaleClock.h"
#include "transfer/ui/Unit_frmdeptscale.h"
#include "transfer/ui/Unit_frmipaddress.h"
#include "transfer/ui/Unit_frmqram.h"
#include "transfer/ui/Unit_frmscalemenulist.h"

namespace {

template <typename Dialog>
void runDialog(QWidget *parent, const QVariantHash &, const QString &caption)
{
    Dialog dlg(parent);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.exec();
}

} // namespace

void registerTransferScreens()
{
    screens::registerFrame(QStringLiteral("TFrmIpAddress"), [] { return new TFrmIpAddress; });
    screens::registerFrame(QStringLiteral("TFrmDeptScale"), [] { return new TFrmDeptScale; });
    screens::registerDialog(QStringLiteral("TFrmQRAM"), &runDialog<TFrmQRAM>);
    screens::registerDialog(QStringLiteral("TFrmScaleMenuList"), &runDialog<TFrmScaleMenuList>);
    screens::registerAction(QStringLiteral("ScaleClock"), &adjustScaleClocks);
}
