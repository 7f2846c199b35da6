// Loading extra-text exchange texts into one file's records: the reading of a line, merge and
// insert-only loads, failing lines among good ones, and what a load that stores nothing keeps.
#include "core/dm/Unit_dm.h"
#include "core/tests/DmTestSupport.h"
#include "recorddata/data/EtTextImport.h"
#include "recorddata/tests/EtTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace recorddata::data;

namespace {

constexpr qint64 File = 20240501080000;

QByteArray gbk(const QString &text)
{
    return TDM::WideToCodePage(text, 936);
}

} // namespace

class tst_EtImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QSqlDatabase m_db;

    EtImportResult load(const QByteArray &bytes, bool clearFirst, int batchSize = 500)
    {
        const QString path = m_dir.filePath("Recv.Et");
        writeFile(path, bytes);
        EtImportOptions o;
        o.clearFirst = clearFirst;
        o.batchSize = batchSize;
        return ImportEtText(m_db, path, File, o);
    }

    // The file's records: number and the texts up to the last non-empty one, '|' between.
    QString records(qint64 file = File) { return etRecords(m_db, file); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = testdb::createDatabase("tst_etimport");
        QVERIFY(m_db.isOpen());
    }

    void init()
    {
        testdb::exec(m_db, "delete from extracttext");
        testdb::exec(m_db,
                     "insert into extracttext (filenr, etnr, ettext1, ettext2) values "
                     "(20240501080000, 12, 'old', 'old2'), (20240501080000, 5, 'five', ''), "
                     "(99, 12, 'other file', '')");
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("stored"); // the file after a merge load
        QTest::addColumn<int>("failed");
        QTest::newRow("two texts replace record 12")
                << QByteArray("12,abc[<pr>]def\r\n") << "5:five / 12:abc|def" << 0;
        QTest::newRow("escaped comma and line break") << QByteArray("7,a[<2C>]b[<br>]c[<pr>]x\r\n")
                                                      << "5:five / 7:a,b\r\nc|x / 12:old|old2" << 0;
        QTest::newRow("escapes in any case") << QByteArray("7,a[<2c>]b[<BR>]c[<PR>]x\r\n")
                                             << "5:five / 7:a,b\r\nc|x / 12:old|old2" << 0;
        QTest::newRow("not a number is record 0")
                << QByteArray("12a,x\r\n") << "0:x / 5:five / 12:old|old2" << 0;
        QTest::newRow("short lines skipped")
                << QByteArray("\r\n5\n\r\n") << "5:five / 12:old|old2" << 0;
        QTest::newRow("a number alone") << QByteArray("1\r\n") << "1: / 5:five / 12:old|old2" << 0;
        QTest::newRow("lone LF ends a line")
                << QByteArray("8,a\n9,b") << "5:five / 8:a / 9:b / 12:old|old2" << 0;
        QTest::newRow("apostrophe")
                << QByteArray("3,it's\r\n") << "3:it\u2019s / 5:five / 12:old|old2" << 0;
        QTest::newRow("eight texts and more")
                << QByteArray("4,1[<pr>]2[<pr>]3[<pr>]4[<pr>]5[<pr>]6[<pr>]7[<pr>]8[<pr>]9\r\n")
                << "4:1|2|3|4|5|6|7|8 / 5:five / 12:old|old2" << 0;
        QTest::newRow("Chinese") << gbk("6,苹果[<pr>]红色\r\n")
                                 << "5:five / 6:苹果|红色 / 12:old|old2" << 0;
        QTest::newRow("over 1023 bytes is one failed line, never pieces")
                << "9," + QByteArray(1100, 'x') + "\r\n8,ok\r\n"
                << "5:five / 8:ok / 12:old|old2" << 1;
        QTest::newRow("a line of exactly 1023 bytes")
                << "9," + QByteArray(1019, 'x') + "\r\n"
                << "5:five / 9:" + QString(1019, 'x') + " / 12:old|old2" << 0;
        QTest::newRow("invalid GBK")
                << QByteArray("9,\x81\x20x\r\n8,ok\r\n") << "5:five / 8:ok / 12:old|old2" << 1;
        QTest::newRow("later line of a number wins")
                << QByteArray("20,a\r\n20,b\r\n") << "5:five / 12:old|old2 / 20:b" << 0;
    }
    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, stored);
        QFETCH(int, failed);
        for (int batch : { 500, 1 }) {
            init();
            const EtImportResult r = load(text, false, batch);
            QCOMPARE(r.failed, failed);
            QCOMPARE(r.ok, failed == 0);
            QCOMPARE(records(), stored);
            QCOMPARE(records(99), QString("12:other file"));
        }
    }

    // Insert-only after clearing: the file holds exactly the text's lines, two of one number too.
    void clearFirstInsertsEveryLine()
    {
        const EtImportResult r = load("12,a\r\n12,b\r\n3,c\r\n", true);
        QVERIFY(r.ok);
        QCOMPARE(r.stored, 3);
        QCOMPARE(records(), QString("3:c / 12:a / 12:b"));
        QCOMPARE(r.status, QString("3 号ET导入成功,已导入3条商品！"));
    }

    // A received text without records still empties the file when asked; unasked it keeps it.
    void emptyTextAndMissingFile()
    {
        EtImportResult r = load("", false);
        QVERIFY(r.ok);
        QCOMPARE(records(), QString("5:five / 12:old|old2"));
        r = load("\r\n", true);
        QVERIFY(r.ok);
        QCOMPARE(records(), QString());
        init();
        EtImportOptions o;
        r = ImportEtText(m_db, m_dir.filePath("missing.Et"), File, o);
        QVERIFY(r.ok);
        QCOMPARE(records(), QString("5:five / 12:old|old2"));
    }

    // Three good lines and one the database refuses: the three are committed, the failing one is
    // named on top of the log, the result is a failure. Nothing stored: nothing changes.
    void failingLineAmongGoodOnes()
    {
        testdb::exec(m_db, "alter table extracttext add constraint no13 check (etnr <> 13)");
        const EtImportResult r = load("1,a\r\n13,bad\r\n2,b\r\n3,c\r\n", false);
        testdb::exec(m_db, "alter table extracttext drop constraint no13");
        QVERIFY(!r.ok);
        QCOMPARE(r.stored, 3);
        QCOMPARE(r.failed, 1);
        QCOMPARE(records(), QString("1:a / 2:b / 3:c / 5:five / 12:old|old2"));
        QCOMPARE(r.errLines.size(), 1);
        QVERIFY2(r.errLines.first().startsWith("13 号ET Err:")
                         && r.errLines.first().contains("no13"),
                 qPrintable(r.errLines.first()));

        testdb::exec(m_db, "alter table extracttext add constraint no13 check (etnr <> 13)");
        const EtImportResult none = load("13,a\r\n13,b\r\n", true);
        testdb::exec(m_db, "alter table extracttext drop constraint no13");
        QVERIFY(!none.ok);
        QCOMPARE(none.failed, 2);
        // The clearing asked for stands, as the load ran.
        QCOMPARE(records(), QString());
        QCOMPARE(none.status, QString("13 号ET导入失败"));
    }

    // Merge updates go to the record by id: with two records of one number, the first.
    void mergeUpdatesTheFirstOfTwo()
    {
        testdb::exec(m_db,
                     "insert into extracttext (filenr, etnr, ettext1) values "
                     "(20240501080000, 12, 'second')");
        QVERIFY(load("12,new\r\n", false).ok);
        QCOMPARE(records(), QString("5:five / 12:new / 12:second"));
    }
};

QTEST_GUILESS_MAIN(tst_EtImport)
#include "tst_etimport.moc"
