// The firmware, remote-control and print-image exchanges as bytes: the firmware-mode frame,
// blocks and acknowledgements; the poll payload, the key codes of
// both keyboards, the display reply with its glyphs, colours, alignment, cursor and
// indicators; the print-image frames with their byte-exact replies and the bounded buffer.

#include "nettools/remote/FirmwareBlocks.h"
#include "nettools/remote/PreviewFrames.h"
#include "nettools/remote/RemoteCodec.h"
#include "transfer/frame/ByteOrder.h"
#include "transfer/frame/ScaleFrame.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <vector>

using namespace nettools::remote;
using transfer::frame::putBe16;
using transfer::frame::putLe16;
using transfer::frame::putLe32;

namespace {

// Checks the byte formats of the remote control, the print-image transfer and the firmware upload
// without sockets or files. Inputs are written as hex text or filled into a buffer at fixed
// offsets, passed to the codec functions, and the results compared as hex text or field by field.
// The print-image tests feed frames in order to one assembler, because its reply size and filled
// buffer depend on the frames before. Each test builds its own buffers and assembler, so nothing
// carries over from one to the next.
std::vector<std::uint8_t> bytes(const QByteArray &hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return { b.begin(), b.end() };
}

// Gives lower-case pairs separated by blanks, the same form as the expected literals, so a failed
// comparison shows the differing byte directly.
QByteArray hexOf(const std::vector<std::uint8_t> &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<qsizetype>(b.size()))
            .toHex(' ');
}

QString str(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

// Writes 16-bit units low byte first and adds no terminator; the zeros already in the buffer end
// the text. There is no bounds check, so the caller's buffer must hold off + 2 * text.size()
// bytes.
void putText(std::vector<std::uint8_t> &b, std::size_t off, const std::u16string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        putLe16(b.data() + off + 2 * i, text[i]);
}

} // namespace

class tst_RemoteCodec : public QObject
{
    Q_OBJECT

private slots:
    void payload();
    void keyCodes_data();
    void keyCodes();
    void reply();
    void replyEdges();
    void displayText_data();
    void displayText();
    void previewReplies_data();
    void previewReplies();
    void previewLabel();
    void previewRefusals_data();
    void previewRefusals();
    void previewEndWithoutData();
    void previewBufferBound();
    void firmwareModeFrame();
    void firmwareBlocks_data();
    void firmwareBlocks();
    void firmwareBlockReads_data();
    void firmwareBlockReads();
    void firmwareAcks_data();
    void firmwareAcks();
};

// The 288 bytes start with the marker 0x55AA and the two arguments, each low byte first: 0x8704
// becomes 04 87, and 60007, which is 0xEA67, becomes 67 ea. The rest must be zero, and with both
// arguments 0 the marker still stands.
void tst_RemoteCodec::payload()
{
    const auto p = RemotePayload(0x8704, 60007);
    QCOMPARE(p.size(), std::size_t(288));
    QCOMPARE(hexOf({ p.begin(), p.begin() + 6 }), QByteArray("aa 55 04 87 67 ea"));
    QVERIFY(std::all_of(p.begin() + 6, p.end(), [](std::uint8_t b) { return b == 0; }));
    const auto idle = RemotePayload(0, 0);
    QCOMPARE(hexOf({ idle.begin(), idle.begin() + 6 }), QByteArray("aa 55 00 00 00 00"));
}

