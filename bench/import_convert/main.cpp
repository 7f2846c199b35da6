// Converts a generated 100 000-line delimited product file with an import solution and prints
// the time beside a plain buffered read-and-write of the same source (the floor any converter
// pays for touching the bytes), and the ratio. Converts generated .xlsx sheets of 16 384 and
// 65 536 rows beside one streaming pass over the same sheet with the same libraries (QuaZip
// unzipping into QXmlStreamReader, every element's text read), interleaved, best of three, with
// the conversion's extra peak memory (goal: within 1.5x, memory flat in the row count).
// With a server (PGHOST, PGPORT, PGUSER, PGDATABASE; run.sh starts a throwaway one) it then
// converts and imports each source into an empty data file (ConvertBySchemeFile, then
// ImportStandardText), beside PostgreSQL COPY FROM STDIN of the resulting rows into pluinfo in one
// transaction; best of three interleaved runs.

#include "bench/support/BenchDb.h"
#include "bench/support/PeakMemory.h"
#include "core/base/PgCopy.h"
#include "core/text/Gbk.h"
#include "products/convert/ConvertByScheme.h"
#include "products/data/PluTextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <libpq-fe.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace imports::solution;

namespace {

// Interleaved rounds of each figure, best taken: three, or ROUNDS from the environment (more on
// a loaded machine).
int rounds()
{
    const int n = qEnvironmentVariableIntValue("ROUNDS");
    return n > 0 ? n : 3;
}

// One streaming pass over the sheet of a workbook: unzipped as it is parsed, the text of every
// value and inline string read; the milliseconds it took.
double streamingPassMs(const QString &xlsx, qint64 *texts)
{
    QElapsedTimer t;
    t.start();
    QuaZip zip(xlsx);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile("xl/worksheets/sheet1.xml"))
        qFatal("cannot open %s", qPrintable(xlsx));
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the sheet of %s", qPrintable(xlsx));
    QXmlStreamReader xml(&f);
    *texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && (xml.name() == u"v" || xml.name() == u"t"))
            *texts += xml.readElementText().size();
    }
    if (xml.hasError())
        qFatal("damaged sheet: %s", qPrintable(xml.errorString()));
    return double(t.nsecsElapsed()) / 1e6;
}

// A generated sheet of `rows` rows: a number, an inline string and a fraction a row.
void writeSheet(const QString &xlsx, int rows)
{
    QByteArray data;
    for (int i = 1; i <= rows; ++i) {
        data += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i)
                + "\"><v>" + QByteArray::number(i) + "</v></c><c r=\"B" + QByteArray::number(i)
                + "\" t=\"inlineStr\"><is><t>Item " + QByteArray::number(i)
                + "</t></is></c><c r=\"C" + QByteArray::number(i) + "\"><v>3.25</v></c></row>";
    }
    QuaZip zip(xlsx);
    zip.open(QuaZip::mdCreate);
    auto add = [&](const char *name, const QByteArray &bytes) {
        QuaZipFile f(&zip);
        f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        f.write(bytes);
        f.close();
    };
    add("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
    add("xl/workbook.xml",
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships\"><sheets><sheet name=\"s\" sheetId=\"1\" "
        "r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"ws\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    add("xl/worksheets/sheet1.xml",
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData>"
                + data + "</sheetData></worksheet>");
    zip.close();
}

double plainCopyMs(const QString &from, const QString &to)
{
    QElapsedTimer t;
    t.start();
    QFile in(from), out(to);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    LineReader reader(in);
    std::string line, buf;
    while (reader.next(line)) {
        buf += line;
        if (buf.size() > (1 << 16)) {
            out.write(buf.data(), qint64(buf.size()));
            buf.clear();
        }
    }
    out.write(buf.data(), qint64(buf.size()));
    return double(t.nsecsElapsed()) / 1e6;
}

ImportSolutionFile solution(int format)
{
    ImportSolutionFile s;
    s.setKind(240);
    s.setFileFormat(format);
    s.setStartRow(1);
    s.setSeparator(",");
    for (int f = 0; f < FieldCount; ++f)
        s.setColumn(Field(f), -1);
    s.setColumn(plunr, 0);
    s.setColumn(name1, 1);
    s.setColumn(unitprice1, 2);
    s.setColumn(plutype, 3);
    s.setColumn(et1, 4);
    s.setCountWords(Block::Column, text::utf8ToGbk("1,PCS,个,只"));
    return s;
}

void report(const char *what, double ours, double reference)
{
    std::printf("%-40s ours %9.1f ms   plain copy %9.1f ms   ratio %.2f\n", what, ours, reference,
                ours / reference);
}

// ---- import beside COPY ----

QByteArray columnList()
{
    QByteArray s;
    for (int c = 0; c < exchange::ColumnCount; ++c)
        s += (c ? ", " : "") + QByteArray(exchange::ColumnNames[std::size_t(c)]);
    return s;
}

// The rows the import stores from a converted PLU text, in COPY's text form (data file `fileNr`).
QByteArray copyRowsOf(const QString &pluText, qint64 fileNr, const QDate &today)
{
    QFile f(pluText);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(pluText));
    QByteArray rows;
    LineReader reader(f);
    std::string raw;
    while (reader.next(raw)) {
        PluRecord r;
        if (exchange::parseStandardLine(fromGbk(stripLineEnd(raw)), r, today))
            qFatal("a converted line does not read back");
        for (int c = 0; c < exchange::ColumnCount; ++c) {
            const QVariant v = c == exchange::ColFileNr ? QVariant(fileNr) : r.columnValue(c);
            if (c)
                rows += '\t';
            if (v.isNull())
                rows += "\\N";
            else if (v.typeId() == QMetaType::Double)
                rows += QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            else
                pgcopy::appendText(rows, v.toString());
        }
        rows += '\n';
    }
    return rows;
}

