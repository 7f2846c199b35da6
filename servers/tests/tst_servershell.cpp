// The tray-server shell and Fetchpost's settings: log memo limits, autostart entry, hide on
// close and exit asking first, settings files, data-link files and the settings dialog.
#include "core/base/ShowMsg.h"
#include "core/text/Gbk.h"
#include "servers/fetchpost/Unit_frmuserdb.h"
#include "servers/lookup/LookupSettings.h"
#include "servers/shell/Autostart.h"
#include "servers/shell/LogFeed.h"
#include "servers/shell/ServerDb.h"
#include "servers/shell/TrayProgram.h"
#include "servers/shell/TrayServerWindow.h"

#include "tests/support/TestDb.h"

#include <QComboBox>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using namespace servers::lookup;
using namespace servers::shell;

// Drives the shell's classes inside one process and judges them by what they leave behind: text in
// a widget, window state, settings files in a temporary folder and texts of message boxes. Message
// boxes go to a sink that records the text and returns a prepared answer, so no test waits for a
// click. The recorded texts are cleared before each run of a test, but the answer and the folder
// carry over, so a test that depends on either sets the answer or rewrites the file first. The
// coding and dialog tests also need the test database server.
class tst_ServerShell : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Texts of the boxes shown since the last init(), oldest first. Tests that compare the whole
    // list therefore also prove that no other box appeared.
    QStringList m_messages;
    // Button the sink reports as pressed. It is not reset between tests: windowHidesAndExitAsks
    // leaves it at IDYES.
    int m_answer = msg::IDNO;

