/*
 * Drives TDM's keep-alive by calling its timer handler directly, and reads the effect from the
 * timer's interval and the count of open attempts. The interval stands at 1000 ms after the start,
 * drops to 100 ms once a tick finds the server gone, and rises to 15000 ms after a reconnect. One
 * test stops and starts the server; the other leaves it running and holds a failed transaction
 * open. Both use the key file and the database that initTestCase prepares.
 */
#include "DmTestSupport.h"

#include "core/dm/Unit_dm.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The keep-alive across a restart of the database server. Runs alone: it stops the shared
// test cluster for a moment.
class tst_DmKeepAlive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_keys.isValid());
        SecretStore::setKeyFile(m_keys.filePath("secret.key"));
        QSqlDatabase db = testdb::createDatabase("tst_dmkeepalive");
        db.close();
    }

    void intervalsAcrossServerRestart()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        writeFile(app.filePath("config.ini"), dbSection("tst_dmkeepalive"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(dm.TimerCheckConn->isActive());
        QCOMPARE(dm.TimerCheckConn->interval(), 1000);

        // A working connection never changes the interval.
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.TimerCheckConn->interval(), 1000);
        QVERIFY(dm.TimerCheckConn->isActive());

        // The start has already counted its own opens, so the checks below compare with this base
        // and not with zero.
        const int attempts = dm.OpenAttempts();
        QVERIFY(testdb::stopServer());
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.TimerCheckConn->interval(), 100);
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.TimerCheckConn->interval(), 100);
        // Two ticks add two attempts in total: a tick does not loop on a dead server.
        QCOMPARE(dm.OpenAttempts(), attempts + 2);

        // Held off: no probe, no reopen, the interval stays.
        {
            TDM::KeepAliveHold hold(dm);
            dm.TimerCheckConnTimer();
            QCOMPARE(dm.OpenAttempts(), attempts + 2);
            QVERIFY(dm.TimerCheckConn->isActive());
        }

        QVERIFY(testdb::startServer());
        // The timer itself reconnects (100 ms ticks while the server was down).
        QTRY_COMPARE_WITH_TIMEOUT(dm.TimerCheckConn->interval(), 15000, 10000);
        QVERIFY(dm.conn.isOpen());
        QSqlQuery q(dm.conn);
        QVERIFY(q.exec("select count(*) from userinfo"));
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.TimerCheckConn->interval(), 15000);
        QVERIFY(rec.texts.isEmpty() || rec.texts.join("").contains("电子秤在线检测"));
    }

    void openTransactionIsNotReopened()
    {
        QTemporaryDir app;
        MsgRecorder rec;
        writeFile(app.filePath("config.ini"), dbSection("tst_dmkeepalive"));
        TDM dm(app.path());
        QVERIFY(dm.DataModuleCreate());
        QVERIFY(dm.conn.transaction());
        QSqlQuery q(dm.conn);
        QVERIFY(q.exec("insert into tareinfo default values"));
        // PostgreSQL now refuses further statements until the rollback, so a probe would fail
        // although the server is up, and a reopen would throw the transaction away.
        QVERIFY(!q.exec("select no_such_column from tareinfo")); // the transaction has failed
        QVERIFY(dm.KeepAliveHeld());
        const int attempts = dm.OpenAttempts();
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.OpenAttempts(), attempts);
        QCOMPARE(dm.TimerCheckConn->interval(), 1000);
        QVERIFY(dm.conn.rollback());
        QVERIFY(!dm.KeepAliveHeld());
        // With the hold gone the tick finds a working connection: no new attempt, same interval.
        dm.TimerCheckConnTimer();
        QCOMPARE(dm.OpenAttempts(), attempts);
        QCOMPARE(dm.TimerCheckConn->interval(), 1000);
    }

private:
    QTemporaryDir m_keys;
};

QTEST_GUILESS_MAIN(tst_DmKeepAlive)
#include "tst_dmkeepalive.moc"