// A code is the row in the high byte and the column in the low byte, with 0x8000 added for a long
// press: row 7, column 4 gives 0x0704, or 0x8704 when held. The full keyboard ends at column 15
// and the 56-key one at column 8, both at row 7. Outside that range the code is 0, which cannot
// clash with a key because rows start at 1.
void tst_RemoteCodec::keyCodes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("keyboard56");
    QTest::addColumn<bool>("longPress");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::newRow("F1, full") << 1 << 15 << false << false << 0x010F << "F1";
    QTest::newRow("找零, full") << 1 << 1 << false << false << 0x0101 << "找零";
    QTest::newRow("Y, 56 keys") << 7 << 8 << true << false << 0x0708 << "Y";
    QTest::newRow("long 0") << 7 << 4 << false << true << 0x8704 << "0";
    QTest::newRow("=, last of full") << 7 << 15 << false << false << 0x070F << "=";
    QTest::newRow("backslash") << 7 << 10 << false << false << 0x070A << "\\";
    // A key without a caption still sends its code, so an empty caption does not mean that the
    // position is invalid.
    QTest::newRow("blank key has a code") << 2 << 5 << false << false << 0x0205 << "";
    QTest::newRow("A, 56 keys") << 1 << 8 << true << false << 0x0108 << "A";
    QTest::newRow("column 9 of 56 keys") << 1 << 9 << true << false << 0 << "";
    QTest::newRow("column 16") << 1 << 16 << false << false << 0 << "";
    QTest::newRow("row 8") << 8 << 1 << false << false << 0 << "";
    QTest::newRow("column 0") << 3 << 0 << false << false << 0 << "";
}

void tst_RemoteCodec::keyCodes()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, keyboard56);
    QFETCH(bool, longPress);
    QFETCH(int, code);
    QFETCH(QString, caption);
    QCOMPARE(int(KeyCode(row, column, keyboard56, longPress)), code);
    QCOMPARE(QString::fromUtf8(KeyCaption(row, column, keyboard56)), caption);
}

void tst_RemoteCodec::reply()
{
    std::vector<std::uint8_t> b(288, 0);
    putLe16(b.data(), 0x55AA);
    putLe16(b.data() + 2, 1);
    putLe16(b.data() + 4, 1);
    const char version[] = " V1.35 ";
    std::copy(version, version + 7, b.begin() + 6);
    putText(b, 20, u"{}|~\x7f");
    putLe32(b.data() + 44, 1);
    putLe32(b.data() + 52, 1);
    putText(b, 56, u"  12.5 ");
    // The same value 255 that leaves this line not red makes the fourth line red at offset 152, so
    // the colour test depends on the line.
    putLe32(b.data() + 80, 255); // red is 1 on lines 1-3
    putLe32(b.data() + 88, 2);
    putText(b, 92, u"{}|");
    // An alignment other than 1 (left) or 2 (centre) falls back to right; 7 stands for such a
    // value here, and 0 does the same in replyEdges().
    putLe32(b.data() + 124, 7);
    putText(b, 128, u"{}|");
    putLe32(b.data() + 152, 255);
    putLe32(b.data() + 160, 2);
    putText(b, 164, u"苹果 AB");
    putLe32(b.data() + 264, 5);
    putLe32(b.data() + 272, 1);
    putLe32(b.data() + 276, 1);
    // Bits 1 and 31 sit in the low word, and the 1 written at 284 has to arrive as bit 32. Bit 31
    // would spoil the upper half if the low word were widened as a signed number.
    putLe32(b.data() + 280, (1u << 1) | (1u << 31));
    putLe32(b.data() + 284, 1);

    const auto r = ParseRemoteReply(b);
    QVERIFY(r);
    QVERIFY(r->previewAvailable);
    QVERIFY(r->keyboard56);
    QCOMPARE(QString::fromStdString(r->version), "V1.35");
    QCOMPARE(str(DisplayGlyphs(0, r->lines[0].text)), "┌-┐└┘");
    QVERIFY(r->lines[0].red);
    QCOMPARE(int(r->lines[0].align), int(Align::Left));
    QCOMPARE(str(DisplayGlyphs(1, r->lines[1].text)), "12.5");
    QVERIFY(!r->lines[1].red);
    QCOMPARE(int(r->lines[1].align), int(Align::Centre));
    QCOMPARE(str(DisplayGlyphs(2, r->lines[2].text)), "/-\\");
    QCOMPARE(int(r->lines[2].align), int(Align::Right));
    QCOMPARE(str(DisplayGlyphs(3, r->lines[3].text)), "/——\\");
    QVERIFY(r->lines[3].red);
    QCOMPARE(str(DisplayGlyphs(4, r->text.text)), "苹果 AB");
    QCOMPARE(r->cursor, 5u);
    QVERIFY(r->text.red);
    QCOMPARE(int(r->text.align), int(Align::Left));
    QVERIFY(r->struckOut);
    QCOMPARE(r->indicators, (std::uint64_t(1) << 32) | (1u << 31) | (1u << 1));
}

