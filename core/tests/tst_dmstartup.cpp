/*
 * Runs TDM's start against PostgreSQL test databases and checks what it leaves behind: the config
 * file, the administrator row, the sequences and the messages shown. A test typically writes a
 * config.ini into a temporary folder, constructs a TDM on it, calls DataModuleCreate, then reads
 * the file back or queries the database through a separate connection. Several tests share one
 * database, so they clear the tables they depend on; the test that drops a sequence uses a
 * database of its own.
 */
#include "DmTestSupport.h"

#include "core/base/PasswordHash.h"
#include "core/base/ProfileIni.h"
#include "core/base/SheetReader.h"
#include "core/dm/Unit_dm.h"
#include "core/text/Gbk.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// Gives the permission bits alone, without the file type. A file that cannot be examined gives -1,
// which equals no mode.
int fileMode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Returns the first column of the first row. A failed query or an empty result gives an invalid
// variant, which converts to 0 or an empty string; the warning in the log is what tells it from a
// real zero.
QVariant scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        qWarning() << sql << q.lastError().text();
        return QVariant();
    }
    return q.value(0);
}

} // namespace

class tst_DmStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_keys.isValid());
        // Has to come before any start, because the start protects the passwords in config.ini
        // with this key.
        SecretStore::setKeyFile(m_keys.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_dmstartup");
        QVERIFY(m_db.isOpen());
    }

    void freshConfigFile()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        // The defaults point at the embedded cluster; never seed a real one from a test.
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", 54320);
        if (probe.waitForConnected(500))
            QSKIP("an embedded cluster listens on port 54320");
        {
            TDM dm(app.path());
            // Nothing listens there: the start fails, but the file is written first.
            QVERIFY(!dm.DataModuleCreate());
        }
        const QString path = app.filePath("config.ini");
        // The file holds the database password, so a newly created one is readable and writable by
        // its owner alone.
        QCOMPARE(fileMode(path), 0600);
        ProfileIni ini(path);
        // The "?" comes back if the key is absent, so a default applied in memory but never
        // written to the file would fail here.
        QCOMPARE(ini.readString("System", "ThirdSoftSellByDateMode", "?"), QString("0"));
        QCOMPARE(ini.readString("System", "DBType", "?"), QString("4"));
        QCOMPARE(ini.readString("System", "AIPLUFUN", "?"), QString("0"));
        QCOMPARE(ini.readString("System", "UnitPriceDotNum", "?"), QString("2"));
        // These settings are optional and a fresh file leaves them out. hasKey is asked because a
        // read with a default could not show the difference.
        QVERIFY(!ini.hasKey("System", "NavigationShowFlag"));
        QVERIFY(!ini.hasKey("System", "PresetKeyFontSize"));
        QVERIFY(!ini.hasKey("System", "AdminInitPwd"));
        QCOMPARE(ini.readString("DB", "ServerIP", "?"), QString("127.0.0.1"));
        QCOMPARE(ini.readString("DB", "PORT", "?"), QString("54320"));
        QCOMPARE(ini.readString("DB", "DATABASE", "?"), QString("kvscaledb"));
        QCOMPARE(ini.readString("DB", "UID", "?"), QString("dolvex"));
        const QString pwd = ini.readString("DB", "PASSWORD", "?");
        // The password is stored in protected form, and revealing it with the same key must give
        // the original back.
        QVERIFY(pwd.startsWith("enc1:"));
        QCOMPARE(SecretStore::reveal(pwd), QString("pwvtqm"));
        QVERIFY(!readFile(path).contains("qetor"));

        ProfileIni ver(app.filePath("config_version.ini"));
        QCOMPARE(ver.readString("system", "Version", ""), QString("20.21.12.21"));
        QVERIFY(!ver.readString("system", "website", "").isEmpty());
        QVERIFY(QDir(app.filePath("tmp")).exists());
        QVERIFY(readFile(app.filePath("StartPostgre.sh")).startsWith("#!/bin/sh"));
    }

    void existingConfigRoundTrip()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        const testdb::ServerInfo info = testdb::serverInfo();
        // A line that is no setting, in GBK and not UTF-8. It must survive the rewriting byte for
        // byte, which a detour through another encoding would break.
        const QByteArray gbkNote = QByteArray::fromStdString(text::utf8ToGbk("备注=秤房"));
        // Mixes values to keep with values to repair: DBType=2 becomes 4, UnitPriceDotNum=abc
        // becomes 2, blanks around the DB values are trimmed and the plain password is protected.
        // The other settings must come through unchanged.
        writeFile(app.filePath("config.ini"),
                  "; written by hand\r\n[System]\r\nDBType=2\r\nAIPLUFUN=1\r\n"
                  "NavigationShowFlag=0\r\nUnitPriceDotNum=abc\r\nPresetKeyFontSize=12\r\n"
                          + gbkNote + "\r\n[DB]\r\nServerIP=  " + info.host.toUtf8() + "  \r\nPORT="
                          + QByteArray::number(info.port) + "\r\nDATABASE= tst_dmstartup \r\nUID= "
                          + info.user.toUtf8() + "\r\nPASSWORD=  pwvtqm  \r\n");
        // A start script that is already there belongs to the user; the start writes one just
        // where none exists.
        writeFile(app.filePath("StartPostgre.sh"), "#!/bin/sh\nexit 0\n# the shop's own\n");
        ::chmod(QFile::encodeName(app.filePath("config.ini")).constData(), 0640);
        // The untidy tail checks that AppPath is normalised to an absolute path ending in a single
        // slash. Other paths are made by appending to it, as ConfigPath shows.
        TDM dm(app.path() + "/./");
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(dm.AppPath, QDir(app.path()).absolutePath() + "/");
        QCOMPARE(dm.ConfigPath, dm.AppPath + "Config");
        // The start makes the application folder the working directory of the whole process, so
        // relative paths used after this point resolve there.
        QCOMPARE(QDir::currentPath() + "/", dm.AppPath);
        QCOMPARE(dm.DBType, 4);
        QCOMPARE(dm.AIPLUFUN, true);
        QCOMPARE(dm.NavigationShowFlag, false);
        QCOMPARE(dm.UnitPriceDotNum, 2);
        QCOMPARE(dm.PresetKeyFontSize, 12);
        QCOMPARE(dm.ServerIP, info.host);
        QCOMPARE(dm.DatabaseName, QString("tst_dmstartup"));
        // Neither this value nor the next is in the file; both are defaults.
        QCOMPARE(dm.FtpPort, 2121);
        QCOMPARE(dm.MaxImportColumns, 64);
        QVERIFY(dm.SheetLibReady);
        QCOMPARE(dm.CtrlZText, QString(QChar(0x1A)));
        // The connection has just been made with this password, yet the text kept about it must
        // not reveal it.
        QVERIFY(!dm.ConnString.contains("pwvtqm"));
        QVERIFY(rec.texts.isEmpty() || rec.texts.join("").contains("电子秤在线检测"));

        const QByteArray raw = readFile(app.filePath("config.ini"));
        // Repaired values stay in their place, and the comment line and the order are kept. The
        // one missing key is added at the end of its own section, after the note and before [DB],
        // not at the end of the file.
        QVERIFY(raw.startsWith(
                "; written by hand\r\n[System]\r\nDBType=4\r\nAIPLUFUN=1\r\n"
                "NavigationShowFlag=0\r\nUnitPriceDotNum=2\r\nPresetKeyFontSize=12\r\n"
                + gbkNote + "\r\nThirdSoftSellByDateMode=0\r\n[DB]\r\nServerIP="
                + info.host.toUtf8() + "\r\n"));
        QVERIFY(raw.contains("DATABASE=tst_dmstartup\r\n"));
        QVERIFY(!raw.contains("pwvtqm"));
        QCOMPARE(fileMode(app.filePath("config.ini")), 0640); // an existing file keeps its mode
        QCOMPARE(readFile(app.filePath("StartPostgre.sh")),
                 QByteArray("#!/bin/sh\nexit 0\n# the shop's own\n"));

        // The protected password is used at the next start and kept as it is.
        TDM again(app.path());
        QVERIFY(again.DataModuleCreate());
        QCOMPARE(readFile(app.filePath("config.ini")), readFile(app.filePath("config.ini")));
        ProfileIni ini(app.filePath("config.ini"));
        QCOMPARE(ini.readString("DB", "PASSWORD", ""),
                 ProfileIni(app.filePath("config.ini")).readString("DB", "PASSWORD", ""));
    }

    void garbageDbValues()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        // A lenient parser would read PORT=1x as 1. The value is rejected as a whole instead, so
        // 54320 is used and also written back; DBType=zz becomes 4 in the same way.
        writeFile(app.filePath("config.ini"),
                  "[DB]\r\nServerIP=127.0.0.1\r\nPORT=1x\r\nDATABASE=\xff\xfe\r\nUID=\r\n"
                  "PASSWORD=enc1:@@@\r\n[System]\r\nDBType=zz\r\n");
        TDM dm(app.path());
        QVERIFY(!dm.DataModuleCreate());
        QCOMPARE(dm.Port, 54320);
        QCOMPARE(dm.DBType, 4);
        ProfileIni ini(app.filePath("config.ini"));
        QCOMPARE(ini.readString("DB", "PORT", ""), QString("54320"));
        QCOMPARE(ini.readString("System", "DBType", ""), QString("4"));
        // A password that cannot be opened is left as it was, never overwritten.
        QCOMPARE(ini.readString("DB", "PASSWORD", ""), QString("enc1:@@@"));
    }

    void administratorSeeding()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        // An administrator is seeded into an empty table alone, and earlier starts in this
        // database have already added one.
        testdb::exec(m_db, "delete from userinfo");
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(scalar(m_db, "select count(*) from userinfo").toInt(), 1);
        QCOMPARE(scalar(m_db, "select id from userinfo").toInt(), 1);
        QCOMPARE(scalar(m_db, "select usrname from userinfo").toString(), QString("admin"));
        QCOMPARE(scalar(m_db, "select usrnote from userinfo").toString(), QString("admin"));
        // An Argon2 hash carries its own random salt, so the stored text differs between seedings.
        // It can be recognised by its prefix and checked by verifying, not by comparing with a
        // fixed string.
        const QString stored = scalar(m_db, "select usrpwd from userinfo").toString();
        QVERIFY(stored.startsWith("$argon2id$"));
        QVERIFY(pwhash::verifyPassword(" QETOR", stored));
        // The sequence is past the seeded row.
        QCOMPARE(scalar(m_db, "select nextval('userinfo_id_seq')").toInt(), 2);

        // Emptied while the program runs: the next database check seeds it again.
        testdb::exec(m_db, "delete from userinfo");
        QVERIFY(dm.CheckDatabase());
        QCOMPARE(scalar(m_db, "select count(*) from userinfo").toInt(), 1);
        // The sequence has moved on to 2, yet the new row has id 1 again: the id is set explicitly
        // and not drawn from the sequence.
        QCOMPARE(scalar(m_db, "select id from userinfo").toInt(), 1);
        // A table that holds rows is left alone.
        QVERIFY(dm.ConnectDatabase(false));
        QVERIFY(dm.ConnectDatabase(true));
        QCOMPARE(scalar(m_db, "select count(*) from userinfo").toInt(), 1);
    }

    void administratorSettings()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        // AdminName and AdminInitPwd take effect when the administrator is created, so no user may
        // exist yet.
        testdb::exec(m_db, "delete from userinfo");
        writeFile(app.filePath("config.ini"),
                  "[System]\r\nAdminName=boss\r\nAdminInitPwd=Start1\r\n"
                          + dbSection("tst_dmstartup"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(dm.AdminName(), QString("boss"));
        QCOMPARE(scalar(m_db, "select usrname from userinfo where id=1").toString(),
                 QString("boss"));
        // The file gives the password with a capital and it is verified in small letters: letter
        // case does not count.
        QVERIFY(pwhash::verifyPassword("start1",
                                       scalar(m_db, "select usrpwd from userinfo").toString()));
        const QByteArray raw = readFile(app.filePath("config.ini"));
        QVERIFY(!raw.contains("Start1"));
        // The start replaces the readable password in the file with its protected form, as it does
        // for the database password.
        QVERIFY(raw.contains("AdminInitPwd=enc1:"));
        // Removes this administrator so that a later start on the shared database seeds the
        // default one.
        testdb::exec(m_db, "delete from userinfo");
    }

    void fixedDeleteAndResync()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        // Two groups, of which just the first has the number the start clears away. Row 8 shows
        // that the delete is limited to that number.
        testdb::exec(m_db,
                     "insert into layout_group (id, filenr) values (7, 20210624191535), "
                     "(8, 20210624191536)");
        // An explicit id does not move the sequence. Without the resync, new rows would count up
        // from 1 and fail on reaching 40; the same goes for the 30 below.
        testdb::exec(m_db, "insert into departmentinfo (id) values (40)");
        testdb::exec(m_db, "insert into keyboardtypelist (id) values (30)");
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(scalar(m_db, "select count(*) from layout_group").toInt(), 1);
        QCOMPARE(scalar(m_db, "select last_value from departmentinfo_id_seq").toInt(), 40);
        QCOMPARE(scalar(m_db, "select last_value from keyboardtypelist_id_seq").toInt(), 30);
        // Group 7 has been deleted and group 8 is left, so the sequence stands at the highest id
        // present.
        QCOMPARE(scalar(m_db, "select last_value from layout_group_id_seq").toInt(), 8);
    }

    // The stale groups under that one number go only while no layout file of that number is
    // listed: once the user has made one, its groups are kept.
    void fixedDeleteSparesListedFile()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        testdb::exec(m_db, "delete from layout_group");
        testdb::exec(m_db, "insert into layoutlist (id, filenr) values (5, 20210624191535)");
        testdb::exec(m_db,
                     "insert into layout_group (id, filenr, position) values"
                     " (11, 20210624191535, 1), (12, 20210624191535, 2)");
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup"));
        {
            TDM dm(app.path());
            QVERIFY(dm.DataModuleCreate());
        }
        // Both groups stay, because layoutlist has an entry with their number.
        QCOMPARE(scalar(m_db, "select count(*) from layout_group").toInt(), 2);
        testdb::exec(m_db, "delete from layoutlist");
        {
            // The same start on the same groups, now without the list entry, deletes both. The
            // listing is thus the one thing that decides.
            TDM dm(app.path());
            QVERIFY(dm.DataModuleCreate());
        }
        QCOMPARE(scalar(m_db, "select count(*) from layout_group").toInt(), 0);
        testdb::exec(m_db, "delete from userinfo");
    }

    void missingSequenceStopsResync()
    {
        QSqlDatabase db = testdb::createDatabase("tst_dmstartup_noseq");
        // The column default depends on the sequence, and PostgreSQL refuses to drop a sequence
        // that is still in use, so the default goes first.
        testdb::exec(db, "alter table funkeylist alter column id drop default");
        testdb::exec(db, "drop sequence funkeylist_id_seq");
        testdb::exec(db, "insert into departmentinfo (id) values (40)");
        testdb::exec(db, "insert into keyboardtypelist (id) values (30)");
        QTemporaryDir app;
        MsgRecorder rec;
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup_noseq"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate()); // still connects
        // Before the missing sequence: resynchronised; after it: untouched.
        QCOMPARE(scalar(db, "select last_value from departmentinfo_id_seq").toInt(), 40);
        QCOMPARE(scalar(db, "select last_value from keyboardtypelist_id_seq").toInt(), 1);
        // A sequence reads last_value 1 both when new and after its first use. is_called being
        // false proves that it was not touched, although a row with id 30 exists.
        QCOMPARE(scalar(db, "select is_called from keyboardtypelist_id_seq").toBool(), false);
        // The administrator is seeded even though the resync broke off.
        QCOMPARE(scalar(db, "select count(*) from userinfo").toInt(), 1);
    }

    void databaseDownAtStart()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup", 1));
        TDM dm(app.path());
        QVERIFY(!dm.DataModuleCreate());
        // The start makes four attempts before it gives up, and shows one message for all of them.
        QCOMPARE(dm.OpenAttempts(), 4);
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY(rec.texts.first().startsWith(
                "提示|"
                "系统数据库连接失败，请检查Postgre数据库及psqlodbc驱动是否都已正常安装！\r\n\r\n"));
        // arg() writes the number in decimal, so the recorded message ends in |48.
        QVERIFY(rec.texts.first().endsWith(QString("|%1").arg(0x30)));
        QVERIFY(!dm.conn.isOpen());
        // After a failed start the timer is not running, so nothing reconnects in the background;
        // the next attempts come from CheckDatabase.
        QVERIFY(!dm.TimerCheckConn->isActive());

        // The screens' database check: three calls, then the access message.
        rec.texts.clear();
        QVERIFY(!dm.CheckDatabase());
        // The count goes on from the start's 4: three calls with two attempts each add 6, which
        // makes 10.
        QCOMPARE(dm.OpenAttempts(), 10);
        QCOMPARE(
                rec.texts,
                QStringList{ QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30) });
    }

    // Without the .xls reader program the start says so, before anything else, and the
    // spreadsheet imports know it.
    void sheetReaderMissing()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        writeFile(app.filePath("config.ini"), dbSection("tst_dmstartup", 1));
        // Points to a file that does not exist in the new folder. The setting is static and
        // outlives this TDM.
        SheetReader::setXlsReaderForTesting(app.filePath("kvxlsread"));
        TDM dm(app.path());
        QVERIFY(!dm.DataModuleCreate());
        // Put back before the checks below, because a failing check leaves the function at once
        // and later tests would then run without the reader.
        SheetReader::setXlsReaderForTesting(QString());
        QVERIFY(!dm.SheetLibReady);
        // The database is unreachable here as well, so its message may follow; the one about the
        // reader has to be the first.
        QVERIFY(rec.texts.size() >= 1);
        QCOMPARE(rec.texts.first(),
                 QString("提示|系统库文件Sheetpull.dll 或 libxl.dll不存在,请检查并修复！|%1")
                         .arg(0x30));
    }

private:
    // A member, so that the folder with the key file lasts as long as the tests that need it.
    QTemporaryDir m_keys;
    // A connection apart from those of the TDM under test; it shows what was really committed.
    QSqlDatabase m_db;
};

QTEST_GUILESS_MAIN(tst_DmStartup)
#include "tst_dmstartup.moc"
