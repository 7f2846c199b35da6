/*
 * Checks the solution record, its storage on disk, the row reader and the extra-text converter
 * against literal bytes. Most tests build a record with the setters, write a source into a
 * temporary folder, run one function and compare the returned values or the output file. Expected
 * texts are in GBK, so offsets and row lengths count two bytes for a Chinese character. The
 * conversion tests also fix what happens to unsuitable input: rows are passed over silently, while
 * a bad solution or source stops the pass with one logged message.
 */
#include "core/text/Gbk.h"
#include "imports/solution/ConvertEt.h"
#include "imports/solution/CutFixedField.h"
#include "imports/solution/ImportSolutionFile.h"
#include "imports/solution/SolutionStore.h"
#include "imports/solution/SourceRows.h"
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace imports::solution;
using namespace testbytes;

namespace {

// The literals here are UTF-8 while sources, list file and output hold GBK. "苹果" is 6 bytes in the
// literal and 4 in the result, which is what the positions in the fixed-width tests count.
QByteArray gbk(const char *utf8)
{
    const std::string b = text::utf8ToGbk(utf8);
    return QByteArray(b.data(), qsizetype(b.size()));
}

// A delimited extra-text solution: number in column 0, text 1 in column 1, text 3 in column 3.
ImportSolutionFile delimitedEt(const char *separator = ",")
{
    ImportSolutionFile s;
    s.setKind(ImportSolutionFile::KindDelimited);
    s.setFileFormat(ImportSolutionFile::FormatText);
    s.setStartRow(1);
    s.setSeparator(separator);
    // Column 0 is a real column, so a field that is not wanted needs -1; the three mapped fields
    // are set after this loop, which would otherwise wipe them.
    for (int f = 0; f < FieldCount; ++f)
        s.setColumn(Field(f), -1);
    s.setColumn(plunr, 0);
    s.setColumn(et1, 1);
    s.setColumn(et3, 3);
    return s;
}

// A workbook of one sheet (its <sheetData> content given), at the place a workbook that names no
// sheet has it.
bool writeXlsx(const QString &path, const QByteArray &sheetData)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QuaZipFile w(&zip);
    if (!w.open(QIODevice::WriteOnly, QuaZipNewInfo("xl/workbook.xml")))
        return false;
    w.write("<?xml version=\"1.0\"?><workbook/>");
    w.close();
    // The archive takes one open entry at a time, so the workbook entry is closed before this one
    // is opened.
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo("xl/worksheets/sheet1.xml")))
        return false;
    f.write("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
            "spreadsheetml/2006/main\"><sheetData>"
            + sheetData + "</sheetData></worksheet>");
    f.close();
    // Closing writes the archive's directory, so the error code is read after it to catch a
    // failure there too.
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

} // namespace

