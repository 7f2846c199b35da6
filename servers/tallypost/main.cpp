// Tallypost: stores the scales' sale lines, from the tray.
#include "core/base/NoCoreDump.h"
#include "core/base/ShowMsg.h"
#include "servers/receiver/FlowSettings.h"
#include "servers/receiver/TallyServer.h"
#include "servers/shell/ServerDb.h"
#include "servers/shell/TrayProgram.h"
#include "servers/shell/TrayServerWindow.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

using namespace servers::receiver;
using namespace servers::shell;

// Lets only one copy of the tray program run, then goes through settings, database check, server
// and window in that order. The server is only configured here: its worker starts when the window
// calls onStart with the port from the settings, and ends through onStop. A database that fails
// the probe ends the program with a message and code 1, before a server or window exists.
int main(int argc, char **argv)
{
    // Before the database password is read into memory.
    if (!process::disableCoreDumps())
        qWarning("core dumps could not be turned off");
    TrayProgram program(QStringLiteral("KorvaneTallypost"));
    if (!program.isOnlyCopy())
        return 0;

    QApplication app(argc, argv);
    TrayProgram::setUp(app);
    // applicationDirPath() needs the application object, so the paths follow its construction.
    const QString AppPath = QCoreApplication::applicationDirPath() + u'/';
    QDir::setCurrent(AppPath);
    const QString iniPath = AppPath + QStringLiteral("config.ini");

    StartDbService(AppPath);
    QString iniError;
    const FlowSettings settings = FlowSettings::load(iniPath, FlowSettings(), &iniError);
    if (!iniError.isEmpty())
        qWarning().noquote() << "config.ini not written:" << iniError;
    const DbSettings db = ReadDbSection(iniPath, TrayDbDefaults());
    if (!ProbeDatabase(db, 3, 500)) {
        msg::show(QStringLiteral("系统数据库连接失败，请在config.ini中检查修改连接配置！"),
                  msg::Caption, msg::WarningBox);
        return 1;
    }

    // Declared before the window and so destroyed after it: the window's callbacks hold references
    // to this server.
    TallyServer server;
    server.setDbSettings(db);

    TrayServerWindow FrmMain(
            { QStringLiteral("Korvane电子秤流水接收程序"),
              QStringLiteral("Korvane电子秤流水接收程序运行中..."), QStringLiteral("Korvane电子秤"),
              QStringLiteral("KorvaneScaleTallypost"), QString(), QSize(905, 538) },
            LogStyle::Appended);
    FrmMain.setPort(settings.FlowServerPort);
    FrmMain.followServer(server);
    FrmMain.onStart = [&] { server.start(quint16(settings.FlowServerPort)); };
    FrmMain.onStop = [&] { server.stop(); };
    return program.run(FrmMain);
}
