// Standard PLU text files against the test database: export, import, bad lines reported one
// by one with the rest stored, repeated PLU numbers, replacing a data file's records.

#include "core/text/Gbk.h"
#include "products/data/PluTextFile.h"
#include "tests/support/TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace exchange;
using namespace products::data;

Q_DECLARE_METATYPE(PluRecord)

char *toString(const PluRecord &r)
{
    // The test framework releases this text with delete[], so it must be a heap copy and not a
    // pointer into the temporary byte array.
    return qstrdup(formatStandardLine(r).toUtf8().constData());
}

namespace {

const QDate Today(2024, 5, 17);

// The record depends on the number alone, so a test can rebuild what it expects from a stored
// PluNr. For 5 it gives EAN 6900000000005, UnitPrice1 17.5, DepartmentNr 5 and ChangeUnitPriceType
// 1 (5 % 4).
PluRecord sample(int pluNr)
{
    PluRecord r = PluRecord::newRecord(Today);
    r.PluNr = pluNr;
    r.EAN = QString::number(6900000000000LL + pluNr);
    r.Name1 = QStringLiteral("商品%1").arg(pluNr);
    // The comma and the line break must be escaped in a standard line, so every test that uses
    // this record goes through both escapes.
    r.Name2 = QStringLiteral("产地,山东\r\n第二行");
    r.UnitPrice1 = 12.5 + pluNr;
    r.UnitPrice2 = 0.01;
    r.SpecialPrice = 9.99;
    r.DepartmentNr = pluNr % 100;
    r.CountUnit = QStringLiteral("袋");
    r.PrintPacketDateOffset = -3;
    r.ChangeUnitPriceType = pluNr % 4;
    return r;
}

QByteArray gbk(const QString &s)
{
    return QByteArray::fromStdString(text::utf8ToGbk(s.toStdString()));
}

} // namespace

// The tests share one database and one temporary folder and are kept apart by data file number.
// Most of them build lines with formatStandardLine, import them and compare the stored rows with
// sample(); the export tests store rows first and compare the file's bytes.
class tst_PluImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exportEmptyDataFile();
    void exportThenImportGivesEqualRows();
    void exportMatchesLineFormatter_data();
    void exportMatchesLineFormatter();
    void exportOfManyRows();
    void badLineAmongTen_data();
    void badLineAmongTen();
    void lineFeedOnlyAndBlankLines();
    void fileCodings_data();
    void fileCodings();
    void repeatedPluNumber_data();
    void repeatedPluNumber();
    void existingRecordsUpdatedInPlace();
    void replaceKeepsOldRecordsOnFailure_data();
    void replaceKeepsOldRecordsOnFailure();
    void refusedLineInALaterBatch();
    void killedImportKeepsOldRecords();
    void linesAcrossReadChunks();

private:
    QString writeFile(const QByteArray &bytes);
    QString writeLines(const QStringList &lines, const char *lineEnd = "\r\n");
    void store(qint64 fileNr, const PluRecord &r);
    QList<PluRecord> rows(qint64 fileNr);

    QSqlDatabase m_db;
    QTemporaryDir m_dir;
    // Raised by init() before each test and each data row. Tests that need a second data file add
    // an offset such as 500000 or 700000, far beyond what the counter reaches in a run.
    qint64 m_fileNr = 20240517000000;
    // Numbers the input files, so that a test writing two of them does not overwrite the first.
    int m_files = 0;
};

void tst_PluImport::initTestCase()
{
    m_db = testdb::createDatabase(QStringLiteral("tst_pluimport"));
    QVERIFY(m_db.isOpen());
    QVERIFY(m_dir.isValid());
}

void tst_PluImport::init()
{
    ++m_fileNr; // every test works in a data file of its own
}

// Ends the program on a write error, because QVERIFY cannot be used in a function that returns a
// value. The file is closed when f goes out of scope, so its bytes are complete before the caller
// opens the path.
QString tst_PluImport::writeFile(const QByteArray &bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("in%1.plu").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Encodes in GBK and puts the line end after the last line too.
QString tst_PluImport::writeLines(const QStringList &lines, const char *lineEnd)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += gbk(l) + lineEnd;
    return writeFile(bytes);
}

