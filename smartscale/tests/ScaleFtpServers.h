#pragma once
// Several smart scales' FTP servers on loopback addresses, one port (the test FTP server of
// tests/support in its several-address mode), for the screens that send to and read from
// several scales. An address that is not given has no listener, like a scale switched off.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

struct ScaleFtpServers
{
    QTemporaryDir dir;
    QProcess server;
    int port = 0;

    // pairs: "127.0.0.2=kvscale", "127.0.0.5=mute", ...
    bool start(const QStringList &pairs)
    {
        if (!dir.isValid())
            return false;
        QDir(dir.path()).mkpath("root");
        QStringList args{ QStringLiteral(SUITE_SOURCE_DIR "/tests/support/ftp-fixture.py"),
                          dir.filePath("root"), dir.filePath("port"), dir.filePath("journal") };
        server.start(QStringLiteral("/usr/bin/python3"), args + pairs);
        if (!server.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            QFile f(dir.filePath("port"));
            if (f.open(QIODevice::ReadOnly)) {
                port = f.readAll().trimmed().toInt();
                if (port > 0)
                    return true;
            }
            if (server.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return false;
    }
    // A scale's folder on its server ("127.0.0.2", "PLUPics").
    QString folder(const QString &address, const QString &name) const
    {
        return dir.filePath("root/" + address + "/" + name);
    }
    ~ScaleFtpServers()
    {
        if (server.state() == QProcess::Running) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished(2000);
        }
    }
};
