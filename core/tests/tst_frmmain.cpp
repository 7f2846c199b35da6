/*
 * Tests the main window as a frame around other screens: its navigation panel and menus, its tabs,
 * the login before it and the dialogs and programs it starts. Before every test, init registers
 * placeholder widgets under the screen keys, some with a refresh function, so the window's own
 * handling can be watched alone. A click on a tool button or menu entry makes the window look up
 * the screen, open it in a new tab or activate the tab it already has, and keep a pointer to it
 * such as FrmPluList. One TDM is shared by most tests; its flags and LoginUser decide what the
 * window shows and permits. Closing a window asks a question, so closeSilently answers it.
 */
#include "DmTestSupport.h"

#include "core/base/ProfileIni.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmmain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

// Stands in for the list screens of other subsystems while the shell is tested.
class TFrmPlaceholder : public QWidget
{
    Q_OBJECT

public:
    void RefreshList() { ++refreshed; }
    // Counts the calls, so a test can tell whether the window refreshed a screen and how often.
    int refreshed = 0;
};

class tst_FrmMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        QSqlDatabase db = testdb::createDatabase("tst_frmmain");
        // DataModuleCreate connects with the settings in this file, so it is written before the
        // data module is made.
        writeFile(m_dir.filePath("config.ini"), dbSection("tst_frmmain"));
        MsgRecorder rec;
        m_dm = std::make_unique<TDM>(m_dir.path());
        QVERIFY(m_dm->DataModuleCreate());
    }

    void init()
    {
        // The registry is shared by the whole program and would carry one test's entries into the
        // next.
        screens::clear();
        // Makes a new frame without a parent on each call; the window puts it on a tab page, which
        // then owns it.
        const auto make = [] { return new TFrmPlaceholder; };
        // Registered as their subsystems register them: without or with their refresh.
        for (const screens::Frame key : { screens::Frame::PluDept, screens::Frame::PluList,
                                          screens::Frame::EtList, screens::Frame::FlowInfo })
            screens::registerFrame(key, make);
        // These three have a refresh function. The IP address screen is in neither list, and
        // tabNamesAndClosing counts on that.
        for (const screens::Frame key :
             { screens::Frame::TareInfo, screens::Frame::UserInfo, screens::Frame::LayoutList })
            screens::registerFrame(key, make, &TFrmPlaceholder::RefreshList);
        // Both values live in the shared data module and are changed by some tests, so each test
        // starts from these.
        m_dm->AIPLUFUN = false;
        m_dm->LoginUser = "admin";
    }

    void navigationAndMenus()
    {
        TFrmMain w(*m_dm);
        w.show();
        QCOMPARE(w.windowTitle(), QString("Korvane电子秤管理系统 v20.21.12.21"));
        auto *group = w.findChild<QToolBox *>("CategoryPanelGroup1");
        QVERIFY(group);
        QStringList panels;
        // Joins object name, caption and Tag, so one comparison covers the panels' identity, text
        // and order.
        for (int i = 0; i < group->count(); ++i)
            panels << group->widget(i)->objectName() + ":" + group->itemText(i) + ":"
                            + group->widget(i)->property("Tag").toString();
        // Tag agrees with the number in the object name and not with the position: cpnl04 stands
        // third, before cpnl03.
        QCOMPARE(panels,
                 QStringList({ "cpnl01:基础数据管理:1", "cpnl02:配置数据管理:2",
                               "cpnl04:标签管理:4", "cpnl03:电子秤管理:3", "cpnl05:系统管理:5" }));
        QCOMPARE(group->currentIndex(), 0);
        // The captions in the panel are filled up with blanks, ten in this case, and the test
        // fixes the exact number.
        QCOMPARE(w.findChild<QToolButton *>("btnUserManage1")->text(),
                 "用户管理" + QString(10, ' '));
        QCOMPARE(w.findChild<QToolButton *>("btnQRAM1")->text(), "qRAM收发" + QString(10, ' '));
        QCOMPARE(w.findChild<QAction *>("btnPLUEdit")->text(), QString("商品信息       [101]"));
        QVERIFY(w.findChild<QToolButton *>("btnAdjustTime2"));
        // Hidden entries and the recognition entries without AIPLUFUN.
        for (const char *name : { "btnAIPlu", "btnImportFileSetting1", "btnImportDataFormat1",
                                  "btnAutoTransSetting1" })
            QVERIFY2(!w.findChild<QToolButton *>(name)->isVisible(), name);
        // For an action isVisible() tells its own setting, so the menu does not have to be open
        // for this check.
        for (const char *name :
             { "btnAIPlu1", "btnImportFileSetting", "btnImportDataFormat", "btnAutoTransSetting" })
            QVERIFY2(!w.findChild<QAction *>(name)->isVisible(), name);
        // An ordinary entry is visible at the same time, so the checks above do not pass merely
        // because the panel is hidden.
        QVERIFY(w.findChild<QToolButton *>("btnDepart1")->isVisible());
        // The flag is switched on before the second window is made; that window then shows the
        // entries the first one hides.
        m_dm->AIPLUFUN = true;
        TFrmMain ai(*m_dm);
        ai.show();
        QVERIFY(ai.findChild<QToolButton *>("btnAIPlu")->isVisible());
        QVERIFY(ai.findChild<QAction *>("btnAIPlu1")->isVisible());
        closeSilently(w);
        closeSilently(ai);
    }

    void tabNamesAndClosing()
    {
        TFrmMain w(*m_dm);
        w.show();
        auto *pages = w.findChild<QTabWidget *>("MyPageControl");
        w.findChild<QToolButton *>("btnDepart1")->click();
        w.findChild<QToolButton *>("btnPLUEdit1")->click();
        w.findChild<QToolButton *>("btnExtraInfo1")->click();
        QCOMPARE(pages->count(), 3);
        // The title has six characters and is followed by eight blanks. A caption taken from the
        // menu entry, checked further down, is followed by just two.
        QCOMPARE(pages->tabText(0), "商品所属部门" + QString(6 + 2, ' '));
        // Pages are numbered in the order they are opened, so the second screen sits on tabSheet2.
        QCOMPARE(pages->widget(1)->objectName(), QString("tabSheet2"));
        // A QPointer becomes null when its object is deleted, which lets the test see the frame
        // being freed after the tab is closed.
        QPointer<QWidget> second = w.FrmPluList;
        QVERIFY(second);
        QCOMPARE(second->parentWidget(), pages->widget(1));

        // The menu entry of an open screen activates its tab.
        w.findChild<QAction *>("btnDepart")->trigger();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->currentIndex(), 0);

        // The close button carries the name of its page, so it can be found for one particular
        // tab.
        auto *close = w.findChild<QPushButton *>("btnCloseTab_tabSheet2");
        QVERIFY(close);
        QCOMPARE(close->text(), QString("x"));
        QCOMPARE(close->size(), QSize(27, 24));
        close->click();
        QCOMPARE(pages->count(), 2);
        QVERIFY(!second); // the frame is freed
        QVERIFY(!w.FrmPluList); // and its global cleared
        // The button is still in the middle of its own click when its tab goes away, so it is
        // deleted later. No event loop runs here, so the pending deletion is carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w.findChild<QPushButton *>("btnCloseTab_tabSheet2"));

        w.findChild<QToolButton *>("btnPLUEdit1")->click();
        QCOMPARE(pages->count(), 3);
        // The number goes on counting: three pages had been opened before, so this is tabSheet4
        // although only three tabs are open.
        QCOMPARE(pages->currentWidget()->objectName(), QString("tabSheet4"));
        QVERIFY(w.FrmPluList && w.FrmPluList != second);
        // Registered without a refresh: the screen reads its rows itself.
        QCOMPARE(qobject_cast<TFrmPlaceholder *>(w.FrmPluList.data())->refreshed, 0);

        // Commands whose caption comes from the menu entry, and the refresh after opening.
        w.findChild<QToolButton *>("btnLayout1")->click();
        // This caption has seven characters and two blanks, without the filling of the panel
        // buttons.
        QCOMPARE(pages->tabText(pages->currentIndex()), QString("智能秤布局管理  "));
        QCOMPARE(qobject_cast<TFrmPlaceholder *>(w.FrmLayoutList.data())->refreshed, 1);
        w.findChild<QToolButton *>("btnTare1")->click();
        QCOMPARE(qobject_cast<TFrmPlaceholder *>(w.FrmTareInfo.data())->refreshed, 1);
        // The tab is already open, so this click adds none, but it refreshes the rows a second
        // time.
        w.findChild<QToolButton *>("btnTare1")->click();
        QCOMPARE(qobject_cast<TFrmPlaceholder *>(w.FrmTareInfo.data())->refreshed, 2);

        // A screen not in this build opens nothing and says nothing.
        MsgRecorder rec;
        w.findChild<QToolButton *>("btnIPAddress1")->click();
        // Five tabs are open: departments, extra information, the reopened article list, layouts
        // and tares. The last click added nothing.
        QCOMPARE(pages->count(), 5);
        QVERIFY(!w.FrmIpAddress);
        QVERIFY(rec.texts.isEmpty());
        closeSilently(w);
    }

    void tabLimit()
    {
        MsgRecorder rec;
        TFrmMain w(*m_dm);
        w.show();
        auto *pages = w.findChild<QTabWidget *>("MyPageControl");
        w.findChild<QToolButton *>("btnDepart1")->click();
        // The button opened the first tab, and the loop adds MaxTabs - 1 more, which makes 20.
        // With nullptr there is no pointer that remembers the screen, so the same key can be
        // opened again and again.
        for (int i = 1; i < TFrmMain::MaxTabs; ++i)
            QVERIFY(w.OpenFrameInTab(nullptr, "x", screens::Frame::FlowInfo));
        QCOMPARE(pages->count(), 20);
        QVERIFY(rec.texts.isEmpty());

        w.findChild<QToolButton *>("btnPLUEdit1")->click();
        QCOMPARE(pages->count(), 20);
        // The limit is checked before a frame is kept, so the pointer stays null when the request
        // is refused.
        QVERIFY(!w.FrmPluList);
        QCOMPARE(rec.texts, QStringList{ "提示|打开的标签页太多，请先关闭不需要使用的!|64" });

        // An open screen is still activated at the limit.
        rec.texts.clear();
        w.findChild<QToolButton *>("btnDepart1")->click();
        // The search for an open tab comes before the limit, so the first tab is activated and no
        // message appears.
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(rec.texts.isEmpty());
        closeSilently(w);
    }

    void navigationToggle()
    {
        TFrmMain w(*m_dm);
        // Set here because the data module is shared and the start value should not depend on
        // config.ini.
        m_dm->NavigationShowFlag = true;
        w.show();
        auto *toggle = w.findChild<QAction *>("btnHideNavigation");
        auto *group = w.findChild<QToolBox *>("CategoryPanelGroup1");
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        // One click has to change four things together: the flag, the check mark, the panel and
        // the stored value. The second click must turn all four back.
        QCOMPARE(m_dm->NavigationShowFlag, false);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!group->isVisible());
        // A new ProfileIni is made for each check, so the value comes from the file as it is after
        // the click.
        QCOMPARE(ProfileIni(m_dir.filePath("config.ini"))
                         .readString("System", "NavigationShowFlag", ""),
                 QString("0"));
        toggle->trigger();
        QCOMPARE(m_dm->NavigationShowFlag, true);
        QVERIFY(toggle->isChecked());
        QVERIFY(group->isVisible());
        QCOMPARE(ProfileIni(m_dir.filePath("config.ini"))
                         .readString("System", "NavigationShowFlag", ""),
                 QString("1"));
        closeSilently(w);
    }

    void closeConfirmation()
    {
        MsgRecorder rec;
        TFrmMain w(*m_dm);
        w.show();
        w.findChild<QToolButton *>("btnDepart1")->click();
        rec.answer = msg::IDNO;
        w.findChild<QAction *>("btnExit")->trigger();
        QVERIFY(w.isVisible());
        // A refused close must leave the open tabs alone as well, not just the window.
        QCOMPARE(w.findChild<QTabWidget *>("MyPageControl")->count(), 1);
        QCOMPARE(rec.texts, QStringList{ QString("提示|确认要退出程序吗？|%1").arg(0x24) });
        rec.answer = msg::IDYES;
        // close() returns true only when the window accepted the event, so the yes went through.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    void loginGateCancelled()
    {
        MsgRecorder rec;
        TFrmMain w(*m_dm);
        // A name is set beforehand so that the test can see the cancelled login clear it.
        m_dm->LoginUser = "someone";
        // FormCreate does not return while the login dialog is open. The click is therefore queued
        // first and runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [] {
            auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->findChild<QPushButton *>("btnCancel")->click();
        });
        QVERIFY(!w.FormCreate());
        QVERIFY(m_dm->LoginUser.isEmpty());
        QVERIFY(!w.isVisible());
        QVERIFY(rec.texts.isEmpty()); // no exit question
    }

    void userManagement_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << "admin" << true;
        // The right goes by the name without regard to letter case, whereas the login itself
        // treats other letter case as another name.
        QTest::newRow("administrator in other letter case") << "Admin" << true;
        QTest::newRow("other user") << "clerk" << false;
    }
    void userManagement()
    {
        QFETCH(QString, user);
        QFETCH(bool, opens);
        MsgRecorder rec;
        // LoginUser is set directly; the window asks nothing else about who is working with it.
        m_dm->LoginUser = user;
        TFrmMain w(*m_dm);
        w.show();
        w.findChild<QToolButton *>("btnUserManage1")->click();
        // A null pointer shows that no screen was opened for a refused user.
        QCOMPARE(bool(w.FrmUserInfo), opens);
        if (opens) {
            QVERIFY(rec.texts.isEmpty());
            QCOMPARE(qobject_cast<TFrmPlaceholder *>(w.FrmUserInfo.data())->refreshed, 1);
        } else {
            QCOMPARE(rec.texts, QStringList{ "提示|用户管理功能仅[ADMIN]用户才有权操作！|64" });
        }
        closeSilently(w);
    }

    void dialogCommands()
    {
        QStringList seen;
        const auto record = [&seen](const QString &cls) {
            // Takes the place of a dialog: it gets the fields and the caption the window passes
            // and writes them to one line instead of showing anything.
            return [&seen, cls](QWidget *, const QVariantHash &f, const QString &caption) {
                QStringList keys = f.keys();
                // A QVariantHash has no fixed order, so without sorting the lines could differ
                // from run to run.
                keys.sort();
                QString line = cls + ":" + caption;
                for (const QString &k : keys)
                    line += " " + k + "=" + f.value(k).toString();
                seen << line;
            };
        };
        // Both functions hold a reference to the local list seen, so they must not be called after
        // this test; init clears the registry before the next one.
        screens::registerDialog(screens::Dialog::OperatorConfig, record("TFrmOperatorConfig"));
        screens::registerDialog(screens::Dialog::TextInput, record("TFrmTextInput"));
        TFrmMain w(*m_dm);
        w.show();
        // The order of the clicks is the order of the expected lines: seven for the number ranges,
        // then four for text input.
        for (const char *b :
             { "btnOperatorConfig1", "btnGenLabel1", "btnLabelConfig1", "btnSpecialConfig1",
               "btnTicketConfig1", "btnQuanXian1", "btnSysConfig1", "btnTicketHeader1",
               "btnTicketFoot1", "btnShopName1", "btnRunMsg1" })
            w.findChild<QToolButton *>(b)->click();
        // Commands that share a dialog differ only in what they pass. The general label covers 400
        // to 401 and the label settings go on from 402; header and footer share DataType 1211 and
        // are told apart by DataIndex 0 and 1.
        QCOMPARE(
                seen,
                QStringList({ "TFrmOperatorConfig:操作配置 ItemNoFrom=200 ItemNoTo=299",
                              "TFrmOperatorConfig:通用标签 ItemNoFrom=400 ItemNoTo=401",
                              "TFrmOperatorConfig:标签配置 ItemNoFrom=402 ItemNoTo=499",
                              "TFrmOperatorConfig:特殊配置 ItemNoFrom=600 ItemNoTo=699",
                              "TFrmOperatorConfig:收据配置 ItemNoFrom=700 ItemNoTo=799",
                              "TFrmOperatorConfig:权限配置 ItemNoFrom=800 ItemNoTo=899",
                              "TFrmOperatorConfig:系统配置 ItemNoFrom=900 ItemNoTo=999",
                              "TFrmTextInput:标头信息录入 DataIndex=0 DataType=1211 MaxLen=200",
                              "TFrmTextInput:脚注信息录入 DataIndex=1 DataType=1211 MaxLen=200",
                              "TFrmTextInput:店名录入 DataIndex=0 DataType=1212 MaxLen=200",
                              "TFrmTextInput:游动字幕录入 DataIndex=0 DataType=1213 MaxLen=100" }));
        closeSilently(w);
    }

    void missingPrograms()
    {
        // The temporary folder contains no programs, so every start below fails to find its file.
        MsgRecorder rec;
        TFrmMain w(*m_dm);
        w.show();
        w.findChild<QToolButton *>("btnLblEdit1")->click();
        QCOMPARE(rec.texts, QStringList{ "提示|标签编辑器程序【Tagsmith.exe】未找到！|64" });
        rec.texts.clear();
        w.findChild<QToolButton *>("btnUpgradeFirmware1")->click();
        w.findChild<QToolButton *>("btnRemoteControl1")->click();
        // One message per click, in click order, so index 0 belongs to the firmware button and
        // index 1 to remote control.
        QCOMPARE(rec.texts.size(), 2);
        QVERIFY(rec.texts.at(0).contains("Burnway") && rec.texts.at(0).endsWith("|48"));
        QVERIFY(rec.texts.at(1).contains("Farpanel") && rec.texts.at(1).endsWith("|48"));
        rec.texts.clear();
        w.findChild<QToolButton *>("btnChkOnline1")->click(); // the finder: silent when missing
        QVERIFY(rec.texts.isEmpty());
        closeSilently(w);
    }

    void databaseCheckFails()
    {
        MsgRecorder rec;
        QTemporaryDir app;
        // This data module has an empty folder and never runs DataModuleCreate, so it has no open
        // connection.
        TDM dead(app.path());
        dead.ServerIP = "127.0.0.1";
        // Address and port point to a place where no database server is expected to answer, so the
        // attempt to connect fails.
        dead.Port = 1;
        TFrmMain w(dead);
        w.show();
        w.findChild<QToolButton *>("btnDepart1")->click();
        // The connection is tried before the screen is made: neither a frame nor a tab is left
        // behind, and the user sees one message.
        QVERIFY(!w.FrmPluDept);
        QCOMPARE(w.findChild<QTabWidget *>("MyPageControl")->count(), 0);
        QCOMPARE(
                rec.texts,
                QStringList{ QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30) });
        closeSilently(w);
    }

private:
    // Closes a window at the end of a test. The exit question is answered with yes, because
    // otherwise the close would be refused and the window would stay open.
    static void closeSilently(TFrmMain &w)
    {
        MsgRecorder rec;
        rec.answer = msg::IDYES;
        w.close();
    }

    QTemporaryDir m_dir;
    // Declared after the folder, so the data module is gone before its files are deleted.
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(tst_FrmMain)
#include "tst_frmmain.moc"
