// Standard PLU text import of N lines (default 100 000) into an empty data file, side by side with
// PostgreSQL COPY of the same rows into the same table, and the memory the import takes beyond
// what the process held before it; and the export of those N rows side by side with COPY TO
// STDOUT of them written to a file and synced once (as the export syncs its file). Best of three
// interleaved runs each. Goals: import within 1.2x of COPY, export within 1.0x, the import's
// extra peak memory under 64 MB at any size.
// The server comes from PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts a throwaway one).

#include "bench/support/BenchDb.h"
#include "bench/support/PeakMemory.h"
#include "core/text/Gbk.h"
#include "products/data/PluTextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace exchange;

using benchdb::pgOf;
using benchdb::run;

namespace {

// Interleaved rounds of each figure, best taken: three, or ROUNDS from the environment (more on
// a loaded machine).
int rounds()
{
    const int n = qEnvironmentVariableIntValue("ROUNDS");
    return n > 0 ? n : 3;
}

QByteArray columns()
{
    QByteArray s;
    for (int c = 0; c < ColumnCount; ++c)
        s += (c ? ", " : "") + QByteArray(ColumnNames[std::size_t(c)]);
    return s;
}

PluRecord sample(int pluNr)
{
    PluRecord r = PluRecord::newRecord(QDate(2024, 5, 17));
    r.PluNr = pluNr;
    r.EAN = QString::number(6900000000000LL + pluNr);
    r.Name1 = QStringLiteral("新鲜苹果%1").arg(pluNr);
    r.Name2 = QStringLiteral("产地山东烟台,一级");
    r.UnitPrice1 = 12.5 + pluNr % 1000;
    r.UnitPrice2 = 0.01;
    r.SpecialPrice = 9.99;
    r.DepartmentNr = pluNr % 100;
    r.LabelNr1 = 1;
    r.BarcodeNr = 3;
    r.CountUnit = QStringLiteral("袋");
    r.ChangeUnitPriceType = pluNr % 4;
    return r;
}

// COPY TO STDOUT into a file, written out and synced once, as an export has to write one.
double copyOut(QSqlDatabase &db, qint64 fileNr, const QString &path, qint64 *bytes)
{
    PGconn *pg = pgOf(db);
    QElapsedTimer t;
    t.start();
    std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray sql = "copy (select " + columns() + " from pluinfo where filenr = "
            + QByteArray::number(fileNr) + " order by plunr) to stdout";
    PGresult *res = PQexec(pg, sql.constData());
    if (PQresultStatus(res) != PGRES_COPY_OUT)
        qFatal("COPY: %s", PQresultErrorMessage(res));
    PQclear(res);
    char *buf = nullptr;
    int n;
    *bytes = 0;
    while ((n = PQgetCopyData(pg, &buf, 0)) > 0) {
        *bytes += n;
        std::fwrite(buf, 1, std::size_t(n), out);
        PQfreemem(buf);
    }
    while ((res = PQgetResult(pg)))
        PQclear(res);
    std::fflush(out);
    ::fsync(fileno(out));
    std::fclose(out);
    return double(t.nsecsElapsed()) / 1e9;
}

void row(const char *what, double ours, double reference, const char *refName, double goal)
{
    std::printf("%-34s ours %8.3f s   %-22s %8.3f s   ratio %.2f (goal <= %.2f)\n", what, ours,
                refName, reference, ours / reference, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_plu"));
    if (!db.isOpen())
        return 1;

    QTemporaryDir dir;
    const QString textPath = dir.filePath(QStringLiteral("bench.plu"));
    QByteArray copyRows;
    {
        QFile f(textPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QString text;
        for (int i = 1; i <= lines; ++i) {
            const PluRecord r = sample(i);
            text += formatStandardLine(r) + QLatin1String("\r\n");
            // The same row as the import stores it, in COPY's text form.
            PluRecord parsed;
            (void)parseStandardLine(formatStandardLine(r), parsed, QDate(2024, 5, 17));
            for (int c = 0; c < ColumnCount; ++c) {
                const QVariant v = c == ColFileNr ? QVariant(qint64(1)) : parsed.columnValue(c);
                copyRows += (c ? "\t" : "");
                copyRows += v.isNull() ? QByteArray("\\N")
                        : v.typeId() == QMetaType::Double
                        ? QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest)
                        : v.toString().toUtf8(); // the sample texts hold no tab, break or backslash
            }
            copyRows += '\n';
        }
        const std::string bytes = text::utf8ToGbk(text.toStdString());
        f.write(bytes.data(), qint64(bytes.size()));
    }
    std::printf("%d lines, %lld bytes of standard PLU text\n", lines,
                qlonglong(QFileInfo(textPath).size()));

    double bestOurs = 1e9, bestCopy = 1e9, bestExport = 1e9, bestCopyOut = 1e9;
    qint64 copyOutBytes = 0;
    long extraPeakKb = 0;
    for (int round = 0; round < rounds(); ++round) {
        run(db, QStringLiteral("truncate pluinfo"));
        run(db, QStringLiteral("vacuum analyze pluinfo"));
        benchmem::resetPeak();
        const long before = benchmem::residentKb();
        QElapsedTimer t;
        t.start();
        const PluImportResult res = ImportStandardText(db, textPath, 2, {});
        const double ours = double(t.nsecsElapsed()) / 1e9;
        extraPeakKb = std::max(extraPeakKb, benchmem::peakKb() - before);
        if (!res.ok || res.stored != lines) {
            std::fprintf(stderr, "import failed: %s %s\n", qPrintable(res.error),
                         qPrintable(res.memLog.value(0)));
            return 1;
        }
        bestOurs = std::min(bestOurs, ours);

        run(db, QStringLiteral("delete from pluinfo where filenr = 1"));
        run(db, QStringLiteral("vacuum analyze pluinfo"));
        bestCopy = std::min(
                bestCopy,
                benchdb::copyIn(db, "copy pluinfo (" + columns() + ") from stdin", copyRows));

        t.start();
        if (!ExportStandardText(db, dir.filePath(QStringLiteral("export.plu")), 2))
            return 1;
        bestExport = std::min(bestExport, double(t.nsecsElapsed()) / 1e9);
        bestCopyOut =
                std::min(bestCopyOut,
                         copyOut(db, 2, dir.filePath(QStringLiteral("copy.out")), &copyOutBytes));
    }
    row("import into an empty data file", bestOurs, bestCopy, "COPY FROM STDIN", 1.2);
    std::printf("import's extra peak memory %.1f MB (goal < 64 MB)\n", double(extraPeakKb) / 1024);
    row("export of the data file", bestExport, bestCopyOut, "COPY TO a file + fsync", 1.0);
    return 0;
}