// Works on a copy, so the caller's record keeps its own FileNr and can still serve as the expected
// value.
void tst_PluImport::store(qint64 fileNr, const PluRecord &r)
{
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(insertSql(ColumnCount)));
    PluRecord x = r;
    x.FileNr = fileNr;
    bindColumns(q, x, ColFileNr, ColChangeUnitPriceType);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Keeps ID and FileNr, unlike content(): the tests on untouched records compare these rows whole
// and so notice a row that was deleted and inserted again.
QList<PluRecord> tst_PluImport::rows(qint64 fileNr)
{
    QList<PluRecord> out;
    QSqlQuery q(m_db);
    q.prepare(selectFileSql());
    q.addBindValue(fileNr);
    if (!q.exec())
        qWarning() << q.lastError().text();
    while (q.next())
        out.append(PluRecord::fromSelectRow(q));
    return out;
}

// Comparison without the row's identity and data file.
static PluRecord content(PluRecord r)
{
    r.ID = 0;
    r.FileNr = 0;
    return r;
}

void tst_PluImport::exportEmptyDataFile()
{
    const QString path = m_dir.filePath(QStringLiteral("empty.plu"));
    QString error;
    QVERIFY2(ExportStandardText(m_db, path, m_fileNr, &error), qPrintable(error));
    // A data file without records gives a file of no bytes, with neither a heading nor a closing
    // line end.
    QCOMPARE(QFileInfo(path).size(), 0);
    // A folder that does not exist makes the export return false and fill in the error text; it is
    // not created.
    QVERIFY(!ExportStandardText(m_db, m_dir.filePath("no/such/folder/x.plu"), m_fileNr, &error));
    QVERIFY(!error.isEmpty());
}

void tst_PluImport::exportThenImportGivesEqualRows()
{
    QList<PluRecord> in;
    // Out of order on purpose: the export has to sort them.
    for (int plu : { 30, 7, 99999999, 1 }) {
        PluRecord r = sample(plu);
        store(m_fileNr, r);
        in.append(r);
    }
    // Index 1 is PLU 7. The expected record and the database row are changed side by side here,
    // and again below for index 2, PLU 99999999; the two must stay in step.
    in[1].Name1 = QStringLiteral("Joe’s 鸭");
    QSqlQuery(m_db).exec(
            QStringLiteral("update pluinfo set name1 = 'Joe’s 鸭' where filenr = %1 and plunr = 7")
                    .arg(m_fileNr));
    in[2].ChangeUnitPriceType.reset(); // no value: exported as 0
    QSqlQuery(m_db).exec(QStringLiteral("update pluinfo set changeunitpricetype = null where "
                                        "filenr = %1 and plunr = 99999999")
                                 .arg(m_fileNr));

    const QString path = m_dir.filePath(QStringLiteral("export.plu"));
    QVERIFY(ExportStandardText(m_db, path, m_fileNr));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 4);
    QCOMPARE(bytes.count('\n'), 4); // breaks inside names are escaped
    // PLU 1 was stored last, so it can come first only through sorting.
    QVERIFY(bytes.startsWith("1,")); // ordered by PLU number
    QVERIFY(bytes.contains(gbk(QStringLiteral("商品30"))));
    // Name2 is the last field of a line, which is why the line end follows it directly.
    QVERIFY(bytes.contains(gbk(QStringLiteral("产地[<2C>]山东[<br>]第二行\r\n"))));

    // Importing into another data file leaves the exported rows alone and makes each stored line
    // an insert.
    const qint64 target = m_fileNr + 500000;
    const PluImportResult res =
            ImportStandardText(m_db, path, target, { false, {}, nullptr, Today });
    QVERIFY2(res.ok, qPrintable(res.error + res.memLog.join('\n')));
    QCOMPARE(res.stored, 4);
    const QList<PluRecord> back = rows(target);
    QCOMPARE(back.size(), 4);
    // The rows come back by PLU number, while the list still has the order of storing.
    std::sort(in.begin(), in.end(),
              [](const PluRecord &a, const PluRecord &b) { return a.PluNr < b.PluNr; });
    for (int i = 0; i < 4; ++i) {
        PluRecord expected = content(in[i]);
        // A missing price change type is written as 0 and so comes back as 0, not as none. PLU
        // 99999999 is the record this concerns.
        expected.ChangeUnitPriceType = expected.ChangeUnitPriceType.value_or(0);
        QCOMPARE(content(back[i]), expected);
    }
    QVERIFY(res.status.endsWith(QStringLiteral("导入成功,已导入4条商品！")));
}

