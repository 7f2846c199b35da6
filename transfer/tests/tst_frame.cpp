// The scale frame, CRC, block files and the price and date encodings, against the bytes scales
// expect.
#include "transfer/frame/DataBlockFile.h"
#include "transfer/frame/ScaleFrame.h"
#include "transfer/frame/ScaleValues.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The span only points into the array and copies nothing, so the array must outlive it and stay
// unmodified while it is used.
std::span<const uint8_t> bytesOf(const QByteArray &a)
{
    return { reinterpret_cast<const uint8_t *>(a.constData()), std::size_t(a.size()) };
}

// Copies the bytes into a type that QCOMPARE can compare and print when a check fails.
QByteArray toQ(std::span<const uint8_t> s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size()));
}

// CRC-16/XMODEM one bit at a time, as the polynomial defines it.
uint16_t crcBitByBit(std::span<const uint8_t> bytes)
{
    unsigned crc = 0;
    for (const uint8_t b : bytes) {
        // The byte enters at the top of the 16-bit register. For the single byte 0x01 the register
        // starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts the one out
        // and leaves 0x1021.
        crc ^= unsigned(b) << 8;
        // unsigned is wider than the register, so the mask has to drop the bit shifted out at the
        // top; otherwise it would stay in crc and end up in later steps.
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1)) & 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

} // namespace

