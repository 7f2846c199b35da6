/*
 * Checks the base helpers without a GUI: field splitting, ARP lookup, password hashing, sealed
 * secrets, the DB section of an ini file, the one-instance lock, core dump limits and the message
 * sink. Every file the tests make lies in one temporary folder, and the key file set at the start
 * serves both the secret tests and the DB section tests. Hash cost, key file and message sink are
 * settings of the whole process, so a test that changes one puts it back before it ends. Two tests
 * fork, because they need a process that is killed or that aborts.
 */
#include "core/base/ArpTable.h"
#include "core/base/DbSection.h"
#include "core/base/InstanceLock.h"
#include "core/base/NoCoreDump.h"
#include "core/base/PasswordHash.h"
#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "core/base/Tokens.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Permission bits of the file, or -1 when stat fails. A missing file cannot pass the callers'
// checks: -1 differs from 0600, and -1 & 077 is 077, not 0.
static int fileMode(const QString &path)
{
    // The keyword struct is needed because a function named stat hides the type name; the empty
    // braces zero the fields.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs the private slots in the order written here, and a slot with a matching _data slot
// once for each of its rows.
class tst_BaseTools : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every _data slot; a failed check here keeps the tests from
    // running at all.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The subfolders do not exist yet in the fresh folder, so the key file can only appear if
        // the store creates them on first use.
        SecretStore::setKeyFile(m_dir.filePath("cfg/Korvane/secret.key"));
    }

    // Fields count from 1, and whatever cannot be found gives an empty string instead of an error.
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty field between commas") << "a,,b"
                                                    << "," << 2 << "";
        QTest::newRow("field after empty field") << "a,,b"
                                                 << "," << 3 << "b";
        QTest::newRow("field beyond the last") << "a,b"
                                               << "," << 3 << "";
        // The text after the last comma is empty, so field 3 reads the same as a field beyond the
        // end.
        QTest::newRow("trailing delimiter adds no field") << "a,b,"
                                                          << "," << 3 << "";
        QTest::newRow("no delimiter: whole text is field 1") << "abc"
                                                             << "," << 1 << "abc";
        QTest::newRow("n zero") << "a,b"
                                << "," << 0 << "";
        QTest::newRow("n negative") << "a,b"
                                    << "," << -1 << "";
        // Skipping only one character of the delimiter would give "|2" for field 2 here.
        QTest::newRow("two-character delimiter skipped whole") << "1||2||3"
                                                               << "||" << 2 << "2";
        QTest::newRow("two-character delimiter last") << "1||2||3"
                                                      << "||" << 3 << "3";
        // Differs from a delimiter that does not occur in the text: that gives the whole text as
        // field 1, an empty delimiter gives nothing.
        QTest::newRow("empty delimiter") << "a,b"
                                         << "" << 1 << "";
        QTest::newRow("empty text") << ""
                                    << "," << 1 << "";
        QTest::newRow("leading empty field") << ",b"
                                             << "," << 1 << "";
        QTest::newRow("chinese fields")
                << QString::fromUtf8("苹果,香蕉") << "," << 2 << QString::fromUtf8("香蕉");
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(GetToken(text, delimiter, n), expected);
        // The comma rows also go through the shorthand, which has to agree with GetToken on every
        // one of them.
        if (delimiter == ",")
            QCOMPARE(GetCommaToken(text, n), expected);
    }

    void arp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("complete entry") << "192.168.1.10"
                                        << "00-1a-2b-3c-4d-5e";
        QTest::newRow("prefix of another address") << "192.168.1.1"
                                                   << "";
        // The table writes AA:BB:CC:DD:EE:FF; the result is lower case with dashes. The flags are
        // 0x6 here, so the complete bit 0x2 has to be tested as a bit, not compared with the whole
        // value.
        QTest::newRow("upper-case hex lowered") << "10.0.0.7"
                                                << "aa-bb-cc-dd-ee-ff";
        // This address is in the table, but with flags 0x0 and a hardware address of zeros, which
        // must not be returned as if it were real.
        QTest::newRow("incomplete entry") << "10.0.0.8"
                                          << "";
        QTest::newRow("not in the table") << "172.16.0.1"
                                          << "";
        QTest::newRow("too long an address") << "192.168.100.100.1"
                                             << "";
        QTest::newRow("empty address") << ""
                                       << "";
    }
    void arp()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        // The lookup takes the table's path, so the test reads this copy in the layout of the
        // Linux ARP table and does not depend on the machine's neighbours.
        const QString table = m_dir.filePath("arp");
        QFile f(table);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "192.168.1.10     0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n"
                "10.0.0.7         0x1         0x6         AA:BB:CC:DD:EE:FF     *        eth1\n"
                "10.0.0.8         0x1         0x0         00:00:00:00:00:00     *        eth1\n");
        // Closing flushes QFile's buffer; before that the lookup could read an incomplete table.
        f.close();
        QCOMPARE(arp::lookup(address, table), expected);
        QCOMPARE(arp::lookup("192.168.1.10", m_dir.filePath("no-such-table")), QString());
    }

    // Passwords are compared in a normal form, without outer blanks and without regard to case,
    // both against a hash and against a plain stored value.
    void passwords()
    {
        const QString stored = pwhash::hashPassword("qetor");
        QVERIFY(stored.startsWith("$argon2id$"));
        // Compared without case, since the normal form may differ in case from what was typed.
        QVERIFY(!stored.contains("QETOR", Qt::CaseInsensitive));
        QVERIFY(pwhash::verifyPassword("qetor", stored));
        QVERIFY(pwhash::verifyPassword("  QeToR ", stored));
        QVERIFY(!pwhash::verifyPassword("qetorx", stored));
        QVERIFY(!pwhash::verifyPassword("", stored));
        QVERIFY(pwhash::hashPassword("qetor") != stored); // salted
        // The programs hash at libsodium's interactive limits (64 MiB, two passes).
        QVERIFY2(stored.startsWith("$argon2id$v=19$m=65536,t=2,"), qPrintable(stored));

        // The cheap cost of the tests gives a hash of the same form, verified the same way; a
        // hash keeps its own cost when the setting changes back.
        pwhash::setHashCost(pwhash::cheapestCost());
        const QString cheap = pwhash::hashPassword("qetor");
        // Back to the interactive cost before the cheap hash is verified: verification has to take
        // the cost from the hash text (m=8, t=1), not from the current setting.
        pwhash::setHashCost(pwhash::interactiveCost());
        QVERIFY2(cheap.startsWith("$argon2id$v=19$m=8,t=1,"), qPrintable(cheap));
        QVERIFY(pwhash::verifyPassword(" QETOR", cheap));
        QVERIFY(!pwhash::verifyPassword("qetorx", cheap));
        QVERIFY(pwhash::hashPassword("qetor").startsWith("$argon2id$v=19$m=65536,t=2,"));

        // A plain value left by an older database is compared in normal form.
        QVERIFY(pwhash::isLegacyPlain("abc"));
        // Both sides are normalised: " ABC" and "abc " come to the same text.
        QVERIFY(pwhash::verifyPassword(" ABC", "abc "));
        QVERIFY(!pwhash::verifyPassword("abd", "abc"));
        QVERIFY(pwhash::verifyPassword("", ""));
    }

    void secrets()
    {
        // The last character is outside ASCII, so the round trip also shows that the text's
        // encoding survives.
        const QString stored = SecretStore::protect(QString::fromUtf8("pwvtqm密"));
        QVERIFY(stored.startsWith("enc1:"));
        QVERIFY(!stored.contains("pwvtqm"));
        bool ok = false;
        QCOMPARE(SecretStore::reveal(stored, &ok), QString::fromUtf8("pwvtqm密"));
        QVERIFY(ok);
        // Protecting the text above created the key file; only its owner may read or write it.
        QCOMPARE(fileMode(SecretStore::keyFile()), 0600);
        // Plain values typed by hand are read as they are.
        QCOMPARE(SecretStore::reveal("plain", &ok), QString("plain"));
        QVERIFY(ok);
        // Damaged text or another key: refused, never garbage.
        SecretStore::reveal("enc1:AAAA", &ok);
        // AAAA is well-formed Base64 but only three bytes, so the refusal has to come from the
        // content, not from the decoding.
        QVERIFY(!ok);
        QString damaged = stored;
        // A character well inside the Base64 text: every one of its bits counts (the last
        // characters before padding may carry ignored bits).
        const qsizetype at = QString("enc1:").size() + 10;
        // Swaps in A, or B where an A already stands, so the character is certain to change and
        // stays valid Base64.
        damaged[at] = damaged.at(at) == u'A' ? u'B' : u'A';
        SecretStore::reveal(damaged, &ok);
        QVERIFY(!ok);
        // The sealed text itself is undamaged; only the key differs now, and that alone must make
        // it unreadable.
        SecretStore::setKeyFile(m_dir.filePath("other.key"));
        SecretStore::reveal(stored, &ok);
        QVERIFY(!ok);
        // The setting outlives this test, so the common key file is put back for the slots that
        // follow.
        SecretStore::setKeyFile(m_dir.filePath("cfg/Korvane/secret.key"));
    }

    // Each program reads the shared DB section over its own defaults.
    void dbSectionRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("trayDefaults");
        QTest::addColumn<QStringList>("expected"); // host, port, database, user, password
        QTest::addColumn<bool>("opened");
        // Sealed while the rows are built, so the key file must already be set, and must still be
        // the same one when the row is read.
        const QByteArray sealed = SecretStore::protect("s3cret").toLatin1();
        QTest::newRow("missing, Merchdesk")
                << QByteArray() << false
                << QStringList{ "127.0.0.1", "54320", "kvscaledb", "dolvex", "pwvtqm" } << true;
        QTest::newRow("missing, tray server")
                << QByteArray("[System]\r\nDBType=1\r\n") << true
                << QStringList{ "127.0.0.1", "54320", "kvscaledb", "kvscale", "wzplrak" } << true;
        // Section and key names match in any case, and blanks, the tab and the control character
        // before pos are dropped. "1x" is not read as 1: the port falls back to the default 54320.
        QTest::newRow("values trimmed, bad port")
                << QByteArray("[db]\r\nserverip= 10.0.0.9\t\r\nPORT=1x\r\nDATABASE= shop "
                              "\r\nUID=\x01pos\r\nPASSWORD=  clear  \r\n")
                << false << QStringList{ "10.0.0.9", "54320", "shop", "pos", "clear" } << true;
        // Only port and password are in the file; host, database and user come from the defaults.
        QTest::newRow("protected password")
                << QByteArray("[DB]\r\nPORT=5433\r\nPASSWORD=" + sealed + "\r\n") << true
                << QStringList{ "127.0.0.1", "5433", "kvscaledb", "kvscale", "s3cret" } << true;
        // A sealed password that cannot be opened becomes empty and is reported through the flag;
        // the default password does not take its place.
        QTest::newRow("password of another key")
                << QByteArray("[DB]\r\nPASSWORD=enc1:@@@\r\n") << false
                << QStringList{ "127.0.0.1", "54320", "kvscaledb", "dolvex", "" } << false;
    }

    void dbSectionRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, trayDefaults);
        QFETCH(QStringList, expected);
        QFETCH(bool, opened);
        const QString path = m_dir.filePath("db.ini");
        QFile::remove(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        const DbSection defaults =
                trayDefaults ? dbDefaults("kvscale", "wzplrak") : dbDefaults("dolvex", "pwvtqm");
        // Starts as the opposite of the expected value, so the comparison below fails if read
        // leaves the flag untouched.
        bool passwordOpened = !opened;
        const DbSection db = DbSection::read(ProfileIni(path), defaults, &passwordOpened);
        QCOMPARE((QStringList{ db.host, QString::number(db.port), db.database, db.user,
                               db.password }),
                 expected);
        QCOMPARE(passwordOpened, opened);
    }

    void dbSectionWrite()
    {
        const QString path = m_dir.filePath("dbw.ini");
        QFile::remove(path);
        DbSection db = dbDefaults("dolvex", "pwvtqm");
        {
            // Saved and then read through a second object, so the checks below see what reached
            // the disk and not values kept in memory.
            ProfileIni ini(path);
            db.write(ini);
            QVERIFY(ini.save());
        }
        ProfileIni ini(path);
        const QString sealed = ini.readString("DB", "PASSWORD", "");
        QVERIFY(sealed.startsWith("enc1:"));
        // Searches the raw bytes of the file, so the plain password would be found under any key.
        QVERIFY(!readAll(path).contains("pwvtqm"));
        QCOMPARE(ini.readString("DB", "PORT", ""), QString("54320"));
        bool opened = false;
        // The defaults passed here are an empty section, so the password can only come from the
        // file.
        QCOMPARE(DbSection::read(ini, DbSection(), &opened).password, QString("pwvtqm"));
        QVERIFY(opened);

        // Written again unchanged: the protected value stays as it is.
        db.write(ini);
        // The sealed text itself is compared, not just the password it opens to: an unchanged
        // password must not rewrite the line.
        QCOMPARE(ini.readString("DB", "PASSWORD", ""), sealed);
        // A new password replaces it; without the password the key is left alone.
        db.password = "other";
        // With false as second argument the password is skipped although it has changed; the call
        // after it writes it.
        db.write(ini, false);
        QCOMPARE(ini.readString("DB", "PASSWORD", ""), sealed);
        db.write(ini);
        QCOMPARE(DbSection::read(ini, DbSection()).password, QString("other"));
        QVERIFY(ini.readString("DB", "PASSWORD", "").startsWith("enc1:"));
    }

    void instanceLock()
    {
        {
            // Both locks live in one process, so the lock has to work between two objects and not
            // just between processes. The end of the block releases it.
            InstanceLock first("KorvaneMerchdesk", m_dir.path());
            QVERIFY(first.tryLock());
            InstanceLock second("KorvaneMerchdesk", m_dir.path());
            QVERIFY(!second.tryLock());
        }
        InstanceLock again("KorvaneMerchdesk", m_dir.path());
        QVERIFY(again.tryLock());
    }

    // A second start asks the running copy to show its window; the socket goes with the copy,
    // and one left by a copy that crashed is replaced by the next.
    void instanceLockSecondStartAsksToShow()
    {
        const QString sock = m_dir.filePath("KorvanePushrun.sock");
        {
            // An ordinary file at the socket's path stands for the leftover; listening has to
            // clear it away first, as a path that exists cannot be bound.
            QFile stale(sock);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        {
            InstanceLock first("KorvanePushrun", m_dir.path());
            QVERIFY(first.tryLock());
            QCOMPARE(first.socketPath(), sock);
            int shown = 0;
            QVERIFY(first.listenForShow([&] { ++shown; }));
            QCOMPARE(fileMode(sock) & 077, 0); // this user only

            InstanceLock second("KorvanePushrun", m_dir.path());
            QVERIFY(!second.tryLock());
            // Without the lock a copy may not listen, or it would take the socket from the running
            // one.
            QVERIFY(!second.listenForShow([] {}));
            QVERIFY(second.askToShow());
            // The request arrives through the event loop, which QTRY_COMPARE keeps running until
            // the count is reached or time runs out.
            QTRY_COMPARE(shown, 1);
            // A second request shows that the listener goes on serving after the first.
            QVERIFY(second.askToShow());
            QTRY_COMPARE(shown, 2);
        }
        QVERIFY(!QFile::exists(sock));
        InstanceLock late("KorvanePushrun", m_dir.path());
        // No copy is listening any more, so the request reports failure.
        QVERIFY(!late.askToShow());
    }

    void instanceLockReleasedWhenHolderIsKilled()
    {
        // The pipe tells the parent when the child has tried the lock; without it the parent could
        // try first and take the lock itself.
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Created after the fork, so the lock belongs to the child alone. The child then
            // sleeps holding it and must not return into the test run, where it would go on with
            // the remaining tests and remove the shared folder.
            InstanceLock lock("Crashy", m_dir.path());
            const char c = lock.tryLock() ? '1' : '0';
            (void)::write(fds[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        // Blocks until the child has reported, '1' meaning that it holds the lock.
        char c = 0;
        QCOMPARE(::read(fds[0], &c, 1), ssize_t(1));
        QCOMPARE(c, '1');
        InstanceLock mine("Crashy", m_dir.path());
        QVERIFY(!mine.tryLock());
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // SIGKILL runs no destructor, so the lock must vanish with the process; waitpid has made
        // sure that it is gone. The same object may try again after a refusal.
        QVERIFY(mine.tryLock());
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // In a child, so this test program keeps its own settings: after the call no core file
    // is written and the process is not dumpable, and a crash leaves no core behind.
    void coreDumpsOff()
    {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // QVERIFY is of no use in the child, so each failed step leaves with its own exit code,
        // which the parent prints: 2 for the call itself, 3 for the core size limits, 4 for the
        // dumpable flag.
        if (child == 0) {
            if (!process::disableCoreDumps())
                ::_exit(2);
            rlimit core{};
            // The hard limit has to be 0 too, otherwise the process could raise the soft one
            // again.
            if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
                ::_exit(3);
            if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
                ::_exit(4);
            ::abort();
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child is meant to die by abort(); a normal exit means that one of its steps failed.
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString("exit %1").arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        QVERIFY(!WCOREDUMP(status));
    }

    void messageSink()
    {
        QStringList seen;
        // The sink writes to a local list by reference, so it must be replaced before this
        // function returns.
        msg::Sink old = msg::setSink([&](const QString &t, const QString &c, int flags) {
            seen << c + "|" + t + "|" + QString::number(flags);
            return int(msg::IDYES);
        });
        QCOMPARE(msg::show("q?", "提示", msg::MB_YESNO | msg::MB_ICONQUESTION), int(msg::IDYES));
        // Caption, text and flags joined by bars; 36 is the yes/no flag 4 plus the question icon
        // 32.
        QCOMPARE(seen, QStringList{ "提示|q?|36" });
        // With no sink set, show answers by itself: No to a yes/no question, OK to a plain
        // message.
        msg::setSink(nullptr);
        QCOMPARE(msg::show("q?", "提示", msg::MB_YESNO), int(msg::IDNO));
        QCOMPARE(msg::show("i", "提示", msg::MB_ICONINFORMATION), int(msg::IDOK));
        msg::setSink(old);
    }

private:
    // The two programs' defaults differ only in user and password; host, port and database are
    // common to both.
    static DbSection dbDefaults(const QString &user, const QString &password)
    {
        DbSection d;
        d.host = "127.0.0.1";
        d.port = 54320;
        d.database = "kvscaledb";
        d.user = user;
        d.password = password;
        return d;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Shared by all tests, so each uses file names of its own; the folder is deleted with the test
    // object.
    QTemporaryDir m_dir;
};

// Gives a core application without a display, which still has the event loop that the show
// requests need.
QTEST_GUILESS_MAIN(tst_BaseTools)
#include "tst_basetools.moc"
