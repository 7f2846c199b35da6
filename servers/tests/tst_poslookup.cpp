// Look-ups in point-of-sale databases (思迅 supermarket and new-retail editions, 方象5000) on
// PostgreSQL tables shaped like theirs: item numbers as texts, branch and special prices,
// promotion plans, discount forms, and the date, time and weekday windows at a fixed clock.
// Every case runs twice: straight on PostgreSQL, and through a data-link file over ODBC (Qt's
// ODBC driver with the PostgreSQL ODBC driver), the road a shop's SQL Server takes with FreeTDS.
#include "servers/lookup/UserPluLookup.h"
#include "servers/shell/ServerDb.h"

#include "tests/support/TestDb.h"

#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace servers::lookup;
using namespace servers::shell;

namespace {

// Wednesday, weekday 4 when Sunday is 1.
const QDateTime FixedNow(QDate(2024, 5, 15), QTime(10, 30, 0));

// The shop is branch 01 with head store 00 in all look-ups, so table rows for branches 02 and 03
// belong to other shops and must not set a price.
LookupSettings settingsOf(int userDbType, int priceChangeFlag = 0)
{
    LookupSettings s;
    s.UserDBType = userDbType;
    s.SubStoreNo = QStringLiteral("01");
    s.HeadStoreNo = QStringLiteral("00");
    s.PriceChangeFlag = priceChangeFlag;
    return s;
}

QString q16(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

} // namespace

// One object covers one road to the database, chosen by the constructor argument. The tables are
// always written over m_db, while the look-ups read over m_route.
class tst_PosLookup : public QObject
{
    Q_OBJECT

    const bool m_odbc;
    // The directory and the data-link file in it are removed when the test object goes.
    QTemporaryDir m_linkDir;
    QSqlDatabase m_db; // the test's own connection, for the tables
    // On the straight road this is the same connection as m_db; over ODBC it is a second one to
    // the same database.
    QSqlDatabase m_route; // the look-ups' connection
    // Receives the lines of m_lookup and of the look-ups made inside single tests. Several tests
    // take an empty log as proof that no statement failed.
    QStringList m_log;
    std::unique_ptr<UserPluLookup> m_lookup;