// The export writes lines straight from the server's rows; the record formatter is the
// reference for every byte of them.
void tst_PluImport::exportMatchesLineFormatter_data()
{
    // Holds the SET part of an SQL update that is applied to PLU 6 only.
    QTest::addColumn<QString>("set");

    QTest::newRow("no values") << QStringLiteral(
            "changeunitpricetype = null, printpacketdate = null, printsellbydate = null, "
            "printusebydate = null, specialpricestartdate = null, specialpriceenddate = null");
    // Each doubled backslash reaches PostgreSQL as a single one, and the E'' string turns it into
    // the character: name2 becomes x, CR LF, y, LF, z, CR, w, CR. This covers the pair as well as
    // each break character alone.
    QTest::newRow("commas, breaks, quotes") << QStringLiteral(
            "name1 = E'a,b,,c''d', name2 = E'x\\r\\ny\\nz\\rw\\r', countunit = E'\\'',"
            "ean = E' 123,4 '");
    // Besides tab and space, the ends hold an ideographic space (U+3000) and a no-break space
    // (U+00A0); countunit consists of line feeds alone.
    QTest::newRow("blanks around") << QStringLiteral(
            "name1 = E'\\t 鸭 \\u3000', name2 = E'\\u00a0 x y \\r\\n', countunit = E'\\n\\n'");
    QTest::newRow("backslash and tab inside")
            << QStringLiteral("name1 = E'a\\\\b\\tc\\\\', name2 = E'\\\\N', ean = E'\\\\'");
    QTest::newRow("Chinese and characters GBK lacks") << QStringLiteral(
            "name1 = E'猪肉（精）€ \\U0001F600 ü', name2 = E'第二行\\r\\n產地：山東,中国'");
    // Also changes the PLU number, so the row moves from the middle to the end of the file.
    QTest::newRow("largest numbers") << QStringLiteral(
            "plunr = 99999999, departmentnr = 2147483647, fixweight = 2147483647, "
            "unitprice1 = 999999.99, unitprice2 = 1e300, specialprice = 1.7976931348623157e308, "
            "weightunitflag = 3, changeunitpricetype = 3, printpacketdateflag = 1");
    // 0.30000000000000004 needs 17 digits to survive, and the flags lie just outside their usual
    // values, such as 4 for the weight unit and -1 for the price change type.
    QTest::newRow("smallest and odd numbers") << QStringLiteral(
            "groupnr = -2147483648, printpacketdateoffset = -999, unitprice1 = 0.30000000000000004,"
            "unitprice2 = 1e-7, specialprice = -0.0, weightunitflag = 4, "
            "changeunitpricetype = -1, printsellbydateflag = 2, discountflag = -1");
    QTest::newRow("prices that are no numbers") << QStringLiteral(
            "unitprice1 = 'NaN', unitprice2 = 'Infinity', specialprice = '-Infinity'");
    // These lie on both sides of the point where C's %g style of printing changes form: 0.0001
    // stays plain, while 0.00009999 turns into 9.999e-05.
    QTest::newRow("small and large prices") << QStringLiteral(
            "unitprice1 = 123456789012345.6, unitprice2 = 0.0001, specialprice = 0.00009999");
    // Covers the ends of the four-digit years, then a year before Christ, a five-digit year and
    // infinity, none of which fit a four-digit year text.
    QTest::newRow("date edges") << QStringLiteral(
            "printpacketdate = '0001-01-01 00:00:00', printsellbydate = '9999-12-31 23:59:59', "
            "printusebydate = '0044-03-15 12:00:00 BC', specialpricestartdate = '10000-01-01', "
            "specialpriceenddate = 'infinity'");
}

