// The parameter editor's block files: records and blocks byte by byte, the file a range
// sends, and the refusals (too many rows for one block, a missing control, a database error).
#include "core/tests/DmTestSupport.h"
#include "recorddata/data/ConfigBlockFiles.h"
#include "recorddata/data/ConfigCatalogue.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace recorddata::data;

namespace {

// The editor side: every row ticked unless a set is given, values by n = item × 100 + sub.
struct FakeReader : ConfigRowReader
{
    // Keyed by item × 100 + sub, so 20303 is row 203/3. A row without an entry reads as default
    // values and still counts as readable.
    QHash<int, ConfigRowValues> values;
    QSet<int> ticked;
    // While this is true, ticked is not looked at; a test that picks rows has to switch it off
    // first.
    bool allTicked = true;
    QSet<int> missing; // rows without an editor control

    bool isRowChecked(int itemNo, int subItemNo) const override
    {
        return allTicked || ticked.contains(itemNo * 100 + subItemNo);
    }
    // The third argument is ignored. A row listed in missing returns false and leaves v as it was,
    // which is how the "missing control" refusal is provoked.
    bool readRowValue(int itemNo, int subItemNo, int, ConfigRowValues &v) override
    {
        const int n = itemNo * 100 + subItemNo;
        if (missing.contains(n))
            return false;
        v = values.value(n);
        return true;
    }
};

// Lower-case hex with one blank between bytes, so expected texts have to be written as "0a 31",
// not "0A31".
QByteArray hex(std::span<const uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
            .toHex(' ');
}

} // namespace