private slots:
    void initTestCase()
    {
        // Must come before any test looks up the user's configuration folder, so that the XDG
        // lookup lands in the temporary folder and not in the real account.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        // The lambda reads m_answer at the moment a box is shown, so a test can change the answer
        // between two clicks without setting the sink again.
        msg::setSink([this](const QString &text, const QString &, int) {
            m_messages << text;
            return m_answer;
        });
    }
    void init() { m_messages.clear(); }

    void logMemoLimit_data()
    {
        // The style travels as an int, which the data table stores without registering a type;
        // each test casts it back to LogStyle.
        QTest::addColumn<int>("style");
        QTest::newRow("newest on top") << int(LogStyle::NewestOnTop);
        QTest::newRow("appended") << int(LogStyle::Appended);
    }
    void logMemoLimit()
    {
        QFETCH(int, style);
        QPlainTextEdit edit;
        LogMemo memo(&edit, LogStyle(style));
        // 301 lines is the most the memo holds: all of them are still there after this loop, and
        // the next line triggers the emptying checked below.
        for (int i = 1; i <= 301; ++i)
            memo.addLine(QString::number(i));
        QCOMPARE(edit.blockCount(), 301);
        const bool top = LogStyle(style) == LogStyle::NewestOnTop;
        QCOMPARE(edit.document()->firstBlock().text(),
                 top ? QStringLiteral("301") : QStringLiteral("1"));
        // The 302nd line does not push out the oldest one. The memo is emptied first and then
        // holds this line alone, in both styles.
        memo.addLine(QStringLiteral("302"));
        QCOMPARE(edit.toPlainText(), QStringLiteral("302"));
    }

    // A batch goes into the memo as the same lines one by one would, across the emptying.
    void logMemoBatches_data() { logMemoLimit_data(); }
    void logMemoBatches()
    {
        QFETCH(int, style);
        QPlainTextEdit single;
        QPlainTextEdit batched;
        LogMemo one(&single, LogStyle(style));
        LogMemo many(&batched, LogStyle(style));
        QStringList lines;
        for (int i = 1; i <= 700; ++i)
            lines << QString::number(i);
        for (const QString &l : lines.mid(0, 250))
            one.addLine(l);
        many.addLines(lines.mid(0, 250));
        QCOMPARE(batched.toPlainText(), single.toPlainText());
        for (const QString &l : lines.mid(250))
            one.addLine(l);
        many.addLines(lines.mid(250));
        QCOMPARE(batched.toPlainText(), single.toPlainText());
        // Equal text is not enough: if the batch path kept a different count, the next emptying
        // would come at a different line.
        QCOMPARE(many.lineCount(), one.lineCount());
    }

    // Repeats of one text are counted, not queued; what waits stays bounded.
    void logFeed_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("taken");
        // 12346 equal texts give one line with the text and a count of the other 12345, its digits
        // grouped in threes.
        const QStringList flood = QStringList(12346, "Crc error, skip!");
        // A different text ends the run, so the count has to come out before "PluNo=1" to keep the
        // order of events.
        QTest::newRow("repeats counted")
                << int(LogStyle::NewestOnTop) << (QStringList(flood) << "PluNo=1")
                << QStringList{ "Crc error, skip!", "… 12 345 more", "PluNo=1" };
        // Here nothing ends the run. take() has to report the open count itself, or a flood that
        // goes on would never show its size.
        QTest::newRow("repeats still running")
                << int(LogStyle::Appended) << (QStringList{ "a" } << flood)
                << QStringList{ "a", "Crc error, skip!", "… 12 345 more" };
        // Only neighbours count as repeats. In a, b, a, b no text follows itself, so nothing is
        // merged.
        QTest::newRow("different texts all kept")
                << int(LogStyle::Appended) << QStringList{ "a", "b", "a", "b" }
                << QStringList{ "a", "b", "a", "b" };
        QStringList many;
        for (int i = 1; i <= 1000; ++i)
            many << QString::number(i);
        QStringList last;
        // Both ends are included, so LogMemoLimit + 1 texts are expected, ending with 1000. The
        // feed drops the oldest waiting lines and keeps the newest.
        for (int i = 1000 - LogMemoLimit; i <= 1000; ++i)
            last << QString::number(i);
        QTest::newRow("at most the memo's lines wait")
                << int(LogStyle::NewestOnTop) << many << last;
    }
    void logFeed()
    {
        QFETCH(int, style);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, taken);
        const QDateTime t(QDate(2021, 8, 6), QTime(9, 5, 7, 42));
        LogFeed feed((LogStyle(style)));
        for (const QString &x : texts)
            feed.push(StampLogLine(LogStyle(style), t, x));
        QStringList out;
        // Cuts off the stamp to compare bare texts: "08-06 09:05:07:042" and a tab make 19
        // characters, "08-06 09:05:07" and three spaces make 17. The count lines are cut the same
        // way, so they must carry a stamp of the same width.
        for (const QString &l : feed.take(t))
            out << l.mid(LogStyle(style) == LogStyle::NewestOnTop ? 19 : 17);
        QCOMPARE(out, taken);
        // A second take() with no push in between must give nothing, or the same count would be
        // shown twice.
        QVERIFY(feed.take(t).isEmpty());
        // A run that goes on after a take is counted afresh.
        feed.push(StampLogLine(LogStyle(style), t, texts.constLast()));
        // The feed remembers the last text beyond take(): pushing it again yields a count line and
        // not the text once more. The count restarts, so it reads 1 even after a run of 12346.
        const QStringList again = feed.take(t);
        QCOMPARE(again.size(), 1);
        QVERIFY2(again.first().endsWith(QStringLiteral("… 1 more")), qPrintable(again.first()));
    }

    void logStamps()
    {
        // Single-digit month, day, hour, minute and second and a two-digit millisecond show the
        // zero padding: 42 ms must read 042. The appended style leaves the milliseconds out.
        const QDateTime t(QDate(2021, 8, 6), QTime(9, 5, 7, 42));
        QCOMPARE(StampLogLine(LogStyle::NewestOnTop, t, QStringLiteral("x")),
                 QStringLiteral("08-06 09:05:07:042\tx"));
        QCOMPARE(StampLogLine(LogStyle::Appended, t, QStringLiteral("x")),
                 QStringLiteral("08-06 09:05:07   x"));
    }

    void autostartEntry()
    {
        Autostart a(QStringLiteral("KorvaneScaleFetchpost"));
        const QString program = QStringLiteral("/opt/my korvane/Fetchpost");
        QVERIFY(!a.isRegistered(program));
        // An entry under the same name that starts another program does not count as registered:
        // the stored path is compared, not just the presence of the entry.
        QVERIFY(a.setRegistered(QStringLiteral("/other/Fetchpost"), true));
        QVERIFY(!a.isRegistered(program));
        QVERIFY(a.setRegistered(program, true));
        // The comparison ignores case, while registeredProgram() returns the path as it was
        // stored, with its blank intact.
        QVERIFY(a.isRegistered(QStringLiteral("/OPT/MY KORVANE/FETCHPOST")));
        QCOMPARE(a.registeredProgram(), program);
        // Switching autostart off deletes the entry file; an emptied or disabled entry would fail
        // the check below.
        QVERIFY(a.setRegistered(program, false));
        QVERIFY(!QFile::exists(a.entryPath()));
    }

    void windowHidesAndExitAsks()
    {
        TrayServerWindow w({ QStringLiteral("Korvane条码秤在线取数据服务器"), QStringLiteral("b"),
                             QStringLiteral("t"), QStringLiteral("KorvaneScaleFetchpost"),
                             QStringLiteral("设置"), QSize(693, 417) },
                           LogStyle::NewestOnTop);
        int starts = 0;
        int stops = 0;
        w.onStart = [&] { ++starts; };
        w.onStop = [&] { ++stops; };
        // Turns off the delayed hiding, so that every change of window state below comes from a
        // call in this test.
        w.setAutoHide(false);
        w.setPort(6001);
        w.show();
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("Korvane条码秤在线取数据服务器[Port=6001] build 20210806"));
        QCOMPARE(starts, 1);
        // show() has already started the server, as the count of 1 proves. A click on start while
        // it runs must not call onStart again.
        w.btnStartClick();
        QCOMPARE(starts, 1);
        // Offscreen has no tray: the close box minimises, the window stays in reach.
        w.close();
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
        w.bringToFront();
        QVERIFY(!w.isMinimized());
        m_answer = msg::IDNO;
        w.btnExitClick();
        // The whole list is compared, so closing the window above must not have asked anything.
        // With the answer No the window stays and onStop is not called.
        QCOMPARE(m_messages, QStringList({ QStringLiteral("确认要退出程序吗？") }));
        QVERIFY(w.isVisible());
        QCOMPARE(stops, 0);
        m_answer = msg::IDYES;
        // Only after Yes does the exit run: onStop is called once and the window disappears.
        w.btnExitClick();
        QCOMPARE(stops, 1);
        QVERIFY(!w.isVisible());
    }

    // Without a system tray (as offscreen) the window that would hide a second after the start
    // stays shown, not minimised: there would be no way back to it.
    void withoutTrayTheWindowStays()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        TrayServerWindow w({ QStringLiteral("Korvane电子秤流水接收程序"), QStringLiteral("b"),
                             QStringLiteral("t"), QStringLiteral("KorvaneScaleTallypost"),
                             QString(), QSize(905, 538) },
                           LogStyle::Appended);
        w.setPort(6002);
        w.show();
        // The timer is found by its object name, so renaming it in the window breaks this test. It
        // must be running after show(), or the wait below would pass without the hiding ever
        // having been attempted.
        auto *timer = w.findChild<QTimer *>("Timer1");
        QVERIFY(timer && timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 3000);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
    }

    // Closed without a tray, the program is still reached by its second start: the running
    // copy's window comes back to the front, the second copy ends.
    void secondStartBringsTheWindowBack()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        TrayServerWindow w({ QStringLiteral("Korvane电子秤流水接收程序"), QStringLiteral("b"),
                             QStringLiteral("t"), QStringLiteral("KorvaneScaleTallypost"),
                             QString(), QSize(905, 538) },
                           LogStyle::Appended);
        w.setAutoHide(false);
        TrayProgram running(QStringLiteral("KorvaneTallypost"), m_dir.path());
        QVERIFY(running.isOnlyCopy());

        bool minimised = false;
        bool secondRuns = true;
        QTimer back;
        // Polls until the window is no longer minimised and then ends the event loop inside run().
        // It is started only after the second copy was made; earlier, the window not yet minimised
        // would end the loop at once.
        QObject::connect(&back, &QTimer::timeout, [&] {
            if (!w.isMinimized())
                QCoreApplication::exit(0);
        });
        // Queued with no delay, so it runs once the event loop of run() is turning. The minimised
        // state is noted right after close(), because the second start undoes it before the checks
        // at the end.
        QTimer::singleShot(0, [&] {
            w.close();
            minimised = w.isMinimized();
            TrayProgram second(QStringLiteral("KorvaneTallypost"), m_dir.path());
            secondRuns = second.isOnlyCopy();
            back.start(10);
        });
        QTimer giveUp; // kept to this test, so that it cannot end a later event loop
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        // The timeout also exits with 0, so the result of run() does not tell the two endings
        // apart. If the window never came back, the check that it is not minimised fails instead.
        giveUp.start(5000);
        QCOMPARE(running.run(w), 0);

        QVERIFY(minimised);
        QVERIFY(!secondRuns);
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
    }

    void settingsWithoutServerInfo()
    {
        const QString ini = m_dir.filePath(QStringLiteral("config.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[DB]\r\nServerIP= 10.0.0.9 \r\nUID=dolvex\r\n");
        f.close();
        // Loading also writes: the missing port is added to the file with its default of 5001,
        // while the existing bytes, blanks around the address included, stay as they were. The
        // empty DataFileNr is not written.
        const LookupSettings s = LookupSettings::load(ini);
        QCOMPARE(s.LocalServerPort, 5001);
        QCOMPARE(s.DataFileNr, QString());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
                 QByteArray("[DB]\r\nServerIP= 10.0.0.9 \r\nUID=dolvex\r\n"
                            "[ServerInfo]\r\nLocalServerPort=5001\r\n"));
        const DbSettings db = ReadDbSection(ini, TrayDbDefaults());
        QCOMPARE(db.host, QStringLiteral("10.0.0.9"));
        QCOMPARE(db.user, QStringLiteral("dolvex"));
        QCOMPARE(db.password, QStringLiteral("wzplrak"));
        QCOMPARE(db.port, 54320);
    }

    void dataLinkFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("SysDBConn.udl"));
        const QString text = QStringLiteral(
                "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                "Provider=PostgreSQL;Password=s3cret;User ID=pos;Data Source=192.168.1.5,5433;"
                "Initial Catalog=posdb\r\n");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xFE");
        // The buffer is written as it lies in memory, two bytes per UTF-16 unit. This matches the
        // mark FF FE on a little-endian machine.
        f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        f.close();
        DbSettings db;
        QVERIFY(ReadDataLinkFile(path, db));
        QCOMPARE(db.host, QStringLiteral("192.168.1.5"));
        QCOMPARE(db.port, 5433);
        QCOMPARE(db.database, QStringLiteral("posdb"));
        QCOMPARE(db.user, QStringLiteral("pos"));
        QCOMPARE(db.password, QStringLiteral("s3cret"));
        QVERIFY(!db.usesOdbc());
    }

    // The provider picks the road; the ODBC connection string carries what the file names, an
    // account with the characters that would end a value in braces.
    void dataLinkFileRoads_data()
    {
        QTest::addColumn<QString>("initString");
        QTest::addColumn<QString>("odbc"); // empty: PostgreSQL straight
        // The keys come out in a fixed order, whatever the order in the file: the data source
        // stands last here, yet SERVER follows DRIVER. Persist Security Info is dropped.
        QTest::newRow("SQL Server, host and port")
                << "Provider=SQLOLEDB.1;Password=pass;Persist Security Info=True;User ID=sa;"
                   "Initial Catalog=hbposv9;Data Source=192.168.1.10,1433"
                << "DRIVER={FreeTDS};SERVER=192.168.1.10;PORT=1433;DATABASE=hbposv9;UID=sa;"
                   "PWD=pass;ClientCharset=UTF-8;";
        // Without a comma there is no PORT. The double quotes belong to the file and are removed;
        // since a semicolon would end the value, the password goes into braces with its closing
        // brace doubled: a;b}c becomes {a;b}}c}.
        QTest::newRow("SQL Server, named instance, quoted password")
                << "Provider=SQLNCLI11.1;Data Source=POS\\SQLEXPRESS;Initial Catalog=fx5000;"
                   "User ID=fx;Password=\"a;b}c\""
                << "DRIVER={FreeTDS};SERVER=POS\\SQLEXPRESS;DATABASE=fx5000;UID=fx;"
                   "PWD={a;b}}c};ClientCharset=UTF-8;";
        QTest::newRow("SQL Server, current OLE DB driver")
                << "Provider=MSOLEDBSQL.1;Data Source=10.1.1.2,1533;Initial Catalog=pos;"
                   "User ID=clerk;Password=pw"
                << "DRIVER={FreeTDS};SERVER=10.1.1.2;PORT=1533;DATABASE=pos;UID=clerk;PWD=pw;"
                   "ClientCharset=UTF-8;";
        // A driver of its own, not the one taken when the file names none.
        QTest::newRow("ODBC driver in Extended Properties")
                << "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\""
                   "DRIVER={PostgreSQL ANSI};SERVER=10.0.0.4;PORT=5432;DATABASE=shop;UID=r;"
                   "PWD={x;y};SSLmode=disable\""
                << "DRIVER={PostgreSQL ANSI};SERVER=10.0.0.4;PORT=5432;DATABASE=shop;UID=r;"
                   "PWD={x;y};sslmode=disable;";
        // With no driver named, the PostgreSQL Unicode driver is put in front. Keys the file does
        // not give, such as port or account, are not made up.
        QTest::newRow("ODBC without a driver named")
                << "Provider=MSDASQL;Extended Properties=\"SERVER=10.0.0.4;DATABASE=shop\""
                << "DRIVER={PostgreSQL Unicode};SERVER=10.0.0.4;DATABASE=shop;";
        // For this provider a data source outside Extended Properties is a DSN, which names its
        // driver itself, so no DRIVER is written.
        QTest::newRow("ODBC data source name")
                << "Provider=MSDASQL.1;Data Source=possys;User ID=u;Password=p"
                << "DSN=possys;UID=u;PWD=p;";
        // The empty second column makes the test expect the direct PostgreSQL connection and check
        // the host instead of an ODBC string.
        QTest::newRow("no provider") << "Data Source=10.0.0.4;Initial Catalog=shop"
                                     << "";
    }
    void dataLinkFileRoads()
    {
        QFETCH(QString, initString);
        QFETCH(QString, odbc);
        const QString path = m_dir.filePath(QStringLiteral("TransDBConn.udl"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                + initString.toUtf8() + "\r\n");
        f.close();
        DbSettings db;
        QVERIFY(ReadDataLinkFile(path, db));
        QCOMPARE(db.usesOdbc(), !odbc.isEmpty());
        if (db.usesOdbc())
            QCOMPARE(OdbcConnectionString(db), odbc);
        else
            QCOMPARE(db.host, QStringLiteral("10.0.0.4"));
    }

    // A data-link file as each editor saves it: Windows' UTF-16, a Linux editor's UTF-8 (with or
    // without the mark), GBK of older programs. The Chinese database name reaches the server.
    void dataLinkFileCodings_data()
    {
        QTest::addColumn<QString>("coding");
        QTest::addColumn<bool>("odbc");
        QTest::newRow("UTF-8 without mark") << "utf-8" << false;
        QTest::newRow("UTF-8 without mark, through ODBC") << "utf-8" << true;
        QTest::newRow("UTF-8 with mark") << "utf-8 bom" << false;
        QTest::newRow("UTF-16 with mark") << "utf-16 bom" << false;
        // Like the first row this file has no mark, so the reader has only the bytes themselves to
        // tell GBK from UTF-8.
        QTest::newRow("GBK") << "gbk" << false;
    }
    void dataLinkFileCodings()
    {
        QFETCH(QString, coding);
        QFETCH(bool, odbc);
        const QString name = QStringLiteral("tst_servershell_门店库");
        // The rows share one database. It is created only while no connection of that name is
        // registered, and closed at once because each row opens its own connection.
        if (!QSqlDatabase::contains(name))
            testdb::createEmptyDatabase(name).close();
        const testdb::ServerInfo info = testdb::serverInfo();
        const QString text = odbc ? testdb::odbcDataLink(name)
                                  : QStringLiteral("[oledb]\r\n; Everything after this line is an "
                                                   "OLE DB initstring\r\nProvider=PostgreSQL;"
                                                   "Password=秤台密码;User ID=%1;Data Source=%2,%3;"
                                                   "Initial Catalog=%4\r\n")
                                            .arg(info.user, info.host)
                                            .arg(info.port)
                                            .arg(name);
        QByteArray bytes;
        if (coding == u"utf-8" || coding == u"utf-8 bom")
            bytes = (coding == u"utf-8 bom" ? QByteArray("\xEF\xBB\xBF") : QByteArray())
                    + text.toUtf8();
        else if (coding == u"utf-16 bom")
            bytes = QByteArray("\xFF\xFE")
                    + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        else
            bytes = QByteArray::fromStdString(text::utf16ToGbk(text.toStdU16String()));
        const QString path = m_dir.filePath(QStringLiteral("SysDBConn.udl"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        DbSettings db;
        QString error;
        QVERIFY2(ReadDataLinkFile(path, db, &error), qPrintable(error));
        QCOMPARE(db.database, name);
        QCOMPARE(db.usesOdbc(), odbc);
        // Only the text built here contains the Chinese password; the ODBC text comes from the
        // test support and has its own account.
        if (!odbc)
            QCOMPARE(db.password, QStringLiteral("秤台密码"));
        {
            QSqlDatabase conn = OpenServerConnection(QStringLiteral("udl-coding"), db);
            QVERIFY2(conn.isOpen(), qPrintable(conn.lastError().text()));
            QSqlQuery q(conn);
            // Asks the server which database it is in, so the name is proved to have survived the
            // connection and not just the reading of the file.
            QVERIFY(q.exec(QStringLiteral("select current_database()")) && q.next());
            QCOMPARE(q.value(0).toString(), name);
        }
        // Qt wants no connection or query object alive when a connection is removed, hence the
        // inner block that ends both first. Removing it frees the name for the next row.
        QSqlDatabase::removeDatabase(QStringLiteral("udl-coding"));
    }

    // Bytes that are neither UTF-8 nor GBK: refused with the file's name, not read as some other
    // name or password.
    void dataLinkFileUndecodable()
    {
        const QString path = m_dir.filePath(QStringLiteral("TransDBConn.udl"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 0xFF occurs in no UTF-8 text, and neither byte can begin a GBK pair. The rest is plain
        // ASCII, so two bad bytes are enough to refuse the whole file.
        f.write("Provider=PostgreSQL;Initial Catalog=pos\x80\xFF;User ID=u\r\n");
        f.close();
        DbSettings db;
        QString error;
        QVERIFY(!ReadDataLinkFile(path, db, &error));
        QVERIFY2(error.contains(QStringLiteral("TransDBConn.udl")), qPrintable(error));
        // The database name still has its default, so the readable part "pos" was not taken over
        // before the refusal.
        QCOMPARE(db.database, TrayDbDefaults().database);
    }

    void settingsDialog()
    {
        QSqlDatabase db = testdb::createDatabase(QStringLiteral("tst_servershell"));
        testdb::exec(db, QStringLiteral("insert into plulist (filenr) values (3), (7), (9)"));
        const QString ini = m_dir.filePath(QStringLiteral("dialog.ini"));
        LookupServer server;
        LookupSettings s;
        // The type box has five entries, 0 to 4, so 5 matches none and the dialog opens with no
        // type selected.
        s.UserDBType = 5;
        s.DataFileNr = QStringLiteral("7");
        server.setSettings(s);
        // The dialog is given a pointer to the server; being declared later, it is destroyed
        // first.
        TFrmUserDB dlg(&server, db, ini);
        dlg.show();
        auto *type = dlg.findChild<QComboBox *>(QStringLiteral("cboUserDB"));
        auto *file = dlg.findChild<QComboBox *>(QStringLiteral("cboDataFile"));
        QCOMPARE(type->count(), 5);
        QCOMPARE(type->currentIndex(), -1);
        QCOMPARE(file->currentText(), QStringLiteral("7")); // the saved file, not the first
        dlg.btnSaveClick();
        QCOMPARE(m_messages, QStringList({ QStringLiteral("请从列表中选择系统数据库！") }));
        QCOMPARE(server.settings().UserDBType, 5);

        type->setCurrentIndex(0);
        QVERIFY(file->isVisibleTo(&dlg));
        // The list holds 3, 7 and 9. The box accepts typed text, so saving has to check that 8
        // really exists.
        file->setEditText(QStringLiteral("8"));
        dlg.btnSaveClick();
        QCOMPARE(m_messages.last(), QStringLiteral("请从列表中选择存在的数据文件！"));
        QCOMPARE(server.settings().UserDBType, 5); // nothing applied before every check passed
        QVERIFY(!QFile::exists(ini));

        // Index 2 is the third data file, 9, which differs from the saved 7 and so shows that the
        // new choice is applied.
        file->setCurrentIndex(2);
        dlg.btnSaveClick();
        QCOMPARE(m_messages.last(), QStringLiteral("修改过的参数将在程序重启后生效！"));
        QCOMPARE(server.settings().UserDBType, 0);
        QCOMPARE(server.settings().DataFileNr, QStringLiteral("9"));
        // Reads the file afresh, which proves that the choice was written and not only set in the
        // running server. SubStoreNo comes back as "01" although this test never sets it.
        const LookupSettings back = LookupSettings::load(ini);
        QCOMPARE(back.UserDBType, 0);
        QCOMPARE(back.DataFileNr, QStringLiteral("9"));
        QCOMPARE(back.SubStoreNo, QStringLiteral("01"));
    }
};

// Widgets need the full application object this macro creates. Nothing here selects the platform,
// so the environment must: the tests that require a missing tray fail on a desktop that has one.
QTEST_MAIN(tst_ServerShell)
#include "tst_servershell.moc"
