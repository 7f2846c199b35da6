// Fetchpost: answers the scales' product look-ups over UDP from the tray.
#include "core/base/NoCoreDump.h"
#include "core/base/ShowMsg.h"
#include "servers/fetchpost/Unit_frmuserdb.h"
#include "servers/lookup/LookupServer.h"
#include "servers/shell/ServerDb.h"
#include "servers/shell/TrayProgram.h"
#include "servers/shell/TrayServerWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>

using namespace servers::lookup;
using namespace servers::shell;

// Settles the settings and the database connection first, then builds the server and last the
// window. The window's hooks hold references to locals of this function, which is sound because
// run() returns before they go out of scope.
int main(int argc, char **argv)
{
    // Before the database password is read into memory.
    if (!process::disableCoreDumps())
        qWarning("core dumps could not be turned off");
    TrayProgram program(QStringLiteral("KorvaneScaleFetchpost"));
    // Asked before QApplication is built, so a second copy ends without touching the GUI.
    if (!program.isOnlyCopy())
        return 0;

    QApplication app(argc, argv);
    TrayProgram::setUp(app);
    const QString AppPath = QCoreApplication::applicationDirPath() + u'/';
    const QString iniPath = AppPath + QStringLiteral("config.ini");

    StartDbService(AppPath);
    QString iniError;
    LookupSettings settings = LookupSettings::load(iniPath, &iniError);
    if (!iniError.isEmpty())
        qWarning().noquote() << "config.ini not written:" << iniError;
    DbSettings db;
    const QString udl = AppPath + QStringLiteral("SysDBConn.udl");
    if (QFile::exists(udl)) {
        QString udlError;
        if (!ReadDataLinkFile(udl, db, &udlError))
            qWarning().noquote() << "SysDBConn.udl not read:" << udlError;
        // Replaces the value from config.ini for this run only; saveServerInfo() does not write
        // DBType, so the file keeps its own.
        settings.DBType = 0;
    } else {
        db = ReadDbSection(iniPath, TrayDbDefaults());
    }
    // An unreachable database ends the program here with a message, before the server exists or a
    // port is bound.
    if (!ProbeDatabase(db, 2, 500)) {
        msg::show(QStringLiteral("系统数据库连接失败，请在config.ini中检查修改连接配置！"),
                  msg::Caption, msg::WarningBox);
        return 1;
    }

    LookupServer server;
    // Must precede start(), as a request handler reads these settings once, when it opens its
    // connection.
    server.setDbSettings(db);
    server.setSettings(settings);

    TrayServerWindow FrmMain(
            { QStringLiteral("Korvane条码秤在线取数据服务器"),
              QStringLiteral("在线取数据服务器运行中!"), QStringLiteral("Korvane条码秤"),
              QStringLiteral("KorvaneScaleFetchpost"), QStringLiteral("设置"), QSize(693, 417) },
            LogStyle::NewestOnTop);
    FrmMain.setPort(settings.LocalServerPort);
    FrmMain.followServer(server);
    FrmMain.onStart = [&] { server.start(quint16(settings.LocalServerPort)); };
    FrmMain.onStop = [&] { server.stop(); };
    FrmMain.onSettings = [&] {
        // The dialog's list query runs on a connection of this thread.
        QSqlDatabase gui = OpenServerConnection(QStringLiteral("fetchpost-window"), db);
        {
            // The inner block destroys the dialog, and with it its copy of the connection, before
            // the connection is closed.
            TFrmUserDB dlg(&server, gui, iniPath, &FrmMain);
            dlg.exec();
        }
        gui.close();
    };
    return program.run(FrmMain);
}
