// The database gone while a list screen opens: the user gets the database message, not an
// empty list, and the driver's own words go to the log only.

#include "core/tests/ScreenTestSupport.h"

#include "products/ui/Unit_frmpluinfo.h"

#include <QLabel>
#include <QPushButton>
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
        // After the box the screen says its records could not be read, not that there are none.
        QCOMPARE(w.StatusPanel->text(), QString("读取失败"));
        auto *failMark = w.grid->viewport()->findChild<QLabel *>("lblReadFailed");
        QVERIFY(failMark && failMark->isVisible());
        QCOMPARE(failMark->text(), QString("数据读取失败"));

        // The database back, the next read shows the records and drops the mark.
        restart.dismiss();
        QVERIFY(testdb::startServer());
        QVERIFY(DM->CheckDatabase());
        rec.texts.clear();
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(w.RS->rowCount(), 1);
        QVERIFY(!failMark->isVisible());
        QCOMPARE(w.StatusPanel->text(), QString("选中0/1"));
    }

private:
    DmFixture m_fx;
};

QTEST_MAIN(tst_DbLoss)
#include "tst_dbloss.moc"
