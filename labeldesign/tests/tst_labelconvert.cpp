// Label packets: hex texts, addresses, dots, the converter's records and packing, and the
// retrieval's answer checks and rebuilt lines.
#include "labeldesign/convert/LabelText.h"
#include "labeldesign/convert/LabelToScale.h"
#include "labeldesign/convert/LabelUnits.h"
#include "labeldesign/convert/PacketToLabel.h"

#include <QTest>

using namespace labeldesign::convert;

namespace {

// A pixel is 1/96 inch, so a millimetre is 96 / 25.4 pixels. The scale takes 8 dots per
// millimetre, so dots = pixels / kMm * 8: 10 px give 21.17 and 30 px give 63.5.
constexpr double kMm = 3.77952755905512; // pixels per millimetre as the writer prints it

// Prints 15 significant digits, as many as kMm has, so a size built from kMm reaches the converter
// without being cut to a few decimals.
std::string num(double v)
{
    return QByteArray::number(v, 'g', 15).toStdString();
}

// The label number ends up in the upper half of the packet keys; the paper sizes are whole
// millimetres. The line brings its own indent because label() inserts it as it stands.
std::string page(int labelNo, int w = 56, int h = 40, int dir = 0)
{
    return "  <TKorvaneLabelPage Name=\"Label1\" PaperWidth=\"" + std::to_string(w)
            + "\" PaperHeight=\"" + std::to_string(h) + "\" PaperSize=\"256\" LabelNo=\""
            + std::to_string(labelNo) + "\" LabelDirection=\"" + std::to_string(dir) + "\">";
}

// The result starts with a blank so that it can follow the Name attribute directly. Values are
// pixels; tests that think in millimetres multiply by kMm.
std::string box(double l, double t, double w, double h)
{
    return " Left=\"" + num(l) + "\" Top=\"" + num(t) + "\" Width=\"" + num(w) + "\" Height=\""
            + num(h) + "\"";
}

// Gives the page and each element a line of its own, ended with CR LF. Nothing is checked or
// escaped, which lets ignoredLines() pass a second page line as if it were an element.
std::string label(const std::string &pageLine, const std::vector<std::string> &elements)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TKorvaneLabel Name=\"\">\r\n"
            + pageLine + "\r\n";
    for (const auto &e : elements)
        s += "    " + e + "\r\n";
    return s + "  </TKorvaneLabelPage>\r\n</TKorvaneLabel>\r\n";
}

// Both strings go in as given, so the caller writes the HEX prefix itself, and extra must begin
// with a blank. Left is fixed at 10 px, which pageAndText() finds again as 21 dots.
std::string text(int n, const std::string &src, const std::string &disp,
                 const std::string &extra = {})
{
    return "<TKorvaneMemoView Name=\"String" + std::to_string(n) + "\"" + box(10, 10, 40, 12)
            + " ScaleDataSourceStr=\"" + src + "\" ScaleDispStr=\"" + disp + "\"" + extra + "/>";
}

// Takes an explicit length because packet data is full of zero bytes, which would end a C string.
QByteArray bytes(const std::uint8_t *p, std::size_t n)
{
    return QByteArray(reinterpret_cast<const char *>(p), static_cast<qsizetype>(n));
}

} // namespace

// QTest runs the private slots in the order of declaration and takes the rows for a slot from the
// one with the same name plus _data. Q_OBJECT in a .cpp file is why the moc output has to be
// included at the end.
class tst_LabelConvert : public QObject
{
    Q_OBJECT
private slots:
    void hexText_data();
    void hexText();
    void ipv4_data();
    void ipv4();
    void dots_data();
    void dots();
    void otherLengths();
    void crc();
    void attributes();
    void pageAndText();
    void lineAndRectangle();
    void rotations_data();
    void rotations();
    void alignAndWords();
    void fixedPacking();
    void textPacking();
    void refusedLabels_data();
    void refusedLabels();
    void twoLabels();
    void ignoredLines();
    void replies_data();
    void replies();
    void rebuild();
    void rebuildRoundTrip();
};

// The columns are byte arrays because the texts are GBK bytes, which are not valid UTF-8 in the
// last row. A text of blanks only shrinks to one blank, hex 20, instead of vanishing in the trim.
void tst_LabelConvert::hexText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("blanks trimmed")
            << QByteArray("  Price ") << QByteArray("5072696365") << QByteArray("Price");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("616263") << QByteArray("abc");
    QTest::newRow("spaces only") << QByteArray("   ") << QByteArray("20") << QByteArray(" ");
    QTest::newRow("gbk") << QByteArray("\xCE\xC4\xB1\xBE") << QByteArray("CEC4B1BE")
                         << QByteArray("\xCE\xC4\xB1\xBE");
}

