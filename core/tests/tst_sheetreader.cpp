#include "core/base/SheetReader.h"
#include "core/base/SheetRows.h"
#include "core/base/XlsCellStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cstring>
#include <limits>

namespace {

// Stores data as one entry of an archive already open for writing. The zip error is read after
// close(), because closing is what finishes the entry and can still fail.
bool addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    f.write(data);
    f.close();
    return f.getZipError() == ZIP_OK;
}

// A workbook as spreadsheet programs write it: the first sheet is named by workbook.xml and
// found through the relationships, strings are shared or inline.
bool writeXlsx(const QString &path, const QByteArray &sheetXml, const QByteArray &sharedXml)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The chain stops at the first entry that fails. The sheet is reached only by following rId7
    // to worksheets/data.xml, so a reader that assumed a fixed name such as sheet1.xml would not
    // find it.
    bool ok = addEntry(zip, "[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>")
            && addEntry(
                      zip, "xl/workbook.xml",
                      "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/"
                      "spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships\"><sheets><sheet name=\"商品\" "
                      "sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>")
            && addEntry(zip, "xl/_rels/workbook.xml.rels",
                        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                        "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId7\" "
                        "Type=\"ws\" Target=\"worksheets/data.xml\"/></Relationships>")
            && addEntry(zip, "xl/worksheets/data.xml", sheetXml);
    // With empty sharedXml the part is left out altogether, giving a workbook without a shared
    // string table.
    if (ok && !sharedXml.isEmpty())
        ok = addEntry(zip, "xl/sharedStrings.xml", sharedXml);
    // Closing writes the zip's central directory, so the error has to be asked for afterwards; an
    // archive without that directory could not be read.
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

// Row 2 is absent although row 3 exists, so the sheet counts three rows from two row elements. In
// row 3 the cell AA3 comes before E3, which shows that a cell's place follows from its reference
// and not from its position in the XML.
const QByteArray goodSheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
        "2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\"><v>12</v></c><c r=\"D1\"><v>12.0</v></c><c r=\"E1\"><v>3.5</v></c></row>"
        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c r=\"C3\"><v>0.30000000000000004</v></c><c r=\"D3\" t=\"b\"><v>1</v></c>"
        "<c r=\"AA3\" t=\"str\"><v>公式</v></c><c r=\"E3\" s=\"1\"/></row>"
        "</sheetData></worksheet>";
// The second string is made of two runs that must be joined, keeping the trailing space of the
// last one. The rPh part holds a reading aid and must not appear in the cell text.
const QByteArray goodShared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\"><si><t>苹果</t></si><si><r><t>富</t></r><r><t xml:space=\"preserve\">文本 </t></r>"
        "<rPh><t>ふ</t></rPh></si></sst>";

// An answer of the .xls reader program, written field by field.
struct Answer
{
    QByteArray bytes;

