// The recognition text without a database: the field readers, the loader's pieces, a line read
// and written, and the fixed rules of binding and shelf levels.
#include "smartscale/data/RecognitionStore.h"
#include "smartscale/data/RecognitionText.h"

#include "core/text/Gbk.h"

#include <QTest>

using namespace smartscale::data;

// Qt Test runs each slot once per row filled in by the slot of the same name ending in _data, and
// a slot without such a partner runs once. The string given to addColumn must equal the QFETCH
// variable, and the column type must match it exactly. The class has no fields, so a test can run
// alone or in another order.
class tst_RecognitionText : public QObject
{
    Q_OBJECT

private slots:
    void integers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "123" << 123;
        QTest::newRow("digits then letters") << "12abc" << 12;
        QTest::newRow("blanks and dollar hex") << " $1F" << 31;
        QTest::newRow("0x hex") << "0x1F" << 31;
        QTest::newRow("negative") << "-45" << -45;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters first") << "abc12" << 0;
        QTest::newRow("decimal stops at point") << "3.5x" << 3;
        // A decimal number too large for 32 bits is expected to give 0, neither cut to the largest
        // int nor wrapped.
        QTest::newRow("eleven digits") << "12345678901" << 0;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // 2147483648 does not fit an int, so the literal is negated as a long long and then cast.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL);
        // Hex is taken as a 32-bit pattern: $FFFFFFFF is 4294967295 unsigned and -1 as an int. The
        // next row has a ninth digit, which no longer fits, and gives 0.
        QTest::newRow("hex wraps into the sign") << "$FFFFFFFF" << -1;
        QTest::newRow("hex beyond 32 bits") << "$1FFFFFFFF" << 0;
        QTest::newRow("trailing line feed") << "10\n" << 10;
    }
    void integers()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QCOMPARE(valInteger(field), value);
    }

    void prices_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::newRow("two decimals") << "12.34" << 12.34;
        QTest::newRow("one decimal") << "3.5" << 3.5;
        QTest::newRow("blanks around") << " 8.00 " << 8.0;
        // Prices are all or nothing, unlike integers: "3.5x" gives 0 here, while valInteger keeps
        // the 3 in front of the point.
        QTest::newRow("letters after") << "3.5x" << 0.0;
        QTest::newRow("decimal comma") << "1;5" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
    }
    void prices()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        // QCOMPARE allows a tiny relative difference between doubles. Where 0.0 is expected that
        // allowance shrinks to nothing, so the rejected fields must give exactly 0.
        QCOMPARE(priceValue(field), value);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("comma escape") << "a[<2C>]b"
                                      << "a,b";
        QTest::newRow("escapes in lower case") << "a[<2c>]b[<BR>]c"
                                               << "a,b\r\nc";
        // Escapes are decoded before the trim: the field becomes "apple\r\n" and then loses its
        // line break. Trimming first would leave the CR LF in the name.
        QTest::newRow("trailing line break lost to the trim") << "apple[<br>]"
                                                              << "apple";
        QTest::newRow("apostrophe") << "Joe's" << QString("Joe\u2019s");
        // QString::trimmed alone would not pass this row, since \x01 is a control character but
        // not white space.
        QTest::newRow("blanks and controls around") << " \tpear \x01"
                                                    << "pear";
        QTest::newRow("inner blanks stay") << " red  apple "
                                           << "red  apple";
    }
    void texts()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QCOMPARE(textValue(field), value);
    }

    // The loader's pieces: what is skipped, where a long line is cut, and a NUL.
    void pieces_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("CR LF lines")
                << QByteArray("1,a,\r\n2,b,\r\n") << QStringList{ "1,a,", "2,b," };
        // Lines are split at the LF, but it is taken off only together with a CR. It then stands
        // as a last field of its own, which reads as 0 or blank.
        QTest::newRow("LF-only lines keep the LF after the last comma")
                << QByteArray("1,a,\n2,b,\n") << QStringList{ "1,a,\n", "2,b,\n" };
        QTest::newRow("last line without line end")
                << QByteArray("1,a,\r\n2,b") << QStringList{ "1,a,", "2,b" };
        // The length counts the line end: "7\n" is two bytes and is dropped, while "12\r\n" is
        // four and stays as "12".
        QTest::newRow("short lines skipped")
                << QByteArray("\r\n7\n\n12\r\n5,x,\r\n") << QStringList{ "12", "5,x," };
        // The length is passed because QByteArray would otherwise stop at the NUL and the row
        // would test nothing. It must be corrected whenever the literal changes.
        QTest::newRow("NUL ends the text")
                << QByteArray("9,ab\0cd,\r\n", 10) << QStringList{ "9,ab" };
        // The text before the NUL is "9,", two bytes, so the piece falls under the same rule as a
        // short line.
        QTest::newRow("NUL leaves two bytes") << QByteArray("9,\0abc\r\n", 8) << QStringList{};
        QTest::newRow("lone CR stays") << QByteArray("4,a\rb,\r\n") << QStringList{ "4,a\rb," };
    }
    void pieces()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, texts);
        QStringList got;
        for (const QByteArray &p : splitPieces(data)) {
            QString t;
            // With false the bytes are decoded as GBK. A failed QVERIFY leaves the slot at once,
            // so a piece that cannot be decoded ends the row.
            QVERIFY(pieceText(p, false, t));
            got << t;
        }
        QCOMPARE(got, texts);
    }

    void longLineIsReadInPieces()
    {
        // 1400 bytes before the line end: the loader takes 1399, the rest is a line of its own
        // whose first field is its PLU number.
        QByteArray line = "1," + QByteArray(1397, 'a') + "77,tail,\r\n";
        // "1," and the 1397 letters fill the first piece of 1399 bytes, so the cut falls right
        // before "77". If MaxPieceBytes changes, the number of letters must change with it, or the
        // second piece no longer starts with the 77.
        QCOMPARE(line.size(), 1397 + 2 + 10);
        const QList<QByteArray> p = splitPieces(line);
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].size(), MaxPieceBytes);
        QString tail;
        QVERIFY(pieceText(p[1], false, tail));
        QCOMPARE(parseLine(tail).pluNr, 77);
        QCOMPARE(parseLine(tail).name1, QString("tail"));
    }

    void badGbkIsReported()
    {
        QString t;
        // 0x81 opens a two-byte GBK character, but 0x20 cannot be its second byte. The piece must
        // be refused as a whole, not passed on with a replacement character.
        QVERIFY(!pieceText(QByteArray("1,\x81\x20x,\r\n"), false, t));
        const std::string name = text::utf8ToGbk("苹果");
        QVERIFY(pieceText(QByteArray("1,") + QByteArray::fromStdString(name) + ",\r\n", false, t));
        QCOMPARE(parseLine(t).name1, QString("苹果"));
    }

    void utf8Detection_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("utf8");
        // Pure ASCII has the same bytes in both encodings, so the answer does not alter the text;
        // the test fixes it as GBK.
        QTest::newRow("ASCII is GBK") << QByteArray("1,a,\r\n") << false;
        // The literal is split after the BOM because a hex escape takes in all hex digits that
        // follow: "\xBF1" would be read as one escape.
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF"
                                           "1,a,\r\n")
                             << true;
        QTest::newRow("Chinese in UTF-8") << QString("1,苹果,\r\n").toUtf8() << true;
        QTest::newRow("Chinese in GBK")
                << QByteArray::fromStdString(text::utf8ToGbk("1,苹果,\r\n")) << false;
    }
    void utf8Detection()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, utf8);
        QByteArray body;
        QCOMPARE(looksUtf8(data, &body), utf8);
        // The body handed back must be free of the BOM, which would otherwise stand in front of
        // the first PLU number and make it read as 0.
        QVERIFY(!body.startsWith("\xEF\xBB\xBF"));
    }

    void shortLineGivesZerosAndBlanks()
    {
        const RecognitionRecord r = parseLine(u"42,");
        RecognitionRecord expected;
        expected.pluNr = 42;
        // The whole record is compared, so each field the line lacks must equal the default of a
        // fresh RecognitionRecord.
        QCOMPARE(r, expected);
    }

    void fieldsAfterThe46thAreNotRead()
    {
        RecognitionRecord r;
        r.pluNr = 5;
        // Six leading fields and ten slots of four make 46. Setting a value in the last slot shows
        // that reading goes up to the end, and the text appended below starts at field 47.
        r.entries[9].frequency = 8;
        const QString line = formatLine(r) + QStringLiteral("99,extra,");
        QCOMPARE(parseLine(line), r);
    }

    void lineWrittenAndReadBack()
    {
        RecognitionRecord r;
        r.pluNr = 1001;
        // A raw comma would shift all later fields and a raw line break would split the record, so
        // this name holds both.
        r.name1 = QStringLiteral("Apples, red\r\nlarge");
        r.unitPrice = 3.5;
        r.pluType = 1;
        r.kvGroup = QStringLiteral("水果");
        r.category = QStringLiteral("fresh");
        // Numbers and names differ from slot to slot, so slots or fields that change places on the
        // way out or back show up in the final comparison.
        for (int k = 0; k < SlotCount; ++k)
            r.entries[size_t(k)] = { k % 2, 100 + k, QStringLiteral("name%1").arg(k), 10 * k };
        const QString line = formatLine(r);
        // Every field followed by a comma; the price with two decimals and a point.
        QCOMPARE(line.count(u','), FieldCount);
        QVERIFY(line.endsWith(u','));
        QVERIFY(line.startsWith(QStringLiteral(
                "1001,Apples[<2C>] red[<br>]large,3.50,1,水果,fresh,0,100,name0,0,1,101,")));
        QCOMPARE(parseLine(line), r);
    }

    void exportEscapesLoneLineEnds()
    {
        RecognitionRecord r;
        r.name1 = QStringLiteral("a\nb\rc");
        // A lone LF and a lone CR are each written as [<br>], which reads back as CR LF, so such a
        // name does not come back unchanged.
        QVERIFY(formatLine(r).startsWith(QStringLiteral("0,a[<br>]b[<br>]c,0.00,")));
    }

    void exportTextIsGbkWithCrLf()
    {
        RecognitionRecord r;
        r.pluNr = 3;
        r.name1 = QStringLiteral("梨");
        // Two equal records show that the lines follow one another directly, with no heading, BOM
        // or closing text.
        const QByteArray bytes = exportText({ r, r });
        const QByteArray line = QByteArray::fromStdString(text::utf8ToGbk(
                QString(formatLine(r) + QStringLiteral("\r\n")).toUtf8().toStdString()));
        QCOMPARE(bytes, line + line);
    }

    // The nine other members are expected in rising order with j, counted from 0, left out: j = 5
    // gives 0 to 4 and then 6 to 9.
    void bindingSlotTable_data()
    {
        QTest::addColumn<int>("j");
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("first member") << 0 << QList<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        QTest::newRow("second member") << 1 << QList<int>{ 0, 2, 3, 4, 5, 6, 7, 8, 9 };
        QTest::newRow("sixth member") << 5 << QList<int>{ 0, 1, 2, 3, 4, 6, 7, 8, 9 };
        QTest::newRow("last member") << 9 << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    }
    void bindingSlotTable()
    {
        QFETCH(int, j);
        QFETCH(QList<int>, entries);
        const auto s = bindingSlots(j);
        QCOMPARE(QList<int>(s.begin(), s.end()), entries);
    }

    void recognitionNames_data()
    {
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Apple"
                               << "Apple_AI";
        QTest::newRow("trimmed, inner blanks kept") << "  red apple "
                                                    << "red apple_AI";
        // A blank name must stay empty; adding the suffix regardless would turn it into "_AI".
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void recognitionNames()
    {
        QFETCH(QString, name1);
        QFETCH(QString, name);
        QCOMPARE(recognitionName(name1), name);
    }

    // On lifts a level to at least 10 and off lowers it to at most 9, so 25 becomes 9 when off and
    // stays when on. A blank name gives 0 either way, except in the first slot, which follows the
    // normal rule: 3 becomes 10.
    void shelfLevels_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<bool>("firstSlot");
        QTest::addColumn<bool>("blankName");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("result");
        QTest::newRow("off lowers 25 to 9") << 25 << false << false << false << 9;
        QTest::newRow("on raises 9 to 10") << 9 << false << false << true << 10;
        QTest::newRow("on leaves 25") << 25 << false << false << true << 25;
        QTest::newRow("off leaves 3") << 3 << false << false << false << 3;
        QTest::newRow("blank look-alike, on") << 5 << false << true << true << 0;
        QTest::newRow("blank look-alike, off") << 5 << false << true << false << 0;
        QTest::newRow("slot 1 with a blank name, on") << 3 << true << true << true << 10;
        QTest::newRow("slot 1 with a blank name, off") << 30 << true << true << false << 9;
    }
    void shelfLevels()
    {
        QFETCH(int, frequency);
        QFETCH(bool, firstSlot);
        QFETCH(bool, blankName);
        QFETCH(bool, on);
        QFETCH(int, result);
        QCOMPARE(shelfFrequency(frequency, firstSlot, blankName, on), result);
    }

    void progressLines()
    {
        // The texts are compared to the character, including the four blanks and the tab after the
        // name.
        QCOMPARE(importedLine(12, QStringLiteral("梨"), 3),
                 QString("12\t梨    \tAI数据导入成功,已导入3条商品！"));
        QCOMPARE(failedLine(12, QStringLiteral("梨"), QStringLiteral("boom")),
                 QString("12\t梨    \tAI数据导入失败！Err:boom"));
        QCOMPARE(shelfLine(7, 2, 5), QString("正在处理:7\t(2/5)"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display and must not use
// widgets or pixmaps. The moc file included below is needed because the Q_OBJECT class is declared
// in a .cpp.
QTEST_GUILESS_MAIN(tst_RecognitionText)
#include "tst_recognitiontext.moc"
