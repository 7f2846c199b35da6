// The data-file writers over plain records: modes, results, block splits and the records that
// come back out of the files.
#include "transfer/data/DataFileWriters.h"
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/Records.h"

#include <QtTest>

namespace {

// A file that can't be opened gives an empty vector. A damaged one only logs a warning and gives
// whatever ReadDataBlockFile left in frames, so the failure shows up in the caller's comparison of
// counts or records.
std::vector<ScaleFrame> readFrames(const QString &path)
{
    QFile f(path);
    if (!f.open(QFile::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<ScaleFrame> frames;
    const auto e = ReadDataBlockFile(
            { reinterpret_cast<const uint8_t *>(bytes.constData()), std::size_t(bytes.size()) },
            frames);
    if (e != BlockFileError::None)
        qWarning("%s: %s", qPrintable(path), blockFileErrorText(e));
    return frames;
}

// A clearing block is reported as 0 whatever its recordCount holds, so a list such as {0, 2, 2}
// shows both where the clearing block stands and how the records were split.
QList<int> counts(const std::vector<ScaleFrame> &frames)
{
    QList<int> out;
    for (const auto &f : frames)
        out.append(f.control().operation == uint8_t(FrameOperation::Clear) ? 0 : f.recordCount);
    return out;
}

// Rows count from 0 but PluNr from 1: selecting row 4 gives PLU 5. The values need work from the
// writer: the name has spaces around it, 12.345 has more than two decimals, and the flags 17 and 2
// are expected back as 1 and 0.
RecordRowSource pluRows(int n)
{
    RecordRowSource rows({ "PluNr", "Name1", "UnitPrice1", "EAN", "PrintPacketDateOffset",
                           "PrintPacketDate", "WeightUnitFlag", "PrintSellByDateFlag" },
                         {});
    for (int i = 1; i <= n; ++i)
        rows.append({ i, QString(" 商品%1 ").arg(i), 12.345, "690123", -1, QVariant(), 17, 2 });
    return rows;
}

} // namespace

// QtTest runs the slots on a single object, so m_dir lasts for the whole run and is deleted with
// it. Slots use different file names, but steps and data rows within a slot often write over the
// same file, and some checks depend on what the previous write left there.
class tst_Writers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // QTemporaryDir makes only its own root. Nothing here creates "tmp", so a test can pass only
    // if the writer makes the parent folder of its file.
    QString path(const QString &name) const { return m_dir.filePath("tmp/" + name); }

private slots:
    void pluModes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("blocks"); // records a block, 0 for the clearing block
        // Mode 0 ignores the rows it is given: three rows and no rows both end in a single
        // clearing block.
        QTest::newRow("mode 0 clears only") << 3 << 0 << QList<int>() << 0 << QList<int>{ 0 };
        QTest::newRow("mode 0 without rows") << 0 << 0 << QList<int>() << 0 << QList<int>{ 0 };
        QTest::newRow("mode 1 all rows") << 3 << 1 << QList<int>() << 0 << QList<int>{ 2, 1 };
        QTest::newRow("mode 2 clear and all")
                << 4 << 2 << QList<int>() << 0 << QList<int>{ 0, 2, 2 };
        // The selection holds row indexes, not PLU numbers, and their order counts. {4, 0} is PLU
        // 5 followed by PLU 1, which fit together in one block of two.
        QTest::newRow("mode 3 selection") << 5 << 3 << QList<int>{ 4, 0 } << 0 << QList<int>{ 2 };
        QTest::newRow("mode 4 three selected")
                << 5 << 4 << QList<int>{ 1, 2, 3 } << 0 << QList<int>{ 0, 2, 1 };
        // An empty selection in mode 3 is a success with no blocks, while mode 1 without rows is
        // refused with -1. Callers can tell "nothing chosen" from "nothing there".
        QTest::newRow("mode 3 nothing selected") << 5 << 3 << QList<int>() << 0 << QList<int>();
        QTest::newRow("mode 1 without rows") << 0 << 1 << QList<int>() << -1 << QList<int>();
        QTest::newRow("unknown mode") << 3 << 5 << QList<int>() << -1 << QList<int>();
    }
    void pluModes()
    {
        QFETCH(int, rows);
        QFETCH(int, mode);
        QFETCH(QList<int>, selection);
        QFETCH(int, result);
        QFETCH(QList<int>, blocks);
        RecordRowSource source = pluRows(rows);
        // The data tag is part of the name, so no row of the table finds a file left by another.
        // The check below that a refused call leaves no file relies on this.
        const QString file = path(QString("plu%1.bin").arg(QTest::currentDataTag()));
        QString error;
        QCOMPARE(WritePluFile(source, selection, file, mode, 2, &error), result);
        if (result != 0) {
            QVERIFY(!error.isEmpty());
            QVERIFY(!QFile::exists(file)); // nothing opened
            return;
        }
        // A block takes 1300 bytes however few records it holds, so {2, 1} makes 2600 bytes and
        // the clearing block alone makes 1300.
        QCOMPARE(QFileInfo(file).size(), qint64(1300) * blocks.size());
        if (blocks.isEmpty())
            return;
        const auto frames = readFrames(file);
        QCOMPARE(counts(frames), blocks);
        std::vector<PluDownloadRecord> records;
        // Decoding must also succeed for mode 0, where the clearing block is the only one in the
        // file.
        QVERIFY(DecodeRecords<PluDownloadRecord>(frames, records));
        if (mode == 3) {
            QCOMPARE(records.front().pluNr, 5); // the selection's order
            QCOMPARE(records.back().pluNr, 1);
        }
    }

