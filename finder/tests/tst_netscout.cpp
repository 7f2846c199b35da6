// Netscout and Burnway come up without any database: started offscreen with no PostgreSQL
// settings or server to reach, each stays up with its window until it is ended.

#include <QProcess>
#include <QTest>

class tst_Netscout : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutDatabase_data();
    void startsWithoutDatabase();
};

void tst_Netscout::startsWithoutDatabase_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("Netscout") << QStringLiteral(NETSCOUT_PATH);
    QTest::newRow("Burnway") << QStringLiteral(BURNWAY_PATH);
}

void tst_Netscout::startsWithoutDatabase()
{
    QFETCH(QString, program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Nowhere a database could be found: a program that needed one would fail or wait.
    env.insert("PGHOST", "/nonexistent");
    env.insert("PGPORT", "1");
    p.setProcessEnvironment(env);
    p.start(program, {});
    QVERIFY(p.waitForStarted(5000));
    QVERIFY(!p.waitForFinished(2000));
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(!err.contains("QSql"), err.constData());
}

QTEST_GUILESS_MAIN(tst_Netscout)
#include "tst_netscout.moc"
