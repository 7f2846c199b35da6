/*
 * Works the user screens as a user would and checks the result in the widgets and in the table
 * userinfo, which the tests read over a connection of their own, m_db. One database and one TDM
 * serve the whole run, while init puts the table back to the administrator, bob and Carl before
 * every test and data row. The entry dialog is given the list of the frame, so a save there must
 * also bring that list up to date. A dialog that blocks its caller is handled by a timer queued
 * before the click that opens it. Passwords are stored as hashes and are therefore checked by
 * verifying, not by comparing text.
 */
#include "DmTestSupport.h"

#include "core/base/PasswordHash.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/CoreScreens.h"
#include "core/ui/GridPrint.h"
#include "core/ui/ListScreen.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/Unit_frmchangepwd.h"
#include "core/ui/Unit_frmmain.h"
#include "core/ui/Unit_frmuserinfo.h"
#include "core/ui/Unit_frmuserinfoinput.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Program users: the list, the entry dialog, the password change and the main window's two
// commands, against a test database.
class tst_FrmUserInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every case stores users and the dialogs hash what they save: at the programs' cost
        // that is most of this test's time. The hash form is the same (tst_basetools checks
        // both costs).
        pwhash::setHashCost(pwhash::cheapestCost());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_frmuserinfo");
        writeFile(m_dir.filePath("config.ini"), dbSection("tst_frmuserinfo"));
        MsgRecorder rec;
        m_dm = std::make_unique<TDM>(m_dir.path());
        QVERIFY(m_dm->DataModuleCreate());
        m_dm->TimerCheckConn->stop(); // ticks are run by hand below
        // The global is set to the same object, so code that uses DM and code that is handed the
        // data module work on one connection.
        DM = m_dm.get();
    }

    // Runs before each test function and also before each row of a data-driven one, so no row sees
    // users added by an earlier one.
    void init()
    {
        QSqlQuery q(m_db);
        // The row with id 1 is the seeded administrator and is the only one kept.
        QVERIFY(q.exec("delete from userinfo where id <> 1"));
        addUser("bob", "Pw1", "note of bob");
        addUser("Carl", "pw2", "");
        m_dm->LoginUser = "admin";
    }

    void listHidesAdministrator()
    {
        addUser("ADMIN", "x", "not the administrator"); // other letter case: listed
        TFrmUserInfo frame(*m_dm);
        // Attached before the first load, so it watches the rows being filled in and fails the
        // test if the model breaks Qt's rules for models.
        QAbstractItemModelTester tester(frame.List()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        frame.RefreshList();
        // Capitals sort before small letters, so Carl comes before bob. The rows were added as
        // bob, Carl, ADMIN, so this is not the order of entry.
        QCOMPARE(listedNames(frame), QStringList({ "ADMIN", "Carl", "bob" }));
        // Four users are stored and three are counted, because the administrator is left out.
        QCOMPARE(frame.findChild<QLabel *>("lblRowCount")->text(), QString("3"));
        QCOMPARE(frame.findChild<QLabel *>("lblSubtotal")->text(), QString("小计"));
        auto *model = frame.List()->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("用户名"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("备注"));
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->record().indexOf("usrpwd"), -1); // the password is never read
        // Title clicks do not sort this list.
        frame.findChild<QTableView *>("gridUserInfo")
                ->horizontalHeader()
                ->sectionClicked(0); // NOLINT
        QCOMPARE(listedNames(frame), QStringList({ "ADMIN", "Carl", "bob" }));
    }

    void refreshErrorLeavesListEmpty()
    {
        MsgRecorder rec;
        QTemporaryDir other;
        TDM dead(other.path()); // never connected
        TFrmUserInfo frame(dead);
        frame.RefreshList();
        QCOMPARE(frame.List()->rowCount(), 0);
        // The list is closed, which differs from a query that ran and found no rows.
        QVERIFY(!frame.List()->isOpen());
        QVERIFY(rec.texts.isEmpty());
    }

    void addUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: added
        QTest::addColumn<QString>("nameBoxAfter");
        const QString reserved = "提示|[ADMIN]为系统保留用户,请重新输入!|64";
        const QString exists = "提示|用户名已经存在,请在检查后重试!|64";
        // nameBoxAfter is empty here because a refused reserved name is removed from the box,
        // while the other refusals leave the name as typed.
        QTest::newRow("reserved name") << "admin" << reserved << "";
        QTest::newRow("reserved name in capitals") << "ADMIN" << reserved << "";
        // The name is trimmed and compared without regard to letter case before it is refused.
        QTest::newRow("reserved name in mixed case with blanks") << " aDmIn " << reserved << "";
        QTest::newRow("existing name") << "bob" << exists << "bob";
        // The comparison uses the trimmed name, but the box keeps its blanks.
        QTest::newRow("existing name with blanks") << " Carl " << exists << " Carl ";
        // Apart from the reserved name, letter case makes a different user, so BOB can be added
        // beside bob.
        QTest::newRow("existing name in other letter case") << "BOB"
                                                            << ""
                                                            << "";
        // Three blanks count as empty once trimmed, and the box still keeps them.
        QTest::newRow("empty name") << "   "
                                    << "提示|用户名不能为空,请重新输入!|64"
                                    << "   ";
        QTest::newRow("name with a quote") << "o'neil"
                                           << ""
                                           << "";
        QTest::newRow("sorts last") << "zed"
                                    << ""
                                    << "";
    }
    void addUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, nameBoxAfter);
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        MsgRecorder rec;
        // The dialog gets the frame's list and not a copy of its rows, so the checks at the end
        // can see what the save did to it.
        TFrmUserInfoInput dlg(*m_dm, frame.List(), &frame);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("用户录入"));
        dlg.edtUserName->setText(name);
        // Chosen to show the normal form: blanks on both sides, one inside and mixed letter case.
        dlg.edtPwd->setText("  My Pass ");
        dlg.edtNote->setText(" it's new ");
        // Counts the administrator too. With 3 users before, 4 are stored afterwards and 3 of them
        // are listed, which is why the list can be compared with this number below.
        const int before = userCount();
        dlg.findChild<QPushButton *>("btnSave")->click();
        QVERIFY(dlg.isVisible()); // add mode stays open either way
        QCOMPARE(dlg.edtUserName->text(), nameBoxAfter);
        QCOMPARE(dlg.focusWidget(), dlg.edtUserName);
        if (!message.isEmpty()) {
            QCOMPARE(rec.texts, QStringList{ message });
            QCOMPARE(userCount(), before);
            // After a refusal the user corrects the name alone, so the password must not have to
            // be typed again.
            QCOMPARE(dlg.edtPwd->text(), QString("  My Pass ")); // the rest stays as typed
            return;
        }
        QVERIFY(rec.texts.isEmpty());
        QCOMPARE(userCount(), before + 1);
        QVERIFY(dlg.edtPwd->text().isEmpty() && dlg.edtNote->text().isEmpty());
        QSqlQuery q(m_db);
        q.prepare("select usrpwd, usrnote from userinfo where usrname = :n");
        // Found by the trimmed name, which shows that blanks around it were not stored.
        q.bindValue(":n", name.trimmed());
        QVERIFY(q.exec() && q.next());
        const QString stored = q.value(0).toString();
        QVERIFY(stored.startsWith("$argon2id$"));
        // The password's normal form: blanks around and letter case do not count, inner
        // blanks do.
        QVERIFY(pwhash::verifyPassword("my pass", stored));
        QVERIFY(pwhash::verifyPassword("MY PASS", stored));
        QVERIFY(!pwhash::verifyPassword("mypass", stored));
        // The note was typed with blanks around it and a straight apostrophe; it is stored trimmed
        // and with a typographic one.
        QCOMPARE(q.value(1).toString(), QString("it’s new"));
        // The list was re-read and stands on its last row.
        QCOMPARE(frame.List()->rowCount(), before); // the administrator is not listed
        // This is the last row in sort order and not always the new user: after adding BOB the
        // last row is bob.
        QCOMPARE(frame.List()->currentRow(), frame.List()->rowCount() - 1);
    }

    void modifyUser_data()
    {
        // The second column tells whether the stored hash has to change.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("empty password box keeps the password") << "" << false;
        QTest::newRow("blanks only keep the password") << "   " << false;
        QTest::newRow("new password") << " New Pw " << true;
    }
    void modifyUser()
    {
        QFETCH(QString, password);
        QFETCH(bool, replaced);
        // Taken before the dialog opens, so an untouched password can be recognised by its
        // unchanged text.
        const QString oldHash = storedPassword("bob");
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        // The button works on the current row, so bob is selected by his id first.
        QVERIFY(frame.List()->selectKey(userId("bob")));
        MsgRecorder rec;
        // The click on btnModify returns only when the dialog is closed, so everything done inside
        // it is queued here and runs in the dialog's event loop.
        QTimer::singleShot(0, this, [&] {
            auto *dlg = qobject_cast<TFrmUserInfoInput *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->edtUserName->text(), QString("bob"));
            QCOMPARE(dlg->edtNote->text(), QString("note of bob"));
            // The box starts empty because a hash cannot be turned back into a password; leaving
            // it empty means that the old one stays.
            QVERIFY(dlg->edtPwd->text().isEmpty());
            // The name cannot be changed here, so an edit never has to deal with a clash of names.
            QVERIFY(!dlg->edtUserName->isEnabled());
            dlg->edtPwd->setText(password);
            dlg->edtNote->setText("changed");
            dlg->findChild<QPushButton *>("btnSave")->click();
            // If the save leaves the dialog open, reject() ends it. Otherwise the click below
            // would not return and the test would hang.
            if (dlg->isVisible())
                dlg->reject();
        });
        frame.findChild<QPushButton *>("btnModify")->click();
        QVERIFY(rec.texts.isEmpty());
        const QString now = storedPassword("bob");
        QCOMPARE(now != oldHash, replaced);
        // Either the new password fits or the old one still does, both in their normal form.
        QVERIFY(pwhash::verifyPassword(replaced ? "new pw" : "pw1", now));
        // The list has been read again and still stands on bob, now with the new note.
        QCOMPARE(frame.List()->currentValue("usrnote").toString(), QString("changed"));
        QCOMPARE(frame.List()->currentValue("usrname").toString(), QString("bob"));
    }

    void modifyDeletedUser()
    {
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        MsgRecorder rec;
        TFrmUserInfoInput dlg(*m_dm, frame.List());
        // Mode and id are set by hand instead of through the button, so the dialog is not modal
        // and the row can be deleted while it is open.
        dlg.EditMode = 2;
        dlg.EditId = userId("bob");
        dlg.edtUserName->setText("bob");
        dlg.show();
        QSqlQuery q(m_db);
        // Deleted over the test's own connection, as another workstation would do it behind the
        // dialog's back.
        QVERIFY(q.exec("delete from userinfo where usrname = 'bob'"));
        dlg.edtNote->setText("lost");
        dlg.findChild<QPushButton *>("btnSave")->click();
        QCOMPARE(rec.texts, QStringList{ "提示|当前用户信息已丢失，请在检查后重试！|64" });
        QVERIFY(dlg.isVisible());
        // Administrator and Carl remain: the save did not bring the deleted user back as a new
        // row.
        QCOMPARE(userCount(), 2);
    }

    void deleteUser()
    {
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        QVERIFY(frame.List()->selectKey(userId("bob")));
        MsgRecorder rec;
        rec.answer = msg::IDNO;
        frame.findChild<QPushButton *>("btnDelete")->click();
        QCOMPARE(rec.texts, QStringList{ QString("提示|确认要删除当前记录吗？|%1").arg(0x24) });
        // All three users are still there, since the answer was no.
        QCOMPARE(userCount(), 3);
        // The selection has not moved, so the second click asks about bob again.
        rec.answer = msg::IDYES;
        frame.findChild<QPushButton *>("btnDelete")->click();
        QCOMPARE(userCount(), 2);
        QCOMPARE(listedNames(frame), QStringList{ "Carl" });
        QCOMPARE(frame.findChild<QLabel *>("lblRowCount")->text(), QString("1"));
        QVERIFY(userId("admin") == 1);
    }

    void printUsers()
    {
        // Name and note contain characters with a meaning in HTML, so the test can see that they
        // are printed as text.
        addUser("<b>eve</b>", "secret-pw", "a & b");
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        auto *grid = frame.findChild<QTableView *>("gridUserInfo");
        const QString html = grid::gridToHtml(grid);
        QVERIFY(html.contains("<th>用户名</th><th>备注</th>"));
        QVERIFY(html.contains("<td>&lt;b&gt;eve&lt;/b&gt;</td><td>a &amp; b</td>"));
        QVERIFY(html.contains("<td>bob</td><td>note of bob</td>"));
        // The printout is made from the grid's columns, so no hash can appear in it.
        QVERIFY(!html.contains("argon2"));

        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(m_dir.filePath("users.pdf"));
        grid::PrintSettings s;
        s.header = "用户信息";
        QCOMPARE(grid::printGrid(grid, s, &pdf), 1);
        // Only shows that a document of some size was written; its text is checked through the
        // HTML above.
        QVERIFY(QFileInfo(m_dir.filePath("users.pdf")).size() > 1000);

        // The preview switches row selection off while it is shown.
        QAbstractItemView::SelectionMode during = QAbstractItemView::SingleSelection;
        bool previewShown = false;
        QTimer::singleShot(0, this, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            previewShown = preview != nullptr;
            during = grid->selectionMode();
            // Closing the preview lets the click on btnPrint return.
            if (preview)
                preview->reject();
        });
        frame.findChild<QPushButton *>("btnPrint")->click();
        QVERIFY(previewShown);
        QCOMPARE(during, QAbstractItemView::NoSelection);
        // The mode from before the preview is back, so rows can be selected again.
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("loginUser");
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message"); // empty: changed
        QTest::addColumn<QString>("focus");
        // Old and new passwords are compared in their normal form: "Neu" and " NEU " count as
        // equal.
        QTest::newRow("old password in other case with blanks") << "bob"
                                                                << "  pW1 "
                                                                << "Neu"
                                                                << " NEU "
                                                                << ""
                                                                << "";
        // An empty new password is accepted, provided both boxes are empty.
        QTest::newRow("empty new password") << "bob"
                                            << "Pw1"
                                            << ""
                                            << ""
                                            << ""
                                            << "";
        // Both errors are present, as the new passwords differ too. Only the message about the old
        // one appears, so that check runs first.
        QTest::newRow("wrong old password comes first") << "bob"
                                                        << "pw2"
                                                        << "a"
                                                        << "b"
                                                        << "提示|旧密码不正确，请重新输入！|64"
                                                        << "edtOldPwd";
        QTest::newRow("new passwords differ") << "bob"
                                              << "pw1"
                                              << "neu"
                                              << "neu2"
                                              << "提示|两次新密码不一致，请重新输入！|64"
                                              << "edtNewPwd1";
        // Blanks are removed only at the ends, so these two are different passwords.
        QTest::newRow("inner blank counts") << "bob"
                                            << "pw1"
                                            << "n eu"
                                            << "neu"
                                            << "提示|两次新密码不一致，请重新输入！|64"
                                            << "edtNewPwd1";
        // No user of this name exists when the button is pressed, which is the same to the dialog
        // as one deleted after login.
        QTest::newRow("user deleted meanwhile") << "ghost"
                                                << "pw1"
                                                << "neu"
                                                << "neu"
                                                << "提示|当前用户信息已丢失，请在检查后重试！|64"
                                                << "";
        // The row is looked up by the exact name, so bob's password must not be changed for BOB.
        QTest::newRow("name in other letter case is another user")
                << "BOB"
                << "pw1"
                << "neu"
                << "neu"
                << "提示|当前用户信息已丢失，请在检查后重试！|64"
                << "";
    }
    void changePassword()
    {
        QFETCH(QString, loginUser);
        QFETCH(QString, oldPwd);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Always bob's hash, also in the rows where somebody else is logged in, so that a change
        // to the wrong user is noticed.
        const QString before = storedPassword("bob");
        m_dm->LoginUser = loginUser;
        MsgRecorder rec;
        TFrmChangePwd dlg(*m_dm);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("修改密码"));
        dlg.findChild<QLineEdit *>("edtOldPwd")->setText(oldPwd);
        dlg.findChild<QLineEdit *>("edtNewPwd1")->setText(new1);
        dlg.findChild<QLineEdit *>("edtNewPwd2")->setText(new2);
        dlg.findChild<QPushButton *>("btnChangePwd")->click();
        if (message.isEmpty()) {
            QCOMPARE(rec.texts, QStringList{ "提示|密码修改成功！|64" });
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(pwhash::verifyPassword(new1, storedPassword("bob")));
            // The old password must no longer fit, so the new hash replaced the old one.
            QVERIFY(!pwhash::verifyPassword("pw1", storedPassword("bob")));
            return;
        }
        QCOMPARE(rec.texts, QStringList{ message });
        QVERIFY(dlg.isVisible());
        QCOMPARE(storedPassword("bob"), before);
        // An empty value means that the row makes no statement about the focus.
        if (!focus.isEmpty())
            QCOMPARE(dlg.focusWidget()->objectName(), focus);
        QCOMPARE(dlg.findChild<QLineEdit *>("edtOldPwd")->text(), oldPwd); // not cleared
    }

    void changeLegacyPlainPassword()
    {
        QSqlQuery q(m_db);
        // Overwrites the hash from init with plain text, the form an old table may still hold.
        QVERIFY(q.exec("update userinfo set usrpwd = 'Plain' where usrname = 'Carl'"));
        m_dm->LoginUser = "Carl";
        MsgRecorder rec;
        TFrmChangePwd dlg(*m_dm);
        dlg.findChild<QLineEdit *>("edtOldPwd")->setText("plain");
        // x and X are the same password in normal form, so the two boxes agree.
        dlg.findChild<QLineEdit *>("edtNewPwd1")->setText("x");
        dlg.findChild<QLineEdit *>("edtNewPwd2")->setText("X");
        dlg.findChild<QPushButton *>("btnChangePwd")->click();
        QCOMPARE(rec.texts, QStringList{ "提示|密码修改成功！|64" });
        // The change stores a hash even though the row held plain text before.
        QVERIFY(storedPassword("Carl").startsWith("$argon2id$"));
        QVERIFY(pwhash::verifyPassword("x", storedPassword("Carl")));
    }

    // The connection is cut while a dialog is open: the save reports it, the dialog keeps
    // what was typed, and once the keep-alive has reconnected the same click saves.
    void databaseDropsWhileDialogOpen()
    {
        TFrmUserInfo frame(*m_dm);
        frame.RefreshList();
        MsgRecorder rec;
        TFrmUserInfoInput add(*m_dm, frame.List());
        add.show();
        add.edtUserName->setText("dora");
        add.edtPwd->setText("pw");
        add.edtNote->setText("typed");
        // Cut after typing and before the save, so the dialog itself is the first to meet the
        // broken connection.
        cutConnection();
        add.findChild<QPushButton *>("btnSave")->click();
        // The database message, not the driver's words (those go to the log).
        QCOMPARE(
                rec.texts,
                QStringList{ QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30) });
        QVERIFY(add.isVisible());
        QCOMPARE(add.edtUserName->text(), QString("dora"));
        QCOMPARE(add.edtPwd->text(), QString("pw"));
        QCOMPARE(add.edtNote->text(), QString("typed"));
        m_dm->TimerCheckConnTimer(); // the keep-alive notices and reopens
        // The handler is called directly instead of waiting for the timer. Stopping it afterwards
        // keeps further ticks out of the steps that follow.
        m_dm->TimerCheckConn->stop();
        // Emptied so that the next comparison sees only what the second click reports.
        rec.texts.clear();
        add.findChild<QPushButton *>("btnSave")->click();
        QVERIFY(rec.texts.isEmpty());
        QVERIFY(userId("dora") > 0);

        m_dm->LoginUser = "bob";
        TFrmChangePwd change(*m_dm);
        change.show();
        change.findChild<QLineEdit *>("edtOldPwd")->setText("pw1");
        change.findChild<QLineEdit *>("edtNewPwd1")->setText("z");
        change.findChild<QLineEdit *>("edtNewPwd2")->setText("z");
        // Read over m_db, which is not the connection being cut, so the same check still works
        // afterwards.
        const QString before = storedPassword("bob");
        cutConnection();
        change.findChild<QPushButton *>("btnChangePwd")->click();
        QCOMPARE(
                rec.texts,
                QStringList{ QString("提示|系统数据库访问失败，请在检查后重试！！|%1").arg(0x30) });
        QVERIFY(change.isVisible());
        // The failed attempt must not have changed the password partly or wholly.
        QCOMPARE(storedPassword("bob"), before);
        m_dm->TimerCheckConnTimer();
        m_dm->TimerCheckConn->stop();
        change.findChild<QPushButton *>("btnChangePwd")->click();
        QCOMPARE(change.result(), int(QDialog::Accepted));
        QVERIFY(pwhash::verifyPassword("z", storedPassword("bob")));
    }

    void mainWindowCommands()
    {
        screens::clear();
        // Registers the actual user screens here, where tst_frmmain uses placeholders, so the way
        // from the button to the rows is tested as a whole.
        registerCoreScreens();
        MsgRecorder rec;
        m_dm->LoginUser = "Admin";
        TFrmMain w(*m_dm);
        w.show();
        w.findChild<QToolButton *>("btnUserManage1")->click();
        auto *frame = qobject_cast<TFrmUserInfo *>(w.FrmUserInfo.data());
        QVERIFY(frame);
        // The test calls no refresh of its own, so the rows were read because the window opened
        // the screen.
        QCOMPARE(listedNames(*frame), QStringList({ "Carl", "bob" })); // refreshed on opening

        // The password command acts for whoever is logged in and is open to users other than the
        // administrator.
        m_dm->LoginUser = "bob";
        QString title;
        // The dialog blocks the trigger below, so its title is noted and the dialog dismissed from
        // a queued call. If another dialog came up, title would stay empty and the comparison
        // would fail.
        QTimer::singleShot(0, this, [&title] {
            auto *dlg = qobject_cast<TFrmChangePwd *>(QApplication::activeModalWidget());
            if (dlg) {
                title = dlg->windowTitle();
                dlg->reject();
            }
        });
        w.findChild<QAction *>("btnChangePwd")->trigger();
        QCOMPARE(title, QString("修改密码"));
        QVERIFY(rec.texts.isEmpty());
        rec.answer = msg::IDYES;
        w.close();
        // Leaves the registry empty for the tests that follow.
        screens::clear();
    }

    void programStarts()
    {
        // A present label editor starts from its folder without a message.
        QVERIFY(QDir(m_dir.path()).mkpath("Tagsmith"));
        const QString marker = m_dir.filePath("started.txt");
        const QString editor = m_dir.filePath("Tagsmith/Tagsmith");
        // A small shell script takes the editor's place and writes the folder it was started in to
        // the marker file.
        writeFile(editor, QByteArray("#!/bin/sh\npwd > '") + marker.toUtf8() + "'\n");
        // Without the right to execute, the script could not be started at all.
        QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MsgRecorder rec;
        TFrmMain w(*m_dm);
        w.show();
        w.findChild<QToolButton *>("btnLblEdit1")->click();
        // The program runs on its own, so the test has to wait for it. The shell creates the file
        // before pwd writes to it, hence the check for a size above zero.
        QTRY_VERIFY(QFile::exists(marker) && QFile(marker).size() > 0);
        // The temporary folder may be reached through a symbolic link, so the expected path is
        // resolved before comparing.
        QCOMPARE(QString::fromUtf8(readFile(marker)).trimmed(),
                 QFileInfo(m_dir.filePath("Tagsmith")).canonicalFilePath());
        QVERIFY(rec.texts.isEmpty());
        // Removed again: the message naming the program.
        QFile::remove(editor);
        // Uses the menu entry this time; it must give the same message as the button in the panel.
        w.findChild<QAction *>("btnLblEdit")->trigger();
        QCOMPARE(rec.texts, QStringList{ "提示|标签编辑器程序【Tagsmith.exe】未找到！|64" });
        // The scale finder is missing: nothing is said.
        rec.texts.clear();
        w.findChild<QToolButton *>("btnChkOnline1")->click();
        QVERIFY(rec.texts.isEmpty());
        rec.answer = msg::IDYES;
        w.close();
    }