void tst_LabelConvert::hexText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, decoded);
    QCOMPARE(QByteArray::fromStdString(labeldesign::convert::strToHex(text.toStdString())), hex);
    QCOMPARE(QByteArray::fromStdString(labeldesign::convert::hexToStr(hex.toStdString())), decoded);

    // These fixed cases do not depend on the row and run again with each one. An odd digit count
    // or an empty text decodes to nothing, and a 00 byte ends the text, so 61 00 62 00 gives just
    // one letter.
    labeldesign::convert::HexStatus st;
    QCOMPARE(labeldesign::convert::hexToStr("616", &st), std::string());
    QCOMPARE(labeldesign::convert::hexToStr("", &st), std::string());
    QCOMPARE(labeldesign::convert::hexToStr("61006200", &st), std::string("a"));
    QCOMPARE(labeldesign::convert::hexToStr("6G", &st), std::string());
    // The status is needed here, since the empty result alone looks the same as that of an empty
    // text.
    QCOMPARE(st, labeldesign::convert::HexStatus::BadDigit);
    // 2200 digits stand for 1100 bytes, more than kMaxHexBytes. Such a text is cut and not
    // refused, and Truncated tells the two apart.
    const std::string longHex(2 * 1100, '4');
    QCOMPARE(labeldesign::convert::hexToStr(longHex, &st).size(),
             labeldesign::convert::kMaxHexBytes);
    QCOMPARE(st, labeldesign::convert::HexStatus::Truncated);
}

// The row 10..0.1 has four parts with one of them empty, so it fails on the empty part and not on
// the count. A single dot after the fourth part is let through.
void tst_LabelConvert::ipv4_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "192.168.1.50" << true;
    QTest::newRow("blanks around") << " 10.0.0.1 " << true;
    QTest::newRow("trailing dot") << "1.2.3.4." << true;
    QTest::newRow("256") << "192.168.1.256" << false;
    QTest::newRow("three parts") << "10.0.1" << false;
    QTest::newRow("five parts") << "10.0.0.1.2" << false;
    QTest::newRow("letters") << "a.b.c.d" << false;
    QTest::newRow("empty part") << "10..0.1" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LabelConvert::ipv4()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(labeldesign::convert::isValidIPv4(address.toStdString()), valid);
}

// 30, 150 and 270 px are halves on paper: 63.5, 317.5 and 571.5 dots. Rounding a true half to even
// would give 64, 318 and 572, so these rows fail if the precision of the calculation drops.
void tst_LabelConvert::dots_data()
{
    QTest::addColumn<double>("pixels");
    QTest::addColumn<int>("dots");

    QTest::newRow("one millimetre") << 3.77952755905512 << 8;
    QTest::newRow("ten millimetres") << 37.7952755905512 << 80;
    QTest::newRow("3.2 px, 6.77 dots") << 3.2 << 7;
    // Just below the half in extended precision (a double product lands on the half).
    QTest::newRow("30 px") << 30.0 << 63;
    QTest::newRow("150 px") << 150.0 << 317;
    QTest::newRow("270 px") << 270.0 << 571;
    QTest::newRow("31 px") << 31.0 << 66;
    QTest::newRow("-30 px") << -30.0 << -63;
}

void tst_LabelConvert::dots()
{
    QFETCH(double, pixels);
    QFETCH(int, dots);
    QCOMPARE(labeldesign::convert::pixelsToDots(pixels), dots);

    // The same dots reach the scale: a rectangle at that Left.
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(1),
                            { "<TKorvaneShapeView Name=\"Shape1\"" + box(pixels, 0, 1, 1)
                              + " LineWidth=\"1\"/>" }));
    QVERIFY(conv.ConvertToScaleFormat());
    // Left is the first field of the record. getLe16() gives an unsigned value, so a negative Left
    // must go back through int16_t: -63 dots are stored as 65473.
    QCOMPARE(int(std::int16_t(getLe16(conv.Packet(0).data.data()))), dots);
}

// Page sizes become whole pixels: 56 mm are 211.65 px and give 212, 25 mm are 94.49 px and give
// 94. Exact halves go to the even neighbour, which rebuild() depends on for its paper heights. NaN
// gives 0, because converting it to int directly would be undefined.
void tst_LabelConvert::otherLengths()
{
    QCOMPARE(labeldesign::convert::Length::mm(10).wholeDots(), 80);
    QCOMPARE(labeldesign::convert::pagePixels(56), 212.0);
    QCOMPARE(labeldesign::convert::pagePixels(40), 151.0);
    QCOMPARE(labeldesign::convert::pagePixels(30), 113.0);
    QCOMPARE(labeldesign::convert::pagePixels(25), 94.0);
    QCOMPARE(labeldesign::convert::roundHalfEven(56.5), 56);
    QCOMPARE(labeldesign::convert::roundHalfEven(57.5), 58);
    QCOMPARE(labeldesign::convert::roundHalfEven(std::nan("")), 0);
}

