// The photo send of the photo screen ("下发全部"): N photos (default 1 000 of 20 KB) and their
// pic.lst put into PLUPics of one and of three loopback scales, one scale after the other, with
// the screen's loop and FtpPutFiles; beside the curl command line putting the same files with
// one login per scale. Best of three alternating runs each.
//
//     build/bench/bench_photo_send [photos] [kilobytes] [rounds]
#include "bench/support/BenchFtp.h"
#include "layouts/data/LayoutFiles.h"
#include "smartscale/data/PictureExchange.h"
#include "transfer/ftp/SmartScaleFtp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds a folder of generated photos and sends it to local FTP servers through two timed lambdas
// that take turns, keeping the lowest time of each. Both lambdas list the pictures and write
// pic.lst inside their own timing, so the two figures cover the same preparation as well as the
// transfer. They share the photo folder, the port and this address list, of which a run uses the
// first one or three entries. The remote folders are emptied after every transfer, so no run meets
// the files of the one before.
const QStringList Scales{ "127.0.0.2", "127.0.0.3", "127.0.0.4" };

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 1000;
    const int kb = argc > 2 ? atoi(argv[2]) : 20;
    const int rounds = argc > 3 ? atoi(argv[3]) : 3;
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    QTemporaryDir work;
    QStringList behaviours;
    for (const QString &s : Scales)
        behaviours << s + "=kvscale";
    const benchftp::Server server(work.filePath("ftp"), behaviours);
    // One port serves all the addresses, so both senders tell the scales apart by host alone. Zero
    // means the servers did not start.
    const int port = server.port();
    if (port == 0) {
        std::fprintf(stderr, "could not start the test FTP servers\n");
        return 1;
    }

    QDir(work.path()).mkdir("photos");
    const QString local = work.filePath("photos");
    for (int i = 0; i < count; ++i) {
        // Counting from 100000 keeps the names at six digits: the default 1000 photos run from
        // 100000.jpg to 100999.jpg.
        QFile f(local + QStringLiteral("/%1.jpg").arg(100000 + i));
        f.open(QIODevice::WriteOnly);
        QByteArray b(kb * 1024, '\0');
        for (char &c : b)
            c = char(QRandomGenerator::global()->bounded(256));
        f.write(b);
    }

    // curl: the account in a netrc file, one config file per scale (one login each).
    QFile netrc(work.filePath("netrc"));
    netrc.open(QIODevice::WriteOnly);
    for (const QString &s : Scales)
        netrc.write("machine " + s.toUtf8() + " login kvscale password wzplrak\n");
    // Closing flushes the buffered entries to disk before curl, a separate process, reads them.
    netrc.close();
    netrc.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const auto ours = [&](int scales) {
        QElapsedTimer t;
        t.start();
        const QStringList pictures = layouts::data::ListPictures(local, { "*.jpg", "*.png" });
        (void)layouts::data::WritePicList(local, pictures);
        const QStringList names = QStringList(pictures) << "pic.lst";
        // Counts pic.lst as well, so 1000 photos give n = 1001, and n - 1 below is the photos
        // alone.
        const int n = int(names.size());
        QString summary;
        (void)smartscale::data::SendToScales(
                Scales.mid(0, scales), n, n - 1,
                [&](const QString &address) {
                    transfer::ftp::FtpTarget target;
                    target.host = address;
                    target.port = port;
                    target.user = "kvscale";
                    target.password = "wzplrak";
                    target.remoteFolder = "PLUPics";
                    target.connectTimeoutMs = 5000;
                    return transfer::ftp::FtpPutFiles(target, names, local);
                },
                {}, {}, smartscale::data::PhotoTexts(), &summary);
        // Taken before the summary is checked, so the check adds nothing to the measured time.
        const qint64 ms = t.elapsed();
        // The summary must hold the success word once per scale, so a run over three scales needs
        // three.
        if (summary.count(QStringLiteral("成功")) != scales)
            std::fprintf(stderr, "ours failed: %s\n", qPrintable(summary));
        return ms;
    };
    const auto curl = [&](int scales) {
        QElapsedTimer t;
        t.start();
        const QStringList pictures = layouts::data::ListPictures(local, { "*.jpg", "*.png" });
        (void)layouts::data::WritePicList(local, pictures);
        const QStringList names = QStringList(pictures) << "pic.lst";
        for (int s = 0; s < scales; ++s) {
            QFile config(work.filePath(QStringLiteral("curl%1.cfg").arg(s)));
            config.open(QIODevice::WriteOnly);
            // Active mode, as in ftp_put: curl 7.88 in passive mode may sleep out a poll per file.
            config.write("silent\nshow-error\nftp-port = \"-\"\nnetrc-file = \""
                         + netrc.fileName().toUtf8() + "\"\n");
            // The trailing slash makes curl append each local file's own name to the folder.
            const QByteArray url =
                    "ftp://" + Scales[s].toUtf8() + ':' + QByteArray::number(port) + "/PLUPics/";
            // Each upload-file pairs with a url. Listing all pairs in one config keeps them in one
            // curl process, which can reuse its connection instead of logging in per file.
            for (const QString &n : names)
                config.write("upload-file = \"" + (local + "/" + n).toUtf8() + "\"\nurl = \"" + url
                             + "\"\n");
            // The config must be flushed before curl starts, or it could read a cut-off list.
            config.close();
            if (QProcess::execute("curl", { "-K", config.fileName() }) != 0)
                std::fprintf(stderr, "curl failed\n");
        }
        return t.elapsed();
    };
    const auto clear = [&](int scales) {
        for (int s = 0; s < scales; ++s)
            benchftp::clearFolder(server.root() + "/" + Scales[s] + "/PLUPics");
    };

    std::printf("photo_send: %d photos of %d KB and pic.lst to loopback scales (best of %d)\n",
                count, kb, rounds);
    for (int scales : { 1, 3 }) {
        qint64 a = -1, b = -1;
        for (int run = 0; run < rounds; ++run) {
            const qint64 x = ours(scales);
            clear(scales);
            const qint64 y = curl(scales);
            clear(scales);
            // -1 stands for no run yet, so the first time is always taken: 900, 850 and 870 ms
            // leave 850.
            a = a < 0 || x < a ? x : a;
            b = b < 0 || y < b ? y : b;
        }
        // A ratio below 1 means the screen's loop was faster: 800 ms against 1000 ms prints 0.80.
        std::printf("  %d scale(s): ours %6lld ms   curl, one login per scale %6lld ms   ratio "
                    "%.2f\n",
                    scales, static_cast<long long>(a), static_cast<long long>(b),
                    double(a) / double(b));
    }
    return 0;
}
