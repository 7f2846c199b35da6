// The finder's rules: the scan address, the model map, the popup choice, and the entry of
// found scales into ScaleInfo on PostgreSQL (insert, update, the 255 numbers).

#include "nettools/probe/FinderRules.h"
#include "tests/support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

using namespace nettools::probe;

// Each rule is checked by a pair of slots: the one ending in _data fills a table, and its partner
// fetches one row at a time, calls the function and compares the results. The two add slots work
// on PostgreSQL instead, through the connection that initTestCase opens once for the whole run.
// Because init empties scaleinfo before they start, they build their records step by step, and
// each step relies on the numbers given out by the one before. What was stored is read back by
// row() as a single text.
class tst_FinderRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void scanAddress_data();
    void scanAddress();
    void scanChoices_data();
    void scanChoices();
    void modelMap_data();
    void modelMap();
    void popup_data();
    void popup();
    void addInsertsAndUpdates();
    void addPastTheLastNumber();

private:
    QSqlDatabase m_db;
    QString row(const QString &address);
};

void tst_FinderRules::initTestCase()
{
    m_db = testdb::createDatabase("tst_finderrules");
}

void tst_FinderRules::init()
{
    // Qt Test runs init before each test function and each data row. The add tests depend on it:
    // number 1 for the first scale holds only in an empty table.
    testdb::exec(m_db, "delete from scaleinfo");
}

QString tst_FinderRules::row(const QString &address)
{
    QSqlQuery q(m_db);
    q.prepare("select scaleno, scaletypeno, port, notes from scaleinfo where scaleip = ?");
    q.addBindValue(address);
    // A failed query and an unknown address both give an empty text, which addPastTheLastNumber
    // uses to show that a scale was left out.
    if (!q.exec() || !q.next())
        return {};
    // The text is number, model, port and notes, as in "1 4 3001 5210W". toInt turns a null column
    // into 0, so null and 0 look alike here.
    return QStringLiteral("%1 %2 %3 %4")
            .arg(q.value(0).toInt())
            .arg(q.value(1).toInt())
            .arg(q.value(2).toInt())
            .arg(q.value(3).toString());
}

void tst_FinderRules::scanAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << "192.168.1.20"
                           << "192.168.1.20"
                           << "192.168.1";
    // Blanks go from inside the parts as well as around them, and 010 is read as decimal ten.
    QTest::newRow("blanks and zeros") << " 010. 0.3 .7 "
                                      << "10.0.3.7"
                                      << "10.0.3";
    QTest::newRow("three parts") << "192.168.1"
                                 << ""
                                 << "";
    // 255 is refused in the third part too, not only at the end of an address.
    QTest::newRow("part of 255") << "192.168.255.1"
                                 << ""
                                 << "";
    QTest::newRow("not a number") << "192.168.x.1"
                                  << ""
                                  << "";
    QTest::newRow("empty part") << "192..1.1"
                                << ""
                                << "";
    QTest::newRow("negative") << "192.-1.1.1"
                              << ""
                              << "";
}

void tst_FinderRules::scanAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, prefix);
    // Starting from a text that is not empty shows that a refused address clears the prefix; an
    // untouched output would otherwise pass.
    QString got = "left over";
    QCOMPARE(ParseScanAddress(text, &got), address);
    QCOMPARE(got, prefix);
}

void tst_FinderRules::scanChoices_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("first"); // the head of the offer
    QTest::addColumn<int>("count");
    const QStringList usual = { "192.168.0.1", "192.168.1.1", "192.168.2.1", "172.30.0.1",
                                "172.30.1.1",  "172.30.2.1",  "172.30.3.1",  "10.10.10.1" };
    QTest::newRow("nothing of our own") << QStringList() << QStringList() << usual << 8;
    QTest::newRow("own address first, its network once")
            << QStringList{ "192.168.1.23" } << QStringList()
            << QStringList{ "192.168.1.23", "192.168.0.1", "192.168.2.1" } << 8;
    QTest::newRow("registry's networks next")
            << QStringList{ "10.0.2.15" } << QStringList{ "172.16.5.20", "172.16.5.21", "10.0.2.9" }
            << QStringList{ "10.0.2.15", "172.16.5.20", "192.168.0.1" } << 10;
    QTest::newRow("bad texts left out")
            << QStringList{ " 192.168.7.5 ", "fe80::1" } << QStringList{ "", "1.2.3.255" }
            << QStringList{ "192.168.7.5", "192.168.0.1" } << 9;
}

void tst_FinderRules::scanChoices()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, registered);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    const QStringList got = ScanChoices(local, registered);
    // mid stops at the end of a short list, so an offer with too few entries fails the comparison
    // instead of reading past its end.
    QCOMPARE(got.mid(0, first.size()), first);
    QCOMPARE(got.size(), count);
}

