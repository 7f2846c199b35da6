// The auto-match ("智能配图") of an index of N lines (by default 2 000 and 10 000), each naming
// one of N library pictures in 50 sub-folders, into a photo folder of N PLUs whose names each fit
// one line; beside a plain walk of the library with std::filesystem that copies the same pictures
// under the same names (without a sync, and again with the photos synced as the auto-match syncs
// them). Best of `rounds` alternating runs. Then one run stopped
// half-way: how many lines it did, that its marks were stored, and how long it took to return
// after the stop.
// The server comes from PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts a throwaway one).
//   bench_photo_match [rounds] [lines ...]

#include "bench/support/BenchDb.h"
#include "smartscale/data/PhotoStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 Folder = 1;

// The reference: every picture of the library copied into the folder under the PLU number it
// belongs to (known from its name), found by walking the library's folders.
double walkAndCopy(const QString &lib, const QString &target)
{
    namespace fs = std::filesystem;
    QElapsedTimer t;
    t.start();
    const fs::path to(target.toStdString());
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(lib.toStdString())) {
        if (!e.is_regular_file() || e.path().extension() != ".jpg")
            continue;
        const std::string stem = e.path().stem().string(); // "pic<n>"
        fs::copy_file(e.path(), to / (stem.substr(3) + ".jpg"),
                      fs::copy_options::overwrite_existing);
    }
    return double(t.nsecsElapsed()) / 1e9;
}

// The same walk and copy with the photos put on the disk as the auto-match does: the data of
// each copy sent and waited for, then the folder's fsync. The floor of a durable copy.
double walkCopyAndSync(const QString &lib, const QString &target)
{
    namespace fs = std::filesystem;
    QElapsedTimer t;
    t.start();
    const fs::path to(target.toStdString());
    std::vector<int> open;
    const auto settle = [&open] {
        for (const int fd : open)
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        for (const int fd : open) {
            ::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                      | SYNC_FILE_RANGE_WAIT_AFTER);
            ::close(fd);
        }
        open.clear();
    };
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(lib.toStdString())) {
        if (!e.is_regular_file() || e.path().extension() != ".jpg")
            continue;
        const std::string stem = e.path().stem().string(); // "pic<n>"
        const fs::path copy = to / (stem.substr(3) + ".jpg");
        fs::copy_file(e.path(), copy, fs::copy_options::overwrite_existing);
        open.push_back(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
        if (open.size() == 256)
            settle();
    }
    settle();
    const int dir = ::open(target.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
    return double(t.nsecsElapsed()) / 1e9;
}

QByteArray load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

bool measure(QSqlDatabase &db, int lines, int rounds)
{
    benchdb::run(db, QStringLiteral("truncate plupicinfo"));
    db.transaction();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("insert into plupicinfo (filenr, plunr, name1) values (?, ?, ?)"));
        for (int i = 1; i <= lines; ++i) {
            q.addBindValue(Folder);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("新鲜 K%1X 商品").arg(i));
            if (!q.exec())
                return false;
        }
    }
    db.commit();
    benchdb::run(db, QStringLiteral("vacuum analyze plupicinfo"));

    QTemporaryDir dir;
    const QString lib = dir.filePath(QStringLiteral("PicLib"));
    QByteArray index = "no,header,line,x\n";
    const QByteArray picture(4096, 'p');
    for (int i = 1; i <= lines; ++i) {
        const QString sub = QStringLiteral("c%1").arg(i % 50);
        QDir().mkpath(lib + '/' + sub);
        QFile f(lib + QStringLiteral("/%1/pic%2.jpg").arg(sub).arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(picture) < 0)
            return false;
        index += QStringLiteral("%1,类%2,子类,K%1X,,%3\\pic%1.jpg\n")
                         .arg(i)
                         .arg(i % 50)
                         .arg(sub)
                         .toUtf8();
    }
    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(ours);
    QDir().mkpath(plain);
    const QList<QByteArray> pieces = smartscale::data::IndexPieces(index);

    double bestOurs = 1e9, bestPlain = 1e9, bestSynced = 1e9;
    for (int round = 0; round < rounds; ++round) {
        QDir(ours).removeRecursively();
        QDir().mkpath(ours);
        QElapsedTimer t;
        t.start();
        smartscale::data::MatchRun m;
        m.db = db;
        m.folderNr = Folder;
        m.photoDir = ours + '/';
        m.picLib = lib;
        QString error;
        if (!smartscale::data::AutoMatch(m, pieces, &error)) {
            std::fprintf(stderr, "auto-match failed: %s\n", qPrintable(error));
            return false;
        }
        bestOurs = std::min(bestOurs, double(t.nsecsElapsed()) / 1e9);
        if (QDir(ours).entryList(QDir::Files).size() != lines) {
            std::fprintf(stderr, "auto-match wrote %lld photos\n",
                         qlonglong(QDir(ours).entryList(QDir::Files).size()));
            return false;
        }
        QDir(plain).removeRecursively();
        QDir().mkpath(plain);
        bestPlain = std::min(bestPlain, walkAndCopy(lib, plain));
        QDir(plain).removeRecursively();
        QDir().mkpath(plain);
        bestSynced = std::min(bestSynced, walkCopyAndSync(lib, plain));
    }
    std::printf("photo_match: %d index lines, %d library pictures, %d PLUs (best of %d, load %s)\n",
                lines, lines, lines, rounds, load().constData());
    std::printf("  auto-match %8.3f s   directory walk copying %8.3f s   ratio %.2f\n", bestOurs,
                bestPlain, bestOurs / bestPlain);
    std::printf("  auto-match %8.3f s   walk copying and syncing %8.3f s   ratio %.2f\n", bestOurs,
                bestSynced, bestOurs / bestSynced);

    // Stopped half-way: the lines done before the stop are stored, the rest not.
    QDir(ours).removeRecursively();
    QDir().mkpath(ours);
    smartscale::data::MatchRun m;
    m.db = db;
    m.folderNr = Folder;
    m.photoDir = ours + '/';
    m.picLib = lib;
    int done = 0;
    QElapsedTimer t;
    qint64 stoppedAt = -1;
    m.lineDone = [&] { ++done; };
    m.stop = [&] {
        if (done < lines / 2)
            return false;
        if (stoppedAt < 0)
            stoppedAt = t.nsecsElapsed();
        return true;
    };
    t.start();
    QString error;
    if (!smartscale::data::AutoMatch(m, pieces, &error)) {
        std::fprintf(stderr, "stopped auto-match failed: %s\n", qPrintable(error));
        return false;
    }
    const double back = double(t.nsecsElapsed() - stoppedAt) / 1e9;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select count(*) from plupicinfo where picflag = 1"));
    q.next();
    std::printf("  stopped half-way: %d lines done, %d marks stored, %lld photos; returned "
                "%.3f s after the stop (storing them)\n",
                done, q.value(0).toInt(), qlonglong(QDir(ours).entryList(QDir::Files).size()),
                back);
    return done == lines / 2 && q.value(0).toInt() == done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = { 2000, 10000 };
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_photo"));
    if (!db.isOpen())
        return 1;
    for (const int lines : sizes)
        if (!measure(db, lines, rounds))
            return 1;
    return 0;
}