void tst_RemoteCodec::replyEdges()
{
    // Only the marker: everything else reads as zero.
    const auto bare = ParseRemoteReply(bytes("aa 55"));
    QVERIFY(bare);
    QVERIFY(!bare->previewAvailable);
    QVERIFY(!bare->keyboard56);
    QVERIFY(bare->version.empty());
    QCOMPARE(bare->lines[3].text, std::u16string());
    QVERIFY(!bare->lines[3].red);
    QCOMPARE(int(bare->lines[0].align), int(Align::Right));
    QCOMPARE(bare->cursor, 0u);
    QVERIFY(!bare->text.red);
    QCOMPARE(bare->indicators, std::uint64_t(0));

    // The marker is checked in byte order, so 55 aa is refused, as is a reply too short to hold
    // both bytes.
    QVERIFY(!ParseRemoteReply(bytes("55 aa 01 00")));
    QVERIFY(!ParseRemoteReply(bytes("aa")));
    QVERIFY(!ParseRemoteReply({}));

    // Bytes past 512 are not read: an indicator word there does not count.
    std::vector<std::uint8_t> big(600, 0xFF);
    // Being longer than 512 bytes is no reason to refuse a reply; this one of 600 bytes still
    // parses.
    putLe16(big.data(), 0x55AA);
    QVERIFY(ParseRemoteReply(big));
    std::vector<std::uint8_t> cut(288, 0);
    putLe16(cut.data(), 0x55AA);
    putLe16(cut.data() + 2, 2); // only 1 offers the preview
    QVERIFY(!ParseRemoteReply(cut)->previewAvailable);
}

// Zero units before the text are skipped, while the first zero after it ends it: 0 0 8 . 8 gives
// 8.8, but AB 0 CD gives AB. Trimming takes blanks and control characters from both ends and keeps
// the blank inside x y.
void tst_RemoteCodec::displayText_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "12.50"
                           << "12.50";
    QTest::newRow("leading zero units skipped") << QString(QChar(0)) + QChar(0) + "8.8"
                                                << "8.8";
    QTest::newRow("ends at the next zero") << QString("AB") + QChar(0) + "CD"
                                           << "AB";
    QTest::newRow("trimmed of blanks and controls") << QString(" \t") + QChar(0x01) + "x y\r\n"
                                                    << "x y";
    QTest::newRow("all zero") << QString(4, QChar(0)) << "";
}

void tst_RemoteCodec::displayText()
{
    QFETCH(QString, units);
    QFETCH(QString, text);
    // The field holds 12 units; the longest row uses 8, so putText() stays inside it.
    std::vector<std::uint8_t> field(24, 0);
    putText(field, 0, units.toStdU16String());
    QCOMPARE(str(ReadDisplayText(field)), text);
}

// A reply is 18 bytes plus its record: bytes 2-3 hold 8 plus the record size, bytes 6-7 the record
// size itself, and the record starts at byte 16. For 112 that is 0a 00, 02 00 and e8 03, which is
// 1000 low byte first, 20 bytes in all. The command moves from byte 8 of the frame to byte 9 of
// the reply.
void tst_RemoteCodec::previewReplies_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");
    // Control word 0x0DE0 and tail bytes 1 2 3 in every command: the reply keeps them.
    QTest::newRow("110: one zero byte, 19 bytes")
            << QByteArray("02 08 00 00 00 00 00 00 6e 00 e0 0d 01 02 03 09 42")
            << QByteArray("66 02 09 00 01 00 01 00 00 6e 00 e0 0d 01 02 03 00 e0 ff");
    QTest::newRow("112: 1000, 20 bytes")
            << QByteArray("02 08 00 00 00 00 00 00 70 00 e0 0d 01 02 03 0c b1")
            << QByteArray("66 02 0a 00 01 00 02 00 00 70 00 e0 0d 01 02 03 e8 03 66 0d");
    QTest::newRow("101: empty record, 18 bytes")
            << QByteArray("02 0a 00 00 00 00 00 00 65 00 e0 0d 01 02 03 aa 55 6e 29")
            << QByteArray("66 02 08 00 01 00 00 00 00 65 00 e0 0d 01 02 03 41 18");
    QTest::newRow("102: no reply")
            << QByteArray("02 08 00 00 00 00 00 00 66 00 e0 0d 01 02 03 00 00") << QByteArray();
}

