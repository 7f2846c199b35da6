// Preset-key text import of N lines (default 16 000 and 400 000) into a two-layer file, the
// lines going round the 154 places of the largest keyboard again and again: once clearing the
// file's keys first, once merged over them. Side by side with PostgreSQL COPY of the rows the
// lines stand for (one row a line) and of the rows the import ends with (one a place), each in
// one transaction. Also the longest time between two questions to stop. Best of three
// interleaved runs. The server comes from PGHOST, PGPORT, PGUSER, PGDATABASE (run.sh starts a
// throwaway one).

#include "bench/support/BenchDb.h"
#include "layouts/data/PresetKeyText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace layouts::data;

namespace {

constexpr qint64 FileNr = 20260101000001LL;
constexpr int Places = 2 * TextRows * TextCols;

KeyLine lineKey(int i)
{
    const int place = i % Places;
    KeyLine k;
    k.layer = 1 + place / (TextRows * TextCols);
    k.row = 1 + place / TextCols % TextRows;
    k.col = 1 + place % TextCols;
    k.keyType = i % 3 == 0 ? 3 : 0;
    k.value = QString::number(1000 + i);
    k.desc = k.keyType == 3 ? QStringLiteral("皮重") : QStringLiteral("新鲜苹果%1").arg(i);
    return k;
}

// A key as a row of presetkeyinfo in COPY's text form.
QByteArray copyRow(const KeyLine &k)
{
    const KeyDefaults d = DefaultsFor(k.keyType);
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\t%11\n")
            .arg(FileNr)
            .arg(k.layer)
            .arg(k.row)
            .arg(k.col)
            .arg(k.keyType)
            .arg(k.value, k.desc)
            .arg(d.showType)
            .arg(d.prefix, d.suffix)
            .arg(d.fontSize)
            .toUtf8();
}

const QByteArray CopySql = "copy presetkeyinfo (presetkeyfilenr, layer, row, col, keytype,"
                           " keyvalue, keydesc, showtype, prefixdesc, suffixdesc, fontsize)"
                           " from stdin";

// The file's keys as they were before each run: one at every place.
void oldKeys(QSqlDatabase &db, const QByteArray &rows)
{
    benchdb::run(db, QStringLiteral("delete from presetkeyinfo"));
    benchdb::run(db, QStringLiteral("vacuum analyze presetkeyinfo"));
    benchdb::copyIn(db, CopySql, rows);
}

double timedImport(QSqlDatabase &db, const QString &path, int lines, DecodeMode mode, bool clear,
                   double *longestGap)
{
    QElapsedTimer t;
    qint64 lastAsked = 0;
    qint64 gap = 0;
    t.start();
    const DecodeResult r =
            DecodePresetKeyFile(db, path, mode, FileNr, 2, clear, TextOrigin::Imported, [&] {
                const qint64 now = t.nsecsElapsed();
                gap = std::max(gap, now - lastAsked);
                lastAsked = now;
                return false;
            });
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (!r.ok || r.stored != lines)
        qFatal("import failed: %d stored, %s", r.stored, qPrintable(r.errors.join(u'\n')));
    *longestGap = std::max(*longestGap, double(gap) / 1e6);
    return s;
}

void row(const char *what, double ours, double reference, const char *refName, int lines)
{
    std::printf("  %-28s ours %8.3f s (%8.0f lines/s)   %-22s %8.3f s   ratio %6.2f\n", what, ours,
                lines / ours, refName, reference, ours / reference);
}

void measure(QSqlDatabase &db, const QString &dir, int lines)
{
    const QString path = dir + QStringLiteral("/bench%1.pky").arg(lines);
    QByteArray lineRows;
    QByteArray placeRows;
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i) {
            const KeyLine k = lineKey(i);
            text += FormatKeyLine(k);
            lineRows += copyRow(k);
            if (i >= lines - Places)
                placeRows += copyRow(k);
        }
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    QByteArray before;
    for (int i = 0; i < Places; ++i) {
        KeyLine k = lineKey(i);
        k.value = QStringLiteral("7");
        before += copyRow(k);
    }
    std::printf("%d lines, %lld bytes of preset-key text, %d places\n", lines,
                qlonglong(QFileInfo(path).size()), Places);

    double clearBest = 1e9, mergeBest = 1e9, linesCopy = 1e9, placesCopy = 1e9, gap = 0;
    for (int round = 0; round < 3; ++round) {
        oldKeys(db, before);
        clearBest = std::min(clearBest,
                             timedImport(db, path, lines, DecodeMode::InsertOnly, true, &gap));
        oldKeys(db, before);
        mergeBest =
                std::min(mergeBest, timedImport(db, path, lines, DecodeMode::Merge, false, &gap));
        benchdb::run(db, QStringLiteral("delete from presetkeyinfo"));
        benchdb::run(db, QStringLiteral("vacuum analyze presetkeyinfo"));
        linesCopy = std::min(linesCopy, benchdb::copyIn(db, CopySql, lineRows));
        benchdb::run(db, QStringLiteral("delete from presetkeyinfo"));
        benchdb::run(db, QStringLiteral("vacuum analyze presetkeyinfo"));
        placesCopy = std::min(placesCopy, benchdb::copyIn(db, CopySql, placeRows));
    }
    row("clear first, then import", clearBest, linesCopy, "COPY, a row a line", lines);
    row("merged over the keys", mergeBest, linesCopy, "COPY, a row a line", lines);
    row("clear first, then import", clearBest, placesCopy, "COPY, a row a place", lines);
    std::printf("  longest time between two questions to stop: %.1f ms\n", gap);

    // The same text with one more line whose value the column cannot hold: the database refuses
    // the keys' statement and the lines are stored one by one, each under its own savepoint.
    if (lines > 100000)
        return;
    const QString refusedPath = dir + QStringLiteral("/refused%1.pky").arg(lines);
    QFile::copy(path, refusedPath);
    {
        QFile out(refusedPath);
        if (!out.open(QIODevice::Append)
            || out.write("0,1,1,0," + QByteArray(41, '9') + ",x\r\n") < 0)
            qFatal("cannot write %s", qPrintable(refusedPath));
    }
    oldKeys(db, before);
    QElapsedTimer t;
    t.start();
    const DecodeResult r = DecodePresetKeyFile(db, refusedPath, DecodeMode::InsertOnly, FileNr, 2,
                                               true, TextOrigin::Imported);
    const double refused = double(t.nsecsElapsed()) / 1e9;
    if (r.stored != lines || r.failed != 1)
        qFatal("import with a refused line: %d stored, %d failed", r.stored, r.failed);
    row("one line refused", refused, clearBest, "none refused", lines);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = { 16000, 400000 };

    QSqlDatabase db = benchdb::open(QStringLiteral("bench_pky"));
    if (!db.isOpen())
        return 1;
    QTemporaryDir dir;
    for (const int lines : sizes)
        measure(db, dir.path(), lines);
    return 0;
}
