// The look-up protocol without a network: price texts, both answer records byte for byte, and
// which datagrams are requests at all.
#include "servers/lookup/PluProtocol.h"

#include "UdpTestClient.h"

#include <QTest>

using namespace servers::lookup;

namespace {

// The builders return how many bytes of the fixed answer area form the datagram. Only those n
// bytes are copied out, so a wrong length fails the comparison as well as a wrong byte does.
QByteArray answerBytes(const PluAnswer &a, std::size_t n)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(n));
}

// 0x06 + a frame header for command 207 with one record of the given size, the record, CRC.
QByteArray expectedAnswer(int recordSize, int control, const QByteArray &record)
{
    // The header takes 15 bytes, so with the 0x06 in front the record starts at byte 16 of the
    // answer. A classic answer is 1 + 15 + 268 + 2 CRC bytes = 286. Bytes 7 and 12 to 14 stay
    // zero.
    QByteArray f(15, 0);
    f[0] = 0x02;
    // The length at byte 1 is the record size plus 8, so 276 for the classic and 432 for the wide
    // record, while byte 5 holds the bare record size.
    putLe(f, 1, uint32_t(recordSize + 8), 2);
    putLe(f, 3, 1, 2);
    putLe(f, 5, uint32_t(recordSize), 2);
    putLe(f, 8, 207, 2);
    // The control word holds the status from bit 12 up and the scale type from bit 4 up. For scale
    // type 100, found is 100 * 16 = 1600 and not found is 4096 + 1600 = 5696.
    putLe(f, 10, uint32_t(control), 2);
    // The 0x06 goes in front after the CRC is made, so the CRC does not cover it.
    return QByteArray(1, 0x06) + withCrc(f + record);
}

// Both record formats are built from this one item, so its values bring out where they differ: the
// offset 70000 is cut in the classic record only, and PluType 3 gives one bit there but two in the
// wide one. Changing a value here means changing the expected bytes in both record tests.
PluItem sampleItem()
{
    PluItem item;
    item.PluNr = 120;
    item.EAN = u"690123456789012345"; // 18 characters: cut to 13 bytes
    item.DepartmentNr = 3;
    item.Name1 = u"苹果ABC";
    item.UnitPrice1 = u"12.5";
    item.LabelNr1 = 7;
    item.PluType = 3;
    item.ChangePriceFlag = 1;
    item.DiscountFlag = 1;
    item.PrintPacketDateFlag = 0;
    item.PrintSellByDateFlag = 1;
    item.PrintUseByDateFlag = 0;
    item.TraceablityPrintFlag = 1;
    item.PrintUseByDateOffset = 70000; // the classic record keeps the low 16 bits
    item.PrintSellByDateOffset = 5;
    item.ExtractTextNr = 9;
    return item;
}

} // namespace