void tst_RemoteCodec::previewReplies()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    nettools::remote::PreviewAssembler a;
    std::vector<std::uint8_t> out;
    auto f = bytes(frame);
    // 102 carries no CRC worth checking in the table: make it right.
    putBe16(f.data() + f.size() - 2,
            Crc16Xmodem(std::span<const std::uint8_t>(f.data() + 1, f.size() - 3)));
    a.Handle(f, out);
    QCOMPARE(hexOf(out), reply);
}

void tst_RemoteCodec::previewLabel()
{
    nettools::remote::PreviewAssembler a;
    std::vector<std::uint8_t> out;
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(102, {}), out),
             nettools::remote::Outcome::Started);
    QVERIFY(out.empty());
    // Ten frames of 1400 bytes make 14000 bytes, which is 250 rows of 56. The frame number enters
    // the pattern, so frames stored in the wrong order would be noticed.
    std::vector<std::uint8_t> raster(1400);
    for (int frame = 0; frame < 10; ++frame) {
        for (std::size_t i = 0; i < raster.size(); ++i)
            raster[i] = static_cast<std::uint8_t>(frame * 31 + int(i));
        QCOMPARE(a.Handle(nettools::remote::CommandFrame(101, raster), out),
                 nettools::remote::Outcome::Data);
        QCOMPARE(out.size(), std::size_t(18));
    }
    QCOMPARE(a.Filled(), std::size_t(14000));
    // The end frame carries direction, paper kind and bytes per row, in that order.
    const std::uint8_t end[3] = { 1, 0, 56 };
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(104, end), out),
             nettools::remote::Outcome::Finished);
    QCOMPARE(out.size(), std::size_t(18)); // no 110/112 before: empty record
    const nettools::remote::Image &img = a.Finished();
    QCOMPARE(img.raster.size(), std::size_t(14000));
    // Byte 5 of the last frame: 9 * 31 + 5 is 284, which is stored as 28.
    QCOMPARE(img.raster[1400 * 9 + 5], std::uint8_t(9 * 31 + 5));
    QCOMPARE(int(img.direction), 1);
    QCOMPARE(int(img.paperKind), 0);
    QCOMPARE(int(img.rowBytes), 56);
    // Finishing empties the fill count, yet the image stays readable through Finished().
    QCOMPARE(a.Filled(), std::size_t(0));

    // After a 112 the end carries two zero bytes.
    a.Handle(nettools::remote::CommandFrame(112, {}), out);
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(104, end), out),
             nettools::remote::Outcome::Finished);
    // The record size is remembered from the last 110, 112 or 101, so the end is 18 + 2 bytes long
    // here, but the value 1000 is not sent again.
    QCOMPARE(out.size(), std::size_t(20));
    QCOMPARE(out[16], std::uint8_t(0));
    QCOMPARE(out[17], std::uint8_t(0));
}

