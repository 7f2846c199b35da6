/*
 * Finds the test cluster through pg.env, gives each caller a database of its own there, and stops
 * or starts the server. createDatabase runs createEmptyDatabase, which drops and recreates the
 * database over a short-lived admin connection, and then applySchema on the connection it returns.
 * Nothing is cached: serverInfo reads the file again for each connection and each pg_ctl run.
 * Database failures throw std::runtime_error, while a pg_ctl run that fails is reported as false.
 */
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <stdexcept>
#include <unistd.h>

namespace testdb {

ServerInfo serverInfo()
{
    const QString dir = qEnvironmentVariable("SUITE_TEST_INFO");
    QFile f(dir + "/pg.env");
    if (dir.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                "test database cluster is not running (no $SUITE_TEST_INFO/pg.env); "
                "run the tests through ctest");
    ServerInfo info;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Split at the first '=', so a value may itself contain one: "PGPORT_NR=5433" gives the
        // key PGPORT_NR and the value 5433. Unknown keys are ignored.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == "PGHOST_ADDR")
            info.host = value;
        else if (key == "PGPORT_NR")
            info.port = value.toInt();
        else if (key == "PGUSER_NAME")
            info.user = value;
        else if (key == "PGDATA_DIR")
            info.dataDir = value;
        else if (key == "PGBIN_DIR")
            info.binDir = value;
        else if (key == "PGSOCKET_DIR")
            info.socketDir = value;
    }
    // A missing port stays 0 and toInt turns text that is no number into 0, so this one test
    // catches both. The other fields may be left empty.
    if (info.port <= 0)
        throw std::runtime_error("pg.env has no port");
    return info;
}

static QSqlDatabase openConnection(const QString &connName, const QString &dbName)
{
    const ServerInfo info = serverInfo();
    // Calling addDatabase with a name in use would replace that connection, so a known one is
    // fetched, unopened because of the false, and set up again.
    QSqlDatabase db = QSqlDatabase::contains(connName)
            ? QSqlDatabase::database(connName, false)
            : QSqlDatabase::addDatabase("QPSQL", connName);
    // Connection settings take effect only at open, so a reused connection must be closed first.
    db.close();
    db.setHostName(info.host);
    db.setPort(info.port);
    db.setUserName(info.user);
    db.setDatabaseName(dbName);
    if (!db.open())
        throw std::runtime_error(
                ("cannot open test database " + dbName + ": " + db.lastError().text())
                        .toStdString());
    return db;
}

void exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error((q.lastError().text() + "\n in: " + sql.left(300)).toStdString());
}

QSqlDatabase createEmptyDatabase(const QString &name)
{
    // PostgreSQL folds unquoted names to lower case, but the name given at connect time is taken
    // literally. Lowering it here makes both agree.
    const QString dbName = name.toLower();
    {
        QSqlDatabase admin = openConnection("testdb_admin_" + dbName, "postgres");
        // A database cannot be dropped while sessions use it; FORCE ends those left over, for
        // example from an earlier run.
        exec(admin, "DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
        exec(admin, "CREATE DATABASE " + dbName + " ENCODING 'UTF8' TEMPLATE template0");
        admin.close();
    }
    // Must come after the block above: removeDatabase needs every QSqlDatabase copy of the
    // connection gone.
    QSqlDatabase::removeDatabase("testdb_admin_" + dbName);
    return openConnection(name, dbName);
}

QString odbcDataLink(const QString &name)
{
    const ServerInfo info = serverInfo();
    return QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                          "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\""
                          "DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;"
                          "PWD=;SSLmode=disable;Debug=0;CommLog=0\"\r\n")
            .arg(info.host)
            .arg(info.port)
            .arg(name.toLower(), info.user);
}

void applySchema(QSqlDatabase db)
{
    const QString src = SUITE_SOURCE_DIR;
    QFile order(src + "/scripts/schema-order.txt");
    if (!order.open(QIODevice::ReadOnly))
        throw std::runtime_error("scripts/schema-order.txt missing");
    const QStringList folders = QString::fromUtf8(order.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &folder : folders) {
        QFile f(src + "/" + folder.trimmed() + "/schema.sql");
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + f.fileName()).toStdString());
        // The file goes to the server as one string, which may hold many statements.
        exec(db, QString::fromUtf8(f.readAll()));
    }
}

QSqlDatabase createDatabase(const QString &name)
{
    QSqlDatabase db = createEmptyDatabase(name);
    applySchema(db);
    return db;
}

static bool pgCtl(const QStringList &args)
{
    const ServerInfo info = serverInfo();
    QStringList full;
    QString program = info.binDir + "/pg_ctl";
    // pg_ctl refuses to run as root, so root runs it as "runuser -u postgres -- <binDir>/pg_ctl -D
    // <dataDir> ...".
    if (::geteuid() == 0) {
        full << "-u"
             << "postgres"
             << "--" << program;
        program = "runuser";
    }
    full << "-D" << info.dataDir << args;
    QProcess p;
    p.start(program, full);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool stopServer()
{
    // Fast mode disconnects the clients instead of waiting for them to leave.
    return pgCtl({ "-m", "fast", "-w", "stop" });
}

bool stopServerImmediately()
{
    return pgCtl({ "-m", "immediate", "-w", "stop" });
}

bool startServer()
{
    const ServerInfo info = serverInfo();
    // Port and socket folder are those of pg.env, so the settings serverInfo reports stay valid
    // after a restart. With synchronous_commit off, the last commits before a
    // stopServerImmediately can be lost.
    return pgCtl(
            { "-w", "-t", "60", "-l", info.socketDir + "/server.log", "-o",
              QString("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                      "-c synchronous_commit=off -c full_page_writes=off -c max_connections=300")
                      .arg(info.port)
                      .arg(info.socketDir),
              "start" });
}

} // namespace testdb
