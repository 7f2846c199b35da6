// The database stopped and started again while Merchdesk runs: the commands meanwhile say
// "系统数据库访问失败，请在检查后重试！！", the log gets one line for the whole outage (the
// keep-alive retries ten times a second), and the first command after the restart works without
// restarting the program. Runs alone: it stops the shared test cluster.

#include "DmTestSupport.h"

#include "core/dm/Unit_dm.h"
#include "core/ui/ListScreen.h"
#include "core/ui/Unit_frmmain.h"
#include "products/ui/ProductScreens.h"
#include "products/ui/Unit_frmplulist.h"

#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The offscreen platform's own remarks ("This plugin does not support raise()") aside.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not"))
        logLines << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

class tst_DbOutage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The log as it leaves the program, behind the data module's filter.
        previousHandler = qInstallMessageHandler(recordLog);
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        QSqlDatabase db = testdb::createDatabase("tst_dboutage");
        testdb::exec(db,
                     "insert into plulist (filenr, datasource, filedesc) "
                     "values (20240501093015, 0, '水果')");
        db.close();
        writeFile(m_dir.filePath("config.ini"), dbSection("tst_dboutage"));
        MsgRecorder quiet;
        m_dm = std::make_unique<TDM>(m_dir.path());
        QVERIFY(m_dm->DataModuleCreate());
        DM = m_dm.get();
        registerProductScreens();
    }

    void cleanupTestCase()
    {
        DM = nullptr;
        m_dm.reset();
    }

    void outageThenTheNextCommandWorks()
    {
        m_dm->LoginUser = "admin";
        TFrmMain w(*m_dm);
        w.show();
        auto *tabs = w.findChild<QTabWidget *>("MyPageControl");
        MsgRecorder rec;
        w.findChild<QToolButton *>("btnDepart1")->click();
        QCOMPARE(tabs->count(), 1);
        QVERIFY(m_dm->TimerCheckConn->isActive());

        logLines.clear();
        QVERIFY(testdb::stopServer());
        auto restart = qScopeGuard([] { testdb::startServer(); });
        // The keep-alive notices and keeps retrying.
        QTest::qWait(1500);
        w.findChild<QToolButton *>("btnDepart1")->click();
        w.findChild<QToolButton *>("btnPLUEdit1")->click();
        QTest::qWait(1500);
        const QString said = QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30);
        QCOMPARE(rec.texts, QStringList({ said, said }));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(logLines.size(), 1);
        QVERIFY2(logLines.at(0).startsWith("database not reachable: "), qPrintable(logLines.at(0)));

        restart.dismiss();
        QVERIFY(testdb::startServer());
        rec.texts.clear();
        w.findChild<QToolButton *>("btnPLUEdit1")->click();
        QCOMPARE(rec.texts, QStringList());
        QCOMPARE(tabs->count(), 2);
        auto *list = qobject_cast<TFrmPluList *>(w.FrmPluList.data());
        QVERIFY(list);
        QCOMPARE(list->RS->rowCount(), 1);
        QCOMPARE(logLines.size(), 1);

        // A second outage is a new line.
        QVERIFY(testdb::stopServer());
        auto restartAgain = qScopeGuard([] { testdb::startServer(); });
        QTest::qWait(500);
        QCOMPARE(logLines.size(), 2);
        restartAgain.dismiss();
        QVERIFY(testdb::startServer());
        QTRY_COMPARE_WITH_TIMEOUT(m_dm->TimerCheckConn->interval(), 15000, 10000);

        MsgRecorder closing;
        closing.answer = msg::IDYES;
        w.close();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(tst_DbOutage)
#include "tst_dboutage.moc"