// Milliseconds of one COPY of the rows into pluinfo.
double copyIn(QSqlDatabase &db, const QByteArray &rows)
{
    return benchdb::copyIn(db, "copy pluinfo (" + columnList() + ") from stdin", rows) * 1000;
}

// Best of three interleaved runs: convert and import into data file 2, COPY into data file 1.
void importBesideCopy(QSqlDatabase &db, const char *what, const ImportSolutionFile &solution,
                      const QString &source, const QTemporaryDir &dir, int expected)
{
    const QString pluText = dir.filePath("import.txt");
    ConvertOptions o;
    o.now = QDateTime(QDate(2024, 5, 17), QTime(8, 0));
    double ours = 1e12, reference = 1e12;
    QByteArray rows;
    for (int round = 0; round < 3; ++round) {
        benchdb::run(db, QStringLiteral("truncate pluinfo"));
        benchdb::run(db, QStringLiteral("vacuum analyze pluinfo"));
        QElapsedTimer t;
        t.start();
        const ConvertResult c = products::convert::ConvertBySchemeFile(
                solution, source, pluText, dir.filePath("import.Et"), o, {});
        const PluImportResult r = ImportStandardText(db, pluText, 2, {});
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (c.pluLines != expected || !r.ok || r.stored != expected)
            qFatal("%s: converted %d, stored %d: %s %s", what, c.pluLines, r.stored,
                   qPrintable(r.error), qPrintable(r.memLog.value(0)));
        ours = std::min(ours, ms);
        if (rows.isEmpty())
            rows = copyRowsOf(pluText, 1, o.now.date());
        benchdb::run(db, QStringLiteral("delete from pluinfo where filenr = 1"));
        benchdb::run(db, QStringLiteral("vacuum analyze pluinfo"));
        reference = std::min(reference, copyIn(db, rows));
    }
    std::printf("%-40s ours %9.1f ms   COPY FROM STDIN %9.1f ms   ratio %.2f\n", what, ours,
                reference, ours / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString src = dir.filePath("products.csv");
    {
        QFile f(src);
        f.open(QIODevice::WriteOnly);
        std::string buf;
        const std::string name = text::utf8ToGbk("商品名称");
        for (int i = 1; i <= 100000; ++i) {
            buf += std::to_string(i) + ',' + name + std::to_string(i) + ','
                    + std::to_string(i % 1000) + ".5," + (i % 2 ? "1" : "kg") + ",extra "
                    + std::to_string(i) + "\r\n";
        }
        f.write(buf.data(), qint64(buf.size()));
    }
    ConvertOptions o;
    QElapsedTimer t;
    t.start();
    const ConvertResult r = products::convert::ConvertBySchemeFile(
            solution(0), src, dir.filePath("p.txt"), dir.filePath("p.Et"), o, {});
    const double ours = double(t.nsecsElapsed()) / 1e6;
    if (r.pluLines != 100000)
        std::fprintf(stderr, "unexpected line count %d\n", r.pluLines);
    report("100 000-line delimited file", ours, plainCopyMs(src, dir.filePath("copy.txt")));

    // Sheets of 16 384 and 65 536 rows beside one streaming pass over each.
    const QString xlsx = dir.filePath("big.xlsx");
    for (const int sheetRows : { 16384, 65536 }) {
        const QString path = sheetRows == 65536 ? xlsx : dir.filePath("small.xlsx");
        writeSheet(path, sheetRows);
        double sheetMs = 1e12, reference = 1e12;
        long extraPeakKb = 0;
        qint64 texts = 0;
        for (int round = 0; round < rounds(); ++round) {
            benchmem::resetPeak();
            const long before = benchmem::residentKb();
            t.restart();
            const ConvertResult rs = products::convert::ConvertBySchemeFile(
                    solution(1), path, dir.filePath("s.txt"), dir.filePath("s.Et"), o, {});
            sheetMs = std::min(sheetMs, double(t.nsecsElapsed()) / 1e6);
            extraPeakKb = std::max(extraPeakKb, benchmem::peakKb() - before);
            if (rs.pluLines != sheetRows)
                std::fprintf(stderr, "unexpected sheet line count %d\n", rs.pluLines);
            reference = std::min(reference, streamingPassMs(path, &texts));
        }
        std::printf("%-40s ours %9.1f ms   streaming pass %9.1f ms   ratio %.2f (goal <= 1.50)\n",
                    QStringLiteral("%1-row .xlsx").arg(sheetRows).toUtf8().constData(), sheetMs,
                    reference, sheetMs / reference);
        std::printf("  conversion's extra peak memory %.1f MB (goal: flat in the rows)\n",
                    double(extraPeakKb) / 1024);
    }
    if (!qEnvironmentVariableIsSet("PGDATABASE")) {
        std::printf("(no PGDATABASE: import beside COPY skipped; bench/import_convert/run.sh)\n");
        return 0;
    }
    QSqlDatabase db = benchdb::open(QString());
    if (!db.isOpen())
        return 1;
    importBesideCopy(db, "convert + import, 100 000-line file", solution(0), src, dir, 100000);
    importBesideCopy(db, "convert + import, 65 536-row .xlsx", solution(1), xlsx, dir, 65536);
    return 0;
}