// The nine digits are the customary check input for CRCs, and 0x31C3 is the value for polynomial
// 0x1021 with start value 0. The last two arguments are a first index and an end index that is not
// included, so 3, 3 is an empty range and returns the start value.
void tst_LabelConvert::crc()
{
    const std::uint8_t check[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    QCOMPARE(CalCRC(check, 0, 9), std::uint16_t(0x31C3));
    QCOMPARE(CalCRC(check, 3, 3), std::uint16_t(0));
}

void tst_LabelConvert::attributes()
{
    // One line holds regular and odd values together. Left has blanks around its number, Top is no
    // number and reads as 0, and Z has no closing quote and reads as empty.
    const std::string line = "<TKorvaneLineView Name=\"Line1\" Left=\" 1.5 \" Top=\"x\" "
                             "LineWidth=\"3\" Frame.Width=\"2\" DotLineFlag=\"true\" T=\"HEX4\" "
                             "U=\"A&#66;C\" V=\"HEX41004243\" W=\"HEX\" Z=\"open";
    QCOMPARE(GetAttrFloat(line, "Left"), 1.5);
    QCOMPARE(GetAttrFloat(line, "Top"), 0.0);
    // The search accepts a name that merely ends in the wanted word, so LineWidth is found before
    // Frame.Width and the default 7 is not used. The order of the attributes in the line thus
    // decides the result.
    QCOMPARE(GetAttrInt(line, "Width", 7), 3); // the first attribute ending in Width: LineWidth
    QCOMPARE(GetAttrInt(line, "LineWidth", 1), 3);
    QCOMPARE(GetAttrBool(line, "DotLineFlag", false), true);
    QCOMPARE(GetAttrBool(line, "Missing", true), true);
    QCOMPARE(GetAttrHexText(line, "T"), std::string());
    QCOMPARE(GetAttrHexText(line, "U"), std::string("A&#66;C")); // taken literally
    // The 00 byte after 41 ends the text, so the 42 and 43 behind it are dropped.
    QCOMPARE(GetAttrHexText(line, "V"), std::string("A"));
    QCOMPARE(GetAttrHexText(line, "W"), std::string());
    QCOMPARE(GetAttrText(line, "Z"), std::string());
}

void tst_LabelConvert::pageAndText()
{
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(3), { text(1, "", "HEX4142") }));
    QVERIFY(conv.ConvertToScaleFormat());
    QCOMPARE(conv.PacketCount(), 1);
    const LabelPacket &p = conv.Packet(0);
    // A key has the label number in its upper 16 bits and the packet's index within the label in
    // the lower: 3 * 65536 + 0 = 196608.
    QCOMPARE(p.key(), 196608u);
    // The paper size is sent in dots: 56 mm * 8 = 448 and 40 mm * 8 = 320.
    QCOMPARE(getLe16(p.header.data() + 6), 448);
    QCOMPARE(getLe16(p.header.data() + 8), 320);
    QCOMPARE(p.header[15], 1);
    // One 20-byte record, then 8 string bytes: an empty source (one zero unit), then A, B, zero.
    QCOMPARE(p.dataLength, 28);
    // Both lengths count 16-bit units including the closing zero. The strings follow the record
    // back to back, source first, so 1 + 3 units make the 8 bytes checked below.
    QCOMPARE(getLe16(p.data.data() + 8), 1);
    QCOMPARE(getLe16(p.data.data() + 10), 3);
    QCOMPARE(bytes(p.data.data() + 20, 8), QByteArray("\0\0A\0B\0\0\0", 8));
    QCOMPARE(getLe16(p.data.data()), 21); // 10 px = 21.17 dots
}

void tst_LabelConvert::lineAndRectangle()
{
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(1),
                            {
                                    "<TKorvaneLineView Name=\"Line1\"" + box(1.6, 0, 1.6, 0) + "/>",
                                    "<TKorvaneShapeView Name=\"Shape1\"" + box(1.6, 0, 1.6, 0)
                                            + " LineWidth=\"3\" DotLineFlag=\"True\"/>",
                            }));
    QVERIFY(conv.ConvertToScaleFormat());
    const LabelPacket &p = conv.Packet(0);
    QCOMPARE(p.header[11], 1);
    QCOMPARE(p.header[12], 1);
    QCOMPARE(getLe16(p.data.data()), 3);
    // A line stores its end point, converted in one go: 1.6 + 1.6 = 3.2 px are 6.77 dots and round
    // to 7.
    QCOMPARE(getLe16(p.data.data() + 4), 7); // dots of 3.2 px
    QCOMPARE(p.data[9], 1); // LineWidth absent: 1
    // A rectangle's far side is the sum of two rounded values instead: 3.39 becomes 3 for Left and
    // for Width, so 6 and not 7. The offset 10 skips the line record, which comes first.
    QCOMPARE(getLe16(p.data.data() + 10 + 4), 6); // 3 + 3
    // In both record kinds byte 8 is the dotted flag and byte 9 the line width.
    QCOMPARE(p.data[10 + 8], 1);
    QCOMPARE(p.data[10 + 9], 3);
}

// Unturned, the box is 80, 40, 240, 96 in dots. A quarter turn swaps width and height and moves
// the origin to another corner: at 90 degrees y becomes 40 + 96 = 136, at 270 degrees x becomes 80
// + 240 = 320. Half a turn is sent like no turn, with code 0.
void tst_LabelConvert::rotations_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("code");
    QTest::newRow("0") << 0 << 80 << 40 << 240 << 96 << 0;
    QTest::newRow("90") << 90 << 80 << 136 << 96 << 240 << 2;
    QTest::newRow("270") << 270 << 320 << 40 << 96 << 240 << 1;
    QTest::newRow("180") << 180 << 80 << 40 << 240 << 96 << 0;
}

