#include "core/base/SheetReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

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
    if (ok && !sharedXml.isEmpty())
        ok = addEntry(zip, "xl/sharedStrings.xml", sharedXml);
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

const QByteArray goodSheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
        "2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\"><v>12</v></c><c r=\"D1\"><v>12.0</v></c><c r=\"E1\"><v>3.5</v></c></row>"
        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>内联</t></is></c>"
        "<c r=\"C3\"><v>0.30000000000000004</v></c><c r=\"D3\" t=\"b\"><v>1</v></c>"
        "<c r=\"AA3\" t=\"str\"><v>公式</v></c><c r=\"E3\" s=\"1\"/></row>"
        "</sheetData></worksheet>";
const QByteArray goodShared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\"><si><t>苹果</t></si><si><r><t>富</t></r><r><t xml:space=\"preserve\">文本 </t></r>"
        "<rPh><t>ふ</t></rPh></si></sst>";

} // namespace

class tst_SheetReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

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
        QTest::newRow("binary noise rounded") << 2 << 2 << "0.3";
        QTest::newRow("boolean") << 2 << 3 << "TRUE";
        QTest::newRow("styled empty cell") << 2 << 4 << "";
        QTest::newRow("column AA") << 2 << 26 << QString::fromUtf8("公式");
        QTest::newRow("beyond the sheet") << 100 << 100 << "";
        QTest::newRow("negative index") << -1 << 0 << "";
    }
    void xlsxCells()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath("good.xlsx");
        if (!QFile::exists(path))
            QVERIFY(writeXlsx(path, goodSheet, goodShared));
        SheetReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
        QCOMPARE(reader.cell(row, col), expected);
        QCOMPARE(reader.rowCount(), 3);
        reader.close();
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
        QCOMPARE(reader.cell(0, 2), QString());
        QCOMPARE(reader.cell(5, 5), QString());
    }

    void badFilesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("shared");
        QTest::newRow("text file") << QByteArray("a,b,c\r\n") << QByteArray() << QByteArray();
        QTest::newRow("empty file") << QByteArray("") << QByteArray() << QByteArray();
        QTest::newRow("truncated zip")
                << QByteArray("PK\x03\x04garbage", 11) << QByteArray() << QByteArray();
        QTest::newRow("ole header only")
                << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << QByteArray()
                << QByteArray();
        QTest::newRow("damaged worksheet xml")
                << QByteArray() << QByteArray("<worksheet><row>") << QByteArray();
        QTest::newRow("missing shared string")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
                              "t=\"s\"><v>5</v></c></row></sheetData></worksheet>")
                << goodShared;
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
        QTest::newRow("row after the largest row number")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"2147483647\"/><row><c><v>1</v></c>"
                              "</row></sheetData></worksheet>")
                << QByteArray();
        QTest::newRow("unnumbered row after the last row")
                << QByteArray()
                << QByteArray("<worksheet><sheetData><row r=\"1048576\"/><row/></sheetData>"
                              "</worksheet>")
                << QByteArray();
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
        QVERIFY(reader.open(m_dir.filePath("good.xlsx")) || true);
        QVERIFY(!reader.open(path));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.cell(0, 0), QString());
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
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_SheetReader)
#include "tst_sheetreader.moc"
