#pragma once
// The loopback FTP server of the FTP benchmarks: the tests' server (tests/support/ftp-fixture.py)
// started in a folder of the benchmark's own, stopped when the object goes.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace benchftp {

class Server
{
public:
    // Without scales one server on 127.0.0.1 serving root(); with <address>=<behaviour> pairs
    // it stands in for several scales on one port, each serving root()/<address>.
    explicit Server(const QString &folder, const QStringList &scales = {});
    ~Server();

    // 0 when the server did not start.
    int port() const { return m_port; }
    QString root() const { return m_folder + QStringLiteral("/root"); }

private:
    QString m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Removes the files of a folder; how many there were.
int clearFolder(const QString &path);

} // namespace benchftp
