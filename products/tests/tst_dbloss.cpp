// The database gone while a list screen opens: the user gets the database message, not an
// empty list, and the driver's own words go to the log only.

#include "core/tests/ScreenTestSupport.h"

#include "products/ui/Unit_frmpluinfo.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>

class tst_DbLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fx.open("tst_dbloss")); }

    void pluRecordsScreenWithoutDatabase()
    {
        testdb::exec(m_fx.db,
                     "insert into pluinfo (filenr, plunr, name1) values (20240501093015, 1, 'a')");
        QVERIFY(testdb::stopServer());
        // Back up for the other tests whatever happens below.
        auto restart = qScopeGuard([] { testdb::startServer(); });
        MsgRecorder rec;
        // One line for the outage, with the driver's words.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^database not reachable: .+"));
        TFrmPluInfo w(*DM);
        w.FileNrText = "20240501093015";
        w.show();
        QVERIFY(!rec.texts.isEmpty());
        for (const QString &t : rec.texts)
            QCOMPARE(t, QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30));
        QCOMPARE(w.RS->rowCount(), 0);
    }

private:
    DmFixture m_fx;
};

QTEST_MAIN(tst_DbLoss)
#include "tst_dbloss.moc"