void tst_PluImport::exportMatchesLineFormatter()
{
    QFETCH(QString, set);
    // PLU 6 gets an unchanged neighbour on each side, so damage that spills into the next line
    // shows as well.
    for (int plu : { 5, 6, 7 })
        store(m_fileNr, sample(plu));
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(QStringLiteral("update pluinfo set %1 where filenr = %2 and plunr = 6")
                            .arg(set)
                            .arg(m_fileNr)),
             qPrintable(q.lastError().text()));

    QString expected;
    // Read after the update, so the expected text follows the changed values and any change of
    // order.
    QVERIFY(q.prepare(selectFileSql(true)));
    q.addBindValue(m_fileNr);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    while (q.next())
        expected += formatStandardLine(PluRecord::fromSelectRow(q)) + QStringLiteral("\r\n");
    QCOMPARE(expected.count(QStringLiteral("\r\n")), 3);

    const QString path = m_dir.filePath(QStringLiteral("formatter.plu"));
    QString error;
    QVERIFY2(ExportStandardText(m_db, path, m_fileNr, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Passes the length explicitly and converts the whole text in one call; characters beyond 16
    // bits are still surrogate pairs at this point.
    const std::u16string u(reinterpret_cast<const char16_t *>(expected.utf16()),
                           std::size_t(expected.size()));
    QCOMPARE(bytes, QByteArray::fromStdString(text::utf16ToGbk(u)));
}

// Enough rows for the export to hand many runs of them from the thread that reads them to the
// thread that writes them: every byte in order, as the formatter writes the rows.
void tst_PluImport::exportOfManyRows()
{
    // One transaction around the 6000 inserts; otherwise each of them would be committed on its
    // own.
    QVERIFY(m_db.transaction());
    for (int plu = 1; plu <= 6000; ++plu)
        store(m_fileNr, sample(plu * 7));
    QVERIFY(m_db.commit());
    QSqlQuery q(m_db);
    QVERIFY(q.prepare(selectFileSql(true)));
    q.addBindValue(m_fileNr);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QString expected;
    while (q.next())
        expected += formatStandardLine(PluRecord::fromSelectRow(q)) + QStringLiteral("\r\n");
    const QString path = m_dir.filePath(QStringLiteral("many.plu"));
    QString error;
    QVERIFY2(ExportStandardText(m_db, path, m_fileNr, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Guards the purpose of the test: 6000 lines must exceed 1048576 bytes, about 175 bytes a
    // line. With shorter sample records the export might no longer be handed over in many runs.
    QVERIFY(bytes.size() > 1 << 20);
    const std::u16string u(reinterpret_cast<const char16_t *>(expected.utf16()),
                           std::size_t(expected.size()));
    QVERIFY(bytes == QByteArray::fromStdString(text::utf16ToGbk(u)));
}

void tst_PluImport::badLineAmongTen_data()
{
    QTest::addColumn<QByteArray>("badLine");
    QTest::addColumn<QString>("reason");

    // Splitting at commas yields the true fields, because the commas inside texts are escaped.
    const QStringList f = formatStandardLine(sample(4)).split(',');
    // Takes the field number counted from 1, as the error messages do, and puts the value in
    // unescaped.
    auto with = [&f](int field, const QString &v) {
        QStringList x = f;
        x[field - 1] = v;
        return gbk(x.join(','));
    };
    QTest::newRow("date 2024-13-45") << with(22, "2024-13-45") << "field 22 (PrintPacketDate)";
    // The extra comma moves each later field up by one. The offset -3 from field 21 lands in field
    // 22, where a date is expected, so the message names field 22 and not the price.
    QTest::newRow("price 1,5") << with(6, "1,5") << "field 22 (PrintPacketDate)";
    QTest::newRow("PLU 100000000") << with(1, "100000000") << "field 1 (PluNr)";
    QTest::newRow("short line, PLU letters") << gbk("abc,690") << "field 1 (PluNr)";
    // 4900 letters in the last field alone exceed the limit of 4096 bytes.
    QTest::newRow("5000-byte line") << with(42, QString(4900, 'n')) << "bytes, at most 4096";
    // Longer than the reader's chunk: skipped to its end, the next line read as usual.
    QTest::newRow("3 MB line") << with(42, QString(3 << 20, 'n')) << "bytes, at most 4096";
    // The letters AB only mark the place: the invalid bytes must go in after the conversion to
    // GBK, which could not produce them.
    QByteArray badGbk = with(5, "AB");
    // 0x81 opens a two-byte GBK character, but 0x20 cannot be its second byte. The literal is
    // split before the B because B is a hex digit and would otherwise be read as part of the
    // escape \x20.
    badGbk.replace("AB",
                   "A\x81\x20"
                   "B");
    QTest::newRow("invalid GBK bytes") << badGbk << "field 5: bytes that are not GBK text";
    // This line parses without error and fails only at the check constraint that the test adds, so
    // the constraint's name must turn up in the message.
    QTest::newRow("refused by the database") << with(1, "666") << "tst_no_666";
}

void tst_PluImport::badLineAmongTen()
{
    QFETCH(QByteArray, badLine);
    QFETCH(QString, reason);
    // With "not valid" PostgreSQL does not check the rows already in the table, but it still
    // checks new ones, so records of earlier tests do not get in the way.
    testdb::exec(m_db,
                 "alter table pluinfo add constraint tst_no_666 check (plunr <> 666) not valid");
    QByteArray bytes;
    for (int line = 1; line <= 10; ++line)
        bytes += (line == 4 ? badLine : gbk(formatStandardLine(sample(line)))) + "\r\n";
    const PluImportResult res =
            ImportStandardText(m_db, writeFile(bytes), m_fileNr, { false, {}, nullptr, Today });
    // Dropped before the first check: a failing QVERIFY returns from the function at once and
    // would leave the constraint in place for later tests.
    testdb::exec(m_db, "alter table pluinfo drop constraint tst_no_666");

    QVERIFY(!res.ok);
    // A refused line makes ok false but leaves the general error text empty; the reason is in
    // failures and in memLog.
    QVERIFY(res.error.isEmpty());
    QCOMPARE(res.stored, 9);
    QCOMPARE(res.failed, 1);
    QCOMPARE(res.failures.first().line, 4);
    QVERIFY2(res.failures.first().message.contains(reason),
             qPrintable(res.failures.first().message));
    QCOMPARE(res.memLog.size(), 1);
    QVERIFY2(res.memLog.first().contains(QStringLiteral("\t Err:")),
             qPrintable(res.memLog.first()));
    const QList<PluRecord> stored = rows(m_fileNr);
    QCOMPARE(stored.size(), 9);
    for (const PluRecord &r : stored) {
        QVERIFY(r.PluNr != 4 && r.PluNr != 666);
        QCOMPARE(content(r), content(sample(r.PluNr)));
    }
}

// The same records from a file in GBK, in UTF-8 and in UTF-8 with a byte-order mark; a line that
// does not decode in the file's coding fails alone, with its number.
void tst_PluImport::fileCodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badLine"); // 0: none
    QString text;
    for (int n = 1; n <= 3; ++n)
        text += formatStandardLine(sample(n)) + "\r\n";
    const QByteArray bom("\xEF\xBB\xBF");
    QTest::newRow("gbk") << gbk(text) << 0;
    QTest::newRow("utf-8") << text.toUtf8() << 0;
    QTest::newRow("utf-8 with bom") << bom + text.toUtf8() << 0;
    QByteArray broken = text.toUtf8();
    const QByteArray name2 = QString("商品2").toUtf8();
    broken.replace(broken.indexOf(name2), 1, "\xFF");
    QTest::newRow("utf-8 with bom, line 2 broken") << bom + broken << 2;
}

void tst_PluImport::fileCodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, badLine);
    const PluImportResult res =
            ImportStandardText(m_db, writeFile(bytes), m_fileNr, { false, {}, nullptr, Today });
    QCOMPARE(res.stored, badLine ? 2 : 3);
    QCOMPARE(res.failed, badLine ? 1 : 0);
    const QList<PluRecord> stored = rows(m_fileNr);
    QCOMPARE(stored.size(), res.stored);
    for (const PluRecord &r : stored) {
        // In the rows without a bad line badLine is 0, which no PLU number equals, so the check
        // holds for them too.
        QVERIFY(r.PluNr != badLine);
        QCOMPARE(content(r), content(sample(r.PluNr)));
    }
    if (badLine) {
        QCOMPARE(res.failures.first().line, badLine);
        QVERIFY2(res.failures.first().message.contains("UTF-8"),
                 qPrintable(res.failures.first().message));
    }
}

