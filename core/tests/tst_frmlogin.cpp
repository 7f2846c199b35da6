/*
 * Logs in through the dialog's own boxes and buttons against a test database with three accounts:
 * the seeded administrator, one user with a hashed password and one with a plain one. initTestCase
 * prepares the database, the config file and a single TDM, which all tests share and which
 * receives the name of the user who logged in. Each test makes its own dialog and a MsgRecorder,
 * so messages end up in a list that can be compared. A login counts as successful when the dialog
 * is accepted; a refused one must leave the dialog open with the input untouched.
 */
#include "DmTestSupport.h"

#include "core/base/PasswordHash.h"
#include "core/dm/Unit_dm.h"
#include "core/ui/Unit_frmlogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class tst_FrmLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        m_db = testdb::createDatabase("tst_frmlogin");
        // config.ini has to be in place before DataModuleCreate, since the data module is given
        // nothing but the folder.
        writeFile(m_dir.filePath("config.ini"), dbSection("tst_frmlogin"));
        MsgRecorder rec;
        m_dm = std::make_unique<TDM>(m_dir.path());
        QVERIFY(m_dm->DataModuleCreate());
        QSqlQuery q(m_db);
        // One statement adds two rows: Clerk with a hash and old with its password as plain text,
        // which the replacement test needs.
        q.prepare("insert into userinfo (usrname, usrpwd, usrnote) values ('Clerk', :h, ''), "
                  "('old', 'Secret', '')");
        q.bindValue(":h", pwhash::hashPassword("abc"));
        QVERIFY(q.exec());
    }

    void login_data()
    {
        // The last three columns describe the outcome: the message, the box that should have the
        // focus and the name left in LoginUser.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // empty: logged in
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("loginUser");
        const QString unknown = "提示|用户名不存在，请重新输入！|64";
        const QString wrong = "提示|密码不正确，请重新输入！|64";
        QTest::newRow("seeded administrator") << "admin"
                                              << "qetor"
                                              << ""
                                              << ""
                                              << "admin";
        // Blanks around both values are dropped, but letter case is ignored for the password
        // alone; the next row shows that it counts for the name.
        QTest::newRow("blanks and letter case ignored") << "  admin "
                                                        << "  QeToR "
                                                        << ""
                                                        << ""
                                                        << "admin";
        QTest::newRow("name in other letter case is unknown") << "ADMIN"
                                                              << "qetor" << unknown << "edtUserName"
                                                              << "";
        QTest::newRow("empty name") << ""
                                    << "qetor" << unknown << "edtUserName"
                                    << "";
        QTest::newRow("wrong password") << "admin"
                                        << "qetorr" << wrong << "edtPwd"
                                        << "";
        // The hash was made from lower case letters and the password is typed in capitals.
        QTest::newRow("another user") << "Clerk"
                                      << "ABC"
                                      << ""
                                      << ""
                                      << "Clerk";
        QTest::newRow("password of another user") << "Clerk"
                                                  << "qetor" << wrong << "edtPwd"
                                                  << "";
        // The whole text is looked up as one name, quotes included, so no user matches.
        QTest::newRow("name with a quote") << "x' or '1'='1"
                                           << "x" << unknown << "edtUserName"
                                           << "";
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, loginUser);
        MsgRecorder rec;
        // The data module is shared by all rows. Without this, a refused login could still find
        // the name from the row before.
        m_dm->LoginUser.clear();
        TFrmLogin dlg(*m_dm);
        dlg.show();
        auto *edtUserName = dlg.findChild<QLineEdit *>("edtUserName");
        auto *edtPwd = dlg.findChild<QLineEdit *>("edtPwd");
        QVERIFY(edtUserName && edtPwd);
        edtUserName->setText(name);
        edtPwd->setText(password);
        dlg.findChild<QPushButton *>("btnLogin")->click();
        if (message.isEmpty()) {
            QVERIFY(rec.texts.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(rec.texts, QStringList{ message });
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(dlg.isVisible());
            // focusWidget() gives the box that would have the focus inside the dialog, so the
            // window need not be the active one.
            QCOMPARE(dlg.focusWidget()->objectName(), focus);
            QCOMPARE(edtUserName->text(), name); // nothing cleared
            QCOMPARE(edtPwd->text(), password);
        }
        QCOMPARE(m_dm->LoginUser, loginUser);
    }

    void legacyPlainPasswordIsReplacedByItsHash()
    {
        MsgRecorder rec;
        TFrmLogin dlg(*m_dm);
        dlg.findChild<QLineEdit *>("edtUserName")->setText("old");
        // The stored text is 'Secret', so this also shows that blanks and letter case are ignored
        // when the comparison is with plain text.
        dlg.findChild<QLineEdit *>("edtPwd")->setText(" secret");
        dlg.findChild<QPushButton *>("btnLogin")->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QSqlQuery q(m_db);
        // Read back from the table: the successful login itself has rewritten the row, with no
        // further call from the test.
        QVERIFY(q.exec("select usrpwd from userinfo where usrname='old'") && q.next());
        QVERIFY(q.value(0).toString().startsWith("$argon2id$"));
        QVERIFY(pwhash::verifyPassword("SECRET", q.value(0).toString()));
    }

    void enterKeys()
    {
        MsgRecorder rec;
        TFrmLogin dlg(*m_dm);
        dlg.show();
        auto *edtUserName = dlg.findChild<QLineEdit *>("edtUserName");
        auto *edtPwd = dlg.findChild<QLineEdit *>("edtPwd");
        edtUserName->setText("admin");
        edtPwd->setText("qetor");
        // In a QDialog, Enter in a line edit presses the default button if there is one. Here the
        // key must neither log in nor close the dialog; in the password box it logs in.
        QTest::keyClick(edtUserName, Qt::Key_Return); // nothing special in the name box
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QTest::keyClick(edtPwd, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(rec.texts.isEmpty());
    }

    void cancelAndHint()
    {
        MsgRecorder rec;
        TFrmLogin dlg(*m_dm);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("登录"));
        const QString hint = dlg.findChild<QLabel *>("Label3")->text();
        QVERIFY(hint.contains("admin"));
        // The hint names the account to start with but must not give its password away in any
        // letter case.
        QVERIFY(!hint.contains("qetor", Qt::CaseInsensitive));
        QCOMPARE(dlg.findChild<QLineEdit *>("edtUserName")->maxLength(), 16);
        QCOMPARE(dlg.findChild<QLineEdit *>("edtPwd")->maxLength(), 32);
        QCOMPARE(dlg.findChild<QLineEdit *>("edtPwd")->echoMode(), QLineEdit::Password);
        dlg.findChild<QPushButton *>("btnCancel")->click();
        // A dialog still open would report Rejected as well, so the visibility check that follows
        // is needed to show that it closed.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(rec.texts.isEmpty());
    }

private:
    // Members are destroyed in reverse order: the data module first, then the database handle, and
    // last the folder with the files both were set up from.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(tst_FrmLogin)
#include "tst_frmlogin.moc"
