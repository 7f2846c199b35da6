/*
 * Runs the converters that turn foreign price files into standard PLU lines plus a separate
 * extra-text file, and compares their output byte for byte. A typical test writes a source file
 * into a temporary folder, calls one converter with a fixed clock and a log sink, then reads back
 * m_plu and m_et. The expected output starts from schemeFields or foreignFields, which hold the
 * defaults; the test overwrites the fields its source sets and joins them with line and etLine.
 * The folder, both paths and the log are shared members that init() renews before each test
 * function and data row.
 */
#include "core/exchange/PluText.h"
#include "core/text/Gbk.h"
#include "imports/solution/SolutionStore.h"
#include "products/convert/ConvertByScheme.h"
#include "products/convert/ForeignFiles.h"
#include "products/convert/PluTextFields.h"
#include "products/convert/ScaleDecimalText.h"
#include "tests/support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace imports::solution;
using namespace testbytes;
using namespace products::convert;

namespace {

// Turns a UTF-8 literal into the GBK bytes that source files and expected lines are made of. The
// argument is a C string, so it ends at the first zero byte; data with zero bytes has to be built
// as a QByteArray with a length.
QByteArray gbk(const char *utf8)
{
    const std::string b = text::utf8ToGbk(utf8);
    return QByteArray(b.data(), qsizetype(b.size()));
}

// The fixed clock and, below it, the same moment as the solution lines write it. The two must
// change together, and so must the literal 2024-05-01 in foreignFields and in the read-back test.
const QDateTime Now(QDate(2024, 5, 1), QTime(9, 30, 15));
const QByteArray T = "2024-05-01 09:30:15";

ConvertOptions options()
{
    ConvertOptions o;
    // Pins the clock, so date fields filled from "now" can be compared with constant text.
    o.now = Now;
    return o;
}

// The 42 fields a solution line has when only the PLU number is mapped; tests set the rest.
QList<QByteArray> schemeFields(const QByteArray &plu)
{
    // 42 fields join to 41 commas, a number that schemeBadFiles counts on. Unlisted fields default
    // to "0".
    QList<QByteArray> f(42, "0");
    f[0] = plu;
    // Text fields default to empty instead of "0"; index 4 is name1 and index 17 the count unit.
    f[4] = f[17] = f[40] = f[41] = "";
    f[18] = f[22] = f[26] = "1";
    // Date fields that are not mapped take the full moment with its time of day, unlike the
    // foreign lines, which use midnight.
    f[21] = f[25] = f[29] = f[32] = f[33] = T;
    // These flags are "1" only while they are not mapped. Once a column is mapped, a value that
    // does not match gives "0", as 35 and 36 show in schemeDelimited.
    f[35] = f[36] = f[37] = f[38] = "1";
    return f;
}

// The 41 fields of a foreign-file line with the day texts of the fixed "now" and the offsets.
QList<QByteArray> foreignFields(const QByteArray &plu, int sellBy = 0, int useBy = 0)
{
    // The zeros and colons are not format letters of QDate::toString, so they are copied and the
    // text gets a midnight time: day(5) is "2024-05-06 00:00:00".
    auto day = [](int plus) {
        return QDate(2024, 5, 1).addDays(plus).toString("yyyy-MM-dd 00:00:00").toLatin1();
    };
    // One field fewer than a solution line, so a foreign line has 40 commas;
    // foreignPluNumberKeepsLine checks that count.
    QList<QByteArray> f(41, "0");
    f[0] = plu;
    f[4] = f[40] = "";
    f[17] = "PCS";
    f[18] = "1";
    f[21] = f[32] = f[33] = day(0);
    f[22] = "1";
    // An offset and its date go in pairs, 24 with 25 and 28 with 29, both counted from the fixed
    // day. For offsets 999 and 5 the dates are 2027-01-25 and 2024-05-06.
    f[24] = QByteArray::number(sellBy);
    f[25] = day(sellBy);
    f[26] = "1";
    f[28] = QByteArray::number(useBy);
    f[29] = day(useBy);
    f[35] = f[36] = f[37] = f[38] = "1";
    return f;
}

// Joins the fields as they are, so a test must hand in text that is already escaped; a raw comma
// would count as one more field.
QByteArray line(const QList<QByteArray> &fields)
{
    return fields.join(',') + "\r\n";
}

// Builds the extra-text line of one PLU: the number, a comma and the texts by position. The third
// text alone is written { "", "", "abc" }, because the empty ones in front hold its place.
QByteArray etLine(const QByteArray &nr, const QList<QByteArray> &texts)
{
    QList<QByteArray> t = texts;
    // Fills up to eight texts, so a line has seven [<pr>] separators even when only the first text
    // is set.
    while (t.size() < 8)
        t << QByteArray();
    return nr + ',' + t.join("[<pr>]") + "\r\n";
}

// Gives a solution with nothing mapped, to which a test adds its own fields. The tests pass kind
// 240 for columns and 241 for byte positions, format 0 for text and 1 for a spreadsheet.
ImportSolutionFile baseSolution(int kind, int format)
{
    ImportSolutionFile s;
    s.setKind(kind);
    s.setFileFormat(format);
    s.setStartRow(1);
    if (kind == ImportSolutionFile::KindDelimited) {
        s.setSeparator(",");
        // Column 0 is a real column, so "not mapped" has to be -1. Setting it for each field keeps
        // the expected defaults independent of what a new solution object starts with.
        for (int f = 0; f < FieldCount; ++f)
            s.setColumn(Field(f), -1);
    }
    return s;
}

bool addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    f.write(data);
    f.close();
    // The error is asked for after close(), since closing finishes the entry and can fail itself.
    return f.getZipError() == ZIP_OK;
}

