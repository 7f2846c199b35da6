#pragma once
// Helpers of the data module tests: a program folder with a config.ini pointing at the test
// cluster, and a message recorder.

#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"

#include "tests/support/TestDb.h"

#include <QFile>
#include <QStringList>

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
