#include "servers/shell/ServerDb.h"

#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/text/ImportCoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace servers::shell {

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

namespace {

// Splits a connection string into its key=value parts, in order. quoteChars are the quotes a
// value may be enclosed in: "" and '' in OLE DB strings (a doubled quote stands for itself),
// {} in ODBC strings (a doubled } stands for itself). Keys are lower case and trimmed.
QList<std::pair<QString, QString>> splitConnectionString(const QString &text, bool odbc)
{
    QList<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semi = text.indexOf(u';', i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            if (semi < 0)
                break;
            i = semi + 1; // a part without a value
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        const QChar open = i < n ? text[i] : QChar();
        const QChar close = odbc ? (open == u'{' ? QChar(u'}') : QChar())
                                 : (open == u'"' || open == u'\'' ? open : QChar());
        if (!close.isNull()) {
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            const qsizetype next = text.indexOf(u';', i);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = text.indexOf(u';', i);
            value = text.mid(i, (next < 0 ? n : next) - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        if (!key.isEmpty())
            out.append({ key, value });
    }
    return out;
}

// What a data-link file names; a value it does not name stays empty.
struct LinkValues
{
    std::optional<QString> host, database, user, password;
    std::optional<int> port;
    QString provider, dataSource, extended;
    QString driver, dsn, options; // of the ODBC string
};

// "host", "host,port" or "host:port"; a named SQL Server instance "host\name" stays whole.
void takeServer(const QString &value, LinkValues &out)
{
    QString host = value;
    const qsizetype sep = host.indexOf(QRegularExpression(QStringLiteral("[,:]")));
    if (sep > 0) {
        bool ok = false;
        const int p = host.mid(sep + 1).trimmed().toInt(&ok);
        if (ok)
            out.port = p;
        host = host.left(sep);
    }
    out.host = host.trimmed();
}

void takePort(const QString &value, LinkValues &out)
{
    bool ok = false;
    const int p = value.trimmed().toInt(&ok);
    if (ok)
        out.port = p;
}

// The inner ODBC string of an MSDASQL data-link file.
void takeOdbcProperties(const QString &text, LinkValues &out)
{
    for (const auto &[key, value] : splitConnectionString(text, true)) {
        if (key == u"driver")
            out.driver = value;
        else if (key == u"dsn")
            out.dsn = value;
        else if (key == u"server" || key == u"servername" || key == u"host")
            takeServer(value, out);
        else if (key == u"port")
            takePort(value, out);
        else if (key == u"database")
            out.database = value;
        else if (key == u"uid" || key == u"username")
            out.user = value;
        else if (key == u"pwd" || key == u"password")
            out.password = openPassword(value);
        else
            out.options += key + u'=' + value + u';';
    }
}

bool isSqlServerProvider(const QString &provider)
{
    const QString p = provider.trimmed().toUpper();
    return p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI"))
            || p.startsWith(QLatin1String("MSOLEDBSQL"));
}

// An ODBC value, in braces where it holds a character that would end it.
QString odbcValue(const QString &v)
{
    if (!v.contains(QRegularExpression(QStringLiteral("[;{}=\\s]"))) && !v.isEmpty())
        return v;
    QString inner = v;
    inner.replace(u'}', QStringLiteral("}}"));
    return u'{' + inner + u'}';
}

} // namespace

bool ReadDataLinkFile(const QString &path, DbSettings &out, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray raw = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The Windows editor saves UTF-16 with a byte-order mark; any other file is read as every
    // text file a person brings in: UTF-8 when it is that (as a Linux editor saves it, with or
    // without the mark), else GBK.
    QString text;
    bool valid = true;
    if (raw.startsWith("\xFF\xFE")) {
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2),
                                  (raw.size() - 2) / 2);
        valid = raw.size() % 2 == 0;
    } else {
        const std::string_view bytes(raw.constData(), std::size_t(raw.size()));
        const text::ImportCodingChoice coding = text::chooseImportCoding(bytes);
        text = QString::fromStdU16String(
                text::importLineToUtf16(bytes.substr(coding.bomLength), coding.coding, &valid));
    }
    if (!valid) {
        // A value read wrongly would only fail later as a refused login or an unknown database.
        if (error)
            *error = QStringLiteral(
                             "数据库连接配置文件【%1】的文字无法识别（应为UTF-16、UTF-8或GBK）")
                             .arg(QFileInfo(path).fileName());
        return false;
    }
    LinkValues v;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        for (const auto &[key, value] : splitConnectionString(line, false)) {
            if (key == u"provider")
                v.provider = value;
            else if (key == u"data source" || key == u"server" || key == u"host")
                v.dataSource = value;
            else if (key == u"extended properties")
                v.extended = value;
            else if (key == u"port")
                takePort(value, v);
            else if (key == u"initial catalog" || key == u"database")
                v.database = value;
            else if (key == u"user id" || key == u"uid" || key == u"user")
                v.user = value;
            else if (key == u"password" || key == u"pwd")
                v.password = openPassword(value);
        }
    }
    out.provider = v.provider;
    if (v.provider.trimmed().toUpper().startsWith(QLatin1String("MSDASQL"))) {
        // ODBC's own provider: Data Source is a data source name, the rest is in the ODBC string.
        v.dsn = v.dataSource;
        takeOdbcProperties(v.extended, v);
        if (v.driver.isEmpty() && v.dsn.isEmpty())
            v.driver = QStringLiteral("PostgreSQL Unicode");
    } else {
        if (!v.dataSource.isEmpty())
            takeServer(v.dataSource, v);
        if (isSqlServerProvider(v.provider))
            v.driver = QStringLiteral("FreeTDS");
    }
    out.portGiven = v.port.has_value();
    if (!v.driver.isEmpty() || !v.dsn.isEmpty()) {
        // An outside database: only what the file names, the driver has its own defaults.
        out.odbcDriver = v.driver;
        out.odbcDsn = v.dsn;
        out.odbcOptions = v.options;
        out.host = v.host.value_or(QString());
        out.port = v.port.value_or(0);
        out.database = v.database.value_or(QString());
        out.user = v.user.value_or(QString());
        out.password = v.password.value_or(QString());
    } else {
        out.host = v.host.value_or(out.host);
        out.port = v.port.value_or(out.port);
        out.database = v.database.value_or(out.database);
        out.user = v.user.value_or(out.user);
        out.password = v.password.value_or(out.password);
    }
    out.source = path;
    return true;
}

