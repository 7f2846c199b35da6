// GBK conversions: the bytes scales and other programs exchange.
#include "core/text/Gbk.h"
#include "core/text/ImportCoding.h"

#include <QtTest>

// Expected GBK and malformed input are spelled as hex escapes, so the checks compare exact bytes.
class tst_Gbk : public QObject
{
    Q_OBJECT
private slots:
    void importCoding_data();
    void importCoding();
    void importLines();
    // ASCII keeps one byte per character, while each Chinese character or full-width sign takes
    // two: 苹 is C6 BB and 果 is B9 FB.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("gbk");
        QTest::newRow("ascii") << "PLU 12,ab" << QByteArray("PLU 12,ab");
        QTest::newRow("chinese") << QString::fromUtf8("苹果") << QByteArray("\xC6\xBB\xB9\xFB");
        QTest::newRow("full-width comma") << QString::fromUtf8("，") << QByteArray("\xA3\xAC");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, gbk);
        // Both flags start as false, so the checks pass only if the conversions set them to true.
        bool lossless = false, valid = false;
        const std::string bytes = text::utf8ToGbk(text.toStdString(), &lossless);
        QVERIFY(lossless);
        QCOMPARE(QByteArray::fromStdString(bytes), gbk);
        QCOMPARE(QString::fromStdString(text::gbkToUtf8(bytes, &valid)), text);
        QVERIFY(valid);
        // The UTF-16 functions must agree with the UTF-8 ones in both directions.
        const std::u16string u16 = text::gbkToUtf16(bytes);
        QCOMPARE(QString::fromStdU16String(u16), text);
        QCOMPARE(QByteArray::fromStdString(text::utf16ToGbk(text.toStdU16String())), gbk);
    }

    void badInputIsMarkedNotLost()
    {
        // Starts as true so that the call has to clear it. In the input below the literal is split
        // before b, since b is a hex digit and would otherwise be read as part of the \x80 escape.
        bool lossless = true;
        // An emoji has no GBK form: one '?' in its place, the rest kept.
        QCOMPARE(text::utf8ToGbk("a\xF0\x9F\x98\x80"
                                 "b",
                                 &lossless),
                 std::string("a?b"));
        QVERIFY(!lossless);
        bool valid = true;
        // 0xFF is never a GBK byte; a lead byte at the very end is truncated.
        QCOMPARE(text::gbkToUtf8("x\xFFy", &valid), std::string("x\xEF\xBF\xBDy"));
        QVERIFY(!valid);
        // Set back to true, or the false from the previous call would satisfy the next check.
        valid = true;
        QCOMPARE(text::gbkToUtf8("x\xC6", &valid), std::string("x\xEF\xBF\xBD"));
        QVERIFY(!valid);
    }

    void fitNeverSplitsACharacter_data()
    {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("fit");
        // Five bytes with character boundaries at 0, 1, 3 and 5. The fit is the largest boundary
        // not above max: 4 falls inside 果 and gives 3, 2 falls inside 苹 and gives 1.
        const QByteArray apple("a\xC6\xBB\xB9\xFB");
        QTest::newRow("room for all") << apple << 10 << 5;
        QTest::newRow("cut between") << apple << 3 << 3;
        QTest::newRow("cut inside second") << apple << 4 << 3;
        QTest::newRow("cut inside first") << apple << 2 << 1;
        QTest::newRow("zero") << apple << 0 << 0;
    }
    void fitNeverSplitsACharacter()
    {
        QFETCH(QByteArray, gbk);
        QFETCH(int, max);
        QFETCH(int, fit);
        QCOMPARE(int(text::gbkFitLength(gbk.toStdString(), std::size_t(max))), fit);
    }

    void utf16FitKeepsSurrogatePairs()
    {
        // Three UTF-16 units: a and the two surrogates of the emoji. A limit of 2 would separate
        // the pair, so only 1 unit fits.
        const std::u16string s = QString::fromUtf8("a\xF0\x9F\x98\x80").toStdU16String();
        QCOMPARE(text::utf16FitLength(s, 2), std::size_t(1));
        QCOMPARE(text::utf16FitLength(s, 3), std::size_t(3));
    }
};