    void pluRecordFromRow()
    {
        RecordRowSource source = pluRows(3);
        // The writer walks the source to reach its rows. Starting from row 1 shows two things:
        // mode 1 still writes from row 0, and the caller's position is put back afterwards.
        source.seek(1);
        const QString file = path("plurecord.bin");
        QCOMPARE(WritePluFile(source, {}, file, 1, 2), 0);
        QCOMPARE(source.at(), 1); // back on the row that was current
        std::vector<PluDownloadRecord> records;
        QVERIFY(DecodeRecords<PluDownloadRecord>(readFrames(file), records));
        // QCOMPARE leaves the test function when it fails, so this size check also guards the
        // indexing below.
        QCOMPARE(records.size(), std::size_t(3));
        const PluDownloadRecord &p = records[0];
        QCOMPARE(p.name1, u"商品1"); // trimmed
        QCOMPARE(p.unitPrice1, 1235);
        QCOMPARE(p.unitPrice2, 0); // a missing column reads as 0
        QCOMPARE(p.ean, u"690123");
        QCOMPARE(p.packetDate.offsetDays, -1);
        QCOMPARE(p.packetDate.date, ScaleDateTime::nullDate());
        QCOMPARE(p.weightUnitFlag, 1);
        QCOMPARE(p.sellByDate.flag, 0);

        QCOMPARE(WritePluFile(source, {}, file, 1, 6), 0);
        // The vector still holds the records of the first write, with a price of 1235. The next
        // check can pass only if DecodeRecords replaces the old contents instead of appending to
        // them.
        QVERIFY(DecodeRecords<PluDownloadRecord>(readFrames(file), records));
        QCOMPARE(records[0].unitPrice1, 0); // six decimals: every price 0
    }

    // A row's values come as the database driver or the caller made them: every type of a
    // column writes the same record.
    void pluValueTypes_data()
    {
        QTest::addColumn<QVariantList>(
                "row"); // PluNr, Name1, UnitPrice1, PrintPacketDate, LabelNr1
        const QDateTime packed(QDate(2024, 3, 5), QTime(8, 9, 10));
        QTest::newRow("as stored") << QVariantList{ 7, "苹果", 12.345, packed, 3 };
        QTest::newRow("wide integers") << QVariantList{ 7LL, "苹果", 12.345, packed, qint16(3) };
        // Texts may carry blanks or tabs around the value, for numbers as well as names, and a
        // date may come as ISO text. They must give the same record as the typed values.
        QTest::newRow("texts") << QVariantList{ "7", QString("\t苹果 "), " 12.345 ",
                                                "2024-03-05T08:09:10", "3" };
        // A float holds 12.345 less exactly than a double, yet it must still round up to 1235 at
        // two decimals; cutting off would give 1234. The name comes as bytes and the label number
        // as a double.
        QTest::newRow("float price") << QVariantList{ 7, QByteArray("苹果"), 12.345f, packed, 3.0 };
    }
    void pluValueTypes()
    {
        QFETCH(QVariantList, row);
        const QStringList columns{ "PluNr", "Name1", "UnitPrice1", "PrintPacketDate", "LabelNr1" };
        RecordRowSource source(columns, { row });
        const QString file = path("types.bin");
        QCOMPARE(WritePluFile(source, {}, file, 1, 2), 0);
        std::vector<PluDownloadRecord> records;
        QVERIFY(DecodeRecords<PluDownloadRecord>(readFrames(file), records));
        QCOMPARE(records.size(), std::size_t(1));
        const PluDownloadRecord &p = records[0];
        QCOMPARE(p.pluNr, 7);
        QCOMPARE(p.name1, u"苹果");
        QCOMPARE(p.unitPrice1, 1235);
        QCOMPARE(p.packetDate.date, (ScaleDateTime{ 2024, 3, 5, 8, 9, 10 }));
        // Label columns count from 1 and the array from 0, so LabelNr1 lands in labelNr[0].
        QCOMPARE(p.labelNr[0], 3);
    }