QString OdbcConnectionString(const DbSettings &s)
{
    QString c = s.odbcDsn.isEmpty() ? QStringLiteral("DRIVER={") + s.odbcDriver + u'}' + u';'
                                    : QStringLiteral("DSN=") + odbcValue(s.odbcDsn) + u';';
    if (!s.host.isEmpty() && s.odbcDsn.isEmpty())
        c += QStringLiteral("SERVER=") + odbcValue(s.host) + u';';
    // A named instance (host\name) is found by its name, not by a port.
    if (s.portGiven && !s.host.contains(u'\\'))
        c += QStringLiteral("PORT=") + QString::number(s.port) + u';';
    if (!s.database.isEmpty())
        c += QStringLiteral("DATABASE=") + odbcValue(s.database) + u';';
    if (!s.user.isEmpty())
        c += QStringLiteral("UID=") + odbcValue(s.user) + u';';
    if (!s.password.isEmpty())
        c += QStringLiteral("PWD=") + odbcValue(s.password) + u';';
    // FreeTDS hands texts over in the client character set: names in Chinese need UTF-8.
    if (s.odbcDriver.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0
        && !s.odbcOptions.contains(QLatin1String("clientcharset="), Qt::CaseInsensitive))
        c += QStringLiteral("ClientCharset=UTF-8;");
    return c + s.odbcOptions;
}

QSqlDatabase OpenServerConnection(const QString &connectionName, const DbSettings &settings)
{
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    if (settings.usesOdbc()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        // The account travels inside the connection string (braced where it needs to be);
        // the driver would add it unquoted.
        db.setDatabaseName(OdbcConnectionString(settings));
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=3"));
        db.open();
        return db;
    }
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

namespace {
std::atomic<int> answerSpinMicros{ 0 };
} // namespace

void SetAnswerSpinMicros(int micros)
{
    answerSpinMicros.store(std::max(micros, 0), std::memory_order_relaxed);
}

int AnswerSpinMicros()
{
    return answerSpinMicros.load(std::memory_order_relaxed);
}

pg_result *ExecPreparedPolling(pg_conn *conn, const char *name, int nParams,
                               const char *const *values, int spinMicros)
{
    if (spinMicros < 0)
        spinMicros = AnswerSpinMicros();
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

} // namespace servers::shell

#include <QProcess>

namespace servers::shell {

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

} // namespace servers::shell

#include <QElapsedTimer>
#include <QThread>

namespace servers::shell {

namespace {

// Whether the server is there but not accepting connections yet (or not answering at all): the
// answer pg_isready gives, without logging in.
bool serverStillStarting(const DbSettings &db)
{
    // Only the suite's own PostgreSQL server is waited for; ODBC gives no such answer.
    if (db.usesOdbc())
        return false;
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

} // namespace servers::shell
