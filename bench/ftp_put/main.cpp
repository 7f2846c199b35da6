// Puts 500 files of 50 KB to the loopback test FTP server with FtpPutFiles, and the same files
// with the curl command line in one session (one login, the connection reused), and prints both
// times and their ratio. Best of three runs each, alternating.
//
// curl puts in active mode (the server connects to it for every file, one TCP connection a file
// as in passive mode): the curl 7.88 command line in passive mode leaves the data connection
// unstarted whenever the 227 reply comes in with the PASV step and sleeps out its one-second poll
// (on a loaded machine for most files of some runs), which makes the reference a count of those
// sleeps.
//
//     build/bench/bench_ftp_put [files] [kilobytes]
#include "bench/support/BenchFtp.h"
#include "transfer/ftp/SmartScaleFtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 500;
    const int kb = argc > 2 ? atoi(argv[2]) : 50;

    QTemporaryDir work;
    const benchftp::Server server(work.filePath("ftp"));
    if (server.port() == 0) {
        std::fprintf(stderr, "could not start the test FTP server\n");
        return 1;
    }
    const QString remote = server.root() + "/ADPics";

    QDir(work.path()).mkdir("files");
    const QString local = work.filePath("files");
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("pic%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(local + "/" + names.last());
        f.open(QIODevice::WriteOnly);
        QByteArray b(kb * 1024, '\0');
        for (char &c : b)
            c = char(QRandomGenerator::global()->bounded(256));
        f.write(b);
    }

    transfer::ftp::FtpTarget target;
    target.host = "127.0.0.1";
    target.port = server.port();
    target.user = "kvscale";
    target.password = "wzplrak";
    target.remoteFolder = "ADPics";

    // curl: account in a netrc file (not on the command line), every pair in one config file,
    // active mode on the address of the control connection.
    QFile netrc(work.filePath("netrc"));
    netrc.open(QIODevice::WriteOnly);
    netrc.write("machine " + target.host.toUtf8() + " login kvscale password wzplrak\n");
    netrc.close();
    netrc.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile config(work.filePath("curl.cfg"));
    config.open(QIODevice::WriteOnly);
    config.write("silent\nshow-error\nftp-port = \"-\"\nnetrc-file = \"" + netrc.fileName().toUtf8()
                 + "\"\n");
    const QByteArray url =
            "ftp://" + target.host.toUtf8() + ':' + QByteArray::number(target.port) + "/ADPics/";
    for (const QString &n : names)
        config.write("upload-file = \"" + (local + "/" + n).toUtf8() + "\"\nurl = \"" + url
                     + "\"\n");
    config.close();

    qint64 ours = -1, reference = -1;
    bool ok = true;
    for (int run = 0; run < 3 && ok; ++run) {
        QElapsedTimer t;
        t.start();
        QString error;
        const int put = transfer::ftp::FtpPutFiles(target, names, local, {}, &error);
        const qint64 a = t.elapsed();
        ok = put == count && benchftp::clearFolder(remote) == count;
        if (!ok)
            std::fprintf(stderr, "ours failed: %d %s\n", put, qPrintable(error));

        t.restart();
        const int rc = QProcess::execute("curl", { "-K", config.fileName() });
        const qint64 b = t.elapsed();
        ok = ok && rc == 0 && benchftp::clearFolder(remote) == count;
        if (rc != 0)
            std::fprintf(stderr, "curl failed: %d\n", rc);
        ours = ours < 0 || a < ours ? a : ours;
        reference = reference < 0 || b < reference ? b : reference;
    }
    if (!ok)
        return 1;
    std::printf("ftp_put: %d files of %d KB to the loopback FTP server (best of 3)\n", count, kb);
    std::printf("  ours (FtpPutFiles)                     %6lld ms\n",
                static_cast<long long>(ours));
    std::printf("  reference (curl command, active mode)  %6lld ms\n",
                static_cast<long long>(reference));
    std::printf("  ratio ours/reference                   %6.2f  (goal <= 0.80)\n",
                double(ours) / double(reference));
    return 0;
}
