// Pushrun's main window offscreen: the started state after the first show, stop and run by hand,
// the log line, the transfer-dialog switch written to config.ini, close minimises without a
// tray, exit asks.
#include "autodownload/ui/Unit_frmmain.h"
#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace autodownload::run;

class tst_PushrunUi : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QStringList m_msgs;
    int m_answer = msg::IDNO;

    template <class W>
    W *child(QWidget &w, const char *name)
    {
        auto *c = w.findChild<W *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        msg::setSink([this](const QString &text, const QString &, int) {
            m_msgs << text;
            return m_answer;
        });
    }

    void startStopRunExit()
    {
        TDM dm;
        dm.create(m_dir.path());
        autodownload::ui::TFrmMain w(dm);
        w.autostartName = QStringLiteral("KorvanePushrunTest");
        w.show();
        QVERIFY(w.windowTitle().endsWith(" build 20210908"));
        // Started on the first show: only 停止 is enabled, the tick comes a second later.
        QVERIFY(!child<QPushButton>(w, "btnStart")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "btnRun")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "btnSetting")->isEnabled());
        QVERIFY(child<QPushButton>(w, "btnStop")->isEnabled());
        QVERIFY(w.schedule().isStarted());
        QCOMPARE(w.schedule().timer().interval(), 1000);
        QVERIFY(child<QCheckBox>(w, "chkShowTransDialog")->isChecked());

        child<QPushButton>(w, "btnStop")->click();
        QVERIFY(!w.schedule().timer().isActive());
        QVERIFY(child<QPushButton>(w, "btnRun")->isEnabled());

        // A run by hand of a fresh installation takes the database route.
        child<QPushButton>(w, "btnRun")->click();
        const QStringList lines = child<QPlainTextEdit>(w, "memLog")->toPlainText().split('\n');
        QCOMPARE(lines.size(), 3);
        static const QRegularExpression stamp("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d   ");
        QVERIFY2(stamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QVERIFY(lines[0].endsWith("-----------开始转换并执行自动下发-----------"));
        QVERIFY(lines[1].endsWith("数据库连接配置文件【TransDBConn.udl】不存在！"));
        QVERIFY(lines[2].endsWith("数据导入转换失败,本次不下发..."));

        child<QCheckBox>(w, "chkShowTransDialog")->click();
        QCOMPARE(ProfileIni(m_dir.filePath("config.ini"))
                         .readString("System", "ShowTransDialog", {}),
                 QString("0"));
        QVERIFY(!dm.System.ShowTransDialog);

        // Offscreen has no tray: the close box minimises instead of hiding for good.
        w.close();
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
        w.bringToFront();
        QVERIFY(!w.isMinimized());
        m_answer = msg::IDNO;
        child<QPushButton>(w, "btnExit")->click();
        QCOMPARE(m_msgs.last(), QString("确认要退出程序吗？"));
        QVERIFY(w.isVisible());
        m_answer = msg::IDYES;
        child<QPushButton>(w, "btnExit")->click();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(tst_PushrunUi)
#include "tst_pushrunui.moc"