// The expected bytes are put together by hand at fixed offsets, not through the builders, so a
// field that moves in the protocol code shows up as a difference. The later tests drive
// HandlePluRequest with hooks standing in for the database, the socket and the log.
class tst_PluProtocol : public QObject
{
    Q_OBJECT
private slots:
    void priceTextToCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("expected");
        QTest::newRow("one decimal") << "12.5" << 2 << 1250;
        QTest::newRow("two decimals") << "12.34" << 2 << 1234;
        // Fractions of a cent go up, not to the nearest: 12.344 is 1234.4 cents and becomes 1235.
        QTest::newRow("third decimal rounds up") << "12.344" << 2 << 1235;
        // 19.99 has no exact binary form, so multiplying by 100 can land slightly beside 1999. The
        // result must be neither a cent less nor, because of the rounding up, a cent more.
        QTest::newRow("binary representation tolerated") << "19.99" << 2 << 1999;
        QTest::newRow("one cent") << "0.01" << 2 << 1;
        QTest::newRow("negative") << "-1.5" << 2 << -150;
        QTest::newRow("blanks around") << "  8 " << 2 << 800;
        QTest::newRow("empty") << "" << 2 << 0;
        // A text that is not a number as a whole gives 0, the same as an empty one, so the 0 alone
        // does not tell a missing price from an unreadable one.
        QTest::newRow("not a number") << "12,5" << 2 << 0;
        QTest::newRow("letters after") << "12.5kg" << 2 << 0;
        QTest::newRow("decimals out of range") << "12.5" << 6 << 0;
        QTest::newRow("beyond 32 bits") << "1e300" << 2 << 0;
        // With 0 decimals the result counts whole units, and 12.5 goes up to 13.
        QTest::newRow("no decimals") << "12.5" << 0 << 13;
    }
    void priceTextToCents()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(int, expected);
        QCOMPARE(PriceTextToCents(text.toStdU16String(), decimals), expected);
    }

    void classicRecord()
    {
        PluAnswer a;
        // A byte the builder forgets to write stays 0xAA and differs from the zero expected in the
        // gaps of the record.
        a.fill(0xAA);
        const std::size_t n = BuildOnlinePluReply(a, 100, sampleItem());
        QCOMPARE(n, OnlinePluReplySize);

        QByteArray rec(268, 0);
        putLe(rec, 0, 120, 4);
        rec.replace(4, 13, "6901234567890");
        const std::string gbkName = "\xC6\xBB\xB9\xFB"
                                    "ABC"; // 苹果ABC
        // In GBK each of the two Chinese characters takes two bytes and each letter one, 7 in all.
        // The replacement swaps as many bytes as it inserts, so the record stays 268 bytes long
        // and the offsets below hold.
        rec.replace(17, int(gbkName.size()), QByteArray::fromStdString(gbkName));
        putLe(rec, 46, 1250, 4);
        // Of PluType 3 only bit 0 fits here; the whole byte is 0x23.
        rec[60] = char(0x01 | 0x02 | 0x20); // PLU type bit 0, price change, discount
        // 70000 - 65536 leaves 4464 in the two-byte field.
        putLe(rec, 62, 70000 & 0xFFFF, 2);
        putLe(rec, 64, 5, 2);
        putLe(rec, 66, 9, 2);
        QCOMPARE(answerBytes(a, n), expectedAnswer(268, 100 * 16, rec));
        // The answer area beyond the datagram is cleared.
        QCOMPARE(a[n], uint8_t(0));
    }

    void wideRecord()
    {
        PluAnswer a;
        const std::size_t n = BuildOnlinePluReplyWide(a, 130, sampleItem());
        QCOMPARE(n, OnlinePluReplyWideSize);

        QByteArray rec(424, 0);
        putLe(rec, 0, 120, 4);
        rec.replace(4, 13, "6901234567890");
        rec[19] = 3;
        const std::u16string name = u"苹果ABC";
        // The wide record carries the name as UTF-16 code units, low byte first. The five units
        // fill bytes 20 to 29, and the rest up to the price at 76 stays zero.
        for (std::size_t i = 0; i < name.size(); ++i)
            putLe(rec, int(20 + 2 * i), name[i], 2);
        putLe(rec, 76, 1250, 4);
        rec[84] = 7;
        // PLU type 3, price change, discount, packed date 1 (flag 0)
        rec[104] = char(0x03 | 0x04 | 0x08 | 0x10);
        rec[105] = char(0x01 | (0x02 << 4)); // sell-by flag 1 -> 1, use-by flag 0 -> 2
        rec[106] = 0x10;
        // The offsets have four bytes here, so 70000 goes out uncut.
        putLe(rec, 108, 70000, 4);
        putLe(rec, 112, 5, 4);
        putLe(rec, 116, 9, 4);
        QCOMPARE(answerBytes(a, n), expectedAnswer(424, 130 * 16, rec));
    }

    void wideFlagMappings_data()
    {
        QTest::addColumn<int>("packed");
        QTest::addColumn<int>("sellBy");
        QTest::addColumn<int>("byte104");
        QTest::addColumn<int>("byte105");
        // With wideRecord this pins the mapping: packed-date flags 0 and 1 both set 0x10 and 2
        // does not; sell-by flag 1 gives 1 and 3 gives 0 in the low half of byte 105. The use-by
        // flag keeps its default in both rows and adds 0x20.
        QTest::newRow("flags 1") << 1 << 1 << 0x10 << 0x21;
        QTest::newRow("other values") << 2 << 3 << 0x00 << 0x20;
    }
    void wideFlagMappings()
    {
        QFETCH(int, packed);
        QFETCH(int, sellBy);
        QFETCH(int, byte104);
        QFETCH(int, byte105);
        PluItem item;
        item.PluNr = 1;
        item.PrintPacketDateFlag = uint8_t(packed);
        item.PrintSellByDateFlag = uint8_t(sellBy);
        PluAnswer a;
        BuildOnlinePluReplyWide(a, 120, item);
        QCOMPARE(int(a[16 + 104]), byte104);
        QCOMPARE(int(a[16 + 105]), byte105);
    }

    void notFoundAnswer()
    {
        PluAnswer a;
        // An item left at its defaults stands for not found: the record is all zeros and the
        // control word gains 4096.
        const std::size_t n = BuildOnlinePluReply(a, 100, PluItem());
        QCOMPARE(answerBytes(a, n), expectedAnswer(268, 4096 + 100 * 16, QByteArray(268, 0)));
        const std::size_t w = BuildOnlinePluReplyWide(a, 120, PluItem());
        QCOMPARE(answerBytes(a, w), expectedAnswer(424, 4096 + 120 * 16, QByteArray(424, 0)));
    }

    void parseRequest_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("check");
        QByteArray ok(19, 0);
        ok[0] = 0x02;
        putLe(ok, 8, 207, 2);
        putLe(ok, 10, 100 * 16 + 3, 2);
        // The largest 32-bit value shows that the number is read as unsigned and over all four
        // bytes.
        putLe(ok, 15, 0xFFFFFFFFu, 4);
        const QByteArray good = withCrc(ok);
        QByteArray badCrc = good;
        badCrc[20] = char(badCrc[20] ^ 0x01);
        // The CRC is not made anew for the changed start byte, yet the result has to be Ignored
        // and not BadCrc.
        QByteArray badStart = good;
        badStart[0] = 0x03;
        QTest::newRow("21 bytes") << good << int(PluRequestCheck::Ok);
        QTest::newRow("20 bytes") << good.left(20) << int(PluRequestCheck::Ignored);
        QTest::newRow("empty") << QByteArray() << int(PluRequestCheck::Ignored);
        QTest::newRow("bad start byte") << badStart << int(PluRequestCheck::Ignored);
        QTest::newRow("one CRC bit") << badCrc << int(PluRequestCheck::BadCrc);
        // The CRC is looked for in the last two bytes of the datagram, not at the fixed offset 19:
        // this one has 19 + 100 + 2 = 121 bytes.
        QTest::newRow("padding before CRC")
                << withCrc(ok + QByteArray(100, 'x')) << int(PluRequestCheck::Ok);
    }
    void parseRequest()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, check);
        PluRequest r;
        const auto span = std::span<const uint8_t>(
                reinterpret_cast<const uint8_t *>(datagram.constData()), size_t(datagram.size()));
        QCOMPARE(int(ParsePluRequest(span, r)), check);
        if (check == int(PluRequestCheck::Ok)) {
            QCOMPARE(r.command, uint16_t(207));
            QCOMPARE(r.mode, uint8_t(3));
            QCOMPARE(r.scaleType, uint8_t(100));
            QCOMPARE(r.number, 0xFFFFFFFFu);
        }
    }

    // A price the answer's field cannot hold is never sent as 0: the product is answered as not
    // found and the log says why.
    void priceThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("cents"); // -1: answered as not found
        QTest::newRow("999999.99 fits") << "999999.99" << 99999999;
        // 2147483647 is the largest signed 32-bit value; the next row is one cent more and must
        // not wrap to a negative price.
        QTest::newRow("top of the field") << "21474836.47" << 2147483647;
        QTest::newRow("one cent past") << "21474836.48" << -1;
        QTest::newRow("negative beyond") << "-21474836.49" << -1;
        QTest::newRow("no price is 0") << "" << 0;
    }
    void priceThatDoesNotFit()
    {
        QFETCH(QString, price);
        QFETCH(int, cents);
        QByteArray d(19, 0);
        d[0] = 0x02;
        putLe(d, 8, 207, 2);
        putLe(d, 10, 100 * 16, 2);
        putLe(d, 15, 120, 4);
        d = withCrc(d);
        QStringList lines;
        QByteArray sent;
        PluRequestHooks hooks;
        hooks.log = [&](const std::string &l) { lines << QString::fromStdString(l); };
        // The look-up reports found in each row, so a not-found answer can only come from the
        // price.
        hooks.lookup = [&](uint32_t, uint8_t, PluItem &item) {
            item = sampleItem();
            item.UnitPrice1 = price.toStdU16String();
            return int(LookupFound);
        };
        hooks.send = [&](std::span<const uint8_t> a) {
            sent = QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(a.size()));
            return 0;
        };
        PluAnswer a;
        const auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(d.constData()),
                                                   size_t(d.size()));
        QCOMPARE(HandlePluRequest(span, "10.0.0.7", 5002, a, hooks), std::size_t(286));
        if (cents >= 0) {
            QCOMPARE(transfer::frame::getLe16(bytesAt(sent, 1 + 10)) >> 12, 0); // status: found
            QCOMPARE(int32_t(transfer::frame::getLe32(bytesAt(sent, 1 + 15 + 46))), cents);
            QVERIFY(lines.last().startsWith("Found!"));
            return;
        }
        QCOMPARE(sent, expectedAnswer(268, 4096 + 100 * 16, QByteArray(268, 0)));
        QVERIFY(lines.last().startsWith("Not Found!"));
        // value(0) gives an empty string when no line matches, so the check below fails with the
        // whole log instead of reading past the list.
        const QString why = lines.filter("does not fit").value(0);
        QVERIFY2(why.contains("PluNo=120") && why.contains(price), qPrintable(lines.join('\n')));
    }

    // The log switched off changes nothing on the wire: the same answer, or none, goes out, and
    // no line is made.
    void handleWithoutLog_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("scaleType");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("badCrc");
        QTest::addColumn<int>("sendError");
        QTest::newRow("found") << 207 << 100 << int(LookupFound) << false << 0;
        QTest::newRow("found, wide") << 207 << 120 << int(LookupFound) << false << 0;
        QTest::newRow("not found") << 207 << 100 << int(LookupNotFound) << false << 0;
        QTest::newRow("failed") << 207 << 100 << int(LookupFailed) << false << 0;
        QTest::newRow("later version") << 1207 << 100 << int(LookupFound) << false << 0;
        QTest::newRow("extra text") << 209 << 100 << int(LookupFound) << false << 0;
        QTest::newRow("bad CRC") << 207 << 100 << int(LookupFound) << true << 0;
        QTest::newRow("send fails") << 207 << 100 << int(LookupFound) << false << 111;
    }
    void handleWithoutLog()
    {
        QFETCH(int, command);
        QFETCH(int, scaleType);
        QFETCH(int, result);
        QFETCH(bool, badCrc);
        QFETCH(int, sendError);
        QByteArray d(19, 0);
        d[0] = 0x02;
        putLe(d, 8, uint32_t(command), 2);
        putLe(d, 10, uint32_t(scaleType * 16 + 2), 2);
        putLe(d, 15, 120, 4);
        d = withCrc(d);
        if (badCrc)
            d[20] = char(d[20] ^ 0x01);
        const auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(d.constData()),
                                                   size_t(d.size()));

        QStringList lines;
        QList<QByteArray> sent;
        PluRequestHooks hooks;
        // The hooks capture the lists by reference, so the same hooks serve both runs once the
        // lists are cleared.
        hooks.log = [&](const std::string &l) { lines << QString::fromStdString(l); };
        hooks.lookup = [&](uint32_t, uint8_t, PluItem &item) {
            if (result == LookupFound)
                item = sampleItem();
            return result;
        };
        hooks.send = [&](std::span<const uint8_t> a) {
            sent << QByteArray(reinterpret_cast<const char *>(a.data()), qsizetype(a.size()));
            return sendError;
        };
        PluAnswer logged;
        const std::size_t n = HandlePluRequest(span, "10.0.0.7", 5002, logged, hooks);
        const QList<QByteArray> sentLogged = sent;
        // Each row has to log something here; otherwise the empty list in the quiet run would
        // prove nothing.
        QVERIFY(!lines.isEmpty());

        lines.clear();
        sent.clear();
        hooks.logging = false;
        PluAnswer quiet;
        QCOMPARE(HandlePluRequest(span, "10.0.0.7", 5002, quiet, hooks), n);
        QCOMPARE(lines, QStringList());
        QCOMPARE(sent, sentLogged);
        // The whole areas are compared, not just the first n bytes, so what lies beyond the
        // datagram must match too.
        QCOMPARE(answerBytes(quiet, quiet.size()), answerBytes(logged, logged.size()));
    }
};

QTEST_APPLESS_MAIN(tst_PluProtocol)
#include "tst_pluprotocol.moc"