    // Like the other writers it returns the object itself, so a whole answer can be chained in one
    // expression in the order its bytes are laid down.
    Answer &raw(QByteArrayView b)
    {
        bytes += b;
        return *this;
    }
    Answer &tag(char t)
    {
        bytes += t;
        return *this;
    }
    Answer &u32(quint32 v)
    {
        // Lowest byte first, whatever the byte order of the machine: 1048577, which is 0x00100001,
        // is written as 01 00 10 00.
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Answer &u64(quint64 v)
    {
        for (int i = 0; i < 8; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // The length is given explicitly, so exactly four bytes are taken from the constant in the
    // shared header.
    Answer &magic() { return raw(QByteArrayView(xlsstream::Magic, 4)); }
    Answer &dims(quint32 rows, quint32 cols) { return tag('D').u32(rows).u32(cols); }
    Answer &integer(quint32 r, quint32 c, qint64 v)
    {
        // The cast keeps the two's complement bits, so -7 goes out as F9 followed by seven FF
        // bytes.
        return tag('I').u32(r).u32(c).u64(quint64(v));
    }
    Answer &number(quint32 r, quint32 c, double v)
    {
        quint64 bits = 0;
        // Copies the bit pattern instead of converting the value: 2.75 becomes 0x4006000000000000,
        // where a cast to an integer would give 2.
        std::memcpy(&bits, &v, sizeof bits);
        return tag('N').u32(r).u32(c).u64(bits);
    }
    Answer &text(quint32 r, quint32 c, const QByteArray &utf8)
    {
        // The length counts UTF-8 bytes, not characters: 商品 is two characters but is announced as
        // 6.
        return tag('T').u32(r).u32(c).u32(quint32(utf8.size())).raw(utf8);
    }
    // The count is that of the cell records before it. It is passed in rather than worked out,
    // which lets the tests write a wrong one.
    Answer &end(quint32 count) { return tag('Z').u32(count); }
};

// The cells of cells.xls as the reader program answers them, by hand.
Answer goodAnswer()
{
    // Cells go row by row and, within a row, by rising column; a changed list needs its end count
    // changed too. The last cell is kept a number because the refusal tests cut bytes off the tail
    // and rely on its 8-byte value standing right before the 5-byte end record.
    return Answer()
            .magic()
            .dims(3, 4)
            .text(0, 0, "商品")
            .integer(0, 1, 12)
            .integer(0, 3, -7)
            .text(1, 0, "ABC")
            .number(1, 1, 2.75)
            .number(1, 2, 12.0)
            .number(2, 3, std::numeric_limits<double>::quiet_NaN())
            .end(7);
}

} // namespace

class tst_SheetReader : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails Qt Test runs none of the other test functions, all of which may rely
    // on the directory for their files.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Indices are zero-based while the references in goodSheet are one-based: AA is column 1 * 26
    // + 1 = 27, hence index 26, and AA3 is found at row 2.
    void xlsxCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shared string") << 0 << 0 << QString::fromUtf8("苹果");
        QTest::newRow("rich shared string without phonetic")
                << 0 << 1 << QString::fromUtf8("富文本 ");
        QTest::newRow("whole number") << 0 << 2 << "12";
        QTest::newRow("whole number written with fraction") << 0 << 3 << "12";
        QTest::newRow("fraction") << 0 << 4 << "3.5";
        QTest::newRow("missing row") << 1 << 0 << "";
        QTest::newRow("missing cell") << 2 << 0 << "";
        QTest::newRow("inline string") << 2 << 1 << QString::fromUtf8("内联");
        // The stored 0.30000000000000004 is what binary arithmetic makes of 0.1 + 0.2; the cell
        // has to show 0.3.
        QTest::newRow("binary noise rounded") << 2 << 2 << "0.3";
        QTest::newRow("boolean") << 2 << 3 << "TRUE";
        QTest::newRow("styled empty cell") << 2 << 4 << "";
        QTest::newRow("column AA") << 2 << 26 << QString::fromUtf8("公式");
        // Indices outside the sheet, negative ones included, give an empty text and not an error,
        // so callers need no range check of their own.
        QTest::newRow("beyond the sheet") << 100 << 100 << "";
        QTest::newRow("negative index") << -1 << 0 << "";
    }
    void xlsxCells()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath("good.xlsx");
        // The function runs once per data row; the first run writes the workbook and the later
        // ones reuse it.
        if (!QFile::exists(path))
            QVERIFY(writeXlsx(path, goodSheet, goodShared));
        SheetReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(row, col), expected);
        QCOMPARE(reader.rowCount(), 3);
        reader.close();
        // After close() the reader answers as if it had no sheet, even for a cell that held text a
        // moment ago.
        QCOMPARE(reader.cell(0, 0), QString());
    }

    void xlsCells()
    {
        SheetReader reader;
        const QString path = QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/cells.xls");
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(0, 0), QString::fromUtf8("商品"));
        QCOMPARE(reader.cell(0, 1), QString("12"));
        QCOMPARE(reader.cell(1, 0), QString("ABC"));
        QCOMPARE(reader.cell(1, 1), QString("2.75"));
        QCOMPARE(reader.cell(1, 2), QString("12"));
        // An empty cell inside the sheet and a place outside it both read as an empty text.
        QCOMPARE(reader.cell(0, 2), QString());
        QCOMPARE(reader.cell(5, 5), QString());
    }

    // A workbook that trips freexl itself (a read below a stack buffer in its character set
    // conversion) is read in the child: the caller gets an error and goes on reading sheets.
    void xlsThatTripsFreexl()
    {
        SheetReader reader;
        // A good workbook is loaded first, so the checks after the failure also show that its
        // cells are gone and not merely that nothing new was read.
        QVERIFY(reader.open(QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/cells.xls")));
        const QString bad =
                QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/freexl-iconv-underflow.xls");
        QVERIFY(!reader.open(bad));
        QVERIFY(!reader.isOpen());
        QVERIFY2(reader.errorString().startsWith("cannot read the workbook: " + bad),
                 qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(0, 0), QString());
        // The same reader object must work again after the failure, without being replaced.
        QVERIFY(reader.open(QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/cells.xls")));
        QCOMPARE(reader.cell(0, 0), QString::fromUtf8("商品"));
    }

    // The reader program failing in every way the parent can see: each is a clear error, the
    // parent survives and is not left waiting.
    void xlsReaderFaults_data()
    {
        // Each script becomes the body of a shell program run in place of the reader. The rows
        // about time and size bring a limit of their own; the others pass 0 for both.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<qint64>("answerLimit");
        QTest::addColumn<QString>("error");
        // The script writes a correct magic before killing itself, so a good beginning must not
        // hide that the program died.
        QTest::newRow("crash") << QByteArray("printf KXL1; kill -SEGV $$") << 0 << qint64(0)
                               << "(the file made the reader fail)";
        QTest::newRow("unknown exit code")
                << QByteArray("exit 1") << 0 << qint64(0) << "(the file made the reader fail)";
        // Exit code 66 is the one reported as a damaged workbook; code 1 in the row above gets the
        // general message instead.
        QTest::newRow("damaged sheet")
                << QByteArray("exit 66") << 0 << qint64(0) << "damaged workbook: ";
        // With exec the shell turns into sleep, so ending the child ends the sleep too and leaves
        // no process behind. The 300 ms limit appears in the message as 0.3 s.
        QTest::newRow("time limit") << QByteArray("printf KXL1; exec sleep 30") << 300 << qint64(0)
                                    << "(reading took longer than 0.3 s)";
        // The script never stops writing, so only the limit can end it: 1 << 20 is 1048576 bytes,
        // reported as 1 MiB.
        QTest::newRow("endless answer") << QByteArray("exec cat /dev/zero") << 0
                                        << (qint64(1) << 20) << "(the sheet holds more than 1 MiB)";
        // The program prints its own first argument and exits normally, so the error has to come
        // from looking at the answer and not from the exit code.
        QTest::newRow("garbage") << QByteArray("echo \"$1\"") << 0 << qint64(0)
                                 << "(bad answer from the reader: no reader answer)";
        // The magic and the tag D are there, but the eight bytes for rows and columns are not.
        QTest::newRow("answer cut short") << QByteArray("printf KXL1D") << 0 << qint64(0)
                                          << "(bad answer from the reader: no sheet dimensions)";
    }
    void xlsReaderFaults()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, timeLimitMs);
        QFETCH(qint64, answerLimit);
        QFETCH(QString, error);
        const QString helper = m_dir.filePath(QString("reader-%1.sh").arg(QTest::currentDataTag()));
        {
            // The enclosing block ends the file object's life, so the script is flushed and closed
            // before it is run.
            QFile f(helper);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + script + "\n");
            // A newly written file is not executable; without this permission the child could not
            // be started and every row would test that instead.
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        SheetReader::setXlsReaderForTesting(helper, timeLimitMs, answerLimit);
        SheetReader reader;
        const QString path = QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/cells.xls");
        const bool opened = reader.open(path);
        // Put back before the first check: a failing QVERIFY returns from the function at once,
        // and the tests after it would go on using this script. That is why the result is kept in
        // a variable.
        SheetReader::setXlsReaderForTesting(QString());
        QVERIFY(!opened);
        QVERIFY(!reader.isOpen());
        QVERIFY2(reader.errorString().contains(error), qPrintable(reader.errorString()));
        // Whatever went wrong in the child, the message names the workbook.
        QVERIFY(reader.errorString().contains(path));
    }

    void xlsReaderMissing()
    {
        // Nothing creates a file of this name in the directory, so starting the reader fails
        // before any workbook is looked at.
        SheetReader::setXlsReaderForTesting(m_dir.filePath("no-such-reader"));
        SheetReader reader;
        const bool opened =
                reader.open(QStringLiteral(SUITE_SOURCE_DIR "/core/tests/data/cells.xls"));
        SheetReader::setXlsReaderForTesting(QString());
        QVERIFY(!opened);
        QVERIFY2(reader.errorString().contains("is missing"), qPrintable(reader.errorString()));
    }

    void xlsAnswerCells()
    {
        SheetReader reader;
        // Hands over the bytes directly, without a child process, so a failure here points at how
        // the answer is understood and not at how it is fetched.
        QVERIFY2(reader.openXlsAnswer(goodAnswer().bytes), qPrintable(reader.errorString()));
        QVERIFY(reader.isOpen());
        QCOMPARE(reader.rowCount(), 3);
        QCOMPARE(reader.cell(0, 0), QString::fromUtf8("商品"));
        QCOMPARE(reader.cell(0, 1), QString("12"));
        QCOMPARE(reader.cell(0, 2), QString());
        QCOMPARE(reader.cell(0, 3), QString("-7"));
        QCOMPARE(reader.cell(1, 1), QString("2.75"));
        QCOMPARE(reader.cell(1, 2), QString("12"));
        // This cell holds NaN, which has no text of its own and reads as empty.
        QCOMPARE(reader.cell(2, 3), QString());
    }

    // Answers that are not what the reader program writes: refused whole, nothing kept.
    void xlsAnswerRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        const QByteArray good = goodAnswer().bytes;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text instead") << QByteArray("cannot open file\n");
        // Drops the four magic bytes and puts others in their place; everything after them is
        // still a valid answer.
        QTest::newRow("wrong magic") << QByteArray("KXL2" + good.mid(4));
        QTest::newRow("cells before dimensions")
                << Answer().magic().integer(0, 0, 1).dims(1, 1).end(1).bytes;
        // One row more than 2^20 = 1048576; the next case has one column more than 2^14 = 16384.
        // Both answers are otherwise complete and hold no cells, so the dimensions alone must
        // cause the refusal.
        QTest::newRow("too many rows") << Answer().magic().dims(1048577, 1).end(0).bytes;
        QTest::newRow("too many columns") << Answer().magic().dims(1, 16385).end(0).bytes;
        // With two rows the valid indices are 0 and 1, so 2 is the first one outside.
        QTest::newRow("row outside") << Answer().magic().dims(2, 2).integer(2, 0, 1).end(1).bytes;
        QTest::newRow("column outside")
                << Answer().magic().dims(2, 2).integer(0, 2, 1).end(1).bytes;
        // A number that turns into -1 as a signed 32-bit integer and into 0 when 1 is added to it
        // in 32 bits, so a range check made in a narrow type would let it through.
        QTest::newRow("huge row number")
                << Answer().magic().dims(2, 2).integer(0xFFFFFFFF, 0, 1).end(1).bytes;
        // The two records differ in kind and the count of 2 fits them, leaving the repeated
        // position as the only mistake.
        QTest::newRow("same cell twice")
                << Answer().magic().dims(2, 2).integer(0, 1, 1).text(0, 1, "x").end(2).bytes;
        // Row 1 comes before row 0. A higher column does not make up for a lower row.
        QTest::newRow("out of order")
                << Answer().magic().dims(2, 2).integer(1, 0, 1).integer(0, 1, 1).end(2).bytes;
        QTest::newRow("empty text") << Answer().magic().dims(1, 1).text(0, 0, "").end(1).bytes;
        // Announces 100 bytes of text and supplies 3, so the length has to be compared with what
        // is left before reading.
        QTest::newRow("text past the end")
                << Answer().magic().dims(1, 1).tag('T').u32(0).u32(0).u32(100).raw("abc").bytes;
        // A cell holds at most 32767 characters and UTF-8 needs up to 4 bytes for one, so 131068
        // bytes is the limit and this text has 131069.
        QTest::newRow("text longer than a cell holds")
                << Answer().magic()
                           .dims(1, 1)
                           .text(0, 0, QByteArray(32767 * 4 + 1, 'a'))
                           .end(1)
                           .bytes;
        QTest::newRow("unknown record") << Answer().magic().dims(1, 1).tag('X').end(0).bytes;
        QTest::newRow("second dimensions") << Answer().magic().dims(1, 1).dims(9, 9).end(0).bytes;
        // Removes the whole end record, one tag byte and four count bytes, so the answer stops
        // cleanly between two records.
        QTest::newRow("no end") << good.left(good.size() - 5);
        // Removes the end record and 4 of the 8 bytes of the last number.
        QTest::newRow("cut inside a number") << good.left(good.size() - 9);
        QTest::newRow("end counts other cells") << Answer().magic().dims(1, 1).end(1).bytes;
        QTest::newRow("bytes after the end") << QByteArray(good + '\0');
    }
    void xlsAnswerRefused()
    {
        QFETCH(QByteArray, answer);
        SheetReader reader;
        // Loading a good answer first makes the checks below meaningful: the refusal must also
        // clear the sheet the reader already held.
        QVERIFY(reader.openXlsAnswer(goodAnswer().bytes));
        QVERIFY(!reader.openXlsAnswer(answer));
        QVERIFY(!reader.isOpen());
        QVERIFY(reader.errorString().startsWith("bad answer from the .xls reader: "));
        QCOMPARE(reader.rowCount(), 0);
        QCOMPARE(reader.cell(0, 0), QString());
    }

    // A row gives either content, written to the file as it is, or sheet, which is packed into a
    // real workbook together with shared. An empty sheet selects the first way.
    void badFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("shared");
        QTest::newRow("text file") << QByteArray("a,b,c\r\n") << QByteArray() << QByteArray();
        QTest::newRow("empty file") << QByteArray("") << QByteArray() << QByteArray();
        // The length is 4 signature bytes plus 7 letters.
        QTest::newRow("truncated zip")
                << QByteArray("PK\x03\x04garbage", 11) << QByteArray() << QByteArray();
        // The length has to be given, because the zero bytes after the 8-byte signature would
        // otherwise end the string early.
        QTest::newRow("ole header only")
                << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << QByteArray()
                << QByteArray();
        QTest::newRow("damaged worksheet xml")
                << QByteArray() << QByteArray("<worksheet><row>") << QByteArray();
        // The table holds two strings, with indices 0 and 1, and the cell asks for index 5.
        QTest::newRow("missing shared string")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
                              "t=\"s\"><v>5</v></c></row></sheetData></worksheet>")
                << goodShared;
        // The reference has its digit before its letter.
        QTest::newRow("bad cell reference")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"1A\">"
                              "<v>5</v></c></row></sheetData></worksheet>")
                << QByteArray();
        // Row numbers past the last row of a worksheet: refused, never counted on.
        QTest::newRow("row number beyond the sheet")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1048577\"><c><v>5</v></c></row>"
                              "</sheetData></worksheet>")
                << QByteArray();
        // 2147483647 is the largest 32-bit signed integer. The next row has no number and would
        // take the one after it, which does not fit.
        QTest::newRow("row after the largest row number")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"2147483647\"/><row><c><v>1</v></c>"
                              "</row></sheetData></worksheet>")
                << QByteArray();
        // Row 1048576 is still allowed; the unnumbered row after it would be 1048577. Neither row
        // has cells, so the numbering itself must be checked.
        QTest::newRow("unnumbered row after the last row")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1048576\"/><row/></sheetData>"
                              "</worksheet>")
                << QByteArray();
        // Here the row has no number and the too large one stands in the cell's reference, which
        // needs its own check.
        QTest::newRow("cell beyond the last row")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row><c r=\"A2147483647\"><v>1</v></c>"
                              "</row></sheetData></worksheet>")
                << QByteArray();
    }
    void badFilesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, shared);
        const QString path = m_dir.filePath(QString("bad-%1.xlsx").arg(QTest::currentDataTag()));
        if (sheet.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        } else {
            QVERIFY(writeXlsx(path, sheet, shared));
        }
        SheetReader reader;
        // good.xlsx exists only if xlsxCells() has run before, so the result is not insisted on.
        // When it does open, the checks below also show that a refused file drops the sheet held
        // before.
        QVERIFY(reader.open(m_dir.filePath("good.xlsx")) || true);
        QVERIFY(!reader.open(path));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.cell(0, 0), QString());

        // Read row by row the damage is found as the rows come, at the latest at the end.
        SheetRows rows;
        bool read = rows.open(path);
        // The loop stops at the first row that fails. Files whose damage lies further on may pass
        // all four rows and must then fail in finishRows().
        for (int row = 0; read && row < 4; ++row)
            read = rows.seekRow(row);
        QVERIFY(!(read && rows.finishRows()));
        QVERIFY(!rows.errorString().isEmpty());
        QVERIFY(!rows.isOpen());
        QCOMPARE(rows.cell(0, 0), QString());
    }

    // Read row by row, a sheet gives the cells open() gives, whatever order or numbering its
    // rows and cells come in (a sheet whose later rows come first is read whole instead).
    void rowByRowLikeWhole_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::newRow("cells of every kind") << goodSheet;
        // Things without a number follow the one before: the first row gives A1 and B1, the empty
        // row counts as row 2, and in the third the cell after C3 is D3.
        QTest::newRow("unnumbered rows and cells")
                << QByteArray("<worksheet><sheetData><row><c><v>1</v></c><c><v>2</v></c></row>"
                              "<row/><row><c r=\"C3\"><v>3</v></c><c><v>4</v></c></row>"
                              "</sheetData></worksheet>");
        // B3 stands inside row 1 but belongs to row 3, so it has to be kept until that row is
        // asked for and joined there with A3.
        QTest::newRow("cell named in another row") << QByteArray(
                "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                "<c r=\"B3\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v>"
                "</c></row><row r=\"5\"><c><v>5</v></c></row></sheetData></worksheet>");
        // A2 is given two values, and B2 a value and then an empty cell. The test does not fix
        // which one wins, only that both ways of reading agree.
        QTest::newRow("cell given twice")
                << QByteArray("<worksheet><sheetData><row r=\"2\"><c r=\"A2\"><v>1</v></c>"
                              "<c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>3</v></c><c r=\"B2\"/>"
                              "</row></sheetData></worksheet>");
        QTest::newRow("later row first, nothing read yet")
                << QByteArray("<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                              "<row r=\"6\"><c><v>6</v></c></row><row r=\"4\"><c><v>4</v></c>"
                              "</row><row r=\"8\"><c><v>8</v></c></row></sheetData></worksheet>");
        QTest::newRow("empty sheet") << QByteArray("<worksheet><sheetData/></worksheet>");
    }
    void rowByRowLikeWhole()
    {
        QFETCH(QByteArray, sheet);
        const QString path = m_dir.filePath(QString("rows-%1.xlsx").arg(QTest::currentDataTag()));
        QVERIFY(writeXlsx(path, sheet, goodShared));
        SheetReader whole;
        SheetRows rows;
        QVERIFY2(whole.open(path), qPrintable(whole.errorString()));
        QVERIFY2(rows.open(path), qPrintable(rows.errorString()));
        // Goes past the last row and column of the sheets above, so the empty places around them
        // are compared as well; 30 columns take in AA at index 26. Rows are asked for in rising
        // order, as reading them one after another needs.
        for (int row = 0; row < 10; ++row) {
            QVERIFY2(rows.seekRow(row), qPrintable(rows.errorString()));
            for (int col = 0; col < 30; ++col)
                QVERIFY2(rows.cell(row, col) == whole.cell(row, col),
                         qPrintable(QString("row %1, column %2: %3 instead of %4")
                                            .arg(row)
                                            .arg(col)
                                            .arg(rows.cell(row, col), whole.cell(row, col))));
        }
        // The row counts are compared after this call, which reads whatever is left of the sheet.
        QVERIFY(rows.finishRows());
        QCOMPARE(rows.rowCount(), whole.rowCount());
        // A row asked for again reads the sheet whole.
        QVERIFY(rows.seekRow(0));
        QCOMPARE(rows.cell(0, 0), whole.cell(0, 0));
    }

    // Numbers as sheets store them read as numberText() writes their value, whichever way
    // they are written: whole, with a fraction, leading or trailing zeros, many digits, tiny,
    // huge, exponents, signs.
    void numberCellsAsTheirValue()
    {
        // "-" is no number and 1e400 is too large for a double; both stay as written.
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The loop after the
        // list multiplies in int: its largest product, 399 * 1234567 = 492592233, fits, but a
        // factor above 1739 would overflow.
        QStringList raws{ "0",
                          "-0",
                          "7",
                          "-7",
                          "007",
                          "12.0",
                          "3.25",
                          "-3.25",
                          "0.5",
                          "0.0001",
                          "0.00001",
                          "0.00012",
                          "-0.0001234",
                          "123456789012345",
                          "1234567890123456",
                          "999999999999999",
                          "12345678901234.5",
                          "1234567890123.45",
                          "1.23456789012345",
                          "1.234567890123456",
                          "0.123456789012345",
                          "0.1234567890123456",
                          "0.000123456789012345",
                          "1e3",
                          "1E-5",
                          "2.5e+20",
                          "0.30000000000000004",
                          "100.10",
                          "+5",
                          ".5",
                          "5.",
                          "1.",
                          "-",
                          "1e400",
                          "00.5",
                          "9007199254740993" };
        // Generated ones: fractions of every length and scale.
        for (int i = 1; i < 400; ++i)
            raws << QString::number(i * 7919 % 100000) + "." + QString::number(i * 104729 % 997)
                 << "0.0" + QString::number(i * 31) << QString::number(i * 1234567, 10)
                 << "-" + QString::number(i) + "." + QString::number(i * 3);
        // One cell per row in the first column. Row numbers in the XML start at 1, so raws[r] is
        // written as row r + 1 and read back at index r.
        QByteArray sheet = "<worksheet><sheetData>";
        for (qsizetype r = 0; r < raws.size(); ++r)
            sheet += "<row r=\"" + QByteArray::number(r + 1) + "\"><c><v>" + raws[r].toUtf8()
                    + "</v></c></row>";
        sheet += "</sheetData></worksheet>";
        const QString path = m_dir.filePath("numbers.xlsx");
        QVERIFY(writeXlsx(path, sheet, QByteArray()));
        SheetReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        for (qsizetype r = 0; r < raws.size(); ++r) {
            bool ok = false;
            const double d = raws[r].toDouble(&ok);
            // The expected text comes from parsing the whole value and formatting it with
            // numberText(), so cell() must agree with that path however it gets its result. Text
            // that does not parse is expected unchanged.
            const QString expected = ok ? SheetReader::numberText(d) : raws[r];
            QVERIFY2(reader.cell(int(r), 0) == expected,
                     qPrintable(QString("%1 read as %2, not %3")
                                        .arg(raws[r], reader.cell(int(r), 0), expected)));
        }
    }

    // A cell of a row already read, coming after later rows: the rows read lacked it, so the
    // reading fails instead of giving other cells than open() gives.
    void rowByRowCellOfARowAlreadyRead()
    {
        const QString path = m_dir.filePath("back.xlsx");
        QVERIFY(writeXlsx(path,
                          "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row>"
                          "<row r=\"2\"><c><v>2</v></c></row><row r=\"3\"><c><v>3</v></c>"
                          "</row><row r=\"1\"><c r=\"B1\"><v>9</v></c></row></sheetData>"
                          "</worksheet>",
                          QByteArray()));
        SheetRows reader;
        QVERIFY(reader.open(path));
        QVERIFY(reader.seekRow(0));
        QCOMPARE(reader.cell(0, 0), QString("1"));
        QVERIFY(reader.seekRow(1));
        // Right after row 3 the sheet returns to row 1, which was already handed out without B1.
        // The failure therefore comes when index 2 is asked for, not earlier.
        QVERIFY(!reader.seekRow(2));
        QVERIFY(reader.errorString().contains("out of order"));
        QVERIFY(!reader.isOpen());
    }

    void lastRowOfTheSheet()
    {
        const QString path = m_dir.filePath("lastrow.xlsx");
        QVERIFY(writeXlsx(path,
                          "<worksheet><sheetData><row r=\"1048576\"><c r=\"B1048576\"><v>7</v></c>"
                          "</row></sheetData></worksheet>",
                          QByteArray()));
        SheetReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        // The single cell stands in the last possible row, so the count is the full 1048576 and
        // the highest index is 1048575.
        QCOMPARE(reader.rowCount(), 1048576);
        QCOMPARE(reader.cell(1048575, 1), QString("7"));
    }

    void missingFile()
    {
        SheetReader reader;
        QVERIFY(!reader.open(m_dir.filePath("nothing.xlsx")));
        QVERIFY(reader.errorString().contains("not found"));
    }

private:
    // Shared by all test functions and removed with its contents at the end. File names must
    // differ between tests, except for good.xlsx, which is reused on purpose.
    QTemporaryDir m_dir;
};

// Runs the tests without a GUI application. The class is declared in a .cpp file, so the moc
// output has to be included after it.
QTEST_GUILESS_MAIN(tst_SheetReader)
#include "tst_sheetreader.moc"
