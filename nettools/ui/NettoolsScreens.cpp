#include "nettools/ui/NettoolsScreens.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmnetscout.h"
#include "nettools/ui/Unit_frmpingscale.h"

#include <QPointer>

void registerNettoolsScreens()
{
    screens::registerFrame(QStringLiteral("TFrmPingScale"), [] { return new TFrmPingScale(*DM); });
    // The scale registry's finder button: modal, adding into the registry; the registry screen
    // re-reads its list after each add and rewrites the address file when the finder closes.
    screens::registerDialog(QStringLiteral("TFrmNetscout"),
                            [](QWidget *parent, const QVariantHash &, const QString &caption) {
                                if (!DM_SearchScale || !DM)
                                    return;
                                TFrmNetscout finder(*DM_SearchScale, parent);
                                QPointer<QWidget> owner(parent);
                                finder.SetRegistry(DM->conn, [owner] {
                                    if (owner)
                                        QMetaObject::invokeMethod(owner, "RefreshList");
                                });
                                if (!caption.isEmpty())
                                    finder.setWindowTitle(caption);
                                finder.exec();
                            });
}
