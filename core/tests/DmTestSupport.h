#pragma once
// Helpers of the data module tests: a program folder with a config.ini pointing at the test
// cluster, and a message recorder.

#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"

#include "tests/support/TestDb.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

struct MsgRecorder
{
    QStringList texts;
    int answer = msg::IDYES;
    msg::Sink old;
    MsgRecorder()
    {
        old = msg::setSink([this](const QString &text, const QString &caption, int flags) {
            texts << caption + u'|' + text + u'|' + QString::number(flags);
            return answer;
        });
    }
    ~MsgRecorder() { msg::setSink(old); }
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ends the server session of conn from the session admin, as a dropped network or a restarted
// server would.
inline void cutConnection(QSqlDatabase conn, QSqlDatabase admin)
{
    QSqlQuery own(conn);
    QVERIFY(own.exec("select pg_backend_pid()") && own.next());
    const int pid = own.value(0).toInt();
    own.finish();
    QSqlQuery q(admin);
    q.prepare("select pg_terminate_backend(:pid)");
    q.bindValue(":pid", pid);
    QVERIFY(q.exec());
    QTest::qWait(100);
}

inline QByteArray dbSection(const QString &database, int port = 0)
{
    const testdb::ServerInfo info = testdb::serverInfo();
    return QStringLiteral("[DB]\r\nServerIP=%1\r\nPORT=%2\r\nDATABASE=%3\r\nUID=%4\r\n"
                          "PASSWORD=pwvtqm\r\n")
            .arg(info.host)
            .arg(port ? port : info.port)
            .arg(database, info.user)
            .toUtf8();
}
