// Recognition text import of N lines (by default 20 000, 100 000 and 300 000) into an empty
// recognition data file, and again over the same file (every line then updates its record),
// side by side with PostgreSQL COPY of the same rows into the same table in one transaction; and
// N lines that all carry one PLU number (each updating the record the first one stored, as a
// garbled file does), side by side with the N distinct lines. The updates are also set beside
// the server's own floor for them: COPY into a staging table and one UPDATE ... FROM it. Best of three interleaved runs.
// Also: the memory the import takes beyond what the process held before it (peak resident set),
// and how long a stop may wait: the time to the first stop check, the longest gap between two
// checks, and the time from a stop to the import's return, for a text read as GBK and for one
// that is first probed for UTF-8.
// The server comes from PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts a throwaway one).
//   bench_recognition_import [lines ...]

#include "bench/support/BenchDb.h"
#include "bench/support/PeakMemory.h"
#include "smartscale/data/RecognitionStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace smartscale::data;

using benchdb::run;

namespace {

RecognitionRecord sample(int pluNr)
{
    RecognitionRecord r;
    r.pluNr = pluNr;
    r.name1 = QStringLiteral("新鲜苹果%1").arg(pluNr);
    r.unitPrice = 12.5 + pluNr % 1000;
    r.pluType = pluNr % 2;
    r.kvGroup = QStringLiteral("水果");
    r.category = QStringLiteral("生鲜");
    for (int k = 0; k < SlotCount; ++k)
        r.entries[size_t(k)] = { k % 2, pluNr + k, QStringLiteral("苹果%1_AI").arg(pluNr + k),
                                 k ? 10 : 25 };
    return r;
}

// The load average of the last minute, as uptime shows it.
QByteArray benchLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

double timedImport(QSqlDatabase &db, const QString &path, int lines, bool clearFirst,
                   long *extraKb = nullptr)
{
    ImportOptions o;
    o.clearFirst = clearFirst;
    benchmem::resetPeak();
    const long before = benchmem::residentKb();
    QElapsedTimer t;
    t.start();
    const ImportResult res = ImportRecognitionText(db, path, 2, o);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (extraKb)
        *extraKb = std::max(*extraKb, benchmem::peakKb() - before);
    if (!res.ok || res.stored != lines)
        qFatal("import failed: %s %s", qPrintable(res.error), qPrintable(res.status));
    return s;
}

// The server's own floor for updating the rows: COPY of the same rows into a staging table and
// one UPDATE ... FROM it, in one transaction (the rows of file 1 are there from the COPY).
double copyAndUpdate(QSqlDatabase &db, const QByteArray &columns, const QByteArray &rows)
{
    PGconn *pg = benchdb::pgOf(db);
    QStringList sets;
    for (qsizetype c = 1; c < recordColumns().size(); ++c)
        sets << QStringLiteral("%1 = s.%1").arg(recordColumns()[c]);
    const QByteArray update = QStringLiteral("update aipluinfo a set %1 from stage s "
                                             "where a.filenr = s.filenr and a.plunr = s.plunr")
                                      .arg(sets.join(QStringLiteral(", ")))
                                      .toUtf8();
    QElapsedTimer t;
    t.start();
    const auto exec = [pg](const QByteArray &sql, ExecStatusType want) {
        PGresult *res = PQexec(pg, sql.constData());
        if (PQresultStatus(res) != want)
            qFatal("%s: %s", sql.constData(), PQresultErrorMessage(res));
        PQclear(res);
    };
    exec("begin", PGRES_COMMAND_OK);
    exec("create temp table stage on commit drop as select * from aipluinfo with no data",
         PGRES_COMMAND_OK);
    exec("copy stage (" + columns + ") from stdin", PGRES_COPY_IN);
    PQputCopyData(pg, rows.constData(), int(rows.size()));
    PQputCopyEnd(pg, nullptr);
    while (PGresult *res = PQgetResult(pg)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            qFatal("COPY: %s", PQresultErrorMessage(res));
        PQclear(res);
    }
    exec(update, PGRES_COMMAND_OK);
    exec("commit", PGRES_COMMAND_OK);
    return double(t.nsecsElapsed()) / 1e9;
}

void row(const char *what, double ours, double reference, const char *refName, int lines)
{
    std::printf("  %-32s ours %7.3f s (%7.0f lines/s)   %-16s %7.3f s   ratio %.2f\n", what, ours,
                lines / ours, refName, reference, ours / reference);
}

// How long a stop may wait in an import of path: the first check, the longest gap between
// checks over a whole import, and the return after a stop asked for half-way.
void stopLatency(QSqlDatabase &db, const QString &path, bool probe)
{
    run(db, QStringLiteral("truncate aipluinfo"));
    QElapsedTimer t;
    double first = -1, longest = 0, last = 0;
    ImportOptions o;
    o.detectUtf8 = probe;
    o.stop = [&] {
        const double now = double(t.nsecsElapsed()) / 1e9;
        if (first < 0)
            first = now;
        longest = std::max(longest, now - last);
        last = now;
        return false;
    };
    t.start();
    const ImportResult whole = ImportRecognitionText(db, path, 2, o);
    const double total = double(t.nsecsElapsed()) / 1e9;
    longest = std::max(longest, total - last);
    if (!whole.ok)
        qFatal("import failed: %s", qPrintable(whole.error));

    run(db, QStringLiteral("truncate aipluinfo"));
    double askedAt = -1;
    o.stop = [&] {
        if (double(t.nsecsElapsed()) / 1e9 < total / 2)
            return false;
        askedAt = double(t.nsecsElapsed()) / 1e9;
        return true;
    };
    t.start();
    const ImportResult stopped = ImportRecognitionText(db, path, 2, o);
    const double back = double(t.nsecsElapsed()) / 1e9 - askedAt;
    if (!stopped.stopped)
        qFatal("the import did not stop");
    std::printf("  stop checks, %-18s first after %6.3f s, longest gap %6.3f s (whole import "
                "%6.3f s); returned %6.3f s after a stop half-way\n",
                probe ? "probed for UTF-8:" : "read as GBK:", first, longest, total, back);
}

void measure(QSqlDatabase &db, int lines, const QString &dirPath, bool latency)
{
    const QString textPath = dirPath + QStringLiteral("/bench.ai");
    const QString samePath = dirPath + QStringLiteral("/same.ai");
    QByteArray copyRows;
    {
        // Written in pieces, so that building the files leaves little behind.
        QFile out(textPath), same(samePath);
        if (!out.open(QIODevice::WriteOnly) || !same.open(QIODevice::WriteOnly))
            qFatal("cannot write the texts");
        QList<RecognitionRecord> records, sameRecords;
        for (int i = 1; i <= lines; ++i) {
            const RecognitionRecord r = sample(i);
            records << r;
            RecognitionRecord s = r;
            s.pluNr = 7;
            sameRecords << s;
            // The same row as the import stores it, in COPY's text form.
            const RecognitionRecord p = parseLine(formatLine(r));
            QStringList f{ QStringLiteral("1"),
                           QString::number(p.pluNr),
                           p.name1,
                           QString::number(p.unitPrice, 'f', 2),
                           QString::number(p.pluType),
                           p.kvGroup,
                           p.category };
            for (const RecognitionSlot &slot : p.entries)
                f << QString::number(slot.priority) << QString::number(slot.key) << slot.keyName
                  << QString::number(slot.frequency);
            copyRows += f.join(u'\t').toUtf8() + '\n';
            if (records.size() == 5000 || i == lines) {
                if (out.write(exportText(records)) < 0 || same.write(exportText(sameRecords)) < 0)
                    qFatal("cannot write the texts");
                records.clear();
                sameRecords.clear();
            }
        }
    }
    std::printf("%d lines, %lld bytes of recognition text (load %s)\n", lines,
                qlonglong(QFileInfo(textPath).size()),
                qPrintable(QString::fromLatin1(benchLoad())));

    double bestEmpty = 1e9, bestOver = 1e9, bestCopy = 1e9, bestSame = 1e9, bestUpdate = 1e9;
    long extraKb = 0;
    for (int round = 0; round < 3; ++round) {
        run(db, QStringLiteral("truncate aipluinfo"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        bestSame = std::min(bestSame, timedImport(db, samePath, lines, false));

        run(db, QStringLiteral("truncate aipluinfo"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        bestEmpty = std::min(bestEmpty, timedImport(db, textPath, lines, false, &extraKb));
        bestOver = std::min(bestOver, timedImport(db, textPath, lines, false, &extraKb));

        run(db, QStringLiteral("delete from aipluinfo where filenr = 1"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        const QByteArray columns =
                "filenr, " + recordColumns().join(QStringLiteral(", ")).toLatin1();
        bestCopy = std::min(
                bestCopy,
                benchdb::copyIn(db, "copy aipluinfo (" + columns + ") from stdin", copyRows));
        bestUpdate = std::min(bestUpdate, copyAndUpdate(db, columns, copyRows));
    }
    row("import into an empty file", bestEmpty, bestCopy, "COPY FROM STDIN", lines);
    row("import over it (updates)", bestOver, bestCopy, "COPY FROM STDIN", lines);
    row("import over it (updates)", bestOver, bestUpdate, "COPY + UPDATE", lines);
    row("one PLU number on every line", bestSame, bestEmpty, "distinct numbers", lines);
    std::printf("  extra memory of the import (peak resident set): %.1f MB\n",
                double(extraKb) / 1024.0);
    if (latency) {
        stopLatency(db, textPath, false);
        stopLatency(db, textPath, true);
    }
    QFile::remove(textPath);
    QFile::remove(samePath);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = { 20000, 100000, 300000 };

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_ai"));
    if (!db.isOpen())
        return 1;
    QTemporaryDir dir;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        measure(db, sizes[i], dir.path(), i + 1 == sizes.size());
    return 0;
}
