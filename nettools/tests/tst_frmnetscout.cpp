// The finder window over simulated scales on a loopback /24: a scan fills one row per scale
// with the right cells, stop ends it, a bad address is refused, ticked rows go into the
// registry, a stopped scan still lists what its running probes find, and a window closed while
// its probes run goes quietly.

#include "SimNet.h"
#include "core/base/ShowMsg.h"
#include "nettools/dm/Unit_dm_searchscale.h"
#include "nettools/probe/Unit_scalefindthread.h"
#include "nettools/ui/Unit_frmburnway.h"
#include "nettools/ui/Unit_frmfarpanel.h"
#include "nettools/ui/Unit_frmnetscout.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

namespace {

nettools::probe::ProbeTiming quick()
{
    nettools::probe::ProbeTiming t;
    t.serviceConnectMs = { 300, 200, 100 };
    t.smartConnectMs = { 100, 100 };
    t.stoppedTailMs = 20;
    t.doneTailMs = 20;
    return t;
}

QStringList rowCells(QTableWidget *grid, int r)
{
    QStringList cells;
    for (int c = 1; c <= 8; ++c)
        cells << grid->item(r, c)->text();
    return cells;
}

} // namespace

class tst_FrmNetscout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scanTickAdd();
    void badAddressStartsNothing_data();
    void badAddressStartsNothing();
    void stopAndCloseDuringScan();
    void scanAddressBox();
    void progressFollowsTheAddresses_data();
    void progressFollowsTheAddresses();
    void firmwareWindowOnce();
    void remoteWindowOnceAndCloseGuard_data();
    void remoteWindowOnceAndCloseGuard();

private:
    QStringList m_messages;
    nettools::dm::TDM_SearchScale m_dm{ QString() };
};

void tst_FrmNetscout::initTestCase()
{
    msg::setSink([this](const QString &text, const QString &caption, int) {
        m_messages << caption + '|' + text;
        return int(msg::IDOK);
    });
}