    // The look-ups' connection to a test database: the test's own, or one opened from a
    // data-link file over ODBC.
    QSqlDatabase lookupConnection(const QString &name)
    {
        // The connection is fetched by the database's name, and false keeps Qt from trying to open
        // it here.
        if (!m_odbc)
            return QSqlDatabase::database(name, false);
        // The file name is the same for each database. Opening for writing replaces the old
        // content, and the settings are read back at once, so an earlier connection is not
        // affected.
        const QString path = m_linkDir.filePath(QStringLiteral("SysDBConn.udl"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the data-link file");
        f.write(testdb::odbcDataLink(name).toUtf8());
        f.close();
        DbSettings settings;
        // Reading the file back puts ReadDataLinkFile under test as well. Settings that do not ask
        // for ODBC stop the run, since the second pass would otherwise repeat the first one
        // unnoticed.
        if (!ReadDataLinkFile(path, settings) || !settings.usesOdbc())
            throw std::runtime_error("the data-link file does not name ODBC");
        // The prefix keeps this connection's name apart from the test's own, which is registered
        // under the bare database name. Adding a connection under a name in use would replace the
        // old one in Qt.
        QSqlDatabase db = OpenServerConnection(QStringLiteral("odbc-") + name, settings);
        // An open connection is not enough: the driver name shows that the look-ups really go
        // through ODBC.
        if (!db.isOpen() || db.driverName() != QLatin1String("QODBC"))
            throw std::runtime_error(
                    ("no ODBC connection: " + db.lastError().text()).toStdString());
        return db;
    }

    int lookup(int userDbType, uint32_t number, PluItem &item, int priceChangeFlag = 0)
    {
        // The item starts from its defaults each time, so a price or number left by an earlier
        // look-up cannot pass for a result of this one.
        item = PluItem();
        return m_lookup->LookupUserPlu(number, 2, item, settingsOf(userDbType, priceChangeFlag));
    }

public:
    // There is no default constructor, so Qt's ready-made test main macros cannot create this
    // class; main below makes both objects itself.
    explicit tst_PosLookup(bool odbc) : m_odbc(odbc) { }

private slots:
    void initTestCase()
    {
        // Each road has its own database, so the rows that serverClock adds in the first pass are
        // not in the way of the second.
        const QString name =
                m_odbc ? QStringLiteral("tst_poslookup_odbc") : QStringLiteral("tst_poslookup");
        QVERIFY(m_linkDir.isValid());
        m_db = testdb::createDatabase(name);
        // The item numbers tell the editions apart. Items 2xx have num3 0 and no sale price, so
        // type 1 cannot serve them; the 1xx items have measure flag 0, which shuts them out of
        // type 2. The price of each special, plan or branch row differs from the item's other
        // prices, so the price alone shows which row was used. An existing row feeds several
        // tests, so new cases are better given new numbers.
        const char *rows[] = {
            // 思迅: items of both editions in one table.
            "create table t_bd_item_info (item_no varchar(20), item_name varchar(40), "
            "sale_price numeric(12,2), status integer, unit_no varchar(10), num3 integer, "
            "num2 integer, branch_price integer, change_price integer, en_dis integer, "
            "measure_flag integer, valid_days integer)",
            "insert into t_bd_item_info values "
            "('00000101', '苹果', 10.00, 1, null, 1, 5, 0, 1, 1, 0, 0), "
            "('102', 'outside days', 11.00, 1, 'kg', 2, 0, 0, 0, 0, 0, 0), "
            "('103', 'outside hours', 12.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('104', 'wrong weekday', 13.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('105', 'other branch', 14.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('106', 'branch over head', 15.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('107', 'status 4', 16.00, 4, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('108', 'num3 0', 17.00, 1, 'kg', 0, 0, 0, 0, 0, 0, 0), "
            "('123456789', 'nine characters', 1.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('111', 'special type 2', 18.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('112', 'open times', 19.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('113', 'branch price rule', 1.00, 1, 'kg', 1, 0, 1, 0, 0, 0, 0), "
            "('201', 'branch price', null, 1, '个', 0, 0, 0, 1, 0, 2, 7), "
            "('202', 'no branch price', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('203', 'branch price not for sale', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('204', 'plan for all', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('205', 'plan for 02', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('206', 'plan with empty end', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('207', 'plan not approved', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "('208', 'measure flag 0', null, 1, '个', 0, 0, 0, 0, 0, 0, 0), "
            // Item numbers as a clerk may have typed them.
            "(' 131', 'leading blank', 31.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('+132', 'plus sign', 32.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('133   ', 'trailing blanks', 33.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "(' +0134 ', 'blank, sign and zero', 34.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('   00136', 'eight characters', 36.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('+00000135', 'nine characters with sign', 35.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('+1 37', 'blank inside', 37.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('-138', 'minus sign', 38.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('1.39', 'decimal point', 39.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
            "('+231', 'plus sign, new retail', null, 1, '个', 0, 0, 0, 0, 0, 1, 0), "
            "(' 232', 'blank, new retail', null, 1, '个', 0, 0, 0, 0, 0, 1, 0)",
            "create table t_rm_spec_price (item_no varchar(20), branch_no varchar(10), "
            "flow_no varchar(20), spe_price numeric(12,2), special_type varchar(1), "
            "start_date timestamp, end_date timestamp, begin_time varchar(8), end_time varchar(8), "
            "week varchar(7))",
            "insert into t_rm_spec_price values "
            "('101', '00', 'F1', 8.50, '1', '2024-05-01', '2024-05-31', '08:00:00', '20:00:00', "
            "'1111111'), "
            "('102', '01', 'F2', 1.00, '1', '2024-05-16', null, null, null, '1111111'), "
            "('103', '01', 'F3', 1.00, '1', null, null, '11:00:00', null, '1111111'), "
            "('104', '01', 'F4', 1.00, '1', null, null, null, null, '1110111'), "
            "('105', '02', 'F5', 1.00, '1', null, null, null, null, '1111111'), "
            "('106', '01', 'F1', 8.00, '1', null, null, null, null, '1111111'), "
            "('106', '00', 'F9', 7.00, '1', null, null, null, null, '1111111'), "
            "('111', '01', 'F6', 1.00, '2', null, null, null, null, '1111111'), "
            "('112', null, 'F7', 9.99, '1', '2024-05-15', '2024-05-15', null, '', '0001000'), "
            "('0134 ', '01', 'F8', 3.40, '1', null, null, null, null, '1111111')",
            "create table t_pc_branch_price (item_no varchar(20), branch_no varchar(10), "
            "sale_price numeric(12,2), sale_flag integer)",
            "insert into t_pc_branch_price values "
            "('201', '00', 19.00, 0), ('201', '01', 20.00, 0), ('201', '03', 29.00, 0), "
            "('203', '01', 1.00, 1), ('204', '00', 21.00, 0), ('205', '01', 22.00, 0), "
            "('206', '01', 23.00, 0), ('207', '01', 24.00, 0), (' 0231', '01', 23.10, 0), "
            "('+232 ', '00', 23.20, 0)",
            "create table t_rm_plan_master (plan_no varchar(20), approve_flag integer)",
            "insert into t_rm_plan_master values ('P1', 1), ('P2', 1), ('P3', 0)",
            "create table t_rm_plan_flow (plan_no varchar(20), item_no varchar(20), "
            "branch_no varchar(200), begin_date varchar(10), end_date varchar(10), "
            "begin_time varchar(8), end_time varchar(8), week varchar(7), price numeric(12,2))",
            "insert into t_rm_plan_flow values "
            "('P1', '204', 'ALL', '2024-05-01', '', null, null, '1111111', 18.00), "
            "('P1', '205', '|02|03|', null, null, null, null, '1111111', 1.00), "
            "('P2', '206', '|01|', null, null, '00:00:00', '', '1111111', 1.00), "
            "('P3', '207', 'ALL', null, null, null, null, '1111111', 1.00), "
            "('P1', '  +232', 'ALL', null, null, null, null, '1111111', 2.32)",
            // 方象5000.
            "create table product (ProdCode varchar(13), ProdName varchar(40), Price "
            "numeric(12,2), "
            "UnitCode varchar(4), ValidDays integer, BarCode varchar(20))",
            "insert into product values ('301', 'discounted', 30.00, '01', 3, ''), "
            "('302', 'discount over', 31.00, '01', 0, null), "
            "('303', 'sold by bar code', 32.00, '01', 0, '6901234567892'), "
            "('000304', 'padded code', 33.00, '01', 0, '')",
            "create table FTDSCB (FormNo varchar(20), ProdCode varchar(13), DscPrice "
            "numeric(12,2), "
            "BeginDate date, EndDate date, BeginTime time, EndTime time)",
            "insert into FTDSCB values "
            "('D1', '301', 20.00, '2024-05-01', '2024-05-31', '00:00:00', '23:59:59'), "
            "('D2', '301', 25.00, '2024-05-15', '2024-05-15', '10:00:00', '11:00:00'), "
            "('D3', '301', 1.00, '2024-05-15', '2024-05-15', '11:00:00', '12:00:00'), "
            "('D1', '302', 1.00, '2024-04-01', '2024-05-14', '00:00:00', '23:59:59')",
        };
        // The order of the list matters, as each table has to exist before its rows go in. The
        // texts are UTF-8 because of the Chinese names and units.
        for (const char *sql : rows)
            testdb::exec(m_db, QString::fromUtf8(sql));
        // The look-up connection is made only after the tables are filled.
        m_route = lookupConnection(name);
        m_lookup =
                std::make_unique<UserPluLookup>(m_route, [this](const QString &l) { m_log << l; });
        // With the clock held at Wednesday 2024-05-15 10:30, the dates, hours and weekday masks in
        // the tables give the same result on whatever day the test runs.
        m_lookup->setServerClock([] { return FixedNow; });
    }
    void cleanupTestCase()
    {
        // The look-up object works on m_route, so it goes before that connection is closed. On the
        // straight road the second close finds the connection already closed.
        m_lookup.reset();
        m_route.close();
        m_db.close();
    }
    // Runs before each data row as well, so lines from one row do not fail the empty-log check of
    // the next.
    void init() { m_log.clear(); }

    void siXunPrices_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("price");
        QTest::newRow("1 head-store special, zero-padded item") << 1 << 101 << 1 << "8.5";
        // The item is stored as 00000101 and its special as 101; both count as 101. The special of
        // 8.50 for head store 00 runs from 08:00 to 20:00 all through May and replaces the price
        // of 10.00. The price text has no trailing zero.
        QTest::newRow("1 special not yet started") << 1 << 102 << 1 << "11";
        // The special starts on 2024-05-16, one day after the fixed clock, so the item's own 11.00
        // stays.
        QTest::newRow("1 special outside its hours") << 1 << 103 << 1 << "12";
        // The special begins at 11:00, half an hour after the clock.
        QTest::newRow("1 special not on this weekday") << 1 << 104 << 1 << "13";
        // The mask 1110111 has its 0 in fourth place, which is Wednesday when the week starts on
        // Sunday.
        QTest::newRow("1 special of another branch") << 1 << 105 << 1 << "14";
        // The branch's 8.00 wins although the head store's 7.00 is lower and has the higher form
        // number.
        QTest::newRow("1 branch special over head store's") << 1 << 106 << 1 << "8";
        QTest::newRow("1 special type 2") << 1 << 111 << 1 << "18";
        // Start and end date are both 2024-05-15 at midnight, yet the special holds at 10:30: the
        // end date counts as a whole day. A null branch, a null begin time and an empty end time
        // set no limit here.
        QTest::newRow("1 null branch, empty end, only Wednesday") << 1 << 112 << 1 << "9.99";
        QTest::newRow("1 status above 3") << 1 << 107 << 0 << "";
        QTest::newRow("1 num3 0") << 1 << 108 << 0 << "";
        QTest::newRow("1 item number of 9 characters") << 1 << 123456789 << 0 << "";
        QTest::newRow("1 unknown item") << 1 << 999 << 0 << "";
        // Branch 01 asks 20.00, the head store 19.00 and branch 03 29.00. The shop's own row comes
        // first, and the lower head-store price does not matter.
        QTest::newRow("2 branch price over head store's") << 2 << 201 << 1 << "20";
        // The item itself has no sale price in this edition, so without a branch-price row it
        // counts as not found.
        QTest::newRow("2 no branch price") << 2 << 202 << 0 << "";
        // The branch price exists but has sale_flag 1, which takes the item out of sale.
        QTest::newRow("2 branch price not for sale") << 2 << 203 << 0 << "";
        // The head store's branch price of 21.00 applies first, then the approved plan lowers it
        // to 18.00. The plan's empty end date leaves it open.
        QTest::newRow("2 plan for all branches") << 2 << 204 << 1 << "18";
        // The plan's branch list |02|03| does not hold 01, so the branch price of 22.00 stays.
        QTest::newRow("2 plan for branch 02") << 2 << 205 << 1 << "22";
        // An empty end time shuts this plan out, unlike the special price of item 112, where an
        // empty end time sets no limit. The branch price of 23.00 stays.
        QTest::newRow("2 plan with empty end time") << 2 << 206 << 1 << "23";
        // The plan is for all branches and has no time limits; only its approve_flag 0 keeps the
        // price at 24.00.
        QTest::newRow("2 plan not approved") << 2 << 207 << 1 << "24";
        QTest::newRow("2 measure flag 0") << 2 << 208 << 0 << "";
        QTest::newRow("2 item of the other edition's rule") << 2 << 102 << 0 << "";
    }
    void siXunPrices()
    {
        QFETCH(int, type);
        QFETCH(int, number);
        QFETCH(int, result);
        QFETCH(QString, price);
        PluItem item;
        QCOMPARE(lookup(type, uint32_t(number), item), result);
        QCOMPARE(q16(item.UnitPrice1), price);
        // A look-up that finds nothing leaves the number at 0, which the protocol's builders
        // answer as not found.
        QCOMPARE(item.PluNr, result ? number : 0);
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
    }

    // An item number counts as the number it converts to: blanks around it, a plus sign and
    // leading zeros are that number, in the item, branch-price and special-price tables alike;
    // more than 8 characters before the trailing blanks, or anything else, is no item number.
    void siXunItemNumberForms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("price");
        QTest::newRow("leading blank") << 1 << 131 << 1 << "31";
        QTest::newRow("plus sign") << 1 << 132 << 1 << "32";
        QTest::newRow("trailing blanks") << 1 << 133 << 1 << "33";
        // The item is stored as ' +0134 ' and its special price under '0134 '. Both convert to
        // 134, so 3.40 replaces the price of 34.00.
        QTest::newRow("blank, sign, zero; special price padded") << 1 << 134 << 1 << "3.4";
        // Three blanks and five digits make exactly 8 characters, the longest form that still
        // counts.
        QTest::newRow("blanks within 8 characters") << 1 << 136 << 1 << "36";
        // +00000135 would convert to 135, but it has 9 characters and is left out for its length
        // alone.
        QTest::newRow("sign over 8 characters") << 1 << 135 << 0 << "";
        QTest::newRow("blank inside") << 1 << 137 << 0 << "";
        QTest::newRow("minus sign") << 1 << 138 << 0 << "";
        QTest::newRow("decimal point") << 1 << 139 << 0 << "";
        // The item is '+231' and its branch price stands under ' 0231', so the two texts match
        // only as numbers.
        QTest::newRow("2 plus sign, branch price with blank and zero") << 2 << 231 << 1 << "23.1";
        // Three spellings meet here: the item ' 232', the branch price '+232 ' at 23.20 and the
        // plan '  +232' at 2.32. If the plan's spelling were not matched, the result would be
        // 23.2.
        QTest::newRow("2 blank, plan with blanks and sign") << 2 << 232 << 1 << "2.32";
    }
    void siXunItemNumberForms()
    {
        QFETCH(int, type);
        QFETCH(int, number);
        QFETCH(int, result);
        QFETCH(QString, price);
        PluItem item;
        QCOMPARE(lookup(type, uint32_t(number), item), result);
        QCOMPARE(item.PluNr, result ? number : 0);
        QCOMPARE(q16(item.UnitPrice1), price);
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(u'\n')));
    }

    void siXunItemFields()
    {
        PluItem item;
        QCOMPARE(lookup(1, 101, item), 1);
        // The EAN keeps the item number as it is stored, leading zeros included, while PluNr is
        // the plain number.
        QCOMPARE(q16(item.EAN), QStringLiteral("00000101"));
        QCOMPARE(q16(item.Name1), QStringLiteral("苹果"));
        QCOMPARE(q16(item.CountUnit), QStringLiteral("个")); // null unit
        QCOMPARE(item.PluType, int16_t(0));
        // In this edition the sell-by offset follows num2, which is 5; valid_days of the same row
        // is 0.
        QCOMPARE(item.PrintSellByDateOffset, 5);
        QCOMPARE(item.PrintUseByDateOffset, 0);
        QCOMPARE(item.ChangePriceFlag, uint8_t(1));
        QCOMPARE(item.DiscountFlag, uint8_t(1));
        QCOMPARE(item.PrintPacketDateFlag, uint8_t(1));
        QCOMPARE(item.PrintSellByDateFlag, uint8_t(1));
        QCOMPARE(item.PrintUseByDateFlag, uint8_t(1));
        QCOMPARE(item.TraceablityPrintFlag, uint8_t(0));

        QCOMPARE(lookup(2, 201, item), 1);
        // For the new-retail edition, the row has measure_flag 2 and gives PluType 1, and the
        // sell-by offset 7 comes from valid_days, as num2 is 0.
        QCOMPARE(item.PluType, int16_t(1));
        QCOMPARE(item.PrintSellByDateOffset, 7);
        QCOMPARE(q16(item.CountUnit), QStringLiteral("个"));
    }

    void siXunChangePriceRule_data()
    {
        QTest::addColumn<int>("priceChangeFlag");
        QTest::addColumn<int>("expected");
        // Item 113 has branch_price 1 and change_price 0, so the two rules give different flags
        // for the same row.
        QTest::newRow("0: change_price only") << 0 << 0;
        QTest::newRow("1: branch_price too") << 1 << 1;
        QTest::newRow("typed rule -1 as 0") << -1 << 0;
    }
    void siXunChangePriceRule()
    {
        QFETCH(int, priceChangeFlag);
        QFETCH(int, expected);
        PluItem item;
        QCOMPARE(lookup(1, 113, item, priceChangeFlag), 1);
        QCOMPARE(int(item.ChangePriceFlag), expected);
    }

    void fangXiang_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("ean");
        // At 10:30 both D1 at 20.00 and D2 at 25.00 are in force, and D2 wins although it is
        // dearer. D3 at 1.00 starts only at 11:00.
        QTest::newRow("newest current discount form") << 301 << 1 << "25"
                                                      << "301";
        // The form ended on 2024-05-14, the day before the clock, so the product's own price of
        // 31.00 applies. Its null bar code does not keep it from being found.
        QTest::newRow("discount over") << 302 << 1 << "31"
                                       << "302";
        // A product with a bar code filled in is not served as a scale item. An empty text, as in
        // product 301, counts as no bar code.
        QTest::newRow("sold by bar code") << 303 << 0 << ""
                                          << "";
        // The stored code 000304 matches the number 304, and the EAN keeps the zeros.
        QTest::newRow("zero-padded code") << 304 << 1 << "33"
                                          << "000304";
        QTest::newRow("unknown") << 305 << 0 << ""
                                 << "";
    }
    void fangXiang()
    {
        QFETCH(int, number);
        QFETCH(int, result);
        QFETCH(QString, price);
        QFETCH(QString, ean);
        PluItem item;
        QCOMPARE(lookup(3, uint32_t(number), item), result);
        QCOMPARE(q16(item.UnitPrice1), price);
        QCOMPARE(q16(item.EAN), ean);
        if (result) {
            QCOMPARE(item.PluNr, number);
            QCOMPARE(item.ChangePriceFlag, uint8_t(1));
            QCOMPARE(item.DiscountFlag, uint8_t(1));
            // UnitCode is filled in all products, but it is not passed on as a unit.
            QCOMPARE(q16(item.CountUnit), QString());
        }
    }

    // Without a fixed clock the windows follow the database server's own time.
    void serverClock()
    {
        // A separate object is used because m_lookup already has its clock fixed. Item 120 has a
        // special for today only and must cost 4, while the special of item 121 starts tomorrow
        // and leaves the price at 6. The other windows are open, so only the date decides.
        UserPluLookup lookup(m_route, [this](const QString &l) { m_log << l; });
        testdb::exec(m_db,
                     QStringLiteral("insert into t_bd_item_info values "
                                    "('120', 'today', 5.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0), "
                                    "('121', 'tomorrow', 6.00, 1, 'kg', 1, 0, 0, 0, 0, 0, 0)"));
        testdb::exec(m_db,
                     QStringLiteral("insert into t_rm_spec_price values "
                                    "('120', '01', 'F1', 4.00, '1', current_date, current_date, "
                                    "null, null, '1111111'), "
                                    "('121', '01', 'F1', 4.00, '1', current_date + 1, null, null, "
                                    "null, '1111111')"));
        PluItem item;
        QCOMPARE(lookup.LookupUserPlu(120, 2, item, settingsOf(1)), 1);
        QCOMPARE(q16(item.UnitPrice1), QStringLiteral("4"));
        item = PluItem();
        QCOMPARE(lookup.LookupUserPlu(121, 2, item, settingsOf(1)), 1);
        QCOMPARE(q16(item.UnitPrice1), QStringLiteral("6"));
    }

    // Tables that are not there: the look-up fails and logs the error, then for 思迅 the product,
    // branch-price and special-price statements (type 1 has no branch prices: an empty line), for
    // 方象 the one statement.
    void missingTables_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("tables"); // the table each statement line reads
        // One entry stands for one logged statement, in the order of the lines; an empty entry
        // stands for an empty line.
        QTest::newRow("1") << 1 << QStringList{ "from t_bd_item_info", "", "from t_rm_spec_price" };
        QTest::newRow("2") << 2
                           << QStringList{ "from t_bd_item_info", "from t_pc_branch_price",
                                           "from t_rm_plan_flow" };
        QTest::newRow("3") << 3 << QStringList{ "from product" };
    }
    void missingTables()
    {
        QFETCH(int, type);
        QFETCH(QStringList, tables);
        const QString name = m_odbc ? QStringLiteral("tst_poslookup_empty_odbc")
                                    : QStringLiteral("tst_poslookup_empty");
        QSqlDatabase empty = testdb::createDatabase(name);
        QSqlDatabase route = lookupConnection(name);
        {
            // The inner block ends the look-up object's life before its connection is closed
            // below.
            UserPluLookup lookup(route, [this](const QString &l) { m_log << l; });
            PluItem item;
            // -1 tells a failed look-up from 0, which means that the product is not there.
            QCOMPARE(lookup.LookupUserPlu(101, 2, item, settingsOf(type)), -1);
            // The count is exact: one line for the error plus one for each statement, so an extra
            // or missing line fails too.
            QCOMPARE(m_log.size(), 1 + tables.size());
            QVERIFY(m_log.first().startsWith(QStringLiteral("Get Plu failed,e=")));
            for (qsizetype i = 0; i < tables.size(); ++i) {
                const QString &line = m_log.at(i + 1);
                if (tables[i].isEmpty())
                    QCOMPARE(line, QString());
                else
                    QVERIFY2(line.startsWith(QStringLiteral("select ")) && line.contains(tables[i]),
                             qPrintable(line));
            }
            // The tables arrive: the next request prepares again and is served.
            testdb::exec(empty,
                         QStringLiteral("create table product (ProdCode varchar(13), "
                                        "ProdName text, Price numeric, ValidDays integer, "
                                        "BarCode text)"));
            // The discount table stays empty but has to exist, since the one statement needs it.
            // The product table above has no UnitCode column, so the look-up cannot depend on that
            // one.
            testdb::exec(empty,
                         QStringLiteral("create table FTDSCB (FormNo text, ProdCode text, "
                                        "DscPrice numeric, BeginDate date, EndDate date, "
                                        "BeginTime time, EndTime time)"));
            testdb::exec(empty,
                         QStringLiteral("insert into product values ('101', 'x', 2, 0, '')"));
            // The object whose statement failed before must now serve the request, without being
            // made again. Only type 3 is tried, as the tables created here are not those of the
            // other two types.
            if (type == 3)
                QCOMPARE(lookup.LookupUserPlu(101, 2, item, settingsOf(type)), 1);
        }
        // Each data row creates the database under the same name again, so neither connection is
        // left open.
        route.close();
        empty.close();
    }
};

int main(int argc, char **argv)
{
    // Qt needs an application object to load its SQL driver plugins.
    QCoreApplication app(argc, argv);
    tst_PosLookup straight(false);
    tst_PosLookup odbc(true);
    // The straight pass ends before the ODBC pass starts. The exit code is the sum of both failure
    // counts, so a failure on either road makes the program fail.
    const int failedStraight = QTest::qExec(&straight, argc, argv);
    return failedStraight + QTest::qExec(&odbc, argc, argv);
}
#include "tst_poslookup.moc"