void tst_FinderRules::modelMap_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("no");
    QTest::newRow("5200") << "5200" << 0;
    QTest::newRow("5210") << "5210" << 1;
    QTest::newRow("5211 with blanks") << " 5211 " << 2;
    QTest::newRow("5200W") << "5200W" << 3;
    QTest::newRow("5210w lower case") << "5210w" << 4;
    QTest::newRow("5211W") << "5211W" << 5;
    QTest::newRow("5210PRO") << "5210Pro" << 7;
    QTest::newRow("TK53/51") << "TK53/51" << 8;
    // A text that matches no listed model but holds an H in either case gives 6.
    QTest::newRow("other with H") << "H-W5210" << 6;
    QTest::newRow("other with h") << "5210h" << 6;
    // Unknown and empty types give 0, the number of the 5200, so a caller cannot tell them apart
    // by the result.
    QTest::newRow("unknown") << "9999" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_FinderRules::modelMap()
{
    QFETCH(QString, type);
    QFETCH(int, no);
    QCOMPARE(ScaleTypeToModelNo(type), no);
}

void tst_FinderRules::popup_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("classic");
    QTest::addColumn<bool>("smart");
    QTest::newRow("smart scale") << "5210pro"
                                 << "10.0.0.1" << false << true;
    QTest::newRow("classic 5211") << "5211"
                                  << "10.0.0.1" << true << false;
    QTest::newRow("classic W5210") << "H-W5210"
                                   << "10.0.0.1" << true << false;
    // An address without a type leaves both choices open; without an address, as in the last row,
    // neither is offered.
    QTest::newRow("no type, address") << ""
                                      << "10.0.0.1" << true << true;
    QTest::newRow("other type") << "TK53/51"
                                << "10.0.0.1" << false << false;
    QTest::newRow("nothing selected") << ""
                                      << "" << false << false;
}

void tst_FinderRules::popup()
{
    QFETCH(QString, type);
    QFETCH(QString, ip);
    QFETCH(bool, classic);
    QFETCH(bool, smart);
    const PopupChoice c = ChoosePopup(type, ip);
    QCOMPARE(c.classic, classic);
    QCOMPARE(c.smart, smart);
}

void tst_FinderRules::addInsertsAndUpdates()
{
    // Empty table: the first new row gets number 1.
    QVERIFY(AddFoundScales(m_db, { { "10.0.0.5", "5210W" } }).isEmpty());
    QCOMPARE(row("10.0.0.5"), "1 4 3001 5210W");
    // Model, port and notes differ from what the finder stores, so the update has to replace each
    // of them: 0 to 7, 4000 to 3001, old to 5210PRO.
    testdb::exec(m_db,
                 "insert into scaleinfo (scaleno, scaleip, scaletypeno, port, notes) "
                 "values (40, '10.0.0.9', 0, 4000, 'old')");
    const QStringList log =
            AddFoundScales(m_db, { { " 10.0.0.9 ", "5210PRO" }, { "10.0.0.6", "TK53/51" } });
    QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
    // The known address keeps its number; the new one follows the largest.
    QCOMPARE(row("10.0.0.9"), "40 7 3001 5210PRO");
    QCOMPARE(row("10.0.0.6"), "41 8 3001 TK53/51");
}

void tst_FinderRules::addPastTheLastNumber()
{
    testdb::exec(m_db,
                 "insert into scaleinfo (scaleno, scaleip) values (3, '10.0.1.3'), "
                 "(255, '10.0.1.255')");
    // The next number would be 256: the lowest free one is taken instead.
    QVERIFY(AddFoundScales(m_db, { { "10.0.2.1", "5200" }, { "10.0.2.2", "5200" } }).isEmpty());
    QCOMPARE(row("10.0.2.1"), "1 0 3001 5200");
    // The second scale of the same call must see the number just given to the first: 1 is used by
    // then, so it gets 2.
    QCOMPARE(row("10.0.2.2"), "2 0 3001 5200");
    // Every number taken: the row is left out with a log line, the others still go in.
    testdb::exec(m_db,
                 "insert into scaleinfo (scaleno, scaleip) "
                 "select n, '10.9.' || n from generate_series(4, 254) n");
    // Numbers 1, 2, 3 and 255 were in use and 4 to 254 have just been filled. Neither address is
    // in the table yet, so both need a number and each yields a log line.
    const QStringList log =
            AddFoundScales(m_db, { { "10.0.3.1", "5200" }, { "10.0.0.1", "5211" } });
    QCOMPARE(log.size(), 2);
    QVERIFY(log[0].startsWith("10.0.3.1: "));
    QVERIFY(row("10.0.3.1").isEmpty());
    QVERIFY(row("10.0.0.1").isEmpty());
    testdb::exec(m_db, "update scaleinfo set scaleip = '10.0.0.1' where scaleno = 100");
    QVERIFY(AddFoundScales(m_db, { { "10.0.0.1", "5211" } }).isEmpty());
    QCOMPARE(row("10.0.0.1"), "100 2 3001 5211");
}

QTEST_GUILESS_MAIN(tst_FinderRules)
#include "tst_finderrules.moc"