void tst_FrmNetscout::scanTickAdd()
{
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::Scales scales;
    transfer::sim::ScaleIdentity a;
    a.scaleNumber = 5;
    a.type = "5210w";
    a.firmware = "v2.1";
    a.mac = "02-00-00-aa-bb-cc";
    QVERIFY(scales.add(prefix + ".11", nettools::probe::kScalePort, a));
    transfer::sim::ScaleIdentity b;
    b.type = "TK53/51";
    QVERIFY(scales.add(prefix + ".12", nettools::probe::kScalePort, b));
    QVERIFY(scales.add(prefix + ".200", nettools::probe::kScalePort));
    QVERIFY(scales.add(prefix + ".50", 5555));

    QSqlDatabase db = testdb::createDatabase("tst_frmnetscout");
    int reopened = 0;
    TFrmNetscout w(m_dm);
    w.SetRegistry(db, [&] { ++reopened; });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.windowTitle().contains("build"));
    w.Scan().SetTiming(quick());
    w.cboIPAddress->setEditText(prefix + ".1");
    w.ipSt->setValue(254);
    w.ipTo->setValue(1);
    w.btnSearchIP->click();
    QCOMPARE(w.ipSt->value(), 1);
    QCOMPARE(w.ipTo->value(), 254);
    QTRY_VERIFY_WITH_TIMEOUT(w.memLog->toPlainText().endsWith("搜索完成！"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(w.Scan().RunningProbes(), 0, 10000);
    QVERIFY(w.memLog->toPlainText().startsWith("开始搜索:" + prefix + ".1..."));
    QCOMPARE(w.FoundCount, 4);
    QCOMPARE(w.grid->item(0, 3)->text(), "秤类型");
    QVERIFY(w.grid->item(5, 5)->text().isEmpty());

    // Rows come in the order of the answers: find them by address.
    QMap<QString, int> rowOf;
    for (int r = 1; r <= 4; ++r) {
        rowOf[w.grid->item(r, 5)->text()] = r;
        QCOMPARE(w.grid->item(r, 1)->text(), QString::number(r));
        QCOMPARE(w.grid->item(r, 0)->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }
    const int ra = rowOf.value(prefix + ".11");
    const int smart = rowOf.value(prefix + ".50");
    QVERIFY(ra > 0 && smart > 0 && rowOf.value(prefix + ".12") > 0);
    QCOMPARE(rowCells(w.grid, ra).mid(1),
             QStringList({ "5", "5210W", "V2.1", prefix + ".11", "255.255.255.0",
                           "02-00-00-AA-BB-CC",
                           "SCALENUMBER:5\r\nSCALETYPE:5210w\r\nAPPLSW:v2.1\r\nMASK:255.255.255."
                           "0\r\nMAC:02-00-00-aa-bb-cc" }));
    QCOMPARE(rowCells(w.grid, smart).mid(1),
             QStringList({ "", "5210PRO", "", prefix + ".50", "", "", "" }));

    // Selecting a row fills the detail memo and picks the popup.
    w.grid->setCurrentCell(ra, 2);
    QCOMPARE(w.SelectedIP, prefix + ".11");
    QVERIFY(w.memDetailInfo->toPlainText().startsWith("SCALENUMBER:5"));
    bool classic = false;
    bool smartMenu = false;
    QVERIFY(w.PopupOffered(&classic, &smartMenu));
    QVERIFY(classic && !smartMenu);
    w.grid->setCurrentCell(smart, 2);
    QVERIFY(w.PopupOffered(&classic, &smartMenu));
    QVERIFY(!classic && smartMenu);

    // Tick two rows (the title row cannot be ticked), add them.
    w.grid->setCurrentCell(0, 1);
    w.btnSel->click();
    QVERIFY(std::none_of(w.RowChecked.begin(), w.RowChecked.end(),
                         [](bool ticked) { return ticked; }));
    w.btnSelAll->click();
    w.grid->setCurrentCell(rowOf.value(prefix + ".12"), 1);
    w.btnSel->click();
    w.grid->setCurrentCell(rowOf.value(prefix + ".200"), 1);
    w.btnSel->click();
    QCOMPARE(w.grid->item(ra, 0)->data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    w.btnAddList->click();
    QCOMPARE(reopened, 1);
    QSqlQuery q(db);
    QVERIFY(q.exec("select scaleno, scaleip, scaletypeno from scaleinfo order by scaleno"));
    QStringList rows;
    while (q.next())
        rows << q.value(1).toString() + ' ' + q.value(2).toString();
    rows.sort();
    QCOMPARE(rows, QStringList({ prefix + ".11 4", prefix + ".50 7" }));
    QVERIFY(m_messages.isEmpty());
}

void tst_FrmNetscout::badAddressStartsNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("three parts") << "192.168.1";
    QTest::newRow("part of 255") << "192.168.1.255";
}

void tst_FrmNetscout::badAddressStartsNothing()
{
    QFETCH(QString, address);
    m_messages.clear();
    TFrmNetscout w(m_dm);
    w.show();
    QVERIFY(w.btnAddList->isHidden());
    QCOMPARE(w.windowTitle(), "Korvane在线秤扫描、控制及升级... build 20.21.12.9");
    w.cboIPAddress->setEditText(address);
    w.btnSearchIP->click();
    QCOMPARE(m_messages, QStringList("提示！|请从列表中选择或输入正确的IP地址！"));
    QVERIFY(!w.Scan().Scanning());
    QVERIFY(w.memLog->toPlainText().isEmpty());
}

void tst_FrmNetscout::stopAndCloseDuringScan()
{
    // Service ports that hold each connect for its whole limit, and a smart scale among them
    // whose probe is still waiting on its service port when the scan stops.
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::StalledPorts stalled;
    for (int n = 1; n <= 40; ++n)
        QVERIFY(stalled.add(prefix + '.' + QString::number(n), nettools::probe::kScalePort));
    nettools::tests::Scales scales;
    QVERIFY(scales.add(prefix + ".3", 5555));
    auto w = std::make_unique<TFrmNetscout>(m_dm);
    w->show();
    w->Scan().SetTiming(quick());
    w->cboIPAddress->setEditText(prefix + ".1");
    w->ipSt->setValue(1);
    w->ipTo->setValue(40);
    w->btnSearchIP->click();
    QTRY_COMPARE(w->Scan().RunningProbes(), nettools::probe::kMaxRunningProbes);
    QCOMPARE(w->FoundCount, 0);
    w->btnStop->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->memLog->toPlainText().endsWith("人为终止搜索！"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w->Scan().RunningProbes(), 0, 5000);
    QCOMPARE(w->FoundCount, 1);
    QCOMPARE(rowCells(w->grid, 1).mid(1, 4), QStringList({ "", "5210PRO", "", prefix + ".3" }));
    QCOMPARE(w->memLog->toPlainText().count("开始搜索:"), nettools::probe::kMaxRunningProbes);

    // Closed and freed during a scan: the probes stop and no report reaches the freed window.
    w->btnSearchIP->click();
    QTRY_VERIFY(w->Scan().ThreadCount() >= 5);
    w->close();
    w.reset();
    QTest::qWait(100);
}

void tst_FrmNetscout::progressFollowsTheAddresses_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("a whole /24") << 1 << 254;
    QTest::newRow("seven addresses") << 10 << 16;
    QTest::newRow("one address") << 9 << 9;
}

// The progress bar moves with each address whose probe starts, in address order, stands at
// 100 % with the last until the final log line, and then goes back to 0.
void tst_FrmNetscout::progressFollowsTheAddresses()
{
    QFETCH(int, first);
    QFETCH(int, last);
    const QString prefix = nettools::tests::testPrefix();
    nettools::tests::Scales scales;
    QVERIFY(scales.add(prefix + '.' + QString::number(last), nettools::probe::kScalePort));
    TFrmNetscout w(m_dm);
    w.show();
    w.Scan().SetTiming(quick());
    w.cboIPAddress->setEditText(prefix + ".1");
    w.ipSt->setValue(first);
    w.ipTo->setValue(last);
    // The bar's value as each log line arrives: the line of an address comes just before the
    // bar takes that address's share.
    QStringList seen;
    connect(w.memLog, &QPlainTextEdit::textChanged, &w, [&] {
        const QString text = w.memLog->toPlainText();
        const QString line = text.mid(text.lastIndexOf('\n') + 1);
        if (!line.isEmpty())
            seen << line + ' ' + QString::number(w.ProgressBar1->value());
    });
    w.btnSearchIP->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.memLog->toPlainText().endsWith("搜索完成！"), 60000);
    QStringList expected;
    const int count = last - first + 1;
    for (int n = 0; n < count; ++n)
        expected << "开始搜索:" + prefix + '.' + QString::number(first + n) + "... "
                        + QString::number(n * 100 / count);
    expected << "搜索完成！ 100";
    QCOMPARE(seen, expected);
    // With the final line the bar is back at 0 for the next scan.
    QCOMPARE(w.ProgressBar1->value(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.Scan().RunningProbes(), 0, 10000);
    QCOMPARE(w.FoundCount, 1);
}

// The scan box shows a whole address, and offers this computer's networks first, then the
// registry's and the usual scale networks.
void tst_FrmNetscout::scanAddressBox()
{
    TFrmNetscout w(m_dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.cboIPAddress->setEditText(QStringLiteral("192.168.100.254"));
    auto *edit = w.cboIPAddress->lineEdit();
    QVERIFY(edit->width()
            > edit->fontMetrics().horizontalAdvance(QStringLiteral("192.168.100.254")));
    QStringList items;
    for (int i = 0; i < w.cboIPAddress->count(); ++i)
        items << w.cboIPAddress->itemText(i);
    QCOMPARE(items.mid(0, w.LocalAddresses.size()), w.LocalAddresses);
    QVERIFY(items.contains(QStringLiteral("192.168.1.1"))
            || std::any_of(w.LocalAddresses.begin(), w.LocalAddresses.end(),
                           [](const QString &a) { return a.startsWith("192.168.1."); }));
}

// "更新固件" opens the firmware window for the selected scale; while it shows, a second request
// only says so.
void tst_FrmNetscout::firmwareWindowOnce()
{
    m_messages.clear();
    TFrmNetscout w(m_dm);
    w.show();
    w.SelectedIP = QStringLiteral("192.168.3.44");
    auto *n1 = w.findChild<QAction *>(QStringLiteral("N1"));
    QVERIFY(n1);
    n1->trigger();
    QVERIFY(w.FrmBurnway && w.FrmBurnway->isVisible());
    QVERIFY(!w.FrmBurnway->isModal());
    QCOMPARE(w.FrmBurnway->cboIp->currentText(), QStringLiteral("192.168.3."));
    QCOMPARE(w.FrmBurnway->spinIpA->value(), 44);
    n1->trigger();
    QCOMPARE(m_messages, QStringList{ QStringLiteral("提示|固件更新界面已打开！！！") });
    TFrmBurnway *first = w.FrmBurnway;
    first->hide();
    w.SelectedIP = QStringLiteral("192.168.3.45");
    n1->trigger();
    QCOMPARE(w.FrmBurnway, first);
    QCOMPARE(w.FrmBurnway->spinIpB->value(), 45);
}

// "远程控制" opens the remote-control window with the selected address; while it or the firmware
// window shows, a second request only says so and the finder refuses to close (in the main
// program's words or Netscout's).
void tst_FrmNetscout::remoteWindowOnceAndCloseGuard_data()
{
    QTest::addColumn<bool>("mainProgram");
    QTest::addColumn<QString>("firmwareRefusal");
    QTest::newRow("Netscout") << false << "提示|退出前请先退出固件更新界面！";
    QTest::newRow("main program") << true << "提示|退出前请先退出程序更新界面！";
}

void tst_FrmNetscout::remoteWindowOnceAndCloseGuard()
{
    QFETCH(bool, mainProgram);
    QFETCH(QString, firmwareRefusal);
    m_messages.clear();
    TFrmNetscout w(m_dm);
    if (mainProgram)
        w.SetRegistry(QSqlDatabase(), [] {});
    w.show();
    w.SelectedIP = QStringLiteral("192.168.3.46");
    auto *n = w.findChild<QAction *>(QStringLiteral("n"));
    QVERIFY(n);
    n->trigger();
    QVERIFY(w.FrmFarpanel && w.FrmFarpanel->isVisible());
    QVERIFY(!w.FrmFarpanel->isModal());
    QCOMPARE(w.FrmFarpanel->edtIP->text(), QStringLiteral("192.168.3.46"));
    n->trigger();
    QCOMPARE(m_messages, QStringList{ QStringLiteral("提示|远程控制界面已打开！！！") });

    m_messages.clear();
    w.findChild<QAction *>(QStringLiteral("N1"))->trigger();
    w.close();
    QVERIFY(w.isVisible());
    QCOMPARE(m_messages,
             (QStringList{ QStringLiteral("提示|退出前请先退出远程控制界面！"), firmwareRefusal }));
    m_messages.clear();
    w.FrmFarpanel->close();
    w.FrmBurnway->close();
    w.close();
    QVERIFY(!w.isVisible());
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(tst_FrmNetscout)
#include "tst_frmnetscout.moc"
