// Recognition text import of N lines (default 20 000) into an empty recognition data file, and
// again over the same file (every line then updates its record), side by side with PostgreSQL
// COPY of the same rows into the same table in one transaction; and N lines that all carry one
// PLU number (each updating the record the first one stored, as a garbled file does), side by
// side with the N distinct lines. Best of three interleaved runs.
// The server comes from PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts a throwaway one).

#include "bench/support/BenchDb.h"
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

#include <cstdio>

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

double timedImport(QSqlDatabase &db, const QString &path, int lines, bool clearFirst)
{
    ImportOptions o;
    o.clearFirst = clearFirst;
    QElapsedTimer t;
    t.start();
    const ImportResult res = ImportRecognitionText(db, path, 2, o);
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (!res.ok || res.stored != lines)
        qFatal("import failed: %s %s", qPrintable(res.error), qPrintable(res.status));
    return s;
}

void row(const char *what, double ours, double reference, const char *refName, int lines)
{
    std::printf("%-34s ours %7.3f s (%7.0f lines/s)   %-16s %7.3f s   ratio %.2f\n", what, ours,
                lines / ours, refName, reference, ours / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_ai"));
    if (!db.isOpen())
        return 1;

    QTemporaryDir dir;
    const QString textPath = dir.filePath(QStringLiteral("bench.ai"));
    QByteArray copyRows;
    {
        QList<RecognitionRecord> records;
        for (int i = 1; i <= lines; ++i) {
            const RecognitionRecord r = sample(i);
            records << r;
            // The same row as the import stores it, in COPY's text form.
            const RecognitionRecord p = parseLine(formatLine(r));
            QStringList f{ QStringLiteral("1"),
                           QString::number(p.pluNr),
                           p.name1,
                           QString::number(p.unitPrice, 'f', 2),
                           QString::number(p.pluType),
                           p.kvGroup,
                           p.category };
            for (const RecognitionSlot &s : p.entries)
                f << QString::number(s.priority) << QString::number(s.key) << s.keyName
                  << QString::number(s.frequency);
            copyRows += f.join(u'\t').toUtf8() + '\n';
        }
        QFile out(textPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(exportText(records)) < 0)
            return 1;
    }
    // Every line with one PLU number.
    const QString samePath = dir.filePath(QStringLiteral("same.ai"));
    {
        QList<RecognitionRecord> records;
        for (int i = 1; i <= lines; ++i) {
            RecognitionRecord r = sample(i);
            r.pluNr = 7;
            records << r;
        }
        QFile out(samePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(exportText(records)) < 0)
            return 1;
    }
    std::printf("%d lines, %lld bytes of recognition text\n", lines,
                qlonglong(QFileInfo(textPath).size()));

    double bestEmpty = 1e9, bestOver = 1e9, bestCopy = 1e9, bestSame = 1e9;
    for (int round = 0; round < 3; ++round) {
        run(db, QStringLiteral("truncate aipluinfo"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        bestSame = std::min(bestSame, timedImport(db, samePath, lines, false));

        run(db, QStringLiteral("truncate aipluinfo"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        bestEmpty = std::min(bestEmpty, timedImport(db, textPath, lines, false));
        bestOver = std::min(bestOver, timedImport(db, textPath, lines, false));

        run(db, QStringLiteral("delete from aipluinfo where filenr = 1"));
        run(db, QStringLiteral("vacuum analyze aipluinfo"));
        const QByteArray copySql = "copy aipluinfo (filenr, "
                + recordColumns().join(QStringLiteral(", ")).toLatin1() + ") from stdin";
        bestCopy = std::min(bestCopy, benchdb::copyIn(db, copySql, copyRows));
    }
    row("import into an empty file", bestEmpty, bestCopy, "COPY FROM STDIN", lines);
    row("import over it (updates)", bestOver, bestCopy, "COPY FROM STDIN", lines);
    row("one PLU number on every line", bestSame, bestEmpty, "distinct numbers", lines);
    return 0;
}
