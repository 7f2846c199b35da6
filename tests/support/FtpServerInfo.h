#pragma once
// The loopback FTP server that the "ftp" test fixture starts (tests/support/ftp-fixture.sh), as
// the fixture describes it in <SUITE_TEST_INFO>/ftp.env.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace testftp {

struct FtpServerInfo
{
    QString host;
    int port = 0;
    QString root; // the folder the server serves
};

// The server as the fixture wrote it; false when there is no description to read.
inline bool readFtpServerInfo(FtpServerInfo &out)
{
    QFile f(qEnvironmentVariable("SUITE_TEST_INFO") + QStringLiteral("/ftp.env"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
        if (key == "FTP_HOST")
            out.host = QString::fromUtf8(value);
        else if (key == "FTP_PORT")
            out.port = value.toInt();
        else if (key == "FTP_ROOT")
            out.root = QString::fromUtf8(value);
    }
    return true;
}

} // namespace testftp