// Ignored is for input that is not a known frame, Dropped for a known command whose size cannot be
// accepted. A frame is 9 bytes longer than its length field says, so the row with 0b needs 20
// bytes and has 19 once its CRC is added.
void tst_RemoteCodec::previewRefusals_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("outcome");
    const QByteArray ok110("02 08 00 00 00 00 00 00 6e 00 e0 0d 01 02 03 09 42");
    QTest::newRow("bad CRC") << QByteArray("02 08 00 00 00 00 00 00 6e 00 e0 0d 01 02 03 09 43")
                             << int(nettools::remote::Outcome::BadCrc);
    // The first byte lies outside the CRC range, so changing it to 03 leaves the sum as it was and
    // the start byte alone causes the refusal.
    QTest::newRow("not a frame") << QByteArray("03 08 00 00 00 00 00 00 6e 00 e0 0d 01 02 03 09 42")
                                 << int(nettools::remote::Outcome::Ignored);
    QTest::newRow("too short") << QByteArray("02 08 00") << int(nettools::remote::Outcome::Ignored);
    QTest::newRow("unknown command") << QByteArray("02 08 00 00 00 00 00 00 6f 00 00 00 00 00 00")
                                     << int(nettools::remote::Outcome::Ignored);
    QTest::newRow("101 length below 8")
            << QByteArray("02 07 00 00 00 00 00 00 65 00 00 00 00 00 00")
            << int(nettools::remote::Outcome::Dropped);
    QTest::newRow("101 length past the datagram")
            << QByteArray("02 0b 00 00 00 00 00 00 65 00 00 00 00 00 00 aa 55")
            << int(nettools::remote::Outcome::Dropped);
    // The 3200 zero digits are 1600 bytes; with the 15 before them and the CRC the frame reaches
    // 1617, although its length field still says 8.
    QTest::newRow("longer than 1600 bytes")
            << QByteArray("02 08 00 00 00 00 00 00 6e 00 00 00 00 00 00") + QByteArray(3200, '0')
            << int(nettools::remote::Outcome::Dropped);
}

void tst_RemoteCodec::previewRefusals()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, outcome);
    auto f = bytes(frame);
    // These rows carry their own ending: a corrected CRC would hide the bad one and would lengthen
    // the frame that is meant to be too short.
    const bool keepCrc = QByteArray(QTest::currentDataTag()) == "bad CRC"
            || QByteArray(QTest::currentDataTag()) == "not a frame"
            || QByteArray(QTest::currentDataTag()) == "too short";
    if (!keepCrc)
        f.resize(f.size() + 2); // room for the right CRC: only the refusal under test remains
    if (!keepCrc)
        putBe16(f.data() + f.size() - 2,
                Crc16Xmodem(std::span<const std::uint8_t>(f.data() + 1, f.size() - 3)));
    nettools::remote::PreviewAssembler a;
    // The output starts filled, so an empty result proves that Handle() clears it on a refusal and
    // leaves no earlier reply to be sent.
    std::vector<std::uint8_t> out{ 1, 2, 3 };
    QCOMPARE(int(a.Handle(f, out)), outcome);
    QVERIFY(out.empty());
    QCOMPARE(a.Filled(), std::size_t(0));
}

// An end frame without its direction, paper and width bytes is answered like any end (the
// scale waits for it) but gives no image; the next image starts empty.
void tst_RemoteCodec::previewEndWithoutData()
{
    nettools::remote::PreviewAssembler a;
    std::vector<std::uint8_t> out;
    a.Handle(nettools::remote::CommandFrame(112, {}), out);
    a.Handle(nettools::remote::CommandFrame(101, std::vector<std::uint8_t>(112, 0xFF)), out);
    QCOMPARE(a.Filled(), std::size_t(112));
    // Answered instead of Finished tells the caller to send the reply but draw nothing.
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(104, {}), out),
             nettools::remote::Outcome::Answered);
    QCOMPARE(out.size(), std::size_t(18)); // the 101 set the reply record size back to 0
    QCOMPARE(out[0], std::uint8_t(0x66));
    QCOMPARE(out[9], std::uint8_t(104));
    QCOMPARE(a.Filled(), std::size_t(0));
    QVERIFY(a.Finished().raster.empty());
    a.Handle(nettools::remote::CommandFrame(110, {}), out);
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(104, {}), out),
             nettools::remote::Outcome::Answered);
    // The 110 set the record size to 1, so this end is 18 + 1 bytes long.
    QCOMPARE(out.size(), std::size_t(19));
}

