// The progress window of transfers against simulated scales: what a working, a dead and a silent
// scale look like, the stop button, and user input during a send.

#include "core/base/ProfileIni.h"
#include "core/text/Gbk.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"
#include "transfer/ui/Unit_frmtransferprogress.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace transfer::link;
using transfer::sim::Fault;
using transfer::sim::SimScale;

namespace {

enum Target { Working, ClosedPort, Silent };

// How long the tests let a successful result stay on screen.
constexpr int ResultMs = 300;

} // namespace

class TstTransferProgress : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SimScale m_good, m_silent;
    int m_deadPort = 0;
    std::unique_ptr<QWidget> m_main;
    TFrmTransferProgress *m_window = nullptr;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Scale 1 works, scale 2 has no listener, scale 3 takes frames and never answers.
    void writeAddresses()
    {
        ProfileIni ini(path("ScaleAddress.ini"));
        const int ports[] = { m_good.port(), m_deadPort, m_silent.port() };
        const char *ips[] = { "127.0.0.1", "127.0.0.2", "127.0.0.3" };
        for (int n = 1; n <= 3; ++n) {
            const QString section = QString::number(n);
            ini.writeString(section, "Name", "TK00-5211");
            ini.writeString(section, "IP", ips[n - 1]);
            ini.writeInteger(section, "Port", ports[n - 1]);
            ini.writeInteger(section, "Result", -1);
        }
        QVERIFY(ini.save());
    }

    // A standard PLU text of `count` PLUs.
    QByteArray pluFile(int count)
    {
        QByteArray text;
        for (int n = 1; n <= count; ++n) {
            const std::string name = text::utf16ToGbk(QString("苹果%1").arg(n).toStdU16String());
            text += QByteArray::number(n) + ",,,," + QByteArray(name.data(), qsizetype(name.size()))
                    + ",1.5" + QByteArray(35, ',') + "\r\n";
        }
        const QString file = path("plu.txt");
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return {};
        return QFile::encodeName(file);
    }

    int send(const char *scales, int plus = 3)
    {
        const QByteArray file = pluFile(plus);
        return SendDataToScale(scales, 1207, file.constData(), 0);
    }

    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = m_window->gridScales->item(row, column);
        return item ? item->text() : QString();
    }

    int resultOf(int scaleNo) const
    {
        return ProfileIni(m_dir.filePath("ScaleAddress.ini"))
                .readInteger(QString::number(scaleNo), "Result", -99);
    }

    void settings(int answerTimeoutMs)
    {
        TransferSettings s;
        s.addressFolder = m_dir.path();
        s.connectTimeoutMs = 500;
        s.answerTimeoutMs = answerTimeoutMs;
        s.retries = 0;
        SetTransferSettings(s);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_good.start("127.0.0.1", 0));
        QVERIFY(m_silent.start("127.0.0.3", 0));
        SimScale probe;
        QVERIFY(probe.start("127.0.0.2", 0));
        m_deadPort = probe.port();
        probe.stop();
        m_main = std::make_unique<QWidget>();
        m_main->show();
        m_window = transfer::ui::installProgressWindow(m_main.get());
        m_window->setResultMs(ResultMs);
    }

    void cleanupTestCase()
    {
        SetTransferDialogHook({});
        SetTransferInputWindow(nullptr);
    }

    void init()
    {
        writeAddresses();
        m_good.clearTables();
        m_good.setFault(Fault::None);
        m_silent.setFault(Fault::Silent);
        settings(800);
        ShowTransferDialog();
        m_window->hide();
    }

    // One row per scale: a working scale reaches "成功", shown for a moment before the window
    // closes itself; a closed port and a silent scale end with their failure texts within the
    // bounded wait and the window stays open on them. Without the dialog mode nothing is shown
    // at all.
    void scaleRows_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("resultText");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("working scale") << int(Working) << true << 0 << "完成"
                                       << "成功"
                                       << "2/2" << true;
        QTest::newRow("closed port")
                << int(ClosedPort) << true << int(TransferConnectFailed) << "失败"
                << "连接失败"
                << "" << true;
        QTest::newRow("silent scale") << int(Silent) << true << int(TransferTimeout) << "失败"
                                      << "秤无应答"
                                      << "" << true;
        QTest::newRow("closed port, window off")
                << int(ClosedPort) << false << int(TransferConnectFailed) << ""
                << ""
                << "" << false;
    }

    void scaleRows()
    {
        QFETCH(int, target);
        QFETCH(bool, shown);
        QFETCH(int, result);
        QFETCH(QString, state);
        QFETCH(QString, resultText);
        QFETCH(QString, frames);
        QFETCH(bool, openAfter);
        if (!shown)
            DoNotShowTransferDialog();
        m_window->gridScales->setRowCount(0);
        const QByteArray scaleNo = QByteArray::number(target + 1);
        bool visibleDuring = false;
        QTimer peek;
        connect(&peek, &QTimer::timeout, [&] { visibleDuring |= m_window->isVisible(); });
        peek.start(5);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(send(scaleNo.constData()), result);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(resultOf(target + 1), result);
        QCOMPARE(m_window->isVisible(), openAfter);
        if (!shown) {
            QVERIFY(!visibleDuring);
            QCOMPARE(m_window->gridScales->rowCount(), 0);
            return;
        }
        QCOMPARE(m_window->gridScales->rowCount(), 1);
        QCOMPARE(cell(0, 0), QString(scaleNo));
        const int port = target == Working ? m_good.port()
                : target == ClosedPort     ? m_deadPort
                                           : m_silent.port();
        QCOMPARE(cell(0, 1), QString("127.0.0.%1:%2").arg(target + 1).arg(port));
        QCOMPARE(cell(0, 2), state);
        QCOMPARE(cell(0, 3), frames);
        QCOMPARE(cell(0, 4), resultText);
        QCOMPARE(m_window->btnStop->isEnabled(), false);
        QCOMPARE(m_window->btnClose->isEnabled(), true);
        if (result == 0) {
            QCOMPARE(m_window->lblSummary->text(), QString("传输成功"));
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 3000);
        } else if (openAfter) {
            QVERIFY(m_window->lblSummary->text().contains(resultText));
            // A failure waits for the user, also past the moment a success is shown.
            QTest::qWait(ResultMs + 200);
            QVERIFY(m_window->isVisible());
            QTest::mouseClick(m_window->btnClose, Qt::LeftButton);
            QVERIFY(!m_window->isVisible());
        }
    }

    // The result of a send that worked closes on a click into the window, before its time; the
    // next send shows afresh and is not closed by the earlier moment running out.
    void successClosesOnAClick()
    {
        m_window->setResultMs(60000);
        auto restore = qScopeGuard([this] { m_window->setResultMs(ResultMs); });
        QCOMPARE(send("1"), 0);
        QVERIFY(m_window->isVisible());
        QCOMPARE(cell(0, 4), QString("成功"));
        QTest::mouseClick(m_window->gridScales->viewport(), Qt::LeftButton);
        QVERIFY(!m_window->isVisible());

        m_window->setResultMs(ResultMs);
        QCOMPARE(send("1"), 0);
        QVERIFY(m_window->isVisible());
        QCOMPARE(send("2"), int(TransferConnectFailed));
        QTest::qWait(ResultMs + 200);
        QVERIFY(m_window->isVisible());
        QCOMPARE(cell(0, 4), QString("连接失败"));
    }

    // Several scales in one send: each row ends with its own result; one failure keeps the
    // window open although the other scales succeeded.
    void mixedScales()
    {
        QCOMPARE(send("1,2"), int(TransferConnectFailed));
        QCOMPARE(m_window->gridScales->rowCount(), 2);
        QCOMPARE(cell(0, 4), QString("成功"));
        QCOMPARE(cell(1, 4), QString("连接失败"));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_good.records(1207).size(), std::size_t(3));
    }

    // The stop button, clicked as a user clicks it during a long wait, ends the send at once;
    // the scales not served report the stop, in the window and in ScaleAddress.ini.
    void stopEndsTheSend()
    {
        settings(20000);
        QTimer::singleShot(300, [&] {
            QVERIFY(m_window->isVisible());
            QTest::mouseClick(m_window->btnStop, Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(send("3"), int(TransferStopped));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(resultOf(3), int(TransferStopped));
        QCOMPARE(cell(0, 4), QString("已停止"));
        QVERIFY(m_window->isVisible());

        // The next transfer starts afresh.
        QCOMPARE(send("1"), 0);
        QCOMPARE(cell(0, 4), QString("成功"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 3000);
    }

    // The window of a send belongs to the window the send was started from and stands above it:
    // the main window, a second window that is active, or a maximised screen open modally over
    // the main window (where a window of the main window would be hidden and blocked). Its
    // stop button takes the click that ends the send. When the starting window goes away, shown
    // or hidden, the window goes back to the main window and serves the next send from there.
    void ownerIsTheStartingWindow_data()
    {
        QTest::addColumn<QString>("starter");
        QTest::newRow("main window") << "main";
        QTest::newRow("second window") << "window";
        QTest::newRow("maximised modal screen") << "modal";
        QTest::newRow("modal screen, no window active") << "modal, none active";
        QTest::newRow("modal screen, held off") << "modal, held";
    }

    void ownerIsTheStartingWindow()
    {
        QFETCH(QString, starter);
        settings(20000);
        auto *screen = new QDialog(m_main.get());
        screen->setObjectName("screen");
        if (starter == "window")
            screen->setWindowFlag(Qt::Window);
        screen->setWindowState(Qt::WindowMaximized);
        QWidget *expected = starter == "main" ? m_main.get() : screen;
        auto deleteScreen = qScopeGuard([&] { delete screen; });

        int result = -1;
        bool aboveDuring = false, modalDuring = false;
        const auto sendFromStarter = [&] {
            if (starter == "modal, none active") {
                QApplication::setActiveWindow(nullptr);
                QVERIFY(!QApplication::activeWindow());
            } else {
                expected->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), expected);
            }
            // A screen that holds its own input off during its transfer, as the list screens
            // do, is disabled; re-enabled once it is over.
            if (starter == "modal, held")
                screen->setEnabled(false);
            // The scale never answers: the window stops it from within the send.
            QTimer::singleShot(300, [&] {
                aboveDuring = m_window->isVisible() && m_window->parentWidget() == expected
                        && m_window->isWindow() && m_window->windowHandle()
                        && m_window->windowHandle()->transientParent() == expected->windowHandle();
                modalDuring = QApplication::activeModalWidget() == screen;
                aboveDuring = aboveDuring && m_window->btnStop->isEnabled();
                QTest::mouseClick(m_window->btnStop, Qt::LeftButton);
            });
            result = send("3");
            screen->setEnabled(true);
        };
        if (starter.startsWith("modal")) {
            screen->setWindowModality(Qt::ApplicationModal);
            QTimer::singleShot(0, screen, [&] {
                sendFromStarter();
                screen->accept();
            });
            screen->exec();
            QVERIFY(modalDuring);
        } else {
            if (starter == "window")
                screen->show();
            sendFromStarter();
        }
        QVERIFY(aboveDuring);
        QCOMPARE(result, int(TransferStopped));
        QCOMPARE(cell(0, 4), QString("已停止"));
        QCOMPARE(m_window->owner(), expected);

        // The starting window goes away while its result still shows; the window stays whole
        // with the main window and takes the next send.
        QVERIFY(m_window->isVisible());
        deleteScreen.dismiss();
        delete screen;
        QCOMPARE(m_window->owner(), m_main.get());
        QCOMPARE(cell(0, 4), QString("已停止"));
        m_main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_main.get());
        settings(800);
        QCOMPARE(send("1"), 0);
        QCOMPARE(m_window->owner(), m_main.get());
        QCOMPARE(cell(0, 4), QString("成功"));
    }

    // A click on the main window during a send, delivered at once or waiting in the queue,
    // does nothing, neither during the send nor after it; afterwards clicks work again.
    void inputHeldOff_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("with the window") << true;
        QTest::newRow("without the window") << false;
    }

    void inputHeldOff()
    {
        QFETCH(bool, dialog);
        if (!dialog)
            DoNotShowTransferDialog();
        auto *btnAdd = new QPushButton("添加", m_main.get());
        btnAdd->show();
        int clicks = 0;
        connect(btnAdd, &QPushButton::clicked, [&] { ++clicks; });
        m_good.setSlowMs(100);
        m_good.setFault(Fault::Slow);
        QTimer::singleShot(150, [&] {
            QTest::mouseClick(btnAdd, Qt::LeftButton);
            const QPointF at(5, 5);
            QCoreApplication::postEvent(btnAdd,
                                        new QMouseEvent(QEvent::MouseButtonPress, at,
                                                        btnAdd->mapToGlobal(at), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(btnAdd,
                                        new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                        btnAdd->mapToGlobal(at), Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
            QTest::keyClick(btnAdd, Qt::Key_Space);
        });
        QCOMPARE(send("1", 5), 0);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(clicks, 0);

        QTest::mouseClick(btnAdd, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        delete btnAdd;
    }
};

QTEST_MAIN(TstTransferProgress)
#include "tst_transferprogress.moc"
