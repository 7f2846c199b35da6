// The main window's commands of these screens open them: the frames in their tabs (the
// picture screen read at once) and the text dialog with each command's kind, index, length
// limit and caption. The sends these screens share say a failed read of their records.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/Choosers.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/SendStep.h"
#include "core/ui/Unit_frmmain.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "recorddata/ui/Unit_frmbarckword.h"
#include "recorddata/ui/Unit_frmbarcodeinfo.h"
#include "recorddata/ui/Unit_frmetlist.h"
#include "recorddata/ui/Unit_frmflowinfo.h"
#include "recorddata/ui/Unit_frmoperator.h"
#include "recorddata/ui/Unit_frmpicmanage.h"
#include "recorddata/ui/Unit_frmshopextinfo.h"
#include "recorddata/ui/Unit_frmtareinfo.h"
#include "recorddata/ui/Unit_frmtextinput.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

// The first two tests click the main window's buttons and look at what opens. The third builds the
// screens directly and takes their table away before a send. They share the fixture's database and
// the global DM.
class tst_RecordCommands : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

private slots:
    // The registry is global, so it is emptied first; the main window then finds just the screens
    // registered here.
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_recordcommands"));
        screens::clear();
        registerRecordDataScreens();
    }

    void framesOpenInTabs()
    {
        // The picture has to be in the table before its screen opens, since the count below shows
        // that opening reads the list.
        testdb::exec(m_fx.db, "insert into picturelist (picnr, pic) values (1, 'x')");
        TFrmMain w(*DM);
        w.show();
        auto *pages = w.findChild<QTabWidget *>("MyPageControl");
        w.findChild<QToolButton *>("btnExtraInfo1")->click();
        QVERIFY(qobject_cast<TFrmEtList *>(w.FrmEtList.data()));
        w.findChild<QToolButton *>("btnPicManage1")->click();
        auto *pics = qobject_cast<TFrmPicManage *>(w.FrmPicManage.data());
        QVERIFY(pics);
        QCOMPARE(pics->Pictures().size(), 1); // RefreshList after opening
        w.findChild<QToolButton *>("btnShopExt1")->click();
        QVERIFY(qobject_cast<TFrmShopExtInfo *>(w.FrmShopExtInfo.data()));
        w.findChild<QToolButton *>("btnFlowInfo1")->click();
        QVERIFY(qobject_cast<TFrmFlowInfo *>(w.FrmFlowInfo.data()));
        // Each of the four clicks must have added its own tab, so the flow screen is the last one,
        // at index 3. The two blanks at the end of its caption are part of the tab text.
        QCOMPARE(pages->count(), 4);
        QCOMPARE(pages->tabText(3), QString("交易流水查询  "));
        MsgRecorder rec;
        // A question asked while the window closes is answered with Yes, so no box waits for a
        // user.
        rec.answer = msg::IDYES;
        w.close();
    }

    // Header and footer share kind 1211 and differ by index, so a mixed-up index would edit the
    // wrong text. The running message has a limit of 100 instead of 200.
    void textCommands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("caption");
        QTest::newRow("header") << "btnTicketHeader1" << 1211 << 0 << 200 << "标头信息录入";
        QTest::newRow("footer") << "btnTicketFoot1" << 1211 << 1 << 200 << "脚注信息录入";
        QTest::newRow("shop name") << "btnShopName1" << 1212 << 0 << 200 << "店名录入";
        QTest::newRow("running message") << "btnRunMsg1" << 1213 << 0 << 100 << "游动字幕录入";
    }
    void textCommands()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, maxLength);
        QFETCH(QString, caption);
        TFrmMain w(*DM);
        w.show();
        bool seen = false;
        // Set up before the click, because a modal dialog holds up click() until it is closed. A
        // failed check inside the lambda leaves just the lambda, not the test function.
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmTextInput *>(dialog);
            QVERIFY(d);
            seen = true;
            QCOMPARE(d->TextKind, kind);
            QCOMPARE(d->TextIndex, index);
            QCOMPARE(d->TextMaxLength, maxLength);
            QCOMPARE(d->windowTitle(), caption);
            // The top panel belongs to the shop name alone; the other three commands must hide it.
            QCOMPARE(d->pnlTop->isVisible(), kind == 1212);
        });
        w.findChild<QToolButton *>(button)->click();
        // Without this the test would pass if no dialog opened, since the checks above would never
        // run.
        QVERIFY(seen);
        MsgRecorder rec;
        rec.answer = msg::IDYES;
        w.close();
    }

    // A send whose records cannot be read (the table gone after the list showed it) tells the
    // user with the database message, sends nothing and leaves no work file.
    void sendReadFailureIsSaid_data()
    {
        // An empty row text means that nothing is inserted by the test.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::newRow("tares") << "tareinfo"
                               << "insert into tareinfo (tarenr, tarevalue) values (1, 100)";
        QTest::newRow("shop texts")
                << "shopextinfo"
                << "insert into shopextinfo (shopextnr, shopexttext) values (1, 'x')";
        QTest::newRow("operators") << "vendorinfo"
                                   << "insert into vendorinfo (vendornr, vendorpwd, vendorname) "
                                      "values (1, '1234', 'a')";
        QTest::newRow("barcode formats") << "barcodeinfo"
                                         << ""; // the screen seeds its formats
        QTest::newRow("public trace codes")
                << "publictraceinfo"
                << "insert into publictraceinfo (traceindex, tracecode, tracedesc) "
                   "values ('1', '2', '3')";
    }

    void sendReadFailureIsSaid()
    {
        QFETCH(QString, table);
        QFETCH(QString, row);
        // Rows left by an earlier test or data row are removed, so the list shows just what this
        // case provides.
        testdb::exec(m_fx.db, "delete from " + table);
        if (!row.isEmpty())
            testdb::exec(m_fx.db, row);
        // Owns the screen until the end of the test. The send lambda keeps a plain pointer to it
        // and must not be called after that.
        std::unique_ptr<QWidget> frame;
        std::function<void()> send;
        if (table == "tareinfo") {
            auto *f = new TFrmTareInfo(*DM);
            // This screen is the one that gets an explicit refresh; for the others, the row check
            // below shows that their list is filled without it.
            f->RefreshList();
            send = [f] { f->btnDown->click(); };
            frame.reset(f);
        } else if (table == "shopextinfo") {
            auto *f = new TFrmShopExtInfo(*DM);
            send = [f] { f->btnTrans->click(); };
            frame.reset(f);
        } else if (table == "vendorinfo") {
            auto *f = new TFrmOperator(*DM);
            send = [f] { f->btnTrans->click(); };
            frame.reset(f);
        } else if (table == "barcodeinfo") {
            auto *f = new TFrmBarcodeInfo(*DM);
            send = [f] { f->btnDownAll->trigger(); };
            frame.reset(f);
        } else {
            auto *f = new TFrmBarckword(*DM);
            send = [f] { f->N2->trigger(); };
            frame.reset(f);
        }
        frame->show();
        const QList<QTableView *> grids = frame->findChildren<QTableView *>();
        // At least one grid must show a row before the table goes away. With an empty list, a send
        // could stop for lack of records and the read failure would not be reached.
        QVERIFY(std::any_of(grids.begin(), grids.end(),
                            [](QTableView *g) { return g->model()->rowCount() > 0; }));

        int sends = 0;
        // Counts each send step that is reported; a send that gave up after the failed read leaves
        // the count at 0.
        sendstep::setObserver([&sends](const QString &, int, const QString &, int) { ++sends; });
        // Replaces the choice of a scale with a fixed answer, so the send goes on without a
        // dialog. The hook that was set before is returned and kept for restoring.
        const choose::ScaleHook chooser = choose::setScaleHook([](QWidget *, bool) {
            return choose::ScaleChoice{ true, "1", 0 };
        });
        // A failed QCOMPARE returns early, so the global hooks are put back by a guard. It is
        // declared after sends and runs before that counter goes out of scope, so the observer
        // never refers to a dead variable.
        auto restore = qScopeGuard([chooser] {
            sendstep::setObserver({});
            choose::setScaleHook(chooser);
        });
        // Renaming makes the read fail while the rows already shown stay on the screen. Both %1 in
        // the statement take the table name.
        testdb::exec(m_fx.db, QString("alter table %1 rename to %1_away").arg(table));
        // Guards run in reverse order: the table gets its name back first, then the hooks are
        // restored, and the screen is destroyed last.
        auto back = qScopeGuard([&] {
            testdb::exec(m_fx.db, QString("alter table %1_away rename to %1").arg(table));
        });
        // Created before the send so that it catches the message.
        MsgRecorder rec;
        send();
        // Exactly one message: neither silence nor a second box on top of the first.
        QCOMPARE(rec.texts.size(), 1);
        QVERIFY2(rec.texts.at(0).contains("数据库操作失败"), qPrintable(rec.texts.at(0)));
        QCOMPARE(sends, 0);
        // The send must not leave a .bin file behind in the program's tmp directory after it has
        // failed.
        QVERIFY(QDir(DM->AppPath + "tmp").entryList({ "*.bin" }).isEmpty());
    }
};

QTEST_MAIN(tst_RecordCommands)
#include "tst_recordcommands.moc"
