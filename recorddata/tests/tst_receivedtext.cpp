// Received table texts stored into the database: line ends, line limits, GBK, numbers, escapes,
// the update-or-insert by key, one failed line among good ones, and the protected PIN.
#include "core/base/SecretStore.h"
#include "core/dm/Unit_dm.h"
#include "core/tests/DmTestSupport.h"
#include "recorddata/data/ReceivedText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace recorddata::data;

namespace {

// Code page 936 is GBK, so tests can write Chinese text readably and still feed the parser the
// bytes it reads.
QByteArray gbk(const QString &text)
{
    return TDM::WideToCodePage(text, 936);
}

} // namespace

// The table tests write raw bytes to a file, have it stored, and compare the table contents as one
// string. They rely on init for the rows that are already there, so the expected strings include
// those rows.
class tst_ReceivedText : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    // Each call overwrites the same file. The result carries the count of failed lines, which the
    // tests check beside the rows.
    DecodeResult store(const QByteArray &bytes, const ReceivedTable &table, bool clearFirst)
    {
        const QString path = m_dir.filePath("Recv.txt");
        writeFile(path, bytes);
        return DecodeReceivedFile(m_db, path, table, clearFirst);
    }

    // Joins fields with "," and rows with " | ". NULL, an empty value and an empty result can all
    // give an empty string, so a check for that proves little by itself. A failed query returns
    // its error text, which then shows up in the comparison.
    QString rows(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return q.lastError().text();
        QStringList out;
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i)
                f << q.value(i).toString();
            out << f.join(',');
        }
        return out.join(" | ");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_receivedtext");
        QVERIFY(m_db.isOpen());
    }

    // Qt runs this before each data row, not just before each test function. Tares 1 and 2 are
    // therefore back at 5 and 6 whatever the row before did.
    void init()
    {
        testdb::exec(m_db, "delete from tareinfo");
        testdb::exec(m_db, "delete from vendorinfo");
        testdb::exec(m_db, "delete from barcodeinfo");
        testdb::exec(m_db, "insert into tareinfo (tarenr, tarevalue) values (1, 5), (2, 6)");
    }

    // The number after the colon counts the line end too: "ab\r\n" is 4, "ab\n" is 3, and a last
    // "cd" without an end is 2. CR LF is one line end, not two, and an empty line is still
    // reported, as ":2" or ":1".
    void splitLines_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("lines"); // each line's text and length
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << "ab:4 cd:4";
        QTest::newRow("LF only") << QByteArray("ab\ncd\n") << "ab:3 cd:3";
        QTest::newRow("CR only") << QByteArray("ab\rcd") << "ab:3 cd:2";
        QTest::newRow("empty lines") << QByteArray("\r\n\n") << ":2 :1";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    void splitLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, lines);
        QStringList seen;
        // The view takes its size from the array and points into it, so data has to outlive the
        // loop.
        for (const ReceivedLine &l :
             splitReceivedLines(std::string_view(data.constData(), std::size_t(data.size()))))
            seen << QString::fromLatin1(l.bytes.data(), qsizetype(l.bytes.size())) + ':'
                            + QString::number(l.length);
        QCOMPARE(seen.join(' '), lines);
    }

    // Tares: 12.3 rounded up, a value that is no number 0, short lines skipped, known keys
    // updated, a too long or non-GBK line failed alone.
    void tares_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("stored");
        // Key 1 goes from 5 to 13, key 2 is not in the text and keeps 6, and keys 3 and 4 are new.
        QTest::newRow("round up, update, insert") << QByteArray("1,12.3\r\n3,12\r\n4,abc\r\n")
                                                  << false << 0 << "1,13 | 2,6 | 3,12 | 4,0";
        QTest::newRow("LF and CR ends")
                << QByteArray("3,1\n4,2\r5,3") << false << 0 << "1,5 | 2,6 | 3,1 | 4,2 | 5,3";
        // "\r\n" and "7\n" have 2 bytes each and are passed over without counting as failed. In
        // the row above, "5,3" with 3 bytes is stored.
        QTest::newRow("short lines skipped")
                << QByteArray("\r\n7\n9,1\r\n") << false << 0 << "1,5 | 2,6 | 9,1";
        // 2 + 1020 + 2 bytes make 1024, one too many. The next row has 2 + 1019 + 2 = 1023 and is
        // read; its blanks are no number, so 0 is stored.
        QTest::newRow("line over 1023 bytes")
                << QByteArray("3,3\r\n4,") + QByteArray(1020, '9') + "\r\n5,5\r\n"
                << false << 1 << "1,5 | 2,6 | 3,3 | 5,5";
        QTest::newRow("line of 1023 bytes read") << QByteArray("4,") + QByteArray(1019, ' ')
                        + "\r\n" << false << 0 << "1,5 | 2,6 | 4,0";
        // 0x81 starts a two-byte character, but 0x20 cannot be its second byte.
        QTest::newRow("invalid GBK")
                << QByteArray("3,\x81\x20\r\n4,4\r\n") << false << 1 << "1,5 | 2,6 | 4,4";
        // After clearing, a repeated key is not an update: the second line for key 3 fails, the
        // first value 1 stays, and key 4 is still stored.
        QTest::newRow("cleared, duplicate key fails alone")
                << QByteArray("3,1\r\n3,2\r\n4,4\r\n") << true << 1 << "3,1 | 4,4";
        // 2147483648 is one above the largest 32-bit signed integer, so that line fails; 0 is a
        // valid key.
        QTest::newRow("keys 0 and 2147483648")
                << QByteArray("0,1\r\n2147483648,2\r\n99,3\r\n") << true << 1 << "0,1 | 99,3";
    }
    void tares()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, clear);
        QFETCH(int, failed);
        QFETCH(QString, stored);
        const DecodeResult r = store(text, TareTable(), clear);
        QCOMPARE(r.failed, failed);
        QCOMPARE(rows("select tarenr, tarevalue from tareinfo order by tarenr"), stored);
    }

    void missingFileStoresNothing()
    {
        // Clearing is asked for, yet tares 1 and 2 must survive: a missing file counts as success
        // and must not empty the table.
        QVERIFY(DecodeTareFile(m_db, m_dir.filePath("none"), true));
        QCOMPARE(rows("select tarenr from tareinfo order by tarenr"), QString("1 | 2"));
    }

    // Names: escapes undone, apostrophes to ’, quotes and SQL kept as text; the PIN is stored
    // protected and reads back as received, apostrophe included.
    void operators()
    {
        // One line each for a PIN with an apostrophe, an empty PIN with both escapes in the name,
        // and a number that cannot be read and is stored as 0.
        const QByteArray text =
                gbk(QString::fromUtf8("99999999,12'4,O'Brien\"; drop table vendorinfo;--\r\n"
                                      "5,,张[<2C>]三[<br>]x\r\n"
                                      "abc,1,零号\r\n"));
        const DecodeResult r = store(text, VendorTable(), false);
        QCOMPARE(r.failed, 0);
        QCOMPARE(rows("select vendornr, vendorname from vendorinfo order by vendornr"),
                 QString::fromUtf8("0,零号 | 5,张,三\r\nx | 99999999,O’Brien\"; drop table "
                                   "vendorinfo;--"));
        const QString sealed = rows("select vendorpwd from vendorinfo where vendornr = 99999999");
        QVERIFY(SecretStore::isProtected(sealed));
        // The apostrophe in the PIN stays plain, while the one in the name became ’.
        QCOMPARE(SecretStore::reveal(sealed), QString("12'4"));
        // An empty PIN is stored empty and not protected. That operator 5 exists at all was shown
        // by the comparison of names above.
        QCOMPARE(rows("select vendorpwd from vendorinfo where vendornr = 5"), QString());
    }

    void barcodes()
    {
        testdb::exec(m_db, "insert into barcodeinfo (nr, type, barcodefmt) values (9, 1, 'old')");
        const QByteArray text("9,6,0,0,0,0,0,$D(Barcode -id 1 -Sep 13)\r\n"
                              "3,1,1,2,3,2,1,21PP[<2C>]PPP\r\n"
                              "4,1,0,0,0,0,\r\n" // 14 bytes with its line end: skipped
                              "5,1,0,0,0,0,0,A,extra\r\n");
        // A missing file is a success here too, even when its directory does not exist.
        QVERIFY(DecodeBarcodeFile(m_db, "/nonexistent/dir/none", false));
        const QString path = m_dir.filePath("Recv.bar");
        writeFile(path, text);
        QVERIFY(DecodeBarcodeFile(m_db, path, false));
        // The line for 5 has a ninth field, which is dropped, so its format is just "A". The
        // escaped comma in the line for 3 does not split the field.
        QCOMPARE(rows("select nr, type, articleshift, totalpriceshift, qtyshift, netshift, "
                      "priceshift, barcodefmt from barcodeinfo order by nr"),
                 QString("3,1,1,2,3,2,1,21PP,PPP | 5,1,0,0,0,0,0,A | "
                         "9,6,0,0,0,0,0,$D(Barcode -id 1 -Sep 13)"));
    }
};

QTEST_MAIN(tst_ReceivedText)
#include "tst_receivedtext.moc"
