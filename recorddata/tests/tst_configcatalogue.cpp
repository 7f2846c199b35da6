// The scale settings catalogue: the default rows written into an empty table, the check that
// replaces a catalogue of an older layout and brings row 204/1 up to date, and the two parsers
// of range texts.
#include "core/tests/DmTestSupport.h"
#include "recorddata/data/ConfigCatalogue.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace recorddata::data;

// The tests share one database and start from an empty table, so each one that needs the default
// rows calls check() first.
class tst_ConfigCatalogue : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

    // The table as tab-separated lines in id order; NULL as "<NULL>".
    QStringList dump()
    {
        // The decimal column is cast to text in the query, so its digits are compared as the
        // database holds them, without a detour through double. A failed query gives its error
        // text as the only line, which then shows up in the comparison.
        QSqlQuery q(m_db);
        if (!q.exec("select id, itemno, itemname, subitemno, subitemname, scaleitemname, "
                    "itemvaluetype, itemvalue1, itemvalue2::text, itemvalue3, itemvaluerange "
                    "from configitemlist order by id"))
            return { q.lastError().text() };
        QStringList out;
        while (q.next()) {
            QStringList f;
            // NULL gets its own mark because toString() would turn it into an empty text, and the
            // two could not be told apart.
            for (int i = 0; i < q.record().count(); ++i)
                f << (q.isNull(i) ? QString("<NULL>") : q.value(i).toString());
            out << f.join('\t');
        }
        return out;
    }

    // Writes the error text to the log, since the QVERIFY around it would report only a false
    // result.
    bool check()
    {
        QSqlError error;
        const bool ok = CheckConfigCatalogue(m_db, &error);
        if (!ok)
            qWarning() << error.text();
        return ok;
    }

    int count() { return scalarInt("select count(*) from configitemlist"); }
    // Reads the first column of the first row. A failed query or no row gives -1, but a NULL reads
    // as 0.
    int scalarInt(const QString &sql)
    {
        QSqlQuery q(m_db);
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        m_db = testdb::createDatabase("tst_configcatalogue");
        QVERIFY(m_db.isOpen());
    }

    void init() { testdb::exec(m_db, "delete from configitemlist"); }

    // An empty table gets the 137 rows exactly (ids, blanks, NULLs); opening again adds nothing
    // and the next row added does not collide with the seeded ids.
    void seedsTheDefaults()
    {
        QVERIFY(check());
        QFile golden(SUITE_SOURCE_DIR "/recorddata/tests/data/configitemlist-default.tsv");
        QVERIFY(golden.open(QFile::ReadOnly));
        // The file is read without newline translation, so its lines must end in a lone LF; a CR
        // would stay in the last field and break the comparison. Skipping empty parts drops the
        // piece after the final LF.
        const QStringList expected =
                QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(expected.size(), 137);
        const QStringList got = dump();
        QCOMPARE(got.size(), 137);
        // Both sizes are known to be 137 at this point, so the index stays in range on either
        // side.
        for (int i = 0; i < 137; ++i)
            QCOMPARE(got[i], expected[i]);
        QCOMPARE(int(DefaultConfigCatalogue().size()), 137);
        // Rows in the range with a value type above 0; the block file test takes its 23 rows from
        // among these.
        QCOMPARE(scalarInt("select count(*) from configitemlist where itemno between 200 and 299 "
                           "and itemvaluetype > 0"),
                 47);

        QVERIFY(check());
        QCOMPARE(dump(), got);
        // No id is given, so the database assigns one. It has to follow the last seeded id, 137,
        // or it would clash with an existing row.
        testdb::exec(m_db, "insert into configitemlist (itemno, subitemno) values (990, 0)");
        QCOMPARE(scalarInt("select id from configitemlist where itemno = 990"), 138);
    }

    void videoTypeRow_data()
    {
        QTest::addColumn<QString>("change"); // applied to the seeded table
        QTest::addColumn<bool>("reseeded");
        QTest::newRow("the video type key") << "" << false;
        // The key is compared without regard to case or surrounding blanks, so this row still
        // counts as the current layout.
        QTest::newRow("lower case with blanks")
                << "update configitemlist set scaleitemname = '  system_config.videotype ' "
                   "where itemno = 928 and subitemno = 0"
                << false;
        QTest::newRow("another key")
                << "update configitemlist set scaleitemname = 'System_Config.Video' "
                   "where itemno = 928 and subitemno = 0"
                << true;
        // A NULL key counts as a different key and leads to a reseed.
        QTest::newRow("no key") << "update configitemlist set scaleitemname = null "
                                   "where itemno = 928 and subitemno = 0"
                                << true;
        // A missing row, unlike a wrong key, does not trigger a reseed: the table stays at 136
        // rows.
        QTest::newRow("no 928/0 row")
                << "delete from configitemlist where itemno = 928 and subitemno = 0" << false;
    }
    void videoTypeRow()
    {
        QFETCH(QString, change);
        QFETCH(bool, reseeded);
        QVERIFY(check());
        if (!change.isEmpty())
            testdb::exec(m_db, change);
        // Serves as a marker: the default value is 0, so a 1 that survives the check shows the
        // table was left alone, and a 0 shows it was replaced.
        testdb::exec(m_db,
                     "update configitemlist set itemvalue1 = 1 "
                     "where itemno = 201 and subitemno = 0");
        // Taken after both changes, so the comparison below covers only what the second check
        // does.
        const QStringList before = dump();
        QVERIFY(check());
        const QStringList after = dump();
        if (reseeded) {
            QCOMPARE(after.size(), 137);
            QCOMPARE(scalarInt("select itemvalue1 from configitemlist where itemno = 201"), 0);
            // A reseed starts the ids at 1 again instead of continuing after 137.
            QCOMPARE(scalarInt("select min(id) from configitemlist"), 1);
        } else {
            QCOMPARE(after, before);
        }
    }

    // Row 204/1 of an older catalogue gets the current caption and choices, its value stays.
    void uploadRowUpdated()
    {
        QVERIFY(check());
        // Caption and choices are set to the older form, and the value to 1, so that a reset to
        // defaults can be told from an update of the texts.
        testdb::exec(m_db,
                     "update configitemlist set subitemname = '上传', "
                     "itemvaluerange = '0=否,1=是', itemvalue1 = 1 "
                     "where itemno = 204 and subitemno = 1");
        QVERIFY(check());
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select subitemname, itemvaluerange, itemvalue1, id from configitemlist "
                       "where itemno = 204 and subitemno = 1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("保存并上传流水"));
        QCOMPARE(q.value(1).toString(), QString("0=否,1=保存并上传,2=只保存当天"));
        QCOMPARE(q.value(2).toInt(), 1);
        // The id is unchanged, so the row is updated in place, not deleted and inserted anew.
        QCOMPARE(q.value(3).toInt(), 12);
        QCOMPARE(count(), 137);
    }

    // A database that cannot be reached: a failure with its error, nothing else.
    void databaseError()
    {
        // A registered connection that is not opened, so the first statement on it fails.
        QSqlDatabase closed = QSqlDatabase::addDatabase("QPSQL", "closed");
        QSqlError error;
        QVERIFY(!CheckConfigCatalogue(closed, &error));
        QVERIFY(error.isValid());
    }

    void parseRangeValue_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        const int missing = RangeValueMissing;
        // Key names match in any case, both in the range text and in the argument.
        QTest::newRow("max, lower-case key") << "Min=0,Max=65536"
                                             << "max" << 65536;
        QTest::newRow("min") << "Min=0,Max=65536"
                             << "Min" << 0;
        // The key has to be followed directly by "=", so looking for Max does not pick up the 16
        // of MaxLen.
        QTest::newRow("MaxLen holds no Max=") << "MaxLen=16"
                                              << "Max" << missing;
        QTest::newRow("MaxLen") << "MaxLen=16"
                                << "MAXLEN" << 16;
        QTest::newRow("DotNum") << "Min=0,Max=15.000,DotNum=3"
                                << "DotNum" << 3;
        // Only whole numbers are read: 15.000 counts as missing, it is not cut to 15.
        QTest::newRow("decimal Max") << "Min=0,Max=15.000,DotNum=3"
                                     << "Max" << missing;
        QTest::newRow("lower-case text") << "min=-5,max=7"
                                         << "Min" << -5;
        QTest::newRow("blanks around") << "Min= 12 ,Max=3"
                                       << "Min" << 12;
        QTest::newRow("Max= with nothing after") << "Min=1,Max="
                                                 << "Max" << missing;
        // The value ends at the next comma. It is empty here, and the 5 behind the comma is not
        // taken in its place.
        QTest::newRow("comma right after =") << "Max=,5"
                                             << "Max" << missing;
        QTest::newRow("DotNum=x") << "DotNum=x"
                                  << "DotNum" << missing;
        QTest::newRow("no keys") << "0=否,1=是"
                                 << "Min" << missing;
        QTest::newRow("empty") << ""
                               << "Min" << missing;
    }
    void parseRangeValue()
    {
        QFETCH(QString, range);
        QFETCH(QString, key);
        QFETCH(int, value);
        QCOMPARE(ParseRangeValue(range, key), value);
    }

    void splitRangeList_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("entries");
        // Entries are split at commas, and the "=" inside each becomes a comma, so "0=否" comes
        // back as "0,否".
        QTest::newRow("yes/no") << "0=否,1=是" << QStringList{ "0,否", "1,是" };
        QTest::newRow("screen saver") << "0=关闭,1=1分钟,2=5分钟,3=10分钟"
                                      << QStringList{ "0,关闭", "1,1分钟", "2,5分钟", "3,10分钟" };
        // A blank first part is dropped together with its comma, and blanks around later entries
        // are trimmed.
        QTest::newRow("blanks before the first comma")
                << "  ,0=a , 1=b" << QStringList{ "0,a", "1,b" };
        // A blank entry leaves a comma first: the rest is taken whole as the last entry.
        QTest::newRow("blank entry inside") << "0=a, ,1=b" << QStringList{ "0,a", ",1,b" };
        // Only the ASCII comma separates entries; the full-width one is an ordinary character and
        // can be a choice.
        QTest::newRow("full-width comma inside a choice")
                << "0=/,1=，,2=." << QStringList{ "0,/", "1,，", "2,." };
        QTest::newRow("trailing comma") << "0=a," << QStringList{ "0,a" };
        // With a comma in first place nothing is split: the whole text becomes one entry, with
        // each "=" still turned into a comma.
        QTest::newRow("leading comma keeps the rest whole")
                << ",0=a,1=b" << QStringList{ ",0,a,1,b" };
        // An empty range gives an empty list, not a list with one empty entry.
        QTest::newRow("no entries") << "" << QStringList{};
    }
    void splitRangeList()
    {
        QFETCH(QString, range);
        QFETCH(QStringList, entries);
        QCOMPARE(SplitRangeList(range), entries);
    }
};

QTEST_GUILESS_MAIN(tst_ConfigCatalogue)
#include "tst_configcatalogue.moc"