void tst_LabelConvert::rotations()
{
    QFETCH(int, rotation);
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(1),
                            { "<TKorvaneBarcode Name=\"Barcode1\""
                              + box(10 * kMm, 5 * kMm, 30 * kMm, 12 * kMm) + " Rotation=\""
                              + std::to_string(rotation) + "\"/>" }));
    QVERIFY(conv.ConvertToScaleFormat());
    const std::uint8_t *r = conv.Packet(0).data.data();
    QTEST(int(getLe16(r)), "x");
    QTEST(int(getLe16(r + 2)), "y");
    QTEST(int(getLe16(r + 4)), "w");
    QTEST(int(getLe16(r + 6)), "h");
    // The word at offset 12 packs the options: rotation code in bits 0 and 1, ShowText in bit 2,
    // ZoomRate from bit 3 and ErrorLevel from bit 7.
    QTEST(int(getLe32(r + 12) & 3), "code");
    QCOMPARE(getLe16(r + 8), 1); // BarcodeNo absent: 1
    QCOMPARE((getLe32(r + 12) >> 2) & 1, 1u); // ShowText absent: true
    QCOMPARE((getLe32(r + 12) >> 3) & 15, 3u); // ZoomRate absent: 3
    QCOMPARE((getLe32(r + 12) >> 7) & 7, 1u); // ErrorLevel absent: 1
}

void tst_LabelConvert::alignAndWords()
{
    // The low four bits are the horizontal code (2 centre, 3 right), the high four the vertical
    // one (1 top, 2 centre, 3 bottom), so right and bottom give 3 + 3 * 16 = 51. An empty or
    // unlisted word such as haBlock falls back to 1.
    QCOMPARE(alignmentByte("haRight", "vaBottom"), 51);
    QCOMPARE(alignmentByte("haRight", "vaTop"), 19); // texts always send the top code
    QCOMPARE(alignmentByte("", ""), 17);
    QCOMPARE(alignmentByte("haBlock", "vaCenter"), 33);

    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(
            label(page(1),
                  {
                          text(1, "HEX41", "HEX42",
                               " HAlign=\"haRight\" VAlign=\"vaBottom\" Rotation=\"270\" "
                               "ScaleFontSize=\"5\" "
                               "ScaleFontNarrowFlag=\"True\" ScaleFontBold=\"True\" "
                               "ScaleFontReverseDisp=\"True\" "
                               "ScaleFontStrikeOut=\"True\" ScaleFontAutoFill=\"True\" "
                               "WordBreak=\"True\" "
                               "ScaleLimitOneLine=\"True\" StaticStringFlag=\"1\" ScaleLineGap=\""
                                       + num(2 * kMm) + "\""),
                          "<TKorvanePictureView Name=\"Pic1\"" + box(0, 0, 50, 50)
                                  + " HAlign=\"haCenter\" PicNo=\"7\" PicType=\"2\" "
                                    "ScaleReverseDisp=\"True\"/>",
                  }));
    QVERIFY(conv.ConvertToScaleFormat());
    const LabelPacket &p = conv.Packet(0);
    // The picture is listed after the text, yet its 16-byte record comes first, because records
    // are grouped by kind. The text record therefore starts at offset 16.
    const std::uint8_t *pic = p.data.data();
    QCOMPARE(getLe16(pic + 8), 7);
    // code 0, ZoomRate absent 1 (x4), align 18 (x64), reverse (x16384), PicType 2 (x262144)
    QCOMPARE(getLe32(pic + 12), 4u + 18u * 64u + 16384u + 2u * 262144u);
    const std::uint8_t *t = p.data.data() + 16;
    QCOMPARE(getLe16(t + 14), 16); // 2 mm line gap
    // size 5, narrow, bold, reverse, strike-out, code 1, one line, align 3+16 (vertical always top)
    const std::uint32_t expected =
            5 + 8 + 16 + 64 + 128 + (1u << 8) + (19u << 15) + (1u << 23) + (1u << 24) + (1u << 25);
    // The layout differs from the barcode and picture words: the size takes the lowest bits and
    // the rotation code starts at bit 8. The alignment byte fills bits 15 to 22, with three more
    // flags above it.
    QCOMPARE(getLe32(t + 16), expected);
}

void tst_LabelConvert::fixedPacking()
{
    std::vector<std::string> els;
    // The kinds go in mixed and come out grouped as barcodes, lines, rectangles and ellipses.
    // Thirty is also the most barcodes a label may have, as refusedLabels() shows with 31.
    for (int i = 1; i <= 30; ++i) {
        const std::string n = std::to_string(i);
        els.push_back("<TKorvaneBarcode Name=\"Barcode" + n + "\"" + box(1, 1, 10, 10) + "/>");
        els.push_back("<TKorvaneLineView Name=\"Line" + n + "\"" + box(1, 1, 10, 0) + "/>");
        els.push_back("<TKorvaneShapeView Name=\"Shape" + n + "\"" + box(1, 1, 10, 10) + "/>");
        // The Shape attribute makes this an ellipse, not the name; the numbers run on from 31 so
        // that no name repeats.
        els.push_back("<TKorvaneShapeView Name=\"Shape" + std::to_string(30 + i) + "\""
                      + box(1, 1, 10, 10) + " Shape=\"skEllipse\"/>");
    }
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(2), els));
    QVERIFY(conv.ConvertToScaleFormat());
    QCOMPARE(conv.PacketCount(), 2);
    const LabelPacket &a = conv.Packet(0);
    const LabelPacket &b = conv.Packet(1);
    // 30 barcodes of 16 bytes and 30 lines and 30 rectangles of 10 bytes take 1080, and 13
    // ellipses of 8 bytes bring that to 1184. The other 17 ellipses, 136 bytes, go into the second
    // packet, whose counts start afresh. No record is split.
    QCOMPARE(a.dataLength, 1184);
    QCOMPARE(bytes(a.header.data() + 10, 6), QByteArray("\x1e\x1e\x1e\x0d\0\0", 6));
    QCOMPARE(b.dataLength, 136);
    QCOMPARE(bytes(b.header.data() + 10, 6), QByteArray("\0\0\0\x11\0\0", 6));
    QCOMPARE(a.key(), 2u * 65536u);
    QCOMPARE(b.key(), 2u * 65536u + 1u);
}

