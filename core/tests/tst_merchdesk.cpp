/*
 * Takes the instance lock inside the test process, so the one program started afterwards is
 * already the second copy and must leave by itself.
 */
#include "core/base/InstanceLock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program itself: a second copy ends at once, silently, with result 0.
class tst_Merchdesk : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyEndsSilently()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // Set before the lock is made, so that its file lands in the temporary directory; the
        // child process inherits the variable as well.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        InstanceLock first(QStringLiteral("KorvaneMerchdesk"));
        QVERIFY(first.tryLock());
        QCOMPARE(first.filePath(), runtime.filePath("KorvaneMerchdesk.lock"));

        QProcess second;
        second.start(QStringLiteral(SUITE_BINARY_DIR "/bin/Merchdesk"), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.readAllStandardError(), QByteArray());
        QCOMPARE(second.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(tst_Merchdesk)
#include "tst_merchdesk.moc"
