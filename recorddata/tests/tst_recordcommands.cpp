// The main window's commands of these screens open them: the frames in their tabs (the
// picture screen read at once) and the text dialog with each command's kind, index, length
// limit and caption.
#include "core/tests/ScreenTestSupport.h"

#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"
#include "recorddata/ui/RecordDataScreens.h"
#include "recorddata/ui/Unit_frmetlist.h"
#include "recorddata/ui/Unit_frmflowinfo.h"
#include "recorddata/ui/Unit_frmpicmanage.h"
#include "recorddata/ui/Unit_frmshopextinfo.h"
#include "recorddata/ui/Unit_frmtextinput.h"

#include <QTabWidget>
#include <QToolButton>

class tst_RecordCommands : public QObject
{
    Q_OBJECT

    DmFixture m_fx;

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.open("tst_recordcommands"));
        screens::clear();
        registerRecordDataScreens();
    }

    void framesOpenInTabs()
    {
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
        QCOMPARE(pages->count(), 4);
        QCOMPARE(pages->tabText(3), QString("交易流水查询  "));
        MsgRecorder rec;
        rec.answer = msg::IDYES;
        w.close();
    }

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
        onModal([&](QDialog *dialog) {
            auto *d = qobject_cast<TFrmTextInput *>(dialog);
            QVERIFY(d);
            seen = true;
            QCOMPARE(d->TextKind, kind);
            QCOMPARE(d->TextIndex, index);
            QCOMPARE(d->TextMaxLength, maxLength);
            QCOMPARE(d->windowTitle(), caption);
            QCOMPARE(d->pnlTop->isVisible(), kind == 1212);
        });
        w.findChild<QToolButton *>(button)->click();
        QVERIFY(seen);
        MsgRecorder rec;
        rec.answer = msg::IDYES;
        w.close();
    }
};

QTEST_MAIN(tst_RecordCommands)
#include "tst_recordcommands.moc"