void tst_RemoteCodec::previewBufferBound()
{
    // 585 frames of 1400 bytes fill 819 000 bytes; the next one would pass the end.
    nettools::remote::PreviewAssembler a;
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> raster(1400, 0xFF);
    for (int i = 0; i < 585; ++i)
        QCOMPARE(a.Handle(nettools::remote::CommandFrame(101, raster), out),
                 nettools::remote::Outcome::Data);
    // A frame that does not fit is dropped whole: nothing of it is stored and no reply is given.
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(101, raster), out),
             nettools::remote::Outcome::Dropped);
    QVERIFY(out.empty());
    // The 200 bytes still fit after the drop, 819000 + 200 being exactly the buffer size, so a
    // buffer filled to its last byte is allowed.
    const std::vector<std::uint8_t> rest(200, 0xFF);
    QCOMPARE(a.Handle(nettools::remote::CommandFrame(101, rest), out),
             nettools::remote::Outcome::Data);
    QCOMPARE(a.Filled(), nettools::remote::kImageBufferSize);
    // A new image starts empty.
    a.Handle(nettools::remote::CommandFrame(102, {}), out);
    QCOMPARE(a.Filled(), std::size_t(0));
}

// The length field 0c 00 is 12, and with the 9 bytes around it the frame has the 21 bytes listed.
void tst_RemoteCodec::firmwareModeFrame()
{
    const auto f = nettools::remote::FirmwareModeFrame();
    QCOMPARE(hexOf({ f.begin(), f.end() }),
             QByteArray("02 0c 00 01 00 04 00 00 e5 03 00 00 01 00 01 00 00 00 00 19 bd"));
}

// A block is a two-byte number and up to 1024 bytes of the file, so block 1 of 1500 bytes is 2 +
// 476 = 478 long. Progress counts whole blocks already passed: 1024 * 100 / 1500 gives 68, and
// block 2 gives 136, because the value is not limited to 100. An empty file gives 0 and no
// division by zero.
void tst_RemoteCodec::firmwareBlocks_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("length"); // 0: nothing to send
    QTest::addColumn<int>("percent");
    QTest::newRow("2048: block 0") << 2048 << 0 << 1026 << 0;
    QTest::newRow("2048: block 1") << 2048 << 1 << 1026 << 50;
    QTest::newRow("2048: block 2 is past the end") << 2048 << 2 << 0 << 100;
    QTest::newRow("1500: block 0") << 1500 << 0 << 1026 << 0;
    QTest::newRow("1500: short last block") << 1500 << 1 << 478 << 68;
    QTest::newRow("1500: block 2") << 1500 << 2 << 0 << 136;
    QTest::newRow("1 byte") << 1 << 0 << 3 << 0;
    QTest::newRow("empty file") << 0 << 0 << 0 << 0;
}

void tst_RemoteCodec::firmwareBlocks()
{
    QFETCH(int, fileSize);
    QFETCH(int, block);
    QFETCH(int, length);
    QFETCH(int, percent);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(fileSize));
    // With i * 131 alone the pattern would repeat every 256 bytes and all blocks would look alike.
    // The added i / 256 makes byte 1024 a 4 where byte 0 is 0, so a wrong offset is detected.
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
    const auto b = nettools::remote::FirmwareBlock(std::uint32_t(block), file);
    QCOMPARE(int(b.size()), length);
    QCOMPARE(nettools::remote::Progress(std::uint32_t(block), std::uint64_t(fileSize)), percent);
    // Nothing to send means no number either, so the checks below would read past an empty block.
    if (b.empty())
        return;
    QCOMPARE(int(b[0] | b[1] << 8), block);
    QVERIFY(std::equal(b.begin() + 2, b.end(), file.begin() + block * 1024));
}

