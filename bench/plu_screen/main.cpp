// Opening the PLU records screen on a data file of N rows (default 100 000): time from the open
// to the first rows shown in the grid, side by side with the bare select of the same rows through
// the same driver (executed and its first 256 rows read). And the export of the N rows through the
// data files screen's command, side by side with COPY TO a file of the same rows.
// Best of three interleaved runs each.

#include "core/tests/DmTestSupport.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ListScreen.h"
#include "products/ui/Unit_frmpluinfo.h"
#include "products/ui/Unit_frmplulist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 File = 20240517080000;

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

void report(const char *what, double ours, double ref)
{
    std::printf("%-34s ours %8.1f ms   reference %8.1f ms   ratio %.2f\n", what, ours, ref,
                ref > 0 ? ours / ref : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    SecretStore::setKeyFile(dir.filePath("secret.key"));
    QSqlDatabase db = testdb::createDatabase("bench_plu_screen");
    writeFile(dir.filePath("config.ini"), dbSection("bench_plu_screen"));
    TDM dm(dir.path());
    if (!dm.DataModuleCreate())
        qFatal("no database");
    DM = &dm;
    run(db,
        QStringLiteral("insert into plulist (filenr, filedesc) values (%1, 'bench')").arg(File));
    run(db,
        QStringLiteral(
                "insert into pluinfo (filenr, plunr, ean, name1, name2, unitprice1, countunit, "
                "printpacketdateflag, printpacketdate, printsellbydate, printusebydate, "
                "specialpricestartdate, specialpriceenddate, changeunitpricetype) "
                "select %1, n, (6900000000000 + n)::text, '新鲜苹果' || n, '产地山东烟台', "
                "12.5 + n % 1000, '袋', 1, now(), now(), now(), now(), now(), n % 12 "
                "from generate_series(1, %2) n")
                .arg(File)
                .arg(rows));
    run(db, QStringLiteral("analyze pluinfo"));

    double open = 1e9, select = 1e9, exportOurs = 1e9, copy = 1e9;
    const QString exportPath = dir.filePath("export.txt");
    const QString copyPath = dir.filePath("copy.txt");
    for (int round = 0; round < 3; ++round) {
        {
            QElapsedTimer t;
            t.start();
            TFrmPluInfo w(dm);
            w.FileNrText = QString::number(File);
            w.show();
            QApplication::processEvents();
            if (w.RS->rowCount() == 0 || w.RS->totalRows() != rows)
                qFatal("the screen shows %d of %d rows", w.RS->totalRows(), rows);
            w.grid->viewport()->repaint();
            open = std::min(open, double(t.nsecsElapsed()) / 1e6);
        }
        {
            QElapsedTimer t;
            t.start();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select * from pluinfo where filenr = ? order by plunr"));
            q.addBindValue(File);
            q.exec();
            for (int i = 0; i < 256 && q.next(); ++i)
                q.record();
            select = std::min(select, double(t.nsecsElapsed()) / 1e6);
        }
        {
            TFrmPluList frame(dm);
            QElapsedTimer t;
            t.start();
            if (!frame.ExportStandardText(exportPath, QString::number(File)))
                qFatal("export failed");
            exportOurs = std::min(exportOurs, double(t.nsecsElapsed()) / 1e6);
        }
        {
            QElapsedTimer t;
            t.start();
            copyOut(db,
                    QStringLiteral("copy (select * from pluinfo where filenr = %1 order by plunr) "
                                   "to stdout")
                            .arg(File),
                    copyPath);
            copy = std::min(copy, double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("PLU records screen, %d rows\n", rows);
    report("open to first rows shown", open, select);
    report("export standard text", exportOurs, copy);
    DM = nullptr;
    return 0;
}