void tst_LabelConvert::textPacking()
{
    // 60 texts of 40 + 40 units each: 20 + 164 bytes per text, so six fit into one packet.
    std::vector<std::string> els;
    // 80 digits decode to 40 one-byte characters. With the closing zero a string has 41 units or
    // 82 bytes, and the two strings of a text take 164.
    const std::string hex40 = "HEX" + std::string(80, '4');
    for (int i = 1; i <= 60; ++i)
        els.push_back(text(i, hex40, hex40));
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(1), els));
    QVERIFY(conv.ConvertToScaleFormat());
    // The number of packets is left open. What must hold is that each stays within kMaxData,
    // contains whole records with their strings, that the keys run on without a gap, and that all
    // 60 texts arrive.
    int texts = 0;
    for (int i = 0; i < conv.PacketCount(); ++i) {
        const LabelPacket &p = conv.Packet(i);
        QVERIFY(p.dataLength <= kMaxData);
        QCOMPARE(p.key(), 65536u + static_cast<unsigned>(i));
        const int n = p.header[15];
        QCOMPARE(int(p.dataLength), n * (20 + 164));
        texts += n;
    }
    QCOMPARE(texts, 60);
}

void tst_LabelConvert::refusedLabels_data()
{
    // The element line is repeated count times with the same name, and repeated names still count
    // singly. The first three rows lie one past their limit; 514 digits are 257 characters. The 70
    // mm ellipse has a half height of 35 mm, which is 280 dots and more than 255.
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    QTest::newRow("31 barcodes") << "<TKorvaneBarcode Name=\"Barcode1\" Left=\"1\"/>" << 31
                                 << "标签中的条码超过30个！";
    QTest::newRow("61 texts") << QString::fromStdString(text(1, "HEX41", "HEX41")) << 61
                              << "标签中的文本超过60个！";
    QTest::newRow("257 characters")
            << QString::fromStdString(text(1, "HEX" + std::string(514, '4'), "")) << 1
            << "标签文本超过256个字符！";
    QTest::newRow("ellipse of 70 mm")
            << QString::fromStdString("<TKorvaneShapeView Name=\"Shape1\"" + box(0, 0, 10, 70 * kMm)
                                      + " Shape=\"skEllipse\"/>")
            << 1 << "圆的半径超过255点！";
    QTest::newRow("bad hex") << QString::fromStdString(text(1, "HEX4G", "")) << 1
                             << "标签文本的十六进制编码有误！";
}

void tst_LabelConvert::refusedLabels()
{
    QFETCH(QString, element);
    QFETCH(int, count);
    QFETCH(QString, message);
    TXMLLabelToScaleFmt conv;
    // The converter keeps its packets from one label to the next, so the packet of this good label
    // shows whether a later refusal disturbs what is already there.
    conv.SetLabelText(label(page(1), { text(1, "HEX41", "") }));
    QVERIFY(conv.ConvertToScaleFormat());
    conv.SetLabelText(label(
            page(2),
            std::vector<std::string>(static_cast<std::size_t>(count), element.toStdString())));
    QVERIFY(!conv.ConvertToScaleFormat());
    QCOMPARE(QString::fromStdString(conv.LastError()), message);
    QCOMPARE(conv.PacketCount(), 1); // the refused label added nothing
}

void tst_LabelConvert::twoLabels()
{
    TXMLLabelToScaleFmt conv;
    conv.SetLabelText(label(page(3), { text(1, "", "HEX41") }));
    QVERIFY(conv.ConvertToScaleFormat());
    // A new text replaces the input, while its packets are added behind the earlier ones. The
    // index starts again at 0 for each label, so the packet at position 1 has the key 4 * 65536.
    conv.SetLabelText(label(page(4, 40, 30, 1), { text(1, "", "HEX41") }));
    QVERIFY(conv.ConvertToScaleFormat());
    QCOMPARE(conv.PacketCount(), 2);
    QCOMPARE(conv.Packet(1).key(), 4u * 65536u);
    // Byte 4 is the label direction; the width below is 40 mm * 8 = 320 dots.
    QCOMPARE(conv.Packet(1).header[4], 1);
    QCOMPARE(getLe16(conv.Packet(1).header.data() + 6), 320);

    // An empty first label gives no packet at all.
    TXMLLabelToScaleFmt empty;
    empty.SetLabelText(label(page(1), {}));
    // A label without elements also returns false, but leaves LastError() empty. A caller needs
    // both to tell nothing to send from a refused label.
    QVERIFY(!empty.ConvertToScaleFormat());
    QVERIFY(empty.LastError().empty());
}

