/*
 * Hands the screen registry the factories for the user list and the password dialog. Both
 * dereference DM when they run, so it must exist by then.
 */
#include "core/ui/CoreScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmchangepwd.h"
#include "core/ui/Unit_frmuserinfo.h"

void registerCoreScreens()
{
    screens::registerFrame(
            screens::Frame::UserInfo, [] { return new TFrmUserInfo(*DM); },
            &TFrmUserInfo::RefreshList);
    screens::registerDialog(screens::Dialog::ChangePwd,
                            [](QWidget *parent, const QVariantHash &, const QString &caption) {
                                TFrmChangePwd dlg(*DM, parent);
                                // An empty caption leaves the dialog's own title in place.
                                if (!caption.isEmpty())
                                    dlg.setWindowTitle(caption);
                                dlg.exec(); // the result is not used
                            });
}
