#include "servers/shell/ServerDb.h"

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/text/Gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

namespace servers {

namespace {

QString openPassword(const QString &stored)
{
    bool ok = true;
    const QString plain = SecretStore::reveal(stored, &ok);
    return ok ? plain : QString();
}

} // namespace

DbSection TrayDbDefaults()
{
    DbSection d;
    d.host = QStringLiteral("127.0.0.1");
    d.port = 54320;
    d.database = QStringLiteral("kvscaledb");
    d.user = QStringLiteral("kvscale");
    d.password = QStringLiteral("wzplrak"); // a setting; this default only when missing
    return d;
}

DbSettings ReadDbSection(const QString &iniPath, const DbSection &defaults)
{
    DbSettings s(DbSection::read(ProfileIni(iniPath), defaults));
    s.source = QStringLiteral("config.ini");
    return s;
}

bool ReadDataLinkFile(const QString &path, DbSettings &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray raw = f.readAll();
    QString text;
    if (raw.startsWith("\xFF\xFE")) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2),
                                  (raw.size() - 2) / 2);
    } else if (raw.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(raw.mid(3));
    } else {
        const std::u16string u = text::gbkToUtf16(std::string(raw.constData(), size_t(raw.size())));
        text = QString::fromStdU16String(u);
    }
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        for (const QString &part : line.split(u';')) {
            const qsizetype eq = part.indexOf(u'=');
            if (eq <= 0)
                continue;
            const QString key = part.left(eq).trimmed().toLower();
            QString value = part.mid(eq + 1).trimmed();
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            if (key == u"data source" || key == u"server" || key == u"host") {
                const qsizetype sep = value.indexOf(QRegularExpression(QStringLiteral("[,:]")));
                if (sep > 0) {
                    bool ok = false;
                    const int p = value.mid(sep + 1).toInt(&ok);
                    if (ok)
                        out.port = p;
                    value = value.left(sep);
                }
                out.host = value;
            } else if (key == u"port") {
                bool ok = false;
                const int p = value.toInt(&ok);
                if (ok)
                    out.port = p;
            } else if (key == u"initial catalog" || key == u"database") {
                out.database = value;
            } else if (key == u"user id" || key == u"uid" || key == u"user") {
                out.user = value;
            } else if (key == u"provider") {
                out.provider = value;
            } else if (key == u"password" || key == u"pwd") {
                out.password = openPassword(value);
            }
        }
    }
    out.source = path;
    return true;
}

QSqlDatabase OpenServerConnection(const QString &connectionName, const DbSettings &settings)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("connect_timeout=3"));
    db.open();
    return db;
}

pg_result *ExecPreparedPolling(pg_conn *conn, const char *name, int nParams,
                               const char *const *values, int spinMicros)
{
    // As PQexec: results the connection still holds from an earlier statement (the SQL
    // driver reads some row by row) are read and dropped first, or the send would be refused.
    while (PGresult *old = PQgetResult(conn))
        PQclear(old);
    // In libpq's blocking mode the send also flushes the whole message.
    if (!PQsendQueryPrepared(conn, name, nParams, values, nullptr, nullptr, 0))
        return nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros);
    while (PQisBusy(conn) && std::chrono::steady_clock::now() < until) {
        // One non-blocking read; false when the connection broke (PQgetResult then reports it).
        if (!PQconsumeInput(conn))
            break;
    }
    // As PQexec: the last result, except that an error wins over what follows it.
    PGresult *kept = nullptr;
    while (PGresult *r = PQgetResult(conn)) {
        if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    return kept;
}

QDateTime LocalClockReading()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // localtime_r reads the zone once; only localtime() itself looks again on every call.
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                           int(now.tv_nsec / 1000000)),
                     Qt::UTC);
}

bool IsConnectionLost(QSqlDatabase &db)
{
    if (!db.isOpen())
        return true;
    QSqlQuery probe(db);
    return !probe.exec(QStringLiteral("select 1"));
}

} // namespace servers

#include <QProcess>

namespace servers {

void StartDbService(const QString &appPath)
{
    const QString script = appPath + QStringLiteral("StartPostgre.sh");
    if (!QFile::exists(script))
        return;
    QProcess p;
    p.setWorkingDirectory(appPath);
    p.start(QStringLiteral("/bin/sh"), { script });
    if (!p.waitForFinished(30000))
        p.kill();
}

} // namespace servers

#include <QElapsedTimer>
#include <QThread>

namespace servers {

namespace {

// Whether the server is there but not accepting connections yet (or not answering at all): the
// answer pg_isready gives, without logging in.
bool serverStillStarting(const DbSettings &db)
{
    const QByteArray host = db.host.toUtf8();
    const QByteArray port = QByteArray::number(db.port);
    const QByteArray name = db.database.toUtf8();
    const char *keys[] = { "host", "port", "dbname", "connect_timeout", nullptr };
    const char *values[] = { host.constData(), port.constData(), name.constData(), "2", nullptr };
    const PGPing ping = PQpingParams(keys, values, 0);
    return ping == PQPING_REJECT || ping == PQPING_NO_RESPONSE;
}

} // namespace

bool ProbeDatabase(const DbSettings &db, int calls, int waitMs, int startingWaitMs)
{
    QElapsedTimer since;
    since.start();
    const QString name = QStringLiteral("server-startup-probe");
    bool ok = false;
    {
        QSqlDatabase conn = OpenServerConnection(name, db);
        auto attempt = [&] {
            if (!conn.isOpen())
                conn.open();
            ok = conn.isOpen() && !IsConnectionLost(conn);
            if (!ok) {
                conn.close();
                QThread::msleep(static_cast<unsigned long>(waitMs));
            }
        };
        for (int call = 0; call < calls && !ok; ++call) {
            for (int round = 0; round < 2 && !ok; ++round)
                attempt();
        }
        while (!ok && since.elapsed() < startingWaitMs) {
            // A server that accepts connections by now gets one more attempt, not more.
            const bool starting = serverStillStarting(db);
            attempt();
            if (!starting)
                break;
        }
        conn.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace servers
