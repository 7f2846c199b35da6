// The transaction viewer on N generated sale rows (default 1 000 000, a month of them): a
// one-day and a whole-month search until the first rows and the footer show, deleting row
// 100 000 (the last row of a smaller month) and returning to it, beside the bare select of the
// same condition (first 256 rows) plus the same aggregate; and the CSV export of 100 000 rows
// (or of all that are left) and of every row left, beside COPY (select ...) TO STDOUT CSV
// written to a file and synced once, with the export's extra peak memory; interleaved, best of
// three each (goal: export within 1.3x, memory flat). The
// extra-text import of a 10 000-line text beside COPY of the same rows. The server comes from
// PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts one).

#include "bench/support/BenchDb.h"
#include "bench/support/PeakMemory.h"
#include "core/text/Gbk.h"
#include "core/ui/ListScreen.h"
#include "recorddata/data/EtTextImport.h"
#include "recorddata/data/FlowRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include <unistd.h>

using recorddata::data::FlowCondition;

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

double best(int rounds, const std::function<void()> &work)
{
    double b = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        b = std::min(b, double(t.nsecsElapsed()) / 1e9);
    }
    return b;
}

void row(const char *what, double ours, double reference, const char *refName)
{
    std::printf("%-40s ours %8.3f s   %-24s %8.3f s   ratio %.2f\n", what, ours, refName, reference,
                ours / reference);
}

// The bare select of a condition, first 256 rows, and the aggregate.
void bareSelect(QSqlDatabase &db, const FlowCondition &c)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(recorddata::data::flowSelect() + QStringLiteral(" where ")
              + recorddata::data::flowWhere(c) + QStringLiteral(" order by ")
              + recorddata::data::flowOrder());
    const QVariantHash v = recorddata::data::flowValues(c);
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        q.bindValue(it.key(), it.value());
    q.exec();
    for (int i = 0; i < 256 && q.next(); ++i)
        ;
    recorddata::data::flowTotals(db, c);
}

// What the viewer does for a search: the grid's first rows, the footer's aggregate.
void viewerSearch(QSqlDatabase &db, grid::ListScreen &list, const FlowCondition &c)
{
    list.setQuery(recorddata::data::flowSelect() + QStringLiteral(" where ")
                          + recorddata::data::flowWhere(c),
                  recorddata::data::flowValues(c), recorddata::data::flowOrder());
    list.reloadToRow(0);
    recorddata::data::flowTotals(db, c);
}

// COPY CSV into a file, written out and synced once, as the export writes its file.
double copyCsv(QSqlDatabase &db, const QString &where, const QString &path, qint64 *bytes)
{
    PGconn *pg = pgOf(db);
    QElapsedTimer t;
    t.start();
    std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray sql = "copy (select tradetime, flownr, plunr, ean_nr, pluname, oldprice, "
                           "currentprice, weight, count, totalprice, totalprice2, byweight, "
                           "pricetypedesc, operatorno, scalenr, tradetypedesc, "
                           "weightorcounttypedesc, papertype from scaleflowinfo where "
            + where.toUtf8() + " order by scalenr, flownr, id) to stdout csv";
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

} // namespace