class tst_ConfigBlocks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // Nothing here creates the tmp/ directory inside the temporary one, so the writer has to do
    // it.
    QString file() const { return m_dir.filePath("tmp/params.bin"); }

    // A file that cannot be opened gives no bytes, the same as an empty file; the size checks that
    // follow then fail.
    std::vector<uint8_t> readBytes()
    {
        QFile f(file());
        if (!f.open(QFile::ReadOnly))
            return {};
        const QByteArray all = f.readAll();
        return { all.begin(), all.end() };
    }

    // Reads the file back through the transfer layer's own block reader and record decoder. A
    // failure in either gives an empty list, so callers compare the size before they index a
    // record.
    template <class Record>
    std::vector<Record> decoded(std::vector<ScaleFrame> *framesOut = nullptr)
    {
        const std::vector<uint8_t> bytes = readBytes();
        std::vector<ScaleFrame> frames;
        if (ReadDataBlockFile(bytes, frames) != BlockFileError::None)
            return {};
        std::vector<Record> out;
        if (!DecodeRecords<Record>(frames, out))
            return {};
        if (framesOut)
            *framesOut = frames;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testdb::createDatabase("tst_configblocks");
        QVERIFY(m_db.isOpen());
    }

    // Runs before every test function and every data row. The emptied table is seeded again by the
    // check, so rows added by refusals() do not reach the next case.
    void init()
    {
        testdb::exec(m_db, "delete from configitemlist");
        QSqlError error;
        QVERIFY(CheckConfigCatalogue(m_db, &error));
        // Without this, a file left by "183 passwords fit" could pass for one written by the "184
        // passwords" row.
        QFile::remove(file());
    }

    // 23 ticked rows: blocks of 10, 10 and 3 records, each CRC right after its last record.
    void parameterBlocks()
    {
        // The ticked rows come from the catalogue itself, restricted to those with a value type
        // above 0, so each of the 23 yields a record.
        FakeReader reader;
        reader.allTicked = false;
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select itemno * 100 + subitemno from configitemlist where itemno "
                       "between 200 and 299 and itemvaluetype > 0 order by itemno, subitemno "
                       "limit 23"));
        while (q.next())
            reader.ticked << q.value(0).toInt();
        QCOMPARE(WriteConfigBlockFile(m_db, 200, 299, file(), true, reader), 0);
        const std::vector<uint8_t> b = readBytes();
        // A block takes 1300 bytes however few records it holds, so the third is as long as the
        // full ones.
        QCOMPARE(b.size(), std::size_t(3 * 1300));
        const struct
        {
            // With 100-byte records, length is count × 100 + 8 and the CRC offset is 15 + count ×
            // 100: 3 records give 308 and 315.
            int count, length, crcAt;
        } blocks[] = { { 10, 1008, 1015 }, { 10, 1008, 1015 }, { 3, 308, 315 } };
        for (int i = 0; i < 3; ++i) {
            const std::span<const uint8_t> block(b.data() + i * 1300, 1300);
            QCOMPARE(block[0], uint8_t(0x02));
            // The numbers in the block head are two bytes, low byte first: a length of 1008
            // (0x03F0) is stored as F0 03.
            QCOMPARE(block[1] | block[2] << 8, blocks[i].length);
            QCOMPARE(block[3] | block[4] << 8, blocks[i].count);
            QCOMPARE(block[5] | block[6] << 8, 100);
            // The same table code that ConfigTableCodeOfRange gives for 200..299.
            QCOMPARE(block[8] | block[9] << 8, 1991);
            QCOMPARE(block[10] | block[11] << 8, 0x0DE0);
            const int at = blocks[i].crcAt;
            // The CRC leaves out the leading 0x02 and runs up to the last record byte: 1014 bytes
            // for a full block, 314 for the last one.
            const uint16_t crc = Crc16Xmodem(block.subspan(1, std::size_t(at - 1)));
            // The CRC is stored high byte first, the opposite of the numbers in the head.
            QCOMPARE(block[std::size_t(at)], uint8_t(crc >> 8));
            QCOMPARE(block[std::size_t(at + 1)], uint8_t(crc & 0xFF));
            // Everything after the CRC is zero: 283 bytes in a full block, 983 in the one with 3
            // records.
            QVERIFY(std::all_of(block.begin() + at + 2, block.end(),
                                [](uint8_t x) { return x == 0; }));
        }
        QCOMPARE(decoded<ParameterRecord>().size(), std::size_t(23));
    }

    // One ticked row of the range, its record as the scale receives it.
    void parameterRecord_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("value1");
        QTest::addColumn<double>("value2");
        QTest::addColumn<QString>("value3");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("combo 0") << 20100 << 0 << 0.0 << ""
                                 << "System_Config.StartPrintMode"
                                 << "0";
        // A combo without a chosen entry is sent as "-1"; it is neither refused nor left out.
        QTest::newRow("combo text no entry") << 20100 << -1 << 0.0 << ""
                                             << "System_Config.StartPrintMode"
                                             << "-1";
        QTest::newRow("port") << 20304 << 65536 << 0.0 << ""
                              << "Data.ServerPort"
                              << "65536";
        // Blanks are trimmed before the cut. Cutting first would spend two of the 20 places on the
        // leading blanks and end at "r" instead of "t".
        QTest::newRow("text of 25 cut to 20") << 20303 << 0 << 0.0 << "  abcdefghijklmnopqrstuvwxy "
                                              << "Data.ServerIP"
                                              << "abcdefghijklmnopqrst";
        // The apostrophe stays as it is here, unlike in received table texts, where a Text field
        // turns it into U+2019.
        QTest::newRow("text with apostrophe as typed") << 20303 << 0 << 0.0 << "a'b"
                                                       << "Data.ServerIP"
                                                       << "a'b";
        // A decimal is sent as a whole number scaled by 10 to the power DotNum: 0.07 × 1000 = 70.
        QTest::newRow("0.07 with DotNum 3") << 21000 << 0 << 0.07 << ""
                                            << "System_Config.StartPresetTare"
                                            << "70";
        QTest::newRow("1.5 with DotNum 3") << 21000 << 0 << 1.5 << ""
                                           << "System_Config.StartPresetTare"
                                           << "1500";
        // 0.07 has no exact binary form, so the scaled product may be slightly off 7; the text
        // sent must still be a bare "7".
        QTest::newRow("0.07 with DotNum 2") << 22500 << 0 << 0.07 << ""
                                            << "System_Config.PreciousGoodsUnitPrice"
                                            << "7";
        // The record is still written with its key, but the value stays empty: the typed PIN does
        // not go out in a parameter file.
        QTest::newRow("PIN of kind 6 in the parameter file") << 92804 << 0 << 0.0 << "1234"
                                                             << "System_Config.VideoPSW"
                                                             << "";
    }
    void parameterRecord()
    {
        QFETCH(int, n);
        QFETCH(int, value1);
        QFETCH(double, value2);
        QFETCH(QString, value3);
        QFETCH(QString, key);
        QFETCH(QString, value);
        FakeReader reader;
        reader.allTicked = false;
        reader.ticked = { n };
        reader.values[n] = { value1, value2, value3 };
        // Integer division drops the sub number, so 20303 gives the range 203..203. The ticked set
        // then narrows that item to the one row.
        const int low = n / 100, high = n / 100;
        QCOMPARE(WriteConfigBlockFile(m_db, low, high, file(), true, reader), 0);
        const auto records = decoded<ParameterRecord>();
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(QString::fromStdU16String(records[0].key), key);
        QCOMPARE(QString::fromStdU16String(records[0].value), value);
    }

    // The raw record: a 28-byte key, zeros, "0" as 0x30 0x00.
    void startPrintModeBytes()
    {
        FakeReader reader;
        reader.allTicked = false;
        reader.ticked = { 20100 };
        QCOMPARE(WriteConfigBlockFile(m_db, 201, 201, file(), true, reader), 0);
        const std::vector<uint8_t> b = readBytes();
        // The first record starts at offset 15, after the block head, and is 100 bytes long.
        const std::span<const uint8_t> r(b.data() + 15, 100);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data()), 28),
                 QByteArray("System_Config.StartPrintMode"));
        // The key field is 60 bytes wide, so the 32 bytes after this 28-byte key are filled with
        // zeros and the value starts at 60.
        QVERIFY(std::all_of(r.begin() + 28, r.begin() + 60, [](uint8_t x) { return x == 0; }));
        QCOMPARE(hex(r.subspan(60, 4)), QByteArray("30 00 00 00"));
        QVERIFY(std::all_of(r.begin() + 62, r.end(), [](uint8_t x) { return x == 0; }));
    }

    // The default 800 range: one block of 7 records; PINs cut to six bytes, never half a
    // Chinese character.
    void passwordBlock()
    {
        // Rows are all ticked here, and 800/3 to 800/5 have no values. They still produce records
        // with an empty PIN, which makes up the 7.
        FakeReader reader;
        reader.values[80000] = { 0, 0, "1234" };
        reader.values[80001] = { 0, 0, "1234567" };
        // Four characters of two bytes each are 8 bytes; the six-byte limit keeps three of them.
        reader.values[80002] = { 0, 0, "密码测试" };
        reader.values[80006] = { 0, 0, " 9 " };
        QCOMPARE(ConfigTableCodeOfRange(800, 899), 1818);
        QCOMPARE(WritePasswordBlockFile(m_db, 800, 899, file(), true, reader), 0);
        const std::vector<uint8_t> b = readBytes();
        QCOMPARE(b.size(), std::size_t(1300));
        // A password record is 7 bytes, one for the number and six for the PIN, so the length is 7
        // × 7 + 8 = 57.
        QCOMPARE(b[1] | b[2] << 8, 7 * 7 + 8);
        QCOMPARE(b[3], uint8_t(7));
        QCOMPARE(hex(std::span(b).subspan(15, 7)), QByteArray("00 31 32 33 34 00 00"));
        // A PIN that fills all six bytes has no zero after it; the next record follows directly.
        QCOMPARE(hex(std::span(b).subspan(22, 7)), QByteArray("01 31 32 33 34 35 36"));
        const auto records = decoded<PasswordItemRecord>();
        QCOMPARE(records.size(), std::size_t(7));
        QCOMPARE(records[2].pin, std::u16string(u"密码测"));
        QCOMPARE(records[6], (PasswordItemRecord{ 6, u"9" }));
        QCOMPARE(records[5], (PasswordItemRecord{ 5, u"" }));
    }

    // The default 400..401 range: one block of 6 records; 105 of 401.5 as 05 00 00 00 69 ...
    void labelNumberBlock()
    {
        FakeReader reader;
        // The keys run from 40101 to 40106. Only subs 5 and 6 get values of their own, so a record
        // in the wrong place shows up.
        for (int sub = 1; sub <= 6; ++sub)
            reader.values[40100 + sub] = { sub == 5 ? 105 : sub == 6 ? 106 : 1, 0, {} };
        QCOMPARE(ConfigTableCodeOfRange(400, 401), 1243);
        QCOMPARE(WriteLabelNoBlockFile(m_db, 400, 401, file(), true, reader), 0);
        const std::vector<uint8_t> b = readBytes();
        QCOMPARE(b.size(), std::size_t(1300));
        QCOMPARE(b[1] | b[2] << 8, 6 * 8 + 8);
        // The fifth record starts at 15 + 4 × 8 = 47. Number and value take four bytes each, low
        // byte first, and 0x69 is 105.
        QCOMPARE(hex(std::span(b).subspan(15 + 4 * 8, 8)), QByteArray("05 00 00 00 69 00 00 00"));
        const auto records = decoded<LabelNumberRecord>();
        QCOMPARE(records.size(), std::size_t(6));
        QCOMPARE(records[5], (LabelNumberRecord{ 6, 106 }));
    }

    void rangeToFile_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("code");
        QTest::newRow("操作配置") << 200 << 299 << 1991;
        // The 400s are split: 400..401 goes out as a label-number file, while 402..499 is an
        // ordinary parameter range.
        QTest::newRow("通用标签") << 400 << 401 << 1243;
        QTest::newRow("标签配置") << 402 << 499 << 1991;
        QTest::newRow("特殊配置") << 600 << 699 << 1991;
        QTest::newRow("收据配置") << 700 << 799 << 1991;
        QTest::newRow("权限配置") << 800 << 899 << 1818;
        QTest::newRow("系统配置") << 900 << 999 << 1991;
    }
    void rangeToFile()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, code);
        QCOMPARE(ConfigTableCodeOfRange(low, high), code);
    }

    // Nothing ticked: an empty file, which the transfer layer refuses.
    void nothingTicked()
    {
        FakeReader reader;
        reader.allTicked = false;
        // Ticking nothing is no error: the result is 0 and the file exists with no block in it,
        // whereas a refusal leaves no file.
        QCOMPARE(WriteConfigBlockFile(m_db, 200, 299, file(), true, reader), 0);
        QVERIFY(QFile::exists(file()));
        QCOMPARE(QFileInfo(file()).size(), 0);
    }

    // Refusals leave no file to send.
    void refusals_data()
    {
        QTest::addColumn<int>("extraRows"); // password (800) or label-number (401) rows added
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("closedDb");
        QTest::addColumn<int>("result");
        // With the 7 default rows this makes 183 records: 15 + 183 × 7 + 2 CRC bytes = 1298, which
        // fits in 1300. One more needs 1305.
        QTest::newRow("183 passwords fit") << 176 << 800 << 0 << false << 0;
        QTest::newRow("184 passwords") << 177 << 800 << 0 << false << -6;
        // With the 6 default rows this makes 160 records: 15 + 160 × 8 + 2 = 1297 bytes. The 161st
        // would bring it to 1305.
        QTest::newRow("160 label numbers fit") << 154 << 401 << 0 << false << 0;
        QTest::newRow("161 label numbers") << 155 << 401 << 0 << false << -6;
        QTest::newRow("missing control") << 0 << 800 << 80003 << false << -3;
        QTest::newRow("database error") << 0 << 800 << 0 << true << -5;
    }
    void refusals()
    {
        QFETCH(int, extraRows);
        QFETCH(int, item);
        QFETCH(int, missing);
        QFETCH(bool, closedDb);
        QFETCH(int, result);
        QSqlQuery q(m_db);
        q.prepare("insert into configitemlist (itemno, subitemno, itemvaluetype, itemvaluerange)"
                  " values (?, ?, ?, 'MaxLen=6')");
        for (int i = 0; i < extraRows; ++i) {
            // 90 rows go to each item, with subs 10 to 99. That keeps the sub below 100, as the
            // item × 100 + sub key needs, and the items inside the exported range: 899 and 898, or
            // 400 and 401.
            q.addBindValue(item == 800 ? 899 - i / 90 : 400 + i / 90);
            q.addBindValue(10 + i % 90);
            // Passwords are rows of value type 6; the added label-number rows use type 1.
            q.addBindValue(item == 800 ? 6 : 1);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        FakeReader reader;
        if (missing)
            reader.missing << missing;
        // addDatabase only registers the connection. It is not opened, so the writer's first query
        // on it fails.
        QSqlDatabase db = closedDb ? QSqlDatabase::addDatabase("QPSQL", "closed") : m_db;
        QString error;
        const int rc = item == 800
                ? WritePasswordBlockFile(db, 800, 899, file(), true, reader, &error)
                : WriteLabelNoBlockFile(db, 400, 401, file(), true, reader, &error);
        QCOMPARE(rc, result);
        // Result, file and error text have to agree: 0 comes with a file and no text, any other
        // code with a text and no file.
        QCOMPARE(QFile::exists(file()), result == 0);
        QCOMPARE(error.isEmpty(), result == 0);
    }
};

QTEST_GUILESS_MAIN(tst_ConfigBlocks)
#include "tst_configblocks.moc"
