// The online check tab over the scale registry: the shared ticks ("全选", "刷新秤列表"),
// the checks of the ticked rows shown by the one-second repaint, the sort of the computed
// status column, and the one message when ICMP is not allowed.

#include "nettools/ui/Unit_frmpingscale.h"
#include "transfer/tests/UiTestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

class tst_FrmPingScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ticksAreTheRegistrys();
    void checkShowsStatuses();
    void noIcmpIsToldOnce();

private:
    ProgramFolder m_folder;
    QStringList statuses(TFrmPingScale &f) const;
    int ticked() const;
};

void tst_FrmPingScale::initTestCase()
{
    QVERIFY(m_folder.start("tst_frmpingscale"));
    writeFile(m_folder.path("arp"),
              "IP address       HW type     Flags       HW address            Mask     Device\n"
              "10.0.0.1         0x1         0x2         ca:8e:bf:12:34:56     *        eth0\n"
              "10.0.0.2         0x1         0x2         00:1a:2b:3c:4d:5e     *        eth0\n");
    DM->SetArpTablePath(m_folder.path("arp"));
    if (!DM->InitIcmp())
        QSKIP("this process may not send ICMP echoes");
}

void tst_FrmPingScale::init()
{
    sql("delete from scaleinfo");
    addScale(1, "10.0.0.1");
    addScale(2, "10.0.0.2");
    addScale(3, "10.0.0.3");
    addScale(4, "10.0.0.4");
    sql("update scaleinfo set selflag = 1 where scaleno = 4");
    TDM::SetPinger([](const QString &a) { return a == "10.0.0.4" ? -1 : 0; });
    TFrmPingScale::SetIcmpCheck([] { return true; });
}

void tst_FrmPingScale::cleanup()
{
    TDM::SetPinger({});
    TFrmPingScale::SetIcmpCheck({});
}

QStringList tst_FrmPingScale::statuses(TFrmPingScale &f) const
{
    // As the grid shows them, in its current order.
    QStringList out;
    QAbstractItemModel *m = f.grid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 1).data().toString() + '=' + m->index(r, 3).data().toString();
    return out;
}

int tst_FrmPingScale::ticked() const
{
    QSqlQuery q(DM->conn);
    q.exec("select count(*) from scaleinfo where selflag = 1");
    return q.next() ? q.value(0).toInt() : -1;
}

void tst_FrmPingScale::ticksAreTheRegistrys()
{
    TFrmPingScale f(*DM);
    // Opening refreshes: every tick of the registry is cleared.
    QCOMPARE(ticked(), 0);
    QCOMPARE(f.grid1->model()->rowCount(), 4);
    QCOMPARE(f.grid1->model()->headerData(3, Qt::Horizontal).toString(), "在线状态");
    f.grid1->setCurrentIndex(f.grid1->model()->index(2, 1));
    f.chkSelAll->click();
    QCOMPARE(ticked(), 4);
    QCOMPARE(f.grid1->currentIndex().row(), 2);
    f.chkSelAll->click();
    QCOMPARE(ticked(), 0);
    // A tick in the grid is stored at once.
    QAbstractItemModel *m = f.grid1->model();
    QVERIFY(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(ticked(), 1);
    f.chkSelAll->setChecked(true);
    f.btnRefresh->click();
    QVERIFY(!f.chkSelAll->isChecked());
    QCOMPARE(ticked(), 0);
    // Nothing ticked: the check starts nothing and only empties the status column.
    f.StatusSlots[1] = "old";
    f.btnPingAll->click();
    QCOMPARE(f.RunningChecks(), 0);
    QVERIFY(f.StatusSlots[1].isEmpty());
}

void tst_FrmPingScale::checkShowsStatuses()
{
    TFrmPingScale f(*DM);
    f.show();
    QAbstractItemModel *m = f.grid1->model();
    for (int r : { 0, 1, 3 })
        QVERIFY(m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole));
    f.btnPingAll->click();
    QVERIFY(f.btnPingAll->isEnabled());
    QCOMPARE(f.Timer1->interval(), 1000);
    const QStringList expected = { "1=在线,TK00系列,Mac:CA-8E-BF-12-34-56",
                                   "2=在线,型号未知,Mac:00-1A-2B-3C-4D-5E", "3=", "4=不在线！" };
    QTRY_COMPARE_WITH_TIMEOUT(statuses(f), expected, 5000);
    // The status column sorts in the grid: descending first, then ascending.
    f.grid1->horizontalHeader()->sectionClicked(3);
    QCOMPARE(statuses(f).first(), "2=在线,型号未知,Mac:00-1A-2B-3C-4D-5E");
    QCOMPARE(statuses(f).last(), "3=");
    f.grid1->horizontalHeader()->sectionClicked(3);
    QCOMPARE(statuses(f).first(), "3=");
    f.grid1->horizontalHeader()->sectionClicked(1);
    QCOMPARE(statuses(f).first(), "4=不在线！");
}

void tst_FrmPingScale::noIcmpIsToldOnce()
{
    TFrmPingScale::SetIcmpCheck([] { return false; });
    MsgRecorder rec;
    TFrmPingScale f(*DM);
    f.chkSelAll->click();
    f.btnPingAll->click();
    QCOMPARE(rec.texts.size(), 1);
    QVERIFY(rec.texts[0].startsWith("提示|" + TFrmPingScale::NoIcmpText));
    QCOMPARE(f.RunningChecks(), 0);
}

QTEST_MAIN(tst_FrmPingScale)
#include "tst_frmpingscale.moc"