void tst_LabelConvert::ignoredLines()
{
    TXMLLabelToScaleFmt conv;
    // Rule1 and Memo1 have known tags, but their names do not begin with Line or String as in the
    // other tests, and they yield no record. That leaves one line and no text to count.
    conv.SetLabelText(label(page(3),
                            {
                                    "<TKorvaneLineView Name=\"Rule1\"" + box(0, 0, 10, 0) + "/>",
                                    "<TKorvaneMemoView Name=\"Memo1\"" + box(0, 0, 10, 10) + "/>",
                                    page(5, 60, 30),
                                    "<TKorvaneLineView Name=\"Line1\"" + box(0, 0, 10, 0) + "/>",
                            }));
    QVERIFY(conv.ConvertToScaleFormat());
    QCOMPARE(conv.PacketCount(), 1);
    QCOMPARE(conv.Packet(0).key(), 5u * 65536u); // the second page line wins
    QCOMPARE(getLe16(conv.Packet(0).header.data() + 6), 480);
    QCOMPARE(conv.Packet(0).header[11], 1);
    QCOMPARE(conv.Packet(0).header[15], 0);
    // Absent page attributes: LabelNo 1, 54 x 40 mm.
    conv.ClearPackets();
    conv.SetLabelText(label("  <TKorvaneLabelPage Name=\"Label1\">", { text(1, "", "") }));
    QVERIFY(conv.ConvertToScaleFormat());
    QCOMPARE(conv.Packet(0).key(), 65536u);
    // 54 mm * 8 = 432 dots. The text had neither source nor display string, and that was still
    // enough for a packet.
    QCOMPARE(getLe16(conv.Packet(0).header.data() + 6), 432);
}

namespace {

// 0x66 + a frame of table 1262 carrying data with the given control word; crcDelta spoils the CRC.
QByteArray reply(std::uint16_t control, const QByteArray &records, std::uint16_t table = 1262,
                 int crcDelta = 0, std::uint8_t start = 0x02)
{
    // The frame head takes 15 bytes, and fields not set below stay zero. The first length is that
    // of the records plus 8, the second that of the records alone.
    QByteArray f(15, '\0');
    f[0] = static_cast<char>(start);
    putLe16(reinterpret_cast<std::uint8_t *>(f.data()) + 1,
            static_cast<std::uint16_t>(records.size() + 8));
    putLe16(reinterpret_cast<std::uint8_t *>(f.data()) + 3, 1);
    putLe16(reinterpret_cast<std::uint8_t *>(f.data()) + 5,
            static_cast<std::uint16_t>(records.size()));
    putLe16(reinterpret_cast<std::uint8_t *>(f.data()) + 8, table);
    putLe16(reinterpret_cast<std::uint8_t *>(f.data()) + 10, control);
    f += records;
    // The sum starts at index 1 and leaves the start byte out, so a frame with another start byte
    // still has a matching CRC. Unlike the fields above, the CRC is stored high byte first.
    const auto crc =
            static_cast<std::uint16_t>(CalCRC(reinterpret_cast<const std::uint8_t *>(f.constData()),
                                              1, static_cast<std::size_t>(f.size()))
                                       + crcDelta);
    f += static_cast<char>(crc >> 8);
    f += static_cast<char>(crc & 0xFF);
    // The prefix is added after the CRC is done and shifts each index by one. That is why
    // replies_data() finds the first length at byte 2 and sums from there.
    return QByteArray(1, '\x66') + f;
}

} // namespace

