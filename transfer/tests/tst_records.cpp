// Record layouts of the data files: golden bytes for the layouts' fixed points, round trips for
// every layout, and texts cut at field ends without splitting a character.
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/PictureRaster.h"
#include "transfer/frame/Records.h"

#include <QtTest>

#include <functional>

using RoundTrip = std::function<QString()>;
// Lets a closure be a test data column. Records of different types can then share one table, since
// roundTrip() hides the type behind a function that returns a QString.
Q_DECLARE_METATYPE(RoundTrip)

namespace {

// Copies the bytes, so the result may outlive a temporary vector passed in, as in toQ(encoded(r)).
QByteArray toQ(std::span<const uint8_t> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
}

std::u16string u(const char *utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

// n counts repetitions of the text, not UTF-16 units: repeat("促销", 50) is 100 units long.
std::u16string repeat(const char *utf8, int n)
{
    return QString::fromUtf8(utf8).repeated(n).toStdU16String();
}

// Works for a record type with a Size constant and an encode() that takes the whole buffer. A byte
// that encode() leaves alone shows up as CC in the comparisons.
template <class R>
std::vector<uint8_t> encoded(const R &r)
{
    std::vector<uint8_t> bytes(R::Size, 0xCC); // encode() must clear every byte it owns
    r.encode(bytes);
    return bytes;
}

// Encodes, decodes and encodes again; the record and the bytes must survive unchanged. Also
// sends the record through a data block file to check the layout's record count a block.
template <class R>
RoundTrip roundTrip(R record)
{
    // Captures the record by value because the check runs later, when the data row is executed and
    // the argument is long gone. An empty string means success; otherwise the text names the step
    // that failed.
    return [record]() -> QString {
        const auto bytes = encoded(record);
        const auto back = R::decode(bytes);
        if (!back)
            return "decode refused its own bytes";
        if (!(*back == record))
            return "decoded record differs";
        // Catches what the record comparison cannot see, such as padding bytes that are not
        // written the same way twice.
        if (encoded(*back) != bytes)
            return "re-encoded bytes differ";
        if (R::decode(std::span(bytes).first(R::Size - 1)))
            return "decode accepted a short record";

        std::vector<uint8_t> file;
        // Writes into file through a pointer, so the vector is declared first and outlives it.
        DataBlockFile out;
        out.openBuffer(&file);
        if (!out.writeClearingBlock(tableCodeValue(R::Code), R::Size))
            return "clearing block not written";
        BlockPacker packer(out, tableCodeValue(R::Code), R::Size, R::PerBlock);
        // One record more than a block holds, so the packer has to close a full block and begin
        // another. Too large or too small a PerBlock would change the frame count tested below.
        for (int i = 0; i < R::PerBlock + 1; ++i)
            record.encode(packer.nextRecord());
        // The last block holds a single record and is still pending here; without the flush it
        // would be missing from the file.
        if (!packer.flush())
            return "records not written";
        std::vector<ScaleFrame> frames;
        // Three frames: the clearing block, one block with PerBlock records and one with the
        // record left over.
        if (ReadDataBlockFile(file, frames) != BlockFileError::None || frames.size() != 3)
            return "block file not sound";
        std::vector<R> records;
        // The clearing block adds no record, so the total is PerBlock + 1.
        if (!DecodeRecords<R>(frames, records) || records.size() != std::size_t(R::PerBlock) + 1)
            return "records of the block file do not decode";
        // The last record is the one that sits alone in the second block, so this also covers
        // decoding from a block that is not full.
        if (!(records.back() == record))
            return "record from the block file differs";
        return {};
    };
}

// Fills the fields with values that differ from their neighbours, with negatives and byte limits
// among them. pluFieldOffsets() checks literal bytes against these values, so a change here has to
// be made there too.
PluDownloadRecord samplePlu()
{
    PluDownloadRecord p;
    p.pluNr = 123456;
    p.ean = u("6901234567892");
    p.departmentNr = 21;
    p.groupNr = -3;
    p.name1 = u("红富士苹果");
    p.unitPrice1 = 1235;
    p.unitPrice2 = -150;
    p.labelNr = { 1, 2, 255 };
    p.graphic = { 0, 7, 9 };
    p.pluType = 1;
    p.fixWeight = 500;
    p.barcodeNr = 12;
    p.tareNr = 99;
    p.countUnit = u("个");
    p.packetDate = { 1, 1, -1, { 2024, 2, 29, 23, 59, 59 } };
    // A date without a value, beside a day offset that is set: the two parts of a date field are
    // independent of each other.
    p.sellByDate = { 1, 0, 7, ScaleDateTime::nullDate() };
    p.useByDate = { 0, 1, 365, { 2030, 1, 1, 0, 0, 0 } };
    p.extractTextNr = 77;
    p.nfNr = 8;
    p.specialPriceStartDate = { 2024, 1, 1, 8, 0, 0 };
    p.specialPriceEndDate = { 2024, 1, 31, 20, 0, 0 };
    p.specialPrice = 999;
    p.changePriceFlag = 1;
    p.discountFlag = 0;
    p.specialPriceFlag = 1;
    p.traceabilityPrintFlag = 1;
    // 3 is the largest unit that fits the two bits of the flag byte.
    p.weightUnitFlag = 3;
    p.name2 = repeat("产地：山东烟台，", 10);
    return p;
}

AiPluRecord sampleAi()
{
    AiPluRecord a;
    a.pluNr = 42;
    a.name1 = u("香蕉");
    a.unitPrice = 350;
    a.pluType = 0;
    // Priority, key, name and frequency all depend on k, so entries that were swapped or read with
    // a wrong stride would not compare equal.
    for (int k = 0; k < AiPluRecord::EntryCount; ++k)
        a.entries[std::size_t(k)] = { k % 2, 1000 + k,
                                      u("识别") + std::u16string(1, char16_t('A' + k)), k * 3 };
    a.entries[9] = {}; // an empty entry is all zero
    a.kvGroup = u("水果");
    a.category = u("进口");
    return a;
}

// One field of one layout set on an otherwise empty record: the bytes it must give, written
// down from the layouts and not from the encoder, so that a field moved to another offset (on
// both the encoding and the decoding side) is seen.
struct FieldCase
{
    std::function<QByteArray()> encode; // the record with the one field set
    QByteArray empty; // the bytes of the record with no field set
    std::function<bool(const QByteArray &)> decodesBack; // those bytes read back to the record
};

// The empty record of each layout: zero, except the dates without a value (30 December 1899)
// and the layout key's kind, which is 2 unless the key is a PLU key.
template <class R>
QByteArray emptyRecord()
{
    QByteArray b(R::Size, '\0');
    if constexpr (std::is_same_v<R, PluDownloadRecord>) {
        // Start of each six-byte date: packing, sell-by, use-by, then start and end of the special
        // price. 63 0C 1E is year 99, month 12, day 30, followed by a zero time.
        for (const int at : { 124, 134, 144, 160, 166 })
            b.replace(at, 6, QByteArray::fromHex("630C1E000000"));
    }
    // An empty layout key is not a PLU key, so its kind byte is 2. Each field case for this layout
    // starts from that byte.
    if constexpr (std::is_same_v<R, LayoutKeyRecord>)
        b[16] = 2;
    return b;
}

// Set receives a default-constructed record and changes one field. Both closures keep their own
// copy of the record, so the case can wait in the data table until its row runs.
template <class R, class Set>
FieldCase field(Set set)
{
    R r;
    set(r);
    return { [r] { return toQ(encoded(r)); }, emptyRecord<R>(),
             [r](const QByteArray &bytes) {
                 // Reads R::Size bytes whatever the length of the array, so bytes must be at least
                 // that long. fieldBytes() has compared the sizes before it calls this.
                 const auto back = R::decode(
                         std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), R::Size));
                 return back && *back == r;
             } };
}

QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    // Comparing sizes first keeps want[i] inside its bounds in the loop. An empty result means
    // that the arrays are equal.
    if (got.size() != want.size())
        return QString("%1 bytes, want %2").arg(got.size()).arg(want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            return QString("byte %1 is %2, want %3")
                    .arg(i)
                    .arg(uint8_t(got[i]), 2, 16, QChar('0'))
                    .arg(uint8_t(want[i]), 2, 16, QChar('0'));
    }
    return {};
}

} // namespace

// Stands after the unnamed namespace because the macro specialises a Qt template, which has to be
// done at global scope and with the complete type.
Q_DECLARE_METATYPE(FieldCase)

class tst_Records : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data()
    {
        QTest::addColumn<RoundTrip>("check");
        QTest::newRow("PLU") << roundTrip(samplePlu());
        // Covers what a default record holds, above all the dates without a value, which are not
        // stored as zeros.
        QTest::newRow("PLU, empty record") << roundTrip(PluDownloadRecord{});
        QTest::newRow("PLU delete") << roundTrip(PluDeleteRecord{ -7 });
        QTest::newRow("recognition PLU") << roundTrip(sampleAi());
        // Two separators in a row stand for an empty segment between two filled ones, and the line
        // break lies inside a segment; both have to come back as they were.
        QTest::newRow("extra text")
                << roundTrip(ExtraTextRecord{ 5, u("配料：水\x1A\x1A保质期\n12个月") });
        QTest::newRow("barcode format")
                << roundTrip(BarcodeFormatRecord{ 3, 2, 1, 0, 4, 5, 6, u("21AAAAA{CRC}") });
        QTest::newRow("tare") << roundTrip(TareRecord{ 3, 250 });
        PublicTraceCodeRecord pub;
        pub.traceIndex = u("B2024");
        pub.traceCode = u("追溯码0001");
        pub.traceDesc = u("批次说明");
        QTest::newRow("public trace code") << roundTrip(pub);
        PrivateTraceCodeRecord priv;
        priv.traceIndex = u("索引12");
        // 40 characters at two bytes each fill the 80 bytes from offset 24 to the next field at
        // 104, so this text has to be read without a terminating zero.
        priv.traceCode = repeat("码", 40);
        priv.traceDesc = u("说明");
        QTest::newRow("private trace code") << roundTrip(priv);
        QTest::newRow("operator") << roundTrip(OperatorRecord{ 9, u("123456"), u("张三") });
        QTest::newRow("ticket footer") << roundTrip(TicketTextRecord{ 1, u("谢谢惠顾\n欢迎再来") });
        QTest::newRow("shop name") << roundTrip(ShopNameRecord{ 999999, 12, u("科尔万超市") });
        QTest::newRow("running message") << roundTrip(RunningMessageRecord{ repeat("促销", 50) });
        QTest::newRow("shop extra text")
                << roundTrip(ShopExtTextRecord{ 12, u("营业时间 8:00-22:00") });
        QTest::newRow("clock") << roundTrip(ClockRecord{ { 2025, 12, 31, 23, 59, 58 } });
        // Sets just the first and the last of the 1000 picture bytes, so a copy that starts late
        // or stops early loses one of them.
        PictureChunkRecord chunk{ 17, 44, {} };
        chunk.bytes[0] = 0x80;
        chunk.bytes[999] = 0x01;
        QTest::newRow("picture chunk") << roundTrip(chunk);
        QTest::newRow("preset key")
                << roundTrip(PresetKeyRecord{ 0, 4, 10, 2, u("1001"), u("苹果") });
        // The spaces at both ends belong to the name; trimming on either side would break the
        // comparison.
        QTest::newRow("layout group") << roundTrip(LayoutGroupRecord{ 24, 3, u(" 蔬菜 ") });
        QTest::newRow("layout key")
                << roundTrip(LayoutKeyRecord{ 13, 2, 5, 11, 1, 100234, u("西红柿 ") });
    }
    void roundTrips()
    {
        QFETCH(RoundTrip, check);
        const QString fault = check();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void pluFieldOffsets()
    {
        const auto b = encoded(samplePlu());
        // 123456 is 0x0001E240, stored with the low byte first.
        QCOMPARE(toQ(std::span(b).first(4)), QByteArray::fromHex("40E20100"));
        // The length is given because the literal contains zeros, at which a plain C string would
        // end. Thirteen digits leave three zero bytes in the 16-byte field.
        QCOMPARE(toQ(std::span(b).subspan(4, 16)), QByteArray("6901234567892\0\0\0", 16));
        // Two prices side by side: 1235 is 0x04D3, and -150 is 0xFFFFFF6A in two's complement.
        QCOMPARE(toQ(std::span(b).subspan(84, 8)), QByteArray::fromHex("D30400006AFFFFFF"));
        // Three label numbers, three graphics and the PLU type take one byte each; the eighth byte
        // is padding and must be zero.
        QCOMPARE(toQ(std::span(b).subspan(92, 8)), QByteArray::fromHex("0102FF0007090100"));
        // packing date: flag 1, type 1, -1 days as FF FF, then 29 Feb 2024 23:59:59
        QCOMPARE(toQ(std::span(b).subspan(120, 10)), QByteArray::fromHex("0101FFFF18021D173B3B"));
        // shelf-life date without a value: 30 December 1899
        QCOMPARE(toQ(std::span(b).subspan(134, 6)), QByteArray::fromHex("630C1E000000"));
        QCOMPARE(b[176], uint8_t(0x3D)); // change price, special price, traceability, unit 3
        // Padding between the flag byte and the second name, which starts at 180.
        QCOMPARE(toQ(std::span(b).subspan(177, 3)), QByteArray(3, '\0'));
        // UTF-16 with the low byte first: U+7EA2 gives A2 7E and U+5BCC gives CC 5B.
        QCOMPARE(toQ(std::span(b).subspan(28, 4)), QByteArray::fromHex("a27eCC5B")); // 红富
    }

    void pluFlagBytes_data()
    {
        QTest::addColumn<int>("weightUnit");
        QTest::addColumn<int>("flagValue");
        QTest::addColumn<int>("expected");
        // Unit 3 shifted up by four is 0x30, and the four flags add 0x0F.
        QTest::newRow("unit 3") << 3 << 1 << 0x3F;
        // The unit has two bits: 4 is binary 100 and leaves 0, and 17 is 10001 and leaves 1, which
        // gives 0x10 + 0x0F.
        QTest::newRow("unit 4 is 0") << 4 << 1 << 0x0F;
        QTest::newRow("unit 17 keeps low bits") << 17 << 1 << 0x1F;
        // Negative units do not follow the low-bit rule: the two low bits of -1 would give 3 and a
        // byte of 0x30, but 0 is required.
        QTest::newRow("unit -1 is 0") << -1 << 0 << 0x00;
        // A flag counts as set when it equals 1, not when it is non-zero. Flag and type of the
        // packing date, bytes 120 and 121, follow the same rule.
        QTest::newRow("flags of 2 are 0") << 0 << 2 << 0x00;
    }
    void pluFlagBytes()
    {
        QFETCH(int, weightUnit);
        QFETCH(int, flagValue);
        QFETCH(int, expected);
        PluDownloadRecord p;
        p.weightUnitFlag = weightUnit;
        p.changePriceFlag = p.discountFlag = p.specialPriceFlag = p.traceabilityPrintFlag =
                flagValue;
        p.packetDate = { flagValue, flagValue, 0, {} };
        const auto b = encoded(p);
        QCOMPARE(int(b[176]), expected);
        QCOMPARE(int(b[120]), flagValue == 1 ? 1 : 0);
        QCOMPARE(int(b[121]), flagValue == 1 ? 1 : 0);
    }

    void textsCutAtFieldEnds()
    {
        PluDownloadRecord p;
        p.name1 = repeat("甲", 30);
        p.name2 = repeat("乙", 150);
        auto b = encoded(p);
        auto back = PluDownloadRecord::decode(b);
        // The field runs from 28 to 84, 56 bytes or 28 UTF-16 units, so two of the thirty
        // characters are lost.
        QCOMPARE(back->name1, repeat("甲", 28));
        QCOMPARE(back->name2, repeat("乙", 150)); // fills the field, no terminating zero
        // The 150th character begins at 180 + 149 * 2 = 478. It is U+4E59, so its low byte 59
        // comes first.
        QCOMPARE(b[478], uint8_t(0x59));

        // A surrogate pair across the field's end is left out whole.
        p.name1 = repeat("a", 27) + u("😀");
        back = PluDownloadRecord::decode(encoded(p));
        QCOMPARE(back->name1, repeat("a", 27));

        // GBK: a double-byte character across the end of the 16-byte article field is left out.
        p.ean = u("123456789012345中");
        b = encoded(p);
        QCOMPARE(toQ(std::span(b).subspan(4, 16)), QByteArray("123456789012345\0", 16));
        // 14 digits and a two-byte character are 16 bytes exactly, so here the character stays and
        // the field has no terminating zero.
        p.ean = u("12345678901234中");
        b = encoded(p);
        QCOMPARE(toQ(std::span(b).subspan(4, 16)), QByteArray("12345678901234\xD6\xD0", 16));
        QCOMPARE(PluDownloadRecord::decode(b)->ean, u("12345678901234中"));

        PublicTraceCodeRecord t;
        t.traceIndex = u("123456789");
        QCOMPARE(PublicTraceCodeRecord::decode(encoded(t))->traceIndex, u("12345678"));
        OperatorRecord o{ 1, u("12345678"), repeat("名", 25) };
        const auto ob = encoded(o);
        // The password field is six bytes, and the name follows straight behind it at offset 10,
        // so a longer password must be cut or it would run into the name.
        QCOMPARE(toQ(std::span(ob).subspan(4, 6)), QByteArray("123456"));
        QCOMPARE(OperatorRecord::decode(ob)->name, repeat("名", 20));

        AiPluRecord a;
        a.entries[0].keyName = repeat("识", 40);
        a.kvGroup = repeat("组", 12);
        const auto ab = AiPluRecord::decode(encoded(a));
        // The key name has 64 bytes, from 76 to 140, which is 32 units. The group has 20 bytes,
        // from 828 to 848, which is 10.
        QCOMPARE(ab->entries[0].keyName, repeat("识", 32));
        QCOMPARE(ab->kvGroup, repeat("组", 10));

        QCOMPARE(LayoutGroupRecord::decode(encoded(LayoutGroupRecord{ 1, 1, repeat("组", 13) }))
                         ->name,
                 repeat("组", 12));
        QCOMPARE(ExtraTextRecord::decode(encoded(ExtraTextRecord{ 1, repeat("字", 501) }))->text,
                 repeat("字", 500));
    }

    // Every field of every layout at its offset, one field set a row; the rest of the record
    // must stay as the empty record has it. "decodes" is false where the value does not survive
    // the field (low bytes only, flags of 2, cut texts).
    void fieldBytes_data()
    {
        QTest::addColumn<FieldCase>("field");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodes");
        // The expected bytes are written as hex and describe the one field; bytes outside them are
        // taken from the empty record. Pass false where the stored value is narrower than the one
        // set.
        const auto row = [](const char *name, const FieldCase &f, int offset, const char *hex,
                            bool decodes = true) {
            QTest::newRow(name) << f << offset << QByteArray::fromHex(hex) << decodes;
        };
        using Plu = PluDownloadRecord;
        row("PLU PluNr", field<Plu>([](Plu &r) { r.pluNr = 123456; }), 0, "40E20100");
        row("PLU EAN", field<Plu>([](Plu &r) { r.ean = u("2100001"); }), 4, "32313030303031");
        row("PLU DepartmentNr", field<Plu>([](Plu &r) { r.departmentNr = 21; }), 20, "15000000");
        row("PLU GroupNr", field<Plu>([](Plu &r) { r.groupNr = -3; }), 24, "FDFFFFFF");
        row("PLU Name1", field<Plu>([](Plu &r) { r.name1 = u("苹果"); }), 28, "F9829C67");
        row("PLU UnitPrice1", field<Plu>([](Plu &r) { r.unitPrice1 = 1235; }), 84, "D3040000");
        // Four different bytes, so a wrong byte order cannot go unnoticed.
        row("PLU UnitPrice2", field<Plu>([](Plu &r) { r.unitPrice2 = 0x01020304; }), 88,
            "04030201");
        row("PLU LabelNr1", field<Plu>([](Plu &r) { r.labelNr[0] = 7; }), 92, "07");
        // 258 is 0x102. The field keeps the low byte, 02, so decoding gives 2 and not the original
        // number.
        row("PLU LabelNr1 low byte", field<Plu>([](Plu &r) { r.labelNr[0] = 258; }), 92, "02",
            false);
        row("PLU LabelNr2", field<Plu>([](Plu &r) { r.labelNr[1] = 8; }), 93, "08");
        row("PLU LabelNr3", field<Plu>([](Plu &r) { r.labelNr[2] = 255; }), 94, "FF");
        row("PLU Graphic1", field<Plu>([](Plu &r) { r.graphic[0] = 9; }), 95, "09");
        row("PLU Graphic2", field<Plu>([](Plu &r) { r.graphic[1] = 10; }), 96, "0A");
        row("PLU Graphic3", field<Plu>([](Plu &r) { r.graphic[2] = 11; }), 97, "0B");
        row("PLU PluType", field<Plu>([](Plu &r) { r.pluType = 1; }), 98, "01");
        // Offset 99 lies between the type byte and this field and belongs to neither, so it has to
        // stay zero in both rows.
        row("PLU FixWeight", field<Plu>([](Plu &r) { r.fixWeight = 500; }), 100, "F4010000");
        row("PLU BarcodeNr", field<Plu>([](Plu &r) { r.barcodeNr = 12; }), 104, "0C000000");
        row("PLU TareNr", field<Plu>([](Plu &r) { r.tareNr = 99; }), 108, "63000000");
        row("PLU CountUnit", field<Plu>([](Plu &r) { r.countUnit = u("袋"); }), 112, "8B88");
        // Five characters for a field of four: eight bytes are written, up to the packing date's
        // flag at 120, and the fifth character is dropped.
        row("PLU CountUnit cut to 4", field<Plu>([](Plu &r) { r.countUnit = u("公斤每袋子"); }),
            112, "6C51A465CF6B8B88", false);
        row("PLU PrintPacketDateFlag", field<Plu>([](Plu &r) { r.packetDate.flag = 1; }), 120,
            "01");
        row("PLU PrintPacketDateFlag 2", field<Plu>([](Plu &r) { r.packetDate.flag = 2; }), 120,
            "00", false);
        row("PLU PrintPacketDateType", field<Plu>([](Plu &r) { r.packetDate.type = 1; }), 121,
            "01");
        row("PLU PrintPacketDateType 2", field<Plu>([](Plu &r) { r.packetDate.type = 2; }), 121,
            "00", false);
        // Day offsets are signed and 16 bits wide, so -1 is FF FF. A 32-bit write would run over
        // the date at 124.
        row("PLU PrintPacketDateOffset", field<Plu>([](Plu &r) { r.packetDate.offsetDays = -1; }),
            122, "FFFF");
        // The order is year, month, day, hour, minute, second, one byte each, with the year
        // reduced to two digits: 2024 is 24, or 18 in hex.
        row("PLU PrintPacketDate",
            field<Plu>([](Plu &r) { r.packetDate.date = { 2024, 2, 29, 23, 59, 59 }; }), 124,
            "18021D173B3B");
        row("PLU PrintSellByDateFlag", field<Plu>([](Plu &r) { r.sellByDate.flag = 1; }), 130,
            "01");
        row("PLU PrintSellByDateType", field<Plu>([](Plu &r) { r.sellByDate.type = 1; }), 131,
            "01");
        row("PLU PrintSellByDateOffset", field<Plu>([](Plu &r) { r.sellByDate.offsetDays = 7; }),
            132, "0700");
        row("PLU PrintSellByDate",
            field<Plu>([](Plu &r) { r.sellByDate.date = { 2030, 1, 1, 0, 0, 0 }; }), 134,
            "1E0101000000");
        row("PLU PrintUseByDateFlag", field<Plu>([](Plu &r) { r.useByDate.flag = 1; }), 140, "01");
        row("PLU PrintUseByDateType", field<Plu>([](Plu &r) { r.useByDate.type = 1; }), 141, "01");
        row("PLU PrintUseByDateOffset", field<Plu>([](Plu &r) { r.useByDate.offsetDays = 365; }),
            142, "6D01");
        // 0x12345 does not fit 16 bits. 0x2345 is stored as 45 23 and the upper part is lost.
        row("PLU PrintUseByDateOffset low 16 bits",
            field<Plu>([](Plu &r) { r.useByDate.offsetDays = 0x12345; }), 142, "4523", false);
        row("PLU PrintUseByDate",
            field<Plu>([](Plu &r) { r.useByDate.date = { 2025, 12, 31, 8, 9, 10 }; }), 144,
            "190C1F08090A");
        // The use-by date ends at 150, so two padding bytes come before this number at 152.
        row("PLU ExtractTextNr", field<Plu>([](Plu &r) { r.extractTextNr = 77; }), 152, "4D000000");
        row("PLU NFNr", field<Plu>([](Plu &r) { r.nfNr = 8; }), 156, "08000000");
        row("PLU SpecialPriceStartdate",
            field<Plu>([](Plu &r) { r.specialPriceStartDate = { 2024, 1, 1, 8, 0, 0 }; }), 160,
            "180101080000");
        row("PLU SpecialPriceenddate",
            field<Plu>([](Plu &r) { r.specialPriceEndDate = { 2024, 1, 31, 20, 0, 0 }; }), 166,
            "18011F140000");
        row("PLU SpecialPrice", field<Plu>([](Plu &r) { r.specialPrice = 999; }), 172, "E7030000");
        // Four flags share byte 176 as bits 0 to 3, and the weight unit takes bits 4 and 5. One
        // row for each flag shows that none lands on another's bit.
        row("PLU ChangePriceFlag", field<Plu>([](Plu &r) { r.changePriceFlag = 1; }), 176, "01");
        row("PLU DiscountFlag", field<Plu>([](Plu &r) { r.discountFlag = 1; }), 176, "02");
        row("PLU SpecialPriceFlag", field<Plu>([](Plu &r) { r.specialPriceFlag = 1; }), 176, "04");
        row("PLU TraceablityPrintFlag", field<Plu>([](Plu &r) { r.traceabilityPrintFlag = 1; }),
            176, "08");
        row("PLU DiscountFlag 2", field<Plu>([](Plu &r) { r.discountFlag = 2; }), 176, "00", false);
        row("PLU WeightUnitFlag 1", field<Plu>([](Plu &r) { r.weightUnitFlag = 1; }), 176, "10");
        row("PLU WeightUnitFlag 2", field<Plu>([](Plu &r) { r.weightUnitFlag = 2; }), 176, "20");
        row("PLU WeightUnitFlag 3", field<Plu>([](Plu &r) { r.weightUnitFlag = 3; }), 176, "30");
        row("PLU Name2", field<Plu>([](Plu &r) { r.name2 = u("产地"); }), 180, "A74E3057");
        row("PLU delete PluNr", field<PluDeleteRecord>([](auto &r) { r.pluNr = 0x01020304; }), 0,
            "04030201");

        using Ai = AiPluRecord;
        row("AI PluNr", field<Ai>([](Ai &r) { r.pluNr = 42; }), 0, "2A000000");
        row("AI Name1", field<Ai>([](Ai &r) { r.name1 = u("香蕉"); }), 4, "99994985");
        row("AI UnitPrice", field<Ai>([](Ai &r) { r.unitPrice = 350; }), 60, "5E010000");
        row("AI PluType", field<Ai>([](Ai &r) { r.pluType = 1; }), 64, "01");
        // Entries start at 68 and are 76 bytes long: priority, key, a 64-byte name and frequency.
        // Entry k begins at 68 + 76 * k, so the second is at 144 and the tenth at 752.
        row("AI AI_key_Prio1", field<Ai>([](Ai &r) { r.entries[0].priority = 1; }), 68, "01000000");
        row("AI AI_key_key1", field<Ai>([](Ai &r) { r.entries[0].key = 1000; }), 72, "E8030000");
        row("AI AI_key_keyname1", field<Ai>([](Ai &r) { r.entries[0].keyName = u("识别"); }), 76,
            "C68B2B52");
        row("AI AI_key_keyFrq1", field<Ai>([](Ai &r) { r.entries[0].frequency = 7; }), 140,
            "07000000");
        row("AI AI_key_Prio2", field<Ai>([](Ai &r) { r.entries[1].priority = 1; }), 144,
            "01000000");
        row("AI AI_key_Prio10", field<Ai>([](Ai &r) { r.entries[9].priority = 1; }), 752,
            "01000000");
        row("AI AI_key_key10", field<Ai>([](Ai &r) { r.entries[9].key = 1009; }), 756, "F1030000");
        row("AI AI_key_keyname10", field<Ai>([](Ai &r) { r.entries[9].keyName = u("识别"); }), 760,
            "C68B2B52");
        row("AI AI_key_keyFrq10", field<Ai>([](Ai &r) { r.entries[9].frequency = 30; }), 824,
            "1E000000");
        // 828 is where the ten entries end, 68 + 10 * 76. A change in the number of entries or
        // their size would move this field and the category.
        row("AI KVGroup", field<Ai>([](Ai &r) { r.kvGroup = u("水果"); }), 828, "346C9C67");
        row("AI Category", field<Ai>([](Ai &r) { r.category = u("进口"); }), 848, "DB8FE353");

        row("extra text ETNr", field<ExtraTextRecord>([](auto &r) { r.etNr = 5; }), 0, "05000000");
        row("extra text text", field<ExtraTextRecord>([](auto &r) { r.text = u("配料"); }), 4,
            "4D919965");
        row("ticket text index", field<TicketTextRecord>([](auto &r) { r.index = 1; }), 0,
            "01000000");
        row("ticket text text", field<TicketTextRecord>([](auto &r) { r.text = u("谢谢"); }), 4,
            "228C228C");
        row("shop name store", field<ShopNameRecord>([](auto &r) { r.storeNr = 999999; }), 0,
            "3F420F00");
        row("shop name logo", field<ShopNameRecord>([](auto &r) { r.logoNr = 12; }), 4, "0C000000");
        row("shop name name", field<ShopNameRecord>([](auto &r) { r.name = u("超市"); }), 8,
            "858D025E");
        row("running message", field<RunningMessageRecord>([](auto &r) { r.text = u("促销"); }), 0,
            "C34F0095");

        using Bc = BarcodeFormatRecord;
        row("barcode Nr", field<Bc>([](Bc &r) { r.nr = 3; }), 0, "03000000");
        // Six single-byte fields in a row get six different values, 0x11 to 0x16, so two that
        // trade places are seen by value as well as by offset.
        row("barcode Type", field<Bc>([](Bc &r) { r.type = 0x11; }), 4, "11");
        row("barcode ArticleShift", field<Bc>([](Bc &r) { r.articleShift = 0x12; }), 5, "12");
        row("barcode TotalPriceShift", field<Bc>([](Bc &r) { r.totalPriceShift = 0x13; }), 6, "13");
        row("barcode QTYShift", field<Bc>([](Bc &r) { r.qtyShift = 0x14; }), 7, "14");
        row("barcode NetShift", field<Bc>([](Bc &r) { r.netShift = 0x15; }), 8, "15");
        row("barcode PriceShift", field<Bc>([](Bc &r) { r.priceShift = 0x16; }), 9, "16");
        // Begins right behind the last single-byte field, with no padding, and holds UTF-16: three
        // characters take six bytes.
        row("barcode BarcodeFmt", field<Bc>([](Bc &r) { r.format = u("21A"); }), 10,
            "320031004100");

        row("tare TareNr", field<TareRecord>([](auto &r) { r.tareNr = 3; }), 0, "03000000");
        row("tare TareValue", field<TareRecord>([](auto &r) { r.tareValue = 250; }), 4, "FA000000");

        using Pub = PublicTraceCodeRecord;
        using Priv = PrivateTraceCodeRecord;
        // The index is stored with one byte for an ASCII character, while the code and description
        // behind it are UTF-16.
        row("public trace TraceIndex", field<Pub>([](Pub &r) { r.traceIndex = u("B2024"); }), 0,
            "4232303234");
        row("public trace TraceCode", field<Pub>([](Pub &r) { r.traceCode = u("追溯"); }), 8,
            "FD8FAF6E");
        row("public trace TraceDesc", field<Pub>([](Pub &r) { r.traceDesc = u("说明"); }), 96,
            "F48B0E66");
        // 24 digits fill the index up to the code at offset 24. The row decodes, so a full field
        // has to be read without a terminating zero.
        row("private trace TraceIndex",
            field<Priv>([](Priv &r) { r.traceIndex = u("123456789012345678901234"); }), 0,
            "313233343536373839303132333435363738393031323334");
        row("private trace TraceCode", field<Priv>([](Priv &r) { r.traceCode = u("追溯"); }), 24,
            "FD8FAF6E");
        row("private trace TraceDesc", field<Priv>([](Priv &r) { r.traceDesc = u("说明"); }), 104,
            "F48B0E66");

        row("operator VendorNr", field<OperatorRecord>([](auto &r) { r.vendorNr = 9; }), 0,
            "09000000");
        row("operator VendorPwd", field<OperatorRecord>([](auto &r) { r.password = u("123456"); }),
            4, "313233343536");
        // The six-byte password puts this UTF-16 text at offset 10, with no padding to a multiple
        // of four.
        row("operator VendorName", field<OperatorRecord>([](auto &r) { r.name = u("张三"); }), 10,
            "205F094E");

        row("shop extra ShopExtNr", field<ShopExtTextRecord>([](auto &r) { r.shopExtNr = 12; }), 0,
            "0C000000");
        row("shop extra ShopExtText", field<ShopExtTextRecord>([](auto &r) { r.text = u("营业"); }),
            4, "25841A4E");

        row("picture PicNr", field<PictureChunkRecord>([](auto &r) { r.picNr = 17; }), 0,
            "11000000");
        row("picture chunk index", field<PictureChunkRecord>([](auto &r) { r.chunkIndex = 44; }), 4,
            "2C000000");
        row("picture first byte", field<PictureChunkRecord>([](auto &r) { r.bytes[0] = 0x80; }), 8,
            "80");
        // The picture bytes start at 8, so the last of the thousand is at 8 + 999 = 1007.
        row("picture last byte", field<PictureChunkRecord>([](auto &r) { r.bytes[999] = 0x01; }),
            1007, "01");

        using Key = PresetKeyRecord;
        row("preset key Layer", field<Key>([](Key &r) { r.layer = 2; }), 0, "02000000");
        row("preset key Row", field<Key>([](Key &r) { r.row = 4; }), 4, "04000000");
        row("preset key Col", field<Key>([](Key &r) { r.col = 10; }), 8, "0A000000");
        row("preset key KeyType", field<Key>([](Key &r) { r.keyType = 3; }), 12, "03000000");
        // The same word is set in this row and the next, but the two fields use different
        // encodings: GBK for the value, UTF-16 for the text. Treating them alike would break one
        // of them.
        row("preset key KeyValue", field<Key>([](Key &r) { r.keyValue = u("苹果"); }), 16,
            "C6BBB9FB");
        row("preset key KeyDesc", field<Key>([](Key &r) { r.keyText = u("苹果"); }), 56,
            "F9829C67");

        using Group = LayoutGroupRecord;
        row("layout group groupno", field<Group>([](Group &r) { r.groupNo = 24; }), 0, "18000000");
        row("layout group position", field<Group>([](Group &r) { r.position = 3; }), 4, "03000000");
        row("layout group groupname", field<Group>([](Group &r) { r.name = u(" 蔬菜 "); }), 8,
            "20002C85DC832000");

        using LKey = LayoutKeyRecord;
        row("layout key running number", field<LKey>([](LKey &r) { r.runningNr = 13; }), 0,
            "0D000000");
        row("layout key groupno", field<LKey>([](LKey &r) { r.groupNo = 2; }), 4, "02000000");
        row("layout key subgroupno", field<LKey>([](LKey &r) { r.subgroupNo = 5; }), 8, "05000000");
        row("layout key position", field<LKey>([](LKey &r) { r.position = 11; }), 12, "0B000000");
        // The expected 01 replaces the 2 that the empty record has at offset 16. The other rows
        // for this layout leave that 2 in place.
        row("layout key kind PLU", field<LKey>([](LKey &r) { r.keyKind = 1; }), 16, "01");
        // 100234 is 0x0001878A. It starts at 20 because three padding bytes follow the kind byte.
        row("layout key plunr", field<LKey>([](LKey &r) { r.pluNr = 100234; }), 20, "8A870100");
        row("layout key text", field<LKey>([](LKey &r) { r.text = u("西红柿"); }), 24,
            "7F89A27EFF67");
    }
    void fieldBytes()
    {
        QFETCH(FieldCase, field);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodes);
        QByteArray want = field.empty;
        // Replaces as many bytes as it inserts, so the record keeps its length and later fields
        // keep their offsets.
        want.replace(offset, bytes.size(), bytes);
        const QByteArray got = field.encode();
        const QString fault = firstDifference(got, want);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Runs on bytes written down by hand, so an encoder and a decoder that share the same
        // mistake do not pass. Rows with a shortened value skip it, as the original cannot come
        // back.
        if (decodes)
            QVERIFY2(field.decodesBack(want), "the expected bytes do not decode to the record");
    }

    void tareAndClockBytes()
    {
        QCOMPARE(toQ(encoded(TareRecord{ 3, 25 * 10 })), QByteArray::fromHex("03000000FA000000"));
        // The clock record puts the day first: 1F 0C 19 is 31, 12, 25. The dates in a PLU record
        // begin with the year, so the two layouts cannot share one date encoding.
        QCOMPARE(toQ(encoded(ClockRecord{ { 2025, 12, 31, 23, 59, 58 } })),
                 QByteArray::fromHex("1F0C19173B3A"));
    }

    void layoutKeyKind_data()
    {
        QTest::addColumn<int>("recType");
        QTest::addColumn<int>("kind");
        // RecType 1 is the one value that maps to 1; the rows on either side of it, 0 and 3, both
        // give 2.
        QTest::newRow("PLU key") << 1 << 1;
        QTest::newRow("RecType 0") << 0 << 2;
        QTest::newRow("RecType 3") << 3 << 2;
    }
    void layoutKeyKind()
    {
        QFETCH(int, recType);
        QFETCH(int, kind);
        LayoutKeyRecord k;
        k.keyKind = LayoutKeyRecord::kindOfRecType(recType);
        QCOMPARE(int(encoded(k)[16]), kind);
        k.keyKind = recType; // the encoder applies the rule to a raw value too
        QCOMPARE(int(encoded(k)[16]), kind);
    }

    void extraTextSegments_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("joined");
        const QString sep(QChar(0x1A));
        // Separators are written up to the last filled segment. The empty second segment shows as
        // two separators in a row, and the five empty ones at the end leave no trace.
        QTest::newRow("gap kept, tail dropped")
                << QStringList{ "A", "", "C", "", "", "", "", "" } << "A" + sep + sep + "C";
        QTest::newRow("all empty") << QStringList(8, QString()) << QString();
        // Seven separators stand for the seven empty segments in front, so the text still comes
        // back as the eighth.
        QTest::newRow("last only")
                << QStringList{ "", "", "", "", "", "", "", "H" } << sep.repeated(7) + "H";
        // A CR LF pair becomes LF, but a CR on its own is kept.
        QTest::newRow("CR LF to LF")
                << QStringList{ "a\r\nb", "c\rd", "", "", "", "", "", "" } << "a\nb" + sep + "c\rd";
    }
    void extraTextSegments()
    {
        QFETCH(QStringList, segments);
        QFETCH(QString, joined);
        std::array<std::u16string, 8> s;
        // Reads eight entries from the list, so each row has to supply exactly that many.
        for (int i = 0; i < 8; ++i)
            s[std::size_t(i)] = segments[i].toStdU16String();
        const std::u16string j = ExtraTextRecord::joinSegments(s);
        QCOMPARE(QString::fromStdU16String(j), joined);
        const auto back = ExtraTextRecord::splitSegments(j);
        // Splitting returns eight segments again, with the dropped tail as empty strings. The
        // input is compared after the same line break change that joining makes.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(QString::fromStdU16String(back[std::size_t(i)]),
                     QString(segments[i]).replace("\r\n", "\n"));
    }

    void pictureRaster_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rasterWidth");
        QTest::addColumn<int>("rasterHeight");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chunks");
        // A row takes (100 + 7) / 8 = 13 bytes, so 13 * 50 = 650, and the four bytes for width and
        // height make 654.
        QTest::newRow("100 x 50") << 100 << 50 << 100 << 50 << 654 << 1;
        // The largest raster: 56 * 800 + 4 = 44804 bytes, which needs 45 chunks of 1000.
        QTest::newRow("448 x 800") << 448 << 800 << 448 << 800 << 44804 << 45;
        // Sizes over the limits are cropped, not refused: 500 becomes 448, so the length is 56 *
        // 10 + 4 = 564. The next row does the same for the height.
        QTest::newRow("too wide") << 500 << 10 << 448 << 10 << 564 << 1;
        QTest::newRow("too high") << 8 << 900 << 8 << 800 << 804 << 1;
        // Rows of two bytes on either side of a chunk's end: 2 * 498 + 4 = 1000 still fits one
        // chunk, and 2 * 499 + 4 = 1002 needs a second.
        QTest::newRow("exactly one chunk") << 16 << 498 << 16 << 498 << 1000 << 1;
        QTest::newRow("one byte over") << 16 << 499 << 16 << 499 << 1002 << 2;
        QTest::newRow("one pixel") << 1 << 1 << 1 << 1 << 5 << 1;
    }
    void pictureRaster()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rasterWidth);
        QFETCH(int, rasterHeight);
        QFETCH(int, length);
        QFETCH(int, chunks);
        // Bitmap rows are padded to a multiple of four bytes, raster rows to whole bytes. A width
        // of 100 gives 16 bytes here but 13 in the raster.
        const std::size_t stride = std::size_t((width + 31) / 32 * 4);
        // A zero bit is black in the bitmap and a set bit is black in the raster, so the
        // conversion inverts.
        std::vector<uint8_t> bits(stride * std::size_t(height), 0x00); // all black
        std::vector<uint8_t> raster(MaxRasterBytes, 0xEE);
        const std::size_t n = BitmapToRaster({ width, height, bits.data(), stride }, raster);
        QCOMPARE(int(n), length);
        QCOMPARE(int(raster[0] | raster[1] << 8), rasterWidth);
        QCOMPARE(int(raster[2] | raster[3] << 8), rasterHeight);
        const auto parts = RasterToChunks(5, std::span(raster).first(n));
        QCOMPARE(int(parts.size()), chunks);
        // Bytes in use in the last chunk, for instance 44804 - 44 * 1000 = 804. What lies behind
        // them must be zero; at exactly 1000 that range is empty and the check holds by itself.
        const std::size_t tail = n - (parts.size() - 1) * 1000;
        QVERIFY(std::all_of(parts.back().bytes.begin() + std::ptrdiff_t(tail),
                            parts.back().bytes.end(), [](uint8_t b) { return b == 0; }));
        QCOMPARE(parts.back().chunkIndex, chunks - 1);
        const auto back = ChunksToRaster(parts);
        QVERIFY(back);
        QCOMPARE(back->width, rasterWidth);
        QCOMPARE(back->height, rasterHeight);
        QCOMPARE(back->rows.size(), n - 4);
        // Every pixel black: each row is all set bits, up to the row's last pixel.
        const std::size_t rowBytes = std::size_t((rasterWidth + 7) / 8);
        // Bits behind the last pixel must be clear. A width of 100 leaves 13 * 8 - 100 = 4 of
        // them, so the mask is 0xF0; a width of 1 gives 0x80.
        const auto last = uint8_t(0xFF << (rowBytes * 8 - std::size_t(rasterWidth)));
        QCOMPARE(back->rows[rowBytes - 1], last);
    }

    void pictureRowBits()
    {
        // Row 10 pixels wide: bitmap bytes 0b10101010, 0b01111111 inverted, then the second
        // byte keeps only its two highest bits.
        const uint8_t bits[4] = { 0xAA, 0x7F, 0x00, 0x00 };
        std::vector<uint8_t> raster(MaxRasterBytes);
        // Four bytes of size and two of pixels. The two padding bytes of the bitmap row are not
        // carried over.
        QCOMPARE(BitmapToRaster({ 10, 1, bits, 4 }, raster), std::size_t(6));
        QCOMPARE(raster[4], uint8_t(0x55));
        QCOMPARE(raster[5], uint8_t(0x80));
    }

    void badChunkRuns()
    {
        std::vector<uint8_t> raster(MaxRasterBytes);
        std::vector<uint8_t> bits(56 * 800, 0xFF);
        const std::size_t n = BitmapToRaster({ 448, 800, bits.data(), 56 }, raster);
        auto parts = RasterToChunks(1, std::span(raster).first(n));
        // Shows that the run is sound to begin with, so the refusals below come from the one
        // change made to each copy.
        QVERIFY(ChunksToRaster(parts));
        std::swap(parts[3], parts[9]); // order does not matter
        QVERIFY(ChunksToRaster(parts));
        auto missing = parts;
        // The swap left index 44 at the end, so this removes the last piece of the picture, and
        // the bytes no longer reach the length that width and height ask for.
        missing.pop_back();
        QVERIFY(!ChunksToRaster(missing));
        auto twice = parts;
        // The number of chunks is still right, but index 5 occurs twice and index 4 is gone, so
        // counting chunks would not be enough to notice it.
        twice[4].chunkIndex = twice[5].chunkIndex;
        QVERIFY(!ChunksToRaster(twice));
        auto tooBig = parts;
        // 0x0321 is 801, one above the limit; the true height of 800 is 0x0320. The swap did not
        // touch chunk 0, so the size is still in parts[0].
        tooBig[0].bytes[2] = 0x21; // a height above 800
        tooBig[0].bytes[3] = 0x03;
        QVERIFY(!ChunksToRaster(tooBig));
    }
};

// Runs without an application object: the slots work on memory buffers and need no event loop.
QTEST_APPLESS_MAIN(tst_Records)
#include "tst_records.moc"
