/*
 * Hands the screens of the transfer part to the main program as functions that create them on
 * request. Nothing is built at registration, so the data module DM is read when a screen is opened
 * and must exist by then.
 */
#include "transfer/ui/TransferScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/Choosers.h"
#include "core/ui/ScreenRegistry.h"
#include "transfer/ui/ScaleClock.h"
#include "transfer/ui/Unit_frmdeptscale.h"
#include "transfer/ui/Unit_frmipaddress.h"
#include "transfer/ui/Unit_frmqram.h"
#include "transfer/ui/Unit_frmscalemenulist.h"
#include "transfer/ui/Unit_frmselectscale.h"

namespace {

// One function serves each dialog type that takes the data module and a parent. The unused hash
// keeps the signature that registerDialog expects.
template <typename Dialog>
void runDialog(QWidget *parent, const QVariantHash &, const QString &caption)
{
    Dialog dlg(*DM, parent);
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.exec();
}

} // namespace

void installScaleChooser()
{
    choose::setScaleHook([](QWidget *parent, bool single) {
        TFrmSelectScale chooser(*DM, parent);
        chooser.SingleMode = single;
        choose::ScaleChoice choice;
        // The scale numbers are copied after a cancel too, so the caller has to look at accepted
        // first.
        choice.accepted = chooser.exec() == QDialog::Accepted;
        choice.scaleNos = chooser.SelScaleNos;
        choice.scaleNo = chooser.SelScaleNo;
        return choice;
    });
}

void registerTransferScreens()
{
    // The frame is created without a parent, so whoever calls the function has to take it over.
    screens::registerFrame(screens::Frame::IpAddress, [] { return new TFrmIpAddress(*DM); });
    screens::registerFrame(screens::Frame::DeptScale, [] { return new TFrmDeptScale(*DM); });
    screens::registerDialog(screens::Dialog::QRAM, &runDialog<TFrmQRAM>);
    screens::registerDialog(screens::Dialog::ScaleMenuList, &runDialog<TFrmScaleMenuList>);
    screens::registerAction(screens::Action::ScaleClock,
                            [](QWidget *parent) { adjustScaleClocks(*DM, parent); });
    installScaleChooser();
}
