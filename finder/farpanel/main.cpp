// Farpanel: operates one classic scale remotely, without the suite's database. An address on
// the command line fills the address field.
#include "core/ui/MessageBoxSink.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/ui/Unit_frmfarpanel.h"

#include <QApplication>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    nettools::dm::TDM_SearchScale dm(QCoreApplication::applicationDirPath());
    TFrmFarpanel FrmFarpanel(dm);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        FrmFarpanel.edtIP->setText(args.at(1));
    FrmFarpanel.show();
    QObject::connect(&FrmFarpanel, &QDialog::finished, &app, &QCoreApplication::quit);
    return app.exec();
}
