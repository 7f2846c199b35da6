/*
 * Ties a Python FTP server process to the lifetime of a Server object. The constructor creates the
 * served folder, starts the script and polls a file for the port number; the destructor stops the
 * process.
 */
#include "bench/support/BenchFtp.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace benchftp {

Server::Server(const QString &folder, const QStringList &scales) : m_folder(folder)
{
    QDir(m_folder).mkpath(QStringLiteral("root"));
    m_process.setStandardOutputFile(m_folder + QStringLiteral("/ftp-server.log"));
    m_process.setStandardErrorFile(m_folder + QStringLiteral("/ftp-server.log"), QIODevice::Append);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{ QStringLiteral(SUITE_SOURCE_DIR "/tests/support/ftp-fixture.py"),
                                 root(), m_folder + QStringLiteral("/port"),
                                 m_folder + QStringLiteral("/journal") }
                            + scales);
    // Waits up to 200 times 50 ms, about 10 s, and gives up early if the process ends. A missing
    // or empty file leaves the port at 0, so the loop tries again.
    for (int i = 0; i < 200 && m_port == 0 && m_process.state() != QProcess::NotRunning; ++i) {
        QThread::msleep(50);
        QFile f(m_folder + QStringLiteral("/port"));
        if (f.open(QIODevice::ReadOnly))
            m_port = f.readAll().trimmed().toInt();
    }
}

Server::~Server()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
}

int clearFolder(const QString &path)
{
    QDir d(path);
    const QStringList files = d.entryList(QDir::Files);
    for (const QString &n : files)
        d.remove(n);
    // Counts the files listed, even if a removal failed; subfolders and hidden files are left
    // alone.
    return int(files.size());
}

} // namespace benchftp
