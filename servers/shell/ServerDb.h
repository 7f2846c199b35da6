#pragma once
// The database connection of a tray server: the DB section of config.ini (read, never written
// back), or a data-link file beside the program that names another PostgreSQL server or, through
// ODBC, an outside point-of-sale database (SQL Server through FreeTDS, or any installed ODBC
// driver). Each thread that queries opens its own connection from these settings.

#include "core/base/DbSection.h"
#include "core/base/PgHandle.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

struct pg_conn;
struct pg_result;

namespace servers::shell {

// The tray servers' defaults of the DB section (the same for every tray program).
DbSection TrayDbDefaults();

// A server's database: the DB section, or a data-link file's values over the same defaults.
struct DbSettings : DbSection
{
    DbSettings() : DbSection(TrayDbDefaults()) { }
    explicit DbSettings(const DbSection &section) : DbSection(section) { }
    QString source; // "config.ini" or the data-link file, for messages
    QString provider; // the data-link file's Provider value (empty for config.ini)
    // Set when the connection goes through Qt's ODBC driver: the ODBC driver's name as
    // odbcinst.ini registers it (FreeTDS for the SQL Server providers), or a data source name.
    QString odbcDriver;
    QString odbcDsn;
    bool portGiven = false; // the file names a port (ODBC: otherwise the driver's own default)
    // Further ODBC options of the file ("key=value;" each), passed on as they stand.
    QString odbcOptions;

    bool usesOdbc() const { return !odbcDriver.isEmpty() || !odbcDsn.isEmpty(); }
};

// The DB section of the given config.ini over the program's defaults (see DbSection::read). The
// file is not written.
DbSettings ReadDbSection(const QString &iniPath, const DbSection &defaults);

// A data-link file: an OLE DB init string ("Data Source=host[,port];Initial Catalog=db;
// User ID=u;Password=p", also Server/Host, Port, Database, UID, PWD), in UTF-16 with a byte-order
// mark as the Windows editor writes it, else as any text file a person brings in: UTF-8 (with or
// without the mark) when it is that, otherwise GBK. Keys are case-insensitive; values may be
// quoted with " or '. The provider picks the road:
//   SQLOLEDB, SQLNCLI*, MSOLEDBSQL*  SQL Server, through ODBC with the FreeTDS driver
//   MSDASQL*                         ODBC: the driver and server in Extended Properties
//                                    ("DRIVER={PostgreSQL Unicode};SERVER=..;PORT=..;
//                                    DATABASE=..;UID=..;PWD=..;" and driver options), or the
//                                    data source name in Data Source
//   anything else, or none           PostgreSQL, straight
// For PostgreSQL, values missing from the file keep the defaults above. A password may be
// stored protected ("enc1:"). False when the file cannot be read or its text does not decode.
[[nodiscard]] bool ReadDataLinkFile(const QString &path, DbSettings &out, QString *error = nullptr);

// The ODBC connection string of settings that use ODBC, password included: never log it.
QString OdbcConnectionString(const DbSettings &settings);

// Adds a connection of this name (replacing an old one): QPSQL, or QODBC for settings that use
// ODBC. Tries to open it once.
QSqlDatabase OpenServerConnection(const QString &connectionName, const DbSettings &settings);

// PQexecPrepared, except that the answer may first be waited for by polling the connection for
// up to spinMicros (-1: AnswerSpinMicros()) before the thread goes to sleep on it. The result is
// as PQexecPrepared's (nullptr when the statement could not be sent; PQerrorMessage tells why).
pg_result *ExecPreparedPolling(pg_conn *conn, const char *name, int nParams,
                               const char *const *values, int spinMicros = -1);

// How long the servers poll for the database's answer before they sleep on it, for the whole
// process. 0 (the default): they sleep at once. Polling saves a wake-up per statement and costs
// the processor time of the wait; the benchmarks weigh the two.
void SetAnswerSpinMicros(int micros);
int AnswerSpinMicros();

// True when an error of a query means the connection itself is gone (server stopped, network
// lost): the caller should reopen it.
bool IsConnectionLost(QSqlDatabase &db);

// The local clock reading, as a date-time in UTC that holds the local date and time: the time
// zone is read once per process, where a local QDateTime would look for a changed zone file on
// every call (two file system calls per sale line).
QDateTime LocalClockReading();

} // namespace servers::shell

namespace servers::shell {
// Runs StartPostgre.sh of the program folder when it is there (it starts the suite's own
// cluster, or does nothing when it runs or the shop uses its own server); waits up to 30 s.
void StartDbService(const QString &appPath);
} // namespace servers::shell

namespace servers::shell {
// The programs' start-up connection test: up to `calls` rounds of two attempts, waitMs after
// each failed one. When those fail while the server does not answer yet or answers that it is
// still starting (a cluster recovering after a power cut takes a while), the test goes on for
// up to startingWaitMs in all before it gives up; a server that answers and refuses the login
// is not waited for.
inline constexpr int DbStartingWaitMs = 60000;
[[nodiscard]] bool ProbeDatabase(const DbSettings &db, int calls, int waitMs,
                                 int startingWaitMs = DbStartingWaitMs);
} // namespace servers::shell
