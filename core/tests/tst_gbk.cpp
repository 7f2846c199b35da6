// GBK conversions: the bytes scales and other programs exchange.
#include "core/text/Gbk.h"

#include <QtTest>

class tst_Gbk : public QObject
{
    Q_OBJECT
private slots:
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
        bool lossless = false, valid = false;
        const std::string bytes = text::utf8ToGbk(text.toStdString(), &lossless);
        QVERIFY(lossless);
        QCOMPARE(QByteArray::fromStdString(bytes), gbk);
        QCOMPARE(QString::fromStdString(text::gbkToUtf8(bytes, &valid)), text);
        QVERIFY(valid);
        const std::u16string u16 = text::gbkToUtf16(bytes);
        QCOMPARE(QString::fromStdU16String(u16), text);
        QCOMPARE(QByteArray::fromStdString(text::utf16ToGbk(text.toStdU16String())), gbk);
    }

    void badInputIsMarkedNotLost()
    {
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
        valid = true;
        QCOMPARE(text::gbkToUtf8("x\xC6", &valid), std::string("x\xEF\xBF\xBD"));
        QVERIFY(!valid);
    }

    void fitNeverSplitsACharacter_data()
    {
        QTest::addColumn<QByteArray>("gbk");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("fit");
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
        const std::u16string s = QString::fromUtf8("a\xF0\x9F\x98\x80").toStdU16String();
        QCOMPARE(text::utf16FitLength(s, 2), std::size_t(1));
        QCOMPARE(text::utf16FitLength(s, 3), std::size_t(3));
    }
};

QTEST_APPLESS_MAIN(tst_Gbk)
#include "tst_gbk.moc"