private:
    // Writes straight to the table and so gets around the checks of the entry dialog; this is how
    // a user called ADMIN can exist. The test function of the same name takes no arguments, and
    // this one is not a slot, so Qt Test does not run it.
    void addUser(const QString &name, const QString &pwd, const QString &note)
    {
        QSqlQuery q(m_db);
        q.prepare("insert into userinfo (usrname, usrpwd, usrnote) values (:n, :p, :note)");
        q.bindValue(":n", name);
        q.bindValue(":p", pwhash::hashPassword(pwd));
        q.bindValue(":note", note);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    // Includes the administrator, unlike the list. A failed query gives -1, which matches no
    // expected count.
    int userCount()
    {
        QSqlQuery q(m_db);
        return q.exec("select count(*) from userinfo") && q.next() ? q.value(0).toInt() : -1;
    }
    // Returns -1 when there is no such user or the query fails, so a result above 0 proves that
    // the row exists.
    int userId(const QString &name)
    {
        QSqlQuery q(m_db);
        q.prepare("select id from userinfo where usrname = :n");
        q.bindValue(":n", name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // Returns the hash or plain text just as it is stored, and a null string when the user is not
    // found.
    QString storedPassword(const QString &name)
    {
        QSqlQuery q(m_db);
        q.prepare("select usrpwd from userinfo where usrname = :n");
        q.bindValue(":n", name);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // Reads column 0, the user name, from top to bottom, so the result shows the sort order as
    // well as the content.
    static QStringList listedNames(TFrmUserInfo &frame)
    {
        QStringList names;
        auto *model = frame.List()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->index(r, 0).data().toString();
        return names;
    }
    // Ends the data module's server session as a dropped network or a restarted server would.
    void cutConnection() { ::cutConnection(m_dm->conn, m_db); }

    // Destroyed last, after the data module and the database handle, so the files stay in place as
    // long as either is in use.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(tst_FrmUserInfo)
#include "tst_frmuserinfo.moc"