void tst_PluImport::lineFeedOnlyAndBlankLines()
{
    // Blank lines stand before, between and after the records. The file ends with a line of spaces
    // and the byte 0x1A, the old DOS end-of-file mark; none of these may count as a record or a
    // failure.
    QByteArray bytes = "\r\n";
    for (int plu = 1; plu <= 3; ++plu)
        bytes += gbk(formatStandardLine(sample(plu))) + "\n\n";
    bytes += "   \r\n\x1A";
    const PluImportResult res =
            ImportStandardText(m_db, writeFile(bytes), m_fileNr, { false, {}, nullptr, Today });
    QVERIFY2(res.ok, qPrintable(res.memLog.join('\n')));
    QCOMPARE(res.stored, 3);
    QCOMPARE(rows(m_fileNr).size(), 3);
    QCOMPARE(content(rows(m_fileNr).at(2)), content(sample(3)));

    // A file of blank lines stores nothing and reports no failure.
    const PluImportResult blank = ImportStandardText(m_db, writeFile("\r\n\r\n"), m_fileNr + 1);
    // The import into m_fileNr + 1 stores nothing, so the next test still finds that data file
    // empty.
    QVERIFY(blank.ok);
    QCOMPARE(blank.stored, 0);
}

void tst_PluImport::repeatedPluNumber_data()
{
    QTest::addColumn<bool>("emptyFirst");
    QTest::newRow("look up") << false;
    QTest::newRow("file emptied first") << true;
}

