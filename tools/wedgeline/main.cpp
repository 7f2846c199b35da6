// Wedgeline: types what a scale sends on its serial port into the focused program.
#include "core/base/InstanceLock.h"
#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"
#include "tools/wedgeline/Unit_frmmain.h"
#include "tools/wedgeline/WedgeSettings.h"
#include "tools/wedgeline/XTestKeySink.h"

#include <QApplication>

int main(int argc, char **argv)
{
    InstanceLock lock(QStringLiteral("Korvane_AI_KEYBOARD"));
    if (!lock.tryLock())
        return 0;

    QApplication app(argc, argv);
    // The window lives in the tray; only its own close ends the program.
    app.setQuitOnLastWindowClosed(false);
    msg::installMessageBoxSink();
    chineseui::install();
    QString iniError;
    const QString serialPort = tools::wedgeline::ReadSerialPort(
            QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"), &iniError);
    if (!iniError.isEmpty())
        qWarning().noquote() << "config.ini not written:" << iniError;

    const std::unique_ptr<tools::wedgeline::XTestKeySink> keys =
            tools::wedgeline::XTestKeySink::open();
    tools::wedgeline::TFrmMain FrmMain(serialPort, keys.get());
    QObject::connect(&FrmMain, &tools::wedgeline::TFrmMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    FrmMain.show();
    return app.exec();
}