int main(int argc, char **argv)
{
    bool sized = true;
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&sized) : 1000000;
    if (argc > 2 || !sized || rows < 1) {
        std::fprintf(stderr,
                     "bench_flow_viewer: the number of rows must be one whole number of at "
                     "least 1, not '%s'\nusage: bench_flow_viewer [rows] (default 1000000)\n",
                     argv[1]);
        return 2;
    }
    QApplication app(argc, argv);

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_flow"));
    if (!db.isOpen())
        return 1;

    // A month of sales: rows spread evenly over May 2024, 32 scales, every tenth a subtotal.
    run(db, QStringLiteral("truncate scaleflowinfo"));
    if (!run(db,
             QStringLiteral("insert into scaleflowinfo (flownr, scalenr, tradetime, plunr, ean_nr, "
                            "pluname, oldprice, currentprice, weight, count, totalprice, "
                            "totalprice2, byweight, pricetypedesc, operatorno, tradetype, "
                            "tradetypedesc, weightorcounttypedesc, papertype, delflag, inserttime) "
                            "select 'F' || lpad(i::text, 8, '0'), 1 + i %% 32, "
                            "timestamp '2024-05-01' + (i::double precision / %1) * interval '31 "
                            "days', i %% 5000, '69' || i, '新鲜苹果' || i, 12.5, 11.8, 0.512, 0, "
                            "6.04, 0, 0, '正常', 1 + i %% 9, case when i %% 10 = 0 then 5 else 0 "
                            "end, '明细', '计重', i %% 2, 0, now() from generate_series(1, %1) i")
                     .arg(rows)
                     .replace(QLatin1String("%%"), QLatin1String("%"))))
        return 1;
    run(db, QStringLiteral("vacuum analyze scaleflowinfo"));
    std::printf("%d sale rows\n", rows);

    QTableView view;
    grid::ListScreen list(&view, db);
    list.setColumns({ { QStringLiteral("tradetime"), QStringLiteral("交易时间") },
                      { QStringLiteral("flownr"), QStringLiteral("流水号") },
                      { QStringLiteral("pluname"), QStringLiteral("品名") } });

    FlowCondition day{ QDateTime({ 2024, 5, 15 }, { 0, 0, 0 }),
                       QDateTime({ 2024, 5, 15 }, { 23, 59, 59 }) };
    FlowCondition month{ QDateTime({ 2024, 5, 1 }, { 0, 0, 0 }),
                         QDateTime({ 2024, 5, 31 }, { 23, 59, 59 }) };
    row("one-day search (first rows and footer)", best(3, [&] { viewerSearch(db, list, day); }),
        best(3, [&] { bareSelect(db, day); }), "bare select 256 + sum");
    row("whole-month search", best(3, [&] { viewerSearch(db, list, month); }),
        best(3, [&] { bareSelect(db, month); }), "bare select 256 + sum");
    // Delete row 100 000 of the month (or its last row) and come back to its place.
    viewerSearch(db, list, month);
    const int deleteRow = std::min(list.rowCount(), 100000);
    if (deleteRow > 0) {
        bool deleted = false;
        const double del = best(1, [&] {
            list.selectRow(deleteRow - 1);
            deleted = recorddata::data::markFlowDeleted(db, list.currentKey().toInt());
            list.reloadToRow(deleteRow - 1);
            recorddata::data::flowTotals(db, month);
        });
        if (!deleted) {
            std::fprintf(stderr, "the delete of row %d failed\n", deleteRow);
            return 1;
        }
        row(QStringLiteral("delete row %1 and return").arg(deleteRow).toUtf8().constData(), del,
            best(3, [&] { bareSelect(db, month); }), "bare select 256 + sum");
    } else {
        std::printf("delete: no rows in the month\n");
    }

    // Export of 100 000 rows (or of all that are left): the first rows of the month in the
    // viewer's order; then of every row left when there are more.
    QSqlQuery q(db);
    q.exec(QStringLiteral("select count(*) from scaleflowinfo where delflag = 0"));
    q.next();
    const int left = q.value(0).toInt();
    QTemporaryDir dir;
    QList<int> sizes;
    if (left > 0)
        sizes << std::min(left, 100000);
    if (left > 100000)
        sizes << left;
    for (const int exported : sizes) {
        q.prepare(QStringLiteral("select tradetime from scaleflowinfo where delflag = 0 order by "
                                 "tradetime offset ? limit 1"));
        q.addBindValue(exported - 1);
        q.exec();
        q.next();
        FlowCondition first{ month.from, q.value(0).toDateTime() };
        qint64 copyBytes = 0;
        const QString where =
                QStringLiteral("delflag = 0 and tradetime between '%1' and '%2'")
                        .arg(first.from.toString(Qt::ISODate), first.to.toString(Qt::ISODate));
        double ours = 1e9, copy = 1e9;
        long extraPeakKb = 0;
        for (int round = 0; round < rounds(); ++round) {
            benchmem::resetPeak();
            const long before = benchmem::residentKb();
            QElapsedTimer t;
            t.start();
            QString error;
            if (!recorddata::data::ExportFlowCsv(db, first, dir.filePath("flow.csv"), &error))
                qFatal("export failed: %s", qPrintable(error));
            ours = std::min(ours, double(t.nsecsElapsed()) / 1e9);
            extraPeakKb = std::max(extraPeakKb, benchmem::peakKb() - before);
            copy = std::min(copy, copyCsv(db, where, dir.filePath("copy.csv"), &copyBytes));
        }
        row(QStringLiteral("export of %1 rows (CSV, GBK)").arg(exported).toUtf8().constData(), ours,
            copy, "COPY CSV to a file + fsync");
        std::printf("  export's extra peak memory %.1f MB (goal: flat in the rows)\n",
                    double(extraPeakKb) / 1024);
    }
    if (sizes.isEmpty())
        std::printf("export: no rows left after the delete\n");

    // Extra texts: a 10 000-line text into an empty file, beside COPY of the same rows.
    const int etLines = 10000;
    QByteArray text, copyRows;
    for (int i = 1; i <= etLines; ++i) {
        const QByteArray t1 = "产地山东[<2C>]一级" + QByteArray::number(i);
        text += QByteArray::number(i) + ',' + t1 + "[<pr>]保质期12个月[<br>]冷藏\r\n";
        copyRows += "7\t" + QByteArray::number(i) + "\t产地山东,一级" + QByteArray::number(i)
                + "\t保质期12个月\\r\\n冷藏\t\t\t\t\t\t\n";
    }
    {
        QFile f(dir.filePath("et.txt"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const std::string gbk =
                text::utf8ToGbk(std::string_view(text.constData(), std::size_t(text.size())));
        f.write(gbk.data(), qint64(gbk.size()));
    }
    double ours = 1e9, copy = 1e9;
    for (int round = 0; round < 3; ++round) {
        run(db, QStringLiteral("truncate extracttext"));
        QElapsedTimer t;
        t.start();
        recorddata::data::EtImportOptions o;
        o.clearFirst = true;
        const auto r = recorddata::data::ImportEtText(db, dir.filePath("et.txt"), 7, o);
        ours = std::min(ours, double(t.nsecsElapsed()) / 1e9);
        if (!r.ok || r.stored != etLines) {
            std::fprintf(stderr, "extra-text import failed: %d stored %s\n", r.stored,
                         qPrintable(r.errLines.value(0)));
            return 1;
        }
        run(db, QStringLiteral("truncate extracttext"));
        copy = std::min(copy,
                        benchdb::copyIn(db,
                                        "copy extracttext (filenr, etnr, ettext1, ettext2, "
                                        "ettext3, ettext4, ettext5, ettext6, ettext7, ettext8) "
                                        "from stdin",
                                        copyRows));
    }
    row("extra-text import, 10 000 lines", ours, copy, "COPY FROM STDIN");
    return 0;
}