// The coding of an imported file: UTF-8 only when the whole file says so, and the same answer
// whether the file comes in one piece or byte by byte.
void tst_Gbk::importCoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("bom");
    // Plain ASCII reads the same in both codings and, without a BOM, does not count as UTF-8.
    QTest::newRow("ascii") << QByteArray("1,abc\r\n") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("gbk text") << QByteArray("1,\xC6\xBB\xB9\xFB\r\n") << false << 0;
    QTest::newRow("utf-8 text") << QString("1,苹果\r\n").toUtf8() << true << 0;
    QTest::newRow("utf-8 with bom")
            << QByteArray("\xEF\xBB\xBF") + QString("1,苹果").toUtf8() << true << 3;
    QTest::newRow("bom, ascii") << QByteArray("\xEF\xBB\xBF"
                                              "1,a")
                                << true << 3;
    // A BOM decides even when a later line is broken: that line fails on its own.
    QTest::newRow("bom, a broken line") << QByteArray("\xEF\xBB\xBF"
                                                      "1,a\n2,\xC6\xBB")
                                        << true << 3;
    // Without a BOM a single line that is not valid UTF-8 turns the choice for the whole file,
    // even though the first line is good UTF-8.
    QTest::newRow("utf-8 then one gbk line")
            << QString("1,苹果\n").toUtf8() + QByteArray("2,\xC6\xBB\xB9\xFB") << false << 0;
    // 苹 takes three bytes in UTF-8; with the last one chopped off, the sequence is still open when
    // the data ends, and that counts as invalid.
    QTest::newRow("utf-8 cut at the end") << QString("1,苹").toUtf8().chopped(1) << false << 0;
    // C0 AF would be a slash stored in two bytes instead of one, a form UTF-8 forbids. The next
    // two rows would decode to U+D800 and U+110000, which are no valid characters either.
    QTest::newRow("overlong slash") << QByteArray("1,\xC0\xAF") << false << 0;
    QTest::newRow("surrogate") << QByteArray("1,\xED\xA0\x80") << false << 0;
    QTest::newRow("above U+10FFFF") << QByteArray("1,\xF4\x90\x80\x80") << false << 0;
    QTest::newRow("4-byte character") << QByteArray("1,\xF0\x9F\x98\x80") << true << 0;
}

void tst_Gbk::importCoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(int, bom);
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    const text::ImportCodingChoice whole = text::chooseImportCoding(all);
    QCOMPARE(whole.coding == text::ImportCoding::Utf8, utf8);
    QCOMPARE(int(whole.bomLength), bom);
    // Feeding single bytes splits the BOM and every multi-byte character across calls, so the
    // probe has to carry its state from one to the next. For the empty row nothing is fed, and a
    // fresh probe must already give the same answer.
    text::ImportCodingProbe probe;
    for (std::size_t i = 0; i < all.size(); ++i)
        probe.feed(all.substr(i, 1));
    QCOMPARE(probe.choice().coding, whole.coding);
    QCOMPARE(probe.choice().bomLength, whole.bomLength);
}

// A line in its coding: the same text from GBK and UTF-8, and a line that does not decode is
// marked, its bad bytes replaced, the rest kept.
void tst_Gbk::importLines()
{
    using text::ImportCoding;
    bool valid = false;
    const QString apple = QString::fromUtf8("1,苹果");
    QCOMPARE(QString::fromStdU16String(
                     text::importLineToUtf16("1,\xC6\xBB\xB9\xFB", ImportCoding::Gbk, &valid)),
             apple);
    QVERIFY(valid);
    QCOMPARE(QString::fromStdU16String(
                     text::importLineToUtf16(apple.toStdString(), ImportCoding::Utf8, &valid)),
             apple);
    QVERIFY(valid);
    // FF can never occur in UTF-8, so it becomes one U+FFFD while the comma and b stay, which
    // keeps the fields of the line apart.
    QCOMPARE(QString::fromStdU16String(
                     text::importLineToUtf16("a\xFF,b", ImportCoding::Utf8, &valid)),
             QString::fromUtf8("a\uFFFD,b"));
    QVERIFY(!valid);
    // Each character shrinks from three UTF-8 bytes to two in GBK.
    QCOMPARE(text::importLineToGbk(apple.toStdString(), ImportCoding::Utf8, &valid),
             std::string("1,\xC6\xBB\xB9\xFB"));
    QVERIFY(valid);
    // The input is well-formed UTF-8, yet valid must be false: for this function a character lost
    // on the way to GBK counts as a failure too.
    text::importLineToGbk("a\xF0\x9F\x98\x80", ImportCoding::Utf8, &valid); // no GBK form
    QVERIFY(!valid);
    // Source and target are both GBK here, and the stray byte must still be reported.
    text::importLineToGbk("x\xFFy", ImportCoding::Gbk, &valid);
    QVERIFY(!valid);
}

// These tests need no application object or event loop, so the variant without one is enough.
QTEST_APPLESS_MAIN(tst_Gbk)
#include "tst_gbk.moc"