// The file holds PLU 5, 6 and 5 again. The last line for a number wins, whether or not the data
// file is emptied first.
void tst_PluImport::repeatedPluNumber()
{
    QFETCH(bool, emptyFirst);
    PluRecord first = sample(5);
    PluRecord second = sample(5);
    second.Name1 = QStringLiteral("第二次");
    second.UnitPrice1 = 77;
    const QString path = writeLines({ formatStandardLine(first), formatStandardLine(sample(6)),
                                      formatStandardLine(second) });
    const PluImportResult res =
            ImportStandardText(m_db, path, m_fileNr, { emptyFirst, {}, nullptr, Today });
    QVERIFY(res.ok);
    // Counts lines, not rows: three lines were stored, but only two records remain.
    QCOMPARE(res.stored, 3);
    const QList<PluRecord> stored = rows(m_fileNr);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(content(stored.at(0)), content(second));
}

void tst_PluImport::existingRecordsUpdatedInPlace()
{
    // Holds the same PLU 5 under another number, to show that the update looks at the data file as
    // well as the PLU number.
    const qint64 other = m_fileNr + 700000;
    store(m_fileNr, sample(5));
    store(m_fileNr, sample(6));
    store(other, sample(5));
    const QList<PluRecord> before = rows(m_fileNr);

    // Enough lines that the updates go as a batch as well as line by line.
    PluRecord changed = sample(5);
    changed.Name1 = QStringLiteral("改");
    changed.ChangeUnitPriceType = 0;
    QStringList lines{ formatStandardLine(changed) };
    // PLU 100 to 2599 are 2500 lines, which makes 2501 with the changed PLU 5.
    for (int plu = 100; plu < 2600; ++plu)
        lines << formatStandardLine(sample(plu));
    const PluImportResult res =
            ImportStandardText(m_db, writeLines(lines), m_fileNr, { false, {}, nullptr, Today });
    QVERIFY2(res.ok, qPrintable(res.memLog.join('\n')));
    QCOMPARE(res.stored, 2501);

    // The same lines again: all updates now.
    const PluImportResult again =
            ImportStandardText(m_db, writeLines(lines), m_fileNr, { false, {}, nullptr, Today });
    QVERIFY2(again.ok, qPrintable(again.error + again.memLog.join('\n')));
    const QList<PluRecord> after = rows(m_fileNr);
    // The 2501 records of the file plus PLU 6, which only the database has. The second import
    // added no row.
    QCOMPARE(after.size(), 2502);
    QCOMPARE(after.at(0).ID, before.at(0).ID); // PLU 5 kept its row
    QCOMPARE(content(after.at(0)), content(changed));
    QCOMPARE(after.at(1), before.at(1)); // PLU 6 not in the file: untouched
    QCOMPARE(content(rows(other).at(0)), content(sample(5))); // other data file untouched
}