// Writes the smallest workbook the spreadsheet tests need: the workbook names sheet rId1, and the
// relationships entry leads from rId1 to worksheets/sheet1.xml. rowsXml goes in unescaped, so it
// must be well-formed row elements.
bool writeXlsx(const QString &path, const QByteArray &rowsXml)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The && chain stops at the first entry that fails, while the archive is still closed below.
    const bool ok = addEntry(zip, "[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>")
            && addEntry(zip, "xl/workbook.xml",
                        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats."
                        "org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats."
                        "org/officeDocument/2006/relationships\"><sheets><sheet name=\"s\" "
                        "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            && addEntry(zip, "xl/_rels/workbook.xml.rels",
                        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                        "openxmlformats.org/package/2006/relationships\"><Relationship "
                        "Id=\"rId1\" Type=\"ws\" Target=\"worksheets/sheet1.xml\"/>"
                        "</Relationships>")
            && addEntry(zip, "xl/worksheets/sheet1.xml",
                        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas."
                        "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                                + rowsXml + "</sheetData></worksheet>");
    zip.close();
    // Closing the archive writes its central directory, so success needs both the entries and the
    // error state after close().
    return ok && zip.getZipError() == ZIP_OK;
}

} // namespace

// Qt Test calls the private slots by name: a slot with a _data partner runs once per row, and
// QFETCH must use the same column names and types as the addColumn calls there.
class tst_Convert : public QObject
{
    Q_OBJECT

private slots:
    // A full disk while the work file is written: the pass must not count as run, or the
    // import would load a cut-short file and announce success.
    void fullDiskFailsThePass()
    {
        // /dev/full is a Linux device that can be opened but answers writes with "no space left".
        // Systems without it skip the test.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full on this system");
        const QString src = m_dir->filePath("src.plu");
        QByteArray lines;
        for (int i = 1; i <= 5000; ++i) // more than one buffer of output
            lines += QByteArray::number(i)
                    + gbk(",苹果,690,150,12.34,1200,20000,70000,5,1200,pe,x,0,77\r\n");
        writeFile(src, lines);
        m_log.clear();
        // The device stands in for the PLU work file, so opening it succeeds and the failure only
        // shows when buffered output is written.
        const ConvertResult r =
                ConvertSpct14File(src, QStringLiteral("/dev/full"), options(), log());
        QVERIFY(!r.ran);
        QCOMPARE(r.error, imports::solution::msgs::workFileFailed());
        QVERIFY(m_log.contains(imports::solution::msgs::workFileFailed()));
        // The same lines to a real file convert.
        QVERIFY(ConvertSpct14File(src, m_plu, options(), log()).ran);
    }

