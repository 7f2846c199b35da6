// Pushrun's settings dialog offscreen: the order of the save checks, the written [Timer]
// section and the held values, the solution found again by name, the FTP test against the
// loopback FTP server, the database test without a data-link file and the database hint.
#include "autodownload/run/ViewConversion.h"
#include "autodownload/ui/Unit_frmsetting.h"
#include "core/base/ProfileIni.h"
#include "core/base/SecretStore.h"
#include "core/base/ShowMsg.h"
#include "imports/solution/SolutionStore.h"
#include "servers/shell/ServerDb.h"
#include "tests/support/FtpServerInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

using namespace autodownload::run;

// Works the settings dialog through its named controls and checks three results: the messages it
// shows, the ini file it writes and the values held in the TDM it was given. A sink set in
// initTestCase() records each message and answers IDOK, so no box blocks a click, and init()
// empties the record before each test or data row. Most tests follow one order: freshDm() removes
// the old ini file, show() loads the controls from the TDM, then fields are set and a button is
// clicked. The key file, ini file and solution files share one temporary directory.
class tst_PushrunSetting : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Message texts in the order shown. Tests compare the whole list, so an extra message fails as
    // well as a missing one.
    QStringList m_msgs;
    QString m_ftpHost, m_ftpRoot;
    int m_ftpPort = 0;

    template <class W>
    W *child(QWidget &w, const QString &name)
    {
        auto *c = w.findChild<W *>(name);
        // A missing control ends the program at once with its name, so callers use the result
        // without a null check.
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    QString ini() const { return m_dir.filePath("PushrunConfig.ini"); }
    // Values at their defaults: the ini file of an earlier test is removed before create() reads
    // the directory. A test that prepares its own ini file must not call this, as the file would
    // be lost.
    TDM freshDm()
    {
        QFile::remove(ini());
        TDM dm;
        dm.create(m_dir.path());
        return dm;
    }
    // Every field valid for a local-file format save.
    void fillValid(TFrmSetting &w)
    {
        // With rb01 the save stores UserDataType 0, and with rbFile2 it stores FileSource 1, the
        // choice under which the server, port, user, password and remote fields are checked.
        child<QRadioButton>(w, "rb01")->setChecked(true);
        child<QComboBox>(w, "cbDataFmt")->setCurrentIndex(2);
        child<QRadioButton>(w, "rbFile2")->setChecked(true);
        // The blanks around this and other values are deliberate: savedSection() uses them to tell
        // which fields are trimmed on saving and which are stored as typed.
        child<QLineEdit>(w, "edtServerIP")->setText(" 127.0.0.1 ");
        child<QLineEdit>(w, "edtPort")->setText("2121");
        child<QLineEdit>(w, "edtUserName")->setText(" kvscale ");
        child<QLineEdit>(w, "edtPwd")->setText("wzplrak");
        child<QLineEdit>(w, "edtFtpRemotePath")->setText(" runtime ");
        child<QLineEdit>(w, "edtFtpFileName")->setText("plu.txt ");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SecretStore::setKeyFile(m_dir.filePath("secret.key"));
        // Returning IDOK stands in for the user's click; the caption and the third argument are
        // ignored.
        msg::setSink([this](const QString &text, const QString &, int) {
            m_msgs << text;
            return int(msg::IDOK);
        });
        testftp::FtpServerInfo ftp;
        // Without the server's details initTestCase() fails, and Qt Test then runs none of the
        // tests, including those that need no server.
        QVERIFY2(testftp::readFtpServerInfo(ftp), "no test FTP server");
        m_ftpHost = ftp.host;
        m_ftpPort = ftp.port;
        m_ftpRoot = ftp.root;
    }
    void init() { m_msgs.clear(); }

    // One field spoilt at a time: the first failing check speaks, focuses its control, and
    // nothing is written.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The value stays empty because this row is set through the combo's index, not through
        // text.
        QTest::newRow("no common format") << "cbDataFmt"
                                          << ""
                                          << "请从列表中选择常见数据格式！";
        QTest::newRow("solution not in list")
                << "cboImportSolution"
                << "typed"
                << "请从列表中选择导入方案，如果不存在，请先创建导入方案！";
        QTest::newRow("no local file") << "edtFileName1"
                                       << "  "
                                       << "请选择本地文件！";
        QTest::newRow("no server") << "edtServerIP"
                                   << " "
                                   << "请输入FTP服务器IP！";
        QTest::newRow("no port") << "edtPort"
                                 << ""
                                 << "请输入FTP服务器端口！";
        // 19 is a valid number but is refused on saving. The FTP test button does try it, see
        // ftpTest_data().
        QTest::newRow("port 19") << "edtPort"
                                 << "19"
                                 << "FTP服务器端口输入异常，请在检查后重试！";
        QTest::newRow("port 0") << "edtPort"
                                << "0"
                                << "FTP服务器端口输入异常，请在检查后重试！";
        QTest::newRow("port 70000") << "edtPort"
                                    << "70000"
                                    << "FTP服务器端口输入异常，请在检查后重试！";
        QTest::newRow("no user") << "edtUserName"
                                 << ""
                                 << "请输入FTP登录用户名！";
        // Three blanks count as no password, though a password with other characters is not said
        // to be trimmed.
        QTest::newRow("blank password") << "edtPwd"
                                        << "   "
                                        << "请输入FTP登录密码！";
        QTest::newRow("no remote path") << "edtFtpRemotePath"
                                        << " "
                                        << "请输入FTP服务器远程路径！";
        QTest::newRow("no remote name") << "edtFtpFileName"
                                        << ""
                                        << "请输入FTP服务器远程文件名！";
    }
    void saveChecks()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TDM dm = freshDm();
        TFrmSetting w(dm);
        // Shown before it is filled, because showing the dialog loads the controls from dm.Timer
        // and would overwrite values set earlier.
        w.show();
        fillValid(w);
        if (control == "cbDataFmt") {
            // Index -1 means nothing chosen.
            child<QComboBox>(w, control)->setCurrentIndex(-1);
        } else if (control == "cboImportSolution") {
            // The solution is checked only when rb02 is chosen, so the row switches to it first;
            // the typed text matches no entry in the list.
            child<QRadioButton>(w, "rb02")->setChecked(true);
            child<QComboBox>(w, control)->setEditText(value);
        } else if (control == "edtFileName1") {
            // The local file name matters only with rbFile1, while fillValid() chose rbFile2.
            child<QRadioButton>(w, "rbFile1")->setChecked(true);
            child<QLineEdit>(w, control)->setText(value);
        } else {
            child<QLineEdit>(w, control)->setText(value);
        }
        // focusWidget() returns null unless one of the application's windows is active, so the
        // dialog is made active before the click.
        QApplication::setActiveWindow(&w);
        child<QPushButton>(w, "btnSave")->click();
        // Exactly one message: the first failed check ends the save, and no success message
        // follows.
        QCOMPARE(m_msgs, QStringList{ message });
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, control));
        QVERIFY(!QFile::exists(ini()));
        // The held values are untouched too; a save with rb01 would have set 0.
        QCOMPARE(dm.Timer.UserDataType, -1);
    }

    // The written section: an unchecked point keeps its time in the file while the held time
    // is 00:00; blanks are cut from server, user and password only; the password is sealed.
    void savedSection()
    {
        {
            // The file is prepared before create(), so freshDm() cannot be used here. Time3 is
            // there to be unchecked later, and UsrDataFileName1 to show what a save does with a
            // field that the FTP source does not use.
            QFile::remove(ini());
            ProfileIni f(ini());
            f.writeString("Timer", "selTime3", "1");
            f.writeString("Timer", "Time3", "08:10:00");
            f.writeString("Timer", "UsrDataFileName1", "/kept/file.txt");
            QVERIFY(f.save());
        }
        TDM dm;
        dm.create(m_dir.path());
        TFrmSetting w(dm);
        w.show();
        QCOMPARE(child<QTimeEdit>(w, "time3")->time(), QTime(8, 10));
        // The file names no source, and the dialog then shows the FTP choice, with 21 as the port.
        QVERIFY(child<QRadioButton>(w, "rbFile2")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "edtPort")->text(), QString("21"));
        fillValid(w);
        child<QCheckBox>(w, "chk3")->setChecked(false);
        child<QCheckBox>(w, "chk1")->setChecked(true);
        child<QTimeEdit>(w, "time1")->setTime(QTime(6, 30));
        // This box is the half-hour rule, checked below as selTimeBanDian.
        child<QCheckBox>(w, "chk21")->setChecked(true);
        child<QPushButton>(w, "btnSave")->click();
        QCOMPARE(m_msgs, QStringList{ "参数保存成功！" });
        // A successful save leaves the dialog open.
        QVERIFY(w.isVisible());

        const ProfileIni f(ini());
        QCOMPARE(f.readString("Timer", "Time1", {}), QString("06:30:00"));
        QCOMPARE(f.readString("Timer", "selTime3", {}), QString("0"));
        QCOMPARE(f.readString("Timer", "Time3", {}), QString("08:10:00"));
        // Point 2 is unchecked and had no time in the file, so no key is made for it. Point 3 kept
        // its key only because it was there already.
        QVERIFY(!f.hasKey("Timer", "Time2"));
        QCOMPARE(f.readString("Timer", "selTimeBanDian", {}), QString("1"));
        QCOMPARE(f.readString("Timer", "UserDataType", {}), QString("0"));
        QCOMPARE(f.readString("Timer", "UsrDataFmt", {}), QString("2"));
        // With rb01 no solution is chosen, which is stored as -1.
        QCOMPARE(f.readString("Timer", "UsrDataSolution", {}), QString("-1"));
        QCOMPARE(f.readString("Timer", "FileSource", {}), QString("1"));
        QCOMPARE(f.readString("Timer", "FtpServerIp", {}), QString("127.0.0.1"));
        QCOMPARE(f.readString("Timer", "FtpPort", {}), QString("2121"));
        QCOMPARE(f.readString("Timer", "UsrDataFileName1", {}), QString("/kept/file.txt"));
        QVERIFY(SecretStore::isProtected(f.readString("Timer", "FtpPwd", {})));
        // Remote path and file name keep their blanks, unlike the user name below, which was typed
        // with blanks as well.
        QCOMPARE(dm.Timer.FtpRemotePath, QString(" runtime "));
        QCOMPARE(dm.Timer.FtpFileName, QString("plu.txt "));
        QCOMPARE(dm.Timer.FtpUserName, QString("kvscale"));
        // File and memory differ on purpose: 08:10:00 stays in the file, while the held time of
        // the unchecked point is 00:00.
        QCOMPARE(dm.Timer.Time[3], QTime(0, 0));
        QVERIFY(dm.Timer.selTime[1] && !dm.Timer.selTime[3]);

        // Reopened in the same run: the unchecked point shows 00:00.
        w.hide();
        w.show();
        QCOMPARE(child<QTimeEdit>(w, "time3")->time(), QTime(0, 0));
        QCOMPARE(child<QTimeEdit>(w, "time1")->time(), QTime(6, 30));

        // The database source saves without checks and writes port 21.
        m_msgs.clear();
        child<QRadioButton>(w, "rb03")->setChecked(true);
        child<QLineEdit>(w, "edtPort")->setText("2121");
        // An empty user name would stop an FTP save; here it must not matter, and the port typed
        // above must not reach the file.
        child<QLineEdit>(w, "edtUserName")->clear();
        child<QPushButton>(w, "btnSave")->click();
        QCOMPARE(m_msgs, QStringList{ "参数保存成功！" });
        QCOMPARE(ProfileIni(ini()).readString("Timer", "FtpPort", {}), QString("21"));
        QCOMPARE(ProfileIni(ini()).readString("Timer", "UserDataType", {}), QString("2"));
    }

    // The chosen solution is found by its name after the list changed; a listed name without
    // its file is dropped from the list.
    void solutionByName()
    {
        const QString app = m_dir.path() + '/';
        imports::solution::ImportSolutionFile s;
        s.setKind(imports::solution::ImportSolutionFile::KindDelimited);
        s.setSeparator(",");
        QVERIFY(imports::solution::writeSolutionFile(app, "甲", s));
        QVERIFY(imports::solution::writeSolutionFile(app, "乙", s));
        // The first name has no solution file. Once it is dropped, the third entry moves from
        // index 2 to index 1, and index 2 lies past the end of the list, so only the name can find
        // it.
        QVERIFY(imports::solution::saveSolutionList(app, { "丢失", "甲", "乙" }));
        TDM dm = freshDm();
        dm.Timer.UserDataType = 1;
        dm.Timer.UsrDataSolution = 2; // its index before "丢失" went
        dm.Timer.UsrDataSolutionName = "乙";
        TFrmSetting w(dm);
        w.show();
        QVERIFY(child<QRadioButton>(w, "rb02")->isChecked());
        auto *combo = child<QComboBox>(w, "cboImportSolution");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QString("乙"));
        // The shortened list is also written back to disk, not just shown in the combo.
        QCOMPARE(*imports::solution::loadSolutionList(app), (QStringList{ "甲", "乙" }));
    }

    void ftpTest_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // An empty port stands for the test server's own, which is known only at run time.
        QTest::newRow("fetched") << ""
                                 << "ftptest.txt"
                                 << "FTP服务器连接下载文件测试正常！";
        QTest::newRow("missing remote file") << ""
                                             << "none.txt"
                                             << "FTP服务器连接下载文件测试失败！";
        // The message is the one for a failed transfer, not the one for a bad port, which shows
        // that the connection was attempted.
        QTest::newRow("port 19 is tried") << "19"
                                          << "ftptest.txt"
                                          << "FTP服务器连接下载文件测试失败！";
        QTest::newRow("port 0 is refused") << "0"
                                           << "ftptest.txt"
                                           << "FTP服务器端口输入异常，请在检查后重试！";
    }
    void ftpTest()
    {
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, message);
        {
            // Written straight into the server's root folder, so that the download has a file to
            // fetch from the remote path runtime.
            QFile f(m_ftpRoot + "/runtime/ftptest.txt");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("1,2,3\r\n");
        }
        // A copy left by an earlier row would make a failed download look like a success.
        QFile::remove(m_dir.filePath("tmp/ftptest.txt"));
        TDM dm = freshDm();
        TFrmSetting w(dm);
        w.ftpConnectTimeoutMs = 5000; // the test server may be slow to log in on a loaded machine
        w.show();
        fillValid(w);
        child<QLineEdit>(w, "edtServerIP")->setText(m_ftpHost);
        child<QLineEdit>(w, "edtPort")->setText(port.isEmpty() ? QString::number(m_ftpPort) : port);
        // Replaces the value from fillValid(), whose blanks are not trimmed from a remote path.
        child<QLineEdit>(w, "edtFtpRemotePath")->setText("runtime");
        child<QLineEdit>(w, "edtFtpFileName")->setText(name);
        child<QPushButton>(w, "btnFTPTest")->click();
        QCOMPARE(m_msgs, QStringList{ message });
        // The fetched file lies in tmp under the program directory exactly when the message
        // reports success.
        QCOMPARE(QFile::exists(m_dir.filePath("tmp/ftptest.txt")), message.endsWith("正常！"));
        // Testing the connection does not save the fields.
        QVERIFY(!QFile::exists(ini()));
    }

    void dbTestWithoutDataLink()
    {
        TDM dm = freshDm();
        TFrmSetting w(dm);
        w.show();
        // The temporary directory holds no data-link file, so the message names the missing file.
        child<QPushButton>(w, "btnDBConnTest")->click();
        QCOMPARE(m_msgs, QStringList{ "数据库连接配置文件【TransDBConn.udl】不存在！" });
    }

    // The database source's hint is shown whole in a dialog that fits a 1366x768 screen, and
    // the example it names lies beside the programs: a data-link file that reads as a
    // connection, describing every column the run reads from the view.
    void dataLinkHint()
    {
        TDM dm = freshDm();
        TFrmSetting w(dm);
        w.show();
        // The sizes below are meaningful only once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The height limit works out at 708 pixels.
        QVERIFY2(w.width() <= 1366 && w.height() <= 768 - 60,
                 qPrintable(QString("%1x%2").arg(w.width()).arg(w.height())));
        auto *hint = child<QLabel>(w, "Label6");
        // The label wraps its text, so the height it needs depends on its width; a lower label
        // would cut off the last lines.
        QVERIFY2(hint->height() >= hint->heightForWidth(hint->width()),
                 qPrintable(QString("%1 high, %2 needed at width %3")
                                    .arg(hint->height())
                                    .arg(hint->heightForWidth(hint->width()))
                                    .arg(hint->width())));
        QVERIFY(hint->isVisibleTo(&w));
        // The label's corner is mapped to the dialog's coordinates first, since its own position
        // is relative to its direct parent.
        QVERIFY(w.rect().contains(QRect(hint->mapTo(&w, QPoint(0, 0)), hint->size())));

        QVERIFY(hint->text().contains(QLatin1String(DataLinkExampleName)));
        QVERIFY(hint->text().contains(QLatin1String(DataLinkFileName)));
        const QString example = QStringLiteral(SUITE_BINARY_DIR "/bin/") + DataLinkExampleName;
        QVERIFY2(QFile::exists(example), qPrintable(example));
        servers::shell::DbSettings db;
        QVERIFY(servers::shell::ReadDataLinkFile(example, db));
        QCOMPARE(db.host, QString("127.0.0.1"));
        QCOMPARE(db.port, 5432);
        QCOMPARE(db.database, QString("shop"));
        QFile f(example);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const QString query = viewQuery();
        // Cuts the column list out of the query: from "select a, b from t" section() keeps "select
        // a, b", and mid() drops the seven characters of "select ".
        const QString columns = query.section(" from ", 0, 0).mid(QString("select ").size());
        QCOMPARE(columns.split(", ").size(), 13);
        // The blanks on both sides make the whole name match: a column ID is not taken as found
        // because ID2 is described.
        for (const QString &column : columns.split(", "))
            QVERIFY2(text.contains("  " + column + " "), qPrintable(column));
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(tst_PushrunSetting)
#include "tst_pushrunsetting.moc"