void tst_PluImport::replaceKeepsOldRecordsOnFailure_data()
{
    QTest::addColumn<int>("kind");
    // Tells whether the old records are gone afterwards; a single failure condition must never
    // leave the data file half replaced.
    QTest::addColumn<bool>("replaced");
    QTest::newRow("good file replaces") << 0 << true;
    QTest::newRow("missing file") << 1 << false;
    QTest::newRow("every line fails") << 2 << false;
    QTest::newRow("cancelled") << 3 << false;
    QTest::newRow("no data lines") << 4 << false;
    // More lines than the reading side may hold ahead of the store: it must be stopped.
    QTest::newRow("cancelled with lines waiting") << 5 << false;
}

void tst_PluImport::replaceKeepsOldRecordsOnFailure()
{
    QFETCH(int, kind);
    QFETCH(bool, replaced);
    for (int plu = 1; plu <= 3; ++plu)
        store(m_fileNr, sample(plu));
    const QList<PluRecord> old = rows(m_fileNr);

    QStringList lines;
    // 120 lines in the usual case and 20000 for kind 5.
    for (int plu = 10; plu < (kind == 5 ? 20010 : 130); ++plu)
        lines << (kind == 2 ? QStringLiteral("x,bad") : formatStandardLine(sample(plu)));
    QString path = kind == 1 ? m_dir.filePath("missing.plu")
            : kind == 4      ? writeLines({ "", "  " })
                             : writeLines(lines);
    bool cancel = false;
    int calls = 0;
    // Cancelling is requested from inside the progress call, so the import is already under way
    // when it sees the flag. The flag is passed by address and must outlive the import.
    PluImportOptions options{ true,
                              [&](const PluImportProgress &) {
                                  ++calls;
                                  cancel = kind == 3 || kind == 5;
                              },
                              &cancel, Today };
    const PluImportResult res = ImportStandardText(m_db, path, m_fileNr, options);
    QCOMPARE(res.emptied, replaced);
    if (replaced) {
        QVERIFY(res.ok);
        // The three old records are gone and PLU 10 to 129 are in their place.
        QCOMPARE(rows(m_fileNr).size(), 120);
        QVERIFY(calls >= 2);
    } else {
        // The rows are compared with their IDs, so deleting and storing them again would not pass.
        QCOMPARE(rows(m_fileNr), old);
        QCOMPARE(res.stored, 0);
        // A file without data lines counts as success although nothing was replaced; the other
        // kinds in this branch are failures.
        QCOMPARE(res.ok, kind == 4);
        QCOMPARE(res.cancelled, kind == 3 || kind == 5);
        QCOMPARE(res.opened, kind != 1);
        if (kind == 2)
            QCOMPARE(res.failed, 120);
    }
}