void tst_LabelConvert::replies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("dataLength");
    // The records of a packet answer are the 24-byte packet header and then the data, here one
    // line of 10 bytes. The dataLength column counts the data alone.
    QByteArray packet(24 + 10, '\0');
    packet[11] = 1; // one line record
    QTest::newRow("packet") << reply(0x0DE0, packet) << int(RetrieveStep::Packet) << 10;
    QTest::newRow("end") << reply(0x4DE3, QByteArray(24, '\0')) << int(RetrieveStep::End) << 0;
    // Apart from the top digit, 0x1DE0 and 0x2DE0 equal the control word of a packet answer. That
    // digit is the status: 1 gives Failure, 2 gives Repeat.
    QTest::newRow("status 1") << reply(0x1DE0, QByteArray(24, '\0')) << int(RetrieveStep::Failure)
                              << 0;
    QTest::newRow("status 2") << reply(0x2DE0, QByteArray(24, '\0')) << int(RetrieveStep::Repeat)
                              << 0;
    QTest::newRow("other table") << reply(0x0DE0, packet, 1207) << int(RetrieveStep::Repeat) << 0;
    QTest::newRow("other type") << reply(0x0AB0, packet) << int(RetrieveStep::Repeat) << 0;
    QTest::newRow("bad crc") << reply(0x0DE0, packet, 1262, 1) << int(RetrieveStep::Failure) << 0;
    QTest::newRow("wrong prefix") << QByteArray(1, '\x06') + reply(0x0DE0, packet).mid(1)
                                  << int(RetrieveStep::Failure) << 0;
    // The CRC of this answer matches, so the start byte alone decides. It leads to Repeat, whereas
    // a wrong prefix or CRC is a Failure.
    QTest::newRow("frame start") << reply(0x0DE0, packet, 1262, 0, 0x03)
                                 << int(RetrieveStep::Repeat) << 0;
    QTest::newRow("too short") << QByteArray("\x66\x02\x00", 3) << int(RetrieveStep::Failure) << 0;
    QTest::newRow("empty") << QByteArray() << int(RetrieveStep::Failure) << 0;
    // A length field that promises more than arrived, or more than a packet holds.
    QByteArray lying = reply(0x0DE0, packet);
    // The whole answer has 1 + 15 + 34 + 2 = 52 bytes. The low byte of the first length was 34 + 8
    // = 42.
    lying[2] = char(200);
    {
        // The CRC is made anew over the changed bytes; with the old one the row could fail on the
        // CRC and prove nothing about the length.
        const auto crc = CalCRC(reinterpret_cast<const std::uint8_t *>(lying.constData()), 2,
                                static_cast<std::size_t>(lying.size() - 2));
        lying[lying.size() - 2] = static_cast<char>(crc >> 8);
        lying[lying.size() - 1] = static_cast<char>(crc & 0xFF);
    }
    QTest::newRow("length beyond answer") << lying << int(RetrieveStep::Failure) << 0;
    QTest::newRow("length beyond packet")
            << reply(0x0DE0, QByteArray(24 + 1201, '\0')) << int(RetrieveStep::Failure) << 0;
    // 20 bytes cannot hold even the 24-byte packet header.
    QTest::newRow("short record") << reply(0x0DE0, QByteArray(20, '\0'))
                                  << int(RetrieveStep::Failure) << 0;
}

void tst_LabelConvert::replies()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, step);
    LabelPacket p;
    // An empty answer is handed over with length -1, so a negative count is covered as well.
    const auto got =
            classifyRetrieveReply(reinterpret_cast<const std::uint8_t *>(answer.constData()),
                                  answer.isEmpty() ? -1 : answer.size(), p);
    QCOMPARE(int(got), step);
    if (got == RetrieveStep::Packet)
        QTEST(int(p.dataLength), "dataLength");
}

void tst_LabelConvert::rebuild()
{
    // Barcode x 320, y 40, 96 x 240, code 1; then a one-line text in a second packet of label 3.
    LabelPacket a;
    putLe32(a.header.data(), 3 * 65536);
    putLe16(a.header.data() + 6, 448);
    // 452 dots are 56.5 mm, which round to the even 56. The 460 dots of the third packet are 57.5
    // mm and give 58.
    putLe16(a.header.data() + 8, 452);
    a.header[10] = 1;
    putLe16(a.data.data(), 320);
    putLe16(a.data.data() + 2, 40);
    putLe16(a.data.data() + 4, 96);
    putLe16(a.data.data() + 6, 240);
    putLe16(a.data.data() + 8, 5);
    // Code 1 for 270 degrees, ShowText, ZoomRate 3, ErrorLevel 2, and the alignment 35 = 3 + 2 *
    // 16, right and centre.
    putLe32(a.data.data() + 12, 1 + 4 + 3 * 8 + 2 * 128 + 35 * 1024);
    a.dataLength = 16;
    LabelPacket b = LabelPacket();
    b.header = a.header;
    // Byte 0 is the low end of the key, so this is index 1 of the same label 3.
    b.header[0] = 1;
    b.header[10] = 0;
    b.header[15] = 1;
    // One source unit and three display units need 8 bytes behind the 20-byte record, hence a
    // dataLength of 28.
    putLe16(b.data.data() + 8, 1);
    putLe16(b.data.data() + 10, 3);
    putLe32(b.data.data() + 16, 2 + (3u << 15));
    std::memcpy(b.data.data() + 20, "\0\0A\0\n\0\0\0", 8);
    b.dataLength = 28;
    LabelPacket other = a;
    putLe16(other.header.data() + 8, 460);

    LabelRebuilder r;
    QVERIFY(r.addPacket(a));
    QVERIFY(r.addPacket(b));
    QVERIFY(r.addPacket(other));
    // Packets are gathered by label number and paper size together. The first two agree in both;
    // the third has the same number but another height and opens a second label.
    QCOMPARE(r.labels().size(), std::size_t(2));
    QCOMPARE(r.labels()[0].keyText, std::string("3_56x56"));
    QCOMPARE(r.labels()[1].keyText, std::string("3_56x58"));
    const auto &lines = r.labels()[0].lines;
    // Two opening lines come before the page line at index 2, then the barcode and the text. The
    // closing tags are not in the list; they show up in fileText().
    QCOMPARE(lines.size(), std::size_t(5));
    QCOMPARE(lines[2],
             std::string("  <TKorvaneLabelPage Name=\"Label1\" Font.Charset=\"134\" "
                         "PaperWidth=\"56\" PaperHeight=\"56\" PaperSize=\"256\" "
                         "LabelNo=\"3\" LabelDirection=\"0\">"));
    // The turn is undone: Left is 320 - 240 = 80 dots, that is 10 mm or 37.7953 px, and width and
    // height change back to 240 by 96 dots.
    QCOMPARE(lines[3],
             std::string("    <TKorvaneBarcode Name=\"Barcode1\" Left=\"37.7953\" Top=\"18.8976\" "
                         "Width=\"113.3858\" Height=\"45.35433071\" LineWidth=\"2\" "
                         "BarType=\"bcCode128C\" "
                         "ZoomRate=\"3\" Frame.Color=\"0\" Frame.ShadowColor=\"32768\" "
                         "HAlign=\"haRight\" "
                         "VAlign=\"vaCenter\" Rotation=\"270\" Text=\"HEX303030\" BarcodeNo=\"5\" "
                         "ErrorLevel=\"2\" ShowText=\"True\"/>"));
    // Second packet: numbered from the first list's line count + 1 (key text included).
    QVERIFY(lines[4].rfind("    <TKorvaneMemoView Name=\"String6\"", 0) == 0);
    // The source holds just its closing zero and comes back as one blank, hex 20. The line feed in
    // the display string turns into a blank after the digits.
    QVERIFY(lines[4].find("ScaleDataSourceStr=\"HEX20\" ScaleDispStr=\"HEX41 \"")
            != std::string::npos);
    QVERIFY(lines[4].find("ScaleLimitOneLine=\"True\"") != std::string::npos);
    QVERIFY(lines[4].find("WordWrap=\"False\" WordBreak=\"False\"/>") != std::string::npos);
    QVERIFY(lines[4].find("HAlign=\"haRight\"") != std::string::npos);
    QVERIFY(r.fileText(0).ends_with("  </TKorvaneLabelPage>\r\n</TKorvaneLabel>\r\n\r\n"));

    // Counts or string lengths that do not fit the data are refused.
    LabelPacket bad = b;
    // Two text records alone need 40 bytes, and the data has 28.
    bad.header[15] = 2;
    QVERIFY(!r.addPacket(bad));
    bad = b;
    putLe16(bad.data.data() + 10, 300);
    QVERIFY(!r.addPacket(bad));
    bad = b;
    bad.dataLength = 27;
    QVERIFY(!r.addPacket(bad));
    QCOMPARE(r.labels().size(), std::size_t(2));
}

