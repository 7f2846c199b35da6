#pragma once
// What the tests of the UDP servers (LookupServer, TallyServer) share: the settings of a test
// database, the server's log lines collected from its worker thread, and the start on a port
// the system chooses.

#include "servers/shell/ServerDb.h"

#include "tests/support/TestDb.h"

#include <QMutex>
#include <QSignalSpy>
#include <QStringList>

#include <utility>

// The settings the servers take for a test database of the tests' server.
inline servers::shell::DbSettings TestDbSettings(const QString &database)
{
    const testdb::ServerInfo info = testdb::serverInfo();
    servers::shell::DbSettings db;
    db.host = info.host;
    db.port = info.port;
    db.database = database;
    db.user = info.user;
    db.password.clear();
    return db;
}

// The lines a server logs, from whatever thread logs them.
class CollectedLog
{
public:
    template <class Server>
    void follow(Server &server, QObject *context)
    {
        QObject::connect(
                &server, &Server::logLine, context,
                [this](const QString &l) {
                    QMutexLocker lock(&m_mutex);
                    m_lines << l;
                },
                Qt::DirectConnection);
    }
    // The lines so far, as logged (time stamp first); they are forgotten here.
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }
    // The last line so far, left in place.
    QString last()
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.isEmpty() ? QString() : m_lines.constLast();
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Starts the server on a port the system chooses: the port, 0 when it did not listen within
// five seconds.
template <class Server>
quint16 StartOnFreePort(Server &server)
{
    QSignalSpy listening(&server, &Server::listening);
    server.start(0);
    return listening.wait(5000) ? server.boundPort() : 0;
}