void tst_PluImport::refusedLineInALaterBatch()
{
    testdb::exec(m_db,
                 "alter table pluinfo add constraint tst_no_666 check (plunr <> 666) not valid");
    QStringList lines;
    for (int plu = 1; plu <= 4500; ++plu)
        lines << formatStandardLine(sample(plu == 3000 ? 666 : 10000 + plu));
    int lastLine = 0;
    const PluImportResult res = ImportStandardText(
            m_db, writeLines(lines), m_fileNr,
            { false, [&](const PluImportProgress &p) { lastLine = p.line; }, nullptr, Today });
    testdb::exec(m_db, "alter table pluinfo drop constraint tst_no_666");
    QCOMPARE(res.stored, 4499);
    QCOMPARE(res.failed, 1);
    // The database refuses this record while storing lines in batches, yet the report must name
    // the exact line and not just the batch.
    QCOMPARE(res.failures.first().line, 3000);
    QCOMPARE(res.failures.first().pluNr, QStringLiteral("666"));
    QCOMPARE(lastLine, 4500);
    QCOMPARE(rows(m_fileNr).size(), 4499);
}

// An import whose process dies after some batches went to the database leaves the data file as
// it was: everything it stored was inside the one transaction.
void tst_PluImport::killedImportKeepsOldRecords()
{
    for (int plu = 1; plu <= 3; ++plu)
        store(m_fileNr, sample(plu));
    const QList<PluRecord> old = rows(m_fileNr);
    QStringList lines;
    for (int plu = 100; plu < 5100; ++plu)
        lines << formatStandardLine(sample(plu));
    const QString path = writeLines(lines);
    const qint64 fileNr = m_fileNr;
    // The child starts with a copy of the parent's memory, its open connection and temporary
    // folder included. It must neither use that connection nor clean up after itself.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // A connection of its own: the parent's stays untouched when the child dies.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_db, QStringLiteral("killed"));
        // _exit skips destructors and exit handlers, which would otherwise close the parent's
        // connection and delete the shared temporary folder.
        if (!db.open())
            _exit(2);
        // SIGKILL cannot be caught, so the import gets no chance to roll back; undoing the work is
        // left to the database server once the connection breaks.
        PluImportOptions options{ true,
                                  [](const PluImportProgress &p) {
                                      if (p.phase == PluImportProgress::Storing && p.stored >= 2000)
                                          raise(SIGKILL);
                                  },
                                  nullptr, Today };
        (void)ImportStandardText(db, path, fileNr, options);
        _exit(3); // the import ended without storing a batch first
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Separates the intended death from the child's own exits: 2 when the connection failed, 3
    // when the import ended before 2000 records were stored.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             qPrintable(QString("child status %1").arg(status)));
    QCOMPARE(rows(m_fileNr), old);
    // The data file is free again for the next import.
    const PluImportResult again =
            ImportStandardText(m_db, path, m_fileNr, { true, {}, nullptr, Today });
    QVERIFY2(again.ok, qPrintable(again.error));
    // PLU 100 to 5099 replace the three old records.
    QCOMPARE(rows(m_fileNr).size(), 5000);
}

// A file of several megabytes is read in chunks: no line is lost or cut where one chunk ends.
void tst_PluImport::linesAcrossReadChunks()
{
    QStringList lines;
    for (int plu = 1; plu <= 12000; ++plu)
        lines << formatStandardLine(sample(plu));
    const QString path = writeLines(lines);
    // Makes sure the file really spans several chunks; the 12000 lines need about 175 bytes each
    // to pass 2 MB.
    QVERIFY(QFileInfo(path).size() > 2 * 1024 * 1024);
    const PluImportResult res =
            ImportStandardText(m_db, path, m_fileNr, { false, {}, nullptr, Today });
    QVERIFY2(res.ok, qPrintable(res.error + res.memLog.join('\n')));
    QCOMPARE(res.stored, 12000);
    const QList<PluRecord> stored = rows(m_fileNr);
    QCOMPARE(stored.size(), 12000);
    // Compares the contents and not only the count, because a line cut at a chunk's end could
    // still parse as a record.
    for (const PluRecord &r : stored)
        QCOMPARE(content(r), content(sample(r.PluNr)));
}

QTEST_GUILESS_MAIN(tst_PluImport)
#include "tst_pluimport.moc"
