// Netscout: finds the scales on the local network, without the suite's database. Several
// copies may run at once.
#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmnetscout.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    chineseui::install();
    nettools::dm::TDM_SearchScale dm(QCoreApplication::applicationDirPath());
    DM_SearchScale = &dm;
    dm.LoadFtpSettings(dm.AppPath + QStringLiteral("Netscout.ini"));
    TFrmNetscout FrmNetscout(dm);
    FrmNetscout.show();
    // The finder is a dialog; as the main window its closing ends the program.
    QObject::connect(&FrmNetscout, &QDialog::finished, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    DM_SearchScale = nullptr;
    return rc;
}