// QtTest runs each private slot as a test, apart from init() and the slots ending in _data, which
// fill the table for the test named before that suffix. Tests share nothing but the helpers above
// and the folder that init() makes.
class tst_ImportSolution : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and again before each row of a data table. Replacing the pointer
    // deletes the previous folder with its files, so no row sees the output of another.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    // Every field lands at its documented offset, little-endian, and only in its own block.
    void layoutOffsets()
    {
        ImportSolutionFile s;
        s.setKind(241);
        s.setFileFormat(1);
        s.setStartRow(3);
        // The two bytes differ on purpose: 0x0102 has to appear as 02 at offset 20 and 01 at
        // offset 21, which a value such as 0x0101 could not show.
        s.setRowLength(0x0102);
        s.setColumn(tarenr, -1);
        s.setPosition(et8, 0x1234, 0x5678);
        s.setRate(Block::Column, Rate::SpecialPrice, 5);
        s.setRate(Block::Position, Rate::UnitPrice, 65535);
        s.setFlagValue(Block::Position, Flag::TraceablityPrint, "Y");
        s.setWeightUnitValue(Block::Column, 2, "J");
        const auto &b = s.bytes();
        QCOMPARE(b[0], 241);
        QCOMPARE(b[4], 1);
        QCOMPARE(b[8], 3);
        QCOMPARE(b[20], 0x02);
        QCOMPARE(b[21], 0x01);
        // A column is a signed 16-bit number, so -1 is stored as FF FF and must read back as -1
        // below, while the rate 65535 reads back unsigned.
        QCOMPARE(b[3868], 0xFF);
        QCOMPARE(b[3869], 0xFF);
        // A position is a pair of 16-bit numbers, start then end. The pair of et8 fills offsets
        // 4560 to 4563, the last four bytes of the 4564-byte record.
        QCOMPARE(b[4560], 0x34);
        QCOMPARE(b[4561], 0x12);
        QCOMPARE(b[4562], 0x78);
        QCOMPARE(b[4563], 0x56);
        QCOMPARE(b[3902], 5);
        QCOMPARE(b[4208], 0xFF);
        QCOMPARE(b[4500], 'Y');
        QCOMPARE(b[3832], 'J');
        QCOMPARE(s.rate(Block::Position, Rate::UnitPrice), 65535);
        QCOMPARE(s.column(tarenr), -1);
        QCOMPARE(ImportSolutionFile::columnOffset(et1), std::size_t(4040));
        // This pair covers 4496 to 4499, so the flag text of the same block begins directly after
        // it, at 4500, where 'Y' was found above.
        QCOMPARE(ImportSolutionFile::positionOffset(traceablityprintflag), std::size_t(4496));
    }

    // Texts: a full separator has no terminator and reads back whole; an over-long example is
    // cut at 1200 bytes without touching the next field and never inside a character.
    void textFields()
    {
        ImportSolutionFile s;
        // Eight characters fill the separator field completely. Offset 20 is the low byte of the
        // row length, so a terminator or a ninth byte written past the field would show there.
        s.setSeparator("12345678");
        QCOMPARE(s.separator(), std::string("12345678"));
        QCOMPARE(s.bytes()[20], 0);
        // Example 2 is set before the over-long example 1, so that an overrun of the first would
        // damage it and be noticed.
        s.setExampleLine(2, "second");
        // 1199 letters and one two-byte character make 1201 bytes. Cutting at 1200 would keep half
        // of the character, so it is dropped whole and 1199 bytes remain.
        std::string longLine(1199, 'a');
        longLine += gbk("品").toStdString(); // the character would straddle the field end
        s.setExampleLine(1, longLine);
        QCOMPARE(s.exampleLine(1), std::string(1199, 'a'));
        QCOMPARE(s.exampleLine(2), std::string("second"));
        s.setCountWords(Block::Column, "  1,PCS\t");
        QCOMPARE(s.countWords(Block::Column), std::string("1,PCS"));
        // Both separators trim to nothing, yet the TAB is still recognised by its raw byte while
        // three blanks count as no separator.
        s.setSeparator("\t");
        QCOMPARE(solutionSeparator(s), std::string("\t"));
        s.setSeparator("   ");
        QCOMPARE(solutionSeparator(s), std::string());
    }

    void loaderSizes_data()
    {
        // Sizes one byte either side of the record show that neither a short nor a long file is
        // taken. 7000 bytes goes beyond the loader's read limit of 6000 and must be refused as
        // well, not judged by the part read.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("4563 bytes") << 4563 << false;
        QTest::newRow("4564 bytes") << 4564 << true;
        QTest::newRow("4565 bytes") << 4565 << false;
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("longer than the read buffer") << 7000 << false;
    }
    void loaderSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        const QString app = m_dir->path();
        QDir(app).mkpath("Import");
        // With every byte 07, the four-byte start row reads 0x07070707 whatever the byte order, a
        // value that cannot be mistaken for the 42 set before loading.
        QByteArray bytes(size, '\x07');
        writeFile(app + "/Import/s.dat", bytes);
        ImportSolutionFile record;
        record.setStartRow(42); // the record before the load
        QCOMPARE(LoadImportScheme(app, "s", record), accepted);
        QCOMPARE(record.startRow(), accepted ? 0x07070707 : 42);
        QVERIFY(!LoadImportScheme(app, "missing", record));
    }

    // Write, read back, compare; the file is exactly the record.
    void writeReadBack()
    {
        const QString app = m_dir->path();
        // The name is written with a blank behind it and read with one in front; both must lead to
        // the same trimmed file name. The Chinese example line puts bytes above 7F into the
        // record.
        ImportSolutionFile s = delimitedEt(";");
        s.setExampleLine(1, sv(gbk("1;苹果;;红")));
        QVERIFY(writeSolutionFile(app, QString::fromUtf8("水果 "), s));
        const QByteArray onDisk = readFile(app + QString::fromUtf8("/Import/水果.dat"));
        QCOMPARE(onDisk.size(), 4564);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(s.bytes().data()), 4564), onDisk);
        ImportSolutionFile back;
        QVERIFY(LoadImportScheme(app, QString::fromUtf8(" 水果"), back));
        QVERIFY(back == s);
    }

    void unsafeNames_data()
    {
        // Each name fails for a reason of its own: a separator of either kind, the folder itself,
        // nothing left after trimming, or a control character. A line break would also turn one
        // entry of the list file into two.
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../x";
        QTest::newRow("backslash") << "..\\x";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("blank") << "   ";
        QTest::newRow("line break") << "a\r\nb";
    }
    void unsafeNames()
    {
        QFETCH(QString, name);
        // The program folder sits one level below the temporary folder, which holds no files of
        // its own; anything written outside the program folder at that level shows up in the last
        // check.
        const QString app = m_dir->path() + "/app";
        QDir().mkpath(app + "/Import");
        // A file that "../x" would reach if the name were used as a path.
        writeFile(app + "/x.dat", QByteArray(4564, '\0'));
        QVERIFY(!isSafeSolutionName(name));
        QVERIFY(solutionFilePath(app, name).isEmpty());
        ImportSolutionFile s;
        QVERIFY(!writeSolutionFile(app, name, s));
        // The x.dat planted above has the exact record size, so it would load if it were reached;
        // the refusal can only come from the name.
        QVERIFY(!LoadImportScheme(app, name, s));
        QStringList entries{ name, "ok" };
        writeFile(app + "/Import/ok.dat", QByteArray(4564, '\0'));
        // Without a list file, pruning works on the entries passed in, so the unsafe name really
        // goes through the check instead of being replaced by lines read from disk.
        QFile::remove(app + "/ImportSolution.lst");
        pruneSolutionList(app, entries);
        QCOMPARE(entries, QStringList{ "ok" });
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

    // Pruning: the list file replaces the entries, entries without a file go (matched trimmed,
    // blanks kept in the list), the file is written back in GBK with CR LF.
    void listPruning()
    {
        const QString app = m_dir->path();
        QDir(app).mkpath("Import");
        writeFile(app + "/Import/a.dat", QByteArray(4564, '\0'));
        writeFile(app + QString::fromUtf8("/Import/品名.dat"), QByteArray(4564, '\0'));
        // " a " has to match a.dat once trimmed but keep its blanks in the list, "gone" has no
        // file, and the Chinese name shows that the list is read and written as GBK.
        writeFile(app + "/ImportSolution.lst", " a \r\ngone\r\n" + gbk("品名") + "\r\n");
        QStringList entries{ "stale" };
        pruneSolutionList(app, entries);
        QCOMPARE(entries, (QStringList{ " a ", QString::fromUtf8("品名") }));
        QCOMPARE(readFile(app + "/ImportSolution.lst"), " a \r\n" + gbk("品名") + "\r\n");
        // The lookup ignores both the blanks and the letter case, so "A" finds the entry " a ".
        QCOMPARE(indexOfSolution(entries, "A"), 0);
        QCOMPARE(solutionFilePath(app, "A"), app + "/Import/a.dat"); // the file of another case
        QCOMPARE(indexOfSolution(entries, "b"), -1);

        // Missing list file: the entries stay and the file is created (empty here).
        QFile::remove(app + "/ImportSolution.lst");
        QStringList none;
        pruneSolutionList(app, none);
        QVERIFY(none.isEmpty());
        QCOMPARE(readFile(app + "/ImportSolution.lst"), QByteArray());
        // An empty list file is still a list: the result holds no entries but is not nullopt,
        // which stands for a missing file.
        QVERIFY(loadSolutionList(app).has_value());
    }

    void cutFixedField_data()
    {
        // Positions count bytes from 1 and the end is exclusive: start 2 and end 5 take bytes 2, 3
        // and 4 of "ABCDEFG", which is "BCD". A start on the very last byte gives nothing, even
        // though one byte is there.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("middle") << QByteArray("ABCDEFG") << 2 << 5 << QByteArray("BCD");
        QTest::newRow("start 0 counts as 1")
                << QByteArray("ABCDEFG") << 0 << 4 << QByteArray("ABC");
        QTest::newRow("start equals end") << QByteArray("ABCDEFG") << 3 << 3 << QByteArray();
        QTest::newRow("starts on last byte") << QByteArray("ABCDEFG") << 7 << 9 << QByteArray();
        QTest::newRow("past the end is cut short")
                << QByteArray("ABCDEFG") << 5 << 50 << QByteArray("EFG");
        QTest::newRow("trimmed") << QByteArray("AB  X  ") << 2 << 8 << QByteArray("B  X");
        QTest::newRow("empty line") << QByteArray() << 1 << 4 << QByteArray();
        // In these lines 苹 is bytes 3 and 4, 果 is bytes 5 and 6, and X is byte 7. Half a character
        // at either edge is dropped: 3 to 6 covers 苹 and the first byte of 果 and gives 苹, while 4
        // to 8 begins inside 苹 and gives 果X.
        QTest::newRow("whole characters") << gbk("12苹果X") << 3 << 7 << gbk("苹果");
        QTest::newRow("end splits a character") << gbk("12苹果X") << 3 << 6 << gbk("苹");
        QTest::newRow("start on a second byte") << gbk("12苹果X") << 4 << 8 << gbk("果X");
        QTest::newRow("only half a character") << gbk("12苹果X") << 3 << 4 << QByteArray();
    }
    void cutFixedField()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QByteArray, expected);
        const std::string_view got = CutFixedField(sv(line), start, end);
        QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), expected);
    }

    void numberCheck_data()
    {
        // Empty and Skip are kept apart because the converter counts empty numbers towards ending
        // the pass, as the conversion tables below show. A single "0" is Empty, but "00" is Skip.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << int(NumberCheck::Empty);
        QTest::newRow("zero") << QByteArray("0") << int(NumberCheck::Empty);
        QTest::newRow("double zero") << QByteArray("00") << int(NumberCheck::Skip);
        QTest::newRow("negative") << QByteArray("-3") << int(NumberCheck::Skip);
        QTest::newRow("letters") << QByteArray("abc") << int(NumberCheck::Skip);
        QTest::newRow("nine digits") << QByteArray("123456789") << int(NumberCheck::Skip);
        QTest::newRow("leading zeros") << QByteArray("00012") << int(NumberCheck::Accept);
        // A blank is accepted in front but not behind. Column texts reach the check already
        // trimmed, which is why "12 " in a TAB-separated source still converts.
        QTest::newRow("blank before") << QByteArray(" 12") << int(NumberCheck::Accept);
        QTest::newRow("blank after") << QByteArray("12 ") << int(NumberCheck::Skip);
        QTest::newRow("fraction") << QByteArray("0.5") << int(NumberCheck::Skip);
    }
    void numberCheck()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QCOMPARE(int(checkNumber(sv(text))), expected);
    }

    // The extra-text converter over delimited texts, byte for byte.
    void convertDelimited_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("expected");
        // Stands between the eight texts of an output line, so a complete line holds it seven
        // times. With texts 1 and 3 mapped, two of them follow text 1 and five follow text 3.
        const QByteArray pr = "[<pr>]";
        QTest::newRow("example line")
                << QByteArray(",") << QByteArray("12,apple,,red\r\n")
                << "12,apple" + pr + pr + "red" + pr + pr + pr + pr + pr + "\r\n";
        QTest::newRow("tab, LF only, trailing blank on number")
                << QByteArray("\t") << QByteArray("12 \tapple\t\tred\n")
                << "12,apple" + pr + pr + "red" + pr + pr + pr + pr + pr + "\r\n";
        // The comma inside the text is written as "[<2C>]", since the one plain comma of an output
        // line divides the number from the texts. The quotation marks pass through, and x is lost
        // because column 2 is not mapped.
        QTest::newRow("quotes are not special, comma escaped")
                << QByteArray(";") << QByteArray("7;\"a,b\";x;y\r\n")
                << "7,\"a[<2C>]b\"" + pr + pr + "y" + pr + pr + pr + pr + pr + "\r\n";
        // "1,a" with its LF is 4 bytes, below the minimum of 5, so it gives no row although it has
        // a number and a text.
        QTest::newRow("short and empty lines are passed over")
                << QByteArray(",") << QByteArray("\r\n1,a\n\r\n12,apple,,red\r\n")
                << "12,apple" + pr + pr + "red" + pr + pr + pr + pr + pr + "\r\n";
        // The fillers make these lines long enough to be read as rows. Five of them have an empty
        // number or 0, "abc" is skipped without ending the pass, and the row with number 5 is
        // still reached.
        QTest::newRow("five empty numbers then one more read on")
                << QByteArray(",")
                << QByteArray(",xxxx\r\n,xxxx\r\n0,xxx\r\n,xxxx\r\n,xxxx\r\n"
                              "abc,zz\r\n5,text\r\n")
                << "5,text" + pr + pr + pr + pr + pr + pr + pr + "\r\n";
        // The same five rows followed by a sixth empty number: the pass stops there, and the good
        // row behind it is never converted.
        QTest::newRow("sixth empty number ends the pass")
                << QByteArray(",")
                << QByteArray(",xxxx\r\n,xxxx\r\n0,xxx\r\n,xxxx\r\n,xxxx\r\n"
                              "0,xxx\r\n5,text\r\n")
                << QByteArray("<missing>");
        // The full-width comma is two bytes in GBK, so the split has to compare whole characters;
        // a match that began on a second byte would tear a character apart.
        QTest::newRow("Chinese separator splits only on characters")
                << gbk("，") << gbk("9，苹果，，红") + "\r\n"
                << "9," + gbk("苹果") + pr + pr + gbk("红") + pr + pr + pr + pr + pr + "\r\n";
        QTest::newRow("5000-byte line stays one row")
                << QByteArray(",") << "3," + QByteArray(4990, 'x') + ",,y\r\n"
                << "3," + QByteArray(4990, 'x') + pr + pr + "y" + pr + pr + pr + pr + pr + "\r\n";
        // The length is passed explicitly because the data holds zero bytes, at which a plain C
        // string would end.
        QTest::newRow("binary file")
                << QByteArray(",")
                << QByteArray::fromRawData("\x00\x01\xff\xfe\x80,\x81\x00\n\x00\x00\x00\x00\x00\n",
                                           15)
                << QByteArray("<missing>");
    }
    void convertDelimited()
    {
        QFETCH(QByteArray, separator);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, expected);
        const QString src = m_dir->filePath("src.txt"), out = m_dir->filePath("out.Et");
        writeFile(src, source);
        QStringList log;
        const ConvertResult r =
                ConvertEtFileBySolution(delimitedEt(separator.constData()), src, out, {},
                                        [&](const QString &t) { log << t; });
        // Passing rows over is no failure: the pass counts as run and logs nothing, even for the
        // tables' sources that yield no output line. etWritten has to agree with whether the
        // output exists.
        QVERIFY(r.ran);
        QVERIFY(log.isEmpty());
        QCOMPARE(readFile(out), expected);
        QCOMPARE(r.etWritten, QFile::exists(out));
    }

    // Fixed width with Chinese text, the row length rule and a character cut at a field end.
    void convertFixed()
    {
        ImportSolutionFile s;
        s.setKind(ImportSolutionFile::KindFixed);
        s.setFileFormat(0);
        s.setStartRow(2);
        // 16 bytes are 4 of number, 8 of text 1 and 4 of text 2, without the line end; the LF
        // after the last line therefore matches as well as CR LF.
        s.setRowLength(16);
        s.setPosition(plunr, 1, 5);
        s.setPosition(et1, 5, 12); // "苹果汁" is bytes 5..10; end 12 splits the fourth char
        s.setPosition(et2, 13, 17);
        const QString src = m_dir->filePath("fix.txt"), out = m_dir->filePath("fix.Et");
        writeFile(src,
                  "header line ignored\r\n" + gbk("0012苹果汁好ABCD") + "\r\n" // 16 bytes
                          + gbk("0013苹果汁好ABC") + "\r\n" // 15 bytes: passed over
                          + gbk("  14香蕉    WXYZ") + "\n");
        const ConvertResult r = ConvertEtFileBySolution(s, src, out, {}, {});
        QVERIFY(r.ran);
        QCOMPARE(r.etLines, 2);
        const QByteArray pr = "[<pr>]";
        // The number is trimmed but not rewritten: "0012" keeps its zeros and "  14" loses its
        // blanks. The fourth character is missing because text 1 stops after its first byte.
        QCOMPARE(readFile(out),
                 "0012," + gbk("苹果汁") + pr + "ABCD" + pr + pr + pr + pr + pr + pr + "\r\n14,"
                         + gbk("香蕉") + pr + "WXYZ" + pr + pr + pr + pr + pr + pr + "\r\n");
    }

    void failures_data()
    {
        // Each row has one thing wrong, so the message names that check. The source "1,a" is no
        // spreadsheet, which makes the last row pass prepare() and fail in open(), after the
        // output has been created.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<bool>("sheetReady");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("message");
        QTest::newRow("start row 0, text") << 0 << 0 << QByteArray(",") << true << true
                                           << QString::fromUtf8("导入方案异常（起始行号不正确）！");
        QTest::newRow("start row 65536, text")
                << 0 << 65536 << QByteArray(",") << true << true
                << QString::fromUtf8("导入方案异常（起始行号不正确）！");
        QTest::newRow("start row 65536, sheet")
                << 1 << 65536 << QByteArray(",") << true << true
                << QString::fromUtf8("导入方案异常（起始行号不正确）！");
        QTest::newRow("blank separator") << 0 << 1 << QByteArray("  ") << true << true
                                         << QString::fromUtf8("导入方案异常（分隔符不能为空）！");
        QTest::newRow("source missing") << 0 << 1 << QByteArray(",") << true << false
                                        << QString::fromUtf8("数据文件无法访问，请在检查后重试！");
        QTest::newRow("sheet library not ready") << 1 << 1 << QByteArray(",") << false << true
                                                 << QString::fromUtf8("Excel组件初始化失败！");
        QTest::newRow("not a spreadsheet") << 1 << 1 << QByteArray(",") << true << true
                                           << QString::fromUtf8("读取Excel文件失败！");
    }
    void failures()
    {
        QFETCH(int, format);
        QFETCH(int, startRow);
        QFETCH(QByteArray, separator);
        QFETCH(bool, sheetReady);
        QFETCH(bool, sourceExists);
        QFETCH(QString, message);
        ImportSolutionFile s = delimitedEt(separator.constData());
        s.setFileFormat(format);
        s.setStartRow(startRow);
        const QString src = m_dir->filePath("src.txt"), out = m_dir->filePath("out.Et");
        if (sourceExists)
            writeFile(src, "1,a\r\n");
        QStringList log;
        ConvertOptions o;
        o.sheetReady = sheetReady;
        const ConvertResult r =
                ConvertEtFileBySolution(s, src, out, o, [&](const QString &t) { log << t; });
        // The same text must arrive both in the log, exactly once, and in the result, so a caller
        // may use either.
        QVERIFY(!r.ran);
        QCOMPARE(log, QStringList{ message });
        QCOMPARE(r.error, message);
        // Only an unreadable spreadsheet leaves its (empty) output behind.
        QCOMPARE(QFile::exists(out), message == QString::fromUtf8("读取Excel文件失败！"));
    }

    // A sheet is converted as it is read: damage below rows already converted still fails the
    // pass as an unreadable sheet, and leaves nothing of those rows in the output.
    void sheetDamagedBelowItsFirstRows_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("lines");
        QByteArray rows;
        // The cells carry no reference, so they take columns 0 and 1 by their order: the number
        // and text 1 of the solution. 3000 good rows make sure that conversion is well under way
        // when the damage is met.
        for (int r = 1; r <= 3000; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r)
                    + "</v></c><c t=\"inlineStr\"><is><t>text</t></is></c></row>";
        QTest::newRow("whole") << rows << 3000;
        // The c element is never closed, so the XML itself is broken; -1 stands for a pass that
        // must fail. The next two rows are well-formed XML with an impossible reference or row
        // number: a sheet ends at row 1048576.
        QTest::newRow("broken element") << rows + "<row r=\"3001\"><c><v>1</c></row>" << -1;
        QTest::newRow("bad cell reference") << rows + "<row><c r=\"1A\"><v>1</v></c></row>" << -1;
        QTest::newRow("past the last row of a sheet")
                << rows + "<row r=\"1048577\"><c><v>1</v></c></row>" << -1;
        // Row 70000 lies past index 65535, where conversion stops, so this damage is found only
        // because the reader still goes through the rest of the sheet. The same row undamaged,
        // below, changes nothing and adds no line.
        QTest::newRow("damage beyond the rows converted")
                << rows + "<row r=\"70000\"><c><v>1</v></c></row><row>" << -1;
        QTest::newRow("rows beyond the rows converted")
                << rows + "<row r=\"70000\"><c><v>1</v></c></row>" << 3000;
    }
    void sheetDamagedBelowItsFirstRows()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, lines);
        ImportSolutionFile s = delimitedEt();
        s.setFileFormat(ImportSolutionFile::FormatSheet);
        const QString src = m_dir->filePath("rows.xlsx"), out = m_dir->filePath("rows.Et");
        QVERIFY(writeXlsx(src, tail));
        QStringList log;
        ConvertOptions o;
        o.sheetReady = true;
        const ConvertResult r =
                ConvertEtFileBySolution(s, src, out, o, [&](const QString &t) { log << t; });
        if (lines < 0) {
            QVERIFY(!r.ran);
            QCOMPARE(r.error, QString::fromUtf8("读取Excel文件失败！"));
            QCOMPARE(log, QStringList{ r.error });
            QCOMPARE(QFileInfo(out).size(), 0);
        } else {
            QVERIFY2(r.ran, qPrintable(r.error));
            QCOMPARE(readFile(out).count("\r\n"), lines);
        }
    }

    // The rows a solution reads from a text: start row, short lines, the row length of a fixed
    // width, the column limit, columns out of reach, fields not asked for, no PLU number field.
    void sourceRows_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("numberColumn"); // -1: no PLU number field
        QTest::addColumn<int>("et3Column");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("rows"); // number|et1|et3 of each row
        // The lines try the length rule from both sides: "1,a" with LF is 4 bytes and is passed
        // over, while "14,cc" without a line end is exactly 5 and counts. The latter also has too
        // few columns, so et3 must be empty and not keep the text of the row before.
        const QByteArray lines = "head,er,x,y\r\n1,a\n12,ab,cd,ef\r\n\r\n13, b ,,f g\n14,cc";
        QTest::newRow("delimited from row 2") << false << 2 << 64 << 0 << 3 << lines
                                              << QStringList{ "12|ab|ef", "13|b|f g", "14|cc|" };
        QTest::newRow("delimited from row 1, no line end at the end")
                << false << 1 << 64 << 0 << 3 << QByteArray("7,x,,zz\r\n8,y,,ww")
                << QStringList{ "7|x|zz", "8|y|ww" };
        // A limit of 3 allows columns 0 to 2, so et3 in column 3 reads empty. With a limit of 1
        // the number is still "12" alone: the rest of the line is not left attached to the last
        // column.
        QTest::newRow("column past the limit")
                << false << 2 << 3 << 0 << 3 << lines << QStringList{ "12|ab|", "13|b|", "14|cc|" };
        QTest::newRow("limit of one column")
                << false << 2 << 1 << 0 << 3 << lines << QStringList{ "12||", "13||", "14||" };
        QTest::newRow("column 64 and above read empty")
                << false << 2 << 64 << 0 << 70 << lines
                << QStringList{ "12|ab|", "13|b|", "14|cc|" };
        QTest::newRow("no PLU number column")
                << false << 1 << 64 << -1 << 3 << lines << QStringList{};
        // Without their line ends the four lines have 12, 11, 12 and 13 bytes, so only the first
        // and third match a row length of 12.
        const QByteArray fixed = "0001AAAABBBB\r\n0002CCCCDDD\r\n0003EEEEFFFF\n0004GGGGHHHHI\n";
        QTest::newRow("fixed width, wrong lengths passed over")
                << true << 1 << 64 << 0 << 3 << fixed
                << QStringList{ "0001|AAAA|BBBB", "0003|EEEE|FFFF" };
        QTest::newRow("fixed width from row 2")
                << true << 2 << 64 << 0 << 3 << fixed << QStringList{ "0003|EEEE|FFFF" };
        QTest::newRow("fixed width, no PLU number position")
                << true << 1 << 64 << -1 << 3 << fixed << QStringList{};
    }
    void sourceRows()
    {
        QFETCH(bool, fixed);
        QFETCH(int, startRow);
        QFETCH(int, maxColumns);
        QFETCH(int, numberColumn);
        QFETCH(int, et3Column);
        QFETCH(QByteArray, source);
        QFETCH(QStringList, rows);
        ImportSolutionFile s = delimitedEt();
        s.setStartRow(startRow);
        s.setColumn(plunr, std::int16_t(numberColumn));
        s.setColumn(et3, std::int16_t(et3Column));
        s.setColumn(et4, 2); // mapped, not asked for
        if (fixed) {
            s.setKind(ImportSolutionFile::KindFixed);
            s.setRowLength(12);
            // Start 0 marks a position as not mapped even though its end is 5, the fixed-width
            // counterpart of column -1.
            s.setPosition(plunr, numberColumn < 0 ? 0 : 1, 5);
            s.setPosition(et1, 5, 9);
            s.setPosition(et3, 9, 13);
            s.setPosition(et4, 1, 13);
        }
        const QString src = m_dir->filePath("rows.txt");
        writeFile(src, source);
        ConvertOptions o;
        o.maxColumns = maxColumns;
        const std::array<Field, 3> fields{ plunr, et1, et3 };
        // The reader refers to the solution without copying it, so s stays in place and unchanged
        // while rows are read.
        SourceRows reader(s, o, fields);
        QCOMPARE(reader.prepare(src), QString());
        QCOMPARE(reader.open(), QString());
        // Mapped speaks of the solution alone: it holds for et3 even where column 70 or the column
        // limit leaves its text empty.
        QVERIFY(reader.mapped(et3));
        QVERIFY(reader.block() == (fixed ? Block::Position : Block::Column));
        QStringList got;
        while (reader.next()) {
            const RowTexts &t = reader.texts();
            QVERIFY(t[et4].empty());
            // The texts are views that the next call of next() replaces, so each row is copied
            // into a string of its own before the loop goes on.
            got << QString::fromLatin1(QByteArray(t[plunr].data(), qsizetype(t[plunr].size())) + '|'
                                       + QByteArray(t[et1].data(), qsizetype(t[et1].size())) + '|'
                                       + QByteArray(t[et3].data(), qsizetype(t[et3].size())));
        }
        QCOMPARE(got, rows);
    }

    void unknownFormatConvertsNothing()
    {
        ImportSolutionFile s = delimitedEt();
        // Format 2 is neither text nor sheet. The source named below does not exist, yet the pass
        // counts as run: such a solution is passed over without the missing source being reported.
        s.setFileFormat(2);
        const QString out = m_dir->filePath("out.Et");
        const ConvertResult r = ConvertEtFileBySolution(s, m_dir->filePath("none"), out, {}, {});
        QVERIFY(r.ran);
        QVERIFY(!QFile::exists(out));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Starts the tests without a GUI. As the test class is defined in a .cpp, its generated moc code
// has to be included after it.
QTEST_GUILESS_MAIN(tst_ImportSolution)
#include "tst_importsolution.moc"