// The tests share one frame layout: start byte 0x02, length, record count, record size, a zero
// byte, table code, control word and three more bytes, 15 in all, then the records and a CRC of 2
// bytes. Numbers in the header are little-endian, the CRC is stored high byte first. In a block
// file each frame starts a block of 1300 bytes and zeros fill the rest.
class tst_Frame : public QObject
{
    Q_OBJECT
private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<quint16>("expected");
        // With no bytes the result is the start value of the register, which is 0 for this CRC.
        QTest::newRow("empty input") << QByteArray() << quint16(0x0000);
        QTest::newRow("standard check string") << QByteArray("123456789") << quint16(0x31C3);
        QTest::newRow("single byte") << QByteArray("A") << quint16(0x58E5);
    }
    void crc()
    {
        QFETCH(QByteArray, input);
        QFETCH(quint16, expected);
        QCOMPARE(Crc16Xmodem(bytesOf(input)), expected);
        // The block form is byte-swapped so a little-endian store puts the high byte first.
        const uint16_t swapped = BlockCrc16(bytesOf(input));
        // For the input "123456789" the CRC 0x31C3 becomes 0xC331, which a little-endian store
        // writes as 31 C3.
        QCOMPARE(uint8_t(swapped & 0xFF), uint8_t(expected >> 8));
        QCOMPARE(uint8_t(swapped >> 8), uint8_t(expected & 0xFF));
    }

    // Long runs take other paths than short ones: every length around their steps, from any
    // alignment, with bytes that set every bit somewhere.
    void crcOfLongRuns_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        // 21 lengths at 3 offsets give 63 rows. Most lengths come in threes around a multiple of
        // 16: one below it, the multiple itself and one above.
        for (const int length : { 15,  16,  17,  63,  64,  65,  127, 128, 129,  143, 144,
                                  145, 191, 192, 193, 255, 256, 257, 975, 1283, 4096 })
            for (const int offset : { 0, 1, 7 })
                QTest::addRow("%d bytes from %d", length, offset) << offset << length;
    }

    void crcOfLongRuns()
    {
        QFETCH(int, offset);
        QFETCH(int, length);
        std::vector<uint8_t> bytes(std::size_t(offset + length));
        // The seed is fixed, so a failing row fails again with the same bytes.
        uint32_t seed = 0x2545F491u;
        for (uint8_t &b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after a few steps, so the byte is taken from
            // the top of the seed.
            b = static_cast<uint8_t>(seed >> 24);
        }
        // The run starts offset bytes into the vector, which shifts its alignment without changing
        // its length.
        const auto run = std::span<const uint8_t>(bytes).subspan(std::size_t(offset));
        QCOMPARE(Crc16Xmodem(run), crcBitByBit(run));
        std::vector<uint8_t> ones(run.size(), 0xFF);
        QCOMPARE(Crc16Xmodem(ones), crcBitByBit(ones));
    }

    void pluClearingBlock()
    {
        std::vector<uint8_t> out;
        DataBlockFile file;
        // With openBuffer the blocks go into the vector and no file is needed; the vector has to
        // live until close.
        file.openBuffer(&out);
        QVERIFY(file.writeClearingBlock(tableCodeValue(ScaleTableCode::Plu), 480));
        QVERIFY(file.close());
        QCOMPARE(out.size(), std::size_t(1300));
        // Read little-endian: length 0x01E8 = 488, which is the 480 record bytes plus 8, then
        // count 1, record size 0x01E0 = 480, table code 0x04B7 = 1207 and control word 0x0DE8 for
        // clearing.
        QCOMPARE(toQ(std::span(out).first(15)),
                 QByteArray::fromHex("02E80101 00E00100 B704E80D 000000"));
        QVERIFY(std::all_of(out.begin() + 15, out.begin() + 495, [](uint8_t b) { return b == 0; }));
        // The header takes 15 bytes and the record 480, so the CRC 0x6126 stands at 495 and 496,
        // high byte first, and the frame ends after 497 of the 1300 bytes.
        QCOMPARE(out[495], uint8_t(0x61));
        QCOMPARE(out[496], uint8_t(0x26));
        QVERIFY(std::all_of(out.begin() + 497, out.end(), [](uint8_t b) { return b == 0; }));

        std::vector<ScaleFrame> frames;
        QCOMPARE(ReadDataBlockFile(out, frames), BlockFileError::None);
        QCOMPARE(frames.size(), std::size_t(1));
        QCOMPARE(frames[0].control().operation, uint8_t(FrameOperation::Clear));
        QCOMPARE(frames[0].controlWord, FrameControlWord::Clear);
    }

    void clockBlock()
    {
        uint8_t record[6];
        // With true the day comes first: 5, 3, 24, 8, 9, 10 are written as 05 03 18 08 09 0A, the
        // year as its last two digits. Bytes6ToDate needs the same flag to read them back.
        DateToBytes6(record, true, ScaleDateTime{ 2024, 3, 5, 8, 9, 10 });
        DataBlock block;
        QVERIFY(BuildDataBlock(block, tableCodeValue(ScaleTableCode::Clock), 6, record));
        QCOMPARE(toQ(std::span(block).first(23)),
                 QByteArray::fromHex("020E0001 00060000 D604E00D 000000 05031808090A 2518"));
        // The frame is 15 + 6 + 2 = 23 bytes long.
        QVERIFY(std::all_of(block.begin() + 23, block.end(), [](uint8_t b) { return b == 0; }));
        QCOMPARE(Bytes6ToDate(record, true), (ScaleDateTime{ 2024, 3, 5, 8, 9, 10 }));
    }

    void nullDate()
    {
        uint8_t bytes[6];
        DateToBytes6(bytes, false, ScaleDateTime::nullDate());
        // With false the year comes first: 99, 12, 30 and a zero time. These bytes must read back
        // as the null date, so they stand for a missing date and not for a day in 2099.
        QCOMPARE(toQ(bytes), QByteArray::fromHex("630C1E000000"));
        QCOMPARE(Bytes6ToDate(bytes, false), ScaleDateTime::nullDate());
        DateToBytes6(bytes, false, ScaleDateTime{ 2031, 12, 31, 23, 59, 58 });
        QCOMPARE(toQ(bytes), QByteArray::fromHex("1F0C1F173B3A"));
    }

    void priceToScaled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << "12.34" << 2 << 1234;
        // What lies beyond the last decimal rounds upwards, not to the nearest: 12.341 gives
        // 1234.1 and becomes 1235. Only a very small excess is dropped: 12.34004 gives 1234.004
        // and stays 1234.
        QTest::newRow("excess rounds up") << "12.341" << 2 << 1235;
        QTest::newRow("half rounds up") << "12.345" << 2 << 1235;
        QTest::newRow("tiny excess ignored") << "12.34004" << 2 << 1234;
        QTest::newRow("negative") << "-1.5" << 2 << -150;
        QTest::newRow("no decimals") << "12.34" << 0 << 13;
        QTest::newRow("whole number") << "7" << 3 << 7000;
        QTest::newRow("five decimals") << "0.00001" << 5 << 1;
        QTest::newRow("blanks around") << " 3.5 " << 1 << 35;
        QTest::newRow("empty") << "" << 2 << 0;
        // Text that is no plain decimal number gives 0, the same result as a real price of 0, so a
        // caller cannot tell the two apart by the value.
        QTest::newRow("not a number") << "12,3x" << 2 << 0;
        QTest::newRow("exponent refused") << "1e3" << 2 << 0;
        QTest::newRow("infinity refused") << "inf" << 2 << 0;
        // Decimals from 0 to 5 give a result in these rows; 6 and -1 give 0 whatever the price.
        QTest::newRow("six decimals") << "12.34" << 6 << 0;
        QTest::newRow("negative decimals") << "12.34" << -1 << 0;
        // 9999999999900 is past the 32-bit range, so the result stops at its end instead of
        // wrapping. priceToScaled looks for "held" at the start of a row's name, so rows with a
        // limited value need that prefix and others must not have it.
        QTest::newRow("held at the top") << "99999999999" << 2 << int(INT32_MAX);
        QTest::newRow("held at the bottom") << "-99999999999" << 2 << int(INT32_MIN);
        QTest::newRow("fits at 2 decimals") << "999999.99" << 2 << 99999999;
        QTest::newRow("held, 999999.99 at 5") << "999999.99" << 5 << int(INT32_MAX);
        // 21474.83647 times 100000 is exactly 2147483647. The value fits without being limited, so
        // the name of this row does not start with "held".
        QTest::newRow("top of the field") << "21474.83647" << 5 << int(INT32_MAX);
    }
    void priceToScaled()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(int, expected);
        QCOMPARE(PriceToScaled(text.toStdString(), decimals), expected);
        // The senders' form: the same value, or none where the value was held at an end.
        const std::optional<int32_t> fits = ScaledPriceIfFits(text.toStdString(), decimals);
        // Only a value outside the range gives none. Text that is not a number still gives 0 here,
        // as it does in PriceToScaled.
        if (QByteArray(QTest::currentDataTag()).startsWith("held"))
            QVERIFY(!fits);
        else
            QCOMPARE(fits, std::optional<int32_t>(expected));
    }

    // A double scales as its shortest round-trip text does: the writers skip the text.
    void priceFromNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 12.34 << 2 << 1234;
        QTest::newRow("stored below its text") << 12.345 << 2 << 1235; // 12.3449999...
        // The sum is 0.30000000000000004, or slightly more than 30 after scaling. Rounding up
        // without a tolerance would make it 31.
        QTest::newRow("sum off by an ulp") << 0.1 + 0.2 << 2 << 30;
        QTest::newRow("excess rounds up") << 12.341 << 2 << 1235;
        QTest::newRow("negative") << -1.5 << 2 << -150;
        QTest::newRow("negative zero") << -0.0 << 2 << 0;
        QTest::newRow("five decimals") << 0.00001 << 5 << 1;
        QTest::newRow("no decimals") << 12.34 << 0 << 13;
        QTest::newRow("tiny") << std::numeric_limits<double>::denorm_min() << 3 << 0;
        // A finite value that is too large is held at the end of the range, while infinity and NaN
        // give 0.
        QTest::newRow("held at the top") << 1e300 << 2 << int(INT32_MAX);
        QTest::newRow("held at the bottom") << -99999999999.0 << 2 << int(INT32_MIN);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << 0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 2 << 0;
        QTest::newRow("six decimals") << 12.34 << 6 << 0;
    }
    void priceFromNumber()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, expected);
        QCOMPARE(PriceToScaled(value, decimals), expected);
        if (std::isfinite(value)) {
            // In fixed form the smallest double needs 326 characters and 1e300 needs 301, so 400
            // are enough for the rows here.
            char buf[400];
            // The fixed format is required because PriceToScaled refuses an exponent: 1e300
            // written in its shortest form would give 0 instead of INT32_MAX.
            const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
            QCOMPARE(PriceToScaled(std::string_view(buf, r.ptr), decimals), expected);
        }
    }

    void controlWords()
    {
        QCOMPARE(FrameControlWord::make(FrameOperation::Data).value(), uint16_t(0x0DE0));
        QCOMPARE(FrameControlWord::make(FrameOperation::Clear).value(), uint16_t(0x0DE8));
        QCOMPARE(FrameControlWord::make(FrameOperation::DeleteList).value(), uint16_t(0x0DE1));
        QCOMPARE(FrameControlWord::make(FrameOperation::ReadRequest).value(), uint16_t(0x0DE3));
        // The low four bits hold the operation, bits 4 to 11 the type byte and the bits above them
        // the status: 0x1640 splits into 1, 0x64 = 100 and 0. The words made above carry 0xDE as
        // type byte and 0 as status.
        const auto lookup = FrameControlWord::fromValue(0x1640); // status 1, scale type 100
        QCOMPARE(lookup.status, uint8_t(1));
        QCOMPARE(lookup.typeByte, uint8_t(100));
        QCOMPARE(lookup.operation, uint8_t(0));
        QCOMPARE(lookup.value(), uint16_t(0x1640));
    }

    void frameRoundTrip()
    {
        const std::vector<uint8_t> records{ 1, 2, 3, 4, 5, 6, 7, 8 };
        // The record size of 4 divides the 8 bytes into two records, so record(1) below starts at
        // the fifth byte.
        ScaleFrame f = ScaleFrame::make(ScaleTableCode::Tare, FrameControlWord::Data, 4, records);
        f.tail = { 7, 8, 9 };
        const auto bytes = f.encode();
        // 15 header bytes, 8 record bytes and 2 bytes of CRC.
        QCOMPARE(bytes.size(), std::size_t(25));
        // The CRC leaves out the start byte. Because it is stored high byte first, running it over
        // the data and the stored CRC together ends at 0.
        QCOMPARE(Crc16Xmodem(std::span(bytes).subspan(1)), uint16_t(0)); // CRC over CRC is 0
        ScaleFrame back;
        std::size_t used = 0;
        QCOMPARE(parseScaleFrame(bytes, back, &used), FrameError::None);
        QCOMPARE(used, bytes.size());
        QVERIFY(back == f);
        QCOMPARE(back.record(1)[0], uint8_t(5));

        std::vector<uint8_t> reply{ ScaleReplyPrefix };
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        reply.push_back(0xAA); // whatever follows is not the frame's
        QCOMPARE(parseScaleReply(reply, back, &used, tableCodeValue(ScaleTableCode::Tare)),
                 FrameError::None);
        // The count includes the prefix byte, so it tells where the next bytes in the reply begin;
        // the 0xAA is left over.
        QCOMPARE(used, bytes.size() + 1);
        QCOMPARE(frameSizeFromHeader(bytes), std::optional<std::size_t>(25));
        // Six bytes end in the middle of the record size, which takes bytes 5 and 6, so the length
        // of the frame cannot be told yet.
        QCOMPARE(frameSizeFromHeader(std::span(bytes).first(6)), std::optional<std::size_t>());
    }

    void badFrames_data()
    {
        // The sound frame is 23 bytes long: records at 15 to 20, CRC at 21 and 22. The positions
        // patched below rely on this.
        const std::vector<uint8_t> good =
                ScaleFrame::make(ScaleTableCode::Clock, FrameControlWord::Data, 6,
                                 std::vector<uint8_t>(6, 0x11))
                        .encode();
        const QByteArray g = toQ(good);
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<FrameError>("error");
        auto patched = [&](int at, char v) {
            QByteArray b = g;
            b[at] = v;
            return b;
        };
        // An expected code of -1 means that the caller names no table, and then any table code is
        // accepted.
        QTest::newRow("empty") << QByteArray() << -1 << FrameError::Truncated;
        QTest::newRow("header cut") << g.left(10) << -1 << FrameError::Truncated;
        QTest::newRow("crc cut") << g.left(g.size() - 1) << -1 << FrameError::Truncated;
        QTest::newRow("start byte") << patched(0, 0x03) << -1 << FrameError::BadStartByte;
        QTest::newRow("length field") << patched(1, 0x0F) << -1 << FrameError::BadLength;
        // Two records of 6 bytes would need the length 20, but the field still says 14. The frame
        // is refused for this before its CRC is looked at.
        QTest::newRow("count raised") << patched(3, 0x02) << -1 << FrameError::BadLength;
        QTest::newRow("record byte flipped") << patched(16, 0x12) << -1 << FrameError::BadCrc;
        QTest::newRow("crc byte flipped") << patched(22, 0x00) << -1 << FrameError::BadCrc;
        // The frame is whole and its CRC right; it only carries the clock table 1238 where 1207 is
        // expected.
        QTest::newRow("other table") << g << 1207 << FrameError::BadTableCode;
        QTest::newRow("expected table") << g << 1238 << FrameError::None;
    }
    void badFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expectedCode);
        QFETCH(FrameError, error);
        ScaleFrame out;
        // A table code that no row uses, so that a parser writing to its output before it has
        // checked the frame is noticed.
        out.tableCode = 4242;
        const auto expected = expectedCode < 0 ? std::optional<uint16_t>()
                                               : std::optional<uint16_t>(uint16_t(expectedCode));
        QCOMPARE(parseScaleFrame(bytesOf(bytes), out, nullptr, expected), error);
        if (error != FrameError::None)
            QCOMPARE(out.tableCode, uint16_t(4242)); // untouched on failure
    }

    void lengthFieldWraps()
    {
        // 65528 record bytes: the length keeps only its low 16 bits.
        const ScaleFrame f = ScaleFrame::make(1207, FrameControlWord::Data, 8,
                                              std::vector<uint8_t>(65528, 0x5A));
        const auto bytes = f.encode();
        // 65528 + 8 is 65536, which leaves 0 in 16 bits. The parser therefore cannot take the
        // frame's size from this field alone; 8191 records of 8 bytes still give it.
        QCOMPARE(bytes[1], uint8_t(0));
        QCOMPARE(bytes[2], uint8_t(0));
        ScaleFrame back;
        QCOMPARE(parseScaleFrame(bytes, back), FrameError::None);
        QCOMPARE(back.records.size(), std::size_t(65528));
    }

    void packerSplitsBlocks()
    {
        // 17 preset keys, 8 to a block: blocks of 8, 8 and 1, each zero after its CRC.
        std::vector<uint8_t> out;
        DataBlockFile file;
        file.openBuffer(&out);
        // The clearing block is written to the file directly and not through the packer, so the
        // packer counts 3 blocks while the file holds 4.
        QVERIFY(file.writeClearingBlock(tableCodeValue(ScaleTableCode::PresetKey), 112));
        BlockPacker packer(file, tableCodeValue(ScaleTableCode::PresetKey), 112, 8);
        for (int i = 0; i < 17; ++i)
            packer.nextRecord()[0] = uint8_t(i + 1);
        // The 17th record sits alone in a block that is not full, and flush is what writes it. It
        // has to come before the file is closed.
        QVERIFY(packer.flush());
        QCOMPARE(packer.blocksWritten(), 3);
        QCOMPARE(packer.recordsWritten(), 17);
        QVERIFY(file.close());

        std::vector<ScaleFrame> frames;
        QCOMPARE(ReadDataBlockFile(out, frames), BlockFileError::None);
        QCOMPARE(frames.size(), std::size_t(4));
        QCOMPARE(frames[1].recordCount, uint16_t(8));
        QCOMPARE(frames[2].recordCount, uint16_t(8));
        QCOMPARE(frames[3].recordCount, uint16_t(1));
        // Records keep their order across blocks: number 16 is the last of the second data block
        // and 17 the only one of the third.
        QCOMPARE(frames[3].record(0)[0], uint8_t(17));
        QCOMPARE(frames[2].record(7)[0], uint8_t(16));
    }

    void badBlockFiles_data()
    {
        // Two blocks, 2600 bytes. Each frame takes 15 + 1004 + 2 = 1021 bytes, so bytes 1021 to
        // 1299 of a block are padding.
        std::vector<uint8_t> good;
        DataBlockFile file;
        file.openBuffer(&good);
        QVERIFY(file.writeClearingBlock(1209, 1004));
        QVERIFY(file.writeRecords(1209, 1004, std::vector<uint8_t>(1004, 1)));
        QVERIFY(file.close());
        const QByteArray g = toQ(good);

        std::vector<uint8_t> otherTable;
        // The same object is opened again after close and then writes to the other vector only.
        file.openBuffer(&otherTable);
        QVERIFY(file.writeRecords(1214, 1012, std::vector<uint8_t>(1012, 2)));
        QVERIFY(file.close());

        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<BlockFileError>("error");
        QTest::addColumn<int>("badBlock");
        QTest::addColumn<int>("goodFrames");
        auto patched = [&](int at, char v) {
            QByteArray b = g;
            b[at] = v;
            return b;
        };
        // badBlock is not compared when no error is expected, so its value in this row has no
        // effect.
        QTest::newRow("sound file") << g << BlockFileError::None << 1 << 2;
        QTest::newRow("empty file") << QByteArray() << BlockFileError::BadSize << 0 << 0;
        // 2599 is no multiple of 1300. The size is checked before any block is read, so even the
        // sound first block gives no frame.
        QTest::newRow("short block") << g.left(2599) << BlockFileError::BadSize << 0 << 0;
        // Byte 20 of the second block lies in its record, so only its CRC fails, and the frame of
        // the first block is kept.
        QTest::newRow("bad crc in second")
                << patched(1300 + 20, 9) << BlockFileError::BadFrame << 1 << 1;
        QTest::newRow("padding dirty") << patched(1299, 1) << BlockFileError::BadPadding << 0 << 0;
        // Two records of 1004 bytes would make a frame of 2025 bytes, more than a block holds.
        // That is reported rather than the length field, which no longer agrees either.
        QTest::newRow("count too big") << patched(3, 2) << BlockFileError::FrameTooLong << 0 << 0;
        // The third block is sound in itself but names table 1214 after two blocks of 1209; the
        // frames before it are kept.
        QTest::newRow("mixed tables")
                << (g + toQ(otherTable)) << BlockFileError::MixedTables << 2 << 2;
    }
    void badBlockFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(BlockFileError, error);
        QFETCH(int, badBlock);
        QFETCH(int, goodFrames);
        std::vector<ScaleFrame> frames;
        // 99 is no block index of these files, so a reader that fails without setting the position
        // does not pass by chance.
        std::size_t at = 99;
        const std::span<const uint8_t> b = bytesOf(bytes);
        QCOMPARE(ReadDataBlockFile(b, frames, &at), error);
        QCOMPARE(int(frames.size()), goodFrames);
        if (error != BlockFileError::None)
            QCOMPARE(int(at), badBlock);

        // The in-place scan the sender uses gives the same verdict, and each good frame as a
        // view of exactly its bytes in the file.
        std::vector<FrameView> views;
        std::size_t viewAt = 99;
        QCOMPARE(ScanDataBlockFile(b, views, &viewAt), error);
        if (error != BlockFileError::None)
            QCOMPARE(int(viewAt), badBlock);
        if (error == BlockFileError::None) {
            QCOMPARE(views.size(), frames.size());
            for (std::size_t i = 0; i < views.size(); ++i) {
                // The view has to point into the input itself, at the start of block i. It is
                // therefore valid only as long as the input bytes are.
                QCOMPARE(views[i].bytes.data(), b.data() + i * DataBlockSize);
                const std::vector<uint8_t> encoded = frames[i].encode();
                // Equal length is part of this comparison, so a view that took in the zero padding
                // after the CRC would fail.
                QVERIFY(std::equal(views[i].bytes.begin(), views[i].bytes.end(), encoded.begin(),
                                   encoded.end()));
                QVERIFY(std::ranges::equal(views[i].records(), frames[i].records));
            }
        }
    }

    void blocksRefuseOversizedRecords()
    {
        DataBlock block;
        // The fill makes a write visible: after both refusals the first byte must still be 0xEE
        // and not the start byte 0x02.
        block.fill(0xEE);
        // 161 records of 8 bytes give 1288, and with 17 bytes of header and CRC 1305, five more
        // than a block holds.
        QVERIFY(!BuildDataBlock(block, 1215, 8, std::vector<uint8_t>(161 * 8)));
        // 12 bytes are one and a half records of 8.
        QVERIFY(!BuildDataBlock(block, 1215, 8, std::vector<uint8_t>(12)));
        QCOMPARE(block[0], uint8_t(0xEE));
        // A full tare block: 160 records, 1297 bytes of frame.
        QVERIFY(BuildDataBlock(block, 1215, 8, std::vector<uint8_t>(160 * 8, 1)));
        QCOMPARE(frameSizeFromHeader(block), std::optional<std::size_t>(1297));
    }

    void fileOnDisk()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("1234.bin").toStdString();
        DataBlockFile file;
        QVERIFY(file.open(path));
        QVERIFY(file.writeClearingBlock(1207, 480));
        // The size is read only after close, when the block has to be on disk.
        QVERIFY(file.close());
        QCOMPARE(QFileInfo(QString::fromStdString(path)).size(), qint64(1300));
        // The folder does not exist and open does not create it. After the failed open a write
        // must report failure too, although the same object wrote a file before.
        QVERIFY(!file.open(dir.filePath("missing/x.bin").toStdString()));
        QVERIFY(!file.writeClearingBlock(1207, 480));
    }

    // Blocks bound for a file are staged and written in runs: a file of several runs and a part
    // run holds the same bytes, block for block, as the same blocks in a buffer.
    void fileOfManyBlocksOnDisk()
    {
        // Both targets run through this one function, so a difference between the results can only
        // come from how DataBlockFile stores the blocks.
        const auto write = [](DataBlockFile &file) {
            const bool cleared = file.writeClearingBlock(1207, 480);
            BlockPacker packer(file, 1207, 480, 2);
            // 301 records at two to a block make 150 full blocks and one with a single record, 151
            // in all.
            for (int i = 0; i < 301; ++i) {
                const std::span<uint8_t> record = packer.nextRecord();
                for (std::size_t k = 0; k < record.size(); k += 7)
                    record[k] = static_cast<uint8_t>(i + int(k));
            }
            return cleared && packer.flush() && packer.blocksWritten() == 151;
        };
        std::vector<uint8_t> inMemory;
        DataBlockFile buffer;
        buffer.openBuffer(&inMemory);
        QVERIFY(write(buffer));
        QVERIFY(buffer.close());

        QTemporaryDir dir;
        const QString path = dir.filePath("1207.bin");
        DataBlockFile file;
        QVERIFY(file.open(path.toStdString()));
        QVERIFY(write(file));
        // The file counts the clearing block as well, one more than the 151 of the packer.
        QCOMPARE(file.blocksWritten(), 152);
        QVERIFY(file.close());
        QFile onDisk(path);
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        const QByteArray bytes = onDisk.readAll();
        // The size is checked after close, which has to write the last part run; blocks still held
        // back would make the file shorter.
        QCOMPARE(bytes.size(), qsizetype(152 * 1300));
        QVERIFY(bytes == toQ(inMemory));
        std::vector<ScaleFrame> frames;
        QCOMPARE(ReadDataBlockFile(bytesOf(bytes), frames), BlockFileError::None);
        QCOMPARE(frames.back().recordCount, uint16_t(1));
        // The last record has i = 300, and its byte 7 was set to 307, which leaves 51 in eight
        // bits.
        QCOMPARE(frames.back().record(0)[7], uint8_t(300 + 7));
    }
};

// No application object is created, so tests added here cannot use anything that needs one, such
// as an event loop.
QTEST_APPLESS_MAIN(tst_Frame)
#include "tst_frame.moc"