    // A price whose scaled value does not fit the records' field refuses the whole file: the
    // scale would otherwise sell at the range's end.
    void priceThatDoesNotFit_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("scaled"); // -1: refused
        // The limit applies to the scaled value, not the price itself. 999999.99 becomes 99999999
        // at two decimals and fits, but at five it becomes 99999999000, far above the 2147483647 a
        // signed 32-bit field can hold.
        QTest::newRow("999999.99 at 2") << QVariant(999999.99) << 2 << 99999999;
        QTest::newRow("999999.99 at 5") << QVariant(999999.99) << 5 << -1;
        QTest::newRow("as text at 5") << QVariant("999999.99") << 5 << -1;
        QTest::newRow("top of the field") << QVariant(21474.83647) << 5 << 2147483647;
        QTest::newRow("one past the top") << QVariant(21474.83648) << 5 << -1;
        // Scaled by 100000 this is -2147483649, one below the lowest signed 32-bit value.
        QTest::newRow("negative beyond") << QVariant(-21474.83649) << 5 << -1;
    }
    void priceThatDoesNotFit()
    {
        QFETCH(QVariant, price);
        QFETCH(int, decimals);
        QFETCH(int, scaled);
        // The price under test stands between two good rows, and mode 2 would begin with a
        // clearing block. A refusal therefore has to hold back the clearing block and the good
        // rows as well as the bad one.
        RecordRowSource plu({ "PluNr", "UnitPrice1" }, { { 5, 1.0 }, { 77, price }, { 9, 2.0 } });
        RecordRowSource ai({ "PluNr", "UnitPrice" }, { { 5, 1.0 }, { 77, price } });
        const QString file = path("price.bin");
        const QString aiFile = path("aiprice.bin");
        QString error;
        QString aiError;
        const int r = WritePluFile(plu, {}, file, 2, decimals, &error);
        const int aiResult = WriteAiPluFile(ai, {}, aiFile, 1, decimals, &aiError);
        if (scaled >= 0) {
            QCOMPARE(r, 0);
            QCOMPARE(aiResult, 0);
            std::vector<PluDownloadRecord> records;
            QVERIFY(DecodeRecords<PluDownloadRecord>(readFrames(file), records));
            QCOMPARE(records.size(), std::size_t(3));
            QCOMPARE(records[1].unitPrice1, scaled);
            return;
        }
        QCOMPARE(r, -4);
        QCOMPARE(aiResult, -4);
        // The rows of this table share both file names, and the accepted first row has already
        // written them. A refused call must therefore also leave no file from an earlier success,
        // or old prices could be taken for the new ones.
        QVERIFY(!QFile::exists(file)); // nothing to send, not even the clearing block
        QVERIFY(!QFile::exists(aiFile));
        // A price given as text is expected in the message just as it came. A number is expected
        // in the form priceText gives it, so the test doesn't depend on how a double is printed
        // elsewhere.
        const QString text = price.typeId() == QMetaType::QString
                ? price.toString()
                : QString::fromStdString(transfer::data::priceText(price));
        for (const QString &e : { error, aiError }) {
            // The message must name both the PLU and its price. The blank after 77 keeps a longer
            // number such as 770 from matching.
            QVERIFY2(e.contains(QStringLiteral("商品 77 ")) && e.contains(text), qPrintable(e));
        }
    }

    void pluDeleteList()
    {
        RecordRowSource source = pluRows(4);
        const QString file = path("delete.bin");
        // Rows 3, 0 and 1 are PLUs 4, 1 and 2, written in that order. Three records split into
        // blocks of two and one, with no clearing block in front; it is the control word that
        // marks the blocks as deletions.
        QCOMPARE(WritePluDeleteFile(source, { 3, 0, 1 }, file), 0);
        const auto frames = readFrames(file);
        QCOMPARE(counts(frames), (QList<int>{ 2, 1 }));
        for (const auto &f : frames)
            QCOMPARE(f.controlWord, FrameControlWord::DeleteList);
        std::vector<PluDeleteRecord> records;
        QVERIFY(DecodeRecords<PluDeleteRecord>(frames, records));
        QCOMPARE(records.size(), std::size_t(3));
        QCOMPARE(records[0].pluNr, 4);
        RecordRowSource empty({ "PluNr" }, {});
        // The selection names row 0, but the source has no rows, so the call is refused with -1.
        QCOMPARE(WritePluDeleteFile(empty, { 0 }, file), -1);
    }

    void fileNotCreated()
    {
        // The plain file takes the name that the writer needs for a folder, so creating
        // "blocker/x.bin" fails whatever rights the test runs with.
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QFile::WriteOnly));
        blocker.close();
        RecordRowSource source = pluRows(1);
        QString error;
        // A folder where a file stands cannot be made: -2 and the reason.
        QCOMPARE(WritePluFile(source, {}, m_dir.filePath("blocker/x.bin"), 1, 2, &error), -2);
        QVERIFY(error.contains("blocker"));
        QCOMPARE(WriteClockFile(m_dir.filePath("blocker/c.bin"), QDateTime::currentDateTime()), -2);
    }

    void aiPlu()
    {
        RecordRowSource rows(
                { "PluNr", "Name1", "UnitPrice", "AI_key_keyname1", "AI_key_keyFrq1", "KVGroup",
                  "AI_key_Prio10" },
                { { 7, "苹果", "3.5", QString(40, QChar(u'识')), 10, "水果水果水果", 1 },
                  { 8, "梨", "4", "", 0, "", 0 } });
        const QString file = path("ai.bin");
        // One clearing block and one block for each of the two rows make the three blocks checked
        // next: unlike the PLU records, these don't share a block.
        QCOMPARE(WriteAiPluFile(rows, {}, file, 2, 2), 0);
        QCOMPARE(QFileInfo(file).size(), qint64(1300) * 3);
        std::vector<AiPluRecord> records;
        QVERIFY(DecodeRecords<AiPluRecord>(readFrames(file), records));
        QCOMPARE(records[0].unitPrice, 350);
        // The key name of 40 characters is cut to the field's 32, without an error.
        QCOMPARE(records[0].entries[0].keyName.size(), std::size_t(32));
        QCOMPARE(records[0].entries[0].frequency, 10);
        // The number in the column name picks the entry: AI_key_Prio10 goes to entries[9], though
        // the columns for entries 2 to 9 are missing.
        QCOMPARE(records[0].entries[9].priority, 1);
        QCOMPARE(records[0].kvGroup, u"水果水果水果");
        // Mode 3 with an empty selection succeeds here too, and the three blocks of the previous
        // write must be gone.
        QCOMPARE(WriteAiPluFile(rows, {}, file, 3, 2), 0);
        QCOMPARE(QFileInfo(file).size(), qint64(0));
    }

    void extraTextsAndTraceCodes()
    {
        RecordRowSource et({ "ETNr", "ETText1", "ETText2", "ETText3" },
                           { { 1, " A ", "", "C" }, { 2, "", "", "" } });
        const QString file = path("et.bin");
        QCOMPARE(WriteExtraTextFile(et, file, 2), 0);
        std::vector<ExtraTextRecord> texts;
        auto frames = readFrames(file);
        QCOMPARE(counts(frames), (QList<int>{ 0, 1, 1 }));
        QVERIFY(DecodeRecords<ExtraTextRecord>(frames, texts));
        // The three texts are joined with the character 0x1A, and the empty middle one keeps its
        // place, hence two separators in a row. The literal is split before C because C is a hex
        // digit and would otherwise be read as part of the escape.
        QCOMPARE(texts[0].text,
                 u"A\x1A\x1A"
                 "C");
        // When the three texts are empty, no separators are written either.
        QCOMPARE(texts[1].text, u"");
        RecordRowSource none({ "ETNr" }, {});
        // The two calls differ only in mode. Without rows, mode 1 has nothing to write and is
        // refused, while mode 0 still writes its single clearing block.
        QCOMPARE(WriteExtraTextFile(none, file, 1), -1);
        QCOMPARE(WriteExtraTextFile(none, file, 0), 0);
        QCOMPARE(QFileInfo(file).size(), qint64(1300));

        RecordRowSource trace({ "TraceIndex", "TraceCode", "TraceDesc" },
                              { { "123456789", "码", "说明" } });
        // The flag chooses the table: true writes table 1832, which decodes as
        // PublicTraceCodeRecord, and false writes table 1837 with records of 184 bytes.
        QCOMPARE(WriteTraceCodeFile(trace, file, true, 2), 0);
        frames = readFrames(file);
        QCOMPARE(frames[0].tableCode, uint16_t(1832));
        std::vector<PublicTraceCodeRecord> pub;
        QVERIFY(DecodeRecords<PublicTraceCodeRecord>(frames, pub));
        // The index has nine digits in the row and keeps the first eight.
        QCOMPARE(pub[0].traceIndex, u"12345678");
        QCOMPARE(WriteTraceCodeFile(trace, file, false, 1), 0);
        frames = readFrames(file);
        QCOMPARE(frames[0].tableCode, uint16_t(1837));
        QCOMPARE(frames[0].recordSize, uint16_t(184));
    }

    void oneRecordPerBlockTables()
    {
        // The writers below take turns on this one path. Each read must come before the next write
        // and sees only the latest table.
        const QString file = path("misc.bin");
        RecordRowSource barcode({ "Nr", "Type", "TotalPriceShift", "QTYShift", "BarcodeFmt" },
                                { { 3, 2, 6, 7, " 21{PLU} " } });
        QCOMPARE(WriteBarcodeFile(barcode, file), 0);
        std::vector<BarcodeFormatRecord> bc;
        QVERIFY(DecodeRecords<BarcodeFormatRecord>(readFrames(file), bc));
        QCOMPARE(bc[0].totalPriceShift, 6);
        QCOMPARE(bc[0].qtyShift, 7);
        QCOMPARE(bc[0].format, u"21{PLU}");

        RecordRowSource vendors({ "VendorNr", "VendorPwd", "VendorName" },
                                { { 1, "12345678", "张三" }, { 2, "1", "李四" } });
        QCOMPARE(WriteVendorFile(vendors, file), 0);
        std::vector<OperatorRecord> ops;
        QVERIFY(DecodeRecords<OperatorRecord>(readFrames(file), ops));
        QCOMPARE(ops.size(), std::size_t(2));
        // The password is cut to its first six characters without an error, so "12345678" is
        // stored as "123456".
        QCOMPARE(ops[0].password, u"123456");

        RecordRowSource shop({ "ShopExtNr", "ShopExtText" }, { { 12, "营业时间" } });
        QCOMPARE(WriteShopExtFile(shop, file), 0);
        std::vector<ShopExtTextRecord> ext;
        QVERIFY(DecodeRecords<ShopExtTextRecord>(readFrames(file), ext));
        QCOMPARE(ext[0].shopExtNr, 12);

        QCOMPARE(WriteTextFile1211(" 欢迎 ", 1, file), 0);
        std::vector<TicketTextRecord> ticket;
        QVERIFY(DecodeRecords<TicketTextRecord>(readFrames(file), ticket));
        QCOMPARE(ticket[0].text, u" 欢迎 "); // written as the caller passes it
        QCOMPARE(WriteTextFile1212(999999, 12, "超市", file), 0);
        std::vector<ShopNameRecord> shopName;
        QVERIFY(DecodeRecords<ShopNameRecord>(readFrames(file), shopName));
        QCOMPARE(shopName[0].storeNr, 999999);
        QCOMPARE(WriteTextFile1213("促销", file), 0);
        QCOMPARE(readFrames(file)[0].tableCode, uint16_t(1213));

        // A fixed time makes the bytes predictable. They are compared raw, not through
        // DecodeRecords, so a mistake made alike in writing and reading would still show.
        QCOMPARE(WriteClockFile(file, QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10))), 0);
        QFile f(file);
        QVERIFY(f.open(QFile::ReadOnly));
        QCOMPARE(f.readAll().left(23),
                 QByteArray::fromHex("020E000100060000D604E00D00000005031808090A2518"));
    }

    void tares()
    {
        const QString file = path("tare.bin");
        RecordRowSource rows({ "TareNr", "TareValue" }, { { 3, 25 }, { 4, 100 } });
        QCOMPARE(WriteTareFile(rows, file), 0);
        auto frames = readFrames(file);
        QCOMPARE(counts(frames), QList<int>{ 2 });
        // The raw bytes show the stored unit: the number 3 is followed by 0xFA, which is 250, ten
        // times the 25 in the row. Both are 32-bit little-endian values.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frames[0].records.data()), 8),
                 QByteArray::fromHex("03000000FA000000"));
        RecordRowSource many({ "TareNr", "TareValue" }, {});
        // A block holds 160 of these 8-byte records, 1280 of its 1300 bytes, so 170 rows spill 10
        // into a second block.
        for (int i = 0; i < 170; ++i)
            many.append({ i, i });
        QCOMPARE(WriteTareFile(many, file), 0);
        QCOMPARE(counts(readFrames(file)), (QList<int>{ 160, 10 }));
    }

    void presetKeys()
    {
        const QString file = path("keys.bin");
        RecordRowSource keys({ "Layer", "Row", "Col", "KeyType", "KeyValue", "KeyDesc" }, {});
        // Rows and columns count from 1 with ten keys to a row: i = 16 gives row 2, column 7. The
        // 17 keys fill two blocks of eight and leave one over.
        for (int i = 0; i < 17; ++i)
            keys.append({ 1, 1 + i / 10, 1 + i % 10, 1, QString::number(1000 + i), "键" });
        keys.append({ 2, 5, 1, 1, "x", "outside" }); // row 5 of a 4-row keyboard
        keys.append({ 2, 1, 11, 1, "y", "outside" }); // column 11 of 10
        // Keys beyond the given 4 rows and 10 columns are left out and the call still succeeds, so
        // 17 of the 19 rows are written.
        QCOMPARE(WritePresetKeyFile(keys, 4, 10, file), 0);
        const auto frames = readFrames(file);
        QCOMPARE(counts(frames), (QList<int>{ 0, 8, 8, 1 }));
        std::vector<PresetKeyRecord> recs;
        QVERIFY(DecodeRecords<PresetKeyRecord>(frames, recs));
        // Layers count from 1 in the rows and from 0 in the records.
        QCOMPARE(recs[0].layer, 0);
        QCOMPARE(recs[16].keyValue, u"1016");

        RecordRowSource outside({ "Layer", "Row", "Col" }, { { 1, 5, 1 }, { 1, 1, 11 } });
        QString error;
        // With every key outside the keyboard the result is -3, yet the file remains with its
        // clearing block. A caller must go by the result and not by the file's presence.
        QCOMPARE(WritePresetKeyFile(outside, 4, 10, file, &error), -3);
        QCOMPARE(counts(readFrames(file)), QList<int>{ 0 });
    }

    void layouts()
    {
        const QString file = path("layout.bin");
        RecordRowSource groups({ "groupno", "position", "groupname" }, {});
        for (int i = 1; i <= 25; ++i)
            groups.append({ i, i, QString(" 组%1 ").arg(i) });
        QCOMPARE(WriteLayoutGroupFile(groups, file), 0);
        auto frames = readFrames(file);
        // The 25th group is dropped while the result stays 0: 24 groups are written in one block
        // after the clearing block.
        QCOMPARE(counts(frames), (QList<int>{ 0, 24 }));
        std::vector<LayoutGroupRecord> g;
        QVERIFY(DecodeRecords<LayoutGroupRecord>(frames, g));
        QCOMPARE(g[0].name, u" 组1 "); // not trimmed
        QCOMPARE(g.back().groupNo, 24);

        RecordRowSource keys({ "groupno", "subgroupno", "position", "RecType", "plunr",
                               "PluNameOrSubgroupname" },
                             {});
        for (int i = 0; i < 13; ++i)
            keys.append({ 1, 0, i, i % 4, 100 + i, "键" });
        QCOMPARE(WriteLayoutSubgroupFile(keys, file), 0);
        frames = readFrames(file);
        QCOMPARE(counts(frames), (QList<int>{ 0, 12, 1 }));
        std::vector<LayoutKeyRecord> k;
        QVERIFY(DecodeRecords<LayoutKeyRecord>(frames, k));
        for (int i = 0; i < 13; ++i) {
            // The running number starts at 1 and continues across blocks, so the key alone in the
            // second block has 13. The position column starts at 0 here.
            QCOMPARE(k[std::size_t(i)].runningNr, i + 1);
            // RecType 1 becomes key kind 1; the other values used here, 0, 2 and 3, become 2.
            QCOMPARE(k[std::size_t(i)].keyKind, i % 4 == 1 ? 1 : 2);
        }

        QCOMPARE(WriteLayoutClearFile(file, 1218), 0);
        frames = readFrames(file);
        QCOMPARE(frames.size(), std::size_t(1));
        QCOMPARE(frames[0].recordSize, uint16_t(72));
        QCOMPARE(WriteLayoutClearFile(file, 1216), -1);
        // An unsupported table gives -1 but leaves an emptied file behind. Existence is checked
        // apart from the size because QFileInfo reports a size of 0 for a missing file too.
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).size(), qint64(0));
    }

    void pictures()
    {
        // A 448 x 800 monochrome BMP: 45 chunks, the last holding 804 bytes.
        const int w = 448, h = 800, stride = 56;
        // The 62 bytes before the pixels are the 14-byte file header, the 40-byte info header and
        // a two-colour palette of 8 bytes. A row of 448 pixels takes 56 bytes, already a multiple
        // of four, so it needs no padding.
        QByteArray bmp(62 + stride * h, '\0');
        auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bmp.data() + at); };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(2, quint32(bmp.size()));
        put32(10, 62);
        put32(14, 40);
        put32(18, w);
        // A positive height means the rows are stored from the bottom up, which is why the top row
        // is written at the end of the data below.
        put32(22, h);
        qToLittleEndian<quint16>(1, bmp.data() + 26);
        qToLittleEndian<quint16>(1, bmp.data() + 28);
        bmp[62 + stride * (h - 1)] = char(0x7F); // top row, first pixel black
        RecordRowSource pics({ "PicNr", "Pic" }, { { 9, bmp } });
        const QString file = path("pic.bin");
        QCOMPARE(WritePictureFile(pics, file, 2), 0);
        const auto frames = readFrames(file);
        // One clearing block and 45 chunks. The 44800 pixel bytes follow 4 leading bytes, which
        // makes 44804: 44 chunks of 1000 and a last one of 804.
        QCOMPARE(frames.size(), std::size_t(46));
        std::vector<PictureChunkRecord> chunks;
        QVERIFY(DecodeRecords<PictureChunkRecord>(frames, chunks));
        QCOMPARE(chunks.back().chunkIndex, 44);
        // The pixels begin at byte 4, with the top row first and the bits inverted: 0x7F from the
        // BMP's last row becomes 0x80, and the zero byte after it becomes 0xFF.
        QCOMPARE(chunks[0].bytes[4], uint8_t(0x80));
        QCOMPARE(chunks[0].bytes[5], uint8_t(0xFF));

        RecordRowSource bad({ "PicNr", "Pic" }, { { 3, QByteArray("not a bitmap") } });
        QString error;
        QCOMPARE(WritePictureFile(bad, file, 1, &error), -1);
        QVERIFY(error.contains("3"));
        // The good picture was written to this same path, so the failed call must leave neither a
        // partial file nor the earlier one.
        QVERIFY(!QFile::exists(file));
        RecordRowSource none({ "PicNr", "Pic" }, {});
        QCOMPARE(WritePictureFile(none, file, 0), 0);
        QCOMPARE(QFileInfo(file).size(), qint64(1300));
    }
};

// The guiless main needs no display. Since the class with Q_OBJECT is defined in a .cpp file, its
// moc output has to be included after it, or the meta-object would be missing at link time.
QTEST_GUILESS_MAIN(tst_Writers)
#include "tst_writers.moc"
