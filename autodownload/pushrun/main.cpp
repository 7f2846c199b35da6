// Pushrun: sends fresh product data to the scales at set times of day, from the tray.
#include "autodownload/run/Unit_dm.h"
#include "autodownload/ui/Unit_frmmain.h"
#include "core/base/ShowMsg.h"
#include "servers/shell/ServerDb.h"
#include "servers/shell/TrayProgram.h"
#include "transfer/link/TransferLink.h"
#include "transfer/ui/Unit_frmtransferprogress.h"

#include <QApplication>
#include <QDebug>

int main(int argc, char **argv)
{
    TrayProgram program(QStringLiteral("KorvanePushrun"));
    if (!program.isOnlyCopy())
        return 0;

    QApplication app(argc, argv);
    TrayProgram::setUp(app);

    autodownload::run::TDM DM;
    QString iniError;
    DM.create(QCoreApplication::applicationDirPath() + u'/', &iniError);
    if (!iniError.isEmpty())
        qWarning().noquote() << "config.ini not written:" << iniError;
    servers::shell::StartDbService(DM.AppPath);

    // The transfer layer finds ScaleAddress.ini in the program folder.
    transfer::link::TransferSettings ts = transfer::link::transferSettings();
    ts.addressFolder = DM.AppPath;
    ts.unitPriceDotNum = DM.System.UnitPriceDotNum;
    transfer::link::SetTransferSettings(ts);

    autodownload::ui::TFrmMain FrmMain(DM);
    // Shown during the scheduled sends while ShowTransDialog is on.
    transfer::ui::installProgressWindow(&FrmMain);
    return program.run(FrmMain);
}