    // The old folder goes with its files when the pointer is reset. Tests that expect no
    // extra-text file rely on this, as a leftover from an earlier row would make them fail.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_plu = m_dir->filePath("kv.txt");
        m_et = m_dir->filePath("kv.Et");
        m_log.clear();
    }

    // Pins the price rule: the result has two decimals, and a positive remainder goes up to the
    // next cent, not to the nearest. So 12.341 gives 12.35 and 0.004 gives 0.01, while text
    // without a number gives 0.00.
    void scaleDecimalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12.5") << "12.5" << 0 << "12.50";
        // Guards the rounding up: a value that already has two decimals must not gain a cent
        // through binary fractions.
        QTest::newRow("12.34 kept") << "12.34" << 0 << "12.34";
        QTest::newRow("12.341 rounds up") << "12.341" << 0 << "12.35";
        QTest::newRow("19.999") << "19.999" << 0 << "20.00";
        QTest::newRow("0.004") << "0.004" << 0 << "0.01";
        QTest::newRow("no number") << "abc" << 0 << "0.00";
        QTest::newRow("empty") << "" << 0 << "0.00";
        // The code picks a factor: 0 keeps the value, 5 divides by 100 and 3 multiplies by 1000. A
        // code that is not known also keeps it.
        QTest::newRow("1234 /100") << "1234" << 5 << "12.34";
        QTest::newRow("5 *1000") << "5" << 3 << "5000.00";
        QTest::newRow("unknown code") << "5" << 65535 << "5.00";
        QTest::newRow("negative") << "-12.34" << 0 << "-12.34";
        // The limit is the largest signed 32-bit number counted in cents, 2147483647 / 100.
        QTest::newRow("huge is held") << "1e300" << 0 << "21474836.47";
        // "nan" is a text that number parsers may accept, so it has a row of its own and must come
        // out as zero.
        QTest::newRow("not a number text") << "nan" << 0 << "0.00";
    }
    void scaleDecimalText()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, expected);
        QCOMPARE(ScaleDecimalText(text, code), expected);
    }

    // A delimited file through a solution that maps every kind of field rule.
    void schemeDelimited()
    {
        ImportSolutionFile s = baseSolution(240, 0);
        // Rows count from 1, so 2 passes over the header line.
        s.setStartRow(2);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(unitprice1, 2);
        s.setColumn(plutype, 3);
        s.setColumn(weightunitflag, 4);
        s.setColumn(changepriceflag, 5);
        s.setColumn(discountflag, 5); // mapped, empty "yes" value: always 0
        s.setColumn(ean, 6);
        s.setColumn(specialprice, 7);
        s.setColumn(et3, 8);
        s.setColumn(name2, 70); // beyond the 64 column texts: mapped, always empty
        // A word from this list makes the type "1". In the source below 个 is listed, while 件 is
        // not and leaves "0".
        s.setCountWords(Block::Column, sv(gbk("1,PCS,个,只")));
        // Two prices of one line can have different codes: 12.341 with code 0 becomes 12.35, and
        // 1234 with code 5 becomes 12.34.
        s.setRate(Block::Column, Rate::UnitPrice, 0);
        s.setRate(Block::Column, Rate::SpecialPrice, 5);
        s.setWeightUnitValue(Block::Column, 0, "g,G");
        s.setWeightUnitValue(Block::Column, 1, "G100");
        s.setFlagValue(Block::Column, Flag::ChangePrice, "Y");
        const QString src = m_dir->filePath("p.csv");
        // The line for 00012 ends in a bare LF, so both line ends have to work. The line with -5
        // is dropped without a log line, which leaves three PLU lines out of four data lines.
        writeFile(src,
                  "header\r\n" + gbk("1001,苹果,12.341,个,G,Y,69'01,1234,abc\r\n")
                          + gbk("00012,梨, 香,件,x,N,,a\n") + "-5,skipped,1,1\r\n"
                          + "1003,\"Q,R\",,PC\r\n");
        const ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 3);
        QCOMPARE(r.etLines, 1);
        QVERIFY(m_log.isEmpty());

        auto a = schemeFields("1001");
        a[4] = gbk("苹果");
        a[5] = "12.35";
        a[13] = "1";
        a[39] = "1"; // "G" is within both the per-gram and the per-100-gram values
        a[35] = "1";
        a[36] = "0";
        // A solution line keeps the apostrophe, whereas the foreign converters swap it for ’ (see
        // spct14).
        a[1] = "69'01";
        a[34] = "12.34";
        // The number is carried as text, so its leading zeros stay.
        auto b = schemeFields("00012");
        b[4] = gbk("梨");
        b[5] = "0.00"; // " 香" is no number
        b[35] = b[36] = "0";
        // A mapped field whose column is empty gives an empty text, not the "0" of a field that is
        // not mapped.
        b[1] = "";
        b[34] = "0.00";
        // Quotes are not special: "Q and R" are two columns; the type column is empty.
        auto c = schemeFields("1003");
        c[4] = "\"Q";
        c[5] = "0.00";
        c[35] = c[36] = "0";
        c[1] = "";
        c[34] = "0.00";
        QCOMPARE(readFile(m_plu), line(a) + line(b) + line(c));
        // Only the first line has a text for et3, so the other PLU numbers get no extra-text line
        // at all.
        QCOMPARE(readFile(m_et), etLine("1001", { "", "", "abc" }));
    }

    // A source file in GBK, in UTF-8 and in UTF-8 with a byte-order mark gives the same lines;
    // a line whose bytes do not decode is left out and logged with its number, the rest kept.
    void schemeFileCodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("badLine"); // 0: none
        const char *text = "编号,名称,单价\r\n1001,苹果,12.5\r\n1002,梨,3\r\n";
        const QByteArray utf8(text);
        QTest::newRow("gbk") << gbk(text) << 0;
        QTest::newRow("utf-8") << utf8 << 0;
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + utf8 << 0;
        QTest::newRow("utf-8 with bom, a broken line")
                << QByteArray("\xEF\xBB\xBF") + QByteArray(utf8).replace("梨", "\xFF\xA2\xA8") << 3;
        // A character GBK lacks cannot go on into the standard text.
        QTest::newRow("utf-8, a character GBK lacks")
                << QByteArray(utf8).replace("梨", "\xF0\x9F\x8D\x90") << 3;
    }

    void schemeFileCodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, badLine);
        ImportSolutionFile s = baseSolution(240, 0);
        s.setStartRow(2);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(unitprice1, 2);
        s.setRate(Block::Column, Rate::UnitPrice, 0);
        const QString src = m_dir->filePath("coding.csv");
        writeFile(src, bytes);
        const ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        // A line that does not decode is no failure of the pass: ran stays true and the line
        // counts in badLines.
        QVERIFY(r.ran);
        auto a = schemeFields("1001");
        a[4] = gbk("苹果");
        a[5] = "12.50";
        auto b = schemeFields("1002");
        b[4] = gbk("梨");
        b[5] = "3.00";
        if (badLine == 0) {
            QCOMPARE(r.badLines, 0);
            QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join('\n')));
            QCOMPARE(readFile(m_plu), line(a) + line(b));
            return;
        }
        QCOMPARE(r.badLines, 1);
        QCOMPARE(r.pluLines, 1);
        QCOMPARE(readFile(m_plu), line(a));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().contains(QString("第%1行").arg(badLine)), qPrintable(m_log.first()));
    }

    // The converters' texts go through the standard text's escape; names swap commas first.
    void fieldEscapes_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<bool>("apostrophes");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << gbk("苹果 A") << false << gbk("苹果 A") << gbk("苹果 A");
        // A plain text writes the comma as [<2C>], its hexadecimal code. A name shows it as the
        // full-width comma instead, which is A3 AC in GBK.
        QTest::newRow("comma") << gbk("a,苹") << false << gbk("a[<2C>]苹") << gbk("a，苹");
        // CR LF counts as one break, and a lone LF or CR as one each, so this text gets three
        // [<br>] and not four.
        QTest::newRow("line breaks")
                << QByteArray("a\r\nb\nc\rd") << false << QByteArray("a[<br>]b[<br>]c[<br>]d")
                << QByteArray("a[<br>]b[<br>]c[<br>]d");
        QTest::newRow("apostrophe kept")
                << QByteArray("it's") << false << QByteArray("it's") << QByteArray("it's");
        QTest::newRow("apostrophe swapped")
                << QByteArray("it's,x") << true << gbk("it’s[<2C>]x") << gbk("it’s，x");
        // 0x40..0x7E trail bytes are never taken for ASCII.
        QTest::newRow("trail bytes")
                << QByteArray("\x81\x40\xA3\x7E,") << false << QByteArray("\x81\x40\xA3\x7E[<2C>]")
                << QByteArray("\x81\x40\xA3\x7E\xA3\xAC");
    }
    void fieldEscapes()
    {
        QFETCH(QByteArray, in);
        QFETCH(bool, apostrophes);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, name);
        std::string out;
        appendEscapedField(out, sv(in), apostrophes);
        QCOMPARE(QByteArray::fromStdString(out), text);
        // Both functions append to the string, so without this the name would follow the first
        // result.
        out.clear();
        appendName(out, sv(in), apostrophes);
        QCOMPARE(QByteArray::fromStdString(out), name);
    }

    // What the converters write, the standard text's own reader takes back: every field in its
    // place, escapes undone.
    void linesReadBack()
    {
        ImportSolutionFile s = baseSolution(240, 0);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(name2, 2);
        s.setColumn(countunit, 3);
        s.setColumn(unitprice1, 4);
        s.setColumn(specialpricestartdate, 5);
        s.setColumn(tarenr, 6);
        const QString src = m_dir->filePath("p.txt");
        // With | as separator the commas are data. The name comes back with a full-width comma,
        // because that swap is not undone, but "k,g" comes back unchanged, because [<2C>] is.
        writeFile(src, gbk("00042|牛奶,全脂|second, name|k,g|3.5|2024/06/01|7\r\n"));
        s.setSeparator("|");
        QCOMPARE(ConvertBySchemeFile(s, src, m_plu, m_et, options(), log()).pluLines, 1);
        QByteArray out = readFile(m_plu);
        QVERIFY(out.endsWith("\r\n"));
        PluRecord r;
        // The parser gets the line without its line end. The endsWith check before it ensures that
        // the two bytes cut off are CR LF and not data.
        std::optional<exchange::LineError> e =
                exchange::parseStandardLine(fromGbk(sv(out.chopped(2))), r, QDate(2024, 5, 1));
        QVERIFY2(!e, e ? qPrintable(e->text()) : "");
        QCOMPARE(r.PluNr, 42);
        QCOMPARE(r.Name1, QString::fromUtf8("牛奶，全脂"));
        QCOMPARE(r.Name2, QString::fromUtf8("second， name"));
        QCOMPARE(r.CountUnit, QStringLiteral("k,g"));
        QCOMPARE(r.UnitPrice1, 3.5);
        QCOMPARE(r.TareNr, 7);
        QCOMPARE(r.SpecialPriceStartdate, QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        // The start date was mapped, but the end date was not and so takes the fixed "now" with
        // its time.
        QCOMPARE(r.SpecialPriceenddate, Now);
        QCOMPARE(r.PrintPacketDateFlag, 1);
        QCOMPARE(r.ChangeUnitPriceType, std::optional<int>(0));

        writeFile(src, gbk("0012,苹果,6'9,150,12.341,1200,20000,70000,5,1200,pe,x/fy,0,77\r\n"));
        QCOMPARE(ConvertSpct14File(src, m_plu, options(), log()).pluLines, 1);
        out = readFile(m_plu);
        e = exchange::parseStandardLine(fromGbk(sv(out.chopped(2))), r, QDate(2024, 5, 1));
        QVERIFY2(!e, e ? qPrintable(e->text()) : "");
        QCOMPARE(r.PluNr, 12);
        QCOMPARE(r.EAN, QString::fromUtf8("6’9"));
        // Numbers beyond a field's range are held at its limit so that the reader accepts them:
        // 150 becomes 99 here, and below 70000 becomes 65535 and 1200 days become 999.
        QCOMPARE(r.GroupNr, 99);
        QCOMPARE(r.UnitPrice1, 12.35);
        QCOMPARE(r.TareNr, 65535);
        QCOMPARE(r.PrintSellByDateOffset, 999);
        // The date follows the held offset, 999 days, and not the 1200 of the source.
        QCOMPARE(r.PrintSellByDate, QDateTime(QDate(2024, 5, 1).addDays(999), QTime(0, 0)));
        QCOMPARE(r.PrintUseByDate, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QCOMPARE(r.ExtractTextNr, 77);
        // r still holds the record of the first line, so an empty Name2 also shows that reading a
        // line overwrites old values.
        QCOMPARE(r.Name2, QString());
    }

    // Tab separator, names with commas and a line break, the stop rule, an unmapped plunr.
    void schemeTabAndStop()
    {
        ImportSolutionFile s = baseSolution(240, 0);
        s.setSeparator("\t");
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(countunit, 2);
        const QString src = m_dir->filePath("p.txt");
        // The line for 8 has a usable number but stands behind a run of lines with an empty
        // number, which ends the pass. That is why one line is expected and not two.
        writeFile(src,
                  "7\tA,B\tk,g\r\n\tabc\r\n\tabc\r\n0\tabc\r\n\tabc\r\n\tabc\r\n\tabc\r\n"
                  "8\tnever\r\n");
        ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 1);
        auto a = schemeFields("7");
        a[4] = gbk("A，B");
        a[17] = "k[<2C>]g";
        QCOMPARE(readFile(m_plu), line(a));
        // With no extra text in the source, the extra-text file must not be left behind, not even
        // empty.
        QVERIFY(!QFile::exists(m_et));

        // Without a mapped PLU number no line can be accepted, yet the pass still counts as run.
        // The PLU file of the first pass must be emptied, not kept.
        s.setColumn(plunr, -1);
        r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 0);
        QCOMPARE(readFile(m_plu), QByteArray());
        QVERIFY(!QFile::exists(m_et));
    }

    // Fixed width with Chinese text: positions are bytes, a character is never cut, a row of
    // another length is passed over.
    void schemeFixedWidth()
    {
        ImportSolutionFile s = baseSolution(241, 0);
        s.setRowLength(21);
        // Positions count bytes from 1, and the end is not part of the field: 1 to 5 takes bytes 1
        // to 4, "1001". In the same way 14 to 20 takes the six price digits "001250".
        s.setPosition(plunr, 1, 5);
        s.setPosition(name1, 5, 12); // end 12 falls on the second byte of the fourth character
        s.setPosition(unitprice1, 14, 20);
        s.setPosition(et1, 20, 21); // starts on the last byte but one
        s.setRate(Block::Position, Rate::UnitPrice, 5);
        const QString src = m_dir->filePath("f.txt");
        // The first and third rows are 21 bytes long. The second has only five price digits and so
        // 20 bytes, which makes it the row that is passed over.
        writeFile(src,
                  gbk("1001苹果汁好 001250Z \r\n") + gbk("1002苹果汁好 00125Z \r\n")
                          + gbk("  13香蕉     000099  \r\n"));
        const ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QCOMPARE(r.pluLines, 2);
        auto a = schemeFields("1001");
        a[4] = gbk("苹果汁");
        a[5] = "12.50";
        // Blanks around a fixed-width field are dropped: "  13" gives "13". The blank et1 of this
        // row likewise becomes empty and gives no extra-text line.
        auto b = schemeFields("13");
        b[4] = gbk("香蕉");
        b[5] = "0.99";
        QCOMPARE(readFile(m_plu), line(a) + line(b));
        QCOMPARE(readFile(m_et), etLine("1001", { "Z" }));
    }

    void schemeXlsx()
    {
        const QString src = m_dir->filePath("p.xlsx");
        // Row 1 lies before the start row. In row 2 the number and price are numeric cells and the
        // rest inline strings, so both cell kinds are read; the numeric 2001 must come out without
        // decimals.
        QVERIFY(writeXlsx(src,
                          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>no</t></is></c></row>"
                          "<row r=\"2\"><c r=\"A2\"><v>2001</v></c><c r=\"B2\" t=\"inlineStr\">"
                          "<is><t>牛奶,全脂</t></is></c><c r=\"C2\"><v>3.5</v></c>"
                          "<c r=\"D2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a\r\nb\nc</t>"
                          "</is></c></row>"
                          "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                          "2002 </t></is></c></row>"));
        ImportSolutionFile s = baseSolution(240, 1);
        s.setStartRow(2);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(unitprice1, 2);
        s.setColumn(et1, 3);
        const ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 1); // "2002 " is not trimmed in a spreadsheet and is passed over
        auto a = schemeFields("2001");
        a[4] = gbk("牛奶，全脂");
        a[5] = "3.50";
        QCOMPARE(readFile(m_plu), line(a));
        // The line breaks inside the cell become [<br>], so the text stays on one line of the
        // file.
        QCOMPARE(readFile(m_et), etLine("2001", { "a[<br>]b[<br>]c" }));
    }

    void schemeXls()
    {
        ImportSolutionFile s = baseSolution(240, 1);
        s.setStartRow(2);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        s.setColumn(unitprice1, 2);
        s.setColumn(plutype, 3);
        s.setColumn(et1, 4);
        s.setCountWords(Block::Column, sv(gbk("1,PCS,个,只")));
        // The sheet is a stored file found through the SUITE_SOURCE_DIR macro, which must expand
        // to a string literal to join the path. The expected lines below mirror its cells, so the
        // two have to be changed together.
        const ConvertResult r = ConvertBySchemeFile(
                s, SUITE_SOURCE_DIR "/products/tests/data/plu.xls", m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 2);
        auto a = schemeFields("1001");
        a[4] = gbk("苹果");
        a[5] = "12.35";
        a[13] = "1";
        auto b = schemeFields("1002");
        b[4] = gbk("香蕉，进口");
        b[5] = "5.00";
        QCOMPARE(readFile(m_plu), line(a) + line(b));
        QCOMPARE(readFile(m_et), etLine("1001", { gbk("红富士[<br>]产地") }));
    }

    // workFilesLeft tells how far the pass got: it is false where the conversion stops before the
    // two work files exist and true where they have already been created.
    void schemeFailures_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("workFilesLeft");
        const QString badRow = QString::fromUtf8("导入方案异常（起始行号不正确）！");
        QTest::newRow("text start row 0")
                << 0 << 0 << QByteArray(",") << "p.csv" << badRow << false;
        QTest::newRow("text start row 65536")
                << 0 << 65536 << QByteArray(",") << "p.csv" << badRow << false;
        QTest::newRow("sheet start row -1")
                << 1 << -1 << QByteArray(",") << "p.csv" << badRow << false;
        // A single blank counts as an empty separator.
        QTest::newRow("blank separator")
                << 0 << 1 << QByteArray(" ") << "p.csv"
                << QString::fromUtf8("导入方案异常（分隔符不能为空）！") << false;
        QTest::newRow("missing source")
                << 0 << 1 << QByteArray(",") << "none.csv"
                << QString::fromUtf8("数据文件无法访问，请在检查后重试！") << false;
        // The source can be opened, so the work files are created first; only then does reading it
        // as a spreadsheet fail, and both files stay.
        QTest::newRow("text as spreadsheet") << 1 << 1 << QByteArray(",") << "p.csv"
                                             << QString::fromUtf8("读取Excel文件失败！") << true;
        QTest::newRow("work folder missing")
                << 0 << 1 << QByteArray(",") << "p.csv"
                << QString::fromUtf8("临时数据文件访问失败，请在检查后重试！") << false;
        // An unknown format fails silently: the error text is empty and nothing is logged.
        QTest::newRow("unknown format")
                << 2 << 1 << QByteArray(",") << "p.csv" << QString() << false;
    }
    void schemeFailures()
    {
        QFETCH(int, format);
        QFETCH(int, startRow);
        QFETCH(QByteArray, separator);
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(bool, workFilesLeft);
        writeFile(m_dir->filePath("p.csv"), "1,a,b\r\n");
        ImportSolutionFile s = baseSolution(240, format);
        s.setStartRow(startRow);
        s.setSeparator(sv(separator));
        s.setColumn(plunr, 0);
        // This row is recognised by its tag, so the text must stay equal to the one in
        // schemeFailures_data. Its paths point into a folder that does not exist, so the files
        // cannot be created.
        if (QByteArray(QTest::currentDataTag()) == "work folder missing") {
            m_plu = m_dir->filePath("no/such/kv.txt");
            m_et = m_dir->filePath("no/such/kv.Et");
        }
        const ConvertResult r =
                ConvertBySchemeFile(s, m_dir->filePath(source), m_plu, m_et, options(), log());
        QVERIFY(!r.ran);
        QCOMPARE(r.error, message);
        // The message must reach both the result and the log, and the log exactly once.
        QCOMPARE(m_log, message.isEmpty() ? QStringList() : QStringList{ message });
        QCOMPARE(QFile::exists(m_plu), workFilesLeft);
        QCOMPARE(QFile::exists(m_et), workFilesLeft);
    }

    // Bad files: nothing but clear results; a truncated last line still converts.
    void schemeBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << QByteArray() << 0;
        // The length is given because the data starts with a zero byte; without it the array would
        // be empty.
        QTest::newRow("binary") << QByteArray("\x00\xff\x81\x00\x01\x02\x03\n\xfe\xfe\xfe", 11)
                                << 0;
        QTest::newRow("truncated last line") << QByteArray("1,a\r\n22,b") << 1;
        // The long name must stay within one output line; the comma and line-end counts in the
        // test would show a split.
        QTest::newRow("5000-byte line") << "33," + QByteArray(5000, 'n') + "\r\n" << 1;
        QTest::newRow("lone GBK lead byte at the end") << QByteArray("44,ab\x81") << 1;
    }
    void schemeBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, lines);
        const QString src = m_dir->filePath("bad.csv");
        writeFile(src, content);
        ImportSolutionFile s = baseSolution(240, 0);
        s.setColumn(plunr, 0);
        s.setColumn(name1, 1);
        const ConvertResult r = ConvertBySchemeFile(s, src, m_plu, m_et, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, lines);
        QVERIFY(m_log.isEmpty());
        const QByteArray out = readFile(m_plu);
        QCOMPARE(out.count("\r\n"), lines);
        // 41 commas per line mean 42 fields, so a lost field or an unescaped comma changes the
        // total.
        QCOMPARE(out.count(','), lines * 41);
    }

    void spct14()
    {
        const QString src = m_dir->filePath("p.plu");
        // Two of the six lines are records. The empty line, the RL00_4.1_ETH line, the number 0
        // and the nine-digit number are passed over without a log line. "12abc" is accepted
        // because the number test looks only at the leading digits, and it is written unchanged.
        writeFile(src,
                  gbk("00012,苹果,69'1,150,12.341,1200,20000,70000,5,1200,pe,x/fy,0,77\r\n")
                          + "\r\n" + "1,RL00_4.1_ETH,,\r\n" + "0,zero\r\n" + "123456789,nine\r\n"
                          + "12abc,it's,,-5,,,,,,,kg,,1\r\n");
        const ConvertResult r = ConvertSpct14File(src, m_plu, options(), log());
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 2);
        // The sell-by offset 1200 is held at 999, while the use-by offset 5 fits as it is.
        auto a = foreignFields("00012", 999, 5);
        a[1] = gbk("69’1");
        a[3] = "99";
        a[4] = gbk("苹果");
        a[5] = "12.35";
        a[7] = "999";
        a[13] = "1";
        // 20000 is held at 15000 here; the limits differ from field to field.
        a[14] = "15000";
        a[16] = "65535";
        a[30] = "77";
        a[35] = "0"; // field 13 holds 0
        a[36] = "1"; // field 12 holds "/f"
        // The unit "kg" leaves the type at "0", where "pe" gave "1", and the group -5 becomes "0".
        auto b = foreignFields("12abc");
        b[1] = "";
        b[4] = gbk("it’s");
        b[5] = "0.00";
        b[35] = "1";
        b[36] = "0";
        QCOMPARE(readFile(m_plu), line(a) + line(b));
        QVERIFY(m_log.isEmpty());
    }

    void transfer14()
    {
        const QString src = m_dir->filePath("t.txt");
        // The name is the fourteenth field, and the extra texts follow from the fifteenth on. The
        // second line stops at its name, so the missing fields must be treated like empty ones.
        writeFile(src,
                  gbk("501,6901,3,9.9,2,8,7,10,20,500,1,1,0,香蕉,熟的,,,末\r\n")
                          + "502,,,,,,,,,,,,,plain\r\n");
        const ConvertResult r = ConvertTransfer14File(src, m_plu, m_et, options(), log());
        QCOMPARE(r.pluLines, 2);
        QCOMPARE(r.etLines, 1);
        auto a = foreignFields("501", 10, 20);
        a[1] = "6901";
        a[3] = "3";
        a[4] = gbk("香蕉");
        a[5] = "9.90";
        a[7] = "7";
        a[13] = "1";
        a[14] = "500";
        a[16] = "2";
        a[30] = "8";
        a[35] = "1";
        a[36] = "0";
        auto b = foreignFields("502");
        b[1] = "";
        b[4] = "plain";
        b[5] = "0.00";
        // Empty flag fields give "0" and not the "1" that foreignFields starts with.
        b[35] = b[36] = "0";
        QCOMPARE(readFile(m_plu), line(a) + line(b));
        // The two empty fields between the texts keep their places, so the last text stays the
        // fourth.
        QCOMPARE(readFile(m_et), etLine("501", { gbk("熟的"), "", "", gbk("末") }));

        // Without extra texts no extra-text file remains.
        writeFile(src, "503,,,,,,,,,,,,,x\r\n");
        // The extra-text file of the first pass still exists at this point, so the check below
        // shows that a pass without such texts removes it.
        QCOMPARE(ConvertTransfer14File(src, m_plu, m_et, options(), log()).pluLines, 1);
        QVERIFY(!QFile::exists(m_et));
    }

    void top2000()
    {
        const QString src = m_dir->filePath("p.SCL");
        //            1-6   7 8-9 10-15 16-17 18-30         31-33 34..
        writeFile(src,
                  QByteArray("0001231  00125005             007Apple@Fuji@Keep cool\r\n")
                          + "000124   000005               001" + gbk("梨,子@单") + "\r\n"
                          + "short line\r\n" + "000125   999999               000Plain\r\n");
        const ConvertResult r = ConvertTop2000File(src, m_plu, m_et, options(), log());
        QCOMPARE(r.pluLines, 3);
        // The three digits 007 serve as both the sell-by and the use-by offset.
        auto a = foreignFields("000123", 7, 7);
        // This layout has no field of its own for the EAN, so the PLU number is written there too.
        a[1] = "000123";
        a[3] = "5";
        a[4] = "Apple";
        // The price digits are cents: 001250 is 12.50.
        a[5] = "12.50";
        a[13] = "1";
        auto b = foreignFields("000124", 1, 1);
        b[1] = "000124";
        b[4] = gbk("梨，子");
        b[5] = "0.05";
        auto c = foreignFields("000125");
        c[1] = "000125";
        c[4] = "Plain";
        c[5] = "9999.99";
        QCOMPARE(readFile(m_plu), line(a) + line(b) + line(c));
        // In the first line the text before the first @ is the name, and the parts after it become
        // the first and second extra text.
        QCOMPARE(readFile(m_et), etLine("000123", { "Fuji", "Keep cool" }));
    }

    void top2000ShortLayout()
    {
        const QString src = m_dir->filePath("p.SCL");
        // Letters at characters 32-33: everything from the price on sits two further left.
        writeFile(src, QByteArray("0007772001250AB             003Name@x@y\r\n"));
        // In the usual layout characters 31 to 33 are the day count. Here 32 and 33 are "Na", so
        // the price is read from character 8, the days from 29 and the name from 32.
        const ConvertResult r = ConvertTop2000File(src, m_plu, m_et, options(), log());
        QCOMPARE(r.pluLines, 1);
        auto a = foreignFields("000777", 3, 3);
        a[1] = "000777";
        a[5] = "12.50";
        // The group characters hold "AB", which is no number and gives "0".
        a[3] = "0";
        a[4] = "Name";
        QCOMPARE(readFile(m_plu), line(a));
        QCOMPARE(readFile(m_et), etLine("000777", { "x", "y" }));
    }

    void digiwin()
    {
        const QString src = m_dir->filePath("d.txt");
        // The filler puts the name at character 83; with another length the columns of each source
        // line would shift.
        const QByteArray filler(52, ' '); // characters 31..82
        // The PLU number starts at the third character, the seven-digit code at the eighth and the
        // price at the fifteenth.
        writeFile(src,
                  "xx0012 6901234001250    1  010" + filler + "Milk 1L   #xyz\r\n"
                          + "xx0013 6901235000099    2  000" + filler + gbk("豆浆,甜  ") + "\r\n"
                          + "xx0014 too short\r\n");
        const ConvertResult r = ConvertDigiwinFile(src, m_plu, m_et, options(), log());
        QCOMPARE(r.pluLines, 2);
        auto a = foreignFields("0012", 10, 10);
        a[1] = "6901234";
        // A # ends the name, and the blanks in front of it are dropped. The second line has no #,
        // so its trailing blanks stay.
        a[4] = "Milk 1L";
        a[5] = "12.50";
        a[13] = "1";
        auto b = foreignFields("0013");
        b[1] = "6901235";
        b[4] = gbk("豆浆，甜  ");
        b[5] = "0.99";
        QCOMPARE(readFile(m_plu), line(a) + line(b));
        QVERIFY(!QFile::exists(m_et));
    }

    // Found by fuzzing: the number test reads only the leading number, so a PLU field such as
    // "12ab<CR>5" or "12,4" passed and went into the line raw, adding a line break or a field.
    void foreignPluNumberKeepsLine_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("pluField");
        QTest::addColumn<QByteArray>("etLine");
        QTest::newRow("spct lone CR")
                << 0 << QByteArray("12ab\r5-,n\r\n") << QByteArray("12ab[<br>]5-") << QByteArray();
        QTest::newRow("transfer lone CR")
                << 1 << QByteArray("7\r1,,,,,,,,,,,,,n,t\r\n") << QByteArray("7[<br>]1")
                << QByteArray("7[<br>]1,t[<pr>][<pr>][<pr>][<pr>][<pr>][<pr>][<pr>]\r\n");
        QTest::newRow("top2000 comma")
                << 2 << QByteArray("12,4561  00125005             007A@b@c\r\n")
                << QByteArray("12[<2C>]456")
                << QByteArray("12[<2C>]456,b[<pr>]c[<pr>][<pr>][<pr>][<pr>][<pr>][<pr>]\r\n");
        QTest::newRow("digiwin comma")
                << 3 << "xx9,12 6901234001250    1  010" + QByteArray(52, ' ') + "Milk\r\n"
                << QByteArray("9[<2C>]12") << QByteArray();
    }
    void foreignPluNumberKeepsLine()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, pluField);
        // This local hides the helper function etLine, so the expected line is spelled out in the
        // data rows.
        QFETCH(QByteArray, etLine);
        const QString src = m_dir->filePath("p.src");
        writeFile(src, content);
        ConvertResult r;
        // Each number stands for one converter and must match the first column of the data rows.
        switch (format) {
        case 0:
            r = ConvertSpct14File(src, m_plu, options(), log());
            break;
        case 1:
            r = ConvertTransfer14File(src, m_plu, m_et, options(), log());
            break;
        case 2:
            r = ConvertTop2000File(src, m_plu, m_et, options(), log());
            break;
        default:
            r = ConvertDigiwinFile(src, m_plu, m_et, options(), log());
            break;
        }
        QCOMPARE(r.pluLines, 1);
        const QByteArray out = readFile(m_plu);
        // The only CR left must be the one of the line end, and 40 commas mean 41 fields, so the
        // PLU number added neither a line nor a field.
        QCOMPARE(out.count('\r'), 1);
        QCOMPARE(out.count(','), 40);
        QVERIFY2(out.startsWith(pluField + ','), out.constData());
        // An empty expectation means that no extra-text file may exist; readFile then returns
        // "<missing>".
        QCOMPARE(readFile(m_et), etLine.isEmpty() ? QByteArray("<missing>") : etLine);
    }

    void foreignFailures()
    {
        // A source that cannot be opened: no file, no log line.
        ConvertResult r = ConvertSpct14File(m_dir->filePath("none.plu"), m_plu, options(), log());
        QVERIFY(!r.ran);
        QVERIFY(!QFile::exists(m_plu));
        QVERIFY(m_log.isEmpty());
        // An output that cannot be created: the work-file complaint.
        const QString src = m_dir->filePath("p.SCL");
        writeFile(src, "1\r\n");
        // The PLU path is good and only the extra-text path lies in a missing folder, so failing
        // to create one of the two files is enough to stop the pass.
        r = ConvertTop2000File(src, m_plu, m_dir->filePath("no/x.Et"), options(), log());
        QVERIFY(!r.ran);
        // A single entry is expected for both calls so far, because the source that could not be
        // opened logged nothing.
        QCOMPARE(m_log, QStringList{ QString::fromUtf8("临时数据文件访问失败，请在检查后重试！") });
        // Nothing accepted: the pass ran, no line, the empty PLU file stays.
        r = ConvertTop2000File(src, m_plu, m_et, options(), log());
        // The source line "1" is too short for this layout, so no record is found, and that is not
        // a failure.
        QVERIFY(r.ran);
        QCOMPARE(r.pluLines, 0);
        QCOMPARE(readFile(m_plu), QByteArray());
        QVERIFY(!QFile::exists(m_et));
    }

private:
    // The sink holds a pointer to this test object and appends to m_log, so passes within one test
    // add up unless the test clears the list.
    LogSink log()
    {
        return [this](const QString &t) { m_log << t; };
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_plu, m_et;
    QStringList m_log;
};

// Starts the tests without a window system. The moc include after it is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_Convert)
#include "tst_convert.moc"
