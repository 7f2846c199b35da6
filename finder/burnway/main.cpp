// Burnway: sends a firmware file to classic scales, without the suite's database. An address
// on the command line (as the finder hands it over) fills the address fields.
#include "core/ui/MessageBoxSink.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmburnway.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    nettools::dm::TDM_SearchScale dm(QCoreApplication::applicationDirPath());
    TFrmBurnway FrmBurnway(dm);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        FrmBurnway.TargetAddress = args.at(1);
    FrmBurnway.show();
    QObject::connect(&FrmBurnway, &QDialog::finished, &app, &QCoreApplication::quit);
    return app.exec();
}
