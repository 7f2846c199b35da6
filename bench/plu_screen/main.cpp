// The PLU records screen on a data file of N rows, for each N given (default 100 000; e.g.
// `bench_plu_screen 100000 1000000`):
// - first rows shown: from creating the window to its grid painted with the first rows,
//   side by side with the bare select of the first page through the same driver (the screen's
//   select, order and page size; executed and its rows read). Goal: under 100 ms.
// - footer counted: from the first paint to the status text "选中0/N" (the count of the file).
// - scrolling to the end: Ctrl+End in the grid until the last row is current and painted.
//   Goal: under 1 s.
// - the export of the N rows through the data files screen's command, side by side with COPY
//   TO a file of the same rows.
// The rows are vacuumed and analysed after the insert, as autovacuum leaves a table after a bulk
// insert. Best of three interleaved runs each.

#include "core/tests/DmTestSupport.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ListScreen.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmplulist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 FirstFile = 20240517080000;

void run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// COPY TO STDOUT of the rows, written to a file on the client side.
void copyOut(QSqlDatabase db, const QString &sql, const QString &path)
{
    PGconn *pg = *static_cast<PGconn *const *>(db.driver()->handle().constData());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    PGresult *res = PQexec(pg, sql.toUtf8().constData());
    if (PQresultStatus(res) != PGRES_COPY_OUT)
        qFatal("COPY: %s", PQresultErrorMessage(res));
    PQclear(res);
    char *line = nullptr;
    int n = 0;
    while ((n = PQgetCopyData(pg, &line, 0)) > 0) {
        out.write(line, n);
        PQfreemem(line);
    }
    PQclear(PQgetResult(pg));
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, double ours, double ref, const char *goal)
{
    std::printf("%-30s ours %8.1f ms   reference %8.1f ms   ratio %6.2f   goal: %s\n", what, ours,
                ref, ref > 0 ? ours / ref : 0.0, goal);
}

void fill(QSqlDatabase db, qint64 file, int rows)
{
    run(db,
        QStringLiteral("insert into plulist (filenr, filedesc) values (%1, 'bench')").arg(file));
    run(db,
        QStringLiteral(
                "insert into pluinfo (filenr, plunr, ean, name1, name2, unitprice1, countunit, "
                "printpacketdateflag, printpacketdate, printsellbydate, printusebydate, "
                "specialpricestartdate, specialpriceenddate, changeunitpricetype) "
                "select %1, n, (6900000000000 + n)::text, '新鲜苹果' || n, '产地山东烟台', "
                "12.5 + n % 1000, '袋', 1, now(), now(), now(), now(), now(), n % 12 "
                "from generate_series(1, %2) n")
                .arg(file)
                .arg(rows));
}

void measure(TDM &dm, QSqlDatabase db, qint64 file, int rows, const QString &dir)
{
    const QString fileText = QString::number(file);
    double open = 1e9, select = 1e9, counted = 1e9, end = 1e9, exportOurs = 1e9, copy = 1e9;
    const QString exportPath = dir + QStringLiteral("/export.txt");
    const QString copyPath = dir + QStringLiteral("/copy.txt");
    for (int round = 0; round < 3; ++round) {
        {
            QElapsedTimer t;
            t.start();
            TFrmPluInfo w(dm);
            w.FileNrText = fileText;
            w.show();
            // The first paint of the grid, before any other event runs.
            w.grid->viewport()->repaint();
            if (w.RS->rowCount() == 0)
                qFatal("the screen shows no rows");
            open = std::min(open, msSince(t));

            QElapsedTimer c;
            c.start();
            const QString footer = QStringLiteral("选中0/%1").arg(rows);
            while (w.StatusPanel->text() != footer) {
                QApplication::processEvents();
                if (c.elapsed() > 60000)
                    qFatal("the footer shows \"%s\"", qPrintable(w.StatusPanel->text()));
            }
            counted = std::min(counted, msSince(c));

            w.grid->setCurrentIndex(w.RS->index(0, 0)); // the user's click on the first row
            QElapsedTimer e;
            e.start();
            QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
            w.grid->viewport()->repaint();
            if (w.grid->currentIndex().row() != rows - 1
                || w.RS->fieldValue(rows - 1, QStringLiteral("plunr")).toInt() != rows)
                qFatal("Ctrl+End reached row %d of %d", w.grid->currentIndex().row(), rows);
            end = std::min(end, msSince(e));
        }
        {
            QElapsedTimer t;
            t.start();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select * from pluinfo where filenr = ? order by plunr, id "
                                     "limit %1")
                              .arg(TFrmPluInfo::PageRows));
            q.addBindValue(file);
            q.exec();
            while (q.next())
                q.record();
            select = std::min(select, msSince(t));
        }
        {
            TFrmPluList frame(dm);
            QElapsedTimer t;
            t.start();
            if (!frame.ExportStandardText(exportPath, fileText))
                qFatal("export failed");
            exportOurs = std::min(exportOurs, msSince(t));
        }
        {
            QElapsedTimer t;
            t.start();
            copyOut(db,
                    QStringLiteral("copy (select * from pluinfo where filenr = %1 order by plunr) "
                                   "to stdout")
                            .arg(file),
                    copyPath);
            copy = std::min(copy, msSince(t));
        }
    }
    std::printf("PLU records screen, %d rows (pages of %d)\n", rows, TFrmPluInfo::PageRows);
    report("open to first rows shown", open, select, "under 100 ms");
    std::printf("%-30s %8.1f ms after the first rows\n", "footer counted", counted);
    std::printf("%-30s %8.1f ms                                         goal: under 1 s\n",
                "scrolling to the end", end);
    report("export standard text", exportOurs, copy, "within 2x");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::max(1, atoi(argv[i]));
    if (sizes.isEmpty())
        sizes << 100000;
    QTemporaryDir dir;
    SecretStore::setKeyFile(dir.filePath("secret.key"));
    QSqlDatabase db = testdb::createDatabase("bench_plu_screen");
    writeFile(dir.filePath("config.ini"), dbSection("bench_plu_screen"));
    TDM dm(dir.path());
    if (!dm.DataModuleCreate())
        qFatal("no database");
    DM = &dm;
    for (int i = 0; i < sizes.size(); ++i)
        fill(db, FirstFile + i, sizes[i]);
    run(db, QStringLiteral("vacuum analyze pluinfo"));
    for (int i = 0; i < sizes.size(); ++i)
        measure(dm, db, FirstFile + i, sizes[i], dir.path());
    DM = nullptr;
    return 0;
}
