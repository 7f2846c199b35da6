// Pushrun's runs end to end against real parts: sources from a local file through an import
// solution, from the loopback FTP server and from a PostgreSQL view; sends to simulated scales
// on 127.0.0.1..3 and a scale 4 that does not answer; the work files, read just before the run
// removes them, against golden files.
#include "autodownload/run/PushrunRun.h"
#include "autodownload/run/ViewConversion.h"
#include "core/base/ProfileIni.h"
#include "core/tests/GbkTestSupport.h"
#include "core/text/Gbk.h"
#include "imports/solution/SolutionStore.h"
#include "tests/support/FtpServerInfo.h"
#include "tests/support/TestDb.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <sys/stat.h>

using namespace autodownload::run;
using namespace testbytes;
using transfer::sim::SimScale;

namespace {

QByteArray golden(const char *name)
{
    const QString p = QStringLiteral(SUITE_SOURCE_DIR "/autodownload/tests/data/") + name;
    return readFile(p);
}

} // namespace

class tst_Pushrun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_app; // the program folder, with '/'
    std::vector<std::unique_ptr<SimScale>> m_scales; // scale n on 127.0.0.n
    int m_deadPort = 0;
    PushrunSettings m_settings;
    QStringList m_log;
    QMap<QString, QByteArray> m_workFiles; // name -> bytes of each work file the run removed
    std::unique_ptr<PushrunRun> m_run;
    QString m_ftpHost, m_ftpRoot;
    int m_ftpPort = 0;

    SimScale &scale(int n) { return *m_scales[std::size_t(n - 1)]; }

    QList<int> pluNumbers(int n) const
    {
        QList<int> list;
        for (const auto &r : m_scales[std::size_t(n - 1)]->records(1207))
            list << qFromLittleEndian<qint32>(r.data());
        return list;
    }

    void writeAddresses(const QString &list)
    {
        QFile::remove(m_app + "ScaleAddress.ini");
        ProfileIni ini(m_app + "ScaleAddress.ini");
        for (int n = 1; n <= 4; ++n) {
            const QString sec = QString::number(n);
            ini.writeString(sec, "Name", "TK00-5211");
            ini.writeString(sec, "IP", QString("127.0.0.%1").arg(n));
            ini.writeInteger(sec, "Port", n <= 3 ? scale(n).port() : m_deadPort);
            ini.writeInteger(sec, "Result", 7);
        }
        ini.writeString("Scale", "ScaleNoList", list);
        QVERIFY(ini.save());
    }

    int resultOf(int n) const
    {
        return ProfileIni(m_app + "ScaleAddress.ini")
                .readInteger(QString::number(n), "Result", -99);
    }

    // The work files the last run wrote (and removed).
    QStringList workFiles() const { return m_workFiles.keys(); }

    // Work files left in tmp/.
    QStringList workFilesLeft() const
    {
        return QDir(m_app + "tmp").entryList({ "kv_*" }, QDir::Files, QDir::Name);
    }

    // Scales 1..3 hold the PLUs; the failed send names each scale's result, scale 4 with
    // "连接失败".
    void checkDelivered(const QList<int> &plus)
    {
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(pluNumbers(n), plus);
            QVERIFY2(m_log.contains(QString("%1号秤:传输成功").arg(n)),
                     qPrintable(m_log.join('\n')));
        }
        QVERIFY(m_log.contains("4号秤:连接失败"));
        QVERIFY(m_log.contains("商品数据下发失败【Err:4】！"));
    }

    void readFtpInfo()
    {
        testftp::FtpServerInfo ftp;
        QVERIFY2(testftp::readFtpServerInfo(ftp), "no test FTP server");
        m_ftpHost = ftp.host;
        m_ftpPort = ftp.port;
        m_ftpRoot = ftp.root;
        QVERIFY(m_ftpPort > 0);
    }

    // The database route, through a data-link file to the test server's database.
    // The view's database named by TransDBConn.udl: straight on PostgreSQL, or through the ODBC
    // route a point-of-sale database takes.
    void useView(const QString &database, bool odbc = false)
    {
        const testdb::ServerInfo info = testdb::serverInfo();
        writeFile(m_app + "TransDBConn.udl",
                  odbc ? testdb::odbcDataLink(database).toUtf8()
                       : QString("[oledb]\r\n; Everything after this line is an OLE DB "
                                 "initstring\r\nProvider=PostgreSQL OLE DB Provider;Data "
                                 "Source=%1,%2;Initial Catalog=%3;User ID=%4\r\n")
                                  .arg(info.host)
                                  .arg(info.port)
                                  .arg(database, info.user)
                                  .toUtf8());
        m_settings.UserDataType = 2;
    }

    // A delimited local file through an import solution: a PLU text and extra texts.
    void useSolution()
    {
        imports::solution::ImportSolutionFile s;
        s.setKind(imports::solution::ImportSolutionFile::KindDelimited);
        s.setFileFormat(0);
        s.setStartRow(2);
        s.setSeparator(",");
        for (int f = 0; f < imports::solution::FieldCount; ++f)
            s.setColumn(imports::solution::Field(f), -1);
        s.setColumn(imports::solution::plunr, 0);
        s.setColumn(imports::solution::name1, 1);
        s.setColumn(imports::solution::unitprice1, 2);
        s.setColumn(imports::solution::extracttextnr, 0);
        s.setColumn(imports::solution::et1, 3);
        QVERIFY(imports::solution::writeSolutionFile(m_app, "门店CSV", s));
        QVERIFY(imports::solution::saveSolutionList(m_app, { "其他", "门店CSV" }));
        writeFile(m_app + "plu.csv",
                  gbk("编号,名称,单价,配料\r\n1001,苹果,12.34,红富士\r\n7,香蕉,3.5,\r\n"
                      "30,白菜,0.99,产地山东\r\n"));

        m_settings.UserDataType = 1;
        m_settings.UsrDataSolution = 1;
        m_settings.UsrDataSolutionName = "门店CSV";
        m_settings.FileSource = 0;
        m_settings.UsrDataFileName1 = m_app + "plu.csv";
    }

    void useFtp(const QString &remoteName, int port)
    {
        m_settings.FileSource = 1;
        m_settings.FtpServerIp = m_ftpHost;
        m_settings.FtpPort = port;
        m_settings.FtpUserName = "kvscale";
        m_settings.FtpPwd = "wzplrak";
        m_settings.FtpRemotePath = "runtime";
        m_settings.FtpFileName = remoteName;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_app = m_dir.path() + '/';
        for (int n = 1; n <= 3; ++n) {
            auto s = std::make_unique<SimScale>();
            QVERIFY2(s->start(QString("127.0.0.%1").arg(n).toStdString(), 0), "cannot listen");
            m_scales.push_back(std::move(s));
        }
        SimScale probe;
        QVERIFY(probe.start("127.0.0.4", 0));
        m_deadPort = probe.port();
        probe.stop();

        transfer::link::TransferSettings ts;
        ts.addressFolder = m_app;
        ts.connectTimeoutMs = 500;
        ts.answerTimeoutMs = 2000;
        ts.retries = 0;
        transfer::link::SetTransferSettings(ts);
        readFtpInfo();
    }

    void cleanup()
    {
        // Whatever the outcome, a run leaves no work file behind.
        QCOMPARE(workFilesLeft(), QStringList());
    }

    void init()
    {
        m_settings = PushrunSettings();
        m_log.clear();
        m_run = std::make_unique<PushrunRun>(m_app, m_settings,
                                             [this](const QString &t) { m_log << t; });
        m_run->clock = [] { return QDateTime(QDate(2021, 9, 8), QTime(6, 0), Qt::LocalTime); };
        m_workFiles.clear();
        m_run->workFileDone = [this](const QString &path) {
            m_workFiles.insert(QFileInfo(path).fileName(), readFile(path));
        };
        // The test FTP server may be slow to log in while other tests load the machine.
        m_run->ftpConnectTimeoutMs = 5000;
        for (auto &s : m_scales)
            s->clearTables();
        QDir(m_app + "tmp").removeRecursively();
        writeAddresses("1,2,3,4");
    }

    // A delimited local file through an import solution: PLU text and extra texts reach the
    // three scales; the unanswering scale is named in the log.
    void localFileThroughSolution()
    {
        useSolution();
        m_run->run(true);

        QCOMPARE(m_log.first(), QString("-----------开始转换并执行自动下发-----------"));
        QVERIFY(m_log.contains("------------开始下发附加信息...-------------"));
        QVERIFY(m_log.contains("附加信息下发失败【Err:4】！"));
        checkDelivered({ 7, 30, 1001 });
        // The results of the last send stay in ScaleAddress.ini.
        QCOMPARE(resultOf(1), 0);
        QCOMPARE(resultOf(3), 0);
        QCOMPARE(resultOf(4), 4);
        QCOMPARE(scale(2).records(1209).size(), std::size_t(2));
        QCOMPARE(workFiles(),
                 (QStringList{ "kv_20210908060000000.Et", "kv_20210908060000000.txt" }));
        QCOMPARE(m_workFiles["kv_20210908060000000.txt"], golden("solution.txt"));
        QCOMPARE(m_workFiles["kv_20210908060000000.Et"], golden("solution.Et"));
    }

    // A standard PLU text fetched from the loopback FTP server, sent as it is.
    void ftpStandardText()
    {
        writeFile(m_ftpRoot + "/runtime/plu_today.txt", golden("solution.txt"));
        m_settings.UserDataType = 0;
        m_settings.UsrDataFmt = 0;
        useFtp("plu_today.txt", m_ftpPort);
        writeAddresses("1,2,3");
        m_run->run(false);
        QCOMPARE(m_log.first(), QString("---------定时启动转换并执行自动下发---------"));
        QVERIFY2(m_log.contains("从FTP服务器获取文件成功"), qPrintable(m_log.join('\n')));
        QVERIFY(m_log.contains("商品数据下发成功！"));
        QVERIFY(!m_log.contains("------------开始下发附加信息...-------------"));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(pluNumbers(n), (QList<int>{ 7, 30, 1001 }));
        // The fetched file stays in tmp/; the copy that was sent is gone.
        QCOMPARE(readFile(m_app + "tmp/plu_today.txt"), golden("solution.txt"));
        QCOMPARE(m_workFiles["kv_20210908060000000.txt"], golden("solution.txt"));
    }

    // Bad input: the log names what is wrong, nothing is converted or sent.
    void badInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("FTP port 19") << "port19"
                                     << "FTP参数异常，请在检查后重试！";
        QTest::newRow("remote name leaves tmp") << "dotdot"
                                                << "FTP参数异常，请在检查后重试！";
        QTest::newRow("missing remote file") << "missing"
                                             << "FTP读取文件失败！";
        QTest::newRow("missing local file") << "nolocal"
                                            << "指定的本地文件不存在！";
        QTest::newRow("solution cannot load") << "nosolution"
                                              << "自定义导入方案加载失败！";
        QTest::newRow("no data-link file") << "noudl"
                                           << "数据库连接配置文件【TransDBConn.udl】不存在！";
        QTest::newRow("empty scale list") << "nolist"
                                          << "秤列表读取失败！";
    }
    void badInput()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        m_settings.UserDataType = 0;
        m_settings.UsrDataFmt = 0;
        m_settings.FileSource = 0;
        m_settings.UsrDataFileName1 = m_app + "plain.txt";
        writeFile(m_settings.UsrDataFileName1, golden("solution.txt"));
        if (kind == "port19") {
            useFtp("plu_today.txt", 19);
        } else if (kind == "dotdot") {
            useFtp("../x", m_ftpPort);
        } else if (kind == "missing") {
            useFtp("no_such_file.txt", m_ftpPort);
        } else if (kind == "nolocal") {
            m_settings.UsrDataFileName1 = m_app + "gone.txt";
        } else if (kind == "nosolution") {
            m_settings.UserDataType = 1;
            m_settings.UsrDataSolution = 0;
            m_settings.UsrDataSolutionName = "没有这个方案";
        } else if (kind == "noudl") {
            m_settings.UserDataType = -1; // never set up: the database route
        } else if (kind == "nolist") {
            writeAddresses("");
        }
        m_run->run(true);
        QVERIFY2(m_log.contains(message), qPrintable(m_log.join('\n')));
        if (kind != "nolist")
            QCOMPARE(m_log.last(), QString("数据导入转换失败,本次不下发..."));
        QVERIFY(!m_log.contains("------------开始下发商品数据...-------------"));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(pluNumbers(n).isEmpty());
        QVERIFY(!QFile::exists(m_app + "tmp/x"));
    }

    // Each listed scale's Result is written once, when the run's sends are over: 0 when every
    // send reached it, else the first failure (a later send that succeeds does not hide it);
    // scales not listed keep theirs. A run whose results are in the file already leaves the
    // file as it is.
    void storedResults_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("results"); // of scales 1..4, each 7 before the run
        QTest::newRow("PLU text only") << "1,3"
                                       << "plain" << QList<int>{ 0, 7, 0, 7 };
        QTest::newRow("PLU refused, extra texts taken") << "1,2,3,4"
                                                        << "refused" << QList<int>{ 0, 5, 0, 4 };
        QTest::newRow("unusable line") << "1,2"
                                       << "badline" << QList<int>{ 3, 3, 7, 7 };
        QTest::newRow("nothing converted") << "1,2,3"
                                           << "nofile" << QList<int>{ 7, 7, 7, 7 };
    }
    void storedResults()
    {
        QFETCH(QString, list);
        QFETCH(QString, source);
        QFETCH(QList<int>, results);
        writeAddresses(list);
        m_settings.UserDataType = 0;
        m_settings.UsrDataFmt = 0;
        m_settings.FileSource = 0;
        m_settings.UsrDataFileName1 = m_app + "plain.txt";
        QByteArray text = golden("solution.txt");
        if (source == "badline")
            text += "0,,0,0,zero,1\r\n";
        writeFile(m_settings.UsrDataFileName1, text);
        if (source == "nofile")
            m_settings.UsrDataFileName1 = m_app + "gone.txt";
        if (source == "refused")
            useSolution();
        const auto run = [&] {
            if (source == "refused") // scale 2 refuses its first frame only
                scale(2).setFault(transfer::sim::Fault::Status1, 0, 1);
            m_run->run(true);
            scale(2).setFault(transfer::sim::Fault::None);
        };
        const QString path = m_app + "ScaleAddress.ini";
        const auto inode = [&path] {
            struct stat st
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        run();
        const QString log = m_log.join('\n');
        for (int n = 1; n <= 4; ++n)
            QVERIFY2(resultOf(n) == results[n - 1],
                     qPrintable(QString("scale %1: %2\n%3").arg(n).arg(resultOf(n)).arg(log)));
        const QList<int> untouched{ 7, 7, 7, 7 };
        QCOMPARE(inode() != before, results != untouched);
        QCOMPARE(QDir(m_app).entryList({ "*.tmp*" }, QDir::Files | QDir::Hidden), QStringList());
        if (source == "refused") {
            // The failed send's log names that send's own results.
            QVERIFY2(m_log.contains("2号秤:传输失败"), qPrintable(log));
            QVERIFY(m_log.contains("附加信息下发失败【Err:4】！"));
        }

        // The same outcome again: nothing to write.
        const auto after = inode();
        m_log.clear();
        run();
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(resultOf(n), results[n - 1]);
        QCOMPARE(inode(), after);
    }

    // The view: NULLs, blanks, commas and line breaks, through a data-link file to PostgreSQL,
    // straight or over ODBC (Qt's ODBC driver, the road of a shop's SQL Server with FreeTDS).
    void databaseView_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::newRow("PostgreSQL") << false;
        QTest::newRow("ODBC") << true;
    }
    void databaseView()
    {
        QFETCH(bool, odbc);
        QSqlDatabase db = testdb::createEmptyDatabase("pushrun_view");
        QVERIFY(db.isOpen());
        testdb::exec(db,
                     "create table shop_items (no integer, item text, name text, p1 numeric, "
                     "p2 text, ptype integer, sellby integer, best integer, sp_start "
                     "timestamp, sp_end timestamp, sp text, unit text, byweight integer)");
        testdb::exec(db,
                     "insert into shop_items values "
                     "(2, ' 6901 ', '  苹果,红富士  ', 12.34, '0', 0, 3, 10, "
                     "'2021-09-01 08:00:00', '2021-09-30 20:00:00', '9.9', '个', 1), "
                     "(1, null, E'第一行\\r\\n第二行', null, null, null, null, null, null, "
                     "null, null, null, null), "
                     "(3, '%1', '50%2', 1, '1', 1, 0, 0, null, null, '', '', 0)");
        testdb::exec(db,
                     "create view View_KorvaneGetPlu as select no as PluNo, item as "
                     "ArticleItem, name as PluName, p1 as UnitPrice1, p2 as UnitPrice2, "
                     "ptype as PluType, sellby as SellByDays, best as BestBeforeDays, "
                     "sp_start as SpecialPriceStartDateTime, sp_end as "
                     "SpecialPriceEndDateTime, sp as SpecialPrice, unit as UnitByCount, "
                     "byweight as PriceUnitByWeight from shop_items");
        useView("pushrun_view", odbc);
        m_run->run(true);
        checkDelivered({ 1, 2, 3 });
        QCOMPARE(workFiles(), QStringList{ "kv_20210908060000000.txt" });
        QCOMPARE(m_workFiles["kv_20210908060000000.txt"], golden("view.txt"));
        QCOMPARE(TestDbView(m_app, nullptr), ViewTest::Ok);

        // An empty view leaves no output file and sends nothing.
        for (auto &s : m_scales)
            s->clearTables();
        m_log.clear();
        m_workFiles.clear();
        testdb::exec(db, "delete from shop_items");
        m_run->run(true);
        QVERIFY(m_log.contains("没有需要下发的数据！"));
        QCOMPARE(workFiles().size(), 0);
        QVERIFY(pluNumbers(1).isEmpty());

        // A column missing from the view: logged, the run ends, nothing is sent.
        m_log.clear();
        testdb::exec(db, "drop view View_KorvaneGetPlu");
        testdb::exec(db, "create view View_KorvaneGetPlu as select no as PluNo from shop_items");
        m_run->run(true);
        QVERIFY2(m_log.size() == 3 && m_log[1].startsWith("数据库连接异常！\r\n"),
                 qPrintable(m_log.join('\n')));
        QVERIFY(m_log[1].contains("articleitem", Qt::CaseInsensitive));
        QCOMPARE(m_log.last(), QString("数据导入转换失败,本次不下发..."));
        QVERIFY(pluNumbers(1).isEmpty());
        QString error;
        QCOMPARE(TestDbView(m_app, &error), ViewTest::Failed);
        QVERIFY(!error.isEmpty());

        QFile::remove(m_app + "TransDBConn.udl");
    }

    // Rows of the view that cannot become a PLU record (no PLU number, PLU 0, a price the
    // scale cannot hold) are left out, each named with its reason; the others are sent. A view
    // of bad rows only sends nothing and says so.
    void viewBadRows()
    {
        QSqlDatabase db = testdb::createEmptyDatabase("pushrun_badrows");
        QVERIFY(db.isOpen());
        testdb::exec(db, "create table shop_items (no integer, name text, price text)");
        testdb::exec(db,
                     "insert into shop_items values (null, 'none', '1'), (0, 'zero', '1'),"
                     " (5, 'good', '2.5'), (6, 'dear', '123456789')");
        testdb::exec(db,
                     "create view View_KorvaneGetPlu as select no as PluNo, '' as ArticleItem,"
                     " name as PluName, price as UnitPrice1, '0' as UnitPrice2, 0 as PluType,"
                     " 0 as SellByDays, 0 as BestBeforeDays, null::timestamp as"
                     " SpecialPriceStartDateTime, null::timestamp as SpecialPriceEndDateTime,"
                     " '0' as SpecialPrice, '' as UnitByCount, 0 as PriceUnitByWeight"
                     " from shop_items");
        useView("pushrun_badrows");
        writeAddresses("1,2,3");
        m_run->run(true);
        const QString log = m_log.join('\n');
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(pluNumbers(n), QList<int>{ 5 });
        QVERIFY2(m_log.contains("商品数据下发成功！"), qPrintable(log));
        // Sorted by PLU number, NULL last.
        QVERIFY2(m_log.contains("数据库视图第1行（商品编号 0）未下发：field 1 (PluNr): \"0\" is "
                                "not a PLU number (1 to 99999999)"),
                 qPrintable(log));
        QVERIFY2(m_log.contains("数据库视图第3行（商品编号 6）未下发：UnitPrice1 的价格 "
                                "123456789 超出秤的价格范围（2 位小数）"),
                 qPrintable(log));
        QVERIFY2(m_log.contains("数据库视图第4行（商品编号 0）未下发：field 1 (PluNr): \"0\" is "
                                "not a PLU number (1 to 99999999)"),
                 qPrintable(log));
        QVERIFY(m_log.contains("数据库视图共4行，3行未下发"));

        // Bad rows only: nothing is sent, and the log says why.
        for (auto &sc : m_scales)
            sc->clearTables();
        m_log.clear();
        m_workFiles.clear();
        testdb::exec(db, "delete from shop_items where no = 5");
        m_run->run(true);
        QVERIFY2(m_log.contains("数据库视图中没有可下发的商品数据！"),
                 qPrintable(m_log.join('\n')));
        QCOMPARE(m_log.last(), QString("数据导入转换失败,本次不下发..."));
        QVERIFY(!m_log.contains("------------开始下发商品数据...-------------"));
        QCOMPARE(workFiles().size(), 0);
        QVERIFY(pluNumbers(1).isEmpty());
        QFile::remove(m_app + "TransDBConn.udl");
    }

    // The database session ends part-way through the view (the server terminates it while the
    // rows are coming): the run fails, nothing is sent, the log says why.
    void viewSessionEnds()
    {
        QSqlDatabase db = testdb::createEmptyDatabase("pushrun_cut");
        QVERIFY(db.isOpen());
        testdb::exec(db, "create table shop_items (no integer primary key, name text)");
        testdb::exec(db,
                     "insert into shop_items select g, 'n' || g from generate_series(1, 20000) g");
        testdb::exec(db, "analyze shop_items");
        // Row 15000 ends its own session: the rows before it are already on their way.
        testdb::exec(db,
                     "create view View_KorvaneGetPlu as select no as PluNo, '' as ArticleItem,"
                     " case when no = 15000 and pg_terminate_backend(pg_backend_pid())"
                     " then 'x' else name end as PluName, '1' as UnitPrice1, '0' as UnitPrice2,"
                     " 0 as PluType, 0 as SellByDays, 0 as BestBeforeDays, null::timestamp as"
                     " SpecialPriceStartDateTime, null::timestamp as SpecialPriceEndDateTime,"
                     " '0' as SpecialPrice, '' as UnitByCount, 0 as PriceUnitByWeight"
                     " from shop_items order by no");
        // The rows must stream in key order (no sort first), else the session would end before
        // the first row: the database's sessions read the view through the key's index.
        testdb::exec(db, "alter database pushrun_cut set enable_sort = off");
        testdb::exec(db, "set enable_sort = off");
        QSqlQuery plan(db);
        QVERIFY(plan.exec("explain " + viewQuery()));
        QString plans;
        while (plan.next())
            plans += plan.value(0).toString() + '\n';
        QVERIFY2(!plans.contains("Sort"), qPrintable(plans));

        useView("pushrun_cut");
        writeAddresses("1,2,3");
        m_run->run(true);
        const QString log = m_log.join('\n');
        // Thousands of rows had come when the session ended.
        const QRegularExpressionMatch cut =
                QRegularExpression("数据库视图读取中断（已读(\\d+)行），本次不下发：").match(log);
        QVERIFY2(cut.hasMatch() && cut.captured(1).toInt() > 1000, qPrintable(log));
        QCOMPARE(m_log.last(), QString("数据导入转换失败,本次不下发..."));
        QVERIFY(!m_log.contains("------------开始下发商品数据...-------------"));
        QVERIFY(!log.contains("成功"));
        QCOMPARE(workFiles().size(), 0);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(pluNumbers(n).isEmpty());
        QFile::remove(m_app + "TransDBConn.udl");
    }

    // A standard PLU text with a line the scales cannot take: the send fails, and the run's log
    // names the line and its fault.
    void badSourceLineNamed()
    {
        m_settings.UserDataType = 0;
        m_settings.UsrDataFmt = 0;
        m_settings.FileSource = 0;
        m_settings.UsrDataFileName1 = m_app + "plain.txt";
        QByteArray text = golden("solution.txt");
        text += "0,,0,0,zero,1\r\n";
        writeFile(m_settings.UsrDataFileName1, text);
        writeAddresses("1,2,3");
        m_run->run(true);
        const QString log = m_log.join('\n');
        QVERIFY2(m_log.contains("商品数据下发失败【Err:3】！"), qPrintable(log));
        QVERIFY2(m_log.contains(QString("数据文件无法下发：line %1: field 1 (PluNr): \"0\" is not "
                                        "a PLU number (1 to 99999999)")
                                        .arg(golden("solution.txt").count('\n') + 1)),
                 qPrintable(log));
        QVERIFY(pluNumbers(1).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Pushrun)
#include "tst_pushrun.moc"
