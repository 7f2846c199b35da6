// Pushrun's schedule over a simulated day and its settings file.
#include "autodownload/run/PushrunRun.h"
#include "autodownload/run/PushrunSchedule.h"
#include "autodownload/run/PushrunSettings.h"
#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace autodownload::run;

// Drives the schedule with a faked clock, pause and run, so that 24 hours pass in one loop, and
// compares the minutes at which the run hook was called with a prepared list. The other tests
// parse a scale list and pass settings through ini files, reading them back both as settings
// objects and as raw text, so that defaults and sealing show on disk. They share one temporary
// directory, where initTestCase() first places the key file for SecretStore. The settings tests
// use different file names there, so neither depends on the other having run.
class tst_PushrunSchedule : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
    }

    // A whole day walked tick by tick, with the timer's own intervals and the pause after a
    // run: every due minute runs exactly once, no other minute runs.
    void simulatedDay_data()
    {
        QTest::addColumn<QList<QTime>>("points");
        QTest::addColumn<bool>("fullHour");
        QTest::addColumn<bool>("halfHour");
        QTest::addColumn<QList<QTime>>("expected");

        // Built in time order, because the result is compared element by element with the order of
        // the runs. The combined list alternates 00:00, 00:30, 01:00 and so on, 48 entries in all.
        QList<QTime> hours, halves, both;
        for (int h = 0; h < 24; ++h) {
            hours << QTime(h, 0);
            halves << QTime(h, 30);
            both << QTime(h, 0) << QTime(h, 30);
        }
        // 13:45:59 must run in the minute 13:45, neither missed nor moved on to 13:46. 23:59 is
        // the last minute the walk reaches.
        QTest::newRow("time points, seconds ignored")
                << QList<QTime>{ QTime(6, 0), QTime(13, 45, 59), QTime(23, 59) } << false << false
                << QList<QTime>{ QTime(6, 0), QTime(13, 45), QTime(23, 59) };
        QTest::newRow("full hour, day and night") << QList<QTime>{} << true << false << hours;
        QTest::newRow("half hour, day and night") << QList<QTime>{} << false << true << halves;
        QTest::newRow("both hourly rules") << QList<QTime>{} << true << true << both;
        QList<QTime> withPoint = hours;
        // Entries 0 to 6 are 00:00 to 06:00, so index 7 puts 06:15 just before 07:00.
        withPoint.insert(7, QTime(6, 15));
        // 06:00 and 00:00 are both points and full hours, and 06:15 is set in two points. The
        // expected list has 25 entries: 24 hours and a single 06:15.
        QTest::newRow("duplicates run once")
                << QList<QTime>{ QTime(6, 0), QTime(6, 15), QTime(6, 15), QTime(0, 0) } << true
                << false << withPoint;
        QTest::newRow("nothing enabled") << QList<QTime>{} << false << false << QList<QTime>{};
    }
    void simulatedDay()
    {
        QFETCH(QList<QTime>, points);
        QFETCH(bool, fullHour);
        QFETCH(bool, halfHour);
        QFETCH(QList<QTime>, expected);

        PushrunSettings s;
        for (int i = 0; i < points.size(); ++i) {
            // Points are numbered from 1: list entry 0 goes to selTime[1] and Time[1].
            s.selTime[std::size_t(i + 1)] = true;
            s.Time[std::size_t(i + 1)] = points[i];
        }
        // A disabled point at a time that would otherwise run.
        s.Time[16] = QTime(12, 34);
        s.selTimeZhenDian = fullHour;
        s.selTimeBanDian = halfHour;

        PushrunSchedule schedule(s);
        QDateTime now(QDate(2021, 9, 8), QTime(0, 0));
        // The end is excluded; a tick at the next midnight would add a second 00:00 to the
        // full-hour rows.
        const QDateTime end = now.addDays(1);
        QList<QTime> ran;
        // The hooks capture now by reference, so the time that pause and run use up is what clock
        // returns next.
        schedule.clock = [&] { return now; };
        schedule.pause = [&](int ms) { now = now.addMSecs(ms); };
        schedule.run = [&] {
            // Seconds are dropped to match the whole minutes in the expected lists. A second run
            // in the same minute would append the same value again and fail the comparison.
            ran << QTime(now.time().hour(), now.time().minute());
            now = now.addMSecs(20000); // a run takes a while
        };
        schedule.start();
        // No event loop runs here, so the timer cannot fire: the test moves the clock by the
        // interval and calls tick() in its place. The first interval is the one start() chose.
        now = now.addMSecs(schedule.timer().interval());
        while (now < end) {
            schedule.tick();
            QVERIFY(schedule.timer().isActive());
            QCOMPARE(schedule.timer().interval(), PushrunSchedule::TickMs);
            // Added on top of what pause and run already took, 20 s for a run, as with a timer
            // that is started again after the work.
            now = now.addMSecs(schedule.timer().interval());
        }
        QCOMPARE(ran, expected);
    }

    // "停止" pressed while a run lets events run: the tick does not start the timer again.
    void stopDuringRun()
    {
        PushrunSettings s;
        s.selTimeBanDian = true;
        PushrunSchedule schedule(s);
        // The clock stands still at 10:30, a due minute under the half-hour rule, so the first
        // tick runs at once.
        schedule.clock = [] { return QDateTime(QDate(2021, 9, 8), QTime(10, 30)); };
        schedule.pause = [](int) {};
        schedule.run = [&] { schedule.stop(); };
        schedule.start();
        // tick() still reports the run it made, although that run stopped the schedule.
        QVERIFY(schedule.tick());
        QVERIFY(!schedule.timer().isActive());
        QCOMPARE(schedule.tag(), 9);
    }

    void listedScales_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("first and last found") << "3,5,12" << QList<int>{ 3, 5, 12 };
        QTest::newRow("order is ascending") << "12,3" << QList<int>{ 3, 12 };
        // 254 is the highest value shown to be accepted; both neighbours of the range, 0 and 255,
        // are dropped without spoiling the rest of the list.
        QTest::newRow("255 and 0 are not scales") << "255,0,254" << QList<int>{ 254 };
        // 123 must not also count as 1, 2, 3, 12 or 23, which a plain text search would find.
        QTest::newRow("no partial numbers") << "123" << QList<int>{ 123 };
        QTest::newRow("blanks break a number") << "1, 2" << QList<int>{ 1 };
        QTest::newRow("empty") << "" << QList<int>{};
    }
    void listedScales()
    {
        QFETCH(QString, list);
        QFETCH(QList<int>, expected);
        // The qualified name is needed: inside the class, listedScales alone means this test slot,
        // which hides the function under test.
        QCOMPARE(autodownload::run::listedScales(list), expected);
    }

    // A missing file, and garbage, give the defaults; a plain password is taken and sealed at
    // the next save; an unchecked point keeps its time in the file.
    void settingsFile()
    {
        const QString path = m_dir.filePath("PushrunConfig.ini");
        PushrunSettings d = PushrunSettings::load(path);
        // Loading only reads; it must not create the file.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(d.UserDataType, -1);
        QCOMPARE(d.UsrDataFmt, -1);
        QCOMPARE(d.FileSource, -1);
        QCOMPARE(d.FtpPort, 21);
        QCOMPARE(d.Time[5], QTime(0, 0));
        QVERIFY(!d.selTime[1] && !d.selTimeZhenDian && !d.selTimeBanDian);

        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each line spoils one value: a flag that is not 1, an impossible time, text or
            // nothing where a number belongs, and an unclosed section header. Time2 lacks its
            // leading zero and must still be read. The escape \x01 ends before the g because g is
            // no hex digit; a letter from a to f there would become part of it.
            f.write("[Timer]\r\nselTime1=yes\r\nTime1=25:99\r\nselTime2=1\r\nTime2=7:05\r\n"
                    "Time3=08:10:00\r\nUserDataType=abc\r\nFtpPort=\r\nUsrDataSolution=x\r\n"
                    "UsrDataSolutionName=orphan\r\nFtpPwd=plain secret\r\n"
                    "\x01garbage line without equals\r\n[Timer\r\n");
        }
        PushrunSettings s = PushrunSettings::load(path);
        QVERIFY(!s.selTime[1]);
        QCOMPARE(s.Time[1], QTime(0, 0));
        QVERIFY(s.selTime[2]);
        QCOMPARE(s.Time[2], QTime(7, 5));
        // Time3 is read although the file has no selTime3 line: a point's time does not depend on
        // its flag.
        QCOMPARE(s.Time[3], QTime(8, 10));
        QCOMPARE(s.UserDataType, -1);
        QCOMPARE(s.FtpPort, 21);
        QCOMPARE(s.UsrDataSolution, -1);
        QCOMPARE(s.UsrDataSolutionName, QString()); // no solution index: no name
        QCOMPARE(s.FtpPwd, QString("plain secret"));

        s.FileSource = 1;
        s.selTime[3] = false; // unchecked: Time3 stays 08:10:00 in the file
        s.selTime[4] = true;
        s.Time[4] = QTime(21, 30);
        QVERIFY(s.save(path));
        const ProfileIni ini(path);
        const QString stored = ini.readString("Timer", "FtpPwd", {});
        // Only the sealed form is checked here; that it opens to the same password is checked by
        // the second load below.
        QVERIFY2(SecretStore::isProtected(stored), qPrintable(stored));
        QCOMPARE(ini.readString("Timer", "Time3", {}), QString("08:10:00"));
        QCOMPARE(ini.readString("Timer", "Time4", {}), QString("21:30:00"));
        QCOMPARE(ini.readString("Timer", "selTime3", {}), QString("0"));
        QCOMPARE(ini.readString("Timer", "FileSource", {}), QString("1"));
        PushrunSettings back = PushrunSettings::load(path);
        QCOMPARE(back.FtpPwd, QString("plain secret"));
        QCOMPARE(back.Time[3], QTime(8, 10));
    }

    // config.ini: the three System keys are written back with their defaults; DB only with
    // DBType 2.
    void configIni()
    {
        const QString path = m_dir.filePath("config.ini");
        {
            ProfileIni ini(path);
            ini.writeString("System", "Other", "kept");
            QVERIFY(ini.save());
        }
        // One call both returns the defaults and writes them to the file; the checks below look at
        // each side.
        PushrunSystem s = PushrunSystem::loadAndWriteBack(path);
        QCOMPARE(s.UnitPriceDotNum, 2);
        QCOMPARE(s.DBType, 1);
        QVERIFY(s.ShowTransDialog);
        ProfileIni ini(path);
        QCOMPARE(ini.readString("System", "UnitPriceDotNum", {}), QString("2"));
        QCOMPARE(ini.readString("System", "DBType", {}), QString("1"));
        QCOMPARE(ini.readString("System", "ShowTransDialog", {}), QString("1"));
        QCOMPARE(ini.readString("System", "Other", {}), QString("kept"));
        QVERIFY(!ini.sections().contains("DB", Qt::CaseInsensitive));

        ini.writeInteger("System", "DBType", 2);
        // Stored plain and with blanks around it; after the next load the file must give pw
        // without them.
        ini.writeString("DB", "PASSWORD", "  pw  ");
        QVERIFY(ini.save());
        s = PushrunSystem::loadAndWriteBack(path);
        QCOMPARE(s.DBType, 2);
        const ProfileIni after(path);
        // The DB section held no PORT, so this value is the default, written back once DBType is
        // 2.
        QCOMPARE(after.readString("DB", "PORT", {}), QString("3308"));
        QCOMPARE(SecretStore::reveal(after.readString("DB", "PASSWORD", {})), QString("pw"));
        QVERIFY(PushrunSystem::saveShowTransDialog(path, false));
        QCOMPARE(ProfileIni(path).readString("System", "ShowTransDialog", {}), QString("0"));
    }
};

// No widgets are used, so a QCoreApplication is enough; the schedule's timer needs its event
// dispatcher to start.
QTEST_GUILESS_MAIN(tst_PushrunSchedule)
#include "tst_pushrunschedule.moc"