// Blocks read from a file whose size was taken when the upload began: a read error, or fewer
// bytes than the file held there, is no block.
void tst_RemoteCodec::firmwareBlockReads_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("fileNow"); // bytes the file holds when the block is read
    QTest::addColumn<bool>("readError");
    QTest::addColumn<int>("length"); // -1: no block
    // The size stays fixed at 1500 whatever the file holds now. Block 1 must therefore deliver 476
    // bytes: a file grown to 4000 gives no more, and one shrunk to 1200 has only 176 there and
    // gives no block. An empty block (0) means the end was reached, no block (-1) means the read
    // failed.
    QTest::newRow("whole") << 1 << 1500 << false << 478;
    QTest::newRow("past the end") << 2 << 1500 << false << 0;
    QTest::newRow("grown meanwhile") << 1 << 4000 << false << 478;
    QTest::newRow("shrunk into the block") << 1 << 1200 << false << -1;
    QTest::newRow("shrunk to a block boundary") << 1 << 1024 << false << -1;
    QTest::newRow("read error") << 0 << 1500 << true << -1;
}

void tst_RemoteCodec::firmwareBlockReads()
{
    QFETCH(int, block);
    QFETCH(int, fileNow);
    QFETCH(bool, readError);
    QFETCH(int, length);
    std::vector<std::uint8_t> disk(static_cast<std::size_t>(fileNow), 0x5A);
    const nettools::remote::ReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        if (readError)
            return std::int64_t(-1);
        // The size test comes first because the unsigned subtraction would wrap for an offset past
        // the end.
        const std::size_t n = offset >= disk.size()
                ? 0
                : std::min<std::size_t>(into.size(), disk.size() - std::size_t(offset));
        std::copy_n(disk.begin() + std::ptrdiff_t(offset), n, into.begin());
        return std::int64_t(n);
    };
    const auto b = nettools::remote::FirmwareBlock(std::uint32_t(block), 1500, read);
    QCOMPARE(b ? int(b->size()) : -1, length);
}

// An acknowledgement is 06 alone or 06 with a two-byte number, low byte first; other lengths and
// codes give no next block. A number other than zero names the block received, so 05 00 leads to 6
// even while block 7 is current. Zero counts as no number and leads to 8.
void tst_RemoteCodec::firmwareAcks_data()
{
    QTest::addColumn<QByteArray>("ack");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("next"); // -1: no acknowledgement
    QTest::newRow("short") << QByteArray("06") << 7 << 8;
    QTest::newRow("numbered back") << QByteArray("06 05 00") << 7 << 6;
    QTest::newRow("numbered zero: next") << QByteArray("06 00 00") << 7 << 8;
    QTest::newRow("numbered forward") << QByteArray("06 20 00") << 7 << 33;
    // The result must be wider than 16 bits, since 65535 + 1 would otherwise wrap to block 0 and
    // start the file again.
    QTest::newRow("last number") << QByteArray("06 ff ff") << 3 << 65536;
    QTest::newRow("NAK") << QByteArray("15") << 7 << -1;
    QTest::newRow("two bytes") << QByteArray("06 00") << 7 << -1;
    QTest::newRow("four bytes") << QByteArray("06 01 00 00") << 7 << -1;
    QTest::newRow("nothing") << QByteArray() << 7 << -1;
}

void tst_RemoteCodec::firmwareAcks()
{
    QFETCH(QByteArray, ack);
    QFETCH(int, block);
    QFETCH(int, next);
    const auto n = nettools::remote::NextBlock(bytes(ack), std::uint32_t(block));
    QCOMPARE(n ? int(*n) : -1, next);
    // The limits are 1 byte and 64 MiB, both included. 64 MiB is 65536 blocks of 1024 bytes,
    // numbered 0 to 65535, which is just what the two-byte block number can hold.
    QVERIFY(!nettools::remote::FileFits(0));
    QVERIFY(nettools::remote::FileFits(1));
    QVERIFY(nettools::remote::FileFits(64ull << 20));
    QVERIFY(!nettools::remote::FileFits((64ull << 20) + 1));
}

// No application object is created; the codec works on plain bytes and needs no event loop.
QTEST_APPLESS_MAIN(tst_RemoteCodec)
#include "tst_remotecodec.moc"