void tst_LabelConvert::rebuildRoundTrip()
{
    // Every record kind, converted, rebuilt and converted again gives the same packets.
    std::vector<std::string> els = {
        "<TKorvaneBarcode Name=\"Barcode1\"" + box(10 * kMm, 5 * kMm, 30 * kMm, 12 * kMm)
                + " Rotation=\"90\" ZoomRate=\"4\" ErrorLevel=\"3\" BarcodeNo=\"12\" "
                  "ShowText=\"False\" HAlign=\"haCenter\"/>",
        "<TKorvaneLineView Name=\"Line1\"" + box(3, 4, 100, 0)
                + " LineWidth=\"3\" DotLineFlag=\"True\"/>",
        "<TKorvaneShapeView Name=\"Shape1\"" + box(5, 6, 70, 40) + " LineWidth=\"2\"/>",
        "<TKorvaneShapeView Name=\"Shape2\"" + box(5, 6, 70, 40)
                + " LineWidth=\"4\" Shape=\"skEllipse\"/>",
        "<TKorvanePictureView Name=\"Pic1\"" + box(20, 20, 60, 60)
                + " Rotation=\"270\" PicNo=\"9\" PicType=\"1\" ZoomRate=\"2\" "
                  "VAlign=\"vaBottom\"/>",
        text(1, "HEXC6B7C3FB", "HEXB2E2CAD40D0A4142",
             " Rotation=\"90\" ScaleFontSize=\"4\" ScaleFontBold=\"True\" StaticStringFlag=\"1\" "
             "ScaleLineGap=\"3.5\""),
    };
    // The comparison is made on packets and not on label texts, because rounding to dots loses
    // part of the pixel values. It holds only if the pixels the rebuilder writes round back to the
    // same dots.
    TXMLLabelToScaleFmt first;
    first.SetLabelText(label(page(7, 60, 50, 1), els));
    QVERIFY(first.ConvertToScaleFormat());
    LabelRebuilder r;
    for (int i = 0; i < first.PacketCount(); ++i)
        QVERIFY(r.addPacket(first.Packet(i)));
    QCOMPARE(r.labels().size(), std::size_t(1));
    TXMLLabelToScaleFmt second;
    second.SetLabelText(r.fileText(0));
    QVERIFY(second.ConvertToScaleFormat());
    QCOMPARE(second.PacketCount(), first.PacketCount());
    for (int i = 0; i < first.PacketCount(); ++i) {
        const LabelPacket &x = first.Packet(i);
        const LabelPacket &y = second.Packet(i);
        // The lengths are compared first so that the last check covers the same range on both
        // sides. The header must match in full, with key, paper size, direction and counts.
        QCOMPARE(y.dataLength, x.dataLength);
        QCOMPARE(bytes(y.header.data(), 24), bytes(x.header.data(), 24));
        QCOMPARE(bytes(y.data.data(), y.dataLength), bytes(x.data.data(), x.dataLength));
    }
}

// The tests work on strings and bytes in memory, so no application object is created.
QTEST_APPLESS_MAIN(tst_LabelConvert)
#include "tst_labelconvert.moc"
